// quor-refresh: builds or refreshes the content library from the NKS presets, artwork and VST3
// plug-ins on this machine, printing progress and result lines for the application that starts
// it (see quor/import/RefreshRun.h for the protocol and the exit codes).
//
//   quor-refresh [library-root] [--assets-only]
//
// The scan starts the tool itself as "quor-refresh --probe-plugin-load <plug-in file>" to load
// one plug-in alone (Vst3Scan.h); that form prints no protocol lines.

#include "JuceImageNormalizer.h"
#include "JucePaths.h"
#include "Vst3Scan.h"
#include "hosting/SupportFolders.h"
#include "quor/import/RefreshRun.h"

#include <juce_events/juce_events.h>

#include <filesystem>
#include <iostream>

namespace
{
namespace fs = std::filesystem;

using quor::assetimport::toPath;

// curated-art beside the executable, else the source tree's folder in a build that has one.
fs::path curatedArtFolder()
{
    const auto besideTool = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                .getParentDirectory()
                                .getChildFile ("curated-art");
    if (besideTool.isDirectory())
        return toPath (besideTool);
#ifdef KAVRA_CURATED_ART_FALLBACK
    if (juce::File (KAVRA_CURATED_ART_FALLBACK).isDirectory())
        return KAVRA_CURATED_ART_FALLBACK;
#endif
    return {};
}

fs::path currentDirectory()
{
    std::error_code error;
    auto dir = fs::current_path (error);
    return error ? fs::path{} : dir;
}
} // namespace

int main (int argc, char* argv[])
{
    // First made, last destroyed: image loading and plug-in scanning need it.
    const juce::ScopedJuceInitialiser_GUI juce;

    // The scan's check of a plug-in whose load an earlier run did not finish (Vst3Scan.h).
    if (argc == 3 && std::string (argv[1]) == quor::scan::kProbeArgument)
        return quor::scan::probePluginLoad (argv[2]);

    const std::vector<std::string> arguments (argv + 1, argv + argc);
    auto options = quor::import::parseRefreshArguments (
        arguments, currentDirectory(),
        toPath (quor::app::supportDirWithoutMove().getChildFile ("Library")));
    options.curatedArt = curatedArtFolder();

    quor::assetimport::JuceImageNormalizer normalizer;
    return quor::import::runRefresh (options, normalizer, quor::scan::scanVst3, std::cout,
                                     std::cerr);
}
