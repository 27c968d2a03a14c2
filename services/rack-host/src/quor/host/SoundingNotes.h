#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace quor::host
{

// The notes one track's voice has been sent on and not yet off, the channels on which its
// sustain pedal is down, and the release of them that a panic or a lost keyboard starts.
//
// Releasing only what sounds keeps the all-off set small enough for plug-ins that queue a fixed
// number of note events per block (many keep 64): a pedal-up (controller 64 at 0) on each
// channel whose pedal is down, note-offs only for notes the voice was sent, each on the channel
// its note-on came on, and All Sound Off and All Notes Off once on each channel the voice
// declares. A release larger than one block's share is spread over the following blocks. The
// pedal-ups matter: a key let go while the pedal is down leaves the table, and many plug-ins
// (mda Piano and EPiano among them) take controller 64 but not All Notes Off, which JUCE hands
// only to plug-ins that map it.
//
// What always holds:
// - The table belongs to one voice instance (follow): a voice that changes starts an empty one,
//   so a new plug-in never gets note-offs for notes it was not sent.
// - A note-off on its way to the voice passes only when its note sounds: the voice never meets
//   a note-off without its note-on (a key let go after a panic, or on the track the keyboard
//   moved to).
// - Nothing here allocates, locks or throws: the table is fixed-size and the release is written
//   into a buffer that the caller reserved for kReleaseEventsPerBlock events.
//
// Audio thread only.
class SoundingNotes
{
public:
    // The most events one block of a release carries. With what the voice's own MIDI would have
    // added held back while a release runs, this stays well inside a 64-event queue.
    static constexpr int kReleaseEventsPerBlock = 48;
    // Bytes a juce::MidiBuffer needs for one block of a release.
    static constexpr int kReleaseBytes = kReleaseEventsPerBlock * (4 + 2 + 3);

    // Makes the table that of `voice` (an identity only, never dereferenced); another voice than
    // the one followed so far, or none, drops every note and any release under way.
    void follow (const void* newVoice) noexcept
    {
        if (newVoice != voice)
            startOver (newVoice);
    }

    // One message of the track's MIDI on its way to the voice: note-ons and the sustain pedal
    // are recorded, and a note-off is recorded and passed only when its note sounds. Returns
    // whether the message should reach the voice. Inline: it runs for every message.
    bool pass (const juce::uint8* data, int numBytes) noexcept
    {
        if (numBytes < 3)
            return true;
        const auto channel = data[0] & 0x0f;
        switch (data[0] & 0xf0)
        {
            case 0x90:
                if (data[2] == 0)
                    return passNoteOff (channel, data[1] & 0x7f);
                noteOn (channel, data[1] & 0x7f);
                return true;
            case 0x80:
                return passNoteOff (channel, data[1] & 0x7f);
            case 0xb0:
                if (data[1] == kSustainPedal)
                    setPedal (channel, data[2] >= 64);
                return true;
            default:
                return true;
        }
    }

    // Starts releasing every held pedal and sounding note (the table is empty afterwards). The
    // all-offs go to the channels of the voice's event input, `declaredChannels` from
    // declaredMidiChannels; when that is unknown, to channel 1 and every channel the voice was
    // sent notes on.
    void beginRelease (int declaredChannels) noexcept;

    // Whether a release is under way: until it ends, the voice gets its part each block in
    // place of the track's own MIDI.
    bool releasing() const noexcept
    {
        return pendingPedalUps != 0 || pendingNoteOffs != 0 || pendingAllOffs != 0;
    }

    // Clears `midi` and writes the release's part for this block into it, all at sample 0:
    // pedal-ups first, then note-offs, and once they are all out, the all-offs of each channel.
    void writeRelease (juce::MidiBuffer& midi) noexcept;

private:
    static constexpr int kChannels = 16;
    static constexpr int kWordsPerChannel = 2; // 128 notes in two 64-bit words
    static constexpr int kSustainPedal = 64;
    using Table = std::array<std::uint64_t, kChannels * kWordsPerChannel>;

    static std::uint64_t& word (Table& table, int channel, int note) noexcept
    {
        return table[(size_t) (channel * kWordsPerChannel + note / 64)];
    }
    static std::uint64_t mask (int note) noexcept { return std::uint64_t{ 1 } << (note % 64); }

    void noteOn (int channel, int note) noexcept
    {
        word (sounding, channel, note) |= mask (note);
        channelsUsed = (std::uint16_t) (channelsUsed | (1u << channel));
    }

    bool passNoteOff (int channel, int note) noexcept
    {
        auto& bits = word (sounding, channel, note);
        if ((bits & mask (note)) == 0)
            return false;
        bits &= ~mask (note);
        return true;
    }

    void setPedal (int channel, bool down) noexcept
    {
        const auto bit = (std::uint16_t) (1u << channel);
        pedalDown = (std::uint16_t) (down ? (pedalDown | bit) : (pedalDown & ~bit));
    }

    void startOver (const void* newVoice) noexcept;
    int writePedalUps (juce::MidiBuffer& midi, int budget) noexcept;
    int writeNoteOffs (juce::MidiBuffer& midi, int budget) noexcept;
    int writeAllOffs (juce::MidiBuffer& midi, int budget) noexcept;

    const void* voice = nullptr;
    Table sounding{};
    Table pendingOffs{};
    int pendingNoteOffs = 0;        // the bits set in pendingOffs: releasing() is asked every block
    std::uint16_t channelsUsed = 0; // bit c - 1: notes went out on channel c
    std::uint16_t pedalDown = 0;    // bit c - 1: the sustain pedal is down on channel c
    std::uint16_t pendingPedalUps = 0; // bit c - 1: channel c still gets its pedal-up
    std::uint16_t pendingAllOffs = 0;  // bit c - 1: channel c still gets its all-offs
};

} // namespace quor::host
