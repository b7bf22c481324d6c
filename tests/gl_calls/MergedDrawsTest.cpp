// Draws the device sends to OpenGL together, counted by the layer ahead of OpenGL: kept draws
// of one mesh group at several places and pictures (layers of one array texture) as one
// instanced draw, blended strips as one draw in their order, and blits of one picture as one
// draw. Each must give the picture of the same draws sent one by one (RENDERSTATE_FLUSHBATCH
// between them), and the places and colours worked out by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/TestSurface.h"
#include "layer/GlCount.h"
#include "platform/display/Display.h"
#include "platform/render/Device.h"

using namespace platform;
using namespace platform::display;
using namespace platform::render;

namespace {

constexpr int kSize = 64;

class MergedDraws : public ::testing::Test {
 protected:
  void SetUp() override {
    target_ = MakeSurface(kSize, kSize, PixelFormat::Xrgb8888(), SURFACECAPS_3DDEVICE | SURFACECAPS_OFFSCREENPLAIN);
    Result result;
    device_ = Device::Create(target_, &result);
    ASSERT_EQ(result, Result::Ok);
    ASSERT_EQ(device_->CreateViewport(&viewport_), Result::Ok);
    ASSERT_EQ(device_->SetCurrentViewport(viewport_), Result::Ok);
    device_->SetRenderState(RENDERSTATE_CULLMODE, CULL_NONE);
  }
  void TearDown() override {
    for (Texture* texture : textures_) texture->Release();
    for (Surface* surface : pictures_) surface->Release();
    if (viewport_) viewport_->Release();
    if (device_) device_->Release();
    if (target_) target_->Release();
  }
  void Clear() { ASSERT_EQ(viewport_->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0, 1.0f, 0), Result::Ok); }
  // Every pixel as 0x00RRGGBB, read through Lock.
  std::vector<uint32_t> Pixels() {
    LockedArea area;
    EXPECT_EQ(target_->Lock(nullptr, LOCK_READONLY, &area), Result::Ok);
    std::vector<uint32_t> pixels(kSize * kSize);
    for (int y = 0; y < kSize; y++)
      for (int x = 0; x < kSize; x++) {
        uint32_t pixel;
        std::memcpy(&pixel, static_cast<uint8_t*>(area.bits) + y * area.pitch + x * 4, 4);
        pixels[y * kSize + x] = pixel & 0xFFFFFF;
      }
    target_->Unlock();
    return pixels;
  }
  // A picture of one colour (0x00RRGGBB).
  Surface* Picture(uint32_t width, uint32_t height, uint32_t colour) {
    Surface* surface = MakeSurface(width, height, PixelFormat::Xrgb8888());
    LockedArea area;
    EXPECT_EQ(surface->Lock(nullptr, LOCK_WAIT, &area), Result::Ok);
    for (uint32_t y = 0; y < height; y++)
      for (uint32_t x = 0; x < width; x++)
        std::memcpy(static_cast<uint8_t*>(area.bits) + y * area.pitch + x * 4, &colour, 4);
    surface->Unlock();
    pictures_.push_back(surface);
    return surface;
  }
  Texture* PictureTexture(uint32_t colour) {
    Texture* texture = Texture::FromSurface(Picture(8, 8, colour), nullptr);
    textures_.push_back(texture);
    return texture;
  }
  static uint64_t Calls(const char* name) { return GlCount_Calls(name); }

  Surface* target_ = nullptr;
  Device* device_ = nullptr;
  Viewport* viewport_ = nullptr;
  std::vector<Surface*> pictures_;
  std::vector<Texture*> textures_;
};

// A square of side 0.25 at depth 0.5 with its corner at the origin, as a mesh group.
const Vertex kSquare[4] = {{0, 0, 0.5f, 0, 0, -1, 0, 0},
                           {0.25f, 0, 0.5f, 0, 0, -1, 1, 0},
                           {0.25f, 0.25f, 0.5f, 0, 0, -1, 1, 1},
                           {0, 0.25f, 0.5f, 0, 0, -1, 0, 1}};
