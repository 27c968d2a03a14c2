/*
 * Builds and lays out the knob grid. setParameters discards every control and makes one per
 * descriptor: makeControl sets its range, start value and label, and wireSlider hooks up its
 * callbacks. resized then places each knob in the cell that cellFor computes. Afterwards setValues
 * moves knobs from pushed values and skips the knob whose id is in draggingId, which each slider's
 * drag start sets and its drag end clears. paint draws only the title, in the strip that cellFor
 * reserves above the grid.
 */
#include "ui/ParameterPage.h"

#include "quor/ui/Theme.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quor::ui
{

namespace
{
constexpr float kLabelFontHeight = 12.5f;
constexpr float kTitleFontHeight = 15.0f;
constexpr int kTitleTextHeight = 28;

// Picks the knob's first value: the pushed value for the id when there is one, else the
// descriptor's default. A value that is not finite falls back to the range minimum; any other
// value is clamped into the range. Example: 1.4 in a 0..1 range starts the knob at 1.0.
double startValue (const core::ParameterDescriptor& descriptor, const ParameterPage::Range& range,
                   const ParameterPage::ValueMap& values)
{
    const auto it = values.find (descriptor.id);
    const double value = it != values.end() ? it->second : descriptor.defaultValue;
    return std::isfinite (value) ? std::clamp (value, range.min, range.max) : range.min;
}
} // namespace

ParameterPage::ParameterPage() = default;
ParameterPage::~ParameterPage() = default;

ParameterPage::Range ParameterPage::rangeFor (const core::ParameterDescriptor& descriptor)
{
    const double min = descriptor.min;
    const double max = descriptor.max;
    // The descriptor's own range is used only when both ends are finite and max is strictly above
    // min, so max equal to min falls through to the guarded span.
    if (std::isfinite (min) && std::isfinite (max) && max > min)
        return { min, max, true };

    // JUCE's range asserts on an empty span and yields NaN positions; show a span of one unit
    // (or of the value's own size, so that it does not vanish in rounding) above the minimum.
    const double low = std::isfinite (min) ? min : 0.0;
    // Example: min 0 and max 0 give 0..1; min -200 with a NaN max gives -200..0; an infinite min
    // gives 0..1.
    return { low, low + std::max (1.0, std::abs (low)), false };
}

ParameterPage::Cell ParameterPage::cellFor (juce::Rectangle<int> bounds, bool hasTitle, int count,
                                            int index)
{
    // Cells fill row by row, kColumns to a row, and the title strip is taken off the top only when
    // there is a title.
    auto area = bounds;
    if (hasTitle)
        area.removeFromTop (std::min (area.getHeight(), kTitleHeight));

    // The row count rounds up: 9 controls give 2 rows. 0 controls still give 1 row, so the
    // division below never divides by zero.
    const int rows = std::max (1, (count + kColumns - 1) / kColumns);
    const int rowHeight = area.getHeight() / rows;
    // The cell height is capped at kMaxCellHeight, so on a tall page the rows pack at the top
    // instead of stretching. The label is never taller than the row.
    const int cellHeight = std::min (rowHeight, kMaxCellHeight);
    const int labelHeight = std::min (rowHeight, kLabelHeight);
    const int cellWidth = area.getWidth() / kColumns;

    // Example: an 800 by 300 page with a title and 10 controls leaves an area of 800 by 270,
    // giving 2 rows, rowHeight 135, cellHeight 128 and cellWidth 100. Index 9 then sits at x 100,
    // y 30 + 128 = 158.
    const int x = area.getX() + (index % kColumns) * cellWidth;
    const int y = area.getY() + (index / kColumns) * cellHeight;
    Cell cell;
    cell.label = { x, y, cellWidth, labelHeight };
    // The knob sits below the label, inset by kKnobInset on every side; its width and height clamp
    // at 0 on small pages.
    cell.slider = { x + kKnobInset, y + labelHeight + kKnobInset,
                    std::max (0, cellWidth - 2 * kKnobInset),
                    std::max (0, cellHeight - labelHeight - 2 * kKnobInset) };
    return cell;
}

void ParameterPage::setParameters (juce::String newTitle,
                                   std::vector<core::ParameterDescriptor> descriptors,
                                   const ValueMap& values)
{
    title = std::move (newTitle);
    // Clearing controls deletes every old slider and label along with their callbacks. draggingId
    // goes with them, because the knob it named no longer exists, even if a new knob has the same
    // id.
    controls.clear();
    draggingId.clear();

    for (const auto& descriptor : descriptors)
    {
        auto control = makeControl (descriptor, values);
        addAndMakeVisible (control->slider);
        addAndMakeVisible (control->label);
        controls.push_back (std::move (control));
    }
    // resized is called directly because the page's bounds may not have changed, and then JUCE
    // would not call it.
    resized();
    repaint();
}

std::unique_ptr<ParameterPage::Control>
    ParameterPage::makeControl (const core::ParameterDescriptor& descriptor, const ValueMap& values)
{
    auto control = std::make_unique<Control>();
    control->paramId = descriptor.id;

    auto& slider = control->slider;
    const auto range = rangeFor (descriptor);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, kTextBoxWidth, kTextBoxHeight);
    slider.setRange (range.min, range.max, 0.0);
    slider.setNumDecimalPlacesToDisplay (2);
    // The value is set without notification, so building a page never reports a change through
    // onParameterChanged.
    slider.setValue (startValue (descriptor, range, values), juce::dontSendNotification);
    // A guarded range disables the knob, so the user cannot turn it.
    slider.setEnabled (range.usable);
    wireSlider (*control);

    auto& label = control->label;
    label.setJustificationType (juce::Justification::centred);
    label.setFont (theme::plain (kLabelFontHeight));
    // The short name is preferred; when it is empty, the display name is used.
    label.setShownText (descriptor.shortName.empty() ? descriptor.displayName
                                                     : descriptor.shortName);
    label.setColour (juce::Label::textColourId, theme::textMutedColour);
    return control;
}

