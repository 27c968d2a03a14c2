/*
 * Builds and lays out the chain strip. set() empties the parallel vectors blocks, pinnedFlags and
 * labels and refills them through addBlock in the order source, effects, "+ FX", "out". It then
 * derives selectedBlock and lays the row out at once. resized() plans the row, squeezing it when
 * it overflows, then clamps scrolling and places flow blocks inside the Flow child and pinned
 * blocks on the view. It fits each label to its final width and puts the action buttons under the
 * selected block. Chevrons between flow blocks come from Flow::paint, and those around the pinned
 * group come from paint().
 */
#include "ui/ChainView.h"

#include "kavra/rack/host/ShownText.h"
#include "quor/ui/Theme.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quor::ui
{

namespace
{
const juce::Colour kSelectedBlockColour = theme::raisedColour;
const juce::Colour kBlockColour = theme::surfaceColour;

// The source block's label, as the set holds it: the slot's name, and a live input's pair.
std::string sourceLabel (const core::Slot& voice)
{
    // For a live input the pair is appended after a space: a slot "In" with preset "1-2" is
    // labelled "In 1-2".
    auto label = voice.name;
    if (voice.targetType == core::TargetType::AudioInput && !voice.presetName.empty())
        label += " " + voice.presetName;
    return label;
}

// How wide a button's label may be drawn without being squashed: the button less the indents
// that JUCE's button painter keeps on either side of its text.
float labelRoom (juce::TextButton& button)
{
    const auto font = button.getLookAndFeel().getTextButtonFont (button, button.getHeight());
    const int fontIndent = juce::roundToInt (font.getHeight() * 0.6f);
    const int corner = std::min (button.getHeight(), button.getWidth()) / 2;
    // For a 100 by 32 button whose font is 12 high: fontIndent 7, corner 16, indent min(7, 10) =
    // 7, so the room is 86.
    const int indent = std::min (fontIndent, 2 + corner / 2);
    return (float) std::max (0, button.getWidth() - 2 * indent);
}

void styleActionButton (juce::TextButton& button, const char* tooltip, juce::Colour text)
{
    button.setTooltip (tooltip);
    button.setColour (juce::TextButton::textColourOffId, text);
    button.setColour (juce::TextButton::buttonColourId, theme::raisedColour);
}
} // namespace

// Everything resized() works out before it places a single component.
struct ChainView::RowLayout
{
    // The row without the reserve kept below it for the action buttons.
    int rowHeight = 0;
    int blockHeight = 0;
    int blockTop = 0;
    int flowCount = 0;
    // Whether every block fits at its preferred width with full gaps.
    bool fits = true;
    // The gap between flow blocks; squeeze() narrows it to kTightGap.
    int gap = kGap;
    // Width of the Flow child, the visible part of the scrolling blocks.
    int viewport = 0;
    std::vector<double> flowWidths; // scaled, each at least kMinFlowWidth
    std::vector<int> pinnedWidths;
    int pinnedGroupX = 0; // where the pinned group starts when the row overflows
    int contentWidth = 0;
};

ChainView::Flow::Flow (ChainView& o)
    : owner (o)
{
    // Flow takes no mouse events itself, so a wheel over its empty parts reaches ChainView, while
    // its blocks still take clicks.
    setInterceptsMouseClicks (false, true);
}

void ChainView::Flow::paint (juce::Graphics& g)
{
    // Stops one short of the last flow block: the chevron from it to the first pinned block
    // crosses Flow's edge, so ChainView::paint draws it.
    for (int i = 0; i + 1 < owner.firstPinnedBlock; ++i)
    {
        const auto& from = *owner.blocks[(size_t) i];
        const auto& to = *owner.blocks[(size_t) i + 1];
        chevron (g, from.getRight(), to.getX(), getHeight() / 2);
    }
}

ChainView::ChainView()
{
    addAndMakeVisible (flow);

    styleActionButton (moveEarlierButton, "Move this effect earlier in the chain",
                       theme::textMutedColour);
    styleActionButton (moveLaterButton, "Move this effect later in the chain",
                       theme::textMutedColour);
    styleActionButton (removeButton, "Remove the selected block from this track",
                       theme::dangerColour);
    moveEarlierButton.onClick = [this] { tap (onMoveEarlier); };
    moveLaterButton.onClick = [this] { tap (onMoveLater); };
    // Chosen at click time, so the one button removes the source or the effect, whichever the last
    // set() selected.
    removeButton.onClick = [this] { tap (sourceSelected ? onRemoveSourceTap : onRemoveFxTap); };
    for (auto* button : { &moveEarlierButton, &moveLaterButton, &removeButton })
        addChildComponent (button);
}

ChainView::~ChainView() = default;

void ChainView::tap (const std::function<void()>& callback) const
{
    // A copy: the callback may rebuild the strip and replace the member it came from.
    const auto local = callback;
    if (local)
        local();
}

juce::TextButton* ChainView::getBlock (int index) const
{
    // An index out of range, such as selectedBlock -1, gives nullptr.
    return juce::isPositiveAndBelow (index, getNumBlocks()) ? blocks[(size_t) index].get()
                                                            : nullptr;
}

void ChainView::addBlock (const std::string& label, bool selected, bool bypassed, bool muted,
                          bool pinned, std::function<void()> onTap)
{
    auto block = std::make_unique<juce::TextButton>();
    block->setColour (juce::TextButton::buttonColourId,
                      selected && !bypassed ? kSelectedBlockColour : kBlockColour);
    const auto text = bypassed   ? theme::textDimColour
                      : selected ? theme::accentColour
                      : muted    ? theme::textDimColour
                                 : theme::textColour;
    block->setColour (juce::TextButton::textColourOffId, text);
    // A block without a callback is disabled: "out" is built this way.
    block->setEnabled (onTap != nullptr);
    if (onTap)
    {
        // The tap may delete this button (the owner rebuilds the strip): call a copy made on
        // the stack and touch nothing of the button or its lambda afterwards.
        block->onClick = [tapCallback = std::move (onTap)]
        {
            const auto local = tapCallback;
            local();
        };
    }
    // Pinned blocks are children of the view itself, so they stay in place while flow blocks
    // scroll inside Flow's bounds.
    if (pinned)
        addAndMakeVisible (*block);
    else
        flow.addAndMakeVisible (*block);
    labels.push_back (label);
    block->setButtonText (preferredLabel ((int) labels.size() - 1)); // until resized() fits it
    blocks.push_back (std::move (block));
    pinnedFlags.push_back (pinned);
}

void ChainView::set (const core::Track& track)
{
    // Old buttons are destroyed here, possibly during one of their own clicks, which is why each
    // block's click works on a stack copy of its callback.
    blocks.clear();
    pinnedFlags.clear();
    labels.clear();

    addSourceBlock (track);
    addEffectBlocks (track);
    addBlock ("+ FX", false, false, false, true, [this] { tap (onAddFxTap); });
    addBlock ("out", false, false, true, true, nullptr);

    // Any kind other than Voice counts as an effect selection; with fxIndex out of range
    // selectedBlock becomes -1, and the action buttons stay hidden.
    const bool effectSelected = track.selection.kind != core::SlotKind::Voice;
    const int fxIndex = track.selection.fxIndex;
    const int chainLength = static_cast<int> (track.fx.size());
    sourceSelected = track.voice.has_value() && !effectSelected;
    if (sourceSelected)
        selectedBlock = 0;
    else if (effectSelected && juce::isPositiveAndBelow (fxIndex, chainLength))
        selectedBlock = fxIndex + 1;
    else
        selectedBlock = -1;

    moveEarlierButton.setEnabled (effectSelected && fxIndex > 0);
    // For a chain of 3: fxIndex 0 enables only "later", 2 only "earlier", 1 both.
    moveLaterButton.setEnabled (effectSelected && fxIndex < chainLength - 1);

    // lastSelectedBlock starts at -2, so the first set() always asks for a scroll; a rebuild that
    // keeps the selection leaves the user's scroll position alone.
    if (selectedBlock != lastSelectedBlock)
    {
        lastSelectedBlock = selectedBlock;
        scrollToSelection = true;
    }
    // The block count changed, and resized() would otherwise run only when the size changes.
    resized();
    repaint();
}

void ChainView::addSourceBlock (const core::Track& track)
{
    const bool selected = track.selection.kind == core::SlotKind::Voice;
    if (track.voice.has_value())
        addBlock (sourceLabel (*track.voice), selected, false, false, false,
                  [this] { tap (onVoiceTap); });
    else
        addBlock ("+ source", selected, false, false, false, [this] { tap (onAddSourceTap); });
}

void ChainView::addEffectBlocks (const core::Track& track)
{
    const bool effectSelected = track.selection.kind != core::SlotKind::Voice;
    for (int i = 0; i < static_cast<int> (track.fx.size()); ++i)
    {
        const auto& slot = track.fx[(size_t) i];
        const bool selected = effectSelected && track.selection.fxIndex == i;
        std::function<void()> onTap;
        // Tapping the effect already selected reports onSelectedFxTap; any other effect reports
        // onFxTap with its index.
        if (selected)
            onTap = [this] { tap (onSelectedFxTap); };
        else
            onTap = [this, i]
            {
                // onFxTap is read at click time, and the copy outlives a rebuild that the call may
                // trigger.
                const auto local = onFxTap;
                if (local)
                    local (i);
            };
        addBlock (slot.name, selected, slot.bypassed, false, false, std::move (onTap));
    }
}

juce::String ChainView::preferredLabel (int block) const
{
    return kavra::rack::host::shownText (labels[(size_t) block], theme::plain (kLabelFontHeight),
                                         kMaxLabelWidth);
}

int ChainView::preferredWidth (int block) const
{
    const auto width = theme::plain (kLabelFontHeight).getStringWidth (preferredLabel (block));
    // A label under 31 pixels gets a fixed 54; otherwise the label plus 24, so 80 pixels gives
    // 104.
    return width < kNarrowLabel ? kNarrowWidth : width + kLabelPadding;
}

void ChainView::fitLabels()
{
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        auto& block = *blocks[i];
        const auto font = block.getLookAndFeel().getTextButtonFont (block, block.getHeight());
        // A block at its width shows the label as preferredWidth measured it (JUCE's painter
        // squashes the button's slightly larger font into it); a block squeezed below its width
        // squashes its label as far as the painter allows before the label is cut.
        auto room = labelRoom (block);
        if (block.getWidth() < preferredWidth ((int) i))
            room /= juce::Font::getDefaultMinimumHorizontalScaleFactor();
        else
            room = std::max (room, font.getStringWidthFloat (preferredLabel ((int) i)));
        block.setButtonText (kavra::rack::host::shownText (labels[i], font, room));
    }
}

