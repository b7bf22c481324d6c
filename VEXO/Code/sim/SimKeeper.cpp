/*
 * Moves the goalkeeper who defends the half the ball is in, and gives the players their places for
 * free kicks, penalties and shoot-out kicks. Keeper_Update gathers one step's facts in a
 * KeeperView and then takes one path: a save or a kick if the ball is in reach, otherwise
 * Position, which dives, comes out, goes back or holds the line. The outcome is written straight
 * into the ball's velocity, the keeper's body and simWorld.phase and simWorld.play. Distances are
 * read from simWorld.measure and not worked out here, so the measures have to be current before
 * any of these functions runs. The counters diveTimer and keeperKickSteps carry a save over into
 * later steps and hold back the next touch or dive.
 */
#include "SimKeeper.h"

#include "SimHooks.h"
#include "SimPhase.h"
#include "SimPlayer.h"
#include "SimWorld.h"

namespace {

constexpr int32_t KEEPER_ACTIVE = 0x6E400;      // goal distance within which the keeper acts
constexpr int32_t KEEPER_AWARE = 0xE1000;       // ball distance within which he moves at all
constexpr int32_t HALF_CROSSBAR = 52303;
constexpr int32_t MAX_REACTION = 12;
constexpr int32_t ON_HIS_LINE = 20736;          // d2 to the goal centre of a keeper on his line
constexpr int32_t WALL_SPACING = 0x6000;
constexpr int32_t BESIDE_TOUCH_LINE = 0x1F8000;
constexpr int32_t FREE_KICK_CLOSE = 57600;
constexpr int32_t FREE_KICK_NEAR = 82944;

// Absolute value cut off at the 32-bit maximum, so a far crossing point gives a very large
// distance and not a wrapped one.
int32_t Abs64(int64_t v) {
  const int64_t a = v < 0 ? -v : v;
  return a > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(a);
}

// Clamps symmetrically to plus or minus 0x7FFFFFFF. The aim and target sums are made in 64 bits
// because their products can exceed 32, and they come back through here.
int32_t Narrow(int64_t v) {
  return v > 0x7FFFFFFF ? 0x7FFFFFFF : v < -0x7FFFFFFF ? -0x7FFFFFFF : static_cast<int32_t>(v);
}

// The match runner sets the divisor before every match. A match played without it (by a tool
// or a test) has none yet, and its keepers react and reach as the runner's do: a divisor of 1
// would hold every keeper back 12 steps and shorten his dives, and hardly a penalty is saved.
int32_t ReactionDivisor() {
  const int32_t divisor = simWorld.play.keeperReactionDivisor;
  return divisor > 0 ? divisor : KEEPER_REACTION_DIVISOR;
}

// The facts of one step, filled once by Keeper_Update and then only read. t is the defending team
// and o the other; side is 1 for team 1, whose goal is at high y, and -1 for team 0. Multiplying a
// y difference by side makes it positive towards the keeper's own goal, so one formula serves both
// ends.
struct KeeperView {
  int t, o, side;
  PitchObject* keeper;
  PitchObject* ball;
  int32_t handling;
  int32_t speed2;
  int32_t dK;      // keeper to ball
  int32_t g;       // ball to the goal he defends
  int reaction;    // steps
};

// A ball exactly on an edge counts as inside. The goal lines are not tested, so a ball that has
// crossed one between the side edges still answers true.
bool InsidePenaltyAreas(const PitchObject* ball) {
  const bool betweenAreas = ball->y > PENALTY_AREA_NEAR_END && ball->y < PENALTY_AREA_FAR_END;
  return !(betweenAreas || ball->x > PENALTY_AREA_RIGHT || ball->x < PENALTY_AREA_LEFT);
}

// A ground pass from a team-mate: the keeper may not handle it.
bool BackPass(int t) {
  // Player 0 is the keeper, so a lastToucher other than 0 means an outfield player of his own team
  // played the ball last.
  const SimPhaseState& phase = simWorld.phase;
  return phase.possession == t && phase.lastToucher != 0 && !simWorld.play.lifted;
}

// The diving keeper reaches the ball: he parries it or holds it.
void DiveSave(const KeeperView& k) {
  PitchObject* keeper = k.keeper;
  PitchObject* ball = k.ball;
  SimPhaseState& phase = simWorld.phase;
  SimPlayState& play = simWorld.play;
  const SimBallState& history = simWorld.ball;

  SimPlatform_Rumble(Sim_Random(50) + 50);
  // Keeper_Update lets a diving keeper touch the ball only when this timer is at 0 or below, so
  // one dive does not save the same ball again on the next step.
  play.diveTimer = 10;
  Sim_PlaySound(SAMPLE_SECOND_KICK, k.speed2 / 4);
  const bool right = keeper->direction == DIR_RIGHT;
  // The ball has gone more than 0x1800 behind him, measured against the direction of his dive; he
  // can then only deflect it, not hold it.
  const bool beaten = right ? ball->x < keeper->x - 0x1800 : ball->x > keeper->x + 0x1800;
  const bool high = ball->z > 51200 && k.speed2 > 50;
  // With his own team in possession the step counter drops to 30, and Position needs more than 40
  // before it starts another dive. Otherwise the attacker is remembered before lastToucher is
  // overwritten with the keeper's 0.
  if (phase.possession == k.t) {
    play.keeperKickSteps = 30;
  } else {
    play.rememberedAttacker = phase.lastToucher;
    phase.lastToucher = 0;
  }
  const int u = Sim_Random(k.handling);
  // The harder the shot, the likelier a parry. With handling 80 the draw is 0 to 79: at speed2 90
  // a draw below 40 parries, about half of them, and at 50 or less the draw alone cannot cause
  // one. High balls, balls behind him, back-passes and shoot-out kicks are parried whatever the
  // draw.
  const bool parry = high || beaten || phase.phase == PHASE_SHOOT_OUT || BackPass(k.t) || u + 50 < k.speed2;
  phase.possession = k.t;
  if (!parry) {
    phase.lastToucher = 0;
    Match_SetPhase(PHASE_KEEPER_HOLDS);
    ball->vx = ball->vy = ball->vz = 0;
    // The sign keeps the side he dived to; a standing catch stores 0 here.
    phase.restartWord = right ? 0x3000 : -0x3000;
    return;
  }
  if (high) {
    // The ball is tipped up and to the side of the dive, its forward speed cut to a ninth. With
    // absVX 600, absVY 1800 and absVZ 300 it leaves with vz 150 + 100 + 300 = 550 and 300 + 450 =
    // 750 across.
    ball->vz = history.absVZ / 2 + history.absVX / 6 + history.absVY / 6;
    const int32_t across = history.absVX / 2 + history.absVY / 4;
    ball->vx = right ? across : -across;
    ball->vy = ball->vy / 9;
  } else if (beaten) {
    // vy is turned back and cut to a third first, because the sideways scatter on the next line is
    // scaled by the new vy. The factor runs from -50 to 49 over 50, so the scatter is at most
    // about one new vy either way.
    ball->vy = -ball->vy / 3;
    ball->vx = ball->vx / 3 + (Sim_Random(100) - 50) * ball->vy / 50;
    ball->vz = ball->vz / 5;
  } else {
    const int32_t across = history.absVX / 2 + history.absVY / 2;
    ball->vx = right ? across : -across;
    ball->vy = -ball->vy / 5;
    ball->vz = ball->vz / 2;
  }
}

// Kicked away up the pitch: a back-pass, or a ball outside his area.
void KickAway(const KeeperView& k) {
  PitchObject* keeper = k.keeper;
  PitchObject* ball = k.ball;
  SimPhaseState& phase = simWorld.phase;
  const bool opponentsHad = phase.possession == k.o;
  if (opponentsHad && k.speed2 > 40) SimPlatform_Rumble(Sim_Random(40) + 40);
  // A direction is an x part in multiples of 3 plus a y part. The division keeps the x part he is
  // facing, and the y part is replaced by the one leading away from his own goal.
  const int kd = (keeper->direction / 3) * 3 + (k.t == 0 ? DIR_DOWN : DIR_UP);
  const SimPoint run = Sim_RunVector(kd);
  const int64_t aimX = keeper->vx + 9 * run.x;
  const int64_t aimY = keeper->vy + 9 * run.y;
  if (ball->z < 17066) {
    int32_t jitter = Sim_Random(2048) - 1024;
    // Low balls are struck long and lifted. Half the incoming speed2 is taken off the power: at
    // speed2 60 with a draw of 0, m is 320 - 30 = 290. Each axis draws its own jitter of -1024 to
    // 1023 and its own power.
    int64_t m = Sim_Random(30) + 320 - k.speed2 / 2;
    ball->vx = Narrow(jitter + m * aimX / 1400);
    jitter = Sim_Random(2048) - 1024;
    m = Sim_Random(30) + 320 - k.speed2 / 2;
    ball->vy = Narrow(jitter + m * aimY / 1100);
    ball->vz = 3650;
  } else {
    int32_t jitter = Sim_Random(2048) - 1024;
    // Above 17066 the kick is flatter, and the whole of speed2 comes off its power, so a hard high
    // ball is cleared less far.
    int64_t m = Sim_Random(100) + 270 - k.speed2;
    ball->vx = Narrow(jitter + m * aimX / 1700);
    jitter = Sim_Random(2048) - 1024;
    m = Sim_Random(100) + 270 - k.speed2;
    ball->vy = Narrow(jitter + m * aimY / 1700);
    ball->vz = 100;
  }
  // Cleared only when the ball was won from the opponents. After a back-pass the team-mate stays
  // on record as the last toucher.
  if (opponentsHad) phase.lastToucher = 0;
  phase.possession = k.t;
  // Halved only now, since the aim above was taken from his full running speed.
  keeper->vx /= 2;
  keeper->vy /= 2;
  Sim_PlaySound(SAMPLE_FIRST_KICK, Sim_Random(8) + 24);
}

// The standing keeper blocks a hard ball or catches it.
void StandingSave(const KeeperView& k) {
  PitchObject* keeper = k.keeper;
  PitchObject* ball = k.ball;
  SimPhaseState& phase = simWorld.phase;
  Sim_PlaySound(SAMPLE_SECOND_KICK, k.speed2 / 4);
  if (phase.possession == k.o) phase.lastToucher = 0;
  phase.possession = k.t;
  const int u = Sim_Random(k.handling);
  // The same strength test as in DiveSave. A shoot-out kick is blocked and not caught, which keeps
  // the phase from changing to PHASE_KEEPER_HOLDS.
  if (u + 50 < k.speed2 || phase.phase == PHASE_SHOOT_OUT) {
    ball->vy = -ball->vy / 4;
    ball->vx = ball->vx / 5;
    ball->vz = ball->vz / 5;
    simWorld.play.keeperKickSteps = 30;
    return;
  }
  Match_SetPhase(PHASE_KEEPER_HOLDS);
  phase.restartWord = 0;
  // Draws the ball two thirds of the way to his body and a third of the way to height 25600. A
  // ball at z 40000 settles at (25600 + 80000) / 3 = 35200.
  ball->x = (ball->x + 2 * keeper->x) / 3;
  ball->y = (ball->y + 2 * keeper->y) / 3;
  ball->z = (25600 + 2 * ball->z) / 3;
  ball->vx = ball->vy = ball->vz = 0;
}

// The dive: its state, direction and a row of set 1 whose length fits his reach.
void StartDive(const KeeperView& k, int diveState, int64_t crossX) {
  PitchObject* keeper = k.keeper;
  // Sideways distance over the ground covered per unit of reach. A speed of 0 gives reach 0 and
  // avoids the division. The next line caps it by handling: at 80, reach is at most 180 / 23 = 7.
  int32_t reach = keeper->speed > 0 ? Abs64(keeper->x - crossX) / (keeper->speed * 46) : 0;
  if (23 * reach > k.handling + 100) reach = (k.handling + 100) / 23;
  reach = reach - 1 + (ReactionDivisor() >> 2);

  // This is a reference into the shared animation table, so the length set below stays there until
  // the next dive in this state rewrites it. diveState includes the team number.
  StateAnimRow& row = simWorld.tables.animTables[ANIMSET_KEEPER][diveState];
  keeper->state = diveState;
  keeper->frame = row.first;
  keeper->frameStep = 1;
  keeper->direction = keeper->x < crossX ? DIR_RIGHT : DIR_LEFT;
  keeper->run = 1;
  keeper->vx = 0;
  if (SimInstance* instance = Sim_Instance(keeper->instance))
    instance->angles[2] = static_cast<int16_t>(Sim_DirectionHeading(keeper->direction));

  const int32_t n = Sim_Clamp(reach, 0, MAX_REACTION);
  // The row is cut to this dive's length. With n = 6 it ends at first + 6 and rests there, endMode
  // is 16 and runStop is 11.
  row.last = row.first + n;
  row.rest = row.last;
  row.endMode = n + 10;
  row.runStop = n / 2 + 8;
  // The result is dropped, but the call still moves the random sequence on, so removing it would
  // change later draws.
  if (reach >= 5) Sim_Random(128);  // a display effect's draw
}

// The come-out target, beyond a goal line projected from the ball onto it.
SimPoint ProjectOntoLine(SimPoint target, const PitchObject* ball, int32_t line) {
  // Finds where the line from ball to target meets the given y. From a ball at (0, 100) to a
  // target at (40, 300), the line y = 200 is met at x = 20. If both have the same y there is no
  // slope to divide by, and the ball's x is used.
  const int64_t along = static_cast<int64_t>(target.y) - ball->y;
  if (along == 0) return {ball->x, line};
  return {Narrow(ball->x + (static_cast<int64_t>(target.x) - ball->x) * (line - ball->y) / along), line};
}

// Picks the point he runs to when leaving his line: a close, slow ball itself, otherwise a point
// ahead of its predicted place. The lead grows with his distance from the ball.
SimPoint ComeOutTarget(const KeeperView& k) {
  const PitchObject* ball = k.ball;
  const SimMeasures& m = simWorld.measure;
  SimPoint target;
  if (k.dK < 0x900 && k.speed2 < 50) {
    target = {ball->x, ball->y};
  } else {
    const int32_t f = Sim_SqrtWide(k.dK >> 11);
    target = {m.predicted.x + f * ball->vx, m.predicted.y + f * ball->vy};
    if (m.controlledDistance[k.o] < 0x900) {
      // An opponent has the ball at his feet: stay nearer the goal.
      const int64_t f2 = Sim_SqrtWide(k.dK >> 5) * 6 + 1;
      // The target is pulled towards the goal by the ratio f2 / f3, and 2.5 times as strongly
      // towards the middle in x. With f2 = 403 and f3 at its floor of 2016 that is about a fifth
      // of the way to the line and half the way to the centre. The floor limits the pull when the
      // ball is close to goal.
      int64_t f3 = Sim_SqrtWide(k.g >> 5) * 14 + 1;
      if (f3 < 2016) f3 = 2016;
      const int32_t line = k.t == 0 ? PITCH_NEAR_LINE : PITCH_FAR_LINE;
      target.x = Narrow(target.x - (static_cast<int64_t>(target.x) - PITCH_CENTRE_X) * 5 * f2 / (2 * f3));
      target.y = Narrow(target.y + (static_cast<int64_t>(line) - target.y) * f2 / f3);
    }
  }
  // A high ball comes down further on, so the target moves along its path. At z 44460 the excess
  // is 3500, which adds exactly one step of the ball's velocity.
  if (ball->z > 40960) {
    target.x = Narrow(target.x + static_cast<int64_t>(ball->z - 40960) * ball->vx / 3500);
    target.y = Narrow(target.y + static_cast<int64_t>(ball->z - 40960) * ball->vy / 3500);
  }
  if (target.y > 0x2E0C00)
    target = ProjectOntoLine(target, ball, PITCH_FAR_LINE);
  else if (target.y < 0x2F400)
    target = ProjectOntoLine(target, ball, PITCH_NEAR_LINE);
  // Only a quarter of the way is asked for in one step; from x 400 with a target at 800 he is
  // steered to 500.
  const PitchObject* keeper = k.keeper;
  return {Narrow((3ll * keeper->x + target.x) / 4), Narrow((3ll * keeper->y + target.y) / 4)};
}

// Three conditions must hold first: the ball is slow or moves mostly across a near goal, no
// team-mate is close to it, and it is within 0x44100 of the goal. After that, any one of several
// reasons is enough to bring him out.
bool ShouldComeOut(const KeeperView& k, int32_t absVX, int32_t absVY) {
  const SimMeasures& m = simWorld.measure;
  const int32_t own = m.controlledDistance[k.t];
  const PitchObject* ball = k.ball;
  const bool slowOrAcross = k.speed2 < 60 || (k.g < 0x2400 && 4ll * absVY < absVX);
  const bool mateNotThere = own > 0x400 || (k.g < 0x2400 && own > 0x240);
  if (!slowOrAcross || !mateNotThere || k.g >= 0x44100) return false;
  if (static_cast<int64_t>(k.speed2 + 30) * k.g < 0x473100 || m.E[k.t][0] < 0x2400 ||
      static_cast<int64_t>(k.dK) < 3ll * own)
    return true;
  // The wedge opens at 45 degrees from a point near his goal line: the ball's offset from the
  // middle must be smaller than the y distance it still has to that point.
  const PitchObject* mate = Sim_Player(k.t, m.controlled[k.t]);
  // The attacker is through: past the nearest defender and inside the keeper's wedge.
  return static_cast<int64_t>(k.side) * (ball->y - mate->y) > 0x6000 && static_cast<int64_t>(k.dK) < 7ll * own &&
         Sim_Abs(ball->x - PITCH_CENTRE_X) < 0x158000 - static_cast<int64_t>(k.side) * (ball->y - PITCH_HALFWAY);
}

// Scales the ball's offset from the middle down to a place on the goal line. At 1399999 from
// halfway, scale 14000000 gives divisor 10, so an offset of 100000 becomes 10000. Nearer the goal
// the divisor shrinks and he follows the ball more closely. The 1 added below the line avoids
// dividing by zero at halfway.
int32_t LateralAim(SimPoint old, int32_t scale) {
  int32_t divisor = scale / (Sim_Abs(PITCH_HALFWAY - old.y) + 1);
  if (divisor == 0) divisor = 1;
  return PITCH_CENTRE_X + (old.x - PITCH_CENTRE_X) / divisor;
}

// On his line: keep it, face the field and shuffle across towards the ball's line.
void KeepLine(const KeeperView& k, SimPoint old, bool hasCross, int32_t crossX) {
  PitchObject* keeper = k.keeper;
  const int side = k.side;
  keeper->direction = static_cast<uint8_t>((3 - side) / 2);
  keeper->run = 0;
  const int32_t yk = side * (keeper->y - PITCH_HALFWAY);
  const int32_t c = LateralAim(old, 14000000);
  // yk grows towards his own goal for both teams. Below the band he has strayed out and runs back;
  // above it he is too deep and runs forward. An x part is added only if he is more than 0x9000
  // off his aim.
  if (yk < 0x155400 || yk > 0x159400) {
    keeper->direction = static_cast<uint8_t>(yk < 0x155400 ? (3 + side) / 2 : (3 - side) / 2);
    if (keeper->x > c + 0x9000)
      keeper->direction += DIR_LEFT;
    else if (keeper->x < c - 0x9000)
      keeper->direction += DIR_RIGHT;
    keeper->run = 1;
  }
  if (Sim_Abs(keeper->x - PITCH_CENTRE_X) > 0x18000) {
    // Back towards the middle; a y part of his run is kept, its x part replaced.
    keeper->direction = static_cast<uint8_t>(keeper->run ? keeper->direction % 3 : 0);
    keeper->direction += keeper->x <= PITCH_CENTRE_X ? DIR_RIGHT : DIR_LEFT;
    keeper->run = 1;
    return;
  }
  // A known crossing point is preferred to the estimate, and both are held between the posts. From
  // rest his vx goes 682, 1251 and so on towards just under 0x1000; within 0x800 of the aim it is
  // not changed here.
  int32_t c2 = hasCross ? crossX : LateralAim(old, 8000000);
  c2 = Sim_Clamp(c2, GOAL_LEFT_POST, GOAL_RIGHT_POST);
  if (c2 > keeper->x + 0x800)
    keeper->vx = (5 * keeper->vx + 0x1000) / 6;
  else if (c2 < keeper->x - 0x800)
    keeper->vx = (5 * keeper->vx - 0x1000) / 6;
}

// Not at the ball: dive, come out, get back or hold his line.
void Position(const KeeperView& k, int diveState) {
  PitchObject* keeper = k.keeper;
  const PitchObject* ball = k.ball;
  const SimBallState& history = simWorld.ball;
  const SimMeasures& m = simWorld.measure;
  // Reads the ball as it was some steps ago, which is how a slow reaction shows. The mask wraps
  // the ring: index 3 with reaction 5 gives BALL_HISTORY - 2. BALL_HISTORY must be a power of two
  // and larger than MAX_REACTION.
  const int back = (history.historyIndex - k.reaction) & (BALL_HISTORY - 1);
  const SimPoint old = history.historyPosition[back];
  const int32_t* oldV = history.historyVelocity[back];
  const SimPoint centre = GOAL_CENTRES[k.t];
  const int32_t gk = Sim_Distance2(keeper->x, keeper->y, centre.x, centre.y);
  bool hasCross = false;
  int32_t crossX = 0;

  if (simWorld.play.keeperKickSteps > 40 && static_cast<int64_t>(m.E[k.t][0]) + k.dK < 518400) {
    // Both the remembered and the present vy must lead to his goal. This also keeps both divisions
    // below from having a zero divisor.
    const bool towardsGoal = k.side * static_cast<int64_t>(oldV[1]) > 0 && k.side * static_cast<int64_t>(ball->vy) > 0;
    if (towardsGoal && k.dK < 57600) {
      const int64_t t1 = (static_cast<int64_t>(keeper->y) - old.y) / oldV[1];
      const int64_t x1 = old.x + oldV[0] * t1;
      if (t1 >= 0 && x1 > GOAL_LEFT_POST - 0x12000 && x1 < GOAL_RIGHT_POST + 0x12000) {
        int64_t need = keeper->speed > 0 ? Abs64(keeper->x - x1) / (keeper->speed * 46) : 21;
        // More than 20 steps is out of range. As t1 is at least 0 and the reaction at most 12, t1
        // - reaction cannot fall to -100, so no dive starts. A keeper with speed 0 gets 21 and
        // ends up here too.
        if (need > 20) need = -100;
        // t1 counts from the remembered ball, so the reaction is taken off to get the steps left
        // now. With t1 = 14 and reaction 4 there are 10 left, and he goes once he needs 10 or
        // more.
        if (t1 - k.reaction <= need) {
          simWorld.play.keeperKickSteps = 0;
          // The moment was chosen from the remembered ball, but the dive is aimed with the present
          // position and velocity.
          const int64_t t2 = (static_cast<int64_t>(keeper->y) - ball->y) / ball->vy;
          StartDive(k, diveState, ball->x + static_cast<int64_t>(ball->vx) * t2);
          return;
        }
        // Too early to dive: the crossing point is kept so that KeepLine can shuffle him towards
        // it.
        hasCross = true;
        crossX = static_cast<int32_t>(x1);
      }
    }
  }

  if (gk > 0x44100 && k.dK > m.controlledDistance[k.o] && k.speed2 > 10) {
    Player_SteerKeeper(k.t, centre.x, centre.y);
    return;
  }
  if (ShouldComeOut(k, history.absVX, history.absVY)) {
    const SimPoint target = ComeOutTarget(k);
    Player_SteerKeeper(k.t, target.x, target.y);
    keeper->run = 1;
    return;
  }
  if (gk > ON_HIS_LINE) {
    Player_SteerKeeper(k.t, (centre.x + keeper->x) / 2, (centre.y + keeper->y) / 2);
    return;
  }
  KeepLine(k, old, hasCross, crossX);
}

// Sends the player with a pending card to a place beside the touch line that depends on his
// number. Numbers below 1 are ignored, so neither 0 nor the keeper walks.
void PendingCardWalk(int team, int p) {
  const int n = simWorld.phase.pendingCard;
  if (n < 1 || n >= SIM_PLAYERS) return;
  Player_SteerTo(team, n, BESIDE_TOUCH_LINE, PITCH_HALFWAY + (2 * p - 1) * n * 0xC000);
}

}  // namespace

