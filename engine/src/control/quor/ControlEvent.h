#pragma once

// One command from the interface or a control surface to the engine. Trivially copyable, so it
// crosses to the audio thread through a plain ring.

#include <cstdint>
#include <type_traits>

namespace quor
{
struct ControlEvent
{
    std::int32_t type = 0;
    std::int32_t index = 0;
    float value = 0.0f;
};
static_assert (std::is_trivially_copyable_v<ControlEvent>);

namespace event
{
enum : std::int32_t
{
    EditRoutedParam = 1,
    ResetRoutedParam = 2,
    Button = 3,
    PageToggle = 5,
    Play = 7,
    Stop = 8,
    AuxToggle = 9,
    Shift = 10,
    ToggleStep = 11,
    SequencerMachine = 13,
    SoundMachine = 14,
    RoleMachine = 15,
    VoiceFamily = 16,
    ButtonModeSet = 17,
    KnobModeSet = 18,
    NextSoundMachine = 19,
    CycleRole = 20,
    CycleFamily = 21,
    CycleMachine = 22,
    Style = 23,
    CycleStyle = 24,
    VoiceVariation = 25,
    CycleVoiceVariation = 26,
    PatternTemplate = 27,
    CyclePatternTemplate = 28,
    PatternVariation = 29,
    CyclePatternVariation = 30,
    SelectVariation = 31,
    SelectPage = 32,
    AddPage = 33,
    DuplicateVariation = 34,
    ClearVariation = 35,
    LaunchVariation = 36,
    RecallScene = 37,
    CaptureScene = 38,
    NoteOn = 39,
    NoteOff = 40,
    Generator = 41,
    CycleGenerator = 42,
    LockKeyboard = 43,
    UnlockKeyboard = 44,
    ToggleKeyboardLock = 45,
    StepPitch = 46,
    StepVelocity = 47,
    StepGate = 48,
    StepProbability = 49,
    StepRepeats = 50,
    ClearPage = 51,
    RotatePage = 52,
    DuplicatePage = 53,
    RemovePage = 54,
};
} // namespace event

// The event value as an integer, truncated toward zero; NaN reads as 0 and values beyond the
// 32-bit range saturate, so no conversion is ever undefined.
std::int32_t eventValueAsInt (float value);
} // namespace quor
