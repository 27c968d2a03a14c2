#include "quor/controller/Takeover.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quor::controller;
using quor::core::SlotKind;
using quor::core::SlotSelection;

namespace
{
struct ScaledCase
{
    float value;
    int oldPosition;
    int newPosition;
    float expected;
};

// The reference values work in doubles; the function rounds once through a fused multiply-add
// in floats, so one float step of tolerance separates them.
const ScaledCase kScaledCases[] = {
    { 0.5f, 64, 64, 0.5f },
    { 0.5f, 64, 32, 0.25f },
    { 0.5f, 64, 0, 0.0f },
    { 0.5f, 0, 10, (float) (0.5 + (10.0 / 127.0) * 0.5) },
    { 0.5f, 127, 127, 0.5f },
    { 0.3f, 127, 100, (float) (0.3 * 100.0 / 127.0) },
    { 0.8f, 0, 0, 0.8f },
    { 1.7f, 10, 10, 1.0f }, // the value is clamped even when nothing moves
    { -0.2f, 40, 40, 0.0f },
    { 0.5f, 0, 0, 0.5f },
    { 0.9f, 127, 126, (float) (0.9 * 126.0 / 127.0) },
    { 0.2f, 126, 127, 1.0f }, // the control reached the top: so does the parameter
    { 0.2f, 127, 128, 1.0f }, // old above 126 moving up gives 1
    { 0.7f, 1, 0, 0.0f },     // the control reached the bottom: so does the parameter
    { 0.0f, 30, 90, (float) (60.0 / 97.0) },
    { 1.0f, 90, 30, (float) (30.0 / 90.0) },
};

ParameterTargetIdentity target (int track, SlotSelection slot, std::string id)
{
    return { track, slot, std::move (id) };
}
} // namespace

TEST (Takeover, ScaledTakeoverTable)
{
    for (const auto& c : kScaledCases)
    {
        SCOPED_TRACE (testing::Message() << "value " << c.value << " from " << c.oldPosition
                                         << " to " << c.newPosition);
        const auto r = scaledTakeover (c.value, c.oldPosition, c.newPosition);
        EXPECT_NEAR (r, c.expected, 1.0e-6f);
        EXPECT_GE (r, 0.0f);
        EXPECT_LE (r, 1.0f);
    }
}

TEST (Takeover, SweepsNeverJumpAndArriveAtTheEndsTogetherWithTheControl)
{
    // Parameter and control disagree widely. A slow sweep of the control, one position at a
    // time, moves the parameter the same way in even steps (its remaining distance spread over
    // the control's remaining travel, never a leap to the control's position) and ends where
    // the control ends.
    struct Sweep
    {
        float value;
        int from;
        int to;
        float end;
    };
    const Sweep sweeps[] = { { 0.9f, 10, 127, 1.0f },
                             { 0.9f, 10, 0, 0.0f },
                             { 0.1f, 120, 0, 0.0f },
                             { 0.1f, 120, 127, 1.0f } };

    for (const auto& s : sweeps)
    {
        SCOPED_TRACE (testing::Message() << s.value << " from " << s.from << " to " << s.to);
        BindingTakeoverState state;
        const auto t = target (0, {}, "cutoff");
        float value = s.value;
        ASSERT_FALSE (applyTakeover (state, t, s.from, value).has_value());

        const int step = s.to > s.from ? 1 : -1;
        for (int pos = s.from + step; pos != s.to + step; pos += step)
        {
            const auto next = applyTakeover (state, t, pos, value);
            ASSERT_TRUE (next.has_value());
            const float evenStep =
                std::abs (s.end - value) / (float) std::abs (s.to - (pos - step));
            EXPECT_NEAR (std::abs (*next - value), evenStep, 1.0e-5f) << "jump at position " << pos;
            EXPECT_TRUE (step > 0 ? *next >= value : *next <= value) << "wrong way at " << pos;
            value = *next;
        }
        EXPECT_NEAR (value, s.end, 1.0e-6f);
    }
}

