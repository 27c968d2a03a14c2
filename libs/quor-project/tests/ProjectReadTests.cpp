/*
 * Tests for load(), which reads a set folder's project.json into a ProjectFile. They cover error
 * texts for missing, unreadable, oversized, newer-schema and non-regular files, and defaults for
 * absent keys. They also cover unknown keys kept for the next save and the rules that drop or
 * clamp out-of-range track, slot and snapshot values. Each case writes exact bytes into a fresh
 * temporary folder through the fixture and then loads that folder. Some cases also save the result
 * and load it again, so they cover both directions of the file format.
 */
#include "quor/project/ProjectFile.h"
#include "quor/testing/FileBytes.h"
#include "quor/testing/FileFaults.h"
#include "quor/testing/GoldenFile.h"
#include "quor/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstring>
#include <functional>

using namespace quor;
using namespace quor::project;
using namespace quor::testing;
using nlohmann::json;

namespace
{
class ProjectRead : public ::testing::Test
{
protected:
    TemporaryFolder tmp;

    // Overwrites project.json with the given bytes unchanged and loads the folder through the real
    // file path. Any exception from load passes through to the test.
    ProjectFile loadText (const std::string& text)
    {
        writeFileBytes (tmp.path() / "project.json", text);
        return load (tmp.path());
    }

    // dump() writes compact JSON with no comments or overflowing literals, so cases that need such
    // text use loadText instead.
    ProjectFile loadJson (json document) { return loadText (document.dump()); }

    // Turns a load into a comparable string. It is what() of any std::exception, or "loaded" when
    // nothing is thrown, so a load that wrongly succeeds shows up as a text mismatch in EXPECT_EQ.
    std::string loadError (const std::string& text)
    {
        try
        {
            loadText (text);
        }
        catch (const std::exception& e)
        {
            return e.what();
        }
        return "loaded";
    }

    // A minimal current document with the given tracks.
    static json withTracks (json tracks)
    {
        // The non-empty project_id keeps the loader from generating a fresh id, as
        // DefaultsForAnEmptyObject shows for empty or absent ids.
        return json{ { "schema_version", 1 }, { "project_id", "id-1" }, { "tracks", tracks } };
    }

    static json slotObject (json extra = json::object())
    {
        json slot = { { "name", "S" } };
        // update() overwrites keys of the same name, so slotObject({{"name","A"}}) yields a slot
        // named "A" instead of "S".
        slot.update (extra);
        return slot;
    }
};

// Checks only the length of 36, the four dashes and the '4' at position 14. Hex digits are not
// checked here; ProjectIds checks them for generated ids.
bool hasSharedIdForm (const std::string& id)
{
    return id.size() == 36 && id[8] == '-' && id[13] == '-' && id[14] == '4' && id[18] == '-' &&
           id[23] == '-';
}
} // namespace

TEST_F (ProjectRead, MissingFileAndNewerSchemaGiveTheirTexts)
{
    // The inner catch checks the text and rethrows, so EXPECT_THROW still checks the exception
    // type as well.
    EXPECT_THROW (
        {
            try
            {
                load (tmp.path() / "absent");
            }
            catch (const std::runtime_error& e)
            {
                EXPECT_EQ (std::string (e.what()),
                           "no project.json in " + (tmp.path() / "absent").string());
                throw;
            }
        },
        std::runtime_error);

    EXPECT_EQ (loadError (R"({"schema_version": 2})"),
               "project schema_version 2 is newer than supported (1)");
    // 4294967296 is 2^32 and 18446744073709551615 is 2^64-1. Both appear whole in the message, so
    // the version is neither cut to 32 bits nor wrapped before it is compared or printed.
    EXPECT_EQ (loadError (R"({"schema_version": 4294967296})"),
               "project schema_version 4294967296 is newer than supported (1)");
    EXPECT_EQ (loadError (R"({"schema_version": 18446744073709551615})"),
               "project schema_version 18446744073709551615 is newer than supported (1)");
}

