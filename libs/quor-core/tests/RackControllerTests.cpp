/*
 * Tests RackController, which applies command values to a Rack, forwards parameter writes to an
 * IParameterSink, and keeps A/B snapshots in `snapshots`. RecordingSink logs every write so a test
 * can compare the whole call list, and the fixture builds a fresh rack, sink and controller for
 * each test. The tests cover track and slot selection, parameter writes, bypass, mute, solo,
 * capture and morph. Slot edits must move snapshot entries along with their slots and drop them
 * when another plug-in takes a place. A sink whose playsSlot answers false keeps writes off that
 * slot in both model and sink.
 */
#include "quor/core/RackController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <limits>
#include <map>
#include <ostream>
#include <stdexcept>
#include <tuple>
#include <vector>

using namespace quor::core;

namespace
{
// Each write becomes one tuple, so a test can compare the whole list with one EXPECT_EQ.
struct RecordingSink : IParameterSink
{
    using Call = std::tuple<int, SlotSelection, std::string, float>;
    std::vector<Call> calls;

    void setParameterValue (int track, const SlotSelection& slot, const std::string& id,
                            float value) override
    {
        calls.emplace_back (track, slot, id, value);
    }
};

// Only kind and parameters are set; every other field keeps its default.
Slot slotWith (SlotKind kind, std::map<std::string, float> parameters = {})
{
    Slot s;
    s.kind = kind;
    s.parameters = std::move (parameters);
    return s;
}

class RackControllerTest : public ::testing::Test
{
protected:
    Rack rack;
    RecordingSink sink;
    // Declared after rack and sink because members initialise in declaration order and the
    // controller is built from both.
    RackController controller{ rack, &sink };

    // Re-reads the selected index on each call, so it follows a SelectTrack.
    Track& selected() { return rack.track (rack.selectedTrack()); }

    void giveSelectedTrackEffects (int count)
    {
        for (int i = 0; i < count; ++i)
            selected().fx.push_back (slotWith (SlotKind::Fx));
    }
};
} // namespace

TEST_F (RackControllerTest, SelectTrackChecksItsIndex)
{
    // Track indices run 0 to 15 here. A rejected index throws and leaves the last good selection
    // in place.
    controller.apply (SelectTrack{ 15 });
    EXPECT_EQ (rack.selectedTrack(), 15);
    EXPECT_THROW (controller.apply (SelectTrack{ 16 }), std::out_of_range);
    EXPECT_THROW (controller.apply (SelectTrack{ -1 }), std::out_of_range);
    EXPECT_EQ (rack.selectedTrack(), 15);
}

TEST_F (RackControllerTest, SlotSelectionCommandsActOnTheSelectedTrack)
{
    controller.apply (SelectTrack{ 4 });
    giveSelectedTrackEffects (2);

    selected().selectedPage = 3;
    controller.apply (SelectFxSlot{ 5 }); // outside the chain: nothing changes
    EXPECT_EQ (selected().selection, (SlotSelection{ SlotKind::Voice, 0 }));
    EXPECT_EQ (selected().selectedPage, 3);

    controller.apply (SelectFxSlot{ 1 });
    EXPECT_EQ (selected().selection, (SlotSelection{ SlotKind::Fx, 1 }));
    // Selecting a slot that exists resets the page to 0.
    EXPECT_EQ (selected().selectedPage, 0);

    // Cycling from the last of two effects wraps to index 0.
    controller.apply (CycleFxSlot{});
    EXPECT_EQ (selected().selection, (SlotSelection{ SlotKind::Fx, 0 }));

    controller.apply (SelectPage{ 9 }); // unchecked
    EXPECT_EQ (selected().selectedPage, 9);

    controller.apply (SelectVoiceSlot{}); // even without a voice
    EXPECT_EQ (selected().selection, (SlotSelection{ SlotKind::Voice, 0 }));
    EXPECT_EQ (selected().selectedPage, 0);

    // Track 0 stays untouched, and selection never writes to the sink.
    EXPECT_EQ (rack.track (0).selection, (SlotSelection{ SlotKind::Voice, 0 }));
    EXPECT_TRUE (sink.calls.empty());
}

TEST_F (RackControllerTest, SetParameterUpdatesTheModelAndAlwaysTellsTheSink)
{
    rack.track (2).fx.push_back (slotWith (SlotKind::Fx, { { "p0", 0.1f } }));

    controller.apply (SetParameter{ 2, { SlotKind::Fx, 0 }, "p0", 0.6f });
    controller.apply (SetParameter{ 2, { SlotKind::Fx, 0 }, "new", 0.3f });
    // The two writes to missing slots change nothing in the model yet still reach the sink. That
    // is why four calls are expected and the third is the index-3 write unchanged. An unknown id
    // such as "new" is added to the map.
    controller.apply (SetParameter{ 2, { SlotKind::Fx, 3 }, "p0", 0.9f });    // no such slot
    controller.apply (SetParameter{ 2, { SlotKind::Voice, 0 }, "p0", 0.8f }); // no voice

    const auto& params = rack.track (2).fx[0].parameters;
    EXPECT_EQ (params.at ("p0"), 0.6f);
    EXPECT_EQ (params.at ("new"), 0.3f);
    ASSERT_EQ (sink.calls.size(), 4u);
    EXPECT_EQ (sink.calls[2], (RecordingSink::Call{ 2, { SlotKind::Fx, 3 }, "p0", 0.9f }));

    // An index outside the rack throws before the sink hears anything, so the count stays at four.
    EXPECT_THROW (controller.apply (SetParameter{ 16, {}, "p0", 0.5f }), std::out_of_range);
    EXPECT_EQ (sink.calls.size(), 4u);
}

