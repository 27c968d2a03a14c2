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
#include "quor/TripleBufferSnapshot.h"
#include "quor/VoiceMetadata.h"

#include <array>
#include <cstdint>
#include <memory>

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

// What a routed knob of the generator page edits.
struct GeneratorRoutedTarget
{
    enum Kind : std::uint8_t
    {
        None = 0,
        GeneratorChoice = 1,
        GeneratorValue = 2,
        TrackParam = 3,
    };

    Kind kind = None;
    int position = -1;
    const GeneratorParamDescriptor* generatorDescriptor = nullptr;
    const GeneratorPresentationEntry* presentation = nullptr;
    const EngineParamDescriptor* trackDescriptor = nullptr;
};

GeneratorRoutedTarget generatorRoutedTarget (GeneratorId generator, int knob);

// Routed descriptor lookups of the knob modes; none where a knob has no target.
const EngineParamDescriptor* roleVoiceCommonRoutedParamDescriptor (RoleMachineId role,
                                                                   SoundMachineId sound, int knob);
const EngineParamDescriptor* roleMacroRoutedParamDescriptor (RoleMachineId role,
                                                             SoundMachineId sound, int knob);
const EngineParamDescriptor* advancedSoundPageRoutedParamDescriptor (KnobMode mode, int knob,
                                                                     SoundMachineId sound);

class Engine
{
public:
    Engine();

    // Runs one block of n samples. outputs may be null; only the built-in voices write audio.
    void process (const AudioProcessContext& ctx, float* const* outputs, unsigned n);
    static void clearOutputs (float* const* outputs, unsigned n);

    // Control events arrive from outside the audio thread: every index is range-checked before
    // it is narrowed and every value is made safe before it becomes an integer.
    void applyControlEvent (const ControlEvent& e);
    void handleControlEvent (const ControlEvent& e) { applyControlEvent (e); }

    // ---- Surface and editing (audio thread) ----
    void toggleTrackMute (int track);
    void selectTrack (int track);
    void cycleParamPage() { paramPageB = !paramPageB; }
    bool setButtonMode (int mode);
    bool setKnobMode (int mode);
    bool setTrackSequencerMachine (int track, int kind);
    bool setTrackGenerator (int track, int id);
    void editRoutedParam (int knob, int delta);
    void resetRoutedParam (int knob);
    void editGeneratorRoutedParam (TrackState& track, int knob, int delta);
    void resetGeneratorRoutedParam (TrackState& track, int knob);

    // ---- Roles, styles, templates and variations (audio thread) ----
    bool setTrackSoundMachine (int track, int id);
    void clearTrackSampleAssignment (int track);
    bool setTrackRoleMachine (int track, int role);
    bool setTrackRoleMachineForBrowsing (int track, int role);
    bool setTrackVoiceMetadata (int track, const VoiceMetadataEntry& entry);
    bool setTrackVoiceFamily (int track, int family);
    bool cycleTrackVoiceFamily (int track, bool backwards);
    bool cycleTrackRoleMachine (int track, bool backwards);
    bool setTrackStyleTemplate (int track, int style);
    bool cycleTrackStyleTemplate (int track, bool backwards);
    bool setTrackPatternTemplate (int track, int id);
    bool cycleTrackPatternTemplate (int track, bool backwards);
    bool setTrackPatternVariation (int track, int v);
    bool cycleTrackPatternVariation (int track, bool backwards);
    bool setTrackVoiceVariation (int track, int v);
    bool cycleTrackVoiceVariation (int track, bool backwards);
    const VoiceMetadataEntry* selectedVoiceMetadata (int track) const;

    // Message thread, while the audio thread does not use the engine: allocates.
    void setVoiceMetadataIndex (VoiceMetadataIndex index);

    // Message thread, while the audio thread does not use the engine (the track's sample slot is
    // engine state). Assigns `sample` to the track's own pool slot (track + 1) and, on success,
    // points the track at it. kSampleBadSlot for a track above 15; otherwise the pool's result.
    SampleResult assignLoadedSampleToTrack (std::uint8_t track,
                                            std::shared_ptr<const SampleData> sample);

