// Containers as the game drives them: posing 25 referee clones per frame, loading the stock
// referee with 24 clones, and rendering that scene at 640 x 480 through a viewport. Each
// figure stands beside a baseline of the same run: a memcpy of 4 MiB (the machine), the
// raw reads of the referee's files (loading), and a clear-only frame (rendering).
#include <benchmark/benchmark.h>

#include "EngineStage.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "Config.h"
#include "Containers.h"
#include "DirectDraw.h"
#include "Files.h"
#include "Main.h"
#include "Memory.h"
#include "Viewports.h"
#include "platform/scene/Device.h"
#include "platform/system/System.h"

namespace {

constexpr int kReferees = 25;

struct Stage {
  bool ready = false;
  Container* root = nullptr;
  Container* camera = nullptr;
  Viewport* viewport = nullptr;
};

// The engine on an offscreen 640 x 480 window with the stock data set as its data folder.
Stage& ReadyStage() {
  static Stage stage;
  static bool tried = false;
  if (tried) return stage;
  tried = true;
  stage.root = enginestage::StartEngine("benchcontainers");
  if (!stage.root) return stage;
  Viewport_Initialise();
  stage.camera = Container_Create(stage.root);
  Container_SetPosition(stage.camera, nullptr, 0.0f, 4.0f, -20.0f);
  Container_SetOrientation(stage.camera, nullptr, 0.0f, -0.1f, 1.0f, 0.0f, 1.0f, 0.0f);
  stage.viewport = Viewport_CreatePixel(0, 0, 640, 480, stage.camera);
  Container_MakeLight(stage.root, platform::scene::LightType::Ambient, 0.5f, 0.5f, 0.5f);
  stage.ready = stage.viewport != nullptr;
  return stage;
}

// The stock referee and 24 clones, spread over a grid.
std::vector<Container*> LoadReferees(Container* root) {
  std::vector<Container*> referees;
  Container* source = Container_Load(root, "ref", "ACT", 1);
  if (!source) return referees;
  referees.push_back(source);
  for (int i = 1; i < kReferees; i++) referees.push_back(Container_Clone(source));
  for (int i = 0; i < kReferees; i++)
    Container_SetPosition(referees[static_cast<size_t>(i)], nullptr, static_cast<float>(i % 5) * 3.0f - 6.0f, 0.0f,
                          static_cast<float>(i / 5) * 4.0f);
  return referees;
}

void RemoveReferees(std::vector<Container*>& referees) {
  for (size_t i = referees.size(); i-- > 0;) Container_RemoveEx(referees[i], 1);
  referees.clear();
}

using enginestage::BM_Memcpy4MiB;
BENCHMARK(BM_Memcpy4MiB);

// Goal: at most 0.5 ms per frame for the 25 referees.
void BM_PoseRefereeClones(benchmark::State& state) {
  Stage& stage = ReadyStage();
  if (!stage.ready) {
    state.SkipWithError("no 3D device");
    return;
  }
  std::vector<Container*> referees = LoadReferees(stage.root);
  // Each referee at its own phase of the run, as players are.
  for (size_t i = 0; i < referees.size(); i++) Container_SetAnimationTime(referees[i], 0.77f * static_cast<float>(i));
  for (auto _ : state)
    for (Container* referee : referees) {
      if (Container_AddAnimationTime(referee, 0.5f) > 0.0f) Container_SetAnimationTime(referee, 0.0f);
    }
  RemoveReferees(referees);
}
BENCHMARK(BM_PoseRefereeClones)->Unit(benchmark::kMicrosecond);

// The files a referee load reads, read raw: what loading cannot go below.
void BM_ReadRefereeFiles(benchmark::State& state) {
  if (!ReadyStage().ready) {
    state.SkipWithError("no 3D device");
    return;
  }
  for (auto _ : state)
    for (const char* name : {"ref\\ref.ae", "ref\\ref_run.x", "ref\\ref_stand.x", "ref\\ref_kit.bmp"}) {
      int size = 0;
      void* data = File_LoadBinary(name, &size);
      benchmark::DoNotOptimize(data);
      Mem_Free(data);
    }
}
BENCHMARK(BM_ReadRefereeFiles)->Unit(benchmark::kMillisecond);

// Goal: at most 60 ms.
void BM_LoadRefereeWith24Clones(benchmark::State& state) {
  Stage& stage = ReadyStage();
  if (!stage.ready) {
    state.SkipWithError("no 3D device");
    return;
  }
  for (auto _ : state) {
    std::vector<Container*> referees = LoadReferees(stage.root);
    if (referees.size() != kReferees) {
      state.SkipWithError("the referee did not load");
      return;
    }
    state.PauseTiming();
    RemoveReferees(referees);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadRefereeWith24Clones)->Unit(benchmark::kMillisecond);

void RenderFrame(Stage& stage) { enginestage::RenderFrame(stage.viewport, stage.root); }

void BM_RenderEmptyFrame(benchmark::State& state) {
  Stage& stage = ReadyStage();
  if (!stage.ready) {
    state.SkipWithError("no 3D device");
    return;
  }
  for (auto _ : state) RenderFrame(stage);
}
BENCHMARK(BM_RenderEmptyFrame)->Unit(benchmark::kMillisecond);

void BM_RenderRefereeScene(benchmark::State& state) {
  Stage& stage = ReadyStage();
  if (!stage.ready) {
    state.SkipWithError("no 3D device");
    return;
  }
  std::vector<Container*> referees = LoadReferees(stage.root);
  for (auto _ : state) {
    for (Container* referee : referees) Container_AddAnimationTime(referee, 0.5f);
    RenderFrame(stage);
  }
  RemoveReferees(referees);
}
BENCHMARK(BM_RenderRefereeScene)->Unit(benchmark::kMillisecond);

}  // namespace
