// Macro rows on the real test instrument (twenty parameters, "octave" a choice at position 3) and
// the real test effect (gain, the "invert" switch at position 1, and the wrapper's bypass).

#include "JucePluginHost.h"
#include "MacroRows.h"
#include "TestPlugins.h"
#include "quor/core/Rack.h"
#include "quor/library/BrowseIndex.h"

#include <string>

using quor::core::ParameterDescriptor;
using quor::core::SlotKind;
using quor::core::SlotSelection;
using quor::core::SnapshotEntry;
using quor::hosting::MacroControl;
using quor::hosting::MacroPage;

namespace
{
const SlotSelection kVoice{ SlotKind::Voice, 0 };
SlotSelection fx (int i)
{
    return { SlotKind::Fx, i };
}

// A number that is neither a plug-in id nor a position of the test instrument.
constexpr std::int32_t kNowhere = 999;

struct RowItem
{
    std::string id;
    std::string label;
    bool operator== (const RowItem&) const = default;
};

std::ostream& operator<< (std::ostream& out, const RowItem& item)
{
    return out << item.id << " '" << item.label << "'";
}

std::vector<RowItem> itemsOf (const std::vector<ParameterDescriptor>& row)
{
    std::vector<RowItem> items;
    for (const auto& d : row)
    {
        EXPECT_EQ (d.shortName, d.displayName) << d.id;
        items.push_back ({ d.id, d.displayName });
    }
    return items;
}

} // namespace

class MacroRows : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (loadInto (0, kVoice, testplugins::synth())); }

    bool loadInto (int track, SlotSelection slot, const juce::File& file)
    {
        std::string name;
        std::vector<ParameterDescriptor> descriptors;
        return host.loadSlotVst3 (track, slot, file, name, descriptors);
    }

    // The plug-in's own numeric id of the synth parameter at `position`.
    std::int32_t pluginIdAt (int position) const
    {
        auto* parameter =
            host.loaded (0, kVoice)->paramsByIndexId.at ("p" + std::to_string (position));
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
        EXPECT_NE (hosted, nullptr);
        return (std::int32_t) std::stoll (hosted->getParameterID().toStdString());
    }

    juce::AudioProcessorParameter& synthParameter (int position)
    {
        return *host.loaded (0, kVoice)->paramsByIndexId.at ("p" + std::to_string (position));
    }

    JucePluginHost host;
};

TEST_F (MacroRows, PagesResolveByPluginIdThenPosition)
{
    // The plug-in ids are hashes of the parameters' names, far from any position.
    const auto id17 = pluginIdAt (17);
    const auto id9 = pluginIdAt (9);
    ASSERT_GT (id17, 20);
    ASSERT_GT (id9, 20);

    struct Case
    {
        const char* name;
        MacroPage page;
        std::vector<RowItem> expected;
    };
    MacroPage ten;
    std::vector<RowItem> firstEightOfTen;
    for (int i = 0; i < 10; ++i)
    {
        ten.push_back ({ 10 + i, "M" + std::to_string (i) });
        if (i < 8)
            firstEightOfTen.push_back ({ "p" + std::to_string (10 + i), "M" + std::to_string (i) });
    }
    const std::vector<RowItem> firstEight{ { "p0", "Level" },   { "p1", "Attack" },
                                           { "p2", "Release" }, { "p3", "Octave" },
                                           { "p4", "Pan" },     { "p5", "Macro 1" },
                                           { "p6", "Macro 2" }, { "p7", "Macro 3" } };
    const std::vector<Case> cases{
        { "plug-in id", { { id17, "Cutoff" } }, { { "p17", "Cutoff" } } },
        { "position", { { 3, "Oct" } }, { { "p3", "Oct" } } },
        { "plug-in id before position",
          { { id9, "A" }, { 9, "B" } },
          { { "p9", "A" }, { "p9", "B" } } },
        { "unresolvable skipped, next moves up",
          { { kNowhere, "Gone" }, { 5, "Five" }, { -1, "Negative" }, { id17, "Seventeen" } },
          { { "p5", "Five" }, { "p17", "Seventeen" } } },
        { "empty label shows the id",
          { { 5, "" }, { id17, "" } },
          { { "p5", "p5" }, { "p17", "p17" } } },
        { "ten resolvable give eight", ten, firstEightOfTen },
        { "none resolvable: first eight parameters", { { kNowhere, "Gone" } }, firstEight },
        { "empty page: first eight parameters", {}, firstEight },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        host.setMacroPage (0, kVoice, c.page);
        EXPECT_EQ (itemsOf (host.macroRow (0, kVoice)), c.expected);
    }
}

