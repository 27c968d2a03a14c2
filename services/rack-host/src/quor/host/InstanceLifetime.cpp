#include "quor/host/InstanceLifetime.h"

namespace quor::host
{

void prepareInstance (juce::AudioPluginInstance& instance, double sampleRate, int blockSize)
{
    instance.releaseResources();
    instance.prepareToPlay (sampleRate, blockSize);
}

} // namespace quor::host
