/*
 * Lays out, paints and hit-tests the set overlay: a title, a row of four action cards, a "SAVED
 * SETS" label with a separator, and a ListBox of saved sets, or an empty-state text when there are
 * none. savedSetsIn scans one folder for entries ending in the set extension. setState stores
 * those entries with the project name, rebuilds the cards, refreshes the list and lays out again.
 * layout computes every rectangle that paint, the list and the hit tests read, so it runs after
 * each rebuild and on every resize. mouseUp sends a card tap to its callback, a row click goes to
 * onOpenSet, and a tap elsewhere cancels.
 */
#include "ui/SetPanel.h"

#include "kavra/rack/host/ShownText.h"
#include "quor/ui/CardPaint.h"
#include "quor/ui/Theme.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

namespace quor::ui
{
namespace
{
// Pixel sizes read by layout() from the top down: margin, title, gap, card row, gap, label, gap,
// and then the list takes the rest.
constexpr int margin = 40;
constexpr int titleHeight = 44;
constexpr int titleGap = 8;
constexpr int actionRowHeight = 118;
constexpr int actionGap = 12;
constexpr int labelGap = 16;
constexpr int labelHeight = 18;
constexpr int listGap = 6;
// These four place the empty-state heading and body inside listArea.
constexpr int emptyHeadingOffset = 26;
constexpr int emptyHeadingHeight = 26;
constexpr int emptyBodyGap = 4;
constexpr int emptyBodyHeight = 22;
// Must stay lowercase, because setNameOf lowercases only the name's bytes before comparing.
constexpr std::string_view setExtension = ".quorrack";

juce::Font nameFont()
{
    return theme::medium (14.0f);
}

juce::String titlePrefix()
{
    // Built with fromUTF8 because the middle dot is not ASCII.
    return juce::String::fromUTF8 ("Set  ·  ");
}

// The folder's name without the set extension, cut off its bytes: a name that is not UTF-8
// has no characters to count, so JUCE's own cut (by characters) leaves part of the extension.
std::optional<std::string> setNameOf (const juce::File& child)
{
    auto name = child.getFileName().toStdString();
    // A name no longer than the extension is rejected, so a kept set name is never empty. For
    // example, ".quorrack" alone is 9 bytes and gives nullopt.
    if (name.size() <= setExtension.size())
        return std::nullopt;
    const auto tail = name.substr (name.size() - setExtension.size());
    // Byte-wise, case-insensitive match. The cast to unsigned char keeps tolower defined for
    // non-ASCII bytes, so "Live.QUORRACK" yields "Live".
    const bool isSet =
        std::equal (tail.begin(), tail.end(), setExtension.begin(),
                    [] (char a, char b) { return std::tolower ((unsigned char) a) == b; });
    if (!isSet)
        return std::nullopt;
    name.resize (name.size() - setExtension.size());
    return name;
}
} // namespace

SetPanel::SetPanel()
    : CardOverlay (0.94f, "tap outside to cancel")
{
    listBox.setModel (this);
    listBox.setRowHeight (rowHeight);
    listBox.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    listBox.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    listBox.getViewport()->setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    // Added hidden; setState shows it only when there are saved sets.
    addChildComponent (listBox);
    // Gives the cards bounds before the first setState.
    rebuildActions();
}

SetPanel::~SetPanel()
{
    // Detaches the model before listBox, a member, is destroyed after this body.
    listBox.setModel (nullptr);
}

std::vector<SetPanel::SavedSet> SetPanel::savedSetsIn (const juce::File& dir)
{
    std::vector<SavedSet> sets;
    if (!dir.isDirectory())
        return sets;
    // Non-recursive scan of both files and folders; setNameOf does the filtering.
    for (const auto& child : dir.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        if (auto name = setNameOf (child))
            sets.push_back ({ std::move (*name), child });
    // Names are decoded from UTF-8 only for comparing. stable_sort keeps scan order for names that
    // compare equal.
    const auto key = [] (const SavedSet& set) { return juce::String::fromUTF8 (set.name.c_str()); };
    std::stable_sort (sets.begin(), sets.end(),
                      [&] (const SavedSet& a, const SavedSet& b)
                      { return key (a).compareIgnoreCase (key (b)) < 0; });
    return sets;
}

void SetPanel::setState (const juce::String& name, std::vector<SavedSet> sets)
{
    projectName = name;
    savedSets = std::move (sets);
    rebuildActions();
    listBox.updateContent();
    // When the list is hidden, paint draws the empty state in its place.
    listBox.setVisible (!savedSets.empty());
    resized();
    repaint();
}

void SetPanel::rebuildActions()
{
    // Card order here sets their left-to-right position. Each action value indexes the callback
    // table in mouseUp.
    actions = {
        { "New set", "empty 16-track rack", "NEW", newAction, {} },
        { juce::String::fromUTF8 ("Load set…"), "open a .quorrack", "LOAD", loadAction, {} },
        { "Save set", "write the current set", "SAVE", saveAction, {} },
        { juce::String::fromUTF8 ("Save set as…"),
          "write a new .quorrack",
          "SAVE AS",
          saveAsAction,
          {} },
    };
    // Clears the hover index, which referred to the previous card list.
    clearHover();
    layout();
}

juce::String SetPanel::titleText() const
{
    return titlePrefix() + (projectName.isEmpty() ? juce::String ("Untitled set")
                                                  : kavra::rack::host::logSafe (projectName));
}

juce::String SetPanel::shownTitle (const juce::Font& font, float width) const
{
    const auto prefix = titlePrefix();
    // The name gets the width left after the prefix: with width 300 and a 60 px prefix, 240 px.
    const auto room = width - font.getStringWidthFloat (prefix);
    return prefix +
           kavra::rack::host::shownText (
               projectName.isEmpty() ? juce::String ("Untitled set") : projectName, font, room);
}

juce::String SetPanel::shownName (int row, int width) const
{
    // Must match paintListBoxItem. At width 400, LOAD takes 64 and the name 308; at width 50, LOAD
    // takes 46 and the name 0.
    const int loadWidth = std::max (std::min (width - 4, loadColumnWidth), 0);
    return kavra::rack::host::shownText (savedSets[(size_t) row].name, nameFont(),
                                         (float) std::max (width - loadWidth - 28, 0));
}

void SetPanel::layout()
{
    auto area = getLocalBounds().reduced (margin);
    titleArea = area.removeFromTop (titleHeight);
    area.removeFromTop (titleGap);
    const auto row = area.removeFromTop (actionRowHeight);
    const int n = (int) actions.size();
    // The cards split the row equally after the gaps: a 1000 px row gives (1000 − 36) / 4 = 241 px
    // each, clamped at 0 when narrow.
    const int width = std::max ((row.getWidth() - actionGap * (n - 1)) / n, 0);
    for (int i = 0; i < n; ++i)
        actions[(size_t) i].bounds = { row.getX() + i * (width + actionGap), row.getY(), width,
                                       row.getHeight() };
    area.removeFromTop (labelGap);
    labelArea = area.removeFromTop (labelHeight);
    // The one-pixel separator is painted at this y, just under the label.
    separator = labelArea.getBottom();
    area.removeFromTop (listGap);
    listArea = area;
    listBox.setBounds (listArea);
}

void SetPanel::resized()
{
    layout();
}

void SetPanel::paint (juce::Graphics& g)
{
    paintBackdrop (g);
    for (int i = 0; i < (int) actions.size(); ++i)
    {
        const auto& action = actions[(size_t) i];
        // The hover index is compared with the card index, and the placeholder colour is derived
        // from the title.
        paintCard (g, action.bounds, getHover() == i,
                   { action.badge, action.title, action.subtitle,
                     cardpaint::placeholderColour (action.title), 13.0f, 10.5f });
    }

    g.setColour (theme::hairlineColour);
    g.fillRect (labelArea.getX(), separator, labelArea.getWidth(), 1);
    g.setColour (theme::textMutedColour);
    g.setFont (theme::plain (11.0f));
    g.drawText ("SAVED SETS", labelArea, juce::Justification::centredLeft);

    if (savedSets.empty())
        paintEmptyState (g);
}

void SetPanel::paintEmptyState (juce::Graphics& g) const
{
    auto area = listArea.withTrimmedTop (emptyHeadingOffset);
    g.setColour (theme::textMutedColour);
    g.setFont (theme::medium (15.0f));
    g.drawText ("No saved sets yet", area.removeFromTop (emptyHeadingHeight),
                juce::Justification::centred);
    area.removeFromTop (emptyBodyGap);
    g.setColour (theme::textDimColour);
    g.setFont (theme::plain (12.5f));
    g.drawText (juce::String::fromUTF8 ("Build a rack, then tap “Save set as…” to keep it here."),
                area.removeFromTop (emptyBodyHeight), juce::Justification::centred);
}

int SetPanel::getNumRows()
{
    return (int) savedSets.size();
}

void SetPanel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    // Rows outside the current list draw nothing.
    if (row < 0 || row >= (int) savedSets.size())
        return;
    const juce::Rectangle<float> frame (2.0f, 3.0f, (float) width - 4.0f, (float) height - 6.0f);
    g.setColour (theme::surfaceColour);
    g.fillRoundedRectangle (frame, 8.0f);
    g.setColour (theme::hairlineColour);
    g.drawRoundedRectangle (frame.reduced (0.5f), 8.0f, 1.0f);

    const int loadWidth = std::max (std::min (width - 4, loadColumnWidth), 0);
    g.setColour (theme::textColour);
    g.setFont (nameFont());
    g.drawText (shownName (row, width), 16, 0, std::max (width - loadWidth - 28, 0), height,
                juce::Justification::centredLeft, false);
    g.setColour (theme::accentLightColour);
    g.setFont (theme::plain (11.0f));
    g.drawText ("LOAD", width - loadWidth, 0, loadWidth, height, juce::Justification::centred);
}

void SetPanel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (row < 0 || row >= (int) savedSets.size() || !onOpenSet)
        return;
    // The file and the callback are copied first, because the callback may call setState and
    // replace savedSets or onOpenSet.
    const auto folder = savedSets[(size_t) row].file; // the callback may reset the list
    const auto callback = onOpenSet;
    callback (folder);
}

int SetPanel::cardAt (juce::Point<int> position) const
{
    return indexOfCardAt (actions, position);
}

void SetPanel::mouseUp (const juce::MouseEvent& event)
{
    const int index = cardAt (event.getPosition());
    if (index >= 0)
    {
        // Indexed by Option::action, so this order must follow newAction through saveAsAction.
        // Each callback is copied before the call.
        const std::function<void()>* callbacks[] = { &onNew, &onLoad, &onSave, &onSaveAs };
        const auto callback = *callbacks[actions[(size_t) index].action];
        if (callback)
            callback();
        return;
    }
    // A tap inside the list area, including the empty-state text, neither opens nor cancels.
    if (listArea.contains (event.getPosition()))
        return;
    if (onCancel)
        onCancel();
}
} // namespace quor::ui
