// The paced poll: the rate it keeps on display refreshes of several rates, and the clock it
// rides on a real window under Xvfb, without one, and when the window goes away.

#include "quor/ui/PacedTimer.h"

#include "quor/testing/MessagePump.h"

#include <gtest/gtest.h>

#include <vector>

namespace quor::ui
{
namespace
{
// One pacing case: the rate at which refreshes arrive and the poll rate the timer is asked to
// keep.
struct PacingCase
{
    double refreshHz;
    int pollHz;
};

class PacedTimerPacing : public ::testing::TestWithParam<PacingCase>
{
};

// Ten seconds of refreshes, each jittered by up to a millisecond either way, as a refresh driven
// by a millisecond timer comes.
TEST_P (PacedTimerPacing, KeepsTheRateOnAnyFasterRefresh)
{
    const auto c = GetParam();
    std::vector<double> ticks;
    double now = 0.0;
    PacedTimer timer{ [&] { ticks.push_back (now); } };
    timer.start (c.pollHz, nullptr);
    // Frame length in milliseconds, e.g. 16.67 at 60 Hz.
    const double frame = 1000.0 / c.refreshHz;
    for (int i = 0; now < 10000.0; ++i)
    {
        // Refreshes start at 1000 ms and run until one passes 10000, about nine seconds. The i % 3
        // term shifts them by -1, 0 or +1 ms in turn.
        now = 1000.0 + i * frame + ((i % 3) - 1) * 1.0;
        timer.refreshArrived (now);
    }
    timer.stop();
    ASSERT_GE (ticks.size(), 2u);
    // Nine seconds at 30 Hz should give 270 ticks, give or take 2.
    EXPECT_NEAR ((double) ticks.size(), c.pollHz * 9.0, 2.0) << "average rate";
    double longest = 0.0;
    for (size_t i = 1; i < ticks.size(); ++i)
        longest = std::max (longest, ticks[i] - ticks[i - 1]);
    // For 30 Hz on a 60 Hz refresh the widest gap allowed is 33.3 + 16.7 + 2 = 52 ms.
    EXPECT_LE (longest, 1000.0 / c.pollHz + frame + 2.0) << "no tick comes a frame late or more";
}

INSTANTIATE_TEST_SUITE_P (RefreshRates, PacedTimerPacing,
                          ::testing::Values (PacingCase{ 60.0, 30 }, PacingCase{ 62.5, 30 },
                                             PacingCase{ 100.0, 30 }, PacingCase{ 144.0, 30 },
                                             PacingCase{ 60.0, 15 }, PacingCase{ 100.0, 15 },
                                             PacingCase{ 100.0, 4 }, PacingCase{ 60.0, 2 },
                                             PacingCase{ 30.0, 30 }));

TEST (PacedTimer, NothingTicksWhenStoppedOrNeverStarted)
{
    int ticks = 0;
    PacedTimer timer{ [&] { ++ticks; } };
    timer.refreshArrived (100.0);
    timer.start (30, nullptr);
    timer.refreshArrived (200.0);
    timer.stop();
    timer.refreshArrived (300.0);
    timer.refreshArrived (400.0);
    // Only the refresh at 200 ms, between start and stop, may tick. That one count also shows the
    // first refresh after start ticks at once.
    EXPECT_EQ (ticks, 1);
    EXPECT_FALSE (timer.isRunning());
}

// The anchor fills the window, but the window is only put on the desktop by showWindow. Until then
// the anchor has no peer.
class PacedTimerWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.setBounds (100, 100, 200, 100);
        window.addAndMakeVisible (anchor);
        anchor.setBounds (window.getLocalBounds());
    }

    void TearDown() override
    {
        timer.stop();
        if (window.isOnDesktop())
            window.removeFromDesktop();
    }

    void showWindow()
    {
        // GTEST_SKIP inside a helper only returns from the helper, so each caller checks IsSkipped
        // itself.
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs a display (scripts/test-services.sh starts Xvfb)";
        window.addToDesktop (0);
        window.setVisible (true);
        ASSERT_NE (anchor.getPeer(), nullptr);
    }

    int ticks = 0;
    juce::Component window, anchor;
    PacedTimer timer{ [this] { ++ticks; } };
};

TEST_F (PacedTimerWindow, WithoutAWindowThePlainTimerTicks)
{
    // The anchor is not on the desktop here. At 30 Hz, 500 ms gives about 15 ticks, hence the
    // bounds of 8 and 17.
    timer.start (30, &anchor);
    EXPECT_FALSE (timer.isRidingRefresh());
    quor::testing::pumpMessagesFor (500);
    EXPECT_GE (ticks, 8);
    EXPECT_LE (ticks, 17);
}

TEST_F (PacedTimerWindow, InAWindowItRidesTheRefreshAtItsRate)
{
    showWindow();
    if (IsSkipped())
        return;
    timer.start (30, &anchor);
    EXPECT_TRUE (timer.isRidingRefresh());
    quor::testing::pumpMessagesFor (1000);
    EXPECT_GE (ticks, 20);
    EXPECT_LE (ticks, 33);
}

TEST_F (PacedTimerWindow, TakenOutOfItsWindowThePlainTimerTakesOverAtOnce)
{
    showWindow();
    if (IsSkipped())
        return;
    timer.start (30, &anchor);
    ASSERT_TRUE (timer.isRidingRefresh());
    // Leaving its parent is reported to the anchor, so the timer is expected to switch before any
    // message is pumped.
    window.removeChildComponent (&anchor);
    EXPECT_FALSE (timer.isRidingRefresh());
    ticks = 0;
    quor::testing::pumpMessagesFor (500);
    EXPECT_GE (ticks, 8);

    window.addAndMakeVisible (anchor);
    EXPECT_TRUE (timer.isRidingRefresh()) << "back in a window, back on the refresh";
}

TEST_F (PacedTimerWindow, AWindowTakenOffTheDesktopSilentlyStillLeavesItTicking)
{
    showWindow();
    if (IsSkipped())
        return;
    timer.start (30, &anchor);
    ASSERT_TRUE (timer.isRidingRefresh());
    window.removeFromDesktop(); // its children hear nothing of it
    // Nothing tells the anchor its window went away, so the test waits 1800 ms before it starts
    // counting.
    quor::testing::pumpMessagesFor (1800);
    ticks = 0;
    quor::testing::pumpMessagesFor (500);
    EXPECT_FALSE (timer.isRidingRefresh());
    EXPECT_GE (ticks, 8);
}

TEST_F (PacedTimerWindow, AnAnchorDeletedFirstLeavesThePlainTimer)
{
    auto doomed = std::make_unique<juce::Component>();
    window.addAndMakeVisible (*doomed);
    showWindow();
    if (IsSkipped())
        return;
    timer.start (30, doomed.get());
    ASSERT_TRUE (timer.isRidingRefresh());
    // The anchor is destroyed while the timer still points at it. The timer must let go of it and
    // fall back to the plain timer.
    doomed.reset();
    EXPECT_FALSE (timer.isRidingRefresh());
    ticks = 0;
    quor::testing::pumpMessagesFor (500);
    EXPECT_GE (ticks, 8);
}
} // namespace
} // namespace quor::ui
