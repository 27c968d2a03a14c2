// PNGs of the perform page for a person to look at (scripts/screenshots.sh).

#include "PerformOwner.h"

#include "quor/ui/testing/Snapshot.h"

#include <gtest/gtest.h>

// Renders the page for a rack with nothing loaded, after one refresh so the view has state to
// draw.
TEST (PerformViewScreenshots, EmptyRack)
{
    performowner::PerformOwner owner;
    owner.refresh();
    quor::ui::testing::writeScreenshot (owner.view, "perform-empty-rack");
}

// Track 2 gets an instrument and two gain effects with the second selected, track 5 another
// instrument, and track 6 is muted, so the cards show loaded, idle and muted tracks.
TEST (PerformViewScreenshots, InstrumentWithTwoEffects)
{
    performowner::PerformOwner owner;
    owner.rig.loadSynth (2);
    owner.rig.appendGain (2);
    owner.rig.appendGain (2);
    owner.rig.loadSynth (5);
    owner.rig.rack.track (6).muted = true;
    owner.rig.rack.setSelectedTrack (2);
    owner.rig.rack.track (2).selection = hostedrack::fx (1);
    owner.refresh();
    quor::ui::testing::writeScreenshot (owner.view, "perform-instrument-two-effects");
}

// Track 3 holds a voice and a first effect whose plug-ins are not found, so both rows draw their
// not-found notes.
TEST (PerformViewScreenshots, PlugInsNotFound)
{
    performowner::PerformOwner owner;
    owner.rig.putMissing (3, hostedrack::kVoice, "Lead");
    owner.rig.putMissing (3, hostedrack::fx (0), "Echo");
    owner.rig.rack.setSelectedTrack (3);
    owner.refresh();
    quor::ui::testing::writeScreenshot (owner.view, "perform-plug-ins-not-found");
}
