// PNGs of the sequencer panel, both sequencer pages and the information panel on a playing
// engine, for scripts/screenshots.sh. They write nothing unless KAVRA_SCREENSHOT_DIR is set.

#include "OddNames.h"
#include "StudioViewFixture.h"

#include "studio/SeqTrackAux.h"
#include "ui/seams/SeqInfoPanel.h"

#include "quor/ui/Theme.h"
#include "quor/ui/testing/Snapshot.h"

#include <gtest/gtest.h>

namespace kavra::studio
{
class StudioScreenshots : public testing::StudioViewFixture
{
protected:
    // A small song: Step track 0 with two pages and authored steps, a Euclid and a Generator
    // track, track 4 with a second variation launched, a mute, voice names, the transport on.
    void buildSong()
    {
        giveVoice (0, "Analog Bass");
        giveVoice (1, "Tight Kit");
        giveVoice (2, "Glass Pad");
        giveVoice (4, "Pluck");
        rack.track (2).muted = true;
        selectEngineTrack (1);
        post (quor::event::SequencerMachine, 1, 1);
        selectEngineTrack (2);
        post (quor::event::SequencerMachine, 2, 3);
        selectEngineTrack (4);
        turnStepsOn ({ 0, 3, 6 });
        aux.sessionWorkspace().tapCell (4, 1);
        runBlock();
        turnStepsOn ({ 2, 10 });
        aux.selectedTrackChanged (0);
        runBlock();
        turnStepsOn ({ 0, 4, 8, 12, 14 });
        post (quor::event::StepPitch, 4, 67);
        post (quor::event::StepRepeats, 4, 3);
        post (quor::event::AddPage, 0, 0);
        post (quor::event::SelectPage, 1, 0);
        turnStepsOn ({ 2, 6 });
        post (quor::event::SelectPage, 0, 0);
        aux.panel().onSelectStep (4);
        aux.toggleTransport();
        runBlocks (40);
        aux.sessionWorkspace().tapCell (4, 0); // queued while playing: a ring
        aux.selectedTrackChanged (0);
        aux.panel().onSelectStep (4);
        runBlocks (3);
        aux.poll();
    }

    // The panel as the perform page shows it: on the track panel's colour.
    struct Backdrop : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (quor::ui::theme::panelColour); }
        void resized() override
        {
            if (auto* child = getChildComponent (0))
                child->setBounds (getLocalBounds().reduced (12));
        }
    };

    void shoot (juce::Component& c, int w, int h, const char* name)
    {
        c.setSize (w, h);
        aux.poll();
        const auto file = quor::ui::testing::writeScreenshot (c, name);
        if (quor::ui::testing::screenshotDir() != juce::File())
        {
            EXPECT_TRUE (file.existsAsFile()) << name;
        }
    }

    SeqTrackAux aux{ bridge, rack, nullptr };
};

TEST_F (StudioScreenshots, PanelAndWorkspaces)
{
    buildSong();
    Backdrop backdrop;
    backdrop.addAndMakeVisible (aux.panel());
    shoot (backdrop, 664, 324, "seq-panel");
    shoot (backdrop, 430, 324, "seq-panel-narrow");
    shoot (aux.sequenceWorkspace(), 1100, 720, "sequence-workspace");
    shoot (aux.sessionWorkspace(), 1100, 560, "session-workspace");

    aux.selectedTrackChanged (1); // a Euclid track: machine buttons, variations and the hint
    runBlock();
    shoot (backdrop, 664, 324, "seq-panel-euclid");
    backdrop.removeChildComponent (&aux.panel());
}

// Voices named with ESC, BEL, a line break, U+202E, bytes that are not UTF-8 and 300
// characters, on both sequencer pages: "odd-names-sequence" and "odd-names-session".
TEST_F (StudioScreenshots, OddNames)
{
    const auto odd = oddnames::all();
    for (int t = 0; t < (int) odd.size(); ++t)
        giveVoice (t, odd[(size_t) t].name);
    giveVoice ((int) odd.size(), "Plain Pad");
    runBlock();
    shoot (aux.sequenceWorkspace(), 1100, 720, "odd-names-sequence");
    shoot (aux.sessionWorkspace(), 1100, 560, "odd-names-session");
}

TEST_F (StudioScreenshots, InfoPanel)
{
    kavra::rack::ui::SeqInfoPanel panel;
    panel.setSize (900, 600);
    const auto file = quor::ui::testing::writeScreenshot (panel, "seq-info-panel");
    if (quor::ui::testing::screenshotDir() != juce::File())
    {
        EXPECT_TRUE (file.existsAsFile());
    }
}
} // namespace kavra::studio
