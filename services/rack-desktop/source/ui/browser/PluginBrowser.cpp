#include "ui/browser/PluginBrowser.h"

#include "quor/ui/CardPaint.h"
#include "quor/ui/Theme.h"
#include "ui/browser/LibraryAccess.h"

namespace quor::ui
{
namespace
{
constexpr int pageInset = 10;
constexpr int topRowHeight = 40;
constexpr int chipRowHeight = 32;
constexpr int rowGap = 8;
constexpr int statusHeight = 28;
constexpr int listToStatus = 6;
constexpr int minimumCardWidth = 200;
constexpr double cardAspect = 1.15;
constexpr int kindRadioGroup = 11;

// Colours of this page alone.
const juce::Colour loadFileColour{ 0xff175e58u };
const juce::Colour countColour{ 0xff9aa0aau };
const juce::Colour statusColour{ 0xffe5e7ebu };
const juce::Colour productColour{ 0xffe5e7ebu };
const juce::Colour vendorColour{ 0xff9aa0aau };
const juce::Colour wrapperBadgeColour{ 0xcc14151au };
const juce::Colour wrapperTextColour{ 0xffd9a05bu };

juce::String fromUtf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

void paintWrapperBadge (juce::Graphics& g, juce::Rectangle<int> imageArea)
{
    const auto w = juce::jmin (74, juce::jmax (0, imageArea.getWidth() - 12));
    const auto h = juce::jmin (18, juce::jmax (0, imageArea.getHeight() - 12));
    const juce::Rectangle<int> badge{ imageArea.getRight() - 6 - w, imageArea.getY() + 6, w, h };
    g.setColour (wrapperBadgeColour);
    g.fillRoundedRectangle (badge.toFloat(), 4.0f);
    g.setColour (wrapperTextColour);
    g.setFont (juce::Font (10.5f, juce::Font::bold));
    g.drawText ("WRAPPER", badge, juce::Justification::centred, false);
}

void paintLine (juce::Graphics& g, juce::Rectangle<int>& area, int height, const juce::String& text,
                juce::Font font, juce::Colour colour)
{
    const auto line = area.removeFromTop (juce::jmin (height, area.getHeight()));
    g.setColour (colour);
    g.setFont (font);
    g.drawText (text, line, juce::Justification::topLeft, true);
}

void paintCardText (juce::Graphics& g, juce::Rectangle<int> area,
                    const quor::library::PluginCard& card)
{
    paintLine (g, area, 20, fromUtf8 (card.product), juce::Font (15.0f, juce::Font::bold),
               productColour);
    paintLine (g, area, 16, fromUtf8 (card.vendor), juce::Font (12.0f), vendorColour);
    paintLine (g, area, 15,
               juce::String (card.presetCount) +
                   juce::String (juce::CharPointer_UTF8 (" presets \xc2\xb7 ")) +
                   fromUtf8 (card.type),
               juce::Font (11.5f), theme::textDimColour);
}
} // namespace

PluginBrowser::PluginBrowser()
{
    wire();
    const auto library = applicationLibraryFolder();
    if (library.getChildFile ("index/plugin-index.json").existsAsFile())
        openLibrary (library);
}

PluginBrowser::~PluginBrowser()
{
    list.setModel (nullptr);
}

void PluginBrowser::wire()
{
    backButton.setButtonText (juce::CharPointer_UTF8 ("\xe2\x86\x90 RACK"));
    backButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    tabs.onTab = [this] (int tab)
    {
        if (tab == BrowseTabs::presetsTab && onShowPresets)
            onShowPresets();
    };
    openLibraryButton.setButtonText (juce::CharPointer_UTF8 ("Open Library\xe2\x80\xa6"));
    openLibraryButton.onClick = [this] { chooseLibrary(); };
    loadFileButton.setButtonText (juce::CharPointer_UTF8 ("Load .vst3 file\xe2\x80\xa6"));
    loadFileButton.setColour (juce::TextButton::buttonColourId, loadFileColour);
    loadFileButton.onClick = [this]
    {
        if (onLoadFile)
            onLoadFile();
    };
    wireKindChips();
    showWrappersButton.setButtonText ("Show wrappers");
    showWrappersButton.setClickingTogglesState (true);
    showWrappersButton.onClick = [this]
    {
        filters.showWrappers = showWrappersButton.getToggleState();
        applyFilters();
    };

    countLabel.setJustificationType (juce::Justification::centredRight);
    countLabel.setColour (juce::Label::textColourId, countColour);
    statusLabel.setColour (juce::Label::textColourId, statusColour);
    vendorBox.setTextWhenNothingSelected ("All vendors");
    vendorBox.onChange = [this]
    {
        filters.vendor =
            vendorBox.getSelectedId() > 1 ? vendorBox.getText().toStdString() : std::string();
        applyFilters();
    };

    list.setModel (this);
    list.setColour (juce::ListBox::backgroundColourId, theme::deepColour);
    list.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    emptyState.onAction = [this] { clearFilters(); };

    backButton.setComponentID ("back");
    openLibraryButton.setComponentID ("openLibrary");
    loadFileButton.setComponentID ("loadFile");
    showWrappersButton.setComponentID ("showWrappers");
    vendorBox.setComponentID ("vendor");
    for (auto* child : std::initializer_list<juce::Component*>{
             &backButton, &tabs, &openLibraryButton, &loadFileButton, &vendorBox, &countLabel,
             &allKindButton, &instrumentKindButton, &fxKindButton, &showWrappersButton, &list,
             &statusLabel })
        addAndMakeVisible (child);
    addChildComponent (emptyState);
}

void PluginBrowser::wireKindChips()
{
    const std::pair<juce::TextButton*, const char*> chips[] = { { &allKindButton, "" },
                                                                { &instrumentKindButton,
                                                                  "instrument" },
                                                                { &fxKindButton, "fx" } };
    allKindButton.setButtonText ("All");
    allKindButton.setComponentID ("kindAll");
    instrumentKindButton.setButtonText ("Instrument");
    instrumentKindButton.setComponentID ("kindInstrument");
    fxKindButton.setButtonText ("FX");
    fxKindButton.setComponentID ("kindFx");
    for (const auto& [button, kind] : chips)
    {
        button->setClickingTogglesState (true);
        button->setRadioGroupId (kindRadioGroup);
        button->onClick = [this, kind = juce::String (kind)] { setKindFromChip (kind); };
    }
    allKindButton.setToggleState (true, juce::dontSendNotification);
}

void PluginBrowser::setKindFromChip (const juce::String& kind)
{
    filters.kind = kind.toStdString();
    applyFilters();
}

void PluginBrowser::openLibrary (const juce::File& root)
{
    libraryRoot = root;
    allCards = readPluginCards (root);
    rebuildFilters();
    applyFilters();
    resized();
}

void PluginBrowser::chooseLibrary()
{
    chooseLibraryFolder (*this, chooser, libraryRoot,
                         [this] (const juce::File& folder) { openLibrary (folder); });
}

void PluginBrowser::setKindFilter (const juce::String& kind)
{
    kindLocked = kind.isNotEmpty();
    filters.kind = kind.toStdString();
    allKindButton.setToggleState (kind.isEmpty(), juce::dontSendNotification);
    instrumentKindButton.setToggleState (kind == "instrument", juce::dontSendNotification);
    fxKindButton.setToggleState (kind == "fx", juce::dontSendNotification);
    for (auto* chip : { &allKindButton, &instrumentKindButton, &fxKindButton })
        chip->setVisible (!kindLocked);
    resized();
    applyFilters();
}

void PluginBrowser::clearFilters()
{
    vendorBox.setSelectedId (1, juce::dontSendNotification);
    filters.vendor.clear();
    if (!kindLocked)
    {
        filters.kind.clear();
        allKindButton.setToggleState (true, juce::dontSendNotification);
    }
    applyFilters();
}

void PluginBrowser::setStatus (const juce::String& text)
{
    statusLabel.setText (text, juce::dontSendNotification);
}

void PluginBrowser::rebuildFilters()
{
    vendorBox.clear (juce::dontSendNotification);
    vendorBox.addItem ("All vendors", 1);
    int id = 2;
    for (const auto& vendor : collectVendors (allCards))
        vendorBox.addItem (fromUtf8 (vendor), id++);
    filters.vendor.clear();
}

void PluginBrowser::applyFilters()
{
    shown = filterPlugins (allCards, filters);
    statusLabel.setText ({}, juce::dontSendNotification);
    countLabel.setText (countText (shown.size(), allCards.size(), "plugins"),
                        juce::dontSendNotification);
    showEmptyStateIfNeeded();
    list.updateContent();
    list.repaint();
}

void PluginBrowser::showEmptyStateIfNeeded()
{
    const auto empty = shown.empty();
    list.setVisible (!empty);
    emptyState.setVisible (empty);
    if (!empty)
        return;
    if (allCards.empty())
        emptyState.setContent ("No plugins yet",
                               "Run Refresh Library in Setup to scan your installed plugins.", {});
    else
        emptyState.setContent ("No plugins match these filters",
                               "Adjust or clear your filters to see more plugins.",
                               "Clear filters");
}

int PluginBrowser::getNumRows()
{
    if (columns <= 0)
        return 0;
    const auto count = static_cast<int> (shown.size());
    return (count + columns - 1) / columns;
}

void PluginBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    if (columns <= 0)
        return;
    const auto cellWidth = width / columns;
    const auto count = static_cast<int> (shown.size());
    for (int c = 0; c < columns && row * columns + c < count; ++c)
    {
        const auto index = shown[static_cast<std::size_t> (row * columns + c)];
        drawCard (g, { c * cellWidth, 0, cellWidth, height },
                  allCards[static_cast<std::size_t> (index)], false);
    }
}

