// What a voice is handed in a block, with both sides' messages at chosen samples (the master's
// keyboard collector times its messages by the clock, so a test of the whole master cannot put a
// key on a chosen sample), played by a real voice: the note-queue plug-in, which plays its
// events in the order it is handed them and sounds while it holds a note.

#include "RackFixture.h"
#include "quor/host/VoiceMidi.h"

#include <string>
#include <vector>

using quor::host::MasterProcessor;
using quor::host::VoiceMidi;

namespace
{

struct Timed
{
    int position;
    juce::MidiMessage message;
};

using Handed = std::vector<std::pair<int, std::string>>; // sample, message

std::string describe (const juce::MidiMessage& m)
{
    const auto channel = std::to_string (m.getChannel()) + ":";
    if (m.isNoteOn())
        return channel + "on " + std::to_string (m.getNoteNumber());
    if (m.isNoteOff())
        return channel + "off " + std::to_string (m.getNoteNumber());
    return channel + m.getDescription().toStdString();
}

juce::MidiBuffer bufferOf (const std::vector<Timed>& events)
{
    juce::MidiBuffer midi;
    for (const auto& e : events)
        midi.addEvent (e.message, e.position);
    return midi;
}

const auto on = [] (int note) { return juce::MidiMessage::noteOn (1, note, 1.0f); };
const auto off = [] (int note) { return juce::MidiMessage::noteOff (1, note); };

} // namespace

class VoiceMidiOrder : public OfflineRack
{
protected:
    static constexpr float kAudible = 0.05f;

    void SetUp() override
    {
        OfflineRack::SetUp();
        loadVoice (0, testplugins::noteQueue());
        publish();
    }

    juce::AudioPluginInstance& voice()
    {
        return *host.slotInstance (0, { quor::core::SlotKind::Voice, 0 });
    }

    // One block: track 0's voice is handed its share of the two sides and plays it. Returns what
    // it was handed; `sounds` tells whether it sounded afterwards.
    Handed play (VoiceMidi& voices, const std::vector<Timed>& sequencer,
                 const std::vector<Timed>& keyboard, int keyboardTrack = 0)
    {
        voices.beginBlock (*graph, false, -1);
        voices.route (bufferOf (sequencer), bufferOf (keyboard), keyboardTrack);
        Handed handed;
        for (const auto event : voices.forVoice (0))
            handed.emplace_back (event.samplePosition, describe (event.getMessage()));
        juce::AudioBuffer<float> buffer (2, kBlock);
        voice().processBlock (buffer, voices.forVoice (0));
        sounds = testplugins::peak (buffer, 0) > kAudible;
        return handed;
    }

    bool sounds = false;
};

// The voice gets every message in the order it came, ties in the order sequencer side, keyboard,
// even where the move off a multiple of 16 samples puts two messages on one sample: a key let go
// at 16k - 1 still ends its note before a step at 16k plays it again.
TEST_F (VoiceMidiOrder, MessagesReachTheVoiceInTheOrderTheyCameWhateverTheirSources)
{
    struct Case
    {
        const char* name;
        bool sixtyHeld; // note 60 sounds before the block
        std::vector<Timed> sequencer, keyboard;
        int keyboardTrack;
        Handed expected;
        int heldAfter;
    };
    const Case cases[] = {
        { "a key let go at 16k - 1, a step at 16k",
          true,
          { { 48, on (60) } },
          { { 47, off (60) } },
          0,
          { { 47, "1:off 60" }, { 47, "1:on 60" } },
          1 },
        { "a step let go at 16k - 1, a key at 16k",
          true,
          { { 47, off (60) } },
          { { 48, on (60) } },
          0,
          { { 47, "1:off 60" }, { 47, "1:on 60" } },
          1 },
        { "one side alone, across the move",
          true,
          { { 31, off (60) }, { 32, on (60) }, { 200, on (64) } },
          {},
          0,
          { { 31, "1:off 60" }, { 31, "1:on 60" }, { 200, "1:on 64" } },
          2 },
        { "keys interleaved with steps",
          false,
          { { 10, on (60) }, { 20, on (62) }, { 64, off (60) } },
          { { 5, on (70) }, { 20, on (72) }, { 63, off (70) }, { 300, off (72) } },
          0,
          { { 5, "1:on 70" },
            { 10, "1:on 60" },
            { 20, "1:on 62" },
            { 20, "1:on 72" },
            { 63, "1:off 70" },
            { 63, "1:off 60" },
            { 300, "1:off 72" } },
          1 },
        { "keys for another track",
          false,
          { { 48, on (60) } },
          { { 47, on (61) } },
          1,
          { { 47, "1:on 60" } },
          1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VoiceMidi voices;
        voices.reserve (MasterProcessor::kTrackMidiBytes);
        if (c.sixtyHeld)
            play (voices, { { 0, on (60) } }, {});
        testplugins::noteQueueRecord (voice());

        EXPECT_EQ (play (voices, c.sequencer, c.keyboard, c.keyboardTrack), c.expected);
        auto r = testplugins::noteQueueRecord (voice());
        EXPECT_EQ (r.held, c.heldAfter);
        EXPECT_EQ (r.unmatched, 0);
        EXPECT_TRUE (sounds) << "the note sounds";

        // Every note the voice holds is let go by the sequencer, and each note-off reaches it.
        std::vector<Timed> letGo;
        for (int note = 0; note < 128; ++note)
            letGo.push_back ({ 5, off (note) });
        EXPECT_EQ ((int) play (voices, letGo, {}).size(), c.heldAfter);
        r = testplugins::noteQueueRecord (voice());
        EXPECT_EQ (r.held, 0);
        EXPECT_EQ (r.unmatched, 0);
        EXPECT_FALSE (sounds);
    }
}
