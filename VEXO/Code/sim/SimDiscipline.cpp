/*
 * Changes the team records for cards, tiredness, substitutions and the change of ends, and brings
 * the bodies on the pitch into line with them. A person's index in the record is also his place on
 * the pitch, with the bench from 11 up, so replacing a player means swapping two records and
 * setting up the attributes again. A sending-off takes two calls: Match_BookPlayer marks the card,
 * and Match_TakePlayerOff later moves the body.
 */
#include "SimDiscipline.h"

#include <utility>

#include "SimHooks.h"
#include "SimWorld.h"

namespace {

constexpr int FIRST_BENCH = 11;
constexpr int LAST_BENCH = TEAM_PERSONS - 1;

bool IsPerson(int n) { return n >= 0 && n < TEAM_PERSONS; }

// A team's on-pitch speed for a fitness, as the attributes give it.
uint8_t SpeedFor(int fitness, int strength) { return static_cast<uint8_t>(((fitness >> 1) + 65) * strength / 100); }

}  // namespace

void Match_BookPlayer(int team, int player) {
  const int a = Sim_Random(4);
  const int whistle = Sim_Random(2);
  Sim_PlaySound(whistle, a + 20);
  if (!IsPerson(player)) return;
  TeamRecord& record = simWorld.teams[team & 1];
  PersonRecord& person = record.persons[player];
  if (person.cardState == 1) {
    SimPlatform_Message("# of # sent off !", person.name, record.name);
    person.cardState = 2;
    person.cardPoints = static_cast<uint8_t>(person.cardPoints + 2);
  } else {
    SimPlatform_Message("# of # booked !", person.name, record.name);
    person.cardState = 1;
    // With the pending card at 0, Match_TakePlayerOff finds nobody to remove.
    simWorld.phase.pendingCard = 0;
  }
  SimPlatform_Sync();
}

void Match_TakePlayerOff(void) {
  const int p = simWorld.phase.possession & 1;
  const int n = simWorld.phase.pendingCard;
  // Leaves without effect when no card is pending; player 0 can't be taken off this way.
  if (n < 1 || n >= SIM_PLAYERS) return;
  PitchObject* body = Sim_Player(1 - p, n);
  body->state = STATE_OFF_PITCH;
  body->x = 0x5EC000;
  // Each number gets its own place, 0xC000 apart, and the two teams lie on opposite sides of
  // halfway.
  body->y = PITCH_HALFWAY + (2 * p - 1) * n * 0xC000;
  body->run = 0;
  body->direction = DIR_LEFT;
}

// The team alternates with the phase's step counter, which advances at every open-play step, so
// both sides tire at the same rate.
void Match_UpdateFatigue(void) {
  const int u = static_cast<int>(simWorld.phase.stepCounter & 1);
  const int n = Sim_Random(10) + 1;
  TeamRecord& team = simWorld.teams[u];
  PersonRecord& person = team.persons[n];
  // A higher fatigueRate means slower tiring: a product of 100000 gives about one chance in ten.
  // Fitness never drops below 50 here.
  const int r = Sim_Random(person.fatigueRate * simWorld.match.fatigueDivisor);
  if (person.fitness > 50 && r < 10000) {
    person.fitness = static_cast<uint8_t>(person.fitness - 1);
    Sim_Player(u, n)->speed = SpeedFor(person.fitness, team.strength);
  }
}

void Match_Substitute(int team, int player) {
  if (!IsPerson(player)) return;
  TeamRecord& record = simWorld.teams[team & 1];
  int chosen = -1;
  int bestFitness = 70;
  for (int k = FIRST_BENCH; k <= LAST_BENCH; k++) {
    const PersonRecord& candidate = record.persons[k];
    if (candidate.goalkeeping < 75 && candidate.fitness > bestFitness) {
      chosen = k;
      bestFitness = candidate.fitness;
    }
  }
  // If nobody on the bench has goalkeeping under 75 and fitness over 70, the last man comes on
  // whatever his values.
  if (chosen < 0) chosen = LAST_BENCH;
  SimPlatform_Message("# comes on for #", record.persons[chosen].name, record.persons[player].name);
  std::swap(record.persons[player], record.persons[chosen]);
  Match_SetupAttributes();
}

void Match_SwapEnds(void) {
  simWorld.clock.swapAtEnd ^= 1;
  for (TeamRecord& team : simWorld.teams)
    for (int n = 1; n < SIM_PLAYERS; n++) {
      PersonRecord& person = team.persons[n];
      person.fitness = static_cast<uint8_t>(person.fitness + 4 > 100 ? 100 : person.fitness + 4);
    }
  // Everything kept by team slot must change over together, since the slot decides which way a
  // team attacks. The display flag is turned last.
  std::swap(simWorld.teams[0], simWorld.teams[1]);
  std::swap(simWorld.score[0], simWorld.score[1]);
  if (uint8_t* result = simWorld.match.result) std::swap(result[3], result[4]);
  std::swap(simWorld.match.injuriesLeft[0], simWorld.match.injuriesLeft[1]);
  std::swap(simWorld.players[0], simWorld.players[1]);
  std::swap(simWorld.controllers[0], simWorld.controllers[1]);
  Match_SetupAttributes();
  Tactics_ChooseAndLoad();
  SimPlatform_Sync();
  Sim_SwapEnds();
}
