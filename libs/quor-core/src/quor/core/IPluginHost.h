#pragma once

#include "quor/core/ParameterDescriptor.h"

#include <string>
#include <vector>

namespace quor::core
{

// A host that holds one plug-in and exposes its parameters and state as plain values.
// Message thread only.
class IPluginHost
{
public:
    virtual ~IPluginHost() = default;

    virtual bool loadPlugin (const std::string& path) = 0;
    virtual std::vector<ParameterDescriptor> describeParameters() const = 0;
    virtual float getParameter (const std::string& id) const = 0;
    virtual void setParameter (const std::string& id, float value) = 0;
    virtual std::string getState() const = 0;
    virtual void setState (const std::string& state) = 0;
};

} // namespace quor::core
