// One frame at 640 x 480 as the game makes it: a 3D render of a few thousand lit,
// textured triangles, 2D blits onto the back surface, and the flip; and the
// synchronisation of the 3D frame into the CPU back surface alone.
#include <benchmark/benchmark.h>

// The GL header declares its functions only when this is defined before the include, and glFinish
// is called directly below.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/display/Display.h"
#include "platform/render/Device.h"
#include "platform/window/Window.h"

using namespace platform;
using namespace platform::display;
using namespace platform::render;

namespace {

constexpr uint32_t kWidth = 640, kHeight = 480;

// Shared by every benchmark here. The raw pointers are filled by GetScene and stay in place for
// the life of the process. If a build stops early, the pointers made so far remain set, so test
// ready and not a single pointer.
struct Scene {
  window::Window* window = nullptr;
  Display* display = nullptr;
  Surface* front = nullptr;
  Surface* back = nullptr;
  Surface* picture = nullptr;
  Surface* sprite = nullptr;
  Texture* texture = nullptr;
  Device* device = nullptr;
  Viewport* viewport = nullptr;
  Material* material = nullptr;
  Light* light = nullptr;
  std::vector<Vertex> vertices;
  std::vector<uint16_t> indices;
  uint32_t groups = 0, groupIndices = 0;
  bool ready = false;
};

// The creation result is dropped. The pointer starts as null, and GetScene tests the pointers
// instead.
Surface* MakeSurface(Display* display, uint32_t w, uint32_t h, uint32_t caps) {
  SurfaceDesc desc = {};
  desc.width = w;
  desc.height = h;
  desc.caps = caps;
  desc.hasPixelFormat = true;
  desc.pixelFormat = PixelFormat::Rgb565();
  Surface* surface = nullptr;
  display->CreateSurface(desc, &surface);
  return surface;
}

// A wavy grid of 64 x 24 quads (3,072 triangles) in front of the camera, drawn in 8
// groups of 384 triangles as the mesh module draws its groups.
void BuildMesh(Scene& s) {
  // The grid has 65 x 25 = 1,625 vertices, so every index fits in 16 bits, and 64 x 24 x 6 = 9,216
  // indices.
  const int columns = 64, rows = 24;
  for (int y = 0; y <= rows; ++y)
    for (int x = 0; x <= columns; ++x) {
      // Centres the grid on the view axis: px runs from -16 to 16 and py from -6 to 6. The sine
      // moves the depth between 18.5 and 21.5, well inside the 1 to 200 range of the projection.
      const float px = (x - columns / 2) * 0.5f, py = (y - rows / 2) * 0.5f;
      const float pz = 20.0f + std::sin(px * 0.7f) * 1.5f;
      const float nx = -std::cos(px * 0.7f) * 1.05f, nz = -1.0f;
      const float length = std::sqrt(nx * nx + nz * nz);
      s.vertices.push_back({px, py, pz, nx / length, 0.0f, nz / length, x / 8.0f, y / 8.0f});
    }
  s.groups = 8;
  // The division must be exact, or the last rows would get no indices. Here 24 / 8 = 3, so group 1
  // takes rows 3, 4 and 5.
  const int rowsPerGroup = rows / static_cast<int>(s.groups);
  for (uint32_t g = 0; g < s.groups; ++g)
    for (int y = static_cast<int>(g) * rowsPerGroup; y < static_cast<int>(g + 1) * rowsPerGroup; ++y)
      for (int x = 0; x < columns; ++x) {
        // A row holds columns + 1 = 65 vertices. At x = 0, y = 1 the corners are a = 65, b = 66, c
        // = 130 and d = 131, with c and d one row further up in the world.
        const uint16_t a = static_cast<uint16_t>(y * (columns + 1) + x), b = static_cast<uint16_t>(a + 1),
                       c = static_cast<uint16_t>(a + columns + 1), d = static_cast<uint16_t>(c + 1);
        // Clockwise on the screen (rows grow upwards in the world, downwards on screen).
        const uint16_t quad[6] = {a, c, b, b, c, d};
        s.indices.insert(s.indices.end(), quad, quad + 6);
      }
  // 9,216 / 8 = 1,152 indices, which is the step Render3D uses to find the start of a group.
  s.groupIndices = static_cast<uint32_t>(s.indices.size() / s.groups);
}

// Each early return leaves ready false, which ReadyScene turns into a skipped benchmark.
Scene& GetScene() {
  static Scene s;
  if (s.ready) return s;
  s.window = window::Window::Create("", 0, 0, kWidth, kHeight, nullptr);
  if (!s.window) return s;
  s.display = Display::Create(nullptr, nullptr);
  s.display->SetCooperativeLevel(s.window, CooperativeLevel::Normal);
  s.window->Place(window::Placement::Windowed, 0, 0, kWidth, kHeight);
  s.window->Show();
  SurfaceDesc desc = {};
  desc.caps = SURFACECAPS_PRIMARY;
  s.display->CreateSurface(desc, &s.front);
  // The back surface carries the 3D device flag because Device::Create below is given this surface
  // as its target, while Draw2D blits onto the same one.
  s.back = MakeSurface(s.display, kWidth, kHeight, SURFACECAPS_OFFSCREENPLAIN | SURFACECAPS_3DDEVICE);
  s.picture = MakeSurface(s.display, 64, 64, SURFACECAPS_TEXTURE | SURFACECAPS_VIDEOMEMORY);
  s.sprite = MakeSurface(s.display, 48, 32, SURFACECAPS_OFFSCREENPLAIN | SURFACECAPS_SYSTEMMEMORY);
  if (!s.front || !s.back || !s.picture || !s.sprite) return s;
  LockedArea area;
  s.picture->Lock(nullptr, LOCK_WAIT, &area);
  // The pitch counts bytes, so the row address is worked out on a byte pointer before the cast to
  // 16-bit pixels. Bit 3 of x ^ y changes every 8 pixels and gives a chequerboard: (0, 0) is
  // 0x001F and (8, 0) is 0xF800 | 0x100 = 0xF900. The gradients stay inside the six green bits, as
  // 63 << 5 is 0x07E0.
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x)
      reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(area.bits) + y * area.pitch)[x] =
          static_cast<uint16_t>(((x ^ y) & 8) ? 0xF800 | (x << 5) : 0x001F | (y << 6));
  s.picture->Unlock();
  s.sprite->Lock(nullptr, LOCK_WAIT, &area);
  // Every seventh diagonal is written as 0, the value used as colour key below, so a keyed blit
  // meets both skipped and copied pixels in each row.
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 48; ++x)
      reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(area.bits) + y * area.pitch)[x] =
          static_cast<uint16_t>((x + y) % 7 == 0 ? 0 : 0xFFE0);
  s.sprite->Unlock();
  const ColourKey black = {0, 0};
  s.sprite->SetColourKey(COLOURKEY_SRCBLT, &black);

  Result result;
  s.device = Device::Create(s.back, &result);
  if (!s.device) return s;
  // Made after the checker pattern has been written, so the picture is complete whichever way the
  // texture takes its pixels.
  s.texture = Texture::FromSurface(s.picture, nullptr);
  s.device->CreateViewport(&s.viewport);
  s.device->SetCurrentViewport(s.viewport);
  s.device->CreateMaterial(&s.material);
  MaterialDesc white = {};
  white.diffuse = {1, 1, 1, 1};
  white.ambient = {1, 1, 1, 1};
  s.material->SetMaterial(white);
  s.device->CreateLight(&s.light);
  LightDesc sun = {};
  sun.type = LIGHT_DIRECTIONAL;
  sun.colour = {0.9f, 0.9f, 0.8f, 1};
  sun.direction = {0.3f, -0.4f, 1.0f};
  sun.flags = LIGHTFLAG_ACTIVE;
  s.light->SetLight(sun);
  s.viewport->AddLight(s.light);
  Matrix projection = {};
  // Vectors are rows here: m[2][3] copies the view depth into w, and the divide by w then maps zn
  // to 0 and zf to 1. A depth of 20 gives (200 / 199) x 19 / 20, about 0.955. The 4 / 3 vertical
  // scale makes up for the 640 x 480 shape.
  const float zn = 1.0f, zf = 200.0f;
  projection.m[0][0] = 1.0f;
  projection.m[1][1] = 4.0f / 3.0f;
  projection.m[2][2] = zf / (zf - zn);
  projection.m[2][3] = 1.0f;
  projection.m[3][2] = -zn * zf / (zf - zn);
  s.device->SetTransform(TRANSFORM_PROJECTION, projection);
  s.device->SetLightState(LIGHTSTATE_MATERIAL, s.material->GetHandle());
  s.device->SetLightState(LIGHTSTATE_AMBIENT, 0x202020);
  s.device->SetRenderState(RENDERSTATE_TEXTUREMAG, FILTER_LINEAR);
  s.device->SetRenderState(RENDERSTATE_TEXTUREMIN, FILTER_LINEAR);
  s.device->SetTexture(0, s.texture);
  BuildMesh(s);
  // Set last, so a true value means that the device, the light, the states and the mesh are all in
  // place.
  s.ready = true;
  return s;
}

