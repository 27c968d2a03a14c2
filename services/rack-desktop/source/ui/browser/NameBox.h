#pragma once

// A filter box whose choices are values from the library's files (vendors, products,
// categories): each shown made safe and cut to the box (kavra/rack/host/ShownText.h), while the
// filter gets the value as the file holds it, so an escaped or cut choice still matches its
// cards. Item 1 is the box's text for "no filter"; the values follow as items 2, 3, ... in the
// order given. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace quor::ui
{
class NameBox final : public juce::ComboBox
{
public:
    // Replaces the choices; nothing is selected afterwards. No notification.
    void setValues (const juce::String& noneText, std::vector<std::string> values);

    // The chosen value as the file holds it; empty when "no filter" or nothing is chosen.
    std::string chosenValue() const;

    void resized() override;

private:
    // Adds the items again, cut to the box's width, keeping the chosen one.
    void fillItems();

    juce::String noneText;
    std::vector<std::string> values;
    int fittedWidth = -1;
};
} // namespace quor::ui
