#pragma once

// Names as a damaged or hostile file may hold them, and the check that a view shows such a name
// safely: every control character, direction override and broken byte escaped, and a name that
// does not fit cut before a whole character or escape, ending with "…".

#include "quor/core/LogText.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace oddnames
{
inline const std::string kControls = "Odd\x1b[2J\x07\nName"; // ESC, BEL, line feed
inline const std::string kOverride = "Evil\xe2\x80\xae"
                                     "gpj.exe"; // U+202E turns text around
inline const std::string kNotUtf8 = "Bad\xff\xfe"
                                    "Bytes\xc3"; // bytes that are not UTF-8
inline std::string longName()                    // 300 characters
{
    std::string name;
    while (name.size() < 300)
        name += "Longname ";
    name.resize (300);
    return name;
}

struct OddName
{
    const char* what;
    std::string name;
};

inline std::vector<OddName> all()
{
    return { { "controls", kControls },
             { "override", kOverride },
             { "not UTF-8", kNotUtf8 },
             { "300 characters", longName() },
             { "controls after a long start", longName().substr (0, 40) + kControls } };
}

// True when the text holds a character that a safe text never shows raw: a control character,
// a line or paragraph separator, a direction embedding, override or isolate, or the replacement
// character that a broken byte turns into.
inline bool holdsRawControl (const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f) || c == 0x2028 || c == 0x2029 ||
            (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) || c == 0xfffd)
            return true;
    }
    return false;
}

// `shown` is what a place shows of `raw` after `prefix` (text of the view's own): `raw` made
// safe, whole or cut before a whole character or escape with "…" after it; and, given a font
// and a width, it fits them.
inline void expectShownSafely (const juce::String& shown, const std::string& raw,
                               const juce::String& prefix = {}, const juce::Font* font = nullptr,
                               float width = 0.0f)
{
    EXPECT_FALSE (holdsRawControl (shown)) << shown;
    ASSERT_TRUE (shown.startsWith (prefix)) << shown;
    const auto name = shown.substring (prefix.length()).toStdString();
    bool isACut = false;
    for (std::size_t n = 0; n <= name.size() + 1 && !isACut; ++n)
        isACut = quor::core::shownText (raw, n) == name;
    EXPECT_TRUE (isACut) << "not the name made safe, whole or cut before an escape: " << shown;
    if (font != nullptr)
    {
        EXPECT_LE (font->getStringWidthFloat (shown), width) << shown;
    }
}
// A text button (a chain block, a chip) shows `raw` made safe and, in the look's font, fits its
// width; JUCE's painter may squash the label a little into the button's room.
inline void expectButtonShownSafely (juce::TextButton& button, const std::string& raw,
                                     juce::LookAndFeel& look)
{
    const auto font = look.getTextButtonFont (button, button.getHeight());
    expectShownSafely (button.getButtonText(), raw, {}, &font,
                       (float) button.getWidth() /
                           juce::Font::getDefaultMinimumHorizontalScaleFactor());
}
} // namespace oddnames