TEST_F (RackControllerTest, WithoutASinkOnlyTheModelChanges)
{
    // With a null sink, the model is still written.
    RackController modelOnly{ rack, nullptr };
    rack.track (0).voice = slotWith (SlotKind::Voice);
    modelOnly.apply (SetParameter{ 0, { SlotKind::Voice, 0 }, "p0", 0.4f });
    EXPECT_EQ (rack.track (0).voice->parameters.at ("p0"), 0.4f);
}

TEST_F (RackControllerTest, BypassMuteSoloAndMetadata)
{
    rack.track (1).fx.push_back (slotWith (SlotKind::Fx));
    controller.apply (SetBypass{ 1, { SlotKind::Fx, 0 }, true });
    EXPECT_TRUE (rack.track (1).fx[0].bypassed);
    // Bypass of a missing effect or an absent voice is ignored without throwing.
    EXPECT_NO_THROW (controller.apply (SetBypass{ 1, { SlotKind::Fx, 4 }, true }));
    EXPECT_NO_THROW (controller.apply (SetBypass{ 1, { SlotKind::Voice, 0 }, true }));

    const Rack before = rack;
    controller.apply (RequestMetadata{});
    // Compared as a whole Rack, RequestMetadata changes nothing.
    EXPECT_EQ (rack, before);

    // Mute and solo are separate toggles: both are set on track 7, then a second mute clears only
    // mute.
    controller.apply (ToggleMuteTrack{ 7 });
    controller.apply (ToggleSoloTrack{ 7 });
    EXPECT_TRUE (rack.track (7).muted);
    EXPECT_TRUE (rack.track (7).soloed);
    controller.apply (ToggleMuteTrack{ 7 });
    EXPECT_FALSE (rack.track (7).muted);

    EXPECT_THROW (controller.apply (ToggleMuteTrack{ 16 }), std::out_of_range);
    EXPECT_THROW (controller.apply (ToggleSoloTrack{ -1 }), std::out_of_range);
    EXPECT_THROW (controller.apply (SetBypass{ 99, {}, true }), std::out_of_range);
    // No command in this test writes to the sink.
    EXPECT_TRUE (sink.calls.empty());
}

TEST_F (RackControllerTest, CaptureFromTheModelWalksTracksVoiceFirstThenChain)
{
    rack.track (3).fx.push_back (slotWith (SlotKind::Fx, { { "b", 0.2f }, { "a", 0.1f } }));
    rack.track (3).voice = slotWith (SlotKind::Voice, { { "v", 0.5f } });
    rack.track (1).fx.push_back (slotWith (SlotKind::Fx));
    rack.track (1).fx.push_back (slotWith (SlotKind::Fx, { { "x", 0.9f } }));

    controller.apply (CaptureSnapshot{ SnapshotSlot::A });
    // Entries are ordered by track, then voice before the chain, then chain index, then id by name
    // ("a" before "b"). The empty effect at track 1 index 0 gives no entry, and captured entries
    // are not discrete.
    const std::vector<SnapshotEntry> expected = {
        { 1, { SlotKind::Fx, 1 }, "x", 0.9f, false },
        { 3, { SlotKind::Voice, 0 }, "v", 0.5f, false },
        { 3, { SlotKind::Fx, 0 }, "a", 0.1f, false },
        { 3, { SlotKind::Fx, 0 }, "b", 0.2f, false },
    };
    EXPECT_EQ (controller.snapshots.sideA(), expected);
    EXPECT_TRUE (controller.snapshots.hasA());
    EXPECT_TRUE (sink.calls.empty());
}

TEST_F (RackControllerTest, CaptureOfAnEmptyRackGivesAnEmptySideAndNoWrites)
{
    controller.apply (CaptureSnapshot{ SnapshotSlot::A });
    controller.apply (CaptureSnapshot{ SnapshotSlot::B });
    // Capture of an empty rack still marks both sides present; the morph then has nothing to
    // write.
    EXPECT_TRUE (controller.snapshots.hasA() && controller.snapshots.hasB());
    EXPECT_TRUE (controller.snapshots.sideA().empty());
    controller.apply (SetMorph{ 0.5f });
    EXPECT_TRUE (sink.calls.empty());
}

