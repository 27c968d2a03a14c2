// Time of one engine block with sixteen busy tracks. The real-time budget of a block of n
// samples at 48 kHz is n / 48000 s; the worst block should stay under 1% of it.
//
// Each benchmark iteration is one block; the reported figures are the median and the worst
// block time over many blocks of a long-running transport, so every step position is met.

#include "EngineTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;

void engineBlock (benchmark::State& bench)
{
    const auto n = static_cast<unsigned> (bench.range (0));
    auto engine = quor::test::makeEngine();
    quor::test::configureBusyPattern (*engine);
    engine->state.tracks[15].muted = 0;
    engine->play();
    const quor::AudioProcessContext ctx{ kRate, n, 0 };

    std::vector<double> times;
    times.reserve (1 << 20);
    for (auto _ : bench)
    {
        const auto start = std::chrono::steady_clock::now();
        engine->process (ctx, nullptr, n);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (engine->output.noteOns.count);
        if (times.size() < times.capacity())
            times.push_back (std::chrono::duration<double, std::micro> (end - start).count());
    }

    std::sort (times.begin(), times.end());
    const double budgetMicros = n / kRate * 1e6;
    const double median = times[times.size() / 2];
    const double worst = times.back();
    bench.counters["median_us"] = median;
    bench.counters["worst_us"] = worst;
    bench.counters["budget_us"] = budgetMicros;
    bench.counters["worst_pct_budget"] = 100.0 * worst / budgetMicros;
}
} // namespace

BENCHMARK (engineBlock)->Arg (64)->Arg (512)->MinTime (2.0);

BENCHMARK_MAIN();
