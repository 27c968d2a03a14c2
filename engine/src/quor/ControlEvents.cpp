// The control-event command set and the routed-parameter editing behind the knob events.

#include "quor/Engine.h"
#include "quor/Roles.h"
#include "quor/Variations.h"

#include <algorithm>
#include <cmath>

namespace quor
{
// Converts an event's float value to int32 without undefined behaviour: NaN gives 0, anything else
// is truncated toward zero and saturated at the int32 limits. For example -3.7 gives -3, 3e9 gives
// INT32_MAX, and negative infinity gives INT32_MIN.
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
// Compares in int64 so that int arguments and bounds such as kTrackCount - 1 cannot overflow; both
// ends are inclusive.
bool inRange (std::int64_t v, std::int64_t lo, std::int64_t hi)
{
    return v >= lo && v <= hi;
}
// Direction for the Cycle events: only a negative value steps backwards, so 0 and NaN both step
// forwards.
bool backwardsOf (float value)
{
    return value < 0.0f;
}
} // namespace

// Clamps so that indexing state.tracks stays in bounds even if surface.selectedTrack holds an
// out-of-range value.
int Engine::selectedTrackIndex() const
{
    return std::clamp (surface.selectedTrack, 0, kTrackCount - 1);
}

void Engine::toggleTrackMute (int track)
{
    // An out-of-range track is ignored; XOR with 1 flips the mute flag between 0 and 1.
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
    // Only 0..2 are accepted; any other value returns false and leaves the mode unchanged.
    if (!inRange (mode, 0, 2))
        return false;
    state.buttonMode = static_cast<ButtonMode> (mode);
    return true;
}

bool Engine::setKnobMode (int mode)
{
    // Only 0..5 are accepted; any other value returns false and leaves the mode unchanged.
    if (!inRange (mode, 0, 5))
        return false;
    state.knobMode = static_cast<KnobMode> (mode);
    return true;
}

bool Engine::setTrackSequencerMachine (int track, int kind)
{
    // Accepts kinds 1..4 only. A track with a role and a pattern template gets that template's
    // defaults and its current pattern variation rebuilt for the new machine.
    if (!inRange (track, 0, kTrackCount - 1) || !inRange (kind, 1, 4))
        return false;
    auto& t = state.tracks[static_cast<std::size_t> (track)];
    t.machine = static_cast<SequencerMachineKind> (kind);
    if (t.role != 0 && t.patternTemplate != 0)
    {
        // Saved first because applyPatternTemplateDefaults may overwrite t.patternVariation; it is
        // written back after the variation is reapplied.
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
                // For Generator with the Euclid generator, the Euclidean pattern is built first
                // and then copied into the generator's parameters.
                if (t.machine == SequencerMachineKind::Generator)
                    copyEuclidParamsToGenerator (t);
            }
            t.patternVariation = variation;
        }
    }
    // Runs for every accepted kind, even when the machine did not change.
    resetSequencersAtClock();
    return true;
}

bool Engine::setTrackGenerator (int track, int id)
{
    // Accepts ids 1..3. The track's live generator is written directly, and sequencers are reset.
    if (!inRange (track, 0, kTrackCount - 1) || !inRange (id, 1, 3))
        return false;
    state.tracks[static_cast<std::size_t> (track)].generator = static_cast<GeneratorId> (id);
    resetSequencersAtClock();
    return true;
}

// ---- Steps and pages of the selected track --------------------------------------------------

