// Outfield player control: the team shape with its offside lines, and each team's controlled
// player acting on his controller: restarts, tackles and fouls, headers and volleys, slides
// and jumps, holding, passing and dribbling.
#include "SimPlayer.h"

#include "SimHooks.h"
#include "SimKeeper.h"
#include "SimPhase.h"
#include "SimShots.h"
#include "SimWorld.h"

namespace {

constexpr int32_t OFFSIDE_MARGIN = 0x6000;
constexpr int32_t OFFSIDE_BALL_LEAD = 0xC000;
constexpr int32_t SHAPE_PULL = 0x1B000;           // 108 units towards the predicted ball point
constexpr int32_t KEEPER_OWN_AREA = 0x6E400;      // nearer than this, the keeper is his own
constexpr int32_t CONTROLLED_AT_BALL = 1443;
constexpr int32_t CLEAR_OUT_RANGE = 28224;
constexpr int32_t CLEAR_OUT_NEAR = 20736;
constexpr int32_t HEADER_HEIGHT = 51200;          // the ball at head height above the player
constexpr int32_t HALF_HEADER_HEIGHT = 25600;
constexpr int32_t SLIDE_HEIGHT = 17066;
constexpr int32_t JUMP_HEIGHT = 34133;
constexpr int32_t HOLD_HEIGHT = 0x1400;

// One team's turn in Match_UpdatePlayers.
struct Turn {
  int e, o;             // the team and the other team
  int c;                // number of the controlled player
  PitchObject* cp;      // the controlled player
  TeamController* tc;
  int dir;              // the controller's direction
  int bonus;
  int32_t d, od;        // the controlled players' distances to the ball, own and other
};

enum class Outcome { CONTINUE, NEXT_TEAM, END_STEP };

int32_t Narrow(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v); }

bool IsComputer(int team) { return simWorld.controllers[team & 1].type == CONTROL_COMPUTER; }

bool OnGroundNormal(const PitchObject* body) { return body->z == 0 && body->state == STATE_NORMAL; }

void RunAlong(PitchObject* body, int direction) {
  body->direction = static_cast<uint8_t>(direction);
  body->run = 1;
}

// The lines beyond which slot 0's (index 0) and slot 1's (index 1) outfield players may
// not stand: from the other side's deepest outfield player, or the ball when it is beyond.
void UpdateOffsideLines() {
  const PitchObject* ball = Sim_BallObject();
  const SimMeasures& m = simWorld.measure;
  int32_t line0 = PITCH_HALFWAY;
  int32_t line1 = PITCH_HALFWAY;
  for (int n = 1; n < SIM_PLAYERS; n++) {
    if (Sim_Player(1, n)->y > line0) line0 = Sim_Player(1, n)->y;
    if (Sim_Player(0, n)->y < line1) line1 = Sim_Player(0, n)->y;
  }
  const bool moving = m.ballSpeed2 > 40;
  if (moving && m.predicted.y > line0)
    line0 = m.predicted.y;
  else if (ball->y > line0)
    line0 = ball->y + OFFSIDE_BALL_LEAD;
  if (moving && m.predicted.y < line1)
    line1 = m.predicted.y;
  else if (ball->y < line1)
    line1 = ball->y - OFFSIDE_BALL_LEAD;
  simWorld.play.offsideLine[0] = line0 - OFFSIDE_MARGIN;
  simWorld.play.offsideLine[1] = line1 + OFFSIDE_MARGIN;
}

// The team slot taken as having the ball: in open play each half's attackers have it only
// when possession and the loose-ball measure agree.
int ShapeBlock(bool openPlay) {
  const int possession = simWorld.phase.possession & 1;
  if (!openPlay) return possession;
  const int loose = simWorld.measure.looseBallTeam & 1;
  return Sim_BallObject()->y >= PITCH_HALFWAY ? possession & loose : possession | loose;
}

// (a, c) x SHAPE_PULL / b for |a|, |c| < b: the pull stays below SHAPE_PULL, and the products
// need 64 bits (with their slow division) only for a point far off the pitch.
SimPoint ShapePull(int32_t a, int32_t c, int32_t b) {
  if (Sim_Abs(a) <= INT32_MAX / SHAPE_PULL && Sim_Abs(c) <= INT32_MAX / SHAPE_PULL)
    return Sim_DivideTwo(a * SHAPE_PULL, c * SHAPE_PULL, b);
  return {Narrow(static_cast<int64_t>(a) * SHAPE_PULL / b), Narrow(static_cast<int64_t>(c) * SHAPE_PULL / b)};
}

