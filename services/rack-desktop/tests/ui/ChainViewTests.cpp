/*
 * Tests for ChainView's block layout, the callback each block or button fires, the colours set by
 * slot state, wheel scrolling, squeezing into a narrow strip, and one screenshot. Each test builds
 * a Track with trackWith, passes it to chain.set, then inspects blocks by index. Index 0 is the
 * source, effects follow, and "+ FX" and "out" come last; those two are pinned at the right. The
 * Chain fixture records every callback in `heard`, so a click can be checked as one joined string.
 * Positions go through inStrip because flow blocks and pinned blocks have different parents.
 */
#include "quor/ui/testing/MouseInput.h"
#include "ui/ChainView.h"

#include "quor/ui/Theme.h"
#include "quor/ui/testing/Snapshot.h"

#include <gtest/gtest.h>

using quor::core::SlotKind;
using quor::core::TargetType;
using quor::core::Track;
using quor::ui::ChainView;
namespace theme = quor::ui::theme;

namespace
{
// Builds a track with an optional "Synth" VST instrument voice and `effects` Fx slots named "Fx
// 0", "Fx 1" and so on. The default selection {} is the source position, so the source starts out
// selected.
Track trackWith (bool voice, int effects, quor::core::SlotSelection selection = {})
{
    Track track;
    if (voice)
    {
        track.voice.emplace();
        track.voice->name = "Synth";
        track.voice->targetType = TargetType::VstInstrument;
    }
    for (int i = 0; i < effects; ++i)
    {
        auto& slot = track.fx.emplace_back();
        slot.kind = SlotKind::Fx;
        slot.name = "Fx " + std::to_string (i);
    }
    track.selection = selection;
    return track;
}

// Selects effect `i`. On a track with a voice, that effect's block index is i + 1.
quor::core::SlotSelection fx (int i)
{
    return { SlotKind::Fx, i };
}

// The view sets each block's colours per state, so the tests read them back from the button's
// colour ids rather than from pixels.
juce::Colour textColour (const juce::TextButton& b)
{
    return b.findColour (juce::TextButton::textColourOffId);
}

juce::Colour fillColour (const juce::TextButton& b)
{
    return b.findColour (juce::TextButton::buttonColourId);
}

// A block's bounds in the strip's own coordinates.
juce::Rectangle<int> inStrip (ChainView& chain, int block)
{
    auto* b = chain.getBlock (block);
    return chain.getLocalArea (b->getParentComponent(), b->getBounds());
}

// The width a flow block is expected to take for a label: its width in the 12.5 plain theme font
// plus 24, or 54 when that width is under 31. For example, w = 30 gives 54 and w = 40 gives 64.
int preferredWidth (const juce::String& label)
{
    const int w = theme::plain (12.5f).getStringWidth (label);
    return w < 31 ? 54 : w + 24;
}

class Chain : public ::testing::Test
{
protected:
    // A 700 by 54 strip, wide enough that short chains fit without scrolling. Every callback
    // appends its own label, so a click that fires no callback leaves `heard` empty.
    void SetUp() override
    {
        chain.setSize (700, 54);
        chain.onVoiceTap = [this] { heard.add ("voice"); };
        chain.onAddSourceTap = [this] { heard.add ("add source"); };
        chain.onFxTap = [this] (int i) { heard.add ("fx " + juce::String (i)); };
        chain.onAddFxTap = [this] { heard.add ("add fx"); };
        chain.onSelectedFxTap = [this] { heard.add ("selected fx"); };
        chain.onMoveEarlier = [this] { heard.add ("earlier"); };
        chain.onMoveLater = [this] { heard.add ("later"); };
        chain.onRemoveFxTap = [this] { heard.add ("remove fx"); };
        chain.onRemoveSourceTap = [this] { heard.add ("remove source"); };
    }

    ChainView chain;
    juce::StringArray heard;
};
} // namespace