// A project.json the musician may not read is not a missing one: the error says why. (The
// tests run as root, who may read any file: the load runs as the user nobody.)
TEST_F (ProjectRead, AProjectFileThatCannotBeReadSaysWhy)
{
    namespace fs = std::filesystem;
    // "{}" would load by itself, so only the permissions below make this load fail.
    writeFileBytes (tmp.path() / "project.json", "{}");
    fs::permissions (tmp.path() / "project.json", fs::perms::none);
    // Search permission for others on the folder lets the user nobody reach the file, so the
    // failure comes from reading it and not from reaching the folder.
    fs::permissions (tmp.path(), fs::perms::others_exec, fs::perm_options::add);
    const auto expected =
        "project.json in " + tmp.path().string() + " could not be read (permission denied)";
    // The lambda's result tells what the other user saw: 0 is the expected text, 1 is another
    // error text, 2 is a successful load. A negative result means the process could not switch
    // users.
    const int same = quor::testing::runAsNobody (
        [&]
        {
            try
            {
                load (tmp.path());
            }
            catch (const std::runtime_error& e)
            {
                return e.what() == expected ? 0 : 1;
            }
            return 2;
        });
    if (same < 0)
        GTEST_SKIP() << "not root: cannot load as another user";
    EXPECT_EQ (same, 0);
}

TEST_F (ProjectRead, SyntaxAndTypeErrorsAreTheJsonLibrarysOwn)
{
    // Syntax faults, comments included, are parse_error. Wrong value types such as a numeric name,
    // a string "3" as an index or a top-level array are type_error.
    EXPECT_THROW (loadText ("{ \"name\": "), json::parse_error);
    EXPECT_THROW (loadText ("{ // comment\n }"), json::parse_error);
    EXPECT_THROW (loadJson ({ { "name", 5 } }), json::type_error);
    EXPECT_THROW (loadJson (withTracks ({ { { "index", "3" } } })), json::type_error);
    EXPECT_THROW (loadText ("[1, 2]"), json::type_error);
}

