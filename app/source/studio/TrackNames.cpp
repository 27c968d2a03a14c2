#include "studio/TrackNames.h"

namespace kavra::studio
{
std::array<juce::String, quor::core::Rack::kTrackCount> voiceNames (const quor::core::Rack& rack)
{
    std::array<juce::String, quor::core::Rack::kTrackCount> names;
    for (int t = 0; t < quor::core::Rack::kTrackCount; ++t)
        if (const auto& voice = rack.track (t).voice)
            names[(size_t) t] = juce::String (juce::CharPointer_UTF8 (voice->name.c_str()));
    return names;
}

juce::String machineBadgeText (int machineIndex)
{
    static const char* const texts[] = { "EUC", "STEP", "GEN", "ARP" };
    return machineIndex >= 0 && machineIndex < (int) std::size (texts) ? texts[machineIndex] : "";
}
} // namespace kavra::studio
