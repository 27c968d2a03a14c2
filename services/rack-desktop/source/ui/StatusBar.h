#pragma once

// The strip at the top of the perform page: the set's name on the left; on the right the tempo,
// the audio CPU load and a MIDI indicator with a small DIN-socket icon. It polls three sources
// twice a second and repaints only when something visible changed: the whole-percent CPU value,
// the MIDI flag, or the tempo by more than 0.05 BPM.
//
// The owner (the perform view) sets the sources and the title and starts the poll. A source that
// is not set is not polled. A load or tempo that is not a finite number is ignored, so a broken
// source cannot put nonsense on screen.
// Message thread only.

#include "quor/ui/PacedTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quor::ui
{
class StatusBar final : public juce::Component
{
public:
    static constexpr int kPollHz = 2;
    static constexpr double kTempoTolerance = 0.05; // BPM a tempo must move to be shown
    static constexpr int kTitleMargin = 8;          // right of the title's box

    StatusBar();
    ~StatusBar() override;

    std::function<double()> cpuSource;   // audio CPU load, a proportion 0..1
    std::function<bool()> midiSource;    // the audio engine knows at least one MIDI input
    std::function<double()> tempoSource; // host tempo in BPM

    // Stores the set's name; repaints and returns true only when it changed.
    bool setTitle (const juce::String& newTitle);
    const juce::String& getTitle() const { return title; }
    // The title as drawn: made safe (it is the set's name, from its folder) and cut to its box,
    // before an escape.
    juce::String shownTitle() const;

    // Starts polling the sources twice a second.
    void startPolling() { pollClock.start (kPollHz, this); }
    // One poll, as the timer runs it; true when it asked for a repaint.
    bool poll();

    int shownCpuPercent() const { return cpuPercent; }
    bool shownMidiActive() const { return midiActive; }
    double shownTempo() const { return tempo; }

    // The texts shown, and where the right-hand group goes in the given local bounds.
    static int cpuPercentFor (double load);
    static juce::String tempoText (double bpm);
    static juce::String cpuText (int percent);
    static juce::Rectangle<int> titleArea (juce::Rectangle<int> bounds);
    struct RightGroup
    {
        juce::Rectangle<int> tempo, cpu, din, midi;
    };
    RightGroup rightGroup (juce::Rectangle<int> bounds) const;

    // The DIN-socket icon: a circle with five pins on an arc over its top.
    static void drawDin (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour);

    void paint (juce::Graphics&) override;

private:
    juce::String title;
    int cpuPercent = 0;
    bool midiActive = false;
    double tempo = 120.0;
    // Rides on the window's display refresh once the bar is in a window.
    quor::ui::PacedTimer pollClock{ [this] { poll(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusBar)
};
} // namespace quor::ui
