/*
 * Unit tests for Rack and Track: a new rack's sixteen default tracks, range-checked track access
 * and selection with their exact out_of_range messages, slot lookup, cycling and reordering of the
 * effect chain, fallback selection, and conversion of TargetType to and from text. The helpers
 * build tracks whose effects are named with single letters starting at A. A chain's order can then
 * be compared as one string such as "ABC".
 */
#include "quor/core/Rack.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace quor::core;

namespace
{
// Sets only the kind and the name. Every other field of the slot keeps its default.
Slot namedSlot (const std::string& name, SlotKind kind = SlotKind::Fx)
{
    Slot s;
    s.kind = kind;
    s.name = name;
    return s;
}

// Effect i is named 'A' + i, so a count of 3 gives the chain A, B, C in that order.
Track trackWithFx (int count)
{
    Track t;
    for (int i = 0; i < count; ++i)
        t.fx.push_back (namedSlot (std::string (1, static_cast<char> ('A' + i))));
    return t;
}

// Joins the names in chain order, so a reordered chain reads as a string such as "BCA".
std::string chainNames (const Track& t)
{
    std::string names;
    for (const auto& s : t.fx)
        names += s.name;
    return names;
}

// Returns the what() text of a std::out_of_range thrown by f, or "no exception" if f returns
// normally. Any other exception type leaves this helper and fails the test.
template <typename F>
std::string outOfRangeText (F&& f)
{
    try
    {
        f();
    }
    catch (const std::out_of_range& e)
    {
        return e.what();
    }
    return "no exception";
}
} // namespace

TEST (Rack, NewRackHasSixteenDefaultTracks)
{
    const Rack rack;
    EXPECT_EQ (rack.selectedTrack(), 0);
    for (int i = 0; i < Rack::kTrackCount; ++i)
    {
        SCOPED_TRACE (i);
        const auto& t = rack.track (i);
        EXPECT_EQ (t.index, i);
        EXPECT_FALSE (t.voice.has_value());
        EXPECT_TRUE (t.fx.empty());
        // A default track selects the voice at index 0 even though it has no voice slot.
        EXPECT_EQ (t.selection, (SlotSelection{ SlotKind::Voice, 0 }));
        EXPECT_EQ (t.selectedPage, 0);
        EXPECT_FALSE (t.muted);
        EXPECT_FALSE (t.soloed);
    }
}

TEST (Rack, IndicesOutsideTheRackThrowAndChangeNothing)
{
    Rack rack;
    // Selecting the last valid track first lets the final check show that failed calls leave the
    // selection where it was.
    rack.setSelectedTrack (15);
    EXPECT_EQ (rack.selectedTrack(), 15);

    EXPECT_EQ (outOfRangeText ([&] { rack.track (16); }), "Rack::track index out of range");
    EXPECT_EQ (outOfRangeText ([&] { rack.track (-1); }), "Rack::track index out of range");
    // std::as_const forces the const overload of track() so its range check is covered as well.
    EXPECT_EQ (outOfRangeText ([&] { std::as_const (rack).track (-5); }),
               "Rack::track index out of range");
    EXPECT_EQ (outOfRangeText ([&] { rack.setSelectedTrack (16); }),
               "Rack::setSelectedTrack index out of range");
    EXPECT_EQ (outOfRangeText ([&] { rack.setSelectedTrack (-1); }),
               "Rack::setSelectedTrack index out of range");
    EXPECT_EQ (rack.selectedTrack(), 15);
}

TEST (Track, SlotAtFindsOnlySlotsThatExist)
{
    Track t = trackWithFx (3);
    EXPECT_EQ (t.slotAt ({ SlotKind::Voice, 0 }), nullptr);
    EXPECT_EQ (t.slotAt ({ SlotKind::Fx, 3 }), nullptr);
    EXPECT_EQ (t.slotAt ({ SlotKind::Fx, -1 }), nullptr);
    ASSERT_NE (t.slotAt ({ SlotKind::Fx, 2 }), nullptr);
    EXPECT_EQ (t.slotAt ({ SlotKind::Fx, 2 })->name, "C");

    t.voice = namedSlot ("V", SlotKind::Voice);
    ASSERT_NE (t.slotAt ({ SlotKind::Voice, 7 }), nullptr); // fxIndex does not matter for a voice
    EXPECT_EQ (t.slotAt ({ SlotKind::Voice, 0 })->name, "V");

    t.slotAt ({ SlotKind::Fx, 1 })->parameters["p0"] = 0.5f; // changes go to the track
    EXPECT_EQ (t.fx[1].parameters.at ("p0"), 0.5f);
}

