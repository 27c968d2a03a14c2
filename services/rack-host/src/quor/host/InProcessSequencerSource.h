#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quor::host
{

// The built-in sequencer as the master processor sees it. produceBlock runs once per block on
// the audio thread; it appends the block's MIDI (sample positions 0 to numSamples - 1, notes on
// channel track + 1) to a buffer that already holds the sequencer devices' messages. It must not
// allocate, lock or block, and adds at most kMaxMessagesPerBlock three-byte messages, for which
// the master keeps room in the buffer beyond the devices' share.
class InProcessSequencerSource
{
public:
    static constexpr int kMaxMessagesPerBlock = 1280;

    virtual ~InProcessSequencerSource() = default;
    virtual void produceBlock (juce::MidiBuffer& midi, int numSamples, double sampleRate) = 0;
};

} // namespace quor::host
