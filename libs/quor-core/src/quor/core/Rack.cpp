/*
 * Bounds checks for the rack. A single index test guards both track access and selection, and
 * throws std::out_of_range before anything changes.
 */
#include "quor/core/Rack.h"

#include <stdexcept>

namespace quor::core
{
namespace
{
bool isTrackIndex (int i)
{
    // Casting to unsigned turns a negative index into a huge value, so one comparison rejects both
    // -1 and 16.
    return static_cast<unsigned> (i) < static_cast<unsigned> (Rack::kTrackCount);
}
} // namespace

Rack::Rack()
{
    // Each track carries its own position in the rack, which is set here once.
    for (int i = 0; i < kTrackCount; ++i)
        tracks_[static_cast<std::size_t> (i)].index = i;
}

Track& Rack::track (int i)
{
    if (!isTrackIndex (i))
        throw std::out_of_range ("Rack::track index out of range");
    return tracks_[static_cast<std::size_t> (i)];
}

const Track& Rack::track (int i) const
{
    if (!isTrackIndex (i))
        throw std::out_of_range ("Rack::track index out of range");
    return tracks_[static_cast<std::size_t> (i)];
}

void Rack::setSelectedTrack (int i)
{
    if (!isTrackIndex (i))
        throw std::out_of_range ("Rack::setSelectedTrack index out of range");
    selectedTrack_ = i;
}

} // namespace quor::core
