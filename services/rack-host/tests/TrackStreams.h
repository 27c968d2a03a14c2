#pragma once

// Sixteen tracks of a DAW's automation over one sequencer-role port: on each channel a
// controller stream with a short note among it, message after message round the channels, as
// the tests and the MIDI benchmark feed the sequencer collector.

#include <juce_audio_basics/juce_audio_basics.h>

namespace trackstreams
{

constexpr int kTracks = 16;
// In each track's stream, a note-on every kNoteEvery messages and its note-off half-way to the
// next.
constexpr int kNoteEvery = 100;

inline int trackOf (int i) noexcept
{
    return i % kTracks;
}

// Message `i` of the streams: track `trackOf (i)`'s message number i / kTracks, on its channel.
inline juce::MidiMessage message (int i)
{
    const auto channel = trackOf (i) + 1;
    const auto j = i / kTracks;
    const auto note = 36 + (j / kNoteEvery) % 48;
    if (j % kNoteEvery == 0)
        return juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100);
    if (j % kNoteEvery == kNoteEvery / 2)
        return juce::MidiMessage::noteOff (channel, note);
    return juce::MidiMessage::controllerEvent (channel, 1, j % 128);
}

// When message `i` comes, `perSecond` messages a second in all, from `startMs`, in milliseconds.
inline double msOf (int i, double perSecond, double startMs) noexcept
{
    return startMs + 1000.0 * (i + 1) / perSecond;
}

} // namespace trackstreams
