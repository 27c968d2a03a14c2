// An instrument that takes note events the way many plug-ins outside JUCE do: into a queue of
// 64 events a block. A host that sends more overruns it; this one records the overrun where
// such a plug-in would write past its buffers. It also records what the hosting tests need to
// judge an all-off set: the most note events in one block, the notes still held, note-offs
// without a note-on, and the All Sound Off / All Notes Off messages per channel. It sounds a
// steady 0.1 on both sides while any note is held.
//
// The record is its state: getStateInformation returns it as one line of text ending in ";",
// "blocks=.. most=.. overruns=.. held=.. unmatched=.. noteEvents=.. soundOff=.. notesOff=..
// soundOffChannels=.. notesOffChannels=.. sysEx=..;" (the two channel fields bit masks, bit
// c - 1 = channel c), and starts a new record: every field but "held" counts from the last
// read. Setting the state does nothing.
//
// A SysEx message stands for a sound sent to it from outside its parameters (as a patch dump
// to a hardware synth's editor would be): it counts them ("sysEx") and, in the block that took
// one, tells the host that its state changed beyond its parameters, as a VST3 does by setDirty.
//
// The MIDI-controller parameters of JUCE's VST3 wrapper are kept, so that controller messages
// from the host reach it.

#include "TestProcessorBase.h"

#include <array>
#include <atomic>

namespace
{

class TestNoteQueue final : public TestProcessorBase
{
public:
    static constexpr int kQueueSize = 64;

    TestNoteQueue()
        : TestProcessorBase (
              BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo()))
    {
    }

    const juce::String getName() const override { return "KavraTestNoteQueue"; }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        int queued = 0;
        bool tookSysEx = false;
        for (const auto meta : midi)
        {
            const auto message = meta.getMessage();
            if (message.isNoteOnOrOff())
                queued = enqueue (queued, message);
            else if (message.isAllSoundOff())
                noteAllOff (soundOff, soundOffChannels, message.getChannel());
            else if (message.isAllNotesOff())
                noteAllOff (notesOff, notesOffChannels, message.getChannel());
            else if (message.isSysEx())
                tookSysEx = true;
        }
        if (tookSysEx)
        {
            sysEx.fetch_add (1);
            updateHostDisplay (ChangeDetails{}.withNonParameterStateChanged (true));
        }
        if (queued > kQueueSize)
            overruns.fetch_add (1);
        most.store (juce::jmax (most.load(), queued));
        blocks.fetch_add (1);
        play (queued);

        buffer.clear();
        if (heldNotes() > 0)
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.1f,
                                                   buffer.getNumSamples());
    }

    void getStateInformation (juce::MemoryBlock& dest) override
    {
        const auto text =
            "blocks=" + juce::String (blocks.load()) + " most=" + juce::String (most.load()) +
            " overruns=" + juce::String (overruns.load()) + " held=" + juce::String (heldNotes()) +
            " unmatched=" + juce::String (unmatched.load()) +
            " noteEvents=" + juce::String (noteEvents.load()) +
            " soundOff=" + juce::String (soundOff.load()) +
            " notesOff=" + juce::String (notesOff.load()) +
            " soundOffChannels=" + juce::String (soundOffChannels.load()) +
            " notesOffChannels=" + juce::String (notesOffChannels.load()) +
            " sysEx=" + juce::String (sysEx.load()) + ";";
        dest.replaceAll (text.toRawUTF8(), text.getNumBytesAsUTF8());
        restart();
    }

private:
    void restart()
    {
        blocks = 0;
        most = 0;
        overruns = 0;
        unmatched = 0;
        noteEvents = 0;
        soundOff = 0;
        notesOff = 0;
        soundOffChannels = 0;
        notesOffChannels = 0;
        sysEx = 0;
    }

    struct NoteEvent
    {
        int channel = 0, note = 0;
        bool on = false;
    };

    // Like a fixed queue that the plug-in fills from the host's event list: what does not fit
    // is where an unchecked one would write past its end.
    int enqueue (int queued, const juce::MidiMessage& message)
    {
        noteEvents.fetch_add (1);
        if (queued < kQueueSize)
            queue[(size_t) queued] = { message.getChannel() - 1, message.getNoteNumber(),
                                       message.isNoteOn() };
        return queued + 1;
    }

    void play (int queued)
    {
        for (int i = 0; i < juce::jmin (queued, kQueueSize); ++i)
        {
            const auto& e = queue[(size_t) i];
            auto& count = held[(size_t) e.channel][(size_t) e.note];
            if (e.on)
                ++count;
            else if (count > 0)
                --count;
            else
                unmatched.fetch_add (1);
        }
    }

    static void noteAllOff (std::atomic<int>& count, std::atomic<int>& channels, int channel)
    {
        count.fetch_add (1);
        channels.fetch_or (1 << (channel - 1));
    }

    int heldNotes() const
    {
        int total = 0;
        for (const auto& channel : held)
            for (const auto count : channel)
                total += count;
        return total;
    }

    std::array<NoteEvent, kQueueSize> queue{};
    std::array<std::array<int, 128>, 16> held{};
    std::atomic<int> blocks{ 0 }, most{ 0 }, overruns{ 0 }, unmatched{ 0 };
    std::atomic<int> soundOff{ 0 }, notesOff{ 0 }, soundOffChannels{ 0 }, notesOffChannels{ 0 };
    std::atomic<int> sysEx{ 0 };
    std::atomic<long> noteEvents{ 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestNoteQueue)
};

} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TestNoteQueue();
}