TEST_F (MacroRows, RowsCarryCurrentValuesNotDefaults)
{
    synthParameter (17).setValueNotifyingHost (0.3f);
    synthParameter (0).setValueNotifyingHost (0.25f);

    host.setMacroPage (0, kVoice, { { pluginIdAt (17), "Cutoff" }, { 0, "Out" } });
    const auto row = host.macroRow (0, kVoice);
    ASSERT_EQ (row.size(), 2u);
    EXPECT_FLOAT_EQ (row[0].defaultValue, 0.3f);
    EXPECT_FLOAT_EQ (row[1].defaultValue, 0.25f);
    for (const auto& d : row)
    {
        SCOPED_TRACE (d.id);
        EXPECT_EQ (d.unit, "");
        EXPECT_EQ (d.curve, "linear");
        EXPECT_EQ (d.min, 0.0f);
        EXPECT_EQ (d.max, 1.0f);
        EXPECT_TRUE (d.automatable && d.lockable);
    }
    EXPECT_EQ (host.currentRowValues (0, kVoice),
               (std::map<std::string, float>{ { "p17", 0.3f }, { "p0", 0.25f } }));

    // Without a page the row is the stored descriptors, their values the current ones.
    host.setMacroPage (0, kVoice, {});
    const auto plain = host.macroRow (0, kVoice);
    ASSERT_EQ (plain.size(), 8u);
    EXPECT_FLOAT_EQ (plain[0].defaultValue, 0.25f);
    EXPECT_FLOAT_EQ (plain[4].defaultValue, 0.5f) << "pan untouched";
    auto expected = host.describe (0, kVoice);
    expected[0].defaultValue = 0.25f;
    EXPECT_EQ (plain, expected);
    EXPECT_EQ (host.currentRowValues (0, kVoice).size(), 8u);
}

TEST_F (MacroRows, PagesLiveOnlyWithTheirInstance)
{
    // An empty slot shows the placeholders but reports no values, and drops a page.
    host.setMacroPage (3, kVoice, { { 5, "Five" } });
    EXPECT_EQ (host.macroRow (3, kVoice).size(), 8u);
    EXPECT_EQ (host.macroRow (3, kVoice).front().id, "voice.cutoff");
    EXPECT_TRUE (host.currentRowValues (3, kVoice).empty());
    ASSERT_TRUE (loadInto (3, kVoice, testplugins::synth()));
    EXPECT_EQ (host.macroRow (3, kVoice).front().id, "p0");

    // A new load into a slot clears its page.
    host.setMacroPage (0, kVoice, { { 5, "Five" } });
    ASSERT_EQ (host.macroRow (0, kVoice).size(), 1u);
    ASSERT_TRUE (loadInto (0, kVoice, testplugins::synth()));
    EXPECT_EQ (host.macroRow (0, kVoice).size(), 8u);
}

TEST_F (MacroRows, APageComesFromACardsMacrosInOrder)
{
    quor::library::BrowserCard card;
    card.macros = { { 17, "Drive" }, { 2, "" }, { kNowhere, "Gone" } };
    const auto page = quor::hosting::macroPageFromCard (card);
    EXPECT_EQ (page, (MacroPage{ { 17, "Drive" }, { 2, "" }, { kNowhere, "Gone" } }));
    EXPECT_TRUE (quor::hosting::macroPageFromCard ({}).empty());

    host.setMacroPage (0, kVoice, page);
    EXPECT_EQ (itemsOf (host.macroRow (0, kVoice)),
               (std::vector<RowItem>{ { "p17", "Drive" }, { "p2", "p2" } }));
}

