/*
 * Turns the state of play into controller input, so that a computer team plays through the same
 * TeamController fields as a pad. Cpu_ControlTeam clears the last presses, gathers a CpuView and
 * branches: restarts press at set step counts, open play tries aftertouch, shot, long ball,
 * dribble and taking the ball in that order and stops at the first that acts, with the chase as
 * the last resort. Nearly every choice mixes squared distances from simWorld.measure with
 * Sim_Random draws, so those measures must be up to date before the call. The plan and the hold
 * counter live in the controller and carry over between steps.
 */
#include "SimCpu.h"

#include <cstdlib>

#include "SimKeeper.h"
#include "SimPhase.h"
#include "SimPlayer.h"
#include "SimStep.h"
#include "SimWorld.h"

namespace {

// Clamps to plus or minus 0x7FFFFFFF. The lowest 32-bit value is never returned, so a result can
// be negated without overflow.
int32_t Narrow(int64_t v) {
  return v > 0x7FFFFFFF ? 0x7FFFFFFF : v < -0x7FFFFFFF ? -0x7FFFFFFF : static_cast<int32_t>(v);
}

// Everything one step of computer control reads about a team and its opponents.
struct CpuView {
  int t, o;
  int att;   // the attacking direction code
  int side;  // +1 attacking +y
  TeamController* tc;
  const TeamController* otc;
  PitchObject* cp;        // the controlled player
  const PitchObject* op;  // the opponent nearer the ball of their controlled player and second man
  const PitchObject* ball;
  // d, od and oc come from one table and are squares in units of 1024 position steps: CutOff takes
  // the root of d and compares d with ax * ax + ay * ay. A limit of 14400 therefore means 120
  // units. e comes from a different table.
  int32_t d, e, od, oc;
  int32_t speed2;
};

// Distances are copied but players, ball and controllers are pointers, so a view shows their live
// state beside measures of the moment it was made. On equal distances the opponents' controlled
// player is chosen over their second man.
CpuView MakeView(int team) {
  const SimMeasures& m = simWorld.measure;
  CpuView v;
  v.t = team & 1;
  v.o = 1 - v.t;
  v.att = v.t == 0 ? DIR_DOWN : DIR_UP;
  v.side = v.t == 0 ? 1 : -1;
  v.tc = &simWorld.controllers[v.t];
  v.otc = &simWorld.controllers[v.o];
  const int controlled = m.controlled[v.t];
  v.cp = Sim_Player(v.t, controlled);
  v.ball = Sim_BallObject();
  v.d = m.D[v.t][controlled];
  v.e = m.E[v.t][controlled];
  const int oControlled = m.controlled[v.o];
  const int oSecond = m.second[v.o];
  const bool secondNearer = m.D[v.o][oSecond] < m.D[v.o][oControlled];
  const int opponent = secondNearer ? oSecond : oControlled;
  v.op = Sim_Player(v.o, opponent);
  v.od = m.D[v.o][opponent];
  v.oc = m.D[v.o][oControlled];
  v.speed2 = m.ballSpeed2;
  return v;
}

// Besides pressing the button it pulls the player's velocity three quarters of the way to the run
// in direction c: with vx 400 and run.x 800 he gets (400 + 2400) / 4 = 700. The press only asks
// for the kick; nothing here moves the ball.
void Kick(const CpuView& v, int c) {
  const SimPoint run = Sim_RunVector(c);
  v.tc->direction = static_cast<uint8_t>(c);
  v.cp->vx = (v.cp->vx + 3 * run.x) / 4;
  v.cp->vy = (v.cp->vy + 3 * run.y) / 4;
  v.tc->aPressed = 1;
  v.tc->aHeld = 1;
}

void Pass(const CpuView& v) {
  v.tc->bPressed = 1;
  v.tc->bHeld = 1;
}

void SetPlanned(TeamController* tc, int direction) { tc->plannedDirection = static_cast<uint8_t>(direction); }
void SetDirection(TeamController* tc, int direction) { tc->direction = static_cast<uint8_t>(direction); }

// Restarts: the computer takes them at fixed steps of their phases.
void ControlRestart(const CpuView& v) {
  // Direction codes add up: a vertical code plus a horizontal one gives the diagonal, which is how
  // v.att is combined with left or right below.
  const SimPhaseState& phase = simWorld.phase;
  TeamController* tc = v.tc;
  const bool leftHalf = v.ball->x <= PITCH_CENTRE_X;
  switch (phase.phase) {
    case PHASE_KICK_OFF: SetPlanned(tc, Sim_ReverseDirection(v.att)); break;
    case PHASE_THROW_IN:
      SetDirection(tc, phase.restartDirection);
      // B is pressed at each step from 50 to 99; if the throw is still waiting after that, A is
      // pressed instead.
      if (phase.stepCounter > 99)
        tc->aPressed = 1;
      else if (phase.stepCounter >= 50)
        tc->bPressed = 1;
      break;
    case PHASE_FREE_KICK:
      SetDirection(tc, tc->plannedDirection);
      // The kick is tried at this one step only. Until then the player just faces the planned
      // direction.
      if (phase.stepCounter != 100) break;
      if (phase.restartWord != 0 && Sim_Random(300) < 200) {
        SetDirection(tc, v.att + (leftHalf ? DIR_RIGHT : DIR_LEFT));
        SetPlanned(tc, leftHalf ? DIR_LEFT : DIR_RIGHT);
        tc->aPressed = tc->aHeld = 1;
      } else {
        SetDirection(tc, leftHalf ? DIR_RIGHT : DIR_LEFT);
        tc->bPressed = 1;
      }
      break;
    case PHASE_CORNER:
      if (phase.stepCounter != 50) break;
      if (Sim_Random(2) == 0) {
        tc->bPressed = 1;
      } else {
        SetDirection(tc, v.ball->x < PITCH_CENTRE_X ? DIR_RIGHT : DIR_LEFT);
        tc->aPressed = tc->aHeld = 1;
      }
      break;
    case PHASE_PENALTY:
    case PHASE_SHOOT_OUT: {
      if (phase.subPhase != 1) {
        Cpu_Aftertouch(v.t);
        break;
      }
      // The further the aiming marker is from the centre, the larger v1; skill lowers it. With
      // skill 80 the bonus is 19600, so the marker may be up to 73704 off centre and still pass
      // the 0x2A000 test.
      const int32_t v1 = Sim_Abs(Sim_AimMarker()->x - PITCH_CENTRE_X) * 13 / 5 - v.cp->skill * 245;
      const int u = Sim_Random(1000);
      // After step 60 each step with a good enough marker has about one chance in twenty, so the
      // moment of the kick varies. In the last third of the draws for w the direction stays as it
      // was.
      if (phase.stepCounter > 60 && v1 < 0x2A000 && u < 50) {
        tc->aPressed = tc->aHeld = 1;
        const int w = Sim_Random(300);
        if (w < 100)
          SetDirection(tc, DIR_LEFT);
        else if (w < 200)
          SetDirection(tc, DIR_RIGHT);
        SetPlanned(tc, tc->direction);
      }
      break;
    }
    case PHASE_GOAL_KICK:
    case PHASE_KEEPER_HOLDS: {
      // Drawn anew at every step, so the direction may flicker until step 40, when the one in
      // force is used for the kick or pass.
      const int xPart = Sim_Random(100) < 50 ? 0 : leftHalf ? DIR_RIGHT : DIR_LEFT;
      SetDirection(tc, xPart + v.att);
      SetPlanned(tc, v.att);
      if (phase.stepCounter == 40) {
        if (Sim_Random(3) == 0)
          Pass(v);
        else
          tc->aPressed = tc->aHeld = 1;
      }
      break;
    }
    default: break;
  }
}

// A shot when near the goal and unmarked enough; true when it acted.
bool TryShot(const CpuView& v) {
  const SimMeasures& m = simWorld.measure;
  if (!(v.d < 306 && v.speed2 < 60 && v.ball->z < 51200)) return false;
  // Half the squared distance of the opponents' controlled player is added to that of the goal.
  // Both draws below get rarer as q grows, so a close opponent makes a shot likelier. The sum is
  // made in 64 bits and clamped, as it could overflow.
  const int64_t qWide = static_cast<int64_t>(m.goalDistance[v.o]) + v.oc / 2;
  const int32_t q = qWide > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(qWide);
  const int32_t kx = Sim_Abs(Sim_Player(v.o, 0)->x - PITCH_CENTRE_X);
  const int r1 = Sim_Random(q);
  // The goal must be within 456 units, and either the opponents' player 0 is within 120 units of
  // the ball, or he stands over 96 units off the centre, or the draw is lucky. The last draw uses
  // half the root of q: for q 207936 that is 228, so 60 in 228 pass.
  if (!(m.goalDistance[v.o] < 207936 && (m.D[v.o][0] < 14400 || kx > 0x18000 || r1 < 4900) &&
        Sim_Random(Sim_Sqrt(static_cast<uint32_t>(q >> 2))) < 60))
    return false;
  const SimPoint goal = GOAL_CENTRES[v.o];
  // Within 144 units he shoots whichever way he faces. Further out and facing away, the chance to
  // turn and shoot is shooting - 50 in 50: none at 50, about half at 75.
  if (!Steer_InHalfPlane(v.cp->x, v.cp->y, goal.x, goal.y, v.cp->direction) && q > 20735) {
    // Not facing the goal: turn inwards and shoot, or pass.
    if (Sim_Random(50) < v.cp->shooting - 50)
      Kick(v, v.att + (v.cp->x <= PITCH_CENTRE_X ? DIR_RIGHT : DIR_LEFT));
    else
      Pass(v);
  } else {
    Kick(v, Steer_DirectionBySlope(v.cp->x, v.cp->y, goal.x, goal.y));
  }
  SetPlanned(v.tc, v.tc->direction);
  return true;
}

// Under pressure far from goal: a clearance or a long ball; true when it acted.
bool TryLongBall(const CpuView& v) {
  const SimMeasures& m = simWorld.measure;
  // An opponent within 28 units always triggers this, one further off with a chance of 784 in od,
  // and none beyond 144 units. The goal attacked must be over 528 units away.
  if (!(Sim_Random(v.od) < 784 && v.od < 20736 && m.goalDistance[v.o] > 278784)) return false;
  const int32_t bx = v.ball->x;
  // More than 1088 units from halfway, near either goal line, no receiver is looked for.
  if (Sim_Abs(PITCH_HALFWAY - v.ball->y) > 0x110000) {
    int c = bx < PITCH_CENTRE_X ? DIR_RIGHT : DIR_LEFT;
    if (m.goalDistance[v.t] < 921600) c = v.att;  // near his own goal he clears straight
    Kick(v, c);
    SetPlanned(v.tc, v.att);
    return true;
  }
  const int u = Sim_Random(100);
  int r = u < 80 || Sim_Abs(bx - PITCH_CENTRE_X) < 0x4E000 ? v.att : 0;
  const int w = Sim_Random(50);
  // Near the middle of the pitch r is straight ahead or diagonal, about evenly. Further out
  // roughly one case in five is purely sideways. The sideways part points to the middle, and r is
  // never 0 here.
  if (w < 25 || r == 0) r += bx < PITCH_CENTRE_X ? DIR_RIGHT : DIR_LEFT;
  if (!Cpu_FindPassReceiver(v.t, r)) return false;
  const int chance = Sim_Random(100);
  if (Sim_DirectionY(r) == 0 || chance < 30) {
    // Cpu_FindPassReceiver has just set a long-ball target and timer. A plain pass must cancel
    // both, while the kick below keeps them.
    simWorld.phase.passReceiverTeam = -1;
    simWorld.play.passTimer = 0;
    SetDirection(v.tc, r);
    Pass(v);
    return true;
  }
  Kick(v, r);
  SetPlanned(v.tc, v.att);
  return true;
}

// Dodging the nearest opponent while dribbling.
void Evade(const CpuView& v) {
  TeamController* tc = v.tc;
  const int u = Sim_Random(tc->evasionBase - 5 * tc->strength - 4 * v.cp->skill);
  const int w1 = Sim_Random(v.od);
  const int32_t bx = v.ball->x;
  // More than half the hold threshold must have passed since the counter was last cleared, and a
  // dodge clears it, so he can't swerve at every step. Close to either touchline he doesn't dodge
  // at all.
  if (!(tc->holdThreshold / 2 < tc->holdCounter && (v.od < 5184 || u < 20) && bx > 0x4E000 && bx < 0x1C2000 &&
        w1 < 5184))
    return;
  const int y = Sim_DirectionY(tc->plannedDirection);
  // Multiplying by the side makes dy positive when the opponent is ahead, whichever way the team
  // attacks.
  const int32_t dy = v.side * (v.op->y - v.cp->y);
  int r;
  if (dy <= -0x3000)
    r = y;  // the opponent is behind him
  else if (v.cp->x < v.op->x)
    r = v.cp->x + 0x3000 < v.op->x ? y + DIR_LEFT : DIR_LEFT;
  else
    r = v.op->x < v.cp->x - 0x3000 ? y + DIR_RIGHT : DIR_RIGHT;
  if (r != tc->plannedDirection) {
    SetPlanned(tc, r);
    tc->holdCounter = 0;
  }
  const int w = Sim_Random(v.od);
  // This only presses B. TryDribble goes on afterwards and sets the direction the pass will take.
  if (w < 576 && simWorld.play.passTimer < -60 && dy > -0x3000) Pass(v);
}

// Running with the ball; true when it acted.
bool TryDribble(const CpuView& v) {
  const SimMeasures& m = simWorld.measure;
  TeamController* tc = v.tc;
  const PitchObject* ball = v.ball;
  if (!(v.d < 225 && v.speed2 < 35 && ball->z < 25600)) return false;
  // Within 480 units of his own goal the plan keeps its sideways part but must point forward.
  if (m.goalDistance[v.t] < 230400) SetPlanned(tc, v.att + Sim_DirectionX(tc->plannedDirection));
  // Looks ten or more steps ahead along the ball's present velocity, in 64 bits so that the
  // product can't overflow.
  const int k = Sim_Random(7) + 10;
  const int64_t qx = ball->x + static_cast<int64_t>(k) * ball->vx;
  const int64_t qy = ball->y + static_cast<int64_t>(k) * ball->vy;
  if (qx < PITCH_LEFT || qx > PITCH_RIGHT || qy < 0x42000 || qy > 0x2CE000) {
    // The ball is running out: play it back across.
    const int c = qx <= PITCH_CENTRE_X ? DIR_RIGHT : DIR_LEFT;
    SetDirection(tc, c);
    SetPlanned(tc, c);
    const int u = Sim_Random(100);
    // A kick across is left for balls running out deep at the attacked end but not within 360
    // units of the goal, and then for half the draws. Everywhere else it is a pass.
    if (u < 50 || v.side * (qy - PITCH_HALFWAY) < 0x146000 || m.goalDistance[v.o] < 129600)
      Pass(v);
    else
      Kick(v, c);
    return true;
  }
  Evade(v);
  if (static_cast<int64_t>(v.side) * (ball->y - v.cp->y) + 0x3000 < 0) {
    // The ball is more than 12 units behind him.
    if (v.d < 100) {
      // Within 10 units he simply turns forward and presses nothing; further off he passes,
      // turning inwards first if the ball is near a touchline.
      SetDirection(tc, v.att);
    } else {
      if (ball->x > 0x174000)
        SetDirection(tc, DIR_LEFT);
      else if (ball->x < 0x9C000)
        SetDirection(tc, DIR_RIGHT);
      Pass(v);
    }
    return true;
  }
  // Held long enough and with the ball within 9 units, a sideways or backward plan is turned
  // forward: DIR_LEFT becomes DIR_LEFT + v.att.
  if (tc->holdThreshold < tc->holdCounter && v.d < 81 && Sim_DirectionY(tc->plannedDirection) != v.att)
    SetPlanned(tc, Sim_DirectionX(tc->plannedDirection) + v.att);
  SetDirection(tc, tc->plannedDirection);
  return true;
}

// Near the ball: go and take it.
bool TryTakeBall(const CpuView& v) {
  TeamController* tc = v.tc;
  // A team without the ball goes for it only if its player is nearer than the opponent, or the
  // opponents' controller is holding or gives no direction. Otherwise Chase takes over.
  const bool mayChallenge = simWorld.phase.possession == v.t || v.d < v.od || v.otc->holding || v.otc->direction == 0;
  if (!(mayChallenge && v.d < 3136 && v.e < 9216 && v.ball->z < 51200)) return false;
  const SimPoint q = simWorld.measure.predicted;
  if ((tc->holdThreshold < tc->holdCounter && q.x < 0x3C000) || q.x > 0x1D4000 || q.y < 0x48000 || q.y > 0x2C8000) {
    // Up to 1280 units from halfway the plan becomes straight ahead; nearer a goal line it turns
    // across towards the middle.
    SetPlanned(tc, Sim_Abs(q.y - PITCH_HALFWAY) <= 0x140000 ? v.att : q.x <= PITCH_CENTRE_X ? DIR_RIGHT : DIR_LEFT);
    tc->holdCounter = 0;
  }
  // If the ball lies on the side opposite to the plan, the plan is turned to the ball, or a
  // dribbling player would run on away from it.
  if (tc->holdThreshold < tc->holdCounter &&
      Steer_InHalfPlane(v.cp->x, v.cp->y, v.ball->x, v.ball->y, Sim_ReverseDirection(tc->plannedDirection)))
    SetPlanned(tc, Steer_Direction(v.cp->x, v.cp->y, v.ball->x, v.ball->y));
  SetDirection(tc, tc->dribble ? tc->plannedDirection : Steer_DirectionBySlope(v.cp->x, v.cp->y, v.ball->x, v.ball->y));
  return true;
}

// The steps until a lofted ball comes down to head height.
int32_t StepsToComeDown(const PitchObject* ball) {
  // Callers must have the ball above 25600, which keeps the value under the root positive. From
  // 51200 with vz 0 the root is about 2023, giving 2023 * 0.65 / 90, so 14 steps.
  const int64_t inner = static_cast<int64_t>(ball->vz) * ball->vz + static_cast<int64_t>(ball->z - 25600) * 160;
  return static_cast<int32_t>((Sim_SqrtWide(inner) + ball->vz) * 0.65 / 90);
}

// Cutting the attacker off: towards the point between him and the own goal.
SimPoint CutOff(const CpuView& v, SimPoint target) {
  const int32_t ownGoalY = GOAL_CENTRES[v.t].y;
  if (v.d >= 0x2400)
    return {target.x + (PITCH_CENTRE_X - target.x) / 18, target.y + (ownGoalY - target.y) / 18};
  // Here s is below 96, so the point is moved less than a sixteenth of the way to the own goal,
  // and the closer the player, the smaller the shift: at 48 units it is one thirty-second.
  const int64_t s = Sim_Sqrt(static_cast<uint32_t>(v.d));
  const SimPoint a = {Narrow(target.x + (static_cast<int64_t>(PITCH_CENTRE_X) - target.x) * s / 1536),
                      Narrow(target.y + s * (static_cast<int64_t>(ownGoalY) - target.y) / 1536)};
  const int64_t ax = (static_cast<int64_t>(v.ball->x) - a.x) / 1024;
  const int64_t ay = (static_cast<int64_t>(v.ball->y) - a.y) / 1024;
  // If the point is no further from the ball than the player is, he runs straight to it. Otherwise
  // it is mixed with the target: tackling 80, strength 30 and a blend of 220 weigh the target 60
  // and the point 160.
  if (v.d >= ax * ax + ay * ay) return a;
  const int64_t w = v.cp->tackling - 50 + v.tc->strength;
  const int64_t blend = v.tc->interceptBlend;
  return {Narrow((w * target.x + (blend - w) * a.x) / 220), Narrow((w * target.y + (blend - w) * a.y) / 220)};
}

void Chase(const CpuView& v) {
  const SimMeasures& m = simWorld.measure;
  TeamController* tc = v.tc;
  const PitchObject* ball = v.ball;
  SetPlanned(tc, v.att);
  int32_t k = 0;
  if (ball->z < 40960) {
    const int32_t de = v.d < 0x9000 ? v.e : static_cast<int32_t>((static_cast<int64_t>(v.d) + v.e) / 2);
    k = Sim_Sqrt(static_cast<uint32_t>(de)) * v.cp->speed / 3200;
  }
  if (ball->z > 25600) {
    const int32_t k2 = StepsToComeDown(ball);
    // A high ball can't be met before it comes down, so the longer of the two times counts.
    if (k2 > k) k = k2;
  }
  // The root evens out the lead: with the factor 40, 10 steps become 20 and 40 stay 40. Near the
  // attacked goal the factor 20 shortens it.
  k = Sim_SqrtWide(static_cast<int64_t>(m.goalDistance[v.o] < 57600 ? 20 : 40) * k);
  const SimPoint intercept = {Narrow(ball->x + static_cast<int64_t>(k) * ball->vx),
                              Narrow(ball->y + static_cast<int64_t>(k) * ball->vy)};
  const bool theyHaveIt = simWorld.phase.possession == v.o;
  if (theyHaveIt && v.speed2 > 10 && ball->z < 25600 && simWorld.platformFrameCounter % 32 == 0 &&
      static_cast<int64_t>(v.od) < static_cast<int64_t>(v.d) + 0x900 && v.e < 0x2400 &&
      Cpu_KickToward(v.t, intercept.x, intercept.y))
    return;
  // Written reactionLag places ahead and read at the current index, so he runs to where he aimed
  // that many steps ago. This replaces the predicted point ControlOpenPlay put in the same place,
  // which serves for steps without a chase. The mask needs CONTROLLER_RING to be a power of two.
  tc->ring[(tc->ringIndex + tc->reactionLag) & (CONTROLLER_RING - 1)] = intercept;
  SimPoint target = tc->ring[tc->ringIndex & (CONTROLLER_RING - 1)];
  if (ball->z < 25600 && theyHaveIt && v.otc->direction != 0 && v.od < 1600 && !v.otc->holding &&
      static_cast<int64_t>(v.od) * 160 < static_cast<int64_t>(v.d) * 100)
    target = CutOff(v, target);
  const SimPoint unit = Sim_UnitVector(tc->plannedDirection);
  // Aims short of the target on the side away from the attacked goal, so that he arrives behind
  // the ball and moving forward.
  SetDirection(tc, Steer_Direction(v.cp->x, v.cp->y, target.x - 17 * unit.x, target.y - 17 * unit.y));
}

void ControlOpenPlay(const CpuView& v) {
  TeamController* tc = v.tc;
  // While aftertouch steers, the hold counter and the ring stand still.
  if (Cpu_Aftertouch(v.t)) return;
  tc->holdCounter += 1;
  tc->ringIndex = static_cast<uint8_t>((tc->ringIndex + 1) & (CONTROLLER_RING - 1));
  tc->ring[(tc->ringIndex + tc->reactionLag) & (CONTROLLER_RING - 1)] = simWorld.measure.predicted;
  if (tc->plannedDirection == 0) SetPlanned(tc, v.att);
  // A pressure of 80 demands a squared distance under 80 percent of the opponent's.
  const bool attacking = simWorld.phase.possession == v.t &&
                         static_cast<int64_t>(v.d) * 100 < static_cast<int64_t>(v.od) * tc->pressure;
  if (attacking && (TryShot(v) || TryLongBall(v) || TryDribble(v))) return;
  if (TryTakeBall(v)) return;
  Chase(v);
}

}  // namespace

