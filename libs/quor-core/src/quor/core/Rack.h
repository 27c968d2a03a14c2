#pragma once

#include "quor/core/Track.h"

#include <array>
#include <cstdint>

namespace quor::core
{

// The rack: exactly sixteen tracks held inline, and the selected track, always 0..15.
// Message thread only.
class Rack
{
public:
    static constexpr int kTrackCount = 16;

    // Track i gets index i; every other field takes its default.
    Rack();

    // Throw std::out_of_range ("Rack::track index out of range") unless 0 <= i < 16.
    Track& track (int i);
    const Track& track (int i) const;

    int selectedTrack() const { return selectedTrack_; }

    // Throws std::out_of_range ("Rack::setSelectedTrack index out of range") unless
    // 0 <= i < 16; the old value stays then.
    void setSelectedTrack (int i);

    std::array<Track, kTrackCount>& tracks() { return tracks_; }
    const std::array<Track, kTrackCount>& tracks() const { return tracks_; }

    bool operator== (const Rack&) const = default;

private:
    std::array<Track, kTrackCount> tracks_;
    std::int32_t selectedTrack_ = 0;
};

} // namespace quor::core
