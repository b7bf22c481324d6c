// The match simulation's data files: the square-root and kick-power tables, the team data
// of the sixteen national teams, the referees, and the five tactics files.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Makedata.h"

namespace {

constexpr int TEAM_RECORD_SIZE = 771;
constexpr int PERSON_SIZE = 43;
constexpr int PERSONS = 16;

// A small deterministic generator, so that every run writes the same files.
struct Dice {
  uint32_t state;
  int Next(int n) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) % static_cast<uint32_t>(n));
  }
  int Between(int low, int high) { return low + Next(high - low + 1); }
};

bool WriteSqrt(const std::filesystem::path& out) {
  std::vector<uint8_t> bytes(65536);
  for (uint32_t n = 0; n < bytes.size(); n++) {
    uint32_t root = static_cast<uint32_t>(std::sqrt(static_cast<double>(n)));
    while (root * root > n) root--;
    while ((root + 1) * (root + 1) <= n) root++;
    bytes[n] = static_cast<uint8_t>(root);
  }
  return makedata::WriteFile(out, "Data/sys/sqrt.dat", bytes);
}

// Kick power of headers and volleys by the kicker's squared distance to the ball. A shot flies
// at power x 47 and a standing kicker's volley at power x 33.75. Every entry stays below 327,
// where a shot would leave at the ball's speed cap (sqrt(250) x 1024) and no keeper could reach
// it. A ball met at the feet (324) still carries a lifted volley from the own box over the
// halfway line on the heaviest pitch; one met at full stretch (290, from 150 on) still rolls
// into the goal from the edge of the box on every pitch (from about 286 it would stop short).
constexpr int POWER_AT_FEET = 324;
constexpr int POWER_AT_STRETCH = 290;
constexpr int POWER_FALL_END = 150;

bool WritePower(const std::filesystem::path& out) {
  std::vector<uint8_t> bytes;
  int last = 0;
  for (int d = 0; d < 512; d++) {
    const int falling = POWER_AT_FEET - (POWER_AT_FEET - POWER_AT_STRETCH) * d / POWER_FALL_END;
    if (d < 380) last = std::max(POWER_AT_STRETCH, falling);
    makedata::PutU32LE(bytes, static_cast<uint32_t>(last));
  }
  return makedata::WriteFile(out, "Data/sys/power.dat", bytes);
}

void PutText(std::vector<uint8_t>& record, size_t offset, size_t size, const std::string& text) {
  const size_t length = std::min(text.size(), size - 1);
  std::memcpy(record.data() + offset, text.data(), length);
}

const char* const SYLLABLES[] = {"ka", "ro", "vel", "man", "dri", "so", "ten", "lu", "bor", "ni", "sta", "mer",
                                 "cal", "va", "din", "ho", "rek", "par", "zen", "ol", "fin", "gra", "tu", "les"};
const char INITIALS[] = "ABCDEFGHIJKLMNOPRSTVW";

std::string InventedName(Dice& dice) {
  std::string surname;
  const int parts = dice.Between(2, 3);
  for (int i = 0; i < parts; i++) surname += SYLLABLES[dice.Next(sizeof SYLLABLES / sizeof *SYLLABLES)];
  surname[0] = static_cast<char>(surname[0] - 'a' + 'A');
  return std::string(1, INITIALS[dice.Next(sizeof INITIALS - 1)]) + ". " + surname;
}

enum Role { KEEPER, DEFENDER, MIDFIELDER, FORWARD };

struct Formation {
  const char* name;
  int defenders, midfielders, forwards;
};

const Formation FORMATIONS[5] = {
    {"424", 4, 2, 4}, {"532", 5, 3, 2}, {"442", 4, 4, 2}, {"541", 5, 4, 1}, {"433", 4, 3, 3}};

Role RoleOf(const Formation& f, int player) {
  if (player == 0) return KEEPER;
  if (player <= f.defenders) return DEFENDER;
  if (player <= f.defenders + f.midfielders) return MIDFIELDER;
  return FORWARD;
}

// Person bytes from offset 23: skill, fitness, goalkeeping, shooting, passing, fatigue rate,
// tackling, base fitness, goals in total, (unused), card state, goals this match, card points.
// The values are set for matches of about three goals at the default length, with a few
// goalless: outfield skill and shooting sit well below a team's quality (sharper computer
// shots and dribbles make every match a goal feast), keepers rate at least 85 goalkeeping and
// start fully fit (their speed is what lets them reach a shot). An outfield player starts at 65
// to 95 fitness; a fatigue rate of 40 to 94 costs him about 13 to 5 points over a match at the
// default length, so only the least fit and fastest tiring reach the floor of 50.
constexpr int SKILL_BIAS = -35;
constexpr int SHOOTING_BIAS = -40;
constexpr int KEEPER_BIAS = 25;
constexpr int FITNESS_LOWEST = 65;
constexpr int FATIGUE_RATE_LOWEST = 40;
constexpr int FATIGUE_RATE_STEP = 6;

