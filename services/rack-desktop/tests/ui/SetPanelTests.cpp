/*
 * Tests the scan that finds saved sets and the set panel that shows them. savedSetsIn lists the
 * set folders in a temporary home's sets folder. SetPanel shows them as rows with a LOAD badge,
 * draws four action cards, routes taps to its callbacks, and escapes and cuts odd names. The
 * fixtures build on each other: TempHome supplies a private HOME, SavedSetsFolder finds the sets
 * folder in it and makes set folders, and SetPanelTest adds a sized panel whose callbacks record
 * into calls. The layout tests pin exact rectangles for a 1022 by 680 panel.
 */
#include "../TestSupport.h"
#include "OddNames.h"
#include "ViewTestSupport.h"

#include "hosting/SupportFolders.h"
#include "quor/ui/CardPaint.h"
#include "quor/ui/Theme.h"
#include "quor/ui/testing/Snapshot.h"
#include "ui/SetPanel.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

namespace
{
using quor::ui::SetPanel;
namespace theme = quor::ui::theme;
using quor::ui::testing::containsColour;
using quor::ui::testing::distinctColours;

// Converts each set's UTF-8 name so the names compare against JUCE string arrays.
juce::StringArray namesOf (const std::vector<SetPanel::SavedSet>& sets)
{
    juce::StringArray names;
    for (const auto& set : sets)
        names.add (juce::String::fromUTF8 (set.name.c_str()));
    return names;
}

// The sets folder of a temporary HOME: ~/Music/Kavra Rack/Sets.
class SavedSetsFolder : public testsupport::TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        // Resolved only after TempHome has set the home, so the folder lands inside the temporary
        // one.
        sets = quor::app::userSetsDir();
    }

    // A set is a folder holding a minimal project.json; EXPECT rather than ASSERT lets the folder
    // still be returned if a step fails.
    juce::File makeSet (const juce::String& fileName)
    {
        auto folder = sets.getChildFile (fileName);
        EXPECT_TRUE (folder.createDirectory());
        EXPECT_TRUE (folder.getChildFile ("project.json").replaceWithText ("{}"));
        return folder;
    }

    juce::File sets;
};

TEST_F (SavedSetsFolder, ListsTheSetsByNameWithoutRegardToCase)
{
    ASSERT_TRUE (sets.getFullPathName().startsWith (home.getFullPathName()));
    // Only folders ending in .quorrack, in any case, count. The plain folder, the plain file, the
    // backup file and the set nested inside another set are all left out.
    makeSet ("beta.quorrack");
    const auto alpha = makeSet ("Alpha.quorrack");
    makeSet ("gamma.QuorRack"); // the extension in any case
    makeSet ("Zeta.quorrack");  // after the lower-case names, not before them
    makeSet ("not a set");
    ASSERT_TRUE (sets.getChildFile ("notes.txt").replaceWithText ("hello"));
    ASSERT_TRUE (sets.getChildFile ("delta.quorrack.bak").replaceWithText ("old"));
    makeSet ("inner.quorrack").getChildFile ("nested.quorrack").createDirectory();

    const auto found = SetPanel::savedSetsIn (sets);
    EXPECT_EQ (namesOf (found), juce::StringArray ({ "Alpha", "beta", "gamma", "inner", "Zeta" }));
    ASSERT_FALSE (found.empty());
    // The listed file is the set folder itself, not its project.json.
    EXPECT_EQ (found[0].file, alpha);
}

TEST_F (SavedSetsFolder, AMissingOrEmptyFolderHasNoSets)
{
    // In a fresh home the sets folder does not exist yet, and a missing folder and an empty one
    // both give no sets.
    EXPECT_FALSE (sets.exists());
    EXPECT_TRUE (SetPanel::savedSetsIn (sets).empty());
    ASSERT_TRUE (sets.createDirectory());
    EXPECT_TRUE (SetPanel::savedSetsIn (sets).empty());
    // A file where the folder should be.
    EXPECT_TRUE (
        SetPanel::savedSetsIn (sets.getChildFile ("x.quorrack").withFileExtension ("txt")).empty());
}

