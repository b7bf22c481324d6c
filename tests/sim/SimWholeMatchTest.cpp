// Whole matches between two computer teams, played headless from a seed on the stock data:
// the invariants of every step, the same match from the same seed, and a golden record of a
// few matches (a hash chained over the state after every step, and a short trace).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "SimHooks.h"
#include "SimMatch.h"
#include "SimPhase.h"
#include "SimStep.h"
#include "SimTestSupport.h"
#include "SimWorld.h"

namespace {

constexpr const char* GOLDEN_FILE = VEXO_FIXTURE_DIR "/whole_match.golden";
constexpr int RESTART_STEP_LIMIT = 3000;  // no restart, break or kick lasts longer
constexpr int TRACE_EVERY = 100;
constexpr int TRACE_STEPS = 3000;

struct MatchSetup {
  uint32_t seed;
  int length;
  int skill;
};

struct TeamTally {
  int score;
  int credited;
};

// What the frame hook sees of the match after every step.
struct MatchWatch {
  uint64_t hash = 1469598103934665603ull;
  int64_t steps = 0;
  int64_t stepLimit = 0;
  int samePhaseSteps = 0;
  int lastPhase = -1, lastSub = -1;
  int goals = 0;
  uint8_t lastEndsSwapped = 0;
  TeamTally tally[2] = {};  // by the team's own slot at kick-off
  std::string failure;
  std::vector<std::string> trace;
  bool tracing = false;
};

MatchWatch* watch = nullptr;

void Mix(uint64_t& h, int64_t v) {
  h ^= static_cast<uint64_t>(v);
  h *= 1099511628211ull;
  h ^= h >> 29;
}

// A hash of the state every decision depends on (field by field: padding never counts).
uint64_t HashState() {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  Mix(h, simWorld.units.randomState);
  for (int i = 0; i < simWorld.objectCount; i++) {
    const PitchObject& o = simWorld.objects[i];
    for (int64_t v : {int64_t{o.state}, int64_t{o.direction}, int64_t{o.frame}, int64_t{o.frameStep}, int64_t{o.x},
                      int64_t{o.y}, int64_t{o.vx}, int64_t{o.vy}, int64_t{o.z}, int64_t{o.vz}, int64_t{o.run},
                      int64_t{o.speed}, int64_t{o.skill}})
      Mix(h, v);
  }
  const SimPhaseState& p = simWorld.phase;
  for (int64_t v : {int64_t{p.phase}, int64_t{p.subPhase}, int64_t{p.stepCounter}, int64_t{p.possession},
                    int64_t{p.lastToucher}, int64_t{p.restartSpot.x}, int64_t{p.restartSpot.y}, int64_t{p.restartWord},
                    int64_t{p.restartDirection}, int64_t{p.pendingCard}, int64_t{p.passReceiverTeam},
                    int64_t{p.passReceiverNumber}, int64_t{p.passTarget.x}, int64_t{p.passTarget.y},
                    int64_t{p.kickResult}})
    Mix(h, v);
  const SimPlayState& play = simWorld.play;
  for (int64_t v : {int64_t{play.lifted}, int64_t{play.tackleTimer}, int64_t{play.stepsSincePass},
                    int64_t{play.passTimer}, int64_t{play.stepsSinceShot}, int64_t{play.diveTimer},
                    int64_t{play.keeperKickSteps}, int64_t{play.rememberedAttacker}})
    Mix(h, v);
  for (const TeamController& c : simWorld.controllers)
    for (int64_t v : {int64_t{c.direction}, int64_t{c.aPressed}, int64_t{c.aHeld}, int64_t{c.bPressed},
                      int64_t{c.bHeld}, int64_t{c.aftertouchTimer}, int64_t{c.plannedDirection},
                      int64_t{c.holdCounter}, int64_t{c.ringIndex}, int64_t{c.holding}, int64_t{c.dribble}})
      Mix(h, v);
  for (int t = 0; t < 2; t++) {
    Mix(h, simWorld.score[t]);
    for (const PersonRecord& person : simWorld.teams[t].persons)
      Mix(h, person.fitness | person.cardState << 8 | person.goalsMatch << 16);
  }
  Mix(h, simWorld.clock.half);
  for (char c : simWorld.clock.text) Mix(h, c);
  return h;
}

bool In(int64_t v, int64_t low, int64_t high) { return v >= low && v <= high; }

void Fail(const std::string& what) {
  if (!watch->failure.empty()) return;
  std::ostringstream text;
  text << "step " << watch->steps << " (phase " << int{simWorld.phase.phase} << " sub " << int{simWorld.phase.subPhase}
       << "): " << what;
  watch->failure = text.str();
  Sim_RequestQuit();
}

// Every index the simulation keeps stays inside its table.
void CheckIndices() {
  const SimPhaseState& p = simWorld.phase;
  if (!In(p.phase, 0, PHASE_SHOOT_OUT) || !In(p.subPhase, 0, 2)) Fail("phase out of range");
  if (!In(p.possession, 0, 1) || !In(p.lastToucher, 0, 10) || !In(p.pendingCard, 0, 10)) Fail("possession out of range");
  if (!In(p.passReceiverTeam, -1, 1) || (p.passReceiverTeam >= 0 && !In(p.passReceiverNumber, 0, 10)))
    Fail("pass receiver out of range");
  for (int t = 0; t < 2; t++) {
    const SimMeasures& m = simWorld.measure;
    if (!In(m.controlled[t], 1, 10) || !In(m.second[t], 1, 10)) Fail("controlled player out of range");
    const TeamController& c = simWorld.controllers[t];
    if (c.direction > 8 || c.plannedDirection > 8 || c.lastRunDirection > 8 || c.ringIndex > 31 ||
        c.controlledPlayer > 10)
      Fail("controller byte out of range");
    for (int n = 0; n < SIM_PLAYERS; n++)
      if (simWorld.players[t][n] >= SIM_BODIES - SIM_OFFICIALS) Fail("body table out of range");
  }
  for (int i = 0; i < simWorld.objectCount; i++) {
    const PitchObject& o = simWorld.objects[i];
    if (o.direction > 8 || !In(o.state, 0, SIM_STATES - 1)) Fail("body direction or state out of range");
    if (!In(o.x, -0x800000, 0x800000) || !In(o.y, -0x800000, 0x800000)) Fail("body far off the pitch");
  }
  const PitchObject* ball = Sim_BallObject();
  if (!In(ball->x, -0x40000, 0x240000) || !In(ball->y, -0x40000, 0x340000) || ball->z < 0)
    Fail("ball beyond its walls");
}

// A goal raises one score by one and credits at most one of the scoring team's players.
void CheckScores() {
  for (int slot = 0; slot < 2; slot++) {
    // The team that kicked off in this slot sits in the other one while the ends are swapped.
    const int own = slot ^ simWorld.clock.swapAtEnd;
    int credited = 0;
    for (const PersonRecord& person : simWorld.teams[slot].persons) credited += person.goalsMatch;
    TeamTally& tally = watch->tally[own];
    const int score = simWorld.score[slot];
    if (score < tally.score) {
      tally.score = score;  // a new period (the shoot-out) starts the score again
    } else if (score > tally.score + 1) {
      Fail("two goals in one step");
    } else if (credited < tally.credited || credited > tally.credited + (score - tally.score)) {
      Fail("goals credited disagree with the score");
    }
    watch->goals += score - tally.score > 0 ? score - tally.score : 0;
    tally.score = score;
    tally.credited = credited;
  }
}

void CheckPhaseLength() {
  const int phase = simWorld.phase.phase;
  const int sub = simWorld.phase.subPhase;
  if (phase != watch->lastPhase || sub != watch->lastSub) {
    watch->lastPhase = phase;
    watch->lastSub = sub;
    watch->samePhaseSteps = 0;
    return;
  }
  watch->samePhaseSteps++;
  const bool play = phase == PHASE_OPEN_PLAY && sub == 1;
  if (!play && watch->samePhaseSteps > RESTART_STEP_LIMIT) Fail("a phase lasts too long");
}

void Trace() {
  if (!watch->tracing || watch->steps > TRACE_STEPS || watch->steps % TRACE_EVERY != 0) return;
  const PitchObject* ball = Sim_BallObject();
  char line[160];
  std::snprintf(line, sizeof line, "trace %" PRId64 " phase %d.%d score %d-%d ball %d,%d,%d possession %d", watch->steps,
                simWorld.phase.phase, simWorld.phase.subPhase, simWorld.score[0], simWorld.score[1], ball->x, ball->y,
                ball->z, simWorld.phase.possession);
  watch->trace.push_back(line);
}

void OnFrame() {
  MatchWatch& w = *watch;
  w.steps++;
  Mix(w.hash, static_cast<int64_t>(HashState()));
  CheckIndices();
  CheckScores();
  CheckPhaseLength();
  Trace();
  if (w.steps > w.stepLimit) Fail("the match does not end");
}

struct MatchResult {
  uint8_t fullTime;
  uint8_t result[5];
  MatchWatch watch;
};

MatchResult PlayMatch(const MatchSetup& setup, bool tracing = false, const char* root = nullptr) {
  MatchResult out{};
  // No keeper reaction divisor is set: the world plays as a fresh one does outside the match runner.
  SimTest_StartWorld(setup.seed, root);
  Sim_SetHook(HOOK_FRAME, OnFrame);
  out.watch.tracing = tracing;
  // Two halves, a golden-goal period and a long shoot-out, with room to spare.
  out.watch.stepLimit = static_cast<int64_t>(3600 << (setup.length - 1)) * 4 + 40000;
  watch = &out.watch;
  const int teams = simWorld.tables.teamCount > 1 ? simWorld.tables.teamCount : 2;
  const int teamA = static_cast<int>(setup.seed % teams);
  const int teamB = static_cast<int>((setup.seed * 7 + 1) % teams) == teamA ? (teamA + 1) % teams
                                                                              : static_cast<int>((setup.seed * 7 + 1) % teams);
  out.result[0] = out.result[1] = out.result[2] = 1;
  out.fullTime = Match_Play(teamA, teamB, out.result, MATCH_FIRST, CONTROL_COMPUTER, CONTROL_COMPUTER, 3, 4, 16,
                            setup.skill, setup.length);
  watch = nullptr;
  Sim_SetHook(HOOK_FRAME, nullptr);
  return out;
}

std::string Describe(const MatchSetup& setup, const MatchResult& r) {
  char line[200];
  std::snprintf(line, sizeof line, "match seed %u length %d skill %d steps %" PRId64 " hash %016" PRIx64 " result %d-%d",
                setup.seed, setup.length, setup.skill, r.watch.steps, r.watch.hash, r.result[3], r.result[4]);
  return line;
}

void ExpectSoundMatch(const MatchSetup& setup, const MatchResult& r) {
  const std::string name = Describe(setup, r);
  EXPECT_EQ(r.watch.failure, "") << name;
  EXPECT_EQ(r.fullTime, 1) << name;
  EXPECT_NE(r.result[3], r.result[4]) << "a knockout match has a winner: " << name;
  EXPECT_EQ(r.result[0], 1) << name;  // only the away-goals rule writes it
}

TEST(SimWholeMatchTest, ManySeedsPlaySoundMatches) {
  for (uint32_t seed = 100; seed < 124; seed++) {
    const MatchSetup setup = {seed, 1, static_cast<int>(seed % 4) + 1};
    const MatchResult r = PlayMatch(setup);
    ExpectSoundMatch(setup, r);
  }
}

TEST(SimWholeMatchTest, TheSameSeedPlaysTheSameMatch) {
  const MatchSetup setup = {7, 1, 3};
  const MatchResult first = PlayMatch(setup);
  const MatchResult second = PlayMatch(setup);
  EXPECT_EQ(Describe(setup, first), Describe(setup, second));
  const MatchResult other = PlayMatch({8, 1, 3});
  EXPECT_NE(first.watch.hash, other.watch.hash);
}

// One more period after a played match, on the world that match left: a golden-goal extra
// period, or a penalty shoot-out.
MatchResult PlayPeriod(uint32_t seed, bool shootOut, const char* root = nullptr) {
  MatchResult out = PlayMatch({seed, 1, 2}, false, root);
  EXPECT_EQ(out.watch.failure, "");
  MatchWatch& w = out.watch;
  w = MatchWatch{};
  w.stepLimit = 40000;
  watch = &w;
  Sim_SetHook(HOOK_FRAME, OnFrame);
  SimMatchSettings& match = simWorld.match;
  simWorld.score[0] = simWorld.score[1] = 0;
  for (TeamRecord& team : simWorld.teams)
    for (PersonRecord& person : team.persons) person.goalsMatch = 0;
  match.extraTime = 1;
  match.goldenGoal = 1;
  match.shootOut = shootOut;
  std::memcpy(simWorld.clock.text, shootOut ? "00:00" : "15.00", 6);
  out.fullTime = Match_RunLoop();
  watch = nullptr;
  Sim_SetHook(HOOK_FRAME, nullptr);
  return out;
}

TEST(SimWholeMatchTest, AShootOutEndsWithAFinishedSeries) {
  for (uint32_t seed = 40; seed < 44; seed++) {
    const MatchResult r = PlayPeriod(seed, true);
    EXPECT_EQ(r.watch.failure, "") << seed;
    EXPECT_EQ(r.fullTime, 1) << seed;
    const int a = simWorld.score[0], b = simWorld.score[1];
    EXPECT_NE(a, b) << seed;
    const int kicks = simWorld.phase.restartWord < 0 ? -simWorld.phase.restartWord : simWorld.phase.restartWord;
    // Decided early only when one side can no longer catch up; otherwise after equal rounds.
    EXPECT_GE(kicks, 3) << seed;
    EXPECT_LE(a > b ? a - b : b - a, kicks) << seed;
    if (kicks > 5) {
      EXPECT_EQ(a > b ? a - b : b - a, 1) << "sudden death ends at the first unequal round, seed " << seed;
    }
  }
}

// Kicks taken in a shoot-out, from the kick counter of the kick that was about to be taken.
int ShootOutKicksTaken(int32_t counter) { return counter > 0 ? 2 * counter - 2 : -2 * counter - 1; }

// The computer bends every penalty towards just inside a post, and the keepers still save
// some, so that sudden death is decided. Keepers that hardly ever reach a penalty (as with a
// reaction divisor of 1) keep a shoot-out going for hundreds or thousands of rounds.
TEST(SimWholeMatchTest, ComputerShootOutsAreDecidedWithinAFewRounds) {
  int kicks = 0, goals = 0;
  for (uint32_t seed = 60; seed < 72; seed++) {
    const MatchResult r = PlayPeriod(seed, true);
    EXPECT_EQ(r.watch.failure, "") << "the step limit allows about 38 rounds, seed " << seed;
    EXPECT_EQ(r.fullTime, 1) << seed;
    kicks += ShootOutKicksTaken(simWorld.phase.restartWord);
    goals += simWorld.score[0] + simWorld.score[1];
  }
  EXPECT_LT(goals * 100, kicks * 97) << goals << " goals from " << kicks << " kicks";
}

// A team table the file does not fill (an empty "team data/default.tdt") is held to the
// playable ranges, so that its keepers save: whole matches on it end, and so do their
// shoot-outs. Unheld, the table's keepers stand still, every penalty goes in and sudden
// death goes on past the step limit.
TEST(SimWholeMatchTest, AnEmptyTeamTablePlaysWholeMatchesAndShootOutsToTheirEnd) {
  const std::string root = SimTest_StockCopy("empty_team_table");
  const std::string table = root + "/Data/team data/default.tdt";
  std::filesystem::remove(table);  // a link into the stock set: the stock file stays
  std::ofstream(table, std::ios::trunc).close();
  testing::internal::CaptureStderr();
  for (uint32_t seed = 200; seed < 204; seed++) {
    const MatchSetup setup = {seed, 1, static_cast<int>(seed % 4) + 1};
    ExpectSoundMatch(setup, PlayMatch(setup, false, root.c_str()));
  }
  for (uint32_t seed = 210; seed < 222; seed++) {
    const MatchResult r = PlayPeriod(seed, true, root.c_str());
    EXPECT_EQ(r.watch.failure, "") << "seed " << seed;
    EXPECT_EQ(r.fullTime, 1) << seed;
    EXPECT_NE(simWorld.score[0], simWorld.score[1]) << seed;
  }
  const std::string warnings = testing::internal::GetCapturedStderr();
  EXPECT_NE(warnings.find("data file team data/default.tdt holds 0 team record(s)"), std::string::npos) << warnings;
  SimTest_UseDataRoot(SimTest_StockRoot());
  std::filesystem::remove_all(root);
}

TEST(SimWholeMatchTest, AGoldenGoalEndsTheExtraPeriod) {
  for (uint32_t seed = 50; seed < 54; seed++) {
    const MatchResult r = PlayPeriod(seed, false);
    EXPECT_EQ(r.watch.failure, "") << seed;
    EXPECT_EQ(r.fullTime, 1) << seed;
    EXPECT_LE(simWorld.score[0] + simWorld.score[1], 1) << "play stops at the first goal, seed " << seed;
  }
}

// The golden record: a few whole matches and the start of one as a trace. Run with
// VEXO_UPDATE_GOLDEN=1 to write it again after an intended change of behaviour.
TEST(SimWholeMatchTest, MatchesAgreeWithTheGoldenRecord) {
  std::vector<std::string> lines;
  const MatchSetup setups[] = {{1, 1, 1}, {2, 1, 4}, {3, 2, 2}};
  for (const MatchSetup& setup : setups) {
    const MatchResult r = PlayMatch(setup, &setup == &setups[0]);
    ExpectSoundMatch(setup, r);
    lines.push_back(Describe(setup, r));
    lines.insert(lines.end(), r.watch.trace.begin(), r.watch.trace.end());
  }
  if (std::getenv("VEXO_UPDATE_GOLDEN") != nullptr) {
    std::ofstream out(GOLDEN_FILE);
    for (const std::string& line : lines) out << line << "\n";
    GTEST_SKIP() << "golden record written to " << GOLDEN_FILE;
  }
  std::ifstream in(GOLDEN_FILE);
  ASSERT_TRUE(in.good()) << GOLDEN_FILE;
  std::vector<std::string> golden;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) golden.push_back(line);
  const char* hint = "; after an intended change of behaviour write it again with VEXO_UPDATE_GOLDEN=1";
  ASSERT_EQ(golden.size(), lines.size()) << GOLDEN_FILE << hint;
  for (size_t i = 0; i < lines.size(); i++) EXPECT_EQ(lines[i], golden[i]) << GOLDEN_FILE << " line " << i + 1 << hint;
}

