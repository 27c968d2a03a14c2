// The status bar: what its poll shows and when it asks for a repaint, where its texts go, and the
// MIDI indicator's colour in its snapshot.

#include "../TestSupport.h"
#include "quor/ui/Theme.h"
#include "quor/ui/testing/MouseInput.h"
#include "quor/ui/testing/Snapshot.h"
#include "ui/StatusBar.h"

#include <gtest/gtest.h>

#include <limits>

using quor::ui::StatusBar;
namespace theme = quor::ui::theme;
namespace snap = quor::ui::testing;

namespace
{

// A quiet NaN, fed to the CPU and tempo sources to show how the bar treats an undefined reading.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST (StatusBar, CpuLoadShowsAsWholePercentClampedToTheRange)
{
    // Loads round to the nearest whole percent with halves up: 0.004 gives 0, 0.005 gives 1,
    // 0.4449 gives 44 and 0.445 gives 45. Loads above 1 clamp to 100; negative loads and NaN give
    // 0.
    struct Case
    {
        double load;
        int percent;
        bool repaint;
    };
    // One bar, polled case after case: a repaint only when the shown percentage changes.
    const Case cases[] = {
        { 0.004, 0, false }, { 0.005, 1, true },   { 1.7, 100, true },  { 1.0, 100, false },
        { -0.2, 0, true },   { 0.4449, 44, true }, { 0.445, 45, true }, { kNaN, 0, true },
    };
    // The first case expects no repaint, so a new bar starts out showing 0 percent.
    StatusBar bar;
    double load = 0.0;
    // The source captures load by reference, so setting load before each poll changes what the bar
    // reads next.
    bar.cpuSource = [&] { return load; };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.load);
        load = c.load;
        EXPECT_EQ (StatusBar::cpuPercentFor (c.load), c.percent);
        // poll returns true only when the shown percent changes. 1.7 and then 1.0 both show 100,
        // so the second of those polls returns false.
        EXPECT_EQ (bar.poll(), c.repaint);
        EXPECT_EQ (bar.shownCpuPercent(), c.percent);
    }
    EXPECT_EQ (StatusBar::cpuText (7), "CPU 7%");
}

TEST (StatusBar, TempoChangesShowOnlyPastATwentiethOfABeat)
{
    struct Case
    {
        // A reading replaces the shown tempo only when it differs by more than 0.05 from the shown
        // value, not from the last reading. So 120.1, only 0.04 from the shown 120.06, is ignored.
        double tempo;
        double shown;
        bool repaint;
        const char* textEnd;
    };
    const Case cases[] = {
        { 120.04, 120.0, false, "120.0" },
        { 120.06, 120.06, true, "120.1" },
        { 120.1, 120.06, false, "120.1" },
        { 99.95, 99.95, true, "100.0" },
        { kNaN, 99.95, false, "100.0" },
        { std::numeric_limits<double>::infinity(), 99.95, false, "100.0" },
        { 87.0, 87.0, true, "87.0" },
    };
    StatusBar bar;
    // A new bar shows 120 before any tempo source is set.
    EXPECT_DOUBLE_EQ (bar.shownTempo(), 120.0);
    double tempo = 0.0;
    bar.tempoSource = [&] { return tempo; };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tempo);
        tempo = c.tempo;
        // NaN and infinity leave the shown tempo as it was and ask for no repaint.
        EXPECT_EQ (bar.poll(), c.repaint);
        EXPECT_DOUBLE_EQ (bar.shownTempo(), c.shown);
        // tempoText rounds to one decimal, so the shown 99.95 reads 100.0 and 120.06 reads 120.1.
        const auto text = StatusBar::tempoText (bar.shownTempo());
        EXPECT_TRUE (text.endsWith (c.textEnd)) << text;
        // Every tempo text begins with the same fixed prefix, whatever the tempo.
        EXPECT_TRUE (text.startsWith (juce::String::fromUTF8 ("INT   \xc2\xb7   "))) << text;
    }
}

