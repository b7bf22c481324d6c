/*
 * Runs the match's phases, from line-up and kick-off through open play, set pieces and injuries to
 * the shoot-out. Match_UpdatePhase calls one handler per simulation step, and the handler reads
 * its sub-phase and step counter from the shared phase state, steers players, moves the ball and
 * decides when to hand over to another phase. Most set pieces share a pattern: sub-phase 0 brings
 * the taker to his place, sub-phase 1 holds the ball while he aims, and sub-phase 2 releases it.
 * The restart spot, word and direction and the last toucher carry data between steps, and the word
 * changes meaning with the phase. Handlers must set the phase before the sub-phase, because a
 * change of phase clears both the sub-phase and the counter.
 */
#include "SimPhase.h"

#include <cstring>

#include "SimBall.h"
#include "SimDiscipline.h"
#include "SimHooks.h"
#include "SimKeeper.h"
#include "SimPlayer.h"
#include "SimShots.h"
#include "SimStep.h"
#include "SimWorld.h"

namespace {

constexpr int32_t KICK_REACH = 196;          // d2 at which a taker kicks
constexpr int32_t KICK_OFF_REACH = 324;
constexpr int32_t KEEPER_REACH = 256;
constexpr int32_t THROW_REACH = 72;
constexpr int32_t STEER_STOP_REACH = 8 * 8 + 8 * 8 + 1;  // d2 at which steering may stop short
constexpr int32_t PASS_REACHED = 225;
constexpr int32_t HELD_HEIGHT = 51200;       // the ball over a thrower's head, in a keeper's hands
constexpr int32_t CARRIED_HEIGHT = 25600;
constexpr int32_t WALL_DISTANCE = 0xB6400;   // goal distance below which a free kick gets a wall
constexpr int32_t SET_PIECE_OFFSET = 0x6000;
constexpr int32_t FREE_KICK_KICKED = 990;    // the free kick's step counter once the ball is kicked
constexpr int32_t SET_PIECE_PASS = 1000;     // beyond it, the taker chose to pass
constexpr int32_t SHOOT_OUT_KICKED = 5000;
constexpr int32_t SHOOT_OUT_SETTLING = 10000;
constexpr int COMMENTARIES_PER_MATCH = 8;

SimPhaseState& Phase() { return simWorld.phase; }
int Possession() { return simWorld.phase.possession & 1; }
// Squared distance of a player, as last measured, so it is compared with squared reaches such as
// 196, which is 14 units. A number outside the team reads the keeper's entry rather than running
// past the array.
int32_t Distance(int team, int number) {
  return simWorld.measure.D[team & 1][number < 0 || number >= SIM_PLAYERS ? 0 : number];
}
PitchObject* Controlled(int team) { return Sim_Player(team, simWorld.measure.controlled[team & 1]); }
TeamController* Controller(int team) { return &simWorld.controllers[team & 1]; }
bool IsComputer(int team) { return Controller(team)->type == CONTROL_COMPUTER; }

// Clamps a 64-bit intermediate to the 32-bit range of positions, so that an extreme sum saturates
// instead of wrapping to the other side of the pitch.
int32_t Narrow(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v); }

void PlaceBall(int32_t x, int32_t y) {
  PitchObject* ball = Sim_BallObject();
  ball->x = x;
  ball->y = y;
}

void StopBall() {
  PitchObject* ball = Sim_BallObject();
  ball->vx = ball->vy = ball->vz = 0;
}

// The ball at rest on the ground at a point.
void RestBall(int32_t x, int32_t y) {
  PlaceBall(x, y);
  StopBall();
  Sim_BallObject()->z = 0;
}

void Whistle(int sample) { Sim_PlaySound(sample, Sim_Random(8) + 16); }

// The first or the second whistle, drawn.
void EitherWhistle() {
  const int sample = Sim_Random(2);
  Whistle(sample);
}

void KickSound() { Sim_PlaySound(SAMPLE_FIRST_KICK, Sim_Random(8) + 24); }

// Steering stops a player up to 8 units from the ball on each axis, which may lie outside a
// thrower's reach; once he has come to rest there nothing would ever move him closer.
bool StoppedShortOfBall(int team, int number) {
  // Stopping 8 units off on both axes gives 64 + 64 = 128, beyond the throw reach of 72 but within
  // 129. The run flag and both speeds must be zero too, or a player still on his way would be
  // taken for one who had stopped.
  const PitchObject* player = Sim_Player(team, number);
  return Distance(team, number) <= STEER_STOP_REACH && !player->run && player->vx == 0 && player->vy == 0 &&
         player->state == STATE_NORMAL;
}

// Steering must have cleared the run flag, and the state must be normal, so a player who is
// standing still in some other animation does not yet count as arrived.
bool HasArrived(int team, int number) {
  const PitchObject* player = Sim_Player(team, number);
  return !player->run && player->state == STATE_NORMAL;
}

void FaceAndStand(PitchObject* player, int direction) {
  player->direction = static_cast<uint8_t>(direction);
  player->run = 0;
}

int BallZone() {
  const PitchObject* ball = Sim_BallObject();
  return Pitch_ZoneOf(ball->x, ball->y, nullptr);
}

// Valid only while the restart word holds the free kick's wall flag: zero means no wall, and the
// shape then follows the ball's zone. Injury can use it as well because it leaves that word
// untouched.
int SetPieceZone() { return Phase().restartWord != 0 ? TACTICS_FREE_KICK_WALL : BallZone(); }

int GoalKickSituation() { return Sim_BallObject()->x < PITCH_CENTRE_X ? TACTICS_GOAL_KICK_LEFT : TACTICS_GOAL_KICK_RIGHT; }

// The card goes to the side without possession, since possession already belongs to the team that
// was fouled. Booking happens when the taker arrives, while SendOff waits for the sub-phase in
// which the kick is taken.
void GiveCard() {
  const SimPhaseState& phase = Phase();
  if (phase.pendingCard != 0) Match_BookPlayer(1 - Possession(), phase.pendingCard);
}

void SendOff() {
  if (Phase().pendingCard != 0) Match_TakePlayerOff();
}

// The counters of open play, advanced once per step after the players (and, in a shoot-out,
// while the kick is in play): tackle, pass, dribble sound and the keepers' timers.
void AdvanceOpenPlayTimers() {
  SimPlayState& play = simWorld.play;
  play.tackleTimer -= 1;
  play.stepsSincePass += 1;
  play.dribbleSoundCounter += 1;
  play.passTimer -= 1;
  play.diveTimer -= 1;
  play.keeperKickSteps += 1;
  play.stepsSinceShot += 1;
}

// ---- Line-up, kick-off, half time and full time ----

