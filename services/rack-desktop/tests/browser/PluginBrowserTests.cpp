/*
 * Tests for the plugin browser, a grid of plugin cards. Each test writes a plugin index into a
 * temporary library, opens a sized PluginBrowser on it and drives it through child controls found
 * by id ("showWrappers", "vendor", "kindAll", "kindInstrument", "kindFx"). The tests then check
 * which cards are shown, the count text, the empty state, the layout and rendered pixels. The
 * fixture's open helper always runs writeLibrary, setSize and openLibrary in that order.
 * shownProducts turns the browser's shown indices back into product names through getAllCards, so
 * every expectation is written as an ordered list of products.
 */
#include "BrowserTestSupport.h"
#include "OddNames.h"
#include "quor/ui/CardPaint.h"
#include "quor/ui/Theme.h"
#include "quor/ui/testing/Snapshot.h"
#include "ui/browser/PluginBrowser.h"

using namespace browsertest;
using quor::library::PluginCard;
using quor::ui::PluginBrowser;

namespace
{
constexpr int pageWidth = 1020; // content 1000 wide: five columns of 200, rows 230 high
constexpr int pageHeight = 680;

// Ten cards. The tests expect four of them (MPC, Analog Lab V, Komplete Kontrol, Maschine 2) to
// stay hidden until wrappers are shown. They also expect "arturia" in lower case to count as a
// vendor separate from "Arturia".
std::vector<PluginCard> mixedCards()
{
    return { pluginCard ("Akai", "MPC", "instrument", 3),
             pluginCard ("Akai", "MPC Studio", "instrument", 1),
             pluginCard ("Arturia", "Analog Lab V", "instrument", 40),
             pluginCard ("Arturia", "Pigments", "instrument", 24),
             pluginCard ("Arturia", "Rev Plate", "fx", 5),
             pluginCard ("arturia", "Delay Tape", "fx", 2),
             pluginCard ("Native Instruments", "Komplete Kontrol", "instrument", 0),
             pluginCard ("Native Instruments", "Maschine 2", "instrument", 0),
             pluginCard ("Zeta", "Chorus", "fx", 7),
             pluginCard ("Zeta", "Unknown Thing", "unknown", 0) };
}

// Each test gets a fresh temporary home; the library directory is "MyLibrary" inside it and is
// only created once a test writes to it.
class PluginBrowserTest : public testsupport::TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        library = home.getChildFile ("MyLibrary");
    }

    std::unique_ptr<PluginBrowser> open (const std::vector<PluginCard>& cards,
                                         int width = pageWidth, int height = pageHeight)
    {
        // The first list holds preset cards and the second holds plugin cards, so this library has
        // no presets at all.
        writeLibrary (library, {}, cards);
        auto browser = std::make_unique<PluginBrowser>();
        browser->setSize (width, height);
        browser->openLibrary (library);
        return browser;
    }

    // getShown yields indices into getAllCards in display order; the cast is needed because the
    // indices are signed ints.
    std::vector<std::string> shownProducts (const PluginBrowser& browser)
    {
        std::vector<std::string> products;
        for (auto index : browser.getShown())
            products.push_back (browser.getAllCards()[static_cast<std::size_t> (index)].product);
        return products;
    }

    juce::File library;
};
} // namespace

// A browser built without a library in the temporary home has nothing to show, and it does not
// show the empty state either: that appears only after a library has been opened.
TEST_F (PluginBrowserTest, WithoutAnIndexItStaysEmptyUntilALibraryIsOpened)
{
    PluginBrowser browser;
    browser.setSize (pageWidth, pageHeight);
    EXPECT_TRUE (browser.getAllCards().empty());
    EXPECT_TRUE (browser.getCountText().isEmpty());
    EXPECT_FALSE (browser.getEmptyState().isVisible());
    EXPECT_TRUE (browser.getEmptyState().getHeading().isEmpty());
}

