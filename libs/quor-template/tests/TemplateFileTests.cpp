/*
 * Tests the template file format end to end. Golden files pin the bytes written for a default
 * template and for a fully filled one. A load of the full file must equal what was written, and a
 * load followed by a save must reproduce it byte for byte, extras included. Smaller tests pin the
 * rules for when the chain is written, how raw source is stored, and the fallbacks for encoders
 * and misshapen sections. A table of read cases covers what parses and what throws, and the last
 * tests check that a failed save leaves the old file and that error messages name the path.
 */
#include "quor/testing/FileBytes.h"
#include "quor/testing/GoldenFile.h"
#include "quor/testing/ReadCases.h"
#include "quor/testing/TemporaryFolder.h"
#include "quor/tmpl/TemplateFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{
using namespace quor::tmpl;
using nlohmann::json;
using quor::testing::expectReadOutcome;
using quor::testing::expectRewritesUnchanged;
using quor::testing::expectWritesGolden;
using quor::testing::ReadCase;
using quor::testing::readCaseName;
using quor::testing::readFileBytes;
using quor::testing::TemporaryFolder;
using quor::testing::writeFileBytes;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// The folder comes from a compile definition and holds the golden files.
const std::filesystem::path dataDir{ KAVRA_TEST_DATA_DIR };

// Every value set here differs from the Encoder defaults, so a field lost in a round trip shows up
// as a mismatch. The short name is the first three bytes of the name, for example "Size" gives
// "Siz".
Encoder encoder (const std::string& id, const std::string& name, int index)
{
    Encoder e;
    e.index = index;
    e.descriptor.id = id;
    e.descriptor.displayName = name;
    e.descriptor.shortName = name.substr (0, 3);
    e.descriptor.min = -1.0f;
    e.descriptor.max = 0.8f;
    e.descriptor.defaultValue = 0.25f;
    e.descriptor.unit = "dB";
    e.descriptor.curve = "log";
    e.descriptor.lockable = false;
    return e;
}

// An effect-chain template with every part filled.
TemplateFile fullTemplate()
{
    TemplateFile file;
    auto& t = file.definition;
    t.templateId = "tmpl-0123456789abcdef";
    t.kind = TemplateKind::FxChain;
    t.publicName = "Chain \xc3\xa9";
    // The name holds a two-byte UTF-8 sequence, so the golden file also pins how non-ASCII text is
    // written.
    t.identity = { "vst3", "Acme", "Verb", "ABCD", "2.0" };
    // The keys are deliberately out of byte order. The load check below then expects them sorted.
    t.rawSource = R"({"b":[1,2],"a":{"z":true}})";
    t.semanticMetadata = { "Reverb", "Hall", { "big" }, { "wide", "dark" } };
    // The second mapping has empty ids, which are written as null and must read back as empty
    // text.
    t.normalization.mappings = { { "cutoff", "12", "Cutoff", 0.75f }, { "drive", "", "", 1.0f } };
    t.controlMapping.voicePages = { { "Main", "MN", { encoder ("3", "Size", 0) } } };
    t.controlMapping.fxPages = { { "Fx", "FX", { encoder ("7", "Mix", 1) } } };
    t.controlMapping.chainPages = { { "Chain", "CH", { encoder ("1", "Dry", 0) } } };
    // A member index of 0 makes this encoder, and only this one, carry "member_index" in the file.
    t.controlMapping.chainPages[0].encoders[0].memberIndex = 0;
    t.controlMapping.macros = { { "Space", { { "3", 0.5f }, { "7", 1.0f } } } };
    t.performanceHints = { { "3" }, { "7", "1" } };
    t.provenance = { "nks", "1.0", "2026-01-02T03:04:05Z", 0.9f };
    // The second member is default, so its identity fields are empty and its template_ref is
    // written as null.
    t.chain = { { { "vst3", "Acme", "Verb", "ABCD", "2.0" }, "tmpl-member" }, {} };
    // The key is unknown to the template, so it only survives through extras.
    file.extras["x_later"] = json{ { "k", "v" } };
    return file;
}

TEST (TemplateFile, DefaultTemplateMatchesGoldenFile)
{
    expectWritesGolden (dataDir / "default-template.json",
                        [] (const auto& file) { save (TemplateFile{}, file); });
}

TEST (TemplateFile, FullTemplateMatchesGoldenFileAndReadsBackEqual)
{
    auto written = fullTemplate();
    expectWritesGolden (dataDir / "full-template.json",
                        [&] (const auto& file) { save (written, file); });

    // The raw source comes back compact with its keys in byte order.
    written.definition.rawSource = R"({"a":{"z":true},"b":[1,2]})";
    // Apart from the raw source, every field must come back exactly as it was written.
    EXPECT_EQ (load (dataDir / "full-template.json"), written);
}