// The places are worked out for the whole team before anyone is steered: steering changes
// only a player's direction and run, which no place reads, and the places' divisions then
// overlap instead of each one waiting behind the steering of the player before.
void SteerToPlaces(int t, int block, int situation, bool openPlay) {
  const SimMeasures& m = simWorld.measure;
  const int first = openPlay && m.goalDistance[t] < KEEPER_OWN_AREA ? 1 : 0;
  SimPoint places[SIM_PLAYERS];
  bool steered[SIM_PLAYERS] = {};
  for (int j = first; j < SIM_PLAYERS; j++) {
    const PitchObject* player = Sim_Player(t, j);
    if (player->busy || !OnGroundNormal(player)) continue;
    SimPoint place = Tactics_Place(t, block, j, situation);
    if (openPlay) {
      const int32_t a = (m.predicted.x - place.x) / 1024;
      const int32_t c = (m.predicted.y - place.y) / 1024;
      const int32_t b = Sim_Abs(a) + Sim_Abs(c) + 1;
      const SimPoint pull = ShapePull(a, c, b);
      place.x += pull.x;
      place.y += pull.y;
    }
    places[j] = place;
    steered[j] = true;
  }
  Player_SteerTeamTo(t, places, steered);
}

// The second man closes down: a computer team's when his partner is beaten, far from the
// ball or slower to it; a human team's when the controlled player is far from the ball.
void SecondManPresses(int t) {
  const SimMeasures& m = simWorld.measure;
  const int s = m.second[t];
  if (s <= 0 || s >= SIM_PLAYERS) return;
  PitchObject* second = Sim_Player(t, s);
  if (second->busy || !OnGroundNormal(second)) return;
  const int o = 1 - t;
  const int32_t d = m.D[t][m.controlled[t]];
  bool press;
  if (IsComputer(t)) {
    const int side = t == 0 ? 1 : -1;
    const int64_t c = Sim_Player(t, m.controlled[t])->y;
    const int64_t opponent = Sim_Player(o, m.controlled[o])->y;
    const bool beaten = side * (c - opponent) > 0 && side * (second->y - opponent) < 0;
    press = m.goalDistance[t] < 1166400 && (beaten || d > 5184 || m.D[o][m.controlled[o]] < d);
  } else {
    press = d > CLEAR_OUT_RANGE;
  }
  if (press) RunAlong(second, Steer_Direction(second->x, second->y, m.predicted.x, m.predicted.y));
}

// With the controlled player at the ball, team-mates close to it make room.
void MatesMakeRoom(int t) {
  const SimMeasures& m = simWorld.measure;
  if (m.D[t][m.controlled[t]] > CONTROLLED_AT_BALL) return;
  const PitchObject* ball = Sim_BallObject();
  for (int k = 1; k < SIM_PLAYERS; k++) {
    if (k == m.controlled[t] || m.D[t][k] >= CLEAR_OUT_RANGE) continue;
    PitchObject* mate = Sim_Player(t, k);
    if (mate->busy || mate->state != STATE_NORMAL) continue;
    const bool inside = mate->x >= 0x33000 && mate->x <= 0x1DD000 && mate->y >= 0x33000 && mate->y <= 0x2DD000;
    if (m.D[t][k] <= CLEAR_OUT_NEAR && inside)
      RunAlong(mate, Sim_ReverseDirection(Steer_Direction(mate->x, mate->y, ball->x, ball->y)));
    else
      mate->run = 0;
  }
}

// Keeps the outfield players of a slot behind its offside line; side +1 attacks +y.
void ApplyOffside(int t) {
  const int side = t == 0 ? 1 : -1;
  const int32_t line = simWorld.play.offsideLine[t];
  const int forward = t == 0 ? DIR_DOWN : DIR_UP;
  const int back = t == 0 ? DIR_UP : DIR_DOWN;
  for (int n = 1; n < SIM_PLAYERS; n++) {
    PitchObject* player = Sim_Player(t, n);
    // How far he stands beyond the line, towards the goal he attacks; the line itself is on
    // side. Most players stand well behind it, where nothing else about them matters.
    const int64_t beyond = side * (static_cast<int64_t>(player->y) - line);
    if (beyond <= -OFFSIDE_MARGIN || player->busy || !OnGroundNormal(player)) continue;
    if (beyond > 0) {
      RunAlong(player, back);
    } else if (player->direction % 3 == forward) {
      player->direction = static_cast<uint8_t>(player->direction - forward);
      if (player->direction == DIR_NONE) player->run = 0;
    }
  }
}

