#include "quor/host/VoiceMidi.h"

#include "quor/host/MidiBufferBytes.h"

namespace quor::host
{
namespace
{

// A message of at most three bytes (every channel message is one) as it will lie in a voice's
// buffer, header included, so that it is folded in place and appended in one copy.
class ShortEvent
{
public:
    static constexpr int kMaxBytes = 3;

    ShortEvent (const juce::MidiMessageMetadata& event, int position) noexcept
        : numBytes (event.numBytes)
    {
        juce::writeUnaligned<juce::int32> (bytes.data(), position);
        juce::writeUnaligned<juce::uint16> (bytes.data() + sizeof (juce::int32),
                                            (juce::uint16) numBytes);
        if (numBytes == kMaxBytes) // most messages: a copy of known length
            std::copy_n (event.data, kMaxBytes, message());
        else
            std::copy_n (event.data, numBytes, message());
    }

    juce::uint8* message() noexcept { return bytes.data() + kEventHeaderBytes; }

    // Appends it to `midi`, none of whose events lies after its position.
    void appendTo (juce::MidiBuffer& midi) const noexcept
    {
        if (numBytes == kMaxBytes) // most messages: a copy of known length
            midi.data.addArray (bytes.data(), kEventHeaderBytes + kMaxBytes);
        else
            midi.data.addArray (bytes.data(), kEventHeaderBytes + numBytes);
    }

private:
    int numBytes;
    std::array<juce::uint8, kEventHeaderBytes + kMaxBytes> bytes{};
};

// The MIDI channel (1 to 16) of a channel-voice message, 0 for system messages. Reads the
// status byte directly: building a juce::MidiMessage could allocate for long messages.
int channelOf (const juce::uint8* message, int numBytes) noexcept
{
    if (numBytes < 1)
        return 0;
    const auto status = message[0];
    return (status >= 0x80 && status < 0xf0) ? (status & 0x0f) + 1 : 0;
}

// A channel message for a channel beyond the ones the voice declares is moved onto them (channel
// c to 1 + (c - 1) mod declared); any other message stays as it is.
void foldOntoDeclaredChannels (juce::uint8* message, int numBytes, int declared) noexcept
{
    const auto channel = channelOf (message, numBytes);
    if (declared > 0 && channel > declared)
        message[0] = (juce::uint8) ((message[0] & 0xf0) | ((channel - 1) % declared));
}

// Where a message reaches the voice: one sample before a non-zero multiple of 16, else where it
// is. Never decreasing, so messages handed over in order stay in order.
int voicePositionOf (int samplePosition) noexcept
{
    constexpr int lostEvery = 16;
    return samplePosition > 0 && samplePosition % lostEvery == 0 ? samplePosition - 1
                                                                 : samplePosition;
}

const void* voiceOf (const TrackRender& render) noexcept
{
    const auto takesMidi =
        render.inputChannelBase < 0 && render.voiceTakesMidi && !render.chain.empty();
    return takesMidi ? render.chain.front().get() : nullptr;
}

} // namespace

void VoiceMidi::reserve (int bytes)
{
    reservedBytes = std::max (bytes, SoundingNotes::kReleaseBytes);
    for (auto& buffer : midi)
        buffer.ensureSize ((size_t) reservedBytes);
}

void VoiceMidi::forget() noexcept
{
    for (auto& table : notes)
        table.follow (nullptr);
}

void VoiceMidi::beginBlock (const GraphConfig& graph, bool panic, int lostKeyboardTrack) noexcept
{
    openTracks = 0;
    for (int t = 0; t < kNumTracks; ++t)
    {
        const auto& render = graph.tracks[(size_t) t];
        const auto* voice = voiceOf (render);
        auto& table = notes[(size_t) t];
        auto& buffer = midi[(size_t) t];
        table.follow (voice);
        buffer.clear();
        if (voice == nullptr)
            continue;
        if (panic || t == lostKeyboardTrack)
            table.beginRelease (render.voiceMidiChannels);
        if (table.releasing())
        {
            // The block's own MIDI is held back: a block never carries more than one share.
            table.writeRelease (buffer);
            continue;
        }
        declaredChannels[(size_t) t] = render.voiceMidiChannels;
        openTracks |= 1u << t;
    }
}

void VoiceMidi::route (const juce::MidiBuffer& sequencer, const juce::MidiBuffer& keyboard,
                       int keyboardTrack) noexcept
{
    // The two sides are merged in time order, the sequencer side's first at one sample, and a
    // message is moved only as it is handed over: a key at 16k - 1 still goes before a step at
    // 16k, and every voice is handed its messages in time order.
    EventReader steps (sequencer), keys (keyboard);
    if (keyboardTrack < 0 || keyboardTrack >= kNumTracks || !takesMidi (keyboardTrack))
        keys.skipAll();
    for (;;)
    {
        const auto keyNext = !keys.done() && (steps.done() || keys.position() < steps.position());
        auto& side = keyNext ? keys : steps;
        if (side.done())
            return;
        const auto event = side.event();
        side.advance();
        const auto track = keyNext ? keyboardTrack : channelOf (event.data, event.numBytes) - 1;
        if (track >= 0 && takesMidi (track))
            toVoice (track, event);
    }
}

void VoiceMidi::toVoice (int t, const juce::MidiMessageMetadata& event) noexcept
{
    auto& buffer = midi[(size_t) t];
    if (buffer.data.size() + kEventHeaderBytes + event.numBytes > reservedBytes)
        return;
    const auto position = voicePositionOf (event.samplePosition);
    if (event.numBytes > ShortEvent::kMaxBytes)
    {
        appendLast (buffer, event.data, event.numBytes, position); // no channel, no note
        return;
    }
    ShortEvent e (event, position);
    foldOntoDeclaredChannels (e.message(), event.numBytes, declaredChannels[(size_t) t]);
    if (notes[(size_t) t].pass (e.message(), event.numBytes))
        e.appendTo (buffer);
}

} // namespace quor::host
