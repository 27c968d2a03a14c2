#pragma once

// What the four built-in voice pools share: the fixed voice array with its steal counter, the
// small signal functions their voices are written in, and the block walk that starts each note at
// its sample offset and renders the voices in between.
//
// A pool never allocates: its voices live in a fixed array, and a block is rendered in chunks of
// at most kChunk samples into scratch buffers on the stack. Within a chunk every active voice adds
// its samples in voice order, so the per-sample sums are the same as rendering sample by sample,
// and the output does not depend on how the host cuts the stream into blocks.
// Audio thread, except where a function says otherwise.

#include "quor/EngineOutput.h"
#include "quor/EngineState.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>

namespace quor
{
namespace voice
{
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;
constexpr float kSilence = 0.0001f;      // a voice whose amplitude falls below this ends
constexpr float kMonoGain = 0.70710677f; // FM-2OP and NOISE sum to mono at -3 dB
constexpr unsigned kChunk = 64;          // samples rendered per voice pass
constexpr std::uint8_t kHighestNote = 127;

// The rate voices are computed at: 48 kHz when the host gives none; never below 1 Hz, so that no
// increment or coefficient can become infinite.
inline float voiceRate (double sampleRate)
{
    if (!(sampleRate > 0.0))
        return 48000.0f;
    return std::max (static_cast<float> (sampleRate), 1.0f);
}

// One-pole lowpass coefficient for a cutoff in Hz, floored at `lowest`.
inline float lowpassCoefficient (float cutoff, float rate, float lowest)
{
    return std::clamp (1.0f - std::exp (-kTwoPi * cutoff / rate), lowest, 1.0f);
}

// Per-sample factor that decays by 1/e in `seconds`.
inline float decayCoefficient (float seconds, float rate)
{
    return std::exp (-1.0f / (rate * std::max (seconds, 0.0001f)));
}

// The amplitude decay of the DECAY parameter (milliseconds, 1..5000).
inline float amplitudeDecay (const TrackParams& p, float rate)
{
    const auto ms = static_cast<float> (std::clamp (p[param::Decay], 1, 5000));
    return std::exp (-1.0f / (rate * ms / 1000.0f));
}

// Triangle and saw on a phase fraction; both run -1..1 with a period of 1.
inline float tri (float x)
{
    return 4.0f * std::abs (x - std::trunc (x + 0.75f) + 0.25f) - 1.0f;
}

inline float saw (float x)
{
    return 2.0f * (x - std::trunc (x + 0.5f));
}

inline float noteFrequency (std::uint8_t note)
{
    const auto clamped = std::min (note, kHighestNote);
    return 440.0f * std::exp2 ((static_cast<float> (clamped) - 69.0f) / 12.0f);
}

inline float velocityAmount (std::uint8_t velocity)
{
    return static_cast<float> (std::min<std::uint8_t> (velocity, 127)) / 127.0f;
}

// A track parameter clamped to lo..hi, as a float.
inline float paramIn (const TrackParams& p, ParamId id, int lo, int hi)
{
    return static_cast<float> (std::clamp (p[id], lo, hi));
}

// A 0..100 track parameter as a fraction: R = TONE, Y = SPREAD, Z = GATE.
inline float fraction (const TrackParams& p, ParamId id)
{
    return paramIn (p, id, 0, 100) / 100.0f;
}

inline float wrapPhase (float phase)
{
    if (phase < kTwoPi)
        return phase;
    phase -= kTwoPi;
    if (phase >= kTwoPi) // only for increments above one turn per sample
        phase -= kTwoPi * std::floor (phase / kTwoPi);
    return phase;
}

inline float masterGain (const EngineState& state)
{
    return static_cast<float> (std::clamp (state.master, 0, 100)) / 100.0f;
}

// True when a pool may render into `out` at all.
inline bool canRender (float* const* out, unsigned n, double sampleRate)
{
    return out != nullptr && out[0] != nullptr && out[1] != nullptr && n > 0 && sampleRate > 0.0;
}

// Adds a pool's chunk to the outputs: scaled, clamped to -1..1, the same on both channels for a
// mono pool (right == nullptr).
inline void mixChunk (const float* left, const float* right, unsigned len, float gain,
                      float* outLeft, float* outRight)
{
    for (unsigned i = 0; i < len; ++i)
    {
        const float l = std::clamp (left[i] * gain, -1.0f, 1.0f);
        const float r = right != nullptr ? std::clamp (right[i] * gain, -1.0f, 1.0f) : l;
        outLeft[i] += l;
        outRight[i] += r;
    }
}

// Walks a block of n samples: at each note offset, startAt (offset) starts that offset's notes;
// renderChunk (start, length) renders the stretch up to the next note offset (at most kChunk
// samples). Notes at or past n never start.
template <typename StartAt, typename RenderChunk>
void walkBlock (std::span<const NoteEvent> notes, unsigned n, StartAt&& startAt,
                RenderChunk&& renderChunk)
{
    unsigned position = 0;
    while (position < n)
    {
        unsigned next = std::min (n, position + kChunk);
        bool startsHere = false;
        for (const auto& note : notes)
        {
            if (note.offset == position)
                startsHere = true;
            else if (note.offset > position && note.offset < next)
                next = note.offset;
        }
        if (startsHere)
            startAt (position);
        renderChunk (position, next - position);
        position = next;
    }
}
} // namespace voice

// The voice array of one pool. Voice must have `bool active` and `std::uint8_t track`.
template <typename Voice, int Size>
class VoicePool
{
public:
    static constexpr int kVoiceCount = Size;

