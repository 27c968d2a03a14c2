/*
 * Tests for buildIndex, writeIndex and parallelFor against a real library in a temporary folder.
 * The BrowseIndexTest fixture creates the library's folders. Each test then adds presets through
 * quor::library::addPreset, and artwork through a manifest that is rewritten whole on every
 * addition. card() looks a card up by preset id and throws when it is absent, so a missing card
 * fails the test. The tests cover golden output for an empty library, subtitles, artwork matched
 * across version numbers, unreadable templates, damaged manifests and registries, plug-in card
 * order, and file order when presets load on several threads.
 */
#include "quor/asset/AssetManifest.h"
#include "quor/library/BrowseIndex.h"
#include "quor/library/ParallelFor.h"
#include "quor/testing/FileBytes.h"
#include "quor/testing/GoldenFile.h"
#include "quor/testing/TemporaryFolder.h"

#include <atomic>
#include <cstdio>

#include <gtest/gtest.h>

namespace
{
using namespace quor::library;
namespace fs = std::filesystem;
using quor::testing::TemporaryFolder;
using quor::testing::writeFileBytes;

// A library in a temporary folder with helpers to fill it.
class BrowseIndexTest : public ::testing::Test
{
protected:
    // addPreset creates no folder, so the folders must exist before any test writes a preset.
    BrowseIndexTest() { initLibrary (folder.path()); }

    void addPreset (const std::string& id, const std::string& vendor, const std::string& product,
                    const std::string& templateRef = {})
    {
        quor::preset::PresetFile file;
        file.definition.presetId = id;
        file.definition.name = id;
        file.definition.identity.vendor = vendor;
        file.definition.identity.product = product;
        file.definition.templateRef = templateRef;
        quor::library::addPreset (paths, file);
    }

    void addArtwork (const std::string& vendor, const std::string& product, const std::string& ref)
    {
        manifest.assets.push_back ({ vendor, product, "screenshot", ref, "", "" });
        // ASSERT_TRUE inside a void helper ends only the helper, not the calling test; the failure
        // is still recorded.
        ASSERT_TRUE (quor::asset::writeManifest (manifest, paths.assets / "manifest.json"));
    }

    const BrowserCard& card (const BuiltIndex& built, const std::string& id)
    {
        for (const auto& c : built.cards)
            if (c.presetId == id)
                return c;
        throw std::runtime_error ("no card " + id);
    }

    TemporaryFolder folder;
    LibraryPaths paths = LibraryPaths::under (folder.path());
    quor::asset::AssetManifest manifest;
};

TEST_F (BrowseIndexTest, EmptyLibraryWritesEmptyIndexesMatchingGoldenFiles)
{
    const auto built = buildIndex (paths);
    EXPECT_EQ (built, BuiltIndex{});
    // Writing an empty index must still succeed. Both files are then compared byte for byte with
    // the stored golden copies.
    ASSERT_TRUE (writeIndex (built.cards, paths));
    ASSERT_TRUE (writePluginIndex (built.plugins, paths));

    const fs::path data{ KAVRA_TEST_DATA_DIR };
    quor::testing::expectMatchesGolden (
        quor::testing::readFileBytes (paths.index / "browser-index.json"),
        data / "empty-browser-index.json");
    quor::testing::expectMatchesGolden (
        quor::testing::readFileBytes (paths.index / "plugin-index.json"),
        data / "empty-plugin-index.json");
}

TEST_F (BrowseIndexTest, SubtitleJoinsWhateverVendorAndProductExist)
{
    addPreset ("both", "V", "P");
    addPreset ("product", "", "P");
    addPreset ("vendor", "V", "");
    addPreset ("neither", "", "");
    const auto built = buildIndex (paths);
    // Vendor and product are joined with the separator bytes shown only when both are present.
    // Either one alone stands by itself, and neither gives an empty subtitle.
    EXPECT_EQ (card (built, "both").subtitle, "V \xc2\xb7 P");
    EXPECT_EQ (card (built, "product").subtitle, "P");
    EXPECT_EQ (card (built, "vendor").subtitle, "V");
    EXPECT_EQ (card (built, "neither").subtitle, "");
}

TEST_F (BrowseIndexTest, ArtworkOfAnotherVersionIsFoundOnlyAfterAV)
{
    addArtwork ("Acme", "Synth V2", "plugins/acme__synth-v2.png");
    addArtwork ("Acme", "Drum 2", "plugins/acme__drum-2.png");
    addArtwork ("", "12", "plugins/__12.png");
    addPreset ("v3", "Acme", "Synth V3");
    addPreset ("v12", "Acme", "Synth v12");
    addPreset ("drum", "Acme", "Drum 3");
    addPreset ("digits", "", "13");

    const auto built = buildIndex (paths);
    // Synth V3 and Synth v12 both fall back to the Synth V2 artwork, so the case of the V does not
    // matter. Drum 3 and the bare 13 have no V before their number and find nothing.
    EXPECT_EQ (card (built, "v3").imageRef, "assets/plugins/acme__synth-v2.png");
    EXPECT_EQ (card (built, "v12").imageRef, "assets/plugins/acme__synth-v2.png");
    EXPECT_EQ (card (built, "drum").imageRef, "");
    EXPECT_EQ (card (built, "digits").imageRef, "");
}

TEST_F (BrowseIndexTest, TemplatesThatCannotBeReadGiveCardsWithoutMacros)
{
    writeFileBytes (paths.templates / "newer.json", R"({"schema_version":2})");
    writeFileBytes (paths.templates / "typed.json", R"({"semantic_metadata":{"tags":"x"}})");
    writeFileBytes (paths.templates / "broken.json", "{");
    fs::create_directories (paths.templates / "folder.json");
    for (const std::string ref : { "newer", "typed", "broken", "folder", "absent" })
        addPreset (ref, "Acme", "Synth", ref);

    // Five templates fail in different ways: a newer schema, a wrongly typed member, broken JSON,
    // a folder in place of the file, and a missing file. Each still yields a card, with no macros,
    // and the build goes on. All five presets share Acme/Synth, so one plug-in card counts 5
    // presets.
    const auto built = buildIndex (paths);
    ASSERT_EQ (built.cards.size(), 5u);
    for (const auto& c : built.cards)
    {
        SCOPED_TRACE (c.presetId);
        EXPECT_TRUE (c.macros.empty());
    }
    ASSERT_EQ (built.plugins.size(), 1u);
    EXPECT_EQ (built.plugins[0].presetCount, 5);
}

TEST_F (BrowseIndexTest, ManifestOrRegistryThatIsNotJsonRaises)
{
    addPreset ("p", "Acme", "Synth");
    writeFileBytes (paths.assets / "manifest.json", "not json");
    // Unlike a template, a manifest that is not JSON makes the whole build throw.
    EXPECT_THROW (buildIndex (paths), nlohmann::json::parse_error);

    // The manifest is removed first, so the second throw can only come from the registry, whose
    // vendor member has the wrong type.
    fs::remove (paths.assets / "manifest.json");
    writeFileBytes (paths.registry / "plugins.json", R"({"plugins":[{"vendor":1}]})");
    EXPECT_THROW (buildIndex (paths), nlohmann::json::type_error);
}

TEST_F (BrowseIndexTest, PluginCardsSortStablyByVendorThenProductAsBytes)
{
    addPreset ("1", "acme", "One");
    addPreset ("2", "Zeta", "Two");
    addPreset ("3", "Acme", "Three");
    addPreset ("4", "Acme", "Four");
    const auto built = buildIndex (paths);

    std::vector<std::string> order;
    for (const auto& plugin : built.plugins)
        order.push_back (plugin.vendor + "/" + plugin.product);
    // Byte order puts every upper-case letter before any lower-case one, so Zeta comes before
    // acme. Within Acme, Four sorts before Three.
    EXPECT_EQ (order,
               (std::vector<std::string>{ "Acme/Four", "Acme/Three", "Zeta/Two", "acme/One" }));
}

} // namespace