// ---- Many matches: side balance, strength, restarts ----

// What normal time of a match leaves for the counts over many matches; plain bytes, so that
// a worker process can hand it back through a pipe.
struct MatchSummary {
  int32_t index;
  uint8_t goals[2];  // of team A (slot 0 at the kick-off) and team B
  uint8_t failed;    // normal time did not end within the step limit
  int32_t throwIns, corners, goalKicks;
  int32_t longestInjury;   // the longest injury break, in steps
  int32_t longestRestart;  // the longest stretch of one phase other than open play
  int32_t longestRestartPhase;
};

// 0 when team A led after normal time, 1 when team B did, -1 for a draw.
int Winner(const MatchSummary& m) { return m.goals[0] > m.goals[1] ? 0 : m.goals[1] > m.goals[0] ? 1 : -1; }

struct SummaryWatch {
  MatchSummary* summary;
  int lastPhase, phaseSteps;
  int64_t steps, stepLimit;
};

SummaryWatch* summaryWatch = nullptr;

void SummariseFrame() {
  SummaryWatch& w = *summaryWatch;
  MatchSummary& s = *w.summary;
  // Only normal time is counted: extra periods end at their first step.
  if (simWorld.match.extraTime || simWorld.match.shootOut) {
    Sim_RequestQuit();
    return;
  }
  const SimPhaseState& p = simWorld.phase;
  if (p.phase != w.lastPhase) {
    s.throwIns += p.phase == PHASE_THROW_IN;
    s.corners += p.phase == PHASE_CORNER;
    s.goalKicks += p.phase == PHASE_GOAL_KICK;
    w.lastPhase = p.phase;
    w.phaseSteps = 0;
  } else {
    w.phaseSteps++;
  }
  if (p.phase == PHASE_INJURY) s.longestInjury = std::max(s.longestInjury, w.phaseSteps);
  if (p.phase != PHASE_OPEN_PLAY && w.phaseSteps > s.longestRestart) {
    s.longestRestart = w.phaseSteps;
    s.longestRestartPhase = p.phase;
  }
  for (int slot = 0; slot < 2; slot++)
    s.goals[slot ^ simWorld.clock.swapAtEnd] = static_cast<uint8_t>(simWorld.score[slot]);
  if (++w.steps > w.stepLimit) {
    s.failed = 1;
    Sim_RequestQuit();
  }
}

