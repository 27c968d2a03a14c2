/*
 * Tests for the preset browser, a list of preset rows 84 high (the tests place row r at y = r *
 * 84). The browser has four filter boxes (category, vendor, product, character), a kind filter, an
 * empty state, a status line that shows a tapped row's details, and a load zone at the right of
 * each row. Tests open a sized PresetBrowserView on a library written into a temporary home, then
 * drive it through the boxes, taps and setters. The free row helpers presetRowLayout,
 * presetRowSecondLine, presetRowThirdLine, shownPresetRowLines and presetDetails are checked
 * directly, and their results are reused to locate pixels in rendered images.
 */
#include "BrowserTestSupport.h"
#include "OddNames.h"
#include "quor/ui/CardPaint.h"
#include "quor/ui/Theme.h"
#include "quor/ui/testing/Snapshot.h"
#include "ui/browser/BrowserFilters.h"
#include "ui/browser/PresetBrowserView.h"
#include "ui/browser/PresetRow.h"

using namespace browsertest;
using quor::library::BrowserCard;
using quor::ui::PresetBrowserView;

namespace
{
constexpr int pageWidth = 1100;
constexpr int pageHeight = 680;

// 120 cards: every 17th of kind "fx" (7 of them), the rest instruments.
std::vector<BrowserCard> manyCards()
{
    // The fx cards are i = 17, 34, 51, 68, 85, 102 and 119. The odd ones (17, 51, 85, 119) get
    // FxVendor1, which is where the "4 / 120" below comes from. Instruments cycle through Synth
    // 0..2 by i % 3.
    std::vector<BrowserCard> cards;
    for (int i = 0; i < 120; ++i)
    {
        // Without i > 0, card 0 would also be fx, since 0 % 17 is 0.
        const auto fx = i % 17 == 0 && i > 0;
        auto card = presetCard ("Preset " + std::to_string (i), fx ? "fx" : "instrument",
                                fx ? "FxVendor" + std::to_string (i % 2) : "Acme",
                                fx ? "Echo" : "Synth " + std::to_string (i % 3));
        card.category = fx ? "Delay" : "Bass";
        // Instrument characters are two words joined by sep, which the browser offers as separate
        // character choices.
        card.character = fx ? "Dark" : "Warm" + sep + "Bright";
        cards.push_back (card);
    }
    return cards;
}

class PresetBrowserTest : public testsupport::TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        library = home.getChildFile ("MyLibrary");
    }

    // A browser on a library holding the cards, sized as a page.
    std::unique_ptr<PresetBrowserView> open (const std::vector<BrowserCard>& cards)
    {
        // Preset cards go in the first list, and the plugin list is left empty.
        writeLibrary (library, cards, {});
        auto view = std::make_unique<PresetBrowserView>();
        view->setSize (pageWidth, pageHeight);
        view->openLibrary (library);
        return view;
    }

    juce::File library;
};

// Shorthand for the filter combo box with the given component id.
juce::ComboBox& box (PresetBrowserView& view, const char* id)
{
    return childWithId<juce::ComboBox> (view, id);
}
} // namespace

// Besides having no cards, a view with no library reports the default juce::File as its root.
TEST_F (PresetBrowserTest, WithoutAnIndexItStaysEmptyUntilALibraryIsOpened)
{
    PresetBrowserView view;
    view.setSize (pageWidth, pageHeight);
    EXPECT_TRUE (view.getAllCards().empty());
    EXPECT_TRUE (view.getCountText().isEmpty());
    EXPECT_FALSE (view.getEmptyState().isVisible());
    EXPECT_TRUE (view.getEmptyState().getHeading().isEmpty());
    EXPECT_EQ (view.getLibraryRoot(), juce::File());
}

