#pragma once

#include "quor/host/GraphConfig.h"
#include "quor/host/SoundingNotes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace quor::host
{

// The MIDI each track's voice is handed in a block: the track's share of the sequencer side
// (its channel) and, on the keyboard's track, the keyboard's messages, merged in the order they
// came; or, while a panic or a lost keyboard releases the voice, that release instead.
//
// What always holds:
// - A voice receives its messages in the order they came, whatever their sources: by sample
//   position, and at one position the sequencer side's before the keyboard's, each side in its
//   own order.
// - A message at a non-zero multiple of 16 samples reaches the voice one sample earlier, after
//   every message that really was there (the order above holds). The mda instruments of
//   Steinberg's VST 3 SDK, a widely used collection, lose every note event at such an offset: a
//   note-on never sounds, and a note-off leaves its note held until the plug-in is reloaded
//   (they take no All Notes Off either). One sample is 21 µs at 48 kHz, never heard.
// - Each track keeps a SoundingNotes table of the voice it follows: a note-off for a note the
//   voice does not sound never reaches it, and a release sends only what the voice holds.
// - No message reaches a voice on a channel it does not declare: those are folded onto the
//   channels it has (the sequencer plays track t on channel t + 1, a keyboard plays on any).
// - A track without MIDI in a block costs a check, whatever it holds; a track whose voice
//   takes no MIDI is routed nothing.
// - Nothing allocates, locks or throws: each buffer keeps what reserve() gave it, and a message
//   that would take a buffer past that is dropped.
//
// Audio thread only; reserve runs while no block does.
class VoiceMidi
{
public:
    static constexpr int kNumTracks = GraphConfig::kNumTracks;

    // Gives each track's buffer room for `bytes` of MIDI: what every source may bring into one
    // block, and at least one block of a release.
    void reserve (int bytes);

    // Starts a block of `graph`. Each track follows its voice (the first processor of a MIDI
    // track whose voice takes MIDI); on a panic every voice, and otherwise the voice of
    // `lostKeyboardTrack` (-1: none), begins releasing what it holds. A voice with a release
    // under way is handed that release's share of this block, and none of the block's MIDI.
    void beginBlock (const GraphConfig& graph, bool panic, int lostKeyboardTrack) noexcept;

    // Hands the block's MIDI to the voices: a sequencer-side message to the track of its channel
    // (1 to 16 play tracks 0 to 15, system messages none), every keyboard message to
    // `keyboardTrack` (none when it is not a track). Called once a block, after beginBlock.
    void route (const juce::MidiBuffer& sequencer, const juce::MidiBuffer& keyboard,
                int keyboardTrack) noexcept;

    // What track `t`'s voice processes this block. The voice may write its MIDI output into it.
    juce::MidiBuffer& forVoice (int t) noexcept { return midi[(size_t) t]; }

    // Every table starts empty again: the voices were replaced or prepared again and hold
    // nothing.
    void forget() noexcept;

private:
    bool takesMidi (int t) const noexcept { return ((openTracks >> t) & 1u) != 0; }
    // Hands one message to track `t`, whose voice takes this block's MIDI: folded onto its
    // channels, past its table of notes and moved off a multiple of 16 samples.
    void toVoice (int t, const juce::MidiMessageMetadata& event) noexcept;

    std::array<juce::MidiBuffer, kNumTracks> midi;
    std::array<SoundingNotes, kNumTracks> notes;
    std::array<int, kNumTracks> declaredChannels{};
    std::uint32_t openTracks = 0; // bit t: track t's voice takes this block's MIDI
    int reservedBytes = 0;
};

} // namespace quor::host
