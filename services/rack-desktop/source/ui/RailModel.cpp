/*
 * The base rail model's contentFor returns nullptr for any name.
 */
#include "ui/RailModel.h"

namespace kavra::rack::ui
{
juce::Component* RailModel::contentFor (const juce::String&)
{
    return nullptr;
}
} // namespace kavra::rack::ui
