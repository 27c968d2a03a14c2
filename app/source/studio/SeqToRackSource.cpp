#include "studio/SeqToRackSource.h"

#include <algorithm>

namespace kavra::studio
{
namespace
{

int channelOf (std::uint8_t track) noexcept
{
    return (int) std::min<std::uint8_t> (track, quor::kTrackCount - 1) + 1;
}

// Adds one short message. The caller keeps kMidiBytesPerBlock free in the buffer, so this never
// grows it.
void add (juce::MidiBuffer& midi, const juce::MidiMessage& message, int offset) noexcept
{
    midi.addEvent (message.getRawData(), message.getRawDataSize(), offset);
}

void addNoteOff (juce::MidiBuffer& midi, const quor::ScheduledNoteOff& off, int offset) noexcept
{
    add (midi, juce::MidiMessage::noteOff (channelOf (off.track), off.note & 0x7f), offset);
}

} // namespace

SeqToRackSource::SeqToRackSource()
{
    pendingNoteOffs.reserve ((std::size_t) kNoteOffQueueCapacity);
    switchTracksToStep();
    engine.publishSnapshot (snapshots);
}

SeqToRackSource::~SeqToRackSource() = default;

void SeqToRackSource::switchTracksToStep()
{
    // The engine starts on its Generator machine; the application starts on sixteen Step tracks,
    // and each track's active variation holds what the track now plays.
    for (int t = 0; t < quor::kTrackCount; ++t)
    {
        engine.setTrackSequencerMachine (t, (int) quor::SequencerMachineKind::Step);
        auto& track = engine.state.tracks[(std::size_t) t];
        auto& variation = track.active();
        variation.machine = track.machine;
        variation.generator = track.generator;
        for (int i = 0; i < quor::kVariationOwnedParamCount; ++i)
            variation.ownedParams[(std::size_t) i] =
                track.params[quor::kVariationOwnedParams[(std::size_t) i]];
        variation.generatorParams = track.generatorParams;
        variation.used = 1;
        variation.dirty = 0;
    }
}

void SeqToRackSource::produceBlock (juce::MidiBuffer& midi, int numSamples, double sampleRate)
{
    const auto n = std::max (numSamples, 0);
    applyWaitingEvents();
    applyPendingTempo();

    // Read before process: the engine stamps this block's note-off ends from here.
    const auto engineStart = engine.clock.samplePosition;
    engine.process ({ sampleRate, (unsigned) n, samplePos }, nullptr, (unsigned) n);
    engine.publishSnapshot (snapshots);

    // Every note-off goes in before the note-ons: at one offset an ending note must not cut the
    // note of the same pitch that starts there.
    emitDueNoteOffs (midi, samplePos + (std::uint64_t) n);
    emitNewNoteOffs (midi, engineStart, n);
    emitNoteOns (midi);
    samplePos += (std::uint64_t) n;
}

void SeqToRackSource::applyWaitingEvents() noexcept
{
    for (int i = 0; i < kMaxEventsPerBlock; ++i)
    {
        const auto t = tail.load (std::memory_order_relaxed);
        if (t == head.load (std::memory_order_acquire))
            return;
        const auto entry = ring[(std::size_t) t];
        tail.store ((t + 1) % kRingSize, std::memory_order_release);
        engine.applyControlEvent ({ entry.type, entry.index, entry.value });
    }
}

void SeqToRackSource::applyPendingTempo() noexcept
{
    const auto bpm = pendingTempo.exchange (-1);
    if (bpm > 0)
        engine.state.tempo = std::clamp (bpm, kMinTempo, kMaxTempo);
}

void SeqToRackSource::emitDueNoteOffs (juce::MidiBuffer& midi, std::uint64_t blockEnd) noexcept
{
    // Walks the queue once, sending what is due and moving the rest up in order.
    std::size_t kept = 0;
    for (const auto& off : pendingNoteOffs)
    {
        if (off.endSample < blockEnd)
            addNoteOff (midi, off, (int) (std::max (off.endSample, samplePos) - samplePos));
        else
            pendingNoteOffs[kept++] = off;
    }
    pendingNoteOffs.resize (kept);
}

void SeqToRackSource::emitNewNoteOffs (juce::MidiBuffer& midi, std::uint64_t engineStart,
                                       int numSamples) noexcept
{
    const auto blockEnd = samplePos + (std::uint64_t) numSamples;
    for (const auto& off : engine.output.noteOffs)
    {
        const auto after = off.endSample > engineStart ? off.endSample - engineStart : 0;
        const auto due = samplePos + after;
        if (due < blockEnd)
            addNoteOff (midi, off, (int) (due - samplePos));
        else if (pendingNoteOffs.size() < (std::size_t) kNoteOffQueueCapacity)
            pendingNoteOffs.push_back ({ off.track, off.note, due });
        else
            addNoteOff (midi, off, std::max (numSamples - 1, 0)); // early rather than never
    }
}

void SeqToRackSource::emitNoteOns (juce::MidiBuffer& midi) noexcept
{
    for (const auto& on : engine.output.noteOns)
        add (midi,
             juce::MidiMessage::noteOn (channelOf (on.track), on.note & 0x7f,
                                        (float) on.velocity / 127.0f),
             (int) on.offset);
}

} // namespace kavra::studio
