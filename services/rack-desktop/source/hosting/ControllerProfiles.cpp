/*
 * Builds each of the two factory controller profiles once, on its first call, and picks the
 * profile whose port match occurs in a MIDI device name, ignoring case.
 */
#include "hosting/ControllerProfiles.h"

#include "quor/controller/FactoryProfiles.h"

#include <array>

namespace quor::app
{

const controller::ControllerProfile& miniLab3Profile()
{
    static const auto profile = controller::makeMiniLab3Profile();
    return profile;
}

const controller::ControllerProfile& launchControlXl3Profile()
{
    static const auto profile = controller::makeLaunchControlXl3Profile();
    return profile;
}

const controller::ControllerProfile* matchFactoryProfile (const juce::String& deviceName)
{
    static const std::array<const controller::ControllerProfile*, 2> factoryProfiles{
        &miniLab3Profile(), &launchControlXl3Profile()
    };

    // Checked in array order, so a name containing both port matches gets the MiniLab 3 profile.
    for (const auto* profile : factoryProfiles)
        if (deviceName.containsIgnoreCase (juce::String::fromUTF8 (profile->portMatch.c_str())))
            return profile;

    return nullptr;
}

} // namespace quor::app
