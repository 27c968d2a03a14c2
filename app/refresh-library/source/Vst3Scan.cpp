#include "Vst3Scan.h"

#include "CrashMarker.h"
#include "JucePaths.h"
#include "PluginLoadWorker.h"
#include "ToolChild.h"
#include "ToolOutput.h"
#include "Vst3Types.h"
#include "quor/core/LogText.h"
#include "quor/preset/LibraryText.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <stdexcept>

namespace quor::scan
{
namespace fs = std::filesystem;

namespace
{
using quor::assetimport::toJuceFile;

std::string utf8 (const juce::String& text)
{
    return text.toStdString();
}

// The registry is JSON, which holds only UTF-8 text. A bundle whose path holds bytes of another
// encoding is still registered, under its path with those bytes escaped as the tool shows them
// ("\xff"): a path that names no file, but the plug-in is listed with its vendor, name and kind.
// Any other path is kept as it stands, line breaks and all (JSON escapes them).
std::string registryPath (const juce::String& file)
{
    const auto bytes = utf8 (file);
    return quor::core::isUtf8 (bytes) ? bytes : quor::core::logSafeText (bytes, bytes.size());
}

std::vector<quor::registry::PluginRegistryEntry> toEntries (const juce::KnownPluginList& list,
                                                            const std::string& now)
{
    std::vector<quor::registry::PluginRegistryEntry> entries;
    for (const auto& description : list.getTypes())
    {
        quor::registry::PluginRegistryEntry entry;
        entry.uniqueId =
            utf8 (juce::String::toHexString (static_cast<juce::uint32> (description.uniqueId)));
        entry.registryId = "vst3-" + entry.uniqueId;
        entry.format = "vst3";
        entry.path = registryPath (description.fileOrIdentifier);
        entry.vendor = utf8 (description.manufacturerName);
        entry.product = utf8 (description.name);
        entry.version = utf8 (description.version);
        entry.kind = description.isInstrument ? "instrument" : "fx";
        entry.architecture = runningArchitecture();
        entry.category = utf8 (description.category);
        entry.discoveredAt = now;
        entry.updatedAt = now;
        entry.resolved = true;
        entry.source = "vst3_scan";
        entries.push_back (std::move (entry));
    }
    return entries;
}

// The blacklist's first line. A blacklist without it was written before plug-ins were checked
// alone, when a tool killed from outside could blacklist a good plug-in: its entries are
// checked once more.
const juce::String kCheckedBlacklistHeader = "# plug-ins whose load crashed when loaded alone";

// A blacklist line for a plug-in whose load ran past the time limit: this prefix, then its
// file. Other entries are plain (absolute) files: their load crashed.
const juce::String kTimedOutPrefix = "timed-out ";

struct StoredBlacklist
{
    juce::StringArray files;    // those still installed
    juce::StringArray timedOut; // those of them whose load timed out
    bool checked = true;
};

StoredBlacklist readBlacklist (const fs::path& file)
{
    const auto lines = readScanFileLines (file);
    StoredBlacklist stored;
    stored.checked = lines.isEmpty() || lines[0] == kCheckedBlacklistHeader;
    for (const auto& line : lines)
    {
        const bool timedOut = line.startsWith (kTimedOutPrefix);
        const auto path = timedOut ? line.substring (kTimedOutPrefix.length()) : line;
        if (path.isEmpty() || !juce::File::isAbsolutePath (path) || !juce::File (path).exists())
            continue;
        stored.files.addIfNotAlreadyThere (path);
        if (timedOut)
            stored.timedOut.addIfNotAlreadyThere (path);
    }
    return stored;
}

// The run fails when one of the scan's own files cannot be written: a registry that lacks the
// scan would give an index that lacks it, and a plug-in left off the blacklist would crash
// every later run again.
[[noreturn]] void failToWrite (const fs::path& file)
{
    throw std::runtime_error ("could not write " + file.string());
}

bool isFolder (const fs::path& path)
{
    std::error_code ignored;
    return fs::is_directory (fs::symlink_status (path, ignored));
}

// An empty blacklist is no file. A folder at its name is left alone: there is nothing to write.
void writeBlacklist (const fs::path& file, const juce::StringArray& blacklisted,
                     const juce::StringArray& timedOut)
{
    if (blacklisted.isEmpty())
    {
        std::error_code ignored;
        if (!isFolder (file))
            fs::remove (file, ignored);
        return;
    }
    auto text = kCheckedBlacklistHeader + "\n";
    for (const auto& path : blacklisted)
        text += (timedOut.contains (path) ? kTimedOutPrefix : juce::String()) + path + "\n";
    if (!quor::preset::writeFileAtomically (file, utf8 (text)))
        failToWrite (file);
}

// The plug-in files this scan may load: those JUCE's scanner finds in the folders it searches,
// found the way it finds them. The marker and the blacklist are files of the library, which
// may come from anywhere: a name in them never makes the tool run code that the scan itself
// would not run.
juce::StringArray scannableFiles (juce::AudioPluginFormat& format, juce::FileSearchPath folders)
{
    folders.removeRedundantPaths();
    return format.searchPathsForPlugins (folders, true, false);
}

// Whether a plug-in file named in one of the scan's files may be loaded or blacklisted: an
// installed one among the scannable files. One that no longer exists is forgotten quietly (a
// removed plug-in); any other is named on standard error.
bool isScannable (const juce::String& file, const juce::StringArray& scannable,
                  const fs::path& namedIn)
{
    if (!juce::File::isAbsolutePath (file) || !juce::File (file).exists())
        return false;
    if (scannable.contains (file))
        return true;
    warn (utf8 (file) + " named in " + namedIn.string() +
          " is not in the VST3 folders the scan searches: ignored");
    return false;
}

// JUCE's scanner reads its marker with a plain open before every load, and writes it without
// saying whether it could. Anything at the marker's name that is not a regular file (a FIFO would
// block that open, a device could be read for ever) names no load of ours and is removed before
// the scanner is made: a link is removed, not what it points to, and a folder only when it is
// empty, so nothing anyone kept there is lost. What cannot be removed is left in place and the
// scan is refused: without its marker a plug-in that crashes the scan would crash every run.
void removeMarkerThatIsNoFile (const fs::path& marker)
{
    std::error_code error;
    const auto entry = fs::symlink_status (marker, error);
    if (!fs::exists (entry) || fs::is_regular_file (fs::status (marker, error)))
        return;
    const bool removed = fs::remove (marker, error);
    warn (marker.string() + " is not a regular file: " +
          (removed ? "removed before the scan" : "left in place, the scan is refused"));
    if (!removed)
        failToWrite (marker);
}

// Every plug-in file that the scan could not register is named in the log, with the reason.
void reportFailed (const juce::String& file, const char* reason)
{
    warn ("scan failed for " + utf8 (file) + ": " + reason);
}

void reportTimedOut (const juce::String& file, int limitMs)
{
    warn (utf8 (file) + " did not finish loading within " +
          utf8 (juce::String (limitMs / 1000.0, 1)) + " s: blacklisted as timed out");
}

// Fills the list's blacklist and the timed-out files. An earlier run ended while loading the
// plug-ins its marker names, for a reason not known; entries of an unchecked blacklist are no
// better known. Each of them that is still installed is loaded once more on its own, within
// the time limit: those whose load crashes are blacklisted, those that run past the limit are
// blacklisted as timed out. The blacklist is saved before the marker goes, so a run killed
// while it checks checks again next time; with the marker gone, JUCE's scanner blacklists
// nothing. A name in either file that is not among the scannable files is ignored, with a
// warning: it is neither loaded nor blacklisted.
void blacklistWhatFailedAlone (const fs::path& marker, const fs::path& blacklistFile, int limitMs,
                               const juce::StringArray& scannable, juce::KnownPluginList& list,
                               juce::StringArray& timedOut)
{
    const auto stored = readBlacklist (blacklistFile);
    timedOut = stored.timedOut;
    const auto markerNames = readCrashMarker (marker);
    juce::StringArray unchecked;
    for (const auto& file : markerNames)
        if (const auto path = juce::String::fromUTF8 (file.c_str());
            isScannable (path, scannable, marker))
            unchecked.addIfNotAlreadyThere (path);
    for (const auto& file : stored.files)
    {
        if (!isScannable (file, scannable, blacklistFile))
            continue;
        if (stored.checked)
            list.addToBlacklist (file);
        else
            unchecked.addIfNotAlreadyThere (file);
    }
    // A marker that names anything goes below, even when none of it is scannable: JUCE's
    // scanner would blacklist every name in it.
    if (markerNames.empty() && stored.checked)
        return;

    const ScopedStopHandler stopKillsTheCheck ({});
    for (const auto& path : unchecked)
    {
        const auto load = loadAlone (utf8 (path), limitMs);
        if (load != AloneLoad::returned)
            list.addToBlacklist (path);
        if (load == AloneLoad::timedOut)
        {
            timedOut.addIfNotAlreadyThere (path);
            reportTimedOut (path, limitMs);
        }
    }
    writeBlacklist (blacklistFile, list.getBlacklistedFiles(), timedOut);
    std::error_code ignored;
    fs::remove (marker, ignored);
}
} // namespace

int probePluginLoad (const std::string& file, pid_t tool, int limitMs)
{
    tieToTool (tool);
    const ScopedLoadDeadline deadline (limitMs);
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    if (auto* format = findVst3 (formats))
    {
        juce::OwnedArray<juce::PluginDescription> found;
        findVst3Types (*format, juce::String::fromUTF8 (file.c_str()), found);
    }
    return 0;
}

std::string runningArchitecture()
{
#if defined(__x86_64__) || defined(_M_X64)
    return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    return "arm64";
#elif defined(__i386__) || defined(_M_IX86)
    return "x86";
#elif defined(__arm__)
    return "arm";
#else
    return "unknown";
#endif
}

std::vector<quor::registry::PluginRegistryEntry>
    scanVst3 (const fs::path& registryFile, const std::string& now,
              quor::import::ScanFailures& failures, const quor::import::ScanProgress& progress,
              int loadLimitMs)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    auto* format = findVst3 (formats);
    if (format == nullptr)
        return {};

