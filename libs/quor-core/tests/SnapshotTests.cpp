/*
 * Unit tests for SnapshotPair and mergeCapture. A SnapshotPair holds two captured sides, A and B,
 * and builds deltas for the parameters found on both sides. Each setMorph call returns the
 * parameter writes for the new position. The tests cover gliding continuous values, latching
 * discrete ones, the difference threshold, how keys pair up, position clamping, resending after a
 * recapture or restore, and clear. The mergeCapture tests check which entries of the previous side
 * survive a new capture, and in what order.
 */
#include "quor/core/Snapshots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

using namespace quor::core;

namespace quor::core
{
// Lets gtest print entries in failure messages. Voice slots are shown without an fx index.
void PrintTo (const SnapshotEntry& e, std::ostream* os)
{
    *os << "{track " << e.track << (e.slot.kind == SlotKind::Voice ? " voice" : " fx ")
        << (e.slot.kind == SlotKind::Voice ? "" : std::to_string (e.slot.fxIndex)) << " "
        << e.paramId << "=" << e.value << "}";
}
} // namespace quor::core

namespace
{
// By default an entry is continuous parameter p0 on the voice of track 0.
SnapshotEntry entry (float value, bool discrete = false, const char* id = "p0",
                     SlotSelection slot = { SlotKind::Voice, 0 }, int track = 0)
{
    return { track, slot, id, value, discrete };
}

// Each side gets a single entry, so the pair has at most one delta and each step writes at most
// one value.
SnapshotPair pairOf (SnapshotEntry a, SnapshotEntry b)
{
    SnapshotPair pair;
    pair.capture (SnapshotSlot::A, { a });
    pair.capture (SnapshotSlot::B, { b });
    return pair;
}

// The single value written by a morph step, or nothing.
std::optional<float> step (SnapshotPair& pair, float position)
{
    const auto writes = pair.setMorph (position);
    if (writes.empty())
        return std::nullopt;
    // More than one write fails the test, and only the first value is returned.
    EXPECT_EQ (writes.size(), 1u);
    return writes.front().value;
}

struct MorphStep
{
    float position;
    std::optional<float> written;
};

// Every position goes to the same pair in order, so what each step expects depends on what the
// earlier steps wrote.
void runSteps (SnapshotPair& pair, std::initializer_list<MorphStep> steps)
{
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.position);
        EXPECT_EQ (step (pair, s.position), s.written);
    }
}
} // namespace

TEST (SnapshotPair, ContinuousDeltasGlideAndSkipSmallChanges)
{
    auto pair = pairOf (entry (0.0f), entry (1.0f));
    // Values follow a + (b - a) * position, built with fma the same way. At 0.502 the value is
    // 0.002 past the last written 0.5, so it is written. Reaching 1.0 a second time writes
    // nothing, because the value did not change.
    runSteps (pair, {
                        { 0.5f, 0.5f },
                        { 0.5004f, std::nullopt }, // moved 0.0004, below 1/1024
                        { 0.502f, std::fma (1.0f, 0.502f, 0.0f) },
                        { 1.0f, 1.0f },
                        { 1.0f, std::nullopt },
                        { 0.0f, 0.0f },
                    });
}

TEST (SnapshotPair, EndsLandExactlyEvenAfterTinySteps)
{
    auto pair = pairOf (entry (0.2f), entry (0.8f));
    // At 0.9995 the value is 0.2 + 0.6 * 0.9995 = 0.7997. The step to 1.0 moves it only 0.0003,
    // yet it still writes exactly 0.8.
    runSteps (pair, { { 0.9995f, std::fma (0.6f, 0.9995f, 0.2f) }, { 1.0f, 0.8f } });
}

TEST (SnapshotPair, DiscreteDeltasLatchOutsideTheDeadBand)
{
    // Only side A is marked discrete, yet the delta latches. Positions from 0.45 to 0.55 inclusive
    // write nothing and keep whichever side was last written. 0.4 latches A's 0.0, and 0.5501
    // latches B's 1.0.
    auto pair = pairOf (entry (0.0f, true), entry (1.0f, false));
    runSteps (pair, {
                        { 0.3f, 0.0f },
                        { 0.5f, std::nullopt },
                        { 0.6f, 1.0f },
                        { 0.5f, std::nullopt },
                        { 0.45f, std::nullopt },
                        { 0.4f, 0.0f },
                        { 0.55f, std::nullopt },
                        { 0.5501f, 1.0f },
                    });
}

