// The information panel that the rack shows for "SEQ" without the built-in sequencer.

#include "StudioViewFixture.h"

#include "ui/seams/SeqInfoPanel.h"

#include "quor/ui/Theme.h"
#include "quor/ui/testing/Snapshot.h"

#include <gtest/gtest.h>

namespace kavra::rack::ui
{
using kavra::studio::testing::mouseAt;

// One click case: the panel size, a click point in panel coordinates, and whether onClose must
// fire exactly once. The name labels the generated test.
struct InfoPanelCase
{
    const char* name;
    juce::Point<int> size;
    juce::Point<int> click;
    bool closes;
};

class SeqInfoPanelClicks : public ::testing::TestWithParam<InfoPanelCase>
{
};

TEST_P (SeqInfoPanelClicks, OutsideTheBoxCloses)
{
    // With 1000 x 700 the 440 x 320 box is centred at (280, 190). In the small 300 x 200 panel it
    // starts at (-70, -60) and covers the whole panel, so (10, 10) lies inside.
    const auto& c = GetParam();
    SeqInfoPanel panel;
    panel.setSize (c.size.x, c.size.y);
    int closes = 0;
    panel.onClose = [&closes] { ++closes; };
    panel.mouseDown (mouseAt (panel, c.click));
    // Counting calls rather than setting a flag also catches a close fired twice by one press.
    EXPECT_EQ (closes, c.closes ? 1 : 0);
}

// In 1000 x 700 the box spans (280, 190) to (720, 510).
INSTANTIATE_TEST_SUITE_P (
    Clicks, SeqInfoPanelClicks,
    ::testing::Values (InfoPanelCase{ "dimmed corner", { 1000, 700 }, { 5, 5 }, true },
                       InfoPanelCase{ "just left of the box", { 1000, 700 }, { 279, 300 }, true },
                       InfoPanelCase{ "just below the box", { 1000, 700 }, { 500, 510 }, true },
                       InfoPanelCase{ "title text", { 1000, 700 }, { 320, 230 }, false },
                       InfoPanelCase{ "box corner", { 1000, 700 }, { 280, 190 }, false },
                       InfoPanelCase{ "feature lines", { 1000, 700 }, { 400, 300 }, false },
                       InfoPanelCase{ "small panel, inside", { 300, 200 }, { 10, 10 }, false }),
    [] (const auto& info)
    {
        // Test names from parameters may only hold letters, digits and underscores, so each space
        // and comma becomes an underscore; "small panel, inside" becomes "small_panel__inside".
        auto name = juce::String (info.param.name).replaceCharacters (" ,", "__");
        return name.toStdString();
    });

TEST (SeqInfoPanel, ButtonsCloseAndOpenTheEditionPage)
{
    SeqInfoPanel panel;
    panel.setSize (1000, 700);
    int closes = 0;
    juce::StringArray opened;
    panel.onClose = [&closes] { ++closes; };
    panel.openUrl = [&opened] (const juce::URL& url) { opened.add (url.toString (true)); };

    // onClick is called directly, with no mouse event. Opening the page must leave the panel open.
    panel.learnMoreButton().onClick();
    EXPECT_EQ (opened, juce::StringArray (SeqInfoPanel::kLearnMoreUrl));
    EXPECT_EQ (closes, 0);
    panel.continueButton().onClick();
    EXPECT_EQ (closes, 1);

    panel.onClose = nullptr;
    panel.continueButton().onClick(); // nothing to call: nothing happens
    // With no handler set, neither the Continue button nor a click outside the box may fail.
    panel.mouseDown (mouseAt (panel, { 1, 1 }));
}

TEST (SeqInfoPanel, ButtonsKeepTheirPlaceInTheBox)
{
    SeqInfoPanel panel;
    struct Case
    {
        int w, h;
        juce::Point<int> box;
    };
    // The box top-left is ((w - 440) / 2, (h - 320) / 2): 1000 x 700 gives (280, 190), 300 x 200
    // gives (-70, -60), off the panel, and 441 x 321 gives (0, 0) because the half pixel is
    // dropped.
    for (const auto& c : { Case{ 1000, 700, { 280, 190 } }, Case{ 300, 200, { -70, -60 } },
                           Case{ 441, 321, { 0, 0 } } })
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        panel.setSize (c.w, c.h);
        EXPECT_EQ (panel.boxBounds().getPosition(), c.box);
        // The buttons follow the box, not the panel: both sit 264 below its top, and Continue
        // starts 12 after Learn more ends (29 + 128 + 12 = 169).
        EXPECT_EQ (panel.learnMoreButton().getBounds(),
                   juce::Rectangle<int> (c.box.x + 29, c.box.y + 264, 128, 30));
        EXPECT_EQ (panel.continueButton().getBounds(),
                   juce::Rectangle<int> (c.box.x + 169, c.box.y + 264, 168, 30));
    }
}

TEST (SeqInfoPanel, PaintsTheDimmedPageTheBoxAndItsText)
{
    SeqInfoPanel panel;
    panel.setSize (800, 500);
    const auto image = quor::ui::testing::render (panel);
    const auto box = panel.boxBounds();
    // 240 below the box's top, above the buttons at 264, the centre pixel must be exactly the
    // theme's panel colour.
    EXPECT_EQ (image.getPixelAt (box.getCentreX(), box.getY() + 240).getARGB(),
               quor::ui::theme::panelColour.getARGB());
    // Title and feature lines are drawn: many colours where text is.
    EXPECT_GT (
        quor::ui::testing::distinctColours (image, { box.getX() + 28, box.getY() + 24, 384, 30 }),
        8);
    EXPECT_TRUE (quor::ui::testing::containsColour (
        image, { box.getX() + 28, box.getY() + 66, 22, 130 }, quor::ui::theme::accentColour, 30));
    EXPECT_EQ (SeqInfoPanel::featureLines().size(), 5);
}
} // namespace kavra::rack::ui