struct MatchPlan {
  uint32_t seed;
  int teamA, teamB;
  int pitch, wind, skill, length;
};

// Plays normal time of a match between two computer teams as the match runner does, counting
// as it goes. change, when given, alters the freshly loaded team data before the kick-off.
MatchSummary PlaySummarised(const MatchPlan& plan, void (*change)(void)) {
  MatchSummary s{};
  SimTest_StartWorld(plan.seed);
  if (change != nullptr) change();
  simWorld.play.keeperReactionDivisor = KEEPER_REACTION_DIVISOR;
  // Two halves and their breaks, with room to spare.
  SummaryWatch w{&s, -1, 0, 0, static_cast<int64_t>(3600 << (plan.length - 1)) * 4};
  summaryWatch = &w;
  Sim_SetHook(HOOK_FRAME, SummariseFrame);
  uint8_t result[5] = {1, 1, 1, 0, 0};
  Match_Play(plan.teamA, plan.teamB, result, MATCH_FIRST, CONTROL_COMPUTER, CONTROL_COMPUTER, plan.pitch, plan.wind, 16,
             plan.skill, plan.length);
  Sim_SetHook(HOOK_FRAME, nullptr);
  summaryWatch = nullptr;
  return s;
}

// Plays count matches in worker processes (the simulation is one world in one process, so
// threads cannot share it); answers the summaries in match order. A worker that dies leaves
// its matches marked as failed.
std::vector<MatchSummary> PlayMany(int count, MatchSummary (*play)(int index)) {
  SimTest_StartWorld();  // the data folder is chosen once, before the workers part
  std::vector<MatchSummary> out(count);
  for (int i = 0; i < count; i++) out[i] = MatchSummary{i, {0, 0}, 1, 0, 0, 0, 0, 0, -1};
  const int workers = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  std::vector<std::pair<pid_t, int>> children;
  for (int w = 0; w < workers; w++) {
    int fds[2];
    if (pipe(fds) != 0) break;
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      for (int i = w; i < count; i += workers) {
        MatchSummary s = play(i);
        s.index = i;
        if (write(fds[1], &s, sizeof s) != static_cast<ssize_t>(sizeof s)) _exit(1);
      }
      _exit(0);
    }
    close(fds[1]);
    if (pid < 0) {
      close(fds[0]);
      break;
    }
    children.push_back({pid, fds[0]});
  }
  for (const auto& [pid, fd] : children) {
    MatchSummary s;
    while (read(fd, &s, sizeof s) == static_cast<ssize_t>(sizeof s))
      if (s.index >= 0 && s.index < count) out[s.index] = s;
    close(fd);
    waitpid(pid, nullptr, 0);
  }
  return out;
}

