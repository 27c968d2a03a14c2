// Offline renders of whole passages: the default engine against hand-worked notes, block-size
// independence, long-run alignment and determinism.

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace quor::test
{
namespace
{
// Default engine, play, two seconds at 48 kHz. Every track is a Generator on EUCLID with 16
// steps and 4 pulses at 1/16 (6000 samples per step at 120 BPM): hits on steps 0, 4, 8 and 12,
// that is every 24000 samples. SPREAD 0 plays 48 + ROOT + TRANS = 48. VEL 100; step 0 adds
// ACCENT 120 and clamps to 127. GATE 50 of one repeat: 3000 samples.
std::vector<RenderedNote> handWorkedDefaultNotes()
{
    std::vector<RenderedNote> notes;
    for (std::uint8_t step : { 0, 4, 8, 12 })
    {
        for (std::uint8_t track = 0; track < 16; ++track)
        {
            const bool accent = step == 0;
            notes.push_back ({ step * 6000u, track, step, 48,
                               static_cast<std::uint8_t> (accent ? 127 : 100), 3000,
                               static_cast<std::uint8_t> (accent ? 1 : 0), 0 });
        }
    }
    std::sort (notes.begin(), notes.end());
    return notes;
}

TEST (EngineRender, DefaultEngineGivesTheHandWorkedNotes)
{
    for (unsigned blockSize : { 64u, 480u, 512u, 96000u })
    {
        SCOPED_TRACE (blockSize);
        auto engine = makeEngine();
        const auto rendering = renderFixed (*engine, 96000, 48000.0, blockSize);
        EXPECT_EQ (rendering.notes, handWorkedDefaultNotes());

        std::vector<RenderedNoteOff> offs;
        for (const auto& n : handWorkedDefaultNotes())
            offs.push_back ({ n.sample + 3000, n.track, n.note });
        std::sort (offs.begin(), offs.end());
        EXPECT_EQ (rendering.noteOffs, offs);
    }
}

std::function<unsigned()> randomSizes (unsigned seed)
{
    auto rng = std::make_shared<std::mt19937> (seed);
    return [rng] { return std::uniform_int_distribution<unsigned> (1, 4096) (*rng); };
}

Rendering renderBusy (const std::function<unsigned()>& sizes, std::uint64_t samples = 48000 * 20,
                      bool timingSpread = false)
{
    auto engine = makeEngine();
    configureBusyPattern (*engine);
    if (timingSpread)
        for (int t : { 0, 1, 2, 5, 7 })
            engine->state.tracks[static_cast<std::size_t> (t)].params[param::RndTime] = 60;
    auto rendering = render (*engine, samples, 48000.0, sizes);
    EXPECT_EQ (engine->pendingNotes.droppedCount(), 0);
    return rendering;
}

TEST (EngineRender, BusyPatternIsIndependentOfTheBlockSize)
{
    const auto reference = renderBusy ([] { return 64u; });
    ASSERT_GT (reference.notes.size(), 2000u);
    EXPECT_LT (reference.mostNotesInOneBlock, kMaxNotesPerBlock);

    std::vector<std::pair<const char*, std::function<unsigned()>>> cases{
        { "512", [] { return 512u; } },
        { "4096", [] { return 4096u; } },
        { "random", randomSizes (7) },
        { "random 1..4096 other seed", randomSizes (99) },
    };
    for (auto& [name, sizes] : cases)
    {
        SCOPED_TRACE (name);
        const auto rendering = renderBusy (sizes);
        EXPECT_LT (rendering.mostNotesInOneBlock, kMaxNotesPerBlock);
        EXPECT_EQ (rendering.notes, reference.notes);
        EXPECT_EQ (rendering.noteOffs, reference.noteOffs);
    }
}

// Notes that timing spread moved before the start of their block are played at the block start;
// that is the only difference block sizes may make.
void expectDifferOnlyByEarlyClampedNotes (const Rendering& a, const Rendering& b)
{
    std::vector<RenderedNote> onlyA, onlyB;
    std::set_difference (a.notes.begin(), a.notes.end(), b.notes.begin(), b.notes.end(),
                         std::back_inserter (onlyA));
    std::set_difference (b.notes.begin(), b.notes.end(), a.notes.begin(), a.notes.end(),
                         std::back_inserter (onlyB));
    ASSERT_EQ (onlyA.size(), onlyB.size());
    EXPECT_FALSE (onlyA.empty()); // the spread really moved notes across block starts
    auto sameNote = [] (const RenderedNote& x, const RenderedNote& y)
    {
        return x.track == y.track && x.step == y.step && x.note == y.note &&
               x.velocity == y.velocity && x.length == y.length;
    };
    auto explained = [&] (const RenderedNote& late, const std::vector<RenderedNote>& others)
    {
        // The later copy sits at a block start, the earlier copy at most half a step before.
        return late.blockOffset == 0 &&
               std::any_of (others.begin(), others.end(),
                            [&] (const RenderedNote& early)
                            { return sameNote (late, early) && early.sample < late.sample; });
    };
    for (std::size_t i = 0; i < onlyA.size(); ++i)
    {
        const auto& x = onlyA[i];
        const auto& y = onlyB[i];
        SCOPED_TRACE (testing::Message() << "note at " << x.sample << " vs " << y.sample);
        EXPECT_TRUE (explained (x, onlyB) || explained (y, onlyA));
    }
}

TEST (EngineRender, WithTimingSpreadOnlyNotesMovedBeforeTheirBlockDiffer)
{
    const auto reference = renderBusy ([] { return 64u; }, 48000 * 20, true);
    for (auto sizes :
         std::vector<std::function<unsigned()>>{ [] { return 512u; }, [] { return 4096u; },
                                                 randomSizes (3) })
    {
        const auto rendering = renderBusy (sizes, 48000 * 20, true);
        EXPECT_EQ (rendering.notes.size(), reference.notes.size());
        expectDifferOnlyByEarlyClampedNotes (reference, rendering);
    }
}

TEST (EngineRender, SixteenthAndEighthTracksStayAlignedForTenMinutesAt44k1)
{
    for (double tempo : { 120.0, 123.0, 97.0 })
    {
        SCOPED_TRACE (tempo);
        auto engine = makeEngine();
        engine->state.tempo = static_cast<std::int32_t> (tempo);
        for (int t = 0; t < 2; ++t)
        {
            auto& track = engine->state.tracks[static_cast<std::size_t> (t)];
            setMachine (*engine, t, SequencerMachineKind::Euclid);
            track.params[param::Pulses] = 16; // every step fires
            track.params[param::Div] = t == 0 ? 4 : 3;
        }
        for (int t = 2; t < kTrackCount; ++t)
            engine->state.tracks[static_cast<std::size_t> (t)].muted = 1;

        const std::uint64_t tenMinutes = 44100ull * 600;
        const auto rendering = renderFixed (*engine, tenMinutes, 44100.0, 441);
        std::vector<std::uint64_t> sixteenths, eighths;
        for (const auto& n : rendering.notes)
            (n.track == 0 ? sixteenths : eighths).push_back (n.sample);

        const double exactSixteenth = 44100.0 * 60.0 / tempo / 4.0;
        // Ten minutes hold a whole number of sixteenths at these tempos: 600 s × tempo / 15.
        ASSERT_EQ (sixteenths.size(),
                   static_cast<std::size_t> (std::llround (600.0 * tempo / 15.0)));
        ASSERT_EQ (eighths.size(), (sixteenths.size() + 1) / 2);
        for (std::size_t i = 0; i < eighths.size(); ++i)
            ASSERT_EQ (eighths[i], sixteenths[2 * i]) << "eighth " << i;
        // And neither drifts from the ideal grid by more than half a sample.
        EXPECT_LE (std::abs (static_cast<double> (sixteenths.back()) -
                             exactSixteenth * static_cast<double> (sixteenths.size() - 1)),
                   0.5);
    }
}

TEST (EngineRender, TwoRunsOfTheSamePatternAreIdentical)
{
    const auto a = renderBusy (randomSizes (5));
    const auto b = renderBusy (randomSizes (5));
    EXPECT_EQ (a.notes, b.notes);
    EXPECT_EQ (a.noteOffs, b.noteOffs);
}

TEST (EngineRender, ADifferentSongPositionGivesDifferentRolls)
{
    // The same pattern started at song position 0 and at a later position: the random rolls
    // (probability, velocity spread) hash the absolute position, so the outcomes differ.
    auto fromZero = makeEngine();
    configureBusyPattern (*fromZero);
    const auto a = renderFixed (*fromZero, 48000 * 4, 48000.0, 512);

    auto later = makeEngine();
    configureBusyPattern (*later);
    later->clock.samplePosition = 48000 * 1000;
    const auto b = renderFixed (*later, 48000 * 4, 48000.0, 512);

    auto relative = [] (std::vector<RenderedNote> notes, std::uint64_t origin)
    {
        for (auto& n : notes)
            n.sample -= origin;
        std::sort (notes.begin(), notes.end());
        return notes;
    };
    EXPECT_NE (relative (a.notes, 0), relative (b.notes, 48000 * 1000));
}
} // namespace
} // namespace quor::test