TEST (TemplateFile, UnknownTopLevelKeysSurviveALoadAndSaveByteForByte)
{
    // A load followed by a save must reproduce the golden file byte for byte, including its
    // "x_later" extra.
    expectRewritesUnchanged (dataDir / "full-template.json",
                             [] (const auto& from, const auto& to) { save (load (from), to); });
}

TEST (TemplateFile, ChainIsWrittenForChainsAndForMembers)
{
    QuorTemplate chain;
    chain.kind = TemplateKind::FxChain;
    // A chain template with no members still writes an empty array.
    EXPECT_EQ (detail::toJson (chain)["chain"], json::array());

    QuorTemplate fx;
    fx.kind = TemplateKind::Fx;
    fx.chain.resize (1);
    // Members alone are enough to write the chain for a plain effect.
    EXPECT_EQ (detail::toJson (fx)["chain"].size(), 1u);

    TemplateFile instrument;
    EXPECT_FALSE (detail::toJson (instrument.definition).contains ("chain"));
    // An extra named "chain" is still written even though the definition leaves the key out.
    instrument.extras["chain"] = json::array();
    TemporaryFolder folder;
    save (instrument, folder / "t.json");
    EXPECT_TRUE (json::parse (readFileBytes (folder / "t.json")).contains ("chain"));
}

TEST (TemplateFile, RawSourceKeepsJsonAndPlainText)
{
    // This is 100,000 levels of nesting, deeper than the reader's limit. It must be stored as text
    // rather than parsed.
    const auto deep = std::string (100000, '[') + std::string (100000, ']');
    struct Case
    {
        std::string raw;
        json written;
        std::string readBack;
    };
    // Each case gives the text in, the JSON written, and the text read back. For example, "null"
    // parses to JSON null, which fromJson skips, so it reads back empty.
    const Case cases[] = {
        { R"({"b":1,"a":2})", json{ { "a", 2 }, { "b", 1 } }, R"({"a":2,"b":1})" },
        { "hello", json ("hello"), "\"hello\"" },
        { "null", json (nullptr), "" },
        { "", json (nullptr), "" },
        { "[1, 2]", json::array ({ 1, 2 }), "[1,2]" },
        // Nested deeper than any file is read: kept as text, never turned into a value whose
        // every copy and dump would recurse 100,000 levels.
        { deep, json (deep), "\"" + deep + "\"" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.raw.substr (0, 40));
        QuorTemplate t;
        t.rawSource = c.raw;
        const auto j = detail::toJson (t);
        EXPECT_EQ (j["raw_source"], c.written);
        const auto back = detail::fromJson (j);
        EXPECT_EQ (back.rawSource, c.readBack);
        // A second toJson must give the same JSON, so the read-back text is stable under repeated
        // saves.
        EXPECT_EQ (detail::toJson (back), j);
    }
}

TEST (TemplateFile, EncoderDefaultsAndMemberIndex)
{
    // The first encoder has only an id, and the second also addresses chain member 0.
    const auto t = fromJsonString (R"({"control_mapping":{"voice_pages":[
        {"encoders":[{"param_id":"5"},{"param_id":"6","member_index":0}]}]}})");
    ASSERT_EQ (t.controlMapping.voicePages.size(), 1u);
    const auto& encoders = t.controlMapping.voicePages[0].encoders;
    ASSERT_EQ (encoders.size(), 2u);

    Encoder expected;
    expected.descriptor.id = "5";
    EXPECT_EQ (encoders[0], expected);
    EXPECT_EQ (encoders[1].memberIndex, 0);

    // The default member index of -1 is left out when writing, while 0 is written.
    EXPECT_FALSE (detail::toJson (t)["control_mapping"]["voice_pages"][0]["encoders"][0].contains (
        "member_index"));
    EXPECT_EQ (
        detail::toJson (t)["control_mapping"]["voice_pages"][0]["encoders"][1]["member_index"], 0);
}

class TemplateReading : public ::testing::TestWithParam<ReadCase>
{
};

// Each text is a whole template file; the expectation says what reading it gives.
TEST_P (TemplateReading, ReadsWellFormedFilesAndRejectsMalformedOnes)
{
    expectReadOutcome (GetParam(), [] (const std::string& text) { fromJsonString (text); });
}

