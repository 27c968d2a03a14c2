// The instruments of the VST 3 SDK's mda bundle keep a fixed queue of 64 note events a block
// and write past their output buffer when a block brings more. Driven through the master
// processor with notes held on several tracks, keyboard moves and panics must neither crash
// them nor leave them sounding.

#include "RackFixture.h"
#include "kavra/testing/ReferencePlugins.h"

#include "quor/host/Vst3Component.h"

using testplugins::peak;

namespace
{
constexpr float kSilent = 1.0e-4f;
} // namespace

TEST_F (OfflineRack, MdaInstrumentsSurviveKeyboardMovesAndPanicsWithNotesHeld)
{
    if (const auto reason = kavra::testing::reference::skipReason(); !reason.empty())
        GTEST_SKIP() << reason;
    const juce::File bundle (kavra::testing::reference::bundle ("mda-vst3.vst3").string());

    const juce::StringArray names{ "mda JX10", "mda DX10", "mda Piano", "mda EPiano" };
    quor::host::GraphConfig graph;
    for (int t = 0; t < names.size(); ++t)
    {
        auto created = testplugins::createFromBundle (bundle, names[t]);
        ASSERT_NE (created, nullptr);
        auto instance = quor::host::shareInstance (std::move (created));
        quor::host::prepareInstance (*instance, kRate, kBlock);
        instance->setPlayHead (&master.tempoPlayHead());
        auto& track = graph.tracks[(size_t) t];
        track.voiceMidiChannels = quor::host::declaredMidiChannels (*instance);
        track.voiceTakesMidi = true;
        track.chain.push_back (std::move (instance));
        RecordProperty ((names[t] + " MIDI channels").toStdString(), track.voiceMidiChannels);
    }
    master.publishGraph (&graph);

    // A chord on the keyboard's track and a line from the sequencer on every track.
    const auto holdNotes = [this, &names] (int round)
    {
        for (int note = 48; note < 72; note += 3)
            keyboardNote (note + round % 5);
        for (int t = 0; t < names.size(); ++t)
            for (int note = 36; note < 48; note += 2)
                sequencer.noteOn (t + 1, note + round % 7);
        render();
        render();
    };

    for (int round = 0; round < 50; ++round)
    {
        master.setKeyboardTarget (round % names.size());
        holdNotes (round);
        if (round % 5 == 4)
        {
            master.raisePanic();
            render();
        }
    }
    for (int panic = 10; panic < 20; ++panic)
    {
        holdNotes (panic);
        master.raisePanic();
        render();
    }
    ASSERT_GT (peak (render(), 0), 0.0f) << "the instruments never sounded";

    // JX10's first program releases slowly: a single key let go takes about six seconds to
    // fall silent. Released by the panic, every voice must have ended within ten.
    holdNotes (0);
    master.raisePanic();
    float last = 1.0f;
    for (int block = 0; block < (int) (10.0 * kRate) / kBlock; ++block)
        last = peak (render(), 0);
    EXPECT_LT (last, kSilent) << "still sounding ten seconds after the panic";
    master.publishGraph (nullptr);
}
