#pragma once

// quor::core::logSafeText for JUCE text: what a log line or a message in the window shows of a
// text that came from a file (a path, a slot's name, a state file name, a plug-in id). Control
// characters are escaped, broken UTF-8 shown byte by byte, and a long text cut (see
// quor/core/LogText.h). Any thread.

#include "quor/core/LogText.h"

#include <juce_core/juce_core.h>

#include <string>

namespace kavra::rack::host
{

inline juce::String logSafe (const std::string& text,
                             std::size_t maxCharacters = quor::core::kLogTextCharacters)
{
    return juce::String::fromUTF8 (quor::core::logSafeText (text, maxCharacters).c_str());
}

inline juce::String logSafe (const juce::String& text,
                             std::size_t maxCharacters = quor::core::kLogTextCharacters)
{
    return logSafe (text.toStdString(), maxCharacters);
}

} // namespace kavra::rack::host
