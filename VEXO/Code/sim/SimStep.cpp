#include "SimStep.h"

#include <emmintrin.h>

#include <bit>
#include <climits>
#include <cstring>

#include "SimBall.h"
#include "SimDiscipline.h"
#include "SimHooks.h"
#include "SimPhase.h"
#include "SimShots.h"
#include "SimWorld.h"

namespace {

constexpr int32_t TIME_UP_DISTANCE = 614400;  // the half ends only with the ball this near halfway
// ...or once this many clock seconds have run off since time was up. Computer teams whose
// tactics leave nobody to take the ball on can keep it far from halfway for ever; no half
// of a playable match waits anywhere near this long.
constexpr int32_t TIME_UP_WAIT_SECONDS = 300;
constexpr int32_t CONTROL_TAKEOVER = 46656;   // 216 units: beyond it the team controls the player nearest P
constexpr int PLAYER_COLUMNS = (2 * SIM_PLAYERS + 3) / 4 * 4;

// Nearest and second nearest among players 1..10 of a distance row; ties keep the lower number.
void NearestTwo(const int32_t row[SIM_PLAYERS], int* best, int* second) {
  int32_t bestValue = INT32_MAX;
  int32_t secondValue = INT32_MAX;
  *best = 1;
  *second = 1;
  for (int n = 1; n < SIM_PLAYERS; n++) {
    if (row[n] < bestValue) {
      secondValue = bestValue;
      *second = *best;
      bestValue = row[n];
      *best = n;
    } else if (row[n] < secondValue) {
      secondValue = row[n];
      *second = n;
    }
  }
}

int32_t GoalDistance(int32_t dx, int32_t goalLineUnits, int32_t ballY) {
  const int64_t dy = goalLineUnits - (ballY >> 10);
  const int64_t d2 = static_cast<int64_t>(dx) * dx + dy * dy + 1;
  return d2 > INT32_MAX ? INT32_MAX : static_cast<int32_t>(d2);
}

// A keeper who is diving or holding is measured with the ball's height counted in.
int32_t KeeperBallDistance(const PitchObject* keeper, const PitchObject* ball) {
  if (keeper->state == STATE_NORMAL) return Sim_Distance2(keeper->x, keeper->y, ball->x, ball->y);
  const int64_t dx = (keeper->x >> 11) - (ball->x >> 11);
  const int64_t dy = (keeper->y >> 10) - (ball->y >> 10);
  const int64_t dz = (34133 - static_cast<int64_t>(ball->z)) / 6000;
  const int64_t d2 = dx * dx + dy * dy + dz * dz + 1;
  return d2 > INT32_MAX ? INT32_MAX : static_cast<int32_t>(d2);
}

// Whole units of a point, x in the low half of a word and y in the high, when both lie within
// +-16383; false otherwise. Two such points differ by at most 32766 on each axis, and their
// d2 + 1 stays below 2^31.
bool UnitsInRange(int32_t x, int32_t y, uint32_t* packed) {
  const int32_t ux = x >> 10;
  const int32_t uy = y >> 10;
  *packed = static_cast<uint16_t>(ux) | static_cast<uint32_t>(static_cast<uint16_t>(uy)) << 16;
  return static_cast<uint32_t>(ux + 16383) <= 32766 && static_cast<uint32_t>(uy + 16383) <= 32766;
}

// d2 + 1 of every player (team slot 0's eleven, then slot 1's, as D and E lie) to one point,
// four at a time in SSE2: _mm_madd_epi16 on (dx, dy) lanes gives dx * dx + dy * dy exactly.
// False, with nothing written, when a player or the point lies beyond +-16383 units; the
// 64-bit measure then takes over.
bool PlayersToPoint(const uint32_t players[], int32_t x, int32_t y, int32_t out[2 * SIM_PLAYERS]) {
  uint32_t point;
  if (!UnitsInRange(x, y, &point)) return false;
  const __m128i target = _mm_set1_epi32(static_cast<int32_t>(point));
  const __m128i one = _mm_set1_epi32(1);
  alignas(16) int32_t d2[PLAYER_COLUMNS];
  for (int k = 0; k < PLAYER_COLUMNS; k += 4) {
    const __m128i delta = _mm_sub_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(&players[k])), target);
    _mm_store_si128(reinterpret_cast<__m128i*>(&d2[k]), _mm_add_epi32(_mm_madd_epi16(delta, delta), one));
  }
  std::memcpy(out, d2, 2 * SIM_PLAYERS * sizeof(int32_t));
  return true;
}