void PutPerson(std::vector<uint8_t>& record, int index, const std::string& name, Role role, int quality,
               Dice& dice) {
  const size_t at = 29 + static_cast<size_t>(index) * PERSON_SIZE;
  PutText(record, at, 23, name);
  auto rate = [&](int bias) { return std::clamp(quality + bias + dice.Between(-8, 8), 40, 95); };
  const int form = dice.Between(0, 30);
  uint8_t* p = record.data() + at + 23;
  switch (role) {
    case KEEPER:
      p[0] = static_cast<uint8_t>(rate(-20));
      p[2] = static_cast<uint8_t>(std::clamp(quality + KEEPER_BIAS + dice.Between(-5, 8), 85, 99));
      p[3] = static_cast<uint8_t>(rate(-30));
      p[4] = static_cast<uint8_t>(rate(-10));
      p[6] = static_cast<uint8_t>(rate(-25));
      break;
    case DEFENDER:
      p[0] = static_cast<uint8_t>(rate(SKILL_BIAS - 5));
      p[2] = static_cast<uint8_t>(dice.Between(10, 40));
      p[3] = static_cast<uint8_t>(rate(SHOOTING_BIAS - 15));
      p[4] = static_cast<uint8_t>(rate(-3));
      p[6] = static_cast<uint8_t>(rate(+8));
      break;
    case MIDFIELDER:
      p[0] = static_cast<uint8_t>(rate(SKILL_BIAS + 4));
      p[2] = static_cast<uint8_t>(dice.Between(10, 40));
      p[3] = static_cast<uint8_t>(rate(SHOOTING_BIAS - 2));
      p[4] = static_cast<uint8_t>(rate(+8));
      p[6] = static_cast<uint8_t>(rate(-2));
      break;
    case FORWARD:
      p[0] = static_cast<uint8_t>(rate(SKILL_BIAS + 6));
      p[2] = static_cast<uint8_t>(dice.Between(10, 40));
      p[3] = static_cast<uint8_t>(rate(SHOOTING_BIAS + 9));
      p[4] = static_cast<uint8_t>(rate(-2));
      p[6] = static_cast<uint8_t>(rate(-15));
      break;
  }
  const int fitness = role == KEEPER ? 100 : FITNESS_LOWEST + form;
  p[1] = static_cast<uint8_t>(fitness);
  p[5] = static_cast<uint8_t>(FATIGUE_RATE_LOWEST + FATIGUE_RATE_STEP * dice.Between(0, 9));
  p[7] = static_cast<uint8_t>(fitness);
}

struct Country {
  const char* name;
  const char* code;
  int quality;
};

// The sixteen teams in the order of the game's country keys.
const Country COUNTRIES[16] = {
    {"Croatia", "CRO", 74},     {"Denmark", "DEN", 72},    {"England", "ENG", 80},     {"France", "FRA", 82},
    {"Germany", "GER", 81},     {"Ireland", "IRL", 68},    {"Italy", "ITA", 80},       {"Netherlands", "NED", 79},
    {"Norway", "NOR", 70},      {"Poland", "POL", 67},     {"Portugal", "POR", 76},    {"Romania", "ROU", 71},
    {"Russia", "RUS", 73},      {"Spain", "ESP", 78},      {"Sweden", "SWE", 72},      {"Switzerland", "SUI", 69}};

std::vector<uint8_t> TeamRecordBytes(int index) {
  const Country& country = COUNTRIES[index];
  const Formation& formation = FORMATIONS[index % 5];
  Dice dice{static_cast<uint32_t>(7919 * (index + 1))};
  std::vector<uint8_t> record(TEAM_RECORD_SIZE, 0);
  PutText(record, 0, 29, country.name);
  for (int n = 0; n < PERSONS; n++) {
    // The bench: a second keeper first, then one player of each line and a spare forward.
    static const Role BENCH[5] = {KEEPER, DEFENDER, MIDFIELDER, MIDFIELDER, FORWARD};
    const Role role = n <= 10 ? RoleOf(formation, n) : BENCH[n - 11];
    const int quality = country.quality - (n > 10 ? 6 : 0);
    PutPerson(record, n, InventedName(dice), role, quality, dice);
  }
  PutText(record, 717, 17, country.code);
  record[734] = 2;
  PutText(record, 735, 27, std::string("*") + formation.name);
  record[762] = 100;
  return record;
}

