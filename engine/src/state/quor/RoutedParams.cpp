// Routed knob editing: what each knob edits in each knob mode, and the generator page's knobs.

#include "quor/Engine.h"
#include "quor/Roles.h"

#include <algorithm>

namespace quor
{
// With a role set, knobs 2, 3 and 4 edit VEL, TONE and DECAY, looked up through the sound machine
// so the machine's own row for that id replaces the page-B row; every other knob, and a track
// without a role, yields null so the caller can fall back to the role's macros.
const EngineParamDescriptor* roleVoiceCommonRoutedParamDescriptor (RoleMachineId role,
                                                                   SoundMachineId sound, int knob)
{
    if (role == 0)
        return nullptr;
    switch (knob)
    {
        case 2:
            return findParamDescriptor (param::Vel, sound);
        case 3:
            return findParamDescriptor (param::Tone, sound);
        case 4:
            return findParamDescriptor (param::Decay, sound);
        default:
            return nullptr;
    }
}

// Knobs 8..15 address the role's macro slots 0..7; a slot at or past macroCount yields null, so
// with two macros knob 10 (slot 2) edits nothing.
const EngineParamDescriptor* roleMacroRoutedParamDescriptor (RoleMachineId role,
                                                             SoundMachineId sound, int knob)
{
    const auto* row = findRole (role);
    if (row == nullptr || knob < 8 || knob > 15 || knob - 8 >= row->macroCount)
        return nullptr;
    return findParamDescriptor (row->macros[static_cast<std::size_t> (knob - 8)].target, sound);
}

// In Sound mode knob 8 is the page-level TONE row and knobs below the machine's paramCount are its
// own rows, except its DECAY row, which is withheld there and reached as Level knob 2 instead.
// Level mode maps knobs 0, 1, 2 to VEL, GATE and the machine's DECAY; any other mode or knob gives
// null.
const EngineParamDescriptor* advancedSoundPageRoutedParamDescriptor (KnobMode mode, int knob,
                                                                     SoundMachineId sound)
{
    const auto* machine = findSoundMachineDescriptor (sound);
    if (mode == KnobMode::Sound)
    {
        if (knob == 8)
            return findParamDescriptor (param::Tone);
        if (machine == nullptr || knob < 0 || knob >= machine->paramCount)
            return nullptr;
        const auto& d = machine->params[static_cast<std::size_t> (knob)];
        return d.paramId() == param::Decay ? nullptr : &d;
    }
    if (mode == KnobMode::Level)
    {
        if (knob == 0)
            return findParamDescriptor (param::Vel);
        if (knob == 1)
            return findParamDescriptor (param::Gate);
        if (knob == 2)
            return findParamDescriptor (param::Decay, sound);
    }
    return nullptr;
}

// Knobs 0..7 follow the presentation order: each entry names a position in the algorithm table,
// and a descriptor that borrows a track parameter becomes a TrackParam target while the rest edit
// the generator's own row. Knob 8 picks the generator, knobs 9..14 map to kGeneratorContextParams,
// and any other knob or an unknown generator returns the target as constructed.
GeneratorRoutedTarget generatorRoutedTarget (GeneratorId generator, int knob)
{
    GeneratorRoutedTarget target;
    if (knob >= 0 && knob < kGeneratorParamCount)
    {
        const auto* algorithm = findGeneratorAlgorithm (generator);
        const auto* presentation = findGeneratorPresentation (generator);
        if (algorithm == nullptr || presentation == nullptr)
            return target;
        const auto& entry = presentation->entries[static_cast<std::size_t> (knob)];
        const auto& descriptor = algorithm->params[entry.position];
        target.position = entry.position;
        target.presentation = &entry;
        target.generatorDescriptor = &descriptor;
        if (descriptor.usesTrackParam)
        {
            target.kind = GeneratorRoutedTarget::TrackParam;
            target.trackDescriptor = findParamDescriptor (descriptor.trackParam);
        }
        else
        {
            target.kind = GeneratorRoutedTarget::GeneratorValue;
        }
    }
    else if (knob == 8)
    {
        target.kind = GeneratorRoutedTarget::GeneratorChoice;
    }
    else if (knob >= 9 && knob <= 14)
    {
        target.kind = GeneratorRoutedTarget::TrackParam;
        target.trackDescriptor =
            findParamDescriptor (kGeneratorContextParams[static_cast<std::size_t> (knob - 9)]);
    }
    return target;
}

namespace
{
int signOf (std::int64_t v)
{
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// The change a routed knob makes, or 0 for none: shift gives ±1 except on option lists, and
// option lists move at half speed.
std::int64_t routedChange (std::int64_t delta, bool shift, const EngineParamDescriptor& d)
{
    if (delta == 0)
        return 0;
    const bool optionList = isOptionListDisplay (d.display);
    if (shift && !optionList)
        delta = signOf (delta);
    // Integer division truncates toward zero, so on an option list a delta of ±1 gives no change
    // and ±3 moves one option; with step 5, a shifted delta of -7 becomes -5.
    return (optionList ? delta / 2 : delta) * d.step;
}
} // namespace

// Voice mode asks the role's common knobs first and then its macros; without a role, knob n is the
// sound machine's nth row. Pattern mode maps knob n to page-A row n, Sound and Level share the
// advanced-page lookup, and the unrouted modes edit nothing.
const EngineParamDescriptor* Engine::routedDescriptor (const TrackState& t, int knob) const
{
    switch (state.knobMode)
    {
        case KnobMode::Voice:
            if (t.role != 0)
            {
                if (const auto* d =
                        roleVoiceCommonRoutedParamDescriptor (t.role, t.soundMachine, knob))
                    return d;
                return roleMacroRoutedParamDescriptor (t.role, t.soundMachine, knob);
            }
            if (const auto* machine = findSoundMachineDescriptor (t.soundMachine))
                if (knob >= 0 && knob < machine->paramCount)
                    return &machine->params[static_cast<std::size_t> (knob)];
            return nullptr;
        case KnobMode::Pattern:
            return knob >= 0 && knob < kPageAParamCount
                       ? &kPageAParamDescriptors[static_cast<std::size_t> (knob)]
                       : nullptr;
        case KnobMode::Sound:
        case KnobMode::Level:
            return advancedSoundPageRoutedParamDescriptor (state.knobMode, knob, t.soundMachine);
        default:
            return nullptr;
    }
}

// Writes a routed value: into the selected variation when not live on the pattern page (ids
// below 15), else into the live parameters (ids up to 19). `edit` adds value to the current
// value; otherwise value replaces it.
bool Engine::applyRoutedValue (TrackState& t, const EngineParamDescriptor& d, std::int64_t value,
                               bool edit)
{
    const auto id = d.paramId();
    const bool pattern = state.knobMode == KnobMode::Pattern;
    // Only pattern edits off the live variation go to its owned copy; TONE (id 15) is not owned,
    // so it changes the track's live value even then.
    if (!t.isLive() && pattern && id < kVariationOwnedParamCount)
    {
        auto& owned = t.selected().ownedParams[id];
        owned = d.clamp (edit ? owned + value : value);
        markDirty (t);
        return true;
    }
    // Global ids (20..22) have no slot in TrackParams, so the write is refused.
    if (id >= kTrackParamCount)
        return false;
    t.params[id] = d.clamp (edit ? t.params[id] + value : value);
    // Only pattern-page writes mark the track dirty; voice, sound and level edits change live
    // values without it.
    if (pattern)
        markDirty (t);
    return true;
}

void Engine::editRoutedParam (int knob, int delta)
{
    if (knob < 0)
        return;
    const int sel = selectedTrackIndex();
    auto& t = state.tracks[static_cast<std::size_t> (sel)];
    // Under a role, knobs 0, 1 and 6 step through voice family, role machine and voice variation
    // instead of editing a value; a negative delta steps backwards.
    if (state.knobMode == KnobMode::Voice && t.role != 0 && (knob == 0 || knob == 1 || knob == 6))
    {
        if (delta == 0)
            return;
        if (knob == 0)
            cycleTrackVoiceFamily (sel, delta < 0);
        else if (knob == 1)
            cycleTrackRoleMachine (sel, delta < 0);
        else
            cycleTrackVoiceVariation (sel, delta < 0);
        return;
    }
    // The machine of the variation being edited decides the page, so a generator variation
    // selected off-live sends pattern knobs to the generator page even when the live track runs
    // another machine.
    const auto editedMachine = t.isLive() ? t.machine : t.selected().machine;
    if (state.knobMode == KnobMode::Pattern && editedMachine == SequencerMachineKind::Generator)
    {
        editGeneratorRoutedParam (t, knob, delta);
        return;
    }
    const auto* d = routedDescriptor (t, knob);
    if (d == nullptr)
        return;
    const auto change = routedChange (delta, shiftHeld, *d);
    if (change != 0)
        applyRoutedValue (t, *d, change, true);
}

void Engine::resetRoutedParam (int knob)
{
    if (knob < 0)
        return;
    auto& t = state.tracks[static_cast<std::size_t> (selectedTrackIndex())];
    const bool voiceRole = state.knobMode == KnobMode::Voice && t.role != 0;
    // Resetting knob 6 under a role reapplies the role and style defaults, and clears the voice
    // variation only when that succeeds.
    if (voiceRole && knob == 6)
    {
        if (applyRoleStyleDefaults (t, t.role, t.style))
            t.voiceVariation = 0;
        return;
    }
    const auto editedMachine = t.isLive() ? t.machine : t.selected().machine;
    if (state.knobMode == KnobMode::Pattern && editedMachine == SequencerMachineKind::Generator)
    {
        resetGeneratorRoutedParam (t, knob);
        return;
    }
    // Under a role, knobs 0 and 1 find no descriptor here, so resetting them does nothing.
    const auto* d = routedDescriptor (t, knob);
    if (d == nullptr)
        return;
    std::int64_t value = d->defaultValue;
    // The default is layered: the descriptor's default, replaced by the last matching entry in the
    // role's defaults, then passed through the style's default for that id.
    if (voiceRole)
    {
        const auto* role = findRole (t.role);
        for (int i = 0; role != nullptr && i < role->defaultCount; ++i)
            if (role->defaults[static_cast<std::size_t> (i)].param == d->paramId())
                value = role->defaults[static_cast<std::size_t> (i)].value;
        value = roleStyleDefaultValue (t.role, t.style, d->paramId(),
                                       static_cast<std::int32_t> (value));
    }
    applyRoutedValue (t, *d, value, false);
}

// Reads live or selected state by the same isLive test as the pattern page, and reaches markDirty
// only after one of the three target kinds has written something; each early return leaves the
// dirty flag untouched.
void Engine::editGeneratorRoutedParam (TrackState& t, int knob, int delta)
{
    const bool live = t.isLive();
    const auto generator = live ? t.generator : t.selected().generator;
    const auto target = generatorRoutedTarget (generator, knob);
    switch (target.kind)
    {
        case GeneratorRoutedTarget::TrackParam:
        {
            const auto* d = target.trackDescriptor;
            const auto change = d == nullptr ? 0 : routedChange (delta, shiftHeld, *d);
            if (change == 0 || d->paramId() >= kTrackParamCount)
                return;
            const auto id = d->paramId();
            // As on the pattern page, only ids below 15 go to the off-live variation; other ids
            // edit the live parameters.
            if (!live && id < kVariationOwnedParamCount)
                t.selected().ownedParams[id] = d->clamp (t.selected().ownedParams[id] + change);
            else
                t.params[id] = d->clamp (t.params[id] + change);
            break;
        }
        case GeneratorRoutedTarget::GeneratorValue:
        {
            const auto& d = *target.generatorDescriptor;
            const auto type = d.type();
            std::int64_t change = delta;
            // Shift forces ±1 only on integer and seed values, option lists and on/off switches
            // move at half speed, and any other type takes the raw delta, always scaled by the
            // descriptor's step.
            if (shiftHeld &&
                (type == GeneratorParamType::Integer || type == GeneratorParamType::Seed))
                change = signOf (change);
            if (type == GeneratorParamType::OptionList || type == GeneratorParamType::OnOff)
                change /= 2;
            if (change == 0 || d.usesTrackParam)
                return;
            auto& block = live ? t.generatorParams : t.selected().generatorParams;
            // Rows are indexed by generator id minus one: EUCLID (1) uses row 0, WALK (3) row 2.
            auto& value = block[static_cast<std::size_t> (static_cast<int> (generator) - 1)]
                               [static_cast<std::size_t> (target.position)];
            // The sum is formed in 64 bits and clamped to the descriptor's range before narrowing
            // back to 32 bits.
            value = static_cast<std::int32_t> (
                std::clamp<std::int64_t> (value + change * d.step, d.min, d.max));
            break;
        }
        case GeneratorRoutedTarget::GeneratorChoice:
        {
            if (delta == 0)
                return;
            const int current = static_cast<int> (generator);
            int next = 1;
            // Forward cycles 1, 2, 3, then back to 1; backward from 1 goes to 3; a current id
            // outside 1..3 jumps to EUCLID (1).
            if (current >= 1 && current <= 3)
                next =
                    delta < 0 ? (current == 1 ? 3 : current - 1) : (current == 3 ? 1 : current + 1);
            if (live)
            {
                t.generator = static_cast<GeneratorId> (next);
                // Only a change to the live generator restarts the sequencers at the clock; a
                // change to an off-live variation is only stored.
                resetSequencersAtClock();
            }
            else
            {
                t.selected().generator = static_cast<GeneratorId> (next);
            }
            break;
        }
        default:
            return;
    }
    markDirty (t);
}

// Resets to the descriptor default clamped to its range, in the live or selected variation by the
// same rules as editing; the generator choice on knob 8 has no default and is left alone.
void Engine::resetGeneratorRoutedParam (TrackState& t, int knob)
{
    const bool live = t.isLive();
    const auto generator = live ? t.generator : t.selected().generator;
    const auto target = generatorRoutedTarget (generator, knob);
    if (target.kind == GeneratorRoutedTarget::TrackParam && target.trackDescriptor != nullptr)
    {
        const auto& d = *target.trackDescriptor;
        const auto id = d.paramId();
        if (!live && id < kVariationOwnedParamCount)
            t.selected().ownedParams[id] = d.clamp (d.defaultValue);
        else if (id < kTrackParamCount)
            t.params[id] = d.clamp (d.defaultValue);
        markDirty (t);
    }
    else if (target.kind == GeneratorRoutedTarget::GeneratorValue)
    {
        const auto& d = *target.generatorDescriptor;
        auto& block = live ? t.generatorParams : t.selected().generatorParams;
        block[static_cast<std::size_t> (static_cast<int> (generator) - 1)]
             [static_cast<std::size_t> (target.position)] =
                 std::clamp (d.defaultValue, d.min, d.max);
        markDirty (t);
    }
}
} // namespace quor
