/*
 * Holds the one static table of the rack's rail items, plus the helpers built on it: lookup by id,
 * and a copy of the entries with extra ones placed after a named entry. The table is a
 * function-local static, so the returned span and any item pointer stay valid for the program's
 * life.
 */
#include "ui/seams/RailModel.h"

#include <algorithm>

namespace kavra::rack::ui
{
std::span<const RackRailItem> rackRailItems()
{
    using quor::ui::Mode;
    using Action = RackRailAction;
    // The order of this table is the rail order. Items without a page keep the default Perform,
    // which only showPage reads.
    static const RackRailItem items[] = {
        { { "perform", "Perform", RailIcon::grid, false, false, true },
          Action::showPage,
          Mode::Perform },
        { { "browse", "Browse", RailIcon::search, false, false, false },
          Action::showPage,
          Mode::Browse },
        { { "edit", "Edit", RailIcon::sliders, false, false, false },
          Action::showPage,
          Mode::Edit },
        { { "set", "Set", RailIcon::folder, false, false, false }, Action::showSetPanel },
        { { "setup", "Setup", RailIcon::gear, false, false, true }, Action::showPage, Mode::Setup },
        { { "full", "Full", RailIcon::fullScreen, true, false, false }, Action::toggleFullScreen },
        { { "test", "Test", RailIcon::play, true, false, false }, Action::playTestNote },
        { { "panic", "Panic", RailIcon::stop, true, true, false }, Action::panic },
    };
    return items;
}

const RackRailItem* findRackRailItem (const juce::String& id)
{
    const auto items = rackRailItems();
    const auto found =
        std::find_if (items.begin(), items.end(),
                      [&id] (const RackRailItem& item) { return item.entry.id == id; });
    // Returns a pointer into the static table, so it outlives the call. An id not found exactly
    // gives null.
    return found == items.end() ? nullptr : &*found;
}

std::vector<RailEntry> rackRailWith (std::vector<RailEntry> extra, const juce::String& after)
{
    std::vector<RailEntry> list;
    for (const auto& item : rackRailItems())
        list.push_back (item.entry);
    const auto anchor = std::find_if (
        list.begin(), list.end(), [&after] (const RailEntry& entry) { return entry.id == after; });
    // An unknown anchor asserts in debug builds; otherwise the extra entries go at the end.
    jassert (anchor != list.end());
    list.insert (anchor == list.end() ? anchor : anchor + 1, extra.begin(), extra.end());
    return list;
}

juce::Component* RailModel::contentFor (const juce::String&)
{
    return nullptr;
}
} // namespace kavra::rack::ui