void Cpu_ControlTeam(int team) {
  const CpuView v = MakeView(team);
  TeamController* tc = v.tc;
  // Presses last one step. aHeld is left alone: Cpu_Aftertouch lets it go when the timer has run
  // down or a draw says so.
  tc->aPressed = 0;
  tc->bPressed = 0;
  tc->bHeld = 0;
  if (simWorld.phase.phase != PHASE_OPEN_PLAY) {
    if (simWorld.phase.possession == v.t) ControlRestart(v);
    return;
  }
  ControlOpenPlay(v);
}

bool Cpu_Aftertouch(int team) {
  const int t = team & 1;
  const int o = 1 - t;
  TeamController* tc = &simWorld.controllers[t];
  const PitchObject* ball = Sim_BallObject();
  const int32_t goalDistance = simWorld.measure.goalDistance[o];
  const int32_t a = tc->aftertouchTimer;
  if (a < 66) {
    tc->aHeld = 0;
    return false;
  }
  const int u = Sim_Random(goalDistance);
  // Releases the button early with a chance of 14200 in goalDistance, which is a certainty close
  // to the goal.
  if (a < 115 && u < 14200) tc->aHeld = 0;
  if (goalDistance >= 921600) return false;

  int direction = tc->plannedDirection;
  if (Sim_Abs(ball->vx) < 2ll * Sim_Abs(ball->vy) || goalDistance < 36864) {
    // The ball heads for the goal: bend it towards a lane just inside either post.
    const int64_t k = ball->vy == 0 ? 100 : std::llabs((0x158000 - Sim_Abs(ball->y - PITCH_HALFWAY)) / ball->vy);
    const int64_t c = ball->x + ball->vx * k;
    // The lanes are 992871 to 1002701 and 1159987 to 1169817. A ball due at 1050000 is bent left
    // to the first, and one due at 1100000 right to the second; inside a lane no direction is
    // given.
    if (c < 992871 || (c > 1081344 && c < 1159987))
      direction = DIR_RIGHT;
    else if ((c >= 992871 && c < 1002702) || c == 1081344 || (c >= 1159987 && c < 1169818))
      direction = DIR_NONE;
    else
      direction = DIR_LEFT;
  } else if (goalDistance > 82944) {
    const SimPoint p = simWorld.measure.predicted;
    if (t == 0)
      direction = p.y > PITCH_HALFWAY && ball->vy > 0 ? DIR_UP : DIR_NONE;
    else
      direction = p.y < PITCH_HALFWAY && ball->vy < 0 ? DIR_DOWN : DIR_NONE;
  }
  SetDirection(tc, direction);
  // This can leave the plan at DIR_NONE; ControlOpenPlay puts the attacking direction back once
  // aftertouch ends.
  SetPlanned(tc, direction);
  return true;
}

