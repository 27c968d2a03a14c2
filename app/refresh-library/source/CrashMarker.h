#pragma once

// The scan's crash marker (JUCE's "dead man's pedal"): a file naming the plug-in that is being
// loaded while it loads. What is left of it when a run ends early is the plug-in whose load
// was going on, not yet a plug-in known to crash: a tool killed from outside leaves it just as
// a crash does. These helpers tell the two apart. Main thread of the tool, except where noted.

#include <juce_core/juce_core.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quor::scan
{

// The lines of one of the scan's files beside the registry, decoded as juce::File::readLines
// decodes them (JUCE writes the marker as UTF-16 with a byte-order mark). Read through the
// library's one regular-file reader: a FIFO, device or folder at the name gives no lines,
// without a wait; a link to a regular file is followed.
juce::StringArray readScanFileLines (const std::filesystem::path& file);

// The plug-in files named in the marker (empty when there is none), as UTF-8.
std::vector<std::string> readCrashMarker (const std::filesystem::path& marker);

// How a plug-in's load went when it was made alone, in a child process.
enum class AloneLoad
{
    returned, // it returned (whatever it found), failed, or could not be made
    crashed,  // the child ended by a signal of a crash
    timedOut  // it did not end within the limit and was killed
};

// Loads the plug-in file alone in a child process (this tool started with the probe argument,
// tied to the tool and bounded by a limit of its own, ToolChild.h) and says how that load went.
AloneLoad loadAlone (const std::string& file, int timeoutMs);

// While it lives, a stop request (SIGTERM, SIGINT or SIGHUP) kills the plug-in load that
// loadCrashesAlone is checking, if any, removes the marker when one is given (an empty path
// leaves it alone: while unfinished loads are being checked it must stay for the next run) and
// then ends the process by that same signal. So a tool stopped from outside leaves neither a
// marker that would read as a crash nor a child behind. The previous handlers come back when it
// is destroyed; a signal the tool was started to ignore stays ignored. At most one lives at a
// time.
class ScopedStopHandler
{
public:
    explicit ScopedStopHandler (const std::filesystem::path& markerToRemove);
    ~ScopedStopHandler();
    ScopedStopHandler (const ScopedStopHandler&) = delete;
    ScopedStopHandler& operator= (const ScopedStopHandler&) = delete;
};

} // namespace quor::scan
