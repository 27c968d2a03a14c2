/*
 * The frame shared by the two browse tabs. The constructor only wires buttons and callbacks; the
 * tab's constructor then calls addParts, which sets this page as the list's model and adds the
 * children. A tab places the shared parts with layoutFrame and placeFrame, and after each
 * filtering calls showFiltered, which stores the shown indices and brings the list, the count, the
 * status line and the empty state into line with them.
 */
#include "ui/browser/BrowserPage.h"

#include "ui/browser/BrowserFilters.h"
#include "ui/browser/LibraryAccess.h"

namespace quor::ui
{
namespace
{
constexpr int pageInset = 10;
constexpr int topRowHeight = 40;
constexpr int toolRowHeight = 32;
constexpr int rowGap = 8;
constexpr int listToStatus = 6;
} // namespace

BrowserPage::BrowserPage (int ownTab, Look pageLook, Wording pageWording)
    : look (pageLook)
    , wording (pageWording)
    , tabs ("Presets", "Plugins", ownTab)
{
    wire (ownTab);
}

BrowserPage::~BrowserPage()
{
    // The list is a member that still points at this page as its model; clearing it first stops
    // the list from calling back into a page that is being destroyed.
    list.setModel (nullptr);
}

void BrowserPage::wire (int ownTab)
{
    backButton.setButtonText (juce::CharPointer_UTF8 ("\xe2\x86\x90 RACK"));
    backButton.setComponentID ("back");
    backButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    openLibraryButton.setButtonText (juce::CharPointer_UTF8 ("Open Library\xe2\x80\xa6"));
    openLibraryButton.setComponentID ("openLibrary");
    openLibraryButton.onClick = [this] { chooseLibrary(); };
    // Pressing this page's own tab does nothing; BrowseTabs never changes its selection on a
    // press.
    tabs.onTab = [this, ownTab] (int tab)
    {
        if (tab != ownTab)
            showOtherTab();
    };

    countLabel.setJustificationType (juce::Justification::centredRight);
    countLabel.setColour (juce::Label::textColourId, look.count);
    statusLabel.setColour (juce::Label::textColourId, look.status);
    list.setColour (juce::ListBox::backgroundColourId, look.background);
    list.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    // The tab defines what clearing its filters means; the empty state's button only triggers it.
    emptyState.onAction = [this] { clearFilters(); };
}

void BrowserPage::addParts (std::initializer_list<juce::Component*> ownControls)
{
    // Not in the constructor: the list asks its model for rows as soon as it has one.
    list.setModel (this);
    // Children are added in this order, each in front of the last; the empty state is added hidden
    // and is shown only by showEmptyStateIfNeeded.
    std::vector<juce::Component*> children{ &backButton, &tabs, &openLibraryButton };
    children.insert (children.end(), ownControls);
    children.insert (children.end(), { &countLabel, &list, &statusLabel });
    for (auto* child : children)
        addAndMakeVisible (child);
    addChildComponent (emptyState);
}

void BrowserPage::openApplicationLibraryIfIndexed (const char* indexPath)
{
    const auto library = applicationLibraryFolder();
    // Nothing opens unless the index file exists under the application's library folder.
    if (library.getChildFile (indexPath).existsAsFile())
        openLibrary (library);
}

void BrowserPage::chooseLibrary()
{
    chooseLibraryFolder (*this, chooser, libraryRoot,
                         [this] (const juce::File& folder) { openLibrary (folder); });
}

void BrowserPage::showDetails (std::string text)
{
    statusLabel.setShownText (std::move (text));
}

void BrowserPage::setStatus (const juce::String& text)
{
    statusLabel.setShownText (text.toStdString());
}

void BrowserPage::showFiltered (std::vector<int> nowShown, std::size_t total)
{
    shown = std::move (nowShown);
    // Clears the status line, so a previous card's details do not stay over a new list.
    statusLabel.setShownText ({});
    countLabel.setText (countText (shown.size(), total, wording.countNoun),
                        juce::dontSendNotification);
    // A total of zero tells "no cards at all" apart from "cards, but none pass the filters".
    showEmptyStateIfNeeded (total == 0);
    // updateContent makes the list ask its model again before it repaints.
    list.updateContent();
    list.repaint();
}

void BrowserPage::showEmptyStateIfNeeded (bool noCards)
{
    const auto empty = shown.empty();
    list.setVisible (!empty);
    emptyState.setVisible (empty);
    if (!empty)
        return;
    // With no cards the empty state gets no action label; with cards it offers to clear the
    // filters.
    if (noCards)
        emptyState.setContent (wording.nothingHeading,
                               "Run Refresh Library in Setup to scan your installed plugins.", {});
    else
        emptyState.setContent (wording.noMatchHeading, wording.noMatchBody, "Clear filters");
}

// Example, bounds 1000 by 600, count 120 wide, beside-count slot 160: the inset area runs from 10
// to 990 across and 10 to 590 down. The top row (y 10 to 50) gets the count at 870 to 990, the
// slot at 702 to 862, back at 10 to 110, the tabs at 122 to 306 (30 high, centred at y 15), and
// the library button at 318 to 458, leaving 458 to 702 as header. Tools span y 58 to 90, and with
// a 20-high status line at 570 to 590 the list spans 98 to 564.
BrowserPage::FrameRoom BrowserPage::layoutFrame (juce::Rectangle<int> bounds, FrameSizes sizes,
                                                 BrowserFrame& frame)
{
    FrameRoom room;
    auto area = bounds.reduced (pageInset);

    auto top = area.removeFromTop (topRowHeight);
    // jmin keeps the count and the slot inside a narrow top row.
    frame.count = top.removeFromRight (juce::jmin (sizes.countWidth, top.getWidth()));
    if (sizes.besideCountWidth > 0)
    {
        top.removeFromRight (8);
        room.besideCount =
            top.removeFromRight (juce::jmin (sizes.besideCountWidth, top.getWidth()));
    }
    frame.back = top.removeFromLeft (100);
    top.removeFromLeft (12);
    const auto tabsSlot = top.removeFromLeft (184);
    frame.tabs = tabsSlot.withSizeKeepingCentre (tabsSlot.getWidth(), 30);
    top.removeFromLeft (12);
    frame.openLibrary = top.removeFromLeft (140);
    room.header = top;

    area.removeFromTop (rowGap);
    room.tools = area.removeFromTop (toolRowHeight);
    area.removeFromTop (rowGap);
    frame.status = area.removeFromBottom (sizes.statusHeight);
    area.removeFromBottom (listToStatus);
    frame.list = area;
    return room;
}

void BrowserPage::placeFrame (const BrowserFrame& frame)
{
    backButton.setBounds (frame.back);
    tabs.setBounds (frame.tabs);
    openLibraryButton.setBounds (frame.openLibrary);
    countLabel.setBounds (frame.count);
    statusLabel.setBounds (frame.status);
    list.setBounds (frame.list);
    // The empty state takes the list's bounds; only one of the two is visible at a time.
    emptyState.setBounds (frame.list);
}

void BrowserPage::paint (juce::Graphics& g)
{
    g.fillAll (look.background);
}

} // namespace quor::ui
