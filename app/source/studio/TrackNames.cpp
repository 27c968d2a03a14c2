/*
 * Builds the per-track names the sequencer views draw from the rack and maps a machine index to
 * its badge text.
 */
#include "studio/TrackNames.h"

namespace kavra::studio
{
TrackNames voiceNames (const quor::core::Rack& rack)
{
    TrackNames names;
    for (int t = 0; t < quor::core::Rack::kTrackCount; ++t)
        if (const auto& voice = rack.track (t).voice)
            names[(size_t) t] = voice->name;
    return names;
}

juce::String machineBadgeText (int machineIndex)
{
    static const char* const texts[] = { "EUC", "STEP", "GEN", "ARP" };
    // The bounds check turns indexes such as -1 or 4 into the empty text.
    return machineIndex >= 0 && machineIndex < (int) std::size (texts) ? texts[machineIndex] : "";
}
} // namespace kavra::studio
