#pragma once

// The look and feel of the whole interface: JUCE's dark scheme with Kavra's palette on the
// colour ids the views rely on, and flat, rounded drawing for buttons, boxes, editors, scroll
// bars and knobs. The application owns one for its whole life and makes it the default; it
// holds nothing beyond its colours. Message thread only, as all painting.

#include <juce_gui_basics/juce_gui_basics.h>

namespace quor::ui
{
class AppLookAndFeel : public juce::LookAndFeel_V4
{
public:
    AppLookAndFeel();

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown) override;

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height,
                                   juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX,
                       int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;

    /** An alert as JUCE's dark look draws it, with its sign (warning, information, question)
        in the palette and inside the box, in the column left of the text. */
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;

    /** Where an alert box of that size draws its sign: a square a margin in from the box's
        left and top edges, as wide as the column JUCE leaves left of the text allows. */
    static juce::Rectangle<int> alertIconArea (juce::Rectangle<int> alertBounds);

    /** The text button font height for a button of the given height: 34 % of it, at least 13. */
    static float textButtonFontHeight (int buttonHeight);
};
} // namespace quor::ui
