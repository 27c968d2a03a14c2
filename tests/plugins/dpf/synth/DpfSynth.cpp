// A small instrument built with DPF: each MIDI note plays a sine at its equal-tempered pitch,
// computed from the sample rate the host set the plug-in up with (so a host that never tells
// it the device's rate makes it play out of tune), scaled by its velocity and "Level" and
// shifted by "Octave".
// Because it takes MIDI, DPF's VST3 side lists 2080 hidden MIDI-controller parameters before
// these two. A text state ("label") round-trips through the host's saved state. Nothing is
// allocated while processing.

#include "DistrhoPlugin.hpp"

#include <array>
#include <cmath>

// Parameter indices; kParameterCount must stay last, because it is passed to Plugin as the number
// of parameters, which are indexed 0 and 1.
START_NAMESPACE_DISTRHO

namespace
{

enum ParameterIndex : uint32_t
{
    kLevel,
    kOctave,
    kParameterCount
};

constexpr uint32_t kStateCount = 1;
constexpr double kTwoPi = 6.283185307179586;

struct Voice
{
    // -1 marks a free, silent voice: nextSample returns 0 for it and freeVoice may hand it out.
    int note = -1;
    double phase = 0.0;
    // Phase advance per sample in radians, fixed when the note starts.
    double increment = 0.0;
    double velocity = 0.0;
};

double noteFrequency (int note, int octave)
{
    // Equal temperament around note 69 at 440 Hz, each octave doubling: note 60 with octave 0
    // gives 440 × 2^(−9/12) ≈ 261.6 Hz, and with octave 1 about 523.3 Hz.
    return 440.0 * std::pow (2.0, (note - 69) / 12.0 + octave);
}

} // namespace

class DpfSynth final : public Plugin
{
public:
    // Two parameters, no programs and one state.
    DpfSynth()
        : Plugin (kParameterCount, 0, kStateCount)
    {
    }

protected:
    const char* getLabel() const override { return "KavraDpfSynth"; }
    const char* getMaker() const override { return "Kavra Tests"; }
    const char* getLicense() const override { return "ISC"; }
    uint32_t getVersion() const override { return d_version (1, 0, 0); }
    int64_t getUniqueId() const override { return d_cconst ('K', 'd', 's', 'y'); }

    void initParameter (uint32_t index, Parameter& parameter) override
    {
        // Set before the branches so both parameters get it; Octave then adds the integer hint
        // with |=, which a later plain assignment would wipe out.
        parameter.hints = kParameterIsAutomatable;
        if (index == kLevel)
        {
            parameter.name = "Level";
            parameter.symbol = "level";
            // Default 0.5 within 0..1, the same as the field's initial value, so a fresh instance
            // matches what the host shows.
            parameter.ranges = ParameterRanges (0.5f, 0.0f, 1.0f);
        }
        else if (index == kOctave)
        {
            parameter.hints |= kParameterIsInteger;
            parameter.name = "Octave";
            parameter.symbol = "octave";
            parameter.ranges = ParameterRanges (0.0f, -2.0f, 2.0f);
        }
    }

    // The index is ignored because kStateCount is 1.
    void initState (uint32_t, State& state) override
    {
        state.key = "label";
        state.defaultValue = "";
        state.label = "Label";
    }

    float getParameterValue (uint32_t index) const override
    {
        // Any index but kLevel reads back the octave.
        return index == kLevel ? level : static_cast<float> (octave);
    }

    // Octave values are rounded to the nearest integer, so 1.6 becomes 2; a change affects only
    // notes started afterwards, since startVoice fixes each voice's increment.
    void setParameterValue (uint32_t index, float value) override
    {
        if (index == kLevel)
            level = value;
        else if (index == kOctave)
            octave = static_cast<int> (std::lround (value));
    }

    // Hands the label to the host for saving and takes it back on restore; the key argument is
    // ignored since there is one state.
    String getState (const char*) const override { return label; }
    void setState (const char*, const char* value) override { label = value; }

    // Value-initialises all 16 voices, marking each free, so no note from before the reactivation
    // keeps sounding.
    void activate() override { voices = {}; }

    void run (const float**, float** outputs, uint32_t frames, const MidiEvent* events,
              uint32_t eventCount) override
    {
        // Renders up to each event's frame, applies the event, then goes on, so a note starts on
        // its own sample: an event at frame 10 of 64 leaves frames 0..9 with the voices as they
        // were.
        uint32_t position = 0;
        for (uint32_t i = 0; i < eventCount; ++i)
        {
            // Frames past the block's end are clamped to it, so such an event takes effect after
            // the last rendered frame.
            const uint32_t at = std::min (events[i].frame, frames);
            render (outputs, position, at);
            // If an event comes earlier than one already handled, render does nothing for it (from
            // ≥ to) and position does not move back.
            position = std::max (position, at);
            handle (events[i]);
        }
        render (outputs, position, frames);
    }

private:
    void handle (const MidiEvent& event)
    {
        // Messages shorter than three bytes, such as program changes, are ignored.
        if (event.size < 3)
            return;
        const uint8_t status = event.data[0] & 0xf0;
        const int note = event.data[1];
        // A note-on with velocity 0 is treated as a note-off; velocity 100 gives 100/127 ≈ 0.79.
        if (status == 0x90 && event.data[2] > 0)
            startVoice (note, event.data[2] / 127.0);
        else if (status == 0x80 || status == 0x90)
            stopVoice (note);
    }

    void startVoice (int note, double velocity)
    {
        Voice& voice = freeVoice();
        voice.note = note;
        voice.velocity = velocity;
        voice.phase = 0.0;
        // At 48000 Hz, note 69 gives 2π × 440 / 48000 ≈ 0.0576 radians per sample; the rate is
        // read when the note starts.
        voice.increment = kTwoPi * noteFrequency (note, octave) / getSampleRate();
    }

    Voice& freeVoice()
    {
        for (auto& voice : voices)
            if (voice.note < 0)
                return voice;
        // When all 16 voices are busy the first one is taken over, cutting off whatever it played.
        return voices.front();
    }

    void stopVoice (int note)
    {
        // Frees every voice playing this note, so repeated note-ons of one key all stop together.
        for (auto& voice : voices)
            if (voice.note == note)
                voice.note = -1;
    }

    void render (float** outputs, uint32_t from, uint32_t to)
    {
        for (uint32_t frame = from; frame < to; ++frame)
        {
            double sum = 0.0;
            for (auto& voice : voices)
                sum += nextSample (voice);
            // Both channels get the same mono mix, with level applied once to the sum.
            outputs[0][frame] = outputs[1][frame] = static_cast<float> (sum * level);
        }
    }

    static double nextSample (Voice& voice)
    {
        if (voice.note < 0)
            return 0.0;
        const double sample = std::sin (voice.phase) * voice.velocity;
        // fmod keeps the phase within 0..2π so its precision does not drain away over a long note.
        voice.phase = std::fmod (voice.phase + voice.increment, kTwoPi);
        return sample;
    }

    std::array<Voice, 16> voices{};
    float level = 0.5f;
    int octave = 0;
    String label;

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DpfSynth)
};

Plugin* createPlugin()
{
    return new DpfSynth();
}

END_NAMESPACE_DISTRHO
