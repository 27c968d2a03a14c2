/*
 * These are the static tables and lookups behind role, style and pattern-template browsing. They
 * hold the role descriptors with default parameters and macro labels, the style and template
 * names, the voice family names, and the lists of styles and templates each role may use. Lookups
 * take 1-based ids and return null or an empty name when the id is out of range. Applying a role
 * and style writes each role default, replaced by a matching style override when there is one,
 * then clamped by the descriptor for the role's sound machine. Applying a pattern template first
 * checks the role's pair list, then writes a step page or Euclidean parameters according to the
 * track's sequencer machine.
 */
#include "quor/Roles.h"

#include "quor/Variations.h"

#include <algorithm>

namespace quor
{
namespace
{
// Short aliases keep the override and descriptor tables below readable.
constexpr ParamId VEL = param::Vel, GATE = param::Gate, SPREAD = param::Spread, OCT = param::Oct,
                  RNDVEL = param::RndVel, RNDTIME = param::RndTime, TONE = param::Tone,
                  SOUND1 = param::Sound1, SOUND2 = param::Sound2, DECAY = param::Decay,
                  SOUND4 = param::Sound4;

// These numbers match positions in kVoiceFamilyNames: KICK is 1, PERC 5, BASS 6, CHORD 7, PLUCK 8
// and TEXTURE 11.
constexpr std::uint8_t KICK = 1, PERC = 5, BASS = 6, CHORD = 7, PLUCK = 8, TEXTURE = 11;
// Sound machine numbers, in the same 1 to 4 range that setTrackSoundMachine accepts.
constexpr std::uint8_t OSC1 = 1, FM = 2, NOISE = 3, SAMPLE = 4;

// Builds a macro entry from its label and target parameter, with the two middle fields left at
// zero.
constexpr RoleMacro m (std::string_view label, ParamId target)
{
    return { label, 0, 0, target };
}

// Each row applies one list of parameter values to one role under each style in its list. Unused
// array slots are zero-filled, which is what roleStyleDefaultValue treats as list ends.
struct StyleOverride
{
    std::uint8_t role;
    std::array<std::uint8_t, 6> styles;
    std::array<RoleDefaultPair, 6> values;
};

// Style-specific role defaults; a 0 style ends a style list, a 0 param ends a value list
// (param 0, STEPS, is never a style default).
constexpr StyleOverride kStyleOverrides[] = {
    { 1, { 1 }, { { { VEL, 118 }, { GATE, 18 }, { TONE, 62 }, { DECAY, 210 } } } },
    { 1, { 2, 5 }, { { { VEL, 118 }, { TONE, 54 }, { DECAY, 340 }, { SOUND4, -18 } } } },
    { 1, { 3 }, { { { VEL, 116 }, { GATE, 28 }, { TONE, 48 }, { DECAY, 380 }, { SOUND4, -19 } } } },
    { 1, { 7, 8, 9 }, { { { TONE, 68 }, { DECAY, 240 }, { SOUND4, -16 } } } },
    { 2, { 1, 7, 8, 9 }, { { { VEL, 118 }, { TONE, 52 }, { DECAY, 520 } } } },
    { 2, { 3, 6 }, { { { VEL, 110 }, { TONE, 34 }, { DECAY, 820 }, { SOUND4, -21 } } } },
    { 2, { 5 }, { { { TONE, 38 }, { DECAY, 760 } } } },
    { 4, { 2, 3 }, { { { GATE, 82 }, { TONE, 20 }, { DECAY, 680 }, { SOUND4, -19 } } } },
    { 4, { 4 }, { { { VEL, 118 }, { TONE, 42 }, { DECAY, 360 } } } },
    { 4, { 5, 7, 8, 9 }, { { { SPREAD, 8 }, { TONE, 30 }, { DECAY, 580 } } } },
    { 5, { 1, 3 }, { { { TONE, 54 }, { SOUND2, 48 }, { DECAY, 520 }, { SOUND4, 2 } } } },
    { 5, { 4, 6 }, { { { TONE, 78 }, { SOUND2, 82 }, { DECAY, 360 }, { SOUND4, 12 } } } },
    { 5, { 5, 7, 9 }, { { { SPREAD, 18 }, { SOUND2, 58 }, { DECAY, 620 }, { SOUND4, 4 } } } },
    { 6, { 3 }, { { { VEL, 94 }, { TONE, 24 }, { DECAY, 720 } } } },
    { 6, { 5 }, { { { VEL, 86 }, { GATE, 74 }, { SPREAD, 32 }, { TONE, 30 }, { DECAY, 2600 } } } },
    { 6, { 6 }, { { { VEL, 80 }, { TONE, 12 }, { DECAY, 2100 }, { SOUND4, -12 } } } },
    { 6, { 7, 8 }, { { { SPREAD, 24 }, { TONE, 42 }, { DECAY, 430 } } } },
    { 7, { 3, 5 }, { { { VEL, 96 }, { TONE, 66 }, { SOUND2, 44 }, { DECAY, 360 } } } },
    { 7, { 6 }, { { { TONE, 48 }, { SOUND2, 40 }, { DECAY, 680 }, { SOUND4, 8 } } } },
    { 7,
      { 8 },
      { { { VEL, 116 },
          { SPREAD, 44 },
          { TONE, 92 },
          { SOUND2, 100 },
          { DECAY, 220 },
          { SOUND4, 24 } } } },
    { 7, { 9 }, { { { SPREAD, 38 }, { TONE, 88 }, { SOUND2, 62 }, { DECAY, 300 } } } },
    { 8, { 1, 2, 3, 4, 7, 9 }, { { { SPREAD, 30 }, { TONE, 42 }, { DECAY, 2200 } } } },
    { 8,
      { 6 },
      { { { VEL, 68 }, { SPREAD, 14 }, { TONE, 14 }, { DECAY, 4400 }, { SOUND4, -12 } } } },
    { 8,
      { 8 },
      { { { SPREAD, 44 }, { TONE, 58 }, { SOUND1, 2 }, { DECAY, 1800 }, { SOUND4, 7 } } } },
    { 9, { 2, 3, 5 }, { { { SPREAD, 10 }, { TONE, 20 }, { SOUND4, -12 } } } },
    { 9, { 4, 8 }, { { { VEL, 84 }, { TONE, 34 }, { SOUND1, 1 }, { DECAY, 3600 } } } },
    { 9, { 7 }, { { { SPREAD, 18 }, { TONE, 28 }, { SOUND4, -5 } } } },
    { 11, { 2, 3 }, { { { TONE, 82 }, { SOUND2, 78 }, { DECAY, 70 } } } },
    { 11, { 4 }, { { { TONE, 100 }, { SOUND2, 100 }, { DECAY, 38 }, { SOUND4, 10 } } } },
    { 11, { 8 }, { { { TONE, 94 }, { SOUND2, 90 }, { DECAY, 52 } } } },
    { 12, { 2, 3 }, { { { TONE, 76 }, { SOUND2, 58 }, { DECAY, 460 } } } },
    { 12, { 4 }, { { { TONE, 92 }, { DECAY, 260 }, { SOUND4, 8 } } } },
    { 12, { 5 }, { { { VEL, 92 }, { TONE, 68 }, { DECAY, 820 } } } },
    { 13, { 4, 8 }, { { { TONE, 84 }, { SOUND2, 88 }, { DECAY, 150 }, { SOUND4, 12 } } } },
    { 13, { 5, 6 }, { { { TONE, 44 }, { SOUND1, 1 }, { SOUND2, 42 }, { DECAY, 520 } } } },
    { 14, { 1 }, { { { TONE, 92 }, { DECAY, 34 }, { SOUND4, 10 } } } },
    { 14,
      { 8 },
      { { { TONE, 100 }, { SOUND1, 0 }, { SOUND2, 100 }, { DECAY, 24 }, { SOUND4, 18 } } } },
    { 15,
      { 4, 8 },
      { { { TONE, 54 }, { SOUND1, 1 }, { SOUND2, 70 }, { DECAY, 760 }, { SOUND4, 14 } } } },
    { 15, { 5 }, { { { VEL, 82 }, { TONE, 36 }, { SOUND1, 1 }, { DECAY, 1200 } } } },
};

// Per-template Euclidean settings. The step count is not stored, because applyEuclideanTemplate
// always sets 16.
struct EuclidTemplate
{
    std::int32_t pulses, rot, div, prob, gate;
};

// Indexed by template id − 1. For example, template 1 gives 4 pulses, rotation 0, division 4,
// probability 100 and gate 45.
constexpr std::array<EuclidTemplate, kPatternTemplateCount> kEuclidTemplates{ {
    { 4, 0, 4, 100, 45 },
    { 5, 3, 4, 92, 32 },
    { 2, 0, 3, 100, 62 },
    { 4, 2, 4, 100, 58 },
    { 3, 3, 4, 78, 74 },
    { 3, 0, 3, 88, 80 },
    { 5, 5, 4, 94, 52 },
    { 8, 0, 4, 100, 68 },
    { 7, 1, 4, 96, 42 },
    { 4, 6, 4, 84, 38 },
    { 1, 0, 2, 100, 100 },
    { 2, 4, 2, 86, 100 },
    { 16, 0, 4, 100, 18 },
} };

// A hit turns on one step of the 16-step page at a set velocity.
struct StepHit
{
    std::uint8_t step, velocity;
};

struct StepTemplate
{
    // Only the first hitCount entries are used; the remaining zero-filled entries are never read.
    std::array<StepHit, 16> hits;
    std::uint8_t hitCount;
    std::int32_t div, prob, gate;
};

// Indexed by template id − 1, in the same order as kEuclidTemplates. For example, template 3 turns
// on steps 0 and 8 at velocities 118 and 112.
constexpr std::array<StepTemplate, kPatternTemplateCount> kStepTemplates{ {
    { { { { 0, 118 }, { 4, 112 }, { 8, 118 }, { 12, 112 } } }, 4, 4, 100, 50 },
    { { { { 0, 118 }, { 3, 84 }, { 7, 102 }, { 10, 76 }, { 14, 108 } } }, 5, 4, 92, 32 },
    { { { { 0, 118 }, { 8, 112 } } }, 2, 3, 100, 62 },
    { { { { 2, 96 }, { 6, 92 }, { 10, 96 }, { 14, 92 } } }, 4, 4, 100, 58 },
    { { { { 3, 96 }, { 10, 84 }, { 14, 72 } } }, 3, 4, 78, 74 },
    { { { { 0, 100 }, { 6, 86 }, { 12, 94 } } }, 3, 3, 88, 80 },
    { { { { 1, 88 }, { 4, 96 }, { 7, 90 }, { 11, 100 }, { 14, 86 } } }, 5, 4, 94, 52 },
    { { { { 0, 104 },
          { 2, 88 },
          { 4, 104 },
          { 6, 88 },
          { 8, 104 },
          { 10, 88 },
          { 12, 104 },
          { 14, 88 } } },
      8,
      4,
      100,
      68 },
    { { { { 0, 104 }, { 2, 88 }, { 5, 100 }, { 7, 82 }, { 9, 104 }, { 12, 92 }, { 14, 86 } } },
      7,
      4,
      96,
      42 },
    { { { { 2, 92 }, { 6, 78 }, { 11, 96 }, { 15, 72 } } }, 4, 4, 84, 38 },
    { { { { 0, 104 } } }, 1, 2, 100, 100 },
    { { { { 0, 86 }, { 8, 76 } } }, 2, 2, 86, 100 },
    { { { { 0, 104 },
          { 1, 88 },
          { 2, 88 },
          { 3, 88 },
          { 4, 104 },
          { 5, 88 },
          { 6, 88 },
          { 7, 88 },
          { 8, 104 },
          { 9, 88 },
          { 10, 88 },
          { 11, 88 },
          { 12, 104 },
          { 13, 88 },
          { 14, 88 },
          { 15, 88 } } },
      16,
      4,
      100,
      18 },
} };

// Linear scan for an exact role and value pair; the tables are small and fixed.
template <std::size_t N>
bool containsPair (const std::array<RolePair, N>& pairs, std::uint8_t role, std::uint8_t value)
{
    return std::any_of (pairs.begin(), pairs.end(),
                        [&] (const RolePair& p) { return p.role == role && p.value == value; });
}

// Returns the value after or before current among the role's pairs, in table order, wrapping at
// the ends. For example, role 1 allows styles 1, 2, 3, 4, 5, 7, 8, 9: forward from 9 gives 1, and
// backward from 1 gives 9.
template <std::size_t N>
std::uint8_t nextForRole (const std::array<RolePair, N>& pairs, std::uint8_t role,
                          std::uint8_t current, bool backwards)
{
    // Sized to the whole table, so even a role that owned every row would fit.
    std::array<std::uint8_t, N> allowed{};
    int count = 0;
    int at = -1;
    for (const auto& p : pairs)
    {
        if (p.role != role)
            continue;
        if (p.value == current)
            at = count;
        allowed[static_cast<std::size_t> (count++)] = p.value;
    }
    // Role 0 and roles with no pairs always give 0.
    if (role == 0 || count == 0)
        return 0;
    // When current is not in the role's list, the first allowed value is returned in either
    // direction. For example, role 1 with style 6 goes to 1.
    if (at < 0)
        return allowed[0];
    const int next = backwards ? (at + count - 1) % count : (at + 1) % count;
    return allowed[static_cast<std::size_t> (next)];
}
} // namespace

// Rows sit at index id − 1, in id order 1 to 15; findRole relies on that ordering.
const std::array<RoleMachineDescriptor, kRoleCount> kRoleMachineDescriptors{ {
    { 1,
      KICK,
      "TECHNO KICK",
      "Hard electronic kick for four-on-the-floor patterns",
      "Techno / industrial",
      OSC1,
      4,
      1,
      { { { SOUND1, 0 },
          { DECAY, 260 },
          { TONE, 74 },
          { SOUND4, -17 },
          { VEL, 124 },
          { GATE, 20 },
          { SPREAD, 0 },
          { OCT, 1 } } },
      8,
      { { m ("PUNCH", VEL), m ("BODY", GATE), m ("DECAY", DECAY), m ("DRIVE", TONE),
          m ("SUB", SOUND4), m ("CLICK", TONE), m ("WEIGHT", VEL), m ("TONE", TONE) } },
      8 },
    { 2,
      KICK,
      "DEEP KICK",
      "Longer low kick for dub and deep techno",
      "Dub techno / deep techno",
      OSC1,
      2,
      3,
      { { { SOUND1, 0 },
          { DECAY, 680 },
          { TONE, 46 },
          { SOUND4, -20 },
          { VEL, 116 },
          { GATE, 36 },
          { SPREAD, 0 },
          { OCT, 1 } } },
      8,
      { { m ("DEPTH", SOUND4), m ("ROUND", TONE), m ("DECAY", DECAY), m ("WEIGHT", VEL),
          m ("SUB", SOUND4), m ("SOFT", GATE), m ("DRIVE", TONE), m ("TONE", TONE) } },
      8 },
    { 3,
      PERC,
      "FM PERC",
      "Metallic FM percussion for syncopated accents",
      "IDM / industrial techno",
      FM,
      4,
      2,
      { { { SOUND1, 2 },
          { SOUND2, 66 },
          { SOUND4, 6 },
          { DECAY, 180 },
          { TONE, 72 },
          { VEL, 104 },
          { GATE, 26 },
          { RNDVEL, 8 } } },
      8,
      { { m ("RATIO", SOUND1), m ("INDEX", SOUND2), m ("BITE", SOUND4), m ("DECAY", DECAY),
          m ("METAL", SOUND4), m ("TONE", TONE), m ("SPREAD", RNDVEL), m ("LEVEL", VEL) } },
      8 },
    { 4,
      BASS,
      "TECHNO BASS",
      "Stable hypnotic bass for root-driven patterns",
      "Techno / acid-adjacent",
      OSC1,
      1,
      8,
      { { { SOUND1, 0 },
          { DECAY, 520 },
          { TONE, 24 },
          { SOUND4, -17 },
          { VEL, 110 },
          { GATE, 72 },
          { SPREAD, 0 },
          { OCT, 1 } } },
      8,
      { { m ("WEIGHT", VEL), m ("GROWL", TONE), m ("DECAY", DECAY), m ("DRIVE", TONE),
          m ("SUB", SOUND4), m ("TONE", TONE), m ("MOTION", SPREAD), m ("LEVEL", VEL) } },
      8 },
    { 5,
      BASS,
      "FM BASS",
      "Growling FM bass for dark melodic loops",
      "FM techno / electronica",
      FM,
      8,
      9,
      { { { SOUND1, 1 },
          { SOUND2, 64 },
          { SOUND4, 5 },
          { DECAY, 440 },
          { TONE, 70 },
          { VEL, 106 },
          { GATE, 58 },
          { SPREAD, 10 } } },
      8,
      { { m ("RATIO", SOUND1), m ("INDEX", SOUND2), m ("GROWL", SOUND4), m ("DECAY", DECAY),
          m ("DRIVE", TONE), m ("TONE", TONE), m ("MOTION", SPREAD), m ("LEVEL", VEL) } },
      8 },
    { 6,
      CHORD,
      "DUB CHORD",
      "Muted chord stab role for dub-techno pulses",
      "Dub techno / deep house",
      OSC1,
      2,
      4,
      { { { SOUND1, 1 },
          { DECAY, 560 },
          { TONE, 18 },
          { SOUND4, 0 },
          { VEL, 98 },
          { GATE, 44 },
          { SPREAD, 18 },
          { OCT, 1 } } },
      8,
      { { m ("CHORD", SOUND1), m ("STAB", GATE), m ("TONE", TONE), m ("DECAY", DECAY),
          m ("SPACE", SPREAD), m ("WIDTH", SPREAD), m ("DRIVE", TONE), m ("LEVEL", VEL) } },
      8 },
    { 7,
      PLUCK,
      "BELL PLUCK",
      "Clean FM pluck for melodic electronica motifs",
      "Trance / electronica / IDM",
      FM,
      7,
      10,
      { { { SOUND1, 3 },
          { SOUND2, 54 },
          { SOUND4, 5 },
          { DECAY, 240 },
          { TONE, 82 },
          { VEL, 104 },
          { GATE, 28 },
          { SPREAD, 32 } } },
      8,
      { { m ("RATIO", SOUND1), m ("INDEX", SOUND2), m ("BRIGHT", TONE), m ("DECAY", DECAY),
          m ("STRIKE", VEL), m ("TONE", TONE), m ("MOTION", SPREAD), m ("LEVEL", VEL) } },
      8 },
    { 8,
      TEXTURE,
      "ATMOSPHERE",
      "Airy atmospheric bed for transitions",
      "Ambient / dark ambient",
      OSC1,
      5,
      12,
      { { { SOUND1, 1 },
          { DECAY, 2800 },
          { TONE, 35 },
          { SOUND4, 12 },
          { VEL, 74 },
          { GATE, 100 },
          { SPREAD, 24 },
          { OCT, 2 } } },
      8,
      { { m ("AIR", SOUND4), m ("DUST", TONE), m ("MOTION", SPREAD), m ("TONE", TONE),
          m ("SPREAD", SPREAD), m ("DECAY", DECAY), m ("SPACE", GATE), m ("LEVEL", VEL) } },
      8 },
    { 9,
      TEXTURE,
      "DRONE",
      "Long sustained tone for dark beds and roots",
      "Ambient / dark ambient",
      OSC1,
      6,
      11,
      { { { SOUND1, 0 },
          { DECAY, 5000 },
          { TONE, 12 },
          { SOUND4, -17 },
          { VEL, 90 },
          { GATE, 100 },
          { SPREAD, 0 },
          { OCT, 1 } } },
      8,
      { { m ("DEPTH", SOUND4), m ("WEIGHT", VEL), m ("TONE", TONE), m ("MOTION", SPREAD),
          m ("WIDTH", SPREAD), m ("HARM", SOUND1), m ("DECAY", DECAY), m ("LEVEL", VEL) } },
      8 },
    { 10,
      TEXTURE,
      "TEXTURE SAMPLE",
      "Sample texture role for glitches, noise, and fragments",
      "IDM / experimental",
      SAMPLE,
      8,
      6,
      { { { SOUND1, 18 },
          { SOUND2, 42 },
          { SOUND4, 0 },
          { DECAY, 900 },
          { TONE, 62 },
          { VEL, 96 },
          { GATE, 52 },
          { RNDTIME, 28 } } },
      8,
      { { m ("START", SOUND1), m ("LENGTH", SOUND2), m ("PITCH", SOUND4), m ("DECAY", DECAY),
          m ("TONE", TONE), m ("GLITCH", GATE), m ("JITTER", RNDTIME), m ("LEVEL", VEL) } },
      8 },
    { 11,
      PERC,
      "CLOSED HAT",
      "Short bright noise hat for tight repeating grooves",
      "Minimal / industrial techno",
      NOISE,
      1,
      13,
      { { { SOUND1, 0 },
          { SOUND2, 92 },
          { SOUND4, 4 },
          { DECAY, 48 },
          { TONE, 96 },
          { VEL, 96 },
          { GATE, 18 },
          { RNDVEL, 4 } } },
      8,
      { { m ("COLOR", SOUND1), m ("SNAP", SOUND2), m ("DECAY", DECAY), m ("TONE", TONE),
          m ("TIGHT", GATE), m ("DRIVE", SOUND4), m ("LEVEL", VEL), m ("AIR", TONE) } },
      8 },
    { 12,
      PERC,
      "OPEN HAT",
      "Airy noise hat with a longer decaying tail",
      "Dub / deep techno",
      NOISE,
      2,
      4,
      { { { SOUND1, 0 },
          { SOUND2, 64 },
          { SOUND4, 2 },
          { DECAY, 380 },
          { TONE, 84 },
          { VEL, 94 },
          { GATE, 58 },
          { RNDVEL, 8 } } },
      8,
      { { m ("COLOR", SOUND1), m ("TAIL", DECAY), m ("TONE", TONE), m ("AIR", TONE),
          m ("SNAP", SOUND2), m ("DRIVE", SOUND4), m ("LEVEL", VEL), m ("WIDTH", RNDVEL) } },
      8 },
    { 13,
      PERC,
      "NOISE PERC",
      "General-purpose noisy percussion hit",
      "Techno / electronica",
      NOISE,
      4,
      7,
      { { { SOUND1, 1 },
          { SOUND2, 76 },
          { SOUND4, 8 },
          { DECAY, 220 },
          { TONE, 72 },
          { VEL, 102 },
          { GATE, 42 },
          { RNDVEL, 12 } } },
      8,
      { { m ("COLOR", SOUND1), m ("HIT", SOUND2), m ("DECAY", DECAY), m ("BODY", GATE),
          m ("TONE", TONE), m ("DRIVE", SOUND4), m ("LEVEL", VEL), m ("GRIT", SOUND4) } },
      8 },
    { 14,
      PERC,
      "INDUSTRIAL TICK",
      "Sharp aggressive noise click for mechanical syncopation",
      "Industrial techno / IDM",
      NOISE,
      4,
      10,
      { { { SOUND1, 0 },
          { SOUND2, 100 },
          { SOUND4, 16 },
          { DECAY, 28 },
          { TONE, 100 },
          { VEL, 110 },
          { GATE, 18 },
          { RNDVEL, 6 } } },
      8,
      { { m ("SNAP", SOUND2), m ("BITE", TONE), m ("TONE", TONE), m ("DECAY", DECAY),
          m ("DRIVE", SOUND4), m ("METAL", SOUND4), m ("LEVEL", VEL), m ("EDGE", SOUND2) } },
      8 },
    { 15,
      TEXTURE,
      "TEXTURE HIT",
      "Darker noise burst for ambient and industrial transitions",
      "Dark ambient / ambient techno",
      NOISE,
      6,
      12,
      { { { SOUND1, 2 },
          { SOUND2, 48 },
          { SOUND4, 6 },
          { DECAY, 980 },
          { TONE, 28 },
          { VEL, 86 },
          { GATE, 88 },
          { RNDVEL, 18 } } },
      8,
      { { m ("COLOR", SOUND1), m ("BURST", SOUND2), m ("TAIL", DECAY), m ("TONE", TONE),
          m ("GRIT", SOUND4), m ("SPACE", GATE), m ("LEVEL", VEL), m ("WIDTH", RNDVEL) } },
      8 },
} };

// Styles 1 to 9, stored at index id − 1 for findStyle.
const std::array<NamedTemplateDescriptor, kStyleCount> kStyleTemplateDescriptors{ {
    { 1, "MINIMAL TECHNO", "Sparse hypnotic techno" },
    { 2, "DUB TECHNO", "Muted chords and deep space" },
    { 3, "DEEP TECHNO", "Warm low-end techno" },
    { 4, "INDUSTRIAL TECHNO", "Hard mechanical techno" },
    { 5, "AMBIENT TECHNO", "Atmospheric pulse and texture" },
    { 6, "DARK AMBIENT", "Slow dark beds and drones" },
    { 7, "MELODIC TECHNO", "Controlled melodic techno" },
    { 8, "ELECTRONICA / IDM", "Detailed electronic phrasing" },
    { 9, "ACID / TRANCE", "Acid and trance-adjacent motion" },
} };

// Pattern templates 1 to 13, stored at index id − 1 for findPatternTemplate, in the same order as
// the Euclid and step template tables.
const std::array<NamedTemplateDescriptor, kPatternTemplateCount> kPatternTemplateDescriptors{ {
    { 1, "FOUR ON FLOOR", "Straight techno kick pulse" },
    { 2, "BROKEN MIN KICK", "Sparse broken kick pattern" },
    { 3, "HALF-TIME PULSE", "Slow half-time anchor" },
    { 4, "OFFBEAT STAB", "Classic offbeat chord or pluck" },
    { 5, "SPARSE ECHO CHORD", "Sparse dub chord placements" },
    { 6, "SLOW PULSE", "Slow hypnotic trigger cycle" },
    { 7, "SYNC STAB", "Syncopated stab placements" },
    { 8, "BASS PULSE", "Repeated bass pulse motif" },
    { 9, "ACID LINE", "Acid/trance-adjacent motif" },
    { 10, "SPARSE PLUCK", "Sparse melodic pluck pattern" },
    { 11, "DRONE HOLD", "Long held drone trigger" },
    { 12, "ATMOS SWELL", "Long atmosphere swell" },
    { 13, "CLOSED 16THS", "Tight repeating sixteenth pulse" },
} };

// Family names, indexed by family − 1.
const std::array<std::string_view, kVoiceFamilyCount> kVoiceFamilyNames{
    "KICK", "SNARE", "CLAP",    "HAT",   "PERC",     "BASS", "CHORD", "PLUCK",
    "LEAD", "PAD",   "TEXTURE", "NOISE", "AMBIENCE", "FX",   "MISC",
};

// Families listed in plain numeric order, 1 to 15.
const std::array<VoiceFamilyId, kVoiceFamilyCount> kVoiceFamilyOrder{ 1, 2,  3,  4,  5,  6,  7, 8,
                                                                      9, 10, 11, 12, 13, 14, 15 };

// The default style for each sample family, indexed by family − 1. For example, family 7 (CHORD)
// gets style 2.
const std::array<StyleTemplateId, kVoiceFamilyCount> kSampleFamilyDefaultStyles{ 4, 4, 4, 4, 4,
                                                                                 8, 2, 8, 8, 6,
                                                                                 6, 4, 6, 4, 8 };

// Within each role, the row order here is the cycling order. Role 14, for instance, cycles through
// styles 4, 8, 1 and back to 4.
const std::array<RolePair, 95> kRoleStylePairs{ {
    { 1, 1 },  { 1, 2 },  { 1, 3 },  { 1, 4 },  { 1, 5 },  { 1, 7 },  { 1, 8 },  { 1, 9 },
    { 2, 1 },  { 2, 2 },  { 2, 3 },  { 2, 5 },  { 2, 6 },  { 2, 7 },  { 2, 8 },  { 2, 9 },
    { 3, 1 },  { 3, 4 },  { 3, 5 },  { 3, 6 },  { 3, 8 },  { 3, 9 },  { 4, 1 },  { 4, 2 },
    { 4, 3 },  { 4, 4 },  { 4, 5 },  { 4, 7 },  { 4, 8 },  { 4, 9 },  { 5, 1 },  { 5, 3 },
    { 5, 4 },  { 5, 5 },  { 5, 6 },  { 5, 7 },  { 5, 8 },  { 5, 9 },  { 6, 2 },  { 6, 3 },
    { 6, 5 },  { 6, 6 },  { 6, 7 },  { 6, 8 },  { 7, 3 },  { 7, 5 },  { 7, 6 },  { 7, 7 },
    { 7, 8 },  { 7, 9 },  { 8, 1 },  { 8, 2 },  { 8, 3 },  { 8, 4 },  { 8, 5 },  { 8, 6 },
    { 8, 7 },  { 8, 8 },  { 8, 9 },  { 9, 2 },  { 9, 3 },  { 9, 4 },  { 9, 5 },  { 9, 6 },
    { 9, 7 },  { 9, 8 },  { 10, 1 }, { 10, 4 }, { 10, 5 }, { 10, 6 }, { 10, 8 }, { 11, 1 },
    { 11, 2 }, { 11, 3 }, { 11, 4 }, { 11, 8 }, { 12, 1 }, { 12, 2 }, { 12, 3 }, { 12, 4 },
    { 12, 5 }, { 13, 1 }, { 13, 2 }, { 13, 3 }, { 13, 4 }, { 13, 5 }, { 13, 6 }, { 13, 8 },
    { 14, 4 }, { 14, 8 }, { 14, 1 }, { 15, 6 }, { 15, 5 }, { 15, 4 }, { 15, 8 },
} };

// Row order again sets the cycling order. Role 2 steps through templates 1, 3, 2, 6.
const std::array<RolePair, 47> kRolePatternTemplatePairs{ {
    { 1, 1 },   { 1, 2 },   { 1, 3 },   { 2, 1 },  { 2, 3 },   { 2, 2 },  { 2, 6 },  { 3, 2 },
    { 3, 7 },   { 3, 3 },   { 4, 8 },   { 4, 9 },  { 4, 7 },   { 4, 6 },  { 5, 8 },  { 5, 9 },
    { 5, 7 },   { 6, 4 },   { 6, 5 },   { 6, 7 },  { 6, 6 },   { 7, 10 }, { 7, 9 },  { 7, 7 },
    { 7, 4 },   { 8, 12 },  { 8, 6 },   { 8, 11 }, { 9, 11 },  { 9, 6 },  { 9, 12 }, { 10, 6 },
    { 10, 7 },  { 10, 10 }, { 11, 13 }, { 11, 8 }, { 11, 7 },  { 12, 4 }, { 12, 5 }, { 13, 7 },
    { 13, 10 }, { 13, 2 },  { 14, 10 }, { 14, 7 }, { 15, 12 }, { 15, 6 }, { 15, 5 },
} };

// Ids 0 and anything above kRoleCount give null; otherwise the descriptor is at index role − 1.
const RoleMachineDescriptor* findRole (RoleMachineId role)
{
    return role >= 1 && role <= kRoleCount ? &kRoleMachineDescriptors[role - 1u] : nullptr;
}

const NamedTemplateDescriptor* findStyle (StyleTemplateId style)
{
    return style >= 1 && style <= kStyleCount ? &kStyleTemplateDescriptors[style - 1u] : nullptr;
}

const NamedTemplateDescriptor* findPatternTemplate (PatternTemplateId id)
{
    return id >= 1 && id <= kPatternTemplateCount ? &kPatternTemplateDescriptors[id - 1u] : nullptr;
}

std::string_view voiceFamilyName (VoiceFamilyId family)
{
    // Out-of-range families give an empty view rather than null.
    return family >= 1 && family <= kVoiceFamilyCount ? kVoiceFamilyNames[family - 1u]
                                                      : std::string_view{};
}

bool isAllowedRoleStyle (RoleMachineId role, StyleTemplateId style)
{
    return containsPair (kRoleStylePairs, role, style);
}

bool isAllowedRolePatternTemplate (RoleMachineId role, PatternTemplateId id)
{
    return containsPair (kRolePatternTemplatePairs, role, id);
}

StyleTemplateId nextStyleForRole (RoleMachineId role, StyleTemplateId style, bool backwards)
{
    return nextForRole (kRoleStylePairs, role, style, backwards);
}

PatternTemplateId nextPatternTemplateForRole (RoleMachineId role, PatternTemplateId id,
                                              bool backwards)
{
    return nextForRole (kRolePatternTemplatePairs, role, id, backwards);
}

// The same parameter id can have a different descriptor, and so a different range, on each sound
// machine.
const EngineParamDescriptor* roleParamDescriptor (std::uint8_t soundMachine, ParamId id)
{
    return findParamDescriptor (id, static_cast<SoundMachineId> (soundMachine));
}

// Returns the value from the first override row that names both the role and the style and lists
// this parameter. Otherwise it returns fallback. For example, role 1 with style 5 and DECAY
// matches the second row and gives 340, while role 1 with style 4 has no row and returns fallback.
std::int32_t roleStyleDefaultValue (RoleMachineId role, StyleTemplateId style, ParamId id,
                                    std::int32_t fallback)
{
    for (const auto& row : kStyleOverrides)
    {
        // The style == 0 check matters because each row's zero padding would otherwise make style
        // 0 match every row of the role.
        if (row.role != role ||
            std::find (row.styles.begin(), row.styles.end(), style) == row.styles.end() ||
            style == 0)
            continue;
        for (const auto& value : row.values)
            if (value.param == id && value.param != 0)
                return value.value;
    }
    return fallback;
}

bool applyRoleStyleDefaults (TrackState& track, RoleMachineId role, StyleTemplateId style)
{
    const auto* row = findRole (role);
    // Fails without writing anything when the role is unknown, the style is 0 or the pair is not
    // allowed. Role 0 always fails here.
    if (row == nullptr || style == 0 || !isAllowedRoleStyle (role, style))
        return false;
    // Only the role's own default parameters are written; parameters outside its defaults list
    // keep their current values.
    for (int i = 0; i < row->defaultCount; ++i)
    {
        const auto& pair = row->defaults[static_cast<std::size_t> (i)];
        const auto id = static_cast<ParamId> (pair.param);
        const auto* descriptor = roleParamDescriptor (row->soundMachine, id);
        // Defaults that have no descriptor on this sound machine, or that lie past the track's
        // parameter array, are skipped rather than written.
        if (descriptor == nullptr || id >= kTrackParamCount)
            continue;
        // For example, role 1 with style 1 sets DECAY to the override 210 instead of the role
        // default 260, then clamps it to the sound machine's range.
        track.params[id] = descriptor->clamp (roleStyleDefaultValue (role, style, id, pair.value));
    }
    return true;
}

// Out-of-range ids, including 0, leave the track unchanged.
void applyEuclideanTemplate (TrackState& track, PatternTemplateId id)
{
    if (id < 1 || id > kPatternTemplateCount)
        return;
    const auto& t = kEuclidTemplates[id - 1u];
    track.params[param::Steps] = 16;
    track.params[param::Pulses] = t.pulses;
    track.params[param::Rot] = t.rot;
    track.params[param::Div] = t.div;
    track.params[param::Repeat] = 1;
    track.params[param::Prob] = t.prob;
    track.params[param::Gate] = t.gate;
}

// Row 0 of the generator parameters mirrors steps, pulses and rotation. Pulses are clamped to at
// least 1 here, while clampPatternParams allows 0.
void copyEuclidParamsToGenerator (TrackState& track)
{
    auto& row = track.generatorParams[0];
    row[0] = std::clamp (track.params[param::Steps], 1, 64);
    row[1] = std::clamp (track.params[param::Pulses], 1, 64);
    row[2] = std::clamp (track.params[param::Rot], -63, 63);
}

bool applyStepPatternTemplate (TrackState& track, PatternTemplateId id)
{
    // Ids outside 1 to kPatternTemplateCount leave the page unchanged and still return true.
    if (id < 1 || id > kPatternTemplateCount)
        return true;
    const auto& t = kStepTemplates[id - 1u];
    // The page is cleared first, so only the template's hits remain and steps from the old pattern
    // do not linger.
    track.livePage = StepPage{};
    for (int i = 0; i < t.hitCount; ++i)
    {
        const auto& hit = t.hits[static_cast<std::size_t> (i)];
        auto& step = track.livePage[hit.step];
        step.on = 1;
        step.hasVelocity = 1;
        step.velocity = hit.velocity;
    }
    track.params[param::Steps] = 16;
    track.params[param::Div] = t.div;
    track.params[param::Prob] = t.prob;
    track.params[param::Gate] = t.gate;
    track.params[param::Repeat] = 1;
    // Pulses is set to the number of hits, so it matches the count of steps turned on.
    track.params[param::Pulses] = t.hitCount;
    // The new page is also written into the active variation, so saving or switching variations
    // does not bring back the old page.
    writeLivePageIntoActive (track);
    return true;
}

bool applyPatternTemplateDefaults (TrackState& track, PatternTemplateId id)
{
    // The template must be paired with the track's role; a track with no role accepts only
    // template 0.
    if (!(isAllowedRolePatternTemplate (track.role, id) || (track.role == 0 && id == 0)))
        return false;
    // The id is recorded and the variation reset before the switch. A machine that matches no
    // case, or a generator that is not Euclid, therefore gets the new template id with its pattern
    // unchanged.
    track.patternTemplate = id;
    track.patternVariation = 0;
    switch (track.machine)
    {
        case SequencerMachineKind::Step:
            applyStepPatternTemplate (track, id);
            break;
        case SequencerMachineKind::Euclid:
            applyEuclideanTemplate (track, id);
            break;
        case SequencerMachineKind::Generator:
            if (track.generator == GeneratorId::Euclid)
            {
                applyEuclideanTemplate (track, id);
                // A Euclid generator gets the template twice: once in the track parameters and
                // once copied into its own parameter row, so both agree.
                copyEuclidParamsToGenerator (track);
            }
            break;
        default:
            break;
    }
    return true;
}
} // namespace quor
