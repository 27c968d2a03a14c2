/*
 * Tests artwork enumeration and import on temporary folders, using a normalizer that copies bytes
 * and records each call. They cover the Native Instruments and splash search rules and the curated
 * folder layout. They also check first-key-wins importing with failure counting, the manifest
 * round trip through importAssets, and how default roots follow HOME.
 */
#include "quor/asset/ArtworkImport.h"
#include "quor/asset/ContentHash.h"
#include "quor/testing/FileBytes.h"
#include "quor/testing/GoldenFile.h"
#include "quor/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
using namespace quor::asset;
namespace fs = std::filesystem;
using quor::testing::namesIn;
using quor::testing::readFileBytes;
using quor::testing::TemporaryFolder;
using quor::testing::writeFileBytes;

// Copies the source as the "normalised" picture; sources whose bytes are "broken" fail, as an
// undecodable image would, after leaving a partial file behind.
class CopyingNormalizer : public IImageNormalizer
{
public:
    bool normalize (const fs::path& source, const fs::path& destination, int maxEdge) override
    {
        calls.push_back ({ source, destination, maxEdge });
        const auto bytes = readFileBytes (source);
        // The "png:" prefix lets the assertions tell an imported picture from its source, while a
        // "broken" source leaves "partial" at the temporary path, which must never reach
        // assets/plugins.
        writeFileBytes (destination, bytes == "broken" ? "partial" : "png:" + bytes);
        return bytes != "broken";
    }

    struct Call
    {
        fs::path source, destination;
        int maxEdge;
    };
    std::vector<Call> calls;
};

std::vector<std::pair<std::string, std::string>>
    vendorsAndProducts (const std::vector<Candidate>& candidates)
{
    std::vector<std::pair<std::string, std::string>> result;
    for (const auto& c : candidates)
        result.emplace_back (c.vendor, c.product);
    return result;
}

using Names = std::vector<std::pair<std::string, std::string>>;

TEST (ArtworkImport, NativeInstrumentsRootsHoldProductsAndVendorFolders)
{
    TemporaryFolder root;
    writeFileBytes (root / "Beta" / "MST_plugin.png", "b1");
    writeFileBytes (root / "Beta" / "MST_artwork.png", "b2");
    writeFileBytes (root / "Alpha" / "MST_artwork.png", "a");
    writeFileBytes (root / "Acme" / "Synth" / "MST_plugin.png", "s");
    // A picture three levels down is not found, because the Native Instruments search stops at the
    // second level.
    writeFileBytes (root / "Acme" / "Deeper" / "More" / "MST_plugin.png", "too deep");
    writeFileBytes (root / "loose.png", "not a folder");

    const auto candidates = enumerateCandidates ({ { "Native Instruments", root.path() } });
    // "Acme" sorts before "Alpha" and "Beta", and its inner product is credited to vendor "Acme"
    // rather than to the root's vendor.
    EXPECT_EQ (vendorsAndProducts (candidates), (Names{ { "Acme", "Synth" },
                                                        { "Native Instruments", "Alpha" },
                                                        { "Native Instruments", "Beta" } }));
    EXPECT_EQ (candidates[1].sourcePath, root / "Alpha" / "MST_artwork.png");
    EXPECT_EQ (candidates[2].sourcePath, root / "Beta" / "MST_plugin.png");
    EXPECT_EQ (candidates[2].kind, "product_art");
}

TEST (ArtworkImport, OtherVendorsGiveOneSplashScreenshotPerProduct)
{
    TemporaryFolder root;
    writeFileBytes (root / "Synth" / "a" / "instrument_splash" / "z.jpg", "1");
    writeFileBytes (root / "Synth" / "b" / "instrument_splash" / "a.jpeg", "2");
    // The upper-case extension and the folder not named instrument_splash are both rejected, and
    // the empty product and the missing root add nothing.
    writeFileBytes (root / "Other" / "instrument_splash" / "x.JPG", "upper case");
    writeFileBytes (root / "Other" / "splash" / "x.jpg", "wrong folder");
    fs::create_directories (root / "Empty");

    const auto candidates =
        enumerateCandidates ({ { "Acme", root.path() }, { "Acme", root / "missing" } });
    ASSERT_EQ (candidates.size(), 1u);
    EXPECT_EQ (candidates[0], (Candidate{ "Acme", "Synth", "screenshot",
                                          root / "Synth" / "a" / "instrument_splash" / "z.jpg" }));
}

