// SimUnits: the simulation's fixed-point units, pitch geometry, direction codes and the
// small shared helpers (random numbers, table square root, vector scaling, clock, text).
// Positions are int32 with 1024 per unit; headings run 0..2047 (0 faces -y, 512 +x).
#pragma once

#include <emmintrin.h>

#include <cstdint>

struct SimPoint {
  int32_t x, y;
};

// Pitch geometry in simulation units. x runs across, y along; slot 0 defends the near goal.
constexpr int32_t SIM_UNIT = 1024;
constexpr int32_t PITCH_LEFT = 0x30000;
constexpr int32_t PITCH_RIGHT = 0x1E0000;
constexpr int32_t PITCH_CENTRE_X = 0x108000;
constexpr int32_t PITCH_NEAR_LINE = 0x30000;
constexpr int32_t PITCH_FAR_LINE = 0x2E0000;
constexpr int32_t PITCH_HALFWAY = 0x188000;
constexpr int32_t GOAL_LEFT_POST = 959230;
constexpr int32_t GOAL_RIGHT_POST = 1213048;
constexpr int32_t GOAL_CROSSBAR = 104606;
constexpr int32_t NET_NEAR_BACK = 0x26000;
constexpr int32_t NET_NEAR_BALL_LIMIT = 0x26C00;
constexpr int32_t NET_FAR_BACK = 0x2EA000;
constexpr int32_t NET_FAR_BALL_LIMIT = 0x2E9400;
constexpr int32_t PENALTY_AREA_LEFT = 496772;
constexpr int32_t PENALTY_AREA_RIGHT = 1671316;
constexpr int32_t PENALTY_AREA_NEAR_END = 704676;
constexpr int32_t PENALTY_AREA_FAR_END = 2503588;
constexpr int32_t GOAL_AREA_LEFT = 796772;
constexpr int32_t GOAL_AREA_RIGHT = 1370654;
constexpr int32_t GOAL_AREA_NEAR_LINE = 386845;
constexpr int32_t GOAL_AREA_FAR_LINE = 2822833;
constexpr int32_t PENALTY_SPOT_NEAR_Y = 547120;
constexpr int32_t PENALTY_SPOT_FAR_Y = 2664944;
constexpr int32_t BALL_RADIUS = 3072;
constexpr int32_t WIND_HEIGHT_LIMIT = 51200;
constexpr int32_t BALL_WALL_LEFT = 0x18000;
constexpr int32_t BALL_WALL_RIGHT = 0x1F8000;
constexpr int32_t BALL_WALL_NEAR = 0x20000;
constexpr int32_t BALL_WALL_FAR = 0x2F0000;
constexpr int32_t ZONE_WIDTH = 0x90000;
constexpr int32_t ZONE_LENGTH = 0xAC000;

// DirectionCode: x part 0 / 3 (+x) / 6 (-x) plus y part 0 / 1 (-y) / 2 (+y).
enum DirectionCode : uint8_t {
  DIR_NONE = 0,
  DIR_UP = 1,
  DIR_DOWN = 2,
  DIR_RIGHT = 3,
  DIR_RIGHT_UP = 4,
  DIR_RIGHT_DOWN = 5,
  DIR_LEFT = 6,
  DIR_LEFT_UP = 7,
  DIR_LEFT_DOWN = 8,
};
constexpr int SIM_DIRECTIONS = 9;