    // ---- Snapshot ----
    EngineSnapshot buildSnapshot() const;
    EngineSnapshot snapshot() const { return buildSnapshot(); }
    // Audio thread: builds the snapshot straight into the writer's slot and publishes it.
    void publishSnapshot (TripleBufferSnapshot& buffer) const;
    void buildSnapshotInto (EngineSnapshot& out) const;
    bool fillGeneratorSurfaceSnapshot (const TrackState& track, int trackIndex,
                                       GeneratorSurfaceSnapshot& out) const;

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
    VoiceMetadataIndex voiceMetadata;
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

    // The block being processed, for flushTriggers.
    struct BlockInProgress
    {
        std::uint64_t start = 0;
        unsigned length = 0;
        double sampleRate = 0.0;
        int triggersDone = 0;
        bool notesFit = true;
    };
    BlockInProgress block_;

    // The most machine calls one track makes in one block.
    static constexpr int kMaxMachineCallsPerBlock = 128;

private:
    // What an event handler needs of a control event: its index, its value made safe as an
    // integer (eventValueAsInt), and the raw value for the few events that read it as a float.
    struct ControlEventArgs
    {
        std::int32_t type;
        int index;
        std::int32_t value;
        float raw;

        bool indexIsTrack() const { return index >= 0 && index < kTrackCount; }
        bool backwards() const { return raw < 0.0f; } // cycle events step back on a negative value
    };
    using EventArgs = const ControlEventArgs&;
    using ControlEventHandler = void (*) (Engine&, EventArgs);
    struct ControlEventRow
    {
        std::int32_t type;
        ControlEventHandler handler;
    };
    static const ControlEventRow controlEventRows[];
    // The handler of an event type, or null for a type the engine ignores.
    static const ControlEventHandler* controlEventHandler (std::int32_t type);
    void pressTrackButton (int track);
    void setSequencerMachineFromEvent (int track, std::int32_t kind);
    void nextSoundMachine();
    void cycleSequencerMachine();
    void recallSceneFromEvent (int scene);
    TrackState& selectedTrack()
    {
        return state.tracks[static_cast<std::size_t> (selectedTrackIndex())];
    }

    int selectedTrackIndex() const;
    void resetSequencersAtClock() { resetSequencers (clock.samplePosition); }
    void markDirty (TrackState& track) { track.selected().dirty = 1; }
    void applyStepEdit (int type, int step, std::int32_t value);
    void selectPage (int page);
    void addPage();
    void applyPageOperation (int type, std::int32_t value);
    void launchSelectedVariation();
    void setGeneratorFromEvent (int track, int id);
    void cycleGenerator (bool backwards);
    bool applyRoutedValue (TrackState& track, const EngineParamDescriptor& d, std::int64_t value,
                           bool edit);
    const EngineParamDescriptor* routedDescriptor (const TrackState& track, int knob) const;
    void resetVoicesIfChanged (int track, SoundMachineId before);
    void fillTrackSnapshot (int t, TrackSnapshot& out) const;
    void fillPanelSnapshot (int t, EngineSnapshot& out) const;
    void fillStepRow (int t, const TrackParams& effective, SequencerPanelSnapshot& panel) const;
    void fillVoiceFields (int t, SequencerPanelSnapshot& panel) const;

    void processSequencers (std::uint64_t start, unsigned n, double sampleRate);
    void processTrackSteps (std::uint8_t t, std::uint64_t start, std::uint64_t end,
                            double sampleRate);
    void startStepClock (StepClock& clk, std::uint64_t start, double sampleRate) const;
    void anchorStepClock (StepClock& clk, std::uint64_t sample, std::uint64_t stepsAfter,
                          double sampleRate) const;
    void advanceStepClock (StepClock& clk, double sampleRate) const;
    bool applyPendingVariation (std::uint8_t t, StepClock& clk, double sampleRate);
    // Turns the triggers made so far in this block into notes with the current parameters.
    void flushTriggers();
    // False when the trigger list is full.
    bool runMachine (std::uint8_t t, const StepBoundaryInfo& info);
    int loopLength (const TrackState& track) const;
};
} // namespace quor
