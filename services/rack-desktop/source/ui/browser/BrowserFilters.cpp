/*
 * Pure functions over the library's card vectors. The filters return indices into the vector,
 * which they leave unchanged, and the collectors build sorted sets of the values for the filter
 * boxes. A preset's character is one string of words joined by the separator, walked in place by
 * anyPiece. Plug-in filtering adds a check for wrapper products and for an Fx category, and two
 * helpers map taps to the load zone and to grid cells.
 */
#include "ui/browser/BrowserFilters.h"

#include <algorithm>
#include <array>

namespace quor::ui
{
namespace
{
// Only A to Z are folded; every other byte, including those of multi-byte UTF-8 characters, stays
// as it is.
std::string asciiLower (std::string_view text)
{
    std::string lower (text);
    for (auto& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char> (c - 'A' + 'a');
    return lower;
}

bool matches (const std::string& filter, const std::string& value)
{
    // An empty filter passes every value, an empty one included; otherwise the match is exact.
    return filter.empty() || filter == value;
}

// Calls visit with each non-empty piece between the separators, in order, until it returns
// true; returns whether it did. Filtering runs this over every card, so it does not allocate.
template <typename Visit>
bool anyPiece (std::string_view text, Visit&& visit)
{
    for (;;)
    {
        const auto at = text.find (characterSeparator);
        const auto piece = text.substr (0, at);
        // Empty pieces are skipped: " · Warm · Dark · " visits only "Warm" and "Dark".
        if (!piece.empty() && visit (piece))
            return true;
        if (at == std::string_view::npos)
            return false;
        text.remove_prefix (at + characterSeparator.size());
    }
}

bool hasCharacter (const std::string& character, const std::string& word)
{
    // Whole words only: the filter "Dark" does not pass a character of "Darkish".
    return anyPiece (character, [&] (std::string_view piece) { return piece == word; });
}

void appendIfSet (std::string& line, const std::string& value)
{
    if (value.empty())
        return;
    // Appends the separator described for presetDetails before each value.
    line += "  \xc2\xb7  ";
    line += value;
}
} // namespace

std::vector<std::string> splitChars (std::string_view text)
{
    std::vector<std::string> pieces;
    anyPiece (text,
              [&] (std::string_view piece)
              {
                  pieces.emplace_back (piece);
                  // Returning false keeps the walk going, so every piece is collected.
                  return false;
              });
    return pieces;
}

bool isWrapperPlugin (std::string_view product)
{
    const auto lower = asciiLower (product);
    static constexpr std::array<std::string_view, 4> hosts{ "komplete kontrol", "analog lab",
                                                            "maschine", "reason rack" };
    static constexpr std::array<std::string_view, 3> mpc{ "mpc", "mpc beats", "mpc plugin" };
    // Host names match anywhere in the product, but the MPC names only as the whole product, so
    // "MPC Beats" is a wrapper while a product merely containing "mpc" is not.
    return std::any_of (hosts.begin(), hosts.end(),
                        [&] (auto host) { return lower.find (host) != std::string::npos; }) ||
           std::find (mpc.begin(), mpc.end(), lower) != mpc.end();
}

bool passesFilters (const quor::library::BrowserCard& card, const PresetFilters& filters)
{
    // Every set filter must pass; the character filter needs one of the card's words to equal it
    // exactly.
    return matches (filters.kind, card.kind) && matches (filters.category, card.category) &&
           matches (filters.vendor, card.vendor) && matches (filters.product, card.product) &&
           (filters.character.empty() || hasCharacter (card.character, filters.character));
}

std::vector<int> filterPresets (const std::vector<quor::library::BrowserCard>& cards,
                                const PresetFilters& filters)
{
    std::vector<int> shown;
    shown.reserve (cards.size());
    for (std::size_t i = 0; i < cards.size(); ++i)
        if (passesFilters (cards[i], filters))
            shown.push_back (static_cast<int> (i));
    return shown;
}

PresetFilterValues collectFilterValues (const std::vector<quor::library::BrowserCard>& cards,
                                        std::string_view kind)
{
    PresetFilterValues values;
    const auto add = [] (std::set<std::string>& set, const std::string& value)
    {
        if (!value.empty())
            set.insert (value);
    };
    for (const auto& card : cards)
    {
        // An empty kind takes the cards of every kind.
        if (!kind.empty() && card.kind != kind)
            continue;
        add (values.categories, card.category);
        add (values.vendors, card.vendor);
        add (values.products, card.product);
        // Each word of the character goes into the set on its own, so the box offers single words.
        anyPiece (card.character,
                  [&] (std::string_view piece)
                  {
                      values.characters.emplace (piece);
                      return false;
                  });
    }
    return values;
}

std::string presetDetails (const quor::library::BrowserCard& card)
{
    auto line = card.title;
    // The values follow in this fixed order and empty ones are left out: title "Pad", category
    // "Keys" and nothing else gives "Pad  ·  Keys".
    for (const auto* value : { &card.category, &card.character, &card.vendor, &card.product,
                               &card.bank, &card.pack, &card.author })
        appendIfSet (line, *value);
    return line;
}

bool isLoadZoneTap (int x, int rowWidth)
{
    // The zone is the rightmost 76 pixels: rows 400 wide load for x from 324 up, and an x past the
    // row's width also counts.
    return rowWidth >= 1 && x >= rowWidth - loadZoneWidth;
}

bool namesEffectCategory (const quor::library::PluginCard& card)
{
    for (const auto& category : card.categories)
    {
        std::string_view rest (category);
        // Checks each "|"-separated part of each category: "Instrument|Fx" and "Fx" pass, "Fxx"
        // does not.
        for (auto bar = rest.find ('|');; bar = rest.find ('|'))
        {
            if (rest.substr (0, bar) == "Fx")
                return true;
            if (bar == std::string_view::npos)
                break;
            rest.remove_prefix (bar + 1);
        }
    }
    return false;
}

bool passesFilters (const quor::library::PluginCard& card, const PluginFilters& filters)
{
    const bool kindPasses =
        matches (filters.kind, card.type) || (filters.kind == "fx" && namesEffectCategory (card));
    // Wrapper products stay hidden unless showWrappers is set.
    return (filters.showWrappers || !isWrapperPlugin (card.product)) && kindPasses &&
           matches (filters.vendor, card.vendor);
}

std::vector<int> filterPlugins (const std::vector<quor::library::PluginCard>& cards,
                                const PluginFilters& filters)
{
    std::vector<int> shown;
    for (std::size_t i = 0; i < cards.size(); ++i)
        if (passesFilters (cards[i], filters))
            shown.push_back (static_cast<int> (i));
    return shown;
}

std::set<std::string> collectVendors (const std::vector<quor::library::PluginCard>& cards)
{
    std::set<std::string> vendors;
    for (const auto& card : cards)
        if (!card.vendor.empty())
            vendors.insert (card.vendor);
    return vendors;
}

int gridCardAt (int row, int x, int rowWidth, int columns, int shownCount)
{
    if (row < 0 || x < 0 || x >= rowWidth)
        return -1;
    // A column count below 1 is taken as 1.
    const auto cellColumns = columns < 1 ? 1 : columns;
    // Integer division can leave a strip at the right: rowWidth 500 with 3 columns gives cells 166
    // wide covering 0 to 497, so x 498 or 499 lands in column 3 and gives -1.
    const auto cellWidth = rowWidth / cellColumns;
    if (cellWidth <= 0)
        return -1;
    const auto column = x / cellWidth;
    if (column >= cellColumns)
        return -1;
    // Row 2, column 1 with 3 columns is position 7, a card only when more than 7 are shown.
    const auto index = row * cellColumns + column;
    return index < shownCount ? index : -1;
}

std::string countText (std::size_t shown, std::size_t total, std::string_view noun)
{
    return std::to_string (shown) + " / " + std::to_string (total) + " " + std::string (noun);
}

} // namespace quor::ui
