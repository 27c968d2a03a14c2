#include "ui/seams/RailModel.h"

#include <algorithm>

namespace kavra::rack::ui
{
std::vector<RailEntry> rackRailWith (std::vector<RailEntry> extra, const juce::String& after)
{
    std::vector<RailEntry> list{
        { "perform", "Perform", RailIcon::grid, false, false, true },
        { "browse", "Browse", RailIcon::search, false, false, false },
        { "edit", "Edit", RailIcon::sliders, false, false, false },
        { "set", "Set", RailIcon::folder, false, false, false },
        { "setup", "Setup", RailIcon::gear, false, false, true },
        { "full", "Full", RailIcon::fullScreen, true, false, false },
        { "test", "Test", RailIcon::play, true, false, false },
        { "panic", "Panic", RailIcon::stop, true, true, false },
    };
    const auto anchor = std::find_if (
        list.begin(), list.end(), [&after] (const RailEntry& entry) { return entry.id == after; });
    jassert (anchor != list.end());
    list.insert (anchor == list.end() ? anchor : anchor + 1, extra.begin(), extra.end());
    return list;
}

juce::Component* RailModel::contentFor (const juce::String&)
{
    return nullptr;
}
} // namespace kavra::rack::ui
