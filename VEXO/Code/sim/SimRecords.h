// SimRecords: the records the simulation works on and the data files they come from:
// team and referee records, the square-root and kick-power tables, tactics files and their
// conversion to pitch places, the state animation tables and the bodies' attribute bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SimUnits.h"

// PersonRecord: 43 bytes inside a TeamRecord (a player, or a referee in "sys/referee.dat").
struct PersonRecord {
  char name[23];
  uint8_t skill;
  uint8_t fitness;       // a referee's card rate
  uint8_t goalkeeping;   // the match referee's copy holds the strictness
  uint8_t shooting;
  uint8_t passing;
  uint8_t fatigueRate;
  uint8_t tackling;
  uint8_t baseFitness;
  uint8_t goalsTotal;
  uint8_t unused32;
  uint8_t cardState;     // 0 none, 1 booked, 2 sent off
  uint8_t goalsMatch;
  uint8_t cardPoints;
  uint8_t unused36[7];
};

constexpr int TEAM_PERSONS = 16;

// TeamRecord: 771 bytes, the file record of a team (and of the referee list).
struct TeamRecord {
  char name[29];
  PersonRecord persons[TEAM_PERSONS];  // 0 keeper, 1..10 starters, 11..15 bench
  char shortName[17];
  uint8_t tacticFactor;
  char formation[27];                  // "*442": a leading '*' is not part of the file name
  uint8_t strength;                    // percentage, 100 neutral
  uint8_t unused763[8];
};

static_assert(sizeof(PersonRecord) == 43 && sizeof(TeamRecord) == 771, "file record sizes");
static_assert(offsetof(PersonRecord, skill) == 23 && offsetof(PersonRecord, cardPoints) == 35, "person offsets");
static_assert(offsetof(TeamRecord, shortName) == 717 && offsetof(TeamRecord, formation) == 735 &&
              offsetof(TeamRecord, strength) == 762, "team offsets");

enum PlayerState {
  STATE_NORMAL = 1,
  STATE_THROW_IN = 3,
  STATE_TACKLE = 4,  // also the slot-0 keeper's high dive; 5 the slot-1 keeper's
  STATE_FALLEN = 6,  // also the slot-0 keeper's low dive; 7 the slot-1 keeper's
  STATE_OFF_PITCH = 9,
  STATE_PASS = 10,
  STATE_SHOOT = 11,
};
constexpr int SIM_STATES = 16;

enum ControlType { CONTROL_PAD1 = 0, CONTROL_PAD2 = 1, CONTROL_COMPUTER = 4 };

enum AnimationSet { ANIMSET_BALL = 0, ANIMSET_KEEPER = 1, ANIMSET_OUTFIELD = 2 };
constexpr int SIM_ANIMSETS = 3;
constexpr int SIM_TACTICS_FILES = 64;  // tactics files listed at most
constexpr int SIM_TACTICS_NAME = 64;   // bytes of a listed name, its terminator included
constexpr int SIM_CAMERA_PRESETS = 9;

// PitchObject: one simulated body (player, official, ball or aim marker).
struct PitchObject {
  int32_t animSet;
  int32_t state;
  uint8_t direction;        // DirectionCode
  int32_t frame;            // negative while a hold runs
  int32_t frameStep;
  int32_t x, y;
  int32_t vx, vy;
  int32_t z, vz;
  int32_t instance;         // index of its SimInstance
  uint8_t run;
  uint8_t combined;         // separation weight
  uint8_t skill;            // a keeper's handling
  uint8_t speed;
  uint8_t tackling;
  uint8_t passing;
  uint8_t shooting;
  uint8_t busy;             // neither steered nor moved by the simulation
};

// SimInstance: display instance of a body or a fixed model, in simulation units / 64.
struct SimInstance {
  int32_t x, y, z;
  int16_t angles[3];  // angles[2] is the heading 0..2047
  int32_t modelKind;
};

enum SimModelSlot {
  SIM_MODEL_PITCH = 0,
  SIM_MODEL_FLAG = 1,
  SIM_MODEL_LINE = 2,
  SIM_MODEL_BALL = 3,
  SIM_MODEL_PLAYER = 4,
  SIM_MODEL_GOAL = 16,
};

constexpr int CONTROLLER_RING = 32;

// TeamController: one team's controls, written by a pad (through the game) or by computer control.
struct TeamController {
  uint8_t controlledPlayer;   // 1..10
  uint8_t lastRunDirection;
  uint8_t direction;          // DirectionCode asked for
  uint8_t dribble;
  uint8_t kickLatched;
  uint8_t dribbleEnable;
  uint8_t aPressed, aHeld, aExtra;  // A shoots, kicks and jumps
  uint8_t bPressed, bHeld, bExtra;  // B passes
  int32_t aftertouchTimer;
  uint8_t holding;
  uint8_t plannedDirection;
  int32_t holdCounter;
  uint8_t type;               // ControlType
  uint8_t ringIndex;
  SimPoint ring[CONTROLLER_RING];
  int32_t cameraQuadrant;     // the game's own
  int32_t pressure;           // computer parameters of the skill level
  int32_t reactionLag;
  int32_t interceptBlend;
  int32_t evasionBase;
  int32_t holdThreshold;
  int32_t strength;
};

