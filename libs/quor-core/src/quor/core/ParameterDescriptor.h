#pragma once

#include <string>

namespace quor::core
{

// One parameter as the interface shows it and as templates store it. The plug-in hosts
// produce descriptors; template encoders embed them. Every producer in the rack sets both
// flags true, and readers default them to true.
struct ParameterDescriptor
{
    std::string id;
    std::string displayName;
    std::string shortName;
    float min = 0.0f;
    float max = 1.0f;
    float defaultValue = 0.0f; // the hosts' row operations also carry the current value here
    std::string unit;
    std::string curve = "linear";
    bool automatable = true;
    bool lockable = true;

    bool operator== (const ParameterDescriptor&) const = default;
};

} // namespace quor::core
