// A full library refresh over 10,000 generated NKS files (about 8 KB each, every one with a
// plug-in state and control assignments), the first run into an empty library and a second
// run over it, beside a baseline that does the same file input and output with plain reads and
// writes: it reads every NKS file once and writes every file the refresh leaves in the library
// (presets, templates, states, manifest, registry, both indexes), with no decoding, no JSON and
// no temporary files. Presets per second are reported as the "presets" rate.
//
// The plug-in scan is left out (it needs JUCE and measures the plug-ins, not the refresh); the
// image normaliser copies, and there is no artwork.

#include "quor/import/RefreshRun.h"
#include "quor/import/testing/NksFixture.h"
#include "quor/testing/FileBytes.h"
#include "quor/testing/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <random>
#include <sstream>

using namespace quor::import;
using namespace quor::import::testing;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace
{
constexpr int kPresets = 10000;
constexpr size_t kStateBytes = 7000;

struct NoImages : quor::asset::IImageNormalizer
{
    bool normalize (const fs::path&, const fs::path&, int) override { return false; }
};

// The generated HOME with its NKS files, a reference library made by one refresh, and that
// library's files in memory for the baseline. Made once for all benchmarks.
struct Corpus
{
    TemporaryFolder home;
    std::unique_ptr<ScopedEnvironmentVariable> homeVariable;
    std::vector<fs::path> nksFiles;
    std::vector<std::pair<fs::path, std::string>> libraryFiles; // relative path, content
    size_t nksBytes = 0;

    Corpus()
    {
        homeVariable = std::make_unique<ScopedEnvironmentVariable> ("HOME", home.path().string());
        std::mt19937 random (42);
        for (int i = 0; i < kPresets; ++i)
        {
            const auto folder = home.path() / "Documents" / "Native Instruments" / "Bench" /
                                ("Bank " + std::to_string (i / 500));
            fs::create_directories (folder);
            NksPresetSpec spec;
            spec.name = "Preset " + std::to_string (i);
            spec.pluginName = "Synth " + std::to_string (i % 40);
            spec.state.resize (kStateBytes);
            for (auto& byte : spec.state)
                byte = static_cast<unsigned char> (random());
            spec.pages = { { { 0, "Cutoff", "Filter" },
                             { 1, "Resonance", "Filter" },
                             { 2, "Attack", "Envelope" },
                             { 3, "Decay", "Envelope" },
                             { 4, "Sustain", "Envelope" },
                             { 5, "Release", "Envelope" },
                             { 6, "Drive", "Amp" },
                             { 7, "Volume", "Amp" } } };
            const auto bytes = presetFile (spec);
            nksBytes += bytes.size();
            nksFiles.push_back (folder / (spec.name + ".nksf"));
            std::ofstream (nksFiles.back(), std::ios::binary)
                .write (reinterpret_cast<const char*> (bytes.data()),
                        static_cast<std::streamsize> (bytes.size()));
        }

        const auto reference = home.path() / "Reference";
        refresh (reference);
        for (const auto& entry : fs::recursive_directory_iterator (reference))
            if (entry.is_regular_file())
                libraryFiles.emplace_back (fs::relative (entry.path(), reference),
                                           readFileBytes (entry.path()));
    }

    static int refresh (const fs::path& root)
    {
        NoImages normalizer;
        std::ostringstream out, err;
        return runRefresh ({ root, false, {} }, normalizer, PluginScanner{}, out, err);
    }
};

Corpus& corpus()
{
    static Corpus instance;
    return instance;
}

void report (benchmark::State& state)
{
    state.counters["presets"] =
        benchmark::Counter (kPresets, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["nks_MB"] = static_cast<double> (corpus().nksBytes) / 1e6;
}

void BM_RefreshFirstRun (benchmark::State& state)
{
    auto& c = corpus();
    int run = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const auto root = c.home.path() / ("First " + std::to_string (run++));
        state.ResumeTiming();
        if (Corpus::refresh (root) != 0)
            state.SkipWithError ("the refresh failed");
        state.PauseTiming();
        fs::remove_all (root);
        state.ResumeTiming();
    }
    report (state);
}

void BM_RefreshSecondRun (benchmark::State& state)
{
    auto& c = corpus();
    const auto root = c.home.path() / "Second";
    Corpus::refresh (root);
    for (auto _ : state)
        if (Corpus::refresh (root) != 0)
            state.SkipWithError ("the refresh failed");
    report (state);
}

// The same bytes in and out with plain reads and writes.
void BM_PlainFileIoBaseline (benchmark::State& state)
{
    auto& c = corpus();
    const auto root = c.home.path() / "Baseline";
    for (const auto& [relative, content] : c.libraryFiles)
        fs::create_directories ((root / relative).parent_path());

    for (auto _ : state)
    {
        size_t read = 0;
        for (const auto& file : c.nksFiles)
        {
            std::ifstream in (file, std::ios::binary);
            std::string content ((std::istreambuf_iterator<char> (in)), {});
            read += content.size();
        }
        for (const auto& [relative, content] : c.libraryFiles)
            std::ofstream (root / relative, std::ios::binary)
                .write (content.data(), static_cast<std::streamsize> (content.size()));
        benchmark::DoNotOptimize (read);
    }
    report (state);
}
} // namespace

BENCHMARK (BM_PlainFileIoBaseline)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (BM_RefreshFirstRun)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (BM_RefreshSecondRun)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();

BENCHMARK_MAIN();
