/*
 * Applies the application's theme to JUCE's widgets. The constructor starts from JUCE's dark V4
 * scheme and then overrides the listed colour ids with the theme palette. The draw overrides paint
 * buttons, text editors, combo boxes, scrollbars, rotary sliders and alert boxes as rounded shapes
 * in theme colours, sharing halfPixelInset so that one-pixel outlines fall on pixel centres.
 * drawAlertBox places its own sign through alertIconArea and drawAlertSign, in the column where
 * JUCE lays out text beside an icon.
 */
#include "quor/ui/AppLookAndFeel.h"

#include "quor/ui/Theme.h"

namespace quor::ui
{
namespace
{
// Shared by buttons, text editors and combo boxes, so their corners match.
constexpr float cornerRadius = 8.0f;

// Only the ids in the table change; every other id keeps the value the dark scheme gave it.
void setPaletteColours (juce::LookAndFeel& lf)
{
    using namespace theme;
    const std::pair<int, juce::Colour> colours[] = {
        { juce::ResizableWindow::backgroundColourId, backgroundColour },
        { juce::TextButton::buttonColourId, surfaceColour },
        { juce::TextButton::buttonOnColourId, accentColour },
        { juce::TextButton::textColourOffId, textColour },
        { juce::TextButton::textColourOnId, backgroundColour },
        { juce::ComboBox::backgroundColourId, surfaceColour },
        { juce::ComboBox::textColourId, textColour },
        { juce::ComboBox::outlineColourId, hairlineColour },
        { juce::ComboBox::arrowColourId, textMutedColour },
        { juce::PopupMenu::backgroundColourId, raisedColour },
        { juce::PopupMenu::textColourId, textColour },
        { juce::PopupMenu::highlightedBackgroundColourId, accentColour },
        { juce::PopupMenu::highlightedTextColourId, backgroundColour },
        { juce::Slider::rotarySliderFillColourId, accentColour },
        { juce::Slider::rotarySliderOutlineColourId, hairlineColour },
        { juce::Slider::textBoxTextColourId, textMutedColour },
        { juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack },
        { juce::Label::textColourId, textColour },
        { juce::TextEditor::backgroundColourId, surfaceColour },
        { juce::TextEditor::textColourId, textColour },
        { juce::TextEditor::highlightColourId, accentTintColour },
        { juce::ScrollBar::thumbColourId, hairlineHotColour },
        { juce::AlertWindow::backgroundColourId, raisedColour },
        { juce::AlertWindow::textColourId, textColour },
        { juce::AlertWindow::outlineColourId, hairlineHotColour },
    };
    for (const auto& [id, colour] : colours)
        lf.setColour (id, colour);
}

// Insets each side by half a pixel, so a 1px stroke centred on the edge stays inside the
// component. For example, 100x30 gives (0.5, 0.5, 99, 29). Sizes under 1 clamp to an empty
// rectangle.
juce::Rectangle<float> halfPixelInset (float width, float height)
{
    return { 0.5f, 0.5f, juce::jmax (0.0f, width - 1.0f), juce::jmax (0.0f, height - 1.0f) };
}

// JUCE measures the angles in radians, clockwise from twelve o'clock; `true` starts a new subpath.
// Rounded caps soften both ends of the arc.
void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float from, float to,
                float thickness)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved,
                                             juce::PathStrokeType::rounded));
}

// JUCE lays an alert's text out this far right of the box's left edge when it has a sign.
constexpr int kAlertIconColumn = 80;
// Gap kept between the alert's edge and its sign, on every side the sign nears.
constexpr int kAlertMargin = 16;
constexpr int kAlertTextTop = 30; // where JUCE's dark look starts the title
constexpr float kAlertCorner = 4.0f;

