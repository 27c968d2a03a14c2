// From the morph bar to the knobs, wired as the main component wires it: a drag on the perform
// page's morph bar goes through the morph pump into SetMorph on the rack controller (which
// writes the model and the hosted test instrument), and the perform page's rows show the
// morphed model values.

#include "../TestSupport.h"
#include "MacroRows.h"
#include "PerformOwner.h"
#include "quor/core/RackController.h"
#include "quor/ui/testing/MouseInput.h"
#include "quor/ui/testing/Snapshot.h"
#include "ui/MorphPump.h"

#include <gtest/gtest.h>

#include <vector>

using hostedrack::fx;
using hostedrack::kVoice;
using quor::core::SnapshotSlot;
using quor::ui::MorphBar;
using quor::ui::MorphPump;

namespace
{
constexpr int kTrack = 3;

class MorphToRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        owner.rig.loadSynth (kTrack);
        owner.rig.appendGain (kTrack);
        owner.rig.rack.setSelectedTrack (kTrack);
        owner.rig.host.setMacroPage (kTrack, kVoice, { { 5, "Drive" }, { 17, "Tone" } });
        controller.setCaptureSource (
            [this] { return quor::hosting::captureMacroRows (owner.rig.host, owner.rig.rack); });

        pump.apply = [this] (float p)
        {
            applied.push_back (p);
            controller.apply (quor::core::SetMorph{ p });
            pushMorphedRowValues();
        };
        owner.view.onMorph = [this] (float v) { pump.request (v); };

        capture (SnapshotSlot::A, 0.0f, 0.2f);
        capture (SnapshotSlot::B, 1.0f, 0.6f);
        owner.refresh();
        bar().setSnapshotState (
            { .hasA = true, .hasB = true, .morph = controller.snapshots.morph() });
    }

    // Sets the two macros and the effect's gain, then captures that side.
    void capture (SnapshotSlot side, float macros, float gain)
    {
        owner.rig.host.setParameterValue (kTrack, kVoice, "p5", macros);
        owner.rig.host.setParameterValue (kTrack, kVoice, "p17", macros);
        owner.rig.host.setParameterValue (kTrack, fx (0), "p0", gain);
        controller.apply (quor::core::CaptureSnapshot{ side });
    }

    // The main component's lighter path: the model's values onto the two rows.
    void pushMorphedRowValues()
    {
        const auto& t = owner.rig.rack.track (kTrack);
        owner.view.getVoicePage().setValues (t.voice->parameters);
        owner.view.getFxPage().setValues (t.fx[0].parameters);
    }

    MorphBar& bar() { return owner.view.getMorphBar(); }
    double knob (quor::ui::ParameterPage& page, const std::string& id)
    {
        return page.findControl (id)->slider.getValue();
    }

    // The bar's x that gives position v.
    int xFor (float v)
    {
        const auto b = bar().getLocalBounds();
        return MorphBar::thumbArea (b, v).getCentreX();
    }

    performowner::PerformOwner owner;
    quor::core::RackController controller{ owner.rig.rack, &owner.rig.host };
    MorphPump pump;
    std::vector<float> applied;
};

TEST_F (MorphToRows, ADragMorphsThePluginsAndTheRowsShowTheValues)
{
    ASSERT_GE (bar().getWidth(), MorphBar::kNarrowestSlider) << "the page gives the bar room";
    ASSERT_EQ (controller.snapshots.deltas().size(), 3u);

    auto& b = bar();
    b.mouseDown (quor::ui::testing::mouseAt (b, { xFor (0.1f), 20 }));
    for (const auto v : { 0.2f, 0.3f, 0.4f, 0.5f })
        b.mouseDrag (quor::ui::testing::mouseAt (b, { xFor (v), 20 }));
    b.mouseUp (quor::ui::testing::mouseAt (b, { xFor (0.5f), 20 }, false));
    ASSERT_EQ (applied.size(), 1u) << "the first position at once, the rest at the pump's tick";

    ASSERT_TRUE (testsupport::pumpMessagesUntil ([this] { return !pump.isRunning(); }));
    ASSERT_EQ (applied.size(), 2u);
    const auto p = applied.back();
    EXPECT_FLOAT_EQ (p, b.morphPosition());
    EXPECT_NEAR (p, 0.5f, 0.01f);

    // The instrument, the effect and the knobs all sit at the morphed values.
    const struct
    {
        quor::ui::ParameterPage& page;
        quor::core::SlotSelection slot;
        const char* id;
        float a, b;
    } rows[] = { { owner.view.getVoicePage(), kVoice, "p5", 0.0f, 1.0f },
                 { owner.view.getVoicePage(), kVoice, "p17", 0.0f, 1.0f },
                 { owner.view.getFxPage(), fx (0), "p0", 0.2f, 0.6f } };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.id);
        const auto expected = r.a + (r.b - r.a) * p;
        EXPECT_NEAR (owner.rig.value (kTrack, r.slot, r.id), expected, 1e-5);
        EXPECT_NEAR (knob (r.page, r.id), expected, 1e-5);
    }
    EXPECT_EQ (owner.view.getVoicePage().getControl (0)->paramId, "p5") << "the macro row";
}

} // namespace
