/*
 * Advances the ball and the other pitch objects by one step in integer fixed point, with 1024 to a
 * whole unit. Ball_Update limits the ball's speed, bends it with aftertouch, moves it, applies
 * wind and walls, then tests either the pitch lines or the goal frame before height, friction and
 * history. Crossing a goal line leads through Ball_MeetGoalMouth to a goal, a rebound or a new
 * phase. Match_MoveObjects moves the bodies, whose animation row decides both their frames and
 * their push. All of it works on the shared simWorld, and the speeds recorded at the end of one
 * ball step feed the wall bounce of the next.
 */
#include "SimBall.h"

#include "SimHooks.h"
#include "SimPhase.h"
#include "SimWorld.h"

namespace {

constexpr int32_t SPEED_CAP2 = 250;   // (vx / 1024)^2 + (vy / 1024)^2
constexpr int32_t VERTICAL_CAP = 4500;
constexpr int32_t GRAVITY = 80;
constexpr int32_t BODY_GRAVITY = 97;

int64_t Squared(int32_t x, int32_t y) { return static_cast<int64_t>(x) * x + static_cast<int64_t>(y) * y; }

// Only vx and vy are written back, so the vertical speed survives the scaling.
void ScaleBall(PitchObject* ball, int32_t length) {
  int32_t out[3];
  Sim_ScaleToLength(out, ball->vx, ball->vy, ball->vz, length);
  ball->vx = out[0];
  ball->vy = out[1];
}

// The kicker's swerve and lift while his team's aftertouch timer runs.
void ApplyAftertouch(PitchObject* ball) {
  TeamController* controller = nullptr;
  // When both timers run, controller 0 wins and the other timer waits.
  if (simWorld.controllers[0].aftertouchTimer > 0)
    controller = &simWorld.controllers[0];
  else if (simWorld.controllers[1].aftertouchTimer > 0)
    controller = &simWorld.controllers[1];
  if (controller == nullptr) return;
  const int32_t timer = controller->aftertouchTimer;
  if (controller->direction != DIR_NONE) {
    const int64_t before = Squared(ball->vx, ball->vy);
    // The added 1 keeps the root's argument above zero for a ball without horizontal speed.
    const int32_t length = Sim_SqrtWide(before + 1);
    const SimPoint run = Sim_RunVector(controller->direction);
    ball->vx += run.x * timer / 1500;
    ball->vy += run.y * timer / 1500;
    if (Squared(ball->vx, ball->vy) >= before) {
      ScaleBall(ball, length);  // it turns without speeding up
    } else {
      // Steering against the flight may slow the ball, but averaging with the rescaled velocity
      // gives back part of the loss.
      int32_t scaled[3];
      Sim_ScaleToLength(scaled, ball->vx, ball->vy, ball->vz, length);
      ball->vx = (ball->vx + scaled[0]) / 2;
      ball->vy = (ball->vy + scaled[1]) / 2;
    }
  }
  if (controller->aHeld) {
    // Lift grows with the square of the timer, so it is strongest just after the kick: timer 60
    // adds 3600 / 61 = 59, timer 30 only 14.
    ball->vz += static_cast<int32_t>(static_cast<int64_t>(timer) * timer / 61);
    ball->vx = ball->vx * 1994 / 2000;
    ball->vy = ball->vy * 1994 / 2000;
  }
  controller->aftertouchTimer = timer - 3;
}

// The wall chooses the sign and the recorded speed gives the size, so a ball that stays beyond a
// wall for several steps is still sent inwards. The position is not clamped. In a corner both
// tests apply: a recorded absVX of 8000 gives 2000 at the side wall, then 500 at the end wall.
void BounceOffWalls(PitchObject* ball) {
  const SimBallState& state = simWorld.ball;
  if (ball->x < BALL_WALL_LEFT) {
    ball->vx = state.absVX >> 2;
    ball->vy = ball->vy / 4;
  } else if (ball->x > BALL_WALL_RIGHT) {
    ball->vx = -(state.absVX >> 2);
    ball->vy = ball->vy / 4;
  }
  if (ball->y < BALL_WALL_NEAR) {
    ball->vx = ball->vx / 4;
    ball->vy = state.absVY >> 2;
  } else if (ball->y > BALL_WALL_FAR) {
    ball->vx = ball->vx / 4;
    ball->vy = -(state.absVY >> 2);
  }
}

// slot is the scoring team. Possession must be compared before it is overwritten below, since it
// tells an own goal from a normal one. An own goal still raises the score but credits no person,
// and the range check keeps an unset scorer out of the persons array.
void CreditGoal(int slot) {
  SimPhaseState& phase = simWorld.phase;
  int scorer = phase.lastToucher;
  bool ownGoal = false;
  if (phase.possession != slot) {
    // Past the keeper after his save: the attacker he saved from is credited.
    if (phase.lastToucher == 0)
      scorer = simWorld.play.rememberedAttacker;
    else
      ownGoal = true;
  }
  phase.possession = slot;
  simWorld.score[slot] += 1;
  if (!ownGoal && scorer >= 0 && scorer < SIM_PLAYERS) {
    PersonRecord& person = simWorld.teams[slot].persons[scorer];
    person.goalsMatch++;
    person.goalsTotal++;
  }
  SimPlatform_TeamChanged();
  Match_SetSubPhase(2);
}

// The ball has crossed a goal line: a goal, a ball off the frame back into play, or out.
// slot is the team that attacks that goal; line its y; dir +1 for the far line, -1 near.
void CrossedGoalLine(int slot, int32_t line, int dir) {
  // A goal or a rebound has been fully handled by the call, so only a wide ball goes on to a goal
  // kick or corner.
  if (Ball_MeetGoalMouth(slot, line) != GOAL_MOUTH_WIDE) return;
  const int defended = dir > 0 ? 1 : 0;
  if (simWorld.measure.goalDistance[defended] < 0x9000) SimPlatform_Rumble(Sim_Random(50) + 50);
  Match_SetPhase(simWorld.phase.possession == slot ? PHASE_GOAL_KICK : PHASE_CORNER);
}

// The whole ball must be past a line to be out. Goal lines are tested first, so a ball beyond both
// lines at a corner flag counts as over the goal line, not as a throw-in.
void TestLines(PitchObject* ball) {
  if (ball->y - BALL_RADIUS > PITCH_FAR_LINE) {
    CrossedGoalLine(0, PITCH_FAR_LINE, +1);
  } else if (ball->y + BALL_RADIUS >= PITCH_NEAR_LINE) {
    if (ball->x + BALL_RADIUS < PITCH_LEFT || ball->x - BALL_RADIUS > PITCH_RIGHT) Match_SetPhase(PHASE_THROW_IN);
  } else {
    CrossedGoalLine(1, PITCH_NEAR_LINE, -1);
  }
}

void MoveVertically(PitchObject* ball) {
  ball->z += ball->vz;
  if (ball->z < 0) {
    ball->z = 0;
    // With bounceFactor 512, landing at -1000 rebounds at 500 and plays at 500 / 80 = 6; gravity
    // then leaves 420. The threshold of 100 keeps the small rebounds of a ball lying on the grass
    // silent.
    ball->vz = -(simWorld.match.bounceFactor * ball->vz) / 1024;
    ball->vx = ball->vx * 1016 / 1024;
    ball->vy = ball->vy * 1016 / 1024;
    if (ball->vz > 100) Sim_PlaySound(SAMPLE_BOUNCE, ball->vz / 80);
  }
  ball->vz -= GRAVITY;
}

void ApplyFriction(PitchObject* ball) {
  if (ball->z < 2048) {
    const int rolling = simWorld.match.rollingFactor;
    ball->vx = static_cast<int32_t>(static_cast<int64_t>(rolling) * ball->vx / 1024);
    ball->vy = static_cast<int32_t>(static_cast<int64_t>(rolling) * ball->vy / 1024);
  } else {
    ball->vx = static_cast<int32_t>(static_cast<int64_t>(ball->vx) * 10165 / 10240);
    ball->vy = static_cast<int32_t>(static_cast<int64_t>(ball->vy) * 10165 / 10240);
  }
}

// The index moves before writing, so historyIndex points at the newest entry. The mask wraps
// correctly only while BALL_HISTORY is a power of two.
void RecordHistory(const PitchObject* ball) {
  SimBallState& state = simWorld.ball;
  state.historyIndex = (state.historyIndex + 1) & (BALL_HISTORY - 1);
  state.historyPosition[state.historyIndex] = {ball->x, ball->y};
  state.historyVelocity[state.historyIndex][0] = ball->vx;
  state.historyVelocity[state.historyIndex][1] = ball->vy;
  state.historyVelocity[state.historyIndex][2] = ball->vz;
  state.absVX = Sim_Abs(ball->vx);
  state.absVY = Sim_Abs(ball->vy);
  state.absVZ = Sim_Abs(ball->vz);
}

// The run's push (a, b) / divisor. Nearly every running body is in a normal state, whose
// divisor is NORMAL_SPEED_DIVISOR: written as a constant, its division is a multiply.
constexpr int32_t NORMAL_SPEED_DIVISOR = 100;
SimPoint PushOf(int32_t a, int32_t b, int32_t divisor) {
  if (divisor == NORMAL_SPEED_DIVISOR) return {a / NORMAL_SPEED_DIVISOR, b / NORMAL_SPEED_DIVISOR};
  return Sim_DivideTwo(a, b, divisor);
}

// Frame of a body: holds, runs and the animation's end modes.
void AdvanceFrame(PitchObject* body, const StateAnimRow* row) {
  // A negative frame is a hold counting up to zero. With endMode 12 and runStop 5 it starts at
  // -12, the run is cut once it reaches -5, and at 0 the body returns to STATE_NORMAL.
  const bool holding = body->frame < 0;
  if (holding) {
    body->frame += 1;
    if (body->frame == 0) {
      body->state = STATE_NORMAL;
      body->frame = Sim_AnimRow(body->animSet, STATE_NORMAL)->first;
    } else if (body->frame >= -row->runStop) {
      body->run = 0;
    }
  }
  if (body->run) {
    const SimPoint run = Sim_RunVector(body->direction);
    const SimPoint push = PushOf(body->speed * run.x, body->speed * run.y, row->speedDivisor);
    // A quarter of the gap to the push is closed each step: from rest with a push of 400, vx goes
    // 100, 175, 231.
    body->vx = (3 * body->vx + push.x) >> 2;
    body->vy = (3 * body->vy + push.y) >> 2;
  } else {
    body->vx = body->vx * 4 / 5;
    body->vy = body->vy * 4 / 5;
    if (!holding) body->frame = row->rest;
  }
  if (holding) return;
  body->frame += body->frameStep;
  if (body->frame >= row->first && body->frame <= row->last) return;
  // A negative endMode plays back and forth, zero loops, and a positive one holds for that many
  // steps. For frames 10 to 14, reaching 15 flips the step and returns to 14.
  if (row->endMode < 0) {
    body->frameStep = -body->frameStep;
    body->frame += body->frameStep;
  } else if (row->endMode == 0) {
    body->frame = row->first;
  } else {
    body->frame = -row->endMode;
  }
}

void MoveBody(PitchObject* body) {
  const StateAnimRow* row = Sim_AnimRow(body->animSet, body->state);
  // A zero vz means standing on the ground, so z is reset in the other branch.
  if (body->vz != 0) {
    body->vx = body->vx * 105 / 100;
    body->vy = body->vy * 105 / 100;
    // Stepping back on odd steps offsets the step AdvanceFrame adds, so the animation runs at
    // roughly half speed in the air.
    if (simWorld.phase.stepCounter & 1) {
      body->frame -= body->frameStep;
      if (body->frame < row->first) body->frame = row->first;
      if (body->frame > row->last) body->frame = row->last;
    }
    body->z += body->vz;
    body->vz -= BODY_GRAVITY;
    if (body->z < 0) {
      body->z = 0;
      body->vz = 0;
      body->vx /= 8;
      body->vy /= 8;
    }
  } else {
    body->z = 0;
  }
  AdvanceFrame(body, row);
  body->x += body->vx;
  body->y += body->vy;
}

}  // namespace

