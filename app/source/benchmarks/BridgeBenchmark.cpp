// What the sequencer bridge adds to the worst audio block: the master processor renders sixteen
// tracks of the test instrument in 64-sample blocks at 48 kHz while the bridge plays a busy song
// (every step of every track on, eight repeats a step, 300 bpm), and the same rack renders the
// same song replayed from a recording, so the instruments do the same work without the engine.
//
// The song is deterministic, so it is played many times; each block's time is the fastest of its
// repetitions, which leaves out the machine's noise (interrupts, other processes). The bridge's
// extra in a block is its time minus the replay's; the worst of those is compared with the
// 64-sample budget (1333 us). For reference the bench also gives the bridge alone (produceBlock
// without the rack) and the rack fed no sequencer at all (its instruments then play nothing).
// Run a Release build: kavra_studio_benchmark.

#include "BridgeRack.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>

namespace
{

constexpr int kBlock = 64;
constexpr int kSongBlocks = 1200; // two loops of sixteen steps at 300 bpm
constexpr int kRepetitions = 50;
constexpr double kBudgetMicros = 1.0e6 * kBlock / bridgetest::BridgeRack::kRate;

using Clock = std::chrono::steady_clock;

double microsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::micro> (Clock::now() - start).count();
}

// Runs a block of no samples: applies waiting events and publishes, moving no time.
void applyWaiting (kavra::studio::SeqToRackSource& bridge)
{
    juce::MidiBuffer none;
    none.ensureSize ((size_t) kavra::studio::SeqToRackSource::kMidiBytesPerBlock);
    bridge.produceBlock (none, 0, bridgetest::BridgeRack::kRate);
}

// A fresh bridge set up for the song and already playing from sample 0. The set-up runs here,
// not in the first timed block, and leaves the bridge's memory warm as a running one's is.
std::unique_ptr<kavra::studio::SeqToRackSource> freshBridge()
{
    auto bridge = std::make_unique<kavra::studio::SeqToRackSource>();
    for (int t = 0; t < quor::kTrackCount; ++t)
    {
        bridge->post ({ quor::event::Button, t, 0.0f });
        for (int s = 0; s < quor::kStepsPerPage; ++s)
        {
            bridge->post ({ quor::event::ToggleStep, s, 0.0f });
            bridge->post ({ quor::event::StepRepeats, s, 8.0f });
        }
        applyWaiting (*bridge); // 33 events a track
    }
    bridge->requestTempo (300);
    bridge->post ({ quor::event::Play, 0, 0.0f });
    applyWaiting (*bridge);
    return bridge;
}

// The song as the bridge makes it, block by block.
std::vector<juce::MidiBuffer> recordSong()
{
    auto bridge = freshBridge();
    std::vector<juce::MidiBuffer> song ((size_t) kSongBlocks);
    for (auto& block : song)
    {
        block.ensureSize ((size_t) kavra::studio::SeqToRackSource::kMidiBytesPerBlock);
        bridge->produceBlock (block, kBlock, bridgetest::BridgeRack::kRate);
    }
    return song;
}

class Replay final : public quor::host::InProcessSequencerSource
{
public:
    explicit Replay (const std::vector<juce::MidiBuffer>& s)
        : song (s)
    {
    }

    void produceBlock (juce::MidiBuffer& midi, int, double) override
    {
        if (next < song.size())
            midi.addEvents (song[next++], 0, -1, 0);
    }

    const std::vector<juce::MidiBuffer>& song;
    std::size_t next = 0;
};

using Floor = std::vector<double>; // fastest time of each block over the repetitions

Floor emptyFloor()
{
    return Floor ((size_t) kSongBlocks, std::numeric_limits<double>::max());
}

void renderSong (bridgetest::BridgeRack& rack, quor::host::InProcessSequencerSource* source,
                 Floor& floor)
{
    rack.master.setSequencerSource (source);
    for (int b = 0; b < kSongBlocks; ++b)
    {
        const auto start = Clock::now();
        rack.renderBlock();
        floor[(size_t) b] = std::min (floor[(size_t) b], microsSince (start));
    }
    // Silence every voice before the next pass, so each starts from the same state.
    rack.master.setSequencerSource (nullptr);
    rack.master.raisePanic();
    for (int i = 0; i < 16; ++i)
        rack.renderBlock();
}

