/*
 * Keeps each MIDI device's role in a map and mirrors it to midi-routing.json. The constructor
 * loads the file, or writes the empty configuration when it is absent. Every change of role
 * rewrites the whole file from the map.
 */
#include "hosting/MidiRoutingConfig.h"

#include "hosting/ConfigFileText.h"
#include "hosting/SupportFolders.h"

using namespace quor::app;

juce::String MidiRoutingConfig::roleText (DeviceRole role)
{
    return role == DeviceRole::Sequencer ? "sequencer" : "keyboard";
}

MidiRoutingConfig::MidiRoutingConfig()
    : file (supportDir().getChildFile ("midi-routing.json"))
{
    if (file.existsAsFile())
        load();
    else
        save();
}

void MidiRoutingConfig::load()
{
    roles.clear();

    // Each element is assigned in turn, so when one identifier appears twice, the later element's
    // role wins.
    for (const auto& [id, role] : configtext::readPairs (file, "deviceRoles", "id", "role"))
        roles[id] = role == "sequencer" ? DeviceRole::Sequencer : DeviceRole::Keyboard;
}

void MidiRoutingConfig::save() const
{
    configtext::writeCrlf (file, toText_());
}

MidiRoutingConfig::DeviceRole MidiRoutingConfig::deviceRole (const juce::String& identifier) const
{
    const auto it = roles.find (identifier);
    return it != roles.end() ? it->second : DeviceRole::Keyboard;
}

void MidiRoutingConfig::setDeviceRole (const juce::String& identifier, DeviceRole role)
{
    const auto it = roles.find (identifier);
    // An unchanged role returns here, before save, so setting the same role again never rewrites
    // the file.
    if (it != roles.end() && it->second == role)
        return;

    roles[identifier] = role;
    save();
}

juce::String MidiRoutingConfig::toText_() const
{
    juce::String text ("{\n  \"version\": 1,\n  \"deviceRoles\": [");

    // With no devices, the list closes on its own line as "[ ]", the layout the header shows for
    // the empty file.
    if (roles.empty())
        return text + " ]\n}\n";

    juce::StringArray elements;
    // Iterating the std::map gives identifier order, so the file is the same for the same roles,
    // whatever order they were set in.
    for (const auto& [id, role] : roles)
        elements.add ("{ \"id\": " + configtext::quoted (id) +
                      ", \"role\": " + configtext::quoted (roleText (role)) + " }");

    return text + "\n    " + elements.joinIntoString (",\n    ") + "\n  ]\n}\n";
}
