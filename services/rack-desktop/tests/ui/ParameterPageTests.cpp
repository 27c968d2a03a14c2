/*
 * Tests ParameterPage as built from descriptors and a value map: the text each label shows, where
 * each knob starts, and when onParameterChanged speaks or stays silent. The static helpers cellFor
 * and rangeFor are checked on their own, then the live page is checked against them. Values pushed
 * with setValues are shown but never reported, pass over the knob being dragged, and drop
 * non-finite numbers.
 */
#include "quor/ui/testing/MouseInput.h"
#include "ui/ParameterPage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using quor::core::ParameterDescriptor;
using quor::ui::ParameterPage;

namespace
{
// Leaves shortName empty unless given, so the label falls back to the display name; the range is 0
// to 1 with a default of 0 unless given.
ParameterDescriptor descriptor (std::string id, std::string name, std::string shortName = {},
                                float min = 0.0f, float max = 1.0f, float def = 0.0f)
{
    ParameterDescriptor d;
    d.id = std::move (id);
    d.displayName = std::move (name);
    d.shortName = std::move (shortName);
    d.min = min;
    d.max = max;
    d.defaultValue = def;
    return d;
}

// Ids p0 to p(count-1) with default descriptors, so every knob starts at 0 unless a value is
// passed; the tests below rely on that 0.
std::vector<ParameterDescriptor> numbered (int count)
{
    std::vector<ParameterDescriptor> list;
    for (int i = 0; i < count; ++i)
        list.push_back (descriptor ("p" + std::to_string (i), "Param " + std::to_string (i)));
    return list;
}

double sliderValue (ParameterPage& page, const std::string& id)
{
    return page.findControl (id)->slider.getValue();
}
} // namespace

TEST (ParameterPage, LabelsUseTheShortNameElseTheNameAndValuesFallBackToTheDefault)
{
    ParameterPage page;
    page.setSize (800, 160);
    // Only "cut" has a value, so it shows 440 rather than its default of 1000, while "res" falls
    // back to its default of 0.3.
    page.setParameters ({},
                        { descriptor ("cut", "Cutoff", "Cut", 20.0f, 20000.0f, 1000.0f),
                          descriptor ("res", "Resonance", "", 0.0f, 1.0f, 0.3f) },
                        { { "cut", 440.0f } });

    ASSERT_EQ (page.getNumControls(), 2);
    EXPECT_EQ (page.getControl (0)->label.getText(), "Cut");
    EXPECT_EQ (page.getControl (1)->label.getText(), "Resonance");
    EXPECT_DOUBLE_EQ (sliderValue (page, "cut"), 440.0);
    // NEAR rather than exact: the default is the float 0.3f, which is not exactly the double 0.3.
    EXPECT_NEAR (sliderValue (page, "res"), 0.3, 1e-6);
    EXPECT_DOUBLE_EQ (page.findControl ("cut")->slider.getMinimum(), 20.0);
    EXPECT_DOUBLE_EQ (page.findControl ("cut")->slider.getMaximum(), 20000.0);
}

TEST (ParameterPage, AKnobMovementReportsTheIdAndTheValueInTheDescriptorsRange)
{
    ParameterPage page;
    page.setSize (800, 160);
    std::vector<std::pair<std::string, float>> heard;
    page.onParameterChanged = [&] (const std::string& id, float v) { heard.emplace_back (id, v); };
    page.setParameters ({}, { descriptor ("cut", "Cutoff", "", 20.0f, 20000.0f, 1000.0f) }, {});
    EXPECT_TRUE (heard.empty()) << "building the page writes nothing";

    // sendNotificationSync runs the callback before setValue returns, so heard can be checked on
    // the next line.
    page.findControl ("cut")->slider.setValue (5000.0, juce::sendNotificationSync);
    ASSERT_EQ (heard.size(), 1u);
    EXPECT_EQ (heard[0].first, "cut");
    EXPECT_FLOAT_EQ (heard[0].second, 5000.0f);
}

TEST (ParameterPage, ACallbackThatRebuildsThePageDoesNotTouchTheDeletedKnob)
{
    ParameterPage page;
    page.setSize (800, 160);
    int calls = 0;
    // The callback replaces every control while the slider that raised it is still dispatching;
    // the test holds if it ran once and a page of three stands afterwards.
    page.onParameterChanged = [&] (const std::string&, float)
    {
        ++calls;
        page.setParameters ({}, numbered (3), {});
    };
    page.setParameters ({}, numbered (3), {});
    page.findControl ("p1")->slider.setValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (page.getNumControls(), 3);
}

