// SimWorld: every piece of simulation state in one record, grouped by concern, so that a
// test can reset it whole and two matches in one process are independent when wanted.
// The game keeps one world for the whole run (team data changes carry over between matches).
#pragma once

#include <cstdint>

#include "SimRecords.h"
#include "SimUnits.h"

enum MatchType { MATCH_KNOCKOUT = 1, MATCH_FIRST = 2, MATCH_SECOND_LEG = 3 };

constexpr int SIM_PLAYERS = 11;
constexpr int SIM_OFFICIALS = 3;
constexpr int SIM_BODIES = 25;  // 22 players and 3 officials: the bodies that are separated
constexpr int SIM_OBJECT_OFFICIAL = 22;
constexpr int SIM_OBJECT_BALL = 25;
constexpr int SIM_OBJECT_MARKER = 26;
constexpr int SIM_OBJECTS = 27;
constexpr int SIM_FLAGS = 6;
constexpr int SIM_EFFECT_SLOTS = 48;  // 32 and 16 effect slots sharing one display record
constexpr int SIM_MAXINSTANCES = 96;
constexpr int BALL_HISTORY = 16;
constexpr int32_t KEEPER_REACTION_DIVISOR = 9;  // the match runner's, set before every match

struct SimUnitsState {
  uint32_t randomState;
  uint32_t clockOrigin;
  char substring[256];
};

// Tables read from the data files and built at start-up.
struct SimTables {
  uint8_t sqrt[SIM_SQRT_ENTRIES];
  int32_t power[SIM_POWER_ENTRIES];
  TeamRecord teamData[SIM_MAXTEAMS];
  int teamCount;                       // records the team data file held
  TeamRecord referees;
  int32_t rawTactics[2][TACTICS_BLOCKS][TACTICS_PLAYERS][TACTICS_POSITIONS][2];
  SimPoint tactics[2][TACTICS_BLOCKS][TACTICS_PLAYERS][TACTICS_POSITIONS];
  StateAnimRow animTables[SIM_ANIMSETS][SIM_STATES];
  int32_t stateWeights[SIM_STATES];    // separation weight of each state
  // The tactics files found at start-up, and camera presets over the pitch: kept for a
  // host, nothing in the simulation reads them.
  char tacticsFiles[SIM_TACTICS_FILES][SIM_TACTICS_NAME];
  int tacticsFileCount;
  SimPoint cameraPresets[SIM_CAMERA_PRESETS];
};

// Settings of the match being played.
struct SimMatchSettings {
  PersonRecord referee;      // goalkeeping byte holds the strictness
  int strictness;
  int skillLevel;
  int pitchCondition;
  int bounceFactor;          // vertical speed kept per 1024 at a bounce
  int rollingFactor;         // ground speed kept per 1024 each step
  int windX, windY, windStrength;
  int length;
  int clockStep;
  int halfLength;            // in steps
  int fatigueDivisor;
  int keeperBonus;
  uint8_t goldenGoal;
  uint8_t extraTime;
  uint8_t shootOut;
  int type;                  // MatchType
  uint8_t awayGoalsRule;     // set by a host only
  uint8_t normalExtraTime;   // extra-time mode: 0 golden goal, 1 normal extra time
  uint8_t injuriesLeft[2];
  uint8_t specialMode;
  uint8_t* result;           // the caller's five-byte result record, during its match
  uint8_t ownResult[5];      // stands in when the caller gives none
};

// Ball state beyond its PitchObject: the history ring and last step's absolute speeds.
struct SimBallState {
  SimPoint historyPosition[BALL_HISTORY];
  int32_t historyVelocity[BALL_HISTORY][3];
  int historyIndex;
  int32_t absVX, absVY, absVZ;
};

// Per-step measurements; d2 values in whole units, +1.
struct SimMeasures {
  int32_t ballSpeed2;
  int32_t D[2][SIM_PLAYERS];
  int32_t E[2][SIM_PLAYERS];        // to the predicted point
  uint8_t controlled[2];
  uint8_t second[2];
  int32_t controlledDistance[2];
  SimPoint predicted;               // ball + 15 x velocity
  int32_t goalDistance[2];          // to the goal mouth each slot defends
  int32_t refereeDistance;
  int32_t pairDistance;             // between the two controlled players
  int looseBallTeam;
  // The bodies as the separation measured them (whole units clamped to +-16383) and the body
  // tables as they stood then: the nearest and cross distances of that step are worked out
  // from these when a decision asks for one.
  int16_t unitX[SIM_BODIES], unitY[SIM_BODIES];
  uint8_t crossBodies[2][SIM_PLAYERS];
};

