#pragma once

#include "quor/ui/EmptyState.h"
#include "ui/ShownLabel.h"
#include "ui/browser/BrowseTabs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// What the two tabs of the browse page have in common: the back button, the tab switch and the
// library button of the top row, the count at its right, the status line at the bottom, and the
// list of the shown cards, which an empty state replaces whenever nothing is shown.
//
// A tab keeps its own cards, filters and controls. After each filtering it hands over the
// indices it shows (showFiltered); from then on the list, the count, the status line and the
// empty state agree with them. The empty state's button clears the tab's filters.
//
// Message thread only. The parts are wired when the page is built; a tab adds them to itself,
// with its own controls, from its constructor (addParts).
namespace quor::ui
{

/** Where the shared parts of a tab go. */
struct BrowserFrame
{
    juce::Rectangle<int> back, tabs, openLibrary, count;
    juce::Rectangle<int> list, status;
};

class BrowserPage
    : public juce::Component
    , public juce::ListBoxModel
{
public:
    /** Called when the back button is pressed; may be left unset. */
    std::function<void()> onClose;

    ~BrowserPage() override;

    /** Reads the tab's index under root and shows what passes its filters. */
    virtual void openLibrary (const juce::File& root) = 0;

    /** Asks for another library folder and opens it; a cancelled choice changes nothing. */
    void chooseLibrary();

    /** Clears the tab's filters, as far as the tab allows, and shows what then passes. */
    virtual void clearFilters() = 0;

    /** Shows a load result in the status line, cut to its width. */
    void setStatus (const juce::String& text);

    // What the page shows, for its owner and tests.
    const juce::File& getLibraryRoot() const noexcept { return libraryRoot; }
    const std::vector<int>& getShown() const noexcept { return shown; }
    juce::String getCountText() const { return countLabel.getText(); }
    juce::String getStatusText() const { return statusLabel.getText(); }
    const EmptyState& getEmptyState() const noexcept { return emptyState; }
    juce::ListBox& getList() noexcept { return list; }

    void paint (juce::Graphics& g) override;

protected:
    /** The colours that set a tab apart. The list's background is the page's. */
    struct Look
    {
        juce::Colour background, count, status;
    };

    /** What a tab calls its cards: in the count, and in the empty state with no cards at all
        and with cards none of which pass the filters. */
    struct Wording
    {
        const char* countNoun;
        const char* nothingHeading;
        const char* noMatchHeading;
        const char* noMatchBody;
    };

    /** How wide or high the shared parts that differ between tabs are, and how wide a slot the
        tab keeps left of the count (none when 0). */
    struct FrameSizes
    {
        int countWidth = 0;
        int besideCountWidth = 0;
        int statusHeight = 0;
    };

    /** What layoutFrame leaves for a tab's own controls. */
    struct FrameRoom
    {
        juce::Rectangle<int> besideCount; // 8 left of the count
        juce::Rectangle<int> header;      // the top row right of the library button
        juce::Rectangle<int> tools;       // the row between the top row and the list
    };

    BrowserPage (int ownTab, Look look, Wording wording);

    /** Called when the other tab is pressed. */
    virtual void showOtherTab() = 0;

    /** Makes this page the list's model and adds the shared parts and the tab's own controls. */
    void addParts (std::initializer_list<juce::Component*> ownControls);

    /** Opens the application's own library when the index at indexPath under it exists. */
    void openApplicationLibraryIfIndexed (const char* indexPath);

    /** Shows these indices out of total cards: the count, an empty status line, and the list
        or, when nothing is shown, the empty state saying why. */
    void showFiltered (std::vector<int> nowShown, std::size_t total);

    /** Splits bounds into the shared parts (written to frame) and the room for the tab's own. */
    static FrameRoom layoutFrame (juce::Rectangle<int> bounds, FrameSizes sizes,
                                  BrowserFrame& frame);

    /** Shows a text from the library's files (a card's details) in the status line: made safe
        and cut to its width. */
    void showDetails (std::string text);

    /** Places the shared parts; the empty state covers the list. */
    void placeFrame (const BrowserFrame& frame);

    juce::File libraryRoot;
    std::vector<int> shown;
    juce::ListBox list;

private:
    void wire (int ownTab);
    void showEmptyStateIfNeeded (bool noCards);

    Look look;
    Wording wording;
    BrowseTabs tabs;
    juce::TextButton backButton;
    juce::TextButton openLibraryButton;
    juce::Label countLabel;
    ShownLabel statusLabel;
    EmptyState emptyState;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserPage)
};

} // namespace quor::ui
