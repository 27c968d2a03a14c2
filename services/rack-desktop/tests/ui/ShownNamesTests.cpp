// Names from a set on the perform and edit pages: a slot, effect, preset or set name holding
// ESC, BEL and a line break is shown escaped wherever the pages draw it, as the log and the
// alerts show it, never as raw bytes (boxes, and a line break that splits the text).

#include "OddNames.h"
#include "PerformOwner.h"
#include "ui/EditView.h"
#include "ui/PerformRules.h"

#include <gtest/gtest.h>

using hostedrack::fx;
using hostedrack::kVoice;
using performowner::PerformOwner;

namespace
{
const std::string kOdd = "Odd\x1b[2J\x07\nName";
const juce::String kOddShown = "Odd\\x1b[2J\\x07\\nName";

// Where the room is short of the whole name: made safe, and cut (if at all) before an escape.
void expectShownSafely (const juce::String& shown, const std::string& name, const char* where)
{
    SCOPED_TRACE (where);
    oddnames::expectShownSafely (shown, name);
    EXPECT_TRUE (shown.startsWith ("Odd\\x1b")) << shown;
}

void expectEscaped (const juce::String& shown, const char* where)
{
    SCOPED_TRACE (where);
    EXPECT_TRUE (shown.contains (kOddShown)) << shown;
    EXPECT_FALSE (shown.containsAnyOf ("\x1b\x07\n\r")) << shown;
}

// Track 1: a voice and an effect whose plug-ins did not load, named kOdd; track 2: the test
// instrument, named and with a preset named kOdd, and an effect named kOdd whose row shows.
class ShownNames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        owner.setName = juce::String::fromUTF8 ((kOdd + " set").c_str());
        owner.rig.putMissing (0, kVoice, kOdd).unloadedCause = "Odd.vst3 is not a VST3 plug-in";
        owner.rig.putMissing (0, fx (0), kOdd);
        owner.rig.loadSynth (1);
        owner.rig.appendGain (1);
        auto& track = owner.rig.rack.track (1);
        track.voice->name = kOdd;
        track.voice->presetName = kOdd;
        track.fx[0].name = kOdd;
        owner.rig.rack.setSelectedTrack (0);
        owner.refresh();
    }

    PerformOwner owner;
};

TEST_F (ShownNames, ThePerformPageShowsEveryNameEscaped)
{
    auto& view = owner.view;
    expectEscaped (view.getChain().getBlock (0)->getButtonText(), "the source's chip");
    expectEscaped (view.getChain().getBlock (1)->getButtonText(), "the effect's chip");
    expectEscaped (view.getNoSourceLabel().getText(), "the source's not-loaded line");
    expectEscaped (view.getNoEffectLabel().getText(), "the effect's not-loaded line");
    expectEscaped (view.getFxLabel().getText(), "the FX label");
    expectShownSafely (view.getCard (0).shownName(), kOdd, "the card's name");
    expectEscaped (view.getStatusBar().shownTitle(), "the set's name");
    EXPECT_TRUE (view.getNoSourceLabel().getText().startsWith (kOddShown +
                                                               ": Odd.vst3 is not a VST3 plug-in"))
        << "the cause the set's alert gave: " << view.getNoSourceLabel().getText();

    // The loaded track: its card's preset line and its effect row's label.
    owner.rig.rack.setSelectedTrack (1);
    owner.refresh();
    expectShownSafely (view.getCard (1).shownName(), kOdd, "the loaded card's name");
    expectShownSafely (view.getCard (1).shownPreset(), kOdd, "the loaded card's preset");
    expectEscaped (view.getFxLabel().getText(), "the FX label of a loaded effect");
    expectEscaped (view.getChain().getBlock (1)->getButtonText(), "a loaded effect's chip");
}

// A live input's pair label, from the set, is escaped on its chip as well.
TEST_F (ShownNames, ALiveInputsLabelIsEscaped)
{
    auto& voice = *owner.rig.rack.track (0).voice;
    voice.targetType = quor::core::TargetType::AudioInput;
    voice.identityPath.clear();
    voice.presetName = kOdd;
    owner.refresh();
    // Longer than a chip's room: cut, before an escape.
    const auto chip = owner.view.getChain().getBlock (0)->getButtonText();
    EXPECT_TRUE (chip.startsWith (kOddShown + " Odd")) << chip;
    expectShownSafely (chip, kOdd + " " + kOdd, "the chip");
}

// The edit page's note for a slot whose plug-in did not load names the slot escaped and gives
// the cause; one without a known cause says "plug-in not found".
TEST_F (ShownNames, TheEditPagesNoteIsEscapedAndGivesTheCause)
{
    quor::ui::EditView edit;
    edit.setSize (1000, 640);
    const auto& track = owner.rig.rack.track (0);
    for (const auto& [slot, cause] :
         { std::pair{ &*track.voice, juce::String ("Odd.vst3 is not a VST3 plug-in") },
           std::pair{ &track.fx[0], juce::String ("plug-in not found") } })
    {
        SCOPED_TRACE (cause);
        edit.setState ({ .header = "Header", .note = quor::ui::noKnobsNote (slot) });
        expectEscaped (edit.getNoteLabel().getText(), "the edit page's note");
        EXPECT_TRUE (edit.getNoteLabel().getText().startsWith (kOddShown + ": " + cause))
            << edit.getNoteLabel().getText();
        EXPECT_TRUE (edit.getNoteLabel().isVisible());
    }
}

} // namespace