void LineUp() {
  SimPhaseState& phase = Phase();
  if (phase.subPhase == 0) {
    PlaceBall(PITCH_LEFT, PITCH_HALFWAY);
    // Number 10 stands 32 units from the left line and each lower number 32 further in, up to 352
    // for the keeper. The two teams face each other 32 units either side of halfway.
    for (int t = 0; t < 2; t++)
      for (int n = 0; n < SIM_PLAYERS; n++)
        Player_SteerTo(t, n, PITCH_LEFT + (352 - 32 * n) * SIM_UNIT, PITCH_HALFWAY + (64 * t - 32) * SIM_UNIT);
    phase.possession = 1;
    if (phase.stepCounter > 150) Match_SetSubPhase(1);
    return;
  }
  PlaceBall(PITCH_CENTRE_X, PITCH_HALFWAY);
  SimTeam_UpdateShape(TACTICS_KICK_OFF);
  const int p = Possession();
  int pair[2];
  Match_PickKickOffPair(pair);
  // Team 1 waits 16 units beyond halfway and team 0 16 units before it, each in the half it
  // defends.
  const int32_t y = PITCH_HALFWAY + (32 * p - 16) * SIM_UNIT;
  Player_SteerTo(p, pair[1], 0x100000, y);
  Player_SteerTo(p, pair[0], 0x110000, y);
  if (phase.stepCounter > 150) {
    // The phase comes first because setting it resets the sub-phase to 0. Starting at sub-phase 1
    // leaves out one of the kick-off's two waits of 180 steps, as the players have already walked
    // to their places here.
    Match_SetPhase(PHASE_KICK_OFF);
    Match_SetSubPhase(1);
  }
}

void KickOff() {
  SimPhaseState& phase = Phase();
  const int p = Possession();
  if (phase.subPhase >= 2) Sim_PlaySound(SAMPLE_FIRST_WHISTLE, Sim_Random(4) + 20);
  else PlaceBall(PITCH_CENTRE_X, PITCH_HALFWAY);
  SimTeam_UpdateShape(TACTICS_KICK_OFF);
  int pair[2];
  Match_PickKickOffPair(pair);
  // The partner stands 2048 off the halfway line, towards lower y for team 1 and higher y for team
  // 0, and at a smaller x than the kicker. That is why the kick below has a negative x speed.
  Player_SteerTo(p, pair[1], 0xFF000, PITCH_HALFWAY - (2 * p - 1) * 2048);
  if (phase.subPhase < 2) {
    Player_SteerTo(p, pair[0], 0x10E000, PITCH_HALFWAY);
    if (phase.stepCounter > 180) Match_SetSubPhase(phase.subPhase + 1);
    return;
  }
  // From sub-phase 2 the kicker runs at the ball, which is kept still until the controlled
  // player's squared distance drops below 324, or 18 units.
  Player_SteerToBall(p, pair[0]);
  StopBall();
  if (Distance(p, simWorld.measure.controlled[p]) >= KICK_OFF_REACH) return;
  Sim_Player(p, 10)->run = 0;
  Match_SetPhase(PHASE_OPEN_PLAY);
  PitchObject* ball = Sim_BallObject();
  ball->vx = -4500;  // played sideways to the partner
  ball->vy = 0;
  ball->vz = 500;
  const PitchObject* partner = Sim_Player(p, pair[1]);
  phase.passTarget = {partner->x + 0x6000, partner->y};
  Controller(0)->plannedDirection = DIR_UP;
  Controller(1)->plannedDirection = DIR_DOWN;
  Controller(p)->holdCounter = -30;
}

// Sends everyone to one x beside the pitch, in two files on opposite sides of halfway. Number 10
// ends 192 units from halfway and the keeper 512, so that no two players share a target.
void WalkOff() {
  for (int t = 0; t < 2; t++)
    for (int n = 0; n < SIM_PLAYERS; n++)
      Player_SteerTo(t, n, 0x18000, PITCH_HALFWAY - (2 * t - 1) * ((15 - n) * 32 + 32) * SIM_UNIT);
}

void HalfOrFullTime() {
  SimPhaseState& phase = Phase();
  SimClock& clock = simWorld.clock;
  // A golden goal is decided by an uneven score. It blocks the kick-off of another half below, so
  // the walk-off runs on to the end of the match.
  const bool decided = simWorld.match.goldenGoal && simWorld.score[0] != simWorld.score[1];
  WalkOff();
  if (phase.subPhase == 0) {
    if (phase.stepCounter == 0 || phase.stepCounter == 25) Whistle(SAMPLE_FIRST_WHISTLE);
    if (phase.stepCounter == 50) Whistle(SAMPLE_FINAL_WHISTLE);
    if (phase.stepCounter == 100) {
      if (decided) SimPlatform_Commentary();
      Match_SetSubPhase(1);
      // The half is counted and the ends are swapped once, at step 100. The change of sub-phase
      // resets the counter, so the steps 250 and 300 below are counted from here and not from the
      // whistle.
      clock.half += 1;
      Match_SwapEnds();
      // Six bytes cover the five characters and the terminating zero.
      std::memcpy(clock.text, simWorld.match.extraTime ? "15:00" : "45:00", 6);
    }
    return;
  }
  if (phase.stepCounter == 250 && clock.half < 2 && !decided) {
    // With half at 1 this names slot 1 again, as LineUp did. Since the ends were swapped in
    // between, that slot now holds the other team.
    phase.possession = clock.half;  // the other team kicks off the new half
    Match_SetPhase(PHASE_KICK_OFF);
    clock.text[2] = ':';
    return;
  }
  if (phase.stepCounter == 300) clock.matchOver = 1;
}

// ---- Open play and the goal ----

// The receiver of a pass in flight runs to the target, which leans towards the ball when an
// opponent is relatively closer; the pass ends when he reaches the ball or falls behind it.
void FollowPass() {
  SimPhaseState& phase = Phase();
  SimPlayState& play = simWorld.play;
  const SimMeasures& m = simWorld.measure;
  const int rt = phase.passReceiverTeam;
  // A receiver team of -1 means that no pass is in flight, and each way of ending a pass below
  // stores that value.
  if (rt != 0 && rt != 1) return;
  const int rn = phase.passReceiverNumber >= 0 && phase.passReceiverNumber < SIM_PLAYERS ? phase.passReceiverNumber : 0;
  PitchObject* ball = Sim_BallObject();
  const PitchObject* receiver = Sim_Player(rt, rn);
  const int32_t d = m.D[rt][rn];
  // On squared distances the factor 100/64 means 1.25 times the distance. With the receiver 20
  // units away (400) an opponent within 25 units (below 625) makes the target move, but only once
  // the ball is slow. The 64-bit products cannot overflow.
  if (m.ballSpeed2 < 70 && static_cast<int64_t>(m.D[1 - rt][m.controlled[1 - rt]]) * 64 < static_cast<int64_t>(d) * 100) {
    // A look-ahead in steps: at squared distance 400 and speed 110 it is 20 * 110 / 1100 = 2. The
    // target then becomes the midpoint between the old target and where the ball will be after
    // that time.
    const int64_t t = static_cast<int64_t>(Sim_Sqrt(static_cast<uint32_t>(d))) * receiver->speed / 1100;
    phase.passTarget.x = Narrow((phase.passTarget.x + static_cast<int64_t>(ball->x) + ball->vx * t) / 2);
    phase.passTarget.y = Narrow((phase.passTarget.y + static_cast<int64_t>(ball->y) + ball->vy * t) / 2);
  }
  if (d <= PASS_REACHED) {
    phase.passReceiverTeam = -1;
    // Only a low ball is slowed, to three fifths of its speed. One passing overhead keeps its
    // pace, although the pass ends all the same.
    if (ball->z < CARRIED_HEIGHT) {
      ball->vx = ball->vx * 3 / 5;  // controlled
      ball->vy = ball->vy * 3 / 5;
    }
    play.passTimer = 0;
    return;
  }
  // The distance is compared with a running average, not with the last step's value. After 1000
  // and then 600 the average is 800, so he may drift back to 800 before the pass is given up. A
  // ball at 34133 or higher suspends the test.
  if (d > phase.passLastDistance && ball->z < 34133) {
    phase.passReceiverTeam = -1;  // given up
    play.passTimer = 0;
    return;
  }
  phase.passLastDistance = Narrow((static_cast<int64_t>(d) + phase.passLastDistance) >> 1);
  if (play.stepsSincePass > 8)
    Player_SteerTo(rt, rn, phase.passTarget.x, phase.passTarget.y);
  else
    Sim_Player(rt, rn)->direction = DIR_NONE;  // he waits
  if (play.passTimer == 0) phase.passReceiverTeam = -1;
}