// Draws the mark in `cutOut`, the alert's background, so it looks punched through the sign.
// Warnings get a rounded triangle in the danger colour with "!". Info gets an accent circle with
// "i", and any other type gets a circle with "?".
void drawAlertSign (juce::Graphics& g, juce::MessageBoxIconType type, juce::Rectangle<int> area,
                    juce::Colour cutOut)
{
    const auto box = area.toFloat();
    juce::Path sign;
    juce::String mark;
    if (type == juce::MessageBoxIconType::WarningIcon)
    {
        sign.addTriangle (box.getCentreX(), box.getY(), box.getRight(), box.getBottom(), box.getX(),
                          box.getBottom());
        sign = sign.createPathWithRoundedCorners (4.0f);
        g.setColour (theme::dangerColour);
        mark = "!";
    }
    else
    {
        sign.addEllipse (box);
        g.setColour (theme::accentColour);
        mark = type == juce::MessageBoxIconType::InfoIcon ? "i" : "?";
    }
    g.fillPath (sign);
    g.setColour (cutOut);
    // The mark is 60% of the box height; a 48px box gives a 28.8px font.
    g.setFont (theme::medium (box.getHeight() * 0.6f));
    // The triangle's mark sits low, where the triangle is wide.
    const auto markArea = type == juce::MessageBoxIconType::WarningIcon
                              ? area.withTrimmedTop (area.getHeight() / 4)
                              : area;
    g.drawText (mark, markArea, juce::Justification::centred, false);
}
} // namespace

// The side is the icon column less two margins (48), shrunk so the sign fits the alert's height.
// The top follows JUCE's title line (30), raised so the sign ends a margin above the bottom, but
// never above the margin. Height 200: side 48, top 30. Height 70: side 38, top max(16, min(30,
// 16)) = 16.
juce::Rectangle<int> AppLookAndFeel::alertIconArea (juce::Rectangle<int> alertBounds)
{
    const int side = juce::jmax (0, juce::jmin (kAlertIconColumn - 2 * kAlertMargin,
                                                alertBounds.getHeight() - 2 * kAlertMargin));
    const int top = juce::jmax (
        kAlertMargin, juce::jmin (kAlertTextTop, alertBounds.getHeight() - kAlertMargin - side));
    return { alertBounds.getX() + kAlertMargin, alertBounds.getY() + top, side, side };
}

void AppLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                   const juce::Rectangle<int>&, juce::TextLayout& textLayout)
{
    // The 2px stroke is centred on the outer edge. The fill then covers its inner pixel only from
    // reduced(1) inwards, leaving a one-pixel outline ring.
    const auto all = alert.getLocalBounds();
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (all.toFloat(), kAlertCorner, 2.0f);
    const auto bounds = all.reduced (1);
    g.reduceClipRegion (bounds);
    const auto background = alert.findColour (juce::AlertWindow::backgroundColourId);
    g.setColour (background);
    g.fillRoundedRectangle (bounds.toFloat(), kAlertCorner);

    // With a sign, the text moves right by the whole icon column, to where JUCE laid it out for an
    // alert with an icon.
    int textLeft = bounds.getX();
    if (const auto type = alert.getAlertType(); type != juce::MessageBoxIconType::NoIcon)
    {
        drawAlertSign (g, type, alertIconArea (all), background);
        textLeft += kAlertIconColumn;
    }
    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The text starts at JUCE's title line and stops 20px above the button row.
    textLayout.draw (g,
                     juce::Rectangle<int> (textLeft, kAlertTextTop, bounds.getWidth(),
                                           bounds.getHeight() - getAlertWindowButtonHeight() - 20)
                         .toFloat());
}

AppLookAndFeel::AppLookAndFeel()
{
    // The scheme must come first: the palette is set over it, so the palette's colours are the
    // ones that stay.
    setColourScheme (juce::LookAndFeel_V4::getDarkColourScheme());
    setPaletteColours (*this);
}

void AppLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width,
                                    int height, bool isScrollbarVertical, int thumbStartPosition,
                                    int thumbSize, bool isMouseOver, bool)
{
    // With no thumb to show, nothing is drawn, not even the track.
    if (thumbSize <= 0)
        return;

    // A 6px pill centred across the bar; a corner radius of 3 (half its width) rounds its ends
    // fully.
    const auto thumb =
        isScrollbarVertical
            ? juce::Rectangle<float> ((float) x + (float) width / 2.0f - 3.0f,
                                      (float) thumbStartPosition, 6.0f, (float) thumbSize)
            : juce::Rectangle<float> ((float) thumbStartPosition,
                                      (float) y + (float) height / 2.0f - 3.0f, (float) thumbSize,
                                      6.0f);
    g.setColour (isMouseOver ? theme::hairlineHotColour : theme::hairlineColour);
    g.fillRoundedRectangle (thumb, 3.0f);
}

void AppLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                           const juce::Colour& backgroundColour,
                                           bool shouldDrawButtonAsHighlighted,
                                           bool shouldDrawButtonAsDown)
{
    // A toggled-on button fills with buttonOnColourId instead of the colour it was passed. A
    // pressed button darkens and wins over hover, which brightens.
    auto fill = button.getToggleState() ? button.findColour (juce::TextButton::buttonOnColourId)
                                        : backgroundColour;
    if (shouldDrawButtonAsDown)
        fill = fill.darker (0.18f);
    else if (shouldDrawButtonAsHighlighted)
        fill = fill.brighter (0.1f);

    const auto bounds = halfPixelInset ((float) button.getWidth(), (float) button.getHeight());
    g.setColour (fill);
    g.fillRoundedRectangle (bounds, cornerRadius);
    // The outline lights up on hover alone, not when the button is pressed without the pointer
    // over it.
    g.setColour (shouldDrawButtonAsHighlighted ? theme::hairlineHotColour : theme::hairlineColour);
    g.drawRoundedRectangle (bounds, cornerRadius, 1.0f);
}

float AppLookAndFeel::textButtonFontHeight (int buttonHeight)
{
    // 34% of the button height, never below 13; a 30px button gives 13, a 50px button 17.
    return juce::jmax ((float) buttonHeight * 0.34f, 13.0f);
}

juce::Font AppLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return theme::plain (textButtonFontHeight (buttonHeight));
}

void AppLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height,
                                               juce::TextEditor&)
{
    g.setColour (theme::surfaceColour);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, cornerRadius);
}

void AppLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height,
                                            juce::TextEditor&)
{
    g.setColour (theme::hairlineColour);
    g.drawRoundedRectangle (halfPixelInset ((float) width, (float) height), cornerRadius, 1.0f);
}

// Only the box's size and popup state are used; the chevron sits at a fixed offset from the right
// edge. It is a V 8px wide and 4.5px tall, centred at w - 15.
void AppLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int,
                                   int, juce::ComboBox& box)
{
    const auto bounds = halfPixelInset ((float) width, (float) height);
    g.setColour (theme::surfaceColour);
    g.fillRoundedRectangle (bounds, cornerRadius);
    g.setColour (box.isPopupActive() ? theme::hairlineHotColour : theme::hairlineColour);
    g.drawRoundedRectangle (bounds, cornerRadius, 1.0f);

    const auto w = (float) width;
    const auto h = (float) height;
    juce::Path chevron;
    chevron.startNewSubPath (w - 19.0f, h / 2.0f - 2.0f);
    chevron.lineTo (w - 15.0f, h / 2.0f + 2.5f);
    chevron.lineTo (w - 11.0f, h / 2.0f - 2.0f);
    g.setColour (theme::textMutedColour);
    g.strokePath (chevron, juce::PathStrokeType (1.4f));
}

juce::Font AppLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return theme::plain (14.0f);
}

void AppLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                       float sliderPosProportional, float rotaryStartAngle,
                                       float rotaryEndAngle, juce::Slider&)
{
    // A 6px margin on each side; the radius leaves 2px more, so the 2.5px arc and the 6px thumb
    // stay inside the bounds.
    const auto w = (float) juce::jmax (width - 12, 0);
    const auto h = (float) juce::jmax (height - 12, 0);
    const juce::Point<float> centre ((float) x + 6.0f + w / 2.0f, (float) y + 6.0f + h / 2.0f);
    const auto radius = juce::jmin (w, h) / 2.0f - 2.0f;
    // Linear in the proportion; start -2.5, end 2.5 and position 0.5 give angle 0, straight up.
    const auto angle =
        rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    g.setColour (theme::hairlineColour);
    strokeArc (g, centre, radius, rotaryStartAngle, rotaryEndAngle, 2.0f);
    // At the start, a zero-length value arc is skipped.
    if (angle != rotaryStartAngle) // at the start, only the track and the thumb
    {
        g.setColour (theme::accentColour);
        strokeArc (g, centre, radius, rotaryStartAngle, angle, 2.5f);
    }

    // The angle runs clockwise from the top, as the arcs do, so x follows sin and y follows -cos.
    const juce::Point<float> thumb (centre.x + radius * std::sin (angle),
                                    centre.y - radius * std::cos (angle));
    g.setColour (theme::accentLightColour);
    g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (thumb));
}
} // namespace quor::ui
