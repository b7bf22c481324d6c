/*
 * Turns a shot or pass into ball velocity and steers the referee and linesmen. A pass goes through
 * refusal tests, then a choice of receiver, then either a kick aimed at him or a loose ball along
 * the passer's heading. The distances are read from simWorld.measure, so that must match the
 * current positions before a shot, a pass or an officials' step. A pass leaves its receiver,
 * target and timer in simWorld, and the next pass reads the timer back.
 */
#include "SimShots.h"

#include "SimHooks.h"
#include "SimPhase.h"
#include "SimPlayer.h"
#include "SimStep.h"
#include "SimWorld.h"

namespace {

// These limits are compared with squared distances: 0xB6400 is 746496, or 864 squared. The others
// are the squares of 120, 672, 144, 72 and 48.
constexpr int32_t PASS_REACH = 0xB6400;      // no receiver beyond about 864 units
constexpr int32_t PASS_SHORTEST = 0x3840;    // the pass length measure's clamp
constexpr int32_t PASS_LONGEST = 0x6E400;
constexpr int32_t CLEAR_OF_FEET = 0x5100;    // a computer's receiver is at least 144 units away
constexpr int32_t NEAR_THE_LINE = 0x1440;    // opponents nearer the ball than this do not block
constexpr int32_t SET_PIECE_NEAREST = 0x900;

bool IsComputer(int team) { return simWorld.controllers[team].type == CONTROL_COMPUTER; }

bool IsSetPiecePass(int phase) {
  return phase == PHASE_THROW_IN || phase == PHASE_KEEPER_HOLDS || phase == PHASE_FREE_KICK;
}

int32_t SpeedSquared(const PitchObject* ball) {
  // Each component is divided before squaring, which keeps the products small; a component under
  // 1024 either way counts as 0.
  return (ball->vx / 1024) * (ball->vx / 1024) + (ball->vy / 1024) * (ball->vy / 1024);
}

// The aim for a pad's shot and the aim of a computer's, turned away from the keeper.
int32_t ComputerAim(const PitchObject* ball, const PitchObject* keeper, int32_t goalLine, int skill) {
  // With skill 60 a roll of 50 or more gives up the considered aim and uses the ball's own x.
  if (Sim_Random(100) >= skill - 10) return ball->x;
  const int64_t along = keeper->y - ball->y;
  // A keeper level with the ball: aim at the side of the goal away from him.
  if (along == 0) return 0x210000 - keeper->x;
  // Extends the line from ball to keeper up to the goal line, with the ratio cut to a whole
  // number: 700 to the goal and 300 to the keeper gives k = 2. The result is then mirrored about
  // 0x108000.
  const int64_t k = (goalLine - ball->y) / along;
  const int64_t through = ball->x + k * (keeper->x - ball->x);
  const int64_t aim = 0x210000 - through;
  // The caller only asks which side of the centre the aim is on, so limiting a far value to the
  // int32 range does not change the shot.
  return aim < 0 ? -1 : aim > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(aim);
}

// A free candidate: no opponent stands near the line of the pass to him.
bool PassIsFree(int t, int n, int32_t dn, int passing) {
  const int o = 1 - t;
  // The root of the pass length, scaled by the passer's ability: dn 102400 with passing 90 gives
  // 20. An opponent with dm 25600 and cross 6400 counts 10 + 5, under 20, and blocks. A higher
  // passing value widens the reach, so a good passer is choosier.
  const int reach = Sim_SqrtWide(static_cast<int64_t>(passing + 10) * dn / 100 >> 8);
  for (int m = 1; m < SIM_PLAYERS; m++) {
    const int32_t dm = simWorld.measure.D[o][m];
    if (dm <= NEAR_THE_LINE) continue;
    const int32_t cross = Match_CrossDistance(t, n, m);
    if (Sim_SqrtWide(dm >> 8) + Sim_SqrtWide(cross >> 8) < reach) return false;
  }
  return true;
}

// A team-mate n at distance dn in the direction of the pass becomes the receiver when nearer than
// the best so far; one off the direction only when offFactor times nearer, as offReceiver and
// with his distance counted offFactor times over.
void TakeIfNearer(const PitchObject* passer, const PitchObject* mate, int dir, int n, int32_t dn, int offFactor,
                  int offReceiver, int* receiver, int32_t* best) {
  // There is no test against best here because callers have already dropped candidates that are
  // not nearer. With offFactor 10, an off-direction mate at 30000 is stored as 300000, so a later
  // one in the sector at 250000 still replaces him.
  if (Steer_InSector(passer->x, passer->y, mate->x, mate->y, dir)) {
    *receiver = n;
    *best = dn;
  } else if (static_cast<int64_t>(offFactor) * dn < *best) {
    *receiver = offReceiver;
    *best = offFactor * dn;
  }
}

// A computer's choice of receiver; receiver is left as it was when none is found.
void ChooseComputerReceiver(int t, const PitchObject* passer, int passerNumber, int dir, int* receiver, int32_t* best) {
  // The better the passer, the more room he wants around the receiver: skill 75 asks for more than
  // 5400, while skill 25 or less gives a threshold of 0 or below.
  const int32_t threshold = (passer->skill - 25) * 108;
  for (int n = 1; n < SIM_PLAYERS; n++) {
    if (n == passerNumber) continue;
    const int32_t dn = simWorld.measure.D[t][n];
    const PitchObject* mate = Sim_Player(t, n);
    if (dn <= CLEAR_OF_FEET || threshold >= Match_NearestDistance(static_cast<int>(mate - simWorld.objects)) || dn >= *best) continue;
    if (!PassIsFree(t, n, dn, passer->passing)) continue;
    TakeIfNearer(passer, mate, dir, n, dn, 10, n, receiver, best);
  }
}

// Throw-ins, keeper's balls and free kicks: the nearest team-mate in the direction, or an
// off-direction one (negative) much nearer.
void ChooseSetPieceReceiver(int t, const PitchObject* passer, int passerNumber, int dir, int* receiver, int32_t* best) {
  for (int n = 1; n < SIM_PLAYERS; n++) {
    if (n == passerNumber) continue;
    const int32_t dn = simWorld.measure.D[t][n];
    if (dn <= SET_PIECE_NEAREST || dn >= *best) continue;
    // The negative number sends the ball off blind in Ball_Pass, yet it differs from the "none"
    // mark, so a throw-in still goes ahead.
    TakeIfNearer(passer, Sim_Player(t, n), dir, n, dn, 20, -n, receiver, best);
  }
}

void ChoosePadReceiver(int t, const PitchObject* passer, int passerNumber, int dir, int* receiver, int32_t* best) {
  // Unlike the other two searches this one includes number 0, and it has no off-direction
  // fallback: with nobody in the sector the pass becomes a blind ball.
  for (int n = 0; n < SIM_PLAYERS; n++) {
    if (n == passerNumber) continue;
    const int32_t dn = simWorld.measure.D[t][n];
    const PitchObject* mate = Sim_Player(t, n);
    if (dn > NEAR_THE_LINE && dn < *best && Steer_InSectorSlope(passer->x, passer->y, mate->x, mate->y, dir)) {
      *receiver = n;
      *best = dn;
    }
  }
}

void BlindBall(PitchObject* ball, const PitchObject* passer) {
  const SimPoint run = Sim_RunVector(passer->direction);
  // 1.8 times the run vector plus a random offset on each axis; the receiver and target of the
  // previous pass stay in the phase state.
  ball->vx = Sim_Random(2048) - 1024 + run.x * 180 / 100;
  ball->vy = Sim_Random(2048) - 1024 + run.y * 180 / 100;
  ball->vz = 1260;
  Sim_PlaySound(SAMPLE_FIRST_KICK, 8);
}

int32_t PassError(int32_t s) {
  // One sign covers both rolls, so they add up instead of cancelling, and the error stays under 3
  // * s either way.
  const int sign = 2 * Sim_Random(2) - 1;
  const int32_t a = Sim_Random(s);
  const int32_t b = Sim_Random(2 * s);
  return sign * (a + b);
}

void PassTo(int t, int receiver, int32_t best, PitchObject* ball, PitchObject* passer) {
  SimPlayState& play = simWorld.play;
  const PitchObject* mate = Sim_Player(t, receiver);
  int32_t tx = mate->x;
  int32_t ty = mate->y;
  Sim_HookPass(t, 0, passer);
  // s first measures distance: best 180000 gives 150, then 450 for a pad and 393 for a computer.
  // The lead must be taken from it before it is turned into the error spread below.
  int32_t s = Sim_SqrtWide(best >> 3) * (IsComputer(t) ? 105 : 120) / 40;
  passer->direction = static_cast<uint8_t>(Steer_DirectionNear(passer->x, passer->y, tx, ty));
  if (receiver > 0) {
    const int32_t lead = (Sim_Random(80) + 80) * s;  // up the pitch, ahead of him
    ty += t == 0 ? lead : -lead;
  }
  // With the timer at 0 the spread is tripled and best falls to 80 percent; at -39 the factors are
  // 1.05 and about 90 percent.
  if (play.passTimer > -40) {
    // A quick pass soon after the last one is shorter and less accurate.
    s = static_cast<int32_t>(static_cast<int64_t>(s) * (5 * play.passTimer + 300) / 100);
    best = static_cast<int32_t>(static_cast<int64_t>(320 - play.passTimer) * best / 400);
  }
  // Passing 80 multiplies the spread by 40, passing 100 by 20.
  s = (120 - passer->passing) * s;
  tx += PassError(s);
  ty += PassError(s);
  tx = Sim_Clamp(tx, PITCH_LEFT, PITCH_RIGHT);
  ty = Sim_Clamp(ty, PITCH_NEAR_LINE, PITCH_FAR_LINE);
  best = Sim_Clamp(best, PASS_SHORTEST, PASS_LONGEST);
  // best is a squared distance, so the double root grows with the root of the distance: 160000
  // (400 units) gives 20 and a length of 8700. Four times the distance doubles the speed.
  const int32_t length = Sim_Sqrt(static_cast<uint32_t>(Sim_Sqrt(static_cast<uint32_t>(best)))) * 435;
  int32_t v[3];
  Sim_ScaleToLength(v, (tx - ball->x) / 256, (ty - ball->y) / 256, ball->vz, length + 2500);
  ball->vx = v[0];
  ball->vy = v[1];
  // Replaces the scaled v[2]: length 8700 gives 966 + 175, less a sixteenth of the ball's height,
  // so a ball already in the air is lifted less.
  ball->vz = length / 9 + 175 - (ball->z >> 4);

  SimPhaseState& phase = simWorld.phase;
  phase.passReceiverTeam = t;
  phase.passReceiverNumber = receiver;
  phase.passTarget = {tx, ty};
  phase.passLastDistance = simWorld.measure.D[t][receiver];
  play.passTimer = length / 150;
  Sim_PlaySound(SAMPLE_FIRST_KICK, length / 324);
}

// The referee keeps near the play, away from the ball's feet, and out of the way at a penalty.
void UpdateReferee(PitchObject* referee, const PitchObject* ball) {
  const int phase = simWorld.phase.phase;
  if (phase == PHASE_GOAL_KICK || phase == PHASE_KEEPER_HOLDS) {
    const int c = Steer_Direction(referee->x, referee->y, PITCH_CENTRE_X, PITCH_HALFWAY);
    // When no direction is left to run he has reached the centre, and he stands facing the ball.
    referee->direction = static_cast<uint8_t>(c != 0 ? c : Steer_DirectionNear(referee->x, referee->y, ball->x, ball->y));
    referee->run = c != 0;
    return;
  }
  if (phase == PHASE_PENALTY || phase == PHASE_SHOOT_OUT) {
    const bool left = referee->x < PITCH_CENTRE_X;
    const int32_t tx = left ? 0xD8000 : 0x138000;
    const int32_t ty = referee->y <= PITCH_HALFWAY ? PENALTY_SPOT_NEAR_Y : PENALTY_SPOT_FAR_Y;
    const int c = Steer_Direction(referee->x, referee->y, tx, ty);
    if (c != 0) {
      referee->direction = static_cast<uint8_t>(c);
      referee->run = 1;
    } else {
      // Once steering answers 0, half the remaining gap is closed on each call, so he settles
      // beside the spot without overshooting.
      referee->x += (tx - referee->x) / 2;
      referee->y += (ty - referee->y) / 2;
      referee->direction = left ? DIR_RIGHT : DIR_LEFT;
      referee->run = 0;
    }
    return;
  }
  const int32_t aF = Sim_Abs(referee->y - PITCH_HALFWAY);
  const int32_t aB = Sim_Abs(ball->y - PITCH_HALFWAY);
  const int32_t rd = simWorld.measure.refereeDistance;
  int direction;
  // The limits are squares of 312 and 216 units: beyond the first he approaches, inside the second
  // he backs away, and between them he stands. He heads for halfway only when at least as far from
  // it as the ball, well out, and not close to the ball.
  if (aF < aB || aF < 0x30000 || rd < 97344) {
    if (rd > 97344)
      direction = Steer_Direction(referee->x, referee->y, ball->x, ball->y);
    else if (rd < 46656)
      direction = Sim_ReverseDirection(Steer_Direction(referee->x, referee->y, ball->x, ball->y));
    else
      direction = 0;
  } else {
    direction = referee->y <= PITCH_HALFWAY ? DIR_DOWN : DIR_UP;
  }
  if (direction != 0) {
    referee->direction = static_cast<uint8_t>(direction);
    referee->run = 1;
  } else {
    referee->direction = static_cast<uint8_t>(Steer_DirectionNear(referee->x, referee->y, ball->x, ball->y));
    referee->run = 0;
  }
}

// A linesman follows the ball along his line and keeps to his half.
void UpdateLinesman(PitchObject* linesman, int32_t x, int facing, int32_t ballY, bool offHisHalf) {
  linesman->x = x;
  linesman->direction = static_cast<uint8_t>(facing);
  linesman->run = 0;
  // The margin of 0xC000 on both sides keeps him from running to and fro over small ball
  // movements.
  if (linesman->y > ballY + 0xC000) {
    linesman->direction = DIR_UP;
    linesman->run = 1;
  } else if (linesman->y < ballY - 0xC000) {
    linesman->direction = DIR_DOWN;
    linesman->run = 1;
  }
  // Must come last, since it cancels a run chosen just above.
  if (offHisHalf) {
    linesman->direction = static_cast<uint8_t>(facing);
    linesman->run = 0;
  }
}

}  // namespace

