// quor-refresh: builds or refreshes the content library from the NKS presets, artwork and VST3
// plug-ins on this machine, printing progress and result lines for the application that starts
// it (see quor/import/RefreshRun.h for the protocol and the exit codes).
//
//   quor-refresh [library-root] [--assets-only] [--load-time-limit=<seconds>]
//
// --load-time-limit sets how long one plug-in's load in the scan may take (30 s by default)
// before it is given up and the plug-in blacklisted as timed out.
//
// The scan starts the tool itself as "quor-refresh --load-worker ..." to load the plug-ins
// (PluginLoadWorker.h) and as "quor-refresh --probe-plugin-load ..." to load one plug-in alone
// (Vst3Scan.h); those forms print no protocol lines.

#include "JuceImageNormalizer.h"
#include "JucePaths.h"
#include "PluginLoadWorker.h"
#include "Vst3Scan.h"
#include "hosting/SupportFolders.h"
#include "quor/import/RefreshRun.h"

#include <juce_events/juce_events.h>

#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>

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

const std::string kLoadLimitOption = "--load-time-limit=";

// A whole number above 0, the whole text.
std::optional<int> positiveNumber (const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0)
        return std::nullopt;
    return value;
}

// Takes the load limit option out of the arguments. Nothing when its value is not a whole
// number of seconds from 1 to a day.
std::optional<int> takeLoadLimitMs (std::vector<std::string>& arguments)
{
    constexpr int kSecondsInADay = 24 * 60 * 60;
    int limitMs = quor::scan::kDefaultLoadLimitMs;
    for (auto it = arguments.begin(); it != arguments.end();)
    {
        if (it->rfind (kLoadLimitOption, 0) != 0)
        {
            ++it;
            continue;
        }
        const auto seconds = positiveNumber (it->substr (kLoadLimitOption.size()));
        if (!seconds || *seconds > kSecondsInADay)
            return std::nullopt;
        limitMs = *seconds * 1000;
        it = arguments.erase (it);
    }
    return limitMs;
}

// The tool started by itself to load plug-ins (the scan's worker, or the check of one plug-in
// alone): "<argument> [<file>] <tool's process id> <limit ms>". Nothing for an ordinary run.
std::optional<int> runAsChild (const std::vector<std::string>& arguments)
{
    const auto numbers = [&arguments] (size_t from)
    {
        const auto tool = positiveNumber (arguments[from]);
        const auto limit = positiveNumber (arguments[from + 1]);
        return tool && limit ? std::optional (std::pair (static_cast<pid_t> (*tool), *limit))
                             : std::nullopt;
    };
    if (arguments.size() == 3 && arguments[0] == quor::scan::kLoadWorkerArgument)
        if (const auto n = numbers (1))
            return quor::scan::runLoadWorker (n->first, n->second);
    if (arguments.size() == 4 && arguments[0] == quor::scan::kProbeArgument)
        if (const auto n = numbers (2))
            return quor::scan::probePluginLoad (arguments[1], n->first, n->second);
    return std::nullopt;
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

    std::vector<std::string> arguments (argv + 1, argv + argc);
    if (const auto childExit = runAsChild (arguments))
        return *childExit;

    const auto loadLimitMs = takeLoadLimitMs (arguments);
    if (!loadLimitMs)
    {
        std::cerr << "quor-refresh: " << kLoadLimitOption
                  << " wants a whole number of seconds from 1 to 86400" << std::endl;
        std::cout << "@RESULT Refresh failed — " << kLoadLimitOption
                  << " wants a whole number of seconds from 1 to 86400" << std::endl;
        return quor::import::kRefreshExitFailed;
    }

    auto options = quor::import::parseRefreshArguments (
        arguments, currentDirectory(),
        toPath (quor::app::supportDirWithoutMove().getChildFile ("Library")));
    options.curatedArt = curatedArtFolder();

    quor::assetimport::JuceImageNormalizer normalizer;
    const auto scan = [limitMs = *loadLimitMs] (const fs::path& registryFile,
                                                const std::string& now,
                                                quor::import::ScanFailures& failures,
                                                const quor::import::ScanProgress& progress)
    { return quor::scan::scanVst3 (registryFile, now, failures, progress, limitMs); };
    return quor::import::runRefresh (options, normalizer, scan, std::cout, std::cerr);
}
