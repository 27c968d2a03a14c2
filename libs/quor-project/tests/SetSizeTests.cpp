// Every set Kavra can hold saves under the load limit and loads again: the chain limit applies
// when a set is read, and a save that would pass the limit is refused.

#include "quor/project/ProjectFile.h"
#include "quor/testing/FileBytes.h"
#include "quor/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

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

TEST (SetSize, AChainLongerThanTheLimitLoadsItsFirstEffectsAndSavesSmall)
{
    TemporaryFolder tmp;
    const auto set = tmp.path() / "Long.quorrack";
    // 15,000 empty effects on track 3 and 40 on track 9, the latter in two elements.
    writeFileBytes (set / "project.json", R"({"schema_version": 1, "tracks": [)" +
                                              trackWithEmptyEffects (3, 15'000) + "," +
                                              trackWithEmptyEffects (9, 20) + "," +
                                              trackWithEmptyEffects (9, 20) + "]}");

    const auto loaded = load (set);
    EXPECT_EQ (loaded.project.rack.track (3).fx.size(), kChain);
    EXPECT_EQ (loaded.project.rack.track (9).fx.size(), kChain);
    EXPECT_EQ (loaded.droppedEffects,
               (std::map<int, std::size_t>{ { 3, 15'000 - kChain }, { 9, 40 - kChain } }));

    const auto resaved = tmp.path() / "Again.quorrack";
    save (loaded, resaved);
    EXPECT_LT (fs::file_size (resaved / "project.json"), kMaxProjectFileBytes);
    const auto again = load (resaved);
    EXPECT_EQ (again.project.rack, loaded.project.rack);
    EXPECT_TRUE (again.droppedEffects.empty());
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
    EXPECT_TRUE (loaded.droppedEffects.empty());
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
        EXPECT_EQ (std::string (e.what()).rfind ("the set would be larger than 4 MB", 0), 0u)
            << e.what();
    }
    EXPECT_EQ (readFileBytes (tmp.path() / "project.json"), before);
    EXPECT_EQ (namesIn (tmp.path()), (std::vector<std::string>{ "plugin-states", "project.json",
                                                                "templates", "thumbnails" }));
}
} // namespace