void Ball_Shoot(int team, int power) {
  const int t = team & 1;
  const int o = 1 - t;
  PitchObject* ball = Sim_BallObject();
  PitchObject* shooter = Sim_Player(t, simWorld.controllers[t].controlledPlayer);
  const PitchObject* keeper = Sim_Player(o, 0);
  const int c = shooter->direction < SIM_DIRECTIONS ? shooter->direction : 0;
  const int32_t goalLine = t == 0 ? PITCH_FAR_LINE : PITCH_NEAR_LINE;
  const SimPoint run = Sim_RunVector(c);

  int32_t aim;
  if (Sim_DirectionY(c) == 0) {
    // Only the side of the centre matters for aim, so a sideways shot just needs a point on the
    // proper side. This branch also keeps a direction with no y part out of the division below.
    aim = c == DIR_LEFT ? 0xF0000 : 0x120000;
  } else {
    const int64_t k = (goalLine - ball->y) / run.y;
    aim = static_cast<int32_t>(ball->x + k * run.x);
  }

  int32_t vx;
  if (0x16A000 - Sim_Abs(PITCH_HALFWAY - keeper->y) < Sim_Abs(keeper->x - PITCH_CENTRE_X) && Sim_DirectionY(c) != 0) {
    // The keeper is far from his goal: into the middle of it.
    vx = (Sim_Random(0xC000) + 0x102000 - ball->x) / 128;
  } else if (IsComputer(t)) {
    aim = ComputerAim(ball, keeper, goalLine, shooter->skill);
    vx = aim < PITCH_CENTRE_X ? (0x102000 - Sim_Random(0x30000) - ball->x) / 128
                              : (Sim_Random(0x30000) + 0x10E000 - ball->x) / 128;
  } else {
    // A pad's shot goes 0xC000 to 0x1E000 from x 0x108000; a computer's spreads wider, from 0x6000
    // to 0x36000.
    vx = aim < PITCH_CENTRE_X ? (0xFC000 - Sim_Random(0x12000) - ball->x) / 128
                              : (Sim_Random(0x12000) + 0x114000 - ball->x) / 128;
  }
  int32_t vy = (goalLine - ball->y) / 128;

  // Power 300 and shooting 60 give 6000, adding half the shooter's velocity. The vector is
  // rescaled afterwards, so this bends the shot's direction without setting its speed.
  const int32_t q = (power >> 1) * (100 - shooter->shooting);
  if (q > 0) {
    vx += static_cast<int32_t>(static_cast<int64_t>(q) * shooter->vx / 12000);
    vy += static_cast<int32_t>(static_cast<int64_t>(q) * shooter->vy / 12000);
  }
  const int32_t goalDistance = simWorld.measure.goalDistance[o];
  // Close shots are softened: at 144 units the factor is 1, at 72 it is 0.75, and at 0 it is one
  // half.
  if (goalDistance < 0x5100) power = power * (Sim_Sqrt(static_cast<uint32_t>(goalDistance)) + 144) / 288;

  int32_t v[3];
  Sim_ScaleToLength(v, vx, vy, ball->vz, power * 47);
  ball->vx = v[0];
  ball->vy = v[1];
  simWorld.play.stepsSinceShot = 0;
  Sim_HookShoot(t, 0, shooter);
}

