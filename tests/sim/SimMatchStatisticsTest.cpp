// Statistics of many whole computer matches at the default length, with random teams, skills,
// pitch conditions and winds: the side balance, goals, shots and restarts after 90 minutes.
// A measuring tool rather than a check, so it is disabled; run it with
//   test_sim --gtest_also_run_disabled_tests --gtest_filter='*MatchStatistics*'
// VEXO_STATS_MATCHES (default 500) and VEXO_STATS_JOBS (processes, default 4) set the run,
// VEXO_STATS_ROOT another data root than the stock set.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "SimHooks.h"
#include "SimMatch.h"
#include "SimPhase.h"
#include "SimTestSupport.h"
#include "SimWorld.h"

namespace {

constexpr int DEFAULT_LENGTH = 3;
constexpr int64_t CAP_LENGTH = 15 * 1024;   // the ball's speed cap, Sim_Sqrt(250) x 1024
constexpr int64_t SHOT_GOAL_STEPS = 250;     // a goal this soon after the team's shot came from it
// Two halves at this length are about 2 * 14400 = 28800 steps of play, so a match that gets here
// is stuck.
constexpr int64_t STEP_LIMIT = 200000;

// Every field has to stay an int64_t: Add walks the struct as an array of them, and a worker sends
// it through the pipe as raw bytes.
struct Tally {
  int64_t matches, aWins, draws, bWins, goals, goalless, endless;
  int64_t shots, shotsAtCap, shotsScoring;
  int64_t throwIns, corners, goalKicks;
  int64_t outfieldPlayers, playersAtFloor, outfieldsAtFloor, fitnessSum;
  int64_t steps;
};

// What the hooks see of one match, by the team's slot at kick-off.
struct Watch {
  int64_t steps = 0;
  int score[2] = {};
  // No phase or team has the value -1, so the first frame counts as a phase change and no goal is
  // credited before a shot.
  int lastPhase = -1;
  int lastShotTeam = -1;
  int64_t lastShotStep = 0;
  // Starts at 255 so that the first reading replaces it. Entry 0, the keeper, is never updated or
  // tallied.
  int lowestFitness[2][SIM_PLAYERS] = {{255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
                                       {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}};
  Tally* tally = nullptr;
};

// The hooks carry no context argument, so they find the current match here. PlayOne sets it for
// the length of one match, and each worker process has its own copy.
Watch* watch = nullptr;

bool NormalTime() { return !simWorld.match.extraTime && !simWorld.match.shootOut; }
// With swapAtEnd at 1 the slots are exchanged: slot 0 then holds team 1.
int KickOffTeam(int slot) { return slot ^ simWorld.clock.swapAtEnd; }

void CountRestart(int phase) {
  Tally& t = *watch->tally;
  if (phase == PHASE_THROW_IN) t.throwIns++;
  if (phase == PHASE_CORNER) t.corners++;
  if (phase == PHASE_GOAL_KICK) t.goalKicks++;
}

void OnFrame() {
  Watch& w = *watch;
  // The order matters: once normal time is over the count no longer rises, so w.steps stays the
  // length of the 90 minutes. A stuck match ends above STEP_LIMIT, which is how PlayOne recognises
  // it.
  if (!NormalTime() || ++w.steps > STEP_LIMIT) {
    Sim_RequestQuit();  // only the first 90 minutes count
    return;
  }
  // Counting on the change of phase makes a restart count once, however many steps it lasts.
  if (simWorld.phase.phase != w.lastPhase) {
    w.lastPhase = simWorld.phase.phase;
    CountRestart(w.lastPhase);
  }
  for (int slot = 0; slot < 2; slot++) {
    const int team = KickOffTeam(slot);
    const int score = simWorld.score[slot];
    // Compared before the stored score is renewed below. The shot must be by the scoring team and
    // under 250 steps old: 249 counts, 250 does not.
    if (score > w.score[team] && w.lastShotTeam == team && w.steps - w.lastShotStep < SHOT_GOAL_STEPS)
      w.tally->shotsScoring++;
    w.score[team] = score;
    for (int n = 1; n < SIM_PLAYERS; n++) {
      int& lowest = w.lowestFitness[team][n];
      if (simWorld.teams[slot].persons[n].fitness < lowest) lowest = simWorld.teams[slot].persons[n].fitness;
    }
  }
}

void OnShot(int team, int, PitchObject*) {
  Watch& w = *watch;
  if (!NormalTime()) return;
  const PitchObject* ball = Sim_BallObject();
  // Widened before multiplying, as the squares could outgrow 32 bits. Comparing squares saves the
  // root: the cap is 15360 * 15360 = 235929600.
  const int64_t length2 = static_cast<int64_t>(ball->vx) * ball->vx + static_cast<int64_t>(ball->vy) * ball->vy;
  w.tally->shots++;
  if (length2 >= CAP_LENGTH * CAP_LENGTH) w.tally->shotsAtCap++;
  w.lastShotTeam = KickOffTeam(team);
  w.lastShotStep = w.steps;
}

// The same small generator for every run, so that match i has the same set-up before and after.
struct Dice {
  uint32_t state;
  int Next(int n) {
    state = state * 1664525u + 1013904223u;
    // The state wraps at 32 bits, and the low bits of such a generator repeat after short periods,
    // so the lowest 8 are dropped. n must be above 0; the result is 0 to n - 1.
    return static_cast<int>((state >> 8) % static_cast<uint32_t>(n));
  }
};

void TallyFitness(const Watch& w, Tally& t) {
  for (int team = 0; team < 2; team++) {
    int atFloor = 0;
    for (int n = 1; n < SIM_PLAYERS; n++) {
      t.outfieldPlayers++;
      t.fitnessSum += w.lowestFitness[team][n];
      if (w.lowestFitness[team][n] <= 50) atFloor++;
    }
    t.playersAtFloor += atFloor;
    // A whole outfield counts only when all ten players have been at 50 or below at some time, not
    // necessarily together.
    if (atFloor == SIM_PLAYERS - 1) t.outfieldsAtFloor++;
  }
}

void PlayOne(int index, const char* root, Tally& t) {
  // The seed depends on the index alone, so the number of jobs does not change a match. The order
  // of the draws below is part of the set-up: one more in between would change those after it.
  Dice dice{static_cast<uint32_t>(index) * 2654435761u + 17u};
  const int teams = 16;
  const int teamA = dice.Next(teams);
  // The offset is 1 to 15, so a team never meets itself: team 14 with a draw of 3 gives 18 % 16 =
  // 2.
  const int teamB = (teamA + 1 + dice.Next(teams - 1)) % teams;
  const int skill = dice.Next(4) + 1;
  const int pitch = dice.Next(4) + 1;
  Sim_ResetState();
  Sim_SeedRandom(static_cast<uint32_t>(dice.Next(1 << 30)) + 1);
  SimTest_UseDataRoot(root);
  Sim_Initialise(239.68007f, 347.76166f);
  Watch w;
  w.tally = &t;
  watch = &w;
  Sim_SetHook(HOOK_FRAME, OnFrame);
  Sim_SetHook(HOOK_SHOT, OnShot);
  simWorld.play.keeperReactionDivisor = KEEPER_REACTION_DIVISOR;  // as the match runner sets it
  uint8_t result[5] = {1, 1, 1, 0, 0};
  Match_Play(teamA, teamB, result, MATCH_FIRST, CONTROL_COMPUTER, CONTROL_COMPUTER, pitch, 4, 16, skill,
             DEFAULT_LENGTH);
  // w is about to go out of scope, so the pointer must not outlive it.
  watch = nullptr;
  t.matches++;
  t.steps += w.steps;
  if (w.steps > STEP_LIMIT) {
    t.endless++;
    std::fprintf(stderr, "match %d (teams %d and %d, skill %d, pitch %d) stopped after %lld steps\n", index, teamA,
                 teamB, skill, pitch, static_cast<long long>(w.steps));
  }
  // Taken from the watch rather than from result, since a level match of this type goes on to
  // extra time and is quit there.
  const int a = w.score[0], b = w.score[1];
  t.goals += a + b;
  t.goalless += a + b == 0;
  t.aWins += a > b;
  t.draws += a == b;
  t.bWins += a < b;
  TallyFitness(w, t);
}

void Add(Tally& into, const Tally& t) {
  const int64_t* from = reinterpret_cast<const int64_t*>(&t);
  int64_t* to = reinterpret_cast<int64_t*>(&into);
  for (size_t i = 0; i < sizeof(Tally) / sizeof(int64_t); i++) to[i] += from[i];
}

int EnvInt(const char* name, int fallback) {
  const char* text = std::getenv(name);
  // Text that is no number, zero and negative values all give the fallback.
  return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

// Plays matches first, first + jobs, ... below count in a child process; its tally comes back
// through a pipe.
pid_t StartWorker(int first, int jobs, int count, const char* root, int* readEnd) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid != 0) {
    // Without this the parent would hold a write end itself, and its read would never see the end
    // of the pipe if the child died before writing.
    close(fds[1]);
    *readEnd = fds[0];
    return pid;
  }
  close(fds[0]);
  Tally t{};
  // With 4 jobs, worker 1 plays matches 1, 5, 9 and so on; a worker whose first index is not below
  // count sends back an empty tally.
  for (int i = first; i < count; i += jobs) PlayOne(i, root, t);
  const ssize_t written = write(fds[1], &t, sizeof t);
  // _exit ends the child here, without flushing inherited output buffers or returning into the
  // test framework.
  _exit(written == static_cast<ssize_t>(sizeof t) ? 0 : 1);
}

double PerMatch(int64_t v, const Tally& t) { return t.matches ? static_cast<double>(v) / t.matches : 0.0; }
double Percent(int64_t v, int64_t of) { return of ? 100.0 * v / of : 0.0; }

void Print(const Tally& t) {
  std::printf("matches %lld (length %d, computer against computer), endless %lld\n",
              static_cast<long long>(t.matches), DEFAULT_LENGTH, static_cast<long long>(t.endless));
  std::printf("after 90 minutes: A wins %.1f %%, draws %.1f %%, B wins %.1f %%\n", Percent(t.aWins, t.matches),
              Percent(t.draws, t.matches), Percent(t.bWins, t.matches));
  std::printf("goals per match %.2f, goalless %.1f %%\n", PerMatch(t.goals, t), Percent(t.goalless, t.matches));
  std::printf("shots per match %.1f, at the speed cap %.1f %%, scoring %.1f %%\n", PerMatch(t.shots, t),
              Percent(t.shotsAtCap, t.shots), Percent(t.shotsScoring, t.shots));
  std::printf("per match: throw-ins %.1f, corners %.1f, goal kicks %.1f\n", PerMatch(t.throwIns, t),
              PerMatch(t.corners, t), PerMatch(t.goalKicks, t));
  std::printf("outfield players' lowest fitness: mean %.1f, at the floor %.1f %% of players, whole outfields %.1f %%\n",
              t.outfieldPlayers ? static_cast<double>(t.fitnessSum) / t.outfieldPlayers : 0.0,
              Percent(t.playersAtFloor, t.outfieldPlayers), Percent(t.outfieldsAtFloor, 2 * t.matches));
  std::printf("steps per match %.0f\n", PerMatch(t.steps, t));
}

TEST(SimMatchStatistics, DISABLED_ComputerMatchesAtTheDefaultLength) {
  const int count = EnvInt("VEXO_STATS_MATCHES", 500);
  const int jobs = EnvInt("VEXO_STATS_JOBS", 4);
  const char* root = std::getenv("VEXO_STATS_ROOT") ? std::getenv("VEXO_STATS_ROOT") : SimTest_StockRoot();
  // Text still in the buffer would be copied into each child and could be printed again.
  std::fflush(stdout);
  std::vector<pid_t> pids(jobs);
  std::vector<int> pipes(jobs, -1);
  // All workers start before the first read, so they play side by side.
  for (int j = 0; j < jobs; j++) pids[j] = StartWorker(j, jobs, count, root, &pipes[j]);
  Tally total{};
  for (int j = 0; j < jobs; j++) {
    ASSERT_GT(pids[j], 0) << "worker " << j << " did not start";
    Tally t{};
    // Waits until worker j has finished. The tally is 18 values, 144 bytes, small enough for the
    // pipe to carry in one piece, so one read is enough.
    const ssize_t got = read(pipes[j], &t, sizeof t);
    close(pipes[j]);
    int status = 0;
    waitpid(pids[j], &status, 0);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof t)) << "worker " << j;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "worker " << j;
    Add(total, t);
  }
  Print(total);
  // The workers' strides cover each index below count exactly once.
  EXPECT_EQ(total.matches, count);
  EXPECT_EQ(total.endless, 0);
}

}  // namespace