// The body of a player walking to his place for a restart, who passes through the others:
// pushing him aside could hold him against a body running the other way for thousands of
// steps. These are the injured player walking off and the one walking on in his place, and
// the throw-in taker fetching the ball; -1 at any other time.
int WalkingBody() {
  const SimPhaseState& phase = simWorld.phase;
  const bool walking = phase.phase == PHASE_INJURY || (phase.phase == PHASE_THROW_IN && phase.subPhase == 0);
  if (!walking || phase.lastToucher < 0 || phase.lastToucher >= SIM_PLAYERS) return -1;
  return simWorld.players[phase.possession & 1][phase.lastToucher];
}

// The bodies' positions in whole units, clamped to +-16383: distances between bodies far
// beyond the pitch stay enormous, the difference of two units fits 16 bits, and the squares
// of two differences add up within 32 bits. Eight bodies to a block of 16-bit lanes; the
// lanes past the bodies are never read as bodies.
constexpr int UNIT_LANES = (SIM_BODIES + 7) / 8 * 8;
struct BodyUnits {
  alignas(16) int16_t x[UNIT_LANES];
  alignas(16) int16_t y[UNIT_LANES];
  alignas(16) uint32_t xy[UNIT_LANES];  // x in the low half of a word, y in the high
};

int32_t UnitsDistance2(const int16_t* x, const int16_t* y, int a, int b) {
  const int32_t dx = x[a] - x[b];
  const int32_t dy = y[a] - y[b];
  return dx * dx + dy * dy;
}

// x or y (member) of four bodies in whole units.
__m128i FourUnits(const PitchObject* four, int32_t PitchObject::*member) {
  return _mm_srai_epi32(_mm_set_epi32(four[3].*member, four[2].*member, four[1].*member, four[0].*member), 10);
}

// Eight bodies' units of one axis: packing to 16 bits saturates at +-32767, and the clamp to
// +-16383 that follows gives the same as clamping the 32-bit units. Answers a bit for each of
// the eight whose units the clamp changed, that is those beyond +-16383.
uint32_t StoreEightUnits(__m128i low4, __m128i high4, int16_t* eight) {
  const __m128i units = _mm_packs_epi32(low4, high4);
  const __m128i clamped = _mm_min_epi16(_mm_max_epi16(units, _mm_set1_epi16(-16383)), _mm_set1_epi16(16383));
  _mm_store_si128(reinterpret_cast<__m128i*>(eight), clamped);
  const __m128i same = _mm_cmpeq_epi16(units, clamped);
  return ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(same, _mm_setzero_si128()))) & 0xFFu;
}