// Constructing the view alone opens the application's library when it has an index; all 120 cards
// are shown.
TEST_F (PresetBrowserTest, OpensTheApplicationsLibraryWhenItHasAnIndex)
{
    writeLibrary (support().getChildFile ("Library"), manyCards(), {});
    PresetBrowserView view;
    EXPECT_EQ (view.getLibraryRoot(), support().getChildFile ("Library"));
    EXPECT_EQ (view.getCountText(), "120 / 120 presets");
}

// Each case rebuilds the library and writes a missing, broken, mistyped, oversized or kind-less
// index. Here the kind is set after openLibrary, so the empty state must also follow a filter
// applied later.
TEST_F (PresetBrowserTest, EmptyStatesSayWhyNothingIsShown)
{
    struct Case
    {
        const char* name;
        const char* indexText; // nullptr: no index file at all
        const char* kind;
        const char* heading;
        const char* body;
        const char* button;
        std::uint64_t sparseBytes = 0; // instead of the text: a sparse file of this size
    };
    const auto noSounds = "Run Refresh Library in Setup to scan your installed plugins.";
    const auto noMatch = "Adjust or clear your filters to see more sounds.";
    const Case cases[] = {
        { "no index", nullptr, "", "No sounds yet", noSounds, "" },
        { "not JSON", "{ \"cards\": [", "", "No sounds yet", noSounds, "" },
        { "wrongly typed member", R"({"cards":[{"title":7}]})", "", "No sounds yet", noSounds, "" },
        { "no card of the kind", R"({"cards":[{"title":"A","kind":"instrument"}]})", "fx",
          "No sounds match these filters", noMatch, "Clear filters" },
        { "larger than the limit", nullptr, "", "No sounds yet", noSounds, "",
          std::uint64_t{ 2 } << 30 },
    };
    const auto index = library.getChildFile ("index/browser-index.json");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        library.deleteRecursively();
        quor::library::initLibrary (library.getFullPathName().toStdString());
        if (c.indexText != nullptr)
        {
            ASSERT_TRUE (testsupport::writeRaw (index, c.indexText));
        }
        if (c.sparseBytes > 0)
            writeSparse (index, c.sparseBytes);
        // Created before the view so it captures what openLibrary logs.
        const testsupport::LogCapture log;
        PresetBrowserView view;
        view.setSize (pageWidth, pageHeight);
        view.openLibrary (library);
        if (c.sparseBytes > 0)
        {
            EXPECT_TRUE (log.contains (tooLargeLogLine (index, "1024 MB"))) << log.text();
        }
        view.setKindFilter (c.kind);
        const auto& empty = view.getEmptyState();
        EXPECT_TRUE (empty.isVisible());
        EXPECT_FALSE (view.getList().isVisible());
        EXPECT_EQ (empty.getHeading(), c.heading);
        EXPECT_EQ (empty.getBody(), c.body);
        EXPECT_EQ (empty.getButtonText(), c.button);
        // The button is shown exactly when it has a label.
        EXPECT_EQ (empty.isButtonShown(), juce::String (c.button).isNotEmpty());
    }
}

// A kind narrows both the shown rows and the values each box offers. The count still divides by
// all 120 cards, not by the seven of the kind.
TEST_F (PresetBrowserTest, KindFilterOffersOnlyThatKindWhileTheCountReadsAgainstAllCards)
{
    auto view = open (manyCards());
    EXPECT_EQ (view->getCountText(), "120 / 120 presets");

    view->setKindFilter ("fx");
    EXPECT_EQ (view->getCountText(), "7 / 120 presets");
    EXPECT_EQ (itemTexts (box (*view, "vendor")),
               (std::vector<std::string>{ "All vendors", "FxVendor0", "FxVendor1" }));
    EXPECT_EQ (itemTexts (box (*view, "category")),
               (std::vector<std::string>{ "All categories", "Delay" }));
    EXPECT_EQ (itemTexts (box (*view, "character")),
               (std::vector<std::string>{ "All character", "Dark" }));
    for (auto index : view->getShown())
        EXPECT_EQ (view->getAllCards()[static_cast<std::size_t> (index)].kind, "fx");

    // Within fx, FxVendor1 owns four of the seven cards (17, 51, 85, 119).
    chooseItem (box (*view, "vendor"), "FxVendor1");
    EXPECT_EQ (view->getCountText(), "4 / 120 presets");

    // A library opened again starts without a kind.
    view->openLibrary (library);
    EXPECT_EQ (view->getCountText(), "120 / 120 presets");
}