// Handles one keeper per step. The order of the tests matters: a distant ball returns before the
// reaction draw, so no random number is used for it.
void Keeper_Update(void) {
  PitchObject* ball = Sim_BallObject();
  const SimMeasures& m = simWorld.measure;
  KeeperView k;
  k.t = ball->y > PITCH_HALFWAY ? 1 : 0;
  k.o = 1 - k.t;
  k.side = k.t == 1 ? 1 : -1;
  k.ball = ball;
  // For a keeper these two states are his dives: the first for a ball above half the crossbar, the
  // second for a lower one.
  const int diveState = (ball->z > HALF_CROSSBAR ? STATE_TACKLE : STATE_FALLEN) + k.t;
  k.g = m.goalDistance[k.t];
  if (k.g > KEEPER_ACTIVE) return;

  k.keeper = Sim_Player(k.t, 0);
  k.handling = k.keeper->skill;
  k.reaction = Keeper_ReactionTime(k.handling);
  k.dK = m.D[k.t][0];
  if (k.dK > KEEPER_AWARE) return;
  k.speed2 = m.ballSpeed2;

  const bool inReach = ball->z < 65536 && k.speed2 < k.handling + 100;
  // While diving or getting up he can only save, and must be closer to the ball (169) than a
  // standing keeper (210).
  if (k.keeper->state != STATE_NORMAL) {
    if (simWorld.play.diveTimer <= 0 && k.dK < 169 && inReach) DiveSave(k);
    return;
  }
  if (k.dK < 210 && inReach) {
    if (BackPass(k.t) || !InsidePenaltyAreas(ball))
      KickAway(k);
    else
      StandingSave(k);
    return;
  }
  Position(k, diveState);
}

