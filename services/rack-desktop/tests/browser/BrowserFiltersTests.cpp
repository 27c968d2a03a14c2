/*
 * Tests the browser's pure filtering and hit-testing helpers on hand-built cards. Preset cards are
 * matched on kind, category, vendor, product and one character word; plug-in cards on kind, vendor
 * and whether wrapper plug-ins are shown. The filter functions return positions in the card list,
 * and the collect functions gather the values a filter could be set to. The remaining cases pin
 * how row and grid taps are resolved and the details and count texts.
 */
#include "ui/browser/BrowserFilters.h"

#include <gtest/gtest.h>

using quor::library::BrowserCard;
using quor::library::PluginCard;

namespace
{
const std::string dot = "\xc2\xb7";
// The separator is `dot` with one space on each side; splitChars splits only on this whole
// sequence.
const std::string sep = " " + dot + " ";

// Builds a preset card with only the fields the filters read; every other field keeps its default.
BrowserCard preset (std::string kind, std::string category, std::string vendor, std::string product,
                    std::string character)
{
    BrowserCard card;
    card.kind = std::move (kind);
    card.category = std::move (category);
    card.vendor = std::move (vendor);
    card.product = std::move (product);
    card.character = std::move (character);
    return card;
}

PluginCard plugin (std::string vendor, std::string product, std::string type)
{
    PluginCard card;
    card.vendor = std::move (vendor);
    card.product = std::move (product);
    card.type = std::move (type);
    return card;
}
} // namespace

