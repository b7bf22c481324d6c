#include "SimRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <initializer_list>
#include <strings.h>

#include "Error.h"
#include "Files.h"
#include "SimWorld.h"

namespace {

constexpr int TACTICS_VALUES = TACTICS_BLOCKS * TACTICS_PLAYERS * TACTICS_POSITIONS * 2;
constexpr const char* TACTICS_FALLBACK = "tactics/433.tac";

const StateAnimRow RESTING_ROW = {0, 0, 0, 0, 0, 100};

void Terminate(char* text, size_t size) { text[size - 1] = '\0'; }

int32_t ReadInt32LE(const uint8_t* bytes) {
  return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                              static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

void WriteInt32LE(uint8_t* bytes, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  bytes[0] = static_cast<uint8_t>(v);
  bytes[1] = static_cast<uint8_t>(v >> 8);
  bytes[2] = static_cast<uint8_t>(v >> 16);
  bytes[3] = static_cast<uint8_t>(v >> 24);
}

// Fills values from little-endian bytes; values past the end of the bytes keep what they held.
void DecodeInt32s(int32_t* values, int count, const uint8_t* bytes, int size) {
  for (int i = 0; i < count && (i + 1) * 4 <= size; i++) values[i] = ReadInt32LE(bytes + i * 4);
  const int whole = size / 4;
  if (whole < count && size % 4 != 0) {
    uint8_t partial[4];
    WriteInt32LE(partial, values[whole]);
    std::memcpy(partial, bytes + whole * 4, static_cast<size_t>(size % 4));
    values[whole] = ReadInt32LE(partial);
  }
}

void WarnShort(const char* name, int got, int wanted) {
  if (got < wanted) ERROR_WARNING("data file %s is short: %d of %d bytes", name, got, wanted);
}

// Reads a data file into buffer; warns naming the file when it is missing or holds fewer than
// `wanted` bytes. Answers the bytes read, -1 when the file did not open.
int ReadDataFile(const char* name, uint8_t* buffer, int size, int wanted) {
  int got = 0;
  if (!Sim_ReadFile(name, buffer, size, &got)) {
    ERROR_WARNING("missing data file %s", name);
    return -1;
  }
  WarnShort(name, got, wanted);
  return got;
}

// Truncates a single-precision result toward zero, held to the int range.
int32_t FloatToInt(float value) {
  if (!(value > -2147483648.0f)) return INT32_MIN;
  if (!(value < 2147483648.0f)) return INT32_MAX;
  return static_cast<int32_t>(value);
}

}  // namespace

// ---- Files -------------------------------------------------------------------------------

int Sim_ReadFile(const char* name, void* buffer, int n, int* bytesRead) {
  if (bytesRead != nullptr) *bytesRead = 0;
  File* file = File_Open(name, "rb");
  if (file == nullptr) return 0;
  const size_t got = n > 0 ? File_Read(buffer, 1, static_cast<size_t>(n), file) : 0;
  File_Close(file);
  if (bytesRead != nullptr) *bytesRead = static_cast<int>(got);
  return 1;
}

int Sim_FileExists(const char* name) {
  File* file = File_Open(name, "rb");
  if (file == nullptr) return 0;
  File_Close(file);
  return 1;
}

void Sim_TerminateTeamTexts(TeamRecord* team) {
  Terminate(team->name, sizeof team->name);
  Terminate(team->shortName, sizeof team->shortName);
  Terminate(team->formation, sizeof team->formation);
  for (PersonRecord& person : team->persons) Terminate(person.name, sizeof person.name);
}

int Sim_SetTeamData(const uint8_t* bytes, int size) {
  TeamRecord* teams = simWorld.tables.teamData;
  const int capacity = static_cast<int>(sizeof simWorld.tables.teamData);
  if (size > capacity) size = capacity;
  if (size > 0) std::memcpy(teams, bytes, static_cast<size_t>(size));
  const int count = (size + static_cast<int>(sizeof(TeamRecord)) - 1) / static_cast<int>(sizeof(TeamRecord));
  for (int i = 0; i < count; i++) Sim_TerminateTeamTexts(&teams[i]);
  if (count > simWorld.tables.teamCount) simWorld.tables.teamCount = count;
  return count;
}

void Sim_SetReferees(const uint8_t* bytes, int size) {
  TeamRecord& referees = simWorld.tables.referees;
  if (size > static_cast<int>(sizeof referees)) size = static_cast<int>(sizeof referees);
  if (size > 0) std::memcpy(&referees, bytes, static_cast<size_t>(size));
  Sim_TerminateTeamTexts(&referees);
}

void Sim_SetSqrtTable(const uint8_t* bytes, int size) {
  if (size > SIM_SQRT_ENTRIES) size = SIM_SQRT_ENTRIES;
  if (size > 0) std::memcpy(simWorld.tables.sqrt, bytes, static_cast<size_t>(size));
}

void Sim_SetPowerTable(const uint8_t* bytes, int size) {
  DecodeInt32s(simWorld.tables.power, SIM_POWER_ENTRIES, bytes, size);
}

// ---- Team data ranges -------------------------------------------------------------------------
// The values a person may bring into a match for the rules to play it. Fitness, card state,
// goals and strength are set again when a match starts; what comes from the file is held:
// - skill, shooting, passing, tackling 1..100 and goalkeeping 0..100: percentages; at 0 a
//   player never controls, shoots, passes or tackles with any effect;
// - an outfield player's base fitness 40..100: 40 is the least the rules themselves give (an
//   injured player comes back with 40 to 54);
// - the goalkeeper's goalkeeping 70..100 and base fitness 90..100: his speed comes from his
//   fitness and his reach and reactions from his goalkeeping. Below these he hardly ever
//   reaches a penalty, and a shoot-out between two such keepers goes on for hundreds of
//   rounds (at a base fitness of 40, as an empty file gives, next to none ends);
// - a fatigue rate of at least 1: at 0 a player never tires.

enum PersonRole { ANY_PERSON, KEEPER_ONLY, OUTFIELD_ONLY };

struct PersonRange {
  const char* field;
  size_t offset;
  uint8_t low, high;
  PersonRole role;
};

const PersonRange PERSON_RANGES[] = {
    {"skill", offsetof(PersonRecord, skill), 1, 100, ANY_PERSON},
    {"goalkeeping", offsetof(PersonRecord, goalkeeping), 70, 100, KEEPER_ONLY},
    {"goalkeeping", offsetof(PersonRecord, goalkeeping), 0, 100, OUTFIELD_ONLY},
    {"shooting", offsetof(PersonRecord, shooting), 1, 100, ANY_PERSON},
    {"passing", offsetof(PersonRecord, passing), 1, 100, ANY_PERSON},
    {"fatigue rate", offsetof(PersonRecord, fatigueRate), 1, 255, ANY_PERSON},
    {"tackling", offsetof(PersonRecord, tackling), 1, 100, ANY_PERSON},
    {"base fitness", offsetof(PersonRecord, baseFitness), 90, 100, KEEPER_ONLY},
    {"base fitness", offsetof(PersonRecord, baseFitness), 40, 100, OUTFIELD_ONLY},
};

bool AppliesTo(const PersonRange& range, int person) {
  return range.role == ANY_PERSON || (range.role == KEEPER_ONLY) == (person == 0);
}

int Sim_HoldTeamRecord(TeamRecord* team, const char* file, int record) {
  int held = 0;
  char first[160] = "";
  for (int n = 0; n < TEAM_PERSONS; n++) {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&team->persons[n]);
    for (const PersonRange& range : PERSON_RANGES) {
      if (!AppliesTo(range, n)) continue;
      uint8_t& value = bytes[range.offset];
      const uint8_t kept = std::clamp(value, range.low, range.high);
      if (kept == value) continue;
      if (held++ == 0)
        std::snprintf(first, sizeof first, "person %d (\"%s\") %s %d held to %d", n, team->persons[n].name,
                      range.field, value, kept);
      value = kept;
    }
  }
  // A formation that names no tactics file the rules could load plays the fallback's.
  char* formation = team->formation[0] == '*' ? team->formation + 1 : team->formation;
  if (!Tactics_IsSafeName(formation)) {
    if (held++ == 0) std::snprintf(first, sizeof first, "formation \"%s\" held to \"*433\"", team->formation);
    std::snprintf(team->formation, sizeof team->formation, "*433");
  }
  if (held > 0 && file)
    ERROR_WARNING("data file %s: record %d (\"%s\"): %d value(s) outside the playable ranges held to them, the first: %s",
                  file, record, team->name, held, first);
  return held;
}

