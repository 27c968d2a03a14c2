#pragma once

#include "quor/core/IParameterSink.h"
#include "quor/core/IPluginHost.h"

#include <map>
#include <string>
#include <vector>

namespace quor::core
{

// An in-memory placeholder with no audio. The live host asks it for eight placeholder
// parameters whenever the interface wants the parameters of a slot without a loaded plug-in,
// so the edit and perform pages always have eight controls. As a parameter sink it ignores
// track and slot: every slot shares one value per id. Message thread only.
class DummyPluginHost
    : public IPluginHost
    , public IParameterSink
{
public:
    bool loadPlugin (const std::string& path) override; // remembers the path; always true
    std::vector<ParameterDescriptor> describeParameters() const override { return descriptors; }
    float getParameter (const std::string& id) const override; // 0 for an unknown id
    void setParameter (const std::string& id, float value) override { values[id] = value; }
    std::string getState() const override { return {}; }
    void setState (const std::string&) override {}

    void setParameterValue (int track, const SlotSelection& slot, const std::string& paramId,
                            float value) override;

    // Replaces the parameters with the eight voice placeholders (Voice) or the eight effect
    // placeholders (any other kind), each at its default. Values set before are discarded.
    void fabricateFor (SlotKind kind);

    std::string pluginPath;
    std::vector<ParameterDescriptor> descriptors;
    std::map<std::string, float> values;

private:
    void addPlaceholder_ (const char* id, const char* name, float defaultValue);
};

} // namespace quor::core
