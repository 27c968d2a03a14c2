#pragma once

// Counts heap allocations, frees and mutex locks on the watched thread, to prove that code on the
// audio thread neither allocates nor locks.
//
// RealtimeHooks.cpp replaces malloc and friends and pthread_mutex_lock for the whole program, so
// it goes into a test executable of its own, and never into a sanitizer build (a sanitizer
// runtime replaces malloc too). While `watching` is set on a thread, every allocation, free and
// lock there is recorded, except inside a plug-in call: wrap each hosted instance in a Shielded
// forwarder, which marks the plug-in's own code (JUCE's VST3 hosting and the plug-in itself) as
// not ours to judge. With KAVRA_RT_TRACE set, the first allocation of ours prints its call stack,
// and so does the first lock of ours on each mutex.

#include "ForwardingInstance.h"
#include "quor/host/MasterProcessor.h"

#include <array>
#include <atomic>
#include <memory>

namespace realtime
{

extern thread_local bool watching;
extern thread_local int insidePlugin;

struct Record
{
    std::atomic<long> allocations{ 0 };
    std::atomic<long> frees{ 0 };
    std::atomic<long> pluginAllocations{ 0 };
    std::atomic<int> lockCount{ 0 };
    std::array<const void*, 1 << 16> locks{};
};
extern Record record;

// Whether the lock hooks found the real functions.
bool hooksReady();

// Whether a recorded lock belongs to one of the master's two MIDI collectors (which
// lock inside).
bool isCollectorLock (const void* mutex, quor::host::MasterProcessor& master);

// Forwards to a hosted instance and marks the time spent inside it.
class Shielded final : public hosttest::ForwardingInstance
{
public:
    using ForwardingInstance::ForwardingInstance;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        ++insidePlugin;
        ForwardingInstance::processBlock (buffer, midi);
        --insidePlugin;
    }
    using AudioPluginInstance::processBlock;
};

} // namespace realtime
