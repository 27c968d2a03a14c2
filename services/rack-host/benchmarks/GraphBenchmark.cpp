// Renders sixteen tracks, each the test instrument and two test effects, offline through the
// master processor and, with the very same plug-in instances, through JUCE's own
// AudioProcessorGraph, block by block in alternation so that both meet the same machine load;
// prints microseconds per block (median, p99, max) for both at 64 and 512 samples, each
// renderer's own heap allocations per block, and the ratio of the medians (rack / JUCE).
//
// Every block carries a note-off and a note-on for each instrument: on the rack's sequencer
// side one pair per MIDI channel (channel k plays track k), in JUCE's graph one pair that its
// MIDI input hands to all sixteen instruments, so each instrument sees the same two events.
// Run a Release build: rack_host_benchmark [--benchmark_repetitions=...].
//
// The rack's own instructions per block, which load on the machine cannot move: run one size
// under callgrind, e.g. valgrind --tool=callgrind rack_host_benchmark --benchmark_filter=/64/;
// then the inclusive count of MasterProcessor::processBlock less that of the Lent::processBlock
// calls made from MasterProcessor::runChain (the plug-ins), over the 64 warm-up and 20000 timed
// blocks, is the rack's own code; AudioProcessorGraph::processBlock less the other Lent calls is
// JUCE's graph's (callgrind_annotate --inclusive=yes --tree=calling).

#include "JucePluginHost.h"
#include "quor/core/Rack.h"
#include "quor/host/GraphBuilder.h"
#include "quor/host/MasterProcessor.h"
#include "quor/testing/BareProcessor.h"
#include "quor/testing/JuceBenchmarkRun.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>

extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
}

namespace
{
thread_local bool counting = false;
long allocations = 0;
} // namespace

extern "C"
{
    void* malloc (size_t size)
    {
        allocations += counting ? 1 : 0;
        return __libc_malloc (size);
    }
    void* calloc (size_t count, size_t size)
    {
        allocations += counting ? 1 : 0;
        return __libc_calloc (count, size);
    }
    void* realloc (void* p, size_t size)
    {
        allocations += counting ? 1 : 0;
        return __libc_realloc (p, size);
    }
    void* memalign (size_t alignment, size_t size)
    {
        allocations += counting ? 1 : 0;
        return __libc_memalign (alignment, size);
    }
    void* aligned_alloc (size_t alignment, size_t size)
    {
        allocations += counting ? 1 : 0;
        return __libc_memalign (alignment, size);
    }
    int posix_memalign (void** out, size_t alignment, size_t size)
    {
        allocations += counting ? 1 : 0;
        *out = __libc_memalign (alignment, size);
        return *out != nullptr ? 0 : 12;
    }
}

namespace
{

using quor::core::SlotKind;
constexpr double kRate = 48000.0;
constexpr int kTracks = 16;

juce::File plugin (const char* path)
{
    return juce::File (path);
}

// The rack under test, loaded once and shared by both renderers.
struct SharedRack
{
    JucePluginHost host;
    quor::core::Rack rack;

    SharedRack()
    {
        std::string name;
        std::vector<quor::core::ParameterDescriptor> d;
        for (int t = 0; t < kTracks; ++t)
        {
            auto& track = rack.track (t);
            track.voice = quor::core::Slot{};
            track.voice->targetType = quor::core::TargetType::VstInstrument;
            host.loadSlotVst3 (t, { SlotKind::Voice, 0 }, plugin (KAVRA_TEST_PLUGIN_KAVRATESTSYNTH),
                               name, d);
            for (int j = 0; j < 2; ++j)
            {
                track.fx.push_back (quor::core::Slot{});
                track.fx.back().kind = SlotKind::Fx;
                host.loadSlotVst3 (t, { SlotKind::Fx, j }, plugin (KAVRA_TEST_PLUGIN_KAVRATESTGAIN),
                                   name, d);
            }
        }
    }
};
SharedRack* shared = nullptr;

struct Figures
{
    double median = 0, p99 = 0, max = 0, allocsPerBlock = 0;
};
std::map<int, std::pair<Figures, Figures>> results; // block size -> (rack, JUCE graph)

Figures summarise (std::vector<double>& micros, long allocs)
{
    std::sort (micros.begin(), micros.end());
    Figures f;
    f.median = micros[micros.size() / 2];
    f.p99 = micros[std::min (micros.size() - 1, (size_t) ((double) micros.size() * 0.99))];
    f.max = micros.back();
    f.allocsPerBlock = (double) allocs / (double) micros.size();
    return f;
}

int nextNote (int note)
{
    return 48 + (note - 47) % 24;
}

class NotePairs final : public quor::host::InProcessSequencerSource
{
public:
    void produceBlock (juce::MidiBuffer& midi, int numSamples, double) override
    {
        for (int channel = 1; channel <= kTracks; ++channel)
        {
            midi.addEvent (juce::MidiMessage::noteOff (channel, note), 0);
            midi.addEvent (juce::MidiMessage::noteOn (channel, nextNote (note), 0.8f),
                           numSamples / 2);
        }
        note = nextNote (note);
    }
    int note = 48;
};

// Times one block and counts the renderer's own heap allocations in it.
struct Timer
{
    std::vector<double> micros;
    long allocs = 0;

