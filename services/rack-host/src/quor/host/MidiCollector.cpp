#include "quor/host/MidiCollector.h"

namespace quor::host
{

void MidiCollector::reset (double newSampleRate)
{
    const juce::ScopedLock sl (lock);
    jassert (newSampleRate > 0.0);
    sampleRate = newSampleRate;
    incoming.clear();
    lastCallbackMs = juce::Time::getMillisecondCounterHiRes();
}

void MidiCollector::addMessageToQueue (const juce::MidiMessage& message)
{
    const juce::ScopedLock sl (lock);
    const auto position = (int) ((message.getTimeStamp() - 0.001 * lastCallbackMs) * sampleRate);
    incoming.addEvent (message, position);
    if (position > sampleRate)
        incoming.clear (0, position - (int) sampleRate);
}

void MidiCollector::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    addMessageToQueue (message);
}

void MidiCollector::removeNextBlockOfMessages (juce::MidiBuffer& dest, int numSamples)
{
    removeNextBlockOfMessages (dest, numSamples, juce::Time::getMillisecondCounterHiRes());
}

void MidiCollector::removeNextBlockOfMessages (juce::MidiBuffer& dest, int numSamples, double nowMs)
{
    jassert (numSamples > 0);
    const juce::ScopedLock sl (lock);
    const auto elapsedSamples =
        juce::jmax (1, juce::roundToInt ((nowMs - lastCallbackMs) * 0.001 * sampleRate));
    lastCallbackMs = nowMs;
    if (incoming.isEmpty())
        return;

    const auto last = numSamples - 1;
    if (elapsedSamples > numSamples)
    {
        // Late: the time since the last block is squeezed into this one, all of it.
        const auto scale = (double) numSamples / elapsedSamples;
        for (const auto meta : incoming)
            dest.addEvent (meta.data, meta.numBytes,
                           juce::jlimit (0, last, (int) (meta.samplePosition * scale)));
    }
    else
    {
        // On time: the messages keep their spacing, towards the end of the block.
        const auto start = numSamples - elapsedSamples;
        for (const auto meta : incoming)
            dest.addEvent (meta.data, meta.numBytes,
                           juce::jlimit (0, last, meta.samplePosition + start));
    }
    incoming.clear();
}

} // namespace quor::host
