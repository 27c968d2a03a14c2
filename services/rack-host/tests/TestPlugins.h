#pragma once

// Paths of the VST3 plug-ins built in tests/plugins, and small helpers to load and play them.

#include "hosting/PluginCodeSources.h"
#include "hosting/PluginPathCache.h"
#include "kavra/rack/host/Instantiate.h"
#include "kavra/testing/ReferencePlugins.h"
#include "quor/host/InstanceLifetime.h"
#include "quor/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace testplugins
{

inline juce::File synth()
{
    return juce::File (KAVRA_TEST_PLUGIN_KAVRATESTSYNTH);
}
inline juce::File gain()
{
    return juce::File (KAVRA_TEST_PLUGIN_KAVRATESTGAIN);
}
inline juce::File quad()
{
    return juce::File (KAVRA_TEST_PLUGIN_KAVRATESTQUAD);
}
inline juce::File midiOut()
{
    return juce::File (KAVRA_TEST_PLUGIN_KAVRATESTMIDIOUT);
}

// An effect whose state is as large as its parameters p0 (KiB) and p1 (bytes) say.
inline juce::File bigState()
{
    return juce::File (KAVRA_TEST_PLUGIN_KAVRATESTBIGSTATE);
}

// A 64-event note queue that records what it was sent; see NoteQueueRecord below.
inline juce::File noteQueue()
{
    return juce::File (KAVRA_TEST_PLUGIN_KAVRATESTNOTEQUEUE);
}

// The plug-in of a bundle that is named `name`, created at 44.1 kHz and 512 samples with the
// buses it declares; empty (and a failure recorded) when the bundle holds none of that name.
inline std::unique_ptr<juce::AudioPluginInstance> createFromBundle (const juce::File& bundle,
                                                                    const juce::String& name);

// The same roles built with DPF, whose VST3 side is not JUCE's. The synth lists DPF's hidden
// MIDI-controller stand-ins (16 channels x 130) before its own "Level" and "Octave".
inline juce::File dpfSynth()
{
    return juce::File (KAVRA_TEST_PLUGIN_KAVRADPFSYNTH);
}
inline juce::File dpfGain()
{
    return juce::File (KAVRA_TEST_PLUGIN_KAVRADPFGAIN);
}
// Counts blocks longer than it was set up for; see blockCheckReport below.
inline juce::File dpfBlockCheck()
{
    return juce::File (KAVRA_TEST_PLUGIN_KAVRADPFBLOCKCHECK);
}
constexpr int kDpfSynthLevelIndex = 16 * 130;

// A bundle of the reference folder (the VST3 SDK's sample plug-ins, built outside the project),
// e.g. "mda-vst3.vst3"; tests skip with referenceSkipReason when it is not there.
inline juce::File referencePlugin (const char* bundle)
{
    return juce::File (kavra::testing::reference::bundle (bundle).string());
}

inline juce::String referenceSkipReason (const juce::File& bundle)
{
    return "the reference plug-in " + bundle.getFullPathName() +
           " is absent: the reference folder is not beside the project";
}

// The build's synths and gains (JUCE's and DPF's) by plug-in key, as a musician who picked them
// in a chooser would have them in the plug-in path cache.
inline std::map<juce::String, juce::String> chosenTestPluginPaths()
{
    return { { "kavra-tests__kavratestsynth", synth().getFullPathName() },
             { "kavra-tests__kavratestgain", gain().getFullPathName() },
             { "kavra-tests__kavradpfsynth", dpfSynth().getFullPathName() },
             { "kavra-tests__kavradpfgain", dpfGain().getFullPathName() } };
}

// Plug-in code sources in which only the build's synths and gains may load, as chosen by the
// musician: sets that name them at their place in the build tree load them.
inline PluginCodeSources chosenTestPlugins()
{
    return PluginCodeSources (chosenTestPluginPaths(), juce::File(), juce::FileSearchPath());
}

// Writes the build's synths and gains into the plug-in path cache of the current HOME (call it
// with HOME pointing at a test's own folder, before the application reads the cache).
inline void rememberTestPluginsAsChosen()
{
    PluginPathCache cache;
    for (const auto& [key, path] : chosenTestPluginPaths())
        cache.put (key, juce::File (path));
}

// The plug-in formats for the whole run: the main of a test or benchmark program keeps one
// ScopedFormats alive while its cases run, inside JUCE's lifetime (it must die before JUCE shuts
// down), and formats() reaches it from anywhere. Message thread.
class ScopedFormats
{
public:
    ScopedFormats();
    ~ScopedFormats();
    ScopedFormats (const ScopedFormats&) = delete;
    ScopedFormats& operator= (const ScopedFormats&) = delete;

private:
    juce::AudioPluginFormatManager manager;
};

juce::AudioPluginFormatManager& formats();

inline std::unique_ptr<juce::AudioPluginInstance> createFromBundle (const juce::File& bundle,
                                                                    const juce::String& name)
{
    juce::OwnedArray<juce::PluginDescription> types;
    juce::VST3PluginFormat().findAllTypesForFile (types, bundle.getFullPathName());
    for (const auto* type : types)
    {
        if (type->name != name)
            continue;
        juce::String error;
        auto instance = formats().createPluginInstance (*type, 44100.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }
    ADD_FAILURE() << name << " is not in " << bundle.getFullPathName();
    return nullptr;
}

inline std::shared_ptr<juce::AudioPluginInstance> load (const juce::File& file,
                                                        double rate = 44100.0, int block = 512)
{
    auto result = kavra::rack::host::instantiateStereoVst3 (formats(), file, rate, block);
    EXPECT_TRUE (result.instance != nullptr) << result.error;
    return quor::host::shareInstance (std::move (result.instance));
}

// A whole state of the gain plug-in as a host keeps it (the VST3 container) with `ownData` as the
// plug-in's own. Its own formats: also for test programs that keep no ScopedFormats.
inline std::string gainStateHolding (const char* ownData)
{
    juce::AudioPluginFormatManager manager;
    manager.addDefaultFormats();
    const auto plugIn = kavra::rack::host::instantiateStereoVst3 (manager, gain(), 44100.0, 512);
    EXPECT_NE (plugIn.instance, nullptr) << plugIn.error;
    if (plugIn.instance == nullptr)
        return {};
    juce::MemoryBlock fresh;
    plugIn.instance->getStateInformation (fresh);
    auto xml = juce::AudioProcessor::getXmlFromBinary (fresh.getData(), (int) fresh.getSize());
    auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
    if (component == nullptr)
    {
        ADD_FAILURE() << "the host keeps a VST3 state otherwise";
        return {};
    }
    component->deleteAllTextElements();
    component->addTextElement (
        juce::MemoryBlock (ownData, std::strlen (ownData)).toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

// A state of the gain plug-in that it refuses by throwing from its state restore.
inline std::string throwingGainState()
{
    return gainStateHolding ("throw");
}

// A state the gain plug-in takes, after which it throws whenever it is set up to play.
inline std::string unpreparedGainState()
{
    return gainStateHolding ("unprepared");
}

// Sets a hosted parameter by position to a normalised value, as the rack's host does.
inline void setParameter (juce::AudioPluginInstance& instance, int index, float value)
{
    auto* parameter = instance.getParameters()[index];
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (value);
    parameter->endChangeGesture();
}

inline float peak (const juce::AudioBuffer<float>& buffer, int channel)
{
    return buffer.getMagnitude (channel, 0, buffer.getNumSamples());
}

// Plays `blocks` silent blocks of `blockSize` samples through a prepared instance on a thread
// of its own, as the audio thread does, with `first` as the first block's MIDI; returns when
// they have run. The caller's thread runs no block meanwhile.
inline void playOnAudioThread (juce::AudioPluginInstance& instance, int blocks,
                               const juce::MidiBuffer& first = {}, int blockSize = 512)
{
    std::thread audio (
        [&]
        {
            const auto channels = juce::jmax (instance.getTotalNumInputChannels(),
                                              instance.getTotalNumOutputChannels());
            juce::AudioBuffer<float> buffer (channels, blockSize);
            juce::MidiBuffer midi;
            for (int b = 0; b < blocks; ++b)
            {
                buffer.clear();
                midi.clear();
                if (b == 0)
                    midi.addEvents (first, 0, -1, 0);
                instance.processBlock (buffer, midi);
            }
        });
    audio.join();
}

// What the note-queue plug-in recorded since it was loaded or last read (reading starts a new
// record; "held" is the notes it holds now). JUCE's VST3 host wraps the plug-in's state, which
// is the record as text, in its own XML.
struct NoteQueueRecord
{
    int blocks = 0, most = 0, overruns = 0, held = 0, unmatched = 0;
    long noteEvents = 0;
    int soundOff = 0, notesOff = 0, soundOffChannels = 0, notesOffChannels = 0;
    int sysEx = 0;
};

inline NoteQueueRecord noteQueueRecord (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    juce::MemoryBlock component;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
        component.fromBase64Encoding (xml->getChildElementAllSubText ("IComponent", {}));
    const auto* bytes = static_cast<const char*> (component.getData());
    const auto* end = std::find (bytes, bytes + component.getSize(), ';');
    const auto text = " " + juce::String::fromUTF8 (bytes, (int) (end - bytes)) + " ";
    const auto field = [&text] (const char* key)
    {
        return text.fromFirstOccurrenceOf (juce::String (" ") + key + "=", false, false)
            .upToFirstOccurrenceOf (" ", false, false)
            .getLargeIntValue();
    };
    EXPECT_TRUE (text.contains (" blocks=")) << "no record in the plug-in's state";
    NoteQueueRecord r;
    r.blocks = (int) field ("blocks");
    r.most = (int) field ("most");
    r.overruns = (int) field ("overruns");
    r.held = (int) field ("held");
    r.unmatched = (int) field ("unmatched");
    r.noteEvents = (long) field ("noteEvents");
    r.soundOff = (int) field ("soundOff");
    r.notesOff = (int) field ("notesOff");
    r.soundOffChannels = (int) field ("soundOffChannels");
    r.notesOffChannels = (int) field ("notesOffChannels");
    r.sysEx = (int) field ("sysEx");
    return r;
}

} // namespace testplugins

namespace testplugins
{

using quor::testing::LogCapture;

inline double nowSeconds()
{
    return juce::Time::getMillisecondCounterHiRes() * 0.001;
}

inline float rms (const juce::AudioBuffer<float>& buffer, int channel)
{
    return buffer.getRMSLevel (channel, 0, buffer.getNumSamples());
}

// The frequency of a steady tone in one channel, from its rising zero crossings (placed between
// samples by linear interpolation); 0 when fewer than two are found.
inline double frequencyOf (const juce::AudioBuffer<float>& buffer, int channel, double sampleRate)
{
    const auto* samples = buffer.getReadPointer (channel);
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (int i = 1; i < buffer.getNumSamples(); ++i)
    {
        if (!(samples[i - 1] < 0.0f && samples[i] >= 0.0f))
            continue;
        const auto at = i - 1 + samples[i - 1] / (double) (samples[i - 1] - samples[i]);
        first = crossings == 0 ? at : first;
        last = at;
        ++crossings;
    }
    return crossings < 2 ? 0.0 : (crossings - 1) * sampleRate / (last - first);
}

// The fundamental of a pitched tone rich in harmonics (a piano, an FM or analogue voice), where
// zero crossings mislead: the first lag whose cumulative-mean-normalised difference falls under
// 0.15 (YIN), refined by a parabola; 0 when none in 40..2000 Hz does.
inline double fundamentalOf (const juce::AudioBuffer<float>& buffer, int channel, double sampleRate)
{
    const auto* x = buffer.getReadPointer (channel);
    const int minLag = (int) (sampleRate / 2000.0);
    const int maxLag = (int) (sampleRate / 40.0);
    const int window = buffer.getNumSamples() - maxLag - 2;
    if (window <= 0)
        return 0.0;
    std::vector<double> d ((size_t) maxLag + 2, 0.0);
    for (int lag = 1; lag <= maxLag + 1; ++lag)
        for (int i = 0; i < window; ++i)
        {
            const double diff = x[i] - x[i + lag];
            d[(size_t) lag] += diff * diff;
        }
    std::vector<double> normalised (d.size(), 1.0);
    double sum = 0.0;
    for (size_t lag = 1; lag < d.size(); ++lag)
    {
        sum += d[lag];
        normalised[lag] = sum > 0.0 ? d[lag] * (double) lag / sum : 1.0;
    }
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        if (normalised[(size_t) lag] >= 0.15)
            continue;
        while (lag < maxLag && normalised[(size_t) lag + 1] < normalised[(size_t) lag])
            ++lag;
        const auto a = normalised[(size_t) lag - 1], b = normalised[(size_t) lag],
                   c = normalised[(size_t) lag + 1];
        const auto shift = (a - 2.0 * b + c) != 0.0 ? 0.5 * (a - c) / (a - 2.0 * b + c) : 0.0;
        return sampleRate / (lag + shift);
    }
    return 0.0;
}

inline double centsBetween (double frequency, double reference)
{
    return 1200.0 * std::log2 (frequency / reference);
}

inline double noteFrequency (int note)
{
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}

// What the block-check plug-ins wrote to the file named by KAVRA_BLOCK_CHECK_REPORT, one line
// per deactivation: "rate=48000 largest=256 blocks=12 longest=256 over-long=0".
struct BlockCheckReport
{
    int lines = 0;
    long blocks = 0;
    long overLong = 0;
};

inline BlockCheckReport blockCheckReport (const juce::File& file)
{
    BlockCheckReport report;
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    for (const auto& line : lines)
    {
        if (line.isEmpty())
            continue;
        ++report.lines;
        report.blocks += line.fromFirstOccurrenceOf ("blocks=", false, false).getLargeIntValue();
        report.overLong +=
            line.fromFirstOccurrenceOf ("over-long=", false, false).getLargeIntValue();
    }
    return report;
}

} // namespace testplugins
