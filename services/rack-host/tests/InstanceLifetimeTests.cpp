// Instances leave the rack released, and in an order their plug-in accepts: DPF's VST3 side
// complains on stderr ("DPF warning: asked to delete component while audio processor still
// active") when a host lets go of the component before the interfaces it handed out.

#include "RackFixture.h"
#include "StderrCapture.h"
#include "quor/testing/FileBytes.h"
#include "quor/testing/TemporaryFolder.h"

using quor::core::SlotKind;

namespace
{

// The four ways a test makes every loaded instance leave the rack. nameOf turns each one into the
// suffix of a test name.
enum class Departure
{
    Removed,
    Replaced,
    Cleared,
    LastHeldByTheGraph,
};

std::string nameOf (Departure departure)
{
    switch (departure)
    {
        case Departure::Removed:
            return "Removed";
        case Departure::Replaced:
            return "Replaced";
        case Departure::Cleared:
            return "Cleared";
        case Departure::LastHeldByTheGraph:
            return "LastHeldByTheGraph";
    }
    return {};
}

class InstanceDeparture
    : public OfflineRack
    , public ::testing::WithParamInterface<Departure>
{
protected:
    // A DPF instrument and a JUCE one, each followed by a DPF gain.
    void loadBothFrameworks()
    {
        loadVoice (0, testplugins::dpfSynth());
        addEffect (0, testplugins::dpfGain());
        loadVoice (1, testplugins::synth());
        addEffect (1, testplugins::dpfGain());
    }

    void leave (Departure departure)
    {
        switch (departure)
        {
            case Departure::Removed:
                // The rack's fx list is emptied as well, so the publish that follows builds a
                // graph with no chain on either track.
                for (int t : { 0, 1 })
                {
                    host.removeFxSlot (t, 0, 1);
                    host.removeVoiceSlot (t);
                    rack.track (t).fx.clear();
                }
                publish();
                break;
            case Departure::Replaced:
                // Loading over occupied slots replaces each instance, and the publish swaps the
                // graph so the old instances lose their last holder.
                load (0, { SlotKind::Voice, 0 }, testplugins::dpfSynth());
                load (0, { SlotKind::Fx, 0 }, testplugins::dpfGain());
                load (1, { SlotKind::Voice, 0 }, testplugins::synth());
                load (1, { SlotKind::Fx, 0 }, testplugins::dpfGain());
                publish();
                break;
            case Departure::Cleared:
                host.clear();
                publish();
                break;
            // The host lets go first while the published graph still holds every instance.
            // Unpublishing and then resetting the fixture's graph drops the last references.
            case Departure::LastHeldByTheGraph:
                host.clear();
                master.publishGraph (nullptr);
                graph.reset();
                break;
        }
    }
};

} // namespace

TEST_P (InstanceDeparture, NoInstanceIsDeletedWhileItsPluginStillHoldsParts)
{
    loadBothFrameworks();
    publish();
    // A note and four rendered blocks leave each plug-in active before it is made to leave.
    sequencer.noteOn (1, 60);
    for (int i = 0; i < 4; ++i)
        render();
    // Weak pointers watch the instances without keeping them alive, so expired() below proves each
    // one was deleted.
    std::vector<std::weak_ptr<juce::AudioPluginInstance>> loaded;
    for (int t : { 0, 1 })
    {
        loaded.push_back (host.slotInstance (t, { SlotKind::Voice, 0 }));
        loaded.push_back (host.slotInstance (t, { SlotKind::Fx, 0 }));
    }

    const quor::testing::TemporaryFolder folder;
    // Stderr is captured only around the departure, so any DPF warning in it comes from the
    // teardown order.
    StderrCapture captured (folder / "stderr.txt");
    leave (GetParam());
    const auto text = captured.text();

    for (const auto& instance : loaded)
        EXPECT_TRUE (instance.expired());
    EXPECT_EQ (text.find ("DPF warning"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P (EachWay, InstanceDeparture,
                          ::testing::Values (Departure::Removed, Departure::Replaced,
                                             Departure::Cleared, Departure::LastHeldByTheGraph),
                          [] (const auto& info) { return nameOf (info.param); });
