/*
 * The plug-in tab of the browse page, built on BrowserPage. wire connects the load button, three
 * radio kind chips, the wrapper toggle and the vendor box; each control writes into filters and
 * calls applyFilters, which hands filterPlugins' result (indices into allCards) to showFiltered.
 * openLibrary reads the index, refills the vendor box, filters, and lays the page out again. The
 * list packs `columns` cards into each row, so resized must recompute columns and row height
 * before the list re-queries its rows. A tap is mapped through gridCardAt at the same row width
 * that painting used.
 */
#include "ui/browser/PluginBrowser.h"

#include "kavra/rack/host/ShownText.h"
#include "quor/ui/CardPaint.h"
#include "quor/ui/Theme.h"
#include "ui/browser/LibraryAccess.h"

namespace quor::ui
{
namespace
{
// Widths of the count label and vendor box and height of the status line, passed to layoutFrame.
constexpr int countWidth = 150;
constexpr int vendorWidth = 180;
constexpr int statusHeight = 28;
// The columns are the list width divided by this, but never fewer than one.
constexpr int minimumCardWidth = 200;
// Row height is the cell width times this, so each card is slightly taller than it is wide.
constexpr double cardAspect = 1.15;
// Only the three kind chips share this id, which makes JUCE keep just one of them toggled on.
constexpr int kindRadioGroup = 11;

void paintWrapperBadge (juce::Graphics& g, juce::Rectangle<int> imageArea)
{
    // The badge is at most 74 by 18 and sits 6 px in from the top right. jmax stops the size going
    // negative in tiny cells: an image 50 wide gives a badge 38 wide.
    const auto w = juce::jmin (74, juce::jmax (0, imageArea.getWidth() - 12));
    const auto h = juce::jmin (18, juce::jmax (0, imageArea.getHeight() - 12));
    const juce::Rectangle<int> badge{ imageArea.getRight() - 6 - w, imageArea.getY() + 6, w, h };
    g.setColour (theme::wrapperBadgeColour);
    g.fillRoundedRectangle (badge.toFloat(), 4.0f);
    g.setColour (theme::wrapperTextColour);
    g.setFont (juce::Font (10.5f, juce::Font::bold));
    g.drawText ("WRAPPER", badge, juce::Justification::centred, false);
}

// One line of a card: a text from the index, made safe and cut to the line.
void paintLine (juce::Graphics& g, juce::Rectangle<int>& area, int height, const std::string& text,
                juce::Font font, juce::Colour colour)
{
    // The line is clipped to what is left of the area. Because area is a reference, each call
    // moves the next line down.
    const auto line = area.removeFromTop (juce::jmin (height, area.getHeight()));
    g.setColour (colour);
    g.setFont (font);
    g.drawText (kavra::rack::host::shownText (text, font, (float) line.getWidth()), line,
                juce::Justification::topLeft, false);
}

// Three lines of 20, 16 and 15 px: the product in bold, then the vendor, then the preset count
// followed by the plug-in type.
void paintCardText (juce::Graphics& g, juce::Rectangle<int> area,
                    const quor::library::PluginCard& card)
{
    paintLine (g, area, 20, card.product, juce::Font (15.0f, juce::Font::bold),
               theme::browserTextColour);
    paintLine (g, area, 16, card.vendor, juce::Font (12.0f), theme::browserDetailColour);
    paintLine (g, area, 15, std::to_string (card.presetCount) + " presets \xc2\xb7 " + card.type,
               juce::Font (11.5f), theme::textDimColour);
}
} // namespace

// The BrowserPage gets the tab, its three colours and the texts for the empty states.
PluginBrowser::PluginBrowser()
    : BrowserPage (BrowseTabs::pluginsTab,
                   { theme::deepColour, theme::browserDetailColour, theme::browserTextColour },
                   { "plugins", "No plugins yet", "No plugins match these filters",
                     "Adjust or clear your filters to see more plugins." })
{
    // Runs first so every control is set up before the application's library is opened, which
    // happens only when its plug-in index exists.
    wire();
    openApplicationLibraryIfIndexed ("index/plugin-index.json");
}

void PluginBrowser::showOtherTab()
{
    if (onShowPresets)
        onShowPresets();
}

void PluginBrowser::wire()
{
    // Wrapped in CharPointer_UTF8 because the literal holds non-ASCII bytes.
    loadFileButton.setButtonText (juce::CharPointer_UTF8 ("Load .vst3 file\xe2\x80\xa6"));
    loadFileButton.setColour (juce::TextButton::buttonColourId, theme::browserLoadFileColour);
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
        // Toggling happens before onClick runs, so this reads the new state.
        filters.showWrappers = showWrappersButton.getToggleState();
        applyFilters();
    };

    vendorBox.setTextWhenNothingSelected ("All vendors");
    vendorBox.onChange = [this]
    {
        // Gives the value exactly as the index holds it, or empty for item 1, "All vendors".
        filters.vendor = vendorBox.chosenValue();
        applyFilters();
    };

    loadFileButton.setComponentID ("loadFile");
    showWrappersButton.setComponentID ("showWrappers");
    vendorBox.setComponentID ("vendor");
    addParts ({ &loadFileButton, &vendorBox, &allKindButton, &instrumentKindButton, &fxKindButton,
                &showWrappersButton });
}

void PluginBrowser::wireKindChips()
{
    // The "All" chip's empty kind means no kind filter.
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
        // Each lambda keeps its own copy of the kind as a juce::String.
        button->onClick = [this, kind = juce::String (kind)] { setKindFromChip (kind); };
    }
    // Set without notification, so no filtering runs during construction.
    allKindButton.setToggleState (true, juce::dontSendNotification);
}