Turn MakeTurn(int e) {
  const SimMeasures& m = simWorld.measure;
  Turn t;
  t.e = e;
  t.o = 1 - e;
  t.c = m.controlled[e];
  t.cp = Sim_Player(e, t.c);
  t.tc = &simWorld.controllers[e];
  t.dir = t.tc->direction;
  t.bonus = (t.cp->skill + 85) >> 1;
  t.d = m.D[e][t.c];
  t.od = m.D[t.o][m.controlled[t.o]];
  return t;
}

void TakeTouch(const Turn& t) {
  simWorld.phase.possession = t.e;
  simWorld.phase.lastToucher = t.c;
  simWorld.play.lifted = 0;
}

// Goal kick and keeper's ball: the pad aims the restart, a button has the keeper kick at once.
void KeeperRestart(const Turn& t) {
  SimPhaseState& phase = simWorld.phase;
  const bool owns = phase.possession == t.e;
  if (owns && t.dir != DIR_NONE) phase.restartDirection = static_cast<uint8_t>(t.dir);
  if ((t.tc->aPressed || t.tc->bPressed) && phase.stepCounter < 60 && owns) phase.stepCounter = 60;
}

// Free kick and corner: the pad aims, A kicks, B passes (marked by the step counter 1000).
void SetPieceRestart(const Turn& t) {
  SimPhaseState& phase = simWorld.phase;
  if (phase.subPhase != 1 || phase.possession != t.e) return;
  if (t.dir != DIR_NONE) phase.restartDirection = static_cast<uint8_t>(t.dir);
  if (!t.tc->aPressed && !t.tc->bPressed) return;
  RunAlong(t.cp, phase.restartDirection);
  Match_SetSubPhase(2);
  if (t.tc->aPressed) return;
  simWorld.play.passTimer = -100;
  phase.stepCounter = 1000;
}

void ThrowIn(const Turn& t) {
  SimPhaseState& phase = simWorld.phase;
  if (phase.subPhase != 1 || phase.stepCounter <= 5 || t.cp->state != STATE_THROW_IN) return;
  if (t.dir != DIR_NONE) phase.restartDirection = static_cast<uint8_t>(t.dir);
  PitchObject* ball = Sim_BallObject();
  if (t.tc->aPressed) {
    // The long throw, harder with the pad held.
    const SimPoint run = Sim_RunVector(t.cp->direction);
    const int factor = t.dir != DIR_NONE ? 200 : 90;
    ball->vx = phase.restartWord / 8 + run.x * factor / 100;
    ball->vy = Sim_Random(3072) + run.y * factor / 100 - 1536;
    ball->vz = t.dir != DIR_NONE ? 1350 : 1170;
    t.tc->aftertouchTimer = 75;
    t.cp->frameStep = 1;
    Match_SetSubPhase(2);
  } else if (t.tc->bPressed) {
    t.cp->run = 1;
    simWorld.play.passTimer = -100;
    Ball_Pass(t.e);
    ball->vx = ball->vx * 4 / 5;
    ball->vy = ball->vy * 4 / 5;
    ball->vz = 0;
    if (Sim_Abs(ball->vx) > 1000) {
      t.cp->frameStep = 1;
      Match_SetSubPhase(2);
    }
  }
}

