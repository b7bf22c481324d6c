// The match's figures as the engine draws them, at 640 x 480 on the offscreen device: 25
// running clones of the stock player (LightWave scenes of engine meshes) and the 35 parts
// of the stock stadium (LightWave objects), lit. Measured: a whole frame (pose, clear,
// render, read-back into the CPU back surface); posing alone (texture time included);
// loading both player templates and the referee with 11 clones each. Beside them, in the
// same run: a memcpy of 4 MiB (the machine), and the renderer's floor, the same triangles
// and textures drawn by raw OpenGL from static buffers, one draw call per texture, with the
// same read-back.
#include <benchmark/benchmark.h>

#include "EngineStage.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Config.h"
#include "Containers.h"
#include "DirectDraw.h"
#include "Files.h"
#include "Lws.h"
#include "Main.h"
#include "Mesh.h"
#include "Viewports.h"
#include "platform/display/PixelConvert.h"
#include "platform/display/Surface.h"
#include "platform/render/Device.h"
#include "platform/scene/Device.h"
#include "platform/scene/Frame.h"
#include "platform/scene/Viewport.h"
#include "platform/system/System.h"
#include "platform/window/Window.h"
#include "GlTally.h"
#include "RawFloor.h"

namespace scene = platform::scene;

namespace {

constexpr int kWidth = 640, kHeight = 480, kClonesPerTemplate = 11;

using figuresstage::LoadRunners;
using figuresstage::PoseRunners;
using figuresstage::RemoveRunners;
using figuresstage::Stage;

Stage& ReadyStage() { return figuresstage::ReadyStage("benchfigures"); }

void RenderFrame(Stage& stage) { enginestage::RenderFrame(stage.viewport, stage.root); }

using enginestage::BM_Memcpy4MiB;
BENCHMARK(BM_Memcpy4MiB);

// Goal: within 1.5 times BM_RawOpenGLFloor.
void BM_FiguresFrame(benchmark::State& state) {
  Stage& stage = ReadyStage();
  if (!stage.ready) {
    state.SkipWithError("no 3D device or stadium");
    return;
  }
  LoadRunners(stage);
  if (stage.runners.size() != figuresstage::kRunners) {
    state.SkipWithError("the player did not load");
    return;
  }
  const GlTally tally;
  for (auto _ : state) {
    PoseRunners(stage);
    RenderFrame(stage);
  }
  tally.Report(state);
  state.counters["triangles"] = static_cast<double>(Main_GetTrianglesDrawn(0));
  RemoveRunners(stage);
}
BENCHMARK(BM_FiguresFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Goal: at most 0.25 ms.
void BM_PoseFigures(benchmark::State& state) {
  Stage& stage = ReadyStage();
  if (!stage.ready) {
    state.SkipWithError("no 3D device or stadium");
    return;
  }
  LoadRunners(stage);
  for (auto _ : state) PoseRunners(stage);
  RemoveRunners(stage);
}
BENCHMARK(BM_PoseFigures)->Unit(benchmark::kMicrosecond);

// Goal: at most 200 ms.
void BM_LoadPlayersAndRefereeWith33Clones(benchmark::State& state) {
  Stage& stage = ReadyStage();
  if (!stage.ready) {
    state.SkipWithError("no 3D device or stadium");
    return;
  }
  for (auto _ : state) {
    std::vector<Container*> figures;
    for (const char* name : {"test_player", "test_player2", "ref"}) {
      Container* source = Container_Load(stage.root, name, "ACT", 1);
      if (!source) {
        state.SkipWithError("a template did not load");
        return;
      }
      figures.push_back(source);
      for (int i = 0; i < kClonesPerTemplate; i++) figures.push_back(Container_Clone(source));
    }
    state.PauseTiming();
    for (size_t i = figures.size(); i-- > 0;) Container_RemoveEx(figures[i], 1);
    // A fresh start for the next load: nothing cached from this one.
    Lws_Initialise("Shared", nullptr, nullptr, nullptr);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadPlayersAndRefereeWith33Clones)->Unit(benchmark::kMillisecond);

// ---- The floor: raw OpenGL ---------------------------------------------------------------------------------

using rawfloor::Floor;

Floor& ReadyFloor(Stage& stage) {
  static Floor floor;
  static bool tried = false;
  if (tried) return floor;
  tried = true;
  if (!platform::window::AcquireGLContext()) return floor;
  // The scene as the engine drew it last (so every texture is uploaded), frozen in place.
  RenderFrame(stage);
  platform::window::AcquireGLContext();
  rawfloor::BuildFloor(floor, stage.root->masterFrame, nullptr, stage.camera->masterFrame,
                       stage.viewport->viewport->GetProjection());
  return floor;
}

void DrawFloor(Floor& floor) { rawfloor::DrawFloor(floor, 0.45f, 0.6f, 0.85f); }

void BM_RawOpenGLFloor(benchmark::State& state) {
  Stage& stage = ReadyStage();
  if (!stage.ready) {
    state.SkipWithError("no 3D device or stadium");
    return;
  }
  LoadRunners(stage);
  Floor& floor = ReadyFloor(stage);
  RemoveRunners(stage);
  if (!floor.ready) {
    state.SkipWithError("no raw OpenGL floor");
    return;
  }
  // The share of the frame that the figures and the stadium cover, so that a floor drawing
  // nothing would show.
  DrawFloor(floor);
  size_t covered = 0;
  for (size_t i = 0; i < floor.rgba.size(); i += 4) {
    const int r = floor.rgba[i], g = floor.rgba[i + 1], b = floor.rgba[i + 2];
    covered += std::abs(r - 115) + std::abs(g - 153) + std::abs(b - 217) > 12;
  }
  const GlTally tally;
  for (auto _ : state) DrawFloor(floor);
  tally.Report(state);
  state.counters["covered"] = static_cast<double>(covered) / (kWidth * kHeight);
  state.counters["triangles"] = static_cast<double>(floor.triangles);
  state.counters["draws"] = static_cast<double>(floor.batches.size());
  state.counters["groups"] = static_cast<double>(floor.groups);  // what the engine draws one by one
}
BENCHMARK(BM_RawOpenGLFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
