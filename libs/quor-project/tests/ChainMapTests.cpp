// Snapshot entries and the selection name effects by their index in the file's chain. Elements
// set aside while reading (no readable effect, or past the chain limit) are not in the rack's
// chain, and a save writes them after it: through both, every entry and the selection must go
// on naming the element they named.

#include "quor/core/Snapshots.h"
#include "quor/project/ProjectFile.h"
#include "quor/testing/FileBytes.h"
#include "quor/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

using namespace quor;
using namespace quor::project;
using namespace quor::testing;
using nlohmann::json;

namespace
{
constexpr int kTrack = 2;
constexpr auto kChain = static_cast<int> (core::Track::kMaxEffects);

const json kNoEffect = { { "bypassed", "yes" } }; // an object with a member of the wrong type
const json kNumber = 5;                           // not an object at all

// What tells the elements of a chain apart: an object's name text, else the element's text.
std::string labelOf (const json& element)
{
    if (const auto it = element.is_object() ? element.find ("name") : element.end();
        it != element.end() && it->is_string())
        return it->get<std::string>();
    return element.dump();
}

json effect (const std::string& name)
{
    return { { "name", name } };
}

// Effects named "e<from>" .. "e<to - 1>".
std::vector<json> numbered (int from, int to)
{
    std::vector<json> effects;
    for (int i = from; i < to; ++i)
        effects.push_back (effect ("e" + std::to_string (i)));
    return effects;
}

std::vector<json> operator+ (std::vector<json> head, const std::vector<json>& tail)
{
    head.insert (head.end(), tail.begin(), tail.end());
    return head;
}

struct ChainCase
{
    const char* name;
    std::vector<json> chain; // the file's chain of track kTrack
    std::vector<int> a;      // the chain indices that snapshot A's entries name
    std::vector<int> b;
    int selected;                  // the chain index that the selection names
    std::string selectedAfterLoad; // the label of the slot selected once loaded ("Voice")
};

void PrintTo (const ChainCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<ChainCase> chainCases()
{
    const auto full = numbered (0, kChain);
    return {
        { "no effect before them",
          { kNoEffect, effect ("Reverb"), effect ("Delay"), effect ("Chorus") },
          { 2, 3 },
          { 0, 1 },
          2,
          "Delay" },
        { "no effect between them",
          { effect ("Reverb"), kNoEffect, effect ("Delay"), effect ("Chorus") },
          { 2, 3 },
          { 1, 0 },
          2,
          "Delay" },
        { "no effect after them",
          { effect ("Reverb"), effect ("Delay"), effect ("Chorus"), kNoEffect },
          { 1, 2 },
          { 3, 0 },
          1,
          "Delay" },
        { "two elements set aside",
          { kNumber, effect ("Reverb"), kNoEffect, effect ("Delay") },
          { 0, 2, 3 },
          { 1 },
          3,
          "Delay" },
        // A selected element that is set aside hands the selection on as removing it would.
        { "selected, followed by an effect",
          { effect ("Reverb"), kNoEffect, effect ("Delay"), effect ("Chorus") },
          { 1 },
          {},
          1,
          "Delay" },
        { "selected, last",
          { effect ("Reverb"), effect ("Delay"), kNoEffect },
          { 2, 0 },
          {},
          2,
          "Delay" },
        { "selected, alone", { kNoEffect }, { 0 }, { 0 }, 0, "Voice" },
        { "past the chain limit",
          full + std::vector<json>{ effect ("Flanger"), effect ("Phaser") },
          { kChain - 1, kChain },
          { kChain + 1, 0 },
          kChain,
          "e31" },
        { "within and past the chain limit",
          std::vector<json>{ effect ("Reverb"), kNoEffect } + numbered (2, kChain) +
              std::vector<json>{ effect ("Flanger") },
          { 1, kChain - 1, kChain },
          { 2, 0 },
          kChain - 1,
          "e31" },
    };
}

// An entry of track kTrack whose id is the label of the element it names, so that wherever the
// entry is moved it still says what it must name. A voice entry rides along on each side.
json entryFor (const json& element, int index)
{
    return { { "id", labelOf (element) }, { "track", kTrack }, { "slot", "fx" },
             { "fx_index", index },       { "value", 0.25 },   { "discrete", false } };
}

json sideOf (const ChainCase& c, const std::vector<int>& indices)
{
    json params = json::array ({ { { "id", "Voice" }, { "track", kTrack }, { "value", 0.5 } } });
    for (const int i : indices)
        params.push_back (entryFor (c.chain[static_cast<std::size_t> (i)], i));
    return { { "params", params } };
}

std::string documentOf (const ChainCase& c)
{
    return json{
        { "schema_version", 1 },
        { "tracks",
          { { { "index", kTrack },
              { "voice", effect ("Voice") },
              { "fx", c.chain },
              { "selected_slot", { { "kind", "Fx" }, { "fx_index", c.selected } } },
              { "selected_page", 4 } } } },
        { "snapshots", { { "a", sideOf (c, c.a) }, { "b", sideOf (c, c.b) } } }
    }.dump();
}

std::string labelOfSlot (const core::Track& track, const core::SlotSelection& slot)
{
    const auto* found = track.slotAt (slot);
    return found == nullptr ? "nothing" : found->name;
}

// Every entry of one loaded side drives the slot it named, or is kept with the element it
// named; none is lost.
void expectLoadedSideNamesItsElements (const ProjectFile& file,
                                       const std::vector<core::SnapshotEntry>& entries,
                                       const std::vector<KeptSnapshotEntry>& kept,
                                       std::size_t expectedCount)
{
    const auto& track = file.project.rack.track (kTrack);
    for (const auto& e : entries)
        EXPECT_EQ (labelOfSlot (track, e.slot), e.paramId) << "fx " << e.slot.fxIndex;
    const auto& aside =
        file.keptEffects.count (kTrack) != 0 ? file.keptEffects.at (kTrack) : std::vector<json>{};
    for (const auto& k : kept)
    {
        EXPECT_EQ (k.track, kTrack);
        ASSERT_LT (k.keptIndex, aside.size());
        EXPECT_EQ (labelOf (aside[k.keptIndex]), k.entry.at ("id").get<std::string>());
    }
    EXPECT_EQ (entries.size() + kept.size(), expectedCount);
}

void expectLoadedNamesAsTheFileDid (const ProjectFile& file, const ChainCase& c)
{
    {
        SCOPED_TRACE ("snapshot A");
        expectLoadedSideNamesItsElements (file, file.snapshots.a, file.keptSnapshotEntries.a,
                                          c.a.size() + 1);
    }
    {
        SCOPED_TRACE ("snapshot B");
        expectLoadedSideNamesItsElements (file, file.snapshots.b, file.keptSnapshotEntries.b,
                                          c.b.size() + 1);
    }
    // The page counted the selected plug-in's parameters: it stays only with that plug-in.
    const auto& track = file.project.rack.track (kTrack);
    EXPECT_EQ (labelOfSlot (track, track.selection), c.selectedAfterLoad);
    const bool same =
        labelOf (c.chain[static_cast<std::size_t> (c.selected)]) == c.selectedAfterLoad;
    EXPECT_EQ (track.selectedPage, same ? 4 : 0);
}

// In a saved project.json, every entry's index names the element its id names.
void expectSavedEntriesNameTheirElements (const std::string& text, const ChainCase& c)
{
    const auto document = json::parse (text);
    const auto& track = document.at ("tracks").at (kTrack);
    const auto& chain = track.at ("fx");
    for (const char* side : { "a", "b" })
    {
        SCOPED_TRACE (std::string ("saved snapshot ") + side);
        const auto& params = document.at ("snapshots").at (side).at ("params");
        EXPECT_EQ (params.size(), (side[0] == 'a' ? c.a.size() : c.b.size()) + 1);
        for (const auto& entry : params)
        {
            if (entry.value ("slot", "voice") != "fx")
                continue;
            const auto index = entry.at ("fx_index").get<std::size_t>();
            ASSERT_LT (index, chain.size());
            EXPECT_EQ (labelOf (chain[index]), entry.at ("id").get<std::string>());
        }
    }
    const auto& selected = track.at ("selected_slot");
    const auto label = selected.at ("kind") == "Fx"
                           ? labelOf (chain.at (selected.at ("fx_index").get<std::size_t>()))
                           : std::string ("Voice");
    EXPECT_EQ (label, c.selectedAfterLoad);
}

class ChainMap : public ::testing::TestWithParam<ChainCase>
{
protected:
    TemporaryFolder tmp;
};

// The issue's set and its kin: loaded, each entry drives the effect it named and the selection
// names the same effect; saved the way the application saves (the controller's sides written
// over the record's), the file still names every element, and it loads and saves again the same.
TEST_P (ChainMap, EntriesAndSelectionNameTheSameElementThroughLoadAndSave)
{
    const auto& c = GetParam();
    writeFileBytes (tmp.path() / "project.json", documentOf (c));
    auto loaded = load (tmp.path());
    {
        SCOPED_TRACE ("first load");
        expectLoadedNamesAsTheFileDid (loaded, c);
    }

    core::SnapshotPair pair;
    const auto& s = loaded.snapshots;
    pair.restore (s.a, s.hasA, s.b, s.hasB, s.morph);
    loaded.snapshots = { pair.hasA(), pair.hasB(), pair.sideA(), pair.sideB(), pair.morph() };
    save (loaded, tmp.path());
    const auto text = readFileBytes (tmp.path() / "project.json");
    expectSavedEntriesNameTheirElements (text, c);

    const auto again = load (tmp.path());
    {
        SCOPED_TRACE ("load after save");
        expectLoadedNamesAsTheFileDid (again, c);
    }
    EXPECT_EQ (again.keptEffects, loaded.keptEffects);
    save (again, tmp.path());
    EXPECT_EQ (readFileBytes (tmp.path() / "project.json"), text);
}

INSTANTIATE_TEST_SUITE_P (SetAsideElements, ChainMap, ::testing::ValuesIn (chainCases()),
                          [] (const auto& info)
                          {
                              std::string name;
                              for (const char ch : std::string (info.param.name))
                                  name += std::isalnum (static_cast<unsigned char> (ch)) ? ch : '_';
                              return name;
                          });

// A kept entry follows its element wherever the save puts it: after a chain an edit has
// shortened, and after one an edit has lengthened.
TEST (ChainMapEdits, KeptEntriesFollowTheirElementPastAnEditedChain)
{
    const auto c = chainCases()[1]; // [Reverb, no effect, Delay, Chorus]; B names the odd one
    for (const int change : { -1, +2 })
    {
        SCOPED_TRACE ("chain changed by " + std::to_string (change));
        TemporaryFolder tmp;
        writeFileBytes (tmp.path() / "project.json", documentOf (c));
        auto loaded = load (tmp.path());
        ASSERT_EQ (loaded.keptSnapshotEntries.b.size(), 1u);
        auto& fx = loaded.project.rack.track (kTrack).fx;
        if (change < 0)
            fx.pop_back();
        else
            fx.insert (fx.end(), 2, core::Slot{});

        save (loaded, tmp.path());
        const auto document = json::parse (readFileBytes (tmp.path() / "project.json"));
        const auto& chain = document.at ("tracks").at (kTrack).at ("fx");
        const auto& params = document.at ("snapshots").at ("b").at ("params");
        const auto kept =
            std::find_if (params.begin(), params.end(),
                          [] (const json& e) { return e.at ("id") == kNoEffect.dump(); });
        ASSERT_NE (kept, params.end());
        EXPECT_EQ (kept->at ("fx_index"), fx.size());
        EXPECT_EQ (chain.at (fx.size()), kNoEffect);
    }
}

// A chain shortened below the limit loads the first element past it at the next load: the
// entries kept for that element then drive it.
TEST (ChainMapEdits, AKeptEntryDrivesItsEffectOnceAShorterChainLoadsIt)
{
    const auto c = chainCases()[7]; // e0..e31, then Flanger and Phaser past the limit
    ASSERT_EQ (labelOf (c.chain[kChain]), "Flanger");
    TemporaryFolder tmp;
    writeFileBytes (tmp.path() / "project.json", documentOf (c));
    auto loaded = load (tmp.path());
    ASSERT_EQ (loaded.keptSnapshotEntries.a.size(), 1u);
    loaded.project.rack.track (kTrack).fx.erase (loaded.project.rack.track (kTrack).fx.begin());
    save (loaded, tmp.path());

    const auto again = load (tmp.path());
    const auto& track = again.project.rack.track (kTrack);
    ASSERT_EQ (track.fx.size(), static_cast<std::size_t> (kChain));
    EXPECT_EQ (track.fx.back().name, "Flanger");
    EXPECT_TRUE (again.keptSnapshotEntries.a.empty());
    const auto& a = again.snapshots.a;
    const auto flanger = std::find_if (
        a.begin(), a.end(), [] (const core::SnapshotEntry& e) { return e.paramId == "Flanger"; });
    ASSERT_NE (flanger, a.end());
    EXPECT_EQ (flanger->slot, (core::SlotSelection{ core::SlotKind::Fx, kChain - 1 }));
    ASSERT_EQ (again.keptSnapshotEntries.b.size(), 1u); // Phaser is still past the limit
    EXPECT_EQ (
        labelOf (again.keptEffects.at (kTrack).at (again.keptSnapshotEntries.b[0].keptIndex)),
        "Phaser");
}

// An entry naming a set-aside element is written back as it was read, its unknown members and
// its number's text too; only its index moves with the element.
TEST (ChainMapEdits, AKeptEntryIsWrittenBackAsRead)
{
    TemporaryFolder tmp;
    const auto entry = R"({"id":"odd","track":2,"slot":"fx","fx_index":0,"value":0.1,)"
                       R"("later":{"x":[1,2]}})";
    writeFileBytes (tmp.path() / "project.json",
                    R"({"schema_version":1,"tracks":[{"index":2,"fx":[5,{"name":"Delay"}]}],)"
                    R"("snapshots":{"b":{"params":[)" +
                        std::string (entry) + "]}}}");
    const auto loaded = load (tmp.path());
    EXPECT_TRUE (loaded.snapshots.hasB);
    EXPECT_TRUE (loaded.snapshots.b.empty());
    save (loaded, tmp.path());
    auto expected = json::parse (entry);
    expected["fx_index"] = 1;
    const auto document = json::parse (readFileBytes (tmp.path() / "project.json"));
    EXPECT_EQ (document.at ("snapshots").at ("b").at ("params"), json::array ({ expected }));
    EXPECT_NE (readFileBytes (tmp.path() / "project.json").find (R"("value":0.1)"),
               std::string::npos);
}
} // namespace
