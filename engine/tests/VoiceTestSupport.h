#pragma once

// Offline audio renders of the engine with its built-in voices, for the voice tests and the
// benchmark.

#include "quor/Engine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quor::test
{
struct AudioRendering
{
    std::vector<float> left, right;
    std::vector<std::uint64_t> noteStarts; // absolute samples of every note-on, in block order
};

// Renders totalSamples with output buffers, in blocks whose sizes nextBlockSize gives; the
// transport must already be playing. beforeBlock, when set, runs before each block with the
// block's start sample.
AudioRendering renderAudio (Engine& engine, std::uint64_t totalSamples, double sampleRate,
                            const std::function<unsigned()>& nextBlockSize,
                            const std::function<void (std::uint64_t)>& beforeBlock = {});

// A decoded sample of `frames` frames at `rate`: a decaying sine on the left, a saw on the right.
std::shared_ptr<const SampleData> makeTestSample (std::uint32_t frames, std::uint32_t rate = 48000);

int totalActiveVoices (const Engine& engine);

// The busy pattern of all sixteen tracks (configureBusyPattern, track 15 unmuted), its tracks
// spread over the four sound machines and their role designs, with test samples assigned to
// the SAMPLE tracks. Allocates; does not press play.
void configureVoicedBusyPattern (Engine& engine);
} // namespace quor::test
