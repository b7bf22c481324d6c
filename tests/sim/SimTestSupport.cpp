#include "SimTestSupport.h"

#include <cmath>

#include "SimHooks.h"
#include "SimPhase.h"
#include "SimWorld.h"

const char* SimTest_StockDataFolder(void) { return VEXO_STAGE_DIR "/Data"; }

void SimTest_StartWorld(uint32_t seed) {
  Sim_ResetState();
  Sim_SeedRandom(seed);
  SimTest_UseDataFolder(SimTest_StockDataFolder());
  Sim_Initialise(239.68007f, 347.76166f);
}

void SimTest_FillSqrtTable(void) {
  for (int n = 0; n < SIM_SQRT_ENTRIES; n++) {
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

void SimTest_ClearPitch(void) {
  for (int t = 0; t < 2; t++)
    for (int n = 0; n < SIM_PLAYERS; n++) {
      PitchObject* body = Sim_Player(t, n);
      body->x = 0x10000;
      body->y = 0x40000 + (t * 11 + n) * 0x10000;
      body->vx = body->vy = body->vz = body->z = 0;
      body->run = 0;
    }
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
