#include "kavra/rack/host/Instantiate.h"

namespace kavra::rack::host
{
namespace
{

void keepOnlyMainBus (juce::AudioPluginInstance& instance, bool isInput)
{
    for (auto i = instance.getBusCount (isInput) - 1; i >= 1; --i)
        if (auto* bus = instance.getBus (isInput, i))
            bus->enable (false);
}

void forceStereoOutput (juce::AudioPluginInstance& instance)
{
    if (instance.getBusCount (false) < 1)
        return;
    auto* main = instance.getBus (false, 0);
    if (main != nullptr && main->getCurrentLayout() != juce::AudioChannelSet::stereo())
        main->setCurrentLayout (juce::AudioChannelSet::stereo());
}

juce::String refusal (const juce::String& name, int ins, int outs)
{
    return "refused " + name + " " + juce::String::fromUTF8 ("\xe2\x80\x94") + " needs " +
           juce::String (ins) + " in / " + juce::String (outs) +
           " out after forcing stereo; the chain is 2-channel";
}

} // namespace

InstantiateResult instantiateStereoVst3 (juce::AudioPluginFormatManager& formats,
                                         const juce::File& file, double sampleRate, int blockSize)
{
    InstantiateResult result;
    juce::VST3PluginFormat vst3;
    juce::OwnedArray<juce::PluginDescription> types;
    vst3.findAllTypesForFile (types, file.getFullPathName());
    if (types.isEmpty())
    {
        result.error = "no VST3 types in " + file.getFullPathName();
        return result;
    }

    const auto& type = *types.getFirst();
    juce::String error;
    auto instance = formats.createPluginInstance (type, sampleRate, blockSize, error);
    if (instance == nullptr)
    {
        result.error = "VST3 load failed: " + error;
        return result;
    }

    keepOnlyMainBus (*instance, true);
    keepOnlyMainBus (*instance, false);
    forceStereoOutput (*instance);

    const auto ins = instance->getTotalNumInputChannels();
    const auto outs = instance->getTotalNumOutputChannels();
    if (ins > 2 || outs > 2)
    {
        result.error = refusal (type.name, ins, outs);
        return result;
    }

    instance->prepareToPlay (sampleRate, blockSize);
    result.name = type.name;
    result.instance = std::move (instance);
    return result;
}

} // namespace kavra::rack::host
