// A small instrument for the hosting tests: every MIDI note plays its own sine voice, the
// "level" parameter scales the output, "octave" is a choice, fifteen "macro" parameters do
// nothing (they make the list long enough for macro rows), and the state round-trips through
// getStateInformation / setStateInformation. It allocates nothing while processing.
//
// It can also be restless, as plug-ins with an LFO shown on a host parameter or a clock in their
// state are: a SysEx message F0 7D 4B m F7 switches how it moves on its own, from a timer on its
// own message thread every 20 ms (m = 0, as it starts: it never does). m = 1: it moves "Macro 15"
// between 0.25 and 0.75 and tells the host; m = 2: the same, each move inside a change gesture;
// m = 3: it reports that its state changed beyond its parameters (VST3's setDirty).

#include "TestProcessorBase.h"

#include <array>
#include <atomic>
#include <cmath>

namespace
{

// Builds the parameter list that the value tree state owns. The constructor and the timer look
// these IDs up by name, so renaming one breaks those lookups. The choice "octave" defaults to
// index 1, the "0" entry, and its raw value is that index (0, 1 or 2).
juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
{
    using Float = juce::AudioParameterFloat;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<Float> (juce::ParameterID{ "level", 1 }, "Level",
                                         juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
    layout.add (std::make_unique<Float> (juce::ParameterID{ "attack", 1 }, "Attack",
                                         juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f));
    layout.add (std::make_unique<Float> (juce::ParameterID{ "release", 1 }, "Release",
                                         juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f));
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID{ "octave", 1 }, "Octave", juce::StringArray{ "-1", "0", "+1" }, 1));
    layout.add (std::make_unique<Float> (juce::ParameterID{ "pan", 1 }, "Pan",
                                         juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
    for (int i = 1; i <= 15; ++i)
        layout.add (std::make_unique<Float> (juce::ParameterID{ "macro" + juce::String (i), 1 },
                                             "Macro " + juce::String (i),
                                             juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f));
    return layout;
}

// It inherits Timer privately so that its callbacks run on the message thread, apart from
// processBlock on the audio thread. The two threads share only the atomics and the parameters.
class TestSynth final
    : public TestProcessorBase
    , private juce::Timer
{
public:
    // The raw parameter pointers point into the state, which is a member, so render can read them
    // without locking. The 20 ms timer starts at once but does nothing until a SysEx message sets
    // restless.
    TestSynth()
        : TestProcessorBase (
              BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo()))
        , state (*this, nullptr, "KavraTestSynth", makeLayout())
    {
        level = state.getRawParameterValue ("level");
        attack = state.getRawParameterValue ("attack");
        release = state.getRawParameterValue ("release");
        octave = state.getRawParameterValue ("octave");
        pan = state.getRawParameterValue ("pan");
        startTimer (20);
    }

    ~TestSynth() override
    {
        // No timer callback runs on the plug-in's message thread while this goes.
        const juce::MessageManagerLock lock;
        stopTimer();
    }

    const juce::String getName() const override { return "KavraTestSynth"; }
    // Every voice is reset, so a note held before a re-prepare does not sound afterwards. The rate
    // also sets the sine step and the envelope steps.
    void prepareToPlay (double newRate, int) override
    {
        sampleRate = newRate;
        for (auto& v : voices)
            v = {};
    }
    void releaseResources() override {}

    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        const auto out = layout.getMainOutputChannelSet();
        return out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono();
    }

    // Renders in segments cut at each event's sample position, so a note starts or stops at its
    // own sample. For events at 0 and 100 in a 256-sample block it renders 0 to 0, handles the
    // first event, renders 0 to 100, handles the second, then renders 100 to 256.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        buffer.clear();
        int position = 0;
        for (const auto meta : midi)
        {
            render (buffer, position, meta.samplePosition);
            // Keeps the segment start from moving backwards, so an event earlier than position
            // gives an empty render.
            position = juce::jmax (position, meta.samplePosition);
            handle (meta.getMessage());
        }
        render (buffer, position, buffer.getNumSamples());
    }

    juce::AudioProcessorEditor* createEditor() override
    {
        return new juce::GenericAudioProcessorEditor (*this);
    }
    bool hasEditor() const override { return true; }

    void getStateInformation (juce::MemoryBlock& dest) override
    {
        // If the XML cannot be made, dest is left as it was.
        if (auto xml = state.copyState().createXml())
            copyXmlToBinary (*xml, dest);
    }

    void setStateInformation (const void* data, int size) override
    {
        // Data that is not XML, or whose root tag is not this state's type, is ignored and the
        // current state stays.
        if (auto xml = getXmlFromBinary (data, size))
            if (xml->hasTagName (state.state.getType()))
                state.replaceState (juce::ValueTree::fromXml (*xml));
    }