// Better handling lowers both the base and the spread. With a divisor of 4, handling 100 gives (20
// to 40) / 4, that is 5 to 10 steps; handling 60 gives 15 or more, cut to 12.
int Keeper_ReactionTime(int handling) {
  const uint8_t reaction = static_cast<uint8_t>((120 - handling + 2 * Sim_Random(111 - handling)) / ReactionDivisor());
  return reaction > MAX_REACTION ? MAX_REACTION : reaction;
}

void Match_PositionFreeKick(void) {
  const SimPhaseState& phase = simWorld.phase;
  const int p = phase.possession & 1;
  const int b = 1 - p;
  const PitchObject* ball = Sim_BallObject();
  const SimPoint centre = GOAL_CENTRES[b];
  for (int i = 1; i < SIM_PLAYERS; i++) {
    const int32_t d = simWorld.measure.D[b][i];
    PitchObject* body = Sim_Player(b, i);
    if (d >= FREE_KICK_NEAR || body->busy) continue;
    // Players closer than FREE_KICK_CLOSE run off. Those between the two limits stand still, so
    // they do not drift back towards the ball.
    if (body->state == STATE_NORMAL && d < FREE_KICK_CLOSE) {
      body->direction = static_cast<uint8_t>(Sim_ReverseDirection(Steer_Direction(centre.x, centre.y, ball->x, ball->y)));
      body->run = 1;
    } else {
      body->run = 0;
    }
  }
  if (phase.restartWord != 0) {
    const SimPoint r = phase.restartSpot;
    const SimPoint v = phase.wallTarget;
    // Players 4 to 7 form the wall, spaced towards the middle of the pitch and slanted by c per
    // man. A spot 0x40000 from the middle gives c = 0x2000, so the fourth man stands 0x6000 in y
    // from the first.
    int32_t c = Sim_Abs(r.x - PITCH_CENTRE_X) / 32;
    if (r.y > PITCH_HALFWAY) c = -c;
    const int32_t across = r.x <= PITCH_CENTRE_X ? WALL_SPACING : -WALL_SPACING;
    for (int i = 4; i <= 7; i++)
      Player_SteerTo(b, i, r.x + 9 * v.x + (i - 4) * across, r.y + 9 * v.y + c * (i - 4));
  }
  // Comes last, so a carded player who is also in the wall walks off instead.
  PendingCardWalk(b, p);
}

