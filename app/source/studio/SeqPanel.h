#pragma once

// The sequencer editor of one track: the machine buttons STEP, GEN and ARP, the variation strip,
// the page strip in a "PAGES" frame, the step grid of the edited page and the inspector of the
// selected step.
//
// It reads the engine only from the snapshot given to update() and changes it only by posting
// control events through the bridge; the engine clamps the values. The variation strip shows
// only while the shown track is the engine's selected track; the step editor (pages, grid,
// inspector) only when that track also runs the Step machine. Otherwise a hint says the machine
// plays on its own. Message thread only; the bridge outlives the panel.

#include "studio/PageStrip.h"
#include "studio/SeqStepGrid.h"
#include "studio/SeqToRackSource.h"
#include "studio/SeqUiState.h"
#include "studio/StepInspector.h"
#include "studio/VariationStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kavra::studio
{
class SeqPanel : public juce::Component
{
public:
    explicit SeqPanel (SeqToRackSource& bridge);

    // Shows track (0..15); it counts as the engine's track only after the next update().
    void setTrack (int track);
    int track() const { return track_; }

    // The 30 Hz refresh from the latest snapshot and the interface state.
    void update (const quor::EngineSnapshot& snapshot, const SeqUiState& ui);

    // Post the machine change (2 Step, 3 Generator, 4 Arpeggiator) of the shown track, and a
    // new value of one property of the selected step (-1 clears the step's own value).
    void postMachine (int machine);
    void postStepProperty (int prop, int value);

    std::function<void (int step)> onSelectStep;
    std::function<void()> onToggleFollow;

    // Read access for the owner and tests.
    int machine() const { return machine_; }
    bool isEngineTrack() const { return isEngineTrack_; }
    bool isStepEditorVisible() const { return grid.isVisible(); }
    juce::TextButton& machineButton (int i) { return *machineButtons[(size_t) i]; }
    juce::Label& hintLabel() { return hint; }
    VariationStrip& variationStrip() { return variations; }
    PageStrip& pageStrip() { return pages; }
    SeqStepGrid& stepGrid() { return grid; }
    StepInspector& inspector() { return stepInspector; }
    juce::Rectangle<int> pageFrame() const { return frame; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void post (int type, int index, int value);
    void wireMachineButtons();
    void wireVariationStrip();
    void wirePageStrip();
    void wireStepEditor();
    void updateVariationStrip (const quor::EngineSnapshot& snapshot);
    void updateStepEditor (const quor::EngineSnapshot& snapshot, bool show);

    SeqToRackSource& bridge;
    int track_ = 0;
    int selectedStep = 0;
    bool playing = false;
    int machine_ = 0;
    bool isEngineTrack_ = false;
    bool follow = false;
    juce::Rectangle<int> frame;

    std::array<std::unique_ptr<juce::TextButton>, 3> machineButtons;
    juce::Label hint;
    VariationStrip variations;
    PageStrip pages;
    SeqStepGrid grid;
    StepInspector stepInspector;
};
} // namespace kavra::studio
