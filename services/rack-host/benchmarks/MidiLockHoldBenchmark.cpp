// How long a producer holds the lock that the audio thread's take of a MIDI collector waits for,
// with 160,000 messages queued on one track of the sequencer-role collector: for an add in
// stamp order, an add stamped before all of them, and the add that grows the queue (the last of
// the adds that filled it to allocate 64 KiB or more). Times each hold of that lock from
// outside: this executable wraps pthread_mutex_lock and pthread_mutex_unlock (and malloc, to
// see the growing add), and a take made first shows which mutex is the take's. An
// iteration's time is the longest hold during its add; the median and longest over the
// iterations are counters, and so is the whole add's median time (for the growing add it
// includes the copy, which should happen with the lock free). On a loaded machine a hold that
// is preempted shows in the longest, not in the median.

#include "quor/host/MasterProcessor.h"
#include "quor/host/MidiCollector.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <vector>

using quor::host::MasterProcessor;
using quor::host::MidiCollector;

namespace
{

using Clock = std::chrono::steady_clock;
using LockFn = int (*) (pthread_mutex_t*);

LockFn realFunction (const char* name)
{
    return reinterpret_cast<LockFn> (dlsym (RTLD_NEXT, name));
}

LockFn realLock = realFunction ("pthread_mutex_lock");
LockFn realUnlock = realFunction ("pthread_mutex_unlock");

// This thread's watch: the first mutex locked while finding the take's, and the holds of the
// one watched.
thread_local bool finding = false;
thread_local const void* found = nullptr;
thread_local const void* watched = nullptr;
thread_local Clock::time_point lockedAt;
thread_local double longestHold = 0.0;

thread_local long largeAllocations = 0;

} // namespace

extern "C"
{
    void* __libc_malloc (size_t);

    void* malloc (size_t size)
    {
        if (size >= 65536)
            ++largeAllocations;
        return __libc_malloc (size);
    }
}

extern "C"
{
    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        if (realLock == nullptr)
            realLock = realFunction ("pthread_mutex_lock");
        const auto result = realLock (mutex);
        if (finding && found == nullptr)
            found = mutex;
        if (mutex == watched)
            lockedAt = Clock::now();
        return result;
    }

    int pthread_mutex_unlock (pthread_mutex_t* mutex)
    {
        if (mutex == watched)
            longestHold = std::max (
                longestHold, std::chrono::duration<double> (Clock::now() - lockedAt).count());
        if (realUnlock == nullptr)
            realUnlock = realFunction ("pthread_mutex_unlock");
        return realUnlock (mutex);
    }
}

namespace
{

constexpr double kRate = 48000.0;
constexpr double kStartMs = 1.0e7;
constexpr int kQueued = 160000;

juce::MidiMessage controller (int i, double atMs)
{
    auto message = juce::MidiMessage::controllerEvent (1, 1 + (i / 128) % 100, i % 128);
    message.setTimeStamp (0.001 * atMs);
    return message;
}

// The mutex a take of `collector` locks, with one message queued.
const void* takeLockOf (MidiCollector& collector)
{
    collector.addMessageToQueue (controller (0, kStartMs), kStartMs);
    juce::MidiBuffer block;
    block.ensureSize ((size_t) MasterProcessor::kMidiBytesPerSource);
    finding = true;
    found = nullptr;
    collector.removeNextBlockOfMessages (block, 64, kStartMs + 1.0);
    finding = false;
    return found;
}

struct Timed
{
    double hold = 0.0;
    double whole = 0.0;
    bool allocated = false; // 64 KiB or more
};

// Adds `message` to `collector`, timing the longest hold of the take's lock and the whole add.
Timed timedAdd (MidiCollector& collector, const juce::MidiMessage& message, double nowMs)
{
    longestHold = 0.0;
    const auto allocationsBefore = largeAllocations;
    const auto begin = Clock::now();
    collector.addMessageToQueue (message, nowMs);
    Timed timed;
    timed.whole = std::chrono::duration<double> (Clock::now() - begin).count();
    timed.hold = longestHold;
    timed.allocated = largeAllocations != allocationsBefore;
    return timed;
}

enum class Add
{
    inOrder,
    beforeAll,
    growing
};

void lockHeldByAnAdd (benchmark::State& state)
{
    const auto add = (Add) state.range (0);
    std::vector<double> holds, wholes;
    long sizeWhenGrown = 0;
    for (auto _ : state)
    {
        MidiCollector collector (MasterProcessor::kMidiBytesPerSource,
                                 MasterProcessor::kMidiMessagesPerSource,
                                 MidiCollector::ShareBy::channel);
        collector.reset (kRate);
        watched = takeLockOf (collector);
        // 160,000 in stamp order over half a second; the last add that allocated grew the
        // queue last.
        Timed growing;
        for (int i = 1; i <= kQueued; ++i)
        {
            const auto at = kStartMs + 1.0 + 500.0 * i / kQueued;
            const auto timed = timedAdd (collector, controller (i, at), at);
            if (timed.allocated)
            {
                growing = timed;
                sizeWhenGrown = i - 1;
            }
        }
        const auto now = kStartMs + 502.0;
        const auto timed = add == Add::growing ? growing
                           : add == Add::inOrder
                               ? timedAdd (collector, controller (7, now), now)
                               : timedAdd (collector, controller (7, kStartMs + 0.5), now);
        watched = nullptr;
        state.SetIterationTime (timed.hold);
        holds.push_back (timed.hold);
        wholes.push_back (timed.whole);
    }
    const auto median = [] (std::vector<double> v)
    {
        std::nth_element (v.begin(), v.begin() + (std::ptrdiff_t) v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    state.counters["median_hold_us"] = median (holds) * 1.0e6;
    state.counters["longest_hold_us"] = *std::max_element (holds.begin(), holds.end()) * 1.0e6;
    state.counters["median_whole_add_us"] = median (wholes) * 1.0e6;
    if (add == Add::growing)
        state.counters["queued_when_grown"] = (double) sizeWhenGrown;
}

BENCHMARK (lockHeldByAnAdd)
    ->ArgNames ({ "add" })
    ->Arg ((int) Add::inOrder)
    ->Arg ((int) Add::beforeAll)
    ->Arg ((int) Add::growing)
    ->Iterations (20)
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