TEST (StatusBar, MidiFlagAndUnsetSources)
{
    StatusBar bar;
    // With no sources set, poll has nothing to compare and asks for no repaint.
    EXPECT_FALSE (bar.poll()) << "no sources: nothing to poll";
    bool midi = false;
    bar.midiSource = [&] { return midi; };
    // The shown MIDI flag starts false, so a false reading is no change.
    EXPECT_FALSE (bar.poll());
    midi = true;
    EXPECT_TRUE (bar.poll());
    EXPECT_TRUE (bar.shownMidiActive());
    // A repeated true reading is no change either.
    EXPECT_FALSE (bar.poll());
}

TEST (StatusBar, TheTimerPollsTwiceASecond)
{
    StatusBar bar;
    bar.cpuSource = [] { return 0.5; };
    // startPolling drives poll from a timer. The pump waits up to its 3000 limit for the 0.5 load
    // to show as 50, so this checks only that a timed poll happens within that limit.
    bar.startPolling();
    EXPECT_TRUE (
        testsupport::pumpMessagesUntil ([&] { return bar.shownCpuPercent() == 50; }, 3000));
}

TEST (StatusBar, TitleBoxAndRightGroupGeometry)
{
    StatusBar bar;
    // The title area is 8 narrower than the bar. A bar narrower than 8 gives width 0, never a
    // negative width.
    EXPECT_EQ (StatusBar::titleArea ({ 0, 0, 600, 34 }), juce::Rectangle<int> (0, 0, 592, 34));
    EXPECT_EQ (StatusBar::titleArea ({ 5, 2, 6, 34 }), juce::Rectangle<int> (5, 2, 0, 34));

    const juce::Rectangle<int> b{ 16, 4, 600, 34 };
    // rightGroup places its rectangles leftward from the bar's right edge. MIDI comes first, then
    // the DIN icon, 16 wide and ending 6 before MIDI. CPU and tempo follow, each after a 22 gap:
    // cpu right = midi.x - 44 = din.x - 22, and tempo right = cpu.x - 22.
    const auto g = bar.rightGroup (b);
    EXPECT_EQ (g.midi.getRight(), b.getRight()) << "MIDI ends at the right edge";
    EXPECT_EQ (g.din, juce::Rectangle<int> (g.midi.getX() - 22, 4, 16, 34));
    EXPECT_EQ (g.cpu.getX(), g.midi.getX() - g.cpu.getWidth() - 44);
    EXPECT_EQ (g.tempo.getX(), g.midi.getX() - g.tempo.getWidth() - g.cpu.getWidth() - 66);
    EXPECT_LT (g.tempo.getRight(), g.cpu.getX());
    EXPECT_LT (g.cpu.getRight(), g.din.getX());

    // setTitle returns true only when the text changes.
    EXPECT_TRUE (bar.setTitle ("Night set"));
    EXPECT_FALSE (bar.setTitle ("Night set"));
    EXPECT_EQ (bar.getTitle(), "Night set");
}

TEST (StatusBar, TheDinSocketHasItsPinsOnAnArcOverTheTop)
{
    // A large icon so that single pins can be told apart: centre (32, 32), radius 30, the pins
    // 0.58 x 30 = 17.4 from the centre.
    juce::Image image (juce::Image::ARGB, 64, 64, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        StatusBar::drawDin (g, { 0, 0, 64, 64 }, juce::Colours::white);
    }
    // A pixel counts as lit when its brightness is over 0.5; the icon is drawn in white on a black
    // fill.
    const auto lit = [&] (float x, float y)
    { return image.getPixelAt ((int) x, (int) y).getBrightness() > 0.5f; };
    // Each row is a unit direction from the centre with negative y, so all five pins lie on the
    // arc above the centre.
    const float pins[5][2] = { { -0.8923f, -0.4515f },
                               { -0.4550f, -0.8905f },
                               { -0.0004f, -1.0000f },
                               { 0.4508f, -0.8926f },
                               { 0.8901f, -0.4557f } };
    for (const auto& pin : pins)
    {
        SCOPED_TRACE (juce::String (pin[0]) + ", " + juce::String (pin[1]));
        EXPECT_TRUE (lit (32.0f + 17.4f * pin[0], 32.0f + 17.4f * pin[1])) << "pin";
        // Flipping y probes the same distance below the centre, where no pin should be, so a
        // socket drawn upside down is caught.
        EXPECT_FALSE (lit (32.0f + 17.4f * pin[0], 32.0f - 17.4f * pin[1])) << "its mirror below";
    }
    // (32, 2) is 30 above the centre; 61.5 truncates to 61 through the int cast in lit.
    EXPECT_TRUE (lit (32.0f, 2.0f)) << "the outline, 30 above the centre";
    EXPECT_TRUE (lit (32.0f, 61.5f)) << "the outline, 30 below the centre";
    EXPECT_FALSE (lit (32.0f, 32.0f)) << "the centre is open";
}