TEST (SplitChars, SplitsOnlyAtTheFullSeparatorAndDropsEmptyPieces)
{
    struct Case
    {
        std::string text;
        std::vector<std::string> pieces;
    };
    // A dot with a space on one side only is no separator. Leading, trailing or doubled separators
    // leave no empty pieces, and pieces are not trimmed, so empty text and a lone separator both
    // give no pieces.
    const Case cases[] = {
        { "Warm" + sep + "Bright" + sep + "Wide", { "Warm", "Bright", "Wide" } },
        { sep + "Dark", { "Dark" } },
        { "Dark " + dot + "Bright", { "Dark " + dot + "Bright" } },
        { "Dark" + dot + " Bright", { "Dark" + dot + " Bright" } },
        { "Dark" + sep, { "Dark" } },
        { "Dark" + sep + sep + "Bright", { "Dark", "Bright" } },
        { "", {} },
        { sep, {} },
        { " Warm ", { " Warm " } }, // no trimming
        { "a - b", { "a - b" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (quor::ui::splitChars (c.text), c.pieces);
    }
}

TEST (IsWrapperPlugin, JudgesTheProductNameWithAsciiCaseFolded)
{
    // The cases show this is not a plain prefix match: some longer names that begin with a wrapper
    // name count as wrappers, while others that share the start, with or without a space, do not.
    // The empty name is no wrapper.
    const std::pair<const char*, bool> cases[] = {
        { "Maschine 2", true },
        { "Komplete Kontrol", true },
        { "KOMPLETE KONTROL FX", true },
        { "Analog Lab V", true },
        { "Reason Rack Plugin", true },
        { "MPC", true },
        { "mpc", true },
        { "Mpc Beats", true },
        { "MPC Plugin", true },
        { "MPC Studio", false },
        { "MPC2", false },
        { "Diva", false },
        { "", false },
        { "Massive X", false },
    };
    for (const auto& [product, wrapper] : cases)
    {
        SCOPED_TRACE (product);
        EXPECT_EQ (quor::ui::isWrapperPlugin (product), wrapper);
    }
}

TEST (PresetFilters, EveryFilterMustMatchExactly)
{
    const auto card = preset ("fx", "Delay", "Acme", "Echo", "Warm" + sep + "Bright");
    struct Case
    {
        const char* name;
        quor::ui::PresetFilters filters;
        bool passes;
    };
    // Filter fields are given in the order kind, category, vendor, product, character. An empty
    // field is ignored, and a set one must equal the card's value byte for byte. The character
    // filter must equal one whole piece of the card's split character text.
    const Case cases[] = {
        { "none", {}, true },
        { "kind", { "fx", "", "", "", "" }, true },
        { "other kind", { "instrument", "", "", "", "" }, false },
        { "kind is case-sensitive", { "FX", "", "", "", "" }, false },
        { "category", { "", "Delay", "", "", "" }, true },
        { "category prefix", { "", "Del", "", "", "" }, false },
        { "vendor", { "", "", "Acme", "", "" }, true },
        { "vendor case", { "", "", "acme", "", "" }, false },
        { "product", { "", "", "", "Echo", "" }, true },
        { "one character word", { "", "", "", "", "Bright" }, true },
        { "the whole character text", { "", "", "", "", "Warm" + sep + "Bright" }, false },
        { "a word part", { "", "", "", "", "Bri" }, false },
        { "all together", { "fx", "Delay", "Acme", "Echo", "Warm" }, true },
        { "all but one", { "fx", "Delay", "Acme", "Other", "Warm" }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (quor::ui::passesFilters (card, c.filters), c.passes);
    }
}

TEST (PresetFilters, ValuesComeFromCardsOfTheKindOnlyInByteOrder)
{
    // Only the three fx cards feed the fx values, and the fourth card's empty fields add nothing.
    // std::set keeps byte order, so "Beta" sorts before "beta", and both are kept as distinct
    // vendors.
    const std::vector<BrowserCard> cards{
        preset ("fx", "Reverb", "beta", "Hall", "Dark" + sep + "Wide"),
        preset ("instrument", "Bass", "Alpha", "Synth", "Warm"),
        preset ("fx", "Delay", "Beta", "Echo", "Wide" + sep + "Bright"),
        preset ("fx", "", "", "", ""),
    };
    const auto fx = quor::ui::collectFilterValues (cards, "fx");
    EXPECT_EQ (fx.categories, (std::set<std::string>{ "Delay", "Reverb" }));
    EXPECT_EQ (fx.vendors, (std::set<std::string>{ "Beta", "beta" }));
    EXPECT_EQ (fx.products, (std::set<std::string>{ "Echo", "Hall" }));
    EXPECT_EQ (fx.characters, (std::set<std::string>{ "Bright", "Dark", "Wide" }));

    // An empty kind collects from every card, so the instrument card's vendor and character join
    // in.
    const auto all = quor::ui::collectFilterValues (cards, "");
    EXPECT_EQ (all.vendors, (std::set<std::string>{ "Alpha", "Beta", "beta" }));
    EXPECT_EQ (all.characters.count ("Warm"), 1u);

    // filterPresets returns positions in the input list: cards 0 and 2 are fx cards and have Wide
    // among their character pieces.
    EXPECT_EQ (quor::ui::filterPresets (cards, { "fx", "", "", "", "Wide" }),
               (std::vector<int>{ 0, 2 }));
}

TEST (PresetDetails, TitleThenEachNonEmptyValueInFieldOrder)
{
    BrowserCard card;
    card.title = "Pad";
    EXPECT_EQ (quor::ui::presetDetails (card), "Pad");

    card.category = "Keys";
    card.character = "Warm" + sep + "Wide";
    card.product = "Synth";
    card.author = "Ann";
    // Values are joined with the dot and two spaces on each side, which is wider than the
    // character separator; that separator stays unchanged inside the character value.
    const auto gap = "  " + dot + "  ";
    EXPECT_EQ (quor::ui::presetDetails (card),
               "Pad" + gap + "Keys" + gap + "Warm" + sep + "Wide" + gap + "Synth" + gap + "Ann");
}

TEST (LoadZone, TheRightHand76PixelsOfAPaintedRowLoad)
{
    struct Case
    {
        int x;
        int rowWidth;
        bool loads;
    };
    // The cases put the load zone at rowWidth - 76 <= x < rowWidth, so with width 1000 it starts
    // at 924. A row narrower than 76 loads from x 0, and a zero-width row never loads.
    const Case cases[] = {
        { 924, 1000, true }, { 923, 1000, false }, { 999, 1000, true }, { 0, 1000, false },
        { 500, 0, false },   { 0, 0, false },      { 10, 50, true },    { 0, 1, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "x " << c.x << " width " << c.rowWidth);
        EXPECT_EQ (quor::ui::isLoadZoneTap (c.x, c.rowWidth), c.loads);
    }
}

TEST (PluginFilters, WrappersKindAndVendor)
{
    // Cards 3, 4 and 5 are wrappers, so the default filters hide them. Card 6 shares its start
    // with a wrapper name but is still shown.
    const std::vector<PluginCard> cards{
        plugin ("Arturia", "Pigments", "instrument"), plugin ("Arturia", "Rev Plate", "fx"),
        plugin ("arturia", "Delay Tape", "fx"),       plugin ("NI", "Maschine 2", "instrument"),
        plugin ("Arturia", "Analog Lab V", "fx"),     plugin ("Akai", "MPC", "instrument"),
        plugin ("Akai", "MPC Studio", "instrument"),  plugin ("Arturia", "Chorus", "FX"),
    };
    struct Case
    {
        const char* name;
        quor::ui::PluginFilters filters;
        std::vector<int> shown;
    };
    // Kind and vendor match exactly, so card 2's lower-case vendor and card 7's upper-case kind
    // both drop out of the fx-by-vendor cases.
    const Case cases[] = {
        { "wrappers hidden", {}, { 0, 1, 2, 6, 7 } },
        { "wrappers shown", { "", "", true }, { 0, 1, 2, 3, 4, 5, 6, 7 } },
        { "fx by Arturia", { "fx", "Arturia", false }, { 1 } },
        { "fx by Arturia with wrappers", { "fx", "Arturia", true }, { 1, 4 } },
        { "instrument", { "instrument", "", false }, { 0, 6 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (quor::ui::filterPlugins (cards, c.filters), c.shown);
    }
    // collectVendors reads every card, wrappers included, so a vendor whose only card is a wrapper
    // still appears, and case variants stay separate.
    EXPECT_EQ (quor::ui::collectVendors (cards),
               (std::set<std::string>{ "Akai", "Arturia", "NI", "arturia" }));
}

// A plug-in that declares itself both an effect and an instrument ("Fx|Instrument", as the
// scan records a VST3's categories) is an instrument card that "+ FX" offers too; a category
// that merely contains the letters is no effect category.
TEST (PluginFilters, TheEffectKindAlsoShowsCardsThatNameTheEffectCategory)
{
    const auto withCategories =
        [] (std::string product, std::string type, std::vector<std::string> categories)
    {
        auto card = plugin ("V", std::move (product), std::move (type));
        card.categories = std::move (categories);
        return card;
    };
    // In these cases the fx kind adds instrument cards that have a category holding "Fx" as a
    // whole "|"-separated part, at the start or at the end. A longer part, the lower-case "fx" and
    // "Fx Rack" don't count. The instrument kind shows all four instrument cards but not the fx
    // card.
    const std::vector<PluginCard> cards{
        withCategories ("Checker", "instrument", { "Fx|Instrument" }),
        withCategories ("Synth", "instrument", { "Instrument|Synth" }),
        withCategories ("Last", "instrument", { "Bass", "Instrument|Fx" }),
        withCategories ("Lookalike", "instrument", { "Fxx|Instrument", "fx", "Fx Rack" }),
        withCategories ("Delay", "fx", { "Fx|Delay" }),
    };
    const struct
    {
        const char* kind;
        std::vector<int> shown;
    } cases[] = { { "fx", { 0, 2, 4 } },
                  { "instrument", { 0, 1, 2, 3 } },
                  { "", { 0, 1, 2, 3, 4 } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        EXPECT_EQ (quor::ui::filterPlugins (cards, { c.kind, "", false }), c.shown);
    }
}

TEST (GridCardAt, ATapLandsOnTheCardPaintedUnderIt)
{
    struct Case
    {
        const char* name;
        int row, x, rowWidth, columns, shown;
        int position;
    };
    // The cell width is rowWidth / columns in integers: 1000 / 5 = 200, so x 199 is column 0 and x
    // 200 is column 1, and row 1 at x 450 gives 5 + 2 = 7. Row 2 holds only cards 10 and 11, so x
    // 400 (column 2, card 12) hits nothing. With width 1003 the cells end at 1000, so x 1002 falls
    // in the leftover strip. With width 992 the cells are 198 wide, so x 795 is column 4.
    const Case cases[] = {
        { "first card", 0, 0, 1000, 5, 12, 0 },
        { "last pixel of the first cell", 0, 199, 1000, 5, 12, 0 },
        { "second cell", 0, 200, 1000, 5, 12, 1 },
        { "second row", 1, 450, 1000, 5, 12, 7 },
        { "partial row, last card", 2, 399, 1000, 5, 12, 11 },
        { "partial row, right of the last card", 2, 400, 1000, 5, 12, -1 },
        { "strip the integer cell width leaves", 0, 1002, 1003, 5, 12, -1 },
        { "narrowed row (scroll bar)", 0, 795, 992, 5, 12, 4 },
        { "right of the row", 0, 1000, 1000, 5, 12, -1 },
        { "left of the row", 0, -1, 1000, 5, 12, -1 },
        { "no columns counts as one", 1, 10, 300, 0, 3, 1 },
        { "row outside", 3, 10, 1000, 5, 12, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (quor::ui::gridCardAt (c.row, c.x, c.rowWidth, c.columns, c.shown), c.position);
    }
}

TEST (CountText, ShownSlashTotalAndNoun)
{
    // Zero shown of zero total still prints both numbers and the noun.
    EXPECT_EQ (quor::ui::countText (7, 120, "presets"), "7 / 120 presets");
    EXPECT_EQ (quor::ui::countText (0, 0, "plugins"), "0 / 0 plugins");
}
