/*
 * Drives one library refresh. runRefresh creates the library layout, checks that every folder
 * exists and clears stale temporary files. Run then executes its phases in order: preset and
 * template import (skipped when assets only), artwork, plug-in scan (skipped when assets only),
 * index build, a summary and one "@RESULT" line. Progress and results go to out, and per-file
 * problems go to err. counts_ and enrichedIds_ build up across the phases, so buildIndexes must
 * run after the import to count enrichment. Any std::exception thrown by a phase ends the run with
 * a "Refresh failed" result and kRefreshExitFailed.
 */
#include "quor/import/RefreshRun.h"

#include "quor/asset/AssetManifest.h"
#include "quor/asset/ContentHash.h"
#include "quor/core/AtomicFile.h"
#include "quor/core/LogText.h"
#include "quor/import/BatchWriter.h"
#include "quor/import/NksDiscovery.h"
#include "quor/import/NksPresetImport.h"
#include "quor/import/NksReader.h"
#include "quor/import/NksTemplateImport.h"
#include "quor/library/BrowseIndex.h"
#include "quor/library/LibraryPaths.h"
#include "quor/library/ParallelFor.h"

#include <algorithm>
#include <ostream>
#include <set>
#include <stdexcept>

namespace quor::import
{
namespace fs = std::filesystem;

namespace
{
// A failure that ends the run: its text follows "Refresh failed — " in the result line.
struct RunFailure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Ids are derived from this hash of a key, so re-importing the same file yields the same id and
// updates rather than duplicates.
std::string fnv16 (const std::string& text)
{
    return quor::asset::contentHash (text);
}

bool isDirectory (const fs::path& path)
{
    // The error_code form makes a path that cannot be inspected count as not a folder instead of
    // throwing.
    std::error_code error;
    return fs::is_directory (path, error);
}

// The root and every folder of the layout must be folders after initLibrary.
bool libraryIsThere (const quor::library::LibraryPaths& paths)
{
    for (const auto& folder : { paths.root, paths.presets, paths.templates, paths.pluginStates,
                                paths.assets / "plugins", paths.index, paths.registry })
        if (!isDirectory (folder))
            return false;
    return true;
}

// Both the progress step and the size of each parallel import group.
constexpr size_t kFilesPerProgressLine = 64;

// For example, joined({"a","b"}, ", ") gives "a, b", and an empty list gives "".
std::string joined (const std::vector<std::string>& words, const std::string& separator)
{
    std::string text;
    for (size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : separator) + words[i];
    return text;
}

// A plug-in file by the name it has among the others: "Name" for ".../Name.vst3".
std::vector<std::string> namesOf (const std::vector<std::string>& files)
{
    std::vector<std::string> names;
    for (const auto& file : files)
        names.push_back (fs::path (file).stem().string());
    return names;
}

// A summary count of plug-in files, followed by the files when there are any.
std::string listed (const std::vector<std::string>& files)
{
    // Lists the full paths, not names: {} gives "0 (blacklisted)", and {"/x/A.vst3"} gives "1
    // (blacklisted): /x/A.vst3".
    const auto count = std::to_string (files.size()) + " (blacklisted)";
    return files.empty() ? count : count + ": " + joined (files, ", ");
}

bool isNksFile (const fs::path& file)
{
    // The comparison is case-sensitive, so ".NKSF" files are passed over.
    const auto extension = file.extension().string();
    return extension == ".nksf" || extension == ".nksfx";
}

class Run
{
public:
    Run (const RefreshOptions& options, quor::asset::IImageNormalizer& normalizer,
         const PluginScanner& scanner, std::ostream& out, std::ostream& err)
        : options_ (options)
        , normalizer_ (normalizer)
        , scanner_ (scanner)
        , out_ (out)
        , err_ (err)
        , paths_ (quor::library::LibraryPaths::under (options.root))
        , now_ (nowIso())
    {
    }

