// The retained scene layer: a match-sized scene at 640x480 (25 animated figures of about
// 300 triangles and a lit stadium of about 5,000), the read-back of its frame into the 5-6-5
// surface beside a bare glReadPixels, and the loads of a 10,000-triangle .x mesh and of the
// stock referee's .x files, each beside Assimp loading the same text (the peer).
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include "bench/XGridText.h"
#include "platform/scene/SceneLayer.h"
#include "platform/scene/Viewport.h"

using namespace platform;
using namespace platform::scene;

namespace {

// A mesh of one group of triangles in one colour.
Mesh* MakeMesh(const std::vector<SceneVertex>& vertices, const std::vector<uint32_t>& triangles, uint32_t color) {
  Mesh* mesh = Mesh::Create();
  int group;
  mesh->AddGroup(static_cast<uint32_t>(vertices.size()), static_cast<uint32_t>(triangles.size() / 3), 3,
                 triangles.data(), &group);
  mesh->SetVertices(group, 0, static_cast<uint32_t>(vertices.size()), vertices.data());
  mesh->SetGroupColor(group, color);
  return mesh;
}

// A grid of quads in the plane y = 0, split into triangles: 2 * cellsX * cellsZ faces.
Mesh* MakeGround(int cellsX, int cellsZ, float size, uint32_t color) {
  std::vector<SceneVertex> vertices;
  std::vector<uint32_t> faces;
  for (int z = 0; z <= cellsZ; z++)
    for (int x = 0; x <= cellsX; x++) {
      SceneVertex v;
      v.position = {(static_cast<float>(x) / cellsX - 0.5f) * size, 0.05f * std::sin(x * 0.7f + z),
                    (static_cast<float>(z) / cellsZ - 0.5f) * size};
      v.normal = {0, 1, 0};
      v.tu = static_cast<float>(x);
      v.tv = static_cast<float>(z);
      vertices.push_back(v);
    }
  const uint32_t w = static_cast<uint32_t>(cellsX + 1);
  for (uint32_t z = 0; z < static_cast<uint32_t>(cellsZ); z++)
    for (uint32_t x = 0; x < static_cast<uint32_t>(cellsX); x++) {
      const uint32_t a = z * w + x, b = (z + 1) * w + x, c = b + 1, d = a + 1;
      faces.insert(faces.end(), {a, b, c, a, c, d});
    }
  return MakeMesh(vertices, faces, color);
}

// A closed cylinder along y of the given segments: 4 * segments triangles.
Mesh* MakeLimb(int segments, float radius, float length, uint32_t color) {
  std::vector<SceneVertex> vertices;
  std::vector<uint32_t> faces;
  for (int i = 0; i <= segments; i++) {
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(segments);
    for (float y : {0.0f, -length}) {
      SceneVertex v;
      v.position = {radius * std::cos(a), y, radius * std::sin(a)};
      v.normal = {std::cos(a), 0, std::sin(a)};
      vertices.push_back(v);
    }
  }
  SceneVertex top, bottom;
  top.position = {0, 0, 0};
  top.normal = {0, 1, 0};
  bottom.position = {0, -length, 0};
  bottom.normal = {0, -1, 0};
  const uint32_t topIndex = static_cast<uint32_t>(vertices.size());
  vertices.push_back(top);
  vertices.push_back(bottom);
  for (uint32_t i = 0; i < static_cast<uint32_t>(segments); i++) {
    const uint32_t a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
    faces.insert(faces.end(), {a, c, b, b, c, d, topIndex, c, a, topIndex + 1, b, d});
  }
  return MakeMesh(vertices, faces, color);
}

// A figure: a body and nine limbs of 32 triangles each (about 300 in all), every part
// swinging on its own keys.
Frame* MakeFigure(Frame* parent, AnimationSet* set, Mesh* limb, Mesh* body, int index) {
  Frame* root = Frame::Create(parent);
  root->AddVisual(body);
  for (int part = 0; part < 9; part++) {
    Frame* frame = Frame::Create(root);
    frame->AddTranslation(CombineType::Replace, 0.3f * static_cast<float>(part % 3 - 1), 1.5f - 0.4f * (part / 3), 0);
    frame->AddVisual(limb);
    Animation* animation = Animation::Create();
    const float phase = 0.3f * static_cast<float>(part + index);
    for (int key = 0; key <= 24; key += 6) {
      const float angle = 0.6f * std::sin(phase + static_cast<float>(key) * 0.26f);
      animation->AddRotateKey(static_cast<float>(key), Quaternion{std::cos(angle / 2), {std::sin(angle / 2), 0, 0}});
      animation->AddPositionKey(static_cast<float>(key), 0.3f * static_cast<float>(part % 3 - 1),
                                1.5f - 0.4f * static_cast<float>(part / 3), 0.02f * static_cast<float>(key));
    }
    animation->SetFrame(frame);
    set->AddAnimation(animation);
    animation->Release();
    frame->Release();
  }
  return root;
}

struct MatchScene {
  display::Surface* target = nullptr;
  Device* device = nullptr;
  Frame* scene = nullptr;
  Frame* camera = nullptr;
  Viewport* viewport = nullptr;
  std::vector<AnimationSet*> sets;