// Every body's units, eight at a time; the lanes after the last body hold 0. Answers the
// bodies (bit i for body i) that lie beyond +-16383 units across or along.
uint32_t MeasureUnits(const PitchObject* objects, BodyUnits* u) {
  static_assert(SIM_BODIES % 8 == 1, "the last block holds one body");
  uint32_t beyond = 0;
  for (int k = 0; k + 8 <= SIM_BODIES; k += 8) {
    beyond |= StoreEightUnits(FourUnits(&objects[k], &PitchObject::x), FourUnits(&objects[k + 4], &PitchObject::x), &u->x[k]) << k;
    beyond |= StoreEightUnits(FourUnits(&objects[k], &PitchObject::y), FourUnits(&objects[k + 4], &PitchObject::y), &u->y[k]) << k;
  }
  const PitchObject& last = objects[SIM_BODIES - 1];
  const __m128i zero = _mm_setzero_si128();
  beyond |= (StoreEightUnits(_mm_srai_epi32(_mm_cvtsi32_si128(last.x), 10), zero, &u->x[SIM_BODIES - 1]) & 1u) << (SIM_BODIES - 1);
  beyond |= (StoreEightUnits(_mm_srai_epi32(_mm_cvtsi32_si128(last.y), 10), zero, &u->y[SIM_BODIES - 1]) & 1u) << (SIM_BODIES - 1);
  for (int k = 0; k < UNIT_LANES; k += 8) {
    const __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(&u->x[k]));
    const __m128i y = _mm_load_si128(reinterpret_cast<const __m128i*>(&u->y[k]));
    _mm_store_si128(reinterpret_cast<__m128i*>(&u->xy[k]), _mm_unpacklo_epi16(x, y));
    _mm_store_si128(reinterpret_cast<__m128i*>(&u->xy[k + 4]), _mm_unpackhi_epi16(x, y));
  }
  return beyond;
}

// The players' units in the order of D and E, x in the low half of a word and y in the high,
// taken from the measured bodies; false when a player lies beyond +-16383 units (or is no
// separated body), and the 64-bit measure then takes over.
bool PackPlayers(const BodyUnits& u, uint32_t beyond, uint32_t players[PLAYER_COLUMNS]) {
  static_assert(UNIT_LANES == 32, "a lane for each bit of a word");
  // The lanes past the bodies count as beyond, and an index past the lanes shows in its
  // high bits.
  const uint32_t refused = beyond | ~((1u << SIM_BODIES) - 1);
  uint32_t used = 0;
  uint32_t high = 0;
  for (int t = 0; t < 2; t++)
    for (int n = 0; n < SIM_PLAYERS; n++) {
      const uint32_t body = simWorld.players[t][n];
      high |= body & ~31u;
      used |= 1u << (body & 31u);
      players[t * SIM_PLAYERS + n] = u.xy[body & 31u];
    }
  for (int k = 2 * SIM_PLAYERS; k < PLAYER_COLUMNS; k++) players[k] = 0;
  return high == 0 && (used & refused) == 0;
}

// Bodies after body i that stand within 17 units of it across (bit j for body j): only such
// a pair can be close enough to push, and few bodies are that near across. All the bodies'
// x units sit in four registers of eight 16-bit lanes (SSE2, part of every x86-64 processor),
// so that a row is a fixed run of compares without a branch. |d| <= 17 is d + 17 <= 34 read
// unsigned: the +17 rides on body i's broadcast units.
struct AcrossLanes {
  __m128i x0, x1, x2, x3;  // bodies 0..7, 8..15, 16..23, 24 and empty lanes
};

AcrossLanes LoadAcross(const BodyUnits& u) {
  static_assert(UNIT_LANES == 32, "four blocks of eight lanes");
  auto block = [&u](int k) { return _mm_load_si128(reinterpret_cast<const __m128i*>(&u.x[8 * k])); };
  return {block(0), block(1), block(2), block(3)};
}

// Lanes of one block within reach of the broadcast units (0xFFFF where they are).
__m128i InsideLanes(__m128i self, __m128i block) {
  const __m128i beyond = _mm_subs_epu16(_mm_sub_epi16(self, block), _mm_set1_epi16(34));
  return _mm_cmpeq_epi16(beyond, _mm_setzero_si128());
}

uint32_t NearAcross(const AcrossLanes& lanes, const BodyUnits& u, int i) {
  const __m128i self = _mm_set1_epi16(static_cast<int16_t>(u.x[i] + 17));
  const __m128i low = _mm_packs_epi16(InsideLanes(self, lanes.x0), InsideLanes(self, lanes.x1));
  const __m128i high = _mm_packs_epi16(InsideLanes(self, lanes.x2), InsideLanes(self, lanes.x3));
  const uint32_t near = static_cast<uint32_t>(_mm_movemask_epi8(low)) | static_cast<uint32_t>(_mm_movemask_epi8(high)) << 16;
  const uint32_t bodies = (1u << SIM_BODIES) - 1;
  return near & bodies & ~((2u << i) - 1);
}

