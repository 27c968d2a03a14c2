// Renders sixteen tracks, each the test instrument and two test effects, offline through the
// master processor and, with the very same plug-in instances, through JUCE's own
// AudioProcessorGraph; prints microseconds per block (median, p99, max) for both at 64 and 512
// samples, heap allocations per block, and the ratio of the medians.
//
// Every block carries a note-off and a note-on for each instrument: on the rack's sequencer
// side one pair per MIDI channel (channel k plays track k), in JUCE's graph one pair that its
// MIDI input hands to all sixteen instruments, so each instrument sees the same two events.
// Run a Release build: rack_host_bench [--benchmark_repetitions=...].

#include "JucePluginHost.h"
#include "quor/core/Rack.h"
#include "quor/host/GraphBuilder.h"
#include "quor/host/MasterProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>

// The C library's own allocators, which the replacements below forward to so that counting never
// recurses into itself.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
}

namespace
{
// This is per thread, so only the thread that switches it on around a timed block has its
// allocations counted, and every other thread's stay out of the total.
thread_local bool counting = false;
// This running total is read before and after each timed block, and the difference is charged to
// that block.
long allocations = 0;
} // namespace

extern "C"
{
    // This replaces malloc for the whole program. Each allocating call adds one while this thread
    // is counting, whatever its size, and frees are not counted.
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
    // A realloc counts as one allocation even when it shrinks the block or is handed a null
    // pointer.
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
    // aligned_alloc goes through the same memalign entry as memalign and posix_memalign.
    void* aligned_alloc (size_t alignment, size_t size)
    {
        allocations += counting ? 1 : 0;
        return __libc_memalign (alignment, size);
    }
    int posix_memalign (void** out, size_t alignment, size_t size)
    {
        allocations += counting ? 1 : 0;
        *out = __libc_memalign (alignment, size);
        // This returns 0 when memory was obtained and a nonzero error code when it was not, as
        // posix_memalign must.
        return *out != nullptr ? 0 : 12;
    }
}

namespace
{

using quor::core::SlotKind;
constexpr double kRate = 48000.0;
// This sets both the tracks loaded and the MIDI channels NotePairs writes, channel k for track k.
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

