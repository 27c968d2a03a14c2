/*
 * Runs the engine's audio block: clear the output, age the firing indicators and take up the
 * tempo, then, while playing, release due pending notes, run each track's step clock and machine,
 * flush triggers into notes, record which tracks fired, render and advance the transport. Each
 * StepClock keeps an anchor so that boundary k lies at anchorSample + round(k × exact step
 * length). Changes of division, tempo, rate or variation re-anchor it instead of accumulating
 * rounded lengths. block_ carries the block's context between processSequencers,
 * applyPendingVariation and flushTriggers. The keyboard handlers fill the per-track held-note
 * buffers that the arp machine reads.
 */
#include "quor/Engine.h"

#include "quor/Variations.h"

#include <algorithm>
#include <cmath>

namespace quor
{
void StepClock::reset (std::uint64_t position)
{
    *this = StepClock{};
    // With started false and division -1, the next processTrackSteps restarts this clock at that
    // block's start.
    nextStepSample = position;
}

Engine::Engine()
{
    setVoiceMetadataIndex ({});
    resetSequencers (0);
    clearArpHeldNotes();
    clearFiringState();
}

// Assumes two channels; a null channel pointer is skipped.
void Engine::clearOutputs (float* const* outputs, unsigned n)
{
    if (outputs == nullptr)
        return;
    for (int channel = 0; channel < 2; ++channel)
        if (outputs[channel] != nullptr)
            std::fill (outputs[channel], outputs[channel] + n, 0.0f);
}

void Engine::process (const AudioProcessContext& ctx, float* const* outputs, unsigned n)
{
    output.clear();
    if (outputs != nullptr && n > 0)
        clearOutputs (outputs, n);
    // Aging runs before this block's capture, so a note sets countdown 3 and the indicator then
    // counts 2, 1, 0 over the following blocks.
    advanceFiringState();
    clock.setTempo (static_cast<double> (state.tempo));

    if (surface.playing)
    {
        // Notes waiting from earlier blocks come first; then the machines run, and their
        // triggers become notes (earlier, too, when a variation switch is about to change the
        // parameters they are played with).
        block_ = { clock.samplePosition, n, ctx.sampleRate, 0, true };
        // A false result from releaseDue stops every flush in this block from making notes, but
        // triggers are still counted as done.
        if (n > 0 && ctx.sampleRate > 0.0)
            block_.notesFit = pendingNotes.releaseDue (block_.start, block_.start + n, output);
        processSequencers (clock.samplePosition, n, ctx.sampleRate);
        flushTriggers();
        captureFiringStateFromOutput();
        renderBank.render (state, output, outputs, n, ctx.sampleRate);
        // The transport moves only after rendering, so every time in this block is measured from
        // its start sample.
        clock.processSamples (n, ctx.sampleRate);
        surface.beatPosition = clock.beatPosition;
    }
    // Updated even when stopped, so the surface shows the tempo that setTempo accepted.
    surface.tempo = clock.tempo;
}

void Engine::play()
{
    if (surface.playing)
        return;
    // The transport is not rewound: play resumes from clock.samplePosition, which stop sets to 0.
    resetSequencers (clock.samplePosition);
    pendingNotes.clear();
    surface.playing = 1;
}

void Engine::stop()
{
    surface.playing = 0;
    clock.reset (0);
    surface.beatPosition = 0.0;
    resetSequencers (0);
    clearFiringState();
    renderBank.reset();
    clearArpHeldNotes();
    output.clear();
    pendingNotes.clear();
}

void Engine::resetSequencers (std::uint64_t position)
{
    for (auto& clk : stepClocks)
        clk.reset (position);
    for (auto& rt : generatorRuntime)
        rt.clear();
}

void Engine::clearFiringState()
{
    for (auto& f : firing)
        f = FiringState{};
}

void Engine::advanceFiringState()
{
    for (auto& f : firing)
    {
        f.firing = 0;
        if (f.countdown > 0)
            --f.countdown;
    }
}

void Engine::captureFiringStateFromOutput()
{
    // Per track the note with the largest offset wins, later notes winning ties.
    std::array<std::uint32_t, kTrackCount> taken{};
    // seen is needed because taken starts at 0, and a first note at offset 0 must still count.
    std::array<bool, kTrackCount> seen{};
    for (const auto& note : output.noteOns)
    {
        if (note.track >= kTrackCount)
            continue;
        if (seen[note.track] && note.offset < taken[note.track])
            continue;
        seen[note.track] = true;
        taken[note.track] = note.offset;
        firing[note.track] = { 1, note.step, 3 };
    }
}

// ---- Step clocks ---------------------------------------------------------------------------

void Engine::anchorStepClock (StepClock& clk, std::uint64_t sample, std::uint64_t stepsAfter,
                              double sampleRate) const
{
    clk.anchorSample = sample;
    clk.stepsSinceAnchor = stepsAfter;
    clk.anchorTempo = clock.tempo;
    clk.anchorSampleRate = sampleRate;
}

void Engine::startStepClock (StepClock& clk, std::uint64_t start, double sampleRate) const
{
    anchorStepClock (clk, start, 0, sampleRate);
    clk.nextStepSample = start;
}

// At 44100 Hz and 120 BPM with division 4 the exact length is 5512.5, so boundaries fall at 5513,
// 11025 and 16538 after the anchor. Adding a rounded 5513 each time would instead reach 11026 and
// drift.
void Engine::advanceStepClock (StepClock& clk, double sampleRate) const
{
    const double exact = exactDivisionSamples (clk.division, clock.tempo, sampleRate);
    ++clk.stepsSinceAnchor;
    const double offset = std::round (static_cast<double> (clk.stepsSinceAnchor) * exact);
    // A zero exact length puts the boundary at the anchor; the line below still moves it on by one
    // sample.
    const auto boundary = clk.anchorSample + static_cast<std::uint64_t> (std::max (offset, 0.0));
    // Step lengths below one sample still move on by one sample per step.
    clk.nextStepSample = std::max (boundary, clk.nextStepSample + 1);
}

void Engine::processSequencers (std::uint64_t start, unsigned n, double sampleRate)
{
    if (!(sampleRate > 0.0))
        return;
    for (std::uint8_t t = 0; t < kTrackCount; ++t)
        processTrackSteps (t, start, start + n, sampleRate);
}

void Engine::processTrackSteps (std::uint8_t t, std::uint64_t start, std::uint64_t end,
                                double sampleRate)
{
    auto& clk = stepClocks[t];
    const auto division = state.tracks[t].params[param::Div];
    if (!clk.started)
    {
        clk.started = true;
        clk.counter = 0;
        clk.division = division;
        startStepClock (clk, start, sampleRate);
    }
    else if (division != clk.division)
    {
        // The next boundary moves to one new step length after the block start.
        clk.division = division;
        // Restarting the anchor at the block start places the next boundary one new step length
        // later. A boundary the old division had scheduled inside this block does not fire, and
        // the counter is kept.
        anchorStepClock (clk, start, 0, sampleRate);
        clk.nextStepSample = start;
        advanceStepClock (clk, sampleRate);
    }
    else if (clk.anchorTempo != clock.tempo || clk.anchorSampleRate != sampleRate)
    {
        // A new tempo takes effect after the boundary already scheduled.
        anchorStepClock (clk, clk.nextStepSample, 0, sampleRate);
    }

    // Guards a clock left far behind the transport; ordinary blocks never come near it.
    constexpr int kMaxBoundariesPerBlock = 4096;
    // Counts only boundaries inside the block. Boundaries that fall before start advance the
    // counter without running the machine.
    int calls = 0;
    for (int i = 0;
         i < kMaxBoundariesPerBlock && clk.nextStepSample < end && calls < kMaxMachineCallsPerBlock;
         ++i)
    {
        // Runs before the machine, so a switch made at a loop start already governs that step.
        applyPendingVariation (t, clk, sampleRate);
        if (clk.nextStepSample >= start)
        {
            ++calls;
            const StepBoundaryInfo info{ clk.nextStepSample - start, clk.nextStepSample,
                                         clk.counter };
            // A full trigger list leaves this boundary unadvanced. In the next block it lies
            // before start and is skipped without firing. Boundaries left over after the call
            // limit are skipped the same way.
            if (!runMachine (t, info))
                break;
        }
        // Read at every boundary, so a length change wraps the counter from the next step. With
        // Steps 16, counter 15 becomes 0.
        const int length = loopLength (state.tracks[t]);
        const int next = clk.counter + 1;
        // A non-positive length leaves only the uint8 cast to wrap the counter, after 255.
        clk.counter = static_cast<std::uint8_t> (length > 0 ? next % length : next);
        advanceStepClock (clk, sampleRate);
    }
}

void Engine::flushTriggers()
{
    if (block_.notesFit)
        block_.notesFit = processTriggerRange (state, output, pendingNotes, block_.triggersDone,
                                               output.triggers.count, block_.start, block_.length,
                                               block_.sampleRate, clock.tempo);
    // Moves on even when notesFit is false, so no trigger is ever processed twice.
    block_.triggersDone = output.triggers.count;
}

bool Engine::applyPendingVariation (std::uint8_t t, StepClock& clk, double sampleRate)
{
    auto& track = state.tracks[t];
    if (track.pendingVariation == kNoPendingVariation)
        return false;
    // Step tracks may switch at any page start; other machines only when the counter is 0.
    const bool atLoopStart = track.machine == SequencerMachineKind::Step
                                 ? clk.counter % kStepsPerPage == 0
                                 : clk.counter == 0;
    if (!atLoopStart)
        return false;
    const auto target = track.pendingVariation;
    // Cleared before the comparison, so asking for the variation already active just cancels the
    // request.
    track.pendingVariation = kNoPendingVariation;
    if (target == track.activeVariation)
        return false;
    const auto machineBefore = track.machine;
    const auto generatorBefore = track.generator;
    // The steps this block has already fired keep the parameters they fired with.
    flushTriggers();
    // If the switch fails, the request is still dropped and the clock is left untouched.
    if (!setActiveVariationIndex (track, target))
        return false;
    // The new variation plays from its first step. Generator runtime is cleared only when the
    // machine or generator actually changed.
    clk.counter = 0;
    if (track.machine != machineBefore || track.generator != generatorBefore)
        generatorRuntime[t].clear();
    clk.division = track.params[param::Div];
    // Anchoring at the boundary about to fire keeps it in place while later steps follow the new
    // DIV. Because clk.division now matches, processTrackSteps will not re-anchor next block.
    anchorStepClock (clk, clk.nextStepSample, 0, sampleRate);
    return true;
}

bool Engine::runMachine (std::uint8_t t, const StepBoundaryInfo& info)
{
    const auto& track = state.tracks[t];
    switch (track.machine)
    {
        case SequencerMachineKind::Euclid:
            return euclid.processStep (t, track, info, output);
        case SequencerMachineKind::Step:
            return step.processStep (t, track, info, output);
        case SequencerMachineKind::Generator:
            return generators.processStep (t, track, generatorRuntime[t], info, output);
        case SequencerMachineKind::Arp:
            return arp.processStep (t, track, arpHeld[t], info, output);
    }
    return true; // an unknown machine plays nothing, but its counter still advances
}

int Engine::loopLength (const TrackState& track) const
{
    switch (track.machine)
    {
        case SequencerMachineKind::Arp:
            // Arp counts a fixed 64 steps. The default case covers Euclid, whose STEPS parameter
            // sets the loop.
            return 64;
        case SequencerMachineKind::Generator:
            return generatorLoopLength (track);
        case SequencerMachineKind::Step:
        {
            const int pages = track.active().pageCount;
            return kStepsPerPage * std::clamp (pages, 1, kMaxPages);
        }
        default:
            return track.params[param::Steps];
    }
}

// ---- Keyboard and held notes ---------------------------------------------------------------

std::uint8_t Engine::keyboardTargetTrack() const
{
    // A lock to an out-of-range track falls back to the selected track.
    if (state.keyboardLocked && state.lockedTrack < kTrackCount)
        return state.lockedTrack;
    return static_cast<std::uint8_t> (std::clamp (surface.selectedTrack, 0, kTrackCount - 1));
}

bool Engine::lockKeyboardToTrack (std::uint8_t track)
{
    if (track >= kTrackCount)
        return false;
    state.keyboardLocked = 1;
    state.lockedTrack = track;
    return true;
}

void Engine::unlockKeyboard()
{
    state.keyboardLocked = 0;
    state.lockedTrack = 0;
}

bool Engine::toggleKeyboardLock()
{
    if (state.keyboardLocked)
    {
        unlockKeyboard();
        return false;
    }
    // Returns the new lock state; locking always takes the currently selected track.
    return lockKeyboardToTrack (
        static_cast<std::uint8_t> (std::clamp (surface.selectedTrack, 0, kTrackCount - 1)));
}

void Engine::handleMusicalNoteOn (int note, int velocity)
{
    if (note < 0 || note > 127)
        return;
    auto& held = arpHeld[keyboardTargetTrack()];
    // A velocity of 0 is raised to 1, so a zero-velocity note-on still adds the note.
    const auto v = static_cast<std::uint8_t> (std::clamp (velocity, 1, 127));
    const auto n = static_cast<std::uint8_t> (note);
    // Updated even for a note already held, so the last velocity always reflects the latest key
    // press.
    held.velocity = v;
    for (int i = 0; i < held.count; ++i)
    {
        if (held.notes[static_cast<std::size_t> (i)] == n)
        {
            // A repeated note keeps its place in the oldest-first order and only takes the new
            // velocity.
            held.velocities[static_cast<std::size_t> (i)] = v;
            return;
        }
    }
    if (held.count >= 8)
    {
        // A full buffer drops its oldest note: holding a through h and then pressing i leaves b
        // through i.
        std::move (held.notes.begin() + 1, held.notes.end(), held.notes.begin());
        std::move (held.velocities.begin() + 1, held.velocities.end(), held.velocities.begin());
        held.count = 7;
    }
    held.notes[held.count] = n;
    held.velocities[held.count] = v;
    ++held.count;
}

void Engine::handleMusicalNoteOff (int note)
{
    const auto t = keyboardTargetTrack();
    // PULSES latches the arpeggiator: at 1 or more, held notes stay until cleared.
    if (state.tracks[t].params[param::Pulses] >= 1)
        return;
    auto& held = arpHeld[t];
    for (int i = 0; i < held.count; ++i)
    {
        // A note outside 0..127 matches nothing, since held notes are always in that range.
        if (held.notes[static_cast<std::size_t> (i)] != note)
            continue;
        // Later notes shift down one place, so the oldest-first order survives a release from the
        // middle.
        for (int j = i; j + 1 < held.count; ++j)
        {
            held.notes[static_cast<std::size_t> (j)] = held.notes[static_cast<std::size_t> (j + 1)];
            held.velocities[static_cast<std::size_t> (j)] =
                held.velocities[static_cast<std::size_t> (j + 1)];
        }
        --held.count;
        return;
    }
}

void Engine::clearArpHeldNotes()
{
    for (auto& held : arpHeld)
        held.clear();
}
} // namespace quor
