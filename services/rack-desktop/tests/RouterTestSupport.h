#pragma once

#include "hosting/ControllerProfiles.h"
#include "hosting/ControllerRouter.h"

#include <vector>

namespace testsupport
{

using Action = quor::app::ControllerRouter::Action;

// Stamps the message as JUCE's MIDI input does (seconds on the high-resolution counter), which
// the keyboard collector needs to place it in a block.
inline juce::MidiMessage stamped (juce::MidiMessage m)
{
    m.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
    return m;
}

// Everything the collector holds, in arrival order.
inline std::vector<juce::MidiMessage> takeAll (quor::host::MidiCollector& collector)
{
    juce::MidiBuffer buffer;
    collector.removeNextBlockOfMessages (buffer, 1 << 20);

    std::vector<juce::MidiMessage> out;
    for (const auto meta : buffer)
        out.push_back (meta.getMessage());
    return out;
}

inline juce::MidiMessage noteOn (int channel, int note, int velocity)
{
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
}

inline juce::MidiMessage controller (int channel, int number, int value)
{
    return juce::MidiMessage::controllerEvent (channel, number, value);
}

} // namespace testsupport