// The scorer celebrates: the one who touched the ball last, or the attacker a keeper's save
// remembered when the keeper touched it last.
int Scorer() {
  // Number 0 is the keeper, so a last toucher of 0 switches to the remembered attacker. A number
  // outside the team falls back to 0, which keeps the later lookups in range.
  const SimPhaseState& phase = Phase();
  const int scorer = phase.lastToucher != 0 ? phase.lastToucher : simWorld.play.rememberedAttacker;
  return scorer >= 0 && scorer < SIM_PLAYERS ? scorer : 0;
}

void Celebrate() {
  SimPhaseState& phase = Phase();
  const int p = Possession();
  const int o = 1 - p;
  const PitchObject* ball = Sim_BallObject();
  // Set by hand to 2, the counter makes the whistle and the random spot happen once, whether the
  // first step is seen as 0 or 1. Drawing again would give the scorer a new target on each step.
  if (phase.stepCounter < 2) {
    Whistle(SAMPLE_SECOND_WHISTLE);
    const int32_t x = Sim_Random(0x1B0000) + PITCH_LEFT;
    // Halfway between the ball and a point up to 0x134000 from the halfway line. Team 1 celebrates
    // towards lower y and team 0 towards higher y, the end each attacks.
    const int64_t y = (static_cast<int64_t>(ball->y) + PITCH_HALFWAY - static_cast<int64_t>(Sim_Random(0x134000)) * (2 * p - 1)) / 2;
    phase.celebration = {x, Narrow(y)};
    phase.stepCounter = 2;
  }
  const int scorer = Scorer();
  for (int n = 0; n < SIM_PLAYERS; n++)
    if (n != scorer) Player_SteerToMate(p, n, scorer);
  Player_SteerTo(p, scorer, phase.celebration.x, phase.celebration.y);
  for (int n = 0; n < SIM_PLAYERS; n++) {
    const SimPoint place = Tactics_Place(o, o, n, TACTICS_KICK_OFF);
    Player_SteerTo(o, n, place.x, place.y);
  }
  Sim_SelectCamera(p, scorer);
  if (phase.stepCounter <= 400) return;
  if (phase.commentaryCount < COMMENTARIES_PER_MATCH) {
    SimPlatform_Commentary();
    phase.commentaryCount++;
  }
  // Read from the ball's end of the pitch, because possession still names the scorers: a ball
  // beyond halfway lies at the goal of team 1.
  phase.possession = ball->y > PITCH_HALFWAY ? 1 : 0;  // the team that conceded kicks off
  Match_SetPhase(PHASE_KICK_OFF);
  Match_ResetKeepers();
  Sim_SelectCamera(-1, -1);
}

void OpenPlay() {
  SimPhaseState& phase = Phase();
  if (phase.subPhase == 0) {
    // Written directly, because Match_SetSubPhase would clear the counter.
    phase.subPhase = 1;  // the step counter runs on
    return;
  }
  if (phase.subPhase == 2) {
    Celebrate();
    return;
  }
  SimTeam_UpdateShape(BallZone());
  Match_UpdatePlayers();
  FollowPass();
  AdvanceOpenPlayTimers();
  Keeper_Update();
}

// ---- Goal kick and keeper's ball ----

// A keeper's kick along the restart direction, lifted by `lift` (more is flatter).
void KeeperKick(const PitchObject* keeper, int lift) {
  // The keeper's facing and the aim add along the pitch. Aimed the way he faces, the ball gets 260
  // + 65 = 325 percent of the run vector; aimed back towards his goal it gets 260 - 65 = 195, a
  // shorter kick. Across the pitch only the aim counts, at 180 percent.
  PitchObject* ball = Sim_BallObject();
  const SimPoint aim = Sim_RunVector(Phase().restartDirection);
  const SimPoint facing = Sim_RunVector(keeper->direction);
  ball->vx = aim.x * 180 / 100;
  ball->vy = (facing.y * 260 + aim.y * 65) / 100;
  // The squares are summed in 64 bits and capped to what the 32-bit root accepts. The added 1
  // keeps the argument above zero for a motionless aim. A lift of 400 gives a quarter of the
  // ground speed as upward speed, 900 a ninth.
  const int64_t speed2 = static_cast<int64_t>(ball->vx) * ball->vx + static_cast<int64_t>(ball->vy) * ball->vy + 1;
  ball->vz = Sim_Sqrt(static_cast<uint32_t>(speed2 > 0xFFFFFFFFll ? 0xFFFFFFFFll : speed2)) * 100 / lift;
}

void GoalKick() {
  SimPhaseState& phase = Phase();
  const PitchObject* ball = Sim_BallObject();
  if (phase.subPhase == 0) {
    if (phase.stepCounter == 0) {
      Whistle(SAMPLE_FIRST_WHISTLE);
      const bool nearHalf = ball->y < PITCH_HALFWAY;
      // Here the restart word is the run-up, signed to lie on the goal side of the ball: negative
      // at the near end and positive at the far end.
      phase.restartWord = nearHalf ? -0x1E000 : 0x1E000;
      phase.restartSpot.y = nearHalf ? GOAL_AREA_NEAR_LINE - BALL_RADIUS : GOAL_AREA_FAR_LINE + BALL_RADIUS;
      phase.possession = nearHalf ? 0 : 1;
      phase.restartSpot.x = ball->x < PITCH_CENTRE_X ? GOAL_AREA_LEFT + SET_PIECE_OFFSET : GOAL_AREA_RIGHT - SET_PIECE_OFFSET;
    }
    const int p = Possession();
    SimTeam_UpdateShape(GoalKickSituation());
    Player_SteerTo(p, 0, phase.restartSpot.x, phase.restartSpot.y + phase.restartWord);
    if (phase.stepCounter <= 50) return;
    Match_ResetKeepers();
    // The ball must be placed before the run-up is added to the spot below. After that the spot no
    // longer means the ball's place but the keeper's, which sub-phase 1 steers him to without
    // adding the word again.
    RestBall(phase.restartSpot.x, phase.restartSpot.y);
    phase.restartDirection = p == 0 ? DIR_UP : DIR_DOWN;  // back towards the keeper's goal
    phase.restartSpot.y += phase.restartWord;                // the run-up point
    Match_SetSubPhase(1);
    return;
  }
  const int p = Possession();
  StopBall();
  if (phase.subPhase == 1) {
    if (phase.stepCounter == 0) EitherWhistle();
    SimTeam_UpdateShape(GoalKickSituation());
    Player_SteerTo(p, 0, phase.restartSpot.x, phase.restartSpot.y);
    if (!Sim_Player(p, 0)->run && phase.stepCounter > 60) Match_SetSubPhase(2);
    return;
  }
  Player_SteerToBall(p, 0);
  if (Distance(p, 0) >= KEEPER_REACH) return;
  Match_UpdatePlayers();
  const PitchObject* keeper = Sim_Player(p, 0);
  // With no aim held, the kick goes the way the keeper faces, giving the full 325 percent. This
  // must precede KeeperKick, which reads the restart direction.
  if (phase.restartDirection == DIR_NONE) phase.restartDirection = keeper->direction;
  KeeperKick(keeper, 400);
  Controller(p)->aftertouchTimer = Player_SkillFactor(keeper->skill) * 4 / 5;
  Controller(p)->direction = DIR_NONE;
  KickSound();
  simWorld.play.keeperKickSteps = 0;
  Match_SetPhase(PHASE_OPEN_PLAY);
}

