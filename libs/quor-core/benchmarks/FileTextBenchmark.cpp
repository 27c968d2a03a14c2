// What the guards on files from outside cost real files: the nesting check before every JSON
// parse, and the sweep for leftover temporary files that every flushed write does in its
// folder.

#include "quor/core/AtomicFile.h"
#include "quor/core/JsonText.h"
#include "quor/testing/FileBytes.h"
#include "quor/testing/TemporaryFolder.h"

#include <benchmark/benchmark.h>

namespace
{
namespace fs = std::filesystem;

// A browse index of `cards` cards, as the library writes it (about 500 bytes a card).
std::string indexText (int cards)
{
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < cards; ++i)
        list.push_back (
            { { "preset_id", "preset-" + std::to_string (i) },
              { "title", "Warm Pad " + std::to_string (i) },
              { "subtitle", "Vendor \xc2\xb7 Product" },
              { "macros", { { { "index", 3 }, { "label", "Cutoff" } } } },
              { "favorite", i % 7 == 0 },
              { "load_ref", "plugin-states/preset-" + std::to_string (i) + ".state" } });
    return nlohmann::json{ { "cards", list }, { "schema_version", 5 } }.dump (2);
}

void parsePlain (benchmark::State& state)
{
    const auto text = indexText (static_cast<int> (state.range (0)));
    for (auto _ : state)
        benchmark::DoNotOptimize (nlohmann::json::parse (text));
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations() * text.size()));
}

void parseWithLimits (benchmark::State& state)
{
    const auto text = indexText (static_cast<int> (state.range (0)));
    for (auto _ : state)
        benchmark::DoNotOptimize (quor::core::parseJsonText (text));
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations() * text.size()));
}

// A temporary folder holding `files` small presets beside the file a benchmark writes.
class Folder
{
public:
    explicit Folder (int files)
    {
        for (int i = 0; i < files; ++i)
            quor::testing::writeFileBytes (folder / ("preset-" + std::to_string (i) + ".json"),
                                           "{}");
    }
    const fs::path& path() const { return folder.path(); }

private:
    quor::testing::TemporaryFolder folder;
};

// One flushed write of a small file into a folder holding range(0) other files.
void flushedWrite (benchmark::State& state)
{
    const Folder folder (static_cast<int> (state.range (0)));
    for (auto _ : state)
        benchmark::DoNotOptimize (
            quor::core::writeFileAtomically (folder.path() / "set.json", "{}"));
}

// The same write deferred: the folder is swept by the first write only.
void deferredWrite (benchmark::State& state)
{
    const Folder folder (static_cast<int> (state.range (0)));
    for (auto _ : state)
        benchmark::DoNotOptimize (quor::core::writeFileAtomically (
            folder.path() / "set.json", "{}", quor::core::Durability::Deferred));
}

// The sweep alone.
void sweep (benchmark::State& state)
{
    const Folder folder (static_cast<int> (state.range (0)));
    for (auto _ : state)
        benchmark::DoNotOptimize (quor::core::removeStaleTemporaries (folder.path()));
}
} // namespace

BENCHMARK (parsePlain)->Arg (100)->Arg (10000)->Unit (benchmark::kMillisecond);
BENCHMARK (parseWithLimits)->Arg (100)->Arg (10000)->Unit (benchmark::kMillisecond);
BENCHMARK (flushedWrite)->Arg (0)->Arg (10000)->Unit (benchmark::kMicrosecond);
BENCHMARK (deferredWrite)->Arg (0)->Arg (10000)->Unit (benchmark::kMicrosecond);
BENCHMARK (sweep)->Arg (10)->Arg (10000)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
