// The VST 3 SDK's Host Checker records every fault it finds in its host and prints each kind
// once to stderr ("HOSTCHECKER[P] Error: ..."). Played through the master processor as a voice
// and as an effect, with notes, panics and keyboard moves, next to AGain SideChain, it must
// record no fault of ours: no null side-chain buffer, no note-off on a channel it did not
// declare, no note-off without its note-on.

#include "RackFixture.h"
#include "StderrCapture.h"
#include "kavra/testing/ReferencePlugins.h"
#include "quor/testing/TemporaryFolder.h"

#include <sstream>

using quor::core::SlotKind;

namespace
{

// The Error and Warn lines of the Host Checker's output, in order.
std::vector<std::string> complaints (const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream in (output);
    for (std::string line; std::getline (in, line);)
        if (line.find ("HOSTCHECKER[") != std::string::npos &&
            (line.find ("Error:") != std::string::npos || line.find ("Warn:") != std::string::npos))
            lines.push_back (line);
    return lines;
}

} // namespace

TEST_F (OfflineRack, TheHostCheckerFindsNoFaultOfOursAsVoiceOrEffect)
{
    if (const auto reason = kavra::testing::reference::skipReason(); !reason.empty())
        GTEST_SKIP() << reason;
    const juce::File checker (kavra::testing::reference::bundle ("host-checker.vst3").string());
    const juce::File again (kavra::testing::reference::bundle ("again.vst3").string());

    const quor::testing::TemporaryFolder folder;
    StderrCapture captured (folder.path() / "stderr.txt");

    // Track 2: the checker as the voice (the sequencer plays it on channel 3, which it does not
    // declare); track 1: a synth into the checker; track 0: a synth into AGain SideChain, whose
    // side-chain input the chain feeds silence.
    loadVoice (2, checker);
    loadVoice (1, testplugins::synth());
    addEffect (1, checker);
    loadVoice (0, testplugins::synth());
    const juce::String sideChainName = "AGain SideChain VST3";
    auto created = testplugins::createFromBundle (again, sideChainName);
    ASSERT_NE (created, nullptr);
    EXPECT_EQ (kavra::rack::host::arrangeStereoBuses (*created, sideChainName), "");
    auto sideChain = quor::host::shareInstance (std::move (created));
    EXPECT_GT (sideChain->getTotalNumInputChannels(), 2) << "the side-chain bus stays enabled";
    auto built = quor::host::assembleGraph (host, rack);
    built->tracks[0].chain.push_back (sideChain);
    quor::host::prepareNewcomers (*built, graph.get(), { kRate, kBlock, &master.tempoPlayHead() });
    graph = built;
    master.publishGraph (graph.get());

    for (int round = 0; round < 12; ++round)
    {
        master.setKeyboardTarget (round % 3);
        keyboardNote (60 + round % 5);
        sequencer.noteOn (1, 48 + round % 7);
        sequencer.noteOn (2, 50);
        sequencer.noteOn (3, 52);
        render();
        render();
        keyboardNoteOff (60 + round % 5);
        if (round % 4 == 3)
            master.raisePanic();
        render();
    }

    // A save and a reload of the checker's state, as a set does.
    const auto state = folder.path() / "checker.vststate";
    ASSERT_TRUE (host.saveSlotState (2, { SlotKind::Voice, 0 }, juce::File (state.string())));
    ASSERT_TRUE (host.loadSlotState (2, { SlotKind::Voice, 0 }, juce::File (state.string())));
    for (int block = 0; block < 4; ++block)
        render();
    master.publishGraph (nullptr);
    graph.reset();
    host.clear();

    const auto lines = complaints (captured.text());
    std::string all;
    for (const auto& line : lines)
        all += line + "\n";
    RecordProperty ("HostCheckerComplaints", all);
    std::cout << "Host Checker, every Error and Warn:\n" << all;
    for (const auto* ours :
         { "SideChain channel buffer is null", "Note Off event has a channel index",
           "A Note Off event with no matching note On" })
        for (const auto& line : lines)
            EXPECT_EQ (line.find (ours), std::string::npos) << line;
}
