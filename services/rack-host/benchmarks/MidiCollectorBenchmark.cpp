#include "../tests/TrackStreams.h"
#include "quor/host/MasterProcessor.h"
#include "quor/host/MidiCollector.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

// What the audio thread's call to a MIDI collector costs after a dense burst (a DAW's
// automation over a virtual port, an MPE controller): 20,000 messages over half a second, then
// a block that comes on time or half a second late, and the blocks after it until the
// collector is empty. An iteration's time is the worst of those blocks (on a busy machine it
// also catches the thread being preempted); the median block and the blocks a burst takes are
// counters. The burst goes round the sixteen channels through a collector with one share, as
// the keyboard side's, or all on one channel through a collector with a share per channel, as
// the sequencer side's: each block walks past that channel's waiting messages.
//
// And the sequencer-role collector (a share per track) under sixteen tracks of a DAW's
// automation with notes among it, 32,000 messages a second, at 1,024 and 4,096 frames: an
// iteration's time is the worst block of three seconds of it; the median block, the messages
// left queued after a block (the backlog, at most) and the note-offs that did not come out are
// counters.
//
// And the take while one track holds a backlog (a DAW's dump of {2,000, 20,000, 160,000}
// controllers on track 1) and the other fifteen carry 1,000 messages a second each, at 64
// frames: the first five blocks after the dump, each taking the busy track's share and what the
// quiet tracks brought. Its time should not follow the backlog's size: an iteration's time is
// the mean of its blocks; the median, 99th percentile and worst block over all iterations are
// counters.

using quor::host::MasterProcessor;
using quor::host::MidiCollector;

namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 64;
constexpr double kBlockMs = 1000.0 * kBlock / kRate;

// The times of one iteration's blocks, in seconds.
class BlockTimes
{
public:
    BlockTimes() { times.reserve (1000); }

    void clear() { times.clear(); }
    void add (double seconds) { times.push_back (seconds); }
    long count() const { return (long) times.size(); }
    double worst() const { return *std::max_element (times.begin(), times.end()); }
    double median()
    {
        const auto middle = times.begin() + (std::ptrdiff_t) times.size() / 2;
        std::nth_element (times.begin(), middle, times.end());
        return *middle;
    }

private:
    std::vector<double> times;
};

// Times one block of `collector` into `block`, in seconds.
double timedBlock (MidiCollector& collector, juce::MidiBuffer& block, int frames, double nowMs)
{
    block.clear();
    const auto begin = std::chrono::steady_clock::now();
    collector.removeNextBlockOfMessages (block, frames, nowMs);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - begin;
    benchmark::DoNotOptimize (block.data.getRawDataPointer());
    return seconds.count();
}

void worstBlockAfterBurst (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    const auto lateMs = state.range (1) == 0 ? kBlockMs : 500.0;
    const auto oneTrack = state.range (2) != 0;
    MidiCollector collector (
        MasterProcessor::kMidiBytesPerSource, MasterProcessor::kMidiMessagesPerSource,
        oneTrack ? MidiCollector::ShareBy::channel : MidiCollector::ShareBy::source);
    collector.reset (kRate);
    juce::MidiBuffer block;
    block.ensureSize ((size_t) MasterProcessor::kMidiBytesPerSource);
    const double start = 1.0e7;
    BlockTimes took;
    double medians = 0.0;
    long blocks = 0;

    for (auto _ : state)
    {
        collector.removeNextBlockOfMessages (block, kBlock, start);
        for (int i = 0; i < count; ++i)
        {
            const auto at = start + lateMs * (i + 1) / count;
            auto message =
                juce::MidiMessage::controllerEvent (oneTrack ? 1 : 1 + i % 16, 74, i % 128);
            message.setTimeStamp (0.001 * at);
            collector.addMessageToQueue (message, at);
        }
        took.clear();
        auto now = start + lateMs;
        do
        {
            took.add (timedBlock (collector, block, kBlock, now));
            now += kBlockMs;
        } while (!block.isEmpty());
        state.SetIterationTime (took.worst());
        medians += took.median();
        blocks += took.count();
    }
    const auto iterations = (double) state.iterations();
    state.counters["median_block_us"] = medians / iterations * 1.0e6;
    state.counters["blocks_per_burst"] = (double) blocks / iterations;
}

BENCHMARK (worstBlockAfterBurst)
    ->ArgNames ({ "messages", "late", "one_track" })
    ->Args ({ 20000, 0, 0 })
    ->Args ({ 20000, 1, 0 })
    ->Args ({ 20000, 0, 1 })
    ->Args ({ 20000, 1, 1 })
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);

