/*
 * Tests manifest files end to end: an empty manifest must write the stored golden file, a full one
 * must read back equal, reading accepts a missing file and absent keys but lets malformed or
 * mistyped JSON escape as nlohmann exceptions, and a failed write must return false or throw while
 * the earlier file stays byte for byte the same.
 */
#include "quor/asset/AssetManifest.h"
#include "quor/testing/FileBytes.h"
#include "quor/testing/GoldenFile.h"
#include "quor/testing/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace
{
using namespace quor::asset;
using quor::testing::expectWritesGolden;
using quor::testing::readFileBytes;
using quor::testing::TemporaryFolder;
using quor::testing::writeFileBytes;

// Golden files are looked up under the directory given by the KAVRA_TEST_DATA_DIR macro.
const std::filesystem::path dataDir{ KAVRA_TEST_DATA_DIR };

TEST (AssetManifest, EmptyManifestMatchesGoldenFile)
{
    expectWritesGolden (dataDir / "empty-manifest.json", [] (const auto& file)
                        { EXPECT_TRUE (writeManifest (AssetManifest{}, file)); });
}

TEST (AssetManifest, WrittenManifestReadsBackEqual)
{
    TemporaryFolder folder;
    AssetManifest manifest;
    // The second entry has non-ASCII bytes in its product and empty trailing fields, so the round
    // trip covers both.
    manifest.assets = {
        { "Acme", "Synth", "screenshot", "plugins/acme__synth.png", "/c/Acme/Synth.png", "00ff" },
        { "Native Instruments", "Mass\xc3\xa9", "product_art", "plugins/x.png", "", "" },
    };
    ASSERT_TRUE (writeManifest (manifest, folder / "manifest.json"));
    EXPECT_EQ (readManifest (folder / "manifest.json"), manifest);
}

TEST (AssetManifest, ReadingIsLenientButBadJsonRaises)
{
    TemporaryFolder folder;
    // A file that does not exist reads as a default manifest rather than an error.
    EXPECT_EQ (readManifest (folder / "missing.json"), AssetManifest{});

    writeFileBytes (folder / "partial.json", R"({"schema_version":7,"assets":[{"ref":"r"}]})");
    const auto partial = readManifest (folder / "partial.json");
    EXPECT_EQ (partial.schemaVersion, 7);
    ASSERT_EQ (partial.assets.size(), 1u);
    // Absent keys come back as empty strings, while the given schema version and ref survive.
    EXPECT_EQ (partial.assets[0], (AssetEntry{ "", "", "", "r", "", "" }));

    writeFileBytes (folder / "bad.json", "{");
    EXPECT_THROW (readManifest (folder / "bad.json"), nlohmann::json::parse_error);
    writeFileBytes (folder / "typed.json", R"({"assets":[{"ref":5}]})");
    EXPECT_THROW (readManifest (folder / "typed.json"), nlohmann::json::type_error);
    writeFileBytes (folder / "huge.json", R"({"schema_version":1e300})");
    EXPECT_THROW (readManifest (folder / "huge.json"), nlohmann::json::out_of_range);
}

TEST (AssetManifest, FailedWritesAreReportedAndKeepTheOldFile)
{
    TemporaryFolder folder;
    EXPECT_FALSE (writeManifest (AssetManifest{}, folder / "missing" / "manifest.json"));

    AssetManifest manifest;
    manifest.assets.push_back ({ "Acme", "Synth", "screenshot", "plugins/a.png", "", "" });
    ASSERT_TRUE (writeManifest (manifest, folder / "manifest.json"));
    const auto before = readFileBytes (folder / "manifest.json");

    // These bytes make serialization throw a type_error, and the check below proves the existing
    // file was not replaced.
    manifest.assets[0].vendor = "\xe2\x82";
    EXPECT_THROW ((void) writeManifest (manifest, folder / "manifest.json"),
                  nlohmann::json::type_error);
    EXPECT_EQ (readFileBytes (folder / "manifest.json"), before);
}

} // namespace
