/*
 * Renders a stereo oscillator pool whose voices are kicks, bass, chord stabs, pads or a plain
 * oscillator, chosen by track role. startVoice fills a voice's shared base: its Sound1 wave,
 * equal-power pan, level, decay, and one lowpass coefficient copied into coef1 and coef2.
 * applyRole then overwrites what each role design needs, and the voice goes into claimVoice().
 * render checks canRender and hands startVoice and renderVoice to renderVoices_; renderVoice
 * dispatches by role to a generic, bass, chord or pad loop. Every loop ends its sample with
 * decayLevel and returns once the voice is silent.
 */
#include "quor/Osc1VoicePool.h"

namespace quor
{
namespace
{
using namespace voice;

enum OscRole : std::uint8_t
{
    TechnoKick = 1,
    DeepKick = 2,
    TechnoBass = 4,
    DubChord = 6,
    Atmosphere = 8,
    Drone = 9,
};

enum Wave : std::uint8_t
{
    Sin = 0,
    Tri = 1,
    Saw = 2,
    Sqr = 3,
};

// Filter 2 of the role designs: the lowpass for TONE moved by `offset`, clamped to 0..100.
float secondFilter (const TrackParams& p, float offset, float rate)
{
    // TONE 50 with offset 14 gives x = 0.64 and a cutoff argument of 120 + 11000 × 0.4096 ≈ 4626.
    const float x = std::clamp (paramIn (p, param::Tone, 0, 100) + offset, 0.0f, 100.0f) / 100.0f;
    return lowpassCoefficient (120.0f + 11000.0f * x * x, rate, 0.001f);
}

void setClick (Osc1Voice& v, float amount, float seconds, float rate)
{
    // The click is scaled by the voice's level, so it must be set after the level.
    v.click = amount * v.level;
    v.clickDecay = decayCoefficient (seconds, rate);
}

void setPitchEnvelope (Osc1Voice& v, float amount, float seconds, float rate)
{
    v.pitchEnv = amount;
    v.pitchEnvDecay = decayCoefficient (seconds, rate);
}

void setSecondOscillator (Osc1Voice& v, float phase, float ratio)
{
    v.phase2 = phase;
    v.increment2 = v.increment * ratio;
}

void setLfo (Osc1Voice& v, float phase, float hertz, float rate)
{
    v.lfo = phase;
    v.lfoIncrement = kTwoPi * hertz / rate;
}

void applyKickRole (Osc1Voice& v, const TrackParams& p, float rate)
{
    const float r = fraction (p, param::Tone), z = fraction (p, param::Gate);
    v.wave = Sin;
    // Kicks force a sine whatever Sound1 says. renderGeneric advances the phase by (1 + pitchEnv)
    // × increment, so a TechnoKick starts at 3.5 to 5.3 times the note frequency and falls back to
    // it; GATE lengthens the sweep.
    if (v.role == TechnoKick)
    {
        setPitchEnvelope (v, 2.5f + 1.8f * r, 0.014f + 0.022f * z, rate);
        setClick (v, 0.24f + 0.4f * r, 0.001f + 0.0022f * z, rate);
        // Drive reaches only the kick's soft clip in renderGeneric.
        v.drive = 1.18f + 0.22f * r;
    }
    else
    {
        setPitchEnvelope (v, 1.5f + 1.3f * r, 0.026f + 0.036f * z, rate);
        setClick (v, 0.06f + 0.18f * r, 0.0024f + 0.0048f * z, rate);
        v.drive = 1.08f + 0.14f * r;
    }
}

void applyBassRole (Osc1Voice& v, const TrackParams& p, float rate)
{
    const float r = fraction (p, param::Tone), y = fraction (p, param::Spread),
                z = fraction (p, param::Gate);
    v.wave = Sin;
    v.width = 0.08f + 0.11f * r + 0.05f * y;
    // trunc(16 × GATE) + 14 places filter 2 14..30 TONE points above filter 1, the bright end of
    // the filter envelope.
    v.coef2 = secondFilter (p, std::trunc (16.0f * z) + 14.0f, rate);
    // env 0.9 starts the cutoff 90% of the way from coef1 to coef2, and envDecay brings it back
    // toward coef1.
    v.env = 0.9f;
    v.envDecay = decayCoefficient (0.045f + 0.07f * z, rate);
    v.drive = 1.16f + 0.34f * r + 0.08f * y;
}

void applyChordRole (Osc1Voice& v, const TrackParams& p, float rate)
{
    const float r = fraction (p, param::Tone), y = fraction (p, param::Spread),
                z = fraction (p, param::Gate);
    v.wave = Tri;
    setClick (v, 0.018f + 0.03f * r, 0.004f + 0.006f * z, rate);
    v.width = 0.22f + 0.42f * y;
    // Detune is centred on TONE 0.5: TONE 0 gives -0.014 and TONE 1 gives +0.014.
    v.detune = (r - 0.5f) * 0.028f;
    v.coef2 = secondFilter (p, std::trunc (24.0f * z) + 28.0f, rate);
    v.env = 1.0f;
    v.envDecay = decayCoefficient (0.035f + 0.055f * z, rate);
    // The second oscillator, slightly sharp and phase-shifted, drives the chord's right channel.
    setSecondOscillator (v, 0.025f + 0.18f * y, 1.0008f + 0.0022f * y);
    v.drive = 1.12f + 0.28f * r + 0.14f * y;
}

void applyPadRole (Osc1Voice& v, const TrackParams& p, float rate)
{
    const float r = fraction (p, param::Tone), y = fraction (p, param::Spread);
    // For the same TONE and SPREAD, Atmosphere's width, detune, LFO rate and partial levels all
    // run higher than the drone's.
    if (v.role == Atmosphere)
    {
        v.wave = Tri;
        v.width = 0.22f + 0.48f * y;
        v.detune = (r - 0.5f) * 0.038f;
        v.coef2 = secondFilter (p, std::trunc (24.0f * y) + 10.0f, rate);
        setSecondOscillator (v, 0.18f + 0.42f * y, 1.0018f + 0.0032f * y);
        setLfo (v, 0.35f + 1.7f * r, 0.18f + 0.32f * y, rate);
        v.triAmount = 0.04f + 0.07f * y;
        v.sawAmount = 0.028f + 0.025f * r + 0.04f * y;
    }
    else
    {
        v.wave = Sin;
        v.width = 0.14f + 0.34f * y;
        v.detune = (r - 0.5f) * 0.018f;
        v.coef2 = secondFilter (p, std::trunc (14.0f * y) + 6.0f, rate);
        setSecondOscillator (v, 0.08f + 0.22f * y, 1.0006f + 0.0014f * y);
        setLfo (v, 0.12f + 0.9f * r, 0.08f + 0.18f * y, rate);
        v.triAmount = 0.01f + 0.02f * y;
        v.sawAmount = 0.004f + 0.006f * r + 0.01f * y;
    }
}

void applyRole (Osc1Voice& v, const TrackParams& p, float rate)
{
    switch (v.role)
    {
        case TechnoKick:
        case DeepKick:
            applyKickRole (v, p, rate);
            break;
        case TechnoBass:
            applyBassRole (v, p, rate);
            break;
        case DubChord:
            applyChordRole (v, p, rate);
            break;
        case Atmosphere:
        case Drone:
            applyPadRole (v, p, rate);
            break;
        // Other roles keep the base settings from startVoice.
        default:
            break;
    }
}

float softClip (float x, float drive)
{
    const float driven = x * drive;
    // driven/(1 + 0.65|driven|) stays below 1/0.65 in magnitude.
    return driven / (1.0f + 0.65f * std::abs (driven));
}

float waveSample (std::uint8_t wave, float phase)
{
    // tri and saw take the phase as a 0..1 fraction of the cycle, and the square is +1 for the
    // first half. Sin and any other value fall through to the sine.
    switch (wave)
    {
        case Tri:
            return tri (phase / kTwoPi);
        case Saw:
            return saw (phase / kTwoPi);
        case Sqr:
            return phase < kPi ? 1.0f : -1.0f;
        default:
            return std::sin (phase);
    }
}

// The decay step every design ends a sample with; false once the voice has gone silent.
bool decayLevel (Osc1Voice& v)
{
    v.level *= v.decay;
    if (v.level >= kSilence)
        return true;
    v.active = false;
    return false;
}

void renderGeneric (Osc1Voice& v, float* left, float* right, unsigned len)
{
    // Only kicks are soft-clipped; other generic voices pass through just the clamp and the coef1
    // lowpass.
    const bool kick = v.role == TechnoKick || v.role == DeepKick;
    const float drive = std::max (v.drive, 1.0f);
    for (unsigned i = 0; i < len; ++i)
    {
        // The click was already scaled by level in setClick; the clamp keeps the sum in -1..1
        // before clipping.
        float s = std::clamp (waveSample (v.wave, v.phase) * v.level + v.click, -1.0f, 1.0f);
        if (kick)
            s = softClip (s, drive);
        v.left += (s - v.left) * v.coef1;
        // The generic loop is mono: one filtered signal goes to both channels through the pan
        // gains.
        left[i] += v.left * v.panLeft;
        right[i] += v.left * v.panRight;
        v.phase = wrapPhase (v.phase + (1.0f + v.pitchEnv) * v.increment);
        v.pitchEnv *= v.pitchEnvDecay;
        v.click *= v.clickDecay;
        if (!decayLevel (v))
            return;
    }
}

float envelopeCutoff (const Osc1Voice& v, float amount)
{
    // amount 1 gives coef2's cutoff and 0 gives coef1's; the clamp keeps the one-pole coefficient
    // in 0.001..1.
    return std::clamp (v.coef1 + amount * (v.coef2 - v.coef1), 0.001f, 1.0f);
}

void renderBass (Osc1Voice& v, float* left, float* right, unsigned len)
{
    // Width, clamped to 0.04..0.22, sets how much triangle and double-rate saw join the sine: m =
    // 0.1 gives 0.078 triangle, 0.9 sine and 0.016 saw.
    const float m = std::clamp (v.width, 0.04f, 0.22f);
    const float drive = std::max (v.drive, 1.0f);
    for (unsigned i = 0; i < len; ++i)
    {
        const float x = v.phase / kTwoPi;
        const float o = v.level * (0.78f * m * tri (x) + (1.0f - m) * std::sin (v.phase) +
                                   0.16f * m * saw (2.0f * x));
        const float s = softClip (std::clamp (o, -1.0f, 1.0f), drive);
        v.left += (s - v.left) * envelopeCutoff (v, v.env);
        left[i] += v.left * v.panLeft;
        right[i] += v.left * v.panRight;
        v.phase = wrapPhase (v.phase + v.increment);
        v.env *= v.envDecay;
        if (!decayLevel (v))
            return;
    }
}

void renderChord (Osc1Voice& v, float* left, float* right, unsigned len)
{
    const float m = std::clamp (v.width, 0.15f, 0.5f);
    // The three weights sum to 1 before their own clamps: width 0.3 gives fifth 0.204, third 0.096
    // raised to 0.12, and root 0.676.
    const float fifth = std::clamp (0.28f * m + 0.12f, 0.12f, 0.26f);
    const float third = std::clamp (m - fifth, 0.12f, 0.34f);
    const float root = std::clamp (1.0f - third - fifth, 0.44f, 0.76f);
    const float drive = std::max (v.drive, 1.0f);
    auto stab = [&] (float phase, float detuneThird, float detuneFifth, float amp)
    {
        const float x = phase / kTwoPi;
        // The third and fifth are saws at fixed ratios above the root triangle, each shifted by
        // its own detune; the click is added before the clamp and clip.
        const float o =
            v.click + amp * (third * saw (x * (detuneThird + 1.1892071f)) + root * tri (x) +
                             fifth * saw (x * (detuneFifth + 1.4983071f)));
        return softClip (std::clamp (o, -1.0f, 1.0f), drive);
    };
    for (unsigned i = 0; i < len; ++i)
    {
        // Amplitude falls from the full level to 0.74 of it as env decays.
        const float amp = v.level * (0.74f + 0.26f * v.env);
        const float c = envelopeCutoff (v, v.env);
        v.left += (stab (v.phase, v.detune, 0.5f * v.detune, amp) - v.left) * c;
        // The right channel runs on the second oscillator with smaller detunes, so the two
        // channels differ.
        v.right += (stab (v.phase2, 0.82f * v.detune, 0.41f * v.detune, amp) - v.right) * c;
        left[i] += v.left * v.panLeft;
        right[i] += v.right * v.panRight;
        v.phase = wrapPhase (v.phase + v.increment);
        v.phase2 = wrapPhase (v.phase2 + v.increment2);
        v.click *= v.clickDecay;
        v.env *= v.envDecay;
        if (!decayLevel (v))
            return;
    }
}

// The pads' oscillator mix for one channel, before the partials.
inline float atmosphereMix (const Osc1Voice& v, float phase, float detune, float lfo)
{
    const float w = std::clamp (v.width + 0.055f * lfo, 0.18f, 0.64f);
    // Width 0.46 with LFO 0 gives k = 0.195, j = 0.265 and main 0.54, which sum to 1.
    const float k = std::clamp (0.25f * w + 0.08f, 0.08f, 0.24f);
    const float j = std::clamp (w - k, 0.1f, 0.4f);
    const float main = std::clamp (1.0f - j - k, 0.42f, 0.82f);
    const float x = phase / kTwoPi;
    return j * std::sin (phase * (detune + 2.0f + 0.018f * lfo)) + main * tri (x) +
           k * tri (x * (detune + 3.0f + 0.012f * lfo));
}

inline float droneMix (const Osc1Voice& v, float phase, float detune, float lfo)
{
    // The LFO widens or narrows the triangle partial near twice the frequency, and the sine takes
    // the rest.
    const float w = std::clamp (v.width + 0.025f * lfo, 0.1f, 0.46f);
    return w * tri (phase / kTwoPi * (detune + 2.0f + 0.006f * lfo)) +
           (1.0f - w) * std::sin (phase);
}

// Atmosphere (true) or drone (false): the partial ratios and the right channel's detune.
template <bool Atmosphere>
struct PadShape
{
    // Left and right partial ratios sit slightly apart, so each channel's overtones differ.
    static constexpr float detuneRight = Atmosphere ? 0.72f : 0.68f;
    static constexpr float sawLeft = Atmosphere ? 5.01f : 3.01f;
    static constexpr float sawRight = Atmosphere ? 5.06f : 3.03f;
    static constexpr float triLeft = Atmosphere ? 4.02f : 2.51f;
    static constexpr float triRight = Atmosphere ? 4.09f : 2.55f;