TEST (SnapshotPair, DifferencesUpToTheThresholdDoNotMorph)
{
    // B is only 0.0005 above A, which is not more than kThreshold, so no delta forms and no morph
    // writes anything.
    auto close = pairOf (entry (0.2f), entry (0.2005f));
    EXPECT_TRUE (close.deltas().empty());
    EXPECT_TRUE (close.setMorph (0.7f).empty());

    auto exact = pairOf (entry (0.5f), entry (0.5f + SnapshotPair::kThreshold));
    EXPECT_TRUE (exact.deltas().empty()); // strictly greater is needed
}

TEST (SnapshotPair, OnlyEntriesWithTheSameKeyPairUpAndOnlyTheFirst)
{
    SnapshotPair pair;
    // Entries pair up only when track, slot kind, fxIndex and paramId all match. p0 differs in
    // fxIndex, p2 exists only in A and only-in-b only in B. That leaves p1, matched with the first
    // p1 in B (0.6).
    pair.capture (SnapshotSlot::A, { entry (0.0f, false, "p0", { SlotKind::Fx, 0 }),
                                     entry (0.0f, false, "p1"), entry (0.0f, false, "p2") });
    pair.capture (SnapshotSlot::B,
                  { entry (1.0f, false, "p0", { SlotKind::Fx, 1 }),       // other fxIndex
                    entry (0.6f, false, "p1"), entry (0.9f, false, "p1"), // first one wins
                    entry (1.0f, false, "only-in-b") });
    ASSERT_EQ (pair.deltas().size(), 1u);
    EXPECT_EQ (pair.deltas()[0].paramId, "p1");
    EXPECT_EQ (pair.deltas()[0].b, 0.6f);
}

TEST (SnapshotPair, WithOneSideMissingThePositionIsStoredButNothingIsWritten)
{
    SnapshotPair pair;
    // Only A has been captured, so no deltas exist. The position is still recorded.
    pair.capture (SnapshotSlot::A, { entry (0.0f) });
    EXPECT_TRUE (pair.setMorph (0.7f).empty());
    EXPECT_FLOAT_EQ (pair.morph(), 0.7f);
}

