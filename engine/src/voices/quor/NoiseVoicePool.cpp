/*
 * Renders filtered-noise percussion voices whose settings come from a per-role table. startVoice
 * seeds each voice's xorshift state from the note and a start counter. It takes level, body and
 * snap decays, three lowpass coefficients and the gains from the track parameters and the role's
 * NoiseRoleShape, then stores the voice in claimVoice(). render passes startVoice and renderVoice
 * to renderMono_. Each sample, the noise is coloured, run through three one-pole filters, blended
 * by the role's body mix, added to the decaying snap and soft-clipped.
 */
#include "quor/NoiseVoicePool.h"

namespace quor
{
namespace
{
using namespace voice;

// One row of role settings; where the cap, snap scale or snap time is 0 the default holds.
struct NoiseRoleShape
{
    std::uint8_t role;
    float decayCapMs; // 0: no cap
    float snapScale;  // 0: snap level = SNAP × level
    float snapBase;   // snap time = base + span (1 − s); base 0: the default time
    float snapSpan;
    float filter3Offset;
    float filter2Divisor; // TONE / divisor for filter 2
    float noiseGain, bodyGain, bodyScale, outputGain;
};

constexpr NoiseRoleShape kDefaultShape{ 0,    0.0f, 0.0f, 0.0f, 0.0f, -18.0f,
                                        2.0f, 2.5f, 1.0f, 1.0f, 0.75f };

// Roles 11..15 have rows here; shapeFor returns kDefaultShape for any other role.
constexpr std::array<NoiseRoleShape, 5> kRoleShapes{ {
    { 11, 58.0f, 1.08f, 0.0008f, 0.0045f, -8.0f, 2.0f, 3.4f, 0.74f, 0.7f, 0.68f },
    { 12, 0.0f, 0.78f, 0.0035f, 0.01f, -14.0f, 2.0f, 2.3f, 0.92f, 1.1f, 0.7f },
    { 13, 0.0f, 0.0f, 0.0f, 0.0f, -28.0f, 3.0f, 2.8f, 1.16f, 0.95f, 0.72f },
    { 14, 36.0f, 1.12f, 0.00055f, 0.0025f, -4.0f, 2.0f, 4.1f, 0.54f, 0.42f, 0.62f },
    { 15, 0.0f, 0.52f, 0.006f, 0.018f, -36.0f, 4.0f, 1.8f, 1.2f, 1.18f, 0.76f },
} };

const NoiseRoleShape& shapeFor (std::uint8_t role)
{
    for (const auto& shape : kRoleShapes)
        if (shape.role == role)
            return shape;
    return kDefaultShape;
}

float noiseFilter (float toneInput, float rate)
{
    // The cutoff argument grows with the square of TONE: 50 gives 500 + 17000 × 0.25 = 4750.
    // Inputs outside 0..100, such as TONE plus a negative offset, are clamped first.
    const float x = std::clamp (toneInput, 0.0f, 100.0f) / 100.0f;
    return lowpassCoefficient (500.0f + 17000.0f * x * x, rate, 0.003f);
}

float amplitudeDecayCapped (const TrackParams& p, float capMs, float rate)
{
    float ms = paramIn (p, param::Decay, 1, 5000);
    if (capMs > 0.0f)
        ms = std::min (ms, capMs);
    // The per-sample factor reaches 1/e after ms milliseconds; at rate 48000 with the 58 ms cap,
    // that is 2784 samples.
    return std::exp (-1.0f / (rate * ms / 1000.0f));
}

// h is the source minus filter 3's lowpass, a highpassed signal. Each listed role blends it with
// the lowpassed outputs; any other role uses filter 1 alone.
float body (const NoiseVoice& v, float h)
{
    switch (v.role)
    {
        case 11:
            return 0.82f * h + 0.18f * v.filter1;
        case 12:
            return 0.58f * h + 0.42f * v.filter1;
        case 13:
            return 0.72f * v.filter2 + 0.28f * h;
        case 14:
            return 0.92f * h - 0.18f * v.filter2;
        case 15:
            return 0.08f * h + 0.82f * v.filter2 + 0.26f * v.filter1;
        default:
            return v.filter1;
    }
}

float source (NoiseVoice& v, float white)
{
    // Pink is a one-pole lowpass of the white noise and brown a leaky sum clamped to ±1; both
    // update every sample whatever the colour.
    v.pink += 0.08f * (white - v.pink);
    v.brown = std::clamp (0.995f * v.brown + 0.018f * white, -1.0f, 1.0f);
    switch (v.colour)
    {
        case 1:
            return 0.45f * white + 1.15f * v.pink;
        case 2:
            return 1.8f * v.brown + 0.22f * v.pink;
        default:
            return white;
    }
}

void renderVoice (NoiseVoice& v, float* mono, unsigned len)
{
    const float driveGain = 1.0f + 5.0f * v.drive;
    for (unsigned i = 0; i < len; ++i)
    {
        v.random = NoiseVoicePool::nextRandom (v.random);
        // The low 24 bits map onto -1..1: 0 gives -1 and 16777215 gives 1.
        const float white = static_cast<float> (v.random & 0xFFFFFFu) / 8388607.5f - 1.0f;
        const float s = source (v, white);
        v.filter1 += v.coef1 * (s - v.filter1);
        v.filter2 += v.coef2 * (s - v.filter2);
        v.filter3 += v.coef3 * (s - v.filter3);
        const float o = body (v, s - v.filter3);
        const float y =
            (o * v.bodyGain * v.level * v.bodyScale + white * v.snap * v.noiseGain) * driveGain;
        // y/(|y| + 1) stays below 1 in magnitude, so each voice adds less than outputGain.
        mono[i] += v.outputGain * y / (std::abs (y) + 1.0f);
        v.level *= v.decay;
        v.snap *= v.snapDecay;
        // The voice ends only after both the body level and the snap have decayed.
        if (v.level < kSilence && v.snap < kSilence)
        {
            v.active = false;
            return;
        }
    }
}
} // namespace

std::uint32_t NoiseVoicePool::nextRandom (std::uint32_t x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // Xorshift would stay at 0 forever from a zero state, so a zero result is replaced.
    return x == 0 ? 0x6D2B79F5u : x;
}

std::uint32_t NoiseVoicePool::seedFor (const NoteEvent& note, std::uint32_t counter)
{
    // The start counter enters the seed, so two identical notes started one after another get
    // different noise.
    const std::uint32_t seed =
        ((note.track + 1u) * 0x85EBCA6Bu) ^ ((note.step + 1u) * 0xC2B2AE35u) ^
        (note.note * 0x27D4EB2Fu + 0xA5239E1Fu) ^ (note.velocity * 0x165667B1u + 0xB4768E6Fu) ^
        (counter * 0x1B873593u) ^ 0x9E3779B9u;
    return nextRandom (seed);
}

void NoiseVoicePool::reset()
{
    VoicePool::reset();
    // Zeroing the counter makes a restart replay the same seed sequence.
    counter_ = 0;
}

void NoiseVoicePool::startVoice (const EngineState& state, const NoteEvent& note, double sampleRate)
{
    if (note.track >= kTrackCount)
        return;
    const auto& track = state.tracks[note.track];
    const auto& p = track.params;
    const float rate = voiceRate (sampleRate);
    const float velocity = velocityAmount (note.velocity);
    const float trackVelocity = paramIn (p, param::Vel, 0, 127);
    const float s = fraction (p, param::Sound2);
    const float tone = paramIn (p, param::Tone, 0, 100);

    NoiseVoice v;
    v.active = true;
    v.track = note.track;
    v.role = track.role;
    // Sound1 chooses the colour: 0 white, 1 pink, 2 brown.
    v.colour = static_cast<std::uint8_t> (std::clamp (p[param::Sound1], 0, 2));
    v.random = seedFor (note, counter_++);
    // Track velocity 127 scales the level by 0.56 and accent by 1.25; the result is capped at
    // 0.75.
    v.level = std::min ((note.accent ? 1.25f : 1.0f) * velocity * velocity *
                            (0.18f + 0.38f * trackVelocity / 127.0f),
                        0.75f);

    const auto& shape = shapeFor (v.role);
    v.decay = amplitudeDecayCapped (p, shape.decayCapMs, rate);
    // With a snap scale, the snap is SNAP times that scale, capped at 1, times the level; without
    // one, it is SNAP times the level.
    v.snap = (shape.snapScale > 0.0f ? std::min (s * shape.snapScale, 1.0f) : s) * v.level;
    // Snap time shortens as SNAP rises: role 11 at SNAP 0.5 takes 0.0008 + 0.0045 × 0.5 = 0.00305
    // s, and the default 0.001 + 0.012 × 0.5 = 0.007 s.
    const float snapSeconds = shape.snapBase > 0.0f ? shape.snapBase + shape.snapSpan * (1.0f - s)
                                                    : 0.001f + 0.012f * (1.0f - s);
    v.snapDecay = decayCoefficient (snapSeconds, rate);
    v.coef1 = noiseFilter (tone, rate);
    v.coef2 = noiseFilter (tone / shape.filter2Divisor, rate);
    v.coef3 = noiseFilter (tone + shape.filter3Offset, rate);
    // Role 13 scales its noise gain with SNAP instead of taking the table value.
    v.noiseGain = v.role == 13 ? 2.8f + 0.8f * s : shape.noiseGain;
    v.bodyGain = shape.bodyGain;
    v.bodyScale = shape.bodyScale;
    // Sound4 0..24 becomes a drive of 0..1, which renderVoice turns into a gain of 1..6.
    v.drive = paramIn (p, param::Sound4, 0, 24) / 24.0f;
    v.outputGain = shape.outputGain;
    claimVoice() = v;
}

void NoiseVoicePool::render (const EngineState& state, std::span<const NoteEvent> notes,
                             float* const* out, unsigned n, double sampleRate)
{
    renderMono_ (
        state, notes, out, n, sampleRate,
        [&] (const NoteEvent& note) { startVoice (state, note, sampleRate); },
        [] (auto& v, float* mono, unsigned len) { renderVoice (v, mono, len); });
}
} // namespace quor
