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
};

} // namespace quor::core
