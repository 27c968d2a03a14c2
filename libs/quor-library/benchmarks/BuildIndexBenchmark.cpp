// Builds and writes both indexes of a generated library: 10,000 presets, each with its own
// template as the NKS import makes them, 200 plug-ins, an asset manifest and a registry.
// Run from a Release build: quor_library_benchmark [--benchmark_...].

#include "quor/asset/AssetManifest.h"
#include "quor/library/BrowseIndex.h"
#include "quor/registry/PluginRegistry.h"
#include "quor/testing/TemporaryFolder.h"

#include <benchmark/benchmark.h>
#include <random>
#include <string>

namespace
{
namespace fs = std::filesystem;
using namespace quor::library;

// BM_BuildAndWriteIndexes fails the run unless the built index holds exactly kPresetCount cards.
constexpr int kPresetCount = 10'000;
constexpr int kPluginCount = 200;

std::string vendorOf (int plugin)
{
    // Vendor names repeat every 40 plug-ins: plug-ins 5 and 45 both give Vendor 5.
    return "Vendor " + std::to_string (plugin % 40);
}

std::string productOf (int plugin)
{
    // The version suffix cycles V1 to V3: plug-in 7 gives Product 7 V2.
    return "Product " + std::to_string (plugin) + " V" + std::to_string (plugin % 3 + 1);
}

quor::tmpl::QuorTemplate templateFor (int i, bool fx)
{
    quor::tmpl::QuorTemplate t;
    t.templateId = "tmpl-" + std::to_string (i);
    t.kind = fx ? quor::tmpl::TemplateKind::Fx : quor::tmpl::TemplateKind::Instrument;
    t.publicName = "Template " + std::to_string (i);
    t.rawSource = R"({"ni8":[[{"id":1,"name":"Cutoff","section":"Filter"}]],"version":1})";
    t.provenance.source = "nks";
    auto& pages = fx ? t.controlMapping.fxPages : t.controlMapping.voicePages;
    // Three pages of eight encoders whose ids run from 0 to 23 across pages: p = 2, e = 3 gives id
    // 19.
    for (int p = 0; p < 3; ++p)
    {
        quor::tmpl::Page page;
        page.name = "Page " + std::to_string (p + 1);
        for (int e = 0; e < 8; ++e)
        {
            quor::tmpl::Encoder encoder;
            encoder.index = e;
            encoder.descriptor.id = std::to_string (p * 8 + e);
            encoder.descriptor.displayName = "Param " + std::to_string (p * 8 + e);
            page.encoders.push_back (encoder);
        }
        pages.push_back (std::move (page));
    }
    return t;
}

quor::preset::PresetFile presetFor (int i, int plugin, bool fx)
{
    quor::preset::PresetFile file;
    auto& d = file.definition;
    d.presetId = "nks-" + std::to_string (1'000'000 + i);
    d.name = "Preset " + std::to_string (i);
    d.kind = fx ? quor::preset::PresetKind::Fx : quor::preset::PresetKind::Instrument;
    d.identity = {
        "vst3", vendorOf (plugin), productOf (plugin), "ID" + std::to_string (plugin), "1.0", ""
    };
    d.source = { "nks", "/home/u/NI/Preset " + std::to_string (i) + ".nksf", true };
    d.load = { "quor_state", "plugin-states/preset-" + std::to_string (i) + ".state", false };
    d.metadata.category = "Category " + std::to_string (i % 12);
    d.metadata.categories = { { d.metadata.category, "Sub" }, { "Extra", "" } };
    d.metadata.bank = "Factory";
    d.metadata.author = "Sound Designer";
    d.metadata.character = { "dark", "warm" };
    d.metadata.tags = { "tag-a", "tag-b" };
    d.provenance = { "nks", "1", "2026-01-01T00:00:00Z", 1.0f };
    file.extras["raw_source"] = { { "nisi",
                                    { { "name", d.name }, { "bankchain", { "Factory" } } } } };
    return file;
}

void generateLibrary (const fs::path& root)
{
    initLibrary (root);
    const auto paths = LibraryPaths::under (root);
    // A fixed seed, so every run generates the same library and timings stay comparable.
    std::mt19937 random (42);
    for (int i = 0; i < kPresetCount; ++i)
    {
        const int plugin = static_cast<int> (random() % kPluginCount);
        // Every fourth plug-in index is an effect, so its presets and templates use the fx pages.
        const bool fx = plugin % 4 == 0;
        const auto t = templateFor (i, fx);
        addPreset (paths, presetFor (i, plugin, fx), &t);
    }

    quor::asset::AssetManifest manifest;
    // Artwork is written only for even plug-in numbers, 100 manifest entries in all.
    for (int plugin = 0; plugin < kPluginCount; plugin += 2)
        manifest.assets.push_back ({ vendorOf (plugin), productOf (plugin), "product_art",
                                     "plugins/p" + std::to_string (plugin) + ".png", "", "" });
    (void) quor::asset::writeManifest (manifest, paths.assets / "manifest.json");

    std::vector<quor::registry::PluginRegistryEntry> registry;
    // Even numbers up to 298 give 150 entries. The 50 above 199 share no product with any preset,
    // so they become registry-only plug-in cards. The rest share a product with a preset plug-in
    // but carry a " GmbH" vendor suffix.
    for (int plugin = 0; plugin < kPluginCount + 100; plugin += 2)
    {
        quor::registry::PluginRegistryEntry entry;
        entry.vendor = vendorOf (plugin) + " GmbH";
        entry.product = productOf (plugin);
        entry.path = "/usr/lib/vst3/" + std::to_string (plugin) + ".vst3";
        entry.kind = "instrument";
        registry.push_back (entry);
    }
    (void) quor::registry::writeRegistry (registry, paths.registry / "plugins.json");
}

// Set by main before any benchmark runs; every benchmark reads the same generated library.
fs::path libraryRoot;

void BM_BuildAndWriteIndexes (benchmark::State& state)
{
    const auto paths = LibraryPaths::under (libraryRoot);
    for (auto _ : state)
    {
        const auto built = buildIndex (paths);
        const bool written =
            writeIndex (built.cards, paths) && writePluginIndex (built.plugins, paths);
        // A failed write or a lost preset marks the run as an error instead of timing a partial
        // build.
        if (!written || built.cards.size() != kPresetCount)
            state.SkipWithError ("index build failed");
        benchmark::DoNotOptimize (built);
    }
    state.counters["presets"] = kPresetCount;
}
// Process CPU time includes the worker threads of the parallel load, while iterations are timed by
// wall clock.
BENCHMARK (BM_BuildAndWriteIndexes)
    ->Unit (benchmark::kMillisecond)
    ->MinTime (3.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_BuildIndexOnly (benchmark::State& state)
{
    const auto paths = LibraryPaths::under (libraryRoot);
    for (auto _ : state)
        benchmark::DoNotOptimize (buildIndex (paths));
}
BENCHMARK (BM_BuildIndexOnly)
    ->Unit (benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_WriteIndexOnly (benchmark::State& state)
{
    const auto paths = LibraryPaths::under (libraryRoot);
    // The index is built once outside the loop, so only serialising and writing the cards is
    // timed.
    const auto built = buildIndex (paths);
    for (auto _ : state)
        benchmark::DoNotOptimize (writeIndex (built.cards, paths));
}
BENCHMARK (BM_WriteIndexOnly)->Unit (benchmark::kMillisecond);

} // namespace

int main (int argc, char** argv)
{
    // The folder, and the library in it, lives until main returns, after every benchmark has run.
    const quor::testing::TemporaryFolder folder;
    libraryRoot = folder.path();
    // Generation happens before benchmark flags are parsed, so it is never part of any timing.
    generateLibrary (libraryRoot);

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
