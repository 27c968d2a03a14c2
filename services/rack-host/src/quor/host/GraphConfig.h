#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

namespace quor::host
{

// One track as the audio thread renders it: the processors in signal order (the voice plug-in
// first when there is one, then the unbypassed effects), whether the first of them takes the
// track's MIDI, and the device input pair that feeds a live-input voice.
struct TrackRender
{
    std::vector<std::shared_ptr<juce::AudioPluginInstance>> chain;
    bool voiceTakesMidi = false;
    int inputChannelBase = -1; // zero-based left channel of a live input pair; -1 = none
};

// The audio thread's read-only picture of the rack. Built on the message thread, published by
// one atomic pointer store and never changed afterwards; the shared pointers keep every named
// instance alive for as long as any graph that names it lives. A default graph is silence.
struct GraphConfig
{
    static constexpr int kNumTracks = 16;
    std::array<TrackRender, kNumTracks> tracks;
};

using GraphPtr = std::shared_ptr<const GraphConfig>;

} // namespace quor::host
