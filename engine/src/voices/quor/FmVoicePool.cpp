/*
 * Builds and renders two-operator FM voices; the track role selects a bass, bell-pluck or plain
 * sound. startVoice derives increments, amplitude and decay from the note and track. The role's
 * apply function then sets feedback, index, attack index, sub mix and drive, and the voice is
 * stored in claimVoice(). render hands startVoice and a renderVoice lambda to renderMono_.
 * renderVoice picks a compiled variant of the sample loop by role, so the per-sample code has no
 * role branches.
 */
#include "quor/FmVoicePool.h"

namespace quor
{
namespace
{
using namespace voice;

enum FmRole : std::uint8_t
{
    FmBass = 5,
    BellPluck = 7,
};

void applyBellPluck (FmVoice& v, const TrackParams& p, float rate)
{
    const float tone = paramIn (p, param::Tone, 0, 100), index = paramIn (p, param::Sound2, 0, 100);
    const float y = fraction (p, param::Spread);
    // The double clamp keeps feedback in 0.03..0.3: TONE 50 gives 50/220 + 0.04 = 0.267, and times
    // 0.62 that is 0.166.
    v.feedback = std::clamp (std::clamp (tone / 220.0f + 0.04f, 0.04f, 0.46f) * 0.62f, 0.03f, 0.3f);
    v.index = std::max ((index / 22.0f + 1.8f) * 0.64f, 1.25f);
    v.extraIndex = y * 0.26f + tone / 180.0f + 0.78f;
    v.extraDecay = decayCoefficient (0.018f + 0.026f * y, rate);
    v.drive = tone / 420.0f + 1.03f;
}

void applyFmBass (FmVoice& v, const TrackParams& p, float rate)
{
    const float tone = paramIn (p, param::Tone, 0, 100), index = paramIn (p, param::Sound2, 0, 100);
    const float y = fraction (p, param::Spread);
    // TONE 100 gives 0.745, clamped to 0.74; times 0.7 that is 0.518, clamped to 0.48.
    v.feedback = std::clamp (std::clamp (tone / 160.0f + 0.12f, 0.12f, 0.74f) * 0.7f, 0.08f, 0.48f);
    v.index = std::max ((index / 18.0f + 1.0f) * 0.46f, 0.7f);
    v.extraIndex = y * 0.42f + tone / 125.0f + 0.9f;
    v.extraDecay = decayCoefficient (0.026f + 0.035f * y, rate);
    v.subMix = 0.34f + 0.1f * y;
    v.drive = tone / 300.0f + 1.08f;
}

void applyPlainFm (FmVoice& v, const TrackParams& p)
{
    // Plain FM maps Sound4 0..24 to feedback 0..1 and Sound2 0..100 to an index of 0..4; its extra
    // index stays 0.
    v.feedback = paramIn (p, param::Sound4, 0, 24) / 24.0f;
    v.index = paramIn (p, param::Sound2, 0, 100) / 25.0f;
}

template <bool Shaped, bool WithSub>
void renderVoice (FmVoice& v, float* mono, unsigned len)
{
    const float drive = std::max (v.drive, 1.0f);
    for (unsigned i = 0; i < len; ++i)
    {
        // Feedback adds the previous modulator sample, scaled, to the modulator's phase.
        const float m = std::sin (v.modulatorPhase + v.previousModulator * v.feedback);
        v.previousModulator = m;
        // extraIndex decays every sample, so the modulation depth falls from index + extraIndex
        // toward index after the attack.
        float c = std::sin (v.carrierPhase + m * (v.index + v.extraIndex));
        if constexpr (Shaped)
        {
            c *= drive;
            // c/(1 + 0.55|c|) saturates smoothly and stays below 1/0.55 in magnitude.
            c = c / (1.0f + 0.55f * std::abs (c));
        }
        if constexpr (WithSub)
            c = c * (1.0f - v.subMix) + v.subMix * std::sin (v.subPhase);
        mono[i] += c * v.amplitude;
        v.carrierPhase = wrapPhase (v.carrierPhase + v.carrierIncrement);
        v.modulatorPhase = wrapPhase (v.modulatorPhase + v.modulatorIncrement);
        v.subPhase = wrapPhase (v.subPhase + v.subIncrement);
        v.amplitude *= v.decay;
        v.extraIndex *= v.extraDecay;
        // A voice below kSilence is marked inactive and writes nothing for the rest of the block.
        if (v.amplitude < kSilence)
        {
            v.active = false;
            return;
        }
    }
}

void renderVoice (FmVoice& v, float* mono, unsigned len)
{
    if (v.role == FmBass)
        renderVoice<true, true> (v, mono, len);
    else if (v.role == BellPluck)
        renderVoice<true, false> (v, mono, len);
    else
        renderVoice<false, false> (v, mono, len);
}
} // namespace

void FmVoicePool::startVoice (const EngineState& state, const NoteEvent& note, double sampleRate)
{
    if (note.track >= kTrackCount)
        return;
    const auto& track = state.tracks[note.track];
    const auto& p = track.params;
    const float rate = voiceRate (sampleRate);
    const float velocity = velocityAmount (note.velocity);

    FmVoice v;
    v.active = true;
    v.track = note.track;
    v.role = track.role;
    // Bell pluck fixes the modulator at seven times the carrier; other roles take Sound1 0..3 as
    // ratio 1..4.
    const float ratio = v.role == BellPluck ? 7.0f : paramIn (p, param::Sound1, 0, 3) + 1.0f;
    // FM bass plays an octave below the note. Its sub runs at half the carrier increment, an
    // octave lower still.
    const float frequency = noteFrequency (note.note) * (v.role == FmBass ? 0.5f : 1.0f);
    v.carrierIncrement = kTwoPi * frequency / rate;
    v.modulatorIncrement = ratio * v.carrierIncrement;
    v.subIncrement = 0.5f * v.carrierIncrement;
    // Amplitude grows with the square of velocityAmount, 0.36 with accent against 0.24, and is
    // capped at 0.65.
    v.amplitude = std::min ((note.accent ? 0.36f : 0.24f) * velocity * velocity, 0.65f);
    v.decay = amplitudeDecay (p, rate);
    if (v.role == FmBass)
        applyFmBass (v, p, rate);
    else if (v.role == BellPluck)
        applyBellPluck (v, p, rate);
    else
        applyPlainFm (v, p);
    claimVoice() = v;
}

void FmVoicePool::render (const EngineState& state, std::span<const NoteEvent> notes,
                          float* const* out, unsigned n, double sampleRate)
{
    renderMono_ (
        state, notes, out, n, sampleRate,
        [&] (const NoteEvent& note) { startVoice (state, note, sampleRate); },
        [] (auto& v, float* mono, unsigned len) { renderVoice (v, mono, len); });
}
} // namespace quor
