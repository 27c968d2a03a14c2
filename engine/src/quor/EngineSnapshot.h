#pragma once

// The engine state that the interface shows, as one plain fixed-size record.
//
// The engine also keeps one of these as its own surface state: the live transport flag, the last
// tempo, the beat position and the selected track are read from there.

#include <cstdint>

namespace quor
{
struct EngineSnapshot
{
    std::uint8_t playing = 0;
    std::uint8_t auxFlag = 0;
    double tempo = 120.0;
    std::int32_t swing = 0;
    std::int32_t master = 80;
    double beatPosition = 0.0;
    std::int32_t selectedTrack = 0;
    std::int32_t panelTrack = 0;
    std::uint8_t paramPageB = 0;
    std::uint8_t buttonMode = 0;
    std::uint8_t knobMode = 0;
    std::uint8_t shiftHeld = 0;
    std::uint32_t keyboardTargetTrack = 0;
    std::uint8_t keyboardLocked = 0;
};
} // namespace quor