int StateWeight(int state) { return state >= 0 && state < SIM_STATES ? simWorld.tables.stateWeights[state] : 0; }

// Counts one clock second off "MM.SS"; answers true when the minutes' tens ran below 0.
bool CountSecondDown(char* text) {
  static const int POSITIONS[4] = {4, 3, 1, 0};
  static const char TOPS[4] = {'9', '5', '9', '9'};
  for (int i = 0; i < 4; i++) {
    char& digit = text[POSITIONS[i]];
    if (digit > '0' && digit <= '9') {
      digit--;
      return false;
    }
    digit = TOPS[i];
  }
  return true;
}

void SetInstance(const PitchObject* body, int32_t x, int32_t y, int32_t z) {
  SimInstance* instance = Sim_Instance(body->instance);
  if (instance == nullptr) return;
  instance->x = x;
  instance->y = y;
  instance->z = z;
}

// Sim_EaseHeading for a heading and a target both in 0..2047, as every body's are. With the
// two unwrapped to the shorter way round, the heading a = heading - target away eases to
// target + floor(6a / 7): the sum target + 6 x heading is never negative and 7 x target
// divides out exactly. The step depends on heading - target (-2047..2047) alone, so it is
// read from a table of 4095 steps instead of a compare, a multiply and a divide per body.
struct EaseSteps {
  int16_t step[4095];
};
constexpr EaseSteps MakeEaseSteps() {
  EaseSteps steps{};
  for (int apart = -2047; apart <= 2047; apart++) {
    const int a = apart > 1024 ? apart - 2048 : apart < -1024 ? apart + 2048 : apart;
    const int six = 6 * a;
    steps.step[apart + 2047] = static_cast<int16_t>(six >= 0 ? six / 7 : -((-six + 6) / 7));
  }
  return steps;
}
constexpr EaseSteps EASE_STEPS = MakeEaseSteps();

int EaseInRange(int heading, int target) { return (target + EASE_STEPS.step[heading - target + 2047]) & 0x7FF; }

// Players' and officials' display instances: position, height above the pitch and the
// heading eased towards the direction (Match_SmoothHeading), for the listed object indices.
void SyncBodies(const uint8_t* bodies, int count) {
  SimInstance* instances = simWorld.instances;
  // Read unsigned, an index below 0 lies beyond any count: one compare per body.
  const uint32_t instanceCount = simWorld.instanceCount > 0 ? static_cast<uint32_t>(simWorld.instanceCount) : 0;
  for (int k = 0; k < count; k++) {
    const PitchObject& body = simWorld.objects[bodies[k]];
    if (static_cast<uint32_t>(body.instance) >= instanceCount) continue;
    SimInstance& instance = instances[body.instance];
    instance.x = (body.x & 0x3FFFFF) >> 6;
    instance.y = (body.y & 0x3FFFFF) >> 6;
    instance.z = (body.z >> 6) + 620;
    const int heading = instance.angles[2] & 0x7FF;
    instance.angles[2] = static_cast<int16_t>(EaseInRange(heading, Sim_DirectionHeading(body.direction)));
  }
}

}  // namespace