// The goal test must come first, because the wider frame box also contains the goal opening. Only
// a frame hit changes the ball's motion here; line is used just for that case.
int Ball_MeetGoalMouth(int slot, int32_t line) {
  PitchObject* ball = Sim_BallObject();
  if (ball->z < GOAL_CROSSBAR + 1024 && ball->x - BALL_RADIUS >= GOAL_LEFT_POST - 2048 &&
      ball->x + BALL_RADIUS <= GOAL_RIGHT_POST + 2048) {
    CreditGoal(slot);
    return GOAL_MOUTH_GOAL;
  }
  if (ball->z < GOAL_CROSSBAR + 7168 && ball->x - BALL_RADIUS >= GOAL_LEFT_POST - 8192 &&
      ball->x + BALL_RADIUS <= GOAL_RIGHT_POST + 8192) {
    SimPlatform_Rumble(Sim_Random(40) + 60);
    Sim_PlaySound(SAMPLE_POST, 28);
    // Back on the line, the ball is no longer a full radius beyond it, so the next line test does
    // not count it as out.
    ball->y = line;
    ball->vy = -ball->vy / 2;
    ball->vx = Sim_Random(4096) + ball->vx / 2 - 2048;
    ball->vz = (Sim_Random(50) + 25) * ball->vz / 100;
    return GOAL_MOUTH_FRAME;
  }
  return GOAL_MOUTH_WIDE;
}

