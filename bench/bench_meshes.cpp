// Engine meshes as the game uses them: building the stadium's and the player's LightWave
// objects, choosing texture frames for 25 player clones, and drawing the stadium with 25
// players at 640 x 480. Each figure stands beside a baseline of the same run: the raw
// reading of the same objects (building), a memcpy of 4 MiB (texture time) and a
// clear-only frame (drawing).
#include <benchmark/benchmark.h>

#include "EngineStage.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Config.h"
#include "Containers.h"
#include "DirectDraw.h"
#include "Files.h"
#include "Lwt.h"
#include "Main.h"
#include "Mesh.h"
#include "Viewports.h"
#include "platform/scene/Device.h"
#include "platform/system/System.h"

namespace {

constexpr int kPlayers = 25;

const char* const kPlayerParts[] = {"HAIR",  "HEAD",   "L_FOOT",  "L_FOREARM", "L_HAND",   "L_SHIN",
                                    "L_THIGH", "L_UPPERARM", "MED_TORSO", "PELVIS", "R_FOOT", "R_FOREARM",
                                    "R_HAND", "R_SHIN", "R_THIGH", "R_UPPERARM"};

struct Stage {
  bool ready = false;
  Container* root = nullptr;
  Container* camera = nullptr;
  Viewport* viewport = nullptr;
  std::vector<std::string> objects;  // the stadium's and the player's, as data names
};

std::vector<std::string> StadiumObjects() {
  std::vector<std::string> names;
  for (const char* stem : {"grass_", "surround_", "boards_", "floodlight_", "corner_flag_", "stand_corner_"})
    for (int i = 1; i <= 8; i++) {
      const std::string name = std::string("Stadiums\\Stadium1\\") + stem + std::to_string(i);
      if (File_Exists((name + ".lwo").c_str())) names.push_back(name);
    }
  for (const char* name : {"stand_north", "stand_south", "stand_east", "stand_west", "goal_near", "goal_far", "PitchLines"})
    names.push_back(std::string("Stadiums\\Stadium1\\") + name);
  return names;
}

// The engine on an offscreen 640 x 480 window with the stock data set as its data folder.
Stage& ReadyStage() {
  static Stage stage;
  static bool tried = false;
  if (tried) return stage;
  tried = true;
  stage.root = enginestage::StartEngine("benchmeshes");
  if (!stage.root) return stage;
  Mesh_Initialise("Shared");
  Viewport_Initialise();
  stage.camera = Container_Create(stage.root);
  Container_SetPosition(stage.camera, nullptr, 0.0f, 12.0f, -70.0f);
  Container_SetOrientation(stage.camera, nullptr, 0.0f, -0.15f, 1.0f, 0.0f, 1.0f, 0.0f);
  stage.viewport = Viewport_CreatePixel(0, 0, 640, 480, stage.camera);
  Viewport_SetBackClip(stage.viewport, 400.0f);
  Container* sun = Container_MakeLight(stage.root, platform::scene::LightType::Directional, 0.9f, 0.9f, 0.9f);
  Container_SetOrientation(sun, nullptr, 0.3f, -1.0f, 0.6f, 0.0f, 0.0f, 1.0f);
  stage.objects = StadiumObjects();
  for (const char* part : kPlayerParts) stage.objects.push_back(std::string("test_player2\\") + part);
  stage.ready = stage.viewport != nullptr;
  return stage;
}

using enginestage::BM_Memcpy4MiB;
BENCHMARK(BM_Memcpy4MiB);

// The objects read and freed, nothing built: what building cannot go below.
void BM_ReadObjects(benchmark::State& state) {
  Stage& stage = ReadyStage();
  if (!stage.ready) {
    state.SkipWithError("no 3D device");
    return;
  }
  for (auto _ : state)
    for (const std::string& name : stage.objects) {
      LwtObject* object = nullptr;
      Lwt_Load(name.c_str(), &object, 0);
      Lwt_Free(object);
    }
  state.counters["objects"] = static_cast<double>(stage.objects.size());
}
BENCHMARK(BM_ReadObjects)->Unit(benchmark::kMillisecond);

// Every object built into an engine mesh (".uv" files, normals, groups, textures from the
// lists after the first pass, as in the game).
void BM_BuildObjects(benchmark::State& state) {
  Stage& stage = ReadyStage();
  if (!stage.ready) {
    state.SkipWithError("no 3D device");
    return;
  }
  std::vector<Mesh*> meshes;
  for (auto _ : state) {
    for (const std::string& name : stage.objects) meshes.push_back(Mesh_Load(name.c_str(), nullptr, 0));
    state.PauseTiming();
    for (Mesh* mesh : meshes) Mesh_RemoveFromFrame(mesh, nullptr);
    meshes.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildObjects)->Unit(benchmark::kMillisecond);

// The torso of 25 players, each choosing its shirt-number frame for a new time.
void BM_TextureTime25Torsos(benchmark::State& state) {
  Stage& stage = ReadyStage();
  if (!stage.ready) {
    state.SkipWithError("no 3D device");
    return;
  }
  Mesh* source = Mesh_Load("test_player2\\MED_TORSO", nullptr, 0);
  std::vector<Mesh*> torsos = {source};
  for (int i = 1; i < kPlayers; i++) torsos.push_back(Mesh_Clone(source, nullptr));
  float time = 0.0f;
  for (auto _ : state) {
    time += 1.0f;
    for (size_t i = 0; i < torsos.size(); i++) Mesh_SetTextureTime(torsos[i], time + static_cast<float>(i));
  }
  for (size_t i = torsos.size(); i-- > 0;) Mesh_RemoveFromFrame(torsos[i], nullptr);
}
BENCHMARK(BM_TextureTime25Torsos)->Unit(benchmark::kMicrosecond);

void RenderFrame(Stage& stage) { enginestage::RenderFrame(stage.viewport, stage.root); }

void BM_RenderClearOnly(benchmark::State& state) {
  Stage& stage = ReadyStage();
  if (!stage.ready) {
    state.SkipWithError("no 3D device");
    return;
  }
  for (auto _ : state) RenderFrame(stage);
}
BENCHMARK(BM_RenderClearOnly)->Unit(benchmark::kMillisecond);

// The stadium's parts and 25 players of 16 parts each (clones of one), lit.
void BM_RenderStadiumAndPlayers(benchmark::State& state) {
  Stage& stage = ReadyStage();
  if (!stage.ready) {
    state.SkipWithError("no 3D device");
    return;
  }
  std::vector<Container*> shown;
  std::vector<Container*> parts;
  for (const std::string& name : stage.objects) {
    Container* c = Container_Load(stage.root, name.c_str(), "LWO", 1);
    if (!c) {
      state.SkipWithError("an object did not load");
      return;
    }
    (name.rfind("test_player2", 0) == 0 ? parts : shown).push_back(c);
  }
  for (int p = 0; p < kPlayers; p++)
    for (Container* part : parts) {
      Container* c = p == 0 ? part : Container_Clone(part);
      Container_SetPosition(c, nullptr, static_cast<float>(p % 5) * 6.0f - 12.0f, 0.0f, static_cast<float>(p / 5) * 6.0f - 12.0f);
      shown.push_back(c);
    }
  for (auto _ : state) RenderFrame(stage);
  state.counters["containers"] = static_cast<double>(shown.size());
  for (size_t i = shown.size(); i-- > 0;) Container_Remove(shown[i]);
}
BENCHMARK(BM_RenderStadiumAndPlayers)->Unit(benchmark::kMillisecond);

}  // namespace