TEST_F (SavedSetsFolder, ALinkToASetFolderIsListed)
{
    // The set folder lives outside the sets folder and is reached by a link inside it, listed
    // under the link's name.
    const auto elsewhere = home.getChildFile ("Elsewhere/Live.quorrack");
    ASSERT_TRUE (elsewhere.createDirectory());
    ASSERT_TRUE (sets.createDirectory());
    ASSERT_TRUE (elsewhere.createSymbolicLink (sets.getChildFile ("Live.quorrack"), true));
    EXPECT_EQ (namesOf (SetPanel::savedSetsIn (sets)), juce::StringArray ("Live"));
}

class SetPanelTest : public SavedSetsFolder
{
protected:
    void SetUp() override
    {
        SavedSetsFolder::SetUp();
        panel.setSize (1022, 680);
        // Each callback records a word in calls, and onOpenSet records the chosen folder's file
        // name, so tests compare the whole sequence of taps.
        panel.onNew = [this] { calls.add ("new"); };
        panel.onLoad = [this] { calls.add ("load"); };
        panel.onSave = [this] { calls.add ("save"); };
        panel.onSaveAs = [this] { calls.add ("save as"); };
        panel.onCancel = [this] { calls.add ("cancel"); };
        panel.onOpenSet = [this] (juce::File folder)
        { calls.add ("open " + folder.getFileName()); };
    }

    void openWithThreeSets()
    {
        // Made in unsorted order; the panel gets them as savedSetsIn returns them, sorted.
        makeSet ("beta.quorrack");
        makeSet ("Alpha.quorrack");
        makeSet ("gamma.quorrack");
        panel.setState ("Night Drive", SetPanel::savedSetsIn (sets));
    }

    SetPanel panel;
    juce::StringArray calls;
};

TEST_F (SetPanelTest, SavedSetsListAsRowsWithLoad)
{
    openWithThreeSets();
    EXPECT_TRUE (panel.list().isVisible());
    EXPECT_EQ (panel.getNumRows(), 3);
    // Rows scroll on a drag from any kind of input.
    EXPECT_EQ (panel.list().getViewport()->getScrollOnDragMode(),
               juce::Viewport::ScrollOnDragMode::all);
    EXPECT_EQ (namesOf (panel.getSavedSets()), juce::StringArray ({ "Alpha", "beta", "gamma" }));
    EXPECT_EQ (panel.titleText(), juce::String::fromUTF8 ("Set  ·  Night Drive"));

    const auto image = quor::ui::testing::render (panel);
    const auto list = panel.listBounds();
    for (int row = 0; row < 3; ++row)
    {
        SCOPED_TRACE (row);
        // Each row is 48 px high from the list's top; the LOAD badge sits in its right 64 px, and
        // the name within a 200 px span starting 16 px in.
        const juce::Rectangle<int> rowArea (list.getX(), list.getY() + 48 * row, list.getWidth(),
                                            48);
        EXPECT_TRUE (containsColour (image, rowArea.withTrimmedLeft (list.getWidth() - 64),
                                     theme::accentLightColour, 40))
            << "LOAD";
        EXPECT_GT (distinctColours (image, rowArea.withX (list.getX() + 16).withWidth (200)), 3)
            << "the set's name";
    }
    // No fourth row, and no empty-state text.
    EXPECT_FALSE (containsColour (image, { list.getRight() - 64, list.getY() + 150, 64, 40 },
                                  theme::accentLightColour, 40));
}

TEST_F (SetPanelTest, TappingARowOpensThatSet)
{
    openWithThreeSets();
    const auto event = viewtest::mouseAt (panel, {});
    // Rows 1, 3 and -1 are passed directly; only row 1 is in range, so only beta opens.
    panel.listBoxItemClicked (1, event);
    panel.listBoxItemClicked (3, event);
    panel.listBoxItemClicked (-1, event);
    EXPECT_EQ (calls, juce::StringArray ("open beta.quorrack"));

    // Through the list box's own row, as a tap would arrive.
    calls.clear();
    // Finds the third row's component at a point inside it, checks it is row 2, and taps it.
    auto* row = panel.list().getComponentAt (20, 2 * SetPanel::rowHeight + 20);
    ASSERT_NE (row, nullptr);
    ASSERT_EQ (panel.list().getRowNumberOfComponent (row), 2);
    viewtest::tap (*row, { 20, 20 });
    EXPECT_EQ (calls, juce::StringArray ("open gamma.quorrack"));
}

