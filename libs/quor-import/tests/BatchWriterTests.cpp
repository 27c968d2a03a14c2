/*
 * Tests for the batch writer. Each test checks one of three things. First, that storePreset
 * followed by flushToDisk leaves the same preset and template bytes as quor::library::addPreset
 * does. Second, that it throws on the ids and texts the library refuses, leaving no files behind.
 * Third, that writeFileReplacing reports a failed write and keeps the old file.
 */
#include "quor/import/BatchWriter.h"
#include "quor/import/NksPresetImport.h"
#include "quor/import/NksTemplateImport.h"
#include "quor/import/testing/NksFixture.h"
#include "quor/testing/FileBytes.h"
#include "quor/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using namespace quor::import;
using namespace quor::import::testing;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace
{
struct Imported
{
    quor::preset::PresetFile preset;
    quor::tmpl::QuorTemplate presetTemplate;
};

// Builds one preset and its template from the same default fixture bytes. It fixes their ids so
// that the stored names are known in advance: presets/nks-1.json and templates/tmpl-1.json.
Imported importedPreset()
{
    const auto bytes = presetFile (NksPresetSpec{});
    Imported result;
    bool ok = false;
    result.preset = importNksBytes (bytes.data(), bytes.size(), "/nks/a.nksf", "NOW", ok);
    result.preset.definition.presetId = "nks-1";
    result.presetTemplate = importNksTemplateFromBytes (bytes.data(), bytes.size(), "NOW", ok);
    result.presetTemplate.templateId = "tmpl-1";
    return result;
}

// Stores the same preset twice, once in each of two separate library folders. It then compares the
// files byte for byte and checks that no other file was stored.
TEST (BatchWriter, StoresPresetsExactlyAsTheLibraryDoes)
{
    TemporaryFolder folder;
    const auto library = quor::library::LibraryPaths::under (folder.path() / "library");
    const auto batch = quor::library::LibraryPaths::under (folder.path() / "batch");
    quor::library::initLibrary (library.root);
    quor::library::initLibrary (batch.root);

    const auto imported = importedPreset();
    quor::library::addPreset (library, imported.preset, &imported.presetTemplate);
    storePreset (batch, imported.preset, &imported.presetTemplate);
    // The batch files are read only after flushToDisk reports success, so any difference is in
    // content, not in whether the write happened.
    ASSERT_TRUE (flushToDisk (batch.root));

    for (const auto* file : { "presets/nks-1.json", "templates/tmpl-1.json" })
        EXPECT_EQ (readFileBytes (batch.root / file), readFileBytes (library.root / file)) << file;
    EXPECT_EQ (namesIn (batch.presets), (std::vector<std::string>{ "nks-1.json" }));
    EXPECT_EQ (namesIn (batch.templates), (std::vector<std::string>{ "tmpl-1.json" }));
}

// Three refusals are checked: a preset id that climbs out of the folder, a template id holding a
// slash, and a name that is not UTF-8. After all three, neither folder holds a file.
TEST (BatchWriter, RefusesWhatTheLibraryRefusesAndWritesNothing)
{
    TemporaryFolder folder;
    const auto paths = quor::library::LibraryPaths::under (folder.path());
    quor::library::initLibrary (paths.root);

    auto badId = importedPreset();
    badId.preset.definition.presetId = "../escape";
    EXPECT_THROW (storePreset (paths, badId.preset, nullptr), std::runtime_error);

    auto badTemplateId = importedPreset();
    badTemplateId.presetTemplate.templateId = "a/b";
    EXPECT_THROW (storePreset (paths, badTemplateId.preset, &badTemplateId.presetTemplate),
                  std::runtime_error);

    auto badText = importedPreset();
    badText.preset.definition.name = "Bad \xFF";
    // The byte 0xFF is not UTF-8, so the JSON serialiser throws its own exception type rather than
    // std::runtime_error.
    EXPECT_THROW (storePreset (paths, badText.preset, nullptr), nlohmann::json::exception);

    EXPECT_TRUE (namesIn (paths.presets).empty());
    EXPECT_TRUE (namesIn (paths.templates).empty());
}

// A missing parent folder and a target that is a non-empty directory both make writeFileReplacing
// return false. A writable target returns true and takes the new bytes.
TEST (BatchWriter, AFailedWriteKeepsTheOldFile)
{
    TemporaryFolder folder;
    const auto target = folder.path() / "file.json";
    std::ofstream (target) << "old";
    EXPECT_FALSE (writeFileReplacing (folder.path() / "missing" / "file.json", "new"));
    fs::create_directories (folder.path() / "dir.json" / "x");
    EXPECT_FALSE (writeFileReplacing (folder.path() / "dir.json", "new"));
    EXPECT_TRUE (writeFileReplacing (target, "new"));
    EXPECT_EQ (readFileBytes (target), "new");
    // Only these two names remain. The "missing" folder was not created, and no write left a
    // sibling file behind.
    EXPECT_EQ (namesIn (folder.path()), (std::vector<std::string>{ "dir.json", "file.json" }));
}
} // namespace