  bool Build() {
    display::SurfaceDesc desc = {};
    desc.width = 640;
    desc.height = 480;
    desc.caps = display::SURFACECAPS_3DDEVICE | display::SURFACECAPS_OFFSCREENPLAIN;
    desc.hasPixelFormat = true;
    desc.pixelFormat = display::PixelFormat::Rgb565();
    Result result;
    target = display::Surface::Create(desc, &result);
    if (!target) return false;
    device = Device::CreateFromSurface(nullptr, nullptr, target, 0, &result);
    if (!device) return false;
    scene = Frame::Create(nullptr);
    scene->SetSceneBackground(0xFF203040);
    camera = Frame::Create(scene);
    camera->SetPosition(scene, 0, 25, -60);
    camera->SetOrientation(scene, 0, -0.4f, 1, 0, 1, 0);
    viewport = Viewport::Create(device, camera, 0, 0, 640, 480);
    viewport->SetBack(500);
    Light* ambient = Light::CreateRGB(LightType::Ambient, 0.3f, 0.3f, 0.3f);
    scene->AddLight(ambient);
    ambient->Release();
    Frame* sunFrame = Frame::Create(scene);
    sunFrame->SetOrientation(scene, 0.3f, -1, 0.5f, 0, 1, 0);
    Light* sun = Light::CreateRGB(LightType::Directional, 0.9f, 0.9f, 0.8f);
    sunFrame->AddLight(sun);
    sun->Release();
    sunFrame->Release();
    // The stadium: a pitch of 2,450 quads and stands around it, 5,000 triangles.
    Frame* stadium = Frame::Create(scene);
    Mesh* pitch = MakeGround(49, 50, 100, 0xFF30A030);
    stadium->AddVisual(pitch);
    pitch->Release();
    Mesh* stand = MakeGround(10, 5, 100, 0xFF808080);
    for (int side = 0; side < 4; side++) {
      Frame* f = Frame::Create(stadium);
      f->AddRotation(CombineType::Replace, 1, 0, 0, -0.6f);
      f->AddTranslation(CombineType::After, 0, 10, 60);
      f->AddRotation(CombineType::After, 0, 1, 0, 1.5707963f * side);
      f->AddVisual(stand);
      f->Release();
    }
    stand->Release();
    stadium->Release();
    Mesh* limb = MakeLimb(8, 0.12f, 0.5f, 0xFFE0C090);
    Mesh* body = MakeLimb(8, 0.3f, 0.8f, 0xFFC02020);
    for (int i = 0; i < 25; i++) {
      AnimationSet* set = AnimationSet::Create();
      Frame* figure = MakeFigure(scene, set, limb, body, i);
      figure->SetPosition(scene, static_cast<float>(i % 5) * 8 - 16, 0, static_cast<float>(i / 5) * 8 - 16);
      figure->Release();
      sets.push_back(set);
    }
    limb->Release();
    body->Release();
    return true;
  }

