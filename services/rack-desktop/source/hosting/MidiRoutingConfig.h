#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>

// Remembers, for each MIDI input device (keyed by its identifier as JUCE reports it), whether
// it plays the keyboard target track or feeds the sequencer. Stored as midi-routing.json in
// the application-support folder; an empty configuration is written at the first start:
//
//   {\r\n
//     "version": 1,\r\n
//     "deviceRoles": [ ]\r\n
//   }\r\n
//
// and with devices, one line per device in identifier order:
//
//     "deviceRoles": [\r\n
//       { "id": "...", "role": "sequencer" },\r\n
//       { "id": "...", "role": "keyboard" }\r\n
//     ]\r\n
//
// A file that cannot be read or parsed counts as empty and is replaced by the next write.
// ALSA identifiers can change when a device is re-plugged; its role may then need setting
// again. Message thread only.
class MidiRoutingConfig
{
public:
    enum class DeviceRole : std::int32_t
    {
        Keyboard = 0, // plays the keyboard target track on any channel
        Sequencer = 1 // split by MIDI channel 1..16 onto tracks 1..16
    };

    // "keyboard" or "sequencer".
    static juce::String roleText (DeviceRole role);

    // Locates midi-routing.json in quor::app::supportDir(); loads it when it exists as a file,
    // otherwise writes the empty configuration.
    MidiRoutingConfig();

    // Replaces the roles with those of the file. A "role" other than exactly "sequencer"
    // reads as Keyboard.
    void load();

    // Writes every role. Creates the support folder when missing; a failed write is ignored
    // and leaves the previous file whole.
    void save() const;

    // The stored role; Keyboard for an unknown device.
    DeviceRole deviceRole (const juce::String& identifier) const;

    // Stores the role and saves, unless the device already has that role. An explicit
    // Keyboard is stored although it equals the default.
    void setDeviceRole (const juce::String& identifier, DeviceRole role);

    const juce::File& getFile() const noexcept { return file; }
    const std::map<juce::String, DeviceRole>& getRoles() const noexcept { return roles; }

private:
    juce::String toText_() const;

    juce::File file;
    std::map<juce::String, DeviceRole> roles; // ordered by identifier
};