bool Ball_Pass(int team) {
  const int t = team & 1;
  const int o = 1 - t;
  PitchObject* ball = Sim_BallObject();
  SimPhaseState& phase = simWorld.phase;
  const SimMeasures& m = simWorld.measure;
  TeamController& controller = simWorld.controllers[t];

  if (ball->z > 34133 && phase.phase != PHASE_THROW_IN) return false;
  if (m.ballSpeed2 >= 81) return false;
  // The distances are squared, so the opponent must be about 1.41 times as far away: with 10000 on
  // this side he needs at least 20000.
  if (phase.phase != PHASE_KEEPER_HOLDS &&
      static_cast<int64_t>(2) * m.D[t][m.controlled[t]] > m.D[o][m.controlled[o]])
    return false;

  const int passerNumber = controller.controlledPlayer < SIM_PLAYERS ? controller.controlledPlayer : 0;
  phase.lastToucher = passerNumber;
  PitchObject* passer = Sim_Player(t, passerNumber);
  if (!passer->run) return false;

  const int dir = controller.direction;
  int32_t best = PASS_REACH;
  int receiver = -SIM_PLAYERS;  // none
  const bool setPiece = IsSetPiecePass(phase.phase);
  if (IsComputer(t)) {
    ChooseComputerReceiver(t, passer, passerNumber, dir, &receiver, &best);
    if (receiver == -SIM_PLAYERS && !setPiece) return false;
    // An off-direction choice left best ten times too large; the true distance is restored so that
    // the kick is not overhit.
    if (receiver != -SIM_PLAYERS) best = m.D[t][receiver];
  }
  if (setPiece) {
    ChooseSetPieceReceiver(t, passer, passerNumber, dir, &receiver, &best);
    if (receiver == -SIM_PLAYERS && phase.phase == PHASE_THROW_IN) return false;
  } else if (!IsComputer(t)) {
    ChoosePadReceiver(t, passer, passerNumber, dir, &receiver, &best);
  }

  if (receiver < 0)
    BlindBall(ball, passer);
  else
    PassTo(t, receiver, best, ball, passer);

  simWorld.play.stepsSincePass = 0;
  phase.possession = t;
  controller.aftertouchTimer = 0;
  // Refreshed at once, so that a further pass attempt before the next measuring sees the kicked
  // ball's speed.
  simWorld.measure.ballSpeed2 = SpeedSquared(ball);
  simWorld.play.lifted = 0;
  return true;
}

void Officials_Update(void) {
  const PitchObject* ball = Sim_BallObject();
  UpdateReferee(Sim_Official(0), ball);
  PitchObject* near = Sim_Official(1);
  PitchObject* far = Sim_Official(2);
  // Both he and the ball must be past the limit to stop him; if only the ball is, he keeps running
  // up to it, and he can return when the ball does.
  UpdateLinesman(near, 0x2A000, DIR_RIGHT, ball->y, ball->y > 0x17C000 && near->y > 0x17C000);
  UpdateLinesman(far, 0x1E6000, DIR_LEFT, ball->y, ball->y < 0x194000 && far->y < 0x194000);
}
