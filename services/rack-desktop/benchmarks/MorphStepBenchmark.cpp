// What the message thread pays for morphing a full rack: sixteen tracks, each the test
// instrument with an eight-control macro page and two test effects, snapshots A and B captured
// through the macro rows so that every row parameter differs between them.
//
// - One morph step: the SetMorph command (the snapshot pair's writes, the model's remembered
//   values and the writes into the plug-ins) and the perform page's two knob rows updated from
//   the model, as the main component's pushMorphedRowValues does.
// - One row poll: the selected track's voice and effect row values read from the plug-ins onto
//   the same knob rows, as the 15 Hz interface poll does.
// Prints microseconds per step (median, p99, max). Run a Release build for the real figures:
// rack_desktop_morph_benchmark [--benchmark_repetitions=...].

#include "JucePluginHost.h"
#include "MacroRows.h"
#include "quor/core/RackController.h"
#include "quor/testing/JuceBenchmarkRun.h"
#include "ui/PerformView.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using quor::core::SlotKind;
using quor::core::SlotSelection;

namespace
{
const SlotSelection kVoice{ SlotKind::Voice, 0 };
constexpr int kMacros = 8;
constexpr int kFirstMacroPosition = 5; // the instrument's "macro" parameters
constexpr int kSelected = 5;

struct Figures
{
    double median = 0, p99 = 0, max = 0;
};

Figures summarise (std::vector<double> micros)
{
    if (micros.empty())
        return {};
    std::sort (micros.begin(), micros.end());
    const auto at = [&] (double q) { return micros[(size_t) (q * (double) (micros.size() - 1))]; };
    return { at (0.5), at (0.99), micros.back() };
}

// The loaded rack, built once for every benchmark.
struct MorphRack
{
    MorphRack()
    {
        for (int t = 0; t < quor::core::Rack::kTrackCount; ++t)
            loadTrack (t);
        // As the main component installs it: snapshots record the macro rows.
        controller.setCaptureSource ([this]
                                     { return quor::hosting::captureMacroRows (host, rack); });
        setAll (0.1f);
        controller.apply (quor::core::CaptureSnapshot{ quor::core::SnapshotSlot::A });
        setAll (0.9f);
        controller.apply (quor::core::CaptureSnapshot{ quor::core::SnapshotSlot::B });
        rack.setSelectedTrack (kSelected);
        view.setSize (1280, 800);
        view.setState (rack, { .selectedTrack = kSelected,
                               .setName = "Bench",
                               .header = "KavraTestSynth",
                               .slotHasPlugin = true,
                               .hasSource = true,
                               .voiceRow = host.macroRow (kSelected, kVoice),
                               .hasFxRow = true,
                               .fxRow = host.macroRow (kSelected, { SlotKind::Fx, 0 }),
                               .fxName = "KavraTestGain" });
    }

    void loadTrack (int t)
    {
        std::string name;
        std::vector<quor::core::ParameterDescriptor> descriptors;
        auto& track = rack.track (t);
        track.voice = quor::core::Slot{};
        track.voice->kind = SlotKind::Voice;
        host.loadSlotVst3 (t, kVoice, juce::File (KAVRA_TEST_PLUGIN_KAVRATESTSYNTH), name,
                           descriptors);
        quor::hosting::MacroPage page;
        for (int i = 0; i < kMacros; ++i)
            page.push_back ({ kFirstMacroPosition + i, "Macro " + std::to_string (i + 1) });
        host.setMacroPage (t, kVoice, page);
        for (int j = 0; j < 2; ++j)
        {
            quor::core::Slot fx;
            fx.kind = SlotKind::Fx;
            track.fx.push_back (fx);
            host.loadSlotVst3 (t, { SlotKind::Fx, j }, juce::File (KAVRA_TEST_PLUGIN_KAVRATESTGAIN),
                               name, descriptors);
        }
    }

    // Every continuous row parameter to v (the switches stay, so the effects keep playing).
    void setAll (float v)
    {
        for (int t = 0; t < quor::core::Rack::kTrackCount; ++t)
        {
            for (int i = 0; i < kMacros; ++i)
                host.setParameterValue (t, kVoice, "p" + std::to_string (kFirstMacroPosition + i),
                                        v);
            for (int j = 0; j < 2; ++j)
                host.setParameterValue (t, { SlotKind::Fx, j }, "p0", v);
        }
    }