struct SideCount {
  int wins[2] = {0, 0};
  int failed = 0;
};

SideCount CountWinners(const std::vector<MatchSummary>& matches) {
  SideCount c;
  for (const MatchSummary& m : matches) {
    if (m.failed) c.failed++;
    if (Winner(m) >= 0) c.wins[Winner(m)]++;
  }
  return c;
}

constexpr int FAIRNESS_MATCHES = 300;
constexpr int FAIR_TEAM = 1;
constexpr int WEAK_TEAM = 2;  // its record is replaced by a weakened copy of FAIR_TEAM's

MatchPlan FairnessPlan(int index, int teamA, int teamB) {
  std::mt19937 pick(static_cast<uint32_t>(index) * 2654435761u + 17);
  return {static_cast<uint32_t>(1000 + index), teamA, teamB, static_cast<int>(pick() % 4) + 1,
          static_cast<int>(pick() % 4) + 1, static_cast<int>(pick() % 4) + 1, 2};
}

bool Sanitized() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

// A team against itself: whichever side kicks off, neither leads at full time much more often.
// (While only one slot tired, the side that kicked off won four matches in five.)
TEST(SimWholeMatchTest, ATeamAgainstItselfWinsAsOftenOnEitherSide) {
  if (Sanitized()) GTEST_SKIP() << FAIRNESS_MATCHES << " matches cost about three CPU-minutes under the sanitizers; the normal build plays them";
  const std::vector<MatchSummary> matches =
      PlayMany(FAIRNESS_MATCHES, [](int i) { return PlaySummarised(FairnessPlan(i, FAIR_TEAM, FAIR_TEAM), nullptr); });
  for (const MatchSummary& m : matches)
    EXPECT_EQ(m.failed, 0) << "match " << m.index << ": longest restart " << m.longestRestart << " steps";
  const SideCount c = CountWinners(matches);
  std::printf("team %d against itself, %d matches: A won %d, B won %d\n", FAIR_TEAM, FAIRNESS_MATCHES, c.wins[0], c.wins[1]);
  const int points = 100 * (c.wins[0] - c.wins[1]) / FAIRNESS_MATCHES;
  EXPECT_LE(points < 0 ? -points : points, 15) << "A won " << c.wins[0] << ", B won " << c.wins[1];
}

