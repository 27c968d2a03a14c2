// A soak of the application's model, main component and sequencer on a running JACK server:
// sixteen tracks, each the test instrument and two test effects, play four steps a bar from the
// sequencer while the morph sweeps between two captured snapshots. It reports the xruns JACK
// announces to a client of its own, JACK's DSP load, the heap allocations and locks on the audio
// thread (the allocation hooks replace malloc for this whole program), the machine's load, and
// how long saving and loading that set take.
//
// Unlike the realtime tests, which shield each plug-in call to judge the rack's own code, the
// soak counts everything on the audio thread: JUCE's device, player and VST3 hosting code and
// the plug-ins (wrappers included) as well as ours. Its allocation count must be 0. Its locks
// are JUCE's and the plug-ins' (uncontended, taken on every block); the realtime tests show
// that the rack's own code takes none besides the MIDI collectors'.
//
//   kavra_soak [--seconds N] [--no-morph] [--no-effects]   (scripts/soak.sh starts the JACK dummy
//   server and
//                                            runs it)

#include "MainComponent.h"
#include "RealtimeHooks.h"
#include "TestPlugins.h"
#include "studio/SeqToRackSource.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace juce
{
// JUCE's own step of the message loop (Linux), as its message manager runs it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using quor::core::SlotKind;

// Added after the master to the device manager's callbacks: it runs on the audio thread and
// turns the allocation hooks on for that thread from its first block.
class AudioThreadWatch final : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        juce::ignoreUnused (outputs, numOutputs, numSamples);
        realtime::watching = armed.load();
        if (realtime::watching)
            blocks.fetch_add (1);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override { realtime::watching = false; }

    std::atomic<bool> armed{ false };
    std::atomic<long> blocks{ 0 };
};

std::atomic<int> xruns{ 0 };

int onXrun (void*)
{
    xruns.fetch_add (1);
    return 0;
}

void pumpFor (double seconds, const std::function<void (double)>& tick)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (;;)
    {
        const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        if (elapsed >= seconds)
            return;
        if (tick)
            tick (elapsed);
        const auto until = juce::Time::getMillisecondCounterHiRes() + 20.0;
        while (juce::Time::getMillisecondCounterHiRes() < until)
            if (!juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }
}

bool buildSet (MainComponent& main, AppModel& model, kavra::studio::SeqToRackSource& source,
               int effects)
{
    const auto synth = testplugins::synth();
    const auto gain = testplugins::gain();
    auto& rack = model.project.project.rack;
    for (int t = 0; t < quor::core::Rack::kTrackCount; ++t)
    {
        rack.track (t).fx.resize ((size_t) effects);
        for (auto& fx : rack.track (t).fx)
            fx.kind = SlotKind::Fx;
        if (!main.pluginLoader().loadSlotFromFile (t, { SlotKind::Voice, 0 }, synth))
            return false;
        for (int f = 0; f < effects; ++f)
            if (!main.pluginLoader().loadSlotFromFile (t, { SlotKind::Fx, f }, gain))
                return false;
        source.post ({ quor::event::Button, t, 0.0f });
        for (const int step : { 0, 4, 8, 12 })
            source.post ({ quor::event::ToggleStep, step, 0.0f });
        pumpFor (0.05, {});
    }
    main.doCaptureSnapshot (quor::core::SnapshotSlot::A);
    for (int t = 0; t < quor::core::Rack::kTrackCount; ++t)
        model.controller.apply (quor::core::SetParameter{ t, { SlotKind::Voice, 0 }, "p0", 0.9f });
    main.doCaptureSnapshot (quor::core::SnapshotSlot::B);
    source.post ({ quor::event::Play, 0, 0.0f });
    return true;
}