void Match_PositionPenalty(void) {
  const int p = simWorld.phase.possession & 1;
  if (p == 1) {
    Player_SteerKeeper(0, PITCH_CENTRE_X, PITCH_NEAR_LINE);
    Player_SteerKeeper(1, PITCH_CENTRE_X, PENALTY_AREA_FAR_END);
  } else {
    Player_SteerKeeper(1, PITCH_CENTRE_X, PITCH_FAR_LINE);
    Player_SteerKeeper(0, PITCH_CENTRE_X, PENALTY_AREA_NEAR_END);
  }
  for (int t = 0; t < 2; t++)
    for (int n = 1; n < SIM_PLAYERS; n++) {
      PitchObject* body = Sim_Player(t, n);
      if (body->state != STATE_NORMAL) continue;
      const bool acrossArea = body->x > PENALTY_AREA_LEFT && body->x < PENALTY_AREA_RIGHT;
      // Only the area at the end where the penalty is taken is cleared. Players outside it and far
      // enough from the ball stop and face the kick.
      const bool inArea = acrossArea && (p == 1 ? body->y < PENALTY_AREA_NEAR_END : body->y > PENALTY_AREA_FAR_END);
      if (simWorld.measure.D[t][n] < FREE_KICK_CLOSE || inArea) {
        body->direction = p == 1 ? DIR_DOWN : DIR_UP;
        body->run = 1;
      } else {
        body->direction = p == 1 ? DIR_UP : DIR_DOWN;
        body->run = 0;
      }
    }
  PendingCardWalk(1 - p, p);
}

void Match_PositionShootOut(void) {
  const SimPhaseState& phase = simWorld.phase;
  const int32_t kick = phase.restartWord;
  for (int i = 0; i < 2; i++)
    for (int j = 1; j < SIM_PLAYERS; j++) {
      // The teams line up along halfway on opposite sides of the middle, 0x8000 per shirt index;
      // the sign of restartWord decides which side each takes.
      const int32_t offset = j * (2 * i - 1) * 0x8000;
      Player_SteerTo(i, j, kick <= 0 ? PITCH_CENTRE_X + offset : PITCH_CENTRE_X - offset, PITCH_HALFWAY);
    }
  Player_SteerKeeper(0, PITCH_CENTRE_X, PITCH_NEAR_LINE);
  Player_SteerKeeper(1, GOAL_AREA_LEFT - 0xC000, 0x3C000);
  const int taker = phase.lastToucher;
  // Follows the loop because it replaces the halfway place just given to the taker. The range test
  // guards the index.
  if (taker >= 0 && taker < SIM_PLAYERS) Player_SteerTo(1, taker, PITCH_CENTRE_X, PENALTY_SPOT_NEAR_Y + 0x18000);
}
