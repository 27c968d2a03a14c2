/*
 * Draws the mode rail and turns presses into entry ids. rowBounds is the only row geometry: paint
 * uses it directly, and mouseDown uses it through entryIndexAt, so each row is hit where it is
 * drawn. Top entries stack down from topMargin, and bottom entries stack up from the height less
 * bottomOffset. The glyph helpers draw each RailIcon around the centre of its box with a shared
 * rounded stroke. setEntries and setSelectedId only store and repaint; what a press means is left
 * to the owner, through onSelect.
 */
#include "ui/ModeRail.h"

#include "quor/ui/Theme.h"

#include <algorithm>

namespace quor::ui
{
using kavra::rack::ui::RailEntry;
using kavra::rack::ui::RailIcon;

namespace
{
constexpr float strokeWidth = 1.6f;

// The stroke has curved joins and rounded ends, so the thin outlines read as soft icons.
juce::PathStrokeType glyphStroke (float width = strokeWidth)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

void strokeRoundedSquare (juce::Graphics& g, float x, float y, float size, float radius,
                          float width = strokeWidth)
{
    juce::Path p;
    p.addRoundedRectangle (x, y, size, size, radius);
    g.strokePath (p, glyphStroke (width));
}

void paintGrid (juce::Graphics& g, float cx, float cy)
{
    // Four 8-pixel squares at a pitch of 11 run from cx − 9.5 to cx + 9.5, which centres the 2 by
    // 2 grid.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col)
            strokeRoundedSquare (g, cx - 9.5f + 11.0f * (float) col,
                                 cy - 9.5f + 11.0f * (float) row, 8.0f, 2.0f);
}

void paintSearch (juce::Graphics& g, float cx, float cy)
{
    juce::Path p;
    // The lens is a 13-wide circle centred 1.5 up and left of the box centre; the handle runs from
    // its rim out to (cx + 8, cy + 8).
    p.addEllipse (cx - 1.5f - 6.5f, cy - 1.5f - 6.5f, 13.0f, 13.0f);
    p.startNewSubPath (cx + 3.5f, cy + 3.5f);
    p.lineTo (cx + 8.0f, cy + 8.0f);
    g.strokePath (p, glyphStroke());
}

void paintSliders (juce::Graphics& g, juce::Rectangle<float> box, float cy)
{
    const float left = box.getX() + 1.0f;
    const float right = box.getRight() - 1.0f;
    // The knob dots sit right, left, right on the three lines.
    const float knobX[] = { box.getRight() - 7.0f, box.getX() + 6.0f, box.getRight() - 7.0f };
    for (int i = 0; i < 3; ++i)
    {
        // The three lines sit at cy − 7, cy and cy + 7.
        const float y = cy - 7.0f + 7.0f * (float) i;
        juce::Path line;
        line.startNewSubPath (left, y);
        line.lineTo (right, y);
        g.strokePath (line, glyphStroke());
        g.fillEllipse (knobX[i] - 2.4f, y - 2.4f, 4.8f, 4.8f);
    }
}

void paintGear (juce::Graphics& g, float cx, float cy)
{
    juce::Path p;
    p.addEllipse (cx - 6.0f, cy - 6.0f, 12.0f, 12.0f);
    for (int i = 0; i < 8; ++i)
    {
        // Eight teeth at 45° steps, each a spoke from radius 6 out to radius 9.
        const float angle = juce::MathConstants<float>::pi * 0.25f * (float) i;
        const float dx = std::cos (angle);
        const float dy = std::sin (angle);
        p.startNewSubPath (cx + 6.0f * dx, cy + 6.0f * dy);
        p.lineTo (cx + 9.0f * dx, cy + 9.0f * dy);
    }
    g.strokePath (p, glyphStroke());
}

void paintFolder (juce::Graphics& g, float cx, float cy)
{
    juce::Path p;
    // A closed outline whose tab rises at the upper left, from cx − 8 to cx − 2.
    p.startNewSubPath (cx - 8.0f, cy - 5.0f);
    p.lineTo (cx - 8.0f, cy + 6.0f);
    p.lineTo (cx + 8.0f, cy + 6.0f);
    p.lineTo (cx + 8.0f, cy - 3.0f);
    p.lineTo (cx - 2.0f, cy - 3.0f);
    p.lineTo (cx - 4.0f, cy - 5.0f);
    p.closeSubPath();
    g.strokePath (p, glyphStroke());
}

void paintPlay (juce::Graphics& g, float cx, float cy)
{
    juce::Path p;
    // A filled triangle pointing right, with its flat side at cx − 5.
    p.addTriangle (cx - 5.0f, cy - 7.0f, cx - 5.0f, cy + 7.0f, cx + 7.0f, cy);
    g.fillPath (p);
}

void paintFullScreen (juce::Graphics& g, float cx, float cy)
{
    juce::Path p;
    // Four corner brackets at ±7.5 from the centre, each with two 4-pixel arms pointing back
    // toward the centre.
    for (const float sx : { -1.0f, 1.0f })
        for (const float sy : { -1.0f, 1.0f })
        {
            const float x = cx + sx * 7.5f;
            const float y = cy + sy * 7.5f;
            p.startNewSubPath (x - sx * 4.0f, y);
            p.lineTo (x, y);
            p.lineTo (x, y - sy * 4.0f);
        }
    g.strokePath (p, glyphStroke());
}

void paintStepCells (juce::Graphics& g, float cx, float cy)
{
    constexpr float size = 4.6f;
    constexpr float radius = 1.2f;
    for (int i = 0; i < 4; ++i)
    {
        // Four 4.6-pixel cells at a pitch of 6.2 span from cx − 11.6 to cx + 11.6. The two outer
        // cells are filled and the two inner ones are outlined.
        const float x = cx - 11.6f + 6.2f * (float) i;
        if (i == 0 || i == 3)
            g.fillRoundedRectangle (x, cy - 2.3f, size, size, radius);
        else
            strokeRoundedSquare (g, x, cy - 2.3f, size, radius, 1.3f);
    }
}
} // namespace

ModeRail::ModeRail() = default;
ModeRail::~ModeRail() = default;

void ModeRail::setEntries (std::vector<RailEntry> newEntries)
{
    entries = std::move (newEntries);
    repaint();
}

void ModeRail::setSelectedId (const juce::String& id)
{
    selectedId = id;
    repaint();
}

juce::Rectangle<int> ModeRail::rowBounds (const std::vector<RailEntry>& list, int index, int width,
                                          int height)
{
    if (index < 0 || index >= (int) list.size())
        return {};
    // A row's place depends only on how many entries of its own group come before it (top) or
    // after it (bottom) in the list.
    const bool bottom = list[(size_t) index].bottom;
    int y = 0;
    if (bottom)
    {
        const auto after = std::count_if (list.begin() + index + 1, list.end(),
                                          [] (const RailEntry& e) { return e.bottom; });
        // For example, at a height of 600 with two bottom entries, the first lands at 600 − 74 −
        // 62 = 464 and the last at 526, ending 14 pixels above the edge.
        y = height - bottomOffset - rowPitch * (int) after;
    }
    else
    {
        const auto before = std::count_if (list.begin(), list.begin() + index,
                                           [] (const RailEntry& e) { return !e.bottom; });
        // For example, the second top entry gets y = 16 + 62 = 78.
        y = topMargin + rowPitch * (int) before;
    }
    return { 0, y, width, rowHeight };
}

int ModeRail::entryIndexAt (const std::vector<RailEntry>& list, int y, int height)
{
    for (int i = 0; i < (int) list.size(); ++i)
    {
        // The width does not matter for a test on y alone, so 1 is passed.
        const auto row = rowBounds (list, i, 1, height);
        // Rows are tried in list order, so where the two groups overlap the earlier entry wins.
        if (y >= row.getY() && y < row.getBottom())
            return i;
    }
    return -1;
}

void ModeRail::paintIcon (juce::Graphics& g, RailIcon icon, juce::Rectangle<float> box)
{
    const float cx = box.getCentreX();
    const float cy = box.getCentreY();
    switch (icon)
    {
        case RailIcon::grid:
            paintGrid (g, cx, cy);
            break;
        case RailIcon::search:
            paintSearch (g, cx, cy);
            break;
        case RailIcon::sliders:
            paintSliders (g, box, cy);
            break;
        case RailIcon::gear:
            paintGear (g, cx, cy);
            break;
        case RailIcon::folder:
            paintFolder (g, cx, cy);
            break;
        case RailIcon::play:
            paintPlay (g, cx, cy);
            break;
        case RailIcon::fullScreen:
            paintFullScreen (g, cx, cy);
            break;
        case RailIcon::stop:
            strokeRoundedSquare (g, cx - 7.0f, cy - 7.0f, 14.0f, 3.0f);
            break;
        case RailIcon::stepCells:
            paintStepCells (g, cx, cy);
            break;
        // An icon this switch does not name draws nothing.
        default:
            break;
    }
}

void ModeRail::paint (juce::Graphics& g)
{
    g.fillAll (theme::railColour);
    g.setColour (theme::hairlineColour);
    // A 1-pixel hairline along the right edge divides the rail from the content.
    g.fillRect (getWidth() - 1, 0, 1, getHeight());

    for (int i = 0; i < (int) entries.size(); ++i)
        paintEntry (g, entries[(size_t) i], rowBounds (entries, i, getWidth(), getHeight()).getY());
}

void ModeRail::paintEntry (juce::Graphics& g, const RailEntry& entry, int y)
{
    const int w = getWidth();
    // An entry with the selected id shows no pill unless it is selectable.
    const bool highlighted = entry.selectable && entry.id == selectedId;
    if (highlighted)
    {
        g.setColour (theme::accentTintColour);
        // The pill is inset 8 pixels on each side and covers 52 of the row's 60 pixels, starting 4
        // pixels down.
        g.fillRoundedRectangle (8.0f, (float) y + 4.0f, (float) w - 16.0f, 52.0f, 11.0f);
    }

    // Both icon and label take this colour: the highlight wins over danger, and danger wins over
    // the muted default.
    g.setColour (highlighted    ? theme::accentLightColour
                 : entry.danger ? theme::dangerColour
                                : theme::textMutedColour);
    // The 24 by 24 icon box is centred horizontally, 9 pixels into the row; the label sits below
    // it, from 38 pixels down.
    paintIcon (g, entry.icon, { (float) (w - 24) / 2.0f, (float) y + 9.0f, 24.0f, 24.0f });
    g.setFont (theme::plain (10.5f));
    g.drawText (entry.label, juce::Rectangle<int> (2, y + 38, std::max (w - 4, 0), 22),
                juce::Justification::centred);
}

void ModeRail::mouseDown (const juce::MouseEvent& event)
{
    // A rail with no width takes no presses.
    if (getWidth() <= 0)
        return;
    const int index = entryIndexAt (entries, event.getPosition().getY(), getHeight());
    if (index < 0 || !onSelect)
        return;
    // Copying the id means that a reference into entries cannot dangle if onSelect replaces them
    // during the call.
    const auto id = entries[(size_t) index].id; // onSelect may rebuild the rail's owner
    onSelect (id);
}
} // namespace quor::ui