TEST_F (RackControllerTest, CaptureSourceReplacesTheModelCapture)
{
    // The source's entries are stored as given, discrete flag and all, even for track 5, which has
    // no voice in the rack.
    controller.setCaptureSource (
        [] {
            return SnapshotCapture{ { { 5, { SlotKind::Voice, 0 }, "m", 0.3f, true } }, {} };
        });
    controller.apply (CaptureSnapshot{ SnapshotSlot::B });
    ASSERT_EQ (controller.snapshots.sideB().size(), 1u);
    EXPECT_TRUE (controller.snapshots.sideB()[0].discrete);
}

TEST_F (RackControllerTest, MorphWritesGoToModelAndSinkAndSkipTracksOutsideTheRack)
{
    rack.track (0).voice = slotWith (SlotKind::Voice, { { "p0", 0.0f } });
    // restore takes side A, whether A is present, side B, its flag, and the morph position. With
    // sides at 0 and 1, morph 0.5 gives 0.5.
    controller.snapshots.restore ({ { 0, { SlotKind::Voice, 0 }, "p0", 0.0f, false },
                                    { 99, { SlotKind::Voice, 0 }, "p0", 0.0f, false },
                                    { 1, { SlotKind::Fx, 0 }, "q", 0.0f, false } },
                                  true,
                                  { { 0, { SlotKind::Voice, 0 }, "p0", 1.0f, false },
                                    { 99, { SlotKind::Voice, 0 }, "p0", 1.0f, false },
                                    { 1, { SlotKind::Fx, 0 }, "q", 1.0f, false } },
                                  true, 0.0f);

    EXPECT_NO_THROW (controller.apply (SetMorph{ 0.5f }));
    EXPECT_EQ (rack.track (0).voice->parameters.at ("p0"), 0.5f);
    ASSERT_EQ (sink.calls.size(), 2u); // track 99 skipped; the missing slot still reaches the sink
    // The second call is the write for track 1's missing effect.
    EXPECT_EQ (std::get<0> (sink.calls[1]), 1);

    sink.calls.clear();
    // A NaN position is ignored: nothing is written and the morph stays at 0.5.
    controller.apply (SetMorph{ std::numeric_limits<float>::quiet_NaN() });
    EXPECT_TRUE (sink.calls.empty());
    EXPECT_EQ (controller.snapshots.morph(), 0.5f);
}

namespace
{
// A sink that plays only the slots it was given, as the live host plays only loaded plug-ins.
struct PartialSink : RecordingSink
{
    // These are the addresses playsSlot answers true for, found by a linear scan; every other slot
    // counts as not played.
    std::vector<std::pair<int, SlotSelection>> played;

    bool playsSlot (int track, const SlotSelection& slot) const override
    {
        for (const auto& [t, s] : played)
            if (t == track && s == slot)
                return true;
        return false;
    }
};

struct UnplayedCase
{
    const char* name;
    std::function<void (RackController&)> write;
};

// Each road by which a value reaches a slot: the unplayed slots (voice and effect 0 of track 0,
// holding what a set kept for them) must come out exactly as they went in, the played effect 1
// must move, and the sink must hear only about the played one.
const UnplayedCase kUnplayedCases[] = {
    { "knob on the voice",
      [] (RackController& c)
      {
          c.apply (SetParameter{ 0, { SlotKind::Voice, 0 }, "p0", 0.9f });
          c.apply (SetParameter{ 0, { SlotKind::Fx, 1 }, "p0", 0.9f });
      } },
    { "new id on the effect",
      [] (RackController& c)
      {
          // "fx.mix" is not in the unplayed effect's map, and it must not be added either.
          c.apply (SetParameter{ 0, { SlotKind::Fx, 0 }, "fx.mix", 0.51f });
          c.apply (SetParameter{ 0, { SlotKind::Fx, 1 }, "p0", 0.9f });
      } },
    { "morph across both",
      [] (RackController& c)
      {
          // Every slot gets "p0" and "fx.mix", 0 on A and 1 on B, so morph 0.9 would set 0.9
          // wherever it writes; only the played effect 1 may change.
          std::vector<SnapshotEntry> a, b;
          for (const auto& slot :
               { SlotSelection{ SlotKind::Voice, 0 }, SlotSelection{ SlotKind::Fx, 0 },
                 SlotSelection{ SlotKind::Fx, 1 } })
          {
              a.push_back ({ 0, slot, "p0", 0.0f, false });
              a.push_back ({ 0, slot, "fx.mix", 0.0f, false });
              b.push_back ({ 0, slot, "p0", 1.0f, false });
              b.push_back ({ 0, slot, "fx.mix", 1.0f, false });
          }
          c.snapshots.restore (a, true, b, true, 0.0f);
          c.apply (SetMorph{ 0.9f });
      } },
};
} // namespace