    void run()
    {
        // Artwork runs before buildIndexes because the index build reads the asset manifest
        // written there.
        progress (0, options_.assetsOnly ? "Refreshing assets" : "Scanning for presets");
        if (!options_.assetsOnly)
            importPresets();
        importArtwork();
        if (!options_.assetsOnly)
            scanPlugins();
        buildIndexes();
        progress (100, "Done");
        printSummary();
        result (resultText (counts_));
    }

    void progress (int percent, const std::string& text)
    {
        // For example, "@PROGRESS 52 Importing art".
        writeOutputLine (out_, "@PROGRESS " + std::to_string (percent) + ' ', text);
    }

    void result (const std::string& text) { writeOutputLine (out_, "@RESULT ", text); }

private:
    // The files are imported in groups of 64 on worker threads; each group starts with its
    // progress line and its outcomes are counted in file order, so the output is the same as a
    // one-by-one run.
    void importPresets()
    {
        // The preset phase fills 0 to below 50 percent: with 200 files the groups start at 0, 64,
        // 128 and 192 and report 0, 16, 32 and 48.
        const auto files = walkRoots (defaultRoots(), "preset_metadata");
        const auto total = files.size();
        std::vector<FileOutcome> outcomes;
        for (size_t first = 0; first < total; first += kFilesPerProgressLine)
        {
            // The loop runs only while first < total, so total is never zero here.
            progress (static_cast<int> (first * 50 / total),
                      "Importing presets " + std::to_string (first) + "/" + std::to_string (total));

            const auto count = std::min (kFilesPerProgressLine, total - first);
            // Each worker writes only its own slot of outcomes, so no lock is needed.
            outcomes.assign (count, {});
            quor::library::parallelFor (
                count, [&] (size_t i) { outcomes[i] = importOne (files[first + i]); }, 4);
            // Counting happens on this thread after the whole group finishes, so counts_ and
            // enrichedIds_ are never touched by workers.
            for (size_t i = 0; i < count; ++i)
                count_ (outcomes[i], files[first + i]);
        }

        // The import writes without a flush per file (BatchWriter.h): one flush for all.
        if (total > 0 && !flushToDisk (paths_.root))
            throw RunFailure ("could not flush the library at " + paths_.root.string() +
                              " to disk");
    }

    struct FileOutcome
    {
        // passedOver is not counted anywhere.
        enum Kind
        {
            passedOver, // not an NKS file
            skipped,
            imported,
            updated
        } kind = passedOver;
        bool withTemplate = false;
        std::string enrichedId{}; // empty when not enriched
        // Empty for skips that have no file of the library to name, such as an unreadable source
        // or invalid UTF-8.
        std::string unwritten{};  // why a skipped file's own file could not be written, or empty
    };

    void count_ (const FileOutcome& outcome, const fs::path& file)
    {
        // Skipped outcomes always carry withTemplate false and an empty enrichedId, so only
        // imported and updated files add to templates and enrichment.
        switch (outcome.kind)
        {
            case FileOutcome::skipped:
                ++counts_.skipped;
                // Only skips with a reason get an err line; the others are just counted.
                if (!outcome.unwritten.empty())
                {
                    writeOutputLine (err_, "quor-refresh: ",
                                     "skipped " + file.string() + ": " + outcome.unwritten);
                }
                break;
            case FileOutcome::imported:
                ++counts_.imported;
                break;
            case FileOutcome::updated:
                ++counts_.updated;
                break;
            default:
                return;
        }
        if (outcome.withTemplate)
            ++counts_.templates;
        if (!outcome.enrichedId.empty())
            enrichedIds_.insert (outcome.enrichedId);
    }

    // Any failure of one file (unreadable, undecodable, a state or preset that cannot be
    // written, text that is not UTF-8) skips that file only; a file of the library that could
    // not be written is named. Runs on worker threads: touches nothing of the run but its own
    // files.
    FileOutcome importOne (const fs::path& file) const noexcept
    {
        // A default outcome is passedOver, which count_ ignores.
        if (!isNksFile (file))
            return {};
        try
        {
            return importOrFail (file);
        }
        catch (const nlohmann::json::exception&) // text of the NKS file that is not UTF-8
        {
            return { FileOutcome::skipped };
        }
        catch (const std::exception& e) // "cannot write preset <file>", or template
        {
            return { FileOutcome::skipped, false, {}, e.what() };
        }
        catch (...)
        {
            // Together with noexcept, this ensures no exception leaves a worker thread.
            return { FileOutcome::skipped };
        }
    }

