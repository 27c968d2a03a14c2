#pragma once

#include "quor/core/Track.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quor::ui
{

/*  The selected track's signal chain as a row of tappable blocks: the source (or "+ source"),
    the effects in chain order, then "+ FX" and "out". Source and effect blocks scroll
    sideways when they do not fit; "+ FX" and "out" stay pinned at the right. Under the selected
    block, buttons move the selected effect or remove the selected block.

    The strip holds no model: set() rebuilds it from a track and every tap leaves through a
    callback. A tap's owner usually refreshes the page, which calls set() and deletes the very
    block whose click is running, so a block's click copies its callback and touches nothing
    after calling it.

    Message thread only.
*/
class ChainView final : public juce::Component
{
public:
    // Geometry of the row (the perform page gives the strip a height of 54).
    static constexpr int kRowReserve = 24; // room under the blocks for the action buttons
    static constexpr int kMinRowBase = 54;
    static constexpr int kMaxBlockHeight = 32;
    static constexpr int kNarrowLabel = 31; // labels narrower than this get kNarrowWidth
    static constexpr int kNarrowWidth = 54;
    static constexpr int kLabelPadding = 24;
    static constexpr int kGap = 19;     // between blocks, wide enough for a chevron
    static constexpr int kTightGap = 7; // between pinned blocks, and squeezed flow blocks
    static constexpr int kMinFlowWidth = 46;
    static constexpr int kActionWidth = 30;
    static constexpr int kActionHeight = 22;
    static constexpr int kActionStride = 34;
    static constexpr int kActionGroupWide = 98;
    static constexpr float kLabelFontHeight = 12.5f;
    // The most a block's label takes of the row: a longer name is cut there, so that one long
    // name never squeezes the blocks beside it.
    static constexpr int kMaxLabelWidth = 200;

    ChainView();
    ~ChainView() override;

    std::function<void()> onVoiceTap;
    std::function<void()> onAddSourceTap;
    std::function<void (int index)> onFxTap;
    std::function<void()> onAddFxTap;
    std::function<void()> onSelectedFxTap;
    std::function<void()> onMoveEarlier;
    std::function<void()> onMoveLater;
    std::function<void()> onRemoveFxTap;
    std::function<void()> onRemoveSourceTap;

    // Rebuilds every block from the track; scrolls to a newly selected block on layout.
    void set (const core::Track& track);

    // Appends one block; `onTap` empty makes it a disabled block. The label is a name as the set
    // holds it: the block shows it made safe and cut to the block's width.
    void addBlock (const std::string& label, bool selected, bool bypassed, bool muted, bool pinned,
                   std::function<void()> onTap);

    static void chevron (juce::Graphics& g, int fromX, int toX, int centreY);

    int getNumBlocks() const { return static_cast<int> (blocks.size()); }
    juce::TextButton* getBlock (int index) const;
    juce::TextButton& getMoveEarlierButton() { return moveEarlierButton; }
    juce::TextButton& getMoveLaterButton() { return moveLaterButton; }
    juce::TextButton& getRemoveButton() { return removeButton; }
    juce::Component& getFlow() { return flow; }
    int getScrollOffset() const { return scrollOffset; }
    int getMaxScroll() const { return maxScroll; }
    int getSelectedBlock() const { return selectedBlock; }
    bool isSourceSelected() const { return sourceSelected; }

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    class Flow final : public juce::Component
    {
    public:
        explicit Flow (ChainView& owner);
        void paint (juce::Graphics&) override;

    private:
        ChainView& owner;
    };

    struct RowLayout;
    // A block's label made safe and cut to kMaxLabelWidth, and the block's width for it.
    juce::String preferredLabel (int block) const;
    int preferredWidth (int block) const;
    void fitLabels();
    RowLayout planRow() const;
    // Fits an overflowing row: pinned group right-aligned, flow viewport, flow gap; returns the
    // scale for the flow blocks' preferred widths.
    static double squeeze (RowLayout& row, int width, int pinnedTotal,
                           const std::vector<int>& flowPreferred);
    void placeBlocks (const RowLayout& row);
    void scrollSelectionIntoView (const RowLayout& row);
    void placeActionButtons (int rowHeight);
    void addSourceBlock (const core::Track& track);
    void addEffectBlocks (const core::Track& track);
    void tap (const std::function<void()>& callback) const;

    Flow flow{ *this };
    std::vector<std::unique_ptr<juce::TextButton>> blocks;
    std::vector<bool> pinnedFlags;
    std::vector<std::string> labels; // each block's label as the set holds it
    juce::TextButton moveEarlierButton{ juce::String::fromUTF8 ("\xe2\x80\xb9") };
    juce::TextButton moveLaterButton{ juce::String::fromUTF8 ("\xe2\x80\xba") };
    juce::TextButton removeButton{ juce::String::fromUTF8 ("\xc3\x97") };

    int scrollOffset = 0;
    int maxScroll = 0;
    int lastSelectedBlock = -2;
    bool scrollToSelection = false;
    int selectedBlock = -1; // 0 the source block, i + 1 effect i
    bool sourceSelected = false;
    int firstPinnedBlock = 0;
    int flowRightEdge = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainView)
};

} // namespace quor::ui