// A keeper beyond a goal line is pulled halfway back to it.
void PullInside(PitchObject* keeper) {
  // Averaging leaves half of the overshoot each time, so repeated calls bring him in gradually
  // without a visible jump.
  if (keeper->y < PITCH_NEAR_LINE) keeper->y = (keeper->y + PITCH_NEAR_LINE) / 2;
  if (keeper->y > PITCH_FAR_LINE) keeper->y = (keeper->y + PITCH_FAR_LINE) / 2;
}

// The ball in the hands of a keeper who walks up the pitch: beside him across, a little
// ahead of him along.
void CarryBall(const PitchObject* keeper, int p) {
  PitchObject* ball = Sim_BallObject();
  ball->y = (ball->y + keeper->y + (p == 0 ? 0x1800 : -0x1800)) / 2;
}

// A keeper holds the ball in his own half, so away from his goal is towards the other side of
// halfway: lower y when the ball lies beyond it, higher y otherwise.
int UpThePitch() { return Sim_BallObject()->y > PITCH_HALFWAY ? DIR_UP : DIR_DOWN; }

// The keeper lets go: a throw with the pass button held, else a kick along the restart direction.
void ReleaseBall(PitchObject* keeper, int p) {
  SimPhaseState& phase = Phase();
  TeamController* controller = Controller(p);
  PitchObject* ball = Sim_BallObject();
  if (controller->bHeld) {
    simWorld.play.passTimer = -100;
    keeper->direction = controller->direction;
    keeper->run = 1;
    // Ball_Pass is given only the team, so the keeper is made the controlled player, turned and
    // set running before the call.
    controller->controlledPlayer = 0;
    Ball_Pass(p);
    phase.restartDirection = static_cast<uint8_t>(phase.restartDirection / 3 * 3 + keeper->direction);
    ball->vz = 500;
    return;
  }
  KickSound();
  KeeperKick(keeper, 900);
  controller->aftertouchTimer = Player_SkillFactor(keeper->skill);
}

void KeeperHolds() {
  SimPhaseState& phase = Phase();
  const int p = Possession();
  PitchObject* keeper = Sim_Player(p, 0);
  PitchObject* ball = Sim_BallObject();
  if (phase.subPhase == 0) {
    // The ball is drawn into his hands.
    SimTeam_UpdateShape(GoalKickSituation());
    // Each step keeps a third of the remaining gap, so the ball glides to the keeper quickly but
    // without a jump. The restart word is a sideways offset from him here, and it is cleared once
    // he has him settled.
    ball->x = (ball->x + 2 * (keeper->x + phase.restartWord)) / 3;
    ball->y = (ball->y + 2 * keeper->y) / 3;
    // This is not a weighted mean like the two lines above: it settles at half the held height.
    // From the ground it gives 17066, 22755 and 24651, approaching 25600, the carried height that
    // sub-phase 1 then sets.
    ball->z = (HELD_HEIGHT + ball->z) / 3;
    StopBall();
    PullInside(keeper);
    // The hold cannot go on until the keeper has returned to his normal state, so any animation he
    // is in finishes first.
    if (keeper->state != STATE_NORMAL) return;
    Match_SetSubPhase(1);
    phase.restartSpot = {keeper->x, keeper->y};
    phase.restartWord = 0;
    return;
  }
  if (phase.subPhase == 1) {
    StopBall();
    PullInside(keeper);
    ball->x = (ball->x + 2 * (keeper->x + phase.restartWord)) / 3;
    CarryBall(keeper, p);
    ball->z = CARRIED_HEIGHT;
    SimTeam_UpdateShape(GoalKickSituation());
    FaceAndStand(keeper, UpThePitch());
    phase.restartDirection = DIR_UP;
    if (phase.stepCounter > 80) Match_SetSubPhase(2);
    return;
  }
  SimTeam_UpdateShape(GoalKickSituation());
  if (phase.stepCounter <= 60) {
    const int up = UpThePitch();
    keeper->direction = static_cast<uint8_t>(up);
    ball->vx = 0;
    ball->vy = (up == DIR_DOWN ? 1 : -1) * keeper->speed * 46;
    ball->vz = 0;
    keeper->run = 1;
    Match_UpdatePlayers();
    ball->x = keeper->x;
    CarryBall(keeper, p);
    const int32_t fromHalfway = ball->y > PITCH_HALFWAY ? ball->y - PITCH_HALFWAY : PITCH_HALFWAY - ball->y;
    // He lets go after 60 steps or on leaving the depth of his penalty area, measured from halfway
    // so that one test serves both ends. Setting the counter to 60 makes the next step 61, so a
    // release happens once, and he jogs back for steps 61 to 65 before open play resumes.
    if (phase.stepCounter == 60 || fromHalfway < PENALTY_AREA_FAR_END - PITCH_HALFWAY) {
      phase.stepCounter = 60;
      ReleaseBall(keeper, p);
    }
  } else {
    keeper->direction = p == 0 ? DIR_UP : DIR_DOWN;  // jogs back towards his goal
    keeper->run = 1;
  }
  if (phase.stepCounter >= 65) Match_SetPhase(PHASE_OPEN_PLAY);
}

// ---- Free kick, injury, penalty ----

bool InsideAttackedArea(SimPoint spot, int p) {
  if (spot.x <= PENALTY_AREA_LEFT || spot.x >= PENALTY_AREA_RIGHT) return false;
  return p == 1 ? spot.y < PENALTY_AREA_NEAR_END : spot.y > PENALTY_AREA_FAR_END;
}