void Render3D(Scene& s) {
  s.viewport->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
  s.device->BeginScene();
  // Each call passes the whole vertex array and only a slice of the indices, so the indices stay
  // relative to the full mesh. Group 2 starts at index 2 x 1,152 = 2,304.
  for (uint32_t g = 0; g < s.groups; ++g)
    s.device->DrawIndexedPrimitive(PT_TRIANGLELIST, FVF_VERTEX, s.vertices.data(),
                                   static_cast<uint32_t>(s.vertices.size()), s.indices.data() + g * s.groupIndices,
                                   s.groupIndices, 0);
  s.device->EndScene();
}

// Twenty colour-keyed blits and one stretched blit onto the back surface, as the HUD does.
void Draw2D(Scene& s) {
  // The targets are 48 x 32, the size of the sprite, so nothing is scaled. A step of 28 makes
  // neighbours overlap by 20 pixels, and the last one spans 552 to 600, still inside the surface.
  for (int i = 0; i < 20; ++i) {
    const Rect to = {20 + i * 28, 400, 20 + i * 28 + 48, 432};
    s.back->Blt(&to, s.sprite, nullptr, BLT_KEYSRC | BLT_WAIT, nullptr);
  }
  // 200 x 50 from a 48 x 32 source, which forces a scaled keyed blit.
  const Rect wide = {10, 10, 210, 60};
  s.back->Blt(&wide, s.sprite, nullptr, BLT_KEYSRC | BLT_WAIT, nullptr);
}