// Constructing the browser alone opens the application's own library when it has an index. "6 /
// 10" counts the shown cards against all cards, with the four wrappers hidden.
TEST_F (PluginBrowserTest, OpensTheApplicationsLibraryWhenItHasAnIndex)
{
    writeLibrary (support().getChildFile ("Library"), {}, mixedCards());
    PluginBrowser browser;
    EXPECT_EQ (browser.getLibraryRoot(), support().getChildFile ("Library"));
    EXPECT_EQ (browser.getCountText(), "6 / 10 plugins");
}

TEST_F (PluginBrowserTest, WrappersAreHiddenUntilShowWrappersIsOn)
{
    auto browser = open (mixedCards());
    const std::vector<std::string> withoutWrappers{ "MPC Studio", "Pigments", "Rev Plate",
                                                    "Delay Tape", "Chorus",   "Unknown Thing" };
    EXPECT_EQ (shownProducts (*browser), withoutWrappers);

    // The toggle shows all ten cards; pressing it a second time restores exactly the same six, in
    // the same order.
    pressButton (childWithId<juce::Button> (*browser, "showWrappers"));
    EXPECT_EQ (browser->getCountText(), "10 / 10 plugins");
    pressButton (childWithId<juce::Button> (*browser, "showWrappers"));
    EXPECT_EQ (shownProducts (*browser), withoutWrappers);
}

// The vendor match is case-sensitive: with "Arturia" and fx only Rev Plate remains, not the
// "arturia" Delay Tape. With instrument only Pigments remains, because Analog Lab V is a hidden
// wrapper. "All" then gives the two Arturia cards. The vendor list puts "All vendors" first, then
// sorts the rest with capitals first, so "arturia" ends up last.
TEST_F (PluginBrowserTest, VendorAndKindChipsNarrowExactly)
{
    auto browser = open (mixedCards());
    chooseItem (childWithId<juce::ComboBox> (*browser, "vendor"), "Arturia");
    pressButton (childWithId<juce::Button> (*browser, "kindFx"));
    EXPECT_EQ (shownProducts (*browser), std::vector<std::string>{ "Rev Plate" });
    EXPECT_EQ (browser->getCountText(), "1 / 10 plugins");

    pressButton (childWithId<juce::Button> (*browser, "kindInstrument"));
    EXPECT_EQ (shownProducts (*browser), std::vector<std::string>{ "Pigments" });
    pressButton (childWithId<juce::Button> (*browser, "kindAll"));
    EXPECT_EQ (browser->getCountText(), "2 / 10 plugins");
    EXPECT_EQ (itemTexts (childWithId<juce::ComboBox> (*browser, "vendor")),
               (std::vector<std::string>{ "All vendors", "Akai", "Arturia", "Native Instruments",
                                          "Zeta", "arturia" }));
}

// The cases run in order on one browser, so each setKindFilter replaces the previous lock. An
// empty kind means no lock and leaves the chips visible.
TEST_F (PluginBrowserTest, AKindLockHidesTheChipsAndSurvivesClearFilters)
{
    struct Case
    {
        const char* kind;
        std::vector<std::string> shown;
        bool chipsVisible;
    };
    const Case cases[] = {
        { "",
          { "MPC Studio", "Pigments", "Rev Plate", "Delay Tape", "Chorus", "Unknown Thing" },
          true },
        { "fx", { "Rev Plate", "Delay Tape", "Chorus" }, false },
        { "instrument", { "MPC Studio", "Pigments" }, false },
    };
    auto browser = open (mixedCards());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        browser->setKindFilter (c.kind);
        EXPECT_EQ (shownProducts (*browser), c.shown);
        for (auto* chip : { "kindAll", "kindInstrument", "kindFx" })
            EXPECT_EQ (childWithId<juce::Button> (*browser, chip).isVisible(), c.chipsVisible);

        // A vendor is chosen before clearFilters so the reset has something to undo. Afterwards
        // the kind lock must still hold and the vendor box must be back at item id 1, "All
        // vendors".
        chooseItem (childWithId<juce::ComboBox> (*browser, "vendor"), "Zeta");
        browser->clearFilters();
        EXPECT_EQ (shownProducts (*browser), c.shown);
        EXPECT_EQ (childWithId<juce::ComboBox> (*browser, "vendor").getSelectedId(), 1);
    }
}

