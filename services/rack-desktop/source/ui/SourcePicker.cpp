#include "ui/SourcePicker.h"

#include "quor/ui/CardPaint.h"
#include "quor/ui/Theme.h"

#include <algorithm>

namespace quor::ui
{
namespace
{
constexpr int margin = 40;
constexpr int titleHeight = 48;
constexpr int titleGap = 10;
constexpr int cardSpacing = SourcePicker::columnPitch - SourcePicker::cardWidth; // 18

const char* glyphFor (int kind)
{
    switch (kind)
    {
        case SourcePicker::browseKind:
            return "VST";
        case SourcePicker::liveInputKind:
            return "IN";
        default:
            return "+";
    }
}
} // namespace

SourcePicker::SourcePicker()
{
    setVisible (false);
}

SourcePicker::~SourcePicker() = default;

void SourcePicker::rebuild()
{
    options.clear();
    options.push_back ({ "Plugin / Preset", "browse instruments", browseKind, -1, {} });
    if (pairs.empty())
        options.push_back (
            { "Add an audio input", "Tap to pick your interface in Setup", goToSetupKind, -1, {} });
    for (int i = 0; i < (int) pairs.size(); ++i)
    {
        const auto& label = pairs[(size_t) i].label;
        const auto subtitle =
            deviceName.isEmpty() ? label : deviceName + juce::String::fromUTF8 ("  ·  ") + label;
        options.push_back ({ "Live input", subtitle, liveInputKind, i, {} });
    }
    hover = -1;
    layout();
}

juce::String SourcePicker::titleText() const
{
    return juce::String::fromUTF8 ("Add source  ·  track ") +
           juce::String (track).paddedLeft ('0', 2);
}

void SourcePicker::layout()
{
    auto area = getLocalBounds().reduced (margin);
    titleArea = area.removeFromTop (titleHeight);
    area.removeFromTop (titleGap);

    const int n = (int) options.size();
    const int columns = std::min (std::max (n, 1), maxColumns);
    const int rows = (n + columns - 1) / columns;
    const int blockWidth = columns * columnPitch - cardSpacing;
    const int x0 = titleArea.getX() + (titleArea.getWidth() - blockWidth) / 2;
    const int y0 =
        area.getY() + std::max (0, (area.getHeight() + cardSpacing - rows * rowPitch) / 2);
    for (int i = 0; i < n; ++i)
        options[(size_t) i].bounds = { x0 + (i % columns) * columnPitch,
                                       y0 + (i / columns) * rowPitch, cardWidth, cardHeight };
}

void SourcePicker::resized()
{
    layout();
}

void SourcePicker::paint (juce::Graphics& g)
{
    g.fillAll (theme::backgroundColour.withAlpha (0.92f));

    g.setColour (theme::textColour);
    g.setFont (theme::medium (18.0f));
    g.drawText (titleText(), titleArea, juce::Justification::centredLeft);
    g.setColour (theme::textDimColour);
    g.setFont (theme::plain (11.5f));
    g.drawText (juce::String::fromUTF8 ("tap a card  ·  tap outside to cancel"), titleArea,
                juce::Justification::centredRight);

    for (int i = 0; i < (int) options.size(); ++i)
        paintCard (g, options[(size_t) i], hover == i);
}

void SourcePicker::paintCard (juce::Graphics& g, const Option& option, bool hovered) const
{
    juce::Rectangle<int> image, text;
    cardpaint::paintCardFrame (g, option.bounds, hovered, image, text);

    g.setColour (cardpaint::placeholderColour (option.subtitle));
    g.fillRect (image.reduced (1));
    g.setColour (juce::Colours::white.withAlpha (0.92f));
    g.setFont (theme::medium (15.0f));
    g.drawText (glyphFor (option.kind), image, juce::Justification::centred);

    juce::Rectangle<int> lines (text.getX() + 10, text.getY() + 6,
                                std::max (text.getWidth() - 20, 0),
                                std::max (text.getHeight() - 6, 0));
    g.setColour (theme::textColour);
    g.setFont (theme::medium (13.5f));
    g.drawText (option.title, lines.removeFromTop (18), juce::Justification::centredLeft);
    g.setColour (theme::textDimColour);
    g.setFont (theme::plain (11.0f));
    g.drawText (option.subtitle, lines, juce::Justification::topLeft);
}

int SourcePicker::optionAt (juce::Point<int> position) const
{
    for (int i = 0; i < (int) options.size(); ++i)
        if (options[(size_t) i].bounds.contains (position))
            return i;
    return -1;
}

void SourcePicker::setHover (int index)
{
    if (index == hover)
        return;
    hover = index;
    repaint();
}

void SourcePicker::mouseMove (const juce::MouseEvent& event)
{
    setHover (optionAt (event.getPosition()));
}

void SourcePicker::mouseExit (const juce::MouseEvent&)
{
    setHover (-1);
}

void SourcePicker::mouseUp (const juce::MouseEvent& event)
{
    const int index = optionAt (event.getPosition());
    if (index < 0)
    {
        if (onCancel)
            onCancel();
        return;
    }
    // The callbacks may hide or rebuild the picker: act on copies.
    const auto option = options[(size_t) index];
    if (option.kind == browseKind && onBrowse)
        onBrowse();
    else if (option.kind == goToSetupKind && onGoToSetup)
        onGoToSetup();
    else if (option.kind == liveInputKind && onLiveInput && option.pairIndex >= 0 &&
             option.pairIndex < (int) pairs.size())
    {
        const auto pair = pairs[(size_t) option.pairIndex];
        onLiveInput (pair.channelBase, pair.label);
    }
}
} // namespace quor::ui
