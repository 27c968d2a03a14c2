// The morph bar: its geometry and rounding, the pads' tap / hold / recall state machine driven
// through its mouse handlers with real timers, the slider drag, and what its snapshot shows.

#include "../TestSupport.h"
#include "quor/ui/Theme.h"
#include "quor/ui/testing/MouseInput.h"
#include "quor/ui/testing/Snapshot.h"
#include "ui/MorphBar.h"
#include "ui/MorphPump.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using quor::ui::MorphBar;
using quor::ui::MorphPump;
using Side = MorphBar::Side;
using juce::Rectangle;
using testsupport::pumpMessagesUntil;
namespace theme = quor::ui::theme;
namespace snap = quor::ui::testing;

namespace
{

// The expected pad, groove and slider-hit areas for a bar with the given bounds.
struct GeometryCase
{
    const char* name;
    Rectangle<int> bounds;
    Rectangle<int> padA, padB, groove;
    int hitFrom, hitTo; // the slider's hit range [from, to)
};

TEST (MorphBarGeometry, PadsGrooveAndHitRangeFollowTheBounds)
{
    // In the wide case the pads are 60 wide at each end, and the groove runs from 60 + 14 = 74 to
    // 340 - 14 = 326. The hit range equals the groove. At 148 wide, or narrower, the groove's
    // width is held at 0 and the hit range is empty. At 100 wide, pad B starts at 40 and overlaps
    // pad A. Below 60 wide, both pads cover the whole bar. The groove's x stays at 74 even when
    // that lies past the bar.
    const GeometryCase cases[] = {
        { "wide",
          { 0, 0, 400, 40 },
          { 0, 0, 60, 40 },
          { 340, 0, 60, 40 },
          { 74, 0, 252, 40 },
          74,
          326 },
        { "offset",
          { 10, 5, 400, 40 },
          { 10, 5, 60, 40 },
          { 350, 5, 60, 40 },
          { 84, 5, 252, 40 },
          84,
          336 },
        { "just wide enough",
          { 0, 0, 148, 30 },
          { 0, 0, 60, 30 },
          { 88, 0, 60, 30 },
          { 74, 0, 0, 30 },
          74,
          74 },
        { "narrow",
          { 0, 0, 100, 40 },
          { 0, 0, 60, 40 },
          { 40, 0, 60, 40 },
          { 74, 0, 0, 40 },
          74,
          74 },
        { "narrower than a pad",
          { 0, 0, 50, 40 },
          { 0, 0, 50, 40 },
          { 0, 0, 50, 40 },
          { 74, 0, 0, 40 },
          74,
          74 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (MorphBar::padArea (c.bounds, Side::A), c.padA);
        EXPECT_EQ (MorphBar::padArea (c.bounds, Side::B), c.padB);
        EXPECT_EQ (MorphBar::grooveArea (c.bounds), c.groove);
        // The scan runs 5 pixels past the right edge, so points outside the bar must miss the
        // slider as well.
        for (int x = c.bounds.getX(); x < c.bounds.getRight() + 5; ++x)
            EXPECT_EQ (MorphBar::inSliderRange (c.bounds, x), x >= c.hitFrom && x < c.hitTo)
                << "x " << x;
    }
}

TEST (MorphBarGeometry, ThumbPositionRoundsHalvesAwayFromZero)
{
    struct Case
    {
        Rectangle<int> bounds;
        float morph;
        Rectangle<int> thumb;
    };
    // Width 400: travel 218, so 0.25 lands on 54.5 and rounds up to 55.
    // Width 100: max(26, 80) - 108 = -28, so the thumb moves left as the morph grows.
    const Case cases[] = {
        { { 0, 0, 400, 40 }, 0.0f, { 77, 3, 28, 34 } },
        { { 0, 0, 400, 40 }, 0.25f, { 132, 3, 28, 34 } },
        { { 0, 0, 400, 40 }, 0.5f, { 186, 3, 28, 34 } },
        { { 0, 0, 400, 40 }, 1.0f, { 295, 3, 28, 34 } },
        { { 10, 5, 400, 40 }, 1.0f, { 305, 8, 28, 34 } },
        { { 0, 0, 100, 40 }, 1.0f, { 49, 3, 28, 34 } },
        { { 0, 0, 100, 40 }, 0.25f, { 70, 3, 28, 34 } }, // -7 exactly
        { { 0, 0, 100, 4 }, 0.0f, { 77, 3, 28, 0 } },    // never a negative height
    };
    // The thumb is 28 wide and inset 3 top and bottom. It sits at x 77 for morph 0, and at 77 +
    // 218 = 295 for 1.0 on a 400-wide bar. The offset bar moves it by (10, 5). At height 4 the
    // inset leaves -2, which is held at 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bounds.toString() + " at " + juce::String (c.morph));
        EXPECT_EQ (MorphBar::thumbArea (c.bounds, c.morph), c.thumb);
    }
    // A position that lands on -x.5 rounds away from zero too: 100 wide, travel -28.
    EXPECT_EQ (MorphBar::thumbArea ({ 0, 0, 100, 40 }, 0.125f).getX(), 77 - 4); // -3.5 gives -4
}

TEST (MorphBarGeometry, SliderValueCentresTheThumbOnTheMouseAndClamps)
{
    struct Case
    {
        Rectangle<int> bounds;
        int x;
        float value;
    };
    // For the 400-wide bar, 91 is the thumb's centre at 0 (77 + 14) and 309 its centre at 1.0, so
    // 200 gives (200 - 91) / 218 = 0.5. A 182-wide bar has no travel and always gives 0. At 183
    // wide the travel is one pixel, so 91 gives 0 and 92 gives 1.
    const Case cases[] = {
        { { 0, 0, 400, 40 }, 91, 0.0f },  { { 0, 0, 400, 40 }, 200, 0.5f },
        { { 0, 0, 400, 40 }, 309, 1.0f }, { { 0, 0, 400, 40 }, 0, 0.0f },
        { { 0, 0, 400, 40 }, 900, 1.0f }, { { 10, 0, 400, 40 }, 210, 0.5f },
        { { 0, 0, 182, 40 }, 120, 0.0f }, { { 0, 0, 182, 40 }, 181, 0.0f },
        { { 0, 0, 183, 40 }, 92, 1.0f },  { { 0, 0, 183, 40 }, 91, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bounds.toString() + " x " + juce::String (c.x));
        EXPECT_FLOAT_EQ (MorphBar::sliderValueAt (c.bounds, c.x), c.value);
    }
    // Anywhere inside the travel, the thumb's centre follows the mouse.
    const Rectangle<int> wide{ 0, 0, 400, 40 };
    // Every x in the travel must survive the trip to a value and back to a thumb centre.
    for (int x = 91; x <= 309; ++x)
        EXPECT_EQ (MorphBar::thumbArea (wide, MorphBar::sliderValueAt (wide, x)).getCentreX(), x)
            << "x " << x;
}

// A sized bar whose callbacks are recorded as text.
class MorphBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 400 by 40 matches the wide geometry cases, so their numbers apply to this bar.
        bar.setSize (400, 40);
        bar.onCapture = [this] (Side s) { events.push_back (std::string ("capture ") + name (s)); };
        bar.onRecall = [this] (Side s) { events.push_back (std::string ("recall ") + name (s)); };
        // The value goes through std::to_string, so the expected strings must be built the same
        // way.
        bar.onMorph = [this] (float v) { events.push_back ("morph " + std::to_string (v)); };
    }

    static const char* name (Side s) { return s == Side::A ? "A" : "B"; }

    juce::Point<int> padCentre (Side s) const
    {
        return MorphBar::padArea (bar.getLocalBounds(), s).getCentre();
    }

    // The mouse handlers are called directly, without a peer; drag always uses y 20.
    void down (juce::Point<int> p) { bar.mouseDown (quor::ui::testing::mouseAt (bar, p)); }
    void drag (int x) { bar.mouseDrag (quor::ui::testing::mouseAt (bar, { x, 20 })); }
    void up (juce::Point<int> p) { bar.mouseUp (quor::ui::testing::mouseAt (bar, p, false)); }

    MorphBar bar;
    std::vector<std::string> events;
};