// The first step of a free kick: the spot, the wall, and a foul in the area turned into a
// penalty (answers false then).
bool SetUpFreeKick(int p) {
  SimPhaseState& phase = Phase();
  // Moves the counter past the first-step test in FreeKick, so the spot is fixed once and does not
  // follow the taker as he walks to his run-up.
  phase.stepCounter = 2;
  const PitchObject* taker = Sim_Player(p, phase.lastToucher);
  const SimPoint r = {taker->x, taker->y};
  phase.restartSpot = r;
  // A direction is a sum: 1 for lower y or 2 for higher y, plus 3 for higher x or 6 for lower x.
  // So 2 - p gives 1 for team 1 and 2 for team 0.
  phase.restartDirection = static_cast<uint8_t>(2 - p);  // towards the attacked goal
  if (simWorld.measure.goalDistance[1 - p] < WALL_DISTANCE) {
    const int32_t post = r.x > PITCH_CENTRE_X ? GOAL_RIGHT_POST : GOAL_LEFT_POST;
    const int32_t line = p == 0 ? PITCH_FAR_LINE : PITCH_NEAR_LINE;
    phase.wallTarget = Sim_ScaleToLength1024(post - r.x, line - r.y, SET_PIECE_OFFSET);
    // The word is +1 for team 1 and -1 for team 0, the sign of the y offset that lies behind the
    // ball. It must be set before the penalty test below, since Penalty reads it for the run-up
    // and the marker.
    phase.restartWord = 2 * p - 1;
  } else {
    phase.restartWord = 0;
  }
  if (InsideAttackedArea(r, p)) {
    Whistle(SAMPLE_SECOND_WHISTLE);
    Match_SetPhase(PHASE_PENALTY);
    return false;
  }
  EitherWhistle();
  return true;
}

// The taker's place: behind the ball, slightly outwards, when there is a wall.
void SteerTakerToSpot(int p) {
  const SimPhaseState& phase = Phase();
  const SimPoint r = phase.restartSpot;
  const int32_t w = phase.restartWord;
  // The x shift is a sixteenth of the spot's distance from the centre line, so a central kick has
  // a straight run-up and a wide one starts a little further out.
  if (w != 0)
    Player_SteerTo(p, phase.lastToucher, r.x + (r.x - PITCH_CENTRE_X) / 16, r.y + w * 0xF000);
  else
    Player_SteerTo(p, phase.lastToucher, r.x, r.y);
}

void FreeKickPositions(int p) {
  SimTeam_UpdateShape(SetPieceZone());
  Match_PositionFreeKick();
  SteerTakerToSpot(p);
}

// The ball waits on the spot (with a wall) or at the taker's feet.
void HoldFreeKickBall(int p) {
  const SimPhaseState& phase = Phase();
  if (phase.restartWord != 0) {
    RestBall(phase.restartSpot.x, phase.restartSpot.y);
  } else {
    const PitchObject* taker = Sim_Player(p, phase.lastToucher);
    RestBall(taker->x, taker->y);
  }
}

void TakeFreeKick(int p) {
  SimPhaseState& phase = Phase();
  PitchObject* ball = Sim_BallObject();
  const PitchObject* taker = Sim_Player(p, phase.lastToucher);
  const int rd = phase.restartDirection;
  // Ball_Pass uses the controlled player's direction and run flag only if they are set first.
  // Changing the phase also clears the counter, so the kicked test in FreeKick no longer applies
  // after a pass.
  if (phase.stepCounter > SET_PIECE_PASS) {
    PitchObject* controlled = Controlled(p);
    controlled->direction = static_cast<uint8_t>(rd);
    controlled->run = 1;
    simWorld.play.passTimer = -100;
    Ball_Pass(p);
    Match_SetPhase(PHASE_OPEN_PLAY);
    return;
  }
  KickSound();
  const int32_t w = phase.restartWord;
  if (w != 0) {
    // A shot over the wall: the pad bends it towards a post and sets its pace.
    const int a = 2 - (rd + 1) % 3;
    // The across part of the direction becomes -1, 0 or +1, and the target moves 110592 to that
    // side of the centre.
    const int k = rd / 3 == 2 ? -1 : rd / 3;
    // The along part sets the pace. For team 1, whose word is 1, holding towards the goal gives
    // 19, nothing 17 and away from it 15, so the speed is 16625, 14875 or 13125.
    const int s = 16 - w * (2 * a - 3);
    const SimPoint target = {PITCH_CENTRE_X + k * 45 * 0x6000 / 10, PITCH_HALFWAY - w * 0x158000};
    int32_t v[3];
    Sim_ScaleToLength(v, (target.x - ball->x) / 1024, (target.y - ball->y) / 1024, ball->vz, s * 875);
    ball->vx = v[0];
    ball->vy = v[1];
    ball->vz = 50;
  } else {
    // A long kick up the pitch.
    const SimPoint run = Sim_RunVector(rd);
    ball->vx = Sim_Random(2048) + run.x * 270 / 100 - 1024;
    ball->vy = Sim_Random(2048) + run.y * 270 / 100 - 1024;
    ball->vz = 250;
  }
  Controller(p)->aftertouchTimer = Player_SkillFactor(taker->skill);
  // From 990 to 1000 the run-up test in FreeKick fails, so the ball is not kicked twice. Open play
  // follows when the counter reaches 995.
  phase.stepCounter = FREE_KICK_KICKED;
}

// Answers false when the free kick became a penalty on its first step.
bool FreeKick() {
  SimPhaseState& phase = Phase();
  const int p = Possession();
  if (phase.subPhase == 0) {
    if (phase.stepCounter < 2 && !SetUpFreeKick(p)) return false;
    FreeKickPositions(p);
    if (!HasArrived(p, phase.lastToucher)) return true;
    // Reached once, since both outcomes below leave this sub-phase. That keeps the booking and the
    // injury draw, 75 in 1000 while the team has injuries left, to a single time per arrival.
    GiveCard();
    HoldFreeKickBall(p);
    if (simWorld.match.injuriesLeft[p] > 0 && Sim_Random(1000) < 75)
      Match_SetPhase(PHASE_INJURY);
    else
      Match_SetSubPhase(1);
    return true;
  }
  if (phase.subPhase == 1) {
    HoldFreeKickBall(p);
    FreeKickPositions(p);
    Match_UpdatePlayers();
    int facing = phase.restartDirection;
    if (phase.restartWord != 0) {
      // Diagonally towards the middle when the kick is from wide.
      const int32_t across = phase.restartSpot.x - PITCH_CENTRE_X;
      // Team 1 to the right of the middle gets 1 + 6 = 7, towards lower y and lower x. Within
      // 0x3C000 of the centre line he faces straight up the pitch.
      facing = 2 - p + (across > 0x3C000 ? 6 : across < -0x3C000 ? 3 : 0);
    }
    FaceAndStand(Controlled(p), facing);
    if (phase.stepCounter >= 300) Match_SetSubPhase(2);
    return true;
  }
  SendOff();
  SimTeam_UpdateShape(SetPieceZone());
  if (phase.stepCounter < FREE_KICK_KICKED || phase.stepCounter > SET_PIECE_PASS) {
    Player_SteerToBall(p, phase.lastToucher);
    if (Distance(p, phase.lastToucher) < KICK_REACH) TakeFreeKick(p);
  }
  for (int n = 4; n <= 7; n++) Sim_Player(1 - p, n)->run = 0;  // the wall stands
  if (phase.phase == PHASE_FREE_KICK && phase.stepCounter == FREE_KICK_KICKED + 5) Match_SetPhase(PHASE_OPEN_PLAY);
  return true;
}

