/*
 * Two constant tables hold the eight voice and eight effect placeholder parameters; fabricateFor
 * clears both the descriptor list and the value map and rebuilds them from one table through
 * addPlaceholder_. Values live in a single map keyed by id: getParameter reads it, while
 * setParameter and setParameterValue write it, the latter dropping track and slot.
 */
#include "quor/core/DummyPluginHost.h"

namespace quor::core
{
namespace
{
struct Placeholder
{
    const char* id;
    const char* name;
    float defaultValue;
};

constexpr Placeholder kVoicePlaceholders[] = {
    { "voice.cutoff", "Cutoff", 0.7f },   { "voice.reso", "Reso", 0.2f },
    { "voice.oscmix", "Osc Mix", 0.5f },  { "voice.attack", "Attack", 0.1f },
    { "voice.decay", "Decay", 0.3f },     { "voice.sustain", "Sustain", 0.8f },
    { "voice.release", "Release", 0.4f }, { "voice.macro1", "Macro 1", 0.0f },
};

constexpr Placeholder kFxPlaceholders[] = {
    { "fx.mix", "Mix", 0.35f },     { "fx.time", "Time", 0.5f },    { "fx.feedback", "Fbk", 0.4f },
    { "fx.tone", "Tone", 0.6f },    { "fx.drive", "Drive", 0.2f },  { "fx.width", "Width", 0.7f },
    { "fx.hicut", "Hi Cut", 0.8f }, { "fx.locut", "Lo Cut", 0.1f },
};
} // namespace

bool DummyPluginHost::loadPlugin (const std::string& path)
{
    pluginPath = path;
    return true;
}

float DummyPluginHost::getParameter (const std::string& id) const
{
    const auto it = values.find (id);
    // An id that was never set or fabricated reads as 0, not as a placeholder default.
    return it == values.end() ? 0.0f : it->second;
}

void DummyPluginHost::setParameterValue (int, const SlotSelection&, const std::string& paramId,
                                         float value)
{
    setParameter (paramId, value);
}

void DummyPluginHost::fabricateFor (SlotKind kind)
{
    descriptors.clear();
    values.clear();
    // Only Voice selects the voice table; every other kind gets the effect table.
    const auto& table = kind == SlotKind::Voice ? kVoicePlaceholders : kFxPlaceholders;
    for (const auto& p : table)
        addPlaceholder_ (p.id, p.name, p.defaultValue);
}

void DummyPluginHost::addPlaceholder_ (const char* id, const char* name, float defaultValue)
{
    ParameterDescriptor d;
    d.id = id;
    d.displayName = name;
    d.shortName = name;
    d.defaultValue = defaultValue;
    descriptors.push_back (d);
    // Descriptors keep table order, and the value starts at the same default the descriptor
    // reports.
    values[id] = defaultValue;
}

} // namespace quor::core
