#pragma once

// One run of the library refresh: the NKS import, the artwork import, the plug-in scan and the
// two indexes, in that order, with the progress lines, the summary block and the result line
// that the application follows (see the protocol below). Plain C++: the refresh tool supplies
// the parts that need JUCE (the image normaliser and the VST3 scan) and its command line.
//
// Standard output protocol, flushed line by line:
//   "@PROGRESS <percent> <text>"  0, then 0..49 during the import, 52, 55..95 during the scan,
//                                 96 and 100
//   twelve summary lines (plain text, ignored by the application)
//   "@RESULT <text>"              once, last
//
// Exit codes: 0 after a completed run, whatever was skipped inside it; 1 when the library
// folder cannot be created (two messages, no progress line); 2 when the run cannot complete
// (a file of the whole library that cannot be written: an index, the manifest, the registry or
// the scan's own files; a manifest or registry that does not parse): its result line then
// begins "Refresh failed", names the file, and no index is written after the failure, so
// none lacks what the run could not store. A single NKS file that cannot be read, decoded or
// stored is only counted as skipped; when it is one of its own files (preset, template,
// plug-in state) that cannot be written, that file is named on standard error.
//
// Every line the tool writes, on either stream, passes outputLine: a text from a file in it (a
// plug-in's file name, a path, an error that names a file) shows its control characters,
// direction overrides and bytes that are not UTF-8 as escapes, so it stays on its line and can
// never write a protocol line of its own nor act on a terminal. The one result line is the last.
//
// The NKS files are imported in groups of 64 (one progress line each) on worker threads; the
// lines, the counts and the files written are those of a one-by-one run.

#include "quor/asset/ArtworkImport.h"
#include "quor/registry/PluginRegistry.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace quor::import
{

// The text of one output line, made safe (quor/core/LogText.h) and cut to
// quor::core::kToolLineCharacters: what the tool writes between a prefix and a line feed. Any
// thread.
std::string outputLine (std::string_view text);

// Writes prefix + outputLine (text) + a line feed, and flushes. The prefix is the tool's own
// ("@PROGRESS 55 ", "quor-refresh: "), never a text from a file.
void writeOutputLine (std::ostream& stream, std::string_view prefix, std::string_view text);

inline constexpr int kRefreshExitOk = 0;
inline constexpr int kRefreshExitNoLibrary = 1;
inline constexpr int kRefreshExitFailed = 2;

struct RefreshOptions
{
    std::filesystem::path root;       // the library root, absolute
    bool assetsOnly = false;          // artwork and indexes only: no NKS import, no scan
    std::filesystem::path curatedArt; // the curated-art folder, or empty for none
};

// What the command line asks for. The first argument that is neither "--assets-only" nor
// empty is the root (made absolute against currentDir when relative); later ones are ignored.
// Without one, the root is defaultRoot.
RefreshOptions parseRefreshArguments (const std::vector<std::string>& arguments,
                                      const std::filesystem::path& currentDir,
                                      const std::filesystem::path& defaultRoot);

// The scanner's progress: the fraction 0..1 done so far and the name of the plug-in file
// about to be loaded.
using ScanProgress = std::function<void (float fraction, const std::string& name)>;

// The plug-in files a scan could not register.
struct ScanFailures
{
    std::vector<std::string> failed;   // the load failed, or crashed (now or in an earlier run)
    std::vector<std::string> timedOut; // the load ran past the time limit (now or earlier)
};

// Scans the installed plug-ins into registryFile and returns the entries; appends the files
// it could not register to failures. Throws std::runtime_error, whose text follows
// "Refresh failed — " in the result line, when a file it must write cannot be written.
using PluginScanner = std::function<std::vector<quor::registry::PluginRegistryEntry> (
    const std::filesystem::path& registryFile, const std::string& now, ScanFailures& failures,
    const ScanProgress& progress)>;

// Runs one refresh and returns the exit code. Progress, summary and result go to out; the
// library-check failure line goes to err.
int runRefresh (const RefreshOptions& options, quor::asset::IImageNormalizer& normalizer,
                const PluginScanner& scanner, std::ostream& out, std::ostream& err);

// The result text of a completed run (without "@RESULT "). Plug-ins whose scan failed or timed
// out are named in it: " · 1 scan-failed (Name)", " · 1 timed-out (Name)".
struct RefreshCounts
{
    int imported = 0;
    int templates = 0;
    int updated = 0;
    int skipped = 0;
    int assets = 0;
    int curated = 0;
    int warnings = 0;
    int enriched = 0;
    int scanned = 0;
    int instruments = 0;
    int effects = 0;
    int unknownKinds = 0;
    std::vector<std::string> scanFailed; // the names of the plug-ins whose scan failed
    std::vector<std::string> timedOut;   // the names of the plug-ins whose load timed out
    int cards = 0;
    int plugins = 0;
    int pluginsNks = 0;
    int pluginsBoth = 0;
    int pluginsVst3Only = 0;
};
std::string resultText (const RefreshCounts& counts);

} // namespace quor::import