// Every record of the table is held, those the file did not hold (zero) among them: a match
// plays whichever two records it is given.
int Sim_LoadTeamData(const char* name) {
  static uint8_t buffer[sizeof(TeamRecord) * SIM_MAXTEAMS];
  const int got = ReadDataFile(name, buffer, static_cast<int>(sizeof buffer), static_cast<int>(sizeof(TeamRecord)));
  const int count = got > 0 ? Sim_SetTeamData(buffer, got) : 0;
  for (int i = 0; i < SIM_MAXTEAMS; i++)
    Sim_HoldTeamRecord(&simWorld.tables.teamData[i], i < count ? name : nullptr, i);
  if (got >= 0 && count < SIM_MATCH_RECORDS)
    ERROR_WARNING("data file %s holds %d team record(s), fewer than the %d a match uses: the others play with the "
                  "least playable values",
                  name, count, SIM_MATCH_RECORDS);
  return got < 0 ? 0 : 1;
}

int Sim_LoadReferees(const char* name) {
  uint8_t buffer[sizeof(TeamRecord)];
  const int got = ReadDataFile(name, buffer, static_cast<int>(sizeof buffer), static_cast<int>(sizeof buffer));
  if (got < 0) return 0;
  Sim_SetReferees(buffer, got);
  return 1;
}

