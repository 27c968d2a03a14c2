#pragma once

#include "quor/core/SlotSelection.h"

#include <string>

namespace quor::core
{

// Receives parameter values for a track's slot: how the rack controller reaches whatever plays
// the slots (the live plug-in host, or the placeholder host). Implementations ignore slots they
// do not hold. Message thread only.
class IParameterSink
{
public:
    virtual ~IParameterSink() = default;

    virtual void setParameterValue (int track, const SlotSelection& slot,
                                    const std::string& paramId, float value) = 0;

    // False when nothing plays the slot (its plug-in was not found, or it names none): a value
    // written into it would belong to no plug-in, so the rack controller neither remembers nor
    // sends it. A sink that takes values for any slot keeps the default.
    virtual bool playsSlot (int track, const SlotSelection& slot) const
    {
        (void) track;
        (void) slot;
        return true;
    }
};

} // namespace quor::core