const uint16_t kSquareIndices[6] = {0, 1, 2, 0, 2, 3};

Matrix Translation(float x, float y) {
  Matrix m = Matrix::Identity();
  m.m[3][0] = x;
  m.m[3][1] = y;
  return m;
}

// Four copies of one mesh group, each at its own place with its own picture (layers of one
// array texture), with view and projection the identity: x and y from -1 to 1 fill the
// 64-pixel target, y upwards. Square i spans x from -0.75 + 0.5 i, pixels 8 + 16 i to
// 16 + 16 i, and y from 0 to 0.25, pixel rows 24 to 32.
TEST_F(MergedDraws, KeptDrawsOfOneGroupGoAsOneInstancedDrawWithTheirPlacesAndPictures) {
  const uint32_t colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
  std::vector<Texture*> textures;
  for (uint32_t colour : colours) textures.push_back(PictureTexture(colour));
  std::vector<uint32_t> pictures[2];
  uint64_t instancedDraws[2];
  for (int merged = 0; merged < 2; merged++) {
    Clear();
    ASSERT_EQ(device_->BeginScene(), Result::Ok);
    const uint64_t before = Calls("glDrawElementsInstancedBaseVertex");
    for (int i = 0; i < 4; i++) {
      ASSERT_EQ(device_->SetTexture(0, textures[i]), Result::Ok);
      ASSERT_EQ(device_->SetTransform(TRANSFORM_WORLD, Translation(-0.75f + 0.5f * i, 0.0f)), Result::Ok);
      ASSERT_EQ(device_->DrawIndexedPrimitiveKept(FVF_VERTEX, kSquare, 4, kSquareIndices, 6, DP_DONOTLIGHT), Result::Ok);
      if (!merged) device_->SetRenderState(RENDERSTATE_FLUSHBATCH, 0);
    }
    ASSERT_EQ(device_->EndScene(), Result::Ok);
    pictures[merged] = Pixels();
    instancedDraws[merged] = Calls("glDrawElementsInstancedBaseVertex") - before;
    ASSERT_TRUE(textures[0]->IsLayer());
  }
  EXPECT_EQ(instancedDraws[0], 4u);
  EXPECT_EQ(instancedDraws[1], 1u);
  EXPECT_EQ(pictures[0], pictures[1]);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(pictures[1][28 * kSize + 12 + 16 * i], colours[i]) << "square " << i;
    EXPECT_EQ(pictures[1][20 * kSize + 12 + 16 * i], 0u) << "above square " << i;
    EXPECT_EQ(pictures[1][28 * kSize + 4 + 16 * i], 0u) << "left of square " << i;
  }
}

// A screen rectangle of one colour and alpha at depth 0, as a strip of four vertices.
struct Strip {
  TransformedVertex v[4];
  Strip(float left, float top, float right, float bottom, uint32_t colour) {
    v[0] = {left, top, 0, 1, colour, 0, 0, 0};
    v[1] = {right, top, 0, 1, colour, 0, 0, 0};
    v[2] = {left, bottom, 0, 1, colour, 0, 0, 0};
    v[3] = {right, bottom, 0, 1, colour, 0, 0, 0};
  }
};