    // The rack model and the host's loaded instances must agree track by track and slot by slot,
    // since buildGraph reads the first and slotInstance the second. name and d are out-parameters
    // of loadSlotVst3 that are reused and then ignored.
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
// main sets this only while the benchmarks run, and both benchmarks dereference it.
SharedRack* shared = nullptr;

struct Figures
{
    double median = 0, p99 = 0, max = 0;
};
// The key is the renderer name and the block size. main looks up "kavra" and "juce" at 64 and 512.
std::map<std::pair<std::string, int>, Figures> results;

// This sorts micros in place, so it must come after every push. With 20000 blocks, the median is
// element 10000 and p99 is element min(19999, 19800), which is 19800.
void report (benchmark::State& state, std::vector<double>& micros, long allocs,
             const std::string& who)
{
    std::sort (micros.begin(), micros.end());
    Figures f;
    f.median = micros[micros.size() / 2];
    f.p99 = micros[std::min (micros.size() - 1, (size_t) ((double) micros.size() * 0.99))];
    f.max = micros.back();
    state.counters["median_us"] = f.median;
    state.counters["p99_us"] = f.p99;
    state.counters["max_us"] = f.max;
    // This divides the allocations over all timed blocks by the number of blocks, so 40000
    // allocations over 20000 blocks reports 2.
    state.counters["allocs_per_block"] = (double) allocs / (double) micros.size();
    results[{ who, (int) state.range (0) }] = f;
}

// This steps through 48 to 71 and wraps: 48 gives 49, 70 gives 71, and 71 gives 48 + 24 % 24,
// which is 48.
int nextNote (int note)
{
    return 48 + (note - 47) % 24;
}

class NotePairs final : public quor::host::InProcessSequencerSource
{
public:
    // Each block releases the note started in the previous block at sample 0 and starts the next
    // one at the midpoint, sample 32 for 64 frames. note advances once per block, so all sixteen
    // channels play the same pitch.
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

// counting is on only around render(), so the benchmark's own bookkeeping and the push_back stay
// out of the count. SetIterationTime feeds UseManualTime, so only the render is reported.
template <typename Render>
void timeBlocks (benchmark::State& state, Render&& render, const std::string& who)
{
    std::vector<double> micros;
    // This leaves room for 20000 iterations without the vector regrowing.
    micros.reserve (200000);
    long allocs = 0;
    for (auto _ : state)
    {
        const auto before = allocations;
        counting = true;
        const auto start = std::chrono::steady_clock::now();
        render();
        const auto end = std::chrono::steady_clock::now();
        counting = false;
        allocs += allocations - before;
        const auto seconds = std::chrono::duration<double> (end - start).count();
        state.SetIterationTime (seconds);
        micros.push_back (seconds * 1.0e6);
    }
    report (state, micros, allocs, who);
}

// Lends a hosted instance to a renderer. Both renderers reach every plug-in through it (JUCE's
// graph insists on owning its processors), and the allocation count pauses inside the plug-in,
// so allocs_per_block is the renderer's own.
class Lent final : public juce::AudioPluginInstance
{
public:
    // The wrapper's buses follow the wrapped instance. It has a stereo output always and a stereo
    // input only when the inner instance has input channels, so an instrument gets no input bus.
    explicit Lent (juce::AudioPluginInstance& i)
        : AudioPluginInstance (layoutOf (i))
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
        // The previous flag is restored rather than set to true, so a call made while not counting
        // leaves counting off.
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
    // The rate and block size are pushed into the inner instance before it prepares, because the
    // graph prepares only the wrapper.
    void prepareToPlay (double rate, int block) override
    {
        inner.setRateAndBufferSizeDetails (rate, block);
        inner.prepareToPlay (rate, block);
    }
    // This does nothing, so the JUCE graph's releaseResources leaves the shared instances prepared
    // for the other benchmark.
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return inner.acceptsMidi(); }
    bool producesMidi() const override { return inner.producesMidi(); }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    juce::AudioPluginInstance& inner;
};

void BM_KavraMaster (benchmark::State& state)
{
    const auto block = (int) state.range (0);
    quor::host::MasterProcessor master;
    master.setPlayConfigDetails (0, 2, kRate, block);
    master.prepareToPlay (kRate, block);
    // built holds the plain instances. The copy made next swaps each chain entry for a Lent
    // wrapper, so timing and allocation pausing go through Lent while built still names the hosted
    // instances for teardown.
    auto built = quor::host::buildGraph (shared->host, shared->rack, nullptr,
                                         { kRate, block, &master.tempoPlayHead() });
    auto graph = std::make_shared<quor::host::GraphConfig> (*built);
    for (auto& track : graph->tracks)
        for (auto& instance : track.chain)
            instance = std::make_shared<Lent> (*instance);
    // The master keeps only a raw pointer, so graph must stay alive until the
    // publishGraph(nullptr) below.
    master.publishGraph (graph.get());
    NotePairs notes;
    master.setSequencerSource (&notes);

    juce::AudioBuffer<float> buffer (2, block);
    // The input MIDI buffer stays empty, because every note comes from the sequencer source.
    juce::MidiBuffer ignored;
    // After 64 blocks each instrument holds a note, so the silence check on channel 0 means
    // something.
    for (int i = 0; i < 64; ++i) // warm up
        master.processBlock (buffer, ignored);
    if (buffer.getMagnitude (0, 0, block) <= 0.0f)
        state.SkipWithError ("the rack is silent");

    timeBlocks (
        state, [&] { master.processBlock (buffer, ignored); }, "kavra");
    master.publishGraph (nullptr);
    // The instances outlive this function in the shared host while the master does not, so its
    // play head is cleared from them.
    for (auto* instance : quor::host::instancesOf (built.get()))
        instance->setPlayHead (nullptr); // the master's play head goes with it
}

// Each of the 16 tracks becomes voice -> fx 0 -> fx 1 -> output, and MIDI reaches only the voice
// node.
void BM_JuceGraph (benchmark::State& state)
{
    using Graph = juce::AudioProcessorGraph;
    const auto block = (int) state.range (0);
    Graph graph;
    graph.setPlayConfigDetails (0, 2, kRate, block);
    auto out = graph.addNode (std::make_unique<Graph::AudioGraphIOProcessor> (
        Graph::AudioGraphIOProcessor::audioOutputNode));
    auto midiIn = graph.addNode (std::make_unique<Graph::AudioGraphIOProcessor> (
        Graph::AudioGraphIOProcessor::midiInputNode));
    for (int t = 0; t < kTracks; ++t)
    {
        Graph::Node::Ptr previous;
        for (auto sel : { quor::core::SlotSelection{ SlotKind::Voice, 0 },
                          quor::core::SlotSelection{ SlotKind::Fx, 0 },
                          quor::core::SlotSelection{ SlotKind::Fx, 1 } })
        {
            auto node =
                graph.addNode (std::make_unique<Lent> (*shared->host.slotInstance (t, sel)));
            // The first node in a track is the voice. It takes the graph's MIDI input and no
            // audio, and every later node takes both channels from the one before it.
            if (previous == nullptr)
                graph.addConnection ({ { midiIn->nodeID, Graph::midiChannelIndex },
                                       { node->nodeID, Graph::midiChannelIndex } });
            else
                for (int c = 0; c < 2; ++c)
                    graph.addConnection ({ { previous->nodeID, c }, { node->nodeID, c } });
            previous = node;
        }
        // All sixteen tracks connect to the same two output channels, and the graph mixes them
        // there.
        for (int c = 0; c < 2; ++c)
            graph.addConnection ({ { previous->nodeID, c }, { out->nodeID, c } });
    }
    quor::host::TempoPlayHead playHead;
    graph.setPlayHead (&playHead);
    graph.prepareToPlay (kRate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    // Reserving room up front means the two addEvent calls inside each timed render find space
    // already allocated.
    midi.ensureSize (4096);
    int note = 48;
    // One channel-1 pair goes to the graph's MIDI input, which reaches every instrument, and the
    // note sequence matches NotePairs. The buffer is cleared each block because the graph renders
    // into it in place.
    const auto render = [&]
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, nextNote (note), 0.8f), block / 2);
        note = nextNote (note);
        buffer.clear();
        graph.processBlock (buffer, midi);
    };
    for (int i = 0; i < 64; ++i)
        render();
    if (buffer.getMagnitude (0, 0, block) <= 0.0f)
        state.SkipWithError ("the JUCE graph is silent");

    timeBlocks (state, render, "juce");
    graph.releaseResources();
}