// A tackle that meets the ball wins it; one that meets the man knocks him over, and with
// no ball won for 120 steps that is a foul.
void Tackle(const Turn& t) {
  PitchObject* ball = Sim_BallObject();
  SimPlayState& play = simWorld.play;
  const SimMeasures& m = simWorld.measure;
  PitchObject* cp = t.cp;
  if (t.d < 4 * cp->tackling - 50 && ball->z < 0x4000) {
    const SimPoint run = Sim_RunVector(t.dir);
    ball->vx = ball->vx * 3 / 5 + (cp->speed * run.x / 150 + cp->vx) / 3;
    ball->vy = ball->vy * 3 / 5 + (cp->speed * run.y / 150 + cp->vy) / 3;
    ball->vz = (ball->vz + 450) / 4;
    TakeTouch(t);
    play.tackleTimer = 0;
  }
  PitchObject* op = Sim_Player(t.o, m.controlled[t.o]);
  if (m.pairDistance >= 169 || op->state == STATE_TACKLE || !cp->run) return;
  if (play.tackleTimer <= -15 && play.tackleTimer >= -60) return;
  op->direction = simWorld.controllers[t.o].direction;
  op->state = STATE_FALLEN;
  op->frame = Sim_AnimRow(op->animSet, STATE_FALLEN)->first;
  op->frameStep = 1;
  op->run = 1;
  op->z = 0;
  op->vz = 0;
  if (play.tackleTimer >= -120) {
    SimPlatform_CrowdVolume(Sim_Random(25) + 30);
    return;
  }
  SimPhaseState& phase = simWorld.phase;
  phase.possession = t.o;
  Match_SetPhase(PHASE_FREE_KICK);
  phase.lastToucher = m.controlled[t.o];
  // Both draws are always made, in this order.
  const int64_t leniency = Sim_Random(20) + 115 - simWorld.match.strictness;
  const bool serious = m.pairDistance < 25 || leniency * leniency < t.d;
  const bool shown = Sim_Random(100) <= simWorld.match.referee.fitness;
  phase.pendingCard = serious && shown ? t.c : 0;
  SimPlatform_CrowdVolume(phase.pendingCard != 0 ? Sim_Random(10) + 90 : Sim_Random(10) + 70);
}

void SteerControlled(const Turn& t) {
  PitchObject* cp = t.cp;
  if (cp->vz != 0) {
    cp->direction = t.tc->plannedDirection;
  } else if (t.dir != DIR_NONE) {
    RunAlong(cp, t.dir);
    t.tc->lastRunDirection = static_cast<uint8_t>(t.dir);
  } else {
    cp->direction = t.tc->lastRunDirection;
    cp->run = 0;
  }
}

// A human team's second man runs with the pad while the controlled player chases.
void SecondManFollows(const Turn& t) {
  const SimMeasures& m = simWorld.measure;
  const int s = m.second[t.e];
  PitchObject* second = Sim_Player(t.e, s);
  if (!t.cp->run || !(t.d > 1444 || Sim_BallObject()->z > HEADER_HEIGHT)) return;
  if (static_cast<int64_t>(6) * t.d <= static_cast<int64_t>(2) * m.D[t.e][s]) return;
  if (second->busy || !OnGroundNormal(second)) return;
  const SimPoint run = Sim_RunVector(t.dir);
  const int64_t x = static_cast<int64_t>(second->x) + run.x;
  const int64_t y = static_cast<int64_t>(second->y) + run.y;
  if (x > PITCH_LEFT && x < PITCH_RIGHT && y > PITCH_NEAR_LINE && y < PITCH_FAR_LINE) RunAlong(second, t.dir);
}

Outcome HoldAndPass(const Turn& t) {
  PitchObject* ball = Sim_BallObject();
  TeamController* tc = t.tc;
  PitchObject* cp = t.cp;
  if (tc->bPressed) {
    if (t.d < 400) {
      tc->holding = 0;
      if (Ball_Pass(t.e)) return Outcome::END_STEP;
    }
  } else if (tc->bHeld && simWorld.play.stepsSincePass > 10 && ball->z < HOLD_HEIGHT &&
             simWorld.measure.ballSpeed2 < 50 && t.d < 196 && 2 * t.d < t.od) {
    tc->holding = 1;
    ball->x = (cp->x + 4 * ball->x) / 5;
    ball->y = (cp->y + 4 * ball->y) / 5;
    ball->vx = ball->vy = ball->vz = 0;
  }
  if (!tc->holding) return Outcome::CONTINUE;
  cp->run = 0;
  tc->holding = t.d < 196 && ball->z < HOLD_HEIGHT;
  if (tc->bHeld) return Outcome::NEXT_TEAM;
  // Released: the held ball is passed along the pad's direction.
  tc->holding = 0;
  if (t.dir == DIR_NONE) return Outcome::NEXT_TEAM;
  cp->run = 1;
  Ball_Pass(t.e);
  cp->run = 0;
  return Outcome::END_STEP;
}