    template <typename Render>
    double time (Render&& render)
    {
        const auto before = allocations;
        counting = true;
        const auto start = std::chrono::steady_clock::now();
        render();
        const auto end = std::chrono::steady_clock::now();
        counting = false;
        allocs += allocations - before;
        const auto seconds = std::chrono::duration<double> (end - start).count();
        micros.push_back (seconds * 1.0e6);
        return seconds;
    }
};

// Lends a hosted instance to a renderer. Both renderers reach every plug-in through it (JUCE's
// graph insists on owning its processors), and the allocation count pauses inside the plug-in,
// so allocs_per_block is the renderer's own.
class Lent final : public quor::testing::BareProcessor<juce::AudioPluginInstance>
{
public:
    explicit Lent (juce::AudioPluginInstance& i)
        : BareProcessor (layoutOf (i))
        , inner (i)
    {
    }

    static BusesProperties layoutOf (juce::AudioPluginInstance& i)
    {
        BusesProperties p;
        if (i.getTotalNumInputChannels() > 0)
            p = p.withInput ("In", juce::AudioChannelSet::stereo());
        return p.withOutput ("Out", juce::AudioChannelSet::stereo());
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        const auto was = counting;
        counting = false;
        inner.processBlock (buffer, midi);
        counting = was;
    }

    void fillInPluginDescription (juce::PluginDescription& d) const override
    {
        inner.fillInPluginDescription (d);
    }
    const juce::String getName() const override { return inner.getName(); }
    void prepareToPlay (double rate, int block) override
    {
        inner.setRateAndBufferSizeDetails (rate, block);
        inner.prepareToPlay (rate, block);
    }
    void releaseResources() override {}
    bool acceptsMidi() const override { return inner.acceptsMidi(); }
    bool producesMidi() const override { return inner.producesMidi(); }

private:
    juce::AudioPluginInstance& inner;
};

// The rack through the master processor, as the audio device would drive it.
class KavraRenderer
{
public:
    explicit KavraRenderer (int blockSize)
        : buffer (2, blockSize)
    {
        master.setPlayConfigDetails (0, 2, kRate, blockSize);
        master.prepareToPlay (kRate, blockSize);
        built = quor::host::buildGraph (shared->host, shared->rack, nullptr,
                                        { kRate, blockSize, &master.tempoPlayHead() });
        lent = std::make_shared<quor::host::GraphConfig> (*built);
        for (auto& track : lent->tracks)
            for (auto& instance : track.chain)
                instance = std::make_shared<Lent> (*instance);
        master.publishGraph (lent.get());
        master.setSequencerSource (&notes);
    }

    ~KavraRenderer() { master.publishGraph (nullptr); }

    void render() { master.processBlock (buffer, ignored); }

    quor::host::MasterProcessor master;
    quor::host::GraphPtr built;
    std::shared_ptr<quor::host::GraphConfig> lent;
    NotePairs notes;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer ignored;
};

// The same instances in JUCE's AudioProcessorGraph: per track instrument -> effect -> effect ->
// output, the graph's MIDI input feeding every instrument.
class JuceRenderer
{
public:
    using Graph = juce::AudioProcessorGraph;

    explicit JuceRenderer (int blockSize)
        : block (blockSize)
        , buffer (2, blockSize)
    {
        graph.setPlayConfigDetails (0, 2, kRate, blockSize);
        auto out = graph.addNode (std::make_unique<Graph::AudioGraphIOProcessor> (
            Graph::AudioGraphIOProcessor::audioOutputNode));
        auto midiIn = graph.addNode (std::make_unique<Graph::AudioGraphIOProcessor> (
            Graph::AudioGraphIOProcessor::midiInputNode));
        for (int t = 0; t < kTracks; ++t)
            addTrack (t, *midiIn, *out);
        graph.setPlayHead (&playHead);
        graph.prepareToPlay (kRate, blockSize);
        midi.ensureSize (4096);
    }

