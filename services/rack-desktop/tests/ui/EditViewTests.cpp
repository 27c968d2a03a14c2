/*
 * Checks the edit page against a real hosted test instrument, so a knob can be moved and the
 * effect read from the plug-in's own parameter. The fixture loads the synth into track 0's voice
 * slot, sizes the view and sends each knob write back to the host. allParameters builds one
 * descriptor per loaded parameter, keyed p0, p1 and so on by index. showAll passes those
 * descriptors, with the host's current values, to setState. The page has no controls until
 * setState has run, so each test calls it (directly or through showAll) before reading the page.
 */
#include "HostedRack.h"
#include "quor/ui/testing/MouseInput.h"
#include "ui/EditView.h"
#include "ui/PerformRules.h"

#include "quor/ui/Theme.h"
#include "quor/ui/testing/Snapshot.h"

#include <gtest/gtest.h>

using hostedrack::kVoice;
using quor::core::ParameterDescriptor;
using quor::ui::EditView;

namespace
{
// Every parameter of the hosted slot as the page shows it, not only the first eight.
std::vector<ParameterDescriptor> allParameters (JucePluginHost& host, int track)
{
    std::vector<ParameterDescriptor> list;
    // loaded is dereferenced without a check, so the slot must already hold a loaded plug-in
    // (SetUp or loadSynth sees to it).
    const auto* loaded = host.loaded (track, kVoice);
    // Walks indexes rather than the map so the list comes out in parameter order; it relies on the
    // ids being exactly p0 to pN-1, since at() throws on a missing one.
    for (int i = 0; i < (int) loaded->paramsByIndexId.size(); ++i)
    {
        const auto id = "p" + std::to_string (i);
        auto* parameter = loaded->paramsByIndexId.at (id);
        ParameterDescriptor d;
        d.id = id;
        // Names are fetched with a 64-character limit.
        d.displayName = parameter->getName (64).toStdString();
        // Only the id, name and default are filled; min and max keep the descriptor's own
        // defaults.
        d.defaultValue = parameter->getDefaultValue();
        list.push_back (d);
    }
    return list;
}
} // namespace

class EditViewWithSynth : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rack.loadSynth (0);
        view.setSize (1000, 640);
        // Every knob write lands in track 0's voice plug-in, which is what lets tests read a move
        // through rack.value or rack.parameter.
        view.onParameter = [this] (const std::string& id, float value)
        { rack.host.setParameterValue (0, kVoice, id, value); };
    }

    void showAll()
    {
        // The values come from the host at call time, so a value set on the plug-in beforehand is
        // where the knob starts.
        view.setState ({ .header = "KavraTestSynth",
                         .slotHasPlugin = true,
                         .descriptors = allParameters (rack.host, 0),
                         .values = rack.host.currentSlotValues (0, kVoice) });
    }

    hostedrack::HostedRack rack;
    EditView view;
};

TEST_F (EditViewWithSynth, ShowsEveryParameterOnPagesOfEightColumns)
{
    showAll();
    auto& page = view.getPage();
    const auto* loaded = rack.host.loaded (0, kVoice);
    // The count is the host's full parameter list, so a synth with more than eight parameters
    // proves that the extra ones get knobs.
    ASSERT_EQ (page.getNumControls(), (int) loaded->paramsByIndexId.size())
        << "every parameter, beyond the eight the host describes for rows";
    ASSERT_GT (page.getNumControls(), 8);
    EXPECT_EQ (page.getControl (0)->label.getText(), "Level");
    EXPECT_EQ (page.getControl (3)->label.getText(), "Octave");

    // Two rows: the ninth knob starts the second row under the first.
    const auto first = page.getControl (0)->slider.getBounds();
    // Knobs are laid out eight to a row: index 8 sits in the first column below row one, and index
    // 7 is still on row one.
    const auto ninth = page.getControl (8)->slider.getBounds();
    EXPECT_EQ (ninth.getX(), first.getX());
    EXPECT_GT (ninth.getY(), first.getBottom());
    EXPECT_EQ (page.getControl (7)->slider.getY(), first.getY());
    // For the 1000 by 640 view: x 18, y 16 + 46 + 8 = 70, width 1000 - 36 = 964, height 640 - 32 -
    // 54 = 554.
    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (18, 16 + 46 + 8, 1000 - 36, 640 - 32 - 54));
}

TEST_F (EditViewWithSynth, KnobsWriteThePluginsParametersAndStartAtItsValues)
{
    // Set before showAll, so the knob's starting value is the host's, not the descriptor's
    // default.
    rack.host.setParameterValue (0, kVoice, "p0", 0.8f);
    showAll();
    EXPECT_NEAR (view.getPage().findControl ("p0")->slider.getValue(), 0.8, 1e-6);

    // A synchronous notification runs onParameter before the next line reads the plug-in.
    view.getPage().findControl ("p4")->slider.setValue (0.1, juce::sendNotificationSync);
    EXPECT_NEAR (rack.value (0, kVoice, "p4"), 0.1f, 1e-6f) << "pan moved in the plug-in";
}

