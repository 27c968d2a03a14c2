#pragma once

// The VST3 scan into the library's registry: JUCE's plug-in directory scanner over the default
// VST3 folders, with its crash marker ("dead man's pedal") beside the registry. The registry is
// rewritten after every scanned file, so a crash keeps what was found so far.
//
// A plug-in whose load crashed the scan is blacklisted by JUCE on the next run. The blacklist is
// kept in registry/.scan-blacklist (one plug-in file per line) so that it holds on every later
// run too: the plug-in is never loaded again and is always reported among the failed files. A
// blacklisted file that no longer exists is forgotten, so a removed and reinstalled plug-in is
// scanned again. Call from the tool's main thread, with a JUCE initialiser in place.

#include "quor/import/RefreshRun.h"
#include "quor/registry/PluginRegistry.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quor::scan
{

// The architecture this build runs on, as the registry records it ("x86_64", "arm64", ...).
std::string runningArchitecture();

std::vector<quor::registry::PluginRegistryEntry>
    scanVst3 (const std::filesystem::path& registryFile, const std::string& now,
              std::vector<std::string>& failedFiles, const quor::import::ScanProgress& progress);

} // namespace quor::scan