    ~JuceRenderer() { graph.releaseResources(); }

    void render()
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, nextNote (note), 0.8f), block / 2);
        note = nextNote (note);
        buffer.clear();
        graph.processBlock (buffer, midi);
    }

    int block;
    Graph graph;
    quor::host::TempoPlayHead playHead;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    int note = 48;

private:
    void addTrack (int t, Graph::Node& midiIn, Graph::Node& out)
    {
        Graph::Node::Ptr previous;
        for (auto sel : { quor::core::SlotSelection{ SlotKind::Voice, 0 },
                          quor::core::SlotSelection{ SlotKind::Fx, 0 },
                          quor::core::SlotSelection{ SlotKind::Fx, 1 } })
        {
            auto node =
                graph.addNode (std::make_unique<Lent> (*shared->host.slotInstance (t, sel)));
            if (previous == nullptr)
                graph.addConnection ({ { midiIn.nodeID, Graph::midiChannelIndex },
                                       { node->nodeID, Graph::midiChannelIndex } });
            else
                for (int c = 0; c < 2; ++c)
                    graph.addConnection ({ { previous->nodeID, c }, { node->nodeID, c } });
            previous = node;
        }
        for (int c = 0; c < 2; ++c)
            graph.addConnection ({ { previous->nodeID, c }, { out.nodeID, c } });
    }
};

// Each iteration renders one block with each renderer, alternating which goes first, so that
// both meet the same machine load; the iteration time is their sum.
void BM_RackAgainstJuceGraph (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    KavraRenderer kavra (blockSize);
    JuceRenderer juceGraph (blockSize);
    for (int i = 0; i < 64; ++i) // warm up: every instrument holds a note
    {
        kavra.render();
        juceGraph.render();
    }
    if (kavra.buffer.getMagnitude (0, 0, blockSize) <= 0.0f ||
        juceGraph.buffer.getMagnitude (0, 0, blockSize) <= 0.0f)
        state.SkipWithError ("a renderer is silent");

    Timer kavraTimer, juceTimer;
    kavraTimer.micros.reserve (200000);
    juceTimer.micros.reserve (200000);
    bool kavraFirst = true;
    for (auto _ : state)
    {
        double seconds = 0.0;
        if (kavraFirst)
        {
            seconds += kavraTimer.time ([&] { kavra.render(); });
            seconds += juceTimer.time ([&] { juceGraph.render(); });
        }
        else
        {
            seconds += juceTimer.time ([&] { juceGraph.render(); });
            seconds += kavraTimer.time ([&] { kavra.render(); });
        }
        kavraFirst = !kavraFirst;
        state.SetIterationTime (seconds);
    }

    const auto k = summarise (kavraTimer.micros, kavraTimer.allocs);
    const auto j = summarise (juceTimer.micros, juceTimer.allocs);
    state.counters["kavra_median_us"] = k.median;
    state.counters["kavra_p99_us"] = k.p99;
    state.counters["kavra_max_us"] = k.max;
    state.counters["kavra_allocs_per_block"] = k.allocsPerBlock;
    state.counters["juce_median_us"] = j.median;
    state.counters["juce_p99_us"] = j.p99;
    state.counters["juce_max_us"] = j.max;
    state.counters["juce_allocs_per_block"] = j.allocsPerBlock;
    state.counters["ratio"] = k.median / j.median;
    results[blockSize] = { k, j };

    for (auto* instance : quor::host::instancesOf (kavra.built.get()))
        instance->setPlayHead (nullptr); // the master's play head goes with it
}

BENCHMARK (BM_RackAgainstJuceGraph)->Arg (64)->Arg (512)->UseManualTime()->Iterations (20000);

} // namespace

int main (int argc, char** argv)
{
    quor::testing::runBenchmarksWith (argc, argv, shared);
    std::printf ("\nmicroseconds per block, 16 tracks x (instrument + 2 effects), %.0f Hz\n",
                 kRate);
    std::printf ("%6s %9s %9s %9s %7s | %9s %9s %9s %7s | %6s\n", "block", "rack med", "rack p99",
                 "rack max", "allocs", "juce med", "juce p99", "juce max", "allocs", "ratio");
    for (const auto& [block, figures] : results)
    {
        const auto& [k, j] = figures;
        std::printf ("%6d %9.2f %9.2f %9.2f %7.2f | %9.2f %9.2f %9.2f %7.2f | %6.3f\n", block,
                     k.median, k.p99, k.max, k.allocsPerBlock, j.median, j.p99, j.max,
                     j.allocsPerBlock, k.median / j.median);
    }
    return 0;
}