struct PadCase
{
    const char* name;
    bool hasA, hasB;
    float morph;
    Side pad;
    // When false, the pad is released before the hold timer can fire.
    bool holdPastTimer; // keep the pad pressed until the hold timer has fired
    std::vector<std::string> events;
    float morphAfter;
    bool flashingAfter; // the pressed pad flashes after the release
};

TEST_F (MorphBarTest, PadsCaptureRecallAndRecaptureAsAStateMachine)
{
    // Tapping an empty pad captures it and flashes it. Tapping a captured pad recalls it: A moves
    // the morph to 0, B moves it to 1. Holding a captured pad past the timer captures it again,
    // and the release then sends nothing.
    const PadCase cases[] = {
        { "tap empty A captures and flashes",
          false,
          false,
          0.4f,
          Side::A,
          false,
          { "capture A" },
          0.4f,
          true },
        { "tap empty B captures and flashes",
          true,
          false,
          0.0f,
          Side::B,
          false,
          { "capture B" },
          0.0f,
          true },
        { "tap captured A recalls", true, true, 0.6f, Side::A, false, { "recall A" }, 0.0f, false },
        { "tap captured B recalls", true, true, 0.3f, Side::B, false, { "recall B" }, 1.0f, false },
        { "hold captured A recaptures, release does nothing",
          true,
          false,
          0.5f,
          Side::A,
          true,
          { "capture A" },
          0.5f,
          true },
        { "hold captured B recaptures",
          true,
          true,
          0.2f,
          Side::B,
          true,
          { "capture B" },
          0.2f,
          true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        events.clear();
        // The same bar serves every case, so its state is reset first.
        bar.setSnapshotState ({ .hasA = c.hasA, .hasB = c.hasB, .morph = c.morph });

        down (padCentre (c.pad));
        const bool captured = c.pad == Side::A ? c.hasA : c.hasB;
        // A press arms the hold timer only on a pad that already holds a capture.
        EXPECT_EQ (bar.isHoldPending(), captured);
        if (c.holdPastTimer)
        {
            // Pumps messages until the real timer fires.
            ASSERT_TRUE (pumpMessagesUntil ([this] { return !bar.isHoldPending(); }));
            EXPECT_TRUE (bar.isFlashing (c.pad)) << "a recapture flashes";
        }
        up (padCentre (c.pad));

        EXPECT_EQ (events, c.events);
        EXPECT_FLOAT_EQ (bar.morphPosition(), c.morphAfter);
        EXPECT_EQ (bar.isFlashing (c.pad), c.flashingAfter);
        EXPECT_FALSE (bar.isHoldPending());

        // A flash ends by itself and fires nothing more.
        ASSERT_TRUE (pumpMessagesUntil ([this, &c] { return !bar.isFlashing (c.pad); }));
        EXPECT_EQ (events, c.events);
    }
}

TEST_F (MorphBarTest, TheSliderReactsOnlyWithBothSidesAndClampsWhileDragging)
{
    const auto middle = juce::Point<int> (200, 20);
    // With fewer than two captured sides, a press, drag and release in the groove send nothing,
    // start no drag and leave the morph at 0.
    for (const auto& [hasA, hasB] : { std::pair{ false, false }, { true, false }, { false, true } })
    {
        bar.setSnapshotState ({ .hasA = hasA, .hasB = hasB, .morph = 0.0f });
        down (middle);
        drag (250);
        up (middle);
        EXPECT_TRUE (events.empty());
        EXPECT_FALSE (bar.isDragging());
        EXPECT_FLOAT_EQ (bar.morphPosition(), 0.0f);
    }

    bar.setSnapshotState ({ .hasA = true, .hasB = true, .morph = 0.0f });
    down ({ 60, 20 }); // on pad A, not the slider
    up ({ 60, 20 });
    // The events are cleared and the state is reset afterwards, so whatever the pad press did is
    // not counted.
    events.clear();
    bar.setSnapshotState ({ .hasA = true, .hasB = true, .morph = 0.0f });

    down (middle);
    EXPECT_TRUE (bar.isDragging());
    drag (2000); // past the right end
    drag (2500); // still clamped: no new position
    drag (200);  // back inside
    drag (-300); // past the left end
    drag (91);   // already 0
    up ({ 91, 20 });
    EXPECT_FALSE (bar.isDragging());
    // The events are: the press at 200 (0.5), the first clamp (1.0), the return to 200 (0.5) and
    // the left clamp (0). The second clamp and the drag to 91 repeat a value, so they send
    // nothing.
    EXPECT_EQ (events, (std::vector<std::string>{
                           "morph " + std::to_string (0.5f), "morph " + std::to_string (1.0f),
                           "morph " + std::to_string (0.5f), "morph " + std::to_string (0.0f) }));
    // After the release, drags are ignored.
    drag (250); // no longer dragging
    EXPECT_EQ (events.size(), 4u);
}

TEST_F (MorphBarTest, SnapshotStateChangesOnlyWhenAValueDiffers)
{
    // A new bar already has no captures and a morph of 0, so the first call changes nothing.
    EXPECT_FALSE (bar.setSnapshotState ({ .hasA = false, .hasB = false, .morph = 0.0f }));
    EXPECT_TRUE (bar.setSnapshotState ({ .hasA = true, .hasB = false, .morph = 0.0f }));
    EXPECT_TRUE (bar.setSnapshotState ({ .hasA = true, .hasB = true, .morph = 0.0f }));
    EXPECT_TRUE (bar.setSnapshotState ({ .hasA = true, .hasB = true, .morph = 0.3f }));
    EXPECT_FALSE (bar.setSnapshotState ({ .hasA = true, .hasB = true, .morph = 0.3f }));
    EXPECT_TRUE (bar.isSliderActive());
    // A NaN morph is refused: the call reports no change and the position stays 0.3.
    EXPECT_FALSE (bar.setSnapshotState (
        { .hasA = true, .hasB = true, .morph = std::numeric_limits<float>::quiet_NaN() }));
    EXPECT_FLOAT_EQ (bar.morphPosition(), 0.3f);
    // The call reports a change because hasB differs, yet the infinite morph is not taken.
    EXPECT_TRUE (bar.setSnapshotState (
        { .hasA = true, .hasB = false, .morph = std::numeric_limits<float>::infinity() }));
    EXPECT_FLOAT_EQ (bar.morphPosition(), 0.3f);
}

TEST_F (MorphBarTest, DraggingDrivesThePumpAtItsRate)
{
    MorphPump pump;
    std::vector<float> applied;
    pump.apply = [&] (float p) { applied.push_back (p); };
    bar.onMorph = [&] (float v) { pump.request (v); };
    bar.setSnapshotState ({ .hasA = true, .hasB = true, .morph = 0.0f });

    // 10 past the thumb's centre at 0, so the first request is 10 / 218.
    down ({ 91 + 10, 20 });
    // Every drag arrives before any timer can run; the pump applies the first request at once and
    // keeps only the latest of the others.
    for (int x = 91 + 20; x < 309; x += 10)
        drag (x);
    drag (309);
    up ({ 309, 20 });
    ASSERT_EQ (applied.size(), 1u) << "only the first position goes through at once";
    EXPECT_FLOAT_EQ (applied.front(), 10.0f / 218.0f);

    // Pumps until the pump's tick has applied 1.0 and stopped.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return !pump.isRunning(); }));
    EXPECT_EQ (applied, (std::vector<float>{ 10.0f / 218.0f, 1.0f }))
        << "the tick applies the latest position, then the pump stops";
}

// Pixels of the bar on the page background.
class MorphBarPixels : public MorphBarTest
{
protected:
    juce::Image render()
    {
        // The bar is drawn over the page background, so the tints blend as they do on screen.
        quor::ui::testing::Backdrop page (bar, theme::backgroundColour);
        page.setSize (400, 40);
        return snap::render (page);
    }

    Rectangle<int> thumb() const
    {
        // The thumb is placed from the bar's current morph, so it tracks each setSnapshotState.
        return MorphBar::thumbArea (bar.getLocalBounds(), bar.morphPosition());
    }
};

TEST_F (MorphBarPixels, TheThumbIsAccentWithItsNumberOnlyWhenActive)
{
    bar.setSnapshotState ({ .hasA = true, .hasB = false, .morph = 0.5f });
    const auto inactive = render();
    // With only A captured, the slider is inactive: no accent on the thumb and at most two colours
    // inside it.
    EXPECT_FALSE (snap::containsColour (inactive, thumb(), theme::accentColour, 12));
    EXPECT_LE (snap::distinctColours (inactive, thumb().reduced (4)), 2) << "no number drawn";

    bar.setSnapshotState ({ .hasA = true, .hasB = true, .morph = 0.5f });
    const auto active = render();
    EXPECT_TRUE (snap::containsColour (active, thumb(), theme::accentColour, 2));
    // Thin anti-aliased digits over the accent: dark, though not quite the text colour itself.
    EXPECT_TRUE (snap::containsColour (active, thumb().reduced (4), theme::railColour, 70))
        << "the number 50 in the dark text colour";
}

TEST_F (MorphBarPixels, CapturedPadsAreTintedAndEmptyPadsOnlyOutlined)
{
    bar.setSnapshotState ({ .hasA = true, .hasB = false, .morph = 0.0f });
    const auto image = render();
    const auto padA = MorphBar::padArea (bar.getLocalBounds(), Side::A);
    const auto padB = MorphBar::padArea (bar.getLocalBounds(), Side::B);
    // The captured pad's fill is the accent tint blended over the page colour.
    const auto tintOnPage = theme::backgroundColour.overlaidWith (theme::accentTintColour);
    EXPECT_TRUE (snap::containsColour (image, padA.reduced (3), tintOnPage, 3));
    EXPECT_TRUE (snap::containsColour (image, padA, theme::accentColour, 12)) << "label A";
    EXPECT_FALSE (snap::containsColour (image, padB, theme::accentColour, 40));
    EXPECT_TRUE (snap::containsColour (image, padB, theme::textDimColour, 12));
    // A pixel 3 below the top of pad B at its centre is plain background.
    EXPECT_EQ (image.getPixelAt (padB.getCentreX(), padB.getY() + 3), theme::backgroundColour)
        << "an empty pad's body is not filled";
}

TEST_F (MorphBarTest, MorphBarScreenshots)
{
    struct Shot
    {
        const char* name;
        bool hasA, hasB;
        float morph;
        bool flashB;
    };
    const Shot shots[] = { { "morph-bar-empty", false, false, 0.0f, false },
                           { "morph-bar-a-captured", true, false, 0.0f, false },
                           { "morph-bar-b-flashing", true, false, 0.0f, true },
                           { "morph-bar-morphing", true, true, 0.37f, false } };
    for (const auto& s : shots)
    {
        MorphBar shown;
        shown.setSize (520, 40);
        shown.setSnapshotState ({ .hasA = s.hasA, .hasB = s.hasB, .morph = s.morph });
        // A press at x 500 lands on pad B of the 520-wide bar while B is empty. No release is sent
        // before the shot is written.
        if (s.flashB)
            shown.mouseDown (quor::ui::testing::mouseAt (shown, { 500, 20 }));
        quor::ui::testing::Backdrop page (shown, theme::backgroundColour);
        page.setSize (520, 40);
        snap::writeScreenshot (page, s.name);
    }
}

} // namespace
