/*
 * A ScopedFormats fills its manager with JUCE's default formats and publishes it in a file-level
 * pointer, which formats() returns while it lives.
 */
#include "TestPlugins.h"

namespace testplugins
{
namespace
{
juce::AudioPluginFormatManager* current = nullptr;
}

ScopedFormats::ScopedFormats()
{
    manager.addDefaultFormats();
    current = &manager;
}

ScopedFormats::~ScopedFormats()
{
    current = nullptr;
}

juce::AudioPluginFormatManager& formats()
{
    return *current;
}

} // namespace testplugins