// Blended strips overlap: the later one blends over the earlier one. Half-transparent green
// over opaque red gives (0x80 red + 0x80 green) about evenly; blue over both leaves a quarter
// of each.
TEST_F(MergedDraws, BlendedStripsGoAsOneDrawInTheirOrder) {
  device_->SetRenderState(RENDERSTATE_ZENABLE, 0);
  device_->SetRenderState(RENDERSTATE_ALPHABLENDENABLE, 1);
  device_->SetRenderState(RENDERSTATE_SRCBLEND, BLEND_SRCALPHA);
  device_->SetRenderState(RENDERSTATE_DESTBLEND, BLEND_INVSRCALPHA);
  const Strip strips[3] = {Strip(8, 8, 40, 40, 0xFFFF0000), Strip(24, 8, 56, 40, 0x8000FF00),
                           Strip(16, 24, 48, 56, 0x800000FF)};
  std::vector<uint32_t> pictures[2];
  uint64_t draws[2];
  for (int merged = 0; merged < 2; merged++) {
    Clear();
    const uint64_t before = GlCount_Draws();
    for (const Strip& strip : strips) {
      ASSERT_EQ(device_->BeginScene(), Result::Ok);
      ASSERT_EQ(device_->DrawPrimitive(PT_TRIANGLESTRIP, FVF_TLVERTEX, strip.v, 4, 0), Result::Ok);
      ASSERT_EQ(device_->EndScene(), Result::Ok);
      if (!merged) device_->SetRenderState(RENDERSTATE_FLUSHBATCH, 0);
    }
    pictures[merged] = Pixels();
    draws[merged] = GlCount_Draws() - before;
  }
  EXPECT_EQ(draws[0], 3u);
  EXPECT_EQ(draws[1], 1u);
  EXPECT_EQ(pictures[0], pictures[1]);
  auto near = [](uint32_t pixel, int r, int g, int b) {
    const int pr = (pixel >> 16) & 0xFF, pg = (pixel >> 8) & 0xFF, pb = pixel & 0xFF;
    return std::abs(pr - r) <= 2 && std::abs(pg - g) <= 2 && std::abs(pb - b) <= 2;
  };
  const std::vector<uint32_t>& p = pictures[1];
  EXPECT_TRUE(near(p[12 * kSize + 12], 255, 0, 0));      // red alone
  EXPECT_TRUE(near(p[12 * kSize + 32], 127, 128, 0));    // green over red
  EXPECT_TRUE(near(p[12 * kSize + 48], 0, 128, 0));      // green over black
  EXPECT_TRUE(near(p[32 * kSize + 32], 63, 64, 128));    // blue over green over red
  EXPECT_TRUE(near(p[48 * kSize + 20], 0, 0, 128));      // blue over black
}

// Blits of one picture into the rendered frame go as one draw.
TEST_F(MergedDraws, BlitsOfOnePictureGoAsOneDraw) {
  Surface* picture = Picture(4, 4, 0x00FFFF);
  const Rect places[5] = {{0, 0, 4, 4}, {10, 10, 14, 14}, {20, 0, 24, 4}, {30, 40, 34, 44}, {50, 50, 54, 54}};
  std::vector<uint32_t> pictures[2];
  uint64_t draws[2];
  for (int merged = 0; merged < 2; merged++) {
    Clear();
    // A draw makes the rendered frame the newest picture, so that blits go to OpenGL.
    const Strip dot(60, 0, 62, 2, 0xFFFFFFFF);
    ASSERT_EQ(device_->DrawPrimitive(PT_TRIANGLESTRIP, FVF_TLVERTEX, dot.v, 4, 0), Result::Ok);
    device_->SetRenderState(RENDERSTATE_FLUSHBATCH, 0);
    const uint64_t before = GlCount_Draws();
    for (const Rect& place : places) {
      ASSERT_EQ(target_->Blt(&place, picture, nullptr, BLT_WAIT, nullptr), Result::Ok);
      if (!merged) device_->SetRenderState(RENDERSTATE_FLUSHBATCH, 0);
    }
    pictures[merged] = Pixels();
    draws[merged] = GlCount_Draws() - before;
  }
  EXPECT_EQ(draws[0], 5u);
  EXPECT_EQ(draws[1], 1u);
  EXPECT_EQ(pictures[0], pictures[1]);
  const std::vector<uint32_t>& p = pictures[1];
  for (const Rect& place : places) {
    EXPECT_EQ(p[(place.top + 1) * kSize + place.left + 1], 0x00FFFFu);
    EXPECT_EQ(p[(place.top + 1) * kSize + place.left + 5], 0u);
  }
}

}  // namespace
