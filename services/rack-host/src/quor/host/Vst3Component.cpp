/*
 * Finds the VST3 component behind a JUCE instance by visiting its extensions, then reads the
 * channel count of its first event input bus, clamped to 0..16, or kUnknownMidiChannels when there
 * is no component or the bus cannot be read.
 */
#include "quor/host/Vst3Component.h"

#include <pluginterfaces/vst/ivstcomponent.h>

namespace quor::host
{

Steinberg::Vst::IComponent* vst3ComponentOf (const juce::AudioPluginInstance& instance)
{
    struct Visitor final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            component = client.getIComponentPtr();
        }
        Steinberg::Vst::IComponent* component = nullptr;
    };
    Visitor visitor;
    // Only a VST3 instance calls visitVST3Client, so any other kind leaves component null.
    instance.getExtensions (visitor);
    return visitor.component;
}

int declaredMidiChannels (const juce::AudioPluginInstance& instance)
{
    using namespace Steinberg::Vst;
    auto* component = vst3ComponentOf (instance);
    if (component == nullptr)
        return kUnknownMidiChannels;
    if (component->getBusCount (kEvent, kInput) < 1)
        return 0;
    BusInfo info{};
    if (component->getBusInfo (kEvent, kInput, 0, info) != Steinberg::kResultOk)
        return kUnknownMidiChannels;
    // A declared count beyond 16, say 32, reads as 16.
    return juce::jlimit (0, 16, (int) info.channelCount);
}

} // namespace quor::host