void Injury() {
  SimPhaseState& phase = Phase();
  const int p = Possession();
  const int n = phase.lastToucher >= 0 && phase.lastToucher < SIM_PLAYERS ? phase.lastToucher : 0;
  if (phase.subPhase == 0) {
    if (phase.stepCounter < 2) {
      TeamRecord& team = simWorld.teams[p];
      PersonRecord& person = team.persons[n];
      SimPlatform_Message("# of # injured !", person.name, team.name);
      person.fitness = static_cast<uint8_t>(Sim_Random(15) + 40);
      // Fitness 50 in a team of strength 90 gives (25 + 65) * 90 / 100 = 81. The new fitness must
      // be stored first, as the speed is worked out from it.
      Sim_Player(p, n)->speed = static_cast<uint8_t>((person.fitness / 2 + 65) * team.strength / 100);
      // Each injury uses one of the team's injuries.
      if (simWorld.match.injuriesLeft[p] > 0) simWorld.match.injuriesLeft[p]--;
      // Keeps the message, the loss of fitness and the count to one time while the player walks
      // off.
      phase.stepCounter = 2;
    }
    SimTeam_UpdateShape(SetPieceZone());
    Match_PositionFreeKick();
    Player_SteerTo(p, n, 0xC000, PITCH_HALFWAY);  // beside the pitch
    if (!HasArrived(p, n)) return;
    if (IsComputer(p)) Match_Substitute(p, n);
    Match_SetSubPhase(1);
    return;
  }
  FreeKickPositions(p);
  if (!HasArrived(p, n)) return;
  Match_SetPhase(PHASE_FREE_KICK);
  // Returning straight to sub-phase 1 leaves out the free kick's set-up, which would otherwise
  // take a new spot from where the player stands and draw for another injury.
  Match_SetSubPhase(1);
}

// The marker swings like a pendulum: its speed changes by 700 each step towards the centre line.
// Starting there at 12000, it slows for 17 steps and turns back 108900 from the centre.
void SwingMarker() {
  PitchObject* marker = Sim_AimMarker();
  SimPhaseState& phase = Phase();
  marker->x += phase.aimSwing;
  phase.aimSwing += marker->x < PITCH_CENTRE_X ? 700 : -700;
}

// The taker runs to the spot and shoots where the marker stood when it stopped; answers true
// when he has kicked.
bool ShootFromSpot(int p, int taker) {
  SimPhaseState& phase = Phase();
  PitchObject* marker = Sim_AimMarker();
  PitchObject* ball = Sim_BallObject();
  // A sub-phase set inside a handler is first seen with counter 1, because Match_UpdatePhase adds
  // one afterwards. The aim is saved on that step, before the marker is moved away, and must be
  // read from aimX from then on.
  if (phase.stepCounter == 1) {
    phase.aimX = marker->x;
    marker->x = 0;
  }
  Player_SteerToBall(p, taker);
  if (Distance(p, taker) >= KICK_REACH) return false;
  KickSound();
  int32_t v[3];
  Sim_ScaleToLength(v, (phase.aimX - ball->x) / 256, (marker->y - ball->y) / 256, ball->vz, Sim_Random(1050) + 12950);
  ball->vx = v[0];
  ball->vy = v[1];
  Controller(p)->aftertouchTimer = Player_SkillFactor(Sim_Player(p, taker)->skill);
  // The upward speed is fixed at 1100 and the third scaled component is not used. The ball's own
  // upward speed still enters the scaling, so it is replaced only after that call.
  ball->vz = 1100;
  return true;
}

void Penalty() {
  SimPhaseState& phase = Phase();
  const int p = Possession();
  const int taker = phase.lastToucher;
  const SimPoint r = {PITCH_CENTRE_X, p == 1 ? PENALTY_SPOT_NEAR_Y : PENALTY_SPOT_FAR_Y};
  phase.restartSpot = r;
  const int32_t w = phase.restartWord;
  if (phase.subPhase == 0) {
    Match_PositionPenalty();
    // The word left by the free kick puts the taker on the field side of the spot and, with the
    // opposite sign below, the marker on the goal side.
    Player_SteerTo(p, taker, r.x, r.y + 4 * w * 0x6000);  // behind the spot
    if (!HasArrived(p, taker)) return;
    GiveCard();
    RestBall(r.x, r.y);
    Match_SetSubPhase(1);
    PitchObject* marker = Sim_AimMarker();
    marker->x = PITCH_CENTRE_X;
    marker->y = r.y - 5 * w * 0x6000;
    phase.aimSwing = 12000;
    Whistle(SAMPLE_FIRST_WHISTLE);
    return;
  }
  if (phase.subPhase == 1) {
    Match_PositionPenalty();
    Player_SteerTo(p, taker, r.x, r.y + 4 * w * 0x6000);
    SwingMarker();
    Match_UpdatePlayers();
    FaceAndStand(Controlled(p), 2 - p);
    if (phase.stepCounter >= 500) Match_SetSubPhase(2);
    return;
  }
  SendOff();
  if (ShootFromSpot(p, taker)) Match_SetPhase(PHASE_OPEN_PLAY);
}

// ---- Corner and throw-in ----

void CrossCorner(int p) {
  const SimPhaseState& phase = Phase();
  PitchObject* ball = Sim_BallObject();
  const int rd = phase.restartDirection;
  int a = rd % 3;
  int b = rd / 3;
  // These steps turn the direction into signs: a becomes -1 for lower y and +1 for higher y, b -1
  // for lower x and +1 for higher x, both 0 when nothing is held.
  if (a < 2) a = 1 - a;
  if (b < 2) b = 1 - b;
  b = 2 - b;
  a -= 1;
  b -= 1;
  // A base of 9 into the pitch outweighs the pad. From the left corner b is 8, 9 or 10, an x speed
  // of 12400, 13950 or 15500, so no direction can send the ball back over the line.
  b += phase.restartWord == TACTICS_CORNER_RIGHT ? -9 : 9;
  a += ball->y > PITCH_HALFWAY ? -9 : 9;
  ball->vx = b * 1550;
  ball->vy = a * 400;
  Controller(p)->aftertouchTimer = Player_SkillFactor(Sim_Player(p, phase.lastToucher)->skill) * 5 / 6;
  // Faster crosses rise more steeply. From the left near corner with no direction held, 13950 and
  // 3600 become 13 and 3 after division, giving 7 * (169 + 9) = 1246.
  ball->vz = 7 * ((ball->vx / 1024) * (ball->vx / 1024) + (ball->vy / 1024) * (ball->vy / 1024));
}

