#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace quor::host
{

// MIDI from other threads (the MIDI inputs, the computer keyboard, the rail's test note) for
// the audio thread, placed in each block by its time stamp as JUCE's MidiMessageCollector does.
// Unlike JUCE's, a block that comes late keeps every message: JUCE's drops those older than 32
// blocks (46 ms at 64 frames), so a busy machine or a late device lost note-ons, and note-offs
// with them, which hung their notes. Here a late block squeezes all it missed into itself, in
// order.
class MidiCollector final : public juce::MidiInputCallback
{
public:
    // The rate the time stamps are turned into samples at; clears what is queued.
    void reset (double sampleRate);

    // A message stamped in seconds on the high-resolution counter, as JUCE's MIDI input stamps
    // them. Messages the audio thread has not taken for over a second are let go, so that a
    // stopped device does not gather them for ever.
    void addMessageToQueue (const juce::MidiMessage& message);

    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override;

    // Called once per block by the audio thread: moves every queued message into `dest`.
    void removeNextBlockOfMessages (juce::MidiBuffer& dest, int numSamples);
    // The same at a given time on the high-resolution counter, in milliseconds.
    void removeNextBlockOfMessages (juce::MidiBuffer& dest, int numSamples, double nowMs);

private:
    juce::CriticalSection lock;
    juce::MidiBuffer incoming;
    double sampleRate = 44100.0;
    double lastCallbackMs = juce::Time::getMillisecondCounterHiRes();
};

} // namespace quor::host