// One expected layout: for count controls, with or without a title, the label and slider
// rectangles of the control at index.
struct GridCase
{
    int count;
    bool titled;
    int index;
    juce::Rectangle<int> label;
    juce::Rectangle<int> slider;
};

class ParameterPageGrid : public ::testing::TestWithParam<GridCase>
{
};

// A page of 800 by 300 has cells 100 wide; one row is capped at 128 high.
TEST_P (ParameterPageGrid, PlacesEachControlInItsCell)
{
    const auto& c = GetParam();
    // cellFor is static and works from the bounds alone, so no component is needed. Eight columns
    // on 800 give cells 100 wide; the label takes the top 18, and the slider sits 5 inside each
    // side and 23 below the cell's top.
    const auto cell = ParameterPage::cellFor ({ 0, 0, 800, 300 }, c.titled, c.count, c.index);
    EXPECT_EQ (cell.label, c.label);
    EXPECT_EQ (cell.slider, c.slider);
}

// Eight controls fit a row, so index 8 of nine wraps to column 0 of the second row, at y 128
// untitled and 30 + 128 = 158 titled.
INSTANTIATE_TEST_SUITE_P (
    Layout, ParameterPageGrid,
    ::testing::Values (
        // Three controls fill the first three of eight columns of a single row.
        GridCase{ 3, false, 0, { 0, 0, 100, 18 }, { 5, 23, 90, 100 } },
        GridCase{ 3, false, 2, { 200, 0, 100, 18 }, { 205, 23, 90, 100 } },
        // Nine controls: two rows, each half the height (150 > 128: capped).
        GridCase{ 9, false, 7, { 700, 0, 100, 18 }, { 705, 23, 90, 100 } },
        GridCase{ 9, false, 8, { 0, 128, 100, 18 }, { 5, 151, 90, 100 } },
        // A title takes 30 off the top: rows of 135, still capped at 128.
        GridCase{ 9, true, 8, { 0, 158, 100, 18 }, { 5, 181, 90, 100 } },
        // Seventeen controls: three rows of 90.
        GridCase{ 17, false, 16, { 0, 200, 100, 18 }, { 5, 223, 90, 72 } }));

TEST (ParameterPageGridSmall, TinyPagesClampSizesAtZero)
{
    // On a 40 by 10 page a cell is 40 / 8 = 5 wide and 10 high: the label takes all of it and the
    // slider's sizes come out at zero, not negative.
    const auto cell = ParameterPage::cellFor ({ 0, 0, 40, 10 }, false, 1, 0);
    EXPECT_EQ (cell.label, juce::Rectangle<int> (0, 0, 5, 10));
    EXPECT_EQ (cell.slider.getWidth(), 0);
    EXPECT_EQ (cell.slider.getHeight(), 0);
}

TEST (ParameterPage, SetParametersLaysTheKnobsOutInTheGrid)
{
    ParameterPage page;
    page.setSize (800, 300);
    page.setParameters ({}, numbered (9), {});
    // The live page lays out through the same cellFor on its local bounds, so the static cases
    // stand for the real knobs.
    EXPECT_EQ (page.findControl ("p8")->slider.getBounds(),
               ParameterPage::cellFor (page.getLocalBounds(), false, 9, 8).slider);
    EXPECT_EQ (page.findControl ("p8")->label.getBounds(),
               ParameterPage::cellFor (page.getLocalBounds(), false, 9, 8).label);
}

TEST (ParameterPage, PushedValuesSkipTheKnobBeingDraggedUntilTheDragEnds)
{
    ParameterPage page;
    page.setSize (800, 160);
    int writes = 0;
    page.onParameterChanged = [&] (const std::string&, float) { ++writes; };
    page.setParameters ({}, numbered (5), {});

    auto& p3 = page.findControl ("p3")->slider;
    quor::ui::testing::beginDrag (p3);
    EXPECT_EQ (page.getDraggingId(), "p3");

    const ParameterPage::ValueMap pushed{ { "p1", 0.25f }, { "p3", 0.75f }, { "p4", 0.5f } };
    // p1 and p4 move to the pushed values and p0, with no entry in the map, is left alone; after
    // endDrag the same push also reaches p3.
    page.setValues (pushed);
    EXPECT_DOUBLE_EQ (p3.getValue(), 0.0) << "the held knob stays under the hand";
    EXPECT_NEAR (sliderValue (page, "p1"), 0.25, 1e-6);
    EXPECT_NEAR (sliderValue (page, "p4"), 0.5, 1e-6);
    EXPECT_DOUBLE_EQ (sliderValue (page, "p0"), 0.0) << "no entry: unchanged";

    quor::ui::testing::endDrag (p3);
    EXPECT_TRUE (page.getDraggingId().empty());
    page.setValues (pushed);
    EXPECT_NEAR (p3.getValue(), 0.75, 1e-6);
    EXPECT_EQ (writes, 0) << "pushed values never write back";
}

