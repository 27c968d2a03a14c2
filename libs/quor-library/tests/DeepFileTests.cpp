// Library files damaged or edited by hand so that they nest arrays far deeper than any real
// file: every reader refuses them with the JSON library's parse error instead of overflowing
// the stack, and an index build skips them and goes on.

#include "quor/asset/AssetManifest.h"
#include "quor/library/BrowseIndex.h"
#include "quor/library/PluginIndex.h"
#include "quor/registry/PluginRegistry.h"
#include "quor/testing/FileBytes.h"
#include "quor/testing/GoldenFile.h"
#include "quor/testing/TemporaryFolder.h"

#include <functional>

#include <gtest/gtest.h>

namespace
{
using namespace quor::library;
namespace fs = std::filesystem;
using nlohmann::json;
using quor::testing::TemporaryFolder;
using quor::testing::writeFileBytes;

// A valid-looking file whose "extra" member nests 100,000 arrays.
std::string deepFile()
{
    // 100,000 opening brackets, then as many closing ones. The nesting is balanced, so only its
    // depth, not its syntax, can make a reader refuse the file.
    return R"({"schema_version": 1, "extra": )" + std::string (100000, '[') +
           std::string (100000, ']') + "}";
}

// Each test gets a fresh library whose folders exist before presets are added; every preset has
// vendor V and product P.
class DeepFiles : public ::testing::Test
{
protected:
    DeepFiles() { initLibrary (folder.path()); }

    void addPreset (const std::string& id, const std::string& templateRef = {})
    {
        quor::preset::PresetFile file;
        file.definition.presetId = id;
        file.definition.name = id;
        file.definition.identity.vendor = "V";
        file.definition.identity.product = "P";
        file.definition.templateRef = templateRef;
        quor::library::addPreset (paths, file);
    }

    TemporaryFolder folder;
    LibraryPaths paths = LibraryPaths::under (folder.path());
};

TEST_F (DeepFiles, EveryReaderRefusesThemAsAParseError)
{
    // One row per reader: the file it reads, and a call that reads it. Results are cast to void
    // because only the exception is checked.
    const struct
    {
        const char* name;
        fs::path file;
        std::function<void()> read;
    } cases[] = {
        { "preset", paths.presets / "deep.json",
          [&] { (void) quor::preset::load (paths.presets / "deep.json"); } },
        { "template", paths.templates / "deep.json",
          [&] { (void) quor::tmpl::load (paths.templates / "deep.json"); } },
        { "browse index", paths.index / "browser-index.json", [&] { (void) readIndex (paths); } },
        { "plug-in index", paths.index / "plugin-index.json",
          [&] { (void) readPluginIndex (paths); } },
        { "registry", paths.registry / "plugins.json",
          [&] { (void) quor::registry::readRegistry (paths.registry / "plugins.json"); } },
        { "manifest", paths.assets / "manifest.json",
          [&] { (void) quor::asset::readManifest (paths.assets / "manifest.json"); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each row writes to the file its own reader opens, so the deep files left by earlier rows
        // are not read by later ones.
        writeFileBytes (c.file, deepFile());
        EXPECT_THROW (c.read(), json::parse_error);
    }
}

TEST_F (DeepFiles, AnIndexBuildSkipsADeepPresetAndIgnoresADeepTemplate)
{
    addPreset ("good");
    addPreset ("macros", "deep-template");
    writeFileBytes (paths.templates / "deep-template.json", deepFile());
    writeFileBytes (paths.presets / "deep.json", deepFile());
    writeFileBytes (paths.index / "browser-index.json", deepFile()); // rewritten below

    const auto built = buildIndex (paths);
    std::vector<std::string> ids;
    for (const auto& card : built.cards)
    {
        ids.push_back (card.presetId);
        EXPECT_TRUE (card.macros.empty());
    }
    // deep would sort before good, so its absence shows the deep preset was skipped. macros is
    // kept, with its deep template ignored.
    EXPECT_EQ (ids, (std::vector<std::string>{ "good", "macros" }));

    ASSERT_TRUE (writeIndex (built.cards, paths));
    // The rewritten index replaces the deep one, and reading it back gives exactly the built
    // cards.
    EXPECT_EQ (readIndex (paths), built.cards);
}
} // namespace