void PluginBrowser::setKindFromChip (const juce::String& kind)
{
    filters.kind = kind.toStdString();
    applyFilters();
}

void PluginBrowser::openLibrary (const juce::File& root)
{
    // Order matters here: the cards are read first, the vendor choices are rebuilt from them, then
    // the filters run and the layout is redone. The kind and wrapper filters are kept across
    // libraries.
    libraryRoot = root;
    allCards = readPluginCards (root);
    rebuildFilters();
    applyFilters();
    resized();
}

void PluginBrowser::setKindFilter (const juce::String& kind)
{
    // Any non-empty kind locks, including one other than "fx" or "instrument"; no chip then shows
    // as on.
    kindLocked = kind.isNotEmpty();
    filters.kind = kind.toStdString();
    allKindButton.setToggleState (kind.isEmpty(), juce::dontSendNotification);
    instrumentKindButton.setToggleState (kind == "instrument", juce::dontSendNotification);
    fxKindButton.setToggleState (kind == "fx", juce::dontSendNotification);
    // With the chips hidden, layoutFor gives them empty bounds when resized runs next.
    for (auto* chip : { &allKindButton, &instrumentKindButton, &fxKindButton })
        chip->setVisible (!kindLocked);
    resized();
    applyFilters();
}

void PluginBrowser::clearFilters()
{
    // Selecting item 1 without notification, so applyFilters runs only once, at the end.
    vendorBox.setSelectedId (1, juce::dontSendNotification);
    filters.vendor.clear();
    if (!kindLocked)
    {
        filters.kind.clear();
        allKindButton.setToggleState (true, juce::dontSendNotification);
    }
    applyFilters();
}

// The choices follow the order collectVendors gives.
void PluginBrowser::rebuildFilters()
{
    const auto vendors = collectVendors (allCards);
    vendorBox.setValues ("All vendors", { vendors.begin(), vendors.end() });
    // setValues leaves nothing selected, so the vendor filter must be cleared to match the box.
    filters.vendor.clear();
}

void PluginBrowser::applyFilters()
{
    // The full card count is passed along with the filtered indices for the count and status
    // texts.
    showFiltered (filterPlugins (allCards, filters), allCards.size());
}

int PluginBrowser::getNumRows()
{
    if (columns <= 0)
        return 0;
    const auto count = static_cast<int> (shown.size());
    // Ceiling division: 10 cards in 4 columns need 3 rows, and the last row holds 2 cards.
    return (count + columns - 1) / columns;
}

void PluginBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    if (columns <= 0)
        return;
    // Integer division leaves any spare pixels at the right: a width of 830 in 4 columns gives
    // cells of 207 and 2 spare.
    const auto cellWidth = width / columns;
    const auto count = static_cast<int> (shown.size());
    // The count check stops the partly filled last row from reading past shown.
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
    // A negative position means the tap fell on no card, such as a gap in the last row.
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
        kavra::rack::host::shownText (card.product, cardpaint::placeholderLabelFont(),
                                      (float) imageArea.getWidth()),
        fromUtf8 (card.pluginId));
    if (isWrapperPlugin (card.product))
        paintWrapperBadge (g, imageArea);
    paintCardText (g, textArea, card);
}

// Static and free of side effects, so tests can check the layout without a component.
PluginBrowser::Layout PluginBrowser::layoutFor (juce::Rectangle<int> bounds, bool chipsVisible)
{
    Layout layout;
    const auto room = layoutFrame (bounds, { countWidth, vendorWidth, statusHeight }, layout);
    layout.vendor = room.besideCount;
    auto header = room.header;
    header.removeFromLeft (8);
    // The load button takes 150 px of the header, after an 8 px gap.
    layout.loadFile = header.removeFromLeft (150);

    auto chips = room.tools;
    // The wrapper toggle takes the right of the tools row; the chips fill from the left, using
    // 70+6+120+6+70 = 272 px.
    layout.showWrappers = chips.removeFromRight (140);
    if (chipsVisible)
    {
        layout.allKind = chips.removeFromLeft (70);
        chips.removeFromLeft (6);
        layout.instrumentKind = chips.removeFromLeft (120);
        chips.removeFromLeft (6);
        layout.fxKind = chips.removeFromLeft (70);
    }

    const auto width = layout.list.getWidth();
    layout.columns = juce::jmax (1, width / minimumCardWidth);
    // The cell width is an integer before scaling: a width of 830 gives 4 columns, and round(207 ×
    // 1.15) = 238.
    layout.rowHeight = juce::roundToInt (width / layout.columns * cardAspect);
    return layout;
}

void PluginBrowser::resized()
{
    const auto layout = layoutFor (getLocalBounds(), !kindLocked);
    placeFrame (layout);
    loadFileButton.setBounds (layout.loadFile);
    vendorBox.setBounds (layout.vendor);
    allKindButton.setBounds (layout.allKind);
    instrumentKindButton.setBounds (layout.instrumentKind);
    fxKindButton.setBounds (layout.fxKind);
    showWrappersButton.setBounds (layout.showWrappers);
    columns = layout.columns;
    rowHeight = layout.rowHeight;
    // jmax keeps the row height at least 1, because a list zero pixels wide gives a rowHeight of
    // 0.
    list.setRowHeight (juce::jmax (1, rowHeight));
    // Makes the list ask getNumRows again, since the number of columns, and with it the number of
    // rows, may have changed.
    list.updateContent();
}

} // namespace quor::ui
