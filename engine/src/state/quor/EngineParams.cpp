/*
 * Defines the constant descriptor tables for page-A track parameters, page-B sound parameters,
 * globals and the four sound machines, and the functions that look them up. Descriptor ids carry
 * their page in the high bits: page A as is, page B with 0x100, globals with 0x200. The generic
 * lookup instead indexes the tables directly by ParamId, so each table's row order must follow the
 * param ids. A machine-specific lookup scans that machine's rows by id and falls back to the
 * generic table.
 */
#include "quor/EngineParams.h"

#include <algorithm>

namespace quor
{
namespace
{
constexpr std::uint32_t pageA (ParamId id)
{
    return id;
}
// pageB(18) is 0x112; the low byte keeps the param id.
constexpr std::uint32_t pageB (ParamId id)
{
    return 0x100u | id;
}
constexpr std::uint32_t global (ParamId id)
{
    return 0x200u | id;
}

using D = ParamDisplay;
} // namespace

// findParamDescriptor indexes this array directly by ParamId, so each row must sit at its param's
// index.
const std::array<EngineParamDescriptor, kPageAParamCount> kPageAParamDescriptors{ {
    { pageA (param::Steps), "STEPS", 1, 64, 16, 1, D::Number, {}, 0 },
    { pageA (param::Pulses), "PULSES", 0, 64, 4, 1, D::Number, {}, 0 },
    { pageA (param::Rot), "ROT", -63, 63, 0, 1, D::Number, {}, 0 },
    { pageA (param::Div),
      "DIV",
      0,
      6,
      4,
      1,
      D::Division,
      { "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64" },
      7 },
    { pageA (param::Vel), "VEL", 1, 127, 100, 1, D::Number, {}, 0 },
    { pageA (param::Gate), "GATE", 1, 100, 50, 1, D::Percent, {}, 0 },
    { pageA (param::Repeat), "REPEAT", 1, 8, 1, 1, D::Number, {}, 0 },
    { pageA (param::Prob), "PROB", 0, 100, 100, 1, D::Percent, {}, 0 },
    { pageA (param::Root), "ROOT", 0, 11, 0, 1, D::NoteName, {}, 0 },
    { pageA (param::Scale),
      "SCALE",
      0,
      20,
      1,
      1,
      D::ScaleName,
      { "CHRM",   "MAJ",    "MIN",  "DOR",   "MAJPEN", "PHRG",   "HARMIN",
        "BLUES",  "MINPEN", "LYD",  "MIXO",  "LOCR",   "WHOLE",  "DBHARM",
        "HUNMIN", "PHRDOM", "HIRA", "INSEN", "PROM",   "WH OCT", "PERS" },
      21 },
    { pageA (param::Spread), "SPREAD", 0, 100, 0, 1, D::Percent, {}, 0 },
    { pageA (param::Oct), "OCT", 1, 4, 1, 1, D::Number, {}, 0 },
    { pageA (param::Accent), "ACCENT", 0, 127, 120, 1, D::Number, {}, 0 },
    { pageA (param::RndVel), "RNDVEL", 0, 100, 0, 1, D::Percent, {}, 0 },
    { pageA (param::RndTime), "RNDTIME", 0, 100, 0, 1, D::Percent, {}, 0 },
    { pageA (param::Tone), "TONE", 0, 100, 50, 1, D::Percent, {}, 0 },
} };

// Indexed as id - kPageAParamCount, so these rows must follow the page-B ids in order.
const std::array<EngineParamDescriptor, kSoundParamCount> kPageBParamDescriptors{ {
    { pageB (param::Sound1), "WAVE", 0, 3, 0, 1, D::Waveform, { "SIN", "TRI", "SAW", "SQR" }, 4 },
    { pageB (param::Sound2), "PAN", -100, 100, 0, 1, D::Percent, {}, 0 },
    { pageB (param::Decay), "DECAY", 1, 5000, 250, 1, D::Milliseconds, {}, 0 },
    { pageB (param::Sound4), "TRANS", -24, 24, 0, 1, D::Semitones, {}, 0 },
} };

// Indexed as id - param::Tempo, so Tempo, Swing and Master must be consecutive ids in this order.
const std::array<EngineParamDescriptor, 3> kGlobalParamDescriptors{ {
    { global (param::Tempo), "TEMPO", 30, 300, 120, 1, D::Tempo, {}, 0 },
    { global (param::Swing), "SWING", 0, 75, 0, 1, D::Percent, {}, 0 },
    { global (param::Master), "MASTER", 0, 100, 80, 1, D::Percent, {}, 0 },
} };

// Each machine's rows replace the generic page-B descriptors for the same id. FM-2OP, NOISE and
// SAMPLE list id 19 before 18, so lookups must match by id, never by position.
const std::array<SoundMachineDescriptor, 4> kSoundMachineDescriptors{ {
    { 1,
      "OSC-1",
      { {
          { pageB (16), "WAVE", 0, 3, 0, 1, D::Waveform, { "SIN", "TRI", "SAW", "SQR" }, 4 },
          { pageB (17), "PAN", -100, 100, 0, 1, D::Percent, {}, 0 },
          { pageB (18), "DECAY", 1, 5000, 250, 1, D::Milliseconds, {}, 0 },
          { pageB (19), "TRANS", -24, 24, 0, 1, D::Semitones, {}, 0 },
      } },
      4 },
    { 2,
      "FM-2OP",
      { {
          { pageB (16), "RATIO", 0, 3, 1, 1, D::Number, {}, 0 },
          { pageB (17), "INDEX", 0, 100, 35, 1, D::Percent, {}, 0 },
          { pageB (19), "FEED", 0, 24, 0, 1, D::Percent, {}, 0 },
          { pageB (18), "DECAY", 1, 5000, 350, 1, D::Milliseconds, {}, 0 },
      } },
      4 },
    { 3,
      "NOISE",
      { {
          { pageB (16), "COLOR", 0, 2, 0, 1, D::Number, { "WHITE", "PINK", "BROWN" }, 3 },
          { pageB (17), "SNAP", 0, 100, 80, 1, D::Percent, {}, 0 },
          { pageB (19), "DRIVE", 0, 24, 0, 1, D::Percent, {}, 0 },
          { pageB (18), "DECAY", 1, 5000, 90, 1, D::Milliseconds, {}, 0 },
      } },
      4 },
    { 4,
      "SAMPLE",
      { {
          { pageB (16), "START", 0, 100, 0, 1, D::Percent, {}, 0 },
          { pageB (17), "LENGTH", 0, 100, 100, 1, D::Percent, {}, 0 },
          { pageB (19), "PITCH", -24, 24, 0, 1, D::Semitones, {}, 0 },
          { pageB (18), "DECAY", 1, 5000, 250, 1, D::Milliseconds, {}, 0 },
      } },
      4 },
} };

// The variation-owned params are exactly ids 0 through 14, one per listed id.
const std::array<ParamId, kVariationOwnedParamCount> kVariationOwnedParams{ 0,  1,  2,  3,  4,
                                                                            5,  6,  7,  8,  9,
                                                                            10, 11, 12, 13, 14 };

const std::array<ParamId, 6> kGeneratorContextParams{ param::Div,   param::Vel,    param::Root,
                                                      param::Scale, param::Spread, param::Oct };

std::int32_t EngineParamDescriptor::clamp (std::int64_t v) const
{
    // Clamping in 64 bits keeps very large edits from overflowing before the cast: VEL given
    // 5000000000 becomes 127.
    return static_cast<std::int32_t> (std::clamp<std::int64_t> (v, min, max));
}

std::optional<std::string_view> EngineParamDescriptor::optionLabel (std::int32_t v) const
{
    // Works in 64 bits so that a value far below min cannot wrap into range. Descriptors with no
    // options, such as PAN with count 0, always return nullopt.
    const auto position = static_cast<std::int64_t> (v) - min;
    if (position < 0 || position >= optionCount)
        return std::nullopt;
    return options[static_cast<std::size_t> (position)];
}

const EngineParamDescriptor* findParamDescriptor (ParamId id)
{
    // Ids below kPageAParamCount are page A, ids below kTrackParamCount are page B, and ids up to
    // Master are globals; anything beyond returns null.
    if (id < kPageAParamCount)
        return &kPageAParamDescriptors[id];
    if (id < kTrackParamCount)
        return &kPageBParamDescriptors[id - kPageAParamCount];
    if (id <= param::Master)
        return &kGlobalParamDescriptors[id - param::Tempo];
    return nullptr;
}

const SoundMachineDescriptor* findSoundMachineDescriptor (SoundMachineId machine)
{
    for (const auto& row : kSoundMachineDescriptors)
        if (row.id == static_cast<std::uint32_t> (machine))
            return &row;
    return nullptr;
}

const EngineParamDescriptor* findParamDescriptor (ParamId id, SoundMachineId machine)
{
    // An unknown machine id or an id that machine does not override falls through to the generic
    // descriptor.
    if (const auto* row = findSoundMachineDescriptor (machine))
        for (int i = 0; i < row->paramCount; ++i)
            if (row->params[static_cast<std::size_t> (i)].paramId() == id)
                return &row->params[static_cast<std::size_t> (i)];
    return findParamDescriptor (id);
}
} // namespace quor
