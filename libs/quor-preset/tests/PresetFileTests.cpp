/*
 * Checks preset files against golden files and through load-and-save round trips. It covers the
 * survival of unknown top-level keys and the rules for when optional sections are written. It also
 * checks float widening, a table of read outcomes for malformed text, and failing reads and
 * writes, which must leave the old file and no temporary file.
 */
#include "quor/preset/PresetFile.h"
#include "quor/testing/FileBytes.h"
#include "quor/testing/GoldenFile.h"
#include "quor/testing/ReadCases.h"
#include "quor/testing/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <regex>

namespace
{
using namespace quor::preset;
using nlohmann::json;
using quor::testing::expectReadOutcome;
using quor::testing::expectRewritesUnchanged;
using quor::testing::expectWritesGolden;
using quor::testing::ReadCase;
using quor::testing::readCaseName;
using quor::testing::readFileBytes;
using quor::testing::TemporaryFolder;
using quor::testing::writeFileBytes;

// Golden files are read from the folder that the KAVRA_TEST_DATA_DIR macro names.
const std::filesystem::path dataDir{ KAVRA_TEST_DATA_DIR };

// A preset with every field set, including text that needs escapes and non-ASCII letters.
PresetFile fullPreset()
{
    // The fixture sets every member to a value that differs from its default, so the golden file
    // pins the written form of every member.
    PresetFile file;
    auto& d = file.definition;
    d.presetId = "nks-0123456789abcdef";
    // The name holds a tab and non-ASCII bytes, so the golden file pins both escaped and unescaped
    // text.
    d.name = "Caf\xc3\xa9\tPad";
    d.kind = PresetKind::Fx;
    d.identity = { "vst3", "Acme", "Synth", "ABCD", "1.2.0", "/usr/lib/vst3/Synth.vst3" };
    d.source = { "nks", "/home/u/NI/Pad.nksf", false };
    d.load = { "quor_state", "plugin-states/preset-0123456789abcdef.state", false };
    d.templateRef = "tmpl-0123456789abcdef";
    d.metadata.category = "Pad";
    d.metadata.subcategory = "Warm";
    d.metadata.categories = { { "Pad", "Warm" }, { "Texture", "" } };
    d.metadata.vendor = "Acme";
    d.metadata.tags = { "soft" };
    d.metadata.character = { "dark", "warm" };
    d.browser.displayName = "Warm Pad";
    d.browser.artworkRef = "assets/plugins/acme__synth.png";
    d.browser.favorite = true;
    // 0.8f has no exact double form, so this value checks that the widened number reads back to
    // the same float.
    d.provenance = { "nks", "1", "2026-01-02T03:04:05Z", 0.8f };
    file.extras["raw_source"] = json{ { "nisi", { { "name", "Pad" } } } };
    // The nested keys are given as "b" then "a", so the golden file shows that extras come out
    // sorted too.
    file.extras["x_custom"] = json{ { "b", 1 }, { "a", json::array ({ 1, 2 }) } };
    return file;
}

TEST (PresetFile, DefaultPresetMatchesGoldenFile)
{
    // A default preset has no metadata, browser or provenance, so the golden file shows the
    // smallest file save writes.
    expectWritesGolden (dataDir / "default-preset.json",
                        [] (const auto& file) { save (PresetFile{}, file); });
}

TEST (PresetFile, FullPresetMatchesGoldenFileAndReadsBackEqual)
{
    const auto written = fullPreset();
    expectWritesGolden (dataDir / "full-preset.json",
                        [&] (const auto& file) { save (written, file); });
    // The golden file is read, not a fresh copy, so both the writing and the reading side are
    // pinned to the same bytes.
    EXPECT_EQ (load (dataDir / "full-preset.json"), written);
}

TEST (PresetFile, UnknownTopLevelKeysSurviveALoadAndSaveByteForByte)
{
    // Loading the full golden file and saving it again must reproduce it byte for byte, extras
    // included.
    expectRewritesUnchanged (dataDir / "full-preset.json",
                             [] (const auto& from, const auto& to) { save (load (from), to); });
}

TEST (PresetFile, ExtrasReplaceOrAddWrittenMembers)
{
    TemporaryFolder folder;
    PresetFile file;
    file.definition.name = "A";
    // "name" and "metadata" are known keys, yet as extras they override what the definition
    // writes.
    file.extras["name"] = "B";
    file.extras["metadata"] = json{ { "category", "Bass" } };
    save (file, folder / "p.json");

    const auto j = json::parse (readFileBytes (folder / "p.json"));
    EXPECT_EQ (j["name"], "B");
    EXPECT_EQ (j["metadata"], (json{ { "category", "Bass" } }));
}

TEST (PresetFile, OptionalSectionsAreWrittenOnlyWhenTheyCarrySomething)
{
    PresetDefinition favourite;
    favourite.browser.favorite = true;
    // Favourite alone is enough to write the section; the empty references appear as null.
    EXPECT_EQ (detail::toJson (favourite)["browser"], (json{ { "display_name", "" },
                                                             { "hardware_label", "" },
                                                             { "artwork_ref", nullptr },
                                                             { "preview_audio_ref", nullptr },
                                                             { "favorite", true } }));

    PresetDefinition tagged;
    tagged.metadata.tags = { "one" };
    // Setting a single tag writes all eleven metadata members.
    EXPECT_EQ (detail::toJson (tagged)["metadata"].size(), 11u);

    PresetDefinition noImporter;
    noImporter.provenance.importedAt = "2026-01-01T00:00:00Z";
    noImporter.provenance.confidence = 0.5f;
    // Without an importer the whole section is dropped, and reading back gives a default
    // Provenance: importedAt and the 0.5 confidence are lost.
    const auto j = detail::toJson (noImporter);
    EXPECT_FALSE (j.contains ("provenance"));
    EXPECT_EQ (detail::fromJson (j).provenance, Provenance{});
}

TEST (PresetFile, FloatsAreWidenedAndReadBackExactly)
{
    PresetDefinition d;
    d.provenance.importer = "nks";
    d.provenance.confidence = 0.8f;
    // The widened float prints with the digits of the double closest to 0.8f, and narrowing that
    // double again yields 0.8f exactly.
    EXPECT_NE (toJsonString (d).find ("\"confidence\": 0.800000011920929"), std::string::npos);
    EXPECT_EQ (fromJsonString (toJsonString (d)).provenance.confidence, 0.8f);

    d.provenance.confidence = 1.0f;
    EXPECT_NE (toJsonString (d).find ("\"confidence\": 1.0"), std::string::npos);
}

class PresetReading : public ::testing::TestWithParam<ReadCase>
{
};

// Each text is a whole preset file; the expectation says what reading it gives.
TEST_P (PresetReading, ReadsWellFormedFilesAndRejectsMalformedOnes)
{
    // The third field of each case is the error text expected; an empty expectation marks text
    // that must read without error.
    expectReadOutcome (GetParam(), [] (const std::string& text) { fromJsonString (text); });
}

// Versions 0 and below are accepted; only versions above 1 get the newer-than-supported message.
// Numbers too large, a boolean favourite and null members fail with the library's own errors. A
// boolean confidence, and categories given as an object, are accepted.
const ReadCase readCases[] = {
    { "EmptyObject", "{}", "" },
    { "VersionZero", R"({"schema_version":0})", "" },
    { "VersionNegative", R"({"schema_version":-3})", "" },
    { "VersionTwo", R"({"schema_version":2})", "preset schema_version 2 is newer than supported" },
    { "VersionAsText", R"({"schema_version":"1"})", "type_error.302" },
    { "VersionTooLarge", R"({"schema_version":1e12})", "out_of_range.406" },
    { "TopLevelArray", "[]", "type_error.306" },
    { "SourceRefNumber", R"({"source":{"source_ref":5}})", "type_error.302" },
    { "MetadataNull", R"({"metadata":null})", "type_error.306" },
    { "NameNull", R"({"name":null})", "type_error.302" },
    { "CategoriesObjectIgnored", R"({"metadata":{"categories":{"a":1}}})", "" },
    { "CategoryElementNotObject", R"({"metadata":{"categories":[5]}})", "type_error.306" },
    { "ConfidenceBeyondFloat", R"({"provenance":{"confidence":1e300}})", "out_of_range.406" },
    { "ConfidenceBoolean", R"({"provenance":{"confidence":true}})", "" },
    { "FavoriteNumber", R"({"browser":{"favorite":1}})", "type_error.302" },
    { "TrailingText", "{} x", "parse_error" },
    { "EmptyText", "", "parse_error" },
};

INSTANTIATE_TEST_SUITE_P (Cases, PresetReading, ::testing::ValuesIn (readCases), readCaseName);

TEST (PresetFile, ReadingRulesForKindsAndOptionalTexts)
{
    // Kind is matched case by case: "FX" is not "fx" and falls back to Instrument.
    EXPECT_EQ (fromJsonString (R"({"kind":"FX"})").kind, PresetKind::Instrument);
    EXPECT_EQ (fromJsonString (R"({"kind":"fx"})").kind, PresetKind::Fx);
    // A null optional reference reads as empty text.
    EXPECT_EQ (fromJsonString (R"({"template_ref":null})").templateRef, "");
    EXPECT_EQ (fromJsonString ("{}"), PresetDefinition{});
    // A boolean confidence is not converted; the 1.0f default applies.
    EXPECT_EQ (fromJsonString (R"({"provenance":{"confidence":true}})").provenance.confidence,
               1.0f);
}

TEST (PresetFile, InvalidUtf8FailsBeforeWritingAndKeepsTheOldFile)
{
    TemporaryFolder folder;
    const auto path = folder / "p.json";
    save (fullPreset(), path);
    const auto before = readFileBytes (path);

    auto bad = fullPreset();
    // These bytes are not valid UTF-8, so producing the text must throw before the file is
    // touched.
    bad.definition.name = "Bad \xff\xfe name";
    EXPECT_THAT ([&] { save (bad, path); },
                 ::testing::ThrowsMessage<json::type_error> (::testing::HasSubstr ("316")));

    // The earlier file is byte for byte intact, and no temporary file was left beside it.
    EXPECT_EQ (readFileBytes (path), before);
    EXPECT_EQ (quor::testing::namesIn (folder.path()), std::vector<std::string>{ "p.json" });
}

TEST (PresetFile, UnwritablePathsRaiseTheWriteErrorAndLeaveNothingBehind)
{
    TemporaryFolder folder;
    // save creates no folders, so a missing parent folder fails with a message that names the full
    // path.
    const auto missingFolder = folder / "missing" / "p.json";
    EXPECT_THAT ([&] { save (PresetFile{}, missingFolder); },
                 ::testing::ThrowsMessage<std::runtime_error> (
                     ::testing::StrEq ("cannot write preset " + missingFolder.string())));

    // A folder where the file should be: the rename fails and the folder stays.
    std::filesystem::create_directories (folder / "p.json" / "inside");
    // The temporary file can be written but cannot be renamed over a folder; the folder, its
    // content and the folder listing all stay as they were.
    EXPECT_THROW (save (PresetFile{}, folder / "p.json"), std::runtime_error);
    EXPECT_TRUE (std::filesystem::is_directory (folder / "p.json" / "inside"));
    EXPECT_EQ (quor::testing::namesIn (folder.path()), std::vector<std::string>{ "p.json" });
}

TEST (PresetFile, LoadingAMissingFileNamesThePath)
{
    TemporaryFolder folder;
    // The message carries the exact path that was asked for.
    EXPECT_THAT ([&] { load (folder / "none.json"); },
                 ::testing::ThrowsMessage<std::runtime_error> (
                     ::testing::StrEq ("no preset at " + (folder / "none.json").string())));
}

TEST (PresetFile, ExtrasHoldOnlyUnknownKeys)
{
    TemporaryFolder folder;
    // "name" and "metadata" are known keys and stay out of extras. "zz" is kept even though its
    // value is null, so extras holds exactly two keys.
    writeFileBytes (folder / "p.json", R"({"name":"x","metadata":{},"zz":null,"a_b":[1]})");
    const auto file = load (folder / "p.json");
    EXPECT_EQ (file.extras.size(), 2u);
    EXPECT_EQ (file.extras.at ("zz"), json (nullptr));
    EXPECT_EQ (file.extras.at ("a_b"), json::array ({ 1 }));
}

TEST (PresetFile, GeneratedIdsHaveTheSharedForm)
{
    // The form of a random (version 4) UUID, in lower-case hex.
    const std::regex form ("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i)
    {
        const auto id = generatePresetId();
        EXPECT_TRUE (std::regex_match (id, form)) << id;
        seen.insert (id);
    }
    // All 200 ids must differ; any repeat would leave fewer entries in the set.
    EXPECT_EQ (seen.size(), 200u);
}

} // namespace