// The same team with skill, shooting, passing and tackling cut by a fifth, and base fitness
// and the keeper's goalkeeping by a tenth.
void WeakenSecondTeam() {
  TeamRecord weak = simWorld.tables.teamData[FAIR_TEAM];
  for (int n = 0; n < TEAM_PERSONS; n++) {
    PersonRecord& person = weak.persons[n];
    for (uint8_t* value : {&person.skill, &person.shooting, &person.passing, &person.tackling})
      *value = static_cast<uint8_t>(*value * 4 / 5);
    person.baseFitness = static_cast<uint8_t>(person.baseFitness * 9 / 10);
    if (n == 0) person.goalkeeping = static_cast<uint8_t>(person.goalkeeping * 9 / 10);
  }
  simWorld.tables.teamData[WEAK_TEAM] = weak;
}

TEST(SimWholeMatchTest, TheStrongerTeamWinsMoreOftenOnEitherSide) {
  if (Sanitized()) GTEST_SKIP() << FAIRNESS_MATCHES << " matches cost about three CPU-minutes under the sanitizers; the normal build plays them";
  // Even matches: the strong team kicks off as A; odd ones: it plays as B.
  const std::vector<MatchSummary> matches = PlayMany(FAIRNESS_MATCHES, [](int i) {
    const bool strongFirst = i % 2 == 0;
    return PlaySummarised(FairnessPlan(i, strongFirst ? FAIR_TEAM : WEAK_TEAM, strongFirst ? WEAK_TEAM : FAIR_TEAM),
                          WeakenSecondTeam);
  });
  int strongWins[2] = {0, 0}, weakWins[2] = {0, 0};  // by the side the strong team played
  for (const MatchSummary& m : matches) {
    EXPECT_EQ(m.failed, 0) << "match " << m.index << ": longest restart " << m.longestRestart << " steps";
    const int strongSide = m.index & 1;
    if (Winner(m) == strongSide) strongWins[strongSide]++;
    if (Winner(m) == 1 - strongSide) weakWins[strongSide]++;
  }
  std::printf("strong as A: won %d, lost %d; strong as B: won %d, lost %d\n", strongWins[0], weakWins[0], strongWins[1],
              weakWins[1]);
  for (int side = 0; side < 2; side++)
    EXPECT_GT(strongWins[side], weakWins[side]) << "strong team as " << (side == 0 ? "A" : "B");
}