bool Cpu_KickToward(int team, int32_t x, int32_t y) {
  const CpuView v = MakeView(team);
  const int64_t dx = static_cast<int64_t>(x) - v.cp->x;
  const int64_t dy = static_cast<int64_t>(y) - v.cp->y;
  int c;
  if (dy == 0) {
    c = dx < 1 ? DIR_LEFT : DIR_RIGHT;
  } else if (dx == 0) {
    c = dy < 1 ? DIR_UP : DIR_DOWN;
  } else {
    // The whole quotient picks the direction: 0 is vertical, 1 diagonal, 5 or more horizontal.
    // With dx 3000 and dy 1000 it is 3, which fits none of the eight directions well enough, and
    // no kick is made. Zero dx or dy is handled above, before the division.
    const int64_t q = std::llabs(dx / dy);
    if (q == 1)
      c = dx < 1 ? (dy < 1 ? DIR_LEFT_UP : DIR_LEFT_DOWN) : (dy < 1 ? DIR_RIGHT_UP : DIR_RIGHT_DOWN);
    else if (q >= 5)
      c = dx < 1 ? DIR_LEFT : DIR_RIGHT;
    else if (q == 0)
      c = dy < 1 ? DIR_UP : DIR_DOWN;
    else
      c = DIR_NONE;
  }
  if (c == DIR_NONE) return false;
  const SimMeasures& m = simWorld.measure;
  const int32_t x2 = Match_CrossDistance(v.t, m.controlled[v.t], m.controlled[v.o]);
  const int u = Sim_Random(4);
  const PitchObject* opponent = Sim_Player(v.o, m.controlled[v.o]);
  // A blocked way still doesn't stop him when he is nearer the ball than x2, or in one draw out of
  // four.
  if (v.d < x2 || u == 0 || !Steer_InSectorNarrow(v.cp->x, v.cp->y, opponent->x, opponent->y, c)) {
    v.cp->run = 1;
    v.tc->aPressed = v.tc->aHeld = 1;
    SetDirection(v.tc, c);
    return true;
  }
  return false;
}

bool Cpu_FindPassReceiver(int team, int direction) {
  const int t = team & 1;
  const PitchObject* ball = Sim_BallObject();
  for (int n = 1; n < SIM_PLAYERS; n++) {
    const int32_t dn = simWorld.measure.D[t][n];
    const PitchObject* mate = Sim_Player(t, n);
    // Takes the first team-mate in number order, not the nearest, who is between 576 and 960 units
    // off and in the sector. Player 0 is left out, and on failure nothing is changed.
    if (dn <= 331776 || dn >= 921600 || !Steer_InSectorWide(ball->x, ball->y, mate->x, mate->y, direction)) continue;
    SimPhaseState& phase = simWorld.phase;
    const SimPoint unit = Sim_UnitVector(direction);
    phase.passReceiverNumber = n;
    phase.passLastDistance = dn << 5;
    // The target is a fixed reach from the ball along the direction, not the team-mate's own
    // position.
    phase.passTarget = {ball->x + unit.x * 624, ball->y + unit.y * 912};
    phase.passReceiverTeam = t;
    simWorld.play.passTimer = 70;
    return true;
  }
  return false;
}
