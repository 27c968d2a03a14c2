/*
 * Keeps each track's eight stored variations, their step pages and the scenes in step with what
 * the track plays, and builds pattern and voice variations from role and template defaults. The
 * live page, params, machine and generator are what plays. saveLiveIntoVariation and
 * loadVariationIntoLive move them to and from a stored variation. The track-level page operations
 * first write the live page into the active variation, then edit that variation, then load its
 * active page back. Scenes record one active variation index per track. Pattern and voice
 * variations re-apply defaults first and then change them, using variation kinds that repeat every
 * four numbers over 1..15.
 */
#include "quor/Variations.h"

#include "quor/Roles.h"

#include <algorithm>

namespace quor
{
namespace
{
// Copies everything a variation stores except the used and dirty flags, which each caller sets
// itself.
void copyStoredData (TrackVariationState& to, const TrackVariationState& from)
{
    to.pages = from.pages;
    to.activePage = from.activePage;
    to.pageCount = from.pageCount;
    to.machine = from.machine;
    to.generator = from.generator;
    to.ownedParams = from.ownedParams;
    to.generatorParams = from.generatorParams;
}

// The stored count is clamped to 1..kMaxPages, so loops and indexes stay in range even when the
// field holds 0 or more than the maximum.
int pageCountOf (const TrackVariationState& v)
{
    return std::clamp<int> (v.pageCount, 1, kMaxPages);
}
} // namespace

// Snapshots the playing state into `variation`. The live page goes into the variation's active
// page slot. Only the parameters listed in kVariationOwnedParams are stored, indexed by their
// position in that list. The variation is marked used.
void saveLiveIntoVariation (TrackState& track, TrackVariationState& variation)
{
    variation.pages[variation.activePageClamped()] = track.livePage;
    for (int i = 0; i < kVariationOwnedParamCount; ++i)
        variation.ownedParams[static_cast<std::size_t> (i)] =
            track.params[kVariationOwnedParams[static_cast<std::size_t> (i)]];
    variation.generatorParams = track.generatorParams;
    variation.machine = track.machine;
    variation.generator = track.generator;
    variation.used = 1;
}

void loadVariationIntoLive (TrackState& track, const TrackVariationState& variation)
{
    track.livePage = variation.pages[variation.activePageClamped()];
    track.machine = variation.machine;
    track.generator = variation.generator;
    for (int i = 0; i < kVariationOwnedParamCount; ++i)
    {
        const auto id = kVariationOwnedParams[static_cast<std::size_t> (i)];
        // Each stored value passes through its descriptor's clamp, so a value outside the
        // parameter's range never reaches the live params.
        track.params[id] =
            findParamDescriptor (id)->clamp (variation.ownedParams[static_cast<std::size_t> (i)]);
    }
    track.generatorParams = variation.generatorParams;
}

void writeLivePageIntoActive (TrackState& track)
{
    auto& v = track.active();
    v.pages[v.activePageClamped()] = track.livePage;
}

void loadActivePageIntoLive (TrackState& track)
{
    const auto& v = track.active();
    track.livePage = v.pages[v.activePageClamped()];
}

// Changes which variation is selected without touching what plays. An unused target is first
// filled from the selected one, so it starts as a copy. When the track is live, its edits are
// saved into the selected variation beforehand, so the copy includes them.
bool setSelectedVariationIndex (TrackState& track, int v)
{
    if (v < 0 || v > 7)
        return false;
    if (track.isLive())
        saveLiveIntoVariation (track, track.selected());
    auto& target = track.variations[static_cast<std::size_t> (v)];
    if (!target.used)
    {
        copyStoredData (target, track.selected());
        target.used = 1;
        target.dirty = 0;
    }
    track.selectedVariation = static_cast<std::uint8_t> (v);
    return true;
}

bool setActiveVariationIndex (TrackState& track, int v)
{
    if (v < 0 || v > 7)
        return false;
    auto& current = track.active();
    // Saving before the copy below means an unused target inherits the current live edits rather
    // than the older stored state. The whole struct is assigned, flags included.
    saveLiveIntoVariation (track, current);
    auto& target = track.variations[static_cast<std::size_t> (v)];
    if (!target.used)
        target = current;
    track.activeVariation = static_cast<std::uint8_t> (v);
    loadVariationIntoLive (track, target);
    return true;
}

// ---- Pages ---------------------------------------------------------------------------------

bool variationAddPage (TrackVariationState& v)
{
    if (v.pageCount >= kMaxPages)
        return false;
    // The new page is the slot just past the old last page, and it becomes active. It keeps
    // whatever that slot holds, which is a blank page when variationRemovePage vacated it.
    v.pageCount = static_cast<std::uint8_t> (pageCountOf (v) + 1);
    v.activePage = static_cast<std::uint8_t> (v.pageCount - 1);
    return true;
}

bool variationClearPage (TrackVariationState& v)
{
    v.pages[v.activePageClamped()] = StepPage{};
    return true;
}

bool variationDuplicatePage (TrackVariationState& v)
{
    if (v.pageCount >= kMaxPages)
        return false;
    const int count = pageCountOf (v);
    const int active = v.activePageClamped();
    // Shifts the pages after the active one up by one to open a slot. For example, with count 3
    // and active 1: pages[3] = pages[2], then pages[2] = pages[1], giving count 4 with the copy
    // active at index 2.
    for (int p = count; p > active + 1; --p)
        v.pages[static_cast<std::size_t> (p)] = v.pages[static_cast<std::size_t> (p - 1)];
    v.pages[static_cast<std::size_t> (active + 1)] = v.pages[static_cast<std::size_t> (active)];
    v.pageCount = static_cast<std::uint8_t> (count + 1);
    v.activePage = static_cast<std::uint8_t> (active + 1);
    return true;
}

bool variationRemovePage (TrackVariationState& v)
{
    const int count = pageCountOf (v);
    if (count <= 1)
        return false;
    const int active = v.activePageClamped();
    // Closes the gap and blanks the freed last slot. The active index stays the same unless it was
    // the last page; for example, count 3 with active 2 gives count 2 with active 1.
    for (int p = active; p + 1 < count; ++p)
        v.pages[static_cast<std::size_t> (p)] = v.pages[static_cast<std::size_t> (p + 1)];
    v.pages[static_cast<std::size_t> (count - 1)] = StepPage{};
    v.pageCount = static_cast<std::uint8_t> (count - 1);
    v.activePage = static_cast<std::uint8_t> (std::min (active, count - 2));
    return true;
}

bool variationRotatePage (TrackVariationState& v, int n)
{
    const auto shift = static_cast<unsigned> (n) % kStepsPerPage; // two's complement: -1 → 15
    if (shift == 0)
        return true;
    auto& page = v.pages[v.activePageClamped()];
    // Rotates right: the last `shift` steps move to the front. So n = 1 moves step 15 to step 0,
    // and n = -1 (shift 15) moves step 0 to step 15.
    std::rotate (page.begin(), page.end() - shift, page.end());
    return true;
}

bool addPageToActiveVariation (TrackState& track)
{
    // The live page is written back first so the operation works on current edits. The active page
    // is reloaded afterwards because the operation may change which page is active.
    writeLivePageIntoActive (track);
    if (!variationAddPage (track.active()))
        return false;
    loadActivePageIntoLive (track);
    return true;
}

bool duplicateActivePageInVariation (TrackState& track)
{
    writeLivePageIntoActive (track);
    if (!variationDuplicatePage (track.active()))
        return false;
    loadActivePageIntoLive (track);
    return true;
}

bool removeActivePageFromVariation (TrackState& track)
{
    writeLivePageIntoActive (track);
    if (!variationRemovePage (track.active()))
        return false;
    loadActivePageIntoLive (track);
    return true;
}

bool clearActivePage (TrackState& track)
{
    // There is no write-back first: the live page's edits are discarded along with the page.
    variationClearPage (track.active());
    loadActivePageIntoLive (track);
    return true;
}

// ---- Variations and scenes -----------------------------------------------------------------

bool duplicateSelectedVariationToNextAvailable (TrackState& track)
{
    // Fills the lowest unused slot with a copy of the selected variation and selects it. It
    // returns false when all eight are used, though the live state has still been saved into the
    // selected one by then.
    if (track.isLive())
        saveLiveIntoVariation (track, track.selected());
    for (int v = 0; v < kVariationCount; ++v)
    {
        auto& target = track.variations[static_cast<std::size_t> (v)];
        if (target.used)
            continue;
        copyStoredData (target, track.selected());
        target.used = 1;
        target.dirty = 0;
        track.selectedVariation = static_cast<std::uint8_t> (v);
        return true;
    }
    return false;
}

bool clearVariation (TrackState& track, int v)
{
    if (v < 0 || v > 7)
        return false;
    auto& variation = track.variations[static_cast<std::size_t> (v)];
    // The active variation can be cleared even if it is unused; an unused inactive one is refused.
    const bool isActive = v == track.activeVariationClamped();
    if (!isActive && !variation.used)
        return false;
    // Saving first keeps the live parameters, machine and generator in the variation. Only its
    // pages are reset, down to one blank page, and the used flag is not changed.
    if (isActive)
        saveLiveIntoVariation (track, variation);
    for (auto& page : variation.pages)
        page = StepPage{};
    variation.activePage = 0;
    variation.pageCount = 1;
    if (isActive)
        loadActivePageIntoLive (track);
    return true;
}

bool captureScene (EngineState& state, int scene)
{
    if (scene < 0 || scene > 7)
        return false;
    // Records each track's clamped active variation index under the scene number.
    for (int t = 0; t < kTrackCount; ++t)
        state.scenes[static_cast<std::size_t> (scene)][static_cast<std::size_t> (t)] =
            state.tracks[static_cast<std::size_t> (t)].activeVariationClamped();
    state.currentScene = static_cast<std::uint8_t> (scene);
    return true;
}

bool recallScene (EngineState& state, int scene)
{
    if (scene < 0 || scene > 7)
        return false;
    for (int t = 0; t < kTrackCount; ++t)
    {
        auto& track = state.tracks[static_cast<std::size_t> (t)];
        // setActiveVariationIndex rejects a stored index outside 0..7, and the track then falls
        // back to variation 0.
        if (!setActiveVariationIndex (
                track,
                state.scenes[static_cast<std::size_t> (scene)][static_cast<std::size_t> (t)]))
            setActiveVariationIndex (track, 0);
    }
    state.currentScene = static_cast<std::uint8_t> (scene);
    return true;
}

// ---- Pattern and voice variations ----------------------------------------------------------

namespace
{
// One row of Euclid settings that replaces the template's defaults for one variation kind.
struct EuclidVariation
{
    std::int32_t pulses, rot, gate, prob, repeat; // gate or repeat -1: unchanged
};

// By template 1..13, then c = 1, 2, 3, 0.
constexpr EuclidVariation kEuclidVariations[13][4] = {
    { { 4, 0, 38, 100, 1 }, { 4, 0, 52, 100, 1 }, { 4, 0, 45, 96, 1 }, { 4, 0, 45, 100, 2 } },
    { { 5, 4, 32, 92, -1 }, { 6, 3, 40, 92, -1 }, { 5, 6, 32, 92, -1 }, { 5, 3, 32, 86, -1 } },
    { { 2, 4, 62, 100, -1 }, { 3, 0, 74, 100, -1 }, { 2, 8, 62, 100, -1 }, { 2, 0, 62, 86, -1 } },
    { { 4, 3, 58, 100, -1 }, { 4, 1, 66, 100, -1 }, { 5, 2, 58, 100, -1 }, { 4, 2, 58, 88, -1 } },
    { { 3, 5, 74, 78, -1 }, { 4, 3, 82, 78, -1 }, { 3, 1, 74, 78, -1 }, { 3, 3, 74, 70, -1 } },
    { { 2, 4, 62, 100, -1 }, { 3, 0, 74, 100, -1 }, { 2, 8, 62, 100, -1 }, { 2, 0, 62, 86, -1 } },
    { { 5, 4, 32, 92, -1 }, { 6, 3, 40, 92, -1 }, { 5, 6, 32, 92, -1 }, { 5, 3, 32, 86, -1 } },
    { { 8, 1, 68, 100, -1 }, { 8, 2, 76, 100, -1 }, { 7, 0, 68, 100, -1 }, { 8, 0, 68, 94, -1 } },
    { { 7, 2, 42, 96, -1 }, { 8, 1, 36, 96, -1 }, { 7, 3, 42, 96, -1 }, { 7, 1, 42, 90, -1 } },
    { { 4, 7, 38, 84, -1 }, { 5, 6, 44, 84, -1 }, { 4, 4, 38, 84, -1 }, { 4, 6, 38, 76, -1 } },
    { { 1, 4, 100, 100, -1 },
      { 1, 8, 100, 100, -1 },
      { 2, 0, 100, 100, -1 },
      { 1, 0, 100, 92, -1 } },
    { { 2, 6, 100, 86, -1 }, { 3, 4, 100, 86, -1 }, { 2, 2, 100, 86, -1 }, { 2, 4, 100, 78, -1 } },
    { { 16, 1, 18, 100, 1 }, { 16, 2, 24, 100, 1 }, { 15, 0, 18, 100, 1 }, { 16, 0, 18, 92, 2 } },
};

// Maps variation numbers onto four repeating kinds: 1, 5, 9 and 13 give 0; 2, 6, 10 and 14 give 1;
// 3, 7, 11 and 15 give 2; 4, 8 and 12 give 3.
int variationKind (int v)
{
    return v % 4 == 0 ? 3 : v % 4 - 1;
} // c = 1, 2, 3, 0 → 0..3

// Sets the step on with an explicit velocity on the live page only; callers write the page into
// the variation afterwards.
void turnOn (TrackState& track, int step, int velocity)
{
    auto& s = track.livePage[static_cast<std::size_t> (step)];
    s.on = 1;
    s.hasVelocity = 1;
    s.velocity = static_cast<std::uint8_t> (velocity);
}

// What one step-machine variation changes on top of its pattern template's defaults: a step it
// clears, steps it turns on (with their velocity) and parameters it sets, applied in that order.
struct StepEdit
{
    std::int8_t step = -1; // -1: none
    std::uint8_t velocity = 0;
};
struct ParamEdit
{
    std::int8_t id = -1; // -1: none
    std::int32_t value = 0;
};
struct StepVariation
{
    // -1 means no step is cleared.
    std::int8_t clearStep = -1;
    std::array<StepEdit, 2> on{};
    std::array<ParamEdit, 2> params{};
};
// The variations of templates that share them, by variation kind 0..3, after the parameters
// that every variation of those templates sets.
struct StepVariationGroup
{
    std::array<ParamEdit, 2> common{};
    std::array<StepVariation, 4> kinds{};
};

using P = ParamEdit;
using S = StepEdit;
constexpr StepVariationGroup kStepVariationGroups[] = {
    // 0: template 1
    { {},
      { { { -1, { S{ 14, 58 } }, { P{ param::Pulses, 5 } } },
          { -1, { S{ 3, 52 }, S{ 11, 52 } }, { P{ param::Pulses, 6 } } },
          { -1, {}, { P{ param::Prob, 96 }, P{ param::Pulses, 4 } } },
          { -1, { S{ 15, 50 } }, { P{ param::Repeat, 2 }, P{ param::Pulses, 5 } } } } } },
    // 1: templates 3 and 6
    { {},
      { { { -1, { S{ 12, 72 } }, {} },
          { -1, { S{ 6, 70 } }, {} },
          { -1, {}, { P{ param::Prob, 88 } } },
          { -1, { S{ 14, 58 } }, {} } } } },
    // 2: template 4
    { {},
      { { { -1, { S{ 15, 68 } }, { P{ param::Prob, 92 } } },
          { 6, { S{ 7, 84 } }, {} },
          { -1, { S{ 3, 76 } }, { P{ param::Gate, 66 } } },
          { -1, { S{ 11, 72 } }, { P{ param::Prob, 88 } } } } } },
    // 3: templates 5, 10 and 12
    { {},
      { { { -1, { S{ 15, 64 } }, {} },
          { -1, { S{ 5, 70 } }, { P{ param::Gate, 82 } } },
          { -1, {}, { P{ param::Prob, 72 } } },
          { -1, { S{ 1, 58 } }, {} } } } },
    // 4: template 11
    { { P{ param::Div, 2 }, P{ param::Gate, 100 } },
      { { { -1, { S{ 8, 62 } }, { P{ param::Prob, 92 }, P{ param::Pulses, 2 } } },
          { -1, { S{ 12, 54 } }, { P{ param::Pulses, 2 } } },
          { -1, {}, { P{ param::Prob, 86 } } },
          { -1, { S{ 4, 48 } }, { P{ param::Pulses, 2 } } } } } },
    // 5: template 13
    { { P{ param::Pulses, 16 } },
      { { {},
          { -1, {}, { P{ param::Gate, 24 } } },
          { -1, {}, { P{ param::Prob, 92 } } },
          { -1, {}, { P{ param::Repeat, 2 } } } } } },
    // 6: templates 2, 7, 8 and 9
    { {},
      { { { -1, { S{ 15, 62 } }, {} },
          { -1, { S{ 3, 70 } }, {} },
          { 14, { S{ 13, 76 } }, {} },
          { -1, {}, { P{ param::Prob, 88 } } } } } },
};

// Returns the index into kStepVariationGroups. Every id not listed, including 2, 7, 8 and 9, uses
// group 6.
int stepVariationGroup (PatternTemplateId id)
{
    switch (id)
    {
        case 1:
            return 0;
        case 3:
        case 6:
            return 1;
        case 4:
            return 2;
        case 5:
        case 10:
        case 12:
            return 3;
        case 11:
            return 4;
        case 13:
            return 5;
        default:
            return 6;
    }
}

void setParams (TrackParams& params, const std::array<ParamEdit, 2>& edits)
{
    for (const auto& e : edits)
        if (e.id >= 0)
            params[static_cast<ParamId> (e.id)] = e.value;
}

// Applies the group's common parameters first, then the kind's cleared step, turned-on steps and
// parameters. A kind's parameter therefore overrides a common one with the same id.
void applyStepVariationKind (TrackState& track, PatternTemplateId id, int kind)
{
    const auto& group = kStepVariationGroups[stepVariationGroup (id)];
    const auto& variation = group.kinds[static_cast<std::size_t> (kind)];
    setParams (track.params, group.common);
    if (variation.clearStep >= 0)
        track.livePage[static_cast<std::size_t> (variation.clearStep)] = StepState{};
    for (const auto& step : variation.on)
        if (step.step >= 0)
            turnOn (track, step.step, step.velocity);
    setParams (track.params, variation.params);
}
} // namespace

bool applyEuclideanPatternVariation (TrackState& track, int v)
{
    const auto id = track.patternTemplate;
    // Variation 0 or an unknown template leaves in place the template defaults the caller already
    // applied, and still reports success.
    if (v <= 0 || id < 1 || id > kPatternTemplateCount)
        return true;
    const auto& row = kEuclidVariations[id - 1][variationKind (v)];
    track.params[param::Pulses] = row.pulses;
    track.params[param::Rot] = row.rot;
    track.params[param::Gate] = row.gate;
    track.params[param::Prob] = row.prob;
    // Repeat is written only for positive values; -1 keeps the template default.
    if (row.repeat > 0)
        track.params[param::Repeat] = row.repeat;
    // Templates 11 and 12 run at division 2 in every variation.
    if (id == 11 || id == 12)
        track.params[param::Div] = 2;
    return true;
}

bool applyStepPatternVariation (TrackState& track, int v)
{
    const auto id = track.patternTemplate;
    if (v <= 0 || id < 1 || id > kPatternTemplateCount)
        return true;
    applyStepVariationKind (track, id, variationKind (v));
    // Stores the edited live page in the active variation, so switching away does not lose it.
    writeLivePageIntoActive (track);
    return true;
}

bool applyPatternVariation (TrackState& track, int v)
{
    // Accepts v 0..15 and needs both a role and a pattern template. The template defaults are
    // re-applied first, so each variation starts from the same base instead of stacking on the
    // last one; v = 0 gives just those defaults.
    if (v < 0 || v > 15 || track.role == 0 || track.patternTemplate == 0)
        return false;
    if (!applyPatternTemplateDefaults (track, track.patternTemplate))
        return false;
    switch (track.machine)
    {
        case SequencerMachineKind::Step:
            applyStepPatternVariation (track, v);
            break;
        case SequencerMachineKind::Euclid:
            applyEuclideanPatternVariation (track, v);
            break;
        case SequencerMachineKind::Generator:
            // Only the Euclid generator is varied, and its parameters are copied into the
            // generator after the track params change. Other generators and machine kinds get only
            // the template defaults.
            if (track.generator == GeneratorId::Euclid)
            {
                applyEuclideanPatternVariation (track, v);
                copyEuclidParamsToGenerator (track);
            }
            break;
        default:
            break;
    }
    track.patternVariation = static_cast<std::uint8_t> (v);
    return true;
}

// Re-applies the role's style defaults. Then, for v 1..15 with a style set, shifts each role
// default parameter that has an entry in kNudges by a fixed offset within plus or minus its
// amount, clamped to that parameter's range.
bool applyVoiceVariation (TrackState& track, int v)
{
    if (v < 0 || v > 15 || track.role == 0)
        return false;
    if (!applyRoleStyleDefaults (track, track.role, track.style))
        return false;
    track.voiceVariation = static_cast<std::uint8_t> (v);
    if (v == 0 || track.style == 0)
        return true;

    struct Nudge
    {
        ParamId id;
        std::int64_t amount;
    };
    constexpr Nudge kNudges[] = { { param::Vel, 10 },    { param::Gate, 18 },
                                  { param::Spread, 24 }, { param::RndTime, 18 },
                                  { param::Tone, 18 },   { param::Sound2, 22 },
                                  { param::Decay, 320 } };
    const auto* role = findRole (track.role);
    for (int i = 0; i < role->defaultCount; ++i)
    {
        const auto id = static_cast<ParamId> (role->defaults[static_cast<std::size_t> (i)].param);
        const auto* nudge = std::find_if (std::begin (kNudges), std::end (kNudges),
                                          [id] (const Nudge& n) { return n.id == id; });
        if (nudge == std::end (kNudges))
            continue;
        // Mixes variation, role, style and parameter id, so the same inputs always give the same
        // offset. For example, a Vel nudge of 10 takes mix % 21, which lies in 0..20 for a
        // non-negative mix, so the offset lies in -10..10.
        const std::int64_t mix = (std::int64_t (v) * 97 + std::int64_t (track.role) * 37 +
                                  std::int64_t (track.style) * 53 + std::int64_t (id) * 193) %
                                 65536;
        const std::int64_t offset = mix % (2 * nudge->amount + 1) - nudge->amount;
        const auto* descriptor = roleParamDescriptor (role->soundMachine, id);
        if (offset == 0 || descriptor == nullptr)
            continue;
        track.params[id] = descriptor->clamp (track.params[id] + offset);
    }
    return true;
}

// Resets the step to a default StepState on the live page and stores the page in the active
// variation; only steps 0..15 are accepted.
bool disableStep (TrackState& track, int step)
{
    if (step < 0 || step > 15)
        return false;
    track.livePage[static_cast<std::size_t> (step)] = StepState{};
    writeLivePageIntoActive (track);
    return true;
}
} // namespace quor
