#pragma once

#include "quor/library/BrowseIndex.h"
#include "quor/ui/EmptyState.h"
#include "ui/browser/BrowseTabs.h"
#include "ui/browser/BrowserFilters.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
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

class PresetBrowserView
    : public juce::Component
    , public juce::ListBoxModel
{
public:
    // Each is called only when set.
    std::function<void()> onClose;
    std::function<void()> onShowPlugins;
    std::function<void (const quor::library::BrowserCard& card, const juce::File& stateFile,
                        const juce::ModifierKeys& modifiers)>
        onLoad;

    /** Opens the application's own library when its browse index exists. */
    PresetBrowserView();
    ~PresetBrowserView() override;

    /** Reads the browse index under root (a damaged or missing one gives no cards), clears the
        kind filter, refills the boxes and shows every card. */
    void openLibrary (const juce::File& root);

    /** Asks for another library folder and opens it; a cancelled choice changes nothing. */
    void chooseLibrary();

    /** Shows only cards of this kind ("" = all kinds); the boxes offer only its values and are
        cleared. The count still reads against the whole index. */
    void setKindFilter (const juce::String& kind);

    /** Clears the four boxes; the kind stays. */
    void clearFilters();

    /** Shows a load result in the status line. */
    void setStatus (const juce::String& text);

    // What the view shows, for its owner and tests.
    const juce::File& getLibraryRoot() const noexcept { return libraryRoot; }
    const std::vector<quor::library::BrowserCard>& getAllCards() const noexcept { return allCards; }
    const std::vector<int>& getShown() const noexcept { return shown; }
    int getSelectedCard() const noexcept { return selectedCard; }
    juce::String getCountText() const { return countLabel.getText(); }
    juce::String getStatusText() const { return statusLabel.getText(); }
    const EmptyState& getEmptyState() const noexcept { return emptyState; }
    juce::ListBox& getList() noexcept { return list; }

    /** Where the parts of the page go within bounds. */
    struct Layout
    {
        juce::Rectangle<int> back, tabs, openLibrary, count;
        juce::Rectangle<int> boxes[4]; // category, vendor, product, character
        juce::Rectangle<int> list, status;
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

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The list's model. A tap's x is in row coordinates, as the list's rows report it.
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height,
                           bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;

private:
    void wire();
    void rebuildFilters();
    void applyFilters();
    void showEmptyStateIfNeeded();
    void filterBoxChanged (int box);
    bool isShownRow (int row) const;

    juce::File libraryRoot;
    std::vector<quor::library::BrowserCard> allCards;
    std::vector<int> shown;
    int selectedCard = -1;
    int lastRowWidth = 0;
    PresetFilters filters;

    BrowseTabs tabs{ "Presets", "Plugins", BrowseTabs::presetsTab };
    juce::TextButton backButton;
    juce::TextButton openLibraryButton;
    juce::Label countLabel;
    juce::Label statusLabel;
    juce::ComboBox boxes[4]; // category, vendor, product, character
    juce::ListBox list;
    EmptyState emptyState;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserView)
};

} // namespace quor::ui