ChainView::RowLayout ChainView::planRow() const
{
    RowLayout row;
    const int n = getNumBlocks();
    const int W = getWidth();
    const int H = getHeight();
    // A height of 54 gives a row of 30 with 24 reserved; 80 gives 56; 40 still gives 30; below 30
    // the row is the whole height.
    row.rowHeight = std::min (H, std::max (H, kMinRowBase) - kRowReserve);
    row.blockHeight = std::max (0, std::min (row.rowHeight, kMaxBlockHeight));
    row.blockTop = (row.rowHeight - row.blockHeight) / 2;

    // The last two blocks ("+ FX", "out") are pinned; the ones before them flow.
    const int pinnedCount = std::min (n, 2);
    row.flowCount = n - pinnedCount;
    std::vector<int> flowPreferred;
    for (int i = 0; i < n; ++i)
        (i < row.flowCount ? flowPreferred : row.pinnedWidths).push_back (preferredWidth (i));

    const int pinnedTotal = std::accumulate (row.pinnedWidths.begin(), row.pinnedWidths.end(), 0) +
                            (pinnedCount == 2 ? kTightGap : 0);
    const double flowTotal = std::accumulate (flowPreferred.begin(), flowPreferred.end(), 0.0);
    const int flowGaps = std::max (0, row.flowCount - 1);
    // For example, pinned widths 54 and 54 (115 with the tight gap) and flow widths 104 and 80
    // need 115 + 19 + 184 + 19 = 337; the row fits when the width is at least that.
    const double needed =
        pinnedTotal + (row.flowCount >= 1 ? kGap : 0) + flowTotal + kGap * flowGaps;

    double scale = 1.0;
    row.fits = needed <= W;
    if (row.fits)
        row.viewport = W;
    else
        scale = squeeze (row, W, pinnedTotal, flowPreferred);

    double sum = 0.0;
    for (const int preferred : flowPreferred)
    {
        // No flow block drops below 46 even after scaling, so the content can outgrow the
        // viewport, and maxScroll covers the excess.
        row.flowWidths.push_back (std::max ((double) kMinFlowWidth, preferred * scale));
        sum += row.flowWidths.back();
    }
    row.contentWidth = juce::roundToInt (sum) + row.gap * flowGaps;
    return row;
}

