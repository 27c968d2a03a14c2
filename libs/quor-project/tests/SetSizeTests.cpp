// Every set Kavra can hold saves under the load limit and loads again: the chain limit applies
// when a set is read (the effects past it are kept as read and saved again), and a save that
// would pass the limit is refused.

#include "quor/project/ProjectFile.h"
#include "quor/testing/FileBytes.h"
#include "quor/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace quor;
using namespace quor::project;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace
{
constexpr auto kChain = core::Track::kMaxEffects;

// A track element holding `effects` empty effect objects: three bytes each, as a hostile or
// hand-made file writes them.
std::string trackWithEmptyEffects (int index, std::size_t effects)
{
    std::string fx;
    for (std::size_t i = 0; i < effects; ++i)
        fx += i == 0 ? "{}" : ",{}";
    return R"({"index": )" + std::to_string (index) + R"(, "fx": [)" + fx + "]}";
}

// A slot with every text at its longest: names at the file-name limit, the plug-in's path at
// 2,048 bytes, eight parameters with long ids and values that need all seventeen digits.
core::Slot longestSlot (core::SlotKind kind)
{
    const std::string name (255, 'n');
    core::Slot slot;
    slot.kind = kind;
    slot.name = name;
    slot.targetType =
        kind == core::SlotKind::Voice ? core::TargetType::AudioInput : core::TargetType::VstFx;
    slot.identityFormat = "vst3";
    slot.identityPath = "/" + std::string (2047, 'p');
    slot.inputDevice = kind == core::SlotKind::Voice ? name : std::string();
    slot.inputChannelBase = 62;
    slot.presetName = name;
    slot.stateRef = name;
    slot.templateRef = name;
    for (int p = 0; p < 8; ++p)
        slot.parameters["p" + std::to_string (2'000'000'000 + p)] = 1.0f / 3.0f;
    return slot;
}

// The largest set Kavra can hold, as far as anything bounds it: sixteen tracks, each with a
// voice and a full chain; every slot with the eight parameters the host describes; both
// snapshots holding every one of those parameters; the set's and tracks' names at the
// file-name limit. The set format itself bounds no text: a name longer than these, or one
// full of characters that JSON escapes, makes a larger file, and such a save is refused (see
// below) rather than written.
ProjectFile largestSet()
{
    ProjectFile file;
    file.project.name = std::string (255, 's');
    file.project.projectId = generateProjectId();
    file.project.pairedProjectId = generateProjectId();
    std::vector<core::SnapshotEntry> entries;
    for (auto& track : file.project.rack.tracks())
    {
        track.name = std::string (255, 't');
        track.voice = longestSlot (core::SlotKind::Voice);
        track.fx.assign (kChain, longestSlot (core::SlotKind::Fx));
        track.selection = { core::SlotKind::Fx, static_cast<std::int32_t> (kChain - 1) };
        track.selectedPage = 1'000'000'000;
        for (std::size_t j = 0; j <= kChain; ++j)
            for (const auto& [id, value] : track.voice->parameters)
            {
                const auto kind = j == 0 ? core::SlotKind::Voice : core::SlotKind::Fx;
                const auto fxIndex = static_cast<std::int32_t> (j == 0 ? 0 : j - 1);
                entries.push_back ({ track.index, { kind, fxIndex }, id, value, false });
            }
    }
    file.snapshots = { true, true, entries, entries, 1.0f / 3.0f };
    return file;
}

// The effects of a track element's "fx" array in a saved file, as parsed.
std::vector<nlohmann::json> effectsIn (const fs::path& set, int index)
{
    std::vector<nlohmann::json> effects;
    const auto document = nlohmann::json::parse (readFileBytes (set / "project.json"));
    for (const auto& track : document.at ("tracks"))
        if (track.at ("index") == index)
            for (const auto& effect : track.at ("fx"))
                effects.push_back (effect);
    return effects;
}

TEST (SetSize, EffectsPastTheChainLimitAreKeptAsReadThroughSaves)
{
    TemporaryFolder tmp;
    const auto set = tmp.path() / "Long.quorrack";
    // 15,000 empty effects on track 3, and 40 on track 9 in two elements, those past the limit
    // with members of every kind (one a member Kavra does not know, one not even an object).
    std::string late;
    for (int i = 0; i < 20; ++i)
        late +=
            (i == 0 ? "" : ",") +
            (i == 15
                 ? std::string ("\"not an effect\"")
                 : R"({"name": "late )" + std::to_string (i) +
                       R"(", "bypassed": true, "identity": {"format": "vst3", "path": "/x.vst3"},)"
                       R"( "parameters": {"p0": 0.699999988079071, "p1": 1e-7}, "preset_name": "P",)"
                       R"( "state_ref": "fx-late-)" +
                       std::to_string (i) + R"(.vststate", "future": [1, {"deep": [2]}]})");
    writeFileBytes (set / "project.json", R"({"schema_version": 1, "tracks": [)" +
                                              trackWithEmptyEffects (3, 15'000) + "," +
                                              trackWithEmptyEffects (9, 20) +
                                              R"(,{"index": 9, "fx": [)" + late + "]}]}");
    const auto original = effectsIn (set, 9);

    const auto loaded = load (set);
    EXPECT_EQ (loaded.project.rack.track (3).fx.size(), kChain);
    EXPECT_EQ (loaded.project.rack.track (9).fx.size(), kChain);
    ASSERT_EQ (loaded.keptEffects.size(), 2u);
    EXPECT_EQ (loaded.keptEffects.at (3).size(), 15'000 - kChain);
    EXPECT_EQ (loaded.keptEffects.at (9),
               std::vector<nlohmann::json> (original.begin() + kChain, original.end()));
    std::vector<std::string> refs;
    for (const int i : { 12, 13, 14, 16, 17, 18, 19 })
        refs.push_back ("fx-late-" + std::to_string (i) + ".vststate");
    EXPECT_EQ (keptStateRefs (loaded), refs);

    // Saved, loaded and saved again: every effect past the limit is in the file as it was read.
    const auto resaved = tmp.path() / "Again.quorrack";
    save (loaded, resaved);
    EXPECT_LT (fs::file_size (resaved / "project.json"), kMaxProjectFileBytes);
    const auto again = load (resaved);
    EXPECT_EQ (again.project.rack, loaded.project.rack);
    EXPECT_EQ (again.keptEffects, loaded.keptEffects);
    save (again, resaved);
    const auto written = effectsIn (resaved, 9);
    ASSERT_EQ (written.size(), original.size());
    EXPECT_TRUE (std::equal (original.begin() + kChain, original.end(), written.begin() + kChain));
    EXPECT_EQ (effectsIn (resaved, 3).size(), 15'000u);
}

// An effect removed from a full chain leaves the kept effects where they are, past the chain:
// they stay in the set, and the next load loads the first of them.
TEST (SetSize, AShorterChainKeepsItsKeptEffectsAfterIt)
{
    TemporaryFolder tmp;
    const auto set = tmp.path() / "Long.quorrack";
    writeFileBytes (set / "project.json", R"({"schema_version": 1, "tracks": [)" +
                                              trackWithEmptyEffects (5, kChain + 3) + "]}");
    auto loaded = load (set);
    loaded.keptEffects.at (5)[0] = nlohmann::json{ { "name", "first kept" } };
    loaded.project.rack.track (5).fx.pop_back();
    save (loaded, set);

    const auto again = load (set);
    EXPECT_EQ (again.project.rack.track (5).fx.size(), kChain);
    EXPECT_EQ (again.project.rack.track (5).fx.back().name, "first kept");
    EXPECT_EQ (again.keptEffects.at (5).size(), 2u);
}

// Chain elements that are no readable effect, as a hand edit or damage leaves them: the kinds
// that would make the JSON library's type error end the load if they were read as effects.
struct UnreadableEffect
{
    const char* name;
    nlohmann::json value;
    const char* stateRef; // the "state_ref" text it holds, or null
};

std::vector<UnreadableEffect> unreadableEffects()
{
    nlohmann::json deep = "id";
    for (int i = 0; i < 9; ++i)
        deep = nlohmann::json::array ({ deep });
    return {
        { "a number", 5, nullptr },
        { "text", "an effect", nullptr },
        { "null", nullptr, nullptr },
        { "an array", nlohmann::json::array ({ 1, { { "name", "x" } } }), nullptr },
        { "a name that is a number",
          { { "name", 5 }, { "state_ref", "fx-named.vststate" }, { "bypassed", true } },
          "fx-named.vststate" },
        { "a unique_id nested nine deep",
          { { "name", "Deep" },
            { "identity", { { "format", "vst3" }, { "path", "/d.vst3" }, { "unique_id", deep } } },
            { "state_ref", "fx-deep.vststate" } },
          "fx-deep.vststate" },
    };
}

// A track 4 (index 3) whose chain holds 34 effects named "e0" to "e33", the one at `position`
// replaced by `odd`.
std::string chainWith (const nlohmann::json& odd, std::size_t position)
{
    auto fx = nlohmann::json::array();
    for (std::size_t i = 0; i < kChain + 2; ++i)
        fx.push_back (i == position ? odd : nlohmann::json{ { "name", "e" + std::to_string (i) } });
    return nlohmann::json{
        { "schema_version", 1 },
        { "tracks", { { { "index", 3 }, { "fx", fx } } } }
    }.dump();
}

std::vector<std::string> chainNames (const ProjectFile& file, int index)
{
    std::vector<std::string> names;
    for (const auto& slot : file.project.rack.track (index).fx)
        names.push_back (slot.name);
    return names;
}

// Wherever an element that is no readable effect stands in the chain, the set loads: the
// element takes its place in the limit and is kept as read, never loaded; the readable ones
// load. Saved, it follows the chain, and the set loads again the same, however often.
TEST (SetSize, AnElementThatIsNoEffectIsKeptWhereverItStands)
{
    for (const auto& odd : unreadableEffects())
        for (const std::size_t position : { std::size_t{ 0 }, std::size_t{ 15 }, kChain - 1 })
        {
            SCOPED_TRACE (std::string (odd.name) + " at " + std::to_string (position));
            TemporaryFolder tmp;
            writeFileBytes (tmp.path() / "project.json", chainWith (odd.value, position));

            const auto loaded = load (tmp.path());
            std::vector<std::string> names;
            for (std::size_t i = 0; i < kChain; ++i)
                if (i != position)
                    names.push_back ("e" + std::to_string (i));
            EXPECT_EQ (chainNames (loaded, 3), names);
            const std::vector<nlohmann::json> kept{ odd.value,
                                                    { { "name", "e32" } },
                                                    { { "name", "e33" } } };
            EXPECT_EQ (loaded.keptEffects.at (3), kept);
            EXPECT_EQ (loaded.unreadableEffects.at (3), std::vector<std::size_t>{ position });
            EXPECT_EQ (keptStateRefs (loaded), odd.stateRef
                                                   ? std::vector<std::string>{ odd.stateRef }
                                                   : std::vector<std::string>{});

            save (loaded, tmp.path());
            const auto written = effectsIn (tmp.path(), 3);
            ASSERT_EQ (written.size(), kChain + 2);
            EXPECT_EQ (written[kChain - 1], odd.value);
            const auto again = load (tmp.path());
            EXPECT_EQ (chainNames (again, 3), names);
            EXPECT_EQ (again.keptEffects, loaded.keptEffects);
            EXPECT_EQ (again.unreadableEffects.at (3), std::vector<std::size_t>{ kChain - 1 });
            const auto text = readFileBytes (tmp.path() / "project.json");
            save (again, tmp.path());
            EXPECT_EQ (readFileBytes (tmp.path() / "project.json"), text);
        }
}

// An effect removed from a full chain brings the first kept element into the limit at the next
// load: when it is no readable effect, the set still loads, and the element stays as read.
TEST (SetSize, AnEditThatBringsAnElementThatIsNoEffectIntoTheChainKeepsTheSetLoadable)
{
    for (const auto& odd : unreadableEffects())
    {
        SCOPED_TRACE (odd.name);
        TemporaryFolder tmp;
        writeFileBytes (tmp.path() / "project.json", chainWith (odd.value, kChain));
        auto loaded = load (tmp.path());
        EXPECT_EQ (loaded.project.rack.track (3).fx.size(), kChain);
        EXPECT_TRUE (loaded.unreadableEffects.empty());

        loaded.project.rack.track (3).fx.erase (loaded.project.rack.track (3).fx.begin());
        save (loaded, tmp.path());
        const auto again = load (tmp.path());
        EXPECT_EQ (again.project.rack.track (3).fx.size(), kChain - 1);
        EXPECT_EQ (again.project.rack.track (3).fx.front().name, "e1");
        EXPECT_EQ (again.keptEffects.at (3), loaded.keptEffects.at (3));
        EXPECT_EQ (again.keptEffects.at (3).front(), odd.value);
        EXPECT_EQ (again.unreadableEffects.at (3), std::vector<std::size_t>{ kChain - 1 });
    }
}

TEST (SetSize, TheLargestSetSavesUnderTheLoadLimitAndLoadsBackEqual)
{
    TemporaryFolder tmp;
    const auto file = largestSet();
    save (file, tmp.path());
    const auto size = fs::file_size (tmp.path() / "project.json");
    RecordProperty ("project_json_bytes", std::to_string (size));
    EXPECT_LT (size, kMaxProjectFileBytes);

    const auto loaded = load (tmp.path());
    EXPECT_EQ (loaded.project.rack, file.project.rack);
    EXPECT_EQ (loaded.snapshots, file.snapshots);
    EXPECT_TRUE (loaded.keptEffects.empty());
    EXPECT_TRUE (loaded.unreadableEffects.empty());
}

TEST (SetSize, ASaveThatCouldNotBeLoadedAgainIsRefusedAndTheOldFileStays)
{
    TemporaryFolder tmp;
    auto file = largestSet();
    save (file, tmp.path());
    const auto before = readFileBytes (tmp.path() / "project.json");

    // Kept values are written back as read: enough of them pass the limit.
    file.unknownKeys["kept"] = std::string (kMaxProjectFileBytes, 'k');
    try
    {
        save (file, tmp.path());
        ADD_FAILURE() << "saved";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ (std::string (e.what()).rfind ("cannot write project.json in " +
                                                     tmp.path().string() +
                                                     ": the set would be larger than 4 MB",
                                                 0),
                   0u)
            << e.what();
    }
    EXPECT_EQ (readFileBytes (tmp.path() / "project.json"), before);
    EXPECT_EQ (namesIn (tmp.path()), (std::vector<std::string>{ "plugin-states", "project.json",
                                                                "templates", "thumbnails" }));
}
} // namespace
