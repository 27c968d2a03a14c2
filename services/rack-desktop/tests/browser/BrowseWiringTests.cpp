/*
 * Checks the Presets/Plugins tab strip and the wiring of the two browser pages. Hit-testing and
 * painting of the tabs are tested on BrowseTabs alone. The page tests press the pages' own child
 * buttons and click their tab strip, then count how often each std::function callback ran,
 * including the case where none is set.
 */
#include "BrowserTestSupport.h"
#include "quor/ui/Theme.h"
#include "quor/ui/testing/Snapshot.h"
#include "ui/browser/BrowseTabs.h"
#include "ui/browser/PluginBrowser.h"
#include "ui/browser/PresetBrowserView.h"

using namespace browsertest;

namespace
{
class BrowseWiringTest : public testsupport::TempHome
{
};

// Finds the page's BrowseTabs among its direct children only. Throwing instead of returning null
// makes a missing strip fail the test rather than crash it.
juce::Component& tabsOf (juce::Component& page)
{
    for (auto* child : page.getChildren())
        if (dynamic_cast<quor::ui::BrowseTabs*> (child) != nullptr)
            return *child;
    throw std::runtime_error ("no tabs");
}

// One counter per page callback, raised by the lambdas each test installs.
struct Calls
{
    int close = 0, presets = 0, plugins = 0, loadFile = 0;
};
} // namespace

TEST (BrowseTabs, APressAtOrRightOfTheMiddleIsThePluginsTab)
{
    // With a 184-pixel strip the middle is 92: 91.9 still picks tab 0 and 92.0 already picks tab
    // 1, so the middle pixel belongs to the right-hand tab.
    const std::pair<float, int> cases[] = { { 0.0f, 0 },
                                            { 91.9f, 0 },
                                            { 92.0f, 1 },
                                            { 183.0f, 1 } };
    for (const auto& [x, tab] : cases)
    {
        SCOPED_TRACE (x);
        EXPECT_EQ (quor::ui::BrowseTabs::tabAt (x, 184.0f), tab);
    }
}

TEST (BrowseTabs, TheSelectedHalfIsTintedAndItsLabelLit)
{
    for (const auto selected : { 0, 1 })
    {
        SCOPED_TRACE (selected);
        quor::ui::BrowseTabs tabs ("Presets", "Plugins", selected);
        tabs.setSize (184, 30);
        const auto image = quor::ui::testing::render (tabs);
        // The two 92-pixel halves of the 184 by 30 strip. The lit accent colour must appear only
        // in the selected half and the muted text colour in the other, within the given colour
        // tolerance.
        const juce::Rectangle<int> halves[] = { { 0, 0, 92, 30 }, { 92, 0, 92, 30 } };
        const auto lit = quor::ui::theme::accentLightColour;
        EXPECT_TRUE (quor::ui::testing::containsColour (image, halves[selected], lit, 40));
        EXPECT_FALSE (quor::ui::testing::containsColour (image, halves[1 - selected], lit, 40));
        EXPECT_TRUE (quor::ui::testing::containsColour (image, halves[1 - selected],
                                                        quor::ui::theme::textMutedColour, 30));
    }
}

TEST_F (BrowseWiringTest, PluginBrowserButtonsAndTabsReachTheirCallbacks)
{
    quor::ui::PluginBrowser browser;
    browser.setSize (1100, 680);
    Calls calls;
    browser.onClose = [&] { ++calls.close; };
    browser.onShowPresets = [&] { ++calls.presets; };
    browser.onLoadFile = [&] { ++calls.loadFile; };

    pressButton (childWithId<juce::Button> (browser, "back"));
    pressButton (childWithId<juce::Button> (browser, "loadFile"));
    auto& tabs = tabsOf (browser);
    // A click 5 pixels from the right edge lands on the plug-in page's own tab and fires nothing.
    // The click at x 5 hits the presets tab, which fires onShowPresets once.
    click (tabs, tabs.getWidth() - 5, 10); // its own tab: nothing
    click (tabs, 5, 10);
    EXPECT_EQ (calls.close, 1);
    EXPECT_EQ (calls.loadFile, 1);
    EXPECT_EQ (calls.presets, 1);
}

TEST_F (BrowseWiringTest, PresetBrowserButtonsAndTabsReachTheirCallbacks)
{
    quor::ui::PresetBrowserView view;
    view.setSize (1100, 680);
    Calls calls;
    view.onClose = [&] { ++calls.close; };
    view.onShowPlugins = [&] { ++calls.plugins; };

    pressButton (childWithId<juce::Button> (view, "back"));
    auto& tabs = tabsOf (view);
    click (tabs, 5, 10); // its own tab: nothing
    click (tabs, tabs.getWidth() - 5, 10);
    EXPECT_EQ (calls.close, 1);
    EXPECT_EQ (calls.plugins, 1);
}

// Both pages run with no callback assigned: every button and both tabs are pressed, and the test
// passes as long as nothing throws or crashes.
TEST_F (BrowseWiringTest, CallbacksLeftUnsetAreSkipped)
{
    quor::ui::PluginBrowser browser;
    quor::ui::PresetBrowserView view;
    for (juce::Component* page :
         { static_cast<juce::Component*> (&browser), static_cast<juce::Component*> (&view) })
    {
        page->setSize (1100, 680);
        pressButton (childWithId<juce::Button> (*page, "back"));
        auto& tabs = tabsOf (*page);
        click (tabs, 5, 10);
        click (tabs, tabs.getWidth() - 5, 10);
    }
    pressButton (childWithId<juce::Button> (browser, "loadFile"));
    SUCCEED();
}
