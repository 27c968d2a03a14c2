// Engine operations on roles, styles, pattern templates, voice browsing and variation knobs.

#include "quor/Engine.h"
#include "quor/Roles.h"
#include "quor/Variations.h"

#include <algorithm>

namespace quor
{
namespace
{
// Track indices run from 0 to kTrackCount − 1; every public entry point below checks this before
// it indexes any per-track array.
bool validTrack (int track)
{
    return track >= 0 && track < kTrackCount;
}

// The pattern a browsing change keeps when the new role can use it.
struct KeptPattern
{
    // These fields are the pattern settings that a role change made while browsing keeps when the
    // new role allows the template.
    PatternTemplateId patternTemplate;
    std::uint8_t patternVariation;
    std::int32_t steps, pulses, rot, div, gate, repeat, prob;
    StepPage livePage;
};

// Takes a snapshot before the role defaults overwrite the live parameters, so restorePattern can
// put them back afterwards.
KeptPattern keepPattern (const TrackState& t)
{
    const auto& p = t.params;
    return { t.patternTemplate, t.patternVariation, p[param::Steps], p[param::Pulses],
             p[param::Rot],     p[param::Div],      p[param::Gate],  p[param::Repeat],
             p[param::Prob],    t.livePage };
}

// Ranges are enforced here: for example Steps 1–64, Pulses 0–64, Rot ±63 and Div 0–6. A kept or
// sample-track value of 80 steps becomes 64.
void clampPatternParams (TrackState& t)
{
    auto& p = t.params;
    p[param::Steps] = std::clamp (p[param::Steps], 1, 64);
    p[param::Pulses] = std::clamp (p[param::Pulses], 0, 64);
    p[param::Rot] = std::clamp (p[param::Rot], -63, 63);
    p[param::Div] = std::clamp (p[param::Div], 0, 6);
    p[param::Gate] = std::clamp (p[param::Gate], 1, 100);
    p[param::Repeat] = std::clamp (p[param::Repeat], 1, 8);
    p[param::Prob] = std::clamp (p[param::Prob], 0, 100);
}

void restorePattern (TrackState& t, const KeptPattern& kept)
{
    t.patternTemplate = kept.patternTemplate;
    t.patternVariation = kept.patternVariation;
    auto& p = t.params;
    p[param::Steps] = kept.steps;
    p[param::Pulses] = kept.pulses;
    p[param::Rot] = kept.rot;
    p[param::Div] = kept.div;
    p[param::Gate] = kept.gate;
    p[param::Repeat] = kept.repeat;
    p[param::Prob] = kept.prob;
    // Restored values are clamped again, because the kept values came from the old role's state
    // and may lie outside these ranges.
    clampPatternParams (t);
    t.livePage = kept.livePage;
    // The restored page is also written into the active variation, so the variation matches the
    // live track.
    writeLivePageIntoActive (t);
}
} // namespace

// Voices are reset only when the sound machine actually changed. The track then keeps sounding
// notes when a role swap stays on the same machine.
void Engine::resetVoicesIfChanged (int track, SoundMachineId before)
{
    if (state.tracks[static_cast<std::size_t> (track)].soundMachine != before)
        renderBank.resetTrack (static_cast<std::uint8_t> (track));
}

void Engine::setVoiceMetadataIndex (VoiceMetadataIndex index)
{
    // The index is taken by move, so the caller's copy is left moved-from.
    voiceMetadata = std::move (index);
    // An empty index is filled with the built-in role entries and sorted, so browsing always has
    // entries to walk.
    if (voiceMetadata.empty())
    {
        appendBuiltInVoiceMetadata (voiceMetadata);
        sortVoiceMetadataIndex (voiceMetadata);
    }
}

// Finds the entry that describes the track's current voice. A sample voice matches by sample id;
// otherwise the track's role is matched against built-in entries. The first match in index order
// wins, and null means nothing matches.
const VoiceMetadataEntry* Engine::selectedVoiceMetadata (int track) const
{
    if (!validTrack (track))
        return nullptr;
    const auto& sample = sampleVoice[static_cast<std::size_t> (track)];
    const auto role = state.tracks[static_cast<std::size_t> (track)].role;
    for (const auto& entry : voiceMetadata)
        if (sample.isSample
                ? entry.kind == VoiceMetadataEntry::Sample && entry.sampleId == sample.sampleId
                : entry.kind == VoiceMetadataEntry::BuiltInRole && entry.role == role)
            return &entry;
    return nullptr;
}

bool Engine::setTrackSoundMachine (int track, int id)
{
    // Ids 1 to 4 are the only sound machines this accepts.
    if (!validTrack (track) || id < 1 || id > 4)
        return false;
    auto& t = state.tracks[static_cast<std::size_t> (track)];
    const auto before = t.soundMachine;
    t.soundMachine = static_cast<SoundMachineId> (id);
    resetVoicesIfChanged (track, before);
    // Switching the machine directly drops the role, style and template ids and any sample
    // selection, so nothing shown still claims a role the machine no longer plays.
    t.role = 0;
    t.style = 0;
    t.voiceVariation = 0;
    t.patternTemplate = 0;
    t.patternVariation = 0;
    sampleVoice[static_cast<std::size_t> (track)] = {};
    clearTrackSampleAssignment (track);
    return true;
}

void Engine::clearTrackSampleAssignment (int track)
{
    if (validTrack (track))
        state.sampleSlot[static_cast<std::size_t> (track)] = 0;
}

// Slot numbers are the track index plus one, so track 0 uses slot 1 and slot 0 can mean no sample
// is assigned. The track's slot is recorded only when the pool accepts the sample.
SampleResult Engine::assignLoadedSampleToTrack (std::uint8_t track,
                                                std::shared_ptr<const SampleData> sample)
{
    if (!validTrack (track))
        return kSampleBadSlot;
    const auto slot = static_cast<std::uint8_t> (track + 1);
    const auto result = renderBank.samplePool().assign (slot, std::move (sample));
    if (result == kSampleOk)
        state.sampleSlot[track] = slot;
    return result;
}

bool Engine::setTrackRoleMachine (int track, int role)
{
    // Role ids outside 1..kRoleCount are rejected before findRole is called.
    const auto* row =
        role >= 1 && role <= kRoleCount ? findRole (static_cast<RoleMachineId> (role)) : nullptr;
    if (!validTrack (track) || row == nullptr)
        return false;
    auto& t = state.tracks[static_cast<std::size_t> (track)];
    const auto before = t.soundMachine;
    t.role = row->id;
    t.soundMachine = static_cast<SoundMachineId> (row->soundMachine);
    t.style = row->defaultStyle;
    t.voiceVariation = 0;
    t.patternTemplate = row->defaultPatternTemplate;
    t.patternVariation = 0;
    // Both the role's default style and its default pattern template must be allowed for the role.
    // If either is not, the call returns false with the role fields already changed and with
    // voices and the sample selection left as they were.
    if (!applyRoleStyleDefaults (t, t.role, t.style) ||
        !applyPatternTemplateDefaults (t, t.patternTemplate))
        return false;
    resetVoicesIfChanged (track, before);
    sampleVoice[static_cast<std::size_t> (track)] = {};
    clearTrackSampleAssignment (track);
    return true;
}

// Unlike setTrackRoleMachine, this keeps the current pattern whenever the new role permits it. It
// also ignores whether the style defaults applied, so it succeeds for any valid role.
bool Engine::setTrackRoleMachineForBrowsing (int track, int role)
{
    const auto* row =
        role >= 1 && role <= kRoleCount ? findRole (static_cast<RoleMachineId> (role)) : nullptr;
    if (!validTrack (track) || row == nullptr)
        return false;
    auto& t = state.tracks[static_cast<std::size_t> (track)];
    const auto kept = keepPattern (t);
    const auto before = t.soundMachine;
    t.role = row->id;
    t.soundMachine = static_cast<SoundMachineId> (row->soundMachine);
    t.style = row->defaultStyle;
    t.voiceVariation = 0;
    applyRoleStyleDefaults (t, t.role, t.style);
    // Kept pattern settings are restored only for a nonzero template that the new role allows,
    // with a variation of at most 15. Otherwise the new role's default template replaces the
    // pattern.
    if (kept.patternTemplate != 0 && isAllowedRolePatternTemplate (t.role, kept.patternTemplate) &&
        kept.patternVariation <= 15)
        restorePattern (t, kept);
    else
        applyPatternTemplateDefaults (t, row->defaultPatternTemplate);
    resetVoicesIfChanged (track, before);
    sampleVoice[static_cast<std::size_t> (track)] = {};
    clearTrackSampleAssignment (track);
    return true;
}

bool Engine::setTrackVoiceMetadata (int track, const VoiceMetadataEntry& entry)
{
    if (!validTrack (track))
        return false;
    // Built-in entries are routed through the browsing role change, so the pattern survives just
    // as it does when roles are cycled.
    if (entry.kind == VoiceMetadataEntry::BuiltInRole)
        return setTrackRoleMachineForBrowsing (track, entry.role);
    // Sample entries need a family from 1 to kVoiceFamilyCount, because it indexes
    // kSampleFamilyDefaultStyles below.
    if (entry.family < 1 || entry.family > kVoiceFamilyCount)
        return false;
    auto& t = state.tracks[static_cast<std::size_t> (track)];
    const auto before = t.soundMachine;
    t.soundMachine = SoundMachineId::Sample;
    t.role = 0;
    // The style comes from the family table. For example, family 6 selects style 8.
    t.style = kSampleFamilyDefaultStyles[entry.family - 1u];
    t.voiceVariation = 0;
    t.params[param::Sound1] = 0;
    t.params[param::Sound2] = 100;
    t.params[param::Decay] = 250;
    t.params[param::Sound4] = 0;
    // The slot is cleared, so the sample data has to be assigned to the track separately after
    // this call.
    state.sampleSlot[static_cast<std::size_t> (track)] = 0;
    clampPatternParams (t);
    writeLivePageIntoActive (t);
    // The sample selection is recorded before the voice reset, so selectedVoiceMetadata finds this
    // entry from now on.
    sampleVoice[static_cast<std::size_t> (track)] = { true, entry.sampleId };
    resetVoicesIfChanged (track, before);
    return true;
}

// Selects the first entry of that family in index order. It fails when the index holds no entry
// for the family.
bool Engine::setTrackVoiceFamily (int track, int family)
{
    if (!validTrack (track) || family < 1 || family > kVoiceFamilyCount)
        return false;
    for (const auto& entry : voiceMetadata)
        if (entry.family == family)
            return setTrackVoiceMetadata (track, entry);
    return false;
}

bool Engine::cycleTrackVoiceFamily (int track, bool backwards)
{
    if (!validTrack (track))
        return false;
    const auto* current = selectedVoiceMetadata (track);
    // With no current entry, the start value is chosen so that the first step lands on an end of
    // the family range. Forward, 0 becomes 1. Backward, 16 is neither ≤ 1 nor 1, so it steps down
    // to 15.
    int family = current != nullptr ? current->family : (backwards ? 16 : 0);
    // At most kVoiceFamilyCount attempts are made, so every family is tried once, and families
    // with no entries are skipped rather than looping forever.
    for (int attempt = 0; attempt < kVoiceFamilyCount; ++attempt)
    {
        family = backwards ? (family <= 1 ? kVoiceFamilyCount : family - 1)
                           : (family >= kVoiceFamilyCount ? 1 : family + 1);
        if (setTrackVoiceFamily (track, family))
            return true;
    }
    return false;
}

// Moves to the previous or next entry within the current entry's family, in index order. A track
// whose voice matches no entry jumps to family 1 instead.
bool Engine::cycleTrackRoleMachine (int track, bool backwards)
{
    if (!validTrack (track))
        return false;
    const auto* current = selectedVoiceMetadata (track);
    if (current == nullptr)
        return setTrackVoiceFamily (track, 1);
    // Entries of the current family in index order, with the current one's place.
    std::array<const VoiceMetadataEntry*, 64> members{};
    int count = 0;
    int at = 0;
    for (const auto& entry : voiceMetadata)
    {
        // Only the first 64 entries of a family are collected; any later ones are never reached by
        // cycling.
        if (entry.family != current->family || count >= static_cast<int> (members.size()))
            continue;
        if (&entry == current)
            at = count;
        members[static_cast<std::size_t> (count++)] = &entry;
    }
    // The index wraps in both directions. For example, with count 3 and at 0, going backwards
    // gives (0 + 3 − 1) % 3 = 2, the last entry.
    const int next = backwards ? (at + count - 1) % count : (at + 1) % count;
    return setTrackVoiceMetadata (track, *members[static_cast<std::size_t> (next)]);
}

bool Engine::setTrackStyleTemplate (int track, int style)
{
    if (!validTrack (track) || style < 0 || style > kStyleCount)
        return false;
    auto& t = state.tracks[static_cast<std::size_t> (track)];
    const auto s = static_cast<StyleTemplateId> (style);
    // Style 0 is accepted only for a track with no role. For such a track the defaults call below
    // does nothing, so only the style id is stored.
    if (!(isAllowedRoleStyle (t.role, s) || (t.role == 0 && s == 0)))
        return false;
    t.style = s;
    t.voiceVariation = 0;
    applyRoleStyleDefaults (t, t.role, t.style);
    return true;
}

// Tracks without a role have no style list, so cycling is refused for them.
bool Engine::cycleTrackStyleTemplate (int track, bool backwards)
{
    if (!validTrack (track) || state.tracks[static_cast<std::size_t> (track)].role == 0)
        return false;
    const auto& t = state.tracks[static_cast<std::size_t> (track)];
    return setTrackStyleTemplate (track, nextStyleForRole (t.role, t.style, backwards));
}

// Id 0 is accepted here, but applyPatternTemplateDefaults allows it only for a track with no role.
bool Engine::setTrackPatternTemplate (int track, int id)
{
    if (!validTrack (track) || id < 0 || id > kPatternTemplateCount)
        return false;
    return applyPatternTemplateDefaults (state.tracks[static_cast<std::size_t> (track)],
                                         static_cast<PatternTemplateId> (id));
}

bool Engine::cycleTrackPatternTemplate (int track, bool backwards)
{
    if (!validTrack (track) || state.tracks[static_cast<std::size_t> (track)].role == 0)
        return false;
    const auto& t = state.tracks[static_cast<std::size_t> (track)];
    return setTrackPatternTemplate (
        track, nextPatternTemplateForRole (t.role, t.patternTemplate, backwards));
}

namespace
{
// Wraps within 0–15: backwards from 0 gives 15, and forwards from 15 gives 0.
int stepVariation (int v, bool backwards)
{
    return backwards ? (v == 0 ? 15 : v - 1) : (v + 1) % 16;
}
} // namespace

bool Engine::setTrackPatternVariation (int track, int v)
{
    if (!validTrack (track))
        return false;
    return applyPatternVariation (state.tracks[static_cast<std::size_t> (track)], v);
}

bool Engine::cycleTrackPatternVariation (int track, bool backwards)
{
    if (!validTrack (track))
        return false;
    const auto& t = state.tracks[static_cast<std::size_t> (track)];
    // Cycling needs both a role and a chosen template; a direct set through
    // setTrackPatternVariation does not check either.
    if (t.role == 0 || t.patternTemplate == 0)
        return false;
    return setTrackPatternVariation (track, stepVariation (t.patternVariation, backwards));
}

bool Engine::setTrackVoiceVariation (int track, int v)
{
    // Voice variations run from 0 to 15; anything else is rejected before applyVoiceVariation is
    // called.
    if (!validTrack (track) || v < 0 || v > 15)
        return false;
    return applyVoiceVariation (state.tracks[static_cast<std::size_t> (track)], v);
}

bool Engine::cycleTrackVoiceVariation (int track, bool backwards)
{
    if (!validTrack (track) || state.tracks[static_cast<std::size_t> (track)].role == 0)
        return false;
    const auto& t = state.tracks[static_cast<std::size_t> (track)];
    return setTrackVoiceVariation (track, stepVariation (t.voiceVariation, backwards));
}
} // namespace quor
