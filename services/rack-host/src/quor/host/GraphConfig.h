#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

namespace quor::host
{

// One track as the audio thread renders it: the processors in signal order (the voice plug-in
// first when there is one, then the unbypassed effects), whether the first of them takes the
// track's MIDI, the MIDI channels its voice declares, and the device input pair that feeds a
// live-input voice.
struct TrackRender
{
    std::vector<std::shared_ptr<juce::AudioPluginInstance>> chain;
    bool voiceTakesMidi = false;
    // The voice's event input channels as declaredMidiChannels reads them when the graph is
    // built (the plug-in is asked on the message thread, never by the audio thread): where the
    // all-off messages go. -1 = unknown.
    int voiceMidiChannels = -1;
    int inputChannelBase = -1; // zero-based left channel of a live input pair; -1 = none
};

// The audio thread's read-only picture of the rack. Built on the message thread, published by
// one atomic pointer store and never changed afterwards; the shared pointers keep every named
// instance alive for as long as any graph that names it lives. A default graph is silence.
struct GraphConfig
{
    static constexpr int kNumTracks = 16;
    // The widest processor a chain runs: a stereo main input and output, plus side-chain inputs
    // that the chain feeds silence (the VST 3 SDK's Host Checker declares 13 input channels).
    // Below JUCE's 32 channel pointers kept inside a buffer object, so a view allocates nothing.
    static constexpr int kMaxChainChannels = 16;
    std::array<TrackRender, kNumTracks> tracks;
};

using GraphPtr = std::shared_ptr<const GraphConfig>;

} // namespace quor::host
