#pragma once

// A label that shows a text from a file (a parameter's name, a preset's details): the text is
// kept as the file holds it and shown made safe and cut to the label's width
// (kavra/rack/host/ShownText.h), never squashed and never cut inside an escape by the label's
// own fitting. The cut follows the label's size: set the text, then lay the label out, in
// either order. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace quor::ui
{
class ShownLabel final : public juce::Label
{
public:
    // The text as the file holds it (any bytes); shown at once, fitted to the current width.
    void setShownText (std::string text);
    const std::string& getRawText() const noexcept { return raw; }

    void resized() override;

private:
    void fit();

    std::string raw;
};
} // namespace quor::ui
