#include "quor/core/RackController.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <tuple>
#include <vector>

using namespace quor::core;

namespace
{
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
    RackController controller{ rack, &sink };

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
    EXPECT_EQ (selected().selectedPage, 0);

    controller.apply (CycleFxSlot{});
    EXPECT_EQ (selected().selection, (SlotSelection{ SlotKind::Fx, 0 }));

    controller.apply (SelectPage{ 9 }); // unchecked
    EXPECT_EQ (selected().selectedPage, 9);

    controller.apply (SelectVoiceSlot{}); // even without a voice
    EXPECT_EQ (selected().selection, (SlotSelection{ SlotKind::Voice, 0 }));
    EXPECT_EQ (selected().selectedPage, 0);

    EXPECT_EQ (rack.track (0).selection, (SlotSelection{ SlotKind::Voice, 0 }));
    EXPECT_TRUE (sink.calls.empty());
}

TEST_F (RackControllerTest, SetParameterUpdatesTheModelAndAlwaysTellsTheSink)
{
    rack.track (2).fx.push_back (slotWith (SlotKind::Fx, { { "p0", 0.1f } }));

    controller.apply (SetParameter{ 2, { SlotKind::Fx, 0 }, "p0", 0.6f });
    controller.apply (SetParameter{ 2, { SlotKind::Fx, 0 }, "new", 0.3f });
    controller.apply (SetParameter{ 2, { SlotKind::Fx, 3 }, "p0", 0.9f });    // no such slot
    controller.apply (SetParameter{ 2, { SlotKind::Voice, 0 }, "p0", 0.8f }); // no voice

    const auto& params = rack.track (2).fx[0].parameters;
    EXPECT_EQ (params.at ("p0"), 0.6f);
    EXPECT_EQ (params.at ("new"), 0.3f);
    ASSERT_EQ (sink.calls.size(), 4u);
    EXPECT_EQ (sink.calls[2], (RecordingSink::Call{ 2, { SlotKind::Fx, 3 }, "p0", 0.9f }));

    EXPECT_THROW (controller.apply (SetParameter{ 16, {}, "p0", 0.5f }), std::out_of_range);
    EXPECT_EQ (sink.calls.size(), 4u);
}

TEST_F (RackControllerTest, WithoutASinkOnlyTheModelChanges)
{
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
    EXPECT_NO_THROW (controller.apply (SetBypass{ 1, { SlotKind::Fx, 4 }, true }));
    EXPECT_NO_THROW (controller.apply (SetBypass{ 1, { SlotKind::Voice, 0 }, true }));

    const Rack before = rack;
    controller.apply (RequestMetadata{});
    EXPECT_EQ (rack, before);

    controller.apply (ToggleMuteTrack{ 7 });
    controller.apply (ToggleSoloTrack{ 7 });
    EXPECT_TRUE (rack.track (7).muted);
    EXPECT_TRUE (rack.track (7).soloed);
    controller.apply (ToggleMuteTrack{ 7 });
    EXPECT_FALSE (rack.track (7).muted);

    EXPECT_THROW (controller.apply (ToggleMuteTrack{ 16 }), std::out_of_range);
    EXPECT_THROW (controller.apply (ToggleSoloTrack{ -1 }), std::out_of_range);
    EXPECT_THROW (controller.apply (SetBypass{ 99, {}, true }), std::out_of_range);
    EXPECT_TRUE (sink.calls.empty());
}

TEST_F (RackControllerTest, CaptureFromTheModelWalksTracksVoiceFirstThenChain)
{
    rack.track (3).fx.push_back (slotWith (SlotKind::Fx, { { "b", 0.2f }, { "a", 0.1f } }));
    rack.track (3).voice = slotWith (SlotKind::Voice, { { "v", 0.5f } });
    rack.track (1).fx.push_back (slotWith (SlotKind::Fx));
    rack.track (1).fx.push_back (slotWith (SlotKind::Fx, { { "x", 0.9f } }));

    controller.apply (CaptureSnapshot{ SnapshotSlot::A });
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
    EXPECT_TRUE (controller.snapshots.hasA() && controller.snapshots.hasB());
    EXPECT_TRUE (controller.snapshots.sideA().empty());
    controller.apply (SetMorph{ 0.5f });
    EXPECT_TRUE (sink.calls.empty());
}

TEST_F (RackControllerTest, CaptureSourceReplacesTheModelCapture)
{
    controller.setCaptureSource (
        [] {
            return std::vector<SnapshotEntry>{ { 5, { SlotKind::Voice, 0 }, "m", 0.3f, true } };
        });
    controller.apply (CaptureSnapshot{ SnapshotSlot::B });
    ASSERT_EQ (controller.snapshots.sideB().size(), 1u);
    EXPECT_TRUE (controller.snapshots.sideB()[0].discrete);
}

TEST_F (RackControllerTest, MorphWritesGoToModelAndSinkAndSkipTracksOutsideTheRack)
{
    rack.track (0).voice = slotWith (SlotKind::Voice, { { "p0", 0.0f } });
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
    EXPECT_EQ (std::get<0> (sink.calls[1]), 1);

    sink.calls.clear();
    controller.apply (SetMorph{ std::numeric_limits<float>::quiet_NaN() });
    EXPECT_TRUE (sink.calls.empty());
    EXPECT_EQ (controller.snapshots.morph(), 0.5f);
}