// ---- Match statistics at the default length ----

constexpr int DEFAULT_LENGTH = 3;  // as the game plays its matches
int statisticsTeams = 2;

// A random pairing of two different teams with random skill, pitch and wind.
MatchPlan RandomPlan(int index) {
  std::mt19937 pick(static_cast<uint32_t>(index) * 0x9E3779B9u + 5);
  const int teamA = static_cast<int>(pick() % statisticsTeams);
  const int teamB = (teamA + 1 + static_cast<int>(pick() % (statisticsTeams - 1))) % statisticsTeams;
  return {static_cast<uint32_t>(20000 + index), teamA, teamB, static_cast<int>(pick() % 4) + 1,
          static_cast<int>(pick() % 4) + 1, static_cast<int>(pick() % 4) + 1, DEFAULT_LENGTH};
}

// A measurement, not a check: plays VEXO_MATCHES (default 500) computer matches at the default
// length and prints what normal time looked like. Run it with
//   test_sim --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_PrintMatchStatistics'
TEST(SimWholeMatchTest, DISABLED_PrintMatchStatistics) {
  const char* wanted = std::getenv("VEXO_MATCHES");
  const int count = wanted != nullptr && std::atoi(wanted) > 0 ? std::atoi(wanted) : 500;
  SimTest_StartWorld();
  statisticsTeams = std::max(simWorld.tables.teamCount, 2);
  const std::vector<MatchSummary> matches = PlayMany(count, [](int i) { return PlaySummarised(RandomPlan(i), nullptr); });
  int results[3] = {0, 0, 0};  // A won, drawn, B won
  int64_t goals = 0, throwIns = 0, corners = 0, goalKicks = 0;
  int goalless = 0, failed = 0, longInjuries = 0, longestInjury = 0;
  const MatchSummary* longestRestart = &matches[0];
  for (const MatchSummary& m : matches) {
    failed += m.failed;
    results[Winner(m) == 0 ? 0 : Winner(m) == 1 ? 2 : 1]++;
    goals += m.goals[0] + m.goals[1];
    goalless += m.goals[0] + m.goals[1] == 0;
    throwIns += m.throwIns;
    corners += m.corners;
    goalKicks += m.goalKicks;
    longInjuries += m.longestInjury > 1000;
    longestInjury = std::max(longestInjury, m.longestInjury);
    if (m.longestRestart > longestRestart->longestRestart) longestRestart = &m;
  }
  const double n = count;
  std::printf("%d matches at length %d, after normal time:\n", count, DEFAULT_LENGTH);
  std::printf("  A won %.1f %%, drawn %.1f %%, B won %.1f %%\n", 100 * results[0] / n, 100 * results[1] / n,
              100 * results[2] / n);
  std::printf("  goals per match %.2f, goalless %.1f %%\n", goals / n, 100 * goalless / n);
  std::printf("  per match: throw-ins %.1f, corners %.1f, goal kicks %.1f\n", throwIns / n, corners / n, goalKicks / n);
  std::printf("  longest injury break %d steps (%d matches over 1000)\n", longestInjury, longInjuries);
  std::printf("  longest restart %d steps (phase %d, match %d)\n", longestRestart->longestRestart,
              longestRestart->longestRestartPhase, longestRestart->index);
  std::printf("  matches that did not finish normal time: %d\n", failed);
  EXPECT_EQ(failed, 0);
}

}  // namespace