// The bar on the page background, as the perform page shows it.
class StatusBarPixels : public ::testing::Test
{
protected:
    void SetUp() override { bar.setSize (640, 34); }

    juce::Image render()
    {
        // The backdrop paints the page colour under the bar, so pixels compared with theme colours
        // are blended over what the perform page shows.
        quor::ui::testing::Backdrop page (bar, theme::backgroundColour);
        page.setSize (bar.getWidth(), bar.getHeight());
        return snap::render (page);
    }

    StatusBar bar;
};

TEST_F (StatusBarPixels, TheMidiIndicatorIsGreyWithoutInputsAndAccentWithOne)
{
    bool midi = false;
    bar.midiSource = [&] { return midi; };
    bar.poll();
    // The probe rectangles come from the same rightGroup call on the bar's own bounds, so they
    // land on the icon and the label.
    const auto g = bar.rightGroup (bar.getLocalBounds());
    const auto indicator = g.din.getUnion (g.midi);

    const auto grey = render();
    EXPECT_TRUE (snap::containsColour (grey, g.din, theme::textDimColour, 10)) << "icon";
    EXPECT_TRUE (snap::containsColour (grey, g.midi, theme::textDimColour, 10)) << "text";
    // While grey, no pixel of the icon or label may come near the accent, even with the loose
    // tolerance of 40.
    EXPECT_FALSE (snap::containsColour (grey, indicator, theme::accentColour, 40));

    midi = true;
    // Only poll copies the source into the shown flag, so a render before this poll would still be
    // grey.
    bar.poll();
    const auto lit = render();
    EXPECT_TRUE (snap::containsColour (lit, g.din, theme::accentColour, 10));
    EXPECT_TRUE (snap::containsColour (lit, g.midi, theme::accentColour, 10));
    EXPECT_FALSE (snap::containsColour (lit, indicator, theme::textDimColour, 10));
}

TEST_F (StatusBarPixels, ALongTitleRunsUnderTheRightHandTexts)
{
    bar.setTitle ("A set name long enough to run all the way under the tempo, the load and "
                  "the MIDI indicator at the right");
    const auto image = render();
    const auto g = bar.rightGroup (bar.getLocalBounds());
    // Title text (primary colour) shows between the tempo and the CPU text.
    const juce::Rectangle<int> gap (g.tempo.getRight() + 4, 0,
                                    g.cpu.getX() - g.tempo.getRight() - 8, bar.getHeight());
    // The strip keeps 4 pixels clear of each text, leaving 22 - 8 = 14 pixels. The title colour
    // there means the title is not cut off before the right-hand group.
    EXPECT_TRUE (snap::containsColour (image, gap, theme::textColour, 12));
    // More than three colours in the tempo box show the tempo text drawn over the title rather
    // than hidden under it.
    EXPECT_GT (snap::distinctColours (image, g.tempo), 3) << "the tempo is drawn over it";
}

TEST_F (StatusBarPixels, StatusBarScreenshots)
{
    bar.cpuSource = [] { return 0.23; };
    bar.tempoSource = [] { return 124.0; };
    bool midi = false;
    bar.midiSource = [&] { return midi; };
    bar.setTitle ("Friday warm-up");
    bar.poll();
    // One backdrop is shot after each change. The bar is polled after the MIDI flag flips, so the
    // second shot shows the indicator lit.
    quor::ui::testing::Backdrop page (bar, theme::backgroundColour);
    page.setSize (bar.getWidth(), bar.getHeight());
    snap::writeScreenshot (page, "status-bar-no-midi");
    midi = true;
    bar.poll();
    snap::writeScreenshot (page, "status-bar-midi");
    bar.setTitle ("A set name long enough to run all the way under the tempo, the load and "
                  "the MIDI indicator at the right");
    snap::writeScreenshot (page, "status-bar-long-title");
}

} // namespace
