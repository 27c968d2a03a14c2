// The control events: a table of event in, state change out, and random events from outside.

#include "EngineTestSupport.h"
#include "quor/Variations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace quor::test
{
namespace
{
// One table row: a fresh engine, an optional setup, events applied in order, then a check on the
// resulting engine.
struct EventCase
{
    const char* name;
    std::function<void (Engine&)> setup;
    std::vector<ControlEvent> events;
    std::function<void (const Engine&)> check;
};

// Read-only and mutable accessors that take the track index as int.
const TrackState& track (const Engine& e, int t)
{
    return e.state.tracks[static_cast<std::size_t> (t)];
}
TrackState& track (Engine& e, int t)
{
    return e.state.tracks[static_cast<std::size_t> (t)];
}

// Track 0 as a step-sequencer track, which the step-editing cases need.
void stepTrack (Engine& e)
{
    setMachine (e, 0, SequencerMachineKind::Step);
}
// Selecting variation 1 while variation 0 stays active sends edits to the stored variation instead
// of the live page.
void notLive (Engine& e)
{
    stepTrack (e);
    setSelectedVariationIndex (track (e, 0), 1);
}

std::vector<EventCase> eventCases()
{
    using namespace event;
    // Non-finite values are fed as event values; the cases expect them ignored or clamped.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    return {
        { "button selects a track in select mode",
          nullptr,
          { { Button, 5, 0 } },
          [] (const Engine& e) { EXPECT_EQ (e.surface.selectedTrack, 5); } },
        { "button index 256 is no track",
          nullptr,
          { { Button, 256, 0 } },
          [] (const Engine& e) { EXPECT_EQ (e.surface.selectedTrack, 0); } },
        { "button mutes in mute mode",
          nullptr,
          { { ButtonModeSet, 0, 1 }, { Button, 3, 0 } },
          [] (const Engine& e) { EXPECT_EQ (track (e, 3).muted, 1); } },
        { "button with shift mutes in select mode",
          nullptr,
          { { Shift, 0, 1 }, { Button, 4, 0 }, { Shift, 0, 0 }, { Button, 6, 0 } },
          [] (const Engine& e)
          {
              // Shift turns the select-mode button into a mute; after release the same kind of
              // press selects again.
              EXPECT_EQ (track (e, 4).muted, 1);
              EXPECT_EQ (e.surface.selectedTrack, 6);
          } },
        { "button toggles live steps in step mode on a step track",
          stepTrack,
          { { ButtonModeSet, 0, 2 }, { Button, 9, 0 } },
          [] (const Engine& e)
          {
              // Both the live page and page 0 of the active variation change, but unlike
              // ToggleStep the variation is not marked dirty.
              EXPECT_EQ (track (e, 0).livePage[9].on, 1);
              EXPECT_EQ (track (e, 0).active().pages[0][9].on, 1);
              EXPECT_EQ (track (e, 0).active().dirty, 0);
          } },
        { "button in step mode on a generator track does nothing",
          nullptr,
          { { ButtonModeSet, 0, 2 }, { Button, 9, 0 } },
          [] (const Engine& e) { EXPECT_EQ (track (e, 0).livePage[9].on, 0); } },
        { "button mode 256 is ignored",
          nullptr,
          { { ButtonModeSet, 0, 1 }, { ButtonModeSet, 0, 256 } },
          [] (const Engine& e) { EXPECT_EQ (e.state.buttonMode, ButtonMode::Mute); } },
        { "page toggle, aux toggle and shift",
          nullptr,
          { { PageToggle, 0, 0 }, { AuxToggle, 0, 0 }, { Shift, 0, 5 } },
          [] (const Engine& e)
          {
              // A Shift value of 5 counts as held, like 1.
              EXPECT_TRUE (e.paramPageB);
              EXPECT_TRUE (e.auxFlag);
              EXPECT_TRUE (e.shiftHeld);
          } },
        { "shift with NaN is released",
          nullptr,
          { { Shift, 0, 1 }, { Shift, 0, nan } },
          [] (const Engine& e) { EXPECT_FALSE (e.shiftHeld); } },
        { "toggle step live marks dirty and stores",
          stepTrack,
          { { ToggleStep, 3, 0 } },
          [] (const Engine& e)
          {
              EXPECT_EQ (track (e, 0).livePage[3].on, 1);
              EXPECT_EQ (track (e, 0).active().pages[0][3].on, 1);
              EXPECT_EQ (track (e, 0).active().dirty, 1);
          } },
        { "toggle step on a stored variation",
          notLive,
          { { ToggleStep, 3, 0 } },
          [] (const Engine& e)
          {
              // On a stored variation the live page stays as it was; only variation 1 changes and
              // is marked dirty.
              EXPECT_EQ (track (e, 0).livePage[3].on, 0);
              EXPECT_EQ (track (e, 0).variations[1].pages[0][3].on, 1);
              EXPECT_EQ (track (e, 0).variations[1].dirty, 1);
          } },
        { "sequencer machine live",
          nullptr,
          { { SequencerMachine, 2, 4 } },
          [] (const Engine& e) { EXPECT_EQ (track (e, 2).machine, SequencerMachineKind::Arp); } },
        { "sequencer machine stored when not live",
          notLive,
          { { SequencerMachine, 0, 1 } },
          [] (const Engine& e)
          {
              // The live machine stays Step while the stored variation takes value 1 as Euclid.
              EXPECT_EQ (track (e, 0).machine, SequencerMachineKind::Step);
              EXPECT_EQ (track (e, 0).variations[1].machine, SequencerMachineKind::Euclid);
          } },
        { "sequencer machine out of range",
          nullptr,
          { { SequencerMachine, 2, 5 }, { SequencerMachine, 16, 1 }, { SequencerMachine, 2, inf } },
          [] (const Engine& e)
          { EXPECT_EQ (track (e, 2).machine, SequencerMachineKind::Generator); } },
        { "sound and role machines",
          nullptr,
          { { SoundMachine, 1, 3 }, { RoleMachine, 2, 11 } },
          [] (const Engine& e)
          {
              // SoundMachine 3 gives Noise; RoleMachine 11 sets the role and moves track 2 to
              // Noise as well.
              EXPECT_EQ (track (e, 1).soundMachine, SoundMachineId::Noise);
              EXPECT_EQ (track (e, 2).role, 11);
              EXPECT_EQ (track (e, 2).soundMachine, SoundMachineId::Noise);
          } },
        { "voice family picks its first entry",
          nullptr,
          { { VoiceFamily, 0, 6 } },
          [] (const Engine& e) { EXPECT_EQ (track (e, 0).role, 4); } },
        { "knob mode",
          nullptr,
          { { KnobModeSet, 0, 4 }, { KnobModeSet, 0, 6 } },
          [] (const Engine& e) { EXPECT_EQ (e.state.knobMode, KnobMode::Sound); } },
        { "next sound machine",
          nullptr,
          { { NextSoundMachine, 0, 0 }, { NextSoundMachine, 0, 0 } },
          [] (const Engine& e) { EXPECT_EQ (track (e, 0).soundMachine, SoundMachineId::Sample); } },
        { "cycle machine",
          nullptr,
          { { CycleMachine, 0, 0 }, { CycleMachine, 0, 0 } },
          [] (const Engine& e) { EXPECT_EQ (track (e, 0).machine, SequencerMachineKind::Step); } },
        { "style needs an allowed pair",
          [] (Engine& e) { e.setTrackRoleMachine (0, 3); },
          { { Style, 0, 3 }, { Style, 0, 9 } },
          [] (const Engine& e) { EXPECT_EQ (track (e, 0).style, 9); } },
        { "cycle style",
          [] (Engine& e) { e.setTrackRoleMachine (0, 14); },
          { { CycleStyle, 0, 1 }, { CycleStyle, 0, 1 } },
          [] (const Engine& e) { EXPECT_EQ (track (e, 0).style, 1); } },
        { "pattern template and variation",
          [] (Engine& e) { e.setTrackRoleMachine (0, 2); },
          { { PatternTemplate, 0, 6 }, { PatternVariation, 0, 3 } },
          [] (const Engine& e)
          {
              // Both values set on a track whose role machine is 2.
              EXPECT_EQ (track (e, 0).patternTemplate, 6);
              EXPECT_EQ (track (e, 0).patternVariation, 3);
          } },
        { "voice variation needs a role",
          nullptr,
          { { VoiceVariation, 0, 3 } },
          [] (const Engine& e) { EXPECT_EQ (track (e, 0).voiceVariation, 0); } },
        { "select variation and page",
          stepTrack,
          { { AddPage, 0, 0 }, { ToggleStep, 2, 0 }, { SelectPage, 0, 0 }, { SelectPage, 5, 0 } },
          [] (const Engine& e)
          {
              // After AddPage the toggle lands on page 1. SelectPage 0 returns to page 0,
              // SelectPage 5 is expected to leave it there, and the live page shows page 0, where
              // step 2 is off.
              EXPECT_EQ (track (e, 0).active().activePage, 0);
              EXPECT_EQ (track (e, 0).active().pages[1][2].on, 1);
              EXPECT_EQ (track (e, 0).livePage[2].on, 0);
          } },
        { "add page to a stored variation",
          notLive,
          { { AddPage, 0, 0 } },
          [] (const Engine& e)
          {
              // Only the stored variation gains a page; the active one keeps one.
              EXPECT_EQ (track (e, 0).variations[1].pageCount, 2);
              EXPECT_EQ (track (e, 0).active().pageCount, 1);
          } },
        { "launch while stopped switches at once",
          stepTrack,
          { { SelectVariation, 3, 0 }, { LaunchVariation, 0, 0 } },
          [] (const Engine& e)
          {
              // Stopped, the launch switches at once, and pendingVariation 255 marks nothing
              // queued.
              EXPECT_EQ (track (e, 0).activeVariation, 3);
              EXPECT_EQ (track (e, 0).pendingVariation, 255);
          } },
        { "launch while playing only queues",
          [] (Engine& e) { e.play(); },
          { { SelectVariation, 3, 0 }, { LaunchVariation, 0, 0 } },
          [] (const Engine& e)
          {
              // Playing, the launch only queues variation 3 and the active variation stays 0.
              EXPECT_EQ (track (e, 0).activeVariation, 0);
              EXPECT_EQ (track (e, 0).pendingVariation, 3);
          } },
        { "duplicate and clear variation",
          stepTrack,
          { { ToggleStep, 1, 0 }, { DuplicateVariation, 0, 0 }, { ClearVariation, 0, 0 } },
          [] (const Engine& e)
          {
              // Duplicate copies variation 0 into 1 and selects the copy; Clear then empties only
              // that copy, leaving step 1 on in the original.
              EXPECT_EQ (track (e, 0).selectedVariation, 1);
              EXPECT_EQ (track (e, 0).variations[1].pages[0][1].on, 0);
              EXPECT_EQ (track (e, 0).variations[0].pages[0][1].on, 1);
          } },
        { "capture and recall scenes",
          nullptr,
          { { CaptureScene, 2, 0 },
            { SelectVariation, 4, 0 },
            { LaunchVariation, 0, 0 },
            { RecallScene, 2, 0 },
            { RecallScene, 300, 0 } },
          [] (const Engine& e)
          {
              // Scene 2, captured with variation 0, restores it after variation 4 was launched;
              // RecallScene 300 is ignored, so the current scene stays 2.
              EXPECT_EQ (track (e, 0).activeVariation, 0);
              EXPECT_EQ (e.state.currentScene, 2);
          } },
        { "note on clamps velocity and ignores note 128",
          nullptr,
          { { NoteOn, 60, 0 }, { NoteOn, 61, 200 }, { NoteOn, 128, 90 }, { NoteOn, 62, nan } },
          [] (const Engine& e)
          {
              // Velocity 0 is stored as 1 and 200 as 127; note 128 is not held, so three of the
              // four notes count, the NaN-velocity one included.
              EXPECT_EQ (e.arpHeld[0].count, 3);
              EXPECT_EQ (e.arpHeld[0].velocities[0], 1);
              EXPECT_EQ (e.arpHeld[0].velocities[1], 127);
          } },
        { "note off with latch keeps the note",
          nullptr,
          { { NoteOn, 60, 90 }, { NoteOff, 60, 0 } },
          [] (const Engine& e) { EXPECT_EQ (e.arpHeld[0].count, 1); } },
        { "generator live and stored",
          nullptr,
          { { Generator, 0, 2 }, { Generator, 1, 7 } },
          [] (const Engine& e)
          {
              // Value 2 gives Turing on track 0, track 1 ends at Euclid after value 7, and the
              // edit marks track 0's active variation dirty.
              EXPECT_EQ (track (e, 0).generator, GeneratorId::Turing);
              EXPECT_EQ (track (e, 1).generator, GeneratorId::Euclid);
              EXPECT_EQ (track (e, 0).active().dirty, 1);
          } },
        { "cycle generator backwards wraps",
          nullptr,
          { { CycleGenerator, 0, -1 } },
          [] (const Engine& e) { EXPECT_EQ (track (e, 0).generator, GeneratorId::Walk); } },
        { "keyboard lock, unlock and toggle",
          nullptr,
          { { LockKeyboard, 7, 0 },
            { UnlockKeyboard, 0, 0 },
            { Button, 9, 0 },
            { ToggleKeyboardLock, 0, 0 } },
          [] (const Engine& e)
          {
              // Button 9 selects track 9 while unlocked, and the toggle locks the keyboard to that
              // selected track.
              EXPECT_EQ (e.state.keyboardLocked, 1);
              EXPECT_EQ (e.state.lockedTrack, 9);
              EXPECT_EQ (e.keyboardTargetTrack(), 9);
          } },
        { "lock to track 256 is ignored",
          nullptr,
          { { LockKeyboard, 256, 0 } },
          [] (const Engine& e) { EXPECT_EQ (e.state.keyboardLocked, 0); } },
        { "step overrides",
          stepTrack,
          { { StepPitch, 1, 200 },
            { StepVelocity, 1, 0 },
            { StepGate, 1, 150 },
            { StepProbability, 1, 0 },
            { StepRepeats, 1, 0 },
            { StepVelocity, 2, 50 },
            { StepVelocity, 2, -1 } },
          [] (const Engine& e)
          {
              // Overrides clamp: pitch 200 to 127, velocity 0 to 1, gate 150 to 100, repeats 0 to
              // 1, while probability 0 stays. Velocity -1 clears step 2's override but keeps the
              // last value 50, and live edits also reach page 0.
              const auto& s = track (e, 0).livePage[1];
              EXPECT_EQ (s.hasPitch, 1);
              EXPECT_EQ (s.pitch, 127);
              EXPECT_EQ (s.velocity, 1);
              EXPECT_EQ (s.gate, 100);
              EXPECT_EQ (s.hasProbability, 1);
              EXPECT_EQ (s.probability, 0);
              EXPECT_EQ (s.repeats, 1);
              EXPECT_EQ (track (e, 0).livePage[2].hasVelocity, 0);
              EXPECT_EQ (track (e, 0).livePage[2].velocity, 50);
              EXPECT_EQ (track (e, 0).active().pages[0][1].pitch, 127);
          } },
        { "rotate page by 17 and by -1",
          stepTrack,
          { { ToggleStep, 0, 0 }, { RotatePage, 0, 17 }, { RotatePage, 0, -1 } },
          [] (const Engine& e) { EXPECT_EQ (track (e, 0).livePage[0].on, 1); } },
        { "page duplicate and remove",
          stepTrack,
          { { ToggleStep, 4, 0 }, { DuplicatePage, 0, 0 }, { RemovePage, 0, 0 } },
          [] (const Engine& e)
          {
              // Duplicate then remove leaves a single page, with step 4 still on.
              EXPECT_EQ (track (e, 0).active().pageCount, 1);
              EXPECT_EQ (track (e, 0).livePage[4].on, 1);
          } },
        { "clear page",
          stepTrack,
          { { ToggleStep, 4, 0 }, { ClearPage, 0, 0 } },
          [] (const Engine& e) { EXPECT_EQ (track (e, 0).livePage[4].on, 0); } },
        { "play and stop",
          nullptr,
          { { Play, 0, 0 } },
          [] (const Engine& e) { EXPECT_TRUE (e.isPlaying()); } },
        { "unknown types are ignored",
          nullptr,
          { { 0, 1, 1 }, { 4, 1, 1 }, { 6, 1, 1 }, { 12, 1, 1 }, { 55, 1, 1 }, { -3, 1, 1 } },
          [] (const Engine& e) { EXPECT_EQ (e.surface.selectedTrack, 0); } },
    };
}

// Each case runs on its own engine, and SCOPED_TRACE names the case that fails.
TEST (ControlEvents, EachTypeChangesItsPartOfTheState)
{
    for (const auto& c : eventCases())
    {
        SCOPED_TRACE (c.name);
        auto engine = makeEngine();
        // setup may be empty; only the cases that need a step track or a role set it.
        if (c.setup)
            c.setup (*engine);
        for (const auto& e : c.events)
            engine->applyControlEvent (e);
        c.check (*engine);
    }
}

// ---- Routed knobs -------------------------------------------------------------------------

struct RoutedFixture : testing::Test
{
    // engine is declared first, so it exists when t binds into its state; t stays valid for the
    // fixture's life.
    std::unique_ptr<Engine> engine = makeEngine();
    TrackState& t = engine->state.tracks[0];

    // Sends one control event of the given type, index and value.
    void send (int type, int index, float value)
    {
        engine->applyControlEvent ({ type, index, value });
    }
};

TEST_F (RoutedFixture, PatternKnobsEditPageAParametersAndOptionListsMoveAtHalfSpeed)
{
    // Euclid machine with knob mode 1 routes the knobs to pattern parameters.
    setMachine (*engine, 0, SequencerMachineKind::Euclid);
    send (event::KnobModeSet, 0, 1);
    send (event::EditRoutedParam, param::Scale, 1);
    EXPECT_EQ (t.params[param::Scale], 1);
    send (event::EditRoutedParam, param::Scale, 2);
    EXPECT_EQ (t.params[param::Scale], 2);
    // 500 clamps to VEL's maximum of 127.
    send (event::EditRoutedParam, param::Vel, 500);
    EXPECT_EQ (t.params[param::Vel], 127);
    send (event::Shift, 0, 1);
    // With shift a delta of -40 moves VEL by only 1: 127 to 126.
    send (event::EditRoutedParam, param::Vel, -40);
    EXPECT_EQ (t.params[param::Vel], 126);
    send (event::EditRoutedParam, param::Div, 1); // option list: shift keeps delta / 2 = 0
    EXPECT_EQ (t.params[param::Div], 4);
    EXPECT_EQ (t.active().dirty, 1);
    // Reset restores VEL's default of 100, and shift does not affect it.
    send (event::ResetRoutedParam, param::Vel, 0);
    EXPECT_EQ (t.params[param::Vel], 100);
    send (event::Shift, 0, 0);
    // Infinity and NaN both leave VEL at 127.
    send (event::EditRoutedParam, param::Vel, std::numeric_limits<float>::infinity());
    EXPECT_EQ (t.params[param::Vel], 127);
    send (event::EditRoutedParam, param::Vel, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (t.params[param::Vel], 127);
}

TEST_F (RoutedFixture, PatternKnobsOnAStoredVariationEditItsOwnedValues)
{
    // Same routing as above, but edits go to stored variation 1.
    setMachine (*engine, 0, SequencerMachineKind::Euclid);
    send (event::KnobModeSet, 0, 1);
    send (event::SelectVariation, 1, 0);
    // The owned PULSES of variation 1 moves 4 + 3 = 7 while the live value stays 4.
    send (event::EditRoutedParam, param::Pulses, 3);
    EXPECT_EQ (t.params[param::Pulses], 4);
    EXPECT_EQ (t.variations[1].ownedParams[param::Pulses], 7);
    EXPECT_EQ (t.variations[1].dirty, 1);
    send (event::EditRoutedParam, param::Tone, 10); // TONE is not owned: live
    // The live TONE moves 50 + 10 = 60.
    EXPECT_EQ (t.params[param::Tone], 60);
}

TEST_F (RoutedFixture, VoiceKnobsFollowTheSoundMachineOrTheRole)
{
    send (event::EditRoutedParam, 2, 100); // OSC-1 row 2: DECAY
    // DECAY 250 + 100 = 350, with no knob mode set.
    EXPECT_EQ (t.params[param::Decay], 350);
    send (event::EditRoutedParam, 0, 2); // WAVE, an option list: +1
    EXPECT_EQ (t.params[param::Sound1], 1);
    // With a role machine set, the knob rows switch to role controls.
    ASSERT_TRUE (engine->setTrackRoleMachine (0, 1));
    send (event::EditRoutedParam, 1, 1); // cycles the role within KICK
    EXPECT_EQ (t.role, 2);
    send (event::EditRoutedParam, 6, -1); // voice variation 0 → 15
    EXPECT_EQ (t.voiceVariation, 15);
    // VEL before the edit, so the check holds whatever the role set.
    const auto vel = t.params[param::Vel];
    send (event::EditRoutedParam, 2, -6); // voice-common VEL
    EXPECT_EQ (t.params[param::Vel], vel - 6);
    send (event::ResetRoutedParam, 2, 0);  // the role and style default, not the descriptor's
    EXPECT_EQ (t.params[param::Vel], 116); // DEEP KICK's own 116: DUB TECHNO overrides nothing
}

TEST_F (RoutedFixture, GeneratorPageKnobs)
{
    send (event::KnobModeSet, 0, 1);
    send (event::EditRoutedParam, 1, 3); // PULSES of EUCLID
    // EUCLID's row 0 of generatorParams: PULSES 4 + 3 = 7.
    EXPECT_EQ (t.generatorParams[0][1], 7);
    send (event::EditRoutedParam, 3, 5); // ACCENT 0..0 never changes
    EXPECT_EQ (t.generatorParams[0][3], 0);
    // PROB 100 - 30 = 70.
    send (event::EditRoutedParam, 6, -30); // PROB is the track's
    EXPECT_EQ (t.params[param::Prob], 70);
    // The generator moves from Euclid to Turing, so the following row-3 edits and reset go to
    // generatorParams[1].
    send (event::EditRoutedParam, 8, 1); // generator choice
    EXPECT_EQ (t.generator, GeneratorId::Turing);
    send (event::EditRoutedParam, 3, 1); // LOCK on/off: delta / 2 = 0
    EXPECT_EQ (t.generatorParams[1][3], 0);
    send (event::EditRoutedParam, 3, 2);
    EXPECT_EQ (t.generatorParams[1][3], 1);
    // VEL 100 + 3 = 103.
    send (event::EditRoutedParam, 10, 3); // context knob: VEL
    EXPECT_EQ (t.params[param::Vel], 103);
    send (event::ResetRoutedParam, 3, 0);
    EXPECT_EQ (t.generatorParams[1][3], 0);
    send (event::ResetRoutedParam, 6, 0);
    EXPECT_EQ (t.params[param::Prob], 100);
}

TEST_F (RoutedFixture, AdvancedPagesSkipTheDecayRowAndMapLevels)
{
    // In knob mode 4 row 2 maps to nothing, so DECAY keeps its 250.
    send (event::KnobModeSet, 0, 4);
    send (event::EditRoutedParam, 2, 100); // OSC-1 row 2 is DECAY: no target
    EXPECT_EQ (t.params[param::Decay], 250);
    send (event::EditRoutedParam, 8, 10); // TONE
    EXPECT_EQ (t.params[param::Tone], 60);
    // Knob mode 5 maps row 2 to DECAY again: 250 + 100.
    send (event::KnobModeSet, 0, 5);
    send (event::EditRoutedParam, 2, 100); // DECAY
    EXPECT_EQ (t.params[param::Decay], 350);
    // Knob mode 2 routes no knobs, so STEPS keeps 16.
    send (event::KnobModeSet, 0, 2);
    send (event::EditRoutedParam, 0, 10); // no routed targets
    EXPECT_EQ (t.params[param::Steps], 16);
}

// ---- Random events from outside ------------------------------------------------------------

void expectStateInRange (const Engine& e)
{
    // The ranges every state field must stay in, whatever events arrived.
    EXPECT_GE (e.surface.selectedTrack, 0);
    EXPECT_LT (e.surface.selectedTrack, kTrackCount);
    EXPECT_LE (static_cast<int> (e.state.buttonMode), 2);
    EXPECT_LE (static_cast<int> (e.state.knobMode), 5);
    EXPECT_LT (e.state.lockedTrack, kTrackCount);
    EXPECT_LT (e.state.currentScene, kSceneCount);
    for (const auto& t : e.state.tracks)
    {
        for (ParamId id = 0; id < kTrackParamCount; ++id)
        {
            // A sound slot keeps its value when the sound machine changes, so it stays within
            // the union of the machines' ranges for that slot.
            int lo = findParamDescriptor (id)->min, hi = findParamDescriptor (id)->max;
            for (int m = 1; m <= 4; ++m)
            {
                const auto* d = findParamDescriptor (id, static_cast<SoundMachineId> (m));
                lo = std::min (lo, d->min);
                hi = std::max (hi, d->max);
            }
            EXPECT_GE (t.params[id], lo) << int (id);
            EXPECT_LE (t.params[id], hi) << int (id);
        }
        EXPECT_GE (static_cast<int> (t.machine), 1);
        EXPECT_LE (static_cast<int> (t.machine), 4);
        EXPECT_GE (static_cast<int> (t.generator), 1);
        EXPECT_LE (static_cast<int> (t.generator), 3);
        EXPECT_LT (t.activeVariation, kVariationCount);
        EXPECT_LT (t.selectedVariation, kVariationCount);
        // 255 is the only allowed value outside the variation range, meaning nothing queued.
        EXPECT_TRUE (t.pendingVariation < kVariationCount || t.pendingVariation == 255);
        for (const auto& v : t.variations)
        {
            EXPECT_GE (v.pageCount, 1);
            EXPECT_LE (v.pageCount, kMaxPages);
            EXPECT_LT (v.activePage, v.pageCount);
        }
    }
    // At most 8 held arp notes per track, however many NoteOn events came.
    for (const auto& held : e.arpHeld)
        EXPECT_LE (held.count, 8);
}

// One draw in three picks an edge value: signs, byte and 7-bit limits and one past them, huge
// values, infinities, NaN and the smallest denormal. Otherwise an integer in -20..20, since rng()
// % 41 gives 0..40.
float randomValue (std::mt19937& rng)
{
    static const float specials[] = { 0.0f,
                                      -1.0f,
                                      1.0f,
                                      2.0f,
                                      127.0f,
                                      128.0f,
                                      255.0f,
                                      256.0f,
                                      -256.0f,
                                      1e9f,
                                      -1e9f,
                                      3e38f,
                                      std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity(),
                                      std::numeric_limits<float>::quiet_NaN(),
                                      std::numeric_limits<float>::denorm_min() };
    if (rng() % 3 == 0)
        return specials[rng() % std::size (specials)];
    return static_cast<float> (static_cast<int> (rng() % 41) - 20);
}

// One draw in three picks an edge index: -1, byte and 7-bit limits and one past them, and the int
// extremes. Otherwise an index in 0..19.
int randomIndex (std::mt19937& rng)
{
    static const int specials[] = { -1,
                                    0,
                                    7,
                                    8,
                                    15,
                                    16,
                                    127,
                                    128,
                                    255,
                                    256,
                                    257,
                                    65536,
                                    std::numeric_limits<int>::max(),
                                    std::numeric_limits<int>::min() };
    if (rng() % 3 == 0)
        return specials[rng() % std::size (specials)];
    return static_cast<int> (rng() % 20);
}

// Four seeds, each for 1500 blocks of 256 samples with 8 random events before each block; types
// rng() % 60 - 2 span -2..57, unknown types included.
TEST (ControlEvents, RandomEventsKeepTheStateInRange)
{
    for (unsigned seed = 1; seed <= 4; ++seed)
    {
        SCOPED_TRACE (seed);
        std::mt19937 rng (seed);
        auto engine = makeEngine();
        TripleBufferSnapshot snapshots;
        const AudioProcessContext ctx{ 48000.0, 256, 0 };
        for (int block = 0; block < 1500; ++block)
        {
            for (int i = 0; i < 8; ++i)
                engine->applyControlEvent (
                    { static_cast<int> (rng() % 60) - 2, randomIndex (rng), randomValue (rng) });
            // process receives nullptr for its output, and a snapshot is published every block, so
            // both paths run under the random state.
            engine->process (ctx, nullptr, 256);
            engine->publishSnapshot (snapshots);
        }
        expectStateInRange (*engine);
        // The last published snapshot must also hold a valid selected track.
        const auto& snapshot = snapshots.read();
        EXPECT_LT (snapshot.selectedTrack, kTrackCount);
    }
}
} // namespace
} // namespace quor::test