TEST (Takeover, OnceControlAndParameterMeetTheyMoveAsOne)
{
    // Value 0.25 and position 100 disagree; moving down to where they meet (the value
    // falls to position/127) picks the parameter up, and from there it follows exactly.
    BindingTakeoverState state;
    const auto t = target (2, {}, "7");
    float value = 0.25f;
    applyTakeover (state, t, 100, value);
    value = *applyTakeover (state, t, 0, value);
    EXPECT_EQ (value, 0.0f);

    for (int pos : { 5, 40, 127, 64, 0, 90 })
    {
        SCOPED_TRACE (pos);
        value = *applyTakeover (state, t, pos, value);
        EXPECT_NEAR (value, pos / 127.0f, 1.0e-5f);
    }
}

TEST (Takeover, ApplyTakeoverPicksUpOnFirstPositionAndOnEveryNewTarget)
{
    const SlotSelection voice;
    const SlotSelection fx0{ SlotKind::Fx, 0 };
    const SlotSelection fx1{ SlotKind::Fx, 1 };

    struct Step
    {
        ParameterTargetIdentity target;
        int position;
        float value;
        std::optional<float> expected;
    };
    const Step steps[] = {
        { target (0, voice, "a"), 64, 0.5f, std::nullopt }, // fresh state: pick up
        { target (0, voice, "a"), 70, 0.5f, scaledTakeover (0.5f, 64, 70) },
        { target (0, voice, "a"), 70, 0.4f, 0.4f },       // no movement: value unchanged
        { target (0, fx0, "a"), 20, 0.9f, std::nullopt }, // effect selected: pick up again
        { target (0, fx0, "a"), 10, 0.9f, scaledTakeover (0.9f, 20, 10) },
        { target (0, fx1, "a"), 12, 0.9f, std::nullopt }, // another effect index
        { target (0, fx1, "a"), 13, 0.9f, scaledTakeover (0.9f, 12, 13) },
        { target (1, fx1, "a"), 13, 0.9f, std::nullopt }, // another track
        { target (1, fx1, "A"), 14, 0.9f, std::nullopt }, // ids compare byte-wise
        { target (1, fx1, "A"), 0, 0.9f, 0.0f },
    };

    BindingTakeoverState state;
    int i = 0;
    for (const auto& s : steps)
    {
        SCOPED_TRACE ("step " + std::to_string (i++));
        const auto r = applyTakeover (state, s.target, s.position, s.value);
        ASSERT_EQ (r.has_value(), s.expected.has_value());
        if (r)
        {
            EXPECT_FLOAT_EQ (*r, *s.expected);
        }
        EXPECT_EQ (state.target, s.target);
        EXPECT_EQ (state.lastCc, s.position);
    }
}

TEST (Takeover, AStateWithATargetButNoPositionPicksUpFirst)
{
    BindingTakeoverState state;
    state.target = target (3, {}, "x");
    state.hasTarget = true;
    EXPECT_FALSE (applyTakeover (state, state.target, 50, 0.5f).has_value());
    EXPECT_TRUE (state.hasLastCc);
    EXPECT_TRUE (applyTakeover (state, state.target, 60, 0.5f).has_value());
}

TEST (Takeover, DecodeRelativeTable)
{
    struct Case
    {
        int mode;
        int raw;
        int step;
    };
    const Case cases[] = {
        { 1, 127, -1 }, { 1, 1, 1 },   { 1, 64, -64 },  { 1, 63, 63 }, { 1, 0, 0 },   { 2, 65, -1 },
        { 2, 3, 3 },    { 2, 64, 0 },  { 2, 127, -63 }, { 2, 63, 63 }, { 3, 60, -4 }, { 3, 64, 0 },
        { 3, 127, 63 }, { 3, 0, -64 }, { 0, 90, 0 },    { 0, 0, 0 },   { 4, 90, 0 },  { -1, 65, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << " raw " << c.raw);
        EXPECT_EQ (decodeRelative ((ValueMode) c.mode, c.raw), c.step);
    }
}
