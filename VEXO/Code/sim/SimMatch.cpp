/*
 * Sets up the pitch once and plays whole matches from start to result. Match_Initialise builds the
 * tables and then creates the instances and pitch objects; it has to run before Match_Play, which
 * reuses those objects. Match_Play checks its settings, copies both teams into simWorld.teams,
 * prepares referee, wind, clock and line-up, and hands control to Match_RunLoop, up to three
 * times: normal play, extra time and a shoot-out. Goals gather in simWorld.score and are added to
 * the caller's result record at the end, when the teams are stored back in the team data.
 */
#include "SimMatch.h"

#include <cmath>
#include <cstring>

#include "Error.h"
#include "SimHooks.h"
#include "SimPhase.h"
#include "SimStep.h"
#include "SimWorld.h"

namespace {

// Computer parameters by skill level 1..4: pressure, reaction lag, intercept blend,
// evasion base, hold threshold, strength.
const int32_t SKILL_PARAMETERS[4][6] = {
    {20, 17, 220, 926, 42, 89}, {40, 11, 206, 921, 39, 95}, {60, 5, 192, 916, 36, 101}, {80, 1, 178, 911, 33, 103}};

// Indexed by pitch condition 1 to 4. Entry 0 is a filler, and condition 5 has to be turned into
// one of the four before the lookup.
const int BOUNCE_FACTORS[5] = {0, 320, 384, 512, 640};
const int ROLLING_FACTORS[5] = {0, 1005, 1008, 1006, 1007};

// These are instance units, a 64th of the pitch units used for objects, so they go to
// Sim_CreateInstance without the shift that the goals need.
const SimPoint FLAG_PLACES[SIM_FLAGS] = {{3072, 3072},   {30720, 3072},  {3072, 47104},
                                         {30720, 47104}, {3072, 25088}, {30720, 25088}};

// Copies six bytes, so the text must be five characters and its terminator.
void SetClockText(const char* text) { std::memcpy(simWorld.clock.text, text, 6); }

void SetPosition(PitchObject* body, int32_t x, int32_t y) {
  body->x = x;
  body->y = y;
}

// The referee of this match: one of the 16 persons of "sys/referee.dat".
void ChooseReferee(int index) {
  SimMatchSettings& match = simWorld.match;
  match.referee = simWorld.tables.referees.persons[index];
  // Lower fitness makes a referee stricter: skill 80 with fitness 60 gives 80 + 20 = 100. The
  // result is held to 0..115 and also put in his goalkeeping field.
  int strictness = match.referee.skill + (100 - match.referee.fitness) / 2;
  if (strictness > 115) strictness = 115;
  if (strictness < 0) strictness = 0;
  match.strictness = strictness;
  match.referee.goalkeeping = static_cast<uint8_t>(strictness);
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// The top values are special choices and pass on purpose: referee SIM_REFEREES means a random one,
// pitch 5 one picked by the frame counter, wind 4 a random strength and length 5 a golden-goal
// match.
bool CheckSettings(int teamA, int teamB, int referee, int pitchCondition, int wind, int skillLevel, int length) {
  if (!InRange(teamA, 0, SIM_MAXTEAMS - 1) || !InRange(teamB, 0, SIM_MAXTEAMS - 1)) {
    ERROR_WARNING("team %d or %d is not in the team data", teamA, teamB);
    return false;
  }
  if (!InRange(referee, 0, SIM_REFEREES) || !InRange(pitchCondition, 1, 5) || !InRange(wind, 1, 4) ||
      !InRange(skillLevel, 1, 4) || !InRange(length, 1, 5)) {
    ERROR_WARNING("match settings out of range: referee %d, pitch %d, wind %d, skill %d, length %d", referee,
                  pitchCondition, wind, skillLevel, length);
    return false;
  }
  return true;
}

void ClearMatchWords() {
  simWorld.clock.matchOver = 0;
  simWorld.match.specialMode = 0;
  simWorld.score[0] = simWorld.score[1] = 0;
  SimPhaseState& phase = simWorld.phase;
  phase.pendingCard = 0;
  // -1 stands for no team, since 0 is a real one.
  phase.passReceiverTeam = -1;
  phase.kickResult = 0;
  phase.commentaryCount = 0;
  SimPlayState& play = simWorld.play;
  play.lifted = 0;
  play.tackleTimer = 0;
  play.stepsSincePass = 0;
  play.stepsSinceShot = 0;
  play.passTimer = 0;
  play.diveTimer = 0;
  play.keeperKickSteps = 0;
  play.rememberedAttacker = 0;
  for (TeamController& controller : simWorld.controllers) controller.dribbleEnable = 1;
}

void SetControllerTypes(int controlA, int controlB) {
  const int types[2] = {controlA, controlB};
  for (int slot = 0; slot < 2; slot++) {
    // Folds any number into 0..4, negative ones included: -1 % 5 is -1, which becomes 4. What is
    // not CONTROL_COMPUTER is then reduced to 0 or 1 by its lowest bit.
    int type = ((types[slot] % 5) + 5) % 5;
    if (type != CONTROL_COMPUTER) type &= 1;
    simWorld.controllers[slot].type = static_cast<uint8_t>(type);
  }
}

void StripFormationStar(TeamRecord* team) {
  // The source and target overlap, hence memmove. The last byte is set afterwards in either case,
  // so the name is terminated even if it filled the field.
  if (team->formation[0] == '*') std::memmove(team->formation, team->formation + 1, sizeof team->formation - 1);
  team->formation[sizeof team->formation - 1] = '\0';
}

void ChooseWind(int wind) {
  SimMatchSettings& match = simWorld.match;
  // Levels 1 to 3 give v = 0, 10 and 20; level 4 draws 4 to 23. Pairs shorter than v are drawn
  // again, so the wind is at least that strong. For v = 10 the pair (6, 8) is just accepted, with
  // strength 50. For v = 0 both draws are 0 and the loop ends at once.
  const int v = wind == 4 ? Sim_Random(20) + 4 : (wind - 1) * 10;
  do {
    match.windX = Sim_Random(2 * v + 1) - v;
    match.windY = Sim_Random(2 * v + 1) - v;
  } while (match.windX * match.windX + match.windY * match.windY < v * v);
  match.windStrength =
      static_cast<int>(std::sqrt(static_cast<double>(match.windX * match.windX + match.windY * match.windY)) * 5);
}

void SetClock(int length) {
  SimMatchSettings& match = simWorld.match;
  simWorld.clock.accumulator = 0;
  match.length = length;
  // Each longer setting halves the clock's step and doubles the half: lengths 1 to 4 give steps of
  // 90, 45, 22 and 11 with halves of 3600, 7200, 14400 and 28800. Length 5 gives step 5.
  match.clockStep = (360 / (1 << (length - 1))) / 4;
  if (length == 5) {
    // A golden-goal match: its first half still counts down from 45 minutes.
    match.goldenGoal = 1;
    match.halfLength = 18000;
  } else {
    match.goldenGoal = 0;
    match.halfLength = (1 << (length - 1)) * 3600;
  }
  SetClockText("45.00");
  match.fatigueDivisor = 2 * match.halfLength;
  // Follows from halfLength, so it has to be set after it: 2 for the shortest half, 16 for length
  // 4 and 10 for a golden-goal match.
  match.keeperBonus = match.halfLength / 1800;
  match.extraTime = 0;
  match.shootOut = 0;
  simWorld.teams[0].tacticFactor = 2;
  simWorld.teams[1].tacticFactor = 2;
}

void LineUp() {
  for (int n = 0; n < SIM_PLAYERS; n++) {
    PitchObject* one = Sim_Player(1, n);
    PitchObject* zero = Sim_Player(0, n);
    // The teams mirror each other about y 0x188000, with the keepers outermost at 480 * 1024 and
    // each next player 32 * 1024 nearer the middle.
    SetPosition(one, 0x18000, 0x188000 + (480 - 32 * n) * 1024);
    SetPosition(zero, 0x18000, 0x188000 - (480 - 32 * n) * 1024);
    one->state = STATE_NORMAL;
    zero->state = STATE_NORMAL;
  }
  for (int i = 0; i < SIM_OFFICIALS; i++) {
    SetPosition(Sim_Official(i), 0x18000, 0x188000 + (384 + 32 * i) * 1024);
    Sim_Official(i)->state = STATE_NORMAL;
  }
  // Officials 1 and 2 are moved after the loop. Official 2 changes only x and keeps the y the loop
  // gave him.
  SetPosition(Sim_Official(1), 0x2A000, 0x180000);
  Sim_Official(2)->x = 0x1E6000;
}

// Card points serve a suspension and take this match's cards; fitness is restored.
void SettleCards() {
  for (TeamRecord& team : simWorld.teams)
    for (PersonRecord& person : team.persons) {
      // The two served points come off before this match's cards go on, so new cards are not used
      // up at once. A player with 3 points and one new card ends with 3 - 2 + 1 = 2.
      if (person.cardPoints >= 2) person.cardPoints = static_cast<uint8_t>(person.cardPoints - 2);
      person.cardPoints = static_cast<uint8_t>(person.cardPoints + person.cardState);
      person.cardState = 0;
      person.fitness = person.baseFitness;
    }
}

// Compares the goals carried in the result with this match's goals added. Outside a second leg the
// carried goals start at 0, so it simply asks whether the score is level.
bool AggregateLevel(const uint8_t* result) {
  return result[3] + simWorld.score[0] == result[4] + simWorld.score[1];
}

}  // namespace

// Hands out the next free index. Callers must allow for -1 when the table is full.
int Sim_CreateInstance(int modelSlot, int32_t x, int32_t y, int32_t z) {
  if (simWorld.instanceCount >= SIM_MAXINSTANCES) {
    ERROR_FATAL("SIM_MAXINSTANCES overflowed");
    return -1;
  }
  const int index = simWorld.instanceCount++;
  simWorld.instances[index] = {x, y, z, {0, 0, 0}, modelSlot};
  return index;
}

int Match_CreateObject(int animSet, int state, int direction, int32_t x, int32_t y) {
  if (simWorld.objectCount >= SIM_OBJECTS) {
    ERROR_FATAL("SIM_OBJECTS overflowed");
    return -1;
  }
  const int index = simWorld.objectCount++;
  PitchObject& body = simWorld.objects[index];
  body = PitchObject{};
  body.animSet = animSet;
  body.state = state;
  body.direction = static_cast<uint8_t>(direction);
  // The animation starts from the row's rest frame, so the animation tables must be built before
  // any object is created.
  body.frame = Sim_AnimRow(animSet, state)->rest;
  body.frameStep = 1;
  body.x = x;
  body.y = y;
  // Object positions are 64 times finer than instance positions. The new object's instance index
  // may be -1 if no instance was left.
  body.instance =
      Sim_CreateInstance(animSet == ANIMSET_BALL ? SIM_MODEL_BALL : SIM_MODEL_PLAYER, x / 64, y / 64, 0);
  return index;
}

void Match_CreateObjects(void) {
  simWorld.pitchInstance = Sim_CreateInstance(SIM_MODEL_PITCH, PITCH_CENTRE_X >> 6, PITCH_HALFWAY >> 6, 0);
  for (int i = 0; i < SIM_FLAGS; i++)
    simWorld.flagInstances[i] = Sim_CreateInstance(SIM_MODEL_FLAG, FLAG_PLACES[i].x, FLAG_PLACES[i].y, 0);
  for (int& marker : simWorld.markerInstances) marker = Sim_CreateInstance(SIM_MODEL_LINE, 0, 0, 0);
  simWorld.goalInstances[0] = Sim_CreateInstance(SIM_MODEL_GOAL, PITCH_CENTRE_X >> 6, PITCH_NEAR_LINE >> 6, 0);
  simWorld.goalInstances[1] = Sim_CreateInstance(SIM_MODEL_GOAL, PITCH_CENTRE_X >> 6, PITCH_FAR_LINE >> 6, 0);
  if (SimInstance* goal = Sim_Instance(simWorld.goalInstances[1])) goal->angles[2] = 1024;

  for (int slot = 0; slot < 2; slot++) {
    const int side = slot == 0 ? -1 : 1;
    for (int n = 0; n < SIM_PLAYERS; n++) {
      // Objects are numbered in the order they are made: team 0, team 1, the officials, then two
      // balls. Player indices are stored in one byte, and a failed creation falls back to object
      // 0.
      const int index = Match_CreateObject(n == 0 ? ANIMSET_KEEPER : ANIMSET_OUTFIELD, STATE_NORMAL, DIR_UP, 0x10000,
                                           0x180000 + side * n * 0x8000);
      simWorld.players[slot][n] = static_cast<uint8_t>(index < 0 ? 0 : index);
    }
  }
  for (int i = 0; i < SIM_OFFICIALS; i++) {
    const int index =
        Match_CreateObject(ANIMSET_OUTFIELD, STATE_NORMAL, DIR_UP, 0x30000 + 32 * i, 0x188000 + 32 * i);
    // Each pass overwrites the chosen referee, so the last one drawn stays until Match_Play picks
    // again.
    ChooseReferee(Sim_Random(SIM_REFEREES));
    if (index >= 0) Match_SetOfficialAttributes(&simWorld.objects[index]);
  }
  Match_CreateObject(ANIMSET_BALL, STATE_NORMAL, DIR_UP, PITCH_CENTRE_X, PITCH_HALFWAY);
  Match_CreateObject(ANIMSET_BALL, STATE_NORMAL, DIR_UP, 0, 0);
  for (int& effect : simWorld.effectInstances) effect = Sim_CreateInstance(SIM_MODEL_BALL, 0, 0, 0);
}

void Match_ResetControllers(void) {
  for (TeamController& controller : simWorld.controllers) {
    controller.direction = DIR_NONE;
    controller.aPressed = controller.aHeld = controller.aExtra = 0;
    controller.bPressed = controller.bHeld = controller.bExtra = 0;
  }
}

void Match_SetSkillLevel(TeamController* controller, int level) {
  // Levels outside 1..4 are clamped, so any number selects a valid row.
  const int32_t* p = SKILL_PARAMETERS[(level < 1 ? 1 : level > 4 ? 4 : level) - 1];
  controller->pressure = p[0];
  controller->reactionLag = p[1];
  controller->interceptBlend = p[2];
  controller->evasionBase = p[3];
  controller->holdThreshold = p[4];
  controller->strength = p[5];
}

namespace {

// The pitch centre, then the four corners and the middles of the four lines.
void SetCameraPresets(void) {
  SimPoint* preset = simWorld.tables.cameraPresets;
  preset[0] = {PITCH_CENTRE_X, PITCH_HALFWAY};
  preset[1] = {PITCH_LEFT, PITCH_NEAR_LINE};
  preset[2] = {PITCH_RIGHT, PITCH_NEAR_LINE};
  preset[3] = {PITCH_LEFT, PITCH_FAR_LINE};
  preset[4] = {PITCH_RIGHT, PITCH_FAR_LINE};
  preset[5] = {PITCH_CENTRE_X, PITCH_NEAR_LINE};
  preset[6] = {PITCH_CENTRE_X, PITCH_FAR_LINE};
  preset[7] = {PITCH_LEFT, PITCH_HALFWAY};
  preset[8] = {PITCH_RIGHT, PITCH_HALFWAY};
}

}  // namespace

void Match_Initialise(void) {
  simWorld.match.specialMode = 0;
  Tactics_ListFiles();
  SimPlatform_Sync();
  SetCameraPresets();
  Sim_LoadPowerTable();
  // States 4, 5 and 6 get weight 30 and the others 0.
  for (int state = 0; state < SIM_STATES; state++)
    simWorld.tables.stateWeights[state] = state >= 4 && state <= 6 ? 30 : 0;
  // Has to come before Match_CreateObjects, which reads the rest frame of each object's row.
  Sim_BuildAnimTables();
  Match_CreateObjects();
  Match_ResetControllers();

  SetClockText("45:00");
  PitchObject* ball = Sim_BallObject();
  SetPosition(ball, PITCH_CENTRE_X, PITCH_HALFWAY);
  ball->vx = ball->vy = ball->vz = ball->z = 0;
  // The first two teams stand in until a match is chosen, so that Match_PrepareTeams has records
  // to work on.
  simWorld.teams[0] = simWorld.tables.teamData[0];
  simWorld.teams[1] = simWorld.tables.teamData[1];
  Match_PrepareTeams();
  SimPlatform_Camera(180);
}

// Returns 0 if the match is refused, otherwise the answer of the last Match_RunLoop call. A 0 from
// the loop skips the extra time and shoot-out that would follow, but the closing steps still run.
// In result, bytes 3 and 4 hold the goals of teams 0 and 1.
uint8_t Match_Play(int teamA, int teamB, uint8_t* result, int type, int controlA, int controlB, int pitchCondition,
                   int wind, int referee, int skillLevel, int length) {
  if (SimPlatform_MatchStartQuery() != 0) return 0;
  if (!Sim_SqrtTableUsable()) {
    ERROR_WARNING("no match is played without the square roots of %s", SIM_SQRT_FILE);
    return 0;
  }
  if (!CheckSettings(teamA, teamB, referee, pitchCondition, wind, skillLevel, length)) return 0;
  SimMatchSettings& match = simWorld.match;
  // With no record from the caller the match's own one is used, so the code below can write to
  // result without testing it.
  if (result == nullptr) result = match.ownResult;
  match.result = result;

  ChooseReferee(referee == SIM_REFEREES ? Sim_Random(SIM_REFEREES) : referee);
  Match_SetOfficialAttributes(Sim_Official(0));
  for (int effect : simWorld.effectInstances)
    if (SimInstance* instance = Sim_Instance(effect)) *instance = {-1000, -1000, 0, {0, 0, 0}, instance->modelKind};
  // For a second leg the caller must pass the first leg's goals in these two bytes, in this
  // match's team order.
  if (type != MATCH_SECOND_LEG) result[3] = result[4] = 0;

  match.skillLevel = skillLevel;
  for (TeamController& controller : simWorld.controllers) Match_SetSkillLevel(&controller, skillLevel);
  ClearMatchWords();
  SetControllerTypes(controlA, controlB);

  // The match works on simWorld.teams; changes reach the team data only when both records are
  // stored back at the end.
  simWorld.teams[0] = simWorld.tables.teamData[teamA];
  simWorld.teams[1] = simWorld.tables.teamData[teamB];
  simWorld.clock.swapAtEnd = 0;
  StripFormationStar(&simWorld.teams[0]);
  StripFormationStar(&simWorld.teams[1]);

  // A first match wipes old card points and is then played by knockout rules.
  if (type == MATCH_FIRST) {
    for (TeamRecord& team : simWorld.teams)
      for (PersonRecord& person : team.persons) person.cardPoints = 0;
    type = MATCH_KNOCKOUT;
  }
  match.type = type;
  for (TeamRecord& team : simWorld.teams)
    for (PersonRecord& person : team.persons) {
      person.cardState = 0;
      person.fitness = person.baseFitness;
      person.goalsMatch = 0;
    }

  // Takes two bits of the frame counter, leaving out the lowest: counter 13 gives (6 & 3) + 1 = 3.
  if (pitchCondition == 5) pitchCondition = ((simWorld.platformFrameCounter >> 1) & 3) + 1;
  match.pitchCondition = pitchCondition;
  SimPlatform_PitchCondition(pitchCondition);
  match.bounceFactor = BOUNCE_FACTORS[pitchCondition];
  match.rollingFactor = ROLLING_FACTORS[pitchCondition];

  ChooseWind(wind);
  SetClock(length);

  for (int slot = 0; slot < 2; slot++) {
    const TeamController& controller = simWorld.controllers[slot];
    const bool computer = controller.type == CONTROL_COMPUTER;
    if (!computer) SimPlatform_HumanTeam(slot);
    // Reads the controller's type and strength, so skill level and controller types must be set
    // first. Human teams get 100.
    simWorld.teams[slot].strength = static_cast<uint8_t>(computer ? controller.strength : 100);
  }

  SimPlatform_HudMode(1);
  Match_PrepareTeams();
  match.injuriesLeft[0] = match.injuriesLeft[1] = 3;
  LineUp();
  SimPlatform_Sync();

  uint8_t r = Match_RunLoop();

  if (r && match.type == MATCH_SECOND_LEG && AggregateLevel(result)) {
    // True if this leg is the first one's score turned round, such as 2-1 and then 1-2. Neither
    // side then has more away goals, and changing the type to knockout sends the match on to extra
    // time.
    const bool sameScoreReversed = result[3] == simWorld.score[1] && result[4] == simWorld.score[0];
    if (!match.awayGoalsRule || sameScoreReversed) {
      match.type = MATCH_KNOCKOUT;
    } else if (simWorld.score[1] > result[3]) {
      result[0] = 1;
      SimPlatform_Message("# win on the away goals rule !", simWorld.teams[1].name, nullptr);
    } else {
      result[0] = 0;
      SimPlatform_Message("# win on the away goals rule !", simWorld.teams[0].name, nullptr);
    }
  }
  // Also reached by a second leg whose type was changed just above. The score is not cleared, so
  // extra-time goals add to it.
  if (r && match.type == MATCH_KNOCKOUT && AggregateLevel(result)) {
    match.extraTime = 1;
    SetClockText("15.00");
    if (match.normalExtraTime) {
      SimPlatform_Message("Extra Time !", nullptr, nullptr);
    } else {
      SimPlatform_Message("Golden goal - next goal wins !", nullptr, nullptr);
      match.goldenGoal = 1;
    }
    r = Match_RunLoop();
  }
  if (r && match.type == MATCH_KNOCKOUT && AggregateLevel(result)) {
    // The goals so far are moved into result and the score restarts at 0 for the kicks. The
    // closing sum then adds the kicks on top: 1-1 followed by 4-3 is reported as 5-4.
    result[3] = static_cast<uint8_t>(result[3] + simWorld.score[0]);
    result[4] = static_cast<uint8_t>(result[4] + simWorld.score[1]);
    simWorld.score[0] = simWorld.score[1] = 0;
    SimPlatform_Message("Penalty Shootout !", nullptr, nullptr);
    match.shootOut = 1;
    SetClockText("00:00");
    r = Match_RunLoop();
  }

  SimPlatform_EndOfMatch();
  // Must come before the teams are stored, or this match's cards and the restored fitness would be
  // missing from the team data.
  SettleCards();
  simWorld.tables.teamData[teamA] = simWorld.teams[0];
  simWorld.tables.teamData[teamB] = simWorld.teams[1];
  SimPlatform_EndOfMatch();
  result[3] = static_cast<uint8_t>(result[3] + simWorld.score[0]);
  result[4] = static_cast<uint8_t>(result[4] + simWorld.score[1]);
  // Leaves the shared state ready for the next match: default type, and open play as the phase.
  match.type = MATCH_FIRST;
  match.result = nullptr;  // the caller's record is attached for this match only
  simWorld.phase.phase = PHASE_OPEN_PLAY;
  simWorld.phase.subPhase = 1;
  return r;
}