// A rack whose slots the host has loaded, or not.
class CaptureRows : public MacroRows
{
protected:
    void addVoice (int track, bool loaded = true)
    {
        quor::core::Slot slot;
        slot.kind = SlotKind::Voice;
        rack.track (track).voice = slot;
        if (loaded)
        {
            ASSERT_TRUE (loadInto (track, kVoice, testplugins::synth()));
        }
    }

    // An effect that is not loaded names the gain where no plug-in is, as a set opened on a
    // machine without it does, unless it names nothing at all.
    void addEffect (int track, bool loaded = true, bool named = true)
    {
        quor::core::Slot slot;
        slot.kind = SlotKind::Fx;
        if (!loaded && named)
            slot.identityPath = "/nowhere/KavraTestGain.vst3";
        auto& chain = rack.track (track).fx;
        chain.push_back (slot);
        if (loaded)
        {
            ASSERT_TRUE (loadInto (track, fx ((int) chain.size() - 1), testplugins::gain()));
        }
    }

    quor::core::Rack rack;
};

TEST_F (CaptureRows, NothingLoadedCapturesNothingAndNamesTheSlotsItCouldNotRead)
{
    host.clear();
    addVoice (2, false);         // names no plug-in: nothing to read
    addEffect (2, false);        // its plug-in is not here: unread
    addEffect (2, false, false); // an empty effect slot: nothing to read
    const auto before = rack;
    const auto capture = quor::hosting::captureMacroRows (host, rack);
    EXPECT_TRUE (capture.entries.empty());
    EXPECT_EQ (capture.unread, (std::vector<quor::core::SlotAddress>{ { 2, fx (0) } }));
    EXPECT_EQ (rack, before);
}

TEST_F (CaptureRows, CapturesEveryLoadedRowInRackOrder)
{
    addVoice (0); // replaces the fixture's synth
    host.setMacroPage (0, kVoice, { { 3, "Oct" }, { kNowhere, "Gone" }, { 17, "Seventeen" } });
    synthParameter (17).setValueNotifyingHost (0.4f);
    addEffect (0);        // fx 0: gain and invert (its bypass is not on the row)
    addEffect (0, false); // fx 1: its plug-in is missing: unread
    addEffect (0);        // fx 2
    addEffect (5);        // an effect-only track
    host.setParameterValue (0, fx (2), "p1", 1.0f);
    // Loaded in the host but not in the rack: not part of the rack, so not captured.
    ASSERT_TRUE (loadInto (9, kVoice, testplugins::synth()));

    const auto capture = quor::hosting::captureMacroRows (host, rack);
    const auto& entries = capture.entries;
    EXPECT_EQ (capture.unread, (std::vector<quor::core::SlotAddress>{ { 0, fx (1) } }));

    struct Expected
    {
        int track;
        SlotSelection slot;
        std::string id;
        float value;
        bool discrete;
    };
    const float octaveValue = synthParameter (3).getValue();
    const float gainValue = host.currentSlotValues (0, fx (0)).at ("p0");
    const std::vector<Expected> expected{
        { 0, kVoice, "p3", octaveValue, true }, { 0, kVoice, "p17", 0.4f, false },
        { 0, fx (0), "p0", gainValue, false },  { 0, fx (0), "p1", 0.0f, true },
        { 0, fx (2), "p0", gainValue, false },  { 0, fx (2), "p1", 1.0f, true },
        { 5, fx (0), "p0", gainValue, false },  { 5, fx (0), "p1", 0.0f, true },
    };
    ASSERT_EQ (entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (std::to_string (i) + ": track " + std::to_string (e.track) + " " + e.id);
        EXPECT_EQ (entries[i].track, e.track);
        EXPECT_EQ (entries[i].slot, e.slot);
        EXPECT_EQ (entries[i].paramId, e.id);
        EXPECT_FLOAT_EQ (entries[i].value, e.value);
        EXPECT_EQ (entries[i].discrete, e.discrete);
        // The capture refreshed the model's remembered value.
        const auto* slot = rack.track (e.track).slotAt (e.slot);
        ASSERT_NE (slot, nullptr);
        EXPECT_FLOAT_EQ (slot->parameters.at (e.id), e.value);
    }
    EXPECT_TRUE (rack.track (0).fx[1].parameters.empty()) << "the unloaded effect is untouched";
}
