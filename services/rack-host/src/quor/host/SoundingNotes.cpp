#include "quor/host/SoundingNotes.h"

namespace quor::host
{
namespace
{

enum class NoteKind
{
    none,
    on,
    off
};

// Reads the status byte directly: a juce::MidiMessage could allocate for a long message.
NoteKind kindOf (const juce::uint8* data, int numBytes) noexcept
{
    if (numBytes < 3)
        return NoteKind::none;
    const auto type = data[0] & 0xf0;
    if (type == 0x90)
        return data[2] > 0 ? NoteKind::on : NoteKind::off;
    return type == 0x80 ? NoteKind::off : NoteKind::none;
}

void addMessage (juce::MidiBuffer& midi, juce::uint8 status, int channel, int data1) noexcept
{
    const juce::uint8 bytes[] = { (juce::uint8) (status | (channel & 0x0f)),
                                  (juce::uint8) (data1 & 0x7f), 0 };
    midi.addEvent (bytes, 3, 0);
}

std::uint16_t firstChannels (int count) noexcept
{
    return (std::uint16_t) ((1u << juce::jlimit (0, 16, count)) - 1u);
}

} // namespace

void SoundingNotes::setBit (Table& table, int channel, int note, bool on) noexcept
{
    auto& word = table[(size_t) (channel * kWordsPerChannel + note / 64)];
    const auto mask = std::uint64_t{ 1 } << (note % 64);
    word = on ? (word | mask) : (word & ~mask);
}

bool SoundingNotes::bit (const Table& table, int channel, int note) noexcept
{
    return ((table[(size_t) (channel * kWordsPerChannel + note / 64)] >> (note % 64)) & 1u) != 0;
}

void SoundingNotes::follow (const void* newVoice) noexcept
{
    if (newVoice == voice)
        return;
    voice = newVoice;
    sounding = {};
    pendingOffs = {};
    pendingNoteOffs = 0;
    channelsUsed = 0;
    pendingAllOffs = 0;
}

bool SoundingNotes::pass (const juce::uint8* data, int numBytes) noexcept
{
    const auto kind = kindOf (data, numBytes);
    if (kind == NoteKind::none)
        return true;
    const auto channel = data[0] & 0x0f;
    const auto note = data[1] & 0x7f;
    if (kind == NoteKind::on)
    {
        setBit (sounding, channel, note, true);
        channelsUsed = (std::uint16_t) (channelsUsed | (1u << channel));
        return true;
    }
    if (!bit (sounding, channel, note))
        return false;
    setBit (sounding, channel, note, false);
    return true;
}

void SoundingNotes::beginRelease (int declaredChannels) noexcept
{
    pendingNoteOffs = 0;
    for (size_t i = 0; i < sounding.size(); ++i)
    {
        pendingOffs[i] |= sounding[i];
        pendingNoteOffs += __builtin_popcountll (pendingOffs[i]);
    }
    sounding = {};
    pendingAllOffs = declaredChannels >= 0 ? firstChannels (declaredChannels)
                                           : (std::uint16_t) (channelsUsed | 1u);
}

void SoundingNotes::writeRelease (juce::MidiBuffer& midi) noexcept
{
    midi.clear();
    auto budget = writeNoteOffs (midi, kReleaseEventsPerBlock);
    if (pendingNoteOffs == 0)
        writeAllOffs (midi, budget);
}

int SoundingNotes::writeNoteOffs (juce::MidiBuffer& midi, int budget) noexcept
{
    for (size_t i = 0; i < pendingOffs.size() && budget > 0; ++i)
    {
        auto& word = pendingOffs[i];
        while (word != 0 && budget > 0)
        {
            const auto lowest = __builtin_ctzll (word);
            word &= word - 1;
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
        const auto mask = (std::uint16_t) (1u << channel);
        if ((pendingAllOffs & mask) == 0)
            continue;
        addMessage (midi, 0xb0, channel, 120); // All Sound Off
        addMessage (midi, 0xb0, channel, 123); // All Notes Off
        pendingAllOffs = (std::uint16_t) (pendingAllOffs & ~mask);
        budget -= 2;
    }
    return budget;
}

} // namespace quor::host
