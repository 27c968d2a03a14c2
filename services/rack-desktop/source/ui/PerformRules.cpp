#include "ui/PerformRules.h"

namespace quor::ui
{

int effectRowIndex (const core::Track& track)
{
    if (track.selection.kind == core::SlotKind::Fx)
        return track.selection.fxIndex >= 0 ? track.selection.fxIndex : -1;
    return track.fx.empty() ? -1 : 0;
}

bool hasInstrumentVoice (const core::Track& track)
{
    using core::TargetType;
    return track.voice.has_value() && (track.voice->targetType == TargetType::VstInstrument ||
                                       track.voice->targetType == TargetType::AuInstrument);
}

} // namespace quor::ui