// Each case rebuilds the library from scratch and writes the index raw, so the browser sees a
// missing, broken, mistyped or oversized file. Any unreadable index gives the same "No plugins
// yet" heading. Only a readable index with no card of the locked kind gives the filter heading
// with a "Clear filters" button.
TEST_F (PluginBrowserTest, EmptyStatesSayWhyNothingIsShown)
{
    struct Case
    {
        const char* name;
        const char* indexText; // nullptr: no index file
        const char* kind;
        const char* heading;
        const char* button;
        std::uint64_t sparseBytes = 0; // instead of the text: a sparse file of this size
    };
    const Case cases[] = {
        { "no index", nullptr, "", "No plugins yet", "" },
        { "not JSON", "{\"plugins\": [ {", "", "No plugins yet", "" },
        { "wrongly typed", R"({"plugins":[{"presetCount":"many"}]})", "", "No plugins yet", "" },
        { "nothing of the kind", R"({"plugins":[{"product":"A","type":"instrument"}]})", "fx",
          "No plugins match these filters", "Clear filters" },
        { "larger than the limit", nullptr, "", "No plugins yet", "",
          quor::library::kMaxPluginIndexBytes + 1 },
    };
    const auto index = library.getChildFile ("index/plugin-index.json");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Deleting and re-initialising the library keeps an index file from one case out of the
        // next.
        library.deleteRecursively();
        quor::library::initLibrary (library.getFullPathName().toStdString());
        if (c.indexText != nullptr)
        {
            ASSERT_TRUE (testsupport::writeRaw (index, c.indexText));
        }
        if (c.sparseBytes > 0)
            writeSparse (index, c.sparseBytes);
        // The log capture is created before the browser so it records whatever openLibrary logs.
        const testsupport::LogCapture log;
        PluginBrowser browser;
        browser.setSize (pageWidth, pageHeight);
        // The kind is locked before the library is opened, so the first filtering already applies
        // it.
        browser.setKindFilter (c.kind);
        browser.openLibrary (library);
        if (c.sparseBytes > 0)
        {
            // For the oversized file the log line must name the file and give the limit as 64 MB;
            // kMaxPluginIndexBytes + 1 is the smallest size over it.
            EXPECT_TRUE (log.contains (tooLargeLogLine (index, "64 MB"))) << log.text();
        }
        const auto& empty = browser.getEmptyState();
        EXPECT_TRUE (empty.isVisible());
        EXPECT_FALSE (browser.getList().isVisible());
        EXPECT_EQ (empty.getHeading(), c.heading);
        EXPECT_EQ (empty.getButtonText(), c.button);
        // The body text follows the button: with no button it points to Refresh Library, and with
        // a button it asks the user to adjust the filters.
        EXPECT_EQ (empty.getBody(),
                   juce::String (c.button).isEmpty()
                       ? "Run Refresh Library in Setup to scan your installed plugins."
                       : "Adjust or clear your filters to see more plugins.");
    }
}

