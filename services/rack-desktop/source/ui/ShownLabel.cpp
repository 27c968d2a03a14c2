/*
 * Keeps the raw text and fits it again whenever the text or the size changes. fit measures the
 * width inside the label's border and sets the text returned by shownText without notifying
 * listeners.
 */
#include "ui/ShownLabel.h"

#include "kavra/rack/host/ShownText.h"

namespace quor::ui
{
void ShownLabel::setShownText (std::string text)
{
    raw = std::move (text);
    fit();
}

void ShownLabel::resized()
{
    juce::Label::resized();
    fit();
}

void ShownLabel::fit()
{
    const auto room = getBorderSize().subtractedFrom (getLocalBounds()).getWidth();
    setText (kavra::rack::host::shownText (raw, getFont(), (float) room),
             juce::dontSendNotification);
}
} // namespace quor::ui