    // pushMorphedRowValues: the model's values of the selected track onto the two rows.
    void pushMorphedRowValues()
    {
        const auto& track = rack.track (rack.selectedTrack());
        view.getVoicePage().setValues (track.voice->parameters);
        view.getFxPage().setValues (track.fx[0].parameters);
    }

    // The 15 Hz poll: the live values of the selected track's rows onto the two rows.
    void pushLiveRowValues()
    {
        const auto s = rack.selectedTrack();
        view.getVoicePage().setValues (host.currentRowValues (s, kVoice));
        view.getFxPage().setValues (host.currentRowValues (s, { SlotKind::Fx, 0 }));
    }

    // The knob the rows show for parameter `id` of the voice.
    double voiceKnob (const std::string& id)
    {
        return view.getVoicePage().findControl (id)->slider.getValue();
    }

    JucePluginHost host;
    quor::core::Rack rack;
    quor::core::RackController controller{ rack, &host };
    quor::ui::PerformView view;
};

MorphRack* shared = nullptr;
std::map<std::string, Figures> results;

template <typename Fn>
double timeMicros (Fn&& fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start)
        .count();
}

void report (benchmark::State& state, const std::string& name, std::vector<double> micros)
{
    const auto f = summarise (std::move (micros));
    state.counters["median_us"] = f.median;
    state.counters["p99_us"] = f.p99;
    state.counters["max_us"] = f.max;
    results[name] = f;
}

void BM_MorphStep (benchmark::State& state)
{
    auto& r = *shared;
    if (r.controller.snapshots.deltas().size() < 16 * (kMacros + 2))
        state.SkipWithError (("A and B differ in only " +
                              std::to_string (r.controller.snapshots.deltas().size()) +
                              " parameters")
                                 .c_str());
    std::vector<double> micros;
    micros.reserve (100000);
    int step = 0;
    for (auto _ : state)
    {
        // A slider sweeping back and forth in steps of 1/100: every delta writes each step.
        const auto phase = step++ % 200;
        const auto p = (float) (phase < 100 ? phase : 200 - phase) / 100.0f;
        const auto us = timeMicros (
            [&]
            {
                r.controller.apply (quor::core::SetMorph{ p });
                r.pushMorphedRowValues();
            });
        micros.push_back (us);
        state.SetIterationTime (us / 1e6);
    }
    const auto firstMacro = "p" + std::to_string (kFirstMacroPosition);
    if (std::abs (r.voiceKnob (firstMacro) -
                  r.rack.track (kSelected).voice->parameters.at (firstMacro)) > 1e-6)
        state.SkipWithError ("the knobs do not show the morphed values");
    state.counters["deltas"] = (double) r.controller.snapshots.deltas().size();
    report (state, "morph step", std::move (micros));
}

void BM_RowPoll (benchmark::State& state)
{
    auto& r = *shared;
    std::vector<double> micros;
    micros.reserve (100000);
    for (auto _ : state)
    {
        const auto us = timeMicros ([&] { r.pushLiveRowValues(); });
        micros.push_back (us);
        state.SetIterationTime (us / 1e6);
    }
    if (r.view.getVoicePage().getNumControls() != kMacros)
        state.SkipWithError ("the voice row is not the macro page");
    report (state, "row poll", std::move (micros));
}

BENCHMARK (BM_MorphStep)->UseManualTime()->Iterations (4000);
BENCHMARK (BM_RowPoll)->UseManualTime()->Iterations (4000);

} // namespace

int main (int argc, char** argv)
{
    quor::testing::runBenchmarksWith (argc, argv, shared);
    std::printf ("\nmicroseconds on the message thread, 16 tracks x (instrument with %d macros + "
                 "2 effects)\n",
                 kMacros);
    std::printf ("%-12s %9s %9s %9s\n", "", "median", "p99", "max");
    for (const auto& [name, f] : results)
        std::printf ("%-12s %9.1f %9.1f %9.1f\n", name.c_str(), f.median, f.p99, f.max);
    return 0;
}