TEST (Track, CycleFxStepsFromTheVoiceThroughTheChainAndResetsThePage)
{
    Track t = trackWithFx (3);
    t.selection = { SlotKind::Voice, 2 }; // a remembered index is not resumed
    // Starting from the voice, each call moves to the next effect: 0, 1, 2, then back to 0. The
    // page is set to 4 before every step, so each step must reset it.
    const int expected[] = { 0, 1, 2, 0 };
    for (int index : expected)
    {
        t.selectedPage = 4;
        t.cycleFx();
        EXPECT_EQ (t.selection, (SlotSelection{ SlotKind::Fx, index }));
        EXPECT_EQ (t.selectedPage, 0);
    }
}

TEST (Track, CycleFxWithoutEffectsChangesNothing)
{
    Track t;
    t.selectedPage = 3;
    t.cycleFx();
    EXPECT_EQ (t.selection, (SlotSelection{ SlotKind::Voice, 0 }));
    // With an empty chain even the page is left alone, not only the selection.
    EXPECT_EQ (t.selectedPage, 3);
}

TEST (Track, CycleFxFromAStaleIndexRestartsAtTheFirstEffect)
{
    // 3 equals the chain size, so it is just past the end. 5, -1 and -7 lie further outside.
    for (int stale : { 5, 3, -1, -7 })
    {
        SCOPED_TRACE (stale);
        Track t = trackWithFx (3);
        t.selection = { SlotKind::Fx, stale };
        t.cycleFx();
        EXPECT_EQ (t.selection, (SlotSelection{ SlotKind::Fx, 0 }));
    }
}

TEST (Track, MoveFxReordersOnlyValidMoves)
{
    struct Case
    {
        int from, to;
        const char* result;
    };
    // A valid move removes the effect at from and inserts it at to. Take 0 -> 2 on ABC: removing A
    // leaves BC, and inserting A at 2 gives BCA. Moving 1 -> 1 changes nothing, and an index of 3
    // or -1 on either side leaves the chain as it was.
    const Case cases[] = {
        { 0, 2, "BCA" }, { 2, 0, "CAB" },  { 0, 1, "BAC" }, { 1, 1, "ABC" },
        { 0, 3, "ABC" }, { -1, 0, "ABC" }, { 3, 0, "ABC" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.from) + " -> " + std::to_string (c.to));
        Track t = trackWithFx (3);
        t.selection = { SlotKind::Fx, 1 };
        t.moveFx (c.from, c.to);
        EXPECT_EQ (chainNames (t), c.result);
        // The selection stays on effect 1 after every case, so moveFx does not follow the slot it
        // moves.
        EXPECT_EQ (t.selection, (SlotSelection{ SlotKind::Fx, 1 }));
    }
}

TEST (Track, SelectFirstAvailablePrefersTheVoiceThenTheFirstEffect)
{
    Track noVoice = trackWithFx (2);
    noVoice.selection = { SlotKind::Fx, 1 };
    noVoice.selectedPage = 2;
    // With no voice, the first effect is chosen and the page is reset to 0.
    noVoice.selectFirstAvailable_();
    EXPECT_EQ (noVoice.selection, (SlotSelection{ SlotKind::Fx, 0 }));
    EXPECT_EQ (noVoice.selectedPage, 0);

    Track empty;
    empty.selection = { SlotKind::Fx, 1 };
    // With neither a voice nor effects, the fallback is the voice at index 0.
    empty.selectFirstAvailable_();
    EXPECT_EQ (empty.selection, (SlotSelection{ SlotKind::Voice, 0 }));

    Track withVoice = trackWithFx (2);
    withVoice.voice = namedSlot ("V", SlotKind::Voice);
    withVoice.selectFirstAvailable_();
    EXPECT_EQ (withVoice.selection, (SlotSelection{ SlotKind::Voice, 0 }));
}

TEST (TargetType, TextsAreExactAndUnknownsAreEmpty)
{
    const char* texts[] = {
        "Empty", "Dummy",        "VstInstrument", "AuInstrument",   "VstFx",
        "AuFx",  "ExternalMidi", "AudioInput",    "InternalMirror", "SceneLane"
    };
    // The values 0 to 9 map to these texts in order, and each text maps back to its value.
    for (int i = 0; i < 10; ++i)
    {
        SCOPED_TRACE (texts[i]);
        EXPECT_EQ (targetTypeToText (static_cast<TargetType> (i)), texts[i]);
        EXPECT_EQ (targetTypeFromText (texts[i]), static_cast<TargetType> (i));
    }
    // Values outside 0 to 9 print as "Empty". Parsing is case-sensitive, and unknown or empty text
    // gives TargetType::Empty.
    EXPECT_EQ (targetTypeToText (static_cast<TargetType> (10)), "Empty");
    EXPECT_EQ (targetTypeToText (static_cast<TargetType> (-1)), "Empty");
    EXPECT_EQ (targetTypeFromText ("vstfx"), TargetType::Empty);
    EXPECT_EQ (targetTypeFromText (""), TargetType::Empty);
}