double ChainView::squeeze (RowLayout& row, int width, int pinnedTotal,
                           const std::vector<int>& flowPreferred)
{
    // The pinned group keeps its widths while it fits and sits at the right end.
    if (pinnedTotal > width && pinnedTotal > 0)
        for (auto& w : row.pinnedWidths)
            w = std::max (1, juce::roundToInt (w * (double) width / pinnedTotal));
    int group = std::accumulate (row.pinnedWidths.begin(), row.pinnedWidths.end(), 0);
    if (row.pinnedWidths.size() == 2)
        group += kTightGap;
    // Clamped so pinnedGroupX is never negative; the group sits flush with the right edge.
    group = std::min (width, group);
    row.pinnedGroupX = width - group;
    const int rest = width - group;
    // kGap is kept before the pinned group for its chevron unless fewer than 20 pixels remain, in
    // which case the flow gets them all.
    row.viewport = rest >= 20 ? rest - kGap : std::max (0, rest);

    // The flow keeps its widths when they fit the viewport, else it shrinks with tight gaps.
    const int flowGaps = std::max (0, (int) flowPreferred.size() - 1);
    double atLeastMinimum = kGap * flowGaps;
    double flowTotal = 0.0;
    for (const int preferred : flowPreferred)
    {
        atLeastMinimum += std::max (kMinFlowWidth, preferred);
        flowTotal += preferred;
    }
    if (row.viewport >= atLeastMinimum)
        return 1.0;
    row.gap = kTightGap;
    if (flowTotal <= 0.0)
        return 1.0;
    // For a viewport of 200 and three blocks totalling 300 with two tight gaps, the scale is (200
    // - 14) / 300 = 0.62; planRow then lifts any width below 46 back to 46.
    return std::clamp ((row.viewport - kTightGap * flowGaps) / flowTotal, 0.0, 1.0);
}

