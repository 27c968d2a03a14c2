#pragma once

// The sixteen steps of the edited page in one row. The first tap on a step selects it for the
// inspector; a tap on the selected step toggles it. The grid only shows what set() gives it and
// reports taps through its callbacks; it never changes its own selection.
// Message thread only.

#include "quor/EngineSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace kavra::studio
{
class SeqStepGrid : public juce::Component
{
public:
    using Steps = std::array<quor::StepView, quor::kStepsPerPage>;

    SeqStepGrid();

    // Takes the steps, whether the playhead is shown and the selected step (0..15); repaints
    // and returns true when any of them changed.
    bool set (const Steps& steps, bool showPlayhead, int selectedStep);

    const Steps& steps() const { return steps_; }
    int selectedStep() const { return selected_; }

    // Layout (seqlayout::stepCell at the grid's size): the bounds of cell i, the cell under a
    // point (-1 for none).
    juce::Rectangle<int> cellBounds (int i) const;
    int cellAt (juce::Point<int> p) const;

    std::function<void (int step)> onSelectStep;
    std::function<void (int step)> onToggleStep;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    void paintCell (juce::Graphics& g, int i) const;

    Steps steps_{};
    bool showPlayhead_ = false;
    int selected_ = 0;
};

// Whether a step holds any of its five values itself.
bool authorsAnyValue (const quor::StepView& step);
} // namespace kavra::studio