    FileOutcome importOrFail (const fs::path& file) const
    {
        std::vector<unsigned char> bytes;
        // The file is read once, and the same bytes feed both the preset and the template import.
        if (!readWholeFile (file, bytes))
            return { FileOutcome::skipped };

        bool ok = false;
        std::string unwritten;
        // Records which state file failed so that the skip can name it; unwritten is local to this
        // call, so workers do not share it.
        const auto writeState = [&unwritten] (const fs::path& target, std::string_view bytes)
        {
            if (writeFileReplacing (target, bytes))
                return true;
            unwritten = "cannot write plug-in state " + target.string();
            return false;
        };
        auto preset = importNksBytesWithState (bytes.data(), bytes.size(), file.string(),
                                               paths_.root, now_, ok, writeState);
        // Other failures, such as a missing NISI chunk, leave unwritten empty, so the file is
        // skipped without an err line.
        if (!ok)
            return { FileOutcome::skipped, false, {}, unwritten };

        auto& d = preset.definition;
        // The source reference is preferred over the path, so the same preset found at another
        // path keeps its id.
        const auto key = d.source.sourceRef.empty() ? file.string() : d.source.sourceRef;
        d.presetId = "nks-" + fnv16 (key);
        std::error_code ignored;
        // Checked before storing, to tell an update from a new import; an error checking counts as
        // not existing.
        const bool existed = fs::exists (paths_.presets / (d.presetId + ".json"), ignored);

        bool templateOk = false;
        auto presetTemplate =
            importNksTemplateFromBytes (bytes.data(), bytes.size(), now_, templateOk);
        if (templateOk)
            presetTemplate.templateId = "tmpl-" + fnv16 (key);

        FileOutcome outcome{ existed ? FileOutcome::updated : FileOutcome::imported, templateOk };
        // A preset counts as enriched when it has a template or a non-empty identity format.
        if (templateOk || !d.identity.format.empty())
            outcome.enrichedId = d.presetId;

        const auto templateFile = paths_.templates / (presetTemplate.templateId + ".json");
        // Checked before storing, so the rollback below removes only a template this import
        // created.
        const bool templateExisted = templateOk && fs::exists (templateFile, ignored);
        try
        {
            storePreset (paths_, std::move (preset), templateOk ? &presetTemplate : nullptr);
        }
        catch (...)
        {
            // The template is written first: a new one must not outlive its skipped preset.
            if (templateOk && !templateExisted)
                fs::remove (templateFile, ignored);
            // Rethrown so that importOne counts the file as skipped, with the exception text as
            // its reason.
            throw;
        }
        return outcome;
    }

    void importArtwork()
    {
        progress (52, "Importing art");
        quor::asset::AssetManifest manifest;
        int curatedImported = 0, curatedFailed = 0, assetsImported = 0, assetsFailed = 0;
        quor::asset::importCuratedArt (quor::asset::enumerateCuratedArt (options_.curatedArt),
                                       paths_.assets, normalizer_, manifest, curatedImported,
                                       curatedFailed);
        quor::asset::importAssetsInto (quor::asset::defaultAssetRoots(), paths_.assets, normalizer_,
                                       manifest, assetsImported, assetsFailed);

        const auto manifestFile = paths_.assets / "manifest.json";
        // Unlike a single failed image, a manifest that cannot be written ends the whole run.
        if (!quor::asset::writeManifest (manifest, manifestFile))
            throw RunFailure ("could not write " + manifestFile.string());

        counts_.curated = curatedImported;
        // The asset total includes the curated art, and warnings add up the failures of both
        // imports.
        counts_.assets = assetsImported + curatedImported;
        counts_.warnings = assetsFailed + curatedFailed;
    }