int Sim_FindBadSqrtEntry(const uint8_t* table) {
  int root = 0;  // the truncated root of n
  for (int n = 0; n < SIM_SQRT_ENTRIES; n++) {
    while ((root + 1) * (root + 1) <= n) root++;
    // The root rounds up once n passes root² + root (root + 0.5 squared lies between).
    const int rounded = n > root * root + root ? root + 1 : root;
    if (table[n] != root && table[n] != rounded) return n;
  }
  return -1;
}

int Sim_SqrtTableUsable(void) { return Sim_FindBadSqrtEntry(simWorld.tables.sqrt) < 0; }

// Every distance of the match goes through the square-root table: with wrong roots the
// players never bring the ball back to halfway and no half ends. A table that is missing,
// short or wrong is a fatal error; when it is ignored the table is left empty, which no
// match plays on.
int Sim_LoadSqrtTable(void) {
  static uint8_t buffer[SIM_SQRT_ENTRIES];
  std::memset(simWorld.tables.sqrt, 0, sizeof simWorld.tables.sqrt);
  int got = 0;
  if (!Sim_ReadFile(SIM_SQRT_FILE, buffer, SIM_SQRT_ENTRIES, &got)) {
    ERROR_FATAL("missing data file %s", SIM_SQRT_FILE);
    return 0;
  }
  if (got < SIM_SQRT_ENTRIES) {
    ERROR_FATAL("data file %s is short: %d of %d bytes", SIM_SQRT_FILE, got, SIM_SQRT_ENTRIES);
    return 0;
  }
  const int bad = Sim_FindBadSqrtEntry(buffer);
  if (bad >= 0) {
    ERROR_FATAL("data file %s: entry %d holds %d, which is no square root of %d", SIM_SQRT_FILE, bad, buffer[bad], bad);
    return 0;
  }
  Sim_SetSqrtTable(buffer, got);
  return 1;
}

// Bound of a kick power. A header or volley starts from the table's power P and only
// weakens it (by sqrt(od) / 20 with od < 400, by at most 195 / 256, and by h / 800 with
// 0 <= h < 40960 twice, which adds at most 102 to a negative P). Its products in 32 bits:
// - the shot (Ball_Shoot): (P >> 1) x (100 - shooting) <= 78 |P|, P x (sqrt(goal
//   distance) + 144) <= 287 |P| and P x 47;
// - the kick along the pad (the pass): P x (3 x RUN.x + CP.vx). A body runs at most
//   255 x 4500 / 75 = 15300 a step and gains 5 % a step over a jump of at most 39 steps
//   (under 103000), so |3 x RUN.x + CP.vx| < 2^17.
// |P| <= 2^14 keeps (2^14 + 102) x 2^17 and every shot product below 2^31. The ball's speed
// cap is reached from a power of 327, so the bound changes no kick a table can mean.
constexpr int32_t KICK_POWER_BOUND = 1 << 14;