void Ball_Update(void) {
  PitchObject* ball = Sim_BallObject();
  SimMeasures& measure = simWorld.measure;

  // Both parts are cut to whole units first: 15 and 5 give 250 and pass, while 16 and 0 give 256
  // and are scaled down.
  if ((ball->vx / 1024) * (ball->vx / 1024) + (ball->vy / 1024) * (ball->vy / 1024) > SPEED_CAP2) {
    ScaleBall(ball, Sim_Sqrt(SPEED_CAP2) * 1024);
    measure.ballSpeed2 = (ball->vx / 1024) * (ball->vx / 1024) + (ball->vy / 1024) * (ball->vy / 1024);
  }
  if (ball->vz > VERTICAL_CAP) ball->vz = VERTICAL_CAP;

  ApplyAftertouch(ball);

  // The wind grows with height up to WIND_HEIGHT_LIMIT.
  const int32_t h = ball->z < WIND_HEIGHT_LIMIT ? ball->z : WIND_HEIGHT_LIMIT;
  // The move uses the velocity from before the wind, which therefore shows in the position one
  // step later. At ground level h is 0 and the wind has no effect.
  ball->x += ball->vx;
  ball->y += ball->vy;
  ball->vx += simWorld.match.windX * h / 35555;
  ball->vy += simWorld.match.windY * h / 35555;

  BounceOffWalls(ball);

  // Lines count only in sub-phase 1 of open play. CreditGoal asks for sub-phase 2, which keeps the
  // same goal from being counted again.
  if (simWorld.phase.phase == PHASE_OPEN_PLAY && simWorld.phase.subPhase == 1)
    TestLines(ball);
  else
    Ball_CollideGoalFrame();

  MoveVertically(ball);
  ApplyFriction(ball);
  // Recorded after friction, so the next step's wall bounce starts from the final speeds of this
  // one.
  RecordHistory(ball);
  SimPlatform_ReplayFrame();
}