uint8_t Match_RunLoop(void) {
  SimPhaseState& phase = simWorld.phase;
  phase.phase = PHASE_LINE_UP;
  phase.subPhase = 0;
  phase.stepCounter = 0;
  phase.possession = 0;
  phase.restartSpot = {0x108000, 0x178000};
  phase.lastToucher = 10;
  phase.passReceiverTeam = -1;
  if (simWorld.match.shootOut) {
    phase.phase = PHASE_SHOOT_OUT;
    phase.restartWord = 0;
  }
  simWorld.clock.half = 0;
  SimPlatform_Sync();
  simWorld.clock.matchOver = 0;
  phase.kickResult = 0;
  phase.pendingCard = 0;
  Sim_GetClock();
  SimPlatform_Sync();

  while (!simWorld.clock.matchOver) {
    Sim_PollHook();
    if (simWorld.clock.matchOver) break;
    Match_Step();
  }

  if (simWorld.clock.swapAtEnd) Match_SwapEnds();
  const uint8_t fullTime = phase.phase == PHASE_FULL_TIME;
  phase.phase = PHASE_FULL_TIME;
  SimPlatform_Sync();
  return fullTime;
}

namespace {

// The distances of Match_ComputeDistances, the players' units taken from the bodies measured.
void ComputeDistances(const BodyUnits& u, uint32_t beyond) {
  SimMeasures& m = simWorld.measure;
  const PitchObject* ball = Sim_BallObject();

  const int32_t bx = ball->vx / 1024;
  const int32_t by = ball->vy / 1024;
  m.ballSpeed2 = bx * bx + by * by;
  const PitchObject* referee = Sim_Official(0);
  m.refereeDistance = Sim_Distance2(referee->x, referee->y, ball->x, ball->y);

  int32_t dx = 0;
  if (ball->x < GOAL_LEFT_POST)
    dx = (GOAL_LEFT_POST >> 10) - (ball->x >> 10);
  else if (ball->x > GOAL_RIGHT_POST)
    dx = (GOAL_RIGHT_POST >> 10) - (ball->x >> 10);
  m.goalDistance[0] = GoalDistance(dx, 192, ball->y);
  m.goalDistance[1] = GoalDistance(dx, 2944, ball->y);

  // On the pitch (every body of a sound match) the distances are measured in 32 bits at once.
  alignas(16) uint32_t players[PLAYER_COLUMNS];
  const bool playersInRange = PackPlayers(u, beyond, players);
  const bool packedD = playersInRange && PlayersToPoint(players, ball->x, ball->y, &m.D[0][0]);
  for (int t = 0; t < 2; t++) {
    if (!packedD || Sim_Player(t, 0)->state != STATE_NORMAL)
      m.D[t][0] = KeeperBallDistance(Sim_Player(t, 0), ball);
    for (int n = 1; n < SIM_PLAYERS && !packedD; n++) {
      const PitchObject* body = Sim_Player(t, n);
      m.D[t][n] = Sim_Distance2(body->x, body->y, ball->x, ball->y);
    }
    int best, second;
    NearestTwo(m.D[t], &best, &second);
    m.controlled[t] = static_cast<uint8_t>(best);
    m.second[t] = static_cast<uint8_t>(second);
  }

  // The loose-ball team still reads last step's controlled distances here.
  if (m.ballSpeed2 < 85 && m.controlledDistance[m.looseBallTeam & 1] > 576) {
    m.looseBallTeam = 0;
    if ((m.controlledDistance[0] > m.controlledDistance[1] && m.controlledDistance[1] < m.D[0][0]) ||
        m.controlledDistance[0] > m.D[1][0])
      m.looseBallTeam = 1;
  }

  m.predicted = {ball->x + 15 * ball->vx, ball->y + 15 * ball->vy};

  const bool packedE = playersInRange && PlayersToPoint(players, m.predicted.x, m.predicted.y, &m.E[0][0]);
  for (int t = 0; t < 2; t++) {
    for (int n = 0; n < SIM_PLAYERS && !packedE; n++) {
      const PitchObject* body = Sim_Player(t, n);
      m.E[t][n] = Sim_Distance2(body->x, body->y, m.predicted.x, m.predicted.y);
    }
    int nearest, secondNearest;
    NearestTwo(m.E[t], &nearest, &secondNearest);
    m.second[t] = static_cast<uint8_t>(nearest != m.controlled[t] ? nearest : secondNearest);
    if (m.D[t][m.controlled[t]] > CONTROL_TAKEOVER) {
      m.controlled[t] = static_cast<uint8_t>(nearest);
      m.second[t] = static_cast<uint8_t>(secondNearest);
    }
    simWorld.controllers[t].controlledPlayer = m.controlled[t];
    m.controlledDistance[t] = m.D[t][m.controlled[t]];
  }

  const PitchObject* a = Sim_Player(0, m.controlled[0]);
  const PitchObject* b = Sim_Player(1, m.controlled[1]);
  m.pairDistance = Sim_Distance2(a->x, a->y, b->x, b->y);
}

// The pushes of Match_SeparatePlayers on the bodies measured.
void SeparatePlayers(const BodyUnits& u) {
  SimMeasures& m = simWorld.measure;
  PitchObject* objects = simWorld.objects;
  std::memcpy(m.unitX, u.x, sizeof m.unitX);
  std::memcpy(m.unitY, u.y, sizeof m.unitY);
  std::memcpy(m.crossBodies, simWorld.players, sizeof m.crossBodies);

  // The pushes in pair order, since each draws random numbers; they change velocities only,
  // so the positions measured before them stand.
  const int walking = WalkingBody();
  const AcrossLanes lanes = LoadAcross(u);
  for (int i = 0; i < SIM_BODIES - 1; i++) {
    for (uint32_t near = NearAcross(lanes, u, i); near != 0; near &= near - 1) {
      const int j = std::countr_zero(near);
      const int32_t d = UnitsDistance2(u.x, u.y, i, j);
      if (d < 1 || d > 323 || i == walking || j == walking) continue;
      PitchObject& p = objects[i];
      PitchObject& q = objects[j];
      const int32_t fx = Sim_Random(4096) + (p.x - q.x) - 2048;
      const int32_t fy = Sim_Random(4096) + (p.y - q.y) - 2048;
      const int32_t t = (d > 81 ? d : 81) * (StateWeight(p.state) + StateWeight(q.state) + 3) + 1;
      p.vx += (230 - p.combined) * fx / t;
      p.vy += (230 - p.combined) * fy / t;
      q.vx -= (230 - q.combined) * fx / t;
      q.vy -= (230 - q.combined) * fy / t;
    }
  }
}

}  // namespace

