// A tap on the chain strip selects a slot; the owner refreshes, and the refresh rebuilds the
// strip, deleting the block whose click is still running. These tests click every kind of
// block with an owner that rebuilds (or deletes) the strip from inside the callback. The same
// source also builds with AddressSanitizer (rack_desktop_chain_asan_tests), where any access to
// the deleted block or its callback after the tap aborts the test.

#include "quor/ui/testing/MouseInput.h"
#include "ui/ChainView.h"

#include <gtest/gtest.h>

#include <memory>

using quor::core::SlotKind;
using quor::core::Track;
using quor::ui::ChainView;

namespace
{
Track chainOf (int effects, quor::core::SlotSelection selection)
{
    Track track;
    track.voice.emplace().name = "Synth";
    for (int i = 0; i < effects; ++i)
        track.fx.emplace_back().name = "Fx " + std::to_string (i);
    track.selection = selection;
    return track;
}

struct RebuildCase
{
    const char* name;
    int effects;
    quor::core::SlotSelection selection;
    int block; // -1: the remove button, -2: move earlier, -3: move later
};

juce::Button& target (ChainView& chain, int block)
{
    switch (block)
    {
        case -1:
            return chain.getRemoveButton();
        case -2:
            return chain.getMoveEarlierButton();
        case -3:
            return chain.getMoveLaterButton();
        default:
            return *chain.getBlock (block);
    }
}

class ChainRebuild : public ::testing::TestWithParam<RebuildCase>
{
};
} // namespace

// Like the perform page's owner: every tap changes the selection and rebuilds the strip.
TEST_P (ChainRebuild, ATapWhoseOwnerRebuildsTheStripCompletes)
{
    const auto& c = GetParam();
    ChainView chain;
    chain.setSize (700, 54);
    int taps = 0;
    std::function<void()> rebuild = [&]
    {
        ++taps;
        chain.set (chainOf (c.effects + 1, { SlotKind::Fx, c.effects }));
    };
    chain.onVoiceTap = rebuild;
    chain.onAddSourceTap = rebuild;
    chain.onFxTap = [&] (int) { rebuild(); };
    chain.onAddFxTap = rebuild;
    chain.onSelectedFxTap = rebuild;
    chain.onMoveEarlier = rebuild;
    chain.onMoveLater = rebuild;
    chain.onRemoveFxTap = rebuild;
    chain.onRemoveSourceTap = rebuild;
    chain.set (chainOf (c.effects, c.selection));

    quor::ui::testing::click (target (chain, c.block));
    EXPECT_EQ (taps, 1);
    EXPECT_EQ (chain.getNumBlocks(), c.effects + 4);
}

INSTANTIATE_TEST_SUITE_P (
    EveryBlock, ChainRebuild,
    ::testing::Values (RebuildCase{ "source", 2, { SlotKind::Fx, 0 }, 0 },
                       RebuildCase{ "otherEffect", 2, { SlotKind::Fx, 0 }, 2 },
                       RebuildCase{ "selectedEffect", 2, { SlotKind::Fx, 1 }, 2 },
                       RebuildCase{ "addFx", 2, { SlotKind::Fx, 0 }, 3 },
                       RebuildCase{ "removeEffect", 2, { SlotKind::Fx, 1 }, -1 },
                       RebuildCase{ "removeSource", 2, { SlotKind::Voice, 0 }, -1 },
                       RebuildCase{ "moveEarlier", 2, { SlotKind::Fx, 1 }, -2 },
                       RebuildCase{ "moveLater", 2, { SlotKind::Fx, 0 }, -3 }),
    [] (const auto& info) { return std::string (info.param.name); });

// An owner may also drop the whole strip in response to a tap (the page goes away).
TEST (ChainRebuildDelete, ATapWhoseOwnerDeletesTheStripCompletes)
{
    for (const int block : { 0, 1, 3 })
    {
        SCOPED_TRACE (block);
        auto chain = std::make_unique<ChainView>();
        chain->setSize (700, 54);
        int taps = 0;
        auto drop = [&]
        {
            ++taps;
            chain.reset();
        };
        chain->onVoiceTap = drop;
        chain->onFxTap = [&] (int) { drop(); };
        chain->onAddFxTap = drop;
        chain->set (chainOf (2, { SlotKind::Fx, 1 }));
        quor::ui::testing::click (*chain->getBlock (block));
        EXPECT_EQ (taps, 1);
        EXPECT_EQ (chain, nullptr);
    }
}
