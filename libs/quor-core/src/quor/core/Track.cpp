/*
 * Implements slot lookup, effect cycling, the selection fallback after a voice removal and effect
 * reordering for a single track; each changes only the track itself.
 */
#include "quor/core/Track.h"

namespace quor::core
{

Slot* Track::slotAt (const SlotSelection& s)
{
    // Delegates to the const overload; casting the result back is sound because this track is not
    // const here.
    return const_cast<Slot*> (static_cast<const Track&> (*this).slotAt (s));
}

const Slot* Track::slotAt (const SlotSelection& s) const
{
    if (s.kind == SlotKind::Voice)
        return voice ? &*voice : nullptr;

    if (s.fxIndex < 0 || static_cast<std::size_t> (s.fxIndex) >= fx.size())
        return nullptr;
    return &fx[static_cast<std::size_t> (s.fxIndex)];
}

void Track::cycleFx()
{
    if (fx.empty())
        return;

    const auto count = static_cast<std::int32_t> (fx.size());
    // With three effects, Fx 2 wraps to Fx 0, and a voice selection also goes to Fx 0.
    const bool inChain =
        selection.kind == SlotKind::Fx && selection.fxIndex >= 0 && selection.fxIndex < count;
    // A stale index outside the chain restarts at the first effect rather than landing on a
    // remainder of a negative or oversized position.
    selection = { SlotKind::Fx, inChain ? (selection.fxIndex + 1) % count : 0 };
    selectedPage = 0;
}

void Track::selectFirstAvailable_()
{
    if (voice || fx.empty())
        selection = { SlotKind::Voice, 0 };
    else
        selection = { SlotKind::Fx, 0 };
    selectedPage = 0;
}

void Track::moveFx (int from, int to)
{
    const auto n = static_cast<int> (fx.size());
    if (from < 0 || to < 0 || from >= n || to >= n || from == to)
        return;

    // Erasing first shortens the chain, so inserting at `to` lands exactly there: moving 0 to 2 in
    // x, y, z gives y, z, x.
    Slot moved = std::move (fx[static_cast<std::size_t> (from)]);
    fx.erase (fx.begin() + from);
    fx.insert (fx.begin() + to, std::move (moved));
}

} // namespace quor::core
