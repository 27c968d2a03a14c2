/*
 * Starts and renders SAMPLE voices. startVoice turns a note and its track's parameters into a
 * voice that reads a stretch of the slot's frames. renderVoice steps each voice's fractional read
 * position, interpolating and lowpass-filtering both channels, and render feeds both into the
 * shared block walk. Reading happens only inside a ReadScope of the sample pool, and voices whose
 * slot generation has moved are reset first. A voice stops when its position reaches end or its
 * amplitude falls below kSilence.
 */
#include "quor/SampleVoicePool.h"

namespace quor
{
namespace
{
using namespace voice;

// The frame at `position`, interpolated towards the next one (the last frame is used as is).
float interpolate (const std::vector<float>& frames, std::size_t index, float fraction)
{
    // Callers keep index below the list size. At the final frame there is no neighbour, so the
    // fraction is ignored.
    const float a = frames[index];
    if (index + 1 >= frames.size())
        return a;
    return a + (frames[index + 1] - a) * fraction;
}

void renderVoice (SampleVoice& v, float* left, float* right, unsigned len)
{
    const SampleData& sample = *v.sample;
    for (unsigned i = 0; i < len; ++i)
    {
        // end is at most the shortest of frames and both channel lists, so this check keeps index
        // valid for both channels.
        if (v.position >= static_cast<double> (v.end))
        {
            v.active = false;
            return;
        }
        const auto index = static_cast<std::size_t> (v.position);
        const auto fraction = static_cast<float> (v.position - static_cast<double> (index));
        const float l = interpolate (sample.left, index, fraction) * v.amplitude;
        const float r = interpolate (sample.right, index, fraction) * v.amplitude;
        // One-pole lowpass per channel: with coef 1 the state equals the input, and smaller values
        // smooth it.
        v.left += (l - v.left) * v.coef;
        v.right += (r - v.right) * v.coef;
        left[i] += v.left;
        right[i] += v.right;
        v.position += v.rate;
        // Exponential fade: with DECAY 1000 ms at 48 kHz the amplitude falls by 1/e every 48000
        // samples.
        v.amplitude *= v.decay;
        if (v.amplitude < kSilence)
        {
            v.active = false;
            return;
        }
    }
}
} // namespace

void SampleVoicePool::startVoice (const EngineState& state, const NoteEvent& note,
                                  double sampleRate, const SamplePool& pool)
{
    if (note.track >= kTrackCount)
        return;
    const std::uint8_t slot = state.sampleSlot[note.track];
    const SampleData* sample = pool.sample (slot);
    if (sample == nullptr || sample->frames == 0)
        return;
    const auto& p = state.tracks[note.track].params;
    const float rate = voiceRate (sampleRate);
    const float velocity = velocityAmount (note.velocity);
    const float r = fraction (p, param::Tone);
    // Every index below stays inside the sample, whatever its lists hold.
    const std::uint64_t frames =
        std::min<std::uint64_t> ({ sample->frames, sample->left.size(), sample->right.size() });
    // Zero when either channel list is empty, whatever frames claims; the start and length
    // arithmetic below needs frames >= 1.
    if (frames == 0)
        return;

    // START is a percent of the frames, capped at the last frame: 1000 frames with START 100 gives
    // min(1000, 999) = 999.
    const std::uint64_t start = std::min<std::uint64_t> (
        frames * static_cast<std::uint64_t> (std::clamp (p[param::Sound1], 0, 100)) / 100,
        frames - 1);
    // LENGTH is a percent of what remains after start, at least one frame: 1000 frames, start 250
    // and LENGTH 50 give 50 * 750 / 100 = 375.
    const std::uint64_t length = std::max<std::uint64_t> (
        1, static_cast<std::uint64_t> (std::clamp (p[param::Sound2], 1, 100)) * (frames - start) /
               100);

    SampleVoice v;
    v.active = true;
    v.track = note.track;
    v.slot = slot;
    v.generation = pool.generation (slot);
    v.sample = sample;
    v.position = static_cast<double> (start);
    v.end = static_cast<std::uint32_t> (std::min (start + length, frames));
    // Source frames per output sample: a 44100 Hz sample at 48000 Hz output gives 0.91875, and
    // PITCH +12 doubles that.
    v.rate = std::exp2 (paramIn (p, param::Sound4, -24, 24) / 12.0) * sample->sampleRate / rate;
    // Velocity is squared, so half velocity gives a quarter: an accented full-velocity note starts
    // at 0.72.
    v.amplitude = std::min ((note.accent ? 0.72f : 0.48f) * velocity * velocity, 0.85f);
    v.decay = amplitudeDecay (p, rate);
    // TONE 0 gives a 120 Hz cutoff and TONE 100 gives 12120 Hz.
    v.coef = lowpassCoefficient (120.0f + 12000.0f * r * r, rate, 0.001f);
    claimVoice() = v;
}

void SampleVoicePool::resetVoicesOfChangedSlots (const SamplePool& pool)
{
    // A reset voice is inactive with a null sample, so renderVoice never dereferences the old
    // pointer.
    for (auto& v : voices_)
        if (v.active && pool.generation (v.slot) != v.generation)
            v = SampleVoice{};
}

void SampleVoicePool::render (const EngineState& state, std::span<const NoteEvent> notes,
                              float* const* out, unsigned n, double sampleRate,
                              const SamplePool& pool)
{
    if (!canRender (out, n, sampleRate))
        return;
    if (notes.empty() && activeVoiceCount() == 0)
        return; // nothing to read: leave the pool free for the message thread
    const SamplePool::ReadScope scope (pool);
    if (!scope)
        return;
    // Must run before renderVoices_, since renderVoice reads through each active voice's sample
    // pointer.
    resetVoicesOfChangedSlots (pool);
    renderVoices_<true> (
        notes, out, n, masterGain (state),
        [&] (const NoteEvent& note) { startVoice (state, note, sampleRate, pool); },
        [] (auto& v, float* left, float* right, unsigned len)
        { renderVoice (v, left, right, len); });
}
} // namespace quor
