#pragma once

#include "quor/controller/ControllerProfile.h"

#include <juce_core/juce_core.h>

// The application's two factory controller profiles, each one constant object built on the
// first call (thread-safe) and kept for the life of the program, so that the pointers handed
// to controller routers stay valid. Safe from any thread.

namespace quor::app
{

const controller::ControllerProfile& miniLab3Profile();
const controller::ControllerProfile& launchControlXl3Profile();

// The first factory profile, MiniLab 3 before Launch Control XL 3, whose port match occurs in
// the MIDI device name, ignoring case; null when none does.
const controller::ControllerProfile* matchFactoryProfile (const juce::String& deviceName);

} // namespace quor::app
