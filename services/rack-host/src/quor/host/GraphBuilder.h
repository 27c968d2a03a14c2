#pragma once

#include "quor/host/GraphConfig.h"

#include <vector>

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

// What a graph leaves out because a plug-in threw while it was built: an instance whose plug-in
// threw as it was set up to play (a voice's silences its track), or a whole track whose picture
// threw as it was read (`instance` null). `what` is the plug-in's failure, made safe.
struct LeftOut
{
    int track = 0; // counted from 0
    const juce::AudioPluginInstance* instance = nullptr;
    juce::String what;
};

// Builds the audio thread's picture of the rack from the model and the host's instances. A track
// sounds only through its voice: no voice (or a voice plug-in that is not loaded) leaves it
// silent, effects included; a live-input voice feeds its input pair into the effects. Bypassed
// effects are left out, and so is any instance whose main buses are wider than stereo or whose
// side-chain inputs the chain cannot feed (logged). Instances that
// `previous` does not contain are set up here for the preparation's rate and block size,
// whatever they were set up for before; the ones it does keep running untouched. A plug-in that
// throws on the way is left out (logged, and added to `leftOut` when given), and the rest of the
// rack plays. Message thread only.
GraphPtr buildGraph (const JucePluginHost& host, const quor::core::Rack& rack,
                     const GraphConfig* previous, const GraphPreparation& preparation,
                     std::vector<LeftOut>* leftOut = nullptr);

// The two steps of buildGraph, for callers that must act between them: the picture alone, and
// the preparation of the instances that `previous` does not contain, which takes out of `graph`
// each whose plug-in throws.
std::shared_ptr<GraphConfig> assembleGraph (const JucePluginHost& host,
                                            const quor::core::Rack& rack,
                                            std::vector<LeftOut>* leftOut = nullptr);
void prepareNewcomers (GraphConfig& graph, const GraphConfig* previous,
                       const GraphPreparation& preparation,
                       std::vector<LeftOut>* leftOut = nullptr);

// Every instance named by a graph, in track and chain order.
std::vector<juce::AudioPluginInstance*> instancesOf (const GraphConfig* graph);

} // namespace quor::host
