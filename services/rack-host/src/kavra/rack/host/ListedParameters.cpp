#include "kavra/rack/host/ListedParameters.h"

#include "quor/host/Vst3Component.h"

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <optional>

namespace kavra::rack::host
{
namespace
{

using Steinberg::Vst::IEditController;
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

std::optional<std::vector<bool>> readFlags (IEditController& controller, int count)
{
    // JUCE makes one hosted parameter per controller index, in the controller's order; a
    // different count means that mapping does not hold.
    if (controller.getParameterCount() != count)
        return std::nullopt;
    std::vector<bool> listed ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        ParameterInfo info{};
        if (controller.getParameterInfo (i, info) != Steinberg::kResultOk)
            return std::nullopt;
        listed[(size_t) i] = (info.flags & kNotListed) == 0;
    }
    return listed;
}

std::optional<std::vector<bool>> listedByFlags (const juce::AudioPluginInstance& instance)
{
    auto* controller = controllerOf (instance);
    if (controller == nullptr)
        return std::nullopt;
    auto listed = readFlags (*controller, instance.getParameters().size());
    controller->release();
    return listed;
}

std::vector<bool> listedByWhatJuceKept (const juce::AudioPluginInstance& instance)
{
    const auto* bypass = instance.getBypassParameter();
    std::vector<bool> listed;
    for (const auto* parameter : instance.getParameters())
        listed.push_back (parameter != bypass && parameter->isAutomatable());
    return listed;
}

// Entry i answers for instance.getParameters()[i].
std::vector<bool> listedParameters (const juce::AudioPluginInstance& instance)
{
    if (auto listed = listedByFlags (instance))
        return std::move (*listed);
    return listedByWhatJuceKept (instance);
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

} // namespace kavra::rack::host