int Sim_LoadPowerTable(void) {
  uint8_t buffer[SIM_POWER_ENTRIES * 4];
  const int got = ReadDataFile(SIM_POWER_FILE, buffer, static_cast<int>(sizeof buffer), static_cast<int>(sizeof buffer));
  if (got < 0) return 0;
  Sim_SetPowerTable(buffer, got);
  for (int d = 0; d < SIM_POWER_ENTRIES; d++) {
    int32_t& power = simWorld.tables.power[d];
    const int32_t held = std::clamp(power, -KICK_POWER_BOUND, KICK_POWER_BOUND);
    if (held == power) continue;
    ERROR_WARNING("data file %s: entry %d, kick power %d held to %d", SIM_POWER_FILE, d, power, held);
    power = held;
  }
  return 1;
}

// ---- State animation tables ---------------------------------------------------------------

void Sim_BuildAnimTables(void) {
  StateAnimRow (&tables)[SIM_ANIMSETS][SIM_STATES] = simWorld.tables.animTables;
  StateAnimRow* outfield = tables[ANIMSET_OUTFIELD];
  StateAnimRow* keeper = tables[ANIMSET_KEEPER];
  StateAnimRow* ball = tables[ANIMSET_BALL];

  outfield[STATE_NORMAL] = {1, 42, 34, 0, 0, 100};
  outfield[STATE_THROW_IN] = {95, 104, 104, 20, 20, 99999999};
  outfield[STATE_TACKLE] = {43, 56, 56, 30, 16, 75};
  outfield[STATE_FALLEN] = {85, 94, 94, 45, 30, 1000};
  outfield[STATE_OFF_PITCH] = {33, 35, 36, 0, 0, 2147483647};
  outfield[STATE_PASS] = {1, 42, 34, 0, 0, 1000};
  // The shot only comes from the presentation; it runs like the pass.
  outfield[STATE_SHOOT] = outfield[STATE_PASS];

  keeper[STATE_NORMAL] = {1, 42, 12, 0, 0, 100};
  keeper[4] = keeper[5] = {57, 70, 70, 60, 30, 100};
  keeper[6] = keeper[7] = {71, 84, 84, 60, 30, 100};
  for (int state : {STATE_THROW_IN, STATE_OFF_PITCH, STATE_PASS, STATE_SHOOT}) keeper[state] = outfield[state];

  ball[STATE_NORMAL] = {0, 0, 0, 0, 0, 100};
  for (int state : {3, 4, 5, 6, 7, 9, 10, 11}) ball[state] = keeper[state];

  // Rows no body reaches still need a speed divisor: they rest like the set's normal state.
  for (StateAnimRow* table : {outfield, keeper, ball})
    for (int state = 0; state < SIM_STATES; state++)
      if (table[state].speedDivisor == 0) table[state] = table[STATE_NORMAL];
}

const StateAnimRow* Sim_AnimRow(int animSet, int state) {
  if (animSet < 0 || animSet >= SIM_ANIMSETS || state < 0 || state >= SIM_STATES) return &RESTING_ROW;
  const StateAnimRow* row = &simWorld.tables.animTables[animSet][state];
  return row->speedDivisor != 0 ? row : &RESTING_ROW;
}

// ---- Tactics ------------------------------------------------------------------------------

int Tactics_IsSafeName(const char* name) {
  const size_t length = strnlen(name, 27);
  if (length == 0 || length > 26) return 0;
  for (size_t i = 0; i < length; i++) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c <= ' ' || c >= 0x7F || c == '/' || c == '\\' || c == ':') return 0;
  }
  return std::strstr(name, "..") == nullptr;
}

void Tactics_ListFiles(void) {
  SimTables& tables = simWorld.tables;
  tables.tacticsFileCount = 0;
  const char* folder = File_VerifyFilename("tactics");
  if (folder == nullptr) return;
  // Loose files only, as a folder listing sees them; a name too long to keep is left out.
  std::vector<std::string> names;
  std::error_code error;
  for (auto entry = std::filesystem::directory_iterator(folder, error);
       !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.size() > 4 && name.size() < SIM_TACTICS_NAME && strcasecmp(name.c_str() + name.size() - 4, ".tac") == 0 &&
        entry->is_regular_file(error))
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (tables.tacticsFileCount == SIM_TACTICS_FILES) break;
    std::snprintf(tables.tacticsFiles[tables.tacticsFileCount++], SIM_TACTICS_NAME, "%s", name.c_str());
  }
}

void Tactics_SetRaw(int slot, const uint8_t* bytes, int size) {
  DecodeInt32s(&simWorld.tables.rawTactics[slot & 1][0][0][0][0], TACTICS_VALUES, bytes, size);
}