// Character values are split on sep into words, which are offered sorted and without duplicates.
// "Bright" is offered once even though both pad's value and lead's contain it. A word filter
// matches whole words: lead's single word contains "Bright" but is not "Bright", so only card 0 is
// shown.
TEST_F (PresetBrowserTest, CharacterWordsAreOfferedOneByOneAndFilterByWord)
{
    auto pad = presetCard ("Pad", "instrument", "Acme", "Synth");
    pad.character = "Warm" + sep + "Bright" + sep + "Wide";
    auto lead = presetCard ("Lead", "instrument", "Acme", "Synth");
    lead.character = "Dark " + dot + "Bright"; // no second blank: one word
    auto view = open ({ pad, lead });

    EXPECT_EQ (itemTexts (box (*view, "character")),
               (std::vector<std::string>{ "All character", "Bright", "Dark " + dot + "Bright",
                                          "Warm", "Wide" }));
    chooseItem (box (*view, "character"), "Bright");
    EXPECT_EQ (view->getShown(), std::vector<int> ({ 0 }));
    EXPECT_EQ (view->getCountText(), "1 / 2 presets");
}

// All instruments are "Warm" and "Bright", so the character choice removes nothing. The expected
// size is just the number of Synth 1 cards.
TEST_F (PresetBrowserTest, ClearFiltersEmptiesTheBoxesButKeepsTheKind)
{
    const auto cards = manyCards();
    auto view = open (cards);
    view->setKindFilter ("instrument");
    chooseItem (box (*view, "product"), "Synth 1");
    chooseItem (box (*view, "character"), "Bright");
    const auto expected = std::count_if (
        cards.begin(), cards.end(), [] (const auto& card) { return card.product == "Synth 1"; });
    EXPECT_EQ (view->getShown().size(), static_cast<std::size_t> (expected));

    // After clearing, 113 = 120 - 7 instruments remain, which proves the kind survived. All four
    // boxes are back at item id 1, their "All" entry.
    view->clearFilters();
    EXPECT_EQ (view->getCountText(), "113 / 120 presets");
    for (auto* id : { "category", "vendor", "product", "character" })
        EXPECT_EQ (box (*view, id).getSelectedId(), 1) << id;
}

// No card is both Acme and Organ, so the two choices together empty the list and bring up the
// empty state with its button.
TEST_F (PresetBrowserTest, TheEmptyStatesButtonClearsTheFilters)
{
    auto a = presetCard ("A", "instrument", "Acme", "Synth");
    auto b = presetCard ("B", "instrument", "Zeta", "Organ");
    auto view = open ({ a, b });
    chooseItem (box (*view, "vendor"), "Acme");
    chooseItem (box (*view, "product"), "Organ");
    ASSERT_TRUE (view->getEmptyState().isVisible());
    ASSERT_TRUE (view->getEmptyState().isButtonShown());

    // getEmptyState is const, so the cast is needed to reach the button, which is the empty
    // state's first child.
    auto& emptyState = const_cast<quor::ui::EmptyState&> (view->getEmptyState());
    auto* button = dynamic_cast<juce::Button*> (emptyState.getChildComponent (0));
    ASSERT_NE (button, nullptr);
    pressButton (*button);
    EXPECT_EQ (view->getCountText(), "2 / 2 presets");
    EXPECT_TRUE (view->getList().isVisible());
    EXPECT_FALSE (view->getEmptyState().isVisible());
}

