// OpenGL calls and draws per iteration of a benchmark, counted by the layer that the frame
// benchmarks link ahead of OpenGL (tests/gl_calls/layer).
#pragma once

#include <benchmark/benchmark.h>

#include "tests/gl_calls/layer/GlCount.h"

struct GlTally {
  uint64_t calls = GlCount_Total(), draws = GlCount_Draws();
  void Report(benchmark::State& state) const {
    const double n = static_cast<double>(state.iterations());
    state.counters["gl_calls"] = static_cast<double>(GlCount_Total() - calls) / n;
    state.counters["gl_draws"] = static_cast<double>(GlCount_Draws() - draws) / n;
  }
};
