// Proves that the master processor's own code neither allocates nor locks on the audio thread.
//
// This executable replaces malloc and friends and pthread_mutex_lock. While a block runs with
// `watching` set, every allocation, free and mutex lock on that thread is recorded, except
// inside a plug-in call: each hosted instance is wrapped in a Shielded forwarder that marks the
// plug-in's own code (JUCE's VST3 hosting and the plug-in itself), which is not ours to judge.
// The two MIDI collectors are JUCE's and lock inside; their locks are recognised by address.
// With KAVRA_RT_TRACE set, the first allocation of ours prints its call stack.

#include "RackFixture.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>

#include <array>
#include <atomic>

extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}

namespace
{

thread_local bool watching = false;
thread_local int insidePlugin = 0;

struct Record
{
    std::atomic<long> allocations{ 0 };
    std::atomic<long> frees{ 0 };
    std::atomic<long> pluginAllocations{ 0 };
    std::atomic<int> lockCount{ 0 };
    std::array<const void*, 1 << 16> locks{};
};
Record record;

void noteAllocation()
{
    if (!watching)
        return;
    if (insidePlugin > 0)
        record.pluginAllocations.fetch_add (1);
    else if (record.allocations.fetch_add (1) == 0 && std::getenv ("KAVRA_RT_TRACE") != nullptr)
    {
        watching = false;
        void* frames[32];
        backtrace_symbols_fd (frames, backtrace (frames, 32), 2);
        watching = true;
    }
}

using LockFn = int (*) (pthread_mutex_t*);
LockFn realLock = nullptr;
LockFn realTryLock = nullptr;

void noteLock (const void* mutex)
{
    if (!watching || insidePlugin > 0)
        return;
    const auto i = record.lockCount.fetch_add (1);
    if (i < (int) record.locks.size())
        record.locks[(size_t) i] = mutex;
}

} // namespace

extern "C"
{
    void* malloc (size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }
    void* calloc (size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }
    void* realloc (void* p, size_t size)
    {
        noteAllocation();
        return __libc_realloc (p, size);
    }
    void* memalign (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }
    void* aligned_alloc (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }
    int posix_memalign (void** out, size_t alignment, size_t size)
    {
        noteAllocation();
        *out = __libc_memalign (alignment, size);
        return *out != nullptr ? 0 : 12;
    }
    void free (void* p)
    {
        if (p != nullptr && watching && insidePlugin == 0)
            record.frees.fetch_add (1);
        __libc_free (p);
    }
    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        noteLock (mutex);
        return realLock (mutex);
    }
    int pthread_mutex_trylock (pthread_mutex_t* mutex)
    {
        noteLock (mutex);
        return realTryLock (mutex);
    }
}

namespace
{

const bool hooksReady = []
{
    realLock = (LockFn) dlsym (RTLD_NEXT, "pthread_mutex_lock");
    realTryLock = (LockFn) dlsym (RTLD_NEXT, "pthread_mutex_trylock");
    return realLock != nullptr && realTryLock != nullptr;
}();

// Forwards to a hosted instance and marks the time spent inside it.
class Shielded final : public juce::AudioPluginInstance
{
public:
    explicit Shielded (std::shared_ptr<juce::AudioPluginInstance> i)
        : inner (std::move (i))
    {
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        ++insidePlugin;
        inner->processBlock (buffer, midi);
        --insidePlugin;
    }

    void fillInPluginDescription (juce::PluginDescription& d) const override
    {
        inner->fillInPluginDescription (d);
    }
    const juce::String getName() const override { return inner->getName(); }
    void prepareToPlay (double rate, int block) override { inner->prepareToPlay (rate, block); }
    void releaseResources() override { inner->releaseResources(); }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return inner->acceptsMidi(); }
    bool producesMidi() const override { return inner->producesMidi(); }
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
    std::shared_ptr<juce::AudioPluginInstance> inner;
};

