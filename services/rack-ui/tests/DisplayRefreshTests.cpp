// The refresh rate given to displays that report none: which displays take it, and a real
// window on such a display (Xvfb reports 0 Hz) refreshing at that rate instead of JUCE's 100 Hz.

#include "quor/ui/DisplayRefresh.h"

#include "quor/testing/MessagePump.h"

#include <gtest/gtest.h>

#include <optional>

namespace quor::ui
{
namespace
{
struct RateCase
{
    std::optional<double> reported;
    double expected;
    int changed;
};

class AssumedRefreshRate : public ::testing::TestWithParam<RateCase>
{
};

TEST_P (AssumedRefreshRate, OnlyDisplaysWithoutARateTakeIt)
{
    const auto c = GetParam();
    juce::Array<juce::Displays::Display> displays;
    juce::Displays::Display display;
    display.verticalFrequencyHz = c.reported;
    displays.add (display);

    EXPECT_EQ (assumeRefreshRate (displays, 60.0), c.changed);
    ASSERT_TRUE (displays[0].verticalFrequencyHz.has_value());
    EXPECT_DOUBLE_EQ (*displays[0].verticalFrequencyHz, c.expected);
}

INSTANTIATE_TEST_SUITE_P (Reported, AssumedRefreshRate,
                          ::testing::Values (RateCase{ std::nullopt, 60.0, 1 },
                                             RateCase{ 0.0, 60.0, 1 }, RateCase{ -1.0, 60.0, 1 },
                                             RateCase{ 75.0, 75.0, 0 }, RateCase{ 144.0, 144.0, 0 },
                                             RateCase{ 30.0, 30.0, 0 }));

TEST (AssumedRefreshRate, EachDisplayOfSeveralIsJudgedAlone)
{
    juce::Array<juce::Displays::Display> displays;
    for (auto rate : { std::optional<double>{}, std::optional<double>{ 50.0 } })
    {
        juce::Displays::Display display;
        display.verticalFrequencyHz = rate;
        displays.add (display);
    }
    EXPECT_EQ (assumeRefreshRate (displays, 60.0), 1);
    EXPECT_DOUBLE_EQ (*displays[0].verticalFrequencyHz, 60.0);
    EXPECT_DOUBLE_EQ (*displays[1].verticalFrequencyHz, 50.0);
}

class RefreshingWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs a display (scripts/test-services.sh starts Xvfb)";
        saved = juce::Desktop::getInstance().getDisplays().displays;
    }

    void TearDown() override
    {
        if (window.isOnDesktop())
            window.removeFromDesktop();
        auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
        displays.displays = saved;
    }

    // Refreshes a window on the primary display gets in one second.
    int refreshesInOneSecond()
    {
        window.setBounds (100, 100, 200, 100);
        window.addToDesktop (0);
        window.setVisible (true);
        int refreshes = 0;
        juce::VBlankAttachment attachment{ &window, [&] { ++refreshes; } };
        quor::testing::pumpMessagesFor (200); // the first refreshes after mapping come in a burst
        refreshes = 0;
        quor::testing::pumpMessagesFor (1000);
        return refreshes;
    }

    juce::Array<juce::Displays::Display> saved;
    juce::Component window;
};

TEST_F (RefreshingWindow, ADisplayWithoutARateRefreshesAtTheAssumedRate)
{
    const auto* primary = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (primary, nullptr);
    if (primary->verticalFrequencyHz.value_or (0.0) > 0.0)
        GTEST_SKIP() << "this display reports its refresh rate";

    EXPECT_GE (assumeRefreshRateWhereUnreported(), 1);
    const int refreshes = refreshesInOneSecond();
    // JUCE's own fallback gives about 100; a loaded machine may only lose refreshes.
    EXPECT_LE (refreshes, 70);
    EXPECT_GE (refreshes, 10) << "the window still refreshes";
}
} // namespace
} // namespace quor::ui
