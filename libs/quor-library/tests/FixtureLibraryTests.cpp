#include "quor/asset/ArtworkImport.h"
#include "quor/library/BrowseIndex.h"
#include "quor/testing/FileBytes.h"
#include "quor/testing/GoldenFile.h"
#include "quor/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

// Builds both indexes of a small library kept in tests/data/fixture: presets with and without
// templates, a registry, curated art for two versions of one product, Native Instruments
// product art, and files meant to mislead (broken JSON, a newer schema, other extensions,
// references that climb out of the library). The written indexes are compared byte for byte
// with tests/data/fixture-expected; the checks below spell out the rules the expected files
// must show, so a regenerated file cannot quietly bake in a fault.
namespace
{
using namespace quor::library;
namespace fs = std::filesystem;
using quor::testing::readFileBytes;
using quor::testing::TemporaryFolder;

const fs::path dataDir{ KAVRA_TEST_DATA_DIR };
const fs::path fixture = dataDir / "fixture";

class CopyingNormalizer : public quor::asset::IImageNormalizer
{
public:
    bool normalize (const fs::path& source, const fs::path& destination, int) override
    {
        std::error_code error;
        fs::copy_file (source, destination, fs::copy_options::overwrite_existing, error);
        return !error;
    }
};

class FixtureLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories (folder / "lib");
        fs::copy (fixture / "library", folder / "lib" / "library", fs::copy_options::recursive);
        fs::copy_file (fixture / "outside.json", folder / "lib" / "outside.json");
        initLibrary (paths.root);
        importArtwork();
        built = buildIndex (paths);
    }

    // The refresh tool's order: curated art first, then the product art roots.
    void importArtwork()
    {
        CopyingNormalizer normalizer;
        quor::asset::AssetManifest manifest;
        int imported = 0, failed = 0;
        quor::asset::importCuratedArt (
            quor::asset::enumerateCuratedArt (fixture / "art" / "curated"), paths.assets,
            normalizer, manifest, imported, failed);
        quor::asset::importAssetsInto ({ { "Native Instruments", fixture / "art" / "ni" } },
                                       paths.assets, normalizer, manifest, imported, failed);
        // A damaged entry whose reference climbs out of the library.
        manifest.assets.push_back ({ "Zeta", "Verb", "screenshot", "../../outside.png", "", "" });
        ASSERT_TRUE (quor::asset::writeManifest (manifest, paths.assets / "manifest.json"));
    }

    const BrowserCard& card (const std::string& id) const
    {
        for (const auto& c : built.cards)
            if (c.presetId == id)
                return c;
        throw std::runtime_error ("no card " + id);
    }

    const PluginCard& plugin (const std::string& id) const
    {
        for (const auto& p : built.plugins)
            if (p.pluginId == id)
                return p;
        throw std::runtime_error ("no plug-in card " + id);
    }

    TemporaryFolder folder;
    LibraryPaths paths = LibraryPaths::under (folder / "lib" / "library");
    BuiltIndex built;
};

TEST_F (FixtureLibrary, WrittenIndexesMatchTheExpectedFiles)
{
    ASSERT_TRUE (writeIndex (built.cards, paths));
    ASSERT_TRUE (writePluginIndex (built.plugins, paths));
    quor::testing::expectMatchesGolden (readFileBytes (paths.index / "browser-index.json"),
                                        dataDir / "fixture-expected" / "browser-index.json");
    quor::testing::expectMatchesGolden (readFileBytes (paths.index / "plugin-index.json"),
                                        dataDir / "fixture-expected" / "plugin-index.json");

    EXPECT_EQ (readIndex (paths), built.cards);
    EXPECT_EQ (readPluginIndex (paths), built.plugins);
}

TEST_F (FixtureLibrary, CardsComeInFileNameOrderAndUnreadablePresetsAreSkipped)
{
    std::vector<std::string> ids;
    for (const auto& c : built.cards)
        ids.push_back (c.presetId);
    EXPECT_EQ (ids, (std::vector<std::string>{ "a-warm-pad", "b-synth-fx", "c-hall", "d-room",
                                               "e-verb-instrument", "f-massive", "g-bass",
                                               "h-escape", "i-absolute", "n-anonymous" }));
}