void HeadOrVolley(const Turn& t, int32_t h) {
  PitchObject* ball = Sim_BallObject();
  PitchObject* cp = t.cp;
  const SimMeasures& m = simWorld.measure;
  if (h > SLIDE_HEIGHT) h = SLIDE_HEIGHT;
  cp->vz = -1001;
  int64_t power = simWorld.tables.power[t.d < 0 ? 0 : t.d >= SIM_POWER_ENTRIES ? SIM_POWER_ENTRIES - 1 : t.d];
  if (t.od < 400) power = Sim_Sqrt(static_cast<uint32_t>(t.od)) * power / 20;
  t.tc->aftertouchTimer = Narrow((static_cast<int64_t>(102400) - h) * Player_SkillFactor(cp->skill) / 102400);
  const int f = m.goalDistance[t.o] < 97344 ? 195 : 170;
  if (cp->z > 0) {
    // A header: the player meets the ball a third of the way towards it.
    h = (HEADER_HEIGHT - h) / 5;
    power = (power * f) >> 8;
    cp->x = Narrow((static_cast<int64_t>(ball->x) + 2 * static_cast<int64_t>(cp->x)) / 3);
    cp->y = Narrow((static_cast<int64_t>(ball->y) + 2 * static_cast<int64_t>(cp->y)) / 3);
  }
  for (int i = 0; i < 2; i++) power = h < 40960 ? power - h / 800 : (power * f) >> 8;
  const int32_t p = Narrow(power);
  const SimPoint goal = GOAL_CENTRES[t.o];
  if (Steer_InSectorEitherSide(cp->x, cp->y, goal.x, goal.y, t.dir) && m.goalDistance[t.o] < 207936) {
    Ball_Shoot(t.e, p);
  } else {
    const SimPoint run = Sim_RunVector(t.dir);
    ball->vx = Narrow(Sim_Random(2048) + static_cast<int64_t>(p) * (3 * run.x + cp->vx) / 400 - 1024);
    ball->vy = Narrow(Sim_Random(2048) + static_cast<int64_t>(p) * (3 * run.y + cp->vy) / 400 - 1024);
    cp->direction = static_cast<uint8_t>(t.dir);
  }
  ball->vz = 100 - h / 40;
  simWorld.phase.possession = t.e;
  simWorld.phase.lastToucher = t.c;
  simWorld.play.lifted = ball->z > HALF_HEADER_HEIGHT;
  simWorld.controllers[t.o].aftertouchTimer = 0;
  Sim_PlaySound(SAMPLE_FIRST_KICK, p / 7);
}

// The kick button: a header or volley in reach, else a slide at a low ball or a jump at a
// high one for a running player far enough from it.
Outcome Kick(const Turn& t) {
  const PitchObject* ball = Sim_BallObject();
  PitchObject* cp = t.cp;
  if (simWorld.measure.ballSpeed2 >= 140) return Outcome::CONTINUE;
  if (!t.tc->aPressed && !(cp->z > 0 && cp->vz > -1000 && t.d < 342)) return Outcome::CONTINUE;
  const int32_t h = ball->z - cp->z;
  if (t.d < 380 && h < HEADER_HEIGHT) {
    HeadOrVolley(t, h);
    return Outcome::END_STEP;
  }
  if (cp->z != 0 || !(t.d > 1024 || (ball->z > HALF_HEADER_HEIGHT && t.d > 16)) || !cp->run) return Outcome::CONTINUE;
  if (ball->z < SLIDE_HEIGHT) {
    if (Steer_InHalfPlane(cp->x, cp->y, ball->x, ball->y, t.dir) && cp->state < STATE_OFF_PITCH) {
      cp->state = STATE_TACKLE;
      cp->frame = Sim_AnimRow(cp->animSet, STATE_TACKLE)->first;
      cp->frameStep = 1;
      Sim_Random(128);  // the display's effect draw
    }
  } else if (ball->z > JUMP_HEIGHT) {
    cp->vz = 1799;
    t.tc->plannedDirection = cp->direction;
  }
  return Outcome::NEXT_TEAM;
}