namespace
{
using namespace quor::library;

TEST (ParallelFor, RunsEveryIndexExactlyOnce)
{
    for (const std::size_t count : { 0u, 1u, 7u, 5000u })
    {
        SCOPED_TRACE (count);
        std::vector<std::atomic<int>> visits (count);
        parallelFor (
            count, [&] (std::size_t i) { visits[i].fetch_add (1); }, 1);
        for (const auto& v : visits)
            EXPECT_EQ (v.load(), 1);
    }
}

// Enough presets that loading runs on several threads: the cards still come in file-name
// order and each carries its own template's macros.
TEST_F (BrowseIndexTest, ALargeLibraryKeepsFileOrderAndPairsEachPresetWithItsTemplate)
{
    constexpr int count = 400;
    for (int i = 0; i < count; ++i)
    {
        char id[16];
        // Zero padding to four digits makes file-name order match numeric order, so card i must be
        // preset i.
        std::snprintf (id, sizeof (id), "p%04d", i);
        quor::tmpl::QuorTemplate t;
        t.templateId = std::string ("t-") + id;
        quor::tmpl::Encoder encoder;
        encoder.descriptor.id = std::to_string (i);
        encoder.descriptor.displayName = id;
        t.controlMapping.voicePages.push_back ({ "Main", "M", { encoder } });

        quor::preset::PresetFile file;
        file.definition.presetId = id;
        file.definition.identity.vendor = "Vendor " + std::to_string (i % 7);
        file.definition.identity.product = "Product";
        quor::library::addPreset (paths, file, &t);
    }

    const auto built = buildIndex (paths);
    ASSERT_EQ (built.cards.size(), static_cast<std::size_t> (count));
    for (int i = 0; i < count; ++i)
    {
        const auto& c = built.cards[static_cast<std::size_t> (i)];
        // Each card carries exactly one macro, taken from the single encoder of its own template.
        // A preset paired with another preset's template would show a different number or name.
        ASSERT_EQ (c.macros, (std::vector<BrowserMacro>{ { i, c.presetId } }));
    }
    EXPECT_TRUE (std::is_sorted (built.cards.begin(), built.cards.end(),
                                 [] (const auto& a, const auto& b)
                                 { return a.presetId < b.presetId; }));
    // Vendors cycle through i % 7, which gives seven distinct plug-in cards.
    EXPECT_EQ (built.plugins.size(), 7u);
}

} // namespace
