// What the perform page costs the message thread with a full rack: sixteen tracks, each the
// test instrument and two test effects hosted for real, track 5 selected.
//
// - Row values onto the knobs: the selected track's voice and effect rows set on the two knob
//   pages, as every morph step and every 15 Hz poll ends (the values themselves are measured by
//   rack_host_macro_bench).
// - The 15 Hz poll whole: the rows' live values read from the plug-ins and set on the knobs.
// - A full refresh: PerformView::setState with the rack and both macro rows, as the main
//   component calls it after every change.
// Run a Release build for the real figures (scripts/run-benchmarks.sh).

#include "JucePluginHost.h"
#include "ui/PerformView.h"

#include <benchmark/benchmark.h>

using quor::core::SlotKind;
using quor::core::SlotSelection;

namespace
{
const SlotSelection kVoice{ SlotKind::Voice, 0 };
const SlotSelection kFirstFx{ SlotKind::Fx, 0 };
constexpr int kSelected = 5;

struct Page
{
    Page()
    {
        for (int t = 0; t < quor::core::Rack::kTrackCount; ++t)
            loadTrack (t);
        rack.setSelectedTrack (kSelected);
        view.setSize (1280, 800);
        refresh();
    }

    void loadTrack (int t)
    {
        std::string name;
        std::vector<quor::core::ParameterDescriptor> descriptors;
        auto& track = rack.track (t);
        host.loadSlotVst3 (t, kVoice, juce::File (KAVRA_TEST_PLUGIN_KAVRATESTSYNTH), name,
                           descriptors);
        track.voice.emplace().name = name;
        track.voice->targetType = quor::core::TargetType::VstInstrument;
        for (int j = 0; j < 2; ++j)
        {
            host.loadSlotVst3 (t, { SlotKind::Fx, j }, juce::File (KAVRA_TEST_PLUGIN_KAVRATESTGAIN),
                               name, descriptors);
            auto& fx = track.fx.emplace_back();
            fx.kind = SlotKind::Fx;
            fx.name = name;
        }
    }

    void refresh()
    {
        view.setState (rack, kSelected, -1, "Benchmark set", "KavraTestSynth", false, true, true,
                       host.macroRow (kSelected, kVoice), {}, host.macroRow (kSelected, kFirstFx),
                       {}, "KavraTestGain", true);
    }

    JucePluginHost host;
    quor::core::Rack rack;
    quor::ui::PerformView view;
};

Page* shared = nullptr;

void BM_RowValuesOntoKnobs (benchmark::State& state)
{
    auto& page = *shared;
    auto voice = page.host.currentRowValues (kSelected, kVoice);
    auto fx = page.host.currentRowValues (kSelected, kFirstFx);
    float v = 0.0f;
    for (auto _ : state)
    {
        v = v > 0.99f ? 0.0f : v + 0.01f; // every knob moves every step
        for (auto* row : { &voice, &fx })
            for (auto& [id, value] : *row)
                value = v;
        page.view.getVoicePage().setValues (voice);
        page.view.getFxPage().setValues (fx);
    }
}

void BM_RowPollOntoKnobs (benchmark::State& state)
{
    auto& page = *shared;
    for (auto _ : state)
    {
        page.view.getVoicePage().setValues (page.host.currentRowValues (kSelected, kVoice));
        page.view.getFxPage().setValues (page.host.currentRowValues (kSelected, kFirstFx));
    }
}

void BM_FullRefresh (benchmark::State& state)
{
    auto& page = *shared;
    for (auto _ : state)
        page.refresh();
}

BENCHMARK (BM_RowValuesOntoKnobs)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_RowPollOntoKnobs)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FullRefresh)->Unit (benchmark::kMicrosecond);

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    {
        Page page;
        shared = &page;
        benchmark::RunSpecifiedBenchmarks();
        shared = nullptr;
    }
    return 0;
}
