#include "hosting/ControllerProfiles.h"
#include "hosting/ControllerRouter.h"

#include <benchmark/benchmark.h>

// What one MIDI message costs the MIDI input thread: a matched encoder movement (classified,
// looked up among the bindings, written into its ring), a matched pad release (swallowed) and
// an unmatched keyboard note (handed to the collector). The rings are emptied outside the
// timing; with no message loop running, the one posted flush stays pending, as it does between
// two runs of the message thread.

using quor::app::ControllerRouter;

namespace
{
std::shared_ptr<ControllerRouter> makeRouter (quor::host::MidiCollector& collector)
{
    auto router = ControllerRouter::create (0, &quor::app::launchControlXl3Profile());
    router->setHandler ([] (const ControllerRouter::Action& a) { benchmark::DoNotOptimize (a); });
    router->setFallThrough (&collector);
    return router;
}

void runMessages (benchmark::State& state, const juce::MidiMessage& message, bool drainCollector)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    quor::host::MidiCollector collector;
    collector.reset (48000.0);
    auto router = makeRouter (collector);

    int sinceDrain = 0;
    for (auto _ : state)
    {
        router->handleIncomingMidiMessage (nullptr, message);
        if (++sinceDrain == 500)
        {
            state.PauseTiming();
            router->flush();
            if (drainCollector)
            {
                // A block takes a share of what is queued; the rest waits for the next.
                juce::MidiBuffer buffer;
                do
                {
                    buffer.clear();
                    collector.removeNextBlockOfMessages (buffer, 512);
                } while (!buffer.isEmpty());
            }
            sinceDrain = 0;
            state.ResumeTiming();
        }
    }
}

void matchedEncoder (benchmark::State& state)
{
    // The last encoder of the second row: the lookup passes fifteen bindings first.
    runMessages (state, juce::MidiMessage::controllerEvent (1, 28, 64), false);
}

void swallowedNoteOff (benchmark::State& state)
{
    auto router = ControllerRouter::create (0, &quor::app::miniLab3Profile());
    const auto release = juce::MidiMessage::noteOff (10, 51);
    for (auto _ : state)
        router->handleIncomingMidiMessage (nullptr, release);
}

void unmatchedNoteToCollector (benchmark::State& state)
{
    auto m = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
    m.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
    runMessages (state, m, true);
}
} // namespace

BENCHMARK (matchedEncoder);
BENCHMARK (swallowedNoteOff);
BENCHMARK (unmatchedNoteToCollector);
BENCHMARK_MAIN();
