#pragma once

#include "quor/library/BrowseIndex.h"
#include "ui/browser/BrowserFilters.h"
#include "ui/browser/BrowserPage.h"
#include "ui/browser/NameBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

// The "Presets" tab of the browse page: one row per card of a library's browse index, in the
// index's order, narrowed by category, vendor, product and character boxes and, invisibly, by
// the kind the owner asks for ("fx" when adding an effect, "instrument" from the source picker).
//
// A tap on a row selects it and shows its details in the status line; a tap in the row's
// right-hand LOAD zone hands the card and its state file to onLoad instead. The state file is
// only ever inside the library: a load reference that is absolute or climbs out of it gives an
// invalid file, which the owner reports as missing. The count reads the shown cards against the
// whole index ("7 / 120 presets"). When nothing is shown, an empty state says why.
//
// Message thread only. Built once by the owner; the index is read when a library is opened and
// then only filtered in memory.
namespace quor::ui
{

class PresetBrowserView : public BrowserPage
{
public:
    // Each is called only when set.
    std::function<void()> onShowPlugins;
    std::function<void (const quor::library::BrowserCard& card, const juce::File& stateFile,
                        const juce::ModifierKeys& modifiers)>
        onLoad;

    /** Opens the application's own library when its browse index exists. */
    PresetBrowserView();

    /** Reads the browse index under root (a damaged or missing one gives no cards), clears the
        kind filter, refills the boxes and shows every card. */
    void openLibrary (const juce::File& root) override;

    /** Shows only cards of this kind ("" = all kinds); the boxes offer only its values and are
        cleared. The count still reads against the whole index. */
    void setKindFilter (const juce::String& kind);

    /** Clears the four boxes; the kind stays. */
    void clearFilters() override;

    // What the view shows, for its owner and tests.
    const std::vector<quor::library::BrowserCard>& getAllCards() const noexcept { return allCards; }
    int getSelectedCard() const noexcept { return selectedCard; }

    /** Where the parts of the page go within bounds. */
    struct Layout : BrowserFrame
    {
        juce::Rectangle<int> boxes[4]; // category, vendor, product, character
    };
    static Layout layoutFor (juce::Rectangle<int> bounds);

    static constexpr int rowHeight = 84;
    enum FilterBox
    {
        categoryBox,
        vendorBox,
        productBox,
        characterBox
    };

    void resized() override;

    // The list's model. A tap's x is in row coordinates, as the list's rows report it.
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height,
                           bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;

private:
    void showOtherTab() override;
    void wire();
    void rebuildFilters();
    void applyFilters();
    void filterBoxChanged (int box);
    bool isShownRow (int row) const;

    std::vector<quor::library::BrowserCard> allCards;
    int selectedCard = -1;
    int lastRowWidth = 0;
    PresetFilters filters;

    NameBox boxes[4]; // category, vendor, product, character

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserView)
};

} // namespace quor::ui