// The expected values fit these rules: the content is the page width minus 20, with at most five
// columns and no column under 200 wide. Rows are about 1.15 times the cell width. For example,
// 1100 leaves 1080 / 5 = 216, so rows are 248. At 410 the content is 390, under 400, so there is
// one column and rows of 448.
TEST_F (PluginBrowserTest, TheGridFollowsThePageWidth)
{
    struct Case
    {
        int pageWidth;
        int columns;
        int rowHeight;
    };
    const Case cases[] = { { 1020, 5, 230 },
                           { 1100, 5, 248 },
                           { 420, 2, 230 },
                           { 410, 1, 448 },
                           { 100, 1, 92 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pageWidth);
        // The second argument says whether the kind chips are shown; the layout test below shows
        // that false leaves allKind empty.
        const auto layout = PluginBrowser::layoutFor ({ 0, 0, c.pageWidth, pageHeight }, true);
        EXPECT_EQ (layout.columns, c.columns);
        EXPECT_NEAR (layout.rowHeight, c.rowHeight, 1);
    }
    auto browser = open (mixedCards());
    // The live browser at the fixture width must agree with layoutFor: five columns and rows 230
    // high.
    EXPECT_EQ (browser->getColumns(), 5);
    EXPECT_EQ (browser->getList().getRowHeight(), 230);
    EXPECT_EQ (browser->getList().getNumRowsOnScreen() >= 1, true);
}

