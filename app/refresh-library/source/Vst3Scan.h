#pragma once

// The VST3 scan into the library's registry: JUCE's plug-in directory scanner over the default
// VST3 folders, with its crash marker ("dead man's pedal") beside the registry. The registry is
// rewritten after every scanned file, so a crash keeps what was found so far.
//
// Each plug-in is loaded in the scan's load worker, a child process, within a time limit
// (PluginLoadWorker.h): a plug-in whose load runs past it is blacklisted as timed out, named on
// standard error, and the scan goes on with the next one.
//
// A plug-in is blacklisted as crashed only when its own load crashed. The crash marker names the
// plug-in being loaded while it is loaded, so a marker left at the start of a run means that an
// earlier run ended during that load, for a reason not known: the plug-in may have crashed it, or
// the tool was killed from outside. Each such plug-in is therefore loaded once more, alone, in a
// child process (this tool started with kProbeArgument), within the same time limit; only when
// that load crashes or times out is it blacklisted. A tool stopped by SIGTERM, SIGINT or SIGHUP
// during the scan removes its marker before it ends, so a stop never even needs that check.
//
// The blacklist is kept in registry/.scan-blacklist (a header line, then one plug-in file per
// line, after "timed-out " for one that timed out) so that it holds on every later run too: the
// plug-in is never loaded again and is always reported among the failed files. A blacklist without
// the header comes from a version that blacklisted without that check, so its entries are checked
// once in the same way. A blacklisted file that no longer exists is forgotten, so a removed and
// reinstalled plug-in is scanned again. Call from the tool's main thread, with a JUCE initialiser
// in place.

#include "quor/import/RefreshRun.h"
#include "quor/registry/PluginRegistry.h"

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quor::scan
{

// The architecture this build runs on, as the registry records it ("x86_64", "arm64", ...).
std::string runningArchitecture();

// The first argument that makes the tool load one plug-in file alone and exit:
// "--probe-plugin-load <file> <tool's process id> <limit ms>". Exit code 0 when the load
// returned, whatever it found; a crash ends the process by its signal, and so does a load that
// runs well past the limit (SIGALRM) or outlives the tool (SIGKILL).
inline constexpr const char* kProbeArgument = "--probe-plugin-load";
int probePluginLoad (const std::string& file, pid_t tool, int limitMs);

// Scans the default VST3 folders into registryFile, each plug-in's load limited to
// loadLimitMs. Progress names each plug-in file before its load starts. Throws
// std::runtime_error "could not write <file>" when the registry or the blacklist cannot be
// written, or when something that is not a regular file sits at the crash marker's name and
// cannot be removed (a folder that is not empty); the scan stops there.
std::vector<quor::registry::PluginRegistryEntry>
    scanVst3 (const std::filesystem::path& registryFile, const std::string& now,
              quor::import::ScanFailures& failures, const quor::import::ScanProgress& progress,
              int loadLimitMs);

} // namespace quor::scan
