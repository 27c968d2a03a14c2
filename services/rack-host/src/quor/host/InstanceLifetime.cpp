#include "quor/host/InstanceLifetime.h"

#include "quor/host/Vst3Component.h"

#include <pluginterfaces/vst/ivstcomponent.h>

namespace quor::host
{
namespace
{

void destroyInstance (juce::AudioPluginInstance* instance)
{
    instance->releaseResources();
    // JUCE drops its reference to the component before those to the processor and controller
    // interfaces; holding one more until the instance is gone makes the component go last.
    // The plug-in's library stays loaded until JUCE shuts down, so the late release is safe.
    auto* component = vst3ComponentOf (*instance);
    if (component != nullptr)
        component->addRef();
    delete instance;
    if (component != nullptr)
        component->release();
}

} // namespace

void prepareInstance (juce::AudioPluginInstance& instance, double sampleRate, int blockSize)
{
    instance.releaseResources();
    instance.prepareToPlay (sampleRate, blockSize);
}

std::shared_ptr<juce::AudioPluginInstance>
    shareInstance (std::unique_ptr<juce::AudioPluginInstance> instance,
                   std::shared_ptr<juce::AudioProcessorListener> listener)
{
    if (listener == nullptr)
        return std::shared_ptr<juce::AudioPluginInstance> (instance.release(), destroyInstance);
    instance->addListener (listener.get());
    // The deleter holds the listener; it goes after the instance.
    return std::shared_ptr<juce::AudioPluginInstance> (
        instance.release(),
        [listener = std::move (listener)] (juce::AudioPluginInstance* gone) mutable
        {
            destroyInstance (gone);
            listener.reset();
        });
}

} // namespace quor::host
