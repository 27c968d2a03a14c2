/*
 * Helpers that play an engine offline and collect what it emits. render presses play once, then
 * calls process block by block with sizes drawn from a callback, turning each block's note-ons
 * into absolute sample positions and gathering note-offs, and sorts both lists at the end.
 * setMachine and setStep write a track's settings into both the places the machines read them.
 * configureBusyPattern calls five helpers, each setting up its own disjoint set of tracks, to give
 * every track a dense, varied part; it must run before render, which only presses play.
 */
#include "EngineTestSupport.h"

#include <algorithm>

namespace quor::test
{
// The caller owns the engine through the returned pointer; tests then edit engine->state directly
// before rendering.
std::unique_ptr<Engine> makeEngine()
{
    return std::make_unique<Engine>();
}

// The play event is sent before the first block, so every rendered sample falls inside playback.
Rendering render (Engine& engine, std::uint64_t totalSamples, double sampleRate,
                  const std::function<unsigned()>& nextBlockSize)
{
    Rendering result;
    engine.applyControlEvent ({ event::Play, 0, 0.0f });
    const AudioProcessContext ctx{ sampleRate, 0, 0 };
    std::uint64_t done = 0;
    while (done < totalSamples)
    {
        // The last block is trimmed to what remains: 100000 samples in blocks of 4096 give 24 full
        // blocks and a final one of 1696.
        const auto n =
            static_cast<unsigned> (std::min<std::uint64_t> (nextBlockSize(), totalSamples - done));
        // Read before process so that each note-on's offset, which is relative to the block, can
        // be added to the position of the block's first sample.
        const auto blockStart = engine.clock.samplePosition;
        engine.process (ctx, nullptr, n);
        for (const auto& on : engine.output.noteOns)
            result.notes.push_back ({ blockStart + on.offset, on.track, on.step, on.note,
                                      on.velocity, on.length, on.accent, on.offset });
        for (const auto& off : engine.output.noteOffs)
            result.noteOffs.push_back ({ off.endSample, off.track, off.note });
        // The peak per-block count is kept so tests can check it stays under kMaxNotesPerBlock.
        result.mostNotesInOneBlock =
            std::max (result.mostNotesInOneBlock, engine.output.noteOns.count);
        done += n;
    }
    // The sort key leaves out blockOffset, so a stable sort keeps notes with equal keys in the
    // order they were emitted.
    std::stable_sort (result.notes.begin(), result.notes.end());
    std::stable_sort (result.noteOffs.begin(), result.noteOffs.end());
    return result;
}

Rendering renderFixed (Engine& engine, std::uint64_t totalSamples, double sampleRate,
                       unsigned blockSize)
{
    return render (engine, totalSamples, sampleRate, [blockSize] { return blockSize; });
}

// Both the track and its active variation get the machine, so either one that is read afterwards
// sees the same kind.
void setMachine (Engine& engine, int track, SequencerMachineKind machine)
{
    auto& t = engine.state.tracks[static_cast<std::size_t> (track)];
    t.machine = machine;
    t.active().machine = machine;
}

// on is forced to 1, so callers can pass {} for a plain default step. The step is stored in its
// page at slot step % 16, for example step 27 at slot 11. It is also copied into livePage when
// that page is the active one, because the Step machine reads livePage rather than the stored copy
// for the active page.
void setStep (TrackState& track, int step, StepState s)
{
    s.on = 1;
    const int page = step / kStepsPerPage;
    track.active().pages[static_cast<std::size_t> (page)][static_cast<std::size_t> (step % 16)] = s;
    if (page == track.active().activePage)
        track.livePage[static_cast<std::size_t> (step % 16)] = s;
}

namespace
{
// Three Euclid-machine tracks with different step counts, a negative rotation, three divisions,
// repeats, probability, pitch and velocity spread and an accent setting.
void configureEuclidTracks (Engine& e)
{
    auto& t1 = e.state.tracks[1];
    setMachine (e, 1, SequencerMachineKind::Euclid);
    t1.params[param::Steps] = 12;
    t1.params[param::Pulses] = 5;
    t1.params[param::Rot] = 2;
    t1.params[param::Div] = 5;
    t1.params[param::Repeat] = 2;
    t1.params[param::Prob] = 70;
    t1.params[param::Spread] = 60;
    t1.params[param::Scale] = 2;

    auto& t7 = e.state.tracks[7];
    setMachine (e, 7, SequencerMachineKind::Euclid);
    t7.params[param::Div] = 2;
    t7.params[param::Repeat] = 4;
    t7.params[param::RndVel] = 40;
    t7.params[param::Gate] = 80;

    auto& t9 = e.state.tracks[9];
    setMachine (e, 9, SequencerMachineKind::Euclid);
    t9.params[param::Steps] = 7;
    t9.params[param::Pulses] = 3;
    t9.params[param::Rot] = -1;
    t9.params[param::Div] = 6;
    t9.params[param::Prob] = 55;
    t9.params[param::Accent] = 10;
}

// Track 2 has two pages with steps on both, and some of its steps carry their own StepState
// values; track 8 plays every third step (0, 3, 6, 9, 12, 15) at division 6 with gate 100.
void configureStepTracks (Engine& e)
{
    auto& t2 = e.state.tracks[2];
    setMachine (e, 2, SequencerMachineKind::Step);
    t2.active().pageCount = 2;
    setStep (t2, 0, {});
    setStep (t2, 3, StepState{ 1, 1, 72, 1, 90, 0, 50, 0, 100, 1, 3 });
    setStep (t2, 6, StepState{ 1, 0, 60, 0, 100, 1, 90, 1, 50, 0, 1 });
    setStep (t2, 17, StepState{ 1, 1, 48, 1, 30, 0, 50, 0, 100, 1, 2 });
    setStep (t2, 27, {});
    t2.params[param::RndVel] = 25;

    auto& t8 = e.state.tracks[8];
    setMachine (e, 8, SequencerMachineKind::Step);
    for (int s = 0; s < 16; s += 3)
        setStep (t8, s, {});
    t8.params[param::Div] = 6;
    t8.params[param::Gate] = 100;
}

void configureArpTracks (Engine& e)
{
    // Each arp track is locked to the keyboard while its three notes are played, with velocity 93
    // for track 3 and 94 for track 4, and the keyboard is unlocked only after both tracks are
    // done.
    for (int track : { 3, 4 })
    {
        setMachine (e, track, SequencerMachineKind::Arp);
        e.lockKeyboardToTrack (static_cast<std::uint8_t> (track));
        for (int note : { 64, 60, 67 })
            e.handleMusicalNoteOn (note, 90 + track);
    }
    e.unlockKeyboard();
    e.state.tracks[3].params[param::Rot] = 2; // up-down
    e.state.tracks[3].params[param::Oct] = 2;
    e.state.tracks[3].params[param::Div] = 5;
    e.state.tracks[4].params[param::Rot] = 3; // random
    e.state.tracks[4].params[param::Repeat] = 3;
}

// Each track's generator parameters are written to the row of its own generator: row 0 for Euclid,
// row 1 for Turing and row 2 for Walk.
void configureGeneratorTracks (Engine& e)
{
    auto& t0 = e.state.tracks[0];
    t0.params[param::Spread] = 80;
    t0.params[param::Oct] = 2;
    t0.generatorParams[0] = { 16, 7, 1, 0, 0, 0, 0, 1234 };

    auto& t5 = e.state.tracks[5];
    t5.generator = GeneratorId::Turing;
    t5.generatorParams[1] = { 8, 70, 30, 0, 2, 12, 0, 42 };
    t5.params[param::Div] = 3;
    t5.params[param::Prob] = 80;

    auto& t6 = e.state.tracks[6];
    t6.generator = GeneratorId::Walk;
    t6.generatorParams[2] = { 5, 7, 3, 10, 2, 25, 0, 77 };
    t6.params[param::Scale] = 8;

    auto& t10 = e.state.tracks[10];
    t10.generator = GeneratorId::Walk;
    t10.generatorParams[2] = { 3, 5, 2, -20, 3, 10, 0, 9 };
    t10.params[param::Div] = 5;
    t10.params[param::Repeat] = 2;
}

void configureRemainingTracks (Engine& e)
{
    // Values are derived from the track index. Track 11, for example, gets DIV 3 + 11 % 3 = 5,
    // PROB 71, RNDVEL 11, SPREAD 55 and Euclid row { 16, 6, 11, …, 187 }.
    for (int track = 11; track < kTrackCount; ++track)
    {
        auto& t = e.state.tracks[static_cast<std::size_t> (track)];
        t.params[param::Div] = 3 + track % 3;
        t.params[param::Prob] = 60 + track;
        t.params[param::RndVel] = track;
        t.params[param::Spread] = 5 * track;
        t.generatorParams[0] = { 5 + track, 3 + track % 4, track, 0, 0, 0, 0, track * 17 };
    }
    // Only row 0 is written in the loop, so tracks 13 and 14, switched here to Turing and Walk,
    // run with their default rows.
    setMachine (e, 12, SequencerMachineKind::Euclid);
    e.state.tracks[13].generator = GeneratorId::Turing;
    e.state.tracks[14].generator = GeneratorId::Walk;
    e.state.tracks[15].muted = 1;
}
} // namespace

void configureBusyPattern (Engine& e)
{
    // At 123 BPM a sixteenth at 48 kHz lasts 48000 × 60 / 123 / 4 ≈ 5853.66 samples, so step
    // starts land on fractional positions and rounding has to stay consistent across block sizes.
    e.state.tempo = 123;
    e.state.swing = 30;
    configureEuclidTracks (e);
    configureStepTracks (e);
    configureArpTracks (e);
    configureGeneratorTracks (e);
    configureRemainingTracks (e);
}
} // namespace quor::test