// A place off the pitch is one the players could never reach (and its conversion to
// simulation units would overflow): each is held to the pitch's edge.
static void HoldPlacesOnPitch(int slot, const char* path) {
  static const int32_t LIMITS[2] = {TACTICS_PITCH_WIDTH, TACTICS_PITCH_LENGTH};
  static const char* const AXES[2] = {"x", "y"};
  for (int block = 0; block < TACTICS_BLOCKS; block++)
    for (int player = 0; player < TACTICS_PLAYERS; player++)
      for (int position = 0; position < TACTICS_POSITIONS; position++)
        for (int axis = 0; axis < 2; axis++) {
          int32_t& value = simWorld.tables.rawTactics[slot][block][player][position][axis];
          const int32_t held = std::clamp(value, 0, LIMITS[axis]);
          if (held == value) continue;
          ERROR_WARNING("data file %s: block %d, player %d, position %d: %s %d held to %d", path, block, player,
                        position, AXES[axis], value, held);
          value = held;
        }
}

int Tactics_Load(int slot, const char* formation, int factor) {
  slot &= 1;
  char stem[32];
  std::snprintf(stem, sizeof stem, "%.26s", formation[0] == '*' ? formation + 1 : formation);
  char path[64];
  if (Tactics_IsSafeName(stem)) {
    std::snprintf(path, sizeof path, "tactics/%s.tac", stem);
  } else {
    ERROR_WARNING("formation name \"%s\" refused", stem);
    std::snprintf(path, sizeof path, "%s", TACTICS_FALLBACK);
  }

  uint8_t buffer[TACTICS_FILE_SIZE];
  int got = 0;
  if (!Sim_ReadFile(path, buffer, TACTICS_FILE_SIZE, &got)) {
    ERROR_WARNING("missing data file %s", path);
    std::snprintf(path, sizeof path, "%s", TACTICS_FALLBACK);
    if (!Sim_ReadFile(path, buffer, TACTICS_FILE_SIZE, &got)) {
      ERROR_WARNING("missing data file %s", path);
      return 0;
    }
  }
  WarnShort(path, got, TACTICS_FILE_SIZE);
  Tactics_SetRaw(slot, buffer, got);
  HoldPlacesOnPitch(slot, path);
  Tactics_Stretch(slot, factor);
  return 1;
}

void Tactics_Stretch(int slot, int factor) {
  const float s = ((static_cast<float>(factor) - 2.0f - 0.25f) * 8.0f + 100.0f) / 100.0f;
  if (!(s > 0.0f)) return;  // only a factor far outside a byte could make it so
  for (auto& block : simWorld.tables.rawTactics[slot & 1])
    for (auto& player : block)
      for (int position = 0; position < TACTICS_POSITIONS; position++) {
        int32_t& y = player[position][1];
        if (position == TACTICS_KICK_OFF) {
          if (y < 1136) {
            y = FloatToInt(1376.0f - static_cast<float>(1376 - y) / s);
            if (y < 24) y = 24;
          }
        } else if (y >= 1376) {
          y = FloatToInt(2752.0f - static_cast<float>(2752 - y) / s);
        } else {
          y = FloatToInt(static_cast<float>(y) * s);
        }
      }
}

// Slot 1 is mirrored through the centre spot: its zone r * 3 + c reads the file's zone
// (3 - r) * 3 + (2 - c), and the set pieces on the left and right change places.
static int MirroredPosition(int position) {
  if (position < 12) return 11 - position;
  switch (position) {
    case TACTICS_CORNER_LEFT: return TACTICS_CORNER_RIGHT;
    case TACTICS_CORNER_RIGHT: return TACTICS_CORNER_LEFT;
    case TACTICS_GOAL_KICK_LEFT: return TACTICS_GOAL_KICK_RIGHT;
    case TACTICS_GOAL_KICK_RIGHT: return TACTICS_GOAL_KICK_LEFT;
    default: return position;
  }
}

void Tactics_Convert(void) {
  SimTables& t = simWorld.tables;
  for (int block = 0; block < TACTICS_BLOCKS; block++)
    for (int player = 0; player < TACTICS_PLAYERS; player++)
      for (int position = 0; position < TACTICS_POSITIONS; position++) {
        const int32_t* own = t.rawTactics[0][block][player][position];
        t.tactics[0][block][player][position] = {own[0] * 1024 + 0x30000, own[1] * 1024 + 0x30000};
        // Slot 1's block b is read while slot b has the ball: its file's block 1 - b.
        const int32_t* other = t.rawTactics[1][1 - block][player][MirroredPosition(position)];
        t.tactics[1][block][player][position] = {0x210000 - (other[0] * 1024 + 0x30000),
                                                 0x310000 - (other[1] * 1024 + 0x30000)};
      }
}