TEST_F (Chain, AnEmptyTrackShowsAddSourceAddFxAndOutLeftPackedWithChevronGaps)
{
    chain.set (trackWith (false, 0));
    ASSERT_EQ (chain.getNumBlocks(), 3);
    EXPECT_EQ (chain.getBlock (0)->getButtonText(), "+ source");
    EXPECT_EQ (chain.getBlock (1)->getButtonText(), "+ FX");
    EXPECT_EQ (chain.getBlock (2)->getButtonText(), "out");

    // r = 30, blocks 30 high at the top; 19 between source and "+ FX", 7 between the pinned.
    const auto source = inStrip (chain, 0);
    const auto addFx = inStrip (chain, 1);
    const auto out = inStrip (chain, 2);
    // The first block starts at the strip's origin, and its width follows the same rule as
    // preferredWidth.
    EXPECT_EQ (source, juce::Rectangle<int> (0, 0, preferredWidth ("+ source"), 30));
    EXPECT_EQ (addFx.getX(), source.getRight() + 19);
    EXPECT_EQ (addFx.getWidth(), preferredWidth ("+ FX"));
    EXPECT_EQ (out.getX(), addFx.getRight() + 7);
    EXPECT_FALSE (chain.getBlock (2)->isEnabled()) << "out has no tap";

    // "+ source" is drawn selected while the selection is the source position.
    EXPECT_EQ (textColour (*chain.getBlock (0)), theme::accentColour);
    EXPECT_EQ (fillColour (*chain.getBlock (0)), theme::raisedColour);
    EXPECT_EQ (chain.getSelectedBlock(), -1);
    EXPECT_FALSE (chain.getRemoveButton().isVisible());

    // Chevrons sit in the middle of the gaps.
    const auto image = quor::ui::testing::render (chain);
    // The x midway between the source's right edge and the left edge of "+ FX", where the chevron
    // is drawn in the dim text colour.
    const int gapMiddle = (source.getRight() + addFx.getX()) / 2;
    EXPECT_TRUE (quor::ui::testing::containsColour (image, { gapMiddle - 3, 10, 6, 10 },
                                                    theme::textDimColour, 12));
}

// `block` is the block index that gets clicked, and `expected` is `heard` joined with "|". An
// empty string means no callback fired.
struct TapCase
{
    const char* name;
    bool voice;
    int effects;
    quor::core::SlotSelection selection;
    int block;
    const char* expected;
};

class ChainTaps
    : public Chain
    , public ::testing::WithParamInterface<TapCase>
{
};

TEST_P (ChainTaps, EachBlockCallsItsCallback)
{
    const auto& c = GetParam();
    chain.set (trackWith (c.voice, c.effects, c.selection));
    quor::ui::testing::click (*chain.getBlock (c.block));
    EXPECT_EQ (heard.joinIntoString ("|"), c.expected);
}

