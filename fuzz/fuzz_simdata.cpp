// The simulation's data files on arbitrary bytes, each loaded and then played on: the first
// byte chooses the file (mod 5: team data, referees, square roots, kick powers, tactics) and
// the rest is its content; the other files are a plain set written at start. Every input
// plays one short match between two computer teams. A match that runs past its step cap
// where the rules say it must end is a finding: the target aborts. Fatal errors answer
// Ignore, so the loaders' guards run.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Files.h"
#include "SimHooks.h"
#include "SimMatch.h"
#include "SimRecords.h"
#include "SimWorld.h"
#include "platform/system/System.h"

namespace {

// A length-1 match plays 11,000 to 17,000 steps before any shoot-out; every half ends at
// the latest 300 clock seconds after its time, so normal and extra time never need more
// than a few times that.
constexpr int64_t PLAY_STEP_CAP = 100000;
// The kicks of a shoot-out each end by the rules within 10,100 steps of the kick's start.
constexpr int64_t KICK_STEP_CAP = 20000;
// Sudden death ends only when a kick decides it: the match is left after this many rounds.
constexpr int SHOOT_OUT_ROUNDS = 8;

const char* const FORMATIONS[] = {"424", "532", "442", "433", "541"};

std::filesystem::path dataFolder;
std::vector<uint8_t> plainFiles[5];

enum Selector { SEL_TEAMS, SEL_REFEREES, SEL_SQRT, SEL_POWER, SEL_TACTICS, SELECTORS };

void PutInt32(std::vector<uint8_t>& bytes, int32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> shift));
}

// One person: name, then the rating bytes from offset 23 on.
void PutPerson(uint8_t* person, const char* name, int rating, int fitness, int goalkeeping) {
  std::memcpy(person, name, std::strlen(name));
  const uint8_t bytes[8] = {static_cast<uint8_t>(rating), static_cast<uint8_t>(fitness),
                            static_cast<uint8_t>(goalkeeping), static_cast<uint8_t>(rating),
                            static_cast<uint8_t>(rating), 3, static_cast<uint8_t>(rating),
                            static_cast<uint8_t>(fitness)};
  std::memcpy(person + 23, bytes, sizeof bytes);
}

std::vector<uint8_t> PlainTeam(const char* name, int rating) {
  std::vector<uint8_t> team(sizeof(TeamRecord), 0);
  std::memcpy(team.data(), name, std::strlen(name));
  for (int n = 0; n < TEAM_PERSONS; n++) {
    const bool keeper = n == 0 || n == 11;
    PutPerson(team.data() + 29 + n * 43, "Player", rating, 90, keeper ? 85 : 20);
  }
  std::memcpy(team.data() + 717, "PLN", 3);
  team[734] = 2;
  std::memcpy(team.data() + 735, "*442", 4);
  team[762] = 100;
  return team;
}

std::vector<uint8_t> PlainReferees() {
  std::vector<uint8_t> record(sizeof(TeamRecord), 0);
  for (int n = 0; n < TEAM_PERSONS; n++) PutPerson(record.data() + 29 + n * 43, "Referee", 80, 30, 0);
  return record;
}

std::vector<uint8_t> PlainSqrt() {
  std::vector<uint8_t> table(SIM_SQRT_ENTRIES);
  uint32_t root = 0;
  for (uint32_t n = 0; n < table.size(); n++) {
    while ((root + 1) * (root + 1) <= n) root++;
    table[n] = static_cast<uint8_t>(root);
  }
  return table;
}

std::vector<uint8_t> PlainPower() {
  std::vector<uint8_t> bytes;
  for (int d = 0; d < SIM_POWER_ENTRIES; d++) PutInt32(bytes, 420 - std::min(d, 379) / 2);
  return bytes;
}

// A 4-4-2 that moves up and across with the ball's zone; the set pieces use the middle zone.
std::vector<uint8_t> PlainTactics() {
  static const int BASE[TACTICS_PLAYERS][2] = {{864, 60},    {300, 500},  {650, 450},  {1078, 450},
                                               {1428, 500},  {300, 950},  {650, 900},  {1078, 900},
                                               {1428, 950},  {700, 1300}, {1028, 1300}};
  std::vector<uint8_t> bytes;
  for (int block = 0; block < TACTICS_BLOCKS; block++)
    for (int player = 0; player < TACTICS_PLAYERS; player++)
      for (int position = 0; position < TACTICS_POSITIONS; position++) {
        const int zone = position < 12 ? position : 4;
        const int ahead = player == 0 ? 0 : (zone / 3) * 250 + (block == 0 ? 150 : -150);
        const int across = player == 0 ? 0 : (zone % 3 - 1) * 150;
        PutInt32(bytes, std::clamp(BASE[player][0] + across, 0, 1728));
        PutInt32(bytes, std::clamp(BASE[player][1] + ahead, 0, position == TACTICS_KICK_OFF ? 1300 : 2752));
      }
  return bytes;
}

