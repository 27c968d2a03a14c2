#include "ui/browser/PresetBrowserView.h"

#include "quor/ui/Theme.h"
#include "ui/browser/LibraryAccess.h"
#include "ui/browser/PresetRow.h"

namespace quor::ui
{
namespace
{
constexpr int pageInset = 10;
constexpr int topRowHeight = 40;
constexpr int filterRowHeight = 32;
constexpr int rowGap = 8;
constexpr int statusHeight = 30;
constexpr int listToStatus = 6;

const juce::Colour countColour = theme::textMutedColour;
const juce::Colour statusColour = theme::textColour;

const char* const noneTexts[4] = { "All categories", "All vendors", "All products",
                                   "All character" };

juce::String fromUtf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

void refill (juce::ComboBox& box, const std::set<std::string>& values, const char* noneText)
{
    box.clear (juce::dontSendNotification);
    box.addItem (noneText, 1);
    int id = 2;
    for (const auto& value : values)
        box.addItem (fromUtf8 (value), id++);
}
} // namespace

PresetBrowserView::PresetBrowserView()
{
    wire();
    const auto library = applicationLibraryFolder();
    if (library.getChildFile ("index/browser-index.json").existsAsFile())
        openLibrary (library);
}

PresetBrowserView::~PresetBrowserView()
{
    list.setModel (nullptr);
}

void PresetBrowserView::wire()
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
    tabs.onTab = [this] (int tab)
    {
        if (tab == BrowseTabs::pluginsTab && onShowPlugins)
            onShowPlugins();
    };

    countLabel.setJustificationType (juce::Justification::centredRight);
    countLabel.setColour (juce::Label::textColourId, countColour);
    statusLabel.setColour (juce::Label::textColourId, statusColour);

    const char* const ids[4] = { "category", "vendor", "product", "character" };
    for (int i = 0; i < 4; ++i)
    {
        boxes[i].setTextWhenNothingSelected (noneTexts[i]);
        boxes[i].setComponentID (ids[i]);
        boxes[i].onChange = [this, i] { filterBoxChanged (i); };
    }

    list.setModel (this);
    list.setRowHeight (rowHeight);
    list.setColour (juce::ListBox::backgroundColourId, theme::backgroundColour);
    list.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    emptyState.onAction = [this] { clearFilters(); };

    for (auto* child : std::initializer_list<juce::Component*>{
             &backButton, &tabs, &openLibraryButton, &countLabel, &boxes[0], &boxes[1], &boxes[2],
             &boxes[3], &list, &statusLabel })
        addAndMakeVisible (child);
    addChildComponent (emptyState);
}

void PresetBrowserView::openLibrary (const juce::File& root)
{
    libraryRoot = root;
    allCards = readPresetCards (root);
    filters.kind.clear();
    rebuildFilters();
    applyFilters();
    resized();
}

void PresetBrowserView::chooseLibrary()
{
    chooseLibraryFolder (*this, chooser, libraryRoot,
                         [this] (const juce::File& folder) { openLibrary (folder); });
}

void PresetBrowserView::setKindFilter (const juce::String& kind)
{
    filters.kind = kind.toStdString();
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

void PresetBrowserView::setStatus (const juce::String& text)
{
    statusLabel.setText (text, juce::dontSendNotification);
}

void PresetBrowserView::rebuildFilters()
{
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
    const auto& combo = boxes[box];
    auto value = combo.getSelectedId() > 1 ? combo.getText().toStdString() : std::string();
    std::string* const targets[4] = { &filters.category, &filters.vendor, &filters.product,
                                      &filters.character };
    *targets[box] = std::move (value);
    applyFilters();
}

void PresetBrowserView::applyFilters()
{
    shown = filterPresets (allCards, filters);
    selectedCard = -1;
    statusLabel.setText ({}, juce::dontSendNotification);
    countLabel.setText (countText (shown.size(), allCards.size(), "presets"),
                        juce::dontSendNotification);
    showEmptyStateIfNeeded();
    list.updateContent();
    list.repaint();
}

void PresetBrowserView::showEmptyStateIfNeeded()
{
    const auto empty = shown.empty();
    list.setVisible (!empty);
    emptyState.setVisible (empty);
    if (!empty)
        return;
    if (allCards.empty())
        emptyState.setContent ("No sounds yet",
                               "Run Refresh Library in Setup to scan your installed plugins.", {});
    else
        emptyState.setContent ("No sounds match these filters",
                               "Adjust or clear your filters to see more sounds.", "Clear filters");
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
    selectedCard = index;
    list.repaint();
    // Copied: the owner's load may change this view's cards (a refresh reopens the library).
    const auto card = allCards[static_cast<std::size_t> (index)];
    if (!isLoadZoneTap (event.x, lastRowWidth))
    {
        setStatus (fromUtf8 (presetDetails (card)));
        return;
    }
    if (onLoad)
        onLoad (card, stateFileFor (libraryRoot, card), event.mods);
}

PresetBrowserView::Layout PresetBrowserView::layoutFor (juce::Rectangle<int> bounds)
{
    Layout layout;
    auto area = bounds.reduced (pageInset);
    const auto width = area.getWidth();

    auto top = area.removeFromTop (topRowHeight);
    layout.count = top.removeFromRight (juce::jmin (160, top.getWidth()));
    layout.back = top.removeFromLeft (100);
    top.removeFromLeft (12);
    const auto tabsSlot = top.removeFromLeft (184);
    layout.tabs = tabsSlot.withSizeKeepingCentre (tabsSlot.getWidth(), 30);
    top.removeFromLeft (12);
    layout.openLibrary = top.removeFromLeft (140);

    area.removeFromTop (rowGap);
    auto filterRow = area.removeFromTop (filterRowHeight);
    const auto boxWidth = juce::jmax (0, (width - 24) / 4);
    for (int i = 0; i < 3; ++i)
    {
        layout.boxes[i] = filterRow.removeFromLeft (boxWidth);
        filterRow.removeFromLeft (8);
    }
    layout.boxes[characterBox] = filterRow;

    area.removeFromTop (rowGap);
    layout.status = area.removeFromBottom (statusHeight);
    area.removeFromBottom (listToStatus);
    layout.list = area;
    return layout;
}

void PresetBrowserView::paint (juce::Graphics& g)
{
    g.fillAll (theme::backgroundColour);
}

void PresetBrowserView::resized()
{
    const auto layout = layoutFor (getLocalBounds());
    backButton.setBounds (layout.back);
    tabs.setBounds (layout.tabs);
    openLibraryButton.setBounds (layout.openLibrary);
    countLabel.setBounds (layout.count);
    for (int i = 0; i < 4; ++i)
        boxes[i].setBounds (layout.boxes[i]);
    statusLabel.setBounds (layout.status);
    list.setBounds (layout.list);
    emptyState.setBounds (layout.list);
}

} // namespace quor::ui
