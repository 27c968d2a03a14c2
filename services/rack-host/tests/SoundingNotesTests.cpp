/*
 * Tests SoundingNotes, which tracks the notes and sustain pedals of the voice it follows and later
 * writes a release for them. follow chooses the voice, and pass takes raw MIDI bytes and says
 * whether the message goes on: a note-off passes only for a note that sounds. beginRelease takes
 * the voice's declared channel count. writeRelease then fills one buffer per call while
 * releasing() holds. drain collects every block and records the order of the events. The order the
 * tests expect is pedal-ups first, then note-offs, then all-offs.
 */
#include "quor/host/SoundingNotes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

using quor::host::SoundingNotes;

namespace
{

// Feeds a message to pass as raw bytes and size; the result is whether SoundingNotes lets it
// through.
bool send (SoundingNotes& notes, const juce::MidiMessage& m)
{
    return notes.pass (m.getRawData(), m.getRawDataSize());
}

// Every block of a release until it ends: the channels that got a pedal-up, the note-offs
// (channel, note) in order of release, the channels that got their all-offs, and the largest
// block.
struct Release
{
    std::vector<int> pedalUps;
    std::vector<std::pair<int, int>> noteOffs;
    std::set<int> allOffChannels;
    // blocks counts writeRelease calls; most is the largest event count seen in any one block.
    int blocks = 0, most = 0;
    // Cleared if a note-off comes after any all-off, in the same block or an earlier one.
    bool allOffsAfterEveryNoteOff = true;
    // Cleared if a pedal-up comes after any note-off or all-off.
    bool pedalUpsBeforeEveryNoteOff = true;
};

Release drain (SoundingNotes& notes)
{
    Release r;
    juce::MidiBuffer midi;
    midi.ensureSize (SoundingNotes::kReleaseBytes);
    // The 1000-block cap ends the loop even if releasing() never turns false, so a broken release
    // fails the checks instead of hanging.
    while (notes.releasing() && r.blocks < 1000)
    {
        notes.writeRelease (midi);
        ++r.blocks;
        // Takes the buffer's whole event count. most can only stay within kReleaseEventsPerBlock
        // if each writeRelease leaves just that block's events in the buffer.
        r.most = std::max (r.most, midi.getNumEvents());
        for (const auto event : midi)
        {
            const auto m = event.getMessage();
            // Every release event is placed at sample 0 of its block.
            EXPECT_EQ (event.samplePosition, 0);
            if (m.isSustainPedalOff())
            {
                if (!r.noteOffs.empty() || !r.allOffChannels.empty())
                    r.pedalUpsBeforeEveryNoteOff = false;
                r.pedalUps.push_back (m.getChannel());
            }
            else if (m.isNoteOff())
            {
                if (!r.allOffChannels.empty())
                    r.allOffsAfterEveryNoteOff = false;
                r.noteOffs.emplace_back (m.getChannel(), m.getNoteNumber());
            }
            else if (m.isAllSoundOff())
                r.allOffChannels.insert (m.getChannel());
            else
                EXPECT_TRUE (m.isAllNotesOff());
        }
    }
    return r;
}

} // namespace

TEST (SoundingNotes, ANoteOffPassesOnlyWhenItsNoteSounds)
{
    SoundingNotes notes;
    int voice = 0;
    notes.follow (&voice);
    // Nothing sounds yet, so the note-off is dropped.
    EXPECT_FALSE (send (notes, juce::MidiMessage::noteOff (1, 60)));
    EXPECT_TRUE (send (notes, juce::MidiMessage::noteOn (1, 60, 1.0f)));
    // The same note on channel 2 is a different entry, so this off is dropped while channel 1's
    // note 60 still sounds.
    EXPECT_FALSE (send (notes, juce::MidiMessage::noteOff (2, 60))) << "another channel";
    // A note-on with velocity 0 acts as a note-off; it passes because note 60 sounds, and it
    // removes the note, so the off on the next line is dropped.
    EXPECT_TRUE (send (notes, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0))) << "velocity 0";
    EXPECT_FALSE (send (notes, juce::MidiMessage::noteOff (1, 60)));
    // Controllers pass regardless of which notes sound.
    EXPECT_TRUE (send (notes, juce::MidiMessage::controllerEvent (1, 64, 127)));

    send (notes, juce::MidiMessage::noteOn (1, 62, 1.0f));
    // The release sends note 62's off and removes it, so a later off for 62 is dropped.
    notes.beginRelease (1);
    drain (notes);
    EXPECT_FALSE (send (notes, juce::MidiMessage::noteOff (1, 62))) << "released already";

    send (notes, juce::MidiMessage::noteOn (1, 64, 1.0f));
    int another = 0;
    // The notes belong to the voice that was followed when they started; after switching, note
    // 64's off no longer passes.
    notes.follow (&another);
    EXPECT_FALSE (send (notes, juce::MidiMessage::noteOff (1, 64))) << "another voice";
}