void timeBridgeAlone (Floor& floor)
{
    auto bridge = freshBridge();
    juce::MidiBuffer midi;
    midi.ensureSize ((size_t) kavra::studio::SeqToRackSource::kMidiBytesPerBlock);
    for (int b = 0; b < kSongBlocks; ++b)
    {
        midi.clear();
        const auto start = Clock::now();
        bridge->produceBlock (midi, kBlock, bridgetest::BridgeRack::kRate);
        floor[(size_t) b] = std::min (floor[(size_t) b], microsSince (start));
    }
}

double worstDifference (const Floor& a, const Floor& b)
{
    double worst = -std::numeric_limits<double>::max();
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max (worst, a[i] - b[i]);
    return worst;
}

double medianDifference (const Floor& a, const Floor& b)
{
    std::vector<double> d (a.size());
    for (size_t i = 0; i < a.size(); ++i)
        d[i] = a[i] - b[i];
    std::nth_element (d.begin(), d.begin() + (long) d.size() / 2, d.end());
    return d[d.size() / 2];
}

double worst (const Floor& a)
{
    return *std::max_element (a.begin(), a.end());
}

struct Figures
{
    double extraWorst = 0, extraMedian = 0, aloneWorst = 0, aloneMedian = 0, versusSilentWorst = 0,
           rackWorst = 0;
};
Figures figures;

void BM_BridgeExtraWorstBlock (benchmark::State& state)
{
    bridgetest::BridgeRack rack (kBlock, {}, false);
    const auto song = recordSong();
    auto withBridge = emptyFloor(), replayed = emptyFloor(), silent = emptyFloor(),
         alone = emptyFloor();

    for (auto _ : state)
    {
        for (int r = 0; r < kRepetitions; ++r)
        {
            // The order rotates, so no mode always follows another.
            for (int m = 0; m < 3; ++m)
            {
                switch ((m + r) % 3)
                {
                    case 0:
                    {
                        auto bridge = freshBridge();
                        renderSong (rack, bridge.get(), withBridge);
                        break;
                    }
                    case 1:
                    {
                        Replay replay (song);
                        renderSong (rack, &replay, replayed);
                        break;
                    }
                    default:
                        renderSong (rack, nullptr, silent);
                }
            }
            timeBridgeAlone (alone);
        }
    }

    const Floor zero ((size_t) kSongBlocks, 0.0);
    figures = { worstDifference (withBridge, replayed),
                medianDifference (withBridge, replayed),
                worst (alone),
                medianDifference (alone, zero),
                worstDifference (withBridge, silent),
                worst (withBridge) };
    state.counters["extra_worst_us"] = figures.extraWorst;
    state.counters["extra_worst_pct_budget"] = 100.0 * figures.extraWorst / kBudgetMicros;
    state.counters["extra_median_us"] = figures.extraMedian;
    state.counters["bridge_alone_worst_us"] = figures.aloneWorst;
    state.counters["bridge_alone_median_us"] = figures.aloneMedian;
    state.counters["versus_silent_worst_us"] = figures.versusSilentWorst;
    state.counters["rack_with_bridge_worst_us"] = figures.rackWorst;
}

BENCHMARK (BM_BridgeExtraWorstBlock)->Iterations (1)->Unit (benchmark::kMillisecond);

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const testplugins::ScopedFormats formats;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf (
        "\nworst 64-sample block at 48 kHz, budget %.1f us, fastest of %d passes a block\n",
        kBudgetMicros, kRepetitions);
    std::printf ("  the bridge's extra over the replayed song: %8.2f us (%.3f %% of the budget)\n",
                 figures.extraWorst, 100.0 * figures.extraWorst / kBudgetMicros);
    std::printf ("  the bridge's extra, median block:           %8.2f us\n", figures.extraMedian);
    std::printf (
        "  the bridge alone (produceBlock):           %8.2f us (%.3f %%), median %.2f us\n",
        figures.aloneWorst, 100.0 * figures.aloneWorst / kBudgetMicros, figures.aloneMedian);
    std::printf ("  rack with the bridge over a silent rack:   %8.2f us\n",
                 figures.versusSilentWorst);
    std::printf ("  rack with the bridge, worst block:         %8.2f us\n", figures.rackWorst);
    benchmark::Shutdown();
    return 0;
}
