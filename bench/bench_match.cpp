// The match simulation on one core: steps per second of a match between two computer
// teams, and the time of a whole length-3 match, on the stock data set (written by makedata
// to the stage folder before the tests; run the tests or makedata first). A copy of a buffer
// the size of the simulation's world runs beside them as the baseline of the same run, since
// machines and their load differ: compare matches per copy, not milliseconds.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "Files.h"
#include "SimHooks.h"
#include "SimMatch.h"
#include "SimWorld.h"

namespace {

int64_t steps = 0;
void CountStep() { steps++; }

bool StartWorld(uint32_t seed) {
  static bool started = false;
  if (!started) {
    if (!std::filesystem::exists(VEXO_STAGE_DIR "/Data") || chdir(VEXO_STAGE_DIR) != 0) {
      std::fprintf(stderr, "no stock data at %s: run makedata first\n", VEXO_STAGE_DIR);
      return false;
    }
    File_Initialise("vexobench", nullptr);
    started = true;
  }
  Sim_ResetState();
  Sim_SeedRandom(seed);
  Sim_Initialise(239.68007f, 347.76166f);
  Sim_SetHook(HOOK_FRAME, CountStep);
  return true;
}

// One whole match per iteration: normal time, and a golden goal and penalties when drawn.
void BM_WholeMatchLength3(benchmark::State& state) {
  uint32_t seed = 1;
  int64_t total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!StartWorld(seed++)) {
      state.SkipWithError("no stock data");
      return;
    }
    steps = 0;
    uint8_t result[5] = {1, 1, 1, 0, 0};
    state.ResumeTiming();
    Match_Play(1, 2, result, MATCH_FIRST, CONTROL_COMPUTER, CONTROL_COMPUTER, 3, 4, 16, 1 + seed % 4, 3);
    total += steps;
  }
  state.counters["steps"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
  state.counters["steps_per_second"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeMatchLength3)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The same eight matches (seeds 1 to 8) per iteration: a fixed amount of work, so that two
// builds of the simulation can be timed against each other (bench/compare_sim.sh).
void BM_EightMatchesLength3(benchmark::State& state) {
  int64_t total = 0;
  for (auto _ : state) {
    for (uint32_t seed = 1; seed <= 8; seed++) {
      state.PauseTiming();
      if (!StartWorld(seed)) {
        state.SkipWithError("no stock data");
        return;
      }
      steps = 0;
      uint8_t result[5] = {1, 1, 1, 0, 0};
      state.ResumeTiming();
      Match_Play(1 + seed % 4, 5 + seed % 4, result, MATCH_FIRST, CONTROL_COMPUTER, CONTROL_COMPUTER, 3, 4, 16,
                 1 + seed % 4, 3);
      total += steps;
    }
  }
  state.counters["steps"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
  state.counters["steps_per_second"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EightMatchesLength3)->Unit(benchmark::kMillisecond);

// Baseline: one copy of a world-sized buffer per iteration, a fixed amount of plain work.
void BM_BaselineWorldCopy(benchmark::State& state) {
  std::vector<char> from(sizeof simWorld, 1);
  std::vector<char> to(sizeof simWorld);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(from.size()));
}
BENCHMARK(BM_BaselineWorldCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
