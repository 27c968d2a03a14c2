#pragma once

#include "quor/library/BrowseIndex.h"
#include "quor/library/PluginIndex.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

// What the two browsers show of their cards, kept apart from the components so it can be used
// and tested on its own: which cards pass the filters, which values the filter boxes offer,
// the count and details texts, and where a tap lands.
//
// All comparisons are exact and byte-wise (the library's texts are UTF-8). The card lists keep
// the index's order; nothing here sorts cards. Plain functions, safe from any thread.
namespace quor::ui
{

/** The separator of a preset's character words: a blank, U+00B7 MIDDLE DOT, a blank. */
inline constexpr std::string_view characterSeparator = " \xc2\xb7 ";

/** The pieces of text between the separators, in order, leaving out empty ones. */
std::vector<std::string> splitChars (std::string_view text);

/** Products that host other plug-ins (Komplete Kontrol, Maschine, Analog Lab, Reason Rack, the
    MPC family), judged on the product name with ASCII letters folded to lower case. */
bool isWrapperPlugin (std::string_view product);

//==============================================================================
// The preset browser.

struct PresetFilters
{
    std::string kind; // "fx" or "instrument", set by the owner; empty = all kinds
    std::string category;
    std::string vendor;
    std::string product;
    std::string character; // one word of the card's character
};

bool passesFilters (const quor::library::BrowserCard& card, const PresetFilters& filters);

/** Indices of the cards that pass, in index order. */
std::vector<int> filterPresets (const std::vector<quor::library::BrowserCard>& cards,
                                const PresetFilters& filters);

/** What the four boxes offer: the non-empty values of the cards of one kind (all cards when
    kind is empty), each once, in byte order. */
struct PresetFilterValues
{
    std::set<std::string> categories;
    std::set<std::string> vendors;
    std::set<std::string> products;
    std::set<std::string> characters;
};

PresetFilterValues collectFilterValues (const std::vector<quor::library::BrowserCard>& cards,
                                        std::string_view kind);

/** The status line of a tapped row: the title, then "  ·  " and each non-empty value of
    category, character, vendor, product, bank, pack and author. */
std::string presetDetails (const quor::library::BrowserCard& card);

/** The right-hand part of a preset row that loads the preset instead of showing details. */
inline constexpr int loadZoneWidth = 76;

/** True when a tap at x lands in the LOAD zone of rows last painted rowWidth wide. Before any
    row was painted (rowWidth below 1) no tap loads. */
bool isLoadZoneTap (int x, int rowWidth);

//==============================================================================
// The plug-in browser.

struct PluginFilters
{
    std::string kind; // a card's type, exactly; empty = all (see passesFilters for "fx")
    std::string vendor;
    bool showWrappers = false;
};

/** True when one of the card's categories names "Fx" among its words separated by "|", as a
    VST3 plug-in that is both an effect and an instrument declares ("Fx|Instrument"). */
bool namesEffectCategory (const quor::library::PluginCard& card);

/** The kind "fx" also passes cards of another type that name the effect category. */

bool passesFilters (const quor::library::PluginCard& card, const PluginFilters& filters);

std::vector<int> filterPlugins (const std::vector<quor::library::PluginCard>& cards,
                                const PluginFilters& filters);

/** The non-empty vendors of the cards, each once, in byte order. */
std::set<std::string> collectVendors (const std::vector<quor::library::PluginCard>& cards);

/** The position in the shown list of the card painted under a tap at x of a grid row painted
    rowWidth wide with the given number of columns, or -1 when no card is drawn there (right
    of the last card of a partial row, in the strip the integer cell width leaves over at the
    right edge, or outside the row). */
int gridCardAt (int row, int x, int rowWidth, int columns, int shownCount);

//==============================================================================
/** "12 / 40 plugins", "7 / 120 presets". */
std::string countText (std::size_t shown, std::size_t total, std::string_view noun);

} // namespace quor::ui
