// Building the engine snapshot: a plain copy of everything the sequencer views show.

#include "quor/Engine.h"
#include "quor/Pitch.h"
#include "quor/Roles.h"

#include <algorithm>

namespace quor
{
// Kinds 1..4 become indexes 0..3. Any other value also becomes 0, sharing that index with kind 1.
std::uint8_t machineIndexOf (SequencerMachineKind machine)
{
    const int m = static_cast<int> (machine);
    return static_cast<std::uint8_t> (m >= 1 && m <= 4 ? m - 1 : 0);
}

// Sounds 1..4 become 0..3, and anything else falls to 0.
std::uint8_t soundIndexOf (SoundMachineId sound)
{
    const int s = static_cast<int> (sound);
    return static_cast<std::uint8_t> (s >= 1 && s <= 4 ? s - 1 : 0);
}

namespace
{
// fillPanelSnapshot reads this only when activeVariation is below kVariationCount and shows "?"
// otherwise.
constexpr std::string_view kVariationLabels[] = { "A", "B", "C", "D", "E", "F", "G", "H" };

// Saturates into 0..255, so 300 gives 255 and -5 gives 0.
std::uint8_t toByte (std::int64_t v)
{
    return static_cast<std::uint8_t> (std::clamp<std::int64_t> (v, 0, 255));
}

// Written in place: the snapshot is built after every block, and building each view apart and
// copying it in costs more than the rest of the engine's block.
void setParamView (ParamView& view, const EngineParamDescriptor& d, std::int32_t value)
{
    view.id = d.paramId();
    view.page = d.page();
    view.label = d.label;
    view.value = value;
    view.min = d.min;
    view.max = d.max;
    view.defaultValue = d.defaultValue;
    view.display = static_cast<std::uint8_t> (d.display);
    // The option label is looked up for the same value just stored, so it always matches
    // view.value.
    view.optionLabel = d.optionLabel (value);
}

bool pageHasStepOn (const StepPage& page)
{
    return std::any_of (page.begin(), page.end(), [] (const StepState& s) { return s.on != 0; });
}

std::uint16_t onMaskOf (const StepPage& page)
{
    // Bit k is set when step k is on. For example, steps 0 and 3 on give 0b1001, which is 9.
    std::uint16_t mask = 0;
    for (int k = 0; k < kStepsPerPage; ++k)
        if (page[static_cast<std::size_t> (k)].on)
            mask = static_cast<std::uint16_t> (mask | (1u << k));
    return mask;
}

bool variationHasContent (const TrackState& track, int v)
{
    const auto& variation = track.variations[static_cast<std::size_t> (v)];
    // An unused slot never has content.
    if (!variation.used)
        return false;
    const bool isActive = v == track.activeVariationClamped();
    // The active variation takes its machine from the live track, and its playing page from
    // livePage, where live edits land.
    const auto machine = isActive ? track.machine : variation.machine;
    // Any non-Step machine counts as content once the slot is used.
    if (machine != SequencerMachineKind::Step)
        return true;
    // Scans all kMaxPages, not just the variation's pageCount.
    for (int p = 0; p < kMaxPages; ++p)
    {
        const bool live = isActive && p == variation.activePageClamped();
        if (pageHasStepOn (live ? track.livePage : variation.pages[static_cast<std::size_t> (p)]))
            return true;
    }
    return false;
}

void fillStepValues (StepView& view, const StepState& s, std::uint8_t track, std::uint8_t step,
                     const TrackParams& p)
{
    view.on = s.on;
    view.hasPitch = s.hasPitch;
    // A step without an override shows the track-level value. The pitch fallback comes from
    // generatePitch for this track and step with a 0 argument.
    view.pitch = s.hasPitch ? s.pitch : generatePitch (track, step, 0, p);
    view.hasVelocity = s.hasVelocity;
    // Track parameters are saturated to a byte by toByte, so out-of-range values show as 0 or 255.
    view.velocity = s.hasVelocity ? s.velocity : toByte (p[param::Vel]);
    view.hasGate = s.hasGate;
    view.gate = s.hasGate ? s.gate : toByte (p[param::Gate]);
    view.hasProbability = s.hasProbability;
    view.probability = s.hasProbability ? s.probability : toByte (p[param::Prob]);
    view.hasRepeats = s.hasRepeats;
    view.repeats = s.hasRepeats ? s.repeats : toByte (p[param::Repeat]);
}
} // namespace

bool Engine::fillGeneratorSurfaceSnapshot (const TrackState& track, int trackIndex,
                                           GeneratorSurfaceSnapshot& out) const
{
    const auto* algorithm = findGeneratorAlgorithm (track.generator);
    const auto* presentation = findGeneratorPresentation (track.generator);
    // If either lookup fails, out is left untouched and false is returned.
    if (algorithm == nullptr || presentation == nullptr)
        return false;
    out.generator = static_cast<std::uint8_t> (track.generator);
    out.pageName = presentation->pageName;
    // A track index outside the runtime array reports a loop count of 0.
    out.loopCount = trackIndex >= 0 && trackIndex < kTrackCount
                        ? generatorRuntime[static_cast<std::size_t> (trackIndex)].loopCount
                        : 0;
    const auto& row =
        track.generatorParams[static_cast<std::size_t> (static_cast<int> (track.generator) - 1)];
    for (int i = 0; i < presentation->entryCount; ++i)
    {
        const auto& entry = presentation->entries[static_cast<std::size_t> (i)];
        // An entry pointing past the parameter row is skipped, and its view slot keeps its
        // previous contents.
        if (entry.position >= kGeneratorParamCount)
            continue;
        const auto& d = algorithm->params[entry.position];
        auto& view = out.entries[static_cast<std::size_t> (i)];
        view.shortLabel = entry.shortLabel;
        view.type = static_cast<std::uint8_t> (d.type());
        // A borrowed track parameter takes its value from track.params, or 0 if the id is out of
        // range. Its range, default, display and label come from the track descriptor and are not
        // written when that descriptor is missing.
        if (d.usesTrackParam)
        {
            const auto* td = findParamDescriptor (d.trackParam);
            view.usesTrackParam = 1;
            view.value = d.trackParam < kTrackParamCount ? track.params[d.trackParam] : 0;
            if (td != nullptr)
            {
                view.min = td->min;
                view.max = td->max;
                view.defaultValue = td->defaultValue;
                view.display = static_cast<std::uint8_t> (td->display);
                view.optionLabel = td->optionLabel (view.value);
            }
            continue;
        }
        view.usesTrackParam = 0;
        view.value = row[entry.position];
        view.min = d.min;
        view.max = d.max;
        view.defaultValue = d.defaultValue;
        view.display = entry.display;
        // An option label is shown only for a value inside the list; with min 1 and 3 options,
        // 1..3 qualify. OnOff shows ON or OFF, and every other case clears the label.
        if (d.type() == GeneratorParamType::OptionList && view.value >= d.min &&
            view.value - d.min < d.optionCount)
            view.optionLabel = d.options[static_cast<std::size_t> (view.value - d.min)];
        else if (d.type() == GeneratorParamType::OnOff)
            view.optionLabel = view.value != 0 ? "ON" : "OFF";
        else
            view.optionLabel = std::nullopt;
    }
    return true;
}

void Engine::fillTrackSnapshot (int t, TrackSnapshot& out) const
{
    const auto& track = state.tracks[static_cast<std::size_t> (t)];
    const auto& clk = stepClocks[static_cast<std::size_t> (t)];
    const auto& fire = firing[static_cast<std::size_t> (t)];
    // Reset first, so fields left unset below, such as pageOnMask on non-Step tracks, read as
    // zero.
    out = TrackSnapshot{};
    out.muted = track.muted;
    out.selected = t == selectedTrackIndex() ? 1 : 0;
    out.firing = fire.firing;
    // Steps 211 degrees around the hue wheel per track: track 1 gets 211 and track 2 gets 422 %
    // 360 = 62.
    out.hue = static_cast<std::uint32_t> ((t * 211) % 360);
    const bool euclidGenerator =
        track.machine == SequencerMachineKind::Generator && track.generator == GeneratorId::Euclid;
    // A Generator track running Euclid shows pulses and steps from generator row 0 rather than
    // from the track parameters.
    out.pulses = euclidGenerator ? track.generatorParams[0][genpos::EuclidPulses]
                                 : track.params[param::Pulses];
    out.steps = euclidGenerator ? track.generatorParams[0][genpos::EuclidSteps]
                                : track.params[param::Steps];
    out.stepCounter = clk.counter;
    out.firingStep = fire.step;
    out.firingCountdown = fire.countdown;
    out.role = track.role;
    out.style = track.style;
    out.voiceVariation = track.voiceVariation;
    out.patternTemplate = track.patternTemplate;
    out.patternVariation = track.patternVariation;
    out.machineIndex = machineIndexOf (track.machine);
    out.soundIndex = soundIndexOf (track.soundMachine);
    out.activeVariation = track.activeVariationClamped();
    out.selectedVariation = track.selectedVariationClamped();
    out.pendingVariation = track.pendingVariation;
    out.usedMask = out.dirtyMask = out.contentMask = 0;
    for (int v = 0; v < kVariationCount; ++v)
    {
        const auto& variation = track.variations[static_cast<std::size_t> (v)];
        // Bit v marks variation v, so slots 0 and 2 used give a usedMask of 5.
        const auto bit = static_cast<std::uint8_t> (1u << v);
        out.usedMask |= variation.used ? bit : 0;
        out.dirtyMask |= variation.dirty ? bit : 0;
        out.contentMask |= variationHasContent (track, v) ? bit : 0;
    }
    // The page fields follow the selected variation, which may not be the one playing.
    const auto& shown = track.selected();
    out.activePage = shown.activePageClamped();
    out.pageFirstStep = static_cast<std::uint8_t> (out.activePage * kStepsPerPage);
    out.isStep = track.machine == SequencerMachineKind::Step ? 1 : 0;
    if (out.isStep)
        out.pageOnMask = onMaskOf (track.isLive() ? track.livePage : shown.pages[out.activePage]);
    out.destination = track.destination;
    for (int i = 0; i < kPageAParamCount; ++i)
        setParamView (out.params[static_cast<std::size_t> (i)],
                      kPageAParamDescriptors[static_cast<std::size_t> (i)],
                      track.params[static_cast<ParamId> (i)]);
    // Sound parameters are filled only when the machine has a descriptor. Slots beyond paramCount
    // keep the defaults set above.
    if (const auto* machine = findSoundMachineDescriptor (track.soundMachine))
        for (int i = 0; i < machine->paramCount; ++i)
        {
            const auto& d = machine->params[static_cast<std::size_t> (i)];
            setParamView (out.soundParams[static_cast<std::size_t> (i)], d,
                          track.params[d.paramId()]);
        }
}

void Engine::fillStepRow (int t, const TrackParams& effective, SequencerPanelSnapshot& panel) const
{
    const auto& track = state.tracks[static_cast<std::size_t> (t)];
    const auto& edited = track.selected();
    const bool live = track.isLive();
    const auto machine = live ? track.machine : edited.machine;
    const int counter = stepClocks[static_cast<std::size_t> (t)].counter;
    const int firingStep = firing[static_cast<std::size_t> (t)].step;
    const auto trackByte = static_cast<std::uint8_t> (t);
    // Cleared first, so every early return leaves an empty row.
    panel.steps = {};

    if (machine == SequencerMachineKind::Step)
    {
        // pageCount is forced into 1..kMaxPages. If the active page lies beyond it, the step views
        // stay empty but the page fields below are still filled.
        const int pageCount = std::clamp<int> (edited.pageCount, 1, kMaxPages);
        const int page = edited.activePageClamped();
        for (int j = 0; j < kStepsPerPage; ++j)
        {
            // f is the absolute step across pages: page 2, step j is 2 * kStepsPerPage + j.
            const int f = j + kStepsPerPage * page;
            auto& view = panel.steps[static_cast<std::size_t> (j)];
            if (page >= pageCount)
                continue;
            // Only the page the active variation is playing is read from livePage.
            const bool fromLive = live && page == track.active().activePageClamped();
            const auto& s =
                fromLive
                    ? track.livePage[static_cast<std::size_t> (j)]
                    : edited.pages[static_cast<std::size_t> (page)][static_cast<std::size_t> (j)];
            fillStepValues (view, s, trackByte, static_cast<std::uint8_t> (f), effective);
            // Playhead and firing marks appear only on a live track, matched against the absolute
            // step.
            view.isPlayhead = live && f == counter ? 1 : 0;
            view.isFiring = live && f == firingStep ? 1 : 0;
        }
        panel.pageCount = static_cast<std::uint8_t> (pageCount);
        // Splits the absolute counter back into a page and a step within that page.
        panel.counterPage = static_cast<std::uint8_t> (counter / kStepsPerPage);
        panel.counterStep = static_cast<std::uint8_t> (counter % kStepsPerPage);
        for (int p = 0; p < kMaxPages; ++p)
            panel.pageMasks[static_cast<std::size_t> (p)] =
                onMaskOf (edited.pages[static_cast<std::size_t> (p)]);
        return;
    }
    if (machine == SequencerMachineKind::Generator)
    {
        // The generator preview is drawn only for a live track. A scratch TrackSnapshot carries
        // just the counter and the firing step into fillPatternPreview.
        if (live)
        {
            TrackSnapshot marks;
            marks.stepCounter = static_cast<std::uint8_t> (counter);
            marks.firingStep = static_cast<std::uint8_t> (firingStep);
            GeneratorProcessor::fillPatternPreview (
                track, generatorRuntime[static_cast<std::size_t> (t)], marks, panel);
        }
        return;
    }
    // Any other machine draws the Euclidean pattern from the effective steps, pulses and rotation,
    // limited to one page of views and to pattern.steps hits.
    const auto pattern = EuclideanMachine::generate (
        effective[param::Steps], effective[param::Pulses], effective[param::Rot]);
    for (int j = 0; j < kStepsPerPage; ++j)
    {
        auto& view = panel.steps[static_cast<std::size_t> (j)];
        view.on = j < pattern.steps && pattern.hits[static_cast<std::size_t> (j)] ? 1 : 0;
        view.isPlayhead = live && j == counter ? 1 : 0;
        view.isFiring = live && j == firingStep ? 1 : 0;
    }
}

void Engine::fillVoiceFields (int t, SequencerPanelSnapshot& panel) const
{
    const auto& track = state.tracks[static_cast<std::size_t> (t)];
    panel.voiceSoundIndex = soundIndexOf (track.soundMachine);
    // An index of 4 or more falls back to 0 in the clamped field.
    panel.voiceSoundIndexClamped = panel.voiceSoundIndex < 4 ? panel.voiceSoundIndex : 0;
    panel.role = track.role;
    const auto* role = findRole (track.role);
    panel.family = role != nullptr ? role->family : 0;
    panel.style = track.style;
    panel.voiceVariation = track.voiceVariation;
    if (const auto* style = findStyle (track.style))
        panel.styleName = style->name;

    const auto* entry = selectedVoiceMetadata (t);
    // Without voice metadata the panel keeps only the role-based family and the style fields set
    // above.
    if (entry == nullptr)
        return;
    panel.family = entry->family;
    panel.familyName = entry->familyName;
    panel.voiceName = entry->name;
    if (entry->family != 0)
    {
        int count = 0;
        int position = 0;
        for (const auto& other : voiceMetadata)
        {
            if (other.family != entry->family)
                continue;
            ++count;
            if (&other == entry)
                position = count;
        }
        // Packs the family's voice count into the high 16 bits and this voice's 1-based position
        // into the low bits. The third of five voices gives (5 << 16) + 3 = 327683.
        panel.familyPosition = (count << 16) + position;
    }
    if (entry->kind == VoiceMetadataEntry::Sample)
    {
        panel.samplePath = entry->path;
        panel.sampleId = entry->sampleId;
    }
    else if (const auto* entryRole = findRole (entry->role))
    {
        panel.roleDescription = entryRole->description;
    }
}

void Engine::fillPanelSnapshot (int t, EngineSnapshot& out) const
{
    const auto& track = state.tracks[static_cast<std::size_t> (t)];
    // Reads the track snapshot that fillTrackSnapshot has already written, so the tracks must be
    // filled before the panel.
    const auto& ts = out.tracks[static_cast<std::size_t> (t)];
    auto& panel = out.panel;
    panel = SequencerPanelSnapshot{};
    out.machineIndex = ts.machineIndex;
    out.soundIndex = ts.soundIndex;
    panel.panelMachineIndex = ts.machineIndex;
    panel.panelMachineIndexClamped = ts.machineIndex < 4 ? ts.machineIndex : 0;
    panel.patternTemplate = track.patternTemplate;
    panel.patternVariation = track.patternVariation;
    if (const auto* tmpl = findPatternTemplate (track.patternTemplate))
    {
        panel.patternTemplateName = tmpl->name;
        panel.patternTemplateDescription = tmpl->description;
    }
    panel.activeVariation = ts.activeVariation;
    panel.selectedVariation = ts.selectedVariation;
    panel.pendingVariation = ts.pendingVariation;
    panel.usedMask = ts.usedMask;
    panel.dirtyMask = ts.dirtyMask;
    panel.contentMask = ts.contentMask;
    const bool live = track.isLive();
    panel.live = live ? 1 : 0;
    panel.editedMachineIndex = machineIndexOf (live ? track.machine : track.selected().machine);
    panel.activePage = track.selected().activePageClamped();
    panel.variationLabel =
        track.activeVariation < kVariationCount ? kVariationLabels[track.activeVariation] : "?";
    panel.pageNumber = static_cast<std::uint8_t> (panel.activePage + 1);
    panel.stepCounter = ts.stepCounter;
    panel.firingStep = ts.firingStep;

    TrackParams effective = track.params;
    // When editing a variation that is not playing, the variation-owned parameters come from that
    // variation, clamped by their descriptors, so the row shows what it would play.
    if (!live)
        for (int i = 0; i < kVariationOwnedParamCount; ++i)
        {
            const auto id = kVariationOwnedParams[static_cast<std::size_t> (i)];
            effective[id] = findParamDescriptor (id)->clamp (
                track.selected().ownedParams[static_cast<std::size_t> (i)]);
        }
    // The step row, generator view and voice fields are each written into the freshly reset panel.
    fillStepRow (t, effective, panel);
    fillGeneratorSurfaceSnapshot (track, t, panel.generator);
    fillVoiceFields (t, panel);
}

void Engine::buildSnapshotInto (EngineSnapshot& out) const
{
    const int t = selectedTrackIndex();
    out.playing = surface.playing;
    out.auxFlag = auxFlag ? 1 : 0;
    out.tempo = static_cast<double> (state.tempo);
    out.swing = state.swing;
    out.master = state.master;
    out.beatPosition = surface.beatPosition;
    out.selectedTrack = t;
    out.panelTrack = t;
    out.paramPageB = paramPageB ? 1 : 0;
    out.buttonMode = static_cast<std::uint8_t> (state.buttonMode);
    out.knobMode = static_cast<std::uint8_t> (state.knobMode);
    out.shiftHeld = shiftHeld ? 1 : 0;
    out.keyboardTargetTrack = keyboardTargetTrack();
    out.keyboardLocked = state.keyboardLocked;
    for (int i = 0; i < kTrackCount; ++i)
        fillTrackSnapshot (i, out.tracks[static_cast<std::size_t> (i)]);
    // Comes after the track loop because the panel copies values out of out.tracks.
    fillPanelSnapshot (t, out);
}

EngineSnapshot Engine::buildSnapshot() const
{
    EngineSnapshot snapshot;
    buildSnapshotInto (snapshot);
    return snapshot;
}

void Engine::publishSnapshot (TripleBufferSnapshot& buffer) const
{
    // Builds straight into the buffer's write slot, then publishes that slot.
    buildSnapshotInto (buffer.writeSlot());
    buffer.publish();
}
} // namespace quor