private:
    // There is one voice per MIDI note number, whatever the channel. gain is the envelope (0 to
    // 1), and phase is kept in radians below 2π.
    struct Voice
    {
        double phase = 0.0;
        float gain = 0.0f;
        float velocity = 0.0f;
        bool held = false;
    };

    // Values 0 to 3 match the byte m of the SysEx message, so switchRestless stores that byte
    // directly.
    enum Restless
    {
        still,
        movesItsParameter,
        movesItsParameterInAGesture,
        reportsItsState
    };

    void timerCallback() override
    {
        // restless is written from the audio thread, hence the atomic load here.
        const auto how = restless.load();
        if (how == still)
            return;
        if (how == reportsItsState)
        {
            updateHostDisplay (ChangeDetails{}.withNonParameterStateChanged (true));
            return;
        }
        auto* moved = state.getParameter ("macro15");
        // Toggles between the two values. Anything other than exactly 0.25, including the starting
        // 0, moves to 0.25 first. The range is 0 to 1, so the normalised and real values are the
        // same.
        const auto value = moved->getValue() == 0.25f ? 0.75f : 0.25f;
        if (how == movesItsParameterInAGesture)
            moved->beginChangeGesture();
        moved->setValueNotifyingHost (value);
        if (how == movesItsParameterInAGesture)
            moved->endChangeGesture();
    }

    void switchRestless (const juce::MidiMessage& m)
    {
        const auto* data = m.getSysExData();
        // The SysEx data excludes F0 and F7, leaving the three bytes 7D 4B m. An m above 3 is
        // ignored.
        if (m.getSysExDataSize() == 3 && data[0] == 0x7d && data[1] == 0x4b && data[2] <= 3)
            restless = data[2];
    }

    void handle (const juce::MidiMessage& m)
    {
        if (m.isSysEx())
            switchRestless (m);
        else if (m.isNoteOn())
        {
            // JUCE treats a note-on with velocity 0 as a note-off, so it does not reach here. With
            // attack at 0 the voice starts at full gain; otherwise it ramps up from whatever gain
            // it still has.
            auto& v = voices[(size_t) m.getNoteNumber()];
            v.held = true;
            v.velocity = m.getFloatVelocity();
            if (attack->load() <= 0.0f)
                v.gain = 1.0f;
        }
        else if (m.isNoteOff())
        {
            voices[(size_t) m.getNoteNumber()].held = false;
        }
        else if (m.isAllNotesOff() || m.isAllSoundOff())
        {
            for (auto& v : voices)
                v.held = false;
            // All Notes Off lets the voices fade by the release. All Sound Off also zeroes their
            // gain, so they stop at once.
            if (m.isAllSoundOff())
                for (auto& v : voices)
                    v.gain = 0.0f;
        }
    }

    void render (juce::AudioBuffer<float>& buffer, int start, int end)
    {
        // Parameters are read once per segment, so a change takes effect at the next event or
        // block, not within a segment.
        const auto attackStep = stepFor (attack->load());
        const auto releaseStep = stepFor (release->load());
        // The octave index 0, 1 or 2 gives a factor of 0.5, 1 or 2.
        const auto octaveFactor = std::pow (2.0, (double) octave->load() - 1.0);
        const auto out = level->load();
        const auto right = pan->load();
        // At pan 0.5 both sides get gain 1 after the doubling below. At pan 0 the left gets 2 and
        // the right nothing.
        const auto left = 1.0f - right;
        auto* l = buffer.getWritePointer (0);
        auto* r = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;

        for (size_t note = 0; note < voices.size(); ++note)
        {
            auto& v = voices[note];
            if (!v.held && v.gain <= 0.0f)
                continue;
            // Equal-tempered pitch with note 69 at 440 Hz: note 81 at octave "0" is 880 Hz, and at
            // "+1" it is 1760 Hz.
            const auto hz = 440.0 * std::pow (2.0, ((double) note - 69.0) / 12.0) * octaveFactor;
            const auto delta = juce::MathConstants<double>::twoPi * hz / sampleRate;
            for (int i = start; i < end; ++i)
            {
                // The envelope moves before each sample, so with a step of 1 the first sample
                // already has full gain or silence.
                v.gain = v.held ? juce::jmin (1.0f, v.gain + attackStep)
                                : juce::jmax (0.0f, v.gain - releaseStep);
                const auto s = (float) std::sin (v.phase) * v.gain * v.velocity * out;
                v.phase = std::fmod (v.phase + delta, juce::MathConstants<double>::twoPi);
                // With a mono output the whole signal goes to channel 0 without panning.
                l[i] += s * (r != nullptr ? left * 2.0f : 1.0f);
                if (r != nullptr)
                    r[i] += s * right * 2.0f;
            }
        }
    }

    float stepFor (float seconds) const
    {
        // The step is per sample, so a ramp from 0 to 1 takes seconds × rate samples: 0.5 s at
        // 48000 Hz gives a step of 1/24000. Zero or negative seconds make the envelope jump at
        // once.
        return seconds <= 0.0f ? 1.0f : (float) (1.0 / (seconds * sampleRate));
    }

    juce::AudioProcessorValueTreeState state;
    std::atomic<float>* level = nullptr;
    std::atomic<float>* attack = nullptr;
    std::atomic<float>* release = nullptr;
    std::atomic<float>* octave = nullptr;
    std::atomic<float>* pan = nullptr;
    std::array<Voice, 128> voices{};
    // Used until prepareToPlay sets the host's rate.
    double sampleRate = 44100.0;
    std::atomic<int> restless{ still };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestSynth)
};

} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TestSynth();
}
