// Interim stand-ins for the parts of the match that later modules provide: the phase
// machine's step.
// Each keeps the simplest real behaviour the match runner needs: periods start, are
// played out on the clock, end in half time and full time, and a shoot-out ends at once.
// The module that provides a function for real removes it from here.
#include <cstring>

#include "SimCpu.h"
#include "SimDiscipline.h"
#include "SimHooks.h"
#include "SimPhase.h"
#include "SimShots.h"
#include "SimStep.h"
#include "SimWorld.h"

namespace {

void BallToCentre() {
  PitchObject* ball = Sim_BallObject();
  ball->x = PITCH_CENTRE_X;
  ball->y = PITCH_HALFWAY;
  ball->z = ball->vx = ball->vy = ball->vz = 0;
}

// Half time and full time, with the whistles, the change of ends and the restart.
void HalfOrFullTime() {
  SimPhaseState& phase = simWorld.phase;
  SimClock& clock = simWorld.clock;
  if (phase.subPhase == 0) {
    if (phase.stepCounter == 0 || phase.stepCounter == 25) Sim_PlaySound(SAMPLE_FIRST_WHISTLE, Sim_Random(8) + 16);
    if (phase.stepCounter == 50) Sim_PlaySound(SAMPLE_FINAL_WHISTLE, Sim_Random(8) + 16);
    if (phase.stepCounter == 100) {
      Match_SetSubPhase(1);
      clock.half += 1;
      Match_SwapEnds();
      std::memcpy(clock.text, simWorld.match.extraTime ? "15:00" : "45:00", 6);
    }
    return;
  }
  const bool decided = simWorld.match.goldenGoal && simWorld.score[0] != simWorld.score[1];
  if (phase.stepCounter == 250 && clock.half < 2 && !decided) {
    phase.possession = clock.half & 1;
    Match_SetPhase(PHASE_KICK_OFF);
    clock.text[2] = ':';
  }
  if (phase.stepCounter == 300) clock.matchOver = 1;
}

}  // namespace

void Match_UpdatePhase(void) {
  SimPhaseState& phase = simWorld.phase;
  switch (phase.phase) {
    case PHASE_LINE_UP:
      BallToCentre();
      if (phase.stepCounter > 150) {
        phase.possession = 1;
        Match_SetPhase(PHASE_KICK_OFF);
      }
      break;
    case PHASE_KICK_OFF:
      BallToCentre();
      if (phase.stepCounter > 180) {
        Match_SetPhase(PHASE_OPEN_PLAY);
        Match_SetSubPhase(1);
      }
      break;
    case PHASE_OPEN_PLAY:
      if (phase.subPhase == 0) phase.subPhase = 1;
      if (phase.subPhase == 2 && phase.stepCounter > 400) {
        // The team that conceded kicks off.
        phase.possession = Sim_BallObject()->y > PITCH_HALFWAY ? 1 : 0;
        Match_SetPhase(PHASE_KICK_OFF);
        Match_ResetKeepers();
      }
      break;
    case PHASE_HALF_TIME:
    case PHASE_FULL_TIME: HalfOrFullTime(); break;
    case PHASE_SHOOT_OUT:
      simWorld.clock.half = 1;
      Match_SetPhase(PHASE_FULL_TIME);
      return;
    default:
      // Every restart is taken at once from the centre spot.
      BallToCentre();
      Match_SetPhase(PHASE_OPEN_PLAY);
      Match_SetSubPhase(1);
      break;
  }
  phase.stepCounter += 1;
}