    void scanPlugins()
    {
        progress (55, "Scanning plugins");
        // With no scanner, the scan counts and failure lists keep their defaults.
        if (!scanner_)
            return;

        ScanFailures failures;
        const auto entries = scanner_ (
            paths_.registry / "plugins.json", now_, failures,
            [this] (float fraction, const std::string& name)
            { progress (55 + static_cast<int> (fraction * 40), "Scanning plugins: " + name); });

        counts_.scanned = static_cast<int> (entries.size());
        // Any kind other than "instrument" or "fx" counts as unknown.
        for (const auto& entry : entries)
            ++(entry.kind == "instrument" ? counts_.instruments
               : entry.kind == "fx"       ? counts_.effects
                                          : counts_.unknownKinds);
        // Full paths are kept for the summary lines, while the result text gets only the file
        // stems.
        failedFiles_ = failures.failed;
        timedOutFiles_ = failures.timedOut;
        counts_.scanFailed = namesOf (failures.failed);
        counts_.timedOut = namesOf (failures.timedOut);
    }

    void buildIndexes()
    {
        progress (96, "Building browser index");
        quor::library::BuiltIndex built;
        try
        {
            // Only json exceptions are reworded here; other exceptions still reach runRefresh's
            // handler.
            built = quor::library::buildIndex (paths_);
        }
        catch (const nlohmann::json::exception& e)
        {
            throw RunFailure ("the manifest or the registry could not be read (" +
                              std::string (e.what()) + ")");
        }

        if (!quor::library::writeIndex (built.cards, paths_))
            throw RunFailure ("could not write " + (paths_.index / "browser-index.json").string());
        if (!quor::library::writePluginIndex (built.plugins, paths_))
            throw RunFailure ("could not write " + (paths_.index / "plugin-index.json").string());

        // Cards with an image count as enriched too; the set merges them with the ids from the
        // import, so a preset enriched both ways counts once.
        for (const auto& card : built.cards)
            if (!card.imageRef.empty())
                enrichedIds_.insert (card.presetId);

        counts_.cards = static_cast<int> (built.cards.size());
        counts_.plugins = static_cast<int> (built.plugins.size());
        // Any source other than "both" or "vst3_scan" counts as nks.
        for (const auto& plugin : built.plugins)
            ++(plugin.source == "both"        ? counts_.pluginsBoth
               : plugin.source == "vst3_scan" ? counts_.pluginsVst3Only
                                              : counts_.pluginsNks);
        counts_.enriched = static_cast<int> (enrichedIds_.size());
    }

    void line (const std::string& label, const std::string& text)
    {
        std::string padded = "  " + label;
        // Pads the label to 20 columns, including the indent: "  Imported" gets 10 spaces. Longer
        // labels are not cut.
        padded.resize (std::max<size_t> (padded.size(), 20), ' ');
        writeOutputLine (out_, padded, text);
    }

    void printSummary()
    {
        const auto& c = counts_;
        const auto n = [] (int value) { return std::to_string (value); };
        writeOutputLine (out_, "Refresh Library — ", paths_.root.string());
        line ("Imported", n (c.imported) + " presets, " + n (c.templates) + " templates, " +
                              n (c.assets) + " assets");
        line ("Curated art", n (c.curated) + " (bundled)");
        line ("Updated", n (c.updated));
        line ("With Enrichment", n (c.enriched));
        line ("Skipped", n (c.skipped));
        line ("Warnings", n (c.warnings));
        line ("VST3 scanned", n (c.scanned) + " (" + n (c.instruments) + " inst, " + n (c.effects) +
                                  " fx, " + n (c.unknownKinds) + " unknown)");
        line ("Scan failed", listed (failedFiles_));
        // "Scan failed" is always printed, while "Timed out" appears only when there are timeouts.
        if (!timedOutFiles_.empty())
            line ("Timed out", listed (timedOutFiles_));
        line ("Registry",
              (paths_.registry / "plugins.json").string() + " (" + n (c.scanned) + " entries)");
        line ("Browser Index",
              (paths_.index / "browser-index.json").string() + " (" + n (c.cards) + " cards)");
        line ("Plugin Index", (paths_.index / "plugin-index.json").string() + " (" + n (c.plugins) +
                                  " plugins: " + n (c.pluginsNks) + " nks, " + n (c.pluginsBoth) +
                                  " both, " + n (c.pluginsVst3Only) + " vst3-only)");
    }

