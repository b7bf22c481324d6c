/*
 * Tests cards, sending off, substitution, the change of ends and fatigue on the one world the
 * simulation shares. Each test writes the fields a rule depends on straight into simWorld, calls
 * the Match_ function that applies it, and reads records, bodies and controllers back. The fixture
 * also records sounds and counts calls of the end-swap hook. The fatigue tests advance the phase
 * counter themselves, and the divisor they set decides whether a loss is certain or rare.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "SimDiscipline.h"
#include "SimHooks.h"
#include "SimPhase.h"
#include "SimTestSupport.h"
#include "SimWorld.h"

namespace {

// Outside the fixture because the hook is a plain function that gets no context; SetUp zeroes it
// for each test.
int swaps = 0;

int CountSwap() { return ++swaps; }

class SimDisciplineTest : public SimOpenPlayTest {
 protected:
  void SetUp() override {
    SimOpenPlayTest::SetUp();
    sounds = &SimTest_RecordSounds();
    swaps = 0;
    Sim_SetHook(HOOK_SWAP_ENDS, CountSwap);
  }
  PersonRecord& Person(int team, int n) { return simWorld.teams[team].persons[n]; }
  const std::vector<SimTestSound>* sounds = nullptr;
};

TEST_F(SimDisciplineTest, ASecondBookingSendsThePlayerOffAtTheKick) {
  PersonRecord& person = Person(1, 4);
  person.cardState = 0;
  // A point already on his record: the first booking leaves it at 1, the second takes it to 3.
  person.cardPoints = 1;
  simWorld.phase.pendingCard = 4;
  Match_BookPlayer(1, 4);
  EXPECT_EQ(person.cardState, 1);
  EXPECT_EQ(person.cardPoints, 1);
  EXPECT_EQ(simWorld.phase.pendingCard, 0);
  ASSERT_EQ(sounds->size(), 1u);
  EXPECT_LE((*sounds)[0].sample, 1);  // one of the two whistles
  EXPECT_GE((*sounds)[0].value, 20);
  EXPECT_LT((*sounds)[0].value, 24);

  simWorld.phase.pendingCard = 4;
  Match_BookPlayer(1, 4);
  EXPECT_EQ(person.cardState, 2);
  EXPECT_EQ(person.cardPoints, 3);
  EXPECT_EQ(simWorld.phase.pendingCard, 4);  // kept: he leaves at the kick

  // Team 1 is now the side without the ball, and pendingCard still names its player 4; the two
  // together pick who leaves.
  simWorld.phase.possession = 0;
  Match_TakePlayerOff();
  const PitchObject* body = Sim_Player(1, 4);
  EXPECT_EQ(body->state, STATE_OFF_PITCH);
  EXPECT_EQ(body->x, 0x5EC000);
  EXPECT_EQ(body->y, PITCH_HALFWAY - 4 * 0xC000);
  EXPECT_EQ(body->run, 0);
  EXPECT_EQ(body->direction, DIR_LEFT);
  EXPECT_EQ(Sim_Player(0, 4)->state, STATE_NORMAL);  // only the team without the ball loses him
}

TEST_F(SimDisciplineTest, TheFittestFieldPlayerOnTheBenchComesOn) {
  struct Case {
    uint8_t fitness[5];
    uint8_t goalkeeping[5];
    int chosen;
  };
  // Entry i belongs to person 11 + i. A candidate needs goalkeeping below 75 and fitness above 70;
  // the fittest wins and the earlier one keeps a tie. With no candidate, person 15 comes on. In
  // the last row goalkeeping 74 still counts as a field player, so 12 with fitness 72 beats 11
  // with 71.
  const Case cases[] = {
      {{60, 90, 85, 85, 71}, {10, 80, 10, 10, 10}, 13},  // 12 is a keeper; 14 only equals 13
      {{90, 95, 99, 80, 75}, {75, 90, 80, 76, 99}, 15},  // no field player on the bench
      {{70, 40, 69, 10, 20}, {10, 10, 10, 10, 10}, 15},  // nobody fitter than 70
      {{71, 72, 60, 60, 60}, {10, 74, 10, 10, 10}, 12},
  };
  for (const Case& c : cases) {
    // The previous row has exchanged two records of this team, so the world is set up again.
    SetUp();
    TeamRecord& team = simWorld.teams[0];
    for (int i = 0; i < 5; i++) {
      PersonRecord& bench = team.persons[11 + i];
      bench.fitness = c.fitness[i];
      bench.goalkeeping = c.goalkeeping[i];
      std::snprintf(bench.name, sizeof bench.name, "bench %d", 11 + i);
    }
    std::snprintf(team.persons[6].name, sizeof team.persons[6].name, "injured");
    team.persons[6].fitness = 45;
    const PersonRecord incoming = team.persons[c.chosen];
    Match_Substitute(0, 6);
    EXPECT_STREQ(team.persons[6].name, incoming.name) << c.chosen;
    EXPECT_STREQ(team.persons[c.chosen].name, "injured");
    // The body takes its speed from the incoming player, in whole numbers: fitness 85 gives 42 +
    // 65 = 107, then strength is applied as a percentage.
    EXPECT_EQ(Sim_Player(0, 6)->speed, (incoming.fitness / 2 + 65) * team.strength / 100);
  }
}

TEST_F(SimDisciplineTest, ChangingEndsExchangesEverythingOfTheTwoSlots) {
  uint8_t result[5] = {1, 1, 1, 3, 4};
  simWorld.match.result = result;
  std::snprintf(simWorld.teams[0].name, sizeof simWorld.teams[0].name, "first");
  std::snprintf(simWorld.teams[1].name, sizeof simWorld.teams[1].name, "second");
  simWorld.score[0] = 2;
  simWorld.score[1] = 1;
  simWorld.match.injuriesLeft[0] = 1;
  simWorld.match.injuriesLeft[1] = 3;
  simWorld.controllers[0].type = CONTROL_PAD1;
  simWorld.controllers[1].type = CONTROL_COMPUTER;
  simWorld.controllers[1].ring[3] = {77, 88};
  // Outfield players regain 4 points at the change, up to 100: 50 becomes 54, 98 becomes 100.
  simWorld.teams[0].persons[2].fitness = 98;
  simWorld.teams[1].persons[2].fitness = 50;
  simWorld.teams[1].persons[0].fitness = 50;  // keepers do not rest
  // The change exchanges these indices and leaves the bodies alone, so the body of (1, 7) is found
  // as (0, 7) afterwards with the same y.
  const uint8_t keeperZero = simWorld.players[0][0];
  const uint8_t playerOne = simWorld.players[1][7];
  const int32_t y = Sim_Player(1, 7)->y;

  Match_SwapEnds();
  EXPECT_STREQ(simWorld.teams[0].name, "second");
  EXPECT_STREQ(simWorld.teams[1].name, "first");
  EXPECT_EQ(simWorld.score[0], 1);
  EXPECT_EQ(simWorld.score[1], 2);
  EXPECT_EQ(result[3], 4);
  EXPECT_EQ(result[4], 3);
  EXPECT_EQ(simWorld.match.injuriesLeft[0], 3);
  EXPECT_EQ(simWorld.match.injuriesLeft[1], 1);
  EXPECT_EQ(simWorld.controllers[0].type, CONTROL_COMPUTER);
  EXPECT_EQ(simWorld.controllers[0].ring[3].x, 77);
  EXPECT_EQ(simWorld.controllers[1].type, CONTROL_PAD1);
  EXPECT_EQ(simWorld.players[1][0], keeperZero);
  EXPECT_EQ(simWorld.players[0][7], playerOne);
  EXPECT_EQ(Sim_Player(0, 7)->y, y);  // the bodies keep their places
  EXPECT_EQ(simWorld.teams[0].persons[2].fitness, 54);
  EXPECT_EQ(simWorld.teams[0].persons[0].fitness, 50);
  EXPECT_EQ(simWorld.teams[1].persons[2].fitness, 100);
  EXPECT_EQ(simWorld.clock.swapAtEnd, 1);
  EXPECT_EQ(simWorld.present.endsSwapped, 1);
  EXPECT_EQ(swaps, 1);

  Match_SwapEnds();
  EXPECT_STREQ(simWorld.teams[0].name, "first");
  EXPECT_EQ(simWorld.clock.swapAtEnd, 0);
  EXPECT_EQ(simWorld.present.endsSwapped, 0);
  // The array lives on this test's stack, so the world must not keep its address.
  simWorld.match.result = nullptr;
}

// One open-play step's fatigue: the phase counter advances at every step before the clock runs.
void FatigueStep() {
  simWorld.phase.stepCounter += 1;
  Match_UpdateFatigue();
}

TEST_F(SimDisciplineTest, FatigueTiresBothTeamsAndStopsAt50) {
  simWorld.match.fatigueDivisor = 1;  // every draw below 10000: a point at every call
  for (int t = 0; t < 2; t++)
    for (int n = 0; n < SIM_PLAYERS; n++) {
      Person(t, n).fitness = 60;
      Person(t, n).fatigueRate = 200;
    }
  // Each team gets 2000 of the calls, about 200 for each outfield player, who has only 10 points
  // to lose: enough to reach the floor and be picked again there.
  for (int i = 0; i < 4000; i++) FatigueStep();
  for (int t = 0; t < 2; t++) EXPECT_EQ(Person(t, 0).fitness, 60) << "keepers never tire";
  for (int t = 0; t < 2; t++)
    for (int n = 1; n < SIM_PLAYERS; n++) {
      EXPECT_EQ(Person(t, n).fitness, 50) << t << " " << n;
      EXPECT_EQ(Sim_Player(t, n)->speed, (25 + 65) * simWorld.teams[t].strength / 100) << t << " " << n;
    }
}

TEST_F(SimDisciplineTest, FatigueAlternatesTeamsStepByStep) {
  simWorld.match.fatigueDivisor = 1;
  for (int t = 0; t < 2; t++)
    for (int n = 1; n < SIM_PLAYERS; n++) {
      Person(t, n).fitness = 90;
      Person(t, n).fatigueRate = 200;
    }
  // Each step costs exactly one point to one team, the two in turn.
  for (int i = 0; i < 21; i++) FatigueStep();
  int lost[2] = {0, 0};
  for (int t = 0; t < 2; t++)
    for (int n = 1; n < SIM_PLAYERS; n++) lost[t] += 90 - Person(t, n).fitness;
  // An odd number of steps splits 11 to 10. Which team starts is left open, hence the absolute
  // difference. Even 11 points off one player leave him at 79, clear of the floor.
  EXPECT_EQ(lost[0] + lost[1], 21);
  EXPECT_EQ(lost[0] > lost[1] ? lost[0] - lost[1] : lost[1] - lost[0], 1);
}

TEST_F(SimDisciplineTest, FatigueAtTheMatchRateIsSlow) {
  simWorld.match.fatigueDivisor = 2 * 14400;
  for (int t = 0; t < 2; t++)
    for (int n = 1; n < SIM_PLAYERS; n++) {
      Person(t, n).fitness = 90;
      Person(t, n).fatigueRate = 20;
    }
  // Each team gets every other step; each of its calls costs the player it picks a point with
  // probability 10000 / (20 x 28800): over a half about 7200 / 57.6 = 125 points for each ten.
  for (int i = 0; i < 14400; i++) FatigueStep();
  for (int t = 0; t < 2; t++) {
    int lost = 0;
    for (int n = 1; n < SIM_PLAYERS; n++) lost += 90 - Person(t, n).fitness;
    // The random spread around 125 is about 11, roughly the square root of the mean, so both
    // limits lie about three spreads away.
    EXPECT_GT(lost, 90) << t;
    EXPECT_LT(lost, 160) << t;
  }
}

}  // namespace