// With a voice and 3 effects, block 3 is effect 2, so "otherFx" hears "fx 2". Tapping the already
// selected effect (block 2 for fx (1)) fires onSelectedFxTap instead of onFxTap. "out" is
// disabled, so clicking it is heard as "".
INSTANTIATE_TEST_SUITE_P (Taps, ChainTaps,
                          ::testing::Values (TapCase{ "source", true, 2, {}, 0, "voice" },
                                             TapCase{ "addSource", false, 0, {}, 0, "add source" },
                                             TapCase{ "otherFx", true, 3, fx (0), 3, "fx 2" },
                                             TapCase{ "selectedFx", true, 3, fx (1), 2,
                                                      "selected fx" },
                                             TapCase{ "addFx", true, 1, {}, 2, "add fx" },
                                             TapCase{ "out", true, 1, {}, 3, "" }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (Chain, WithTheSourceSelectedOnlyRemoveShowsCentredUnderItAndRemovesTheSource)
{
    chain.set (trackWith (true, 2));
    EXPECT_TRUE (chain.isSourceSelected());
    EXPECT_TRUE (chain.getRemoveButton().isVisible());
    EXPECT_FALSE (chain.getMoveEarlierButton().isVisible());
    EXPECT_FALSE (chain.getMoveLaterButton().isVisible());
    const auto source = inStrip (chain, 0);
    const auto remove = chain.getRemoveButton().getBounds();
    // The remove button is 30 by 22 and sits at y 30, directly under the 30 high blocks. It is
    // centred on the source but clamped at the left edge. For example, a source centred at x 27
    // puts it at x 12.
    EXPECT_EQ (remove.getY(), 30);
    EXPECT_EQ (remove.getWidth(), 30);
    EXPECT_EQ (remove.getHeight(), 22);
    EXPECT_EQ (remove.getX(), std::max (0, source.getCentreX() - 15));

    quor::ui::testing::click (chain.getRemoveButton());
    EXPECT_EQ (heard.joinIntoString ("|"), "remove source");
}

// `selected` is the selected effect's index among three effects. `earlier` and `later` are whether
// each move button should be enabled.
struct MoveCase
{
    int selected;
    bool earlier;
    bool later;
};

class ChainMoves
    : public Chain
    , public ::testing::WithParamInterface<MoveCase>
{
};

TEST_P (ChainMoves, MoveButtonsFollowThePositionOfTheSelectedEffect)
{
    const auto& c = GetParam();
    chain.set (trackWith (true, 3, fx (c.selected)));
    EXPECT_TRUE (chain.getMoveEarlierButton().isVisible());
    EXPECT_EQ (chain.getMoveEarlierButton().isEnabled(), c.earlier);
    EXPECT_EQ (chain.getMoveLaterButton().isEnabled(), c.later);

    // The group of three is centred under the selected block.
    const auto block = inStrip (chain, c.selected + 1);
    // The three buttons are 34 apart, starting 49 left of the block's centre. So earlier sits at
    // centre - 49, later at centre - 15, and the 30 wide remove button at centre + 19, ending at
    // centre + 49.
    EXPECT_EQ (chain.getMoveEarlierButton().getX(), block.getCentreX() - 49);
    EXPECT_EQ (chain.getMoveLaterButton().getX(), block.getCentreX() - 49 + 34);
    EXPECT_EQ (chain.getRemoveButton().getX(), block.getCentreX() - 49 + 68);

    quor::ui::testing::click (chain.getRemoveButton());
    EXPECT_EQ (heard.joinIntoString ("|"), "remove fx");
}

// The first effect cannot move earlier and the last cannot move later; the middle one can do both.
INSTANTIATE_TEST_SUITE_P (Moves, ChainMoves,
                          ::testing::Values (MoveCase{ 0, false, true }, MoveCase{ 1, true, true },
                                             MoveCase{ 2, true, false }));

TEST_F (Chain, MoveButtonsCallTheirCallbacks)
{
    chain.set (trackWith (true, 3, fx (1)));
    quor::ui::testing::click (chain.getMoveEarlierButton());
    quor::ui::testing::click (chain.getMoveLaterButton());
    EXPECT_EQ (heard.joinIntoString ("|"), "earlier|later");
}

TEST_F (Chain, ALongChainScrollsJustFarEnoughToShowTheSelectedLastEffectOncePerSelection)
{
    // At 600 wide, twelve effects overflow, so the flow needs scrolling.
    chain.setSize (600, 54);
    chain.set (trackWith (true, 12, fx (11)));
    ASSERT_GT (chain.getMaxScroll(), 0);

    const auto flowWidth = chain.getFlow().getWidth();
    // getBounds here is relative to the flow viewport, which is the block's parent. A right edge
    // equal to the flow width therefore means the block ends exactly at the viewport's edge.
    const auto last = chain.getBlock (12)->getBounds(); // in the flow
    EXPECT_EQ (last.getRight(), flowWidth) << "its right edge meets the viewport's";
    EXPECT_EQ (chain.getScrollOffset(), chain.getMaxScroll());

    // Pinned blocks stay right-aligned and untouched by scrolling.
    const auto out = inStrip (chain, 14);
    EXPECT_EQ (out.getRight(), 600);

    // The same selection again does not pull the view back after the user scrolled away.
    quor::ui::testing::wheel (chain, 0.0f, 1.0f);
    const int scrolled = chain.getScrollOffset();
    EXPECT_LT (scrolled, chain.getMaxScroll());
    chain.set (trackWith (true, 12, fx (11)));
    EXPECT_EQ (chain.getScrollOffset(), scrolled);

    // Selecting the first effect scrolls back to it.
    chain.set (trackWith (true, 12, fx (0)));
    // Block 1, the first effect, must land within the visible flow range after its selection
    // changes.
    EXPECT_LE (chain.getBlock (1)->getX(), 0 + chain.getFlow().getWidth());
    EXPECT_GE (chain.getBlock (1)->getX(), 0);
}

TEST_F (Chain, TheWheelMovesOnlyAnOverflowingChainAndNeverPastItsEnds)
{
    chain.set (trackWith (true, 2));
    // With max scroll 0, wheel input of any direction leaves the offset at 0.
    quor::ui::testing::wheel (chain, -1.0f, 0.0f);
    EXPECT_EQ (chain.getScrollOffset(), 0) << "a chain that fits does not scroll";
    EXPECT_EQ (chain.getMaxScroll(), 0);

    chain.setSize (600, 54);
    chain.set (trackWith (true, 12));
    ASSERT_GT (chain.getMaxScroll(), 0);
    // The deltas mix small, large, diagonal and purely horizontal moves in both directions. After
    // each one the offset must stay between 0 and the maximum.
    for (const auto& [dx, dy] :
         { std::pair (0.0f, -1.0f), std::pair (0.0f, -50.0f), std::pair (2.0f, -9.0f),
           std::pair (0.0f, 50.0f), std::pair (-0.3f, 0.0f) })
    {
        quor::ui::testing::wheel (chain, dx, dy);
        EXPECT_GE (chain.getScrollOffset(), 0);
        EXPECT_LE (chain.getScrollOffset(), chain.getMaxScroll());
    }
    // A large wheel move pins the offset at the maximum, giving the next step a known starting
    // point.
    quor::ui::testing::wheel (chain, 0.0f, -50.0f);
    EXPECT_EQ (chain.getScrollOffset(), chain.getMaxScroll());
    quor::ui::testing::wheel (chain, 0.0f, 0.1f); // trunc (12) pixels back
    EXPECT_EQ (chain.getScrollOffset(), chain.getMaxScroll() - 12);
}

TEST_F (Chain, ASqueezedChainShrinksItsFlowBlocksButNotBelowTheMinimum)
{
    chain.setSize (300, 54);
    chain.set (trackWith (true, 6));
    // At 300 wide, the source and all six effects shrink but stay at least 46 wide.
    for (int i = 0; i < 7; ++i)
        EXPECT_GE (chain.getBlock (i)->getWidth(), 46) << i;
    // Squeezed flow blocks sit 7 apart.
    EXPECT_EQ (chain.getBlock (2)->getX() - chain.getBlock (1)->getRight(), 7);

    // Narrower than the pinned pair: "+ FX" and "out" shrink to fit, the flow has no room.
    chain.setSize (100, 54);
    chain.set (trackWith (true, 2));
    const auto addFx = inStrip (chain, 3);
    const auto out = inStrip (chain, 4);
    // When the strip is too narrow for both pinned blocks at full width, "+ FX" starts at x 0.
    // Both pinned blocks are 47 wide, 7 apart, and the flow gets zero width.
    EXPECT_EQ (addFx.getWidth(), 47);
    EXPECT_EQ (out.getWidth(), 47);
    EXPECT_EQ (out.getX(), addFx.getRight() + 7);
    EXPECT_EQ (addFx.getX(), 0);
    EXPECT_EQ (chain.getFlow().getWidth(), 0);
    EXPECT_GE (chain.getMaxScroll(), 0);
}

TEST_F (Chain, BypassedAndSelectedEffectsAreColouredByTheirState)
{
    auto track = trackWith (true, 3, fx (1));
    track.fx[1].bypassed = true;
    track.fx[2].bypassed = true;
    chain.set (track);

    struct Expect
    {
        int block;
        juce::Colour fill;
        juce::Colour text;
    };
    // Block 2 is both selected and bypassed, yet it shows the dim text, so bypass wins over
    // selection. Block 5 is "out", which is also drawn dim.
    for (const auto& e : { Expect{ 1, theme::surfaceColour, theme::textColour },
                           Expect{ 2, theme::surfaceColour, theme::textDimColour },
                           Expect{ 3, theme::surfaceColour, theme::textDimColour },
                           Expect{ 5, theme::surfaceColour, theme::textDimColour } })
    {
        SCOPED_TRACE (e.block);
        EXPECT_EQ (fillColour (*chain.getBlock (e.block)), e.fill);
        EXPECT_EQ (textColour (*chain.getBlock (e.block)), e.text);
    }

    // The same selection without bypass draws the selected effect raised, with accent text.
    chain.set (trackWith (true, 3, fx (1)));
    EXPECT_EQ (fillColour (*chain.getBlock (2)), theme::raisedColour);
    EXPECT_EQ (textColour (*chain.getBlock (2)), theme::accentColour);
}

TEST_F (Chain, ALiveInputSourceShowsItsPairLabel)
{
    Track track;
    auto& voice = track.voice.emplace();
    voice.name = "Input";
    voice.targetType = TargetType::AudioInput;
    voice.presetName = "1/2";
    chain.set (track);
    // An audio input source shows its name followed by its preset name, here the channel pair.
    EXPECT_EQ (chain.getBlock (0)->getButtonText(), "Input 1/2");

    voice.targetType = TargetType::VstInstrument;
    chain.set (track);
    // The same voice as a VST instrument shows only its name, even though it keeps a preset name.
    EXPECT_EQ (chain.getBlock (0)->getButtonText(), "Input");
}

TEST (ChainViewScreenshots, ALongChainScrolledToItsLastEffect)
{
    ChainView chain;
    // The backdrop paints the panel colour behind the strip, so the screenshot matches what the
    // strip looks like on the page.
    quor::ui::testing::Backdrop backdrop (chain, theme::panelColour);
    backdrop.setSize (600, 54);
    chain.setBounds (backdrop.getLocalBounds());
    chain.set (trackWith (true, 12, fx (11)));
    quor::ui::testing::writeScreenshot (backdrop, "chain-strip-long-scrolled");
}
