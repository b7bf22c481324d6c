/*
 * Serves the simulation with integer arithmetic and table lookups for directions, random draws,
 * roots, vector lengths, pitch zones and headings, along with a millisecond clock and bounded text
 * helpers. The random state, clock origin, substring buffer and square-root table live in
 * simWorld, so seeding, starting the clock and filling the table come before the calls that read
 * them. Vector scaling saturates the squared length, takes its root from the table, then
 * multiplies before dividing to keep precision.
 */
#include "SimUnits.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include "SimWorld.h"

namespace {

// Rows follow the DirectionCode order. Diagonals hold 4500 / sqrt(2) = 3182 on each axis, so a
// diagonal run is no faster than a straight one.
const SimPoint RUN_VECTORS[SIM_DIRECTIONS] = {
    {0, 0}, {0, -4500}, {0, 4500}, {4500, 0}, {3182, -3182}, {3182, 3182}, {-4500, 0}, {-3182, -3182}, {-3182, 3182}};
const SimPoint UNIT_VECTORS[SIM_DIRECTIONS] = {
    {0, 0}, {0, -1024}, {0, 1024}, {1024, 0}, {724, -724}, {724, 724}, {-1024, 0}, {-724, -724}, {-724, 724}};
const int HEADINGS[SIM_DIRECTIONS] = {0, 0, 1024, 512, 256, 768, 1536, 1792, 1280};
const int REVERSE[SIM_DIRECTIONS] = {0, 2, 1, 6, 8, 7, 3, 5, 4};

// Character map and width table of the text measure: both empty in this program.
const uint8_t TEXT_CHARACTER_MAP[256] = {};
const uint8_t TEXT_WIDTHS[256] = {};

int DirectionIndex(int code) { return code >= 0 && code < SIM_DIRECTIONS ? code : DIR_NONE; }

uint32_t Milliseconds() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

SimPoint Sim_RunVector(int code) { return RUN_VECTORS[DirectionIndex(code)]; }
SimPoint Sim_UnitVector(int code) { return UNIT_VECTORS[DirectionIndex(code)]; }
int Sim_DirectionHeading(int code) { return HEADINGS[DirectionIndex(code)]; }
int Sim_ReverseDirection(int code) { return REVERSE[DirectionIndex(code)]; }

void Sim_SeedRandom(uint32_t seed) { simWorld.units.randomState = seed; }

static int NextRandom() {
  uint32_t& state = simWorld.units.randomState;
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 0x7FFF);
}

// An n of 0 draws nothing, so the sequence stays where it was. Above 32767 the 15-bit draw is too
// narrow: 100000 is halved twice to 25000, and results are multiples of 4 up to 99996.
int Sim_Random(int n) {
  if (n == 0) return 0;
  const int r = NextRandom();
  if (n < 0) return -(r % -n);
  int shift = 0;
  while (n > 32767) {
    n >>= 1;
    shift++;
  }
  return (r % n) << shift;
}

// Each division by 4 halves the root, which the shift restores: 1000000 becomes 62500 after two
// rounds, and its root 250 gives 1000.
int Sim_Sqrt(uint32_t n) {
  int shift = 0;
  while (n >= 0x10000) {
    n >>= 2;
    shift++;
  }
  return simWorld.tables.sqrt[n] << shift;
}

int Sim_SqrtWide(int64_t n) { return Sim_Sqrt(n <= 0 ? 0u : n > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(n)); }

int Sim_Square(int a) { return a * a; }

int Sim_Power(int a, int n) {
  int result = 1;
  for (int i = 0; i < n; i++) result *= a;
  return result;
}

static uint32_t SquaredLength(int32_t a, int32_t b) {
  const int64_t sum = static_cast<int64_t>(a) * a + static_cast<int64_t>(b) * b;
  return sum > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(sum);
}

int32_t* Sim_ScaleToLength(int32_t out[3], int32_t a, int32_t b, int32_t z, int32_t len) {
  const uint32_t squared = SquaredLength(a, b);
  if (squared == 0) return Sim_SetVector(out, 0, len, z);
  // A missing square-root table reads 0; never divide by it.
  int64_t s = Sim_Sqrt(squared);
  if (s < 1) s = 1;
  return Sim_SetVector(out, static_cast<int32_t>(a * static_cast<int64_t>(len) / s),
                       static_cast<int32_t>(b * static_cast<int64_t>(len) / s), z);
}

