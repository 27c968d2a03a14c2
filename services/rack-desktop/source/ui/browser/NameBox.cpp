#include "ui/browser/NameBox.h"

#include "kavra/rack/host/ShownText.h"

namespace quor::ui
{
namespace
{
// The width the box's own label leaves for its text: JUCE's look and feel keeps 30 pixels for
// the arrow and the label 5 on either side.
constexpr int kArrowAndBorders = 40;
// Before the box is laid out, its choices are only made safe; resized() cuts them.
constexpr float kUnlaidRoom = 4000.0f;
} // namespace

void NameBox::setValues (const juce::String& none, std::vector<std::string> newValues)
{
    noneText = none;
    values = std::move (newValues);
    clear (juce::dontSendNotification);
    fillItems();
}

std::string NameBox::chosenValue() const
{
    const auto index = getSelectedId() - 2;
    return juce::isPositiveAndBelow (index, (int) values.size()) ? values[(size_t) index]
                                                                 : std::string();
}

void NameBox::resized()
{
    juce::ComboBox::resized();
    if (getWidth() != fittedWidth)
        fillItems();
}

void NameBox::fillItems()
{
    if (noneText.isEmpty()) // no choices given yet
        return;
    const auto selected = getSelectedId();
    fittedWidth = getWidth();
    const auto room =
        fittedWidth > 0 ? (float) std::max (0, fittedWidth - kArrowAndBorders) : kUnlaidRoom;
    const auto font = getLookAndFeel().getComboBoxFont (*this);
    clear (juce::dontSendNotification);
    addItem (noneText, 1);
    int id = 2;
    for (const auto& value : values)
    {
        const auto shown = kavra::rack::host::shownText (value, font, room);
        addItem (shown.isEmpty() ? juce::String::fromUTF8 ("\xe2\x80\xa6") : shown, id++);
    }
    if (selected > 0 && selected <= getNumItems())
        setSelectedId (selected, juce::dontSendNotification);
}
} // namespace quor::ui