    // Every voice inactive, the steal counter at 0.
    void reset()
    {
        voices_.fill (Voice{});
        steal_ = 0;
    }

    void resetTrack (std::uint8_t track)
    {
        for (auto& v : voices_)
            if (v.active && v.track == track)
                v.active = false;
    }

    int activeVoiceCount() const
    {
        return static_cast<int> (std::count_if (voices_.begin(), voices_.end(),
                                                [] (const Voice& v) { return v.active; }));
    }

    // The first inactive voice; when all sound, the steal counter's voice, the counter advancing.
    int voiceIndex()
    {
        for (int i = 0; i < Size; ++i)
            if (!voices_[static_cast<std::size_t> (i)].active)
                return i;
        const int stolen = steal_;
        steal_ = (steal_ + 1) % Size;
        return stolen;
    }

    // Any thread while the audio thread does not render (tests, inspection).
    const Voice& voice (int index) const { return voices_[static_cast<std::size_t> (index)]; }

protected:
    Voice& claimVoice() { return voices_[static_cast<std::size_t> (voiceIndex())]; }

    // Renders a pool that sums to mono at -3 dB: notes start at their offsets through
    // `startNote`, every sounding voice renders a chunk through `renderVoice` (voice, mono
    // buffer, length), and the sum goes to both outputs.
    template <typename StartNote, typename RenderVoice>
    void renderMono_ (const EngineState& state, std::span<const NoteEvent> notes, float* const* out,
                      unsigned n, double sampleRate, StartNote&& startNote,
                      RenderVoice&& renderVoice)
    {
        if (!voice::canRender (out, n, sampleRate))
            return;
        renderVoices_<false> (notes, out, n, voice::masterGain (state) * voice::kMonoGain,
                              startNote, renderVoice);
    }

    // The walk every pool's render shares: notes start at their offsets through `startNote`,
    // every sounding voice renders a chunk through `renderVoice` (voice, then the left buffer,
    // the right one for a stereo pool, and the length), and the chunk is mixed into both outputs
    // with gain (a mono chunk to both sides). The caller checks that the block can render.
    template <bool Stereo, typename StartNote, typename RenderVoice>
    void renderVoices_ (std::span<const NoteEvent> notes, float* const* out, unsigned n, float gain,
                        StartNote&& startNote, RenderVoice&& renderVoice)
    {
        voice::walkBlock (
            notes, n,
            [&] (unsigned offset)
            {
                for (const auto& note : notes)
                    if (note.offset == offset)
                        startNote (note);
            },
            [&] (unsigned start, unsigned len)
            {
                std::array<float, voice::kChunk> left{};
                if constexpr (Stereo)
                {
                    std::array<float, voice::kChunk> right{};
                    for (auto& v : voices_)
                        if (v.active)
                            renderVoice (v, left.data(), right.data(), len);
                    voice::mixChunk (left.data(), right.data(), len, gain, out[0] + start,
                                     out[1] + start);
                }
                else
                {
                    for (auto& v : voices_)
                        if (v.active)
                            renderVoice (v, left.data(), len);
                    voice::mixChunk (left.data(), nullptr, len, gain, out[0] + start,
                                     out[1] + start);
                }
            });
    }

    std::array<Voice, Size> voices_{};
    int steal_ = 0;
};
} // namespace quor