// Each benchmark runs exactly 20000 blocks at 64 and at 512 frames, timed by the manual times
// above.
BENCHMARK (BM_KavraMaster)->Arg (64)->Arg (512)->UseManualTime()->Iterations (20000);
BENCHMARK (BM_JuceGraph)->Arg (64)->Arg (512)->UseManualTime()->Iterations (20000);

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    {
        // The rack lives in this inner scope, so the plug-ins are unloaded before the table
        // prints, and shared is cleared before that.
        SharedRack rack;
        shared = &rack;
        benchmark::RunSpecifiedBenchmarks();
        shared = nullptr;
    }
    std::printf ("\nmicroseconds per block, 16 tracks x (instrument + 2 effects), %.0f Hz\n",
                 kRate);
    std::printf ("%6s %10s %10s %10s %10s %10s %10s %8s\n", "block", "kavra med", "kavra p99",
                 "kavra max", "juce med", "juce p99", "juce max", "ratio");
    for (const int block : { 64, 512 })
    {
        const auto k = results.find ({ "kavra", block });
        const auto j = results.find ({ "juce", block });
        // A row is skipped when either renderer did not run, for example under --benchmark_filter.
        if (k == results.end() || j == results.end())
            continue;
        // The ratio is the rack's median over JUCE's, so 120 us against 100 us prints 1.200.
        std::printf ("%6d %10.2f %10.2f %10.2f %10.2f %10.2f %10.2f %8.3f\n", block,
                     k->second.median, k->second.p99, k->second.max, j->second.median,
                     j->second.p99, j->second.max, k->second.median / j->second.median);
    }
    benchmark::Shutdown();
    return 0;
}
