#pragma once

// How the JUCE benchmark programs run their benchmarks around one expensive fixture (a hosted
// rack, a page of views): JUCE started on this thread, which becomes the message thread; the
// benchmark flags read; the fixture built once, published to the benchmark functions through
// `shared` while they run, and gone before JUCE shuts down. Header only: the benchmark library
// is linked by the benchmark programs alone.

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

namespace quor::testing
{

// Call once, from main; print any summary after it returns (from plain values, not the fixture).
template <typename Fixture>
void runBenchmarksWith (int& argc, char** argv, Fixture*& shared)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    {
        Fixture fixture;
        shared = &fixture;
        benchmark::RunSpecifiedBenchmarks();
        shared = nullptr;
    }
    benchmark::Shutdown();
}

} // namespace quor::testing