TEST_F (RackControllerTest, ValuesForASlotNothingPlaysLeaveItAsTheSetHoldsIt)
{
    for (const auto& c : kUnplayedCases)
    {
        SCOPED_TRACE (c.name);
        Rack r;
        // Each road gets a fresh rack and controller, so one road's writes cannot leak into the
        // next.
        r.track (0).voice = slotWith (SlotKind::Voice, { { "p0", 0.25f } });
        r.track (0).fx.push_back (slotWith (SlotKind::Fx, { { "p0", 0.5f }, { "p7", 0.125f } }));
        r.track (0).fx.push_back (slotWith (SlotKind::Fx, { { "p0", 0.0f } }));
        const auto keptVoice = *r.track (0).voice;
        const auto keptFx = r.track (0).fx[0];
        PartialSink partial;
        partial.played = { { 0, { SlotKind::Fx, 1 } } };
        RackController controller{ r, &partial };

        c.write (controller);

        EXPECT_EQ (*r.track (0).voice, keptVoice);
        EXPECT_EQ (r.track (0).fx[0], keptFx);
        // Uses near rather than equal because the morph's value is interpolated.
        EXPECT_NEAR (r.track (0).fx[1].parameters.at ("p0"), 0.9f, 1e-6f) << "the played slot";
        // Asserted so that a road that wrote nothing cannot pass the loop below vacuously.
        ASSERT_FALSE (partial.calls.empty());
        for (const auto& call : partial.calls)
            EXPECT_EQ (std::get<1> (call), (SlotSelection{ SlotKind::Fx, 1 }));
    }
}

namespace
{
constexpr SlotSelection kVoiceSlot{ SlotKind::Voice, 0 };
constexpr SlotSelection kFx0{ SlotKind::Fx, 0 };

// Track 0: a voice that plays and a gain effect whose plug-in is missing here, both named by
// their identity; track 1: an effect that names no plug-in. Sides A and B were restored from a
// set saved at B.
struct MissingGainRack
{
    MissingGainRack()
    {
        auto voice = slotWith (SlotKind::Voice, { { "p0", 0.5f } });
        voice.identityPath = "/plugins/Synth.vst3";
        auto gain = slotWith (SlotKind::Fx, { { "p0", 0.8f } });
        gain.identityPath = "/plugins/Gain.vst3";
        rack.track (0).voice = voice;
        rack.track (0).fx.push_back (gain);
        rack.track (1).fx.push_back (slotWith (SlotKind::Fx, { { "p0", 0.4f } }));
        // Only the voice plays. The sides were restored at morph 1, where B holds the rack's
        // values, while A holds older ones (0.1 and 0.3).
        sink.played = { { 0, kVoiceSlot } };
        controller.snapshots.restore ({ { 0, kVoiceSlot, "p0", 0.1f, false },
                                        { 0, kFx0, "p0", 0.3f, false },
                                        { 1, kFx0, "p0", 0.4f, false } },
                                      true,
                                      { { 0, kVoiceSlot, "p0", 0.9f, false },
                                        { 0, kFx0, "p0", 0.8f, false },
                                        { 1, kFx0, "p0", 0.4f, false } },
                                      true, 1.0f);
    }

    Rack rack;
    PartialSink sink;
    RackController controller{ rack, &sink };
};

struct CapturePath
{
    const char* name;
    std::function<void (RackController&)> install;
};

// The model's own capture, and a capture source that reads what plays as the live host does.
const CapturePath kCapturePaths[] = {
    { "model", [] (RackController&) {} },
    { "source",
      [] (RackController& c)
      {
          // Reads the live voice's value and reports the gain as unread rather than giving it an
          // entry.
          c.setCaptureSource (
              [&c]
              {
                  SnapshotCapture capture;
                  capture.entries.push_back ({ 0,
                                               { SlotKind::Voice, 0 },
                                               "p0",
                                               c.rack.track (0).voice->parameters.at ("p0"),
                                               false });
                  capture.unread.push_back ({ 0, { SlotKind::Fx, 0 } });
                  return capture;
              });
      } },
};
} // namespace

TEST (RackControllerCapture, AMissingPlugInKeepsItsEntriesAndMorphsOnceItPlaysAgain)
{
    for (const auto& path : kCapturePaths)
    {
        SCOPED_TRACE (path.name);
        MissingGainRack r;
        path.install (r.controller);
        // The voice moves to 0.2 before capture, so A's voice entry shows the new value. The
        // unplayed gain keeps A's earlier 0.3, not the rack's 0.8.
        r.controller.apply (SetParameter{ 0, kVoiceSlot, "p0", 0.2f });
        r.controller.apply (CaptureSnapshot{ SnapshotSlot::A });

        // Track 1's effect names no plug-in and nothing plays it: it has nothing to keep.
        const std::vector<SnapshotEntry> expected = { { 0, kVoiceSlot, "p0", 0.2f, false },
                                                      { 0, kFx0, "p0", 0.3f, false } };
        EXPECT_EQ (r.controller.snapshots.sideA(), expected);
        EXPECT_EQ (r.controller.snapshots.sideB().size(), 3u) << "B is left as it was";
        EXPECT_EQ (r.rack.track (0).fx[0].parameters.at ("p0"), 0.8f) << "the set's value stays";

        // The gain's plug-in is installed again: the morph moves it from A to B as before.
        r.sink.played.push_back ({ 0, kFx0 });
        r.sink.calls.clear();
        r.controller.apply (SetMorph{ 0.0f });
        r.controller.apply (SetMorph{ 1.0f });
        const std::vector<RecordingSink::Call> calls = {
            { 0, kVoiceSlot, "p0", 0.2f },
            { 0, kFx0, "p0", 0.3f }, // at A
            { 0, kVoiceSlot, "p0", 0.9f },
            { 0, kFx0, "p0", 0.8f }, // at B
        };
        EXPECT_EQ (r.sink.calls, calls);
    }
}

