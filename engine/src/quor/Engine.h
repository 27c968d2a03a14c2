#pragma once

// quor::Engine: the sequencer and sound engine as one object.
//
// The owner feeds it control events and calls process once per audio block; the engine advances
// its transport, runs each track's machine at its step boundaries and turns the triggers into
// timed, pitched notes. After construction only the audio thread may call it: it allocates
// nothing, takes no lock, never throws and logs nothing; it clamps its inputs and reports
// through return values. All randomness hashes song position, so playback repeats exactly.
//
// Step boundaries are placed from an exact anchor (tempo, rate and the number of steps since the
// anchor), never by adding rounded step lengths, so tracks on different divisions never drift
// apart.

#include "quor/ControlEvent.h"
#include "quor/EngineOutput.h"
#include "quor/EngineSnapshot.h"
#include "quor/EngineState.h"
#include "quor/Generators.h"
#include "quor/SequencerMachines.h"
#include "quor/SoundMachineRenderBank.h"
#include "quor/Transport.h"
#include "quor/TriggerPipeline.h"

#include <array>
#include <cstdint>

namespace quor
{
struct StepClock
{
    std::uint64_t nextStepSample = 0;
    std::uint8_t counter = 0;
    std::int32_t division = -1; // the DIV the step length was computed for; -1 after a reset
    bool started = false;

    // Boundary k after the anchor lies at anchorSample + round(k × exact step length).
    std::uint64_t anchorSample = 0;
    std::uint64_t stepsSinceAnchor = 0;
    double anchorTempo = 0.0;
    double anchorSampleRate = 0.0;

    void reset (std::uint64_t position);
};

struct FiringState
{
    std::uint8_t firing = 0;    // a note started in this block
    std::uint8_t step = 255;    // the step of that note, 255 none
    std::uint8_t countdown = 0; // blocks left to show it
};

struct SampleVoiceSelection
{
    bool isSample = false;
    std::int32_t sampleId = 0;
};

class Engine
{
public:
    Engine();

    // Runs one block of n samples. outputs may be null; only the built-in voices write audio.
    void process (const AudioProcessContext& ctx, float* const* outputs, unsigned n);
    static void clearOutputs (float* const* outputs, unsigned n);

    void applyControlEvent (const ControlEvent& e);
    void handleControlEvent (const ControlEvent& e) { applyControlEvent (e); }

    void play();
    void stop();
    bool isPlaying() const { return surface.playing != 0; }

    void resetSequencers (std::uint64_t position);
    void clearFiringState();
    void advanceFiringState();
    void captureFiringStateFromOutput();

    std::uint8_t keyboardTargetTrack() const;
    bool lockKeyboardToTrack (std::uint8_t track);
    void unlockKeyboard();
    bool toggleKeyboardLock();
    void handleMusicalNoteOn (int note, int velocity);
    void handleMusicalNoteOff (int note);
    void clearArpHeldNotes();

    TransportClock clock;
    EngineState state;
    EngineOutputBlock output;
    SoundMachineRenderBank renderBank;
    EuclideanSequencerMachine euclid;
    StepSequencerMachine step;
    ArpSequencerMachine arp;
    GeneratorProcessor generators;
    std::array<StepClock, kTrackCount> stepClocks{};
    std::array<GeneratorRuntimeState, kTrackCount> generatorRuntime{};
    std::array<ArpHeldNoteBuffer, kTrackCount> arpHeld{};
    std::array<FiringState, kTrackCount> firing{};
    std::array<SampleVoiceSelection, kTrackCount> sampleVoice{};
    EngineSnapshot surface;
    bool paramPageB = false;
    bool shiftHeld = false;
    bool auxFlag = false;
    // Notes made in an earlier block that sound in a later one.
    PendingNoteQueue pendingNotes;

    // The most machine calls one track makes in one block.
    static constexpr int kMaxMachineCallsPerBlock = 128;

private:
    void processSequencers (std::uint64_t start, unsigned n, double sampleRate);
    void processTrackSteps (std::uint8_t t, std::uint64_t start, std::uint64_t end,
                            double sampleRate);
    void startStepClock (StepClock& clk, std::uint64_t start, double sampleRate) const;
    void anchorStepClock (StepClock& clk, std::uint64_t sample, std::uint64_t stepsAfter,
                          double sampleRate) const;
    void advanceStepClock (StepClock& clk, double sampleRate) const;
    bool applyPendingVariation (std::uint8_t t, StepClock& clk, double sampleRate);
    // False when the trigger list is full.
    bool runMachine (std::uint8_t t, const StepBoundaryInfo& info);
    int loopLength (const TrackState& track) const;
};
} // namespace quor