void ParameterPage::wireSlider (Control& control)
{
    auto* slider = &control.slider;
    const auto id = control.paramId;
    slider->onValueChange = [this, slider, id]
    {
        // The owner may rebuild the page from inside the callback, deleting this lambda.
        const auto callback = onParameterChanged;
        // The id is copied out of the capture too, so nothing the lambda owns is read after the
        // call.
        const auto paramId = id;
        const auto value = static_cast<float> (slider->getValue());
        if (callback)
            callback (paramId, value);
    };
    // Records which knob is under the hand so that setValues leaves it alone.
    slider->onDragStart = [this, id] { draggingId = id; };
    slider->onDragEnd = [this, id]
    {
        // The id check keeps a late drag end from clearing the id of another knob whose drag began
        // since.
        if (draggingId == id)
            draggingId.clear();
    };
}

void ParameterPage::setValues (const ValueMap& values)
{
    for (auto& control : controls)
    {
        if (control->paramId == draggingId)
            continue;
        const auto it = values.find (control->paramId);
        // A knob with no entry, or with a value that is not finite, keeps the value it shows.
        if (it != values.end() && std::isfinite (it->second))
            control->slider.setValue (it->second, juce::dontSendNotification);
    }
}

const ParameterPage::Control* ParameterPage::findControl (const std::string& paramId) const
{
    for (const auto& control : controls)
        if (control->paramId == paramId)
            return control.get();
    return nullptr;
}

ParameterPage::Control* ParameterPage::findControl (const std::string& paramId)
{
    // The non-const overload reuses the const search and casts the result back; the page it
    // searched was non-const to begin with.
    return const_cast<Control*> (std::as_const (*this).findControl (paramId));
}

const ParameterPage::Control* ParameterPage::getControl (int index) const
{
    // Any index outside 0..count-1, negative ones included, yields null.
    return juce::isPositiveAndBelow (index, getNumControls()) ? controls[(size_t) index].get()
                                                              : nullptr;
}

ParameterPage::Control* ParameterPage::getControl (int index)
{
    return const_cast<Control*> (std::as_const (*this).getControl (index));
}

void ParameterPage::paint (juce::Graphics& g)
{
    if (title.isEmpty())
        return;
    // Only the title is painted here; knobs and labels are child components. The text is inset 6
    // px on each side and is at most kTitleTextHeight tall.
    const auto b = getLocalBounds();
    g.setColour (theme::textMutedColour);
    g.setFont (theme::medium (kTitleFontHeight));
    g.drawText (title, b.getX() + 6, b.getY(), std::max (0, b.getWidth() - 12),
                std::min (b.getHeight(), kTitleTextHeight), juce::Justification::centredLeft);
}

void ParameterPage::resized()
{
    const int count = getNumControls();
    for (int i = 0; i < count; ++i)
    {
        // cellFor gets the full count for each control, so every control sees the same row height.
        const auto cell = cellFor (getLocalBounds(), title.isNotEmpty(), count, i);
        controls[(size_t) i]->label.setBounds (cell.label);
        controls[(size_t) i]->slider.setBounds (cell.slider);
    }
}

} // namespace quor::ui
