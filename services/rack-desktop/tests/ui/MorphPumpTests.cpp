// The morph pump with real timers: positions go in as fast as a drag makes them, and what comes
// out is the first at once, then the latest at each tick, then nothing.

#include "../TestSupport.h"
#include "quor/core/RackController.h"
#include "ui/MorphPump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using quor::ui::MorphPump;
using testsupport::pumpMessagesUntil;

namespace
{
class MorphPumpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pump.apply = [this] (float p) { applied.push_back (p); };
    }

    bool waitUntilIdle()
    {
        return pumpMessagesUntil ([this] { return !pump.isRunning(); });
    }

    MorphPump pump;
    std::vector<float> applied;
};

TEST_F (MorphPumpTest, TenMovesInOneTickApplyTheFirstAtOnceAndTheLastAtTheTick)
{
    EXPECT_FALSE (pump.isRunning());
    for (int i = 1; i <= 10; ++i)
        pump.request ((float) i / 10.0f);
    EXPECT_EQ (applied, std::vector<float>{ 0.1f }) << "only the first, without delay";
    EXPECT_TRUE (pump.isRunning());

    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (applied, (std::vector<float>{ 0.1f, 1.0f })) << "the others collapse into the last";
    EXPECT_FLOAT_EQ (pump.lastAppliedPosition(), 1.0f);

    // Idle again: the next position is applied at once.
    pump.request (0.4f);
    EXPECT_EQ (applied.back(), 0.4f);
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (applied.size(), 3u);
}

TEST_F (MorphPumpTest, NeverAppliesAPositionThatIsNotFinite)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    for (const auto p : bad)
    {
        SCOPED_TRACE (p);
        pump.request (p);
        EXPECT_TRUE (applied.empty());
        EXPECT_FALSE (pump.isRunning()) << "an ignored position starts nothing";
    }

    // While running, a bad position neither replaces the latest good one nor reaches apply.
    pump.request (0.2f);
    pump.request (0.6f);
    for (const auto p : bad)
        pump.request (p);
    EXPECT_FLOAT_EQ (pump.pendingPosition(), 0.6f);
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (applied, (std::vector<float>{ 0.2f, 0.6f }));
    for (const auto p : applied)
        EXPECT_TRUE (std::isfinite (p));
}

TEST_F (MorphPumpTest, AContinuousDragIsLimitedToThirtyApplicationsASecond)
{
    // A position every millisecond for 400 ms: a pump without a limit would apply ~400.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    int step = 0;
    pumpMessagesUntil (
        [&]
        {
            pump.request ((float) (++step % 1000) / 1000.0f);
            return juce::Time::getMillisecondCounterHiRes() - start > 400.0;
        });
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    const auto allowed = 1 + (int) std::ceil (elapsed / (1000.0 / MorphPump::kRateHz)) + 1;
    ASSERT_GT (step, 2 * allowed) << "the drag was not fast enough to tell";
    EXPECT_LE ((int) applied.size(), allowed);
    EXPECT_GE (applied.size(), 2u) << "the pump kept applying while the drag went on";
}

TEST_F (MorphPumpTest, AppliesMorphStepsToARackThroughTheController)
{
    // The main component's apply: SetMorph on the rack controller, model values only here.
    quor::core::Rack rack;
    quor::core::Slot voice;
    voice.kind = quor::core::SlotKind::Voice;
    rack.track (2).voice = voice;
    quor::core::RackController controller (rack, nullptr);
    const quor::core::SlotSelection slot{ quor::core::SlotKind::Voice, 0 };
    controller.snapshots.capture (quor::core::SnapshotSlot::A, { { 2, slot, "p0", 0.0f, false } });
    controller.snapshots.capture (quor::core::SnapshotSlot::B, { { 2, slot, "p0", 1.0f, false } });

    std::vector<float> modelValues;
    pump.apply = [&] (float p)
    {
        controller.apply (quor::core::SetMorph{ p });
        modelValues.push_back (rack.track (2).voice->parameters.at ("p0"));
    };
    pump.request (0.25f);
    pump.request (0.5f);
    pump.request (std::numeric_limits<float>::quiet_NaN());
    pump.request (0.75f);
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (modelValues, (std::vector<float>{ 0.25f, 0.75f }));
    EXPECT_FLOAT_EQ (controller.snapshots.morph(), 0.75f);
}

} // namespace
