/*
 * Collects candidate pictures from vendor folders and imports them through a normalizer into
 * assets/plugins, recording each one in the manifest. Enumeration picks its rules per root by
 * vendor name. Native Instruments roots look for MST_ pictures one or two folder levels down, and
 * other roots search each product folder depth first for a splash JPEG. Every listing goes through
 * sortedEntries, so candidates always come out in file-name order. importCuratedArt is the shared
 * import loop. importAssetsInto feeds it the enumerated candidates, and importAssets then also
 * writes manifest.json.
 */
#include "quor/asset/ArtworkImport.h"

#include "quor/asset/AssetSlug.h"
#include "quor/asset/ContentHash.h"
#include "quor/core/AtomicFile.h"
#include "quor/preset/LibraryText.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace quor::asset
{
namespace fs = std::filesystem;

namespace
{
const std::string kNativeInstruments = "Native Instruments";

// The entries of a folder in file-name order. An error while listing ends the listing; what
// was listed so far is kept.
std::vector<fs::directory_entry> sortedEntries (const fs::path& folder)
{
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    fs::directory_iterator it (folder, error);
    // The error code is checked before each step, so failing to open or to advance ends the loop
    // instead of throwing.
    for (; !error && it != fs::directory_iterator(); it.increment (error))
        entries.push_back (*it);

    // Native file names compare byte by byte, so on POSIX "Beta" sorts before "alpha" because
    // upper-case letters come first.
    std::sort (entries.begin(), entries.end(),
               [] (const auto& a, const auto& b)
               { return a.path().filename().native() < b.path().filename().native(); });
    return entries;
}

bool isFolder (const fs::directory_entry& entry)
{
    std::error_code ignored;
    // A failed status query counts as "not a folder" rather than an error.
    return entry.is_directory (ignored);
}

bool isRegularFile (const fs::path& path)
{
    std::error_code ignored;
    return fs::is_regular_file (path, ignored);
}

fs::path niSourceFor (const fs::path& folder)
{
    // MST_plugin.png is tried first, so a folder holding both pictures gives the plug-in picture.
    for (const char* name : { "MST_plugin.png", "MST_artwork.png" })
        if (isRegularFile (folder / name))
            return folder / name;
    return {};
}

void addNativeInstrumentsCandidates (const VendorRoot& root, std::vector<Candidate>& out)
{
    for (const auto& product : sortedEntries (root.root))
    {
        if (!isFolder (product))
            continue;

        const auto productName = product.path().filename().string();
        // A product folder with its own picture is credited to the root's vendor, under the folder
        // name as its product.
        if (auto source = niSourceFor (product.path()); !source.empty())
        {
            out.push_back ({ root.vendor, productName, "product_art", std::move (source) });
            continue;
        }

        // No picture of its own: a vendor folder holding product folders.
        for (const auto& inner : sortedEntries (product.path()))
            if (isFolder (inner))
                if (auto source = niSourceFor (inner.path()); !source.empty())
                    out.push_back ({ productName, inner.path().filename().string(), "product_art",
                                     std::move (source) });
    }
}

bool isSplashImage (const fs::directory_entry& entry)
{
    const auto& path = entry.path();
    const auto extension = path.extension().string();
    // The extension test is case-sensitive, so "x.JPG" is not matched, and the picture must sit
    // directly inside a folder named instrument_splash.
    return (extension == ".jpg" || extension == ".jpeg") &&
           path.parent_path().filename() == "instrument_splash" && isRegularFile (path);
}

// Depth first, each folder in file-name order; links to folders are not followed and
// unreadable folders are skipped.
fs::path firstSplashImageIn (const fs::path& folder)
{
    for (const auto& entry : sortedEntries (folder))
    {
        if (isSplashImage (entry))
            return entry.path();

        std::error_code ignored;
        // The descent happens before later siblings are looked at, so in product/a/... and
        // product/b/... everything under "a" is searched before "b".
        if (!entry.is_symlink (ignored) && isFolder (entry))
            if (auto found = firstSplashImageIn (entry.path()); !found.empty())
                return found;
    }
    return {};
}

void addSplashCandidates (const VendorRoot& root, std::vector<Candidate>& out)
{
    // A product yields at most one screenshot, the first one the depth-first search finds.
    for (const auto& product : sortedEntries (root.root))
        if (isFolder (product))
            if (auto source = firstSplashImageIn (product.path()); !source.empty())
                out.push_back ({ root.vendor, product.path().filename().string(), "screenshot",
                                 std::move (source) });
}

bool isCuratedImage (const fs::directory_entry& entry)
{
    const auto extension = entry.path().extension().string();
    return (extension == ".png" || extension == ".jpg" || extension == ".jpeg") &&
           isRegularFile (entry.path());
}

// Normalises into a temporary file beside the destination and renames it into place.
bool normalizeInto (IImageNormalizer& normalizer, const fs::path& source,
                    const fs::path& destination)
{
    return quor::core::writeFileThrough (
        destination, ".png",
        [&] (const fs::path& temporary)
        { return normalizer.normalize (source, temporary, kArtworkMaxEdge); });
}
} // namespace

std::vector<VendorRoot> defaultAssetRoots()
{
    // The shared root comes first, so its candidates are imported first and win any key they share
    // with the home root.
    std::vector<VendorRoot> roots{ { kNativeInstruments, "/Users/Shared/NI Resources/image" } };
    const char* home = std::getenv ("HOME");
    if (home != nullptr && *home != '\0')
        roots.push_back (
            { kNativeInstruments,
              std::string (home) + "/Documents/Native Instruments/NI Resources/image" });
    return roots;
}

std::vector<Candidate> enumerateCandidates (const std::vector<VendorRoot>& roots)
{
    std::vector<Candidate> candidates;
    for (const auto& root : roots)
    {
        std::error_code ignored;
        // A root that is missing or cannot be queried is skipped without error.
        if (!fs::is_directory (root.root, ignored))
            continue;

        // The vendor name must match exactly for the Native Instruments rules to apply, and every
        // other name gets the splash rules.
        if (root.vendor == kNativeInstruments)
            addNativeInstrumentsCandidates (root, candidates);
        else
            addSplashCandidates (root, candidates);
    }
    return candidates;
}

std::vector<Candidate> enumerateCuratedArt (const fs::path& folder)
{
    std::vector<Candidate> candidates;
    std::error_code ignored;
    if (!fs::is_directory (folder, ignored))
        return candidates;

    // Only files directly inside a vendor folder count, and the product is the file stem, so
    // "Acme/Synth One.png" gives ("Acme", "Synth One"); pictures at the top level are ignored.
    for (const auto& vendor : sortedEntries (folder))
        if (isFolder (vendor))
            for (const auto& file : sortedEntries (vendor.path()))
                if (isCuratedImage (file))
                    candidates.push_back ({ vendor.path().filename().string(),
                                            file.path().stem().string(), "screenshot",
                                            file.path() });
    return candidates;
}

void importCuratedArt (const std::vector<Candidate>& candidates, const fs::path& assets,
                       IImageNormalizer& normalizer, AssetManifest& manifest, int& imported,
                       int& failed)
{
    // The counters are reset on each call, so they report this call only, even when the manifest
    // already holds entries.
    imported = 0;
    failed = 0;
    std::error_code ignored;
    // A failure to create the folder is ignored here.
    fs::create_directories (assets / "plugins", ignored);

    // Seeded from the refs already in the manifest, so a second call skips every key an earlier
    // call imported.
    std::set<std::string> known;
    for (const auto& entry : manifest.assets)
        known.insert (entry.ref);

    for (const auto& candidate : candidates)
    {
        // The ref comes from the slug, so ("ACME", "synth") and ("Acme", "Synth") both map to
        // plugins/acme__synth.png and only the first is imported.
        const auto ref = "plugins/" + assetSlug (candidate.vendor, candidate.product) + ".png";
        if (known.count (ref) != 0)
            continue;

        // A failed key is not added to `known`, so a later candidate with the same key still gets
        // its turn.
        if (!normalizeInto (normalizer, candidate.sourcePath, assets / ref))
        {
            ++failed;
            continue;
        }
        known.insert (ref);
        manifest.assets.push_back ({ candidate.vendor, candidate.product, candidate.kind, ref,
                                     candidate.sourcePath.string(),
                                     fileHash (candidate.sourcePath) });
        ++imported;
    }
}

void importAssetsInto (const std::vector<VendorRoot>& roots, const fs::path& assets,
                       IImageNormalizer& normalizer, AssetManifest& manifest, int& imported,
                       int& failed)
{
    importCuratedArt (enumerateCandidates (roots), assets, normalizer, manifest, imported, failed);
}

AssetManifest importAssets (const std::vector<VendorRoot>& roots, const fs::path& assets,
                            IImageNormalizer& normalizer, int& imported, int& failed,
                            bool* manifestWritten)
{
    AssetManifest manifest;
    importAssetsInto (roots, assets, normalizer, manifest, imported, failed);
    // The manifest is written even when nothing was imported.
    const bool written = writeManifest (manifest, assets / "manifest.json");
    if (manifestWritten != nullptr)
        *manifestWritten = written;
    return manifest;
}

} // namespace quor::asset