void Corner() {
  SimPhaseState& phase = Phase();
  const PitchObject* ball = Sim_BallObject();
  if (phase.subPhase == 0 && phase.stepCounter == 0) {
    EitherWhistle();
    const bool nearHalf = ball->y < PITCH_HALFWAY;
    phase.restartSpot.y = nearHalf ? 0x2A000 : 0x2E6000;
    phase.possession = nearHalf ? 1 : 0;
    // Possession has to be settled on the line above first, because the taker is the controlled
    // player of the attacking team.
    phase.lastToucher = simWorld.measure.controlled[Possession()];
    const bool left = ball->x < PITCH_CENTRE_X;
    phase.restartSpot.x = left ? 0x2A000 : 0x1E6000;
    phase.restartWord = left ? TACTICS_CORNER_LEFT : TACTICS_CORNER_RIGHT;
    phase.restartDirection = DIR_NONE;
  }
  const int p = Possession();
  const int taker = phase.lastToucher;
  const SimPoint r = phase.restartSpot;
  if (phase.subPhase == 0) {
    SimTeam_UpdateShape(phase.restartWord);
    Player_SteerTo(p, taker, r.x, r.y);
    if (!HasArrived(p, taker)) return;
    // The corner itself: one offset in from the taker's place along both lines.
    RestBall(r.x + (r.x < PITCH_CENTRE_X ? SET_PIECE_OFFSET : -SET_PIECE_OFFSET),
             r.y + (r.y < PITCH_HALFWAY ? SET_PIECE_OFFSET : -SET_PIECE_OFFSET));
    Match_SetSubPhase(1);
    return;
  }
  if (phase.subPhase == 1) {
    if (phase.stepCounter == 0) Whistle(SAMPLE_FIRST_WHISTLE);
    SimTeam_UpdateShape(phase.restartWord);
    Player_SteerTo(p, taker, r.x, r.y);
    Match_UpdatePlayers();
    const bool nearHalf = ball->y < PITCH_HALFWAY;
    const int inwards = phase.restartWord == TACTICS_CORNER_LEFT ? (nearHalf ? DIR_RIGHT_DOWN : DIR_RIGHT_UP)
                                                                  : (nearHalf ? DIR_LEFT_DOWN : DIR_LEFT_UP);
    FaceAndStand(Controlled(p), inwards);
    if (phase.stepCounter >= 100) Match_SetSubPhase(2);
    return;
  }
  PitchObject* controlled = Controlled(p);
  controlled->direction = phase.restartDirection;
  controlled->run = 1;
  Player_SteerToBall(p, taker);
  // Once kicked (the counter set to 100) the taker does not kick again.
  const bool waiting = phase.stepCounter < 100 || phase.stepCounter > SET_PIECE_PASS;
  if (waiting && Distance(p, taker) < KICK_REACH) {
    if (phase.stepCounter > SET_PIECE_PASS) {
      Controller(p)->direction = DIR_NONE;
      Ball_Pass(p);
    } else {
      CrossCorner(p);
    }
    KickSound();
    phase.stepCounter = 100;
  }
  if (phase.stepCounter == 105) Match_SetPhase(PHASE_OPEN_PLAY);
}

// The throw keeps pointing into the pitch: at the left touch line a -x part is dropped (none
// becomes +x), at the right a +x part (none becomes -x).
int ClampThrowDirection(int direction, bool leftLine) {
  if (leftLine) {
    // Removing 6 keeps the along part: 7 becomes 1, straight towards lower y. A plain 6 becomes 0
    // and is then turned into the pitch.
    if (direction / 3 == 2) direction -= 6;
    return direction == DIR_NONE ? DIR_RIGHT : direction;
  }
  if (direction / 3 == 1) direction -= 3;
  return direction == DIR_NONE ? DIR_LEFT : direction;
}

void ThrowIn() {
  SimPhaseState& phase = Phase();
  PitchObject* ball = Sim_BallObject();
  if (phase.subPhase == 0) {
    if (phase.stepCounter == 0) {
      Whistle(SAMPLE_FIRST_WHISTLE);
      // The throw goes to the other side than the one in possession, and the new value must stand
      // before the taker is looked up. Running this twice would give the throw back.
      phase.possession = 1 - Possession();
      phase.lastToucher = simWorld.measure.controlled[Possession()];
      phase.restartSpot.y = ball->y;
      const bool left = ball->x < PITCH_CENTRE_X;
      phase.restartSpot.x = left ? 0x2E000 : 0x1E2000;
      phase.restartWord = left ? 0x5000 : -0x5000;
      phase.restartDirection = left ? DIR_RIGHT : DIR_LEFT;
      Sim_Player(Possession(), phase.lastToucher)->run = 1;
    }
    const int p = Possession();
    const int taker = phase.lastToucher;
    SimTeam_UpdateShape(BallZone());
    Player_SteerToBall(p, taker);
    // For up to 40 steps the ball may roll on while the taker approaches. Coming within 16 units,
    // or the time limit, sets the counter to 40 and puts the ball on the spot; the later steps
    // only wait for him to reach it.
    if (phase.stepCounter == 40 || (phase.stepCounter < 40 && Distance(p, taker) < 256)) {
      phase.stepCounter = 40;
      RestBall(phase.restartSpot.x, phase.restartSpot.y);
    } else if (phase.stepCounter > 40) {
      StopBall();
      if (Distance(p, taker) < THROW_REACH || StoppedShortOfBall(p, taker)) {
        Match_SetSubPhase(1);
        PitchObject* thrower = Sim_Player(p, taker);
        thrower->state = STATE_THROW_IN;
        thrower->frame = Sim_AnimRow(thrower->animSet, STATE_THROW_IN)->first;
        thrower->frameStep = 0;
      }
    }
    return;
  }
  if (phase.subPhase == 1) {
    const int p = Possession();
    SimTeam_UpdateShape(BallZone());
    PitchObject* thrower = Sim_Player(p, phase.lastToucher);
    // The thrower closes a quarter of the gap each step, so he slides under the ball that is held
    // above him. The ball itself stays in place.
    thrower->x = Narrow((3 * static_cast<int64_t>(thrower->x) + ball->x) / 4);
    thrower->y = Narrow((3 * static_cast<int64_t>(thrower->y) + ball->y) / 4);
    ball->z = HELD_HEIGHT;
    if (ball->vz < 0) ball->vz = 0;
    ball->vx = ball->vy = 0;
    Match_UpdatePlayers();
    Controlled(1 - p)->run = 0;
    phase.restartDirection = static_cast<uint8_t>(ClampThrowDirection(phase.restartDirection, phase.restartWord > 0));
    Controlled(p)->direction = phase.restartDirection;
    return;
  }
  // Open play waits until the whole ball is inside both touch lines, since the throw starts from
  // outside the pitch.
  if (ball->x - BALL_RADIUS > PITCH_LEFT && ball->x + BALL_RADIUS < PITCH_RIGHT) Match_SetPhase(PHASE_OPEN_PLAY);
}

// ---- Penalty shoot-out ----