// The bodies' units are measured once for the distances and the separation: nothing moves
// between the two.
void Match_Step(void) {
  BodyUnits u;
  const uint32_t beyond = MeasureUnits(simWorld.objects, &u);
  ComputeDistances(u, beyond);
  SeparatePlayers(u);
  Match_UpdatePhase();
  Officials_Update();
  Match_MoveObjects();
  Ball_Update();
  Match_UpdateClock();
  Match_SyncDisplayObjects();
  Sim_PresentFrame();
}

void Match_ComputeDistances(void) {
  BodyUnits u;
  const uint32_t beyond = MeasureUnits(simWorld.objects, &u);
  ComputeDistances(u, beyond);
}

void Match_SeparatePlayers(void) {
  BodyUnits u;
  MeasureUnits(simWorld.objects, &u);
  SeparatePlayers(u);
}

int32_t Match_NearestDistance(int body) {
  if (body < 0 || body >= SIM_BODIES) return INT32_MAX;
  const SimMeasures& m = simWorld.measure;
  int32_t nearest = INT32_MAX;
  for (int j = 0; j < SIM_BODIES; j++) {
    if (j == body) continue;
    const int32_t d = UnitsDistance2(m.unitX, m.unitY, body, j);
    if (d < nearest) nearest = d;
  }
  return nearest;
}

int32_t Match_CrossDistance(int t, int n, int m) {
  if (n < 0 || n >= SIM_PLAYERS || m < 0 || m >= SIM_PLAYERS) return INT32_MAX;
  const SimMeasures& measure = simWorld.measure;
  const int a = measure.crossBodies[t & 1][n];
  const int b = measure.crossBodies[(t & 1) ^ 1][m];
  if (a >= SIM_BODIES || b >= SIM_BODIES) return INT32_MAX;
  return UnitsDistance2(measure.unitX, measure.unitY, a, b);
}

