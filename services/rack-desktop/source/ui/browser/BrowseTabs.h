#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The two-tab header of the browse page: "Presets" on the left, "Plugins" on the right, drawn
// as one pill with the selected half tinted. A press reports the tab under it through onTab;
// the owning browser decides what to do and which tab shows as selected. Message thread only.
namespace quor::ui
{

class BrowseTabs : public juce::Component
{
public:
    static constexpr int presetsTab = 0;
    static constexpr int pluginsTab = 1;

    /** Called with the tab under a press; may be left unset. */
    std::function<void (int tab)> onTab;

    BrowseTabs (const juce::String& presetsLabel, const juce::String& pluginsLabel,
                int selectedTab);

    void setSelected (int tab);
    int getSelected() const noexcept { return selected; }

    /** The tab of a press at x in tabs w wide: 1 at or right of the middle, else 0. */
    static int tabAt (float x, float w);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;

private:
    int selected;
    juce::String labels[2];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowseTabs)
};

} // namespace quor::ui
