#pragma once

// The tool's warnings on standard error: "quor-refresh: " and the text as one safe line
// (quor::import::outputLine), so a plug-in's file name in it can neither start a line of its
// own nor act on the terminal that shows it. Any thread.

#include "quor/import/RefreshRun.h"

#include <iostream>
#include <string>

namespace quor::scan
{

inline void warn (const std::string& text)
{
    quor::import::writeOutputLine (std::cerr, "quor-refresh: ", text);
}

} // namespace quor::scan
