/*
 * Paints one track card from the public fields the perform view sets, in layers: the frame tinted
 * for a source, the top row with number and marks, the name and preset lines, the keyboard and
 * padlock glyphs, the badge, and last a veil for a silent track. Every position is a fixed pixel
 * offset from the card's local bounds, so the glyph box, the preset line's width and the badge all
 * follow the card's size. frameFor and keyboardGlyphBox are static, so they need no card. A press
 * does nothing but call onTap.
 */
#include "ui/TrackCard.h"

#include "kavra/rack/host/ShownText.h"
#include "quor/ui/CardPaint.h"
#include "quor/ui/Theme.h"

#include <algorithm>

namespace quor::ui
{

namespace
{
// kSourceTint is the alpha of the source's colour laid over the frame; kSilentVeil is the alpha of
// the background drawn over a silent card.
constexpr float kSourceTint = 0.22f;
constexpr float kSilentVeil = 0.55f;
constexpr int kTopRowInset = 12;
constexpr int kTopRowTop = 10;
constexpr int kTopRowHeight = 15;
constexpr int kNumberWidth = 22;
constexpr int kDotCell = 9;
constexpr float kDotSize = 7.0f;
constexpr int kMarkWidth = 13;
constexpr int kNameGap = 2;
constexpr int kNameHeight = 18;
constexpr int kPresetHeight = 15;
constexpr float kGlyphWidth = 17.0f;
constexpr float kGlyphHeight = 11.0f;
constexpr float kLockWidth = 8.0f;
constexpr float kLockGap = 3.0f;
constexpr int kBadgeWidth = 44;
constexpr int kBadgeHeight = 11;

juce::Font nameFont()
{
    return theme::medium (14.0f);
}

juce::Font presetFont()
{
    return theme::plain (11.5f);
}
} // namespace

juce::Rectangle<float> TrackCard::frameFor (juce::Rectangle<int> bounds)
{
    return bounds.toFloat().reduced (kFrameInset);
}

juce::Rectangle<float> TrackCard::keyboardGlyphBox (juce::Rectangle<int> bounds)
{
    const auto inner = bounds.reduced (kInnerInset).toFloat();
    return { inner.getRight() - kGlyphWidth, inner.getBottom() - kGlyphHeight, kGlyphWidth,
             kGlyphHeight };
}

void TrackCard::mouseDown (const juce::MouseEvent&)
{
    // Calls a copy, so the function that runs stays alive even if the callback reassigns or clears
    // onTap while it runs.
    const auto callback = onTap;
    if (callback)
        callback();
}

void TrackCard::paint (juce::Graphics& g)
{
    const auto frame = frameFor (getLocalBounds());
    paintFrame (g, frame);
    paintTopRow (g);
    paintNames (g);
    paintGlyphs (g);
    paintBadge (g);
    // The veil is painted after every other layer, so it dims the glyphs and the badge too.
    if (silent)
    {
        g.setColour (theme::backgroundColour.withAlpha (kSilentVeil));
        g.fillRoundedRectangle (frame, kCornerRadius);
    }
}

void TrackCard::paintFrame (juce::Graphics& g, juce::Rectangle<float> frame) const
{
    // Selected wins over having a source: a selected card is raised whether or not it has one, and
    // only an empty, unselected card keeps the bare background.
    g.setColour (selected    ? theme::raisedColour
                 : hasSource ? theme::surfaceColour
                             : theme::backgroundColour);
    g.fillRoundedRectangle (frame, kCornerRadius);
    if (hasSource)
    {
        // The tint is the colour cardpaint::placeholderColour gives for the source's name, laid
        // thinly over the fill.
        g.setColour (cardpaint::placeholderColour (juce::String::fromUTF8 (sourceName.c_str()))
                         .withAlpha (kSourceTint));
        g.fillRoundedRectangle (frame, kCornerRadius);
    }
    g.setColour (selected ? theme::accentColour : theme::hairlineColour);
    // Stroking half a pixel inside the frame keeps the outline within the filled shape.
    g.drawRoundedRectangle (frame.reduced (0.5f), kCornerRadius, selected ? 1.5f : 1.0f);
}

void TrackCard::paintTopRow (juce::Graphics& g) const
{
    // The row spans the card less 12 pixels each side, never below zero width: a card 120 wide
    // gives x 12, width 96, y 10 to 25.
    auto row = juce::Rectangle<int> (kTopRowInset, kTopRowTop,
                                     std::max (0, getWidth() - 2 * kTopRowInset), kTopRowHeight);
    g.setFont (theme::plain (11.0f));
    g.setColour (selected ? theme::accentColour : theme::textDimColour);
    // The number is one-based and padded: index 0 shows "01", index 15 shows "16".
    g.drawText (juce::String (index + 1).paddedLeft ('0', 2), row.withWidth (kNumberWidth),
                juce::Justification::centredLeft, false);

    // Marks are taken from the right end: the source dot first, then S, then M, so with all three
    // they read M, S, dot from left to right.
    auto marks = row;
    if (hasSource)
    {
        const auto dot = marks.removeFromRight (kDotCell).toFloat();
        g.setColour (theme::accentColour);
        g.fillEllipse (dot.withSizeKeepingCentre (kDotSize, kDotSize));
    }
    g.setFont (theme::medium (10.5f));
    if (soloed)
    {
        g.setColour (theme::accentColour);
        g.drawText ("S", marks.removeFromRight (kMarkWidth), juce::Justification::centred, false);
    }
    if (muted)
    {
        g.setColour (theme::dangerColour);
        g.drawText ("M", marks.removeFromRight (kMarkWidth), juce::Justification::centred, false);
    }
}

juce::String TrackCard::shownName() const
{
    const int width = std::max (0, getWidth() - 2 * kTopRowInset);
    // A track with no source shows "empty" in the dimmed colour set by paintNames.
    return kavra::rack::host::shownText (hasSource ? sourceName : "empty", nameFont(),
                                         (float) width);
}

juce::String TrackCard::shownPreset() const
{
    // No preset line without a source, nor when the preset name is empty and the plug-in loaded; a
    // missing plug-in shows its message even when a preset name is set.
    if (!hasSource || (presetName.empty() && !sourceMissing))
        return {};
    return kavra::rack::host::shownText (sourceMissing ? "plug-in not loaded" : presetName,
                                         presetFont(), (float) secondLineWidth());
}

void TrackCard::paintNames (juce::Graphics& g) const
{
    const int width = std::max (0, getWidth() - 2 * kTopRowInset);
    // The name line starts at 10 + 15 + 2 = 27 and the preset line below it at 27 + 18 = 45.
    const int nameTop = kTopRowTop + kTopRowHeight + kNameGap;
    g.setFont (nameFont());
    g.setColour (hasSource ? theme::textColour : theme::textDimColour);
    g.drawText (shownName(), kTopRowInset, nameTop, width, kNameHeight,
                juce::Justification::topLeft, false);
    g.setFont (presetFont());
    g.setColour (sourceMissing ? theme::dangerColour : theme::textMutedColour);
    g.drawText (shownPreset(), kTopRowInset, nameTop + kNameHeight, secondLineWidth(),
                kPresetHeight, juce::Justification::topLeft, false);
}

int TrackCard::secondLineWidth() const
{
    const int width = std::max (0, getWidth() - 2 * kTopRowInset);
    if (!keyboardTarget)
        return width;
    // The line shares its height with the keyboard glyph (and the padlock): it ends before them.
    auto left = keyboardGlyphBox (getLocalBounds()).getX() - kLockGap;
    if (midiLocked)
        left -= kLockWidth + kLockGap;
    // Example, a card 120 wide: the glyph box starts at 110 - 17 = 93, so left is 90 and the width
    // 78; with the padlock left is 79 and the width 67. The clamp gives 0 on very narrow cards and
    // never more than the full row.
    return std::clamp (static_cast<int> (left) - kTopRowInset, 0, width);
}

void TrackCard::paintGlyphs (juce::Graphics& g) const
{
    if (!keyboardTarget)
        return;
    const auto box = keyboardGlyphBox (getLocalBounds());
    g.setColour (theme::accentColour);
    drawKeyboardGlyph (g, box);
    if (midiLocked)
        drawPadlock (g,
                     { box.getX() - kLockGap - kLockWidth, box.getY(), kLockWidth, kGlyphHeight });
}

void TrackCard::paintBadge (juce::Graphics& g) const
{
    if (badgeText.isEmpty())
        return;
    const auto inner = getLocalBounds().reduced (kInnerInset);
    g.setFont (theme::medium (9.5f));
    // Colour priority: a recent note beats a running transport, which beats idle.
    g.setColour (badgeActive             ? theme::accentLightColour
                 : badgeTransportPlaying ? theme::accentColour
                                         : theme::textDimColour);
    // At most 44 wide at the inner area's bottom left; the final true lets a long text end in an
    // ellipsis.
    g.drawText (badgeText, inner.getX(), inner.getBottom() - kBadgeHeight,
                std::min (kBadgeWidth, inner.getWidth()), kBadgeHeight,
                juce::Justification::centredLeft, true);
}

void TrackCard::drawKeyboardGlyph (juce::Graphics& g, juce::Rectangle<float> box)
{
    g.drawRoundedRectangle (box, 1.6f, 1.1f);
    const float top = box.getY() + 1.0f;
    const float bottom = box.getBottom() - 1.0f;
    // Three dividers at the quarters make four white keys: in a 17-wide box they fall 4.25, 8.5
    // and 12.75 from the left.
    for (int i = 1; i <= 3; ++i)
    {
        const float x = box.getX() + box.getWidth() * static_cast<float> (i) / 4.0f;
        g.drawLine (x, top, x, bottom, 0.9f);
    }
    const float keyWidth = box.getWidth() / 8.0f;
    const float keyHeight = box.getHeight() * 0.52f;
    // Black keys are centred on the first and third dividers, each an eighth of the width and 52%
    // of the height: about 2.1 by 5.7 in a 17 by 11 box.
    for (int i : { 1, 3 })
    {
        const float x = box.getX() + box.getWidth() * static_cast<float> (i) / 4.0f;
        g.fillRect (x - keyWidth / 2.0f, top, keyWidth, keyHeight);
    }
}

void TrackCard::drawPadlock (juce::Graphics& g, juce::Rectangle<float> box)
{
    // The body fills the lower 58% of the box; the shackle is 62% of the width and 1.9 times the
    // body's top offset high, with corners half its width for a round top, and its lower part runs
    // into the body. For 8 by 11: body from 4.62 down, shackle 4.96 wide and 8.78 high.
    const float bodyTop = box.getHeight() * 0.42f;
    g.fillRoundedRectangle (box.getX(), box.getY() + bodyTop, box.getWidth(),
                            box.getHeight() - bodyTop, 1.3f);
    const float shackleWidth = box.getWidth() * 0.62f;
    const float shackleHeight = bodyTop * 1.9f;
    g.drawRoundedRectangle (box.getCentreX() - shackleWidth / 2.0f, box.getY(), shackleWidth,
                            shackleHeight, shackleWidth / 2.0f, 1.0f);
}

} // namespace quor::ui