void PluginBrowser::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    // The rows are as wide as the list's visible area, the width they were painted at.
    const auto position = gridCardAt (row, event.x, list.getVisibleRowWidth(), columns,
                                      static_cast<int> (shown.size()));
    if (position < 0 || !onLoad)
        return;
    // Copied: loading may reopen the library and replace the cards.
    const auto card =
        allCards[static_cast<std::size_t> (shown[static_cast<std::size_t> (position)])];
    onLoad (card, event.mods);
}

void PluginBrowser::drawCard (juce::Graphics& g, juce::Rectangle<int> cell,
                              const quor::library::PluginCard& card, bool selected)
{
    juce::Rectangle<int> imageArea, textArea;
    cardpaint::paintCardFrame (g, cell, selected, imageArea, textArea);
    cardpaint::paintImageOrPlaceholder (
        g, imageArea, cardpaint::loadCardImage (libraryRoot, fromUtf8 (card.imageRef)),
        fromUtf8 (card.product), fromUtf8 (card.pluginId));
    if (isWrapperPlugin (card.product))
        paintWrapperBadge (g, imageArea);
    paintCardText (g, textArea, card);
}

PluginBrowser::Layout PluginBrowser::layoutFor (juce::Rectangle<int> bounds, bool chipsVisible)
{
    Layout layout;
    auto area = bounds.reduced (pageInset);
    const auto width = area.getWidth();

    auto top = area.removeFromTop (topRowHeight);
    layout.count = top.removeFromRight (juce::jmin (150, top.getWidth()));
    top.removeFromRight (8);
    layout.vendor = top.removeFromRight (juce::jmin (180, top.getWidth()));
    layout.back = top.removeFromLeft (100);
    top.removeFromLeft (12);
    const auto tabsSlot = top.removeFromLeft (184);
    layout.tabs = tabsSlot.withSizeKeepingCentre (tabsSlot.getWidth(), 30);
    top.removeFromLeft (12);
    layout.openLibrary = top.removeFromLeft (140);
    top.removeFromLeft (8);
    layout.loadFile = top.removeFromLeft (150);

    area.removeFromTop (rowGap);
    auto chips = area.removeFromTop (chipRowHeight);
    layout.showWrappers = chips.removeFromRight (140);
    if (chipsVisible)
    {
        layout.allKind = chips.removeFromLeft (70);
        chips.removeFromLeft (6);
        layout.instrumentKind = chips.removeFromLeft (120);
        chips.removeFromLeft (6);
        layout.fxKind = chips.removeFromLeft (70);
    }

    area.removeFromTop (rowGap);
    layout.status = area.removeFromBottom (statusHeight);
    area.removeFromBottom (listToStatus);
    layout.list = area;
    layout.columns = juce::jmax (1, width / minimumCardWidth);
    layout.rowHeight = juce::roundToInt (width / layout.columns * cardAspect);
    return layout;
}

void PluginBrowser::paint (juce::Graphics& g)
{
    g.fillAll (theme::deepColour);
}

void PluginBrowser::resized()
{
    const auto layout = layoutFor (getLocalBounds(), !kindLocked);
    backButton.setBounds (layout.back);
    tabs.setBounds (layout.tabs);
    openLibraryButton.setBounds (layout.openLibrary);
    loadFileButton.setBounds (layout.loadFile);
    vendorBox.setBounds (layout.vendor);
    countLabel.setBounds (layout.count);
    allKindButton.setBounds (layout.allKind);
    instrumentKindButton.setBounds (layout.instrumentKind);
    fxKindButton.setBounds (layout.fxKind);
    showWrappersButton.setBounds (layout.showWrappers);
    statusLabel.setBounds (layout.status);
    list.setBounds (layout.list);
    emptyState.setBounds (layout.list);
    columns = layout.columns;
    rowHeight = layout.rowHeight;
    list.setRowHeight (juce::jmax (1, rowHeight));
    list.updateContent();
}

} // namespace quor::ui