TEST_F (EditViewWithSynth, TheOctaveChoiceFollowsItsKnobThroughTheChoices)
{
    showAll();
    auto& octave = rack.parameter (0, kVoice, "p3");
    auto& knob = view.getPage().findControl ("p3")->slider;
    EXPECT_EQ (octave.getCurrentValueAsText(), "0");
    // The positions end at 0.5, so the choice goes back to the "0" it started on, and each end of
    // the knob gives its own choice text.
    for (const auto& [position, text] :
         { std::pair (0.0, "-1"), std::pair (1.0, "+1"), std::pair (0.5, "0") })
    {
        SCOPED_TRACE (text);
        knob.setValue (position, juce::sendNotificationSync);
        EXPECT_EQ (octave.getCurrentValueAsText(), text);
    }
}

TEST_F (EditViewWithSynth, TheLetterBadgeAndEditorButtonNeedALoadedPlugin)
{
    int opened = 0;
    // Counts onOpenEditor calls so the click can be shown to reach it exactly once.
    view.onOpenEditor = [&] { ++opened; };

    showAll();
    EXPECT_EQ (view.getLetter(), "K");
    EXPECT_TRUE (view.getEditorButton().isEnabled());
    quor::ui::testing::click (view.getEditorButton());
    EXPECT_EQ (opened, 1);

    const auto badge = view.getLetterBounds();
    // The badge is a 40-pixel square at (21, 19); the render checks below look for the badge
    // colour, within 2, inside it.
    EXPECT_EQ (badge, juce::Rectangle<int> (21, 19, 40, 40));
    auto image = quor::ui::testing::render (view);
    EXPECT_TRUE (quor::ui::testing::containsColour (image, badge, quor::ui::theme::badgeColour, 2));

    // The descriptors default to empty here, so the letter, the button, the badge colour and every
    // control go away together.
    view.setState ({ .header = "kavra slot", .slotHasPlugin = false });
    EXPECT_EQ (view.getLetter(), "");
    EXPECT_FALSE (view.getEditorButton().isEnabled());
    image = quor::ui::testing::render (view);
    EXPECT_FALSE (
        quor::ui::testing::containsColour (image, badge, quor::ui::theme::badgeColour, 2));
    EXPECT_EQ (view.getPage().getNumControls(), 0);
}

// A slot whose plug-in was not found: the note stands in for every knob, whatever descriptors
// come with it, and the knobs come back with the plug-in.
TEST_F (EditViewWithSynth, ANoteTakesThePlaceOfEveryKnob)
{
    // The note text comes from noKnobsNote for track 0's voice slot and is then passed in as the
    // state's note.
    const auto note = quor::ui::noKnobsNote (&*rack.rack.track (0).voice);
    view.setState ({ .header = "Lead",
                     .slotHasPlugin = false,
                     .descriptors = allParameters (rack.host, 0),
                     .note = note });
    // resized is called so the note label has its bounds before they are compared with the page's.
    view.resized();
    EXPECT_EQ (view.getPage().getNumControls(), 0);
    EXPECT_FALSE (view.getPage().isVisible());
    EXPECT_TRUE (view.getNoteLabel().isVisible());
    EXPECT_EQ (view.getNoteLabel().getText(), note);
    // The note takes exactly the area the knob page would have used, though descriptors were
    // supplied.
    EXPECT_EQ (view.getNoteLabel().getBounds(), view.getPage().getBounds());
    const auto image = quor::ui::testing::render (view);
    EXPECT_TRUE (quor::ui::testing::containsColour (image, view.getNoteLabel().getBounds(),
                                                    quor::ui::theme::dangerColour, 40));

    // A state with a plug-in brings the page back and hides the note.
    showAll();
    EXPECT_FALSE (view.getNoteLabel().isVisible());
    EXPECT_TRUE (view.getPage().isVisible());
    EXPECT_GT (view.getPage().getNumControls(), 8);
}

TEST_F (EditViewWithSynth, ADegenerateParameterIsShownWithAGuardedRangeAndWritesNothing)
{
    auto parameters = allParameters (rack.host, 0);
    // min equal to max gives a zero-width range.
    parameters[1].min = 0.3f;
    parameters[1].max = 0.3f; // as a broken template might describe it
    int writes = 0;
    // Replaces the fixture's handler, so any write made while the state is applied is counted.
    view.onParameter = [&] (const std::string&, float) { ++writes; };
    view.setState (
        { .header = "KavraTestSynth", .slotHasPlugin = true, .descriptors = parameters });

    auto& knob = view.getPage().findControl ("p1")->slider;
    EXPECT_FALSE (knob.isEnabled());
    // The minimum is kept and the maximum is pushed above it, so a value's proportion of the range
    // stays finite instead of 0 / 0.
    EXPECT_DOUBLE_EQ (knob.getMinimum(), 0.3f);
    EXPECT_GT (knob.getMaximum(), knob.getMinimum());
    EXPECT_TRUE (std::isfinite (knob.valueToProportionOfLength (knob.getValue())));
    const auto image = quor::ui::testing::render (view); // paints without NaN geometry
    EXPECT_TRUE (image.isValid());
    // Showing the page, painting included, writes nothing to the plug-in.
    EXPECT_EQ (writes, 0);
}

TEST (EditViewScreenshots, TheTestInstrument)
{
    hostedrack::HostedRack rack;
    rack.loadSynth (0);
    EditView view;
    view.setSize (1100, 560);
    // Writes a screenshot at 1100 by 560 and asserts nothing about it.
    view.setState ({ .header = "KavraTestSynth",
                     .slotHasPlugin = true,
                     .descriptors = allParameters (rack.host, 0),
                     .values = rack.host.currentSlotValues (0, kVoice) });
    quor::ui::testing::writeScreenshot (view, "edit-view-test-instrument");
}
