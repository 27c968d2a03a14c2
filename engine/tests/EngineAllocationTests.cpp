// The audio thread must never allocate: count every global operator new while process runs.

#include "EngineTestSupport.h"
#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

namespace
{
// Both flags are shared by every replaced operator new below; an allocation made while counting is
// false is never tallied, so only the code between switching it on and off is measured.
std::atomic<bool> counting{ false };
std::atomic<long> allocations{ 0 };

// A size of 0 is raised to 1 so that malloc still returns a distinct non-null block, and a failed
// malloc throws bad_alloc, as a throwing operator new must.
void* countedAllocate (std::size_t size)
{
    if (counting.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size)
{
    return countedAllocate (size);
}
void* operator new[] (std::size_t size)
{
    return countedAllocate (size);
}
// The nothrow form is counted as well, so an allocation through it cannot slip past the test; on
// failure it returns null instead of throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (counting.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
    return std::malloc (size == 0 ? 1 : size);
}
// Each delete form pairs with the malloc above by calling free; frees are not counted, since only
// allocation is forbidden.
void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}

namespace quor::test
{
namespace
{
TEST (EngineAllocation, ProcessAndSnapshotNeverAllocateWithSixteenBusyTracks)
{
    // Every voice pool sounds: the tracks are spread over the four sound machines, with samples.
    auto engine = makeEngine();
    configureVoicedBusyPattern (*engine);
    std::vector<float> left (512), right (512);
    float* outputs[] = { left.data(), right.data() };
    const AudioProcessContext ctx{ 48000.0, 512, 0 };

    // Sanity: the counter sees allocations at all.
    counting = true;
    // The volatile pointer keeps the new/delete pair from being optimised away, so exactly one
    // tally proves the replacement operators are in use; exchange then resets the counter to 0 for
    // the real run.
    int* volatile probe = new int (3);
    delete probe;
    counting = false;
    ASSERT_EQ (allocations.exchange (0), 1);

    TripleBufferSnapshot snapshots;
    // Edits of every kind between blocks, as the owner applies them on the audio thread.
    const ControlEvent edits[] = {
        { event::RoleMachine, 3, 7 }, { event::CycleFamily, 0, 1 },
        { event::CycleRole, 0, -1 },  { event::SelectVariation, 2, 0 },
        { event::ToggleStep, 4, 0 },  { event::LaunchVariation, 0, 0 },
        { event::KnobModeSet, 0, 1 }, { event::EditRoutedParam, 1, 3 },
        { event::RecallScene, 1, 0 }, { event::CaptureScene, 1, 0 },
        { event::Button, 5, 0 },      { event::NoteOn, 64, 100 },
    };

    long notes = 0;
    int mostVoices[4] = {};
    double energy = 0.0;
    counting = true;
    engine->applyControlEvent ({ event::Play, 0, 0 });
    for (int block = 0; block < 10000; ++block)
    {
        // n is 64 on every third block and 512 otherwise, so both sizes run and n never exceeds
        // the 512-sample buffers.
        const unsigned n = block % 3 == 0 ? 64u : 512u;
        // Odd blocks pass null outputs, so the path without audio buffers is checked as well.
        engine->process (ctx, block % 2 == 0 ? outputs : nullptr, n);
        notes += engine->output.noteOns.count;
        const auto& bank = engine->renderBank;
        const int counts[4] = { bank.osc1ActiveVoiceCount(), bank.fmActiveVoiceCount(),
                                bank.noiseActiveVoiceCount(), bank.sampleActiveVoiceCount() };
        for (int pool = 0; pool < 4; ++pool)
            mostVoices[pool] = std::max (mostVoices[pool], counts[pool]);
        // Energy is read only on blocks that wrote audio; right[n - 1] is the last sample written
        // in that block.
        if (block % 2 == 0)
            energy += std::abs (left[0]) + std::abs (right[n - 1]);
        // Publishing the snapshot and applying the next edit are also inside the counted region,
        // and the edits repeat every 12 blocks.
        engine->publishSnapshot (snapshots);
        engine->applyControlEvent (edits[block % std::size (edits)]);
        // A stop and play halfway through puts the transport restart inside the counted region
        // too.
        if (block == 5000)
        {
            engine->applyControlEvent ({ event::Stop, 0, 0 });
            engine->applyControlEvent ({ event::Play, 0, 0 });
        }
    }
    counting = false;
    EXPECT_EQ (allocations.load(), 0);
    // A count of zero alone would also pass for a silent engine, so notes, voices per pool and
    // output energy show that real work was done.
    EXPECT_GT (notes, 5000); // the tracks really were busy
    for (int pool = 0; pool < 4; ++pool)
        EXPECT_GT (mostVoices[pool], 0) << "pool " << pool; // and every pool sounded
    EXPECT_GT (energy, 1.0);
}
} // namespace
} // namespace quor::test