// Presents by copying the back surface to the front one. The two are separate surfaces and do not
// change places.
void Flip(Scene& s) {
  const Rect all = {0, 0, static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight)};
  s.front->Blt(nullptr, s.back, &all, BLT_WAIT, nullptr);
}

// The scene, or null with the benchmark skipped when there is no OpenGL 3.3 device.
Scene* ReadyScene(benchmark::State& state) {
  Scene& s = GetScene();
  if (s.ready) return &s;
  state.SkipWithError("no OpenGL 3.3 device");
  return nullptr;
}

void BM_Frame640x480(benchmark::State& state) {
  Scene* scene = ReadyScene(state);
  if (!scene) return;
  Scene& s = *scene;
  for (auto _ : state) {
    Render3D(s);
    Draw2D(s);
    Flip(s);
  }
  state.counters["triangles"] = static_cast<double>(s.indices.size() / 3);
}
// Wall time is used because time spent waiting for the GPU does not show up as CPU time of this
// thread.
BENCHMARK(BM_Frame640x480)->Unit(benchmark::kMillisecond)->UseRealTime();

// The 3D frame read into the CPU back surface (5-6-5) when 2D work follows 3D work: the
// transfer and the conversion, after the renderer has finished the frame.
void BM_SyncFrameToSurface(benchmark::State& state) {
  Scene* scene = ReadyScene(state);
  if (!scene) return;
  Scene& s = *scene;
  const uint32_t white = 0xFFFFFFFF;
  // A tiny triangle given in screen coordinates, so the frame changes before each lock at almost
  // no drawing cost.
  const TransformedVertex dot[3] = {{0, 0, 0.5f, 1, white, 0, 0, 0}, {2, 0, 0.5f, 1, white, 0, 0, 0},
                                    {0, 2, 0.5f, 1, white, 0, 0, 0}};
  // The device is shared with the other benchmarks, so the scene's texture is put back after the
  // loop.
  s.device->SetTexture(0, nullptr);
  for (auto _ : state) {
    // The draw and the wait for the GPU stay outside the timing. Without glFinish, the lock would
    // also be charged for rendering still in progress.
    state.PauseTiming();
    s.device->DrawPrimitive(PT_TRIANGLELIST, FVF_TLVERTEX, dot, 3, 0);
    glFinish();
    state.ResumeTiming();
    LockedArea area;
    s.back->Lock(nullptr, LOCK_READONLY | LOCK_WAIT, &area);
    s.back->Unlock();
  }
  s.device->SetTexture(0, s.texture);
}
BENCHMARK(BM_SyncFrameToSurface)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The whole CPU back surface taken into the 3D frame when 3D work follows 2D work.
void BM_SyncSurfaceToFrame(benchmark::State& state) {
  Scene* scene = ReadyScene(state);
  if (!scene) return;
  Scene& s = *scene;
  const Rect spot = {0, 0, static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight)};
  BltEffects fx = {};
  fx.fillColour = 0x07E0;
  for (auto _ : state) {
    // The fill only makes the CPU surface newer than the 3D frame, so its own cost is left out.
    state.PauseTiming();
    s.back->Blt(&spot, nullptr, nullptr, BLT_COLOURFILL, &fx);
    state.ResumeTiming();
    // Nothing is drawn between the two calls, so the time is that of opening and closing a scene
    // after a 2D change.
    s.device->BeginScene();
    s.device->EndScene();
  }
}
BENCHMARK(BM_SyncSurfaceToFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