TEST (ParameterPage, ADragMovesTheKnobAndReportsIt)
{
    ParameterPage page;
    page.setSize (800, 160);
    std::vector<float> heard;
    page.onParameterChanged = [&] (const std::string&, float v) { heard.push_back (v); };
    page.setParameters ({}, numbered (1), {});

    auto& knob = page.findControl ("p0")->slider;
    quor::ui::testing::beginDrag (knob);
    // On the default 0 to 1 range, half the extent should report about 0.5.
    quor::ui::testing::dragBy (knob, 125.0f); // half of JUCE's 250-pixel drag extent
    quor::ui::testing::endDrag (knob);
    ASSERT_FALSE (heard.empty());
    EXPECT_NEAR (heard.back(), 0.5f, 0.01f);
}

TEST (ParameterPage, NonFiniteValuesArePushedNowhere)
{
    ParameterPage page;
    page.setSize (800, 160);
    page.setParameters ({}, numbered (2), { { "p0", 0.4f } });
    // p0 keeps the 0.4 it was built with and p1 its default 0, so neither NaN nor infinity reaches
    // a slider.
    page.setValues ({ { "p0", std::numeric_limits<float>::quiet_NaN() },
                      { "p1", std::numeric_limits<float>::infinity() } });
    EXPECT_NEAR (sliderValue (page, "p0"), 0.4, 1e-6);
    EXPECT_DOUBLE_EQ (sliderValue (page, "p1"), 0.0);
}

// shownMin and shownMax are the range rangeFor should give the knob; usable is whether the knob
// ends up enabled.
struct RangeCase
{
    const char* name;
    float min;
    float max;
    double shownMin;
    double shownMax;
    bool usable;
};

class ParameterPageRange : public ::testing::TestWithParam<RangeCase>
{
};

// A parameter whose maximum is not above its minimum must not reach JUCE's range, which
// asserts and yields NaN positions: it is shown over a guarded span with its knob disabled.
TEST_P (ParameterPageRange, EveryDescriptorGetsAUsableKnobRange)
{
    const auto& c = GetParam();
    // The default is the minimum; the value pushed below is the maximum, which may itself be NaN
    // or infinite.
    const auto d = descriptor ("p", c.name, "", c.min, c.max, c.min);
    const auto range = ParameterPage::rangeFor (d);
    EXPECT_DOUBLE_EQ (range.min, c.shownMin);
    EXPECT_DOUBLE_EQ (range.max, c.shownMax);
    EXPECT_EQ (range.usable, c.usable);

    ParameterPage page;
    page.setSize (800, 160);
    int writes = 0;
    page.onParameterChanged = [&] (const std::string&, float) { ++writes; };
    page.setParameters ({}, { d }, { { "p", c.max } });
    auto& slider = page.findControl ("p")->slider;
    // Whatever the descriptor holds, the slider's range must rise strictly, and both its value and
    // that value's proportion along the slider must be finite.
    EXPECT_GT (slider.getMaximum(), slider.getMinimum());
    EXPECT_TRUE (std::isfinite (slider.getValue()));
    EXPECT_TRUE (std::isfinite (slider.valueToProportionOfLength (slider.getValue())));
    EXPECT_EQ (slider.isEnabled(), c.usable);
    // A disabled knob is dragged anyway to show that no write comes out of it.
    if (!c.usable)
    {
        quor::ui::testing::beginDrag (slider);
        quor::ui::testing::dragBy (slider, 100.0f);
        quor::ui::testing::endDrag (slider);
        EXPECT_EQ (writes, 0) << "a parameter without a range is never written";
    }
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A collapsed or reversed range keeps its minimum and gets a span of 1, or of 5000 for a minimum
// of 5000; a NaN or infinite bound gives 0 to 1. The last argument names each instance after its
// case.
INSTANTIATE_TEST_SUITE_P (Guard, ParameterPageRange,
                          ::testing::Values (RangeCase{ "normal", -1.0f, 1.0f, -1.0, 1.0, true },
                                             RangeCase{ "equal", 0.5f, 0.5f, 0.5, 1.5, false },
                                             RangeCase{ "reversed", 1.0f, 0.0f, 1.0, 2.0, false },
                                             RangeCase{ "large", 5000.0f, 5000.0f, 5000.0, 10000.0,
                                                        false },
                                             RangeCase{ "nanMax", 0.0f, kNaN, 0.0, 1.0, false },
                                             RangeCase{ "infinite", -kInf, kInf, 0.0, 1.0, false }),
                          [] (const auto& info) { return std::string (info.param.name); });