  ~MatchScene() {
    for (AnimationSet* set : sets) set->Release();
    if (viewport) viewport->Release();
    if (camera) camera->Release();
    if (scene) scene->Release();
    if (device) device->Release();
    if (target) target->Release();
  }
};

void BM_RenderMatchScene(benchmark::State& state) {
  MatchScene match;
  if (!match.Build()) {
    state.SkipWithError("no 3D device");
    return;
  }
  float time = 0;
  const uint64_t before = match.device->GetTrianglesDrawn();
  for (auto _ : state) {
    time += 1.0f;
    for (AnimationSet* set : match.sets) set->SetTime(std::fmod(time, 24.0f));
    match.viewport->Clear(CLEAR_ALL);
    match.viewport->Render(match.scene);
    match.device->Update();
    // With read-back, locking the surface waits for the frame and copies it to memory;
    // without, frames follow each other as when each is presented in the window.
    display::LockedArea area;
    if (state.range(0) && match.target->Lock(nullptr, display::LOCK_READONLY, &area) == Result::Ok) {
      benchmark::DoNotOptimize(*static_cast<uint8_t*>(area.bits));
      match.target->Unlock();
    }
  }
  state.counters["triangles/frame"] =
      static_cast<double>(match.device->GetTrianglesDrawn() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RenderMatchScene)->ArgName("readback")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The read-back of a finished 640x480 frame into the 5-6-5 surface (the transfer and the
// conversion), beside the bare glReadPixels of the same frame as 8-bit RGBA: its floor.
// Each round first clears the frame, so that the surface is behind it again.
void BM_ReadBack640x480(benchmark::State& state) {
  MatchScene match;
  if (!match.Build()) {
    state.SkipWithError("no 3D device");
    return;
  }
  match.viewport->Clear(CLEAR_ALL);
  match.viewport->Render(match.scene);
  std::vector<uint8_t> rgba(640 * 480 * 4);
  for (auto _ : state) {
    state.PauseTiming();
    match.viewport->Clear(CLEAR_ALL);
    match.device->Update();
    glFinish();
    state.ResumeTiming();
    if (state.range(0)) {
      glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
      benchmark::DoNotOptimize(rgba.data());
    } else {
      display::LockedArea area;
      if (match.target->Lock(nullptr, display::LOCK_READONLY, &area) == Result::Ok) {
        benchmark::DoNotOptimize(*static_cast<uint8_t*>(area.bits));
        match.target->Unlock();
      }
    }
  }
}
BENCHMARK(BM_ReadBack640x480)->ArgName("bare_glReadPixels")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A text .x file of a 10,000-triangle mesh with normals, texture coordinates and materials.
std::string MakeXText() { return GridText(100, 50); }

void BM_LoadXMesh10000Triangles(benchmark::State& state) {
  const std::string text = MakeXText();
  for (auto _ : state) {
    MeshBuilder* builder = MeshBuilder::Create();
    const Result result = builder->Load(XSource::FromMemory(text.data(), text.size()), nullptr, nullptr);
    if (result != Result::Ok) state.SkipWithError("load failed");
    builder->Release();
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_LoadXMesh10000Triangles)->Unit(benchmark::kMillisecond);

// The peer: the same text read by Assimp's .x importer, without post-processing.
bool AssimpLoadX(const std::string& text) {
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFileFromMemory(text.data(), text.size(), 0, "x");
  return scene && scene->mRootNode;
}

void BM_PeerAssimpXMesh10000Triangles(benchmark::State& state) {
  const std::string text = MakeXText();
  for (auto _ : state)
    if (!AssimpLoadX(text)) state.SkipWithError("Assimp refused the mesh");
}
BENCHMARK(BM_PeerAssimpXMesh10000Triangles)->Unit(benchmark::kMillisecond);

// The stock referee's two .x files (run and stand cycles: frames, meshes and animations),
// as written by makedata into the build's stage folder.
std::vector<std::string> ReadRefereeFiles() {
  std::vector<std::string> texts;
  for (const char* name : {"ref_run.x", "ref_stand.x"}) {
    std::ifstream in(std::string(VEXO_STAGE_DIR) + "/Data/ref/" + name, std::ios::binary);
    if (!in) return {};
    texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return texts;
}

// Loaded as the engine loads an animation: frames under a parent and an animation set.
void BM_LoadRefereeXFiles(benchmark::State& state) {
  const std::vector<std::string> texts = ReadRefereeFiles();
  if (texts.empty()) {
    state.SkipWithError("no stage data (run makedata)");
    return;
  }
  for (auto _ : state)
    for (const std::string& text : texts) {
      Frame* parent = Frame::Create(nullptr);
      AnimationSet* set = AnimationSet::Create();
      if (set->Load(XSource::FromMemory(text.data(), text.size()), nullptr, nullptr, parent) != Result::Ok)
        state.SkipWithError("load failed");
      set->Release();
      parent->Release();
    }
}
BENCHMARK(BM_LoadRefereeXFiles)->Unit(benchmark::kMillisecond);

void BM_PeerAssimpRefereeXFiles(benchmark::State& state) {
  const std::vector<std::string> texts = ReadRefereeFiles();
  if (texts.empty()) {
    state.SkipWithError("no stage data (run makedata)");
    return;
  }
  for (auto _ : state)
    for (const std::string& text : texts)
      if (!AssimpLoadX(text)) state.SkipWithError("Assimp refused the file");
}
BENCHMARK(BM_PeerAssimpRefereeXFiles)->Unit(benchmark::kMillisecond);

}  // namespace
