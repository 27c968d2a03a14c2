#pragma once

#include "quor/host/GraphConfig.h"

namespace quor::core
{
class Rack;
}
class JucePluginHost;

namespace quor::host
{

// How instances entering a graph are prepared: the device's rate and block size, and the play
// head they are given (none without a master processor).
struct GraphPreparation
{
    double sampleRate = 44100.0;
    int blockSize = 512;
    juce::AudioPlayHead* playHead = nullptr;
};

// Builds the audio thread's picture of the rack from the model and the host's instances. A track
// sounds only through its voice: no voice (or a voice plug-in that is not loaded) leaves it
// silent, effects included; a live-input voice feeds its input pair into the effects. Bypassed
// effects are left out, and so is any instance whose main buses are wider than stereo or whose
// side-chain inputs the chain cannot feed (logged). Instances that
// `previous` does not contain are set up here for the preparation's rate and block size,
// whatever they were set up for before; the ones it does keep running untouched.
// Message thread only.
GraphPtr buildGraph (const JucePluginHost& host, const quor::core::Rack& rack,
                     const GraphConfig* previous, const GraphPreparation& preparation);

// The two steps of buildGraph, for callers that must act between them: the picture alone, and
// the preparation of the instances that `previous` does not contain.
std::shared_ptr<GraphConfig> assembleGraph (const JucePluginHost& host,
                                            const quor::core::Rack& rack);
void prepareNewcomers (const GraphConfig& graph, const GraphConfig* previous,
                       const GraphPreparation& preparation);

// Every instance named by a graph, in track and chain order.
std::vector<juce::AudioPluginInstance*> instancesOf (const GraphConfig* graph);

} // namespace quor::host
