// Many small opaque draws of equal states, as a match frame makes them (about 640 mesh
// groups): the immediate device merges them into few OpenGL draws. Beside it, the same
// draws sent one by one (RENDERSTATE_FLUSHBATCH after each), the path without merging, and
// the same draws as kept draws (vertices and indices held by the device between frames), and
// the kept draws with the texture changing before each one, as a match frame's kits and
// bodies change it (about 520 times in 640 groups).
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <vector>

#include "platform/display/Display.h"
#include "platform/render/Device.h"

using namespace platform;
using namespace platform::display;
using namespace platform::render;

namespace {

constexpr uint32_t kWidth = 640, kHeight = 480, kGroups = 640;

struct Scene {
  Surface* target = nullptr;
  Surface* picture = nullptr;
  Surface* otherPicture = nullptr;
  Texture* texture = nullptr;
  Texture* otherTexture = nullptr;
  Device* device = nullptr;
  Viewport* viewport = nullptr;
  Material* material = nullptr;
  Light* light = nullptr;
  // One small quad per group, each in a vertex array of its own.
  std::vector<std::vector<Vertex>> groups;
  bool ready = false;
};

Surface* MakeSurface(uint32_t w, uint32_t h, uint32_t caps) {
  SurfaceDesc desc = {};
  desc.width = w;
  desc.height = h;
  desc.caps = caps;
  desc.hasPixelFormat = true;
  desc.pixelFormat = PixelFormat::Rgb565();
  return Surface::Create(desc, nullptr);
}

void SetUpLighting(Scene& s) {
  s.device->CreateMaterial(&s.material);
  MaterialDesc white = {};
  white.diffuse = {1, 1, 1, 1};
  s.material->SetMaterial(white);
  s.device->CreateLight(&s.light);
  LightDesc sun = {};
  sun.type = LIGHT_DIRECTIONAL;
  sun.colour = {0.9f, 0.9f, 0.8f, 1};
  sun.direction = {0.3f, -0.4f, 1.0f};
  sun.flags = LIGHTFLAG_ACTIVE;
  s.light->SetLight(sun);
  s.viewport->AddLight(s.light);
  s.device->SetLightState(LIGHTSTATE_MATERIAL, s.material->GetHandle());
}

// A grid of 32 x 20 quads in front of the camera.
void BuildGroups(Scene& s) {
  for (uint32_t g = 0; g < kGroups; ++g) {
    const float x = static_cast<float>(g % 32) - 16.0f, y = static_cast<float>(g / 32) - 10.0f;
    s.groups.push_back({{x, y, 20, 0, 0, -1, 0, 1}, {x, y + 0.9f, 20, 0, 0, -1, 0, 0},
                        {x + 0.9f, y + 0.9f, 20, 0, 0, -1, 1, 0}, {x + 0.9f, y, 20, 0, 0, -1, 1, 1}});
  }
}

Scene& GetScene() {
  static Scene s;
  if (s.ready) return s;
  s.target = MakeSurface(kWidth, kHeight, SURFACECAPS_OFFSCREENPLAIN | SURFACECAPS_3DDEVICE);
  s.picture = MakeSurface(16, 16, SURFACECAPS_TEXTURE);
  s.otherPicture = MakeSurface(16, 16, SURFACECAPS_TEXTURE);
  if (!s.target || !s.picture || !s.otherPicture) return s;
  s.device = Device::Create(s.target, nullptr);
  if (!s.device) return s;
  s.texture = Texture::FromSurface(s.picture, nullptr);
  s.otherTexture = Texture::FromSurface(s.otherPicture, nullptr);
  s.device->CreateViewport(&s.viewport);
  s.device->SetCurrentViewport(s.viewport);
  SetUpLighting(s);
  Matrix projection = {};
  const float zn = 1.0f, zf = 200.0f;
  projection.m[0][0] = 1.0f;
  projection.m[1][1] = 4.0f / 3.0f;
  projection.m[2][2] = zf / (zf - zn);
  projection.m[2][3] = 1.0f;
  projection.m[3][2] = -zn * zf / (zf - zn);
  s.device->SetTransform(TRANSFORM_PROJECTION, projection);
  s.device->SetTexture(0, s.texture);
  BuildGroups(s);
  s.ready = true;
  return s;
}

const uint16_t kQuad[6] = {0, 1, 2, 0, 2, 3};

enum class Path { Merged, Unmerged, Kept, KeptTextureEach };

// One frame of the groups along a path. The frame ends when the renderer has finished it.
void DrawFrame(Scene& s, Path path) {
  s.viewport->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
  s.device->BeginScene();
  bool other = false;
  for (const std::vector<Vertex>& group : s.groups) {
    if (path == Path::KeptTextureEach) {
      other = !other;
      s.device->SetTexture(0, other ? s.otherTexture : s.texture);
    }
    if (path == Path::Kept || path == Path::KeptTextureEach) {
      s.device->DrawIndexedPrimitiveKept(FVF_VERTEX, group.data(), 4, kQuad, 6, 0);
      continue;
    }
    s.device->DrawIndexedPrimitive(PT_TRIANGLELIST, FVF_VERTEX, group.data(), 4, kQuad, 6, 0);
    if (path == Path::Unmerged) s.device->SetRenderState(RENDERSTATE_FLUSHBATCH, 1);
  }
  s.device->EndScene();
  s.device->SetTexture(0, s.texture);
  glFinish();
}

void RunFrames(benchmark::State& state, Path path) {
  Scene& s = GetScene();
  if (!s.ready) {
    state.SkipWithError("no OpenGL 3.3 device");
    return;
  }
  for (auto _ : state) DrawFrame(s, path);
  state.counters["draws"] = kGroups;
}

void BM_OpaqueGroupsMerged(benchmark::State& state) { RunFrames(state, Path::Merged); }
BENCHMARK(BM_OpaqueGroupsMerged)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpaqueGroupsUnmerged(benchmark::State& state) { RunFrames(state, Path::Unmerged); }
BENCHMARK(BM_OpaqueGroupsUnmerged)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpaqueGroupsKept(benchmark::State& state) { RunFrames(state, Path::Kept); }
BENCHMARK(BM_OpaqueGroupsKept)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpaqueGroupsKeptTextureEach(benchmark::State& state) { RunFrames(state, Path::KeptTextureEach); }
BENCHMARK(BM_OpaqueGroupsKeptTextureEach)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