void ChainView::resized()
{
    // Nothing to lay out before the first set().
    if (blocks.empty())
        return;

    const auto row = planRow();
    flow.setBounds (0, row.blockTop, row.viewport, row.blockHeight);
    maxScroll = std::max (0, row.contentWidth - row.viewport);
    // Clamped again because a shorter chain or wider view can lower maxScroll below the current
    // offset.
    scrollOffset = std::clamp (scrollOffset, 0, maxScroll);
    // Must come before placeBlocks, which positions blocks from scrollOffset.
    scrollSelectionIntoView (row);
    placeBlocks (row);
    // After placing, since each label's room depends on its block's final width.
    fitLabels();
    placeActionButtons (row.rowHeight);
}

void ChainView::scrollSelectionIntoView (const RowLayout& row)
{
    const bool wanted = scrollToSelection;
    // The request is used up even when no scroll results, so later resizes do not pull the view
    // back to the selection.
    scrollToSelection = false;
    // Only flow blocks scroll; the pinned ones are always in view.
    if (!wanted || maxScroll <= 0 || !juce::isPositiveAndBelow (selectedBlock, row.flowCount))
        return;

    double left = 0.0;
    for (int i = 0; i < selectedBlock; ++i)
        left += row.flowWidths[(size_t) i] + row.gap;
    const int L = juce::roundToInt (left);
    const int R = juce::roundToInt (left + row.flowWidths[(size_t) selectedBlock]);
    // L and R are in content coordinates. With a viewport of 200 at offset 0, a block from 250 to
    // 354 gives offset min(250, 154) = 154. A block wider than the viewport keeps its left edge in
    // view.
    if (R > scrollOffset + row.viewport)
        scrollOffset = std::min (L, R - row.viewport);
    else if (L < scrollOffset)
        scrollOffset = L;
    scrollOffset = std::clamp (scrollOffset, 0, maxScroll);
}