// Moves the ball to where a player running along `direction` meets it: the weighted mean of
// the ball and the point s units ahead of him.
void DrawBall(PitchObject* ball, const PitchObject* cp, int32_t d, int direction, int ballWeight) {
  const int s = Sim_Sqrt(static_cast<uint32_t>(d));
  const SimPoint unit = Sim_UnitVector(direction);
  ball->x = Narrow((static_cast<int64_t>(ballWeight) * ball->x + cp->x + s * unit.x) / (ballWeight + 1));
  ball->y = Narrow((static_cast<int64_t>(ballWeight) * ball->y + cp->y + s * unit.y) / (ballWeight + 1));
}

void TakeBallAlong(PitchObject* cp, TeamController* tc, int32_t d, int direction) {
  DrawBall(Sim_BallObject(), cp, d, direction, 2);
  RunAlong(cp, direction);
  tc->lastRunDirection = static_cast<uint8_t>(direction);
}

void RunBySlope(PitchObject* cp, TeamController* tc, int32_t x, int32_t y) {
  const int c = Steer_DirectionBySlope(cp->x, cp->y, x, y);
  RunAlong(cp, c);
  tc->lastRunDirection = static_cast<uint8_t>(c);
}

SimPoint LeadPoint(const PitchObject* ball, int32_t k) {
  return {Narrow(ball->x + static_cast<int64_t>(ball->vx) * k / 100), Narrow(ball->y + static_cast<int64_t>(ball->vy) * k / 100)};
}

void ControlBall(const Turn& t) {
  PitchObject* ball = Sim_BallObject();
  TeamController* tc = t.tc;
  PitchObject* cp = t.cp;
  if (!(simWorld.measure.ballSpeed2 < 90 && ball->z < 30720 && t.d < 1024)) {
    tc->dribble = 0;
    tc->kickLatched = 0;
    return;
  }
  if (tc->dribble && simWorld.phase.possession == t.e && !Player_Dribble(tc, cp, t.d, t.od, t.dir)) return;
  if (t.d >= 196 || simWorld.play.stepsSincePass <= 6) return;
  TakeTouch(t);
  if (!cp->run) {
    // Standing: the ball is stopped gently.
    ball->vx = ball->vx * 83 / 100;
    ball->vy = ball->vy * 83 / 100;
    ball->vz = ball->vz * 83 / 100;
    return;
  }
  tc->dribble = tc->dribbleEnable;
  const int32_t speed2 = simWorld.measure.ballSpeed2;
  if (speed2 < 20 && simWorld.play.dribbleSoundCounter > 15) {
    Sim_PlaySound(SAMPLE_SECOND_KICK, speed2 * 3 / 5);
    simWorld.play.dribbleSoundCounter = 0;
  }
  const int s = Sim_Sqrt(static_cast<uint32_t>(t.d));
  const int k = 30 * s - t.bonus > 55 ? 30 * s - t.bonus : 55;
  const SimPoint unit = Sim_UnitVector(t.dir);
  ball->x = Narrow((static_cast<int64_t>(k) * ball->x + 55 * (static_cast<int64_t>(cp->x) + s * unit.x)) / (k + 55));
  ball->y = Narrow((static_cast<int64_t>(k) * ball->y + 55 * (static_cast<int64_t>(cp->y) + s * unit.y)) / (k + 55));
  const int64_t u = speed2 - 1 < 31 ? speed2 - 1 : 31;
  const int64_t q = (300 - t.bonus) * static_cast<int64_t>(cp->speed) * (242 - 8 * u) * u / 5200;
  const int64_t targetX = cp->vx + q * unit.x / 3600;
  const int64_t targetY = cp->vy + q * unit.y / 3600;
  ball->vx = Narrow((72 * static_cast<int64_t>(ball->vx) + 28 * targetX) / 100);
  ball->vy = Narrow((72 * static_cast<int64_t>(ball->vy) + 28 * targetY) / 100);
  ball->vz = (ball->vz + 170 - ball->z / 20) / 3;
}

Outcome OpenPlay(const Turn& t) {
  if (t.cp->state == STATE_TACKLE) {
    Tackle(t);
    return Outcome::NEXT_TEAM;
  }
  if (t.cp->state == STATE_FALLEN) return Outcome::NEXT_TEAM;
  SteerControlled(t);
  if (!IsComputer(t.e)) SecondManFollows(t);
  if (simWorld.measure.ballSpeed2 < 140) {
    const Outcome held = HoldAndPass(t);
    if (held != Outcome::CONTINUE) return held;
  }
  const Outcome kicked = Kick(t);
  if (kicked != Outcome::CONTINUE) return kicked;
  ControlBall(t);
  return Outcome::NEXT_TEAM;
}