TEST (SnapshotPair, PositionsAreClampedAndNonFinitePositionsIgnored)
{
    auto pair = pairOf (entry (0.0f), entry (1.0f));
    // Positions are clamped into [0, 1]: -3 becomes 0 and 2 becomes 1.
    pair.setMorph (-3.0f);
    EXPECT_EQ (pair.morph(), 0.0f);
    pair.setMorph (2.0f);
    EXPECT_EQ (pair.morph(), 1.0f);

    pair.setMorph (0.25f);
    // NaN and both infinities return no writes and keep the earlier 0.25.
    for (float bad :
         { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
           -std::numeric_limits<float>::infinity() })
    {
        EXPECT_TRUE (pair.setMorph (bad).empty());
        EXPECT_EQ (pair.morph(), 0.25f);
    }

    // restore takes each side with a flag saying whether it is present, plus a position. The
    // position is clamped the same way, and a NaN keeps the current 1.0.
    pair.restore ({}, false, {}, false, 1.5f);
    EXPECT_EQ (pair.morph(), 1.0f);
    pair.restore ({}, false, {}, false, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (pair.morph(), 1.0f);
}

TEST (SnapshotPair, RecaptureSendsEveryDeltaAgain)
{
    SnapshotPair pair;
    pair.capture (SnapshotSlot::A, { entry (0.0f, false, "p0"), entry (0.0f, true, "p1") });
    pair.capture (SnapshotSlot::B, { entry (1.0f, false, "p0"), entry (1.0f, true, "p1") });
    // The first call writes both deltas. A second call at the same position writes nothing.
    EXPECT_EQ (pair.setMorph (0.6f).size(), 2u);
    EXPECT_TRUE (pair.setMorph (0.6f).empty());

    // Capturing B again, even with the same values, makes the next call at the same position
    // resend both deltas.
    pair.capture (SnapshotSlot::B, { entry (1.0f, false, "p0"), entry (1.0f, true, "p1") });
    EXPECT_EQ (pair.setMorph (0.6f).size(), 2u);

    // restore has the same effect: both deltas are written again.
    pair.restore (pair.sideA(), true, pair.sideB(), true, 0.6f);
    EXPECT_EQ (pair.setMorph (0.6f).size(), 2u);
}

TEST (SnapshotPair, ClearReturnsToTheStart)
{
    auto pair = pairOf (entry (0.0f), entry (1.0f));
    pair.setMorph (0.3f);
    // clear drops both sides and their deltas and puts the position back to 0.
    pair.clear();
    EXPECT_FALSE (pair.hasA() || pair.hasB());
    EXPECT_TRUE (pair.sideA().empty() && pair.sideB().empty() && pair.deltas().empty());
    EXPECT_EQ (pair.morph(), 0.0f);
}

namespace
{
constexpr SlotSelection kVoice{ SlotKind::Voice, 0 };
constexpr SlotSelection fx (int i)
{
    return { SlotKind::Fx, i };
}

// Builds continuous entries only. The merge tests compare whole entries, so the discrete flag
// stays fixed.
SnapshotEntry at (int track, SlotSelection slot, const char* id, float value)
{
    return { track, slot, id, value, false };
}

// A side captured earlier: track 0's voice and effects 0 (a gain) and 1, track 2's effect 0 and
// track 3's voice.
const std::vector<SnapshotEntry> kPrevious = {
    at (0, kVoice, "p0", 0.1f), at (0, fx (0), "p0", 0.3f), at (0, fx (0), "p1", 0.0f),
    at (0, fx (1), "p0", 0.5f), at (2, fx (0), "p0", 0.7f), at (3, kVoice, "p0", 0.9f),
};

// capture holds the entries that were read plus the addresses of slots that could not be read.
// expected is the merged side.
struct MergeCase
{
    const char* name;
    std::vector<SnapshotEntry> previous;
    SnapshotCapture capture;
    std::vector<SnapshotEntry> expected;
};

// The merge keeps the capture's entries as they are. It then appends kPrevious's entries for each
// address listed as unread, in kPrevious's order. Previous entries for slots that were neither
// read nor listed are dropped. In the second case, track 0's effect 0 is unread, so its p0 0.3 and
// p1 0.0 follow the three entries read. Unread addresses that kPrevious never held add nothing.
const MergeCase kMergeCases[] = {
    { "every slot read again replaces the whole side",
      kPrevious,
      { { at (0, kVoice, "p0", 0.2f), at (0, fx (0), "p0", 0.4f), at (3, kVoice, "p0", 0.6f) },
        {} },
      { at (0, kVoice, "p0", 0.2f), at (0, fx (0), "p0", 0.4f), at (3, kVoice, "p0", 0.6f) } },
    { "a missing effect keeps its entries, after what was read",
      kPrevious,
      { { at (0, kVoice, "p0", 0.2f), at (0, fx (1), "p0", 0.6f), at (2, fx (0), "p0", 0.8f) },
        { { 0, fx (0) } } },
      { at (0, kVoice, "p0", 0.2f), at (0, fx (1), "p0", 0.6f), at (2, fx (0), "p0", 0.8f),
        at (0, fx (0), "p0", 0.3f), at (0, fx (0), "p1", 0.0f) } },
    { "a missing voice keeps its entries, after the effects of its own track",
      kPrevious,
      { { at (0, kVoice, "p0", 0.2f), at (3, fx (0), "q", 0.4f) }, { { 3, kVoice } } },
      { at (0, kVoice, "p0", 0.2f), at (3, fx (0), "q", 0.4f), at (3, kVoice, "p0", 0.9f) } },
    { "missing slots on every track keep theirs while the rest is read",
      kPrevious,
      { { at (0, fx (1), "p0", 0.6f) }, { { 0, kVoice }, { 0, fx (0) }, { 2, fx (0) } } },
      { at (0, fx (1), "p0", 0.6f), at (0, kVoice, "p0", 0.1f), at (0, fx (0), "p0", 0.3f),
        at (0, fx (0), "p1", 0.0f), at (2, fx (0), "p0", 0.7f) } },
    { "effects removed from the rack and a track emptied take their entries with them",
      kPrevious,
      { { at (0, kVoice, "p0", 0.2f), at (0, fx (0), "p0", 0.4f) }, {} },
      { at (0, kVoice, "p0", 0.2f), at (0, fx (0), "p0", 0.4f) } },
    { "a missing slot the side never held has nothing to keep",
      kPrevious,
      { { at (0, kVoice, "p0", 0.2f) }, { { 5, fx (3) } } },
      { at (0, kVoice, "p0", 0.2f) } },
    { "the first capture of a side keeps nothing",
      {},
      { { at (0, kVoice, "p0", 0.2f) }, { { 0, fx (0) } } },
      { at (0, kVoice, "p0", 0.2f) } },
    { "only the same slot of the same track is kept",
      kPrevious,
      { {}, { { 1, fx (0) }, { 0, fx (2) }, { 3, fx (0) } } },
      {} },
};

// Orders in which a capture source may read the slots it can read (track 0's voice and second
// effect, track 2's effect), and the slots it may find unread, each with what the side kept for
// them from kPrevious, in kPrevious's order whatever order the unread slots are listed in.
struct CaptureOrder
{
    const char* name;
    std::vector<SnapshotEntry> read;
};

const CaptureOrder kCaptureOrders[] = {
    { "voice first, tracks in order",
      { at (0, kVoice, "p0", 0.2f), at (0, fx (1), "p0", 0.6f), at (2, fx (0), "p0", 0.8f) } },
    { "effects before the voice",
      { at (0, fx (1), "p0", 0.6f), at (0, kVoice, "p0", 0.2f), at (2, fx (0), "p0", 0.8f) } },
    { "a later track first",
      { at (2, fx (0), "p0", 0.8f), at (0, fx (1), "p0", 0.6f), at (0, kVoice, "p0", 0.2f) } },
    { "one slot's parameters around another slot's",
      { at (0, fx (1), "p1", 0.1f), at (0, kVoice, "p0", 0.2f), at (0, fx (1), "p0", 0.6f),
        at (2, fx (0), "p0", 0.8f) } },
};

struct UnreadSlots
{
    const char* name;
    std::vector<SlotAddress> unread;
    std::vector<SnapshotEntry> kept;
};

// The third case lists track 3's voice before track 0's effect. kept still puts the effect's
// entries first, because they come first in kPrevious.
const UnreadSlots kUnreadSlots[] = {
    { "nothing unread", {}, {} },
    { "an effect unread",
      { { 0, fx (0) } },
      { at (0, fx (0), "p0", 0.3f), at (0, fx (0), "p1", 0.0f) } },
    { "a later voice unread before an effect",
      { { 3, kVoice }, { 0, fx (0) } },
      { at (0, fx (0), "p0", 0.3f), at (0, fx (0), "p1", 0.0f), at (3, kVoice, "p0", 0.9f) } },
};
} // namespace

TEST (SnapshotCaptureMerge, KeepsThePreviousEntriesOfTheSlotsNotReadAndNothingElse)
{
    for (const auto& c : kMergeCases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (mergeCapture (c.previous, c.capture), c.expected);
    }
}

// A side is the capture exactly as it came, whatever order the source read the slots in; the
// entries kept for unread slots follow it. The set format stores the side in this order.
TEST (SnapshotCaptureMerge, KeepsTheCaptureOrderAndPutsKeptEntriesAfterIt)
{
    // All 4 read orders are crossed with all 3 unread sets, 12 runs in total. Each expects the
    // read entries unchanged, followed by the kept ones.
    for (const auto& order : kCaptureOrders)
        for (const auto& unread : kUnreadSlots)
        {
            SCOPED_TRACE (std::string (order.name) + ", " + unread.name);
            auto expected = order.read;
            expected.insert (expected.end(), unread.kept.begin(), unread.kept.end());
            EXPECT_EQ (mergeCapture (kPrevious, { order.read, unread.unread }), expected);
        }
}