void ChainView::placeBlocks (const RowLayout& row)
{
    // Flow blocks are in Flow's coordinates and start at minus the offset; Flow's bounds clip
    // those outside it.
    double x = -scrollOffset;
    int flowEnd = 0;
    for (int i = 0; i < row.flowCount; ++i)
    {
        const int left = juce::roundToInt (x);
        const int right = juce::roundToInt (x + row.flowWidths[(size_t) i]);
        // y is 0 because Flow itself already sits at blockTop.
        blocks[(size_t) i]->setBounds (left, 0, right - left, row.blockHeight);
        flowEnd = right;
        x += row.flowWidths[(size_t) i] + row.gap;
    }

    // In a fitting row the pinned blocks follow the last flow block after kGap, or start at 0 when
    // there is none; in an overflowing row they start at pinnedGroupX.
    int pinnedX = row.fits ? (row.flowCount > 0 ? flowEnd + kGap : 0) : row.pinnedGroupX;
    for (size_t p = 0; p < row.pinnedWidths.size(); ++p)
    {
        blocks[(size_t) row.flowCount + p]->setBounds (pinnedX, row.blockTop, row.pinnedWidths[p],
                                                       row.blockHeight);
        pinnedX += row.pinnedWidths[p] + kTightGap;
    }

    firstPinnedBlock = row.flowCount;
    // Where the visible flow ends, for paint's chevron to the pinned group; never past the
    // viewport when blocks are scrolled beyond it.
    flowRightEdge = std::min (row.viewport, flowEnd);
}

void ChainView::placeActionButtons (int rowHeight)
{
    auto* selected = getBlock (selectedBlock);
    // Hidden when nothing is selected or the selected block was squeezed to no size.
    const bool show = selected != nullptr && selected->getWidth() > 0 && selected->getHeight() > 0;
    removeButton.setVisible (show);
    moveEarlierButton.setVisible (show && !sourceSelected);
    moveLaterButton.setVisible (show && !sourceSelected);
    if (!show)
        return;

    // The selected block may lie inside the scrolled Flow or on the view itself, so its bounds are
    // converted to the view's coordinates.
    const auto blockBounds = getLocalArea (selected->getParentComponent(), selected->getBounds());
    const int groupWidth = sourceSelected ? kActionWidth : kActionGroupWide;
    // Centred under the block but kept inside the view: a block centred at 20 with the 98-pixel
    // group gives -29, clamped to 0.
    const int groupX = std::clamp (blockBounds.getCentreX() - groupWidth / 2, 0,
                                   std::max (0, getWidth() - groupWidth));
    if (sourceSelected)
    {
        // The buttons sit at rowHeight, inside the reserve below the blocks.
        removeButton.setBounds (groupX, rowHeight, kActionWidth, kActionHeight);
        return;
    }
    moveEarlierButton.setBounds (groupX, rowHeight, kActionWidth, kActionHeight);
    moveLaterButton.setBounds (groupX + kActionStride, rowHeight, kActionWidth, kActionHeight);
    removeButton.setBounds (groupX + 2 * kActionStride, rowHeight, kActionWidth, kActionHeight);
}

void ChainView::paint (juce::Graphics& g)
{
    const int n = getNumBlocks();
    // firstPinnedBlock equals the count only when there are no blocks at all.
    if (firstPinnedBlock >= n)
        return;
    const auto& firstPinned = *blocks[(size_t) firstPinnedBlock];
    const int centreY = firstPinned.getBounds().getCentreY();
    if (firstPinnedBlock > 0)
        chevron (g, flow.getX() + flowRightEdge, firstPinned.getX(), centreY);
    if (firstPinnedBlock + 1 < n)
        chevron (g, firstPinned.getRight(), blocks[(size_t) firstPinnedBlock + 1]->getX(), centreY);
}

void ChainView::chevron (juce::Graphics& g, int fromX, int toX, int centreY)
{
    // A right-pointing chevron 4 pixels wide and 7 tall, centred between the two edges.
    const float m = (fromX + toX) / 2.0f;
    const float cy = static_cast<float> (centreY);
    juce::Path path;
    path.startNewSubPath (m - 2.5f, cy - 3.5f);
    path.lineTo (m + 1.5f, cy);
    path.lineTo (m - 2.5f, cy + 3.5f);
    g.setColour (theme::textDimColour);
    g.strokePath (path, juce::PathStrokeType (1.4f));
}

void ChainView::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (maxScroll <= 0)
        return;
    // A horizontal wheel wins; otherwise the vertical one scrolls the row sideways.
    const float delta = wheel.deltaX != 0.0f ? wheel.deltaX : wheel.deltaY;
    if (delta == 0.0f)
        return;
    // Each unit of delta moves 120 pixels, so a delta of 0.1 moves 12; a positive delta lowers the
    // offset.
    const int offset = std::clamp (scrollOffset - static_cast<int> (delta * 120.0f), 0, maxScroll);
    if (offset == scrollOffset)
        return;
    scrollOffset = offset;
    // Blocks get their positions from scrollOffset only during layout.
    resized();
    repaint();
}

} // namespace quor::ui
