// Opening a set moved from another machine: sixteen tracks, each a voice and a full chain of 32
// effects (528 slots), none of whose plug-ins is installed here, so every slot is looked up in
// the library's registry and stays unresolved. The same set opens against an empty registry and
// against one of 16,000 entries (about 7 MB), side by side in one run: the time per opening
// (plugin_state_io::reloadSlots with one PluginCodeSources, as the main component calls it) should
// not grow with the registry beyond one read of it (BM_ReadRegistry), since the registry is read
// once per opening, not once per slot.
// Run a Release build: rack_host_reload_benchmark [--benchmark_repetitions=...].

#include "JuceAudioEngine.h"
#include "JucePluginHost.h"
#include "PluginStateIO.h"
#include "hosting/PluginCodeSources.h"
#include "quor/core/Rack.h"
#include "quor/registry/PluginRegistry.h"
#include "quor/testing/JuceBenchmarkRun.h"

#include <cstdio>
#include <filesystem>
#include <map>

namespace
{
constexpr int kEntriesOfABigLibrary = 16000;

// Takes the log lines (two for each unresolved slot) without writing them anywhere.
class QuietLogger final : public juce::Logger
{
    void logMessage (const juce::String&) override {}
};

quor::registry::PluginRegistryEntry registryEntry (int i)
{
    const auto n = std::to_string (i);
    const auto vendor = "Vendor " + std::to_string (i % 400) + " Audio GmbH";
    quor::registry::PluginRegistryEntry e;
    e.registryId = "vst3:" + vendor + ":Instrument " + n;
    e.path = "/usr/lib/vst3/" + vendor + "/Instrument " + n + ".vst3";
    e.vendor = vendor;
    e.product = "Instrument " + n;
    e.uniqueId = juce::String::toHexString (0x10000000 + i).toStdString();
    e.version = "2.4." + std::to_string (i % 17);
    e.kind = i % 3 == 0 ? "fx" : "instrument";
    e.architecture = "x86_64-linux";
    e.category = i % 3 == 0 ? "Fx|Delay|Stereo" : "Instrument|Synth|Stereo";
    e.discoveredAt = "2026-11-02T10:15:00Z";
    e.updatedAt = "2026-12-01T08:00:00Z";
    return e;
}

quor::core::Slot movedSlot (quor::core::SlotKind kind, int track, int position)
{
    const auto name = "Moved " + std::to_string (track) + "-" + std::to_string (position);
    quor::core::Slot slot;
    slot.kind = kind;
    slot.name = name;
    slot.targetType = kind == quor::core::SlotKind::Voice ? quor::core::TargetType::VstInstrument
                                                          : quor::core::TargetType::VstFx;
    slot.identityFormat = "vst3";
    slot.identityPath = "/Users/ana/Library/Audio/Plug-Ins/VST3/" + name + ".vst3";
    slot.identityUniqueId = "5eed0001";
    slot.stateRef = "fx-" + std::to_string (track) + "-" + std::to_string (position) + ".vststate";
    return slot;
}

quor::core::Rack movedSet()
{
    quor::core::Rack rack;
    for (int t = 0; t < quor::core::Rack::kTrackCount; ++t)
    {
        auto& track = rack.track (t);
        track.voice = movedSlot (quor::core::SlotKind::Voice, t, 0);
        for (int j = 1; j <= static_cast<int> (quor::core::Track::kMaxEffects); ++j)
            track.fx.push_back (movedSlot (quor::core::SlotKind::Fx, t, j));
    }
    return rack;
}

struct Fixture
{
    Fixture()
    {
        juce::Logger::setCurrentLogger (&logger);
        setFolder.getChildFile ("plugin-states").createDirectory();
        std::vector<quor::registry::PluginRegistryEntry> entries;
        for (int i = 0; i < kEntriesOfABigLibrary; ++i)
            entries.push_back (registryEntry (i));
        write ({}, 0);
        write (entries, kEntriesOfABigLibrary);
    }

    ~Fixture() { juce::Logger::setCurrentLogger (nullptr); }

    void write (const std::vector<quor::registry::PluginRegistryEntry>& entries, int count)
    {
        const auto file =
            folder.getFile().getChildFile (juce::String (count)).getChildFile ("plugins.json");
        if (!quor::registry::writeRegistry (entries, file.getFullPathName().toStdString()))
            std::fprintf (stderr, "could not write %s\n", file.getFullPathName().toRawUTF8());
        registries[count] = file;
    }

    QuietLogger logger;
    juce::TemporaryFile folder;
    juce::File setFolder = folder.getFile().getChildFile ("Moved.quorrack");
    std::map<int, juce::File> registries;
    quor::core::Rack set = movedSet();
    JucePluginHost host;
    JuceAudioEngine engine;
};

Fixture* shared = nullptr;

void BM_OpenSetOf528MissingPlugins (benchmark::State& state)
{
    auto& f = *shared;
    const auto registry = f.registries.at (static_cast<int> (state.range (0)));
    std::size_t unresolved = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto rack = f.set;
        state.ResumeTiming();
        const PluginCodeSources sources ({}, registry);
        const auto report = plugin_state_io::reloadSlots (
            f.host, f.engine, rack,
            std::filesystem::path (f.setFolder.getFullPathName().toStdString()), sources);
        unresolved = report.unresolved.size();
    }
    state.counters["unresolved"] = static_cast<double> (unresolved);
    state.counters["registry_MB"] = static_cast<double> (registry.getSize()) / 1.0e6;
}

// What one read of the registry costs, which an opening pays once when a slot's plug-in is
// missing.
void BM_ReadRegistry (benchmark::State& state)
{
    const auto registry = shared->registries.at (static_cast<int> (state.range (0)));
    const std::filesystem::path file (registry.getFullPathName().toStdString());
    for (auto _ : state)
        benchmark::DoNotOptimize (quor::registry::readRegistry (file));
}

} // namespace

BENCHMARK (BM_ReadRegistry)
    ->ArgName ("registry_entries")
    ->Arg (kEntriesOfABigLibrary)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (BM_OpenSetOf528MissingPlugins)
    ->ArgName ("registry_entries")
    ->Arg (0)
    ->Arg (kEntriesOfABigLibrary)
    ->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    quor::testing::runBenchmarksWith (argc, argv, shared);
    return 0;
}