TEST (RackControllerCapture, AMissingEffectRemovedOrEmptiedKeepsNothing)
{
    MissingGainRack r;
    r.rack.track (0).fx.clear(); // the musician removed the missing gain
    r.controller.apply (CaptureSnapshot{ SnapshotSlot::A });
    // With the gain gone, A holds only the voice, read from the model at 0.5.
    const std::vector<SnapshotEntry> withoutTheGain = { { 0, kVoiceSlot, "p0", 0.5f, false } };
    EXPECT_EQ (r.controller.snapshots.sideA(), withoutTheGain);

    // An empty effect in the same place names no plug-in: B does not keep the gain's entries.
    r.rack.track (0).fx.push_back (slotWith (SlotKind::Fx));
    r.controller.apply (CaptureSnapshot{ SnapshotSlot::B });
    EXPECT_EQ (r.controller.snapshots.sideB(), withoutTheGain);
}

namespace
{
// A track with a voice "V" (unless voiceless) and effects "A", "B", "C" (the first `effects`),
// with `selection` selected on page 5, so that every edit that selects shows it by the page.
Track trackFor (bool withVoice, int effects, SlotSelection selection)
{
    Track t;
    if (withVoice)
    {
        t.voice = slotWith (SlotKind::Voice);
        t.voice->name = "V";
    }
    for (int i = 0; i < effects; ++i)
    {
        t.fx.push_back (slotWith (SlotKind::Fx));
        t.fx.back().name = std::string (1, static_cast<char> ('A' + i));
    }
    t.selection = selection;
    t.selectedPage = 5;
    return t;
}

// Gives the slot "p0" at 0.7 and the kind asked for. The table sometimes passes the other kind,
// and the test then checks each slot's kind by where it ends up.
Slot named (const std::string& name, SlotKind kind)
{
    auto s = slotWith (kind, { { "p0", 0.7f } });
    s.name = name;
    return s;
}

// Effect names joined in chain order, e.g. "ABC".
std::string chainOf (const Track& t)
{
    std::string names;
    for (const auto& s : t.fx)
        names += s.name;
    return names;
}

constexpr SlotSelection kVoice{ SlotKind::Voice, 0 };
constexpr SlotSelection fxAt (int i)
{
    return { SlotKind::Fx, i };
}

struct SlotEditCase
{
    const char* name;
    Track before;
    SlotEdit edit;
    std::string voice; // "" when the track ends without a voice
    std::string chain;
    SlotSelection selection;
    std::int32_t page;
};

// A put on the voice selects it with page 0; a put on an effect replaces it where it stands and
// keeps the selection and page 5. An append selects the new last effect with page 0, and a chain
// at kMaxEffects is left alone. A real move ends with the moved effect selected and page 0. A
// removal selects the successor, else the new last effect, else the voice. Any index outside the
// chain leaves everything as it was, page 5 included.
const SlotEditCase kSlotEditCases[] = {
    // A slot put in place: the voice is selected, an effect is replaced where it stands.
    { "put a voice on an empty track", trackFor (false, 2, fxAt (1)),
      PutSlot{ 3, kVoice, named ("N", SlotKind::Fx) }, "N", "AB", kVoice, 0 },
    { "put over the voice", trackFor (true, 0, kVoice), PutSlot{ 3, kVoice, named ("N", {}) }, "N",
      "", kVoice, 0 },
    { "put an effect keeps the selection", trackFor (true, 3, kVoice),
      PutSlot{ 3, fxAt (1), named ("N", SlotKind::Voice) }, "V", "ANC", kVoice, 5 },
    { "put past the chain", trackFor (true, 2, fxAt (0)), PutSlot{ 3, fxAt (2), named ("N", {}) },
      "V", "AB", fxAt (0), 5 },
    { "put before the chain", trackFor (true, 2, fxAt (0)),
      PutSlot{ 3, fxAt (-1), named ("N", {}) }, "V", "AB", fxAt (0), 5 },

    { "append to an empty chain", trackFor (true, 0, kVoice),
      AppendFxSlot{ 3, named ("N", SlotKind::Voice) }, "V", "N", fxAt (0), 0 },
    { "append after three", trackFor (false, 3, fxAt (0)), AppendFxSlot{ 3, named ("N", {}) }, "",
      "ABCN", fxAt (3), 0 },
    { "append to a full chain", trackFor (true, static_cast<int> (Track::kMaxEffects), fxAt (2)),
      AppendFxSlot{ 3, named ("N", {}) }, "V",
      chainOf (trackFor (true, static_cast<int> (Track::kMaxEffects), fxAt (2))), fxAt (2), 5 },

    { "move later", trackFor (true, 3, fxAt (0)), MoveFxSlot{ 3, 0, 2 }, "V", "BCA", fxAt (2), 0 },
    { "move earlier", trackFor (true, 3, fxAt (2)), MoveFxSlot{ 3, 2, 1 }, "V", "ACB", fxAt (1),
      0 },
    { "move onto itself", trackFor (true, 3, fxAt (1)), MoveFxSlot{ 3, 1, 1 }, "V", "ABC", fxAt (1),
      5 },
    { "move past the chain", trackFor (true, 3, fxAt (2)), MoveFxSlot{ 3, 2, 3 }, "V", "ABC",
      fxAt (2), 5 },
    { "move from before the chain", trackFor (true, 3, fxAt (0)), MoveFxSlot{ 3, -1, 0 }, "V",
      "ABC", fxAt (0), 5 },

    { "remove the middle selects its successor", trackFor (true, 3, fxAt (1)), RemoveFxSlot{ 3, 1 },
      "V", "AC", fxAt (1), 0 },
    { "remove the last selects the new last", trackFor (true, 3, fxAt (2)), RemoveFxSlot{ 3, 2 },
      "V", "AB", fxAt (1), 0 },
    { "remove the only one selects the voice", trackFor (false, 1, fxAt (0)), RemoveFxSlot{ 3, 0 },
      "", "", kVoice, 0 },
    { "remove past the chain", trackFor (true, 2, fxAt (1)), RemoveFxSlot{ 3, 2 }, "V", "AB",
      fxAt (1), 5 },
    { "remove before the chain", trackFor (true, 2, fxAt (1)), RemoveFxSlot{ 3, -1 }, "V", "AB",
      fxAt (1), 5 },

    { "remove the voice", trackFor (true, 2, fxAt (1)), RemoveVoice{ 3 }, "", "AB", kVoice, 0 },
    { "remove a voice that is not there", trackFor (false, 2, fxAt (1)), RemoveVoice{ 3 }, "", "AB",
      fxAt (1), 5 },
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo (const SlotEditCase& c, std::ostream* os)
{
    *os << c.name;
}

class SlotEdits
    : public RackControllerTest
    , public ::testing::WithParamInterface<SlotEditCase>
{
};
} // namespace

// Both sides with one entry per slot of track 3, under its plug-in's name, and one of track 4.
void captureNamesOf (const Track& t, RackController& controller)
{
    // Each entry's paramId is its slot's name, so after an edit the checks can tell which plug-in
    // an entry was taken from. Both sides are the same, and the morph is 0.5.
    std::vector<SnapshotEntry> entries;
    if (t.voice)
        entries.push_back ({ t.index, kVoice, t.voice->name, 0.25f, false });
    for (int i = 0; i < static_cast<int> (t.fx.size()); ++i)
        entries.push_back ({ t.index, fxAt (i), t.fx[(std::size_t) i].name, 0.25f, false });
    entries.push_back ({ 4, fxAt (0), "A", 0.25f, false });
    controller.snapshots.restore (entries, true, entries, true, 0.5f);
}

// Each entry still addresses the plug-in it was captured from (or the place a slot was put
// over), every plug-in still on the track kept its entry, and track 4's is untouched.
void expectEntriesFollowed (const Track& t, const SnapshotPair& pair)
{
    for (const auto* side : { &pair.sideA(), &pair.sideB() })
    {
        std::vector<std::string> names;
        for (const auto& e : *side)
        {
            if (e.track != t.index)
            {
                EXPECT_EQ (e, (SnapshotEntry{ 4, fxAt (0), "A", 0.25f, false }));
                continue;
            }
            // Resolves the entry's address on the edited track; null means the entry points at no
            // slot.
            const auto* slot = t.slotAt (e.slot);
            ASSERT_NE (slot, nullptr) << e.paramId << " points past the track";
            // "N" is allowed because a put may leave the old entries on the place it filled.
            EXPECT_TRUE (slot->name == e.paramId || slot->name == "N")
                << e.paramId << " now addresses " << slot->name;
            names.push_back (e.paramId);
        }
        const auto kept = [&names] (const std::string& name)
        { return std::find (names.begin(), names.end(), name) != names.end(); };
        // Every slot that was there before must still own an entry; "N" is new and has none.
        if (t.voice && t.voice->name != "N")
        {
            EXPECT_TRUE (kept (t.voice->name)) << t.voice->name;
        }
        for (const auto& slot : t.fx)
        {
            if (slot.name != "N")
            {
                EXPECT_TRUE (kept (slot.name)) << slot.name;
            }
        }
    }
    EXPECT_EQ (pair.morph(), 0.5f);
}

TEST_P (SlotEdits, ChangeTheChainAndTheSelectionAndSnapshotsFollowButNeverTheSink)
{
    const auto& c = GetParam();
    auto& t = rack.track (3);
    const auto index = t.index;
    // Copying the case's Track brings its index too, so track 3's own index is put back.
    t = c.before;
    t.index = index;
    captureNamesOf (t, controller);

    controller.apply (c.edit);

    expectEntriesFollowed (t, controller.snapshots);

    EXPECT_EQ (t.voice ? t.voice->name : std::string(), c.voice);
    if (t.voice)
    {
        EXPECT_EQ (t.voice->kind, SlotKind::Voice);
    }
    EXPECT_EQ (chainOf (t), c.chain);
    for (const auto& s : t.fx)
        EXPECT_EQ (s.kind, SlotKind::Fx) << s.name;
    EXPECT_EQ (t.selection, c.selection);
    EXPECT_EQ (t.selectedPage, c.page);
    // Edits target track 3, yet the selected track stays 0.
    EXPECT_EQ (rack.selectedTrack(), 0) << "an edit never selects another track";
    EXPECT_TRUE (sink.calls.empty());
}

// gtest names may hold only letters, digits and underscores, so each other character becomes '_':
// "move later" gives "move_later".
INSTANTIATE_TEST_SUITE_P (RackController, SlotEdits, ::testing::ValuesIn (kSlotEditCases),
                          [] (const auto& info)
                          {
                              std::string name;
                              for (const char ch : std::string (info.param.name))
                                  name += std::isalnum (static_cast<unsigned char> (ch)) ? ch : '_';
                              return name;
                          });

TEST_F (RackControllerTest, SlotValuesAndPresetNameGoToTheModelOnly)
{
    rack.track (2).voice = slotWith (SlotKind::Voice, { { "p0", 0.1f }, { "p1", 0.2f } });
    rack.track (2).fx.push_back (slotWith (SlotKind::Fx));
    struct Case
    {
        const char* name;
        SlotEdit edit;
    };
    // StoreSlotValues merges into the map: p1 is overwritten, "new" is added and p0 is kept. Edits
    // to missing effects or a missing voice are ignored without throwing.
    for (const auto& c :
         { Case{ "values", StoreSlotValues{ 2, kVoice, { { "p1", 0.9f }, { "new", 0.4f } } } },
           Case{ "preset name", NameSlotPreset{ 2, kVoice, "Warm" } },
           Case{ "values of a missing effect", StoreSlotValues{ 2, fxAt (1), { { "p0", 1.0f } } } },
           Case{ "name of a missing effect", NameSlotPreset{ 2, fxAt (4), "Lost" } },
           Case{ "values on a track without a voice",
                 StoreSlotValues{ 5, kVoice, { { "p0", 1.0f } } } } })
    {
        SCOPED_TRACE (c.name);
        EXPECT_NO_THROW (controller.apply (c.edit));
    }
    const std::map<std::string, float> expected{ { "new", 0.4f }, { "p0", 0.1f }, { "p1", 0.9f } };
    EXPECT_EQ (rack.track (2).voice->parameters, expected);
    EXPECT_EQ (rack.track (2).voice->presetName, "Warm");
    // The effect is untouched, and no voice is created on track 5.
    EXPECT_EQ (rack.track (2).fx, (std::vector<Slot>{ slotWith (SlotKind::Fx) }));
    EXPECT_FALSE (rack.track (5).voice.has_value());
    EXPECT_TRUE (sink.calls.empty());
}

TEST_F (RackControllerTest, SlotEditsOfATrackOutsideTheRackThrowBeforeAnyChange)
{
    const Rack before = rack;
    // One edit of each kind targets a track outside the rack. index() shows which one failed to
    // throw, and the whole rack is compared afterwards.
    for (const SlotEdit& edit : std::initializer_list<SlotEdit>{
             PutSlot{ 16, kVoice, {} }, AppendFxSlot{ -1, {} }, MoveFxSlot{ 16, 0, 1 },
             RemoveFxSlot{ 16, 0 }, RemoveVoice{ -1 }, StoreSlotValues{ 16, kVoice, {} },
             NameSlotPreset{ 99, kVoice, "x" } })
        EXPECT_THROW (controller.apply (edit), std::out_of_range) << edit.index();
    EXPECT_EQ (rack, before);
}

namespace
{
// The identity path is built from the name, so two slots with the same name count as the same
// plug-in under sameBundle.
Slot plugIn (SlotKind kind, const std::string& name)
{
    auto s = slotWith (kind, { { "p0", 0.5f } });
    s.name = name;
    s.identityFormat = "vst3";
    s.identityPath = "/plugins/" + name + ".vst3";
    return s;
}

// An audio-input slot with no identity path, so sameBundle never matches it.
Slot liveInput()
{
    Slot s;
    s.name = "Studio";
    s.targetType = TargetType::AudioInput;
    s.inputChannelBase = 0;
    return s;
}

// The slots both sides hold "p0" of, A at 0.2 and B at 0.8: track 3's synth, delay and gain and
// a third effect track 3 does not have, track 4's delay, and track 5's voice, which it does not
// have either (a set left these, the voice's with the fxIndex a hand-edited file gave it).
constexpr std::pair<int, SlotSelection> kHeldAddresses[] = {
    { 3, { SlotKind::Voice, 0 } }, { 3, { SlotKind::Fx, 0 } }, { 3, { SlotKind::Fx, 1 } },
    { 3, { SlotKind::Fx, 2 } },    { 4, { SlotKind::Fx, 0 } }, { 5, { SlotKind::Voice, 2 } },
};

struct PlugInRack
{
    PlugInRack()
    {
        rack.track (3).voice = plugIn (SlotKind::Voice, "Synth");
        rack.track (3).fx = { plugIn (SlotKind::Fx, "Delay"), plugIn (SlotKind::Fx, "Gain") };
        rack.track (4).fx = { plugIn (SlotKind::Fx, "Delay") };
        for (const auto& [t, slot] : kHeldAddresses)
        {
            a.push_back ({ t, slot, "p0", 0.2f, false });
            b.push_back ({ t, slot, "p0", 0.8f, false });
        }
        // Both sides hold every address in kHeldAddresses, at 0.2 and 0.8, with the morph halfway.
        controller.snapshots.restore (a, true, b, true, 0.5f);
    }

