/*
 * Tests the library layout: the folders LibraryPaths::under names, initLibrary creating them,
 * addPreset writing presets and templates, listPresetIds, readEntry with its artwork lookup, and
 * resolveInLibrary. Each test works in its own TemporaryFolder. presetWithId and templateWithId
 * build minimal documents keyed by id, so a test can vary only the id or a field it checks.
 */
#include "quor/asset/AssetManifest.h"
#include "quor/library/LibraryPaths.h"
#include "quor/testing/FileBytes.h"
#include "quor/testing/GoldenFile.h"
#include "quor/testing/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{
using namespace quor::library;
namespace fs = std::filesystem;
using quor::testing::namesIn;
using quor::testing::TemporaryFolder;
using quor::testing::writeFileBytes;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// The name follows the id, e.g. id "P" gives "Preset P".
quor::preset::PresetFile presetWithId (const std::string& id)
{
    quor::preset::PresetFile file;
    file.definition.presetId = id;
    file.definition.name = "Preset " + id;
    return file;
}

quor::tmpl::QuorTemplate templateWithId (const std::string& id)
{
    quor::tmpl::QuorTemplate t;
    t.templateId = id;
    return t;
}

TEST (LibraryLayout, FoldersUnderARoot)
{
    const auto paths = LibraryPaths::under ("lib");
    // The expected order is root, presets, templates, plugin-states, assets, index, registry.
    EXPECT_EQ (paths, (LibraryPaths{ "lib", "lib/presets", "lib/templates", "lib/plugin-states",
                                     "lib/assets", "lib/index", "lib/registry" }));
}

TEST (LibraryLayout, InitLibraryCreatesEveryFolderAndIsRepeatable)
{
    TemporaryFolder folder;
    const auto root = folder / "a" / "b" / "Library";
    initLibrary (root);
    // A second call on existing folders must neither throw nor change what is there.
    initLibrary (root);
    EXPECT_EQ (namesIn (root), (std::vector<std::string>{ "assets", "index", "plugin-states",
                                                          "presets", "registry", "templates" }));
    EXPECT_TRUE (fs::is_directory (root / "assets" / "plugins"));

    writeFileBytes (folder / "file", "x");
    // A regular file in the path makes creation impossible; initLibrary returns without throwing.
    initLibrary (folder / "file" / "Library"); // cannot be created: no error
    EXPECT_FALSE (fs::exists (folder / "file" / "Library"));
}

TEST (LibraryLayout, AddPresetWritesTheTemplateAndLinksThePreset)
{
    TemporaryFolder folder;
    initLibrary (folder.path());
    const auto paths = LibraryPaths::under (folder.path());

    auto preset = presetWithId ("P");
    preset.definition.templateRef = "other";
    // With no template, the preset is saved with its own templateRef.
    addPreset (paths, preset, nullptr);
    EXPECT_EQ (quor::preset::load (paths.presets / "P.json").definition.templateRef, "other");

    const auto t = templateWithId ("T");
    // Given a template, the stored preset's templateRef becomes the template's id and the template
    // is saved as well.
    addPreset (paths, preset, &t);
    EXPECT_EQ (quor::preset::load (paths.presets / "P.json").definition.templateRef, "T");
    EXPECT_EQ (quor::tmpl::load (paths.templates / "T.json").definition, t);
    EXPECT_EQ (preset.definition.templateRef, "other"); // the caller's copy is unchanged
}

TEST (LibraryLayout, UnsafeIdsAreRefusedBeforeAnythingIsWritten)
{
    TemporaryFolder folder;
    initLibrary (folder / "lib");
    const auto paths = LibraryPaths::under (folder / "lib");

    // Empty, dot, parent, nested and absolute ids; each must be refused by the preset write, the
    // template write and readEntry.
    for (const std::string id : { "", ".", "..", "../../evil", "a/b", "/tmp/x" })
    {
        SCOPED_TRACE (id);
        EXPECT_THAT ([&] { addPreset (paths, presetWithId (id)); },
                     ThrowsMessage<std::runtime_error> (HasSubstr ("cannot write preset")));

        const auto t = templateWithId (id);
        // A valid preset id with a bad template id must still be refused, and under the template's
        // message.
        EXPECT_THAT ([&] { addPreset (paths, presetWithId ("P"), &t); },
                     ThrowsMessage<std::runtime_error> (HasSubstr ("cannot write template")));
        EXPECT_THAT ([&] { readEntry (paths, id); },
                     ThrowsMessage<std::runtime_error> (HasSubstr ("no preset at")));
    }
    EXPECT_TRUE (namesIn (paths.presets).empty());
    EXPECT_TRUE (namesIn (paths.templates).empty());
    // Nothing was written outside "lib" either.
    EXPECT_EQ (namesIn (folder.path()), std::vector<std::string>{ "lib" });
}