TEST_F (FixtureLibrary, CardFieldsFollowThePresets)
{
    const auto& pad = card ("a-warm-pad");
    EXPECT_EQ (pad.title, "Warm Pad");
    EXPECT_EQ (pad.subtitle, "Acme \xc2\xb7 Synth V3");
    EXPECT_EQ (pad.character, "dark \xc2\xb7 warm");
    EXPECT_TRUE (pad.favorite);
    EXPECT_EQ (pad.loadRef, "plugin-states/preset-00000000000000aa.state");
    // Synth V3 has no art of its own: the first art of another version (V1) serves it.
    EXPECT_EQ (pad.imageRef, "assets/plugins/acme__synth-v1.png");

    // Ids 3, empty, x, 7, -2, "  12abc" and one beyond 32 bits: 3, 7, -2 and 12.
    EXPECT_EQ (pad.macros, (std::vector<BrowserMacro>{ { 3, "Cutoff" },
                                                       { 7, "Reso" },
                                                       { -2, "Neg" },
                                                       { 12, "Trailing" } }));
    EXPECT_TRUE (card ("b-synth-fx").macros.empty());        // fx preset, voice pages only
    EXPECT_TRUE (card ("e-verb-instrument").macros.empty()); // instrument, fx pages only
    EXPECT_EQ (card ("c-hall").macros.size(), 8u);           // twelve encoders, eight macros

    const auto& massive = card ("f-massive");
    EXPECT_EQ (massive.vendor, "Native Instruments"); // from the metadata
    EXPECT_EQ (massive.imageRef, "assets/plugins/native-instruments__massive.png");
    EXPECT_EQ (card ("c-hall").loadRef, "/nks/Zeta/Hall.nksf"); // native files keep their path
}

TEST_F (FixtureLibrary, NothingOutsideTheLibraryIsReachedThroughReferences)
{
    EXPECT_TRUE (card ("h-escape").macros.empty()); // "../../outside" is not a template name
    EXPECT_EQ (card ("h-escape").loadRef, "");
    EXPECT_EQ (card ("i-absolute").loadRef, "");
    EXPECT_EQ (card ("c-hall").imageRef, ""); // the manifest's escaping entry is ignored
    EXPECT_EQ (plugin ("zeta__verb").imageRef, "");
}

TEST_F (FixtureLibrary, PluginCardsAggregateAndMergeTheRegistry)
{
    std::vector<std::string> order;
    for (const auto& p : built.plugins)
        order.push_back (p.pluginId);
    EXPECT_EQ (order, (std::vector<std::string>{ "__", "acme__lead-v1", "acme__synth-v3",
                                                 "delta__comp", "native-instruments__massive",
                                                 "zeta__verb", "acme__bass" }));

    const auto& synth = plugin ("acme__synth-v3");
    EXPECT_EQ (synth.type, "instrument"); // one instrument, one fx: a tie
    EXPECT_EQ (synth.presetCount, 2);
    EXPECT_EQ (synth.source, "both"); // "Acme Inc." normalises to "Acme"
    EXPECT_EQ (synth.path, "/usr/lib/vst3/Synth.vst3");
    EXPECT_EQ (synth.categories, (std::vector<std::string>{ "Pad", "Texture", "Delay" }));
    EXPECT_EQ (card ("a-warm-pad").pluginPath, "/usr/lib/vst3/Synth.vst3");
    EXPECT_EQ (card ("b-synth-fx").pluginUniqueId, "AC01");

    const auto& verb = plugin ("zeta__verb");
    EXPECT_EQ (verb.type, "fx");
    EXPECT_EQ (verb.presetCount, 3);
    EXPECT_EQ (verb.categories, (std::vector<std::string>{ "Reverb", "Drone" }));

    const auto& comp = plugin ("delta__comp"); // two entries, one card from the first
    EXPECT_EQ (comp.source, "vst3_scan");
    EXPECT_EQ (comp.type, "unknown");
    EXPECT_EQ (comp.vendor, "Delta");
    EXPECT_EQ (comp.uniqueId, "DE01");
    EXPECT_EQ (comp.presetCount, 0);

    EXPECT_EQ (plugin ("native-instruments__massive").source, "both");
    EXPECT_EQ (plugin ("acme__bass").vendor, "acme"); // the first preset's spelling
    EXPECT_EQ (plugin ("acme__bass").presetCount, 3);
}

} // namespace
