#pragma once

#include "quor/library/PluginIndex.h"
#include "ui/browser/BrowserFilters.h"
#include "ui/browser/BrowserPage.h"
#include "ui/browser/NameBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The "Plugins" tab of the browse page: a grid of cards, one per plug-in of a library's plug-in
// index, in the index's order, narrowed by kind chips, a vendor box and a switch that shows
// wrapper plug-ins (hosts such as Komplete Kontrol, hidden by default).
//
// A tap anywhere on a card hands that card and the tap's modifier keys to onLoad. Taps are
// placed on the grid exactly as it was painted (the rows' width, which a scroll bar narrows),
// so a tap always lands on the card drawn under it. The owner may lock the kind
// (setKindFilter with "fx" or "instrument"): the chips are hidden and clearing the filters keeps
// it. When nothing is shown, an empty state says why.
//
// Message thread only. Built once by the owner; the index is read when a library is opened.
namespace quor::ui
{

class PluginBrowser : public BrowserPage
{
public:
    // Each is called only when set.
    std::function<void()> onShowPresets;
    std::function<void()> onLoadFile;
    std::function<void (const quor::library::PluginCard& card, const juce::ModifierKeys& modifiers)>
        onLoad;

    /** Opens the application's own library when its plug-in index exists. */
    PluginBrowser();

    /** Reads the plug-in index under root (a damaged or missing one gives no cards), refills the
        vendor box and shows the cards that pass the kind and wrapper filters. */
    void openLibrary (const juce::File& root) override;

    /** Locks the kind to a card type ("fx", "instrument"); an empty kind unlocks it and shows the
        chips again. */
    void setKindFilter (const juce::String& kind);

    /** Clears the vendor, and the kind unless it is locked. */
    void clearFilters() override;

    // What the browser shows, for its owner and tests.
    const std::vector<quor::library::PluginCard>& getAllCards() const noexcept { return allCards; }
    // The kind shown, locked or from the chips: "fx", "instrument", or empty for all.
    juce::String getKindFilter() const { return juce::String::fromUTF8 (filters.kind.c_str()); }
    int getColumns() const noexcept { return columns; }
    int getGridRowHeight() const noexcept { return rowHeight; }

    /** Where the parts of the page go within bounds. */
    struct Layout : BrowserFrame
    {
        juce::Rectangle<int> loadFile, vendor;
        juce::Rectangle<int> allKind, instrumentKind, fxKind, showWrappers;
        int columns = 1;
        int rowHeight = 0;
    };
    static Layout layoutFor (juce::Rectangle<int> bounds, bool chipsVisible);

    /** Paints one card in a grid cell: frame, artwork or placeholder, wrapper badge, texts. */
    void drawCard (juce::Graphics& g, juce::Rectangle<int> cell,
                   const quor::library::PluginCard& card, bool selected);

    void resized() override;

    // The list's model: one list row holds `columns` cards. A tap's x is in row coordinates.
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height,
                           bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;

private:
    void showOtherTab() override;
    void wire();
    void wireKindChips();
    void rebuildFilters();
    void applyFilters();
    void setKindFromChip (const juce::String& kind);

    std::vector<quor::library::PluginCard> allCards;
    PluginFilters filters;
    bool kindLocked = false;

    juce::TextButton loadFileButton;
    juce::TextButton allKindButton;
    juce::TextButton instrumentKindButton;
    juce::TextButton fxKindButton;
    juce::TextButton showWrappersButton;
    NameBox vendorBox;
    int columns = 4;
    int rowHeight = 200;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginBrowser)
};

} // namespace quor::ui