void Match_UpdateClock(void) {
  if (simWorld.phase.phase != PHASE_OPEN_PLAY) return;
  Match_UpdateFatigue();
  const SimMatchSettings& match = simWorld.match;
  if (match.goldenGoal && simWorld.phase.stepCounter > 100 && simWorld.score[0] != simWorld.score[1])
    Match_SetPhase(PHASE_FULL_TIME);

  SimClock& clock = simWorld.clock;
  // A clock step of 0 or less would never run a second off; such a match has no clock.
  if (match.clockStep <= 0) return;
  clock.accumulator -= match.clockStep;
  while (clock.accumulator <= 0) {
    clock.accumulator += 120;
    if (!CountSecondDown(clock.text)) {
      clock.secondsPastTime = 0;
      continue;
    }
    const int32_t y = Sim_BallObject()->y;
    const bool nearHalfway = y - PITCH_HALFWAY < TIME_UP_DISTANCE && PITCH_HALFWAY - y < TIME_UP_DISTANCE;
    if (nearHalfway || ++clock.secondsPastTime > TIME_UP_WAIT_SECONDS)
      Match_SetPhase(clock.half == 0 ? PHASE_HALF_TIME : PHASE_FULL_TIME);
    std::memcpy(clock.text, "00:00", 6);
  }
}

void Match_SyncDisplayObjects(void) {
  const int wind = simWorld.match.windStrength;
  for (int index : simWorld.flagInstances) {
    const int heading = (Sim_Random(2 * wind) - wind) & 0x7FF;
    if (SimInstance* flag = Sim_Instance(index)) flag->angles[2] = static_cast<int16_t>(heading);
  }

  static const uint8_t OFFICIALS[SIM_OFFICIALS] = {SIM_OBJECT_OFFICIAL, SIM_OBJECT_OFFICIAL + 1, SIM_OBJECT_OFFICIAL + 2};
  SyncBodies(OFFICIALS, SIM_OFFICIALS);

  const PitchObject* ball = Sim_BallObject();
  const int32_t height = ball->z < 0 ? -ball->z : ball->z;
  const int32_t beyondLine = ball->y - PITCH_HALFWAY > 0x158000 || PITCH_HALFWAY - ball->y > 0x158000;
  SetInstance(ball, (ball->x & 0x3FFFFF) >> 6, (ball->y & 0x3FFFFF) >> 6,
              beyondLine ? (height - 1023) >> 6 : (height + 1) >> 6);

  const PitchObject* marker = Sim_AimMarker();
  SetInstance(marker, marker->x >> 6, marker->y >> 6, 0);

  SyncBodies(&simWorld.players[0][0], 2 * SIM_PLAYERS);

  for (int t = 0; t < 2; t++) {
    const SimInstance* player = Sim_Instance(Sim_Player(t, simWorld.measure.controlled[t])->instance);
    SimInstance* marker2 = Sim_Instance(simWorld.markerInstances[t]);
    if (player == nullptr || marker2 == nullptr) continue;
    marker2->x = player->x;
    marker2->y = player->y;
    marker2->angles[2] = static_cast<int16_t>(player->angles[2] + 256);
  }
}

void Match_SmoothHeading(PitchObject* body) {
  SimInstance* instance = Sim_Instance(body->instance);
  if (instance == nullptr) return;
  const int heading = instance->angles[2] & 0x7FF;
  instance->angles[2] = static_cast<int16_t>(Sim_EaseHeading(heading, Sim_DirectionHeading(body->direction)));
}

void Match_ResetKeepers(void) {
  Sim_Player(0, 0)->state = STATE_NORMAL;
  Sim_Player(1, 0)->state = STATE_NORMAL;
}
