// The transport strip in a real window (under Xvfb): the pointer on the tempo keeps the
// snapshot's tempo from replacing it, and a real drag changes the tempo. (The interface test
// main creates the window-manager atoms a bare Xvfb lacks.)

#include "StudioViewFixture.h"

#include "quor/testing/MessagePump.h"

#include "studio/SeqTrackAux.h"
#include "studio/TransportStrip.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kavra::studio
{
class TransportStripWindow : public testing::StudioViewFixture
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs a display (scripts/test-services.sh starts Xvfb)";
        window.setBounds (100, 100, 300, 28);
        window.addAndMakeVisible (strip);
        strip.setBounds (window.getLocalBounds());
        window.addToDesktop (0);
        window.setVisible (true);
        ASSERT_NE (window.getPeer(), nullptr);
    }

    void TearDown() override
    {
        if (window.isOnDesktop())
        {
            pointer ({ 290, 2 }, {});
            window.removeFromDesktop();
        }
    }

    // The pointer at p (window coordinates) with the given buttons held, as the window hears it.
    void pointer (juce::Point<int> p, juce::ModifierKeys buttons)
    {
        window.getPeer()->handleMouseEvent (
            juce::MouseInputSource::InputSourceType::mouse, p.toFloat(), buttons,
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
            juce::Time::currentTimeMillis());
    }

    juce::Point<int> tempoCentre() { return strip.tempoLabel().getBounds().getCentre(); }

    std::vector<double> tempos;
    juce::Component window;
    TransportStrip strip{ bridge, [this] (double bpm) { tempos.push_back (bpm); }, nullptr };
};

TEST_F (TransportStripWindow, PointerOnTheTempoKeepsItFromTheSnapshot)
{
    strip.update (false, 120.0);
    pointer (tempoCentre(), {});
    ASSERT_TRUE (strip.tempoLabel().isMouseOverOrDragging());
    strip.update (true, 90.0);
    EXPECT_EQ (strip.tempoLabel().getText(), "120 BPM");
    EXPECT_EQ (strip.playButton().getButtonText(), "STOP") << "the transport still follows";

    pointer ({ 5, 5 }, {});
    strip.update (true, 90.7);
    EXPECT_EQ (strip.tempoLabel().getText(), "90 BPM");
    EXPECT_EQ (strip.currentTempo(), 90);
}

TEST_F (TransportStripWindow, DragUpFortyPixelsAddsTenBpm)
{
    strip.update (false, 120.0);
    const auto start = tempoCentre();
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    pointer (start, {});
    pointer (start, left);
    for (int dy = 1; dy <= 40; ++dy)
        pointer (start.translated (0, -dy), left);
    pointer (start.translated (0, -40), {});
    EXPECT_EQ (strip.currentTempo(), 130);
    EXPECT_EQ (strip.tempoLabel().getText(), "130 BPM");
    ASSERT_FALSE (tempos.empty());
    EXPECT_EQ (tempos.back(), 130.0);
    EXPECT_EQ (runBlock().tempo, 130.0);
}

// The track aid's poll rides on the refresh of the window its strip is in, and still feeds the
// strip and the hidden workspaces from the newest snapshot.
class TrackAuxWindow : public testing::StudioViewFixture
{
protected:
    void TearDown() override
    {
        if (window.isOnDesktop())
            window.removeFromDesktop();
    }

    // Runs posted messages and timers (the window's refresh among them) until done() holds.
    static ::testing::AssertionResult pumpUntil (const std::string& what,
                                                 const std::function<bool()>& done)
    {
        return quor::testing::waitWhilePumping (what, done);
    }

    juce::Component window;
    SeqTrackAux aux{ bridge, rack, nullptr };
};

TEST_F (TrackAuxWindow, InTheWindowThePollRidesTheRefreshAndFollowsThePlayState)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (scripts/test-services.sh starts Xvfb)";
    EXPECT_FALSE (aux.pollClock().isRidingRefresh()) << "no window yet: the plain timer";
    window.setBounds (100, 100, 300, 28);
    window.addAndMakeVisible (aux.transportStrip());
    aux.transportStrip().setBounds (window.getLocalBounds());
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (aux.pollClock().isRidingRefresh());

    post (quor::event::Play, 0, 0);
    runBlocks (2);
    auto& strip = aux.transportStrip();
    EXPECT_TRUE (pumpUntil ("the play button to read STOP",
                            [&] { return strip.playButton().getButtonText() == "STOP"; }));
    EXPECT_TRUE (aux.lastSnapshot().playing != 0) << "the poll read the newest snapshot";

    window.removeChildComponent (&strip);
    EXPECT_FALSE (aux.pollClock().isRidingRefresh()) << "out of the window: the plain timer";
    post (quor::event::Stop, 0, 0);
    runBlocks (2);
    EXPECT_TRUE (pumpUntil ("the play button to read PLAY",
                            [&] { return strip.playButton().getButtonText() == "PLAY"; }));
}
} // namespace kavra::studio
