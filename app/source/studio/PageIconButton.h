#pragma once

// One of the page strip's six glyph buttons: add, duplicate, clear, remove, shift earlier and
// shift later. It draws its glyph dim when disabled, bright under the mouse, grey otherwise.
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

namespace kavra::studio
{
class PageIconButton : public juce::Button
{
public:
    enum Kind
    {
        Add = 0,
        Duplicate = 1,
        Clear = 2,
        Remove = 3,
        ShiftEarlier = 4,
        ShiftLater = 5
    };

    explicit PageIconButton (int kind);

    int kind() const { return kind_; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    // Draws the glyph of kind in a 14 x 14 box centred on centre, in the current colour.
    static void paintGlyph (juce::Graphics& g, int kind, juce::Point<float> centre);

private:
    int kind_;
};
} // namespace kavra::studio
