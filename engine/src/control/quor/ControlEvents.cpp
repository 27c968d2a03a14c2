// The control-event command set and the routed-parameter editing behind the knob events.

#include "quor/Engine.h"
#include "quor/Roles.h"
#include "quor/Variations.h"

#include <algorithm>
#include <cmath>

namespace quor
{
// Truncates in double, which holds every int32 exactly, so the bound tests are exact. For example
// 3.9f gives 3, -3.9f gives -3 and 3e9f gives INT32_MAX.
std::int32_t eventValueAsInt (float value)
{
    if (std::isnan (value))
        return 0;
    const double truncated = std::trunc (static_cast<double> (value));
    if (truncated >= 2147483647.0)
        return INT32_MAX;
    if (truncated <= -2147483648.0)
        return INT32_MIN;
    return static_cast<std::int32_t> (truncated);
}

namespace
{
// Takes 64-bit arguments so both int and int32 callers compare without narrowing. Both bounds are
// inclusive.
bool inRange (std::int64_t v, std::int64_t lo, std::int64_t hi)
{
    return v >= lo && v <= hi;
}
} // namespace

int Engine::selectedTrackIndex() const
{
    // Clamps rather than rejects, so even an out-of-range surface.selectedTrack gives a usable
    // index into state.tracks.
    return std::clamp (surface.selectedTrack, 0, kTrackCount - 1);
}

void Engine::toggleTrackMute (int track)
{
    // XOR with 1 flips muted between 0 and 1. A track outside the range is ignored without any
    // report.
    if (inRange (track, 0, kTrackCount - 1))
        state.tracks[static_cast<std::size_t> (track)].muted ^= 1;
}

void Engine::selectTrack (int track)
{
    if (inRange (track, 0, kTrackCount - 1))
        surface.selectedTrack = track;
}

bool Engine::setButtonMode (int mode)
{
    // The whole int is checked against 0..2, and on failure the mode is left as it was.
    if (!inRange (mode, 0, 2))
        return false;
    state.buttonMode = static_cast<ButtonMode> (mode);
    return true;
}

bool Engine::setKnobMode (int mode)
{
    if (!inRange (mode, 0, 5))
        return false;
    state.knobMode = static_cast<KnobMode> (mode);
    return true;
}

// Returns false without touching state when either argument is out of range. On success it sets
// the live machine and always restarts the sequencers at the clock.
bool Engine::setTrackSequencerMachine (int track, int kind)
{
    if (!inRange (track, 0, kTrackCount - 1) || !inRange (kind, 1, 4))
        return false;
    auto& t = state.tracks[static_cast<std::size_t> (track)];
    t.machine = static_cast<SequencerMachineKind> (kind);
    // The template defaults are reapplied for the new machine only when the track has both a role
    // and a pattern template.
    if (t.role != 0 && t.patternTemplate != 0)
    {
        // The pattern variation is saved before the defaults are applied and written back at the
        // end, so the track keeps the variation it had.
        const auto variation = t.patternVariation;
        if (applyPatternTemplateDefaults (t, t.patternTemplate))
        {
            if (t.machine == SequencerMachineKind::Step)
                applyStepPatternVariation (t, variation);
            else if (t.machine == SequencerMachineKind::Euclid ||
                     (t.machine == SequencerMachineKind::Generator &&
                      t.generator == GeneratorId::Euclid))
            {
                applyEuclideanPatternVariation (t, variation);
                // A Generator track running Euclid also gets copyEuclidParamsToGenerator after the
                // Euclidean variation is applied.
                if (t.machine == SequencerMachineKind::Generator)
                    copyEuclidParamsToGenerator (t);
            }
            t.patternVariation = variation;
        }
    }
    resetSequencersAtClock();
    return true;
}

bool Engine::setTrackGenerator (int track, int id)
{
    // Generator ids run from 1 to 3. The id is written to the live track fields, not to the
    // selected variation.
    if (!inRange (track, 0, kTrackCount - 1) || !inRange (id, 1, 3))
        return false;
    state.tracks[static_cast<std::size_t> (track)].generator = static_cast<GeneratorId> (id);
    resetSequencersAtClock();
    return true;
}

// ---- Steps and pages of the selected track --------------------------------------------------

void Engine::applyStepEdit (int type, int step, std::int32_t value)
{
    // A step index outside one page is dropped before any state is touched.
    if (!inRange (step, 0, kStepsPerPage - 1))
        return;
    auto& t = state.tracks[static_cast<std::size_t> (selectedTrackIndex())];
    const bool live = t.isLive();
    // A live track edits its livePage working copy. Otherwise the edit goes straight into the
    // active page of the selected variation.
    auto& s =
        live
            ? t.livePage[static_cast<std::size_t> (step)]
            : t.selected().pages[t.selected().activePageClamped()][static_cast<std::size_t> (step)];
    // A negative value clears the override flag and leaves the stored number unchanged. Zero or
    // more sets the flag.
    const bool set = value >= 0;
    // Maps 0 to 1 and caps at hi, so a set override is never zero. For example velocity 0 becomes
    // 1 and 200 becomes 127.
    const auto atLeastOne = [] (std::int32_t v, int hi)
    { return static_cast<std::uint8_t> (v == 0 ? 1 : std::min (v, hi)); };
    switch (type)
    {
        case event::StepPitch:
            s.hasPitch = set;
            if (set)
                s.pitch = static_cast<std::uint8_t> (std::min (value, 127));
            break;
        case event::StepVelocity:
            s.hasVelocity = set;
            if (set)
                s.velocity = atLeastOne (value, 127);
            break;
        case event::StepGate:
            s.hasGate = set;
            if (set)
                s.gate = atLeastOne (value, 100);
            break;
        case event::StepProbability:
            s.hasProbability = set;
            if (set)
                s.probability = static_cast<std::uint8_t> (std::min (value, 100));
            break;
        case event::StepRepeats:
            s.hasRepeats = set;
            if (set)
                s.repeats = atLeastOne (value, 8);
            break;
        // ToggleStep flips on whatever the value is.
        case event::ToggleStep:
            s.on ^= 1;
            break;
        // An unknown type returns before the write-back and the dirty mark.
        default:
            return;
    }
    // Writes livePage back so the variation's stored page matches the edit.
    if (live)
        writeLivePageIntoActive (t);
    markDirty (t);
}

void Engine::selectPage (int page)
{
    auto& t = state.tracks[static_cast<std::size_t> (selectedTrackIndex())];
    if (t.isLive())
    {
        auto& v = t.active();
        // A live track may switch only among the active variation's pages, and never past index 7.
        // The current live page is stored before the switch and the new page loaded after it, so
        // edits on the old page are kept.
        if (!inRange (page, 0, v.pageCount - 1) || page > 7)
            return;
        writeLivePageIntoActive (t);
        v.activePage = static_cast<std::uint8_t> (page);
        loadActivePageIntoLive (t);
    }
    else if (inRange (page, 0, std::min<int> (t.selected().pageCount, 8) - 1))
    {
        t.selected().activePage = static_cast<std::uint8_t> (page);
    }
}

void Engine::addPage()
{
    auto& t = state.tracks[static_cast<std::size_t> (selectedTrackIndex())];
    // Adds to the active variation when live and to the selected one otherwise. The track is
    // marked dirty only if the add reports success.
    if (t.isLive() ? addPageToActiveVariation (t) : variationAddPage (t.selected()))
        markDirty (t);
}

void Engine::applyPageOperation (int type, std::int32_t value)
{
    auto& t = state.tracks[static_cast<std::size_t> (selectedTrackIndex())];
    const bool live = t.isLive();
    bool done = false;
    switch (type)
    {
        case event::ClearPage:
            done = live ? clearActivePage (t) : variationClearPage (t.selected());
            break;
        case event::RotatePage:
            // Rotation works on the stored pages, so a live track flushes livePage first and
            // reloads it afterwards to see the rotated steps.
            if (live)
                writeLivePageIntoActive (t);
            done = variationRotatePage (t.selected(), value);
            if (live)
                loadActivePageIntoLive (t);
            break;
        case event::DuplicatePage:
            done =
                live ? duplicateActivePageInVariation (t) : variationDuplicatePage (t.selected());
            break;
        case event::RemovePage:
            done = live ? removeActivePageFromVariation (t) : variationRemovePage (t.selected());
            break;
        default:
            break;
    }
    if (done)
        markDirty (t);
}

void Engine::launchSelectedVariation()
{
    auto& t = state.tracks[static_cast<std::size_t> (selectedTrackIndex())];
    const auto v = t.selectedVariationClamped();
    // While playing, the launch is only queued in pendingVariation. When stopped it applies at
    // once and clears any queued launch.
    if (surface.playing)
    {
        t.pendingVariation = v;
        return;
    }
    t.pendingVariation = kNoPendingVariation;
    // Launching the variation that is already active only clears the queue.
    if (v == t.activeVariationClamped())
        return;
    // Machine and generator are captured first, so the sequencers reset only when the new
    // variation changes either one.
    const auto machine = t.machine;
    const auto generator = t.generator;
    setActiveVariationIndex (t, v);
    if (t.machine != machine || t.generator != generator)
        resetSequencersAtClock();
}

void Engine::setGeneratorFromEvent (int track, int id)
{
    if (!inRange (track, 0, kTrackCount - 1) || !inRange (id, 1, 3))
        return;
    auto& t = state.tracks[static_cast<std::size_t> (track)];
    // A live track goes through setTrackGenerator, which also restarts the sequencers. A track
    // editing another variation changes only that variation's generator. Both paths mark the track
    // dirty.
    if (t.isLive())
        setTrackGenerator (track, id);
    else
        t.selected().generator = static_cast<GeneratorId> (id);
    markDirty (t);
}

void Engine::cycleGenerator (bool backwards)
{
    const int track = selectedTrackIndex();
    const auto& t = state.tracks[static_cast<std::size_t> (track)];
    // Reads the current id from the state this edit will change: the live track or the selected
    // variation.
    const int current = static_cast<int> (t.isLive() ? t.generator : t.selected().generator);
    int next = 1;
    if (inRange (current, 1, 3))
        next = backwards ? (current == 1 ? 3 : current - 1) : (current == 3 ? 1 : current + 1);
    setGeneratorFromEvent (track, next);
}

// ---- The event table ----------------------------------------------------------------------

void Engine::pressTrackButton (int track)
{
    // With Shift held, Select mode acts like Mute.
    if (state.buttonMode == ButtonMode::Mute ||
        (state.buttonMode == ButtonMode::Select && shiftHeld))
        toggleTrackMute (track);
    else if (state.buttonMode == ButtonMode::Step)
    {
        auto& t = state.tracks[static_cast<std::size_t> (selectedTrackIndex())];
        // In Step mode the button's index is used as a step index on the selected track's live
        // page, and only when that track runs the Step machine.
        if (t.machine == SequencerMachineKind::Step)
        {
            t.livePage[static_cast<std::size_t> (track)].on ^= 1;
            writeLivePageIntoActive (t);
        }
    }
    else if (state.buttonMode == ButtonMode::Select)
        selectTrack (track);
}

void Engine::setSequencerMachineFromEvent (int track, std::int32_t kind)
{
    auto& t = state.tracks[static_cast<std::size_t> (track)];
    // When live, setTrackSequencerMachine validates kind and reapplies template defaults.
    // Otherwise the kind is only recorded on the selected variation, after its own range check.
    if (t.isLive())
    {
        if (setTrackSequencerMachine (track, kind))
            markDirty (t);
    }
    else if (inRange (kind, 1, 4))
    {
        t.selected().machine = static_cast<SequencerMachineKind> (kind);
        markDirty (t);
    }
}

void Engine::nextSoundMachine()
{
    const int sel = selectedTrackIndex();
    const auto sound = state.tracks[static_cast<std::size_t> (sel)].soundMachine;
    // The cycle goes Osc1 to 2, Fm2Op to 4, and both Noise and Sample to 1. Any other sound goes
    // to 2.
    const int next = sound == SoundMachineId::Osc1     ? 2
                     : sound == SoundMachineId::Fm2Op  ? 4
                     : sound == SoundMachineId::Noise  ? 1
                     : sound == SoundMachineId::Sample ? 1
                                                       : 2;
    setTrackSoundMachine (sel, next);
}

void Engine::cycleSequencerMachine()
{
    const int sel = selectedTrackIndex();
    const auto m = state.tracks[static_cast<std::size_t> (sel)].machine;
    // Step goes to 3 and Generator to 4. Any other machine goes to 2.
    const int next = m == SequencerMachineKind::Step        ? 3
                     : m == SequencerMachineKind::Generator ? 4
                                                            : 2;
    setTrackSequencerMachine (sel, next);
}

void Engine::recallSceneFromEvent (int scene)
{
    // Records every track's machine and generator before the recall, so one reset covers any
    // number of changed tracks.
    std::array<std::pair<SequencerMachineKind, GeneratorId>, kTrackCount> before{};
    for (std::size_t t = 0; t < before.size(); ++t)
        before[t] = { state.tracks[t].machine, state.tracks[t].generator };
    // A failed recall returns before any comparison or reset.
    if (!recallScene (state, scene))
        return;
    for (std::size_t t = 0; t < before.size(); ++t)
        if (before[t] != std::make_pair (state.tracks[t].machine, state.tracks[t].generator))
        {
            resetSequencersAtClock();
            return;
        }
}

// One row per event type: what the event does with its index and value. The table is a member
// of the engine, so its rows may reach the engine's private editing functions.
const Engine::ControlEventRow Engine::controlEventRows[] = {
    { event::EditRoutedParam,
      [] (Engine& e, EventArgs a) { e.editRoutedParam (a.index, a.value); } },
    { event::ResetRoutedParam, [] (Engine& e, EventArgs a) { e.resetRoutedParam (a.index); } },
    { event::Button,
      [] (Engine& e, EventArgs a)
      {
          if (a.indexIsTrack())
              e.pressTrackButton (a.index);
      } },
    { event::PageToggle, [] (Engine& e, EventArgs) { e.cycleParamPage(); } },
    { event::Play, [] (Engine& e, EventArgs) { e.play(); } },
    { event::Stop, [] (Engine& e, EventArgs) { e.stop(); } },
    { event::AuxToggle, [] (Engine& e, EventArgs) { e.auxFlag = !e.auxFlag; } },
    { event::Shift,
      [] (Engine& e, EventArgs a) { e.shiftHeld = !std::isnan (a.raw) && a.raw != 0.0f; } },
    { event::ToggleStep,
      [] (Engine& e, EventArgs a) { e.applyStepEdit (event::ToggleStep, a.index, 0); } },
    { event::SequencerMachine,
      [] (Engine& e, EventArgs a)
      {
          if (a.indexIsTrack())
              e.setSequencerMachineFromEvent (a.index, a.value);
      } },
    { event::SoundMachine,
      [] (Engine& e, EventArgs a) { e.setTrackSoundMachine (a.index, a.value); } },
    { event::RoleMachine,
      [] (Engine& e, EventArgs a) { e.setTrackRoleMachine (a.index, a.value); } },
    { event::VoiceFamily,
      [] (Engine& e, EventArgs a) { e.setTrackVoiceFamily (a.index, a.value); } },
    // The whole value is checked, so 256 is no alias of mode 0.
    { event::ButtonModeSet, [] (Engine& e, EventArgs a) { e.setButtonMode (a.value); } },
    { event::KnobModeSet, [] (Engine& e, EventArgs a) { e.setKnobMode (a.value); } },
    { event::NextSoundMachine, [] (Engine& e, EventArgs) { e.nextSoundMachine(); } },
    { event::CycleRole, [] (Engine& e, EventArgs a)
      { e.cycleTrackRoleMachine (e.selectedTrackIndex(), a.backwards()); } },
    { event::CycleFamily, [] (Engine& e, EventArgs a)
      { e.cycleTrackVoiceFamily (e.selectedTrackIndex(), a.backwards()); } },
    { event::CycleMachine, [] (Engine& e, EventArgs) { e.cycleSequencerMachine(); } },
    { event::Style, [] (Engine& e, EventArgs a) { e.setTrackStyleTemplate (a.index, a.value); } },
    { event::CycleStyle, [] (Engine& e, EventArgs a)
      { e.cycleTrackStyleTemplate (e.selectedTrackIndex(), a.backwards()); } },
    { event::VoiceVariation,
      [] (Engine& e, EventArgs a)
      {
          // The && keeps state.tracks from being indexed until indexIsTrack() has passed.
          if (a.indexIsTrack() && e.state.tracks[static_cast<std::size_t> (a.index)].role != 0)
              e.setTrackVoiceVariation (a.index, a.value);
      } },
    { event::CycleVoiceVariation, [] (Engine& e, EventArgs a)
      { e.cycleTrackVoiceVariation (e.selectedTrackIndex(), a.backwards()); } },
    { event::PatternTemplate,
      [] (Engine& e, EventArgs a) { e.setTrackPatternTemplate (a.index, a.value); } },
    { event::CyclePatternTemplate, [] (Engine& e, EventArgs a)
      { e.cycleTrackPatternTemplate (e.selectedTrackIndex(), a.backwards()); } },
    { event::PatternVariation,
      [] (Engine& e, EventArgs a) { e.setTrackPatternVariation (a.index, a.value); } },
    { event::CyclePatternVariation, [] (Engine& e, EventArgs a)
      { e.cycleTrackPatternVariation (e.selectedTrackIndex(), a.backwards()); } },
    { event::SelectVariation,
      [] (Engine& e, EventArgs a) { setSelectedVariationIndex (e.selectedTrack(), a.index); } },
    { event::SelectPage, [] (Engine& e, EventArgs a) { e.selectPage (a.index); } },
    { event::AddPage, [] (Engine& e, EventArgs) { e.addPage(); } },
    { event::DuplicateVariation, [] (Engine& e, EventArgs)
      { duplicateSelectedVariationToNextAvailable (e.selectedTrack()); } },
    { event::ClearVariation,
      [] (Engine& e, EventArgs)
      {
          auto& t = e.selectedTrack();
          // The track is marked dirty only if clearVariation reports a change.
          if (clearVariation (t, t.selectedVariationClamped()))
              e.markDirty (t);
      } },
    { event::LaunchVariation, [] (Engine& e, EventArgs) { e.launchSelectedVariation(); } },
    { event::RecallScene, [] (Engine& e, EventArgs a) { e.recallSceneFromEvent (a.index); } },
    { event::CaptureScene, [] (Engine& e, EventArgs a) { captureScene (e.state, a.index); } },
    { event::NoteOn, [] (Engine& e, EventArgs a)
      { e.handleMusicalNoteOn (a.index, std::clamp (a.value, 1, 127)); } },
    { event::NoteOff,
      [] (Engine& e, EventArgs a)
      {
          // Note numbers outside 0..127 are ignored here. NoteOn instead clamps its velocity into
          // 1..127.
          if (inRange (a.index, 0, 127))
              e.handleMusicalNoteOff (a.index);
      } },
    { event::Generator,
      [] (Engine& e, EventArgs a) { e.setGeneratorFromEvent (a.index, a.value); } },
    { event::CycleGenerator, [] (Engine& e, EventArgs a) { e.cycleGenerator (a.backwards()); } },
    { event::LockKeyboard,
      [] (Engine& e, EventArgs a)
      {
          // The index is narrowed to uint8 only after the track check.
          if (a.indexIsTrack())
              e.lockKeyboardToTrack (static_cast<std::uint8_t> (a.index));
      } },
    { event::UnlockKeyboard, [] (Engine& e, EventArgs) { e.unlockKeyboard(); } },
    { event::ToggleKeyboardLock, [] (Engine& e, EventArgs) { e.toggleKeyboardLock(); } },
    { event::StepPitch,
      [] (Engine& e, EventArgs a) { e.applyStepEdit (a.type, a.index, a.value); } },
    { event::StepVelocity,
      [] (Engine& e, EventArgs a) { e.applyStepEdit (a.type, a.index, a.value); } },
    { event::StepGate,
      [] (Engine& e, EventArgs a) { e.applyStepEdit (a.type, a.index, a.value); } },
    { event::StepProbability,
      [] (Engine& e, EventArgs a) { e.applyStepEdit (a.type, a.index, a.value); } },
    { event::StepRepeats,
      [] (Engine& e, EventArgs a) { e.applyStepEdit (a.type, a.index, a.value); } },
    { event::ClearPage, [] (Engine& e, EventArgs a) { e.applyPageOperation (a.type, a.value); } },
    { event::RotatePage, [] (Engine& e, EventArgs a) { e.applyPageOperation (a.type, a.value); } },
    { event::DuplicatePage,
      [] (Engine& e, EventArgs a) { e.applyPageOperation (a.type, a.value); } },
    { event::RemovePage, [] (Engine& e, EventArgs a) { e.applyPageOperation (a.type, a.value); } },
};

// A linear scan of the table in which the first row with a matching type wins. An unknown type
// yields nullptr.
const Engine::ControlEventHandler* Engine::controlEventHandler (std::int32_t type)
{
    for (const auto& row : controlEventRows)
        if (row.type == type)
            return &row.handler;
    return nullptr;
}

void Engine::applyControlEvent (const ControlEvent& e)
{
    // Unknown types are dropped. Handlers receive both the truncated integer and the raw float, so
    // Shift with 0.5 counts as held even though its integer value is 0.
    if (const auto* handler = controlEventHandler (e.type))
        (*handler) (*this, { e.type, e.index, eventValueAsInt (e.value), e.value });
}
} // namespace quor
