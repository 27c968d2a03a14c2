/*
 * Checks the rail model that adds the sequencer's workspaces as pages. The tests cover the exact
 * entry list it gives the mode rail, which ids hand out a workspace component, and that a ModeRail
 * fed those entries places each row where a press selects it. The fixture supplies the bridge and
 * rack, the track aid is built from them, and the model is built from the aid. The last test
 * writes a screenshot only when a directory is configured.
 */
#include "StudioViewFixture.h"

#include "quor/ui/testing/Snapshot.h"
#include "studio/KavraRailModel.h"
#include "studio/SeqTrackAux.h"
#include "ui/ModeRail.h"

namespace
{
using kavra::rack::ui::RailEntry;
using kavra::rack::ui::RailIcon;

class KavraRailModelTest : public kavra::studio::testing::StudioViewFixture
{
protected:
    // The aid takes the fixture's bridge and rack plus a callback on a double, here one that does
    // nothing. It is declared before the model because members are built in declaration order and
    // the model is constructed from it.
    kavra::studio::SeqTrackAux aux{ bridge, rack, [] (double) {} };
    kavra::studio::KavraRailModel model{ aux };
};

TEST_F (KavraRailModelTest, AddsTheSequencerWorkspacesAsPages)
{
    // The whole vector is compared, so moving an entry, renaming one or flipping any of the three
    // flags fails the test; the order here is the order the rail shows.
    const std::vector<RailEntry> expected{
        { "perform", "Perform", RailIcon::grid, false, false, true },
        { "sequence", "Sequence", RailIcon::stepCells, false, false, true },
        { "session", "Session", RailIcon::grid, false, false, true },
        { "browse", "Browse", RailIcon::search, false, false, false },
        { "edit", "Edit", RailIcon::sliders, false, false, false },
        { "set", "Set", RailIcon::folder, false, false, false },
        { "setup", "Setup", RailIcon::gear, false, false, true },
        { "full", "Full", RailIcon::fullScreen, true, false, false },
        { "test", "Test", RailIcon::play, true, false, false },
        { "panic", "Panic", RailIcon::stop, true, true, false },
    };
    EXPECT_EQ (model.entries(), expected);
}

TEST_F (KavraRailModelTest, HandsOutTheTrackAidsWorkspacesAndNothingElse)
{
    // Addresses are compared: the model must return the aid's own workspace objects.
    EXPECT_EQ (model.contentFor ("sequence"), &aux.sequenceWorkspace());
    EXPECT_EQ (model.contentFor ("session"), &aux.sessionWorkspace());
    // Lookup is by exact id. "seq" (a prefix), "Sequence" (the label's spelling) and the empty
    // string give nullptr, as do the entries that are pages without content here.
    for (const auto* id : { "perform", "browse", "edit", "set", "setup", "full", "test", "panic",
                            "seq", "Sequence", "" })
        EXPECT_EQ (model.contentFor (id), nullptr) << id;
}

TEST_F (KavraRailModelTest, TheRailPlacesItsEntriesWhereAPressFindsThem)
{
    quor::ui::ModeRail rail;
    rail.setEntries (model.entries());
    rail.setSize (78, 600);
    // Rows step by 62 from 16 down to "setup" at 388, but "full" starts at 402, only 14 below it;
    // from there the 62 step resumes (464, 526).
    const int expectedY[] = { 16, 78, 140, 202, 264, 326, 388, 402, 464, 526 };
    juce::StringArray chosen;
    rail.onSelect = [&] (const juce::String& id) { chosen.add (id); };
    for (int i = 0; i < (int) model.entries().size(); ++i)
    {
        const auto row = quor::ui::ModeRail::rowBounds (model.entries(), i, 78, 600);
        EXPECT_EQ (row.getY(), expectedY[i]) << model.entries()[(size_t) i].id;
        // The last line of each row: at 600 pixels "setup" (388..447) overlaps "full" (402..461).
        rail.mouseDown (kavra::studio::testing::mouseAt (rail, { 39, row.getBottom() - 1 }));
    }
    EXPECT_EQ (chosen.joinIntoString (" "),
               "perform sequence session browse edit set setup full test panic");

    // Where the two rows overlap, the entry earlier in the list wins.
    chosen.clear();
    // At y 420 the press lies inside both "setup" (388..447) and "full" (402..461).
    rail.mouseDown (kavra::studio::testing::mouseAt (rail, { 39, 420 }));
    EXPECT_EQ (chosen, juce::StringArray ("setup"));
}

TEST_F (KavraRailModelTest, RailScreenshot)
{
    quor::ui::ModeRail rail;
    rail.setEntries (model.entries());
    rail.setSelectedId ("sequence");
    rail.setSize (78, 680);
    if (quor::ui::testing::screenshotDir() == juce::File())
        GTEST_SKIP() << "KAVRA_SCREENSHOT_DIR is not set";
    EXPECT_TRUE (quor::ui::testing::writeScreenshot (rail, "rail-studio-sequence").existsAsFile());
}
} // namespace