// Notes on and off on all sixteen channels, every block.
class BusySequencer final : public quor::host::InProcessSequencerSource
{
public:
    void produceBlock (juce::MidiBuffer& midi, int numSamples, double) override
    {
        for (int channel = 1; channel <= 16; ++channel)
        {
            midi.addEvent (juce::MidiMessage::noteOff (channel, note), 0);
            midi.addEvent (juce::MidiMessage::noteOn (channel, nextNote(), 0.8f), numSamples / 2);
        }
        note = nextNote();
    }

private:
    int nextNote() const { return 48 + (note - 47) % 24; }
    int note = 48;
};

bool isCollectorLock (const void* mutex, quor::host::MasterProcessor& master)
{
    const auto within = [mutex] (const juce::MidiMessageCollector& c)
    {
        const auto* begin = reinterpret_cast<const char*> (&c);
        const auto* p = static_cast<const char*> (mutex);
        return p >= begin && p < begin + sizeof (c);
    };
    return within (master.sequencerCollector()) || within (master.keyboardCollector());
}

} // namespace

TEST (RealtimeHooks, SeeAllocationsAndLocksOnTheWatchedThread)
{
    ASSERT_TRUE (hooksReady);
    const auto before = record.allocations.load();
    const auto locksBefore = record.lockCount.load();
    std::mutex m;
    watching = true;
    auto* volatile p = std::malloc (16);
    m.lock();
    watching = false;
    m.unlock();
    std::free (p);
    EXPECT_EQ (record.allocations.load(), before + 1);
    EXPECT_EQ (record.lockCount.load(), locksBefore + 1);
}

class RealtimeRack : public OfflineRack
{
protected:
    static constexpr int kTracks = 16;
    static constexpr int kRtBlock = 64;
    static constexpr int kBlocks = 10000;
};

TEST_F (RealtimeRack, TenThousandBlocksOfSixteenBusyTracksAllocateAndLockNothingOfOurs)
{
    for (int t = 0; t < kTracks; ++t)
    {
        loadVoice (t, testplugins::synth());
        addEffect (t, testplugins::gain());
        addEffect (t, testplugins::gain());
    }
    prepare (0, kRtBlock);
    publish();

    // The same instances, each behind a forwarder that marks plug-in time.
    auto shielded = std::make_shared<quor::host::GraphConfig> (*graph);
    for (auto& track : shielded->tracks)
        for (auto& instance : track.chain)
            instance = std::make_shared<Shielded> (instance);
    master.publishGraph (shielded.get());

    BusySequencer busy;
    master.setSequencerSource (&busy);
    juce::AudioBuffer<float> buffer (2, kRtBlock);
    juce::MidiBuffer ignored;
    record.allocations = 0;
    record.frees = 0;
    record.lockCount = 0;

    for (int block = 0; block < kBlocks; ++block)
    {
        // Message-thread traffic between blocks: keyboard notes, target moves, mute, panic.
        if (block % 50 == 0)
        {
            auto note = juce::MidiMessage::noteOn (1, 60 + block % 12, 0.7f);
            note.setTimeStamp (testplugins::nowSeconds());
            master.keyboardCollector().addMessageToQueue (note);
            master.setKeyboardTarget ((block / 50) % kTracks);
            master.setMuteSoloWord (
                quor::host::MasterProcessor::makeMuteSoloWord ((std::uint32_t) block & 0xff, 0));
        }
        if (block % 1000 == 999)
            master.raisePanic();

        buffer.clear();
        watching = true;
        master.processBlock (buffer, ignored);
        watching = false;
    }

    EXPECT_EQ (record.allocations.load(), 0) << "heap allocations in the master processor";
    EXPECT_EQ (record.frees.load(), 0) << "frees in the master processor";
    int collectorLocks = 0;
    const auto locks = std::min (record.lockCount.load(), (int) record.locks.size());
    for (int i = 0; i < locks; ++i)
    {
        if (isCollectorLock (record.locks[(size_t) i], master))
            ++collectorLocks;
        else
            ADD_FAILURE() << "a lock outside JUCE's MIDI collectors";
    }
    EXPECT_EQ (collectorLocks, 2 * kBlocks) << "each collector locks once a block";
    RecordProperty ("PluginAllocations", (int) record.pluginAllocations.load());
    master.publishGraph (graph.get());
    master.setSequencerSource (&sequencer);
}