void Ball_CollideGoalFrame(void) {
  PitchObject* ball = Sim_BallObject();
  const SimPhaseState& phase = simWorld.phase;
  // ax and ay are the distances of the ball's inner edge from the pitch centre.
  const int32_t ax = Sim_Abs(ball->x - PITCH_CENTRE_X) - BALL_RADIUS;
  const int32_t ay = Sim_Abs(ball->y - PITCH_HALFWAY) - BALL_RADIUS;
  const bool celebrating = (phase.phase == PHASE_OPEN_PLAY && phase.subPhase == 2) ||
                           (phase.phase == PHASE_SHOOT_OUT && phase.kickResult != 0);
  if (celebrating) {
    // The ball stays in the net it went into.
    if (ay <= 0x158000) return;
    if (ball->x - BALL_RADIUS < GOAL_LEFT_POST) {
      ball->x = GOAL_LEFT_POST + BALL_RADIUS;
      // Taking the absolute value first forces the direction inwards, even if the ball was already
      // coming back from the net.
      ball->vx = Sim_Abs(ball->vx) / 6;
      ball->vz = (ball->vz - 200) / 3;
    }
    if (ball->x + BALL_RADIUS > GOAL_RIGHT_POST) {
      ball->x = GOAL_RIGHT_POST - BALL_RADIUS;
      ball->vx = -Sim_Abs(ball->vx) / 6;
      ball->vz = ball->vz / 3;
    }
    if (ball->y - BALL_RADIUS < NET_NEAR_BACK) {
      ball->y = NET_NEAR_BALL_LIMIT;
      ball->vy = Sim_Abs(ball->vy) / 7;
      ball->vz = ball->vz / 3;
    }
    if (ball->y + BALL_RADIUS > NET_FAR_BACK) {
      ball->y = NET_FAR_BALL_LIMIT;
      ball->vy = -Sim_Abs(ball->vy) / 7;
      ball->vz = ball->vz / 3;
    }
    if (ball->z >= GOAL_CROSSBAR) ball->vz = -Sim_Abs(ball->vz) / 2;  // the roof of the net
    return;
  }
  const bool outside = ax > 0xD8000 || ay > 0x158000;
  if (outside && ball->z < GOAL_CROSSBAR && ball->x - BALL_RADIUS > GOAL_LEFT_POST &&
      ball->x + BALL_RADIUS < GOAL_RIGHT_POST && ay < 0x162000) {
    // Sends the ball sideways away from the middle. The push below uses the vx already halved
    // here: vx 400 and vy 800 give 200, then 800 / 2 + 200 / 4 = 450, directed away from the
    // halfway line.
    ball->vx = ball->x < PITCH_CENTRE_X ? -Sim_Abs(ball->vx) / 2 : Sim_Abs(ball->vx) / 2;
    if (ax < 0x15000) {
      const int32_t push = Sim_Abs(ball->vy) / 2 + Sim_Abs(ball->vx) / 4;
      ball->vy = ball->y < PITCH_HALFWAY ? -push : push;
    }
  }
}

// Busy bodies are left untouched: neither their position nor their animation advances.
void Match_MoveObjects(void) {
  for (int i = 0; i < simWorld.objectCount; i++) {
    if (i == SIM_OBJECT_BALL) continue;  // the ball has its own step
    PitchObject* body = &simWorld.objects[i];
    if (!body->busy) MoveBody(body);
  }
}
