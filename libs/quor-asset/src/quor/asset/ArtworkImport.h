#pragma once

#include "quor/asset/AssetManifest.h"

#include <filesystem>
#include <string>
#include <vector>

// Finding plug-in artwork on disk and importing it into the library.
//
// Every picture is shrunk to at most 512 pixels on its longer edge by an IImageNormalizer,
// stored as assets/plugins/<plug-in key>.png and recorded in the manifest. A key already in the
// manifest is skipped, so whatever is imported first wins (the refresh tool imports curated art
// first). Folder listings are taken in file-name order, so the same disk gives the same
// manifest on every run.
namespace quor::asset
{

// One folder searched for artwork under a vendor's rules.
struct VendorRoot
{
    std::string vendor;
    std::filesystem::path root;

    bool operator== (const VendorRoot&) const = default;
};

// One picture found, not yet imported.
struct Candidate
{
    std::string vendor;
    std::string product;
    std::string kind; // "product_art" or "screenshot"
    std::filesystem::path sourcePath;

    bool operator== (const Candidate&) const = default;
};

// Converts one picture into the library's art file. The refresh tool supplies the real one.
class IImageNormalizer
{
public:
    virtual ~IImageNormalizer() = default;

    // Decodes the source, scales it so its longer edge is at most maxEdge (never enlarging) and
    // writes it as PNG to the destination. Returns true when the destination was written.
    virtual bool normalize (const std::filesystem::path& source,
                            const std::filesystem::path& destination, int maxEdge) = 0;
};

inline constexpr int kArtworkMaxEdge = 512;

// The machine's artwork roots: the shared Native Instruments image folder, then the one under
// HOME when HOME is set and not empty.
std::vector<VendorRoot> defaultAssetRoots();

// The candidates under the roots. A "Native Instruments" root holds product folders with
// MST_plugin.png or MST_artwork.png, or vendor folders holding such product folders; any other
// vendor's root holds product folders with a .jpg/.jpeg inside a folder "instrument_splash".
std::vector<Candidate> enumerateCandidates (const std::vector<VendorRoot>& roots);

// The candidates of a curated-art folder: <folder>/<vendor>/<product>.png (or .jpg, .jpeg).
std::vector<Candidate> enumerateCuratedArt (const std::filesystem::path& folder);

// Imports the candidates of the roots into `manifest`. `assets` is the library's assets folder.
// The picture is normalised into a temporary file and renamed into place, so a failed
// conversion never leaves a partial art file.
void importAssetsInto (const std::vector<VendorRoot>& roots, const std::filesystem::path& assets,
                       IImageNormalizer& normalizer, AssetManifest& manifest, int& imported,
                       int& failed);

// The same import loop over candidates the caller already has.
void importCuratedArt (const std::vector<Candidate>& candidates,
                       const std::filesystem::path& assets, IImageNormalizer& normalizer,
                       AssetManifest& manifest, int& imported, int& failed);

// Imports into a fresh manifest, writes it to assets/manifest.json and returns it. A manifest
// that cannot be written is still returned; `manifestWritten` says whether it was.
AssetManifest importAssets (const std::vector<VendorRoot>& roots,
                            const std::filesystem::path& assets, IImageNormalizer& normalizer,
                            int& imported, int& failed, bool* manifestWritten = nullptr);

} // namespace quor::asset
