#include "quor/Engine.h"

#include <cmath>

namespace quor
{
std::int32_t eventValueAsInt (float value)
{
    if (std::isnan (value))
        return 0;
    const double truncated = std::trunc (static_cast<double> (value));
    if (truncated >= 2147483647.0)
        return INT32_MAX;
    if (truncated <= -2147483648.0)
        return INT32_MIN;
    return static_cast<std::int32_t> (truncated);
}

void Engine::applyControlEvent (const ControlEvent& e)
{
    switch (e.type)
    {
        case event::Play:
            play();
            break;
        case event::Stop:
            stop();
            break;
        case event::NoteOn:
            handleMusicalNoteOn (e.index, eventValueAsInt (e.value));
            break;
        case event::NoteOff:
            if (e.index >= 0 && e.index <= 127)
                handleMusicalNoteOff (e.index);
            break;
        case event::LockKeyboard:
            if (e.index >= 0 && e.index < kTrackCount)
                lockKeyboardToTrack (static_cast<std::uint8_t> (e.index));
            break;
        case event::UnlockKeyboard:
            unlockKeyboard();
            break;
        case event::ToggleKeyboardLock:
            toggleKeyboardLock();
            break;
        default:
            break;
    }
}
} // namespace quor
