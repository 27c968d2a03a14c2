/*
 * Resets the note table, turns what sounds into a pending release, and writes that release out one
 * budget's worth per block. beginRelease moves the sounding notes and held pedals into pending
 * sets. writeRelease then spends up to kReleaseEventsPerBlock events on pedal-ups, then on
 * note-offs. The all-offs go out only once both of those sets are empty, so later blocks carry on
 * where the budget ran out.
 */
#include "quor/host/SoundingNotes.h"

namespace quor::host
{
namespace
{

void addMessage (juce::MidiBuffer& midi, juce::uint8 status, int channel, int data1,
                 int data2 = 0) noexcept
{
    // The channel goes into the low nibble of the status byte, and the data bytes are masked to 7
    // bits. Every event lands at sample 0.
    const juce::uint8 bytes[] = { (juce::uint8) (status | (channel & 0x0f)),
                                  (juce::uint8) (data1 & 0x7f), (juce::uint8) (data2 & 0x7f) };
    midi.addEvent (bytes, 3, 0);
}

std::uint16_t firstChannels (int count) noexcept
{
    // Sets the lowest count bits, with count clamped to 0..16: 3 gives 0b111, 16 gives 0xffff and
    // 0 gives none.
    return (std::uint16_t) ((1u << juce::jlimit (0, 16, count)) - 1u);
}

} // namespace

void SoundingNotes::startOver (const void* newVoice) noexcept
{
    voice = newVoice;
    sounding = {};
    pendingOffs = {};
    pendingNoteOffs = 0;
    channelsUsed = 0;
    pedalDown = 0;
    pendingPedalUps = 0;
    pendingAllOffs = 0;
}

void SoundingNotes::beginRelease (int declaredChannels) noexcept
{
    pendingNoteOffs = 0;
    for (size_t i = 0; i < sounding.size(); ++i)
    {
        // The OR keeps offs still pending from an earlier release, and the count is worked out
        // again from the merged bits.
        pendingOffs[i] |= sounding[i];
        pendingNoteOffs += __builtin_popcountll (pendingOffs[i]);
    }
    sounding = {};
    pendingPedalUps = (std::uint16_t) (pendingPedalUps | pedalDown);
    pedalDown = 0;
    // A declared count of 0 sends no all-offs. An unknown (negative) count covers channel 1 and
    // every channel that notes went out on.
    pendingAllOffs = declaredChannels >= 0 ? firstChannels (declaredChannels)
                                           : (std::uint16_t) (channelsUsed | 1u);
}

void SoundingNotes::writeRelease (juce::MidiBuffer& midi) noexcept
{
    midi.clear();
    auto budget = writePedalUps (midi, kReleaseEventsPerBlock);
    budget = writeNoteOffs (midi, budget);
    // The all-offs wait until no pedal-up or note-off is left, but they may share that block if
    // budget remains.
    if (pendingPedalUps == 0 && pendingNoteOffs == 0)
        writeAllOffs (midi, budget);
}

int SoundingNotes::writePedalUps (juce::MidiBuffer& midi, int budget) noexcept
{
    for (int channel = 0; channel < kChannels && budget > 0 && pendingPedalUps != 0; ++channel)
    {
        const auto bit = (std::uint16_t) (1u << channel);
        if ((pendingPedalUps & bit) == 0)
            continue;
        addMessage (midi, 0xb0, channel, kSustainPedal, 0);
        pendingPedalUps = (std::uint16_t) (pendingPedalUps & ~bit);
        --budget;
    }
    return budget;
}

int SoundingNotes::writeNoteOffs (juce::MidiBuffer& midi, int budget) noexcept
{
    for (size_t i = 0; i < pendingOffs.size() && budget > 0; ++i)
    {
        auto& bits = pendingOffs[i];
        while (bits != 0 && budget > 0)
        {
            // Takes the lowest set note and clears it: bits 0b1010 give bit 1 and leave 0b1000.
            const auto lowest = __builtin_ctzll (bits);
            bits &= bits - 1;
            // Word i holds channel i / 2, with notes from (i % 2) * 64 on: i = 5 is the upper half
            // of channel index 2.
            const auto channel = (int) i / kWordsPerChannel;
            const auto note = (int) (i % kWordsPerChannel) * 64 + lowest;
            addMessage (midi, 0x80, channel, note);
            --budget;
            --pendingNoteOffs;
        }
    }
    return budget;
}

int SoundingNotes::writeAllOffs (juce::MidiBuffer& midi, int budget) noexcept
{
    // A channel's two all-offs go out together, or wait for the next block.
    for (int channel = 0; channel < kChannels && budget >= 2; ++channel)
    {
        const auto bit = (std::uint16_t) (1u << channel);
        if ((pendingAllOffs & bit) == 0)
            continue;
        addMessage (midi, 0xb0, channel, 120); // All Sound Off
        addMessage (midi, 0xb0, channel, 123); // All Notes Off
        pendingAllOffs = (std::uint16_t) (pendingAllOffs & ~bit);
        budget -= 2;
    }
    return budget;
}

} // namespace quor::host
