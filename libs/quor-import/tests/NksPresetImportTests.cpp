/*
 * Checks how the NKS import maps a file's chunks onto a PresetFile. NksFileBuilder writes NKS
 * bytes from MessagePack values, and importOf feeds them to importNksBytes with a fixed path and
 * timestamp. The tests then read the fields of the resulting definition and the "raw_source" entry
 * in extras. NISI supplies the metadata and PLID supplies the plug-in identity.
 * importNksFileWithState also writes the plug-in state once under its content hash and points the
 * preset's load at it. Small tests cover nowIso's format and msgToJson's mapping of MessagePack to
 * JSON.
 */
#include "quor/asset/ContentHash.h"
#include "quor/import/NksPresetImport.h"
#include "quor/import/testing/NksFixture.h"
#include "quor/testing/FileBytes.h"
#include "quor/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

using namespace quor::import;
using namespace quor::import::testing;
using namespace quor::testing;
using quor::preset::PresetFile;
using quor::preset::PresetKind;
namespace fs = std::filesystem;

namespace
{
MsgValue text (const std::string& value)
{
    // Wraps a string as a MessagePack text value.
    return MsgValue::makeText (value);
}

MsgValue texts (std::vector<std::string> values)
{
    // Builds a MessagePack array of text values, keeping their order.
    auto array = MsgValue::makeArray();
    for (auto& value : values)
        array.array.push_back (text (value));
    return array;
}

// A file with the given NISI and, when not nil, PLID.
PresetFile importOf (const MsgValue& nisi, const MsgValue& plid = {}, bool* okOut = nullptr)
{
    // A PLID chunk is written only when plid is not nil, so the default argument gives a file
    // without PLID.
    NksFileBuilder builder;
    builder.nisi (nisi);
    if (!plid.isNil())
        builder.plid (plid);
    const auto bytes = builder.bytes();
    bool ok = false;
    // Every import here uses the source path "/nks/a.nksf" and the timestamp "NOW", and the
    // expectations below compare against these two values.
    auto preset = importNksBytes (bytes.data(), bytes.size(), "/nks/a.nksf", "NOW", ok);
    EXPECT_TRUE (ok);
    if (okOut != nullptr)
        *okOut = ok;
    return preset;
}

TEST (NksPresetImport, MapsTheMetadataOfNisi)
{
    const auto nisi = MsgValue::makeMap (
        { { "name", text ("Warm") },
          { "deviceType", text ("fx") },
          { "vendor", text ("Acme") },
          { "author", text ("Ann") },
          { "comment", text ("Soft") },
          { "bankchain", texts ({ "Synth", "Factory" }) },
          { "types", MsgValue::makeArray ({ texts ({ "C1" }), texts ({ "C2", "S2" }), text ("bare"),
                                            MsgValue::makeArray() }) },
          { "modes", texts ({ "Dark", "", "Dark" }) } });
    const auto preset = importOf (nisi);
    const auto& d = preset.definition;

    EXPECT_EQ (d.name, "Warm");
    // The lower-case "fx" is not an exact match, so the preset stays an Instrument. The check at
    // the end shows that "FX" gives Fx.
    EXPECT_EQ (d.kind, PresetKind::Instrument) << "only an exact FX makes an effect";
    EXPECT_EQ (d.identity.vendor, "Acme");
    EXPECT_EQ (d.identity.format, "");
    // bankchain's first entry becomes the product and its second the bank. With only two entries,
    // pack stays empty.
    EXPECT_EQ (d.metadata.product, "Synth");
    EXPECT_EQ (d.metadata.bank, "Factory");
    EXPECT_EQ (d.metadata.pack, "");
    ASSERT_EQ (d.metadata.categories.size(), 2u);
    EXPECT_EQ (d.metadata.categories[0], (quor::preset::CategoryPair{ "C1", "" }));
    EXPECT_EQ (d.metadata.categories[1], (quor::preset::CategoryPair{ "C2", "S2" }));
    // category and subcategory are taken from the first pair, so "C1" gives an empty subcategory.
    EXPECT_EQ (d.metadata.category, "C1");
    EXPECT_EQ (d.metadata.subcategory, "");
    EXPECT_EQ (d.metadata.character, (std::vector<std::string>{ "Dark", "Dark" }));
    EXPECT_EQ (d.metadata.author, "Ann");
    EXPECT_EQ (d.metadata.description, "Soft");
    // Both source and load point at the file path passed to the import.
    EXPECT_EQ (d.source, (quor::preset::Source{ "nks", "/nks/a.nksf", true }));
    EXPECT_EQ (d.load, (quor::preset::Load{ "native_file", "/nks/a.nksf", true }));
    EXPECT_EQ (d.provenance, (quor::preset::Provenance{ "nks", "v1", "NOW", 1.0f }));
    // The raw NISI is kept whole, converted to JSON, so fields the mapping drops still survive.
    EXPECT_EQ (preset.extras.at ("raw_source"), (nlohmann::json{ { "nisi", msgToJson (nisi) } }));

    EXPECT_EQ (importOf (MsgValue::makeMap ({ { "deviceType", text ("FX") } })).definition.kind,
               PresetKind::Fx);
}

struct PlidCase
{
    // Label shown by SCOPED_TRACE when a case fails.
    const char* name;
    MsgValue plid;
    std::string format, uniqueId;
    // Expected JSON of "plid_derived", which describes the VST2 magic number.
    nlohmann::json derived; // null when "plid_derived" must be absent
};

TEST (NksPresetImport, TakesThePlugInIdentityFromPlid)
{
    const auto uid = MsgValue::makeArray ({ MsgValue::makeInteger (1), MsgValue::makeInteger (2),
                                            MsgValue::makeInteger (3), MsgValue::makeInteger (4) });
    const auto magic = [] (int64_t m) { return MsgValue::makeInteger (m); };
    const std::vector<PlidCase> cases{
        { "vst3 uid", MsgValue::makeMap ({ { "VST3.uid", uid } }), "vst3",
          "00000001000000020000000300000004", nullptr },
        { "uid and magic",
          MsgValue::makeMap ({ { "VST3.uid", uid }, { "VST.magic", magic (0x4D794678) } }),
          "vst3",
          "00000001000000020000000300000004",
          { { "vst2_magic_ascii", "MyFx" }, { "vst2_magic_hex", "0x4D794678" } } },
        { "printable magic",
          MsgValue::makeMap ({ { "VST.magic", magic (0x4D794678) } }),
          "vst2",
          "MyFx",
          { { "vst2_magic_ascii", "MyFx" }, { "vst2_magic_hex", "0x4D794678" } } },
        { "unprintable magic",
          MsgValue::makeMap ({ { "VST.magic", magic (1) } }),
          "vst2",
          "0x00000001",
          { { "vst2_magic_hex", "0x00000001" } } },
        { "magic 0", MsgValue::makeMap ({ { "VST.magic", magic (0) } }), "", "", nullptr },
        { "uid of three", MsgValue::makeMap ({ { "VST3.uid", texts ({ "a", "b", "c" }) } }), "", "",
          nullptr },
        { "uid with a text",
          MsgValue::makeMap ({ { "VST3.uid", MsgValue::makeArray ({ text ("x"), magic (-1),
                                                                    magic (0), magic (0) }) } }),
          "vst3", "00000000FFFFFFFF0000000000000000", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto preset =
            importOf (MsgValue::makeMap ({ { "vendor", text ("Nisi Vendor") } }), c.plid);
        EXPECT_EQ (preset.definition.identity.format, c.format);
        EXPECT_EQ (preset.definition.identity.uniqueId, c.uniqueId);
        // PLID alone never replaces the NISI vendor. Only "pluginVendor" does, as the check after
        // the loop shows.
        EXPECT_EQ (preset.definition.identity.vendor, "Nisi Vendor");
        const auto& raw = preset.extras.at ("raw_source");
        EXPECT_EQ (raw.at ("plid"), msgToJson (c.plid));
        if (c.derived.is_null())
            EXPECT_FALSE (raw.contains ("plid_derived"));
        else
            EXPECT_EQ (raw.at ("plid_derived"), c.derived);
    }

    const auto named = importOf (MsgValue::makeMap ({ { "vendor", text ("Nisi Vendor") } }),
                                 MsgValue::makeMap ({ { "pluginVendor", text ("Plid Vendor") },
                                                      { "pluginName", text ("Synth") } }));
    EXPECT_EQ (named.definition.identity.vendor, "Plid Vendor");
    EXPECT_EQ (named.definition.identity.product, "Synth");
}

TEST (NksPresetImport, AFileWithoutUsablePlidIsStillImported)
{
    NksFileBuilder builder;
    // The PLID chunk's payload cannot be decoded, yet the NISI still imports and no "plid" key is
    // written.
    builder.nisi (MsgValue::makeMap ({ { "name", text ("Only") } }))
        .versionedChunk ("PLID", { 0xCA });
    const auto bytes = builder.bytes();
    bool ok = false;
    const auto preset = importNksBytes (bytes.data(), bytes.size(), "p", "NOW", ok);
    EXPECT_TRUE (ok);
    EXPECT_EQ (preset.definition.name, "Only");
    EXPECT_FALSE (preset.extras.at ("raw_source").contains ("plid"));
}

TEST (NksPresetImport, FilesThatCannotBeImportedReportNotOk)
{
    TemporaryFolder folder;
    // A missing file and a folder are added along with every broken fixture that the catalogue
    // marks unreadable.
    std::vector<fs::path> files{ folder.path() / "missing.nksf", folder.path() };
    for (const auto& fixture : brokenFixtures())
        if (!fixture.readable)
        {
            files.push_back (folder.path() / (fixture.name + ".nksf"));
            std::ofstream (files.back(), std::ios::binary)
                .write (reinterpret_cast<const char*> (fixture.bytes.data()),
                        static_cast<std::streamsize> (fixture.bytes.size()));
        }
    for (const auto& file : files)
    {
        SCOPED_TRACE (file.string());
        // ok starts out true, so the check below proves that the import sets it to false itself.
        bool ok = true;
        // A refused file yields a default PresetFile.
        EXPECT_EQ (importNksFileWithState (file, folder.path() / "lib", "NOW", ok), PresetFile{});
        EXPECT_FALSE (ok);
    }
}

TEST (NksPresetImport, WritesTheStateUnderItsContentHashOncePerState)
{
    TemporaryFolder folder;
    NksPresetSpec spec;
    spec.stateVersion = 7;
    const auto first = folder.path() / "first.nksf";
    const auto second = folder.path() / "second.nksf";
    // Both files hold the same state bytes, so they must share one stored state.
    for (const auto& file : { first, second })
    {
        const auto bytes = presetFile (spec);
        std::ofstream (file, std::ios::binary)
            .write (reinterpret_cast<const char*> (bytes.data()),
                    static_cast<std::streamsize> (bytes.size()));
    }

    const auto root = folder.path() / "lib";
    const std::string state (spec.state.begin(), spec.state.end());
    // The expected reference: relative to the library root, named after the content hash of the
    // state bytes.
    const auto rel = "plugin-states/preset-" + quor::asset::contentHash (state) + ".state";
    for (const auto& file : { first, second })
    {
        bool ok = false;
        const auto preset = importNksFileWithState (file, root, "NOW", ok);
        ASSERT_TRUE (ok);
        // The load now points at the stored state, not at the NKS file.
        EXPECT_EQ (preset.definition.load, (quor::preset::Load{ "quor_state", rel, false }));
        EXPECT_EQ (preset.extras.at ("raw_source").at ("pchk"),
                   (nlohmann::json{ { "version", 7 },
                                    { "byte_length", state.size() },
                                    { "state_ref", rel },
                                    { "hash_algorithm", "fnv1a64" } }));
    }
    EXPECT_EQ (readFileBytes (root / rel), state);
    // Exactly one file in plugin-states shows the second import reused the first one's state.
    EXPECT_EQ (std::distance (fs::directory_iterator (root / "plugin-states"), {}), 1);

    // A state that cannot be written: the preset is refused instead of pointing at nothing.
    fs::remove (root / rel);
    // A folder now occupies the state's path, so writing the state there fails.
    fs::create_directories (root / rel / "in-the-way");
    bool ok = true;
    importNksFileWithState (first, root, "NOW", ok);
    EXPECT_FALSE (ok);
}

TEST (NksPresetImport, NowIsUtcInSeconds)
{
    // Four-digit year, seconds with no fraction, and a trailing "Z".
    EXPECT_TRUE (std::regex_match (nowIso(), std::regex (R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
}

TEST (NksPresetImport, ConvertsMessagePackToJson)
{
    const auto value = MsgValue::makeMap (
        { { "a", MsgValue() },
          { "b", MsgValue::makeBoolean (true) },
          { "c", MsgValue::makeInteger (-3) },
          { "d", MsgValue::makeArray ({ text ("x"), MsgValue::makeInteger (4294967295) }) } });
    EXPECT_EQ (msgToJson (value),
               nlohmann::json::parse (R"({"a":null,"b":true,"c":-3,"d":["x",4294967295]})"));
}
} // namespace