// The details join title, category, vendor, product and author with a dot between two blanks on
// each side.
TEST_F (PresetBrowserTest, TapsLeftOfTheLoadZoneShowDetailsAndInItLoad)
{
    auto card = presetCard ("Glass Pad", "instrument", "Acme", "Synth");
    card.category = "Pad";
    card.author = "Ann";
    auto view = open ({ card });
    int loads = 0;
    view->onLoad = [&] (const BrowserCard& loaded, const juce::File&, const juce::ModifierKeys&)
    {
        ++loads;
        EXPECT_EQ (loaded.title, "Glass Pad");
    };
    const auto details = juce::String::fromUTF8 (
        ("Glass Pad  " + dot + "  Pad  " + dot + "  Acme  " + dot + "  Synth  " + dot + "  Ann")
            .c_str());

    // Before any paint the browser does not know where the zone is: a tap shows details.
    const auto rowWidth = view->getList().getVisibleRowWidth();
    // Before the first paint the load zone is unknown, so even a tap 10 pixels from the right edge
    // only selects card 0 and shows its details.
    tapRow (view->getList(), 0, rowWidth - 10);
    EXPECT_EQ (loads, 0);
    EXPECT_EQ (view->getStatusText(), details);
    EXPECT_EQ (view->getSelectedCard(), 0);

    // After a paint the load zone is the last 76 pixels of the visible row width. A tap at
    // rowWidth - 76 loads, while one pixel further left only shows details.
    quor::ui::testing::render (*view); // paints the rows
    struct Case
    {
        int x;
        bool loads;
    };
    const Case cases[] = { { rowWidth - 76, true },
                           { rowWidth - 77, false },
                           { rowWidth - 1, true },
                           { 5, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        // The status is cleared before each tap so that a loading tap can be seen to leave it
        // empty.
        view->setStatus ({});
        const auto before = loads;
        tapRow (view->getList(), 0, c.x);
        EXPECT_EQ (loads - before, c.loads ? 1 : 0);
        EXPECT_EQ (view->getStatusText(), c.loads ? juce::String() : details);
    }
}

// onLoad is called for every tap, but it receives a state file only when the reference is
// relative, stays inside the library, exists, and does not resolve through a link to a file
// outside. Every other case, including the native_file mechanism with an absolute path, hands the
// default juce::File.
TEST_F (PresetBrowserTest, TheStateFileIsOnlyEverInsideTheLibrary)
{
    struct Case
    {
        const char* name;
        const char* mechanism;
        const char* loadRef;
        const char* expected; // relative to the library, or nullptr for an invalid file
    };
    const Case cases[] = {
        { "plain state file", "quor_state", "plugin-states/preset-1.state",
          "plugin-states/preset-1.state" },
        { "absolute", "quor_state", "/etc/passwd", nullptr },
        { "climbing", "quor_state", "../outside.state", nullptr },
        { "climbing inside", "quor_state", "plugin-states/../../outside.state", nullptr },
        { "absolute native file", "native_file", "/home/user/Sound.nksf", nullptr },
        { "empty", "quor_state", "", nullptr },
        { "missing", "quor_state", "plugin-states/missing.state", nullptr },
        { "a link out of the library", "quor_state", "plugin-states/link.state", nullptr },
    };
    std::vector<BrowserCard> cards;
    for (const auto& c : cases)
    {
        auto card = presetCard (c.name, "instrument", "Acme", "Synth");
        card.loadMechanism = c.mechanism;
        card.loadRef = c.loadRef;
        cards.push_back (card);
    }
    auto view = open (cards);
    // The state files are written after the library was opened, so the path is checked when the
    // row is tapped, not when the index is read.
    ASSERT_TRUE (
        testsupport::writeRaw (library.getChildFile ("plugin-states/preset-1.state"), "s"));
    ASSERT_TRUE (testsupport::writeRaw (home.getChildFile ("outside.state"), "s"));
    // createSymbolicLink puts a link at plugin-states/link.state pointing at the file outside the
    // library, replacing anything already there.
    ASSERT_TRUE (home.getChildFile ("outside.state")
                     .createSymbolicLink (library.getChildFile ("plugin-states/link.state"), true));
    // 1040 pixels tall: eight rows need 672, and the rest covers the controls above and below the
    // list.
    view->setSize (pageWidth, 84 * 10 + 200); // every row on screen
    quor::ui::testing::render (*view);

    juce::File handed;
    int loads = 0;
    view->onLoad = [&] (const BrowserCard&, const juce::File& stateFile, const juce::ModifierKeys&)
    {
        handed = stateFile;
        ++loads;
    };
    const auto rowWidth = view->getList().getVisibleRowWidth();
    for (int row = 0; row < static_cast<int> (std::size (cases)); ++row)
    {
        const auto& c = cases[row];
        SCOPED_TRACE (c.name);
        // Set before each tap so the check proves the handler overwrote it, even with the default
        // juce::File.
        handed = library.getChildFile ("sentinel");
        // 30 pixels from the right edge lies inside the 76-pixel load zone.
        tapRow (view->getList(), row, rowWidth - 30);
        EXPECT_EQ (loads, row + 1);
        const auto expected =
            c.expected != nullptr ? library.getChildFile (c.expected) : juce::File();
        EXPECT_EQ (handed, expected);
    }
}

TEST_F (PresetBrowserTest, TheModifierKeysOfTheTapReachTheOwner)
{
    auto view = open ({ presetCard ("A", "instrument", "Acme", "Synth") });
    quor::ui::testing::render (*view);
    juce::ModifierKeys seen;
    view->onLoad = [&] (const BrowserCard&, const juce::File&, const juce::ModifierKeys& mods)
    { seen = mods; };
    // The extra arguments give the y of the tap within the row (10) and the modifier keys, which
    // must reach onLoad unchanged.
    tapRow (view->getList(), 0, view->getList().getVisibleRowWidth() - 20, 10,
            juce::ModifierKeys (juce::ModifierKeys::shiftModifier |
                                juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (seen.isShiftDown());
}

// Each row must draw its LOAD pill in the accent colour with text in the background colour, and a
// title in the text colour. The favourite row must draw a star. The artless row must draw a
// placeholder keyed by its product, with a lighter dash on it.
TEST_F (PresetBrowserTest, RowsDrawTextTheLoadPillAndArtworkOrPlaceholder)
{
    auto withArt = presetCard ("With Art", "instrument", "Acme", "Synth");
    withArt.imageRef = "assets/plugins/acme__synth.png";
    withArt.category = "Pad";
    withArt.favorite = true;
    auto withoutArt = presetCard ("No Art", "instrument", "Zeta", "Organ");
    const juce::Colour artColour{ 0xff2050d0u };
    writePng (library.getChildFile (withArt.imageRef), artColour);
    auto view = open ({ withArt, withoutArt });
    const auto image = quor::ui::testing::render (*view);

    const auto listBounds = view->getList().getBounds();
    const auto rowWidth = view->getList().getVisibleRowWidth();
    const auto rowArea = [&] (int row, juce::Rectangle<int> r)
    { return r + listBounds.getPosition() + juce::Point<int> (0, row * 84); };
    // The favourite layout is used for both rows; the pill and image do not move with the star
    // (see the layout cases below).
    const auto layout = quor::ui::presetRowLayout (rowWidth, 84, true);

    using quor::ui::testing::containsColour;
    for (int row = 0; row < 2; ++row)
    {
        SCOPED_TRACE (row);
        const auto pill = rowArea (row, layout.loadPill);
        EXPECT_EQ (image.getPixelAt (pill.getX() + 3, pill.getCentreY()),
                   quor::ui::theme::accentColour);
        EXPECT_TRUE (containsColour (image, pill, quor::ui::theme::backgroundColour, 40))
            << "LOAD text";
        const auto title = rowArea (row, layout.textColumn.withHeight (23));
        EXPECT_TRUE (containsColour (image, title, quor::ui::theme::textColour, 24))
            << "title text";
        // More than four colours in the title strip show that the text is anti-aliased glyphs, not
        // a filled block.
        EXPECT_GT (quor::ui::testing::distinctColours (image, title), 4);
    }

    const auto art = rowArea (0, layout.image);
    EXPECT_EQ (image.getPixelAt (art.getCentreX(), art.getCentreY()), artColour);
    const auto star = rowArea (0, layout.star);
    EXPECT_TRUE (containsColour (image, star, quor::ui::theme::accentColour, 24)) << "star";

    const auto placeholder = rowArea (1, layout.image);
    const auto keyColour = quor::ui::cardpaint::placeholderColour ("Organ");
    EXPECT_EQ (image.getPixelAt (placeholder.getX() + 2, placeholder.getY() + 2), keyColour);
    // The dash colour is the placeholder colour mixed 90% toward white.
    EXPECT_TRUE (containsColour (image, placeholder.withSizeKeepingCentre (30, 20),
                                 keyColour.interpolatedWith (juce::Colours::white, 0.9f), 30))
        << "the dash drawn on the placeholder";
}

// The second line joins category and character with four blanks and skips empty values, so a card
// with neither gives an empty line. The third line joins vendor, pack and author with sep.
TEST_F (PresetBrowserTest, SecondAndThirdLinesJoinTheNonEmptyValues)
{
    struct Case
    {
        std::string category, character;
        std::string line;
    };
    const Case cases[] = {
        { "Pad", "Warm" + sep + "Wide", "Pad    Warm" + sep + "Wide" },
        { "", "Warm", "Warm" },
        { "Pad", "", "Pad" },
        { "", "", "" },
    };
    for (const auto& c : cases)
    {
        BrowserCard card;
        card.category = c.category;
        card.character = c.character;
        EXPECT_EQ (quor::ui::presetRowSecondLine (card), c.line);
    }
    BrowserCard card;
    card.vendor = "Acme";
    card.pack = "Pack";
    card.author = "Ann";
    EXPECT_EQ (quor::ui::presetRowThirdLine (card), "Acme" + sep + "Pack" + sep + "Ann");
}

// The four boxes are 264 wide with 8 between them: 10, 282, 554 and 826, the last ending at 1090.
// The status bar takes 640..670, and the list fills 98..634, leaving a 6 gap.
TEST_F (PresetBrowserTest, LayoutPlacesTheRowsOfThePage)
{
    const auto layout = PresetBrowserView::layoutFor ({ 0, 0, 1100, 680 });
    EXPECT_EQ (layout.back, juce::Rectangle<int> (10, 10, 100, 40));
    EXPECT_EQ (layout.tabs, juce::Rectangle<int> (122, 15, 184, 30));
    EXPECT_EQ (layout.count, juce::Rectangle<int> (930, 10, 160, 40));
    EXPECT_EQ (layout.boxes[0], juce::Rectangle<int> (10, 58, 264, 32));
    EXPECT_EQ (layout.boxes[3], juce::Rectangle<int> (826, 58, 264, 32));
    EXPECT_EQ (layout.status, juce::Rectangle<int> (10, 640, 1080, 30));
    EXPECT_EQ (layout.list, juce::Rectangle<int> (10, 98, 1080, 536));
}

// Writes screenshots for inspection without assertions. In the second shot the fx cards are 2, 5,
// 8 and 11, and Acme keeps the even ones, 2 and 8. Both have character "Dark", so choosing "Warm"
// leaves nothing and the shot shows the no-match state.
TEST_F (PresetBrowserTest, ScreenshotOfTheFixtureLibrary)
{
    std::vector<BrowserCard> cards;
    const char* const products[] = { "Synth", "Organ", "Echo" };
    for (int i = 0; i < 12; ++i)
    {
        auto card =
            presetCard ("Preset " + std::to_string (i + 1), i % 3 == 2 ? "fx" : "instrument",
                        i % 2 ? "Zeta" : "Acme", products[i % 3]);
        card.category = i % 3 == 2 ? "Delay" : "Pad";
        card.character = i % 2 ? "Warm" + sep + "Wide" : "Dark";
        card.bank = "Factory";
        card.favorite = i % 4 == 0;
        if (i % 3 == 0)
            card.imageRef = "assets/plugins/acme__synth.png";
        cards.push_back (card);
    }
    writePng (library.getChildFile ("assets/plugins/acme__synth.png"), juce::Colour (0xff3a6ea5));
    auto view = open (cards);
    view->setStatus ("Loaded Preset 1");
    quor::ui::testing::writeScreenshot (*view, "preset-browser");

    view->setKindFilter ("fx");
    chooseItem (box (*view, "vendor"), "Acme");
    chooseItem (box (*view, "character"), "Warm");
    quor::ui::testing::writeScreenshot (*view, "preset-browser-no-match");
    SUCCEED();
}

// At 1000 wide the image is 66 square at (12, 9) and the pill sits 12 from the right edge (924 =
// 1000 - 12 - 64), vertically centred ((84 - 38) / 2 = 23). The text runs from 88 up to 8 before
// the pill, giving 828. A favourite cuts a 24-wide star off the text's right end (892, leaving
// 804). Narrow rows clamp widths at 0, and at 50 the image shrinks to 26 and the pill takes the
// whole row.
TEST (PresetRowLayout, PlacesImagePillTextAndStarAndShrinksOnNarrowRows)
{
    struct Case
    {
        int w;
        bool favorite;
        juce::Rectangle<int> image, pill, text, star;
    };
    const Case cases[] = {
        { 1000, false, { 12, 9, 66, 66 }, { 924, 23, 64, 38 }, { 88, 9, 828, 75 }, {} },
        { 1000,
          true,
          { 12, 9, 66, 66 },
          { 924, 23, 64, 38 },
          { 88, 9, 804, 75 },
          { 892, 9, 24, 75 } },
        { 100, false, { 12, 9, 66, 66 }, { 24, 23, 64, 38 }, { 88, 9, 0, 75 }, {} },
        { 50, true, { 12, 9, 26, 66 }, { 0, 23, 50, 38 }, { 48, 9, 0, 75 }, { 48, 9, 0, 75 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.w << (c.favorite ? " favourite" : ""));
        const auto layout = quor::ui::presetRowLayout (c.w, 84, c.favorite);
        // The background is inset 4 and 3 on every side, its width clamped at zero for rows
        // narrower than 8.
        EXPECT_EQ (layout.background, juce::Rectangle<int> (4, 3, juce::jmax (0, c.w - 8), 78));
        EXPECT_EQ (layout.image, c.image);
        EXPECT_EQ (layout.loadPill, c.pill);
        EXPECT_EQ (layout.textColumn, c.text);
        EXPECT_EQ (layout.star, c.star);
    }
}

// The outline is tested in a strip 3 wide at the row's left edge, 30..50 pixels down. A change of
// filter clears the selection back to -1.
TEST_F (PresetBrowserTest, ATappedRowIsDrawnSelectedUntilTheNextFiltering)
{
    auto view = open ({ presetCard ("A", "instrument", "Acme", "Synth"),
                        presetCard ("B", "instrument", "Zeta", "Organ") });
    quor::ui::testing::render (*view);
    const auto rowWidth = view->getList().getVisibleRowWidth();
    tapRow (view->getList(), 1, rowWidth - 20); // in the LOAD zone, with no onLoad: selects only
    EXPECT_EQ (view->getSelectedCard(), 1);
    // A tap in the load zone with no onLoad set selects the row and leaves the status empty.
    EXPECT_TRUE (view->getStatusText().isEmpty());

    const auto outlineAt = [&] (int row)
    {
        const auto image = quor::ui::testing::render (*view);
        const auto list = view->getList().getBounds();
        return quor::ui::testing::containsColour (
            image, { list.getX() + 3, list.getY() + row * 84 + 30, 3, 20 },
            quor::ui::theme::accentColour, 70); // a 1.5 wide line covers two pixels in part
    };
    EXPECT_TRUE (outlineAt (1));
    EXPECT_FALSE (outlineAt (0));

    chooseItem (box (*view, "vendor"), "Zeta");
    EXPECT_EQ (view->getSelectedCard(), -1);
    EXPECT_FALSE (outlineAt (0));
}

// A library whose preset metadata (title, category, character, vendor, product, bank, author)
// holds ESC, BEL, a line break, U+202E and 300 characters: the rows, the filter boxes and the
// status line show it made safe and cut to their room, and choosing an odd vendor still finds
// its card. (The index is JSON: it cannot hold bytes that are not UTF-8.)
TEST_F (PresetBrowserTest, OddMetadataIsShownEscapedAndCutEverywhere)
{
    // Every odd name except the non-UTF-8 one becomes all of one card's text fields; a plain card
    // is added so at least one row has ordinary text.
    std::vector<BrowserCard> cards;
    std::vector<std::string> odd;
    for (const auto& name : oddnames::all())
        if (name.name != oddnames::kNotUtf8)
            odd.push_back (name.name);
    for (const auto& name : odd)
    {
        auto card = presetCard (name, "instrument", name, name);
        card.category = name;
        card.character = name;
        card.bank = name;
        card.author = name;
        cards.push_back (card);
    }
    cards.push_back (presetCard ("Plain", "instrument", "Acme", "Synth"));
    auto view = open (cards);

    // The cards keep the index order, so card i holds odd name i. Each of the three shown lines
    // must be escaped and must fit the 1000-wide text column in its own font: bold 16 for the
    // title, 12.5 for the second line and 11.5 for the third.
    for (size_t i = 0; i < odd.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& card = view->getAllCards()[i];
        const auto lines = quor::ui::shownPresetRowLines (card, 1000, 84);
        const auto columnWidth =
            (float) quor::ui::presetRowLayout (1000, 84, false).textColumn.getWidth();
        const juce::Font fonts[] = { juce::Font (16.0f, juce::Font::bold), juce::Font (12.5f),
                                     juce::Font (11.5f) };
        const std::string raws[] = { card.title, quor::ui::presetRowSecondLine (card),
                                     quor::ui::presetRowThirdLine (card) };
        for (int l = 0; l < 3; ++l)
            oddnames::expectShownSafely (lines[(size_t) l], raws[l], {}, &fonts[l], columnWidth);
    }

    // Every entry after "All" in each box must be free of raw control characters and fit the box
    // with 40 pixels to spare.
    for (auto* id : { "category", "vendor", "product", "character" })
    {
        SCOPED_TRACE (id);
        auto& combo = box (*view, id);
        const auto font = combo.getLookAndFeel().getComboBoxFont (combo);
        for (int item = 1; item < combo.getNumItems(); ++item)
        {
            const auto text = combo.getItemText (item);
            EXPECT_FALSE (oddnames::holdsRawControl (text)) << text;
            EXPECT_LE (font.getStringWidthFloat (text), (float) combo.getWidth() - 40) << text;
        }
    }

    // The vendor box shows kControls escaped; choosing it filters by the name as the file has it.
    chooseItemStartingWith (box (*view, "vendor"), "Odd\\x1b[2J");
    // Exactly one card must match: the kControls card, found by its raw vendor.
    ASSERT_EQ (view->getShown().size(), 1u);
    EXPECT_EQ (view->getAllCards()[(size_t) view->getShown()[0]].vendor, oddnames::kControls);

    // The details in the status line.
    view->clearFilters();
    for (int row = 0; row < (int) odd.size(); ++row)
    {
        SCOPED_TRACE (row);
        tapRow (view->getList(), row, 20);
        const auto& card = view->getAllCards()[(size_t) row];
        oddnames::expectShownSafely (view->getStatusText(), quor::ui::presetDetails (card));
    }
}