void worstBlockOfSixteenTrackStreams (benchmark::State& state)
{
    const auto frames = (int) state.range (0);
    const auto blockMs = 1000.0 * frames / kRate;
    constexpr double perSecond = 32000.0;
    constexpr int total = 96000; // three seconds
    MidiCollector collector (MasterProcessor::kMidiBytesPerSource,
                             MasterProcessor::kMidiMessagesPerSource,
                             MidiCollector::ShareBy::channel);
    collector.reset (kRate);
    juce::MidiBuffer block;
    block.ensureSize ((size_t) MasterProcessor::kMidiBytesPerSource);
    double start = 1.0e7;
    long mostLeft = 0, noteOffsLost = 0;
    BlockTimes took;
    double medians = 0.0;

    for (auto _ : state)
    {
        collector.removeNextBlockOfMessages (block, frames, start);
        took.clear();
        long added = 0, taken = 0, noteOffsSent = 0, noteOffsOut = 0;
        auto now = start + blockMs;
        for (; added < total || taken < added; now += blockMs)
        {
            for (; added < total && trackstreams::msOf ((int) added, perSecond, start) < now;
                 ++added)
            {
                const auto at = trackstreams::msOf ((int) added, perSecond, start);
                auto message = trackstreams::message ((int) added);
                noteOffsSent += message.isNoteOff() ? 1 : 0;
                message.setTimeStamp (0.001 * at);
                collector.addMessageToQueue (message, at);
            }
            took.add (timedBlock (collector, block, frames, now));
            for (const auto meta : block)
                noteOffsOut += meta.getMessage().isNoteOff() ? 1 : 0;
            taken += block.getNumEvents();
            mostLeft = std::max (mostLeft, added - taken);
            if (block.isEmpty() && added == total)
                break; // a backlog the one-second rule let go of: it never comes
        }
        noteOffsLost += noteOffsSent - noteOffsOut;
        state.SetIterationTime (took.worst());
        medians += took.median();
        start = now + 1000.0; // the next iteration starts on an empty collector
    }
    state.counters["median_block_us"] = medians / (double) state.iterations() * 1.0e6;
    state.counters["most_left_after_a_block"] = (double) mostLeft;
    state.counters["note_offs_lost"] = (double) noteOffsLost;
}

BENCHMARK (worstBlockOfSixteenTrackStreams)
    ->ArgNames ({ "frames" })
    ->Arg (1024)
    ->Arg (4096)
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);

// Times of blocks over all iterations, in seconds, for their percentiles.
double percentileOf (std::vector<double>& times, double fraction)
{
    const auto at = times.begin() + (std::ptrdiff_t) ((double) (times.size() - 1) * fraction);
    std::nth_element (times.begin(), at, times.end());
    return *at;
}

void takeBehindABacklog (benchmark::State& state)
{
    const auto backlog = (int) state.range (0);
    constexpr int blocksTimed = 5;
    constexpr double quietPerSecond = 1000.0;
    constexpr int quietTracks = 15;
    MidiCollector collector (MasterProcessor::kMidiBytesPerSource,
                             MasterProcessor::kMidiMessagesPerSource,
                             MidiCollector::ShareBy::channel);
    juce::MidiBuffer block;
    block.ensureSize ((size_t) MasterProcessor::kMidiBytesPerSource);
    std::vector<double> all;
    all.reserve (4096);
    double start = 1.0e7;
    long quietSent = 0;

    for (auto _ : state)
    {
        collector.reset (kRate);
        collector.removeNextBlockOfMessages (block, kBlock, start);
        for (int i = 0; i < backlog; ++i)
        {
            auto message = juce::MidiMessage::controllerEvent (1, 1 + (i / 128) % 100, i % 128);
            message.setTimeStamp (0.001 * (start + 0.5));
            collector.addMessageToQueue (message, start + 0.5);
        }
        double sum = 0.0;
        long quiet = 0;
        for (int b = 1; b <= blocksTimed; ++b)
        {
            const auto now = start + b * kBlockMs;
            // The quiet tracks' messages stamped since the last block, round the tracks.
            for (; 1000.0 * (double) (quiet + 1) / (quietPerSecond * quietTracks) < now - start;
                 ++quiet)
            {
                const auto at =
                    start + 1000.0 * (double) (quiet + 1) / (quietPerSecond * quietTracks);
                auto message = juce::MidiMessage::controllerEvent (2 + (int) (quiet % quietTracks),
                                                                   7, (int) (quiet % 128));
                message.setTimeStamp (0.001 * at);
                collector.addMessageToQueue (message, at);
            }
            const auto seconds = timedBlock (collector, block, kBlock, now);
            sum += seconds;
            all.push_back (seconds);
        }
        quietSent += quiet;
        state.SetIterationTime (sum / blocksTimed);
        start += 10000.0; // the next iteration's clock, far from this one's
    }
    state.counters["median_block_us"] = percentileOf (all, 0.5) * 1.0e6;
    state.counters["p99_block_us"] = percentileOf (all, 0.99) * 1.0e6;
    state.counters["worst_block_us"] = *std::max_element (all.begin(), all.end()) * 1.0e6;
    state.counters["quiet_messages_per_block"] =
        (double) quietSent / (double) state.iterations() / blocksTimed;
}

BENCHMARK (takeBehindABacklog)
    ->ArgNames ({ "backlog" })
    ->Arg (2000)
    ->Arg (20000)
    ->Arg (160000)
    ->Iterations (50) // each queues its backlog afresh
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