Outcome HandleTeam(int e) {
  const Turn t = MakeTurn(e);
  if (t.cp->state == STATE_OFF_PITCH) {
    t.cp->direction = static_cast<uint8_t>(t.dir);
    return Outcome::NEXT_TEAM;
  }
  if (t.cp->busy) return Outcome::NEXT_TEAM;
  t.tc->controlledPlayer = static_cast<uint8_t>(t.c);
  if (t.cp->vz != 0) t.tc->aPressed = t.tc->bPressed = t.tc->aExtra = t.tc->bExtra = 0;
  SimPhaseState& phase = simWorld.phase;
  switch (phase.phase) {
    case PHASE_GOAL_KICK:
    case PHASE_KEEPER_HOLDS: KeeperRestart(t); break;
    case PHASE_FREE_KICK:
    case PHASE_CORNER: SetPieceRestart(t); break;
    case PHASE_PENALTY:
    case PHASE_SHOOT_OUT:
      if (phase.subPhase == 1 && phase.possession == e && t.tc->aPressed) Match_SetSubPhase(2);
      break;
    case PHASE_THROW_IN: ThrowIn(t); break;
    case PHASE_OPEN_PLAY: return OpenPlay(t);
    default: break;
  }
  return Outcome::NEXT_TEAM;
}

}  // namespace

void SimTeam_UpdateShape(int situation) {
  const SimPhaseState& phase = simWorld.phase;
  const bool openPlay = phase.phase == PHASE_OPEN_PLAY;
  UpdateOffsideLines();
  const int block = ShapeBlock(openPlay);
  for (int t = 0; t < 2; t++) {
    SteerToPlaces(t, block, situation, openPlay);
    if (openPlay && phase.subPhase == 1) {
      SecondManPresses(t);
      MatesMakeRoom(t);
    }
  }
  ApplyOffside(0);
  ApplyOffside(1);
}

void Match_UpdatePlayers(void) {
  Sim_ReadControls();
  const int first = Sim_Random(2);
  if (HandleTeam(1 - first) == Outcome::END_STEP) return;
  HandleTeam(first);
}

bool Player_Dribble(TeamController* controller, PitchObject* player, int32_t d, int32_t od, int direction) {
  PitchObject* ball = Sim_BallObject();
  if (controller->aPressed || controller->kickLatched) {
    // The shot goes off as soon as the ball is in reach.
    controller->kickLatched = 1;
    controller->aPressed = 1;
    const SimPoint run = Sim_RunVector(direction);
    player->vx = (player->vx + run.x) / 2;
    player->vy = (player->vy + run.y) / 2;
    player->direction = static_cast<uint8_t>(d < 381 ? direction : Steer_DirectionBySlope(player->x, player->y, ball->x, ball->y));
    return true;
  }
  if (simWorld.measure.ballSpeed2 >= 31 || ball->z > 12800 || direction == DIR_NONE) return true;
  if (d < 169) {
    TakeBallAlong(player, controller, d, direction);
    return true;
  }
  if (od < d) {
    RunBySlope(player, controller, ball->x, ball->y);
    return true;
  }
  // Lead the ball: aim where it will be, the farther the slower the player.
  const int speed = player->speed > 0 ? player->speed : 1;
  int64_t k = static_cast<int64_t>(Sim_Sqrt(static_cast<uint32_t>(d)) - 13) * 4500 / speed;
  if (k > 400) k = 400;
  SimPoint lead = LeadPoint(ball, static_cast<int32_t>(k));
  if (d < 841) {
    if (Steer_InSectorTan(player->x, player->y, lead.x, lead.y, direction)) {
      TakeBallAlong(player, controller, d, direction);
      return true;
    }
    if (d < 576) {
      DrawBall(ball, player, d, direction, 7);
      lead = LeadPoint(ball, static_cast<int32_t>(k));
    }
  }
  const SimPoint unit = Sim_UnitVector(direction);
  RunBySlope(player, controller, lead.x - 13 * unit.x, lead.y - 13 * unit.y);
  return false;
}
