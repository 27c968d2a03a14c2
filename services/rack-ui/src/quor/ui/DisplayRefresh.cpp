#include "quor/ui/DisplayRefresh.h"

namespace quor::ui
{
int assumeRefreshRate (juce::Array<juce::Displays::Display>& displays, double hz)
{
    int changed = 0;
    for (auto& display : displays)
    {
        const auto reported = display.verticalFrequencyHz.value_or (0.0);
        if (reported > 0.0)
            continue;
        display.verticalFrequencyHz = hz;
        ++changed;
    }
    return changed;
}

int assumeRefreshRateWhereUnreported (double hz)
{
    // Desktop hands the list out read-only; the object itself is not const (Desktop owns it and
    // JUCE rewrites it on every refresh), and JUCE offers no other way to name a display's rate.
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    return assumeRefreshRate (displays.displays, hz);
}
} // namespace quor::ui
