/*
 * Replaces the C allocation functions and pthread_mutex_lock and pthread_mutex_trylock for the
 * whole program. Each call is counted into the shared `record` while the calling thread has
 * `watching` set and is not inside a plug-in call. The allocation wrappers call glibc's own
 * __libc_ functions directly, while the lock wrappers forward to the next definitions, which dlsym
 * finds during static initialization. The counters are atomic but the flags are thread_local, so
 * only the thread that set `watching` is recorded. When KAVRA_RT_TRACE is set, stack traces are
 * written to standard error.
 */
#include "RealtimeHooks.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern "C"
{
    // glibc's internal entry points, which reach the real allocator without re-entering the
    // replacements below.
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}

namespace realtime
{
thread_local bool watching = false;
// A depth rather than a flag, so that nested plug-in calls unwind correctly.
thread_local int insidePlugin = 0;
Record record;
} // namespace realtime

namespace
{
using realtime::insidePlugin;
using realtime::record;
using realtime::watching;

void noteAllocation()
{
    if (!watching)
        return;
    if (insidePlugin > 0)
        record.pluginAllocations.fetch_add (1);
    else if (record.allocations.fetch_add (1) == 0 && std::getenv ("KAVRA_RT_TRACE") != nullptr)
    {
        // Watching is switched off while the stack prints, so the printing's own allocations and
        // locks are neither counted nor traced.
        watching = false;
        void* frames[32];
        backtrace_symbols_fd (frames, backtrace (frames, 32), 2);
        watching = true;
    }
}

using LockFn = int (*) (pthread_mutex_t*);
LockFn realLock = nullptr;
LockFn realTryLock = nullptr;

// The environment is read once, at static initialization.
const bool tracing = std::getenv ("KAVRA_RT_TRACE") != nullptr;

// With tracing on, prints the call stack of the first lock on each mutex (up to a few hundred
// mutexes), which tells whose code each lock is.
void traceFirstLockOf (const void* mutex)
{
    static std::array<std::atomic<const void*>, 512> seen{};
    bool fresh = false;
    for (auto& slot : seen)
    {
        const void* expected = nullptr;
        // The first lock of mutex A claims slot 0 and prints. A later lock of A finds A in slot 0
        // and stops there, so nothing prints. Once all 512 slots hold other mutexes, nothing
        // prints at all.
        if (slot.compare_exchange_strong (expected, mutex))
            fresh = true;
        if (fresh || expected == mutex)
            break;
    }
    if (!fresh)
        return;
    watching = false;
    char line[48];
    // The line is formatted into a stack buffer and written straight to descriptor 2, the same
    // descriptor backtrace_symbols_fd prints to.
    const int length = std::snprintf (line, sizeof line, "lock of %p:\n", mutex);
    const auto written = write (2, line, (size_t) length);
    juce::ignoreUnused (written);
    void* frames[24];
    backtrace_symbols_fd (frames, backtrace (frames, 24), 2);
    watching = true;
}

void noteLock (const void* mutex)
{
    if (!watching || insidePlugin > 0)
        return;
    if (tracing)
        traceFirstLockOf (mutex);
    // The count keeps rising past the array's end, but only the first locks.size() addresses are
    // stored; readers clamp to that size.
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
        // Only non-null frees are counted.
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

const bool lockHooksReady = []
{
    // RTLD_NEXT finds the definitions that come after this file's in symbol lookup order.
    realLock = (LockFn) dlsym (RTLD_NEXT, "pthread_mutex_lock");
    realTryLock = (LockFn) dlsym (RTLD_NEXT, "pthread_mutex_trylock");
    return realLock != nullptr && realTryLock != nullptr;
}();

} // namespace

namespace realtime
{

bool hooksReady()
{
    return lockHooksReady;
}

bool isCollectorLock (const void* mutex, quor::host::MasterProcessor& master)
{
    const auto within = [mutex] (const quor::host::MidiCollector& c)
    {
        const auto* begin = reinterpret_cast<const char*> (&c);
        const auto* p = static_cast<const char*> (mutex);
        // The address is counted when it falls anywhere inside the collector object's bytes, so a
        // mutex held as a member of the collector is recognised.
        return p >= begin && p < begin + sizeof (c);
    };
    return within (master.sequencerCollector()) || within (master.keyboardCollector());
}

} // namespace realtime
