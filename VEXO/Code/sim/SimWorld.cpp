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