// The next kick of the shoot-out: the teams change ends so that the other one shoots from
// slot 1; answers false when the shoot-out is decided (the period ends at once).
bool NextShootOutKick() {
  SimPhaseState& phase = Phase();
  phase.restartSpot = {PITCH_CENTRE_X, PENALTY_SPOT_NEAR_Y};
  Match_SwapEnds();
  phase.possession = 1;
  // The word holds the round, and its sign tells which kick of the round is due. From 0 it runs 1,
  // -1, 2, -2, so it must be zero when the shoot-out begins.
  const int32_t w = phase.restartWord > 0 ? -phase.restartWord : 1 - phase.restartWord;
  phase.restartWord = w;
  const int round = w < 0 ? -w : w;
  const int s0 = simWorld.score[0];
  const int s1 = simWorld.score[1];
  bool decided = false;
  // Before the second kick of a round slot 1 has one more kick left than slot 0. In round 4 these
  // are 2 and 1, so slot 1 has won when leading by 2 and slot 0 when leading by 3.
  if (round <= 5 && w < 0 && (s1 - s0 > 5 - round || s0 - s1 > 6 - round)) {
    // The first kick of a round always follows an odd number of swaps. One more here makes the
    // number odd for the second kick too, so the teams reach full time in the same slots either
    // way.
    Match_SwapEnds();
    decided = true;
  } else if (round <= 5 && w > 0 && (s1 - s0 > 6 - w || s0 - s1 > 6 - w)) {
    // Beyond five rounds only the start of a new round can decide, when both teams have kicked
    // equally often.
    decided = true;
  } else if (w > 5 && s0 != s1) {
    decided = true;
  }
  if (decided) {
    // HalfOrFullTime adds one to the half, making it 2, so no further kick-off follows and the
    // match ends.
    simWorld.clock.half = 1;
    Match_SetPhase(PHASE_FULL_TIME);
    return false;
  }
  // The round's taker: counting down from 10, round by round, past those sent off.
  int taker = 11;
  // Round 1 takes number 10, round 2 number 9, and round 11 the keeper, after which it starts
  // again at 10. With 9 sent off, round 2 falls to 8. The inner limit ends the search even if
  // nobody is left.
  for (int kick = 0; kick < round; kick++) {
    for (int tries = 0; tries < SIM_PLAYERS; tries++) {
      taker = taker > 0 ? taker - 1 : 10;
      if (Sim_Player(1, taker)->state != STATE_OFF_PITCH) break;
    }
  }
  phase.lastToucher = taker;
  phase.kickResult = 0;
  RestBall(phase.restartSpot.x, phase.restartSpot.y);
  phase.stepCounter = 2;
  return true;
}

// The kick in play: a goal, a ball back off the frame, or a miss once it crosses the line.
void FollowShootOutKick(int taker) {
  SimPhaseState& phase = Phase();
  Match_UpdatePlayers();
  AdvanceOpenPlayTimers();
  Keeper_Update();
  Sim_Player(1, taker)->run = 0;
  // A kick that has not crossed the line after 200 steps is given up: the counter jumps into the
  // settling range and the result stays 0.
  if (phase.stepCounter > 5200) phase.stepCounter = SHOOT_OUT_SETTLING + 50;
  if (Sim_BallObject()->y + BALL_RADIUS >= PITCH_NEAR_LINE) return;
  if (Ball_MeetGoalMouth(1, PITCH_NEAR_LINE) == GOAL_MOUTH_GOAL) {
    phase.kickResult = 1;
    Whistle(SAMPLE_SECOND_WHISTLE);
    SimPlatform_TeamChanged();
  }
  // Moving to the settling range stops the goal mouth from being tested again, so one kick cannot
  // count twice.
  phase.stepCounter = SHOOT_OUT_SETTLING;
}

// Answers false when the shoot-out was decided.
bool ShootOut() {
  SimPhaseState& phase = Phase();
  const int taker = phase.lastToucher;
  if (phase.subPhase == 0) {
    if (phase.stepCounter < 2 && !NextShootOutKick()) return false;
    Match_PositionShootOut();
    // Read again from the phase state, because NextShootOutKick may just have chosen a new taker
    // and the local copy is from before that.
    const PitchObject* kicker = Sim_Player(1, phase.lastToucher);
    if (kicker->run || Sim_Player(0, 0)->run || kicker->state != STATE_NORMAL) return true;
    PlaceBall(phase.restartSpot.x, phase.restartSpot.y);
    Match_SetSubPhase(1);
    PitchObject* marker = Sim_AimMarker();
    marker->x = 1194744;
    marker->y = phase.restartSpot.y - 0x1E000;
    // The marker starts without speed, so its first movement comes from the pull towards the
    // centre line.
    phase.aimSwing = 0;
    Whistle(SAMPLE_FIRST_WHISTLE);
    return true;
  }
  Match_PositionShootOut();
  if (phase.subPhase == 1) {
    SwingMarker();
    Match_UpdatePlayers();
    FaceAndStand(Controlled(1), DIR_UP);
    if (phase.stepCounter >= 500) Match_SetSubPhase(2);
    return true;
  }
  const PitchObject* ball = Sim_BallObject();
  if (phase.stepCounter < SHOOT_OUT_KICKED) {
    if (ShootFromSpot(1, taker)) phase.stepCounter = SHOOT_OUT_KICKED;
  } else if (phase.stepCounter < SHOOT_OUT_SETTLING) {
    FollowShootOutKick(taker);
  } else {
    Match_UpdatePlayers();
    Sim_Player(1, taker)->run = 0;
    // The upward speed is tested as well because a bouncing ball can be low and slow while about
    // to rise. Returning to sub-phase 0 leaves the counter at 1 for the next step, which starts
    // the next kick.
    if (phase.stepCounter > SHOOT_OUT_SETTLING + 80 && simWorld.measure.ballSpeed2 < 2 && ball->z < 5 && ball->vz <= 0)
      Match_SetSubPhase(0);
  }
  return true;
}

}  // namespace

void Match_UpdatePhase(void) {
  bool counts = true;
  switch (Phase().phase) {
    case PHASE_OPEN_PLAY: OpenPlay(); break;
    case PHASE_GOAL_KICK: GoalKick(); break;
    case PHASE_KEEPER_HOLDS: KeeperHolds(); break;
    case PHASE_FREE_KICK: counts = FreeKick(); break;
    case PHASE_PENALTY: Penalty(); break;
    case PHASE_KICK_OFF: KickOff(); break;
    case PHASE_CORNER: Corner(); break;
    case PHASE_THROW_IN: ThrowIn(); break;
    case PHASE_HALF_TIME:
    case PHASE_FULL_TIME: HalfOrFullTime(); break;
    case PHASE_LINE_UP: LineUp(); break;
    case PHASE_INJURY: Injury(); break;
    case PHASE_SHOOT_OUT: counts = ShootOut(); break;
    default: break;
  }
  // A transition that ends the step at once leaves the new phase's counter at 0.
  if (counts) Phase().stepCounter += 1;
}

// Asking for the current phase does nothing, so repeated calls cannot restart it or lose its
// progress. A real change clears the sub-phase, which is why callers that want to start further in
// set the sub-phase afterwards.
void Match_SetPhase(int phase) {
  SimPhaseState& state = simWorld.phase;
  if (state.phase == phase) return;
  state.phase = static_cast<uint8_t>(phase);
  state.subPhase = 0;
  state.stepCounter = 0;
}

// Like the phase, an unchanged sub-phase keeps its counter, so a handler may repeat the request
// without resetting its own timing.
void Match_SetSubPhase(int sub) {
  SimPhaseState& state = simWorld.phase;
  if (state.subPhase == sub) return;
  state.subPhase = static_cast<uint8_t>(sub);
  state.stepCounter = 0;
}

void Match_PickKickOffPair(int pair[2]) {
  const int team = simWorld.phase.possession & 1;
  int found = 0;
  // Searches from the highest number down and leaves out the keeper. With 10 sent off the pair is
  // 9 and 8.
  for (int n = 10; n >= 1 && found < 2; n--)
    if (Sim_Player(team, n)->state != STATE_OFF_PITCH) pair[found++] = n;
  // A team with fewer than two players on the pitch kicks off with whom it has.
  for (; found < 2; found++) pair[found] = found == 0 ? 10 : pair[0];
}