// Damaged or hand-edited files: whatever is wrong with the text, the loader raises the JSON
// library's parse error (as for any other text that is not JSON) and nothing in the folder
// changes, so the load action reports it and no half-read set is saved over it.
TEST_F (ProjectRead, HostileTextIsAParseErrorAndChangesNothing)
{
    // 100,000 opening brackets, far past the 512-level limit named in the expected messages.
    const std::string deep (100000, '[');
    const struct
    {
        const char* name;
        std::string text;
        const char* message; // a part of what() that names the fault
    } cases[] = {
        { "100,000 nested arrays in an unknown key",
          R"({"schema_version": 1, "kept": )" + deep + std::string (100000, ']') + "}",
          "nesting deeper than 512 levels" },
        { "nested arrays left open", R"({"kept": )" + deep, "nesting deeper than 512 levels" },
        { "nested objects in a track",
          R"({"tracks": [{"index": 0, "voice": )" +
              []
              {
                  std::string t;
                  // 600 nested objects inside a track's voice go past the limit inside a known
                  // key, not only in kept unknown ones.
                  for (int i = 0; i < 600; ++i)
                      t += R"({"p": )";
                  return t + "0" + std::string (600, '}');
              }() +
              "}]}",
          "nesting deeper than 512 levels" },
        { "an overflowing selected track", R"({"selected_track": 1e400})",
          "number overflow parsing '1e400'" },
        { "an overflowing morph", R"({"snapshots": {"morph": -1e999}})",
          "number overflow parsing '-1e999'" },
        { "an overflowing parameter",
          R"({"tracks": [{"index": 0, "voice": {"parameters": {"3": 2e308}}}]})",
          "number overflow parsing '2e308'" },
        { "an overflowing schema version", R"({"schema_version": 1e400})",
          "number overflow parsing '1e400'" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case overwrites the same file, so the checks below also show that no earlier case
        // left anything behind.
        writeFileBytes (tmp.path() / "project.json", c.text);
        try
        {
            load (tmp.path());
            ADD_FAILURE() << "loaded";
        }
        catch (const json::parse_error& e)
        {
            EXPECT_NE (std::string (e.what()).find (c.message), std::string::npos) << e.what();
        }
        // The file's bytes are compared with what was written, so a failed load never rewrites or
        // normalizes the file.
        EXPECT_EQ (readFileBytes (tmp.path() / "project.json"), c.text);
        // Exactly one entry in the folder: the load creates no temporary, backup or sub-folder
        // entries.
        EXPECT_EQ (std::distance (std::filesystem::directory_iterator (tmp.path()), {}), 1);
    }
}

// An unknown key nested deeply but within the limit survives a load and save unchanged, and
// the saved text stays small.
TEST_F (ProjectRead, AnUnknownKeyNestedWithinTheLimitRoundTrips)
{
    // 500 arrays inside the top-level object make 501 levels, under the 512 limit.
    const int depth = 500;
    const auto kept = std::string (depth, '[') + std::string (depth, ']');
    const auto file = loadText (R"({"kept": )" + kept + "}");
    save (file, tmp.path());
    const auto saved = readFileBytes (tmp.path() / "project.json");
    // The text read is about 1,010 bytes. The bound shows that saving a deep kept value does not
    // grow anywhere near the square of its depth.
    EXPECT_LT (saved.size(), 2'000'000u);
    // Compact dump equals the original bracket text, so the nesting came back exactly.
    EXPECT_EQ (load (tmp.path()).unknownKeys.at ("kept").dump(), kept);
}

TEST_F (ProjectRead, AnUnversionedFileLoadsAndIsWrittenBackCurrent)
{
    // No schema_version and no project_id: the file still loads, and an id of the shared form is
    // generated.
    const auto file = loadJson ({ { "name", "Old" }, { "tracks", { { { "index", 1 } } } } });
    EXPECT_EQ (file.project.name, "Old");
    EXPECT_TRUE (hasSharedIdForm (file.project.projectId));

    save (file, tmp.path());
    const auto written = json::parse (readFileBytes (tmp.path() / "project.json"));
    // The save writes the current schema version and empty scenes and plock_lanes arrays, whatever
    // the old file lacked.
    EXPECT_EQ (written["schema_version"], 1);
    EXPECT_EQ (written["scenes"], json::array());
    EXPECT_EQ (written["plock_lanes"], json::array());
}

TEST_F (ProjectRead, DefaultsForAnEmptyObject)
{
    const auto file = loadText ("{}");
    EXPECT_EQ (file.project.name, "Untitled set");
    EXPECT_EQ (file.project.origin, "quor-rack");
    EXPECT_TRUE (hasSharedIdForm (file.project.projectId));
    EXPECT_EQ (file.project.rack, core::Rack());
    EXPECT_FALSE (file.snapshots.hasA || file.snapshots.hasB);

    // An empty project_id counts as absent and gets a fresh id. Any non-empty text, even one not
    // in id form, is kept as is.
    EXPECT_TRUE (hasSharedIdForm (loadJson ({ { "project_id", "" } }).project.projectId));
    EXPECT_EQ (loadJson ({ { "project_id", "keep" } }).project.projectId, "keep");
}

TEST_F (ProjectRead, UnknownKeysSurviveAndKnownListsAreDropped)
{
    TemporaryFolder out;
    const json document = { { "schema_version", 1 },
                            { "project_id", "p" },
                            { "custom", { { "deep", { 1, "two", nullptr } } } },
                            { "another", 3.5 },
                            { "scenes", { { { "name", "x" } } } },
                            { "plock_lanes", { 1, 2 } } };
    const auto file = loadJson (document);
    // Only "custom" and "another" are kept. schema_version, project_id, scenes and plock_lanes are
    // known keys.
    EXPECT_EQ (file.unknownKeys.size(), 2u);

    save (file, out.path());
    const auto written = json::parse (readFileBytes (out.path() / "project.json"));
    EXPECT_EQ (written["custom"], document["custom"]);
    EXPECT_EQ (written["another"], 3.5);
    // scenes and plock_lanes are read as known keys but written back empty, so their contents are
    // lost on a round trip.
    EXPECT_EQ (written["scenes"], json::array());
    EXPECT_EQ (written["plock_lanes"], json::array());
}

TEST_F (ProjectRead, TrackElementsAreReadIntoTheTrackTheyName)
{
    // Trace of the six elements. Index 16 is past the last track, and an element without an index
    // is skipped. 4294967296 (2^32) and -4294967295 would land on tracks 0 and 1 if cut to 32
    // bits, yet both tracks stay unnamed. 3.0 is read as index 3, and the second index-3 element
    // replaces the name, sets the voice and appends its effect after "A".
    const auto file = loadJson (withTracks ({
        { { "index", 16 }, { "name", "sixteen" } },
        { { "name", "no index" } },
        { { "index", 4294967296 }, { "name", "wraps to zero" } },
        { { "index", -4294967295 }, { "name", "wraps to one" } },
        { { "index", 3.0 }, { "name", "three" }, { "fx", { slotObject ({ { "name", "A" } }) } } },
        { { "index", 3 },
          { "name", "three again" },
          { "voice", slotObject ({ { "name", "V" } }) },
          { "fx", { slotObject ({ { "name", "B" } }) } } },
    }));
    const auto& rack = file.project.rack;
    EXPECT_EQ (rack.track (0).name, "");
    EXPECT_EQ (rack.track (1).name, "");
    EXPECT_EQ (rack.track (3).name, "three again");
    ASSERT_EQ (rack.track (3).fx.size(), 2u);
    EXPECT_EQ (rack.track (3).fx[0].name, "A");
    EXPECT_EQ (rack.track (3).fx[1].name, "B");
    // Kind comes from where the slot sits: fx entries become Fx and the voice becomes Voice,
    // whatever the slot object says.
    EXPECT_EQ (rack.track (3).fx[1].kind, core::SlotKind::Fx);
    ASSERT_TRUE (rack.track (3).voice.has_value());
    EXPECT_EQ (rack.track (3).voice->kind, core::SlotKind::Voice);
}

TEST_F (ProjectRead, SelectedSlotAndTrackAreAppliedOnlyWhenValid)
{
    // Two effect slots make fx_index 1 the last valid index, so 5 and 4294967297 (2^32+1, which
    // wraps to 1 in 32 bits) are both out of range.
    const json twoFx = { slotObject(), slotObject() };
    struct Case
    {
        json selectedSlot;
        core::SlotSelection expected;
    };
    // An invalid selection falls back to {Voice, 0}. A missing fx_index reads as 0, and "kind"
    // must match "Fx" exactly, so "fx" is not recognized.
    const Case cases[] = {
        { { { "kind", "Fx" }, { "fx_index", 1 } }, { core::SlotKind::Fx, 1 } },
        { { { "kind", "Fx" }, { "fx_index", 5 } }, { core::SlotKind::Voice, 0 } },
        { { { "kind", "Fx" }, { "fx_index", 4294967297 } }, { core::SlotKind::Voice, 0 } },
        { { { "kind", "Fx" } }, { core::SlotKind::Fx, 0 } },
        { { { "kind", "fx" }, { "fx_index", 1 } }, { core::SlotKind::Voice, 0 } },
        { json::object(), { core::SlotKind::Voice, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.selectedSlot.dump());
        const auto file = loadJson (withTracks ({ { { "index", 2 },
                                                    { "fx", twoFx },
                                                    { "selected_slot", c.selectedSlot },
                                                    { "selected_page", 3 } } }));
        EXPECT_EQ (file.project.rack.track (2).selection, c.expected);
        // selected_page is applied whether or not the selected slot was valid.
        EXPECT_EQ (file.project.rack.track (2).selectedPage, 3);
    }

    auto document = withTracks (json::array());
    // 15 is the last track. 16, -1 and 4294967311 (2^32+15, which would wrap to 15) all fall back
    // to track 0.
    for (const auto& [value, expected] :
         { std::pair<json, int>{ 15, 15 }, { 16, 0 }, { -1, 0 }, { 4294967311, 0 } })
    {
        document["selected_track"] = value;
        EXPECT_EQ (loadJson (document).project.rack.selectedTrack(), expected) << value;
    }
}

TEST_F (ProjectRead, SlotFieldsFollowTheirReadRules)
{
    // Returns a copy of track 0's voice. Every call here passes a voice, so the dereference has a
    // value.
    const auto readSlot = [this] (json extra)
    {
        return *loadJson (withTracks ({ { { "index", 0 }, { "voice", slotObject (extra) } } }))
                    .project.rack.track (0)
                    .voice;
    };

    // Pinned cases: 2, -3 and -4 are kept, while 3 and 4294967298 (2^32+2) read as -1.
    for (const auto& [base, expected] :
         { std::pair<json, int>{ 3, -1 }, { 2, 2 }, { -4, -4 }, { -3, -3 }, { 4294967298, -1 } })
        EXPECT_EQ (readSlot ({ { "input_channel_base", base } }).inputChannelBase, expected)
            << base;

    const auto slot = readSlot (
        { { "parameters", { { "ok", 0.5 }, { "huge", 1e300 }, { "small", -1e39 }, { "int", 1 } } },
          { "target_type", "VstFx" },
          { "state_ref", nullptr },
          { "preset_name", "P" },
          { "identity", { { "format", "vst3" }, { "path", "" }, { "unique_id", "a1" } } } });
    // 1e300 and -1e39 lie outside float's range and are dropped. The integer 1 is read as 1.0f.
    EXPECT_EQ (slot.parameters, (std::map<std::string, float>{ { "ok", 0.5f }, { "int", 1.0f } }));
    EXPECT_EQ (slot.targetType, core::TargetType::VstFx);
    // A null state_ref reads as empty text.
    EXPECT_EQ (slot.stateRef, "");
    EXPECT_EQ (slot.presetName, "P");
    EXPECT_EQ (slot.identityFormat, "vst3");
    EXPECT_EQ (slot.identityUniqueId, "a1");
    EXPECT_EQ (readSlot ({ { "identity", { { "path", "/p.vst3" } } } }).identityUniqueId, "");

    // target_type is matched case-sensitively, and an unrecognized name becomes Empty.
    EXPECT_EQ (readSlot ({ { "target_type", "vstfx" } }).targetType, core::TargetType::Empty);

    TemporaryFolder out;
    ProjectFile file;
    file.project.rack.track (0).voice = slot;
    save (file, out.path());
    const auto written = json::parse (readFileBytes (out.path() / "project.json"));
    // The slot's identity has an empty path, and it is written as null even though its format and
    // unique id are set.
    EXPECT_TRUE (written["tracks"][0]["voice"]["identity"].is_null());
}

// Whatever one slot's "unique_id" holds, the set loads: text is kept as the id, whole (a NUL
// inside included); any other value is set aside for that slot. A save writes every value back
// as it was read, and a second load reads the same slot; an empty text is no id and written as
// none, as Kavra always wrote it.
TEST_F (ProjectRead, AnyUniqueIdLoadsAndIsWrittenBackAsItWas)
{
    struct Case
    {
        const char* name;
        json value;
        std::string id;      // identityUniqueId read
        std::string nonText; // identityNonTextUniqueId read
    };
    // The length constructor keeps the NUL byte, so this string is 11 characters long.
    const std::string withNul ("a4a3cc96\0zz", 11);
    const std::string megabyte (1024 * 1024, 'f');
    const Case cases[] = {
        { "null", nullptr, "", "null" },
        { "a number", 2762165398u, "", "2762165398" },
        { "a fraction", 2.5, "", "2.5" },
        { "a boolean", true, "", "true" },
        { "an array", json::array ({ 1, "a" }), "", R"([1,"a"])" },
        { "an object", json{ { "id", 7 } }, "", R"({"id":7})" },
        { "empty", "", "", "" },
        { "NUL inside", withNul, withNul, "" },
        { "line feed inside", "a4a3cc96\nQuor Rack: forged", "a4a3cc96\nQuor Rack: forged", "" },
        { "1 MB", megabyte, megabyte, "" },
        { "as Kavra writes it", "a4a3cc96", "a4a3cc96", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Only track 0 carries the odd value. Track 1 shows that one slot's odd id does not stop
        // other slots from loading.
        const json odd = { { "format", "vst3" }, { "path", "/p.vst3" }, { "unique_id", c.value } };
        const json fine = { { "format", "vst3" }, { "path", "/q.vst3" } };
        const auto loaded = loadJson (withTracks (
            { { { "index", 0 }, { "voice", slotObject ({ { "identity", odd } }) } },
              { { "index", 1 }, { "voice", slotObject ({ { "identity", fine } }) } } }));
        const auto& rack = loaded.project.rack;
        ASSERT_TRUE (rack.track (0).voice && rack.track (1).voice);
        const auto& slot = *rack.track (0).voice;
        EXPECT_EQ (slot.identityPath, "/p.vst3");
        EXPECT_EQ (slot.identityUniqueId, c.id);
        EXPECT_EQ (slot.identityNonTextUniqueId, c.nonText);
        EXPECT_EQ (rack.track (1).voice->identityPath, "/q.vst3");

        TemporaryFolder out;
        save (loaded, out.path());
        const auto written = json::parse (readFileBytes (out.path() / "project.json"));
        const auto& identity = written["tracks"][0]["voice"]["identity"];
        // An empty text id is written without a unique_id key. Every other value is written back
        // equal to what was read.
        if (c.value == "")
        {
            EXPECT_FALSE (identity.contains ("unique_id"));
        }
        else
        {
            EXPECT_EQ (identity["unique_id"], c.value);
        }
        // A second load of the saved folder gives the same rack, odd values included.
        EXPECT_EQ (load (out.path()).project.rack, rack);
    }

    // Written indented, a value nested hundreds of levels deep would grow with the square of its
    // depth and the set could not be saved: past eight levels it is refused as a wrong type.
    const auto nested = [] (int depth)
    {
        // Wraps 7 in depth arrays, so nested(2) dumps as [[7]].
        json value = 7;
        for (int i = 0; i < depth; ++i)
            value = json::array ({ value });
        return value;
    };
    const auto readId = [&] (const json& value)
    {
        const json identity = { { "path", "/p.vst3" }, { "unique_id", value } };
        return loadJson (
                   withTracks ({ { { "index", 0 },
                                   { "voice", slotObject ({ { "identity", identity } }) } } }))
            .project.rack.track (0)
            .voice->identityNonTextUniqueId;
    };
    // Eight levels are accepted and kept as their compact dump. Nine throw type_error while the
    // set is loading.
    EXPECT_EQ (readId (nested (8)), nested (8).dump());
    EXPECT_THROW (readId (nested (9)), json::type_error);
}

TEST_F (ProjectRead, SnapshotEntriesThatCannotApplyAreDropped)
{
    // Trace: p0 is kept whole. The entry without an id, track 16, track 4294967296 (2^32) and a
    // value of 1e300 are dropped. p4 is kept with defaults: "FX" is not the recognized "fx", so
    // its slot is Voice with index 3, its track is 0, its value 0 and discrete is false.
    json document = withTracks (json::array());
    document["snapshots"] = {
        { "a",
          { { "params",
              { { { "id", "p0" },
                  { "track", 2 },
                  { "slot", "fx" },
                  { "fx_index", 1 },
                  { "value", 0.25 },
                  { "discrete", true } },
                { { "track", 2 }, { "value", 0.5 } },        // no id
                { { "id", "p1" }, { "track", 16 } },         // no such track
                { { "id", "p2" }, { "track", 4294967296 } }, // would wrap to 0
                { { "id", "p3" }, { "track", 1 }, { "value", 1e300 } },
                { { "id", "p4" }, { "slot", "FX" }, { "fx_index", 3 } } } } } },
        { "b", { { "params", "not an array" } } },
        { "morph", 1.5 }
    };
    const auto s = loadJson (document).snapshots;
    EXPECT_TRUE (s.hasA);
    // A params value that is not an array leaves side B absent.
    EXPECT_FALSE (s.hasB);
    EXPECT_EQ (s.morph, 1.5f); // clamping happens when the pair is restored
    ASSERT_EQ (s.a.size(), 2u);
    EXPECT_EQ (s.a[0], (core::SnapshotEntry{ 2, { core::SlotKind::Fx, 1 }, "p0", 0.25f, true }));
    EXPECT_EQ (s.a[1], (core::SnapshotEntry{ 0, { core::SlotKind::Voice, 3 }, "p4", 0.0f, false }));

    document["snapshots"]["morph"] = 1e300;
    // A morph outside float's range reads as 0.
    EXPECT_EQ (loadJson (document).snapshots.morph, 0.0f);
}

namespace
{
// A project.json that is not a regular file of the set folder: the loader says there is none
// and opens nothing through it (a FIFO would block the load, a link would read another file).
TEST_F (ProjectRead, AProjectFileThatIsNotARegularFileIsNoProjectFile)
{
    namespace fs = std::filesystem;
    // elsewhere holds a valid project.json, so a load that followed the link would wrongly succeed
    // with the name "Outside".
    const auto set = tmp.path() / "Set.quorrack";
    const auto elsewhere = tmp.path() / "elsewhere";
    writeFileBytes (elsewhere / "project.json", R"({"name": "Outside"})");
    const struct
    {
        const char* name;
        // Returns 0 on success or a nonzero result with errno set. The filesystem calls throw on
        // failure, so their lambdas return 0 by a comma expression.
        std::function<int (const fs::path& at)> place;
    } cases[] = {
        { "a link to a set file outside",
          [&] (auto& at) { return fs::create_symlink (elsewhere / "project.json", at), 0; } },
        { "a link loop", [] (auto& at) { return fs::create_symlink (at, at), 0; } },
        { "a FIFO", [] (auto& at) { return ::mkfifo (at.c_str(), 0600); } },
        { "a device node",
          [] (auto& at) { return ::mknod (at.c_str(), S_IFCHR | 0600, makedev (1, 3)); } },
        { "a folder", [] (auto& at) { return fs::create_directory (at), 0; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from an empty set folder, so the previous case's link, FIFO, node or
        // folder is gone.
        fs::remove_all (set);
        fs::create_directories (set);
        if (c.place (set / "project.json") != 0)
        {
            // Making a device node takes a privilege that some containers withhold.
            if (errno != EPERM)
                ADD_FAILURE() << "could not place it: " << std::strerror (errno);
            continue;
        }
        try
        {
            load (set);
            ADD_FAILURE() << "loaded";
        }
        catch (const std::runtime_error& e)
        {
            // The text is the same as for a missing file, so callers cannot tell these apart.
            EXPECT_EQ (std::string (e.what()), "no project.json in " + set.string());
        }
    }
}

// A set folder reached through a link is the musician's choice and loads.
TEST_F (ProjectRead, ASetFolderReachedThroughALinkLoads)
{
    writeFileBytes (tmp.path() / "real.quorrack" / "project.json", R"({"name": "Linked"})");
    std::filesystem::create_directory_symlink (tmp.path() / "real.quorrack",
                                               tmp.path() / "link.quorrack");
    // Only project.json itself must be a regular file; the set folder may be reached through a
    // symlink.
    EXPECT_EQ (load (tmp.path() / "link.quorrack").project.name, "Linked");
}

TEST_F (ProjectRead, AProjectFileOverTheLimitIsRefusedBeforeParsing)
{
    // Not JSON at all: a parse would fail with the library's error, the limit comes first.
    const auto tooLarge = std::string (kMaxProjectFileBytes + 1, '[');
    // One byte over the limit is refused by size alone. The text is only '[' characters, which
    // would otherwise give a parse error.
    EXPECT_EQ (loadError (tooLarge),
               "project.json in " + tmp.path().string() + " is larger than 4 MB");

    // Cut to two bytes under the limit, then the closing quote and brace make the text exactly
    // kMaxProjectFileBytes long, and it still loads.
    auto atLimit = R"({"name": "Big", "pad": ")" + std::string (kMaxProjectFileBytes, ' ');
    atLimit.resize (kMaxProjectFileBytes - 2);
    EXPECT_EQ (loadText (atLimit + "\"}").project.name, "Big");
}

// Deep nesting in kept values saves within a few times the size read, whatever its shape.
TEST_F (ProjectRead, KeptValuesSaveNoLargerThanAFewTimesTheFileRead)
{
    const auto nested = [] (int depth, const std::string& core)
    { return std::string (depth, '[') + core + std::string (depth, ']'); };
    // Each element is 1,001 bytes plus a comma, so the loop stops after about 399 arrays nested
    // 500 deep.
    std::string manyDeep = "[";
    while (manyDeep.size() < 399'000)
        manyDeep += nested (500, "1") + ",";
    // Turns the trailing comma into the closing bracket of the outer array.
    manyDeep.back() = ']';
    std::string wideAtDepth = "[";
    // 50,000 ones make an array of about 100,000 bytes. nested(499) around it puts the ones 500
    // levels deep.
    for (int i = 0; i < 50'000; ++i)
        wideAtDepth += "1,";
    wideAtDepth.back() = ']';

    const struct
    {
        const char* name;
        std::string value;
    } cases[] = {
        { "many values nested 500 deep", manyDeep },
        { "a wide array 500 deep", nested (499, wideAtDepth) },
        { "deep objects",
          []
          {
              std::string t;
              for (int i = 0; i < 500; ++i)
                  t += R"({"k":)";
              // 500 nested objects, each with a single key "k", end in the value 0.
              return t + "0" + std::string (500, '}');
          }() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto text = R"({"schema_version": 1, "kept": )" + c.value + "}";
        save (loadText (text), tmp.path());
        const auto saved = readFileBytes (tmp.path() / "project.json");
        // The bound is three times the text read plus 20,000 bytes. For a 400,000-byte read that
        // allows about 1.22 MB.
        EXPECT_LT (saved.size(), 3 * text.size() + 20'000) << "read " << text.size();
        // The kept value comes back equal to a fresh parse of the same text, whatever its shape.
        EXPECT_EQ (load (tmp.path()).unknownKeys.at ("kept"), json::parse (c.value));
    }
}
} // namespace