// A set's name is its folder's, which may hold anything: the title shows it made safe.
TEST_F (SetPanelTest, TheSetsNameIsShownEscaped)
{
    panel.setState ("Odd\x1b[2J\x07\nName", {});
    // Control bytes come out as visible backslash escapes in the title.
    EXPECT_EQ (panel.titleText(), juce::String::fromUTF8 ("Set  ·  Odd\\x1b[2J\\x07\\nName"));
}

TEST_F (SetPanelTest, WithNoSavedSetsTheEmptyStateShows)
{
    panel.setState ("", SetPanel::savedSetsIn (sets));
    EXPECT_FALSE (panel.list().isVisible());
    EXPECT_EQ (panel.getNumRows(), 0);
    // An empty set name shows as "Untitled set".
    EXPECT_EQ (panel.titleText(), juce::String::fromUTF8 ("Set  ·  Untitled set"));

    const auto image = quor::ui::testing::render (panel);
    const auto list = panel.listBounds();
    // The heading and body areas are where the empty-state text should be, centred on the list.
    const juce::Rectangle<int> heading (list.getCentreX() - 100, list.getY() + 26, 200, 26);
    const juce::Rectangle<int> body (list.getCentreX() - 200, list.getY() + 56, 400, 22);
    EXPECT_GT (distinctColours (image, heading), 3);
    EXPECT_GT (distinctColours (image, body), 3);
    // Centred: nothing drawn at the list's left edge.
    EXPECT_EQ (distinctColours (image, heading.withX (list.getX()).withWidth (100)), 1);

    // Opening again after a set was saved elsewhere lists it.
    makeSet ("Fresh.quorrack");
    panel.setState ("", SetPanel::savedSetsIn (sets));
    EXPECT_TRUE (panel.list().isVisible());
    EXPECT_EQ (panel.getNumRows(), 1);
}

TEST_F (SetPanelTest, ActionCardsSitInOneRowUnderTheTitle)
{
    panel.setState ("Night Drive", {});
    // In a 1022-wide panel the content spans x 40 to 982; the title is 44 high at y 40 and the
    // cards start at y 92.
    EXPECT_EQ (panel.titleBounds(), juce::Rectangle<int> (40, 40, 942, 44));
    const auto& actions = panel.getActions();
    ASSERT_EQ (actions.size(), 4u);
    const char* titles[] = { "New set", "Load set…", "Save set", "Save set as…" };
    const char* subtitles[] = { "empty 16-track rack", "open a .quorrack", "write the current set",
                                "write a new .quorrack" };
    const char* badges[] = { "NEW", "LOAD", "SAVE", "SAVE AS" };
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (actions[(size_t) i].title, juce::String::fromUTF8 (titles[i]));
        EXPECT_EQ (actions[(size_t) i].subtitle, subtitles[i]);
        EXPECT_EQ (actions[(size_t) i].badge, badges[i]);
        EXPECT_EQ (actions[(size_t) i].action, i);
        // Four cards 226 wide with 12 px gaps: x = 40 + i * 238, so card 3 spans 754 to 980.
        EXPECT_EQ (actions[(size_t) i].bounds, juce::Rectangle<int> (40 + i * 238, 92, 226, 118));
    }
    EXPECT_EQ (panel.savedSetsLabelBounds(), juce::Rectangle<int> (40, 226, 942, 18));
    EXPECT_EQ (panel.separatorY(), 244);
    // The list runs from y 250 down to 640, 40 px above the panel's bottom at 680.
    EXPECT_EQ (panel.listBounds(), juce::Rectangle<int> (40, 250, 942, 390));
    EXPECT_EQ (panel.list().getBounds(), panel.listBounds());
    EXPECT_EQ (panel.list().getRowHeight(), 48);

    // At a tiny size, no card width and no list height may go negative.
    panel.setSize (60, 60);
    for (const auto& action : panel.getActions())
        EXPECT_GE (action.bounds.getWidth(), 0);
    EXPECT_GE (panel.listBounds().getHeight(), 0);
}