TEST (LibraryLayout, APresetIsNotWrittenWhenItsTemplateCannotBe)
{
    TemporaryFolder folder;
    const auto paths = LibraryPaths::under (folder.path());
    // Without a templates folder the template write fails, and the preset must not be left behind
    // without it.
    fs::create_directories (paths.presets); // no templates folder

    const auto t = templateWithId ("T");
    EXPECT_THAT ([&] { addPreset (paths, presetWithId ("P"), &t); },
                 ThrowsMessage<std::runtime_error> (::testing::StrEq (
                     "cannot write template " + (paths.templates / "T.json").string())));
    EXPECT_TRUE (namesIn (paths.presets).empty());
}

TEST (LibraryLayout, ListPresetIdsTakesJsonFilesInNameOrder)
{
    TemporaryFolder folder;
    const auto paths = LibraryPaths::under (folder.path());
    EXPECT_TRUE (listPresetIds (paths).empty());

    // Only a non-empty name ending in lower-case ".json" counts; "x.JSON", "y.json.bak" and
    // ".json" are skipped, and "A" sorts before "b".
    for (const char* name : { "x.json", "b.json", "x.JSON", "y.json.bak", "A.json", ".json" })
        writeFileBytes (paths.presets / name, "{}");
    EXPECT_EQ (listPresetIds (paths), (std::vector<std::string>{ "A", "b", "x" }));
}

TEST (LibraryLayout, ReadEntryFindsArtworkByIdentityOnly)
{
    TemporaryFolder folder;
    initLibrary (folder.path());
    const auto paths = LibraryPaths::under (folder.path());

    quor::asset::AssetManifest manifest;
    // The first entry's path climbs out of the library, the second differs from the preset's
    // identity only in letter case, and the third matches it exactly.
    manifest.assets = { { "Acme", "Synth", "screenshot", "../../escape.png", "", "" },
                        { "ACME", "synth", "screenshot", "plugins/acme__synth.png", "", "" },
                        { "Acme", "Synth", "screenshot", "plugins/second.png", "", "" } };
    ASSERT_TRUE (quor::asset::writeManifest (manifest, paths.assets / "manifest.json"));

    auto withIdentity = presetWithId ("with");
    withIdentity.definition.identity.vendor = "Acme";
    withIdentity.definition.identity.product = "Synth";
    withIdentity.definition.load.ref = "plugin-states/preset-1.state";
    withIdentity.definition.templateRef = "T";
    addPreset (paths, withIdentity);

    auto metadataOnly = presetWithId ("meta");
    // Vendor and product in metadata alone; the empty artwork path expected below shows they are
    // not used for the lookup.
    metadataOnly.definition.metadata.vendor = "Acme";
    metadataOnly.definition.metadata.product = "Synth";
    addPreset (paths, metadataOnly);

    const auto entry = readEntry (paths, "with");
    EXPECT_EQ (entry.definition, withIdentity.definition);
    EXPECT_EQ (entry.templateRef, "T");
    EXPECT_EQ (entry.stateRef, "plugin-states/preset-1.state");
    // Taken from the second entry, so the identity match ignores case, the escaping entry is
    // skipped and the earlier match wins over the third; the path is given relative to the library
    // root.
    EXPECT_EQ (entry.artworkPath, "assets/plugins/acme__synth.png");
    EXPECT_EQ (readEntry (paths, "meta").artworkPath, "");
}

TEST (LibraryLayout, ResolveInLibraryKeepsReferencesInside)
{
    EXPECT_EQ (resolveInLibrary ("/lib", "plugin-states/a.state"),
               fs::path ("/lib/plugin-states/a.state"));
    // Absolute references, ones that climb above the root and empty ones all resolve to nothing.
    EXPECT_EQ (resolveInLibrary ("/lib", "/etc/passwd"), std::nullopt);
    EXPECT_EQ (resolveInLibrary ("/lib", "a/../../x"), std::nullopt);
    EXPECT_EQ (resolveInLibrary ("/lib", ""), std::nullopt);
}

} // namespace