    // Held by reference, so the caller's options, normalizer, scanner and streams must outlive the
    // Run.
    const RefreshOptions& options_;
    quor::asset::IImageNormalizer& normalizer_;
    const PluginScanner& scanner_;
    std::ostream& out_;
    std::ostream& err_;
    quor::library::LibraryPaths paths_;
    std::string now_;
    RefreshCounts counts_;
    std::set<std::string> enrichedIds_;
    std::vector<std::string> failedFiles_;
    std::vector<std::string> timedOutFiles_;
};
} // namespace

std::string outputLine (std::string_view text)
{
    return quor::core::logSafeText (text, quor::core::kToolLineCharacters);
}

void writeOutputLine (std::ostream& stream, std::string_view prefix, std::string_view text)
{
    // Flushed after every line, so a reader of the stream sees progress as it happens.
    stream << prefix << outputLine (text) << '\n' << std::flush;
}

RefreshOptions parseRefreshArguments (const std::vector<std::string>& arguments,
                                      const fs::path& currentDir, const fs::path& defaultRoot)
{
    RefreshOptions options;
    options.root = defaultRoot;
    bool rootGiven = false;
    // Only the first non-empty argument other than "--assets-only" sets the root, and later ones
    // are ignored. A relative "lib" with currentDir /work gives /work/lib.
    for (const auto& argument : arguments)
    {
        if (argument == "--assets-only")
            options.assetsOnly = true;
        else if (!argument.empty() && !rootGiven)
        {
            rootGiven = true;
            const fs::path given (argument);
            options.root = given.is_absolute() ? given : currentDir / given;
        }
    }
    return options;
}

std::string resultText (const RefreshCounts& c)
{
    const std::string dot = " · ";
    // Counts of zero are left out: 3 imported, 5 cards, 2 plugins and 1 skipped give "Imported 3
    // presets · 5 cards · 2 plugins · 1 skipped".
    auto text = "Imported " + std::to_string (c.imported) + " presets" + dot +
                std::to_string (c.cards) + " cards" + dot + std::to_string (c.plugins) + " plugins";
    const auto optional = [&] (int value, const char* word)
    {
        if (value > 0)
            text += dot + std::to_string (value) + " " + word;
    };
    optional (c.updated, "updated");
    optional (c.skipped, "skipped");
    const auto named = [&] (const std::vector<std::string>& names, const char* word)
    {
        if (!names.empty())
            text += dot + std::to_string (names.size()) + " " + word + " (" + joined (names, ", ") +
                    ")";
    };
    named (c.scanFailed, "scan-failed");
    named (c.timedOut, "timed-out");
    optional (c.warnings, "warnings");
    return text;
}

int runRefresh (const RefreshOptions& options, quor::asset::IImageNormalizer& normalizer,
                const PluginScanner& scanner, std::ostream& out, std::ostream& err)
{
    const auto root = options.root.string();
    // The outcome of initLibrary is judged by the folder check that follows, not by its return.
    quor::library::initLibrary (options.root);
    if (!libraryIsThere (quor::library::LibraryPaths::under (options.root)))
    {
        writeOutputLine (err, "quor-refresh: ",
                         "could not create the library at " + root +
                             " (check the path is valid + writable)");
        writeOutputLine (out, "@RESULT ",
                         "Could not create the library at " + root +
                             " — check it is valid and writable.");
        // The run has not started yet, so these two lines are the only output.
        return kRefreshExitNoLibrary;
    }

    // Writes of an earlier run or of the application that were killed part-way left their
    // temporary files behind; nothing else would ever remove them.
    quor::core::removeStaleTemporaries (options.root, true);

    Run run (options, normalizer, scanner, out, err);
    try
    {
        run.run();
        return kRefreshExitOk;
    }
    catch (const std::exception& e)
    {
        // Replaces the normal result line; progress lines already written stay in the output.
        run.result (std::string ("Refresh failed — ") + e.what());
        return kRefreshExitFailed;
    }
}

} // namespace quor::import