inline int32_t Sim_Abs(int32_t v) { return v < 0 ? -v : v; }
inline int32_t Sim_Clamp(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }
// a / d and b / d, truncated toward zero as the integer division gives them, from one packed
// double division (SSE2, part of every x86-64 processor): faster than two integer divisions,
// and exact, since a 32-bit value is exact in a double and a quotient that is not whole lies
// at least 1/|d| from every whole number, far beyond the rounding of a double near 2^31 / |d|.
// d must not be 0.
inline SimPoint Sim_DivideTwo(int32_t a, int32_t b, int32_t d) {
  const __m128d q = _mm_div_pd(_mm_set_pd(b, a), _mm_set1_pd(d));
  const __m128i whole = _mm_cvttpd_epi32(q);
  return {_mm_cvtsi128_si32(whole), _mm_cvtsi128_si32(_mm_srli_si128(whole, 4))};
}
// The y part of a direction code (0, DIR_UP or DIR_DOWN) and its x part (0, DIR_RIGHT, DIR_LEFT).
inline int Sim_DirectionY(int code) { return code % 3; }
inline int Sim_DirectionX(int code) { return code / 3 * 3; }

// The direction tables; a code above 8 (from outside the simulation) reads as DIR_NONE.
SimPoint Sim_RunVector(int code);      // run velocity, also the basic kick direction
SimPoint Sim_UnitVector(int code);     // unit vector x 1024
int Sim_DirectionHeading(int code);    // 0..2047
int Sim_ReverseDirection(int code);

// Random numbers: the classic 15-bit generator, seeded once by the game.
void Sim_SeedRandom(uint32_t seed);
int Sim_Random(int n);

// Integer square root through the 65536-entry table of "sys/sqrt.dat".
int Sim_Sqrt(uint32_t n);
// The same root of a wide value: below zero reads as 0, beyond 32 bits as 0xFFFFFFFF.
int Sim_SqrtWide(int64_t n);
int Sim_Square(int a);
int Sim_Power(int a, int n);
// out = (a, b) scaled to length len, z kept; a zero vector gives (0, len, z).
int32_t* Sim_ScaleToLength(int32_t out[3], int32_t a, int32_t b, int32_t z, int32_t len);
SimPoint Sim_ScaleToLength1024(int32_t a, int32_t b, int32_t len);
int64_t Sim_MakePair(int32_t lo, int32_t hi);
int32_t* Sim_SetVector(int32_t out[3], int32_t x, int32_t y, int32_t z);

void Sim_StartClock(void);
int Sim_GetClock(void);

// Text helpers: bounded to the output's size, always terminated.
char* Sim_Concat(char* out, int size, const char* a, const char* b);
char* Sim_Append(char* out, int size, const char* b);
// len characters from the 1-based position start, in a buffer of the simulation's own.
const char* Sim_Substring(const char* text, int start, int len);
int Sim_TextWidth(const char* text);

// Zone 0..11 of a point (3 across by 4 along), clamped onto the pitch; remainder may be null.
int Pitch_ZoneOf(int32_t x, int32_t y, int32_t* remainder);
int Player_SkillFactor(uint8_t skill);

// Heading helpers: wrap-aware easing (6 parts old, 1 part target), a 17:1 blend and the
// heading of a vector.
int Sim_EaseHeading(int heading, int target);
int Sim_BlendHeading(int a, int b);
int Sim_HeadingOf(int32_t dx, int32_t dy);

// Platform operations the simulation calls and that do nothing in this program.
inline void SimPlatform_Sync(void) {}
inline void SimPlatform_Message(const char*, const char*, const char*) {}
inline void SimPlatform_Rumble(int) {}
inline void SimPlatform_CrowdVolume(int) {}
inline void SimPlatform_TeamChanged(void) {}
inline void SimPlatform_HudMode(int) {}
inline void SimPlatform_PitchCondition(int) {}
inline void SimPlatform_HumanTeam(int) {}
inline void SimPlatform_EndOfMatch(void) {}
inline void SimPlatform_ReplayFrame(void) {}
inline void SimPlatform_Camera(int) {}
inline void SimPlatform_Commentary(void) {}
inline int SimPlatform_MatchStartQuery(void) { return 0; }
struct PitchObject;
struct TeamRecord;
struct PersonRecord;
inline void SimPlatform_Attributes(PitchObject*, const TeamRecord*, const PersonRecord*) {}
