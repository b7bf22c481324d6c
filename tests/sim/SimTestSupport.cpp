/*
 * Brings the single global simulation world into a known state for tests: data folder, random
 * seed, bodies, and the sample hook. A test starts the world first and places the ball and players
 * afterwards, since starting resets everything. The chosen data root and the list of recorded
 * sounds live for the whole process and are shared by its tests.
 */
#include "SimTestSupport.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "Files.h"
#include "SimHooks.h"
#include "SimPhase.h"
#include "SimWorld.h"
#include "common/TestHome.h"

const char* SimTest_StockRoot(void) { return VEXO_STAGE_DIR; }

const char* SimTest_EmptyRoot(void) {
  // Static, so that the returned pointer stays valid after the call.
  static const std::string root = (testhome::Root() / "sim-empty-data").string();
  std::filesystem::create_directories(root + "/Data");
  return root.c_str();
}

void SimTest_UseDataRoot(const char* root) {
  // The file system keeps the data folder it started on: start it again only for another root.
  static std::string current;
  if (current == root) return;
  // A failed assertion leaves this function before current is set, so the next call tries the same
  // root again.
  ASSERT_EQ(chdir(root), 0) << root;
  File_Initialise("vexosimtest", nullptr);
  current = root;
}

void SimTest_StartWorld(uint32_t seed, const char* root) {
  Sim_ResetState();
  // Seeding has to follow the reset, which clears the generator's state too.
  Sim_SeedRandom(seed);
  SimTest_UseDataRoot(root ? root : SimTest_StockRoot());
  Sim_Initialise(239.68007f, 347.76166f);
}

std::string SimTest_StockCopy(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path root = testhome::Root() / ("sim-" + name);
  // Removing a link leaves its target alone, so clearing an old copy cannot touch the stock files.
  fs::remove_all(root);
  fs::create_directories(root);
  const fs::path stock = fs::path(SimTest_StockRoot()) / "Data";
  // A folder is visited before its contents, so a subfolder exists by the time its files are
  // linked.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(stock)) {
    const fs::path copy = root / "Data" / fs::relative(entry.path(), stock);
    if (entry.is_directory()) fs::create_directories(copy);
    else fs::create_symlink(entry.path(), copy);
  }
  return root.string();
}

void SimTest_FillSqrtTable(void) {
  for (int n = 0; n < SIM_SQRT_ENTRIES; n++) {
    // The floating-point root is only a first guess; the loops settle on the largest root whose
    // square is at most n, such as 15 for 250 (225 <= 250 < 256).
    int root = static_cast<int>(std::sqrt(static_cast<double>(n)));
    while (root * root > n) root--;
    while ((root + 1) * (root + 1) <= n) root++;
    simWorld.tables.sqrt[n] = static_cast<uint8_t>(root);
  }
}

void SimTest_PlaceBall(int32_t x, int32_t y, int32_t z) {
  PitchObject* ball = Sim_BallObject();
  ball->x = x;
  ball->y = y;
  ball->z = z;
  ball->vx = ball->vy = ball->vz = 0;
}

// Leaves state and busy as they are; only SimTest_PlacePlayer resets those.
void SimTest_ClearPitch(void) {
  for (int t = 0; t < 2; t++)
    for (int n = 0; n < SIM_PLAYERS; n++) {
      PitchObject* body = Sim_Player(t, n);
      body->x = 0x10000;
      // Gives each body a place of its own: number 0 of team 1 stands at 0x40000 + 11 * 0x10000 =
      // 0xF0000, one spacing after number 10 of team 0.
      body->y = 0x40000 + (t * 11 + n) * 0x10000;
      body->vx = body->vy = body->vz = body->z = 0;
      body->run = 0;
    }
}

PitchObject* SimTest_PlacePlayer(int team, int number, int32_t x, int32_t y) {
  PitchObject* player = Sim_Player(team, number);
  player->x = x;
  player->y = y;
  player->vx = player->vy = player->z = player->vz = 0;
  player->state = STATE_NORMAL;
  player->run = 0;
  player->busy = 0;
  return player;
}

static std::vector<SimTestSound> recordedSounds;

static int RecordSound(int sample, int value) {
  recordedSounds.push_back({sample, value});
  return 0;
}

// The reference is to one shared list: another call also empties the list an earlier caller still
// holds.
std::vector<SimTestSound>& SimTest_RecordSounds(void) {
  recordedSounds.clear();
  Sim_SetHook(HOOK_PLAY_SAMPLE, RecordSound);
  return recordedSounds;
}

void SimTest_StartOpenPlay(void) {
  SimTest_StartWorld();
  SimTest_ClearPitch();
  simWorld.phase.phase = PHASE_OPEN_PLAY;
  simWorld.phase.subPhase = 1;
  simWorld.match.windX = simWorld.match.windY = 0;
  simWorld.match.bounceFactor = 512;
  simWorld.match.rollingFactor = 1006;
}