// One row of a StateAnimTable; a table holds the rows of states 0..15 of one animation set.
struct StateAnimRow {
  int32_t first, last, rest;
  int32_t endMode;       // < 0 ping-pong, 0 loop, > 0 hold that many steps
  int32_t runStop;       // during a hold the run flag clears once frame >= -runStop
  int32_t speedDivisor;  // never 0
};

// Data files.
constexpr int SIM_MAXTEAMS = 81;
// The records a match of the game plays: 1 and 2 (Sim_RunMatches).
constexpr int SIM_MATCH_RECORDS = 3;
constexpr int SIM_REFEREES = 16;
constexpr int SIM_POWER_ENTRIES = 512;
constexpr int SIM_SQRT_ENTRIES = 65536;
constexpr int TACTICS_BLOCKS = 2;
constexpr int TACTICS_PLAYERS = 11;
constexpr int TACTICS_POSITIONS = 18;
constexpr int TACTICS_FILE_SIZE = TACTICS_BLOCKS * TACTICS_PLAYERS * TACTICS_POSITIONS * 2 * 4;  // 3168
constexpr int32_t TACTICS_PITCH_WIDTH = 1728;   // places: x across 0..1728 and y along 0..2752
constexpr int32_t TACTICS_PITCH_LENGTH = 2752;  // in whole units

// Tactics positions beyond the 12 zones.
enum TacticsPosition {
  TACTICS_CORNER_LEFT = 12,
  TACTICS_KICK_OFF = 13,
  TACTICS_CORNER_RIGHT = 14,
  TACTICS_GOAL_KICK_LEFT = 15,
  TACTICS_FREE_KICK_WALL = 16,
  TACTICS_GOAL_KICK_RIGHT = 17,
};

// File access through the engine's file layer. Sim_ReadFile answers 1 when the file opened
// (up to n bytes read; bytesRead may be null), 0 when it did not.
int Sim_ReadFile(const char* name, void* buffer, int n, int* bytesRead);
int Sim_FileExists(const char* name);

constexpr const char* SIM_SQRT_FILE = "sys/sqrt.dat";
constexpr const char* SIM_POWER_FILE = "sys/power.dat";

// Loaders: a missing file leaves the table as it was and warns naming the file. The
// square-root table is the exception: missing, short or wrong, it is a fatal error (and,
// ignored, leaves an empty table). Kick powers are held to +-2^14 and tactics places to
// the pitch, with a warning for each value held.
// Reads the team data file and holds every record of the table to the playable ranges (a
// warning names the file and each record of it that had values outside them).
int Sim_LoadTeamData(const char* name);
// Holds one record's values to the ranges the rules can play; answers how many were held,
// with a warning naming the file and the record when a file is given.
int Sim_HoldTeamRecord(TeamRecord* team, const char* file, int record);
int Sim_LoadReferees(const char* name);
int Sim_LoadSqrtTable(void);
int Sim_LoadPowerTable(void);
// The first entry of a 65536-entry table that is neither the truncated nor the rounded
// square root of its index, -1 when there is none.
int Sim_FindBadSqrtEntry(const uint8_t* table);
// Non-zero when the loaded table holds square roots: no match is played without it.
int Sim_SqrtTableUsable(void);

// In-memory forms of the loaders (the files' bytes; a short buffer fills what it has).
int Sim_SetTeamData(const uint8_t* bytes, int size);
void Sim_SetReferees(const uint8_t* bytes, int size);
void Sim_SetSqrtTable(const uint8_t* bytes, int size);
void Sim_SetPowerTable(const uint8_t* bytes, int size);
void Sim_TerminateTeamTexts(TeamRecord* team);

// State animation tables, filled at start-up.
void Sim_BuildAnimTables(void);
// The row of a set and state; an unknown set or state reads a resting row.
const StateAnimRow* Sim_AnimRow(int animSet, int state);

// Tactics.
int Tactics_IsSafeName(const char* name);
int Tactics_Load(int slot, const char* formation, int factor);
void Tactics_SetRaw(int slot, const uint8_t* bytes, int size);
void Tactics_Stretch(int slot, int factor);
void Tactics_Convert(void);
void Tactics_ChooseAndLoad(void);
// Lists the ".tac" files of the data folder's tactics folder, in name order.
void Tactics_ListFiles(void);
// The converted place of a player for a situation, while team slot `holder` has the ball.
SimPoint Tactics_Place(int slot, int holder, int player, int position);

// Attribute bytes of the bodies.
void Match_SetupAttributes(void);
void Match_SetOutfieldAttributes(PitchObject* body, const TeamRecord* team, const PersonRecord* person);
void Match_SetKeeperAttributes(PitchObject* body, const TeamRecord* team, const PersonRecord* person);
void Match_SetOfficialAttributes(PitchObject* body);
void Match_PrepareTeams(void);
