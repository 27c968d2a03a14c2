// What a full refresh of the perform page costs the message thread with a full rack: sixteen
// tracks, each the test instrument and two test effects hosted for real, track 5 selected.
// PerformView::setState with the rack and a state holding both macro rows, as the main
// component calls it after every change (the cards, the chain strip and both knob rows rebuilt).
// Morph steps and the 15 Hz row poll, which only set values on the knobs, are in
// rack_desktop_morph_benchmark. Run a Release build for the real figures
// (scripts/run-benchmarks.sh).

#include "JucePluginHost.h"
#include "quor/testing/JuceBenchmarkRun.h"
#include "ui/PerformView.h"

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
        view.setState (rack, { .selectedTrack = kSelected,
                               .setName = "Benchmark set",
                               .header = "KavraTestSynth",
                               .slotHasPlugin = true,
                               .hasSource = true,
                               .voiceRow = host.macroRow (kSelected, kVoice),
                               .hasFxRow = true,
                               .fxRow = host.macroRow (kSelected, kFirstFx),
                               .fxName = "KavraTestGain" });
    }

    JucePluginHost host;
    quor::core::Rack rack;
    quor::ui::PerformView view;
};

Page* shared = nullptr;

void BM_FullRefresh (benchmark::State& state)
{
    auto& page = *shared;
    for (auto _ : state)
        page.refresh();
}

BENCHMARK (BM_FullRefresh)->Unit (benchmark::kMicrosecond);

} // namespace

int main (int argc, char** argv)
{
    quor::testing::runBenchmarksWith (argc, argv, shared);
    return 0;
}