// Division comes first and truncates, so a component smaller than 1024 counts as 0; if both are,
// the result is (0, len).
SimPoint Sim_ScaleToLength1024(int32_t a, int32_t b, int32_t len) {
  int32_t out[3];
  Sim_ScaleToLength(out, a / 1024, b / 1024, 0, len);
  return {out[0], out[1]};
}

int64_t Sim_MakePair(int32_t lo, int32_t hi) {
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(hi)) << 32) | static_cast<uint32_t>(lo));
}

int32_t* Sim_SetVector(int32_t out[3], int32_t x, int32_t y, int32_t z) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
  return out;
}

void Sim_StartClock(void) { simWorld.units.clockOrigin = Milliseconds(); }
// Unsigned subtraction keeps the elapsed time right when the 32-bit millisecond count wraps.
int Sim_GetClock(void) { return static_cast<int>(Milliseconds() - simWorld.units.clockOrigin); }

// Neither a nor b may point into out, which is emptied before they are read.
char* Sim_Concat(char* out, int size, const char* a, const char* b) {
  if (size <= 0) return out;
  out[0] = '\0';
  Sim_Append(out, size, a);
  return Sim_Append(out, size, b);
}

char* Sim_Append(char* out, int size, const char* b) {
  if (size <= 0) return out;
  size_t used = strnlen(out, static_cast<size_t>(size - 1));
  for (; *b != '\0' && used + 1 < static_cast<size_t>(size); b++) out[used++] = *b;
  out[used] = '\0';
  return out;
}

// The next call overwrites the returned text. A start below 1 gives an empty one.
const char* Sim_Substring(const char* text, int start, int len) {
  char* out = simWorld.units.substring;
  const int capacity = static_cast<int>(sizeof simWorld.units.substring) - 1;
  int count = 0;
  if (start >= 1) {
    const int textLength = static_cast<int>(strlen(text));
    for (int i = start - 1; i < textLength && count < len && count < capacity; i++) out[count++] = text[i];
  }
  out[count] = '\0';
  return out;
}

int Sim_TextWidth(const char* text) {
  int width = 0;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != '\0'; c++)
    width += TEXT_WIDTHS[TEXT_CHARACTER_MAP[*c]];
  return width;
}

int Pitch_ZoneOf(int32_t x, int32_t y, int32_t* remainder) {
  // Stopping one short of the far edges keeps the quotients within 0..2 and 0..3. The centre spot
  // gives 1 + 3 * 2 = zone 7, remainder 0.
  if (x < PITCH_LEFT) x = PITCH_LEFT;
  if (x > PITCH_RIGHT - 1) x = PITCH_RIGHT - 1;
  if (y < PITCH_NEAR_LINE) y = PITCH_NEAR_LINE;
  if (y > PITCH_FAR_LINE - 1) y = PITCH_FAR_LINE - 1;
  if (remainder != nullptr) *remainder = (y - PITCH_NEAR_LINE) % ZONE_LENGTH;
  return (x - PITCH_LEFT) / ZONE_WIDTH + 3 * ((y - PITCH_NEAR_LINE) / ZONE_LENGTH);
}

int Player_SkillFactor(uint8_t skill) { return skill / 3 + 109; }

// Two headings more than half a turn apart: the smaller one is raised by a turn, so that a
// blend of them goes the short way round.
static void Unwrap(int& a, int& b) {
  if (a - b > 1024 || b - a > 1024) {
    if (a < 1024)
      a += 2048;
    else
      b += 2048;
  }
}

// Heading 2000 with target 100 is blended as 2000 and 2148, giving 2021. Rounding down leaves a
// rising heading up to 6 short: 94 stays 94 for target 100. EASE_STEPS in SimStep.cpp tabulates
// this formula, so both must change together.
int Sim_EaseHeading(int heading, int target) {
  Unwrap(heading, target);
  return ((target + 6 * heading) / 7) & 0x7FF;
}

int Sim_BlendHeading(int a, int b) {
  Unwrap(a, b);
  return ((b + 17 * a) / 18) & 0x7FF;
}

// Measures from +y, which gives 0, while -y gives 1024. The result is not masked and can be
// negative: (-1024, 1024) gives -256.
int Sim_HeadingOf(int32_t dx, int32_t dy) {
  if (dy == 0) return dx < 0 ? -512 : 512;
  int heading = static_cast<int>(std::atan(static_cast<double>(dx) / dy) * 1024.0 / M_PI);
  if (dy < 0) heading += 1024;
  return heading;
}