// 40 cards at five per row make eight rows of 230, far taller than the list, so a vertical scroll
// bar takes width. The cell width is taken from the visible row width rather than the list width.
// A tap must map to the card drawn under it, not to one computed from the full width.
TEST_F (PluginBrowserTest, ATapLandsOnTheCardDrawnUnderItAlsoBesideAScrollBar)
{
    std::vector<PluginCard> cards;
    for (int i = 0; i < 40; ++i)
        cards.push_back (pluginCard ("Vendor", "Plugin " + std::to_string (100 + i), "instrument"));
    auto browser = open (cards);
    auto& list = browser->getList();
    const auto rowWidth = list.getVisibleRowWidth();
    ASSERT_LT (rowWidth, list.getWidth()) << "eight rows of cards need a scroll bar";
    quor::ui::testing::render (*browser);

    std::vector<std::string> loaded;
    browser->onLoad = [&] (const PluginCard& card, const juce::ModifierKeys&)
    { loaded.push_back (card.product); };

    // One fifth of the width left beside the scroll bar; for example, the fifth card spans 4 *
    // cell to 5 * cell - 1.
    const auto cell = rowWidth / 5;
    struct Case
    {
        int row, x;
        const char* product; // nullptr: no load
    };
    const Case cases[] = {
        { 0, 4 * cell + 2, "Plugin 104" }, // just right of the fifth card's left edge
        { 0, 4 * cell - 1, "Plugin 103" }, // the fourth card's last pixel
        { 1, 0, "Plugin 105" },
        { 0, 5 * cell - 1, "Plugin 104" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        loaded.clear();
        // Each tap must load exactly one card; the case checks which one.
        tapRow (list, c.row, c.x);
        ASSERT_EQ (loaded.size(), 1u);
        EXPECT_EQ (loaded[0], c.product);
    }
}

// Six cards fill row 0 and leave only "Six", in column 0, on row 1. At x = cell + 5 the tap falls
// in the empty second column and loads nothing; at cell - 5 it hits "Six".
TEST_F (PluginBrowserTest, ATapRightOfTheLastCardOfAPartialRowDoesNothing)
{
    auto browser = open ({ pluginCard ("A", "One", "fx"), pluginCard ("A", "Two", "fx"),
                           pluginCard ("A", "Three", "fx"), pluginCard ("A", "Four", "fx"),
                           pluginCard ("A", "Five", "fx"), pluginCard ("A", "Six", "fx") });
    int loads = 0;
    browser->onLoad = [&] (const PluginCard&, const juce::ModifierKeys&) { ++loads; };
    const auto cell = browser->getList().getVisibleRowWidth() / 5;
    tapRow (browser->getList(), 1, cell + 5);
    EXPECT_EQ (loads, 0);
    tapRow (browser->getList(), 1, cell - 5);
    EXPECT_EQ (loads, 1);
}

// The escaping card points at a real PNG outside the library with the same colour as the real art.
// If its image area shows the placeholder colour, the outside file was not read.
TEST_F (PluginBrowserTest, CardsShowArtworkOrPlaceholderAndWrappersCarryABadge)
{
    auto withArt = pluginCard ("Arturia", "Pigments", "instrument", 24);
    withArt.imageRef = "assets/plugins/arturia__pigments.png";
    auto escaping = pluginCard ("Arturia", "Escape", "fx", 1);
    auto wrapper = pluginCard ("Native Instruments", "Maschine 2", "instrument");
    const juce::Colour artColour{ 0xff20a050u };
    writePng (library.getChildFile (withArt.imageRef), artColour, 80, 40);
    const auto outside = home.getChildFile ("outside.png");
    writePng (outside, artColour);
    escaping.imageRef = "../outside.png";

    auto browser = open ({ withArt, escaping, wrapper });
    // Showing wrappers brings Maschine 2 in as the third card, in column 2.
    pressButton (childWithId<juce::Button> (*browser, "showWrappers"));
    const auto image = quor::ui::testing::render (*browser);

    const auto origin = browser->getList().getBounds().getPosition();
    const auto cellWidth = browser->getList().getVisibleRowWidth() / 5;
    // Each card's drawing areas are rebuilt from its cell in row 0 (230 high), moved by the list's
    // position within the browser.
    const auto areasOf = [&] (int column)
    {
        return quor::ui::cardpaint::cardAreas (
            juce::Rectangle<int> (column * cellWidth, 0, cellWidth, 230) + origin);
    };
    using quor::ui::testing::containsColour;

    const auto art = areasOf (0).image;
    // The PNG is 80 by 40, yet the centre of the image area must be exactly its colour.
    EXPECT_EQ (image.getPixelAt (art.getCentreX(), art.getCentreY()), artColour);

    // A reference out of the library is not followed: the placeholder keyed by plug-in id.
    const auto refused = areasOf (1).image;
    EXPECT_EQ (image.getPixelAt (refused.getX() + 2, refused.getY() + 2),
               quor::ui::cardpaint::placeholderColour ("Arturia__Escape"));

    const auto badgeArea = areasOf (2).image.removeFromTop (30).removeFromRight (90);
    // The badge colour must appear in the top-right 90 by 30 of the wrapper's image and must be
    // absent from the same spot on the non-wrapper card.
    EXPECT_TRUE (containsColour (image, badgeArea, juce::Colour (0xffd9a05bu), 40))
        << "WRAPPER text";
    EXPECT_FALSE (containsColour (image, areasOf (0).image.removeFromTop (30).removeFromRight (90),
                                  juce::Colour (0xffd9a05bu), 40));

    // Every one of the three cards must draw its product text in the top 20 pixels of its text
    // area.
    for (int column = 0; column < 3; ++column)
    {
        const auto text = areasOf (column).text.withHeight (20);
        EXPECT_TRUE (containsColour (image, text, juce::Colour (0xffe5e7ebu), 30))
            << "product text of card " << column;
    }
}

// Writes screenshots for inspection and asserts nothing beyond reaching the end. cards[3] is
// Pigments and cards[4] is Rev Plate.
TEST_F (PluginBrowserTest, ScreenshotOfTheFixtureLibrary)
{
    auto cards = mixedCards();
    cards[3].imageRef = "assets/plugins/arturia__pigments.png";
    cards[4].imageRef = "assets/plugins/arturia__rev-plate.png";
    writePng (library.getChildFile (cards[3].imageRef), juce::Colour (0xff6a3fa0), 120, 80);
    writePng (library.getChildFile (cards[4].imageRef), juce::Colour (0xff2d7a6a));
    auto browser = open (cards, 1100, 680);
    pressButton (childWithId<juce::Button> (*browser, "showWrappers"));
    browser->setStatus ("Loaded Pigments");
    quor::ui::testing::writeScreenshot (*browser, "plugin-browser");

    browser->setKindFilter ("fx");
    quor::ui::testing::writeScreenshot (*browser, "plugin-browser-fx");

    // The same library directory is rewritten with no cards, and a second browser opened on it is
    // captured in its empty state.
    auto empty = open ({});
    quor::ui::testing::writeScreenshot (*empty, "plugin-browser-empty");
    SUCCEED();
}

// The numbers follow fixed gaps. The top row sits at y 10 with height 40: back 10..110, tabs from
// 122 after a 12 gap, then open library from 318 and load file from 466 after an 8 gap. Count and
// vendor are aligned right to 1090 = 1100 - 10. The chip row starts at 58 = 10 + 40 + 8, with
// chips 6 apart. The status bar ends at 670 and the list fills 98..636.
TEST_F (PluginBrowserTest, LayoutPlacesTheRowsOfThePage)
{
    const auto layout = PluginBrowser::layoutFor ({ 0, 0, 1100, 680 }, true);
    EXPECT_EQ (layout.back, juce::Rectangle<int> (10, 10, 100, 40));
    EXPECT_EQ (layout.tabs, juce::Rectangle<int> (122, 15, 184, 30));
    EXPECT_EQ (layout.openLibrary, juce::Rectangle<int> (318, 10, 140, 40));
    EXPECT_EQ (layout.loadFile, juce::Rectangle<int> (466, 10, 150, 40));
    EXPECT_EQ (layout.count, juce::Rectangle<int> (940, 10, 150, 40));
    EXPECT_EQ (layout.vendor, juce::Rectangle<int> (752, 10, 180, 40));
    EXPECT_EQ (layout.allKind, juce::Rectangle<int> (10, 58, 70, 32));
    EXPECT_EQ (layout.instrumentKind, juce::Rectangle<int> (86, 58, 120, 32));
    EXPECT_EQ (layout.fxKind, juce::Rectangle<int> (212, 58, 70, 32));
    EXPECT_EQ (layout.showWrappers, juce::Rectangle<int> (950, 58, 140, 32));
    EXPECT_EQ (layout.status, juce::Rectangle<int> (10, 642, 1080, 28));
    EXPECT_EQ (layout.list, juce::Rectangle<int> (10, 98, 1080, 538));

    // Without chips the chip row is still reserved, so the list keeps the same bounds.
    const auto locked = PluginBrowser::layoutFor ({ 0, 0, 1100, 680 }, false);
    EXPECT_TRUE (locked.allKind.isEmpty());
    EXPECT_EQ (locked.list, layout.list);
}

// A plug-in index whose vendors and products hold ESC, BEL, a line break, U+202E and 300
// characters: the vendor box offers them made safe and cut to the box, and choosing one still
// finds its card by the vendor as the index holds it.
TEST_F (PluginBrowserTest, OddVendorsAreOfferedEscapedAndStillFilter)
{
    // One card per odd name, used as both vendor and product. The name that is not UTF-8 is left
    // out of the index.
    std::vector<quor::library::PluginCard> cards;
    for (const auto& odd : oddnames::all())
        if (odd.name != oddnames::kNotUtf8)
            cards.push_back (pluginCard (odd.name, odd.name, "instrument", 3));
    auto browser = open (cards);
    auto& vendors = childWithId<juce::ComboBox> (*browser, "vendor");
    const auto font = vendors.getLookAndFeel().getComboBoxFont (vendors);
    // One item per odd vendor plus "All vendors", so the escaping and cutting must not merge two
    // names into one entry.
    ASSERT_EQ (vendors.getNumItems(), (int) cards.size() + 1);
    for (int item = 1; item < vendors.getNumItems(); ++item)
    {
        const auto text = vendors.getItemText (item);
        EXPECT_FALSE (oddnames::holdsRawControl (text)) << text;
        // Each item must fit the box with 40 pixels to spare.
        EXPECT_LE (font.getStringWidthFloat (text), (float) vendors.getWidth() - 40) << text;
    }
    // The box is chosen by the escaped text it shows for kControls, yet the filter must match the
    // raw vendor stored in the index.
    chooseItemStartingWith (vendors, "Odd\\x1b[2J");
    EXPECT_EQ (shownProducts (*browser), std::vector<std::string>{ oddnames::kControls });
}
