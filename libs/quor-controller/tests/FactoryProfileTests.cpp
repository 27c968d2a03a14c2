/*
 * Checks each factory profile field by field against a table written as runs, the way device
 * documentation lists controls: expand turns each run into consecutive ControlBinding values, and
 * expectBindings compares them index by index with the profile, so a reordered binding fails with
 * its binding index in the trace.
 */
#include "quor/controller/FactoryProfiles.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quor::controller;

namespace
{
// One row of a profile's binding table as the device documentation lists it: a run of
// consecutive bindings sharing everything but number and target.
struct BindingRun
{
    std::int32_t surface;
    std::int32_t messageType;
    std::int32_t channel;
    // Numbers and targets are paired by position; targets must hold at least as many entries as
    // numbers.
    std::vector<std::int32_t> numbers;
    std::int32_t action;
    std::int32_t extra;
    std::vector<std::int32_t> targets;
    bool fireOnZero;
};

// Returns count consecutive values from first, so range (36, 16) gives 36..51; a count of 0 or
// less gives an empty list.
std::vector<std::int32_t> range (std::int32_t first, std::int32_t count)
{
    std::vector<std::int32_t> v;
    for (std::int32_t i = 0; i < count; ++i)
        v.push_back (first + i);
    return v;
}

std::vector<ControlBinding> expand (const std::vector<BindingRun>& runs)
{
    std::vector<ControlBinding> out;
    // Every expanded binding gets the absolute value mode, matching what the profile makers leave
    // by default.
    for (const auto& r : runs)
        for (std::size_t i = 0; i < r.numbers.size(); ++i)
            out.push_back ({ r.surface, r.messageType, r.channel, r.numbers[i], ValueMode::Absolute,
                             r.action, r.extra, r.targets[i], r.fireOnZero });
    return out;
}

void expectBindings (const ControllerProfile& p, const std::vector<BindingRun>& runs)
{
    const auto expected = expand (runs);
    // Asserting the size first stops the test before the loop could index past either list.
    ASSERT_EQ (p.bindings.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE ("binding index " + std::to_string (i));
        EXPECT_EQ (p.bindings[i], expected[i]);
    }
}

// Short names for the message types keep each table row on one line.
constexpr auto note = message_type::kNote;
constexpr auto cc = message_type::kController;
} // namespace

TEST (FactoryProfiles, MiniLab3DescribesTheDeviceAndItsTwentyEightBindings)
{
    const auto p = makeMiniLab3Profile();
    EXPECT_EQ (p.id, "arturia-minilab3");
    EXPECT_EQ (p.displayName, "Arturia MiniLab 3");
    EXPECT_EQ (p.portMatch, "Minilab3");
    EXPECT_EQ (p.roles, (std::vector{ ControllerRole::Playing, ControllerRole::Steering }));

    // Surface types appear here as raw 0 and 2, so the test also pins the values of the
    // surface_type constants.
    const std::vector<SurfaceDefinition> surfaces{
        { 0, "Keyboard", { ControllerRole::Playing }, 0 },
        { 1, "Track pads", { ControllerRole::Playing }, 2 },
        { 2, "Encoders", { ControllerRole::Steering }, 0 },
        { 3, "Faders", { ControllerRole::Steering }, 0 },
    };
    EXPECT_EQ (p.surfaces, surfaces);

    // Pads are notes 36..51 on channel 10 with extra 2 and targets 0..15; encoders and faders
    // carry actions 1 and 2, with targets counting from 0.
    expectBindings (
        p, {
               { 1, note, 10, range (36, 16), 0, 2, range (0, 16), false },
               { 2, cc, 1, { 86, 87, 89, 90, 110, 111, 116, 117 }, 1, 0, range (0, 8), false },
               { 3, cc, 1, { 14, 15, 30, 31 }, 2, 0, range (0, 4), false },
           });
}

TEST (FactoryProfiles, LaunchControlXl3DescribesTheDeviceAndItsTwentyFourBindings)
{
    const auto p = makeLaunchControlXl3Profile();
    EXPECT_EQ (p.id, "novation-launchcontrol-xl3");
    EXPECT_EQ (p.displayName, "Novation Launch Control XL 3");
    EXPECT_EQ (p.portMatch, "LCXL3");
    EXPECT_EQ (p.roles, (std::vector{ ControllerRole::Steering }));

    const std::vector<SurfaceDefinition> surfaces{
        { 0, "Encoder row 1", { ControllerRole::Steering }, 0 },
        { 1, "Encoder row 2", { ControllerRole::Steering }, 0 },
        { 2, "Bottom buttons", { ControllerRole::Steering }, 2 },
    };
    EXPECT_EQ (p.surfaces, surfaces);

    // Action 7 is not bound: the eight buttons carry 3, 4, 5, 6, 8, 9, 10, 11.
    expectBindings (p, {
                           { 0, cc, 1, range (13, 8), 1, 0, range (0, 8), false },
                           { 1, cc, 1, range (21, 8), 2, 0, range (0, 8), false },
                           { 2, cc, 1, { 37 }, 3, 2, { 0 }, true },
                           { 2, cc, 1, { 38 }, 4, 2, { 0 }, true },
                           { 2, cc, 1, { 39 }, 5, 2, { 0 }, true },
                           { 2, cc, 1, { 40 }, 6, 2, { 0 }, true },
                           { 2, cc, 1, { 41 }, 8, 2, { 0 }, true },
                           { 2, cc, 1, { 42 }, 9, 2, { 0 }, true },
                           { 2, cc, 1, { 43 }, 10, 2, { 0 }, true },
                           { 2, cc, 1, { 44 }, 11, 2, { 0 }, true },
                       });
}