TEST_F (SetPanelTest, ATapOnAnActionCallsItAndATapOutsideCancels)
{
    panel.setState ("Night Drive", {});
    // Taps each card's centre in order, then three places that are not cards; only the padding and
    // the gap between cards cancel.
    for (const auto& action : panel.getActions())
        viewtest::tap (panel, action.bounds.getCentre());
    viewtest::tap (panel, panel.listBounds().getCentre()); // the (hidden) list's place: nothing
    viewtest::tap (panel, { 5, 5 });
    viewtest::tap (panel, { 40 + 226 + 6, 150 }); // the gap between two cards
    EXPECT_EQ (calls, juce::StringArray ({ "new", "load", "save", "save as", "cancel", "cancel" }));

    calls.clear();
    // With onSave cleared, tapping its card calls nothing and does not fall back to cancel.
    panel.onSave = nullptr;
    viewtest::tap (panel, panel.getActions()[2].bounds.getCentre());
    EXPECT_TRUE (calls.isEmpty());
}

TEST_F (SetPanelTest, TheActionUnderTheMouseIsHighlighted)
{
    panel.setState ("", {});
    const auto card = panel.getActions()[3].bounds;
    // Card 3 is "Save set as", and edge is a 2 by 1 spot just inside its left border, where the
    // hover highlight is checked.
    const juce::Rectangle<int> edge (card.getX() + 6, card.getCentreY(), 2, 1);
    panel.mouseMove (viewtest::mouseAt (panel, card.getCentre()));
    EXPECT_EQ (panel.getHover(), 3);
    EXPECT_TRUE (containsColour (quor::ui::testing::render (panel), edge, theme::accentColour, 40));
    // Leaving the panel resets the hover to -1, and the highlight is no longer drawn.
    panel.mouseExit (viewtest::mouseAt (panel, { -1, -1 }));
    EXPECT_EQ (panel.getHover(), -1);
    EXPECT_FALSE (
        containsColour (quor::ui::testing::render (panel), edge, theme::accentColour, 40));
}
} // namespace

namespace
{
// Set folders named as a file may name them: ESC, BEL, a line break, U+202E, bytes that are not
// UTF-8 and a long name (240 characters: a folder name holds at most 255 bytes). Each is listed
// under its name without the extension, cut off its bytes (a name that is not UTF-8 kept ".qu"),
// and shown made safe and cut to its row; the title cuts a long set name before the hint.
TEST_F (SetPanelTest, OddSetFolderNamesAreListedWholeAndShownEscapedAndCut)
{
    ASSERT_TRUE (sets.createDirectory());
    std::vector<std::string> names;
    for (const auto& odd : oddnames::all())
        names.push_back (odd.name.substr (0, 240));
    for (const auto& name : names)
    {
        const auto path = sets.getFullPathName().toStdString() + "/" + name + ".quorrack";
        // mkdir is called on the raw byte path, so names that are not UTF-8 reach the file system
        // unchanged.
        ASSERT_EQ (::mkdir (path.c_str(), 0755), 0) << path;
    }
    panel.setState (juce::String::fromUTF8 (oddnames::longName().c_str()),
                    SetPanel::savedSetsIn (sets));

    std::vector<std::string> listed;
    for (const auto& set : panel.getSavedSets())
        listed.push_back (set.name);
    auto expected = names;
    // Both sides are sorted by bytes, so only the set of names is compared, not the panel's
    // case-insensitive order.
    std::sort (expected.begin(), expected.end());
    std::sort (listed.begin(), listed.end());
    EXPECT_EQ (listed, expected);

    const auto rowWidth = panel.list().getVisibleRowWidth();
    const auto font = theme::medium (14.0f);
    for (int row = 0; row < panel.getNumRows(); ++row)
    {
        SCOPED_TRACE (row);
        // Each shown name must be safe and fit the row width less 92 px (64 for LOAD plus 28).
        oddnames::expectShownSafely (panel.shownName (row, rowWidth),
                                     panel.getSavedSets()[(size_t) row].name, {}, &font,
                                     (float) rowWidth - 64 - 28);
    }

    const auto titleFont = theme::medium (18.0f);
    // Room for the title is the title width less the hint text's width and a 16 px gap.
    const auto room = (float) panel.titleBounds().getWidth() -
                      theme::plain (11.5f).getStringWidthFloat ("tap outside to cancel") - 16.0f;
    oddnames::expectShownSafely (panel.shownTitle (titleFont, room), oddnames::longName(),
                                 juce::String::fromUTF8 ("Set  ·  "), &titleFont, room);
    // The long name does not fit, so the shown title is cut and ends in an ellipsis.
    EXPECT_TRUE (panel.shownTitle (titleFont, room).endsWith (juce::String::fromUTF8 ("…")));
}
} // namespace
