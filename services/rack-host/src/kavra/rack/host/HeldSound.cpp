#include "kavra/rack/host/HeldSound.h"

#include "kavra/rack/host/ListedParameters.h"

#include <functional>
#include <string_view>

namespace kavra::rack::host
{
namespace
{

std::vector<float> valuesOf (const juce::AudioPluginInstance& instance)
{
    std::vector<float> values;
    for (const auto* parameter : instance.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

std::size_t stateHashOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    return std::hash<std::string_view>{}(
        std::string_view (static_cast<const char*> (state.getData()), state.getSize()));
}

} // namespace

void writeWithGesture (juce::AudioProcessorParameter& parameter, float value)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (value);
    parameter.endChangeGesture();
}

HeldSound::HeldSound (std::shared_ptr<juce::AudioPluginInstance> instance)
    : plugin (std::move (instance))
    , valuesThen (valuesOf (*plugin))
    , readOnly (readOnlyParameters (*plugin))
    , programThen (plugin->getCurrentProgram())
{
    plugin->addListener (this);
}

HeldSound::~HeldSound()
{
    // JUCE calls a listener after letting go of its listener lock, so a callback from another
    // thread may still be inside this watch for the moment after this removal: one atomic store.
    // Not closed yet; a watch is removed only when its slot lets go of its file or its plug-in.
    plugin->removeListener (this);
}

void HeldSound::write (juce::AudioProcessorParameter& parameter, float value)
{
    if (parameter.getValue() != value)
        acted = true;
    // The gesture is Kavra's, not the musician's hand on the plug-in's editor.
    hostWriting = true;
    writeWithGesture (parameter, value);
    hostWriting = false;
}

void HeldSound::editorShown()
{
    if (!stateWhenShown)
        stateWhenShown = stateHashOf (*plugin);
}

void HeldSound::editorHidden()
{
    if (stateDiffersFromShown())
        acted = true;
    stateWhenShown.reset();
}

bool HeldSound::stateDiffersFromShown() const
{
    return stateWhenShown && stateHashOf (*plugin) != *stateWhenShown;
}

bool HeldSound::changed() const
{
    return acted || plugin->getCurrentProgram() != programThen || stateDiffersFromShown();
}

void HeldSound::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
{
    const auto i = static_cast<std::size_t> (index);
    if (index < 0 || i >= valuesThen.size() || i >= readOnly.size() || readOnly[i])
        return;
    if (value != valuesThen[i])
        acted = true;
}

void HeldSound::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    if (details.nonParameterStateChanged)
        acted = true;
}

void HeldSound::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int)
{
    if (!hostWriting)
        acted = true;
}

} // namespace kavra::rack::host
