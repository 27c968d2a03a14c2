/*
 * Tests that matchFactoryProfile picks a factory profile by a case-insensitive match of a short
 * key inside the port name, and that each profile accessor returns the same object with a fixed
 * binding count. A spaced name such as "Arturia MiniLab 3" matches nothing, and an empty name
 * gives nullptr.
 */
#include "hosting/ControllerProfiles.h"

#include <gtest/gtest.h>

using namespace quor::app;

TEST (ControllerProfiles, MatchFactoryProfileByPortNameIgnoringCase)
{
    struct Case
    {
        const char* deviceName;
        const quor::controller::ControllerProfile* expected;
    };
    const Case cases[] = {
        { "Minilab3 MIDI", &miniLab3Profile() },
        { "MINILAB3 MCU", &miniLab3Profile() },
        { "minilab3", &miniLab3Profile() },
        { "Arturia MiniLab3:Minilab3 MIDI 24:0", &miniLab3Profile() },
        { "LCXL3 1 MIDI Out", &launchControlXl3Profile() },
        { "lcxl3", &launchControlXl3Profile() },
        { "Minilab3 and LCXL3", &miniLab3Profile() }, // MiniLab 3 is tried first
        { "Arturia MiniLab 3", nullptr },
        { "Novation Launch Control XL 3", nullptr },
        { "Midi Through Port-0", nullptr },
        { "", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.deviceName);
        EXPECT_EQ (matchFactoryProfile (c.deviceName), c.expected);
    }
}

TEST (ControllerProfiles, EachProfileIsOneObjectForTheLifeOfTheProgram)
{
    // Comparing addresses shows that two calls return the same object, so a pointer taken once
    // stays comparable to later calls, as the table above relies on.
    EXPECT_EQ (&miniLab3Profile(), &miniLab3Profile());
    EXPECT_EQ (&launchControlXl3Profile(), &launchControlXl3Profile());
    // These counts bound the binding indices the router tests use: MiniLab 3 indices 0 to 27 and
    // Launch Control XL 3 indices 0 to 23.
    EXPECT_EQ (miniLab3Profile().bindings.size(), 28u);
    EXPECT_EQ (launchControlXl3Profile().bindings.size(), 24u);
}