    static float mix (const Osc1Voice& v, float phase, float detune, float lfo)
    {
        if constexpr (Atmosphere)
            return atmosphereMix (v, phase, detune, lfo);
        else
            return droneMix (v, phase, detune, lfo);
    }
};

template <bool Atmosphere>
void renderPad (Osc1Voice& v, float* left, float* right, unsigned len)
{
    using Shape = PadShape<Atmosphere>;
    const float detuneRight = Shape::detuneRight * v.detune;
    for (unsigned i = 0; i < len; ++i)
    {
        // Two LFO readings 1.7 radians apart move the left and right mixes. t, a triangle of a
        // scaled LFO phase, cross-fades the saw partial between channels.
        const float s1 = std::sin (v.lfo), s2 = std::sin (v.lfo + 1.7f);
        const float t = tri ((0.37f * v.lfo + 0.4f) / kTwoPi);
        const float x1 = v.phase / kTwoPi, x2 = v.phase2 / kTwoPi;
        const float mixLeft = Shape::mix (v, v.phase, v.detune, s1);
        const float mixRight = Shape::mix (v, v.phase2, detuneRight, s2);
        const float yl = (mixLeft + (0.55f + 0.45f * t) * v.sawAmount * saw (Shape::sawLeft * x1) +
                          t * v.triAmount * tri (Shape::triLeft * x1)) *
                         v.level;
        const float yr =
            (mixRight + (0.55f - 0.35f * t) * v.sawAmount * saw (Shape::sawRight * x2) +
             s2 * v.triAmount * tri (Shape::triRight * x2)) *
            v.level;
        // The LFO sweeps the shared cutoff from coef1 at s1 = -1 to coef2 at s1 = 1.
        const float c = envelopeCutoff (v, 0.5f * s1 + 0.5f);
        // Each channel is clamped to -1..1 before its own one-pole filter.
        v.left += (std::clamp (yl, -1.0f, 1.0f) - v.left) * c;
        v.right += (std::clamp (yr, -1.0f, 1.0f) - v.right) * c;
        left[i] += v.left * v.panLeft;
        right[i] += v.right * v.panRight;
        v.phase = wrapPhase (v.phase + v.increment);
        v.phase2 = wrapPhase (v.phase2 + v.increment2);
        v.lfo = wrapPhase (v.lfo + v.lfoIncrement);
        if (!decayLevel (v))
            return;
    }
}

void renderVoice (Osc1Voice& v, float* left, float* right, unsigned len)
{
    switch (v.role)
    {
        case TechnoBass:
            renderBass (v, left, right, len);
            break;
        case DubChord:
            renderChord (v, left, right, len);
            break;
        case Atmosphere:
            renderPad<true> (v, left, right, len);
            break;
        case Drone:
            renderPad<false> (v, left, right, len);
            break;
        default:
            // TechnoKick, DeepKick and any role without its own loop use renderGeneric.
            renderGeneric (v, left, right, len);
            break;
    }
}
} // namespace

void Osc1VoicePool::startVoice (const EngineState& state, const NoteEvent& note, double sampleRate)
{
    if (note.track >= kTrackCount)
        return;
    const auto& track = state.tracks[note.track];
    const auto& p = track.params;
    const float rate = voiceRate (sampleRate);
    const float velocity = velocityAmount (note.velocity);
    const float r = fraction (p, param::Tone);

    Osc1Voice v;
    v.active = true;
    v.track = note.track;
    v.role = track.role;
    // Sound1 0..3 picks sine, triangle, saw or square; the kick, bass, chord and pad roles replace
    // it.
    v.wave = static_cast<std::uint8_t> (std::clamp (p[param::Sound1], 0, 3));
    v.increment = kTwoPi * noteFrequency (note.note) / rate;
    // Level rises with the square of velocityAmount, 0.42 with accent against 0.28, and is capped
    // at 0.75.
    v.level = std::min ((note.accent ? 0.42f : 0.28f) * velocity * velocity, 0.75f);
    v.decay = amplitudeDecay (p, rate);
    // Sound2 -100..100 maps theta onto 0..π/2. A value of 0 gives π/4 and equal gains of about
    // 0.707; -100 sends everything to the left channel.
    const float theta = (paramIn (p, param::Sound2, -100, 100) + 100.0f) / 200.0f * kPi / 2.0f;
    v.panLeft = std::cos (theta);
    v.panRight = std::sin (theta);
    // Copying the base coefficient into coef2 leaves envelopeCutoff at a fixed cutoff for roles
    // that set no filter 2 of their own.
    v.coef1 = v.coef2 = lowpassCoefficient (120.0f + 11000.0f * r * r, rate, 0.001f);
    applyRole (v, p, rate);
    claimVoice() = v;
}

void Osc1VoicePool::render (const EngineState& state, std::span<const NoteEvent> notes,
                            float* const* out, unsigned n, double sampleRate)
{
    if (!canRender (out, n, sampleRate))
        return;
    renderVoices_<true> (
        notes, out, n, masterGain (state),
        [&] (const NoteEvent& note) { startVoice (state, note, sampleRate); },
        [] (auto& v, float* left, float* right, unsigned len)
        { renderVoice (v, left, right, len); });
}
} // namespace quor
