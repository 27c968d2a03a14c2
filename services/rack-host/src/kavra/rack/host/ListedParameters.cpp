#include "kavra/rack/host/ListedParameters.h"

#include "quor/host/Vst3Component.h"

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <map>
#include <optional>

namespace kavra::rack::host
{
namespace
{

using Steinberg::Vst::IEditController;
using Steinberg::Vst::IMidiMapping;
using Steinberg::Vst::ParameterInfo;

// The component's own edit controller, with a reference the caller releases; null when the
// component is not also its controller.
IEditController* controllerOf (const juce::AudioPluginInstance& instance)
{
    auto* component = quor::host::vst3ComponentOf (instance);
    if (component == nullptr)
        return nullptr;
    void* controller = nullptr;
    const auto found = component->queryInterface (Steinberg::Vst::IEditController_iid, &controller);
    return found == Steinberg::kResultOk ? static_cast<IEditController*> (controller) : nullptr;
}

constexpr Steinberg::int32 kNotListed = ParameterInfo::kIsHidden | ParameterInfo::kIsProgramChange;

// Each parameter's information, entry i for instance.getParameters()[i]; nullopt where the
// plug-in's flags cannot be read.
std::optional<std::vector<ParameterInfo>> infosOf (const juce::AudioPluginInstance& instance)
{
    auto* controller = controllerOf (instance);
    if (controller == nullptr)
        return std::nullopt;
    // JUCE makes one hosted parameter per controller index, in the controller's order; a
    // different count means that mapping does not hold.
    const auto count = instance.getParameters().size();
    std::optional<std::vector<ParameterInfo>> infos;
    if (controller->getParameterCount() == count)
    {
        infos.emplace ((size_t) count);
        for (int i = 0; i < count && infos; ++i)
            if (controller->getParameterInfo (i, (*infos)[(size_t) i]) != Steinberg::kResultOk)
                infos.reset();
    }
    controller->release();
    return infos;
}

std::optional<std::vector<Steinberg::int32>> flagsOf (const juce::AudioPluginInstance& instance)
{
    const auto infos = infosOf (instance);
    if (!infos)
        return std::nullopt;
    std::vector<Steinberg::int32> flags;
    for (const auto& info : *infos)
        flags.push_back (info.flags);
    return flags;
}

// Entry i tells whether the plug-in maps a MIDI controller of any channel onto
// instance.getParameters()[i], as JUCE's VST3 host asks it (event bus 0); all false where its
// edit controller cannot be reached.
std::vector<bool> mappedToControllers (const juce::AudioPluginInstance& instance,
                                       const std::vector<ParameterInfo>& infos)
{
    std::vector<bool> mapped (infos.size(), false);
    auto* controller = controllerOf (instance);
    if (controller == nullptr)
        return mapped;
    IMidiMapping* mapping = nullptr;
    if (controller->queryInterface (IMidiMapping::iid, reinterpret_cast<void**> (&mapping)) ==
            Steinberg::kResultOk &&
        mapping != nullptr)
    {
        std::map<Steinberg::Vst::ParamID, std::size_t> indexOf;
        for (std::size_t i = 0; i < infos.size(); ++i)
            indexOf.emplace (infos[i].id, i);
        for (Steinberg::int16 channel = 0; channel < 16; ++channel)
            for (Steinberg::Vst::CtrlNumber number = 0; number < Steinberg::Vst::kCountCtrlNumber;
                 ++number)
            {
                Steinberg::Vst::ParamID id{};
                if (mapping->getMidiControllerAssignment (0, channel, number, id) ==
                    Steinberg::kResultTrue)
                    if (const auto it = indexOf.find (id); it != indexOf.end())
                        mapped[it->second] = true;
            }
        mapping->release();
    }
    controller->release();
    return mapped;
}

// Entry i answers for instance.getParameters()[i]: `byFlags` of its flags where they can be
// read, else `byWhatJuceKept` of the hosted parameter.
template <typename ByFlags, typename ByWhatJuceKept>
std::vector<bool> judged (const juce::AudioPluginInstance& instance, ByFlags byFlags,
                          ByWhatJuceKept byWhatJuceKept)
{
    std::vector<bool> result;
    if (const auto flags = flagsOf (instance))
    {
        for (const auto f : *flags)
            result.push_back (byFlags (f));
        return result;
    }
    for (const auto* parameter : instance.getParameters())
        result.push_back (byWhatJuceKept (*parameter));
    return result;
}

std::vector<bool> listedParameters (const juce::AudioPluginInstance& instance)
{
    const auto* bypass = instance.getBypassParameter();
    return judged (
        instance, [] (Steinberg::int32 flags) { return (flags & kNotListed) == 0; },
        [bypass] (const juce::AudioProcessorParameter& parameter)
        { return &parameter != bypass && parameter.isAutomatable(); });
}

} // namespace

std::vector<int> rowPositions (const juce::AudioPluginInstance& instance, int count)
{
    const auto listed = listedParameters (instance);
    std::vector<int> positions;
    for (int i = 0; i < (int) listed.size() && (int) positions.size() < count; ++i)
        if (listed[(size_t) i])
            positions.push_back (i);
    return positions;
}

std::vector<bool> readOnlyParameters (const juce::AudioPluginInstance& instance)
{
    return judged (
        instance, [] (Steinberg::int32 flags) { return (flags & ParameterInfo::kIsReadOnly) != 0; },
        [] (const juce::AudioProcessorParameter& parameter) { return !parameter.isAutomatable(); });
}

std::vector<bool> parametersPlayedOrMeasured (const juce::AudioPluginInstance& instance)
{
    const auto infos = infosOf (instance);
    if (!infos)
        return readOnlyParameters (instance);
    constexpr auto kPlayedOrMeasured = ParameterInfo::kIsReadOnly | ParameterInfo::kIsHidden;
    auto result = mappedToControllers (instance, *infos);
    for (std::size_t i = 0; i < infos->size(); ++i)
        if (((*infos)[i].flags & kPlayedOrMeasured) != 0)
            result[i] = true;
    return result;
}

} // namespace kavra::rack::host
