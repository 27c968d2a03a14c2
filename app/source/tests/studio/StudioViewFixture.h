#pragma once

// What the sequencer view tests share: a rack with its controller, a real bridge whose engine
// runs one 512-sample block at a time, and mouse events aimed at a component.

#include "studio/SeqToRackSource.h"

#include "quor/core/RackController.h"
#include "quor/ui/testing/MouseInput.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace kavra::studio::testing
{
// A press at down moved to now (both in the component's own coordinates).
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> down, juce::Point<int> now)
{
    return quor::ui::testing::mouseEvent (c, now.toFloat(), down.toFloat(), down != now, {});
}

inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> p)
{
    return mouseAt (c, p, p);
}

class StudioViewFixture : public ::testing::Test
{
protected:
    static constexpr int kBlock = 512;

    // One block of the engine; returns the newest snapshot as the interface would read it.
    const quor::EngineSnapshot& runBlock()
    {
        juce::MidiBuffer midi;
        midi.ensureSize (SeqToRackSource::kMidiBytesPerBlock);
        bridge.produceBlock (midi, kBlock, 48000.0);
        return bridge.readSnapshot();
    }

    const quor::EngineSnapshot& runBlocks (int n)
    {
        for (int i = 0; i < n - 1; ++i)
            runBlock();
        return runBlock();
    }

    void post (int type, int index, int value) { bridge.post ({ type, index, (float) value }); }

    // Turns the given steps of the engine's selected track on.
    void turnStepsOn (std::initializer_list<int> steps)
    {
        for (int s : steps)
            post (quor::event::ToggleStep, s, 0);
        runBlock();
    }

    // Makes track the engine's selected track.
    void selectEngineTrack (int track)
    {
        post (quor::event::Button, track, 0);
        runBlock();
    }

    void giveVoice (int track, const std::string& name)
    {
        quor::core::Slot voice;
        voice.kind = quor::core::SlotKind::Voice;
        voice.name = name;
        rack.track (track).voice = voice;
    }

    quor::core::Rack rack;
    quor::core::RackController controller{ rack, nullptr };
    SeqToRackSource bridge;
};
} // namespace kavra::studio::testing
