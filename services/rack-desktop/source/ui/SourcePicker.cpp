/*
 * Builds the source picker's cards and routes taps on them. rebuild turns the pairs and the device
 * name into options: the browse card first, a Setup card only when there are no pairs, then one
 * live-input card per pair. layout then centres these options in a grid of up to maxColumns. paint
 * draws each option through CardOverlay's paintCard, and mouseUp maps a tap to an option and fires
 * the matching callback, or onCancel when the tap hits no card.
 */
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

// goToSetupKind has no case of its own and falls to the default "+".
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
    : CardOverlay (0.92f, juce::String::fromUTF8 ("tap a card  ·  tap outside to cancel"))
{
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
        // The device name is prefixed only when it is set, for example "Interface  ·  In 1/2".
        const auto subtitle =
            deviceName.isEmpty() ? label : deviceName + juce::String::fromUTF8 ("  ·  ") + label;
        options.push_back ({ "Live input", subtitle, liveInputKind, i, {} });
    }
    // The old hover index could point at a different card after a rebuild.
    clearHover();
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
    // With 4 options this gives 3 columns and 2 rows, and a block width of 3 × 238 − 18 = 696.
    // With 0 options, columns stays 1 and rows is 0, so nothing is divided by zero.
    const int columns = std::min (std::max (n, 1), maxColumns);
    const int rows = (n + columns - 1) / columns;
    const int blockWidth = columns * columnPitch - cardSpacing;
    const int x0 = titleArea.getX() + (titleArea.getWidth() - blockWidth) / 2;
    // rows × rowPitch includes one trailing 18 px gap, which adding cardSpacing cancels. The max
    // with 0 keeps a tall grid starting at the top of the area.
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
    paintBackdrop (g);
    for (int i = 0; i < (int) options.size(); ++i)
    {
        const auto& option = options[(size_t) i];
        paintCard (g, option.bounds, getHover() == i,
                   { glyphFor (option.kind), option.title, option.subtitle,
                     cardpaint::placeholderColour (option.subtitle), 13.5f, 11.0f });
    }
}

int SourcePicker::cardAt (juce::Point<int> position) const
{
    return indexOfCardAt (options, position);
}

void SourcePicker::mouseUp (const juce::MouseEvent& event)
{
    const int index = cardAt (event.getPosition());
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
