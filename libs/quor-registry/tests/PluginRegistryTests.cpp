/*
 * Checks the registry's public functions: vendor normalising against a table of inputs, the empty
 * registry's text against a golden file, round trips and member defaults on read, and that a
 * failed or refused write is reported and leaves an earlier file unchanged.
 */
#include "quor/registry/PluginRegistry.h"
#include "quor/testing/FileBytes.h"
#include "quor/testing/GoldenFile.h"
#include "quor/testing/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace
{
using namespace quor::registry;
using quor::testing::expectMatchesGolden;
using quor::testing::readFileBytes;
using quor::testing::TemporaryFolder;
using quor::testing::writeFileBytes;

// Golden files are looked up in the folder that KAVRA_TEST_DATA_DIR names.
const std::filesystem::path dataDir{ KAVRA_TEST_DATA_DIR };

TEST (PluginRegistry, VendorNormalisationDropsTrailingCompanyWords)
{
    struct Case
    {
        std::string vendor, normalised;
    };
    // A lone company word survives because no separator precedes it, while ", Inc" drops to empty
    // because the leading comma counts as one; "Acme LLC CORP" shows words are removed repeatedly.
    const Case cases[] = {
        { "Acme Audio GmbH", "Acme Audio" },
        { "Acme Inc.", "Acme" },
        { "Acme Co., Ltd.", "Acme" },
        { "Acme Software Limited", "Acme" },
        { "Acme Software Studio", "Acme Software Studio" },
        { "Acme,Inc", "Acme" },
        { "Software", "Software" },
        { "  \tAcme", "Acme" },
        { "Acme, ", "Acme" },
        { ", Inc", "" },
        { "Foo S.A.S.", "Foo" },
        { "Acme LLC CORP", "Acme" },
        { "", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.vendor);
        EXPECT_EQ (normalizeVendor (c.vendor), c.normalised);
    }
}

TEST (PluginRegistry, EmptyRegistryMatchesGoldenFileAndCreatesItsFolder)
{
    TemporaryFolder folder;
    // Two missing folder levels check that the whole parent path is created.
    const auto file = folder / "registry" / "deeper" / "plugins.json";
    ASSERT_TRUE (writeRegistry ({}, file));
    expectMatchesGolden (readFileBytes (file), dataDir / "empty-registry.json");
}

TEST (PluginRegistry, EntriesReadBackEqualAndMissingMembersTakeDefaults)
{
    TemporaryFolder folder;
    PluginRegistryEntry entry;
    entry.registryId = "vst3-1234";
    entry.path = "/usr/lib/vst3/Synth.vst3";
    entry.vendor = "Acme Inc.";
    entry.product = "Synth";
    entry.kind = "instrument";
    entry.architecture = "x86_64";
    entry.resolved = false;
    // A default entry alongside checks that empty texts and default flags round trip too.
    ASSERT_TRUE (writeRegistry ({ entry, PluginRegistryEntry{} }, folder / "plugins.json"));
    EXPECT_EQ (readRegistry (folder / "plugins.json"),
               (std::vector<PluginRegistryEntry>{ entry, PluginRegistryEntry{} }));

    // Only path and vendor are given, so every other member must take readRegistry's fallback.
    writeFileBytes (folder / "partial.json", R"({"plugins":[{"path":"p","vendor":"v"}]})");
    const auto partial = readRegistry (folder / "partial.json");
    ASSERT_EQ (partial.size(), 1u);
    EXPECT_EQ (partial[0].format, "vst3");
    EXPECT_EQ (partial[0].kind, "unknown");
    EXPECT_TRUE (partial[0].resolved);
    EXPECT_EQ (partial[0].source, "vst3_scan");

    EXPECT_TRUE (readRegistry (folder / "missing.json").empty());
    // A text where a bool belongs makes the JSON library throw rather than fall back to the
    // default.
    writeFileBytes (folder / "bad.json", R"({"plugins":[{"resolved":"yes"}]})");
    EXPECT_THROW (readRegistry (folder / "bad.json"), nlohmann::json::type_error);
}

TEST (PluginRegistry, FailedWritesAreReportedAndKeepTheOldFile)
{
    TemporaryFolder folder;
    // A plain file standing where the parent folder should be makes the write fail and return
    // false.
    writeFileBytes (folder / "blocker", "a file where a folder should be");
    EXPECT_FALSE (writeRegistry ({}, folder / "blocker" / "plugins.json"));

    PluginRegistryEntry entry;
    entry.product = "Synth";
    ASSERT_TRUE (writeRegistry ({ entry }, folder / "plugins.json"));
    const auto before = readFileBytes (folder / "plugins.json");
    // A lone 0xC0 byte is not valid UTF-8, so rendering throws before the file is touched and the
    // earlier bytes must remain.
    entry.product = "Bad\xc0";
    EXPECT_THROW ((void) writeRegistry ({ entry }, folder / "plugins.json"),
                  nlohmann::json::type_error);
    EXPECT_EQ (readFileBytes (folder / "plugins.json"), before);
}

} // namespace
