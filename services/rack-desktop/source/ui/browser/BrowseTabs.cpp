/*
 * Draws the browse page's two-tab pill and turns a press into a tab number. A press only reports
 * through onTab; the selected tab changes only through setSelected, so the owner decides what a
 * press does.
 */
#include "ui/browser/BrowseTabs.h"

#include "quor/ui/Theme.h"

namespace quor::ui
{
namespace
{
constexpr float labelHeight = 13.0f;
}

BrowseTabs::BrowseTabs (const juce::String& presetsLabel, const juce::String& pluginsLabel,
                        int selectedTab)
    : selected (selectedTab)
    , labels{ presetsLabel, pluginsLabel }
{
}

void BrowseTabs::setSelected (int tab)
{
    // Setting the same tab again does not repaint.
    if (selected == tab)
        return;
    selected = tab;
    repaint();
}

int BrowseTabs::tabAt (float x, float w)
{
    // The split is at half the width, and the exact middle counts as Plugins: with w 184, x 92
    // gives tab 1.
    return x >= w / 2.0f ? pluginsTab : presetsTab;
}

void BrowseTabs::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto w = bounds.getWidth(), h = bounds.getHeight();
    g.setColour (theme::raisedColour);
    g.fillRoundedRectangle (bounds, h / 2.0f);

    for (int tab = 0; tab < 2; ++tab)
    {
        const auto half = juce::Rectangle<float> (tab * w / 2.0f, 0.0f, w / 2.0f, h);
        if (tab == selected)
        {
            g.setColour (theme::accentTintColour);
            // The selected half is inset 2 pixels with a corner 2 less than the pill's; jmax keeps
            // every size at or above zero when the tabs are tiny.
            g.fillRoundedRectangle (half.getX() + 2.0f, 2.0f, juce::jmax (0.0f, w / 2.0f - 4.0f),
                                    juce::jmax (0.0f, h - 4.0f),
                                    juce::jmax (0.0f, h / 2.0f - 2.0f));
            g.setColour (theme::accentLightColour);
            g.setFont (theme::medium (labelHeight));
        }
        else
        {
            g.setColour (theme::textMutedColour);
            g.setFont (theme::plain (labelHeight));
        }
        g.drawText (labels[tab], half, juce::Justification::centred, true);
    }
}

void BrowseTabs::mouseDown (const juce::MouseEvent& event)
{
    if (onTab)
        onTab (tabAt (event.position.x, static_cast<float> (getWidth())));
}

} // namespace quor::ui
