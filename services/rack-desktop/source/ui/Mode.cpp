/*
 * Maps each page to the id of the first rail entry that shows it; when no entry shows the page, it
 * returns the Setup page's id instead.
 */
#include "ui/Mode.h"

#include "ui/seams/RailModel.h"

namespace quor::ui
{
juce::String railIdFor (Mode mode)
{
    const auto shows = [] (Mode page)
    {
        for (const auto& item : kavra::rack::ui::rackRailItems())
            if (item.action == kavra::rack::ui::RackRailAction::showPage && item.page == page)
                return item.entry.id;
        return juce::String();
    };
    const auto id = shows (mode);
    return id.isNotEmpty() ? id : shows (Mode::Setup);
}
} // namespace quor::ui