struct SimClock {
  char text[6];          // "MM.SS"; the separator is ':' from a later half's kick-off
  int32_t accumulator;
  int half;
  uint8_t matchOver;
  uint8_t swapAtEnd;     // the teams are on swapped ends
  int32_t secondsPastTime;  // clock seconds run off since time was up, the ball far from halfway
};

// Phase state (the phase machine's own record).
struct SimPhaseState {
  uint8_t phase;             // MatchPhase
  uint8_t subPhase;
  int32_t stepCounter;
  int possession;            // team slot that last touched the ball or takes the restart
  int lastToucher;           // its player number; also the restart taker
  SimPoint restartSpot;
  int32_t restartWord;
  uint8_t restartDirection;
  int32_t aimSwing;          // swing speed of the aim marker
  int32_t aimX;              // a penalty's aim across the goal, taken from the marker
  SimPoint celebration;      // where the scorer runs after a goal
  int pendingCard;           // opposing player number whose foul earned a card, 0 none
  int passReceiverTeam;      // -1 none
  int passReceiverNumber;
  SimPoint passTarget;
  int32_t passLastDistance;
  SimPoint wallTarget;
  int kickResult;            // shoot-out: non-zero once the kick has gone in
  int commentaryCount;
};

// Open-play values of player control, keepers, shots and passes.
struct SimPlayState {
  int32_t offsideLine[2];
  uint8_t lifted;
  int32_t tackleTimer;
  int32_t stepsSincePass;
  int32_t dribbleSoundCounter;
  int32_t passTimer;
  int32_t stepsSinceShot;
  int32_t keeperReactionDivisor;
  int32_t diveTimer;
  int32_t keeperKickSteps;
  int rememberedAttacker;
};

struct SimSpecialAnim {
  int32_t speedLent;
  int32_t recordedState;  // -1 none
};

// State of the presentation layer.
// The virtual screen the simulation was set up for; kept for a host, the match does not read it.
struct SimVirtualScreen {
  int width, height;
  int halfWidth, halfHeight;
  int quarterHeight;
};

struct SimPresentState {
  uint8_t endsSwapped;
  float pitchWidth, pitchLength;
  SimVirtualScreen screen;
  SimSpecialAnim special[2][SIM_PLAYERS];
};

struct SimWorld {
  SimUnitsState units;
  SimTables tables;
  SimMatchSettings match;
  TeamRecord teams[2];                 // the playing records of team slots 0 and 1
  int32_t score[2];
  PitchObject objects[SIM_OBJECTS];
  int objectCount;
  uint8_t players[2][SIM_PLAYERS];     // body tables: object index of player n of a slot
  TeamController controllers[2];
  SimInstance instances[SIM_MAXINSTANCES];
  int instanceCount;
  int pitchInstance;
  int flagInstances[SIM_FLAGS];
  int markerInstances[2];
  int goalInstances[2];
  int effectInstances[SIM_EFFECT_SLOTS];
  SimBallState ball;
  SimMeasures measure;
  SimClock clock;
  SimPhaseState phase;
  SimPlayState play;
  SimPresentState present;
  uint32_t platformFrameCounter;       // only a platform advances it; this one never does
};

extern SimWorld simWorld;

// Clears the whole world (tables included) to the state before start-up.
void SimWorld_Reset(void);

// The accessors below run in every loop over the bodies of a step: they are kept inline.
inline PitchObject* Sim_Player(int team, int number) {
  return &simWorld.objects[simWorld.players[team & 1][number < 0 || number >= SIM_PLAYERS ? 0 : number]];
}

inline PitchObject* Sim_Official(int index) {
  return &simWorld.objects[SIM_OBJECT_OFFICIAL + (index < 0 || index >= SIM_OFFICIALS ? 0 : index)];
}

inline PitchObject* Sim_BallObject(void) { return &simWorld.objects[SIM_OBJECT_BALL]; }
inline PitchObject* Sim_AimMarker(void) { return &simWorld.objects[SIM_OBJECT_MARKER]; }

// Null for an index outside the pool.
inline SimInstance* Sim_Instance(int index) {
  return index >= 0 && index < simWorld.instanceCount ? &simWorld.instances[index] : nullptr;
}

// d2 between two points in whole units, +1.
inline int32_t Sim_Distance2(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int64_t dx = (x1 >> 10) - (x2 >> 10);
  const int64_t dy = (y1 >> 10) - (y2 >> 10);
  const int64_t d2 = dx * dx + dy * dy + 1;
  return d2 > INT32_MAX ? INT32_MAX : static_cast<int32_t>(d2);
}
