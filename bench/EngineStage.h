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

namespace enginestage {

// The container root, or null when a step of the start fails.
inline Container* StartEngine(const char* program, int width = 640, int height = 480) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Ok);
  if (chdir(VEXO_STAGE_DIR) != 0) return nullptr;
  if (File_Initialise(program, nullptr) != 0) return nullptr;
  Config_Initialise();
  if (Main_InitApp(nullptr) != 1) return nullptr;
  DirectDraw_Initialise(Main_GetWindow());
  if (DirectDraw_SetupWindowed(nullptr, 0, 0, width, height) != 1) return nullptr;
  return Container_Initialise("KeluFootball");
}

inline void RenderFrame(Viewport* viewport, Container* root) {
  Viewport_Clear(viewport, 1);
  Viewport_Render(viewport, root, 1.0f);
  Main_GetDevice()->Update();
  DirectDraw_GetBackSurface()->SyncToMemory();  // the frame as the CPU sees it
}

inline void BM_Memcpy4MiB(benchmark::State& state) {
  std::vector<char> in(4 << 20, 1), out(4 << 20);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}

}  // namespace enginestage