TEST (ArtworkImport, CuratedArtIsVendorFoldersOfPictures)
{
    TemporaryFolder curated;
    writeFileBytes (curated / "Acme" / "Synth One.png", "1");
    writeFileBytes (curated / "Acme" / "notes.txt", "x");
    // The upper-case ".PNG" is not a curated image, nor is the text file.
    writeFileBytes (curated / "Acme" / "Synth.PNG", "x");
    writeFileBytes (curated / "Zeta" / "Verb.jpeg", "2");
    writeFileBytes (curated / "top.png", "not in a vendor folder");

    EXPECT_EQ (vendorsAndProducts (enumerateCuratedArt (curated.path())),
               (Names{ { "Acme", "Synth One" }, { "Zeta", "Verb" } }));
    EXPECT_TRUE (enumerateCuratedArt (curated / "missing").empty());
}

TEST (ArtworkImport, FirstPictureOfAKeyWinsAndFailuresAreCountedWithoutLeftovers)
{
    TemporaryFolder folder;
    writeFileBytes (folder / "src" / "curated.png", "curated");
    writeFileBytes (folder / "src" / "broken.png", "broken");
    writeFileBytes (folder / "src" / "good.png", "good");
    writeFileBytes (folder / "src" / "ni.png", "ni");
    const auto assets = folder / "lib" / "assets";

    CopyingNormalizer normalizer;
    AssetManifest manifest;
    int imported = -1, failed = -1;
    importCuratedArt ({ { "Acme", "Synth", "screenshot", folder / "src" / "curated.png" } }, assets,
                      normalizer, manifest, imported, failed);
    EXPECT_EQ (imported, 1);
    EXPECT_EQ (failed, 0);

    // "ACME"/"synth" slugs to the key already imported, so it is skipped without a normalizer
    // call; the broken Verb fails and is counted, and the good Verb then takes the same key.
    importCuratedArt ({ { "ACME", "synth", "product_art", folder / "src" / "ni.png" },
                        { "Zeta", "Verb", "screenshot", folder / "src" / "broken.png" },
                        { "Zeta", "Verb", "screenshot", folder / "src" / "good.png" } },
                      assets, normalizer, manifest, imported, failed);
    EXPECT_EQ (imported, 1);
    EXPECT_EQ (failed, 1);

    ASSERT_EQ (manifest.assets.size(), 2u);
    EXPECT_EQ (manifest.assets[0],
               (AssetEntry{ "Acme", "Synth", "screenshot", "plugins/acme__synth.png",
                            (folder / "src" / "curated.png").string(), contentHash ("curated") }));
    EXPECT_EQ (manifest.assets[1].ref, "plugins/zeta__verb.png");
    EXPECT_EQ (readFileBytes (assets / "plugins" / "acme__synth.png"), "png:curated");
    EXPECT_EQ (readFileBytes (assets / "plugins" / "zeta__verb.png"), "png:good");
    // Only the two imported files remain, which shows that the failed attempt left nothing in the
    // plugins folder.
    EXPECT_EQ (namesIn (assets / "plugins"),
               (std::vector<std::string>{ "acme__synth.png", "zeta__verb.png" }));

    for (const auto& call : normalizer.calls)
    {
        EXPECT_EQ (call.maxEdge, 512);
        EXPECT_EQ (call.destination.extension(), ".png");
    }
}

TEST (ArtworkImport, ImportAssetsWritesTheManifestOfTheRoots)
{
    TemporaryFolder folder;
    writeFileBytes (folder / "ni" / "Massive" / "MST_plugin.png", "m");
    CopyingNormalizer normalizer;
    int imported = 0, failed = 0;
    bool written = false;
    const auto manifest = importAssets ({ { "Native Instruments", folder / "ni" } },
                                        folder / "assets", normalizer, imported, failed, &written);
    EXPECT_TRUE (written);
    EXPECT_EQ (imported, 1);
    EXPECT_EQ (readManifest (folder / "assets" / "manifest.json"), manifest);
    // The vendor "Native Instruments" slugs to "native-instruments".
    EXPECT_EQ (manifest.assets.at (0).ref, "plugins/native-instruments__massive.png");
}

TEST (ArtworkImport, DefaultRootsFollowHome)
{
    // HOME is copied into a string, because later setenv calls may invalidate the pointer getenv
    // returned.
    const char* saved = std::getenv ("HOME");
    const std::string savedHome = saved != nullptr ? saved : "";

    ::unsetenv ("HOME");
    EXPECT_EQ (defaultAssetRoots().size(), 1u);
    ::setenv ("HOME", "", 1);
    EXPECT_EQ (defaultAssetRoots().size(), 1u);
    ::setenv ("HOME", "/home/u", 1);
    const auto roots = defaultAssetRoots();
    ASSERT_EQ (roots.size(), 2u);
    EXPECT_EQ (roots[0], (VendorRoot{ "Native Instruments", "/Users/Shared/NI Resources/image" }));
    EXPECT_EQ (roots[1].root, "/home/u/Documents/Native Instruments/NI Resources/image");

    if (saved != nullptr)
        ::setenv ("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv ("HOME");
}

} // namespace
