/*
 * Dispatches one engine block to the four voice pools. splitNotes sorts the block's note-ons into
 * per-machine lists in notes_, then render hands each list to its pool, and each pool adds into
 * the same outputs. reset and resetTrack forward to every pool.
 */
#include "quor/SoundMachineRenderBank.h"

namespace quor
{
namespace
{
std::span<const NoteEvent> asSpan (const BoundedList<NoteEvent, kMaxNotesPerBlock>& list)
{
    // The span views notes_ storage and is used only within the same render call.
    return { list.begin(), list.end() };
}
} // namespace

void SoundMachineRenderBank::splitNotes (const EngineState& state, const EngineOutputBlock& block)
{
    // Cleared every block so the previous block's notes never start again.
    for (auto& list : notes_)
        list.clear();
    for (const auto& note : block.noteOns)
    {
        if (note.track >= kTrackCount)
            continue;
        const auto machine = static_cast<int> (state.tracks[note.track].soundMachine);
        // Machines 1..4 map to lists 0..3; any other value drops the note.
        if (machine >= 1 && machine <= 4)
            notes_[static_cast<std::size_t> (machine - 1)].push (note);
    }
}

void SoundMachineRenderBank::render (const EngineState& state, const EngineOutputBlock& block,
                                     float* const* out, unsigned n, double sampleRate)
{
    // Checked before splitting, so an unrenderable block leaves notes_ untouched.
    if (!voice::canRender (out, n, sampleRate))
        return;
    splitNotes (state, block);
    osc1_.render (state, asSpan (notes_[0]), out, n, sampleRate);
    fm_.render (state, asSpan (notes_[1]), out, n, sampleRate);
    noise_.render (state, asSpan (notes_[2]), out, n, sampleRate);
    sample_.render (state, asSpan (notes_[3]), out, n, sampleRate, samplePool_);
}

void SoundMachineRenderBank::reset()
{
    osc1_.reset();
    fm_.reset();
    noise_.reset();
    sample_.reset();
}

void SoundMachineRenderBank::resetTrack (std::uint8_t track)
{
    osc1_.resetTrack (track);
    fm_.resetTrack (track);
    noise_.resetTrack (track);
    sample_.resetTrack (track);
}
} // namespace quor