void Engine::applyStepEdit (int type, int step, std::int32_t value)
{
    // Edits one step of the selected track. On the live variation the edit goes to livePage and is
    // copied back; otherwise it goes straight into the selected variation's active page. A
    // negative value clears the step's override flag and keeps the stored number.
    if (!inRange (step, 0, kStepsPerPage - 1))
        return;
    auto& t = state.tracks[static_cast<std::size_t> (selectedTrackIndex())];
    const bool live = t.isLive();
    auto& s =
        live
            ? t.livePage[static_cast<std::size_t> (step)]
            : t.selected().pages[t.selected().activePageClamped()][static_cast<std::size_t> (step)];
    const bool set = value >= 0;
    // Maps 0 to 1 and caps at hi. For example velocity 0 gives 1 and 200 gives 127, and repeats 12
    // gives 8. Pitch and probability are only capped, so 0 stays 0.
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
        // The value is ignored here; the step's on flag flips.
        case event::ToggleStep:
            s.on ^= 1;
            break;
        default:
            // Unknown types return before markDirty, so they leave the track unchanged and clean.
            return;
    }
    // Copies livePage back into the active variation so the edit is kept.
    if (live)
        writeLivePageIntoActive (t);
    markDirty (t);
}

void Engine::selectPage (int page)
{
    auto& t = state.tracks[static_cast<std::size_t> (selectedTrackIndex())];
    // On the live variation the page must be below pageCount and at most 7. The current live page
    // is saved before the switch and the new page is loaded after, so live edits survive a page
    // change.
    if (t.isLive())
    {
        auto& v = t.active();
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
    // Marks the track dirty only when a page was actually added.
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
        // The rotation always runs on t.selected(). When live, it is bracketed by saving livePage
        // into the variation and loading the rotated page back, so unsaved live edits rotate too.
        // value is the rotation amount.
        case event::RotatePage:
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
    // Only a page operation that succeeds dirties the track.
    if (done)
        markDirty (t);
}

void Engine::launchSelectedVariation()
{
    auto& t = state.tracks[static_cast<std::size_t> (selectedTrackIndex())];
    const auto v = t.selectedVariationClamped();
    // While playing, the variation is only queued as pending and the switch is left to happen
    // elsewhere. When stopped, any pending request is cleared and the switch happens at once.
    if (surface.playing)
    {
        t.pendingVariation = v;
        return;
    }
    t.pendingVariation = kNoPendingVariation;
    // Launching the variation that is already active does nothing.
    if (v == t.activeVariationClamped())
        return;
    const auto machine = t.machine;
    const auto generator = t.generator;
    setActiveVariationIndex (t, v);
    // A variation can carry its own machine and generator, so sequencers are reset only when
    // either one changed.
    if (t.machine != machine || t.generator != generator)
        resetSequencersAtClock();
}

void Engine::setGeneratorFromEvent (int track, int id)
{
    if (!inRange (track, 0, kTrackCount - 1) || !inRange (id, 1, 3))
        return;
    auto& t = state.tracks[static_cast<std::size_t> (track)];
    // On the live variation this goes through setTrackGenerator, which also resets sequencers.
    // Otherwise only the selected variation stores the id, leaving playback untouched. Either way
    // the track is marked dirty.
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
    const int current = static_cast<int> (t.isLive() ? t.generator : t.selected().generator);
    // Wraps over ids 1..3: forwards 3 goes to 1, backwards 1 goes to 3. An unknown current id
    // starts at 1.
    int next = 1;
    if (inRange (current, 1, 3))
        next = backwards ? (current == 1 ? 3 : current - 1) : (current == 3 ? 1 : current + 1);
    setGeneratorFromEvent (track, next);
}

// ---- The event table ----------------------------------------------------------------------

void Engine::applyControlEvent (const ControlEvent& e)
{
    // The float value is converted once for all cases. What index means depends on the type: a
    // track, step, page, variation, scene or note. The Cycle events and some set events act on the
    // clamped selected track sel rather than on index.
    const int index = e.index;
    const std::int32_t value = eventValueAsInt (e.value);
    const int sel = selectedTrackIndex();
    const bool indexIsTrack = inRange (index, 0, kTrackCount - 1);
    auto& selTrack = state.tracks[static_cast<std::size_t> (sel)];

    switch (e.type)
    {
        case event::EditRoutedParam:
            editRoutedParam (index, value);
            break;
        case event::ResetRoutedParam:
            resetRoutedParam (index);
            break;
        case event::Button:
            if (!indexIsTrack)
                break;
            // In Mute mode, or in Select mode with shift held, a button toggles mute. In Step mode
            // it flips a live step only when the selected track's live machine is Step, and the
            // button index doubles as the step index.
            if (state.buttonMode == ButtonMode::Mute ||
                (state.buttonMode == ButtonMode::Select && shiftHeld))
                toggleTrackMute (index);
            else if (state.buttonMode == ButtonMode::Step)
            {
                if (selTrack.machine == SequencerMachineKind::Step)
                {
                    selTrack.livePage[static_cast<std::size_t> (index)].on ^= 1;
                    writeLivePageIntoActive (selTrack);
                }
            }
            else if (state.buttonMode == ButtonMode::Select)
                selectTrack (index);
            break;
        case event::PageToggle:
            cycleParamPage();
            break;
        case event::Play:
            play();
            break;
        case event::Stop:
            stop();
            break;
        case event::AuxToggle:
            auxFlag = !auxFlag;
            break;
        case event::Shift:
            // Shift is held for any nonzero value; 0 and NaN release it.
            shiftHeld = !std::isnan (e.value) && e.value != 0.0f;
            break;
        case event::ToggleStep:
            // The value is irrelevant for a toggle, so 0 is passed.
            applyStepEdit (event::ToggleStep, index, 0);
            break;
        case event::SequencerMachine:
            if (!indexIsTrack)
                break;
            // On the live variation, setTrackSequencerMachine also rebuilds the pattern and resets
            // sequencers. Otherwise only the selected variation's machine is stored, and the same
            // 1..4 range is checked here.
            if (state.tracks[static_cast<std::size_t> (index)].isLive())
            {
                if (setTrackSequencerMachine (index, value))
                    markDirty (state.tracks[static_cast<std::size_t> (index)]);
            }
            else if (inRange (value, 1, 4))
            {
                auto& t = state.tracks[static_cast<std::size_t> (index)];
                t.selected().machine = static_cast<SequencerMachineKind> (value);
                markDirty (t);
            }
            break;
        case event::SoundMachine:
            setTrackSoundMachine (index, value);
            break;
        case event::RoleMachine:
            setTrackRoleMachine (index, value);
            break;
        case event::VoiceFamily:
            setTrackVoiceFamily (index, value);
            break;
        case event::ButtonModeSet:
            // The whole value is checked, so 256 is no alias of mode 0.
            setButtonMode (value);
            break;
        case event::KnobModeSet:
            setKnobMode (value);
            break;
        case event::NextSoundMachine:
        {
            const auto sound = selTrack.soundMachine;
            // Fixed successor table passed as the new sound machine id: Noise and Sample both go
            // to 1, and any other machine goes to 2.
            const int next = sound == SoundMachineId::Osc1     ? 2
                             : sound == SoundMachineId::Fm2Op  ? 4
                             : sound == SoundMachineId::Noise  ? 1
                             : sound == SoundMachineId::Sample ? 1
                                                               : 2;
            setTrackSoundMachine (sel, next);
            break;
        }
        case event::CycleRole:
            cycleTrackRoleMachine (sel, backwardsOf (e.value));
            break;
        case event::CycleFamily:
            cycleTrackVoiceFamily (sel, backwardsOf (e.value));
            break;
        case event::CycleMachine:
        {
            const auto m = selTrack.machine;
            // Ignores direction: Step goes to 3, Generator to 4, and every other kind to 2.
            const int next = m == SequencerMachineKind::Step        ? 3
                             : m == SequencerMachineKind::Generator ? 4
                                                                    : 2;
            setTrackSequencerMachine (sel, next);
            break;
        }
        case event::Style:
            setTrackStyleTemplate (index, value);
            break;
        case event::CycleStyle:
            cycleTrackStyleTemplate (sel, backwardsOf (e.value));
            break;
        case event::VoiceVariation:
            // Voice variations are set only on tracks that have a role (role not 0).
            if (indexIsTrack && state.tracks[static_cast<std::size_t> (index)].role != 0)
                setTrackVoiceVariation (index, value);
            break;
        case event::CycleVoiceVariation:
            cycleTrackVoiceVariation (sel, backwardsOf (e.value));
            break;
        case event::PatternTemplate:
            setTrackPatternTemplate (index, value);
            break;
        case event::CyclePatternTemplate:
            cycleTrackPatternTemplate (sel, backwardsOf (e.value));
            break;
        case event::PatternVariation:
            setTrackPatternVariation (index, value);
            break;
        case event::CyclePatternVariation:
            cycleTrackPatternVariation (sel, backwardsOf (e.value));
            break;
        case event::SelectVariation:
            setSelectedVariationIndex (selTrack, index);
            break;
        case event::SelectPage:
            selectPage (index);
            break;
        case event::AddPage:
            addPage();
            break;
        case event::DuplicateVariation:
            duplicateSelectedVariationToNextAvailable (selTrack);
            break;
        case event::ClearVariation:
            if (clearVariation (selTrack, selTrack.selectedVariationClamped()))
                markDirty (selTrack);
            break;
        case event::LaunchVariation:
            launchSelectedVariation();
            break;
        case event::RecallScene:
        {
            // Records each track's machine and generator before the recall. A failed recall exits
            // with nothing reset; otherwise sequencers reset once if any track's pair changed.
            std::array<std::pair<SequencerMachineKind, GeneratorId>, kTrackCount> before{};
            for (int t = 0; t < kTrackCount; ++t)
                before[static_cast<std::size_t> (t)] = {
                    state.tracks[static_cast<std::size_t> (t)].machine,
                    state.tracks[static_cast<std::size_t> (t)].generator
                };
            if (!recallScene (state, index))
                break;
            for (int t = 0; t < kTrackCount; ++t)
            {
                const auto& track = state.tracks[static_cast<std::size_t> (t)];
                if (before[static_cast<std::size_t> (t)] !=
                    std::make_pair (track.machine, track.generator))
                {
                    resetSequencersAtClock();
                    break;
                }
            }
            break;
        }
        case event::CaptureScene:
            captureScene (state, index);
            break;
        case event::NoteOn:
            // Velocity is clamped to 1..127, so a zero value still plays a note. The index is
            // passed on as the note number.
            handleMusicalNoteOn (index, std::clamp (value, 1, 127));
            break;
        case event::NoteOff:
            // Only note numbers 0..127 are released.
            if (inRange (index, 0, 127))
                handleMusicalNoteOff (index);
            break;
        case event::Generator:
            setGeneratorFromEvent (index, value);
            break;
        case event::CycleGenerator:
            cycleGenerator (backwardsOf (e.value));
            break;
        case event::LockKeyboard:
            // Only a valid track index can take the keyboard lock.
            if (indexIsTrack)
                lockKeyboardToTrack (static_cast<std::uint8_t> (index));
            break;
        case event::UnlockKeyboard:
            unlockKeyboard();
            break;
        case event::ToggleKeyboardLock:
            toggleKeyboardLock();
            break;
        case event::StepPitch:
        case event::StepVelocity:
        case event::StepGate:
        case event::StepProbability:
        case event::StepRepeats:
            // For these types the index is the step and the value is the new setting, with a
            // negative value clearing it.
            applyStepEdit (e.type, index, value);
            break;
        case event::ClearPage:
        case event::RotatePage:
        case event::DuplicatePage:
        case event::RemovePage:
            // Page operations act on the selected track's current page, so index is unused and
            // value matters only to RotatePage.
            applyPageOperation (e.type, value);
            break;
        default:
            break;
    }
}
} // namespace quor