// In each case, an empty third field expects the text to read without an error. Otherwise the
// field names the expected error, such as the JSON library's type error 306 or out-of-range error
// 406.
const ReadCase readCases[] = {
    { "Empty", "{}", "" },
    { "VersionThree", R"({"schema_version":3})",
      "template schema_version 3 is newer than supported" },
    { "VoicePagesObject", R"({"control_mapping":{"voice_pages":{"a":1}}})", "" },
    { "VoicePagesNull", R"({"control_mapping":{"voice_pages":null}})", "" },
    { "PageNumber", R"({"control_mapping":{"voice_pages":[5]}})", "type_error.306" },
    { "ControlMappingText", R"({"control_mapping":"x"})", "" },
    { "NormalizationText", R"({"normalization":"x"})", "" },
    { "MappingsNull", R"({"normalization":{"mappings":null}})", "" },
    { "MappingsNumber", R"({"normalization":{"mappings":5}})", "type_error.306" },
    { "ChainObject", R"({"chain":{"a":{}}})", "" },
    { "IdentityNull", R"({"identity":null})", "type_error.306" },
    { "EncoderIndexTooLarge", R"({"control_mapping":{"fx_pages":[{"encoders":[{"index":1e10}]}]}})",
      "out_of_range.406" },
    { "DepthBeyondFloat", R"({"control_mapping":{"macros":[{"targets":[{"depth":-1e300}]}]}})",
      "out_of_range.406" },
    { "MacroTargetText", R"({"control_mapping":{"macros":[{"targets":["x"]}]}})",
      "type_error.306" },
};

INSTANTIATE_TEST_SUITE_P (Cases, TemplateReading, ::testing::ValuesIn (readCases), readCaseName);

TEST (TemplateFile, LenientPartsFallBackToDefaultsAndMappingsSortByKey)
{
    EXPECT_EQ (fromJsonString (R"({"kind":"fx_chain"})").kind, TemplateKind::FxChain);
    // Kind matching is case-sensitive, so upper case falls back to Instrument.
    EXPECT_EQ (fromJsonString (R"({"kind":"FX_CHAIN"})").kind, TemplateKind::Instrument);

    const auto chain = fromJsonString (R"({"chain":[5]})").chain;
    // The chain element 5 is not an object, but it still yields one default member.
    EXPECT_EQ (chain, std::vector<ChainMember> (1));
    EXPECT_TRUE (fromJsonString (R"({"chain":{"a":{}}})").chain.empty());

    // The mappings are given as an object. Its values come out in key order, so "a" (concept
    // "first") precedes "z" (concept "second").
    const auto mappings =
        fromJsonString (
            R"({"normalization":{"mappings":{"z":{"concept":"second"},"a":{"concept":"first"}}}})")
            .normalization.mappings;
    ASSERT_EQ (mappings.size(), 2u);
    EXPECT_EQ (mappings[0].conceptName, "first");
    EXPECT_EQ (mappings[1].conceptName, "second");

    QuorTemplate withPages;
    withPages.controlMapping.voicePages.resize (1);
    auto j = detail::toJson (withPages);
    // Replacing the written mapping with text must discard the page that toJson wrote.
    j["control_mapping"] = "not an object";
    EXPECT_EQ (detail::fromJson (j).controlMapping, ControlMapping{});
}

TEST (TemplateFile, InvalidUtf8FailsBeforeWritingAndKeepsTheOldFile)
{
    TemporaryFolder folder;
    const auto path = folder / "t.json";
    save (fullTemplate(), path);
    const auto before = readFileBytes (path);

    auto bad = fullTemplate();
    // The lone byte "\xc3" starts a two-byte UTF-8 sequence but has nothing to follow it, so the
    // text is invalid UTF-8.
    bad.definition.controlMapping.voicePages[0].encoders[0].descriptor.displayName = "\xc3";
    EXPECT_THAT ([&] { save (bad, path); }, ThrowsMessage<json::type_error> (HasSubstr ("316")));
    EXPECT_EQ (readFileBytes (path), before);
    // No temporary or partial file may be left beside the original.
    EXPECT_EQ (quor::testing::namesIn (folder.path()), std::vector<std::string>{ "t.json" });
}

TEST (TemplateFile, ErrorsNameThePath)
{
    TemporaryFolder folder;
    // The parent folder does not exist, so both the write and the read fail, and each message must
    // name the full path.
    const auto missing = folder / "none" / "t.json";
    EXPECT_THAT ([&] { save (TemplateFile{}, missing); },
                 ThrowsMessage<std::runtime_error> (
                     ::testing::StrEq ("cannot write template " + missing.string())));
    EXPECT_THAT ([&] { load (missing); }, ThrowsMessage<std::runtime_error> (::testing::StrEq (
                                              "no template at " + missing.string())));
}

} // namespace
