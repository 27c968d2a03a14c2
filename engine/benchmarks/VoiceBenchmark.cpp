// Time of one render-bank block with every voice of every pool sounding: 32 OSC-1, 32 FM-2OP,
// 12 NOISE and 32 SAMPLE voices at 48 kHz. The real-time budget of a block of n samples is
// n / 48000 s; the worst block should stay under 25% of it.
//
// Argument 1 picks the voice designs: 0 the plain pool voices (no role), 1 the costliest role
// of each pool (ATMOSPHERE, FM BASS, TEXTURE HIT on brown noise, a one-minute stereo sample).
// Every voice has DECAY 5000, so all 108 keep sounding; a full set of notes at spread offsets
// restarts (steals) all of them every 64 blocks, so note starts are timed too.
//
// voiceBlock times blocks as they come: its worst figure includes whatever the operating
// system does to the thread on a shared machine. voiceBlockReplayed renders the same 512 blocks
// from a fresh bank again and again and keeps, per block position, the fastest of the replays:
// the bank is deterministic, so this leaves its own worst block.

#include "quor/SoundMachineRenderBank.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kRestartEvery = 64;

struct VoiceLoad
{
    quor::EngineState state;
    std::unique_ptr<quor::SoundMachineRenderBank> bank =
        std::make_unique<quor::SoundMachineRenderBank>();
    quor::EngineOutputBlock allNotes; // one note per voice of every pool
};

std::shared_ptr<const quor::SampleData> oneMinuteSample()
{
    static const auto sample = []
    {
        auto data = std::make_shared<quor::SampleData>();
        data->sampleRate = 44100;
        data->frames = quor::SamplePool::maxFrames();
        data->channels = 2;
        data->left.resize (data->frames);
        data->right.resize (data->frames);
        for (std::uint32_t i = 0; i < data->frames; ++i)
        {
            data->left[i] = 0.5f * std::sin (0.01f * static_cast<float> (i % 6283));
            data->right[i] = 0.5f * std::cos (0.013f * static_cast<float> (i % 4833));
        }
        return data;
    }();
    return sample;
}

void addNotes (quor::EngineOutputBlock& block, std::uint8_t track, int count, unsigned n)
{
    for (int i = 0; i < count; ++i)
    {
        quor::NoteEvent note;
        note.track = track;
        note.step = static_cast<std::uint8_t> (i);
        note.note = static_cast<std::uint8_t> (36 + (i * 7) % 60);
        note.velocity = static_cast<std::uint8_t> (70 + i);
        note.offset = static_cast<std::uint32_t> ((i * 37 + track * 11) % n);
        note.accent = static_cast<std::uint8_t> (i % 3 == 0);
        block.noteOns.push (note);
    }
}

std::unique_ptr<VoiceLoad> makeLoad (bool roles, unsigned n)
{
    auto load = std::make_unique<VoiceLoad>();
    const quor::RoleMachineId designs[4] = { 8, 5, 15, 10 };
    for (int t = 0; t < 4; ++t)
    {
        auto& track = load->state.tracks[static_cast<std::size_t> (t)];
        track.soundMachine = static_cast<quor::SoundMachineId> (t + 1);
        track.role = roles ? designs[t] : 0;
        track.params[quor::param::Decay] = 5000;
        track.params[quor::param::Spread] = 60;
        track.params[quor::param::Tone] = 70;
    }
    load->state.tracks[2].params[quor::param::Sound1] = roles ? 2 : 0; // brown noise
    load->state.tracks[3].params[quor::param::Sound2] = 100;           // LENGTH
    load->bank->samplePool().assign (1, oneMinuteSample());
    load->state.sampleSlot[3] = 1;
    addNotes (load->allNotes, 0, 32, n);
    addNotes (load->allNotes, 1, 32, n);
    addNotes (load->allNotes, 2, 12, n);
    addNotes (load->allNotes, 3, 32, n);
    return load;
}

int activeVoices (const quor::SoundMachineRenderBank& bank)
{
    return bank.osc1ActiveVoiceCount() + bank.fmActiveVoiceCount() + bank.noiseActiveVoiceCount() +
           bank.sampleActiveVoiceCount();
}

double microsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start)
        .count();
}

void report (benchmark::State& bench, std::vector<double> times, unsigned n, int fewestVoices)
{
    std::sort (times.begin(), times.end());
    const double budget = n / kRate * 1e6;
    bench.counters["median_us"] = times[times.size() / 2];
    bench.counters["worst_us"] = times.back();
    bench.counters["budget_us"] = budget;
    bench.counters["median_pct_of_budget"] = 100.0 * times[times.size() / 2] / budget;
    bench.counters["worst_pct_of_budget"] = 100.0 * times.back() / budget;
    bench.counters["fewest_voices"] = fewestVoices;
}

// Renders block number `index` of the load and returns its time in microseconds.
double timedBlock (VoiceLoad& load, long index, std::vector<float>& left, std::vector<float>& right,
                   unsigned n)
{
    static const quor::EngineOutputBlock none;
    const auto& notes = index % kRestartEvery == 0 ? load.allNotes : none;
    std::fill (left.begin(), left.end(), 0.0f);
    std::fill (right.begin(), right.end(), 0.0f);
    float* outputs[] = { left.data(), right.data() };
    const auto start = std::chrono::steady_clock::now();
    load.bank->render (load.state, notes, outputs, n, kRate);
    const double elapsed = microsSince (start);
    benchmark::DoNotOptimize (left.data());
    return elapsed;
}

void voiceBlock (benchmark::State& bench)
{
    const unsigned n = 512;
    auto load = makeLoad (bench.range (0) != 0, n);
    std::vector<float> left (n), right (n);
    for (long i = 0; i < kRestartEvery; ++i) // warm the caches
        timedBlock (*load, i, left, right, n);

    std::vector<double> times;
    times.reserve (1 << 20);
    int fewest = std::numeric_limits<int>::max();
    long index = 0;
    for (auto _ : bench)
    {
        const double elapsed = timedBlock (*load, index++, left, right, n);
        fewest = std::min (fewest, activeVoices (*load->bank));
        if (times.size() < times.capacity())
            times.push_back (elapsed);
    }
    report (bench, std::move (times), n, fewest);
}

void voiceBlockReplayed (benchmark::State& bench)
{
    const unsigned n = 512;
    const long blocks = 512;
    std::vector<float> left (n), right (n);
    std::vector<double> fastest (static_cast<std::size_t> (blocks),
                                 std::numeric_limits<double>::max());
    int fewest = std::numeric_limits<int>::max();
    for (auto _ : bench)
    {
        bench.PauseTiming();
        auto load = makeLoad (bench.range (0) != 0, n);
        bench.ResumeTiming();
        for (long b = 0; b < blocks; ++b)
        {
            auto& slot = fastest[static_cast<std::size_t> (b)];
            slot = std::min (slot, timedBlock (*load, b, left, right, n));
            fewest = std::min (fewest, activeVoices (*load->bank));
        }
    }
    report (bench, std::move (fastest), n, fewest);
}
} // namespace

BENCHMARK (voiceBlock)->Arg (0)->Arg (1)->MinTime (3.0);
BENCHMARK (voiceBlockReplayed)->Arg (0)->Arg (1)->Iterations (20)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
