#include "SimWorld.h"

#include <cstring>
#include <type_traits>

SimWorld simWorld;

static_assert(std::is_trivially_copyable_v<SimWorld>, "the world is reset by clearing its bytes");

void SimWorld_Reset(void) {
  std::memset(&simWorld, 0, sizeof simWorld);
  // The generator's state before any seed, as the classic generator starts.
  simWorld.units.randomState = 1;
  simWorld.phase.passReceiverTeam = -1;
  for (auto& team : simWorld.present.special)
    for (SimSpecialAnim& record : team) record.recordedState = -1;
}

PitchObject* Sim_Player(int team, int number) {
  return &simWorld.objects[simWorld.players[team & 1][number < 0 || number >= SIM_PLAYERS ? 0 : number]];
}

PitchObject* Sim_Official(int index) {
  return &simWorld.objects[SIM_OBJECT_OFFICIAL + (index < 0 || index >= SIM_OFFICIALS ? 0 : index)];
}

PitchObject* Sim_BallObject(void) { return &simWorld.objects[SIM_OBJECT_BALL]; }
PitchObject* Sim_AimMarker(void) { return &simWorld.objects[SIM_OBJECT_MARKER]; }

SimInstance* Sim_Instance(int index) {
  return index >= 0 && index < simWorld.instanceCount ? &simWorld.instances[index] : nullptr;
}

int32_t Sim_Distance2(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int64_t dx = (x1 >> 10) - (x2 >> 10);
  const int64_t dy = (y1 >> 10) - (y2 >> 10);
  const int64_t d2 = dx * dx + dy * dy + 1;
  return d2 > INT32_MAX ? INT32_MAX : static_cast<int32_t>(d2);
}
