#pragma once

// The vertical rail at the left edge of the main window: one icon-and-label row per rail entry,
// the top group running down from the top, the bottom group ending just above the bottom edge.
// A press on a row passes the entry's id to onSelect; the owner decides what it means and tells
// the rail which id to highlight. Only selectable entries ever show the highlight.
//
// Rows are 60 high with a pitch of 62. When the rail is too short the two groups overlap and
// the first row in list order under the pointer wins. rowBounds() is the geometry a press
// uses, so a test can press each entry at its place.
//
// Message thread only.

#include "ui/seams/RailModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace quor::ui
{
class ModeRail final : public juce::Component
{
public:
    static constexpr int topMargin = 16;    // the first top row's y
    static constexpr int bottomOffset = 74; // the last bottom row's y is the height less this
    static constexpr int rowPitch = 62;
    static constexpr int rowHeight = 60;

    ModeRail();
    ~ModeRail() override;

    /** Called with the id of the entry under a press. */
    std::function<void (const juce::String& id)> onSelect;

    /** The rail's entries, copied once from the rail model. Repaints. */
    void setEntries (std::vector<kavra::rack::ui::RailEntry> newEntries);
    const std::vector<kavra::rack::ui::RailEntry>& getEntries() const { return entries; }

    /** The id the owner has chosen; a selectable entry with this id shows the pill. Repaints. */
    void setSelectedId (const juce::String& id);
    const juce::String& getSelectedId() const { return selectedId; }

    /** The row of entry index in a rail of the given size: (0, y, width, rowHeight); empty for
        an index outside the list. */
    static juce::Rectangle<int> rowBounds (const std::vector<kavra::rack::ui::RailEntry>& list,
                                           int index, int width, int height);

    /** The index of the first entry whose row holds y, or -1. Only y counts. */
    static int entryIndexAt (const std::vector<kavra::rack::ui::RailEntry>& list, int y,
                             int height);

    /** Draws one glyph into a 24 x 24 box in the graphics context's current colour. */
    static void paintIcon (juce::Graphics& g, kavra::rack::ui::RailIcon icon,
                           juce::Rectangle<float> box);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;

private:
    void paintEntry (juce::Graphics& g, const kavra::rack::ui::RailEntry& entry, int y);

    std::vector<kavra::rack::ui::RailEntry> entries;
    juce::String selectedId;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeRail)
};
} // namespace quor::ui