void Write(const std::string& name, const uint8_t* data, size_t size) {
  std::ofstream(dataFolder / name, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Writes a file of the set (all five tactics files for the tactics selector).
void WriteSelected(int selector, const uint8_t* data, size_t size) {
  switch (selector) {
    case SEL_TEAMS: Write("team data/default.tdt", data, size); break;
    case SEL_REFEREES: Write("sys/referee.dat", data, size); break;
    case SEL_SQRT: Write(SIM_SQRT_FILE, data, size); break;
    case SEL_POWER: Write(SIM_POWER_FILE, data, size); break;
    default:
      for (const char* formation : FORMATIONS) Write(std::string("tactics/") + formation + ".tac", data, size);
      break;
  }
}

void RemoveFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(dataFolder.parent_path(), ignored);
}

void SetUpOnce() {
  if (!dataFolder.empty()) return;
  std::string pattern = (std::filesystem::temp_directory_path() / "vexo-fuzz-simdata-XXXXXX").string();
  const std::filesystem::path root = mkdtemp(pattern.data());
  dataFolder = root / "Data";
  for (const char* folder : {"sys", "team data", "tactics"}) std::filesystem::create_directories(dataFolder / folder);
  std::atexit(RemoveFolder);
  platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Ignore);
  std::vector<uint8_t> teams = PlainTeam("Plainland", 70);
  const std::vector<uint8_t> second = PlainTeam("Evenland", 65);
  teams.insert(teams.end(), second.begin(), second.end());
  plainFiles[SEL_TEAMS] = teams;
  plainFiles[SEL_REFEREES] = PlainReferees();
  plainFiles[SEL_SQRT] = PlainSqrt();
  plainFiles[SEL_POWER] = PlainPower();
  plainFiles[SEL_TACTICS] = PlainTactics();
  for (int selector = 0; selector < SELECTORS; selector++)
    WriteSelected(selector, plainFiles[selector].data(), plainFiles[selector].size());
  // The file system takes its folders from the working directory once; the fuzzer's own
  // paths stay relative to the one it was started in.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(root);
  File_Initialise("fuzzsimdata", nullptr);
  std::filesystem::current_path(previous);
}

struct Watch {
  int64_t playSteps;
  int64_t kickSteps;
  int32_t kick;
};
Watch watch;

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_simdata: %s (phase %d, sub-phase %d, clock %.5s)\n", what, simWorld.phase.phase,
               simWorld.phase.subPhase, simWorld.clock.text);
  std::abort();
}

void WatchStep() {
  if (!simWorld.match.shootOut) {
    if (++watch.playSteps > PLAY_STEP_CAP) Fail("normal and extra time never end");
    return;
  }
  const int32_t kick = simWorld.phase.restartWord;
  if (kick != watch.kick) {
    watch.kick = kick;
    watch.kickSteps = 0;
  }
  if (++watch.kickSteps > KICK_STEP_CAP) Fail("a shoot-out kick never ends");
  if (kick > SHOOT_OUT_ROUNDS || kick < -SHOOT_OUT_ROUNDS) Sim_RequestQuit();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  SetUpOnce();
  const int selector = data[0] % SELECTORS;
  WriteSelected(selector, data + 1, size - 1);

  Sim_ResetState();
  Sim_SeedRandom(1);
  Sim_Initialise(239.68007f, 347.76166f);
  watch = Watch{};
  Sim_SetHook(HOOK_FRAME, WatchStep);
  uint8_t result[5] = {1, 1, 1, 0, 0};
  Match_Play(0, 1, result, MATCH_FIRST, CONTROL_COMPUTER, CONTROL_COMPUTER, 3, 4, 16, 1, 1);

  WriteSelected(selector, plainFiles[selector].data(), plainFiles[selector].size());
  return 0;
}