    Rack rack;
    RecordingSink sink;
    RackController controller{ rack, &sink };
    std::vector<SnapshotEntry> a, b;
};

// Stands for the application's one same-plug-in answer: here the bundle decides.
bool sameBundle (const Slot& held, const Slot& put)
{
    // An empty path never matches, so a slot with no identity is never the same as another.
    return !held.identityPath.empty() && held.identityPath == put.identityPath;
}

struct TakeCase
{
    const char* name;
    SlotEdit edit;
    std::vector<std::pair<int, SlotSelection>> forgotten;
    bool withCheck = true;
};

// forgotten lists the addresses whose entries both sides must lose. A put past the chain keeps
// even track 3's stale index-2 entries, while an append onto that index drops them. A voice put at
// index 0 on track 5 drops the entry held there as voice index 2. Without the check, the same
// plug-in loaded again counts as another.
const TakeCase kTakeCases[] = {
    { "another effect over an effect",
      PutSlot{ 3, fxAt (0), plugIn (SlotKind::Fx, "Chorus") },
      { { 3, fxAt (0) } } },
    { "the same effect loaded again", PutSlot{ 3, fxAt (0), plugIn (SlotKind::Fx, "Delay") }, {} },
    { "another instrument over the voice",
      PutSlot{ 3, kVoice, plugIn (SlotKind::Voice, "Organ") },
      { { 3, kVoice } } },
    { "the same instrument loaded again",
      PutSlot{ 3, kVoice, plugIn (SlotKind::Voice, "Synth") },
      {} },
    { "a live input over the voice", PutSlot{ 3, kVoice, liveInput() }, { { 3, kVoice } } },
    { "an instrument where no voice was",
      PutSlot{ 5, kVoice, plugIn (SlotKind::Voice, "Synth") },
      { { 5, { SlotKind::Voice, 2 } } } },
    { "an effect appended after the chain",
      AppendFxSlot{ 3, plugIn (SlotKind::Fx, "Delay") },
      { { 3, fxAt (2) } } },
    { "a put past the chain changes nothing",
      PutSlot{ 3, fxAt (2), plugIn (SlotKind::Fx, "Chorus") },
      {} },
    { "the voice removed", RemoveVoice{ 3 }, { { 3, kVoice } } },
    { "without a check, the same effect counts as another",
      PutSlot{ 3, fxAt (0), plugIn (SlotKind::Fx, "Delay") },
      { { 3, fxAt (0) } },
      false },
};
} // namespace

// The entries of a slot that another plug-in took (or a live input, or nothing) go from both
// sides, so the morph no longer moves the new plug-in by the old one's parameter positions; the
// same plug-in loaded again keeps them, and so does every other slot.
TEST (RackControllerSlotEdits, APlugInTakingASlotDropsItsEntriesUnlessItIsTheSamePlugIn)
{
    for (const auto& c : kTakeCases)
    {
        SCOPED_TRACE (c.name);
        PlugInRack r;
        auto& controller = r.controller;
        if (c.withCheck)
            controller.setSamePluginCheck (sameBundle);
        controller.apply (c.edit);

        const auto forgotten = [&c] (const SnapshotEntry& e)
        {
            return std::find (c.forgotten.begin(), c.forgotten.end(),
                              std::pair<int, SlotSelection> (e.track, e.slot)) != c.forgotten.end();
        };
        // Both sides start as restored, then lose the forgotten addresses, keeping their order.
        auto keptA = r.a, keptB = r.b;
        std::erase_if (keptA, forgotten);
        std::erase_if (keptB, forgotten);
        EXPECT_EQ (controller.snapshots.sideA(), keptA);
        EXPECT_EQ (controller.snapshots.sideB(), keptB);
        EXPECT_EQ (controller.snapshots.morph(), 0.5f);

        r.sink.calls.clear();
        controller.apply (SetMorph{ 1.0f });
        // Morphing to 1 writes exactly the kept B entries at 0.8, stale addresses included, and
        // nothing for a forgotten slot.
        EXPECT_EQ (r.sink.calls.size(), keptB.size());
        for (const auto& [t, slot, id, value] : r.sink.calls)
        {
            EXPECT_FALSE (forgotten ({ t, slot, id, value, false }))
                << "the morph wrote track " << t << "'s " << id;
            EXPECT_EQ (value, 0.8f);
        }
    }
}