SimPoint Tactics_Place(int slot, int holder, int player, int position) {
  if (player < 0 || player >= TACTICS_PLAYERS || position < 0 || position >= TACTICS_POSITIONS)
    return {PITCH_CENTRE_X, PITCH_HALFWAY};
  return simWorld.tables.tactics[slot & 1][holder & 1][player][position];
}

void Tactics_ChooseAndLoad(void) {
  static const char* const TRAILING[5] = {"*532", "*424", "*442", "*541", "*433"};
  static const char* const LEADING[5] = {"*424", "*442", "*532", "*541", "*433"};
  static const char* const LEVEL[5] = {"*424", "*532", "*442", "*433", "*541"};
  for (int slot = 0; slot < 2; slot++) {
    if (simWorld.controllers[slot].type != CONTROL_COMPUTER) continue;
    const int j = Sim_Random(Sim_Random(500)) / 100;
    const int32_t own = simWorld.score[slot];
    const int32_t other = simWorld.score[1 - slot];
    TeamRecord& team = simWorld.teams[slot];
    const char* formation;
    if (own < other) {
      team.tacticFactor = static_cast<uint8_t>(Sim_Random(3) + 2);
      formation = TRAILING[j];
    } else if (own > other) {
      team.tacticFactor = static_cast<uint8_t>(2 - Sim_Random(3));
      formation = LEADING[j];
    } else {
      team.tacticFactor = static_cast<uint8_t>(Sim_Random(3) + 1);
      formation = LEVEL[j];
    }
    std::snprintf(team.formation, sizeof team.formation, "%s", formation);
  }
  for (int slot = 0; slot < 2; slot++)
    Tactics_Load(slot, simWorld.teams[slot].formation, simWorld.teams[slot].tacticFactor);
  Tactics_Convert();
}

// ---- Attributes ---------------------------------------------------------------------------

void Match_SetOutfieldAttributes(PitchObject* body, const TeamRecord* team, const PersonRecord* person) {
  SimPlatform_Attributes(body, team, person);
  const int strength = team->strength;
  const int b = (2 * strength + 100) / 3;
  body->speed = static_cast<uint8_t>((person->fitness / 2 + 65) * strength / 100);
  body->skill = static_cast<uint8_t>(person->skill * b / 100);
  body->shooting = static_cast<uint8_t>(b * person->shooting / 100);
  body->passing = static_cast<uint8_t>(b * person->passing / 100);
  body->tackling = static_cast<uint8_t>(b * person->tackling / 100);
  int combined = body->skill + body->tackling;
  if (strength != 100) combined = combined * 4 / 5;
  body->combined = static_cast<uint8_t>(combined);
  body->busy = 0;
}

void Match_SetKeeperAttributes(PitchObject* body, const TeamRecord* team, const PersonRecord* person) {
  SimPlatform_Attributes(body, team, person);
  const int strength = team->strength;
  body->speed = static_cast<uint8_t>((person->fitness / 2 + 62) * strength / 100);
  body->skill = static_cast<uint8_t>(strength * (person->goalkeeping + 45) / 150 + simWorld.match.keeperBonus);
  if (body->skill > 110) body->skill = 110;
  body->tackling = 95;
  body->passing = 95;
  int combined = body->skill + 95;
  if (strength < 100) combined = combined * 3 / 4;
  body->combined = static_cast<uint8_t>(combined);
}

void Match_SetOfficialAttributes(PitchObject* body) {
  SimPlatform_Attributes(body, nullptr, nullptr);
  body->speed = 85;
  body->skill = 85;
  body->tackling = 75;
  body->combined = 160;
}

void Match_SetupAttributes(void) {
  for (int slot = 0; slot < 2; slot++) {
    const TeamRecord* team = &simWorld.teams[slot];
    Match_SetKeeperAttributes(Sim_Player(slot, 0), team, &team->persons[0]);
    for (int n = 1; n < SIM_PLAYERS; n++) Match_SetOutfieldAttributes(Sim_Player(slot, n), team, &team->persons[n]);
  }
}

void Match_PrepareTeams(void) {
  Tactics_ChooseAndLoad();
  Match_SetupAttributes();
  SimPlatform_TeamChanged();
}
