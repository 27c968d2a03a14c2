#pragma once

// A text from a file (a name, a preset's metadata, a parameter's name) drawn in a place of the
// window: made safe as logSafe makes it (LogSafe.h), and cut to the room the place has.
//
// The cut is ours, never the drawing code's: JUCE's own ellipsis falls anywhere, also inside an
// escape ("\x1…" shows a character the name does not hold), and a text too wide for a label or a
// button is squashed. shownText cuts before the first character or escape that does not fit,
// and ends the text with "…"; what it returns fits the width in that font, so the caller draws
// it without JUCE's ellipsis. Message thread (it measures with the font).

#include "kavra/rack/host/LogSafe.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace kavra::rack::host
{

inline juce::String shownText (std::string_view text, const juce::Font& font, float width)
{
    const auto shownUpTo = [text] (std::size_t characters)
    {
        const auto shown = quor::core::shownText (text, characters);
        return juce::String::fromUTF8 (shown.data(), (int) shown.size());
    };
    const auto fits = [&] (const juce::String& shown)
    { return font.getStringWidthFloat (shown) <= width; };

    // A drawn character is at least a pixel wide: no more than width + 1 of them can fit, and
    // a name of a megabyte is never escaped whole for a place a few hundred pixels wide.
    const auto most = (std::size_t) std::max (0.0f, std::floor (width)) + 1;
    if (auto whole = shownUpTo (most); fits (whole))
        return whole;

    // The widest cut that fits; a cut one character longer does not.
    std::size_t fitting = 0;
    std::size_t tooWide = most;
    while (tooWide - fitting > 1)
    {
        const auto middle = fitting + (tooWide - fitting) / 2;
        (fits (shownUpTo (middle)) ? fitting : tooWide) = middle;
    }
    return fitting == 0 ? juce::String() : shownUpTo (fitting);
}

inline juce::String shownText (const std::string& text, const juce::Font& font, float width)
{
    return shownText (std::string_view (text), font, width);
}

inline juce::String shownText (const char* text, const juce::Font& font, float width)
{
    return shownText (std::string_view (text), font, width);
}

inline juce::String shownText (const juce::String& text, const juce::Font& font, float width)
{
    return shownText (std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8()), font, width);
}

} // namespace kavra::rack::host