TEST (SoundingNotes, AReleaseSendsEachNoteOneOffOnItsChannelThenTheAllOffs)
{
    struct Case
    {
        const char* name;
        int sounding;         // notes, spread over channels 2 and 5
        // -1 means the voice's channel count is unknown, and 0 means it has no event input.
        int declaredChannels; // of the voice's event input; -1 unknown
        // With N declared channels, all-offs go to channels 1 to N. With -1 they go to channel 1
        // and each channel that had a note, giving {1, 2, 5}. With 0, none are sent.
        std::set<int> allOffChannels;
        int blocks;
    };
    const Case cases[] = {
        { "nothing sounds, one declared channel", 0, 1, { 1 }, 1 },
        { "a chord, sixteen channels",
          6,
          16,
          { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 },
          1 },
        { "a chord, unknown channels", 6, -1, { 1, 2, 5 }, 1 },
        { "no event input", 6, 0, {}, 1 },
        { "more than a block",
          200,
          16,
          { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 },
          5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SoundingNotes notes;
        int voice = 0;
        notes.follow (&voice);
        std::multiset<std::pair<int, int>> expected;
        for (int i = 0; i < c.sounding; ++i)
        {
            // Even i goes to channel 2 and odd i to channel 5, at note i / 2; six notes give
            // (2,0), (5,0), (2,1), (5,1), (2,2), (5,2).
            const auto channel = i % 2 == 0 ? 2 : 5;
            const auto note = i / 2;
            send (notes, juce::MidiMessage::noteOn (channel, note, 1.0f));
            expected.emplace (channel, note);
        }
        notes.beginRelease (c.declaredChannels);
        const auto r = drain (notes);
        // Compared as multisets, since the test fixes which note-offs appear but not their order
        // across channels.
        const std::multiset<std::pair<int, int>> released (r.noteOffs.begin(), r.noteOffs.end());
        EXPECT_EQ (released, expected);
        EXPECT_EQ (r.allOffChannels, c.allOffChannels);
        EXPECT_TRUE (r.allOffsAfterEveryNoteOff);
        // No pedal was pressed, so the release has no pedal-ups.
        EXPECT_TRUE (r.pedalUps.empty());
        EXPECT_LE (r.most, SoundingNotes::kReleaseEventsPerBlock);
        // 200 note-offs plus 16 channels of all-offs take five blocks, none over
        // kReleaseEventsPerBlock.
        EXPECT_EQ (r.blocks, c.blocks);
    }
}

// A key let go while the sustain pedal is down leaves the table, but the voice still sounds it:
// a release lifts the pedal, first, on each channel where it is down.
TEST (SoundingNotes, AReleaseLiftsThePedalWhereItIsDownBeforeAnyNoteOff)
{
    // Controller 64 is the sustain pedal. The cases show 64 and above holding it down and 63
    // lifting it: channel 2 is down at 100 and up at 63.
    const auto pedal = [] (int channel, int value)
    { return juce::MidiMessage::controllerEvent (channel, 64, value); };
    struct Case
    {
        const char* name;
        std::vector<juce::MidiMessage> sent;
        std::vector<int> pedalUps;
        std::vector<std::pair<int, int>> noteOffs;
    };
    const Case cases[] = {
        { "a key let go under the pedal",
          { pedal (1, 127), juce::MidiMessage::noteOn (1, 60, 1.0f),
            juce::MidiMessage::noteOff (1, 60) },
          { 1 },
          {} },
        { "a key held under the pedal",
          { juce::MidiMessage::noteOn (3, 60, 1.0f), pedal (3, 64) },
          { 3 },
          { { 3, 60 } } },
        { "pedals down on two channels, one lifted again",
          { pedal (2, 100), pedal (9, 127), pedal (2, 63), juce::MidiMessage::noteOn (9, 40, 1.0f),
            juce::MidiMessage::noteOff (9, 40) },
          { 9 },
          {} },
        { "another controller", { juce::MidiMessage::controllerEvent (1, 1, 127) }, {}, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SoundingNotes notes;
        int voice = 0;
        notes.follow (&voice);
        for (const auto& m : c.sent)
            EXPECT_TRUE (send (notes, m));
        notes.beginRelease (16);
        const auto r = drain (notes);
        EXPECT_EQ (r.pedalUps, c.pedalUps);
        // A key let go under the pedal is already out of the table and gets no note-off; only a
        // key still held does.
        EXPECT_EQ (r.noteOffs, c.noteOffs);
        EXPECT_EQ (r.allOffChannels.size(), 16u);
        EXPECT_TRUE (r.pedalUpsBeforeEveryNoteOff);

        // The first release lifted the pedals, so a second one has none left to lift.
        notes.beginRelease (16);
        EXPECT_TRUE (drain (notes).pedalUps.empty()) << "lifted once";
    }

    // A release of more than a block lifts the pedals in its first.
    SoundingNotes notes;
    int voice = 0;
    notes.follow (&voice);
    // 16 channels, each with its pedal down and 10 notes, make 160 note-offs, more than one block
    // holds.
    for (int channel = 1; channel <= 16; ++channel)
    {
        send (notes, pedal (channel, 127));
        for (int note = 0; note < 10; ++note)
            send (notes, juce::MidiMessage::noteOn (channel, note, 1.0f));
    }
    notes.beginRelease (16);
    juce::MidiBuffer first;
    notes.writeRelease (first);
    int pedalUps = 0;
    for (const auto event : first)
        pedalUps += event.getMessage().isSustainPedalOff() ? 1 : 0;
    // All 16 pedal-ups go into the first block.
    EXPECT_EQ (pedalUps, 16);
    const auto rest = drain (notes);
    EXPECT_TRUE (rest.pedalUps.empty());
    // The first block's events other than its 16 pedal-ups are note-offs. With the later blocks'
    // note-offs they make up all 160.
    EXPECT_EQ (rest.noteOffs.size() + (size_t) first.getNumEvents() - 16, 160u);

    // Another voice holds no pedal of the one before.
    send (notes, pedal (1, 127));
    int another = 0;
    // The pedal pressed just before belongs to the previous voice, so releasing the newly followed
    // one lifts nothing.
    notes.follow (&another);
    notes.beginRelease (16);
    EXPECT_TRUE (drain (notes).pedalUps.empty());
}
