/*
 * The presets tab of the browse page, one list row per card. Four NameBoxes (category, vendor,
 * product, character) are indexed the same way in boxes, noneTexts, ids and the filter targets;
 * each change writes its value into filters and reapplies filterPresets. The kind narrows the box
 * choices themselves, since rebuildFilters collects values only for the current kind and resets
 * the four filters. A tap always selects its row; a tap in the load zone hands the card and its
 * state file to onLoad, and a tap anywhere else shows the card's details.
 */
#include "ui/browser/PresetBrowserView.h"

#include "quor/ui/Theme.h"
#include "ui/browser/LibraryAccess.h"
#include "ui/browser/PresetRow.h"

namespace quor::ui
{
namespace
{
constexpr int countWidth = 160;
constexpr int statusHeight = 30;

const juce::Colour countColour = theme::textMutedColour;
const juce::Colour statusColour = theme::textColour;

// Item 1 of each box and its text when nothing is selected, in box-index order.
const char* const noneTexts[4] = { "All categories", "All vendors", "All products",
                                   "All character" };

void refill (NameBox& box, const std::set<std::string>& values, const char* noneText)
{
    box.setValues (noneText, { values.begin(), values.end() });
}
} // namespace

PresetBrowserView::PresetBrowserView()
    : BrowserPage (BrowseTabs::presetsTab, { theme::backgroundColour, countColour, statusColour },
                   { "presets", "No sounds yet", "No sounds match these filters",
                     "Adjust or clear your filters to see more sounds." })
{
    wire();
    openApplicationLibraryIfIndexed ("index/browser-index.json");
}

void PresetBrowserView::showOtherTab()
{
    if (onShowPlugins)
        onShowPlugins();
}

void PresetBrowserView::wire()
{
    const char* const ids[4] = { "category", "vendor", "product", "character" };
    for (int i = 0; i < 4; ++i)
    {
        boxes[i].setTextWhenNothingSelected (noneTexts[i]);
        boxes[i].setComponentID (ids[i]);
        // i is captured by value, so each box reports its own index.
        boxes[i].onChange = [this, i] { filterBoxChanged (i); };
    }

    // The row height is set only here; resized never changes it.
    list.setRowHeight (rowHeight);
    addParts ({ &boxes[0], &boxes[1], &boxes[2], &boxes[3] });
}

void PresetBrowserView::openLibrary (const juce::File& root)
{
    libraryRoot = root;
    allCards = readPresetCards (root);
    // A new library starts with no kind filter, unlike the plug-in tab, which keeps its kind.
    filters.kind.clear();
    rebuildFilters();
    applyFilters();
    resized();
}

void PresetBrowserView::setKindFilter (const juce::String& kind)
{
    filters.kind = kind.toStdString();
    // Changing the kind rebuilds the box choices for that kind, which also clears the four value
    // filters.
    rebuildFilters();
    applyFilters();
}

void PresetBrowserView::clearFilters()
{
    for (auto& box : boxes)
        box.setSelectedId (1, juce::dontSendNotification);
    filters.category.clear();
    filters.vendor.clear();
    filters.product.clear();
    filters.character.clear();
    applyFilters();
}

void PresetBrowserView::rebuildFilters()
{
    // Only values from cards of the current kind become choices; an empty kind takes all cards.
    const auto values = collectFilterValues (allCards, filters.kind);
    refill (boxes[categoryBox], values.categories, noneTexts[categoryBox]);
    refill (boxes[vendorBox], values.vendors, noneTexts[vendorBox]);
    refill (boxes[productBox], values.products, noneTexts[productBox]);
    refill (boxes[characterBox], values.characters, noneTexts[characterBox]);
    filters.category.clear();
    filters.vendor.clear();
    filters.product.clear();
    filters.character.clear();
}

void PresetBrowserView::filterBoxChanged (int box)
{
    auto value = boxes[box].chosenValue();
    // Same order as the box indices, so box i writes the i-th filter.
    std::string* const targets[4] = { &filters.category, &filters.vendor, &filters.product,
                                      &filters.character };
    *targets[box] = std::move (value);
    applyFilters();
}

void PresetBrowserView::applyFilters()
{
    // Every refilter drops the highlighted card.
    selectedCard = -1;
    showFiltered (filterPresets (allCards, filters), allCards.size());
}

bool PresetBrowserView::isShownRow (int row) const
{
    return row >= 0 && row < static_cast<int> (shown.size());
}

int PresetBrowserView::getNumRows()
{
    return static_cast<int> (shown.size());
}

void PresetBrowserView::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    if (!isShownRow (row))
        return;
    // Kept so a later tap can be tested against the width the row was painted at.
    lastRowWidth = width;
    const auto index = shown[static_cast<std::size_t> (row)];
    paintPresetRow (g, width, height, allCards[static_cast<std::size_t> (index)],
                    index == selectedCard, libraryRoot);
}

void PresetBrowserView::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    if (!isShownRow (row))
        return;
    const auto index = shown[static_cast<std::size_t> (row)];
    // The highlight moves on both kinds of tap, the load and the details one.
    selectedCard = index;
    list.repaint();
    // Copied: the owner's load may change this view's cards (a refresh reopens the library).
    const auto card = allCards[static_cast<std::size_t> (index)];
    // A tap outside the load zone only shows the details and loads nothing.
    if (!isLoadZoneTap (event.x, lastRowWidth))
    {
        showDetails (presetDetails (card));
        return;
    }
    if (onLoad)
        onLoad (card, stateFileFor (libraryRoot, card), event.mods);
}

PresetBrowserView::Layout PresetBrowserView::layoutFor (juce::Rectangle<int> bounds)
{
    Layout layout;
    // Only the tools row is used; the 0 gives no width beside the count.
    auto filterRow = layoutFrame (bounds, { countWidth, 0, statusHeight }, layout).tools;
    const auto width = filterRow.getWidth();
    // 24 is three 8 px gaps. At a width of 826, each of the first three boxes is (826-24)/4 = 200
    // and the character box takes the remaining 202.
    const auto boxWidth = juce::jmax (0, (width - 24) / 4);
    for (int i = 0; i < 3; ++i)
    {
        layout.boxes[i] = filterRow.removeFromLeft (boxWidth);
        filterRow.removeFromLeft (8);
    }
    layout.boxes[characterBox] = filterRow;
    return layout;
}

void PresetBrowserView::resized()
{
    // The shared frame is placed first, then the four boxes.
    const auto layout = layoutFor (getLocalBounds());
    placeFrame (layout);
    for (int i = 0; i < 4; ++i)
        boxes[i].setBounds (layout.boxes[i]);
}

} // namespace quor::ui
