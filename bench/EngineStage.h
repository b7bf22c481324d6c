// What the scene benchmarks share: the engine started offscreen in the stock data set with a
// 640 x 480 windowed display and the container root; a frame rendered and read back as the
// CPU sees it; and the machine's baseline, a memcpy of 4 MiB.
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Config.h"
#include "Containers.h"
#include "DirectDraw.h"
#include "Files.h"
#include "Main.h"
#include "Viewports.h"
#include "platform/display/Surface.h"
#include "platform/render/Device.h"
#include "platform/scene/Device.h"
#include "platform/system/System.h"
#include "FiguresStage.h"

namespace enginestage {

using figuresstage::StartEngine;
using figuresstage::RenderFrame;

inline void BM_Memcpy4MiB(benchmark::State& state) {
  std::vector<char> in(4 << 20, 1), out(4 << 20);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}

}  // namespace enginestage