double millisecondsOf (const std::function<void()>& action)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    action();
    return juce::Time::getMillisecondCounterHiRes() - start;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::StringArray args (argv + 1, argc - 1);
    const int secondsAt = args.indexOf ("--seconds");
    const double seconds = secondsAt >= 0 ? args[secondsAt + 1].getDoubleValue() : 60.0;
    // To tell shares apart: without the morph, and without the effects (JUCE 7.0.5's VST3
    // wrapper inside an effect copies its channel mapping on every block).
    const bool morphing = !args.contains ("--no-morph");
    const int effects = args.contains ("--no-effects") ? 0 : 2;
    if (!realtime::hooksReady())
        return 2;

    const juce::ScopedJuceInitialiser_GUI gui;
    // A HOME of its own, whose plug-in path cache holds the build's plug-ins as a musician's
    // choice would: the set saved and loaded at the end names them in the build tree.
    const auto home = juce::File::createTempFile ("kavra-soak-home");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    testplugins::rememberTestPluginsAsChosen();
    kavra::studio::SeqToRackSource source;
    auto model = std::make_unique<AppModel>();
    auto* device = model->engine.audioDeviceManager().getCurrentAudioDevice();
    if (device == nullptr)
    {
        std::printf ("no audio device: start the JACK server first (scripts/soak.sh)\n");
        return 2;
    }
    model->engine.setInProcessSequencer (&source);
    auto main = std::make_unique<MainComponent> (*model, nullptr, nullptr, nullptr);
    if (!buildSet (*main, *model, source, effects))
        return 2;

    jack_client_t* client = jack_client_open ("kavra-soak-xruns", JackNoStartServer, nullptr);
    if (client == nullptr)
        return 2;
    jack_set_xrun_callback (client, onXrun, nullptr);
    jack_activate (client);

    AudioThreadWatch watch;
    model->engine.audioDeviceManager().addAudioCallback (&watch);
    pumpFor (1.0, {}); // the graph and the sequencer settle before counting
    realtime::record.allocations = 0;
    realtime::record.frees = 0;
    realtime::record.lockCount = 0;
    xruns = 0;
    watch.armed = true;

    float dspLoadPeak = 0.0f;
    double dspLoadSum = 0.0;
    long dspLoadSamples = 0;
    pumpFor (seconds,
             [&] (double t)
             {
                 if (morphing)
                     main->morph().request (0.5f + 0.5f * (float) std::sin (t * 2.0));
                 const float dspLoad = jack_cpu_load (client);
                 dspLoadPeak = std::max (dspLoadPeak, dspLoad);
                 dspLoadSum += dspLoad;
                 ++dspLoadSamples;
             });

    watch.armed = false;
    pumpFor (0.1, {});
    const long allocations = realtime::record.allocations.load();
    const long frees = realtime::record.frees.load();
    // Every lock is counted; only the first ones are kept, enough to tell the collectors' share.
    const int locks = realtime::record.lockCount.load();
    const int kept = std::min (locks, (int) realtime::record.locks.size());
    int collectorLocks = 0;
    for (int i = 0; i < kept; ++i)
        if (realtime::isCollectorLock (realtime::record.locks[(size_t) i],
                                       *model->engine.masterProcessor()))
            ++collectorLocks;
    const long blocks = std::max (1L, watch.blocks.load());
    const int xrunCount = xruns.load();
    model->engine.audioDeviceManager().removeAudioCallback (&watch);
    jack_client_close (client);

    double load[3] = {};
    getloadavg (load, 3);
    std::printf ("device: %s, %d frames at %.0f Hz\n", device->getName().toRawUTF8(),
                 device->getCurrentBufferSizeSamples(), device->getCurrentSampleRate());
    std::printf ("soak: %.0f s, %ld audio blocks watched\n", seconds, watch.blocks.load());
    std::printf ("xruns: %d\n", xrunCount);
    std::printf ("JACK DSP load: %.1f%% on average, %.1f%% at most\n",
                 dspLoadSamples > 0 ? dspLoadSum / (double) dspLoadSamples : 0.0, dspLoadPeak);
    std::printf ("audio thread, plug-ins and JUCE included: %ld allocations, %ld frees\n",
                 allocations, frees);
    std::printf ("audio thread locks: %d, %.1f a block (%.1f of them the MIDI collectors'), "
                 "the rest in JUCE's and the plug-ins' code\n",
                 locks, (double) locks / (double) blocks,
                 kept > 0 ? (double) locks / (double) blocks * collectorLocks / kept : 0.0);
    std::printf ("load average: %.2f %.2f %.2f on %d cores\n", load[0], load[1], load[2],
                 juce::SystemStats::getNumCpus());

    const auto folder = juce::File::createTempFile ("kavra-soak").getChildFile ("Soak.quorrack");
    const double saveMs = millisecondsOf ([&] { main->saveSetTo (folder); });
    const double loadMs = millisecondsOf ([&] { main->loadSetFrom (folder); });
    std::printf ("save: %.0f ms, load: %.0f ms (%s)\n", saveMs, loadMs,
                 main->currentSet() == folder ? "ok" : "FAILED");
    folder.getParentDirectory().deleteRecursively();

    main.reset();
    model->engine.setInProcessSequencer (nullptr);
    model.reset();
    home.deleteRecursively();
    return xrunCount == 0 && allocations == 0 ? 0 : 1;
}
