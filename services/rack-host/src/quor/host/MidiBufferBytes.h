#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quor::host
{

// A juce::MidiBuffer keeps its events one after another in its byte array, in time order: each
// a 32-bit sample position, a 16-bit size and the message bytes. The audio thread's MIDI code
// reads and appends them there directly. The buffer's own iterator steps through out-of-line
// calls, and its addEvent searches the whole buffer for an event's place, which code handing
// events over in time order already knows: the end. (Tests read what is written through JUCE's
// iterator.)
constexpr int kEventHeaderBytes = (int) (sizeof (juce::int32) + sizeof (juce::uint16));

class EventReader
{
public:
    explicit EventReader (const juce::MidiBuffer& midi) noexcept
        : next (midi.data.begin())
        , end (midi.data.end())
    {
    }

    bool done() const noexcept { return next >= end; }
    int position() const noexcept { return juce::readUnaligned<juce::int32> (next); }
    juce::MidiMessageMetadata event() const noexcept
    {
        return { next + kEventHeaderBytes, size(), position() };
    }
    void advance() noexcept { next += kEventHeaderBytes + size(); }
    void skipAll() noexcept { next = end; }

private:
    int size() const noexcept
    {
        return juce::readUnaligned<juce::uint16> (next + sizeof (juce::int32));
    }

    const juce::uint8* next;
    const juce::uint8* end;
};

// Appends an event to `midi`, none of whose events lies after `position`. Allocates only when
// `midi` has no room left.
inline void appendLast (juce::MidiBuffer& midi, const juce::uint8* data, int numBytes,
                        int position) noexcept
{
    juce::uint8 header[kEventHeaderBytes];
    juce::writeUnaligned<juce::int32> (header, position);
    juce::writeUnaligned<juce::uint16> (header + sizeof (juce::int32), (juce::uint16) numBytes);
    midi.data.addArray (static_cast<const juce::uint8*> (header), kEventHeaderBytes);
    midi.data.addArray (data, numBytes);
}

} // namespace quor::host
