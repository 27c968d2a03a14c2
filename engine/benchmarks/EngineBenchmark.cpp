// Time of one engine block with sixteen busy tracks at 48 kHz. The real-time budget of a block
// of n samples is n / 48000 s; the worst block should stay under 1% of it, and under 25% with
// the built-in voices rendering.
//
// engineBlock times blocks of a free-running transport: its worst figure includes whatever the
// operating system does to the thread (preemption, interrupts) on a shared machine.
// engineBlockReplayed plays the same 16 seconds of song again and again from an identically
// built engine and keeps, per block position, the fastest of the replays: the engine is
// deterministic, so this removes scheduler noise and leaves the engine's own worst block (the
// one with the most step boundaries and notes).

#include "EngineTestSupport.h"
#include "VoiceTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;

// With `voiced`, the tracks are spread over the four sound machines and the engine renders its
// voices into output buffers.
std::unique_ptr<quor::Engine> busyPlayingEngine (bool voiced)
{
    auto engine = quor::test::makeEngine();
    if (voiced)
    {
        quor::test::configureVoicedBusyPattern (*engine);
    }
    else
    {
        quor::test::configureBusyPattern (*engine);
        engine->state.tracks[15].muted = 0;
    }
    engine->play();
    return engine;
}

double microsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start)
        .count();
}

void report (benchmark::State& bench, std::vector<double> times, unsigned n)
{
    std::sort (times.begin(), times.end());
    const double budget = n / kRate * 1e6;
    bench.counters["median_us"] = times[times.size() / 2];
    bench.counters["worst_us"] = times.back();
    bench.counters["budget_us"] = budget;
    bench.counters["worst_pct_of_budget"] = 100.0 * times.back() / budget;
}

// With bench.range (1) set, each block also builds and publishes the engine snapshot, as the
// owner does after every block; with bench.range (2) set, it renders the built-in voices.
struct Outputs
{
    explicit Outputs (unsigned n, bool wanted)
        : left (n)
        , right (n)
        , pointers{ left.data(), right.data() }
        , wanted (wanted)
    {
    }
    float* const* get() { return wanted ? pointers : nullptr; }

    std::vector<float> left, right;
    float* pointers[2];
    bool wanted;
};

void engineBlock (benchmark::State& bench)
{
    const auto n = static_cast<unsigned> (bench.range (0));
    const bool publish = bench.range (1) != 0;
    Outputs outputs (n, bench.range (2) != 0);
    quor::TripleBufferSnapshot snapshots;
    auto engine = busyPlayingEngine (bench.range (2) != 0);
    const quor::AudioProcessContext ctx{ kRate, n, 0 };
    for (int i = 0; i < 1000; ++i) // warm the caches
        engine->process (ctx, outputs.get(), n);

    std::vector<double> times;
    times.reserve (1 << 22);
    for (auto _ : bench)
    {
        const auto start = std::chrono::steady_clock::now();
        engine->process (ctx, outputs.get(), n);
        if (publish)
            engine->publishSnapshot (snapshots);
        const double elapsed = microsSince (start);
        benchmark::DoNotOptimize (engine->output.noteOns.count);
        if (times.size() < times.capacity())
            times.push_back (elapsed);
    }
    report (bench, std::move (times), n);
}

void engineBlockReplayed (benchmark::State& bench)
{
    const auto n = static_cast<unsigned> (bench.range (0));
    const bool publish = bench.range (1) != 0;
    Outputs outputs (n, bench.range (2) != 0);
    quor::TripleBufferSnapshot snapshots;
    const quor::AudioProcessContext ctx{ kRate, n, 0 };
    const auto blocks = static_cast<std::size_t> (16 * kRate / n);
    std::vector<double> fastest (blocks, std::numeric_limits<double>::max());
    for (auto _ : bench)
    {
        bench.PauseTiming();
        auto engine = busyPlayingEngine (bench.range (2) != 0);
        bench.ResumeTiming();
        for (std::size_t b = 0; b < blocks; ++b)
        {
            const auto start = std::chrono::steady_clock::now();
            engine->process (ctx, outputs.get(), n);
            if (publish)
                engine->publishSnapshot (snapshots);
            fastest[b] = std::min (fastest[b], microsSince (start));
            benchmark::DoNotOptimize (engine->output.noteOns.count);
        }
    }
    report (bench, std::move (fastest), n);
}
} // namespace

// Arguments: block size, publish the snapshot (0/1), render the voices (0/1).
BENCHMARK (engineBlock)->ArgsProduct ({ { 64, 512 }, { 0, 1 }, { 0, 1 } })->MinTime (2.0);
BENCHMARK (engineBlockReplayed)
    ->ArgsProduct ({ { 64, 512 }, { 0, 1 }, { 0, 1 } })
    ->Iterations (30)
    ->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