bool WriteTeams(const std::filesystem::path& out) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 16; i++) {
    const std::vector<uint8_t> record = TeamRecordBytes(i);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return makedata::WriteFile(out, "Data/team data/default.tdt", bytes);
}

bool WriteReferees(const std::filesystem::path& out) {
  Dice dice{4242};
  std::vector<uint8_t> record(TEAM_RECORD_SIZE, 0);
  PutText(record, 0, 29, "Referees");
  for (int n = 0; n < PERSONS; n++) {
    const size_t at = 29 + static_cast<size_t>(n) * PERSON_SIZE;
    PutText(record, at, 23, InventedName(dice));
    record[at + 23] = static_cast<uint8_t>(dice.Between(60, 95));  // skill
    record[at + 24] = static_cast<uint8_t>(dice.Between(10, 60));  // card rate
  }
  PutText(record, 717, 17, "REF");
  return makedata::WriteFile(out, "Data/sys/referee.dat", record);
}

// ---- Tactics ------------------------------------------------------------------------------
// Places in whole units: x 0..1728 across, y 0..2752 from the own goal line. Block 0 holds
// the places while the own team has the ball, block 1 while the opponents have it.

constexpr int WIDTH = 1728;
constexpr int LENGTH = 2752;
constexpr int CENTRE = WIDTH / 2;

struct Place {
  int x, y;
};

// Across-lanes of a line of n players, centred.
int LaneX(int n, int i) {
  const int spacing = n <= 1 ? 0 : std::min(360, 1400 / n);
  return CENTRE + (2 * i - (n - 1)) * spacing / 2;
}

int LineIndex(const Formation& f, int player, int* count) {
  switch (RoleOf(f, player)) {
    case DEFENDER: *count = f.defenders; return player - 1;
    case MIDFIELDER: *count = f.midfielders; return player - 1 - f.defenders;
    case FORWARD: *count = f.forwards; return player - 1 - f.defenders - f.midfielders;
    default: *count = 1; return 0;
  }
}

Place Clamped(int x, int y) { return {std::clamp(x, 60, WIDTH - 60), std::clamp(y, 40, LENGTH - 60)}; }

// Open play: the team follows the ball's zone, higher up with the ball, deeper without it.
Place ZonePlace(const Formation& f, int block, int player, int zone) {
  const int column = zone % 3;
  const int row = zone / 3;
  const int ballX = 288 + 576 * column;
  const int ballY = 344 + 688 * row;
  const Role role = RoleOf(f, player);
  if (role == KEEPER) return {CENTRE + (ballX - CENTRE) * 12 / 100, 60 + 30 * row + (block == 0 ? 20 : 0)};
  int count;
  const int index = LineIndex(f, player, &count);
  const int x = LaneX(count, index) + (ballX - CENTRE) * (block == 0 ? 40 : 50) / 100;
  int y;
  if (block == 0) {
    y = role == DEFENDER ? std::clamp(ballY - 520, 200, 1700)
        : role == MIDFIELDER ? std::clamp(ballY - 120, 500, 2200)
                             : std::clamp(ballY + 280, 1150, 2550);
  } else {
    y = role == DEFENDER ? std::clamp(ballY - 700, 120, 1400)
        : role == MIDFIELDER ? std::clamp(ballY - 380, 350, 1900)
                             : std::clamp(ballY - 40, 800, 2300);
  }
  return Clamped(x, y);
}

// A corner on the left; the corner on the right is its mirror image.
Place CornerLeftPlace(const Formation& f, int block, int player) {
  const Role role = RoleOf(f, player);
  int count;
  const int index = LineIndex(f, player, &count);
  const int spread = LaneX(count, index) - CENTRE;
  if (block == 0) {  // attacking the far goal
    switch (role) {
      case KEEPER: return {CENTRE, 520};
      case DEFENDER: return index < 2 ? Clamped(CENTRE + spread, 1450) : Clamped(CENTRE + spread / 2, 2300);
      case MIDFIELDER: return Clamped(CENTRE - 60 + spread * 3 / 4, 2230);
      case FORWARD: return Clamped(CENTRE - 80 + spread * 2 / 3, 2560 + 30 * (index % 2));
    }
  }
  switch (role) {  // defending the own goal
    case KEEPER: return {CENTRE - 40, 40};
    case DEFENDER: return Clamped(CENTRE - 40 + spread * 3 / 4, 170 + 40 * (index % 2));
    case MIDFIELDER: return Clamped(CENTRE - 40 + spread * 3 / 4, 380);
    case FORWARD: return Clamped(CENTRE + spread / 2, index == 0 ? 900 : 560);
  }
  return {CENTRE, LENGTH / 2};
}