    const auto folder = registryFile.parent_path();
    const auto blacklistFile = folder / ".scan-blacklist";
    const auto marker = folder / ".scan-pedal";
    const auto folders = format->getDefaultLocationsToSearch();
    juce::KnownPluginList list;
    juce::StringArray timedOut;
    removeMarkerThatIsNoFile (marker);
    blacklistWhatFailedAlone (marker, blacklistFile, loadLimitMs, scannableFiles (*format, folders),
                              list, timedOut);
    list.setCustomScanner (
        std::make_unique<WorkerPluginLoader> (loadLimitMs,
                                              [&timedOut, loadLimitMs] (const juce::String& file)
                                              {
                                                  timedOut.addIfNotAlreadyThere (file);
                                                  reportTimedOut (file, loadLimitMs);
                                              }));

    std::vector<quor::registry::PluginRegistryEntry> entries;
    {
        const ScopedStopHandler stopRemovesTheMarker (marker);
        juce::PluginDirectoryScanner scanner (list, *format, folders, true, toJuceFile (marker),
                                              false);
        for (bool more = true; more;)
        {
            // Named before its load starts, so a load that never returns is seen. A blacklisted
            // file is skipped without a load, and without a line.
            if (const auto next = scanner.getNextPluginFileThatWillBeScanned();
                progress && next.isNotEmpty() && !list.getBlacklistedFiles().contains (next))
                progress (scanner.getProgress(), utf8 (next));
            juce::String name;
            more = scanner.scanNextFile (true, name);
            entries = toEntries (list, now);
            if (!quor::registry::writeRegistry (entries, registryFile))
                failToWrite (registryFile);
        }
        for (const auto& failed : scanner.getFailedFiles())
        {
            failures.failed.push_back (utf8 (failed));
            reportFailed (failed, "no plug-in could be loaded from it");
        }
    }
    list.setCustomScanner (nullptr); // ends the load worker

    // JUCE forgets a blacklisted plug-in once it has skipped it; keep it blacklisted.
    const auto blacklisted = list.getBlacklistedFiles();
    writeBlacklist (blacklistFile, blacklisted, timedOut);
    for (const auto& file : blacklisted)
    {
        const bool late = timedOut.contains (file);
        (late ? failures.timedOut : failures.failed).push_back (utf8 (file));
        reportFailed (file,
                      late ? "blacklisted, its load timed out" : "blacklisted, its load crashed");
    }
    return entries;
}

} // namespace quor::scan