Place KickOffPlace(const Formation& f, int block, int player) {
  const Role role = RoleOf(f, player);
  int count;
  const int index = LineIndex(f, player, &count);
  const int x = LaneX(count, index);
  switch (role) {
    case KEEPER: return {CENTRE, 60};
    case DEFENDER: return Clamped(x, 430);
    case MIDFIELDER: return Clamped(x, 830);
    case FORWARD: return Clamped(x, block == 0 ? 1290 : 1110);  // outside the centre circle without the ball
  }
  return {CENTRE, 60};
}

// A goal kick or keeper's ball with the ball left of the centre line; right is the mirror.
Place GoalKickLeftPlace(const Formation& f, int block, int player) {
  const Role role = RoleOf(f, player);
  int count;
  const int index = LineIndex(f, player, &count);
  const int x = LaneX(count, index) - 80;
  if (block == 0) {  // the own keeper kicks
    switch (role) {
      case KEEPER: return {CENTRE - 300, 110};
      case DEFENDER: return Clamped(x * 11 / 10 - CENTRE / 10, 420);
      case MIDFIELDER: return Clamped(x, 950);
      case FORWARD: return Clamped(x, 1480);
    }
  }
  switch (role) {  // the opponents' goal kick at the far end
    case KEEPER: return {CENTRE, 300};
    case DEFENDER: return Clamped(x, 1150);
    case MIDFIELDER: return Clamped(x, 1650);
    case FORWARD: return Clamped(x, 2050);
  }
  return {CENTRE, 300};
}

// A free kick near goal with a wall: attacking it in block 0, defending it in block 1.
Place FreeKickPlace(const Formation& f, int block, int player) {
  const Role role = RoleOf(f, player);
  int count;
  const int index = LineIndex(f, player, &count);
  const int x = LaneX(count, index);
  if (block == 0) {
    switch (role) {
      case KEEPER: return {CENTRE, 420};
      case DEFENDER: return Clamped(x, 1500);
      case MIDFIELDER: return Clamped(CENTRE + (x - CENTRE) * 3 / 4, 2150);
      case FORWARD: return Clamped(CENTRE + (x - CENTRE) * 2 / 3, 2460);
    }
  }
  switch (role) {
    case KEEPER: return {CENTRE, 40};
    case DEFENDER: return Clamped(CENTRE + (x - CENTRE) * 3 / 4, 250);
    case MIDFIELDER: return Clamped(x, 460);
    case FORWARD: return Clamped(x, 820);
  }
  return {CENTRE, 40};
}

Place Mirrored(Place p) { return {WIDTH - p.x, p.y}; }

Place TacticsPlace(const Formation& f, int block, int player, int position) {
  if (position < 12) return ZonePlace(f, block, player, position);
  switch (position) {
    case 12: return CornerLeftPlace(f, block, player);
    case 13: return KickOffPlace(f, block, player);
    case 14: return Mirrored(CornerLeftPlace(f, block, player));
    case 15: return GoalKickLeftPlace(f, block, player);
    case 16: return FreeKickPlace(f, block, player);
    default: return Mirrored(GoalKickLeftPlace(f, block, player));
  }
}

bool WriteTactics(const std::filesystem::path& out) {
  bool ok = true;
  for (const Formation& f : FORMATIONS) {
    std::vector<uint8_t> bytes;
    for (int block = 0; block < 2; block++)
      for (int player = 0; player < 11; player++)
        for (int position = 0; position < 18; position++) {
          const Place p = TacticsPlace(f, block, player, position);
          makedata::PutU32LE(bytes, static_cast<uint32_t>(p.x));
          makedata::PutU32LE(bytes, static_cast<uint32_t>(p.y));
        }
    ok = makedata::WriteFile(out, std::string("Data/tactics/") + f.name + ".tac", bytes) && ok;
  }
  return ok;
}

bool WriteSimulationData(const std::filesystem::path& out) {
  const bool tables = WriteSqrt(out) && WritePower(out);
  const bool people = WriteTeams(out) && WriteReferees(out);
  return tables && people && WriteTactics(out);
}

}  // namespace

MAKEDATA_WRITER("simulation", WriteSimulationData);
