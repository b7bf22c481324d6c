// The immediate device merges consecutive opaque triangle lists of equal states into one
// OpenGL draw: the picture must be the one the single draws give, in the order given, with
// every state change, blend, clear, read-back and texture change between them honoured.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "TestSurface.h"
#include "platform/display/Display.h"
#include "platform/render/Device.h"

using namespace platform;
using namespace platform::display;
using namespace platform::render;

namespace {

constexpr int kSize = 64;

class DrawMergeTest : public ::testing::Test {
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
    if (viewport_) viewport_->Release();
    if (device_) device_->Release();
    if (target_) target_->Release();
  }
  void Clear(uint32_t colour) {
    ASSERT_EQ(viewport_->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, colour, 1.0f, 0), Result::Ok);
  }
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
  uint32_t At(int x, int y) { return Pixels()[y * kSize + x]; }

  Surface* target_ = nullptr;
  Device* device_ = nullptr;
  Viewport* viewport_ = nullptr;
};

// A screen rectangle of one colour at depth z, as an indexed pair of triangles.
struct Quad {
  TransformedVertex v[4];
  Quad(float left, float top, float right, float bottom, float z, uint32_t colour, float u = 0) {
    v[0] = {left, top, z, 1, colour, 0, u, 0};
    v[1] = {right, top, z, 1, colour, 0, u, 0};
    v[2] = {right, bottom, z, 1, colour, 0, u, 1};
    v[3] = {left, bottom, z, 1, colour, 0, u, 1};
  }
};
const uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

Result DrawQuad(Device* device, const Quad& quad) {
  return device->DrawIndexedPrimitive(PT_TRIANGLELIST, FVF_TLVERTEX, quad.v, 4, kQuadIndices, 6, 0);
}

// Overlapping quads at a few depths: which one shows where depends on both the depth test
// and, at equal depths, on the order of the draws.
std::vector<Quad> Scatter() {
  std::vector<Quad> quads;
  for (int i = 0; i < 60; i++) {
    const float x = static_cast<float>((i * 13) % 50), y = static_cast<float>((i * 29) % 50);
    const float z = 0.25f + 0.25f * static_cast<float>(i % 3);
    quads.emplace_back(x, y, x + 14, y + 11, z, 0xFF000000u | (i * 0x0B1F3Du & 0xFFFFFF));
  }
  return quads;
}

TEST_F(DrawMergeTest, MergedDrawsGiveTheSamePixelsAsSingleOnes) {
  const std::vector<Quad> quads = Scatter();
  Clear(0xFF000000);
  ASSERT_EQ(device_->BeginScene(), Result::Ok);
  for (const Quad& quad : quads) ASSERT_EQ(DrawQuad(device_, quad), Result::Ok);
  // Non-indexed lists merge too, and a list of 4 vertices draws only its first triangle.
  TransformedVertex loose[4] = {{56, 56, 0.1f, 1, 0xFFFFFFFF, 0, 0, 0}, {63, 56, 0.1f, 1, 0xFFFFFFFF, 0, 0, 0},
                                {56, 63, 0.1f, 1, 0xFFFFFFFF, 0, 0, 0}, {63, 63, 0.1f, 1, 0xFFFFFFFF, 0, 0, 0}};
  ASSERT_EQ(device_->DrawPrimitive(PT_TRIANGLELIST, FVF_TLVERTEX, loose, 4, 0), Result::Ok);
  ASSERT_EQ(DrawQuad(device_, Quad(0, 60, 4, 64, 0.1f, 0xFF00FF00)), Result::Ok);
  ASSERT_EQ(device_->EndScene(), Result::Ok);
  const std::vector<uint32_t> merged = Pixels();

  Clear(0xFF000000);
  ASSERT_EQ(device_->BeginScene(), Result::Ok);
  for (const Quad& quad : quads) {
    ASSERT_EQ(DrawQuad(device_, quad), Result::Ok);
    device_->SetRenderState(RENDERSTATE_FLUSHBATCH, 1);
  }
  ASSERT_EQ(device_->DrawPrimitive(PT_TRIANGLELIST, FVF_TLVERTEX, loose, 4, 0), Result::Ok);
  device_->SetRenderState(RENDERSTATE_FLUSHBATCH, 1);
  ASSERT_EQ(DrawQuad(device_, Quad(0, 60, 4, 64, 0.1f, 0xFF00FF00)), Result::Ok);
  ASSERT_EQ(device_->EndScene(), Result::Ok);
  const std::vector<uint32_t> single = Pixels();

  EXPECT_EQ(merged, single);
  EXPECT_EQ(merged[57 * kSize + 57], 0xFFFFFFu);  // the loose triangle's corner
  EXPECT_EQ(merged[63 * kSize + 63], 0x000000u);  // the fourth vertex drew nothing
  EXPECT_EQ(merged[62 * kSize + 1], 0x00FF00u);
  // Over (9, 33) lie quads 8, 27, 39 and 58; 27 and 39 are the nearest, and 39 comes later.
  EXPECT_EQ(merged[33 * kSize + 9], 0xFFFFFFu & (39 * 0x0B1F3Du));
  EXPECT_EQ(device_->GetTriangleCount(), 2u * (2 * 60 + 1 + 2));
}

// The caller may change its vertices once a draw returns; the draw keeps what it was given.
TEST_F(DrawMergeTest, WaitingDrawsKeepTheirVertices) {
  Clear(0xFF000000);
  Quad quad(0, 0, 16, 16, 0.5f, 0xFFFF0000);
  ASSERT_EQ(DrawQuad(device_, quad), Result::Ok);
  quad = Quad(32, 32, 48, 48, 0.5f, 0xFF0000FF);
  ASSERT_EQ(DrawQuad(device_, quad), Result::Ok);
  // A read-back sends the waiting draws first, without EndScene.
  EXPECT_EQ(At(8, 8), 0xFF0000u);
  EXPECT_EQ(At(40, 40), 0x0000FFu);
  EXPECT_EQ(At(24, 24), 0x000000u);
}

// A primitive that cannot wait (a strip) goes after the lists waiting before it.
TEST_F(DrawMergeTest, OtherPrimitivesComeAfterWaitingDraws) {
  device_->SetRenderState(RENDERSTATE_ZENABLE, 0);
  Clear(0xFF000000);
  ASSERT_EQ(DrawQuad(device_, Quad(0, 0, 32, 32, 0.5f, 0xFFFF0000)), Result::Ok);
  const Quad strip(16, 16, 48, 48, 0.5f, 0xFF00FF00);
  const TransformedVertex order[4] = {strip.v[0], strip.v[1], strip.v[3], strip.v[2]};
  ASSERT_EQ(device_->DrawPrimitive(PT_TRIANGLESTRIP, FVF_TLVERTEX, order, 4, 0), Result::Ok);
  ASSERT_EQ(device_->EndScene(), Result::Ok);
  EXPECT_EQ(At(8, 8), 0xFF0000u);
  EXPECT_EQ(At(24, 24), 0x00FF00u);
}

TEST_F(DrawMergeTest, BlendedDrawAndClearKeepTheirPlaceBetweenOpaqueOnes) {
  device_->SetRenderState(RENDERSTATE_ZENABLE, 0);
  device_->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG2);
  device_->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
  Clear(0xFF000000);
  ASSERT_EQ(DrawQuad(device_, Quad(0, 0, 64, 32, 0.5f, 0xFFFF0000)), Result::Ok);  // red, whole top half
  device_->SetRenderState(RENDERSTATE_ALPHABLENDENABLE, 1);
  device_->SetRenderState(RENDERSTATE_SRCBLEND, BLEND_SRCALPHA);
  device_->SetRenderState(RENDERSTATE_DESTBLEND, BLEND_INVSRCALPHA);
  ASSERT_EQ(DrawQuad(device_, Quad(0, 0, 64, 32, 0.5f, 0x8000FF00)), Result::Ok);  // half green over it
  device_->SetRenderState(RENDERSTATE_ALPHABLENDENABLE, 0);
  ASSERT_EQ(DrawQuad(device_, Quad(0, 0, 32, 32, 0.5f, 0xFF0000FF)), Result::Ok);  // blue, left quarter
  // Drawn before a clear of the bottom half: the clear must come after it.
  ASSERT_EQ(DrawQuad(device_, Quad(0, 32, 64, 64, 0.5f, 0xFFFFFFFF)), Result::Ok);
  const Rect bottom = {0, 48, 64, 64};
  ASSERT_EQ(viewport_->Clear(1, &bottom, CLEAR_TARGET, 0xFF404040, 1.0f, 0), Result::Ok);
  ASSERT_EQ(device_->EndScene(), Result::Ok);

  EXPECT_EQ(At(16, 16), 0x0000FFu);
  const uint32_t blended = At(48, 16);
  EXPECT_NEAR(static_cast<int>(blended >> 16), 0x7F, 2);
  EXPECT_NEAR(static_cast<int>((blended >> 8) & 0xFF), 0x80, 2);
  EXPECT_EQ(blended & 0xFF, 0u);
  EXPECT_EQ(At(32, 40), 0xFFFFFFu);
  EXPECT_EQ(At(32, 56), 0x404040u);
}

// A state that changes between two draws of one vertex list applies to the second only.
TEST_F(DrawMergeTest, StateChangesBetweenDrawsAreHonoured) {
  const Vertex square[4] = {{-1, -1, 5, 0, 0, -1, 0, 0}, {-1, 1, 5, 0, 0, -1, 0, 0},
                            {1, 1, 5, 0, 0, -1, 0, 0},   {1, -1, 5, 0, 0, -1, 0, 0}};
  Matrix projection = Matrix::Identity();
  projection.m[2][3] = 1.0f;  // w = z: the square spans a fifth of the view
  projection.m[3][3] = 0.0f;
  device_->SetTransform(TRANSFORM_PROJECTION, projection);
  Material* material;
  ASSERT_EQ(device_->CreateMaterial(&material), Result::Ok);
  MaterialDesc red = {};
  red.emissive = {1, 0, 0, 1};
  material->SetMaterial(red);
  device_->SetLightState(LIGHTSTATE_MATERIAL, material->GetHandle());
  Clear(0xFF000000);

  Matrix left = Matrix::Identity();
  left.m[3][0] = -2.5f;
  device_->SetTransform(TRANSFORM_WORLD, left);
  ASSERT_EQ(device_->DrawIndexedPrimitive(PT_TRIANGLELIST, FVF_VERTEX, square, 4, kQuadIndices, 6, 0), Result::Ok);
  // The material's contents change, and then the world matrix.
  MaterialDesc green = {};
  green.emissive = {0, 1, 0, 1};
  material->SetMaterial(green);
  Matrix right = Matrix::Identity();
  right.m[3][0] = 2.5f;
  device_->SetTransform(TRANSFORM_WORLD, right);
  ASSERT_EQ(device_->DrawIndexedPrimitive(PT_TRIANGLELIST, FVF_VERTEX, square, 4, kQuadIndices, 6, 0), Result::Ok);
  // Culling turned on: the same square, wound counter-clockwise on the screen, is not drawn.
  device_->SetTransform(TRANSFORM_WORLD, Matrix::Identity());
  device_->SetRenderState(RENDERSTATE_CULLMODE, CULL_CCW);
  ASSERT_EQ(device_->DrawIndexedPrimitive(PT_TRIANGLELIST, FVF_VERTEX, square, 4, kQuadIndices, 6, 0), Result::Ok);
  device_->SetRenderState(RENDERSTATE_CULLMODE, CULL_CW);
  const uint16_t backwards[6] = {0, 2, 1, 0, 3, 2};
  const Vertex small[4] = {{-0.2f, -0.2f, 5, 0, 0, -1, 0, 0}, {-0.2f, 0.2f, 5, 0, 0, -1, 0, 0},
                           {0.2f, 0.2f, 5, 0, 0, -1, 0, 0},   {0.2f, -0.2f, 5, 0, 0, -1, 0, 0}};
  ASSERT_EQ(device_->DrawIndexedPrimitive(PT_TRIANGLELIST, FVF_VERTEX, small, 4, backwards, 6, 0), Result::Ok);
  ASSERT_EQ(device_->EndScene(), Result::Ok);

  // x = -2.5 / 5 and 2.5 / 5 of the half width from the centre.
  EXPECT_EQ(At(16, 32), 0xFF0000u);
  EXPECT_EQ(At(48, 32), 0x00FF00u);
  EXPECT_EQ(At(32, 24), 0x000000u);
  EXPECT_EQ(At(32, 32), 0x00FF00u);
  material->Release();
}

// A texture's picture changed between two draws of equal states: each draw shows the
// picture it was given.
TEST_F(DrawMergeTest, TextureChangesBetweenDrawsAreHonoured) {
  Surface* picture = MakeSurface(2, 2, PixelFormat::Xrgb8888(), SURFACECAPS_TEXTURE);
  BltEffects fx = {};
  fx.fillColour = 0xFF8000;
  ASSERT_EQ(picture->Blt(nullptr, nullptr, nullptr, BLT_COLOURFILL, &fx), Result::Ok);
  Result result;
  Texture* texture = Texture::FromSurface(picture, &result);
  ASSERT_EQ(result, Result::Ok);
  device_->SetTexture(0, texture);
  device_->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
  Clear(0xFF000000);
  ASSERT_EQ(DrawQuad(device_, Quad(0, 0, 16, 16, 0.5f, 0xFFFFFFFF, 0.5f)), Result::Ok);
  fx.fillColour = 0x0080FF;
  ASSERT_EQ(picture->Blt(nullptr, nullptr, nullptr, BLT_COLOURFILL, &fx), Result::Ok);
  ASSERT_EQ(DrawQuad(device_, Quad(32, 32, 48, 48, 0.5f, 0xFFFFFFFF, 0.5f)), Result::Ok);
  ASSERT_EQ(device_->EndScene(), Result::Ok);
  EXPECT_EQ(At(8, 8), 0xFF8000u);
  EXPECT_EQ(At(40, 40), 0x0080FFu);
  device_->SetTexture(0, nullptr);
  texture->Release();
  picture->Release();
}


// ---- Kept draws: vertices and indices the device keeps in OpenGL buffers ------------------

Result DrawKept(Device* device, const Quad& quad) {
  return device->DrawIndexedPrimitiveKept(FVF_TLVERTEX, quad.v, 4, kQuadIndices, 6, 0);
}

// The scattered quads, kept and plain, opaque and blended, give the same picture.
TEST_F(DrawMergeTest, KeptDrawsGiveThePixelsOfPlainOnes) {
  const std::vector<Quad> quads = Scatter();
  std::vector<uint32_t> pictures[2];
  for (int blended = 0; blended < 2; blended++) {
    device_->SetRenderState(RENDERSTATE_ALPHABLENDENABLE, blended);
    device_->SetRenderState(RENDERSTATE_SRCBLEND, BLEND_ONE);
    device_->SetRenderState(RENDERSTATE_DESTBLEND, BLEND_ONE);
    for (int kept = 0; kept < 2; kept++) {
      Clear(0xFF000000);
      ASSERT_EQ(device_->BeginScene(), Result::Ok);
      for (const Quad& quad : quads) ASSERT_EQ(kept ? DrawKept(device_, quad) : DrawQuad(device_, quad), Result::Ok);
      ASSERT_EQ(device_->EndScene(), Result::Ok);
      pictures[kept] = Pixels();
    }
    EXPECT_EQ(pictures[1], pictures[0]) << (blended ? "blended" : "opaque");
  }
  // Added blending: over (9, 33) lie quads 8 (depth 0.75), 27 and 39 (0.25) and 58 (0.5),
  // drawn in that order; 58 fails the depth test, the others add up per channel.
  uint32_t sum[3] = {};
  for (int i : {8, 27, 39})
    for (int c = 0; c < 3; c++) sum[c] += (i * 0x0B1F3Du >> (8 * c)) & 0xFF;
  const uint32_t expected = std::min(sum[2], 255u) << 16 | std::min(sum[1], 255u) << 8 | std::min(sum[0], 255u);
  EXPECT_EQ(pictures[0][33 * kSize + 9], expected);
}

// A kept draw is sent once; drawn again with the same bytes nothing is sent, and bytes
// changed at the same address are sent again and drawn as they are now.
TEST_F(DrawMergeTest, KeptDrawsAreSentAgainOnlyWhenTheirBytesChange) {
  const uint64_t quadBytes = 4 * sizeof(TransformedVertex) + 6 * sizeof(uint16_t);
  ASSERT_EQ(quadBytes, 4u * 32 + 12);
  Quad quad(8, 8, 24, 24, 0.5f, 0xFFFF0000);
  const uint64_t before = device_->GetKeptUploadBytes();
  for (int frame = 0; frame < 3; frame++) {
    Clear(0xFF000000);
    ASSERT_EQ(DrawKept(device_, quad), Result::Ok);
    EXPECT_EQ(At(16, 16), 0xFF0000u);
  }
  EXPECT_EQ(device_->GetKeptUploadBytes() - before, quadBytes);
  for (TransformedVertex& v : quad.v) v.colour = 0xFF00FF00;
  Clear(0xFF000000);
  ASSERT_EQ(DrawKept(device_, quad), Result::Ok);
  EXPECT_EQ(At(16, 16), 0x00FF00u);
  EXPECT_EQ(device_->GetKeptUploadBytes() - before, 2 * quadBytes);
}

// A waiting kept draw shows the bytes it was given, though the caller changes them before
// the waiting draws are sent.
TEST_F(DrawMergeTest, WaitingKeptDrawsKeepTheirVertices) {
  Clear(0xFF000000);
  Quad quad(0, 0, 16, 16, 0.5f, 0xFFFF0000);
  ASSERT_EQ(DrawKept(device_, quad), Result::Ok);
  quad = Quad(32, 32, 48, 48, 0.5f, 0xFF0000FF);
  ASSERT_EQ(DrawKept(device_, quad), Result::Ok);
  EXPECT_EQ(At(8, 8), 0xFF0000u);
  EXPECT_EQ(At(40, 40), 0x0000FFu);
  EXPECT_EQ(At(24, 24), 0x000000u);
}

// More kept vertices in one frame than the store first holds: it starts again in new
// storage while draws wait, and every quad still shows. Each quad is one pixel, drawn in
// its own vertex array, in a colour of its own.
TEST_F(DrawMergeTest, KeptDrawsOutgrowingTheirStoreAllShow) {
  constexpr int kQuads = 6000;  // 24,000 vertices
  std::vector<Quad> quads;
  for (int i = 0; i < kQuads; i++) {
    const float x = static_cast<float>(i % kSize), y = static_cast<float>(i / kSize % kSize);
    quads.emplace_back(x, y, x + 1, y + 1, 0.5f, 0xFF000000u | static_cast<uint32_t>(i + 1));
  }
  Clear(0xFF000000);
  device_->SetRenderState(RENDERSTATE_ZFUNC, CMP_ALWAYS);
  ASSERT_EQ(device_->BeginScene(), Result::Ok);
  for (const Quad& quad : quads) ASSERT_EQ(DrawKept(device_, quad), Result::Ok);
  ASSERT_EQ(device_->EndScene(), Result::Ok);
  const std::vector<uint32_t> pixels = Pixels();
  // Pixel p was drawn by quads p, p + 4096; the later one shows.
  for (int p = 0; p < kSize * kSize; p++) {
    const int last = p + kSize * kSize < kQuads ? p + kSize * kSize : p;
    ASSERT_EQ(pixels[static_cast<size_t>(p)], static_cast<uint32_t>(last + 1)) << p;
  }
  EXPECT_EQ(device_->GetKeptUploadBytes(), static_cast<uint64_t>(kQuads) * (4 * 32 + 12));
}

// Kept draws refuse what plain ones refuse, and an empty or short list draws nothing.
TEST_F(DrawMergeTest, KeptDrawsRefuseBadArguments) {
  const Quad quad(0, 0, 8, 8, 0.5f, 0xFFFFFFFF);
  const uint16_t outside[3] = {0, 1, 4};
  EXPECT_EQ(device_->DrawIndexedPrimitiveKept(FVF_TLVERTEX, quad.v, 4, outside, 3, 0), Result::DisplayInvalidParams);
  EXPECT_EQ(device_->DrawIndexedPrimitiveKept(FVF_TLVERTEX, nullptr, 4, kQuadIndices, 6, 0),
            Result::DisplayInvalidParams);
  EXPECT_EQ(device_->DrawIndexedPrimitiveKept(FVF_TLVERTEX, quad.v, 4, nullptr, 6, 0), Result::DisplayInvalidParams);
  EXPECT_EQ(device_->DrawIndexedPrimitiveKept(FVF_XYZ | FVF_XYZRHW, quad.v, 4, kQuadIndices, 6, 0),
            Result::DisplayInvalidParams);
  Clear(0xFF000000);
  EXPECT_EQ(device_->DrawIndexedPrimitiveKept(FVF_TLVERTEX, quad.v, 4, kQuadIndices, 2, 0), Result::Ok);
  EXPECT_EQ(device_->DrawIndexedPrimitiveKept(FVF_TLVERTEX, quad.v, 4, kQuadIndices, 0, 0), Result::Ok);
  EXPECT_EQ(At(2, 2), 0x000000u);
  EXPECT_EQ(device_->GetTriangleCount(), 0u);
}

}  // namespace

namespace {

// ---- Small pictures as layers of array textures ------------------------------------------------

// A picture of one colour.
Surface* FilledPicture(uint32_t width, uint32_t height, uint32_t colour) {
  Surface* picture = MakeSurface(width, height, PixelFormat::Xrgb8888(), SURFACECAPS_TEXTURE);
  BltEffects fx = {};
  fx.fillColour = colour;
  EXPECT_EQ(picture->Blt(nullptr, nullptr, nullptr, BLT_COLOURFILL, &fx), Result::Ok);
  return picture;
}

// A screen rectangle showing the whole picture.
Result DrawPicture(Device* device, float left, float top, float right, float bottom) {
  const TransformedVertex v[4] = {{left, top, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                                  {right, top, 0.5f, 1, 0xFFFFFFFF, 0, 1, 0},
                                  {right, bottom, 0.5f, 1, 0xFFFFFFFF, 0, 1, 1},
                                  {left, bottom, 0.5f, 1, 0xFFFFFFFF, 0, 0, 1}};
  return device->DrawIndexedPrimitive(PT_TRIANGLELIST, FVF_TLVERTEX, v, 4, kQuadIndices, 6, 0);
}

}  // namespace

// Pictures of one small size share an array texture, each draw showing its own layer; a
// larger picture has a texture of its own; a freed layer serves the next picture.
TEST_F(DrawMergeTest, SmallPicturesOfOneSizeAreLayersAndEachDrawShowsItsOwn) {
  const uint32_t colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
  Surface* pictures[4] = {FilledPicture(4, 4, colours[0]), FilledPicture(4, 4, colours[1]),
                          FilledPicture(4, 4, colours[2]), FilledPicture(200, 4, colours[3])};
  Texture* textures[4];
  for (int i = 0; i < 4; i++) textures[i] = Texture::FromSurface(pictures[i], nullptr);
  device_->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
  Clear(0xFF000000);
  for (int i = 0; i < 4; i++) {
    device_->SetTexture(0, textures[i]);
    const float x = static_cast<float>(i * 16);
    ASSERT_EQ(DrawPicture(device_, x, 0, x + 16, 16), Result::Ok);
  }
  for (int i = 0; i < 4; i++) EXPECT_EQ(At(i * 16 + 8, 8), colours[i]) << i;
  EXPECT_TRUE(textures[0]->IsLayer() && textures[1]->IsLayer() && textures[2]->IsLayer());
  EXPECT_EQ(textures[0]->GetName(), textures[2]->GetName());
  EXPECT_NE(textures[0]->GetLayer(), textures[2]->GetLayer());
  EXPECT_FALSE(textures[3]->IsLayer());

  // The second picture goes; a new one of its size takes a layer and shows itself beside
  // the first, which keeps its own.
  device_->SetTexture(0, nullptr);
  textures[1]->Release();
  pictures[1]->Release();
  pictures[1] = FilledPicture(4, 4, 0xFF00FF);
  textures[1] = Texture::FromSurface(pictures[1], nullptr);
  Clear(0xFF000000);
  device_->SetTexture(0, textures[1]);
  ASSERT_EQ(DrawPicture(device_, 0, 32, 16, 48), Result::Ok);
  device_->SetTexture(0, textures[0]);
  ASSERT_EQ(DrawPicture(device_, 16, 32, 32, 48), Result::Ok);
  EXPECT_EQ(At(8, 40), 0xFF00FFu);
  EXPECT_EQ(At(24, 40), 0xFF0000u);
  device_->SetTexture(0, nullptr);
  for (int i = 0; i < 4; i++) {
    textures[i]->Release();
    pictures[i]->Release();
  }
}

// A picture sampled from its layer, magnified with linear filtering, gives the pixels of the
// same picture in a texture of its own (one asking for mip-maps, which are not sampled here).
TEST_F(DrawMergeTest, ALayerSamplesAsATextureOfItsOwn) {
  Surface* pictures[2];
  Texture* textures[2];
  for (int i = 0; i < 2; i++) {
    pictures[i] = MakeSurface(8, 8, PixelFormat::Xrgb8888(), SURFACECAPS_TEXTURE);
    LockedArea area;
    ASSERT_EQ(pictures[i]->Lock(nullptr, 0, &area), Result::Ok);
    for (uint32_t y = 0; y < 8; y++)
      for (uint32_t x = 0; x < 8; x++) {
        const uint32_t pixel = (x * 37 + y * 11) << 16 | (y * 29) << 8 | (x * y * 3);
        std::memcpy(static_cast<uint8_t*>(area.bits) + y * area.pitch + x * 4, &pixel, 4);
      }
    pictures[i]->Unlock();
    textures[i] = Texture::FromSurface(pictures[i], nullptr);
  }
  textures[1]->SetMipMaps(true);
  device_->SetRenderState(RENDERSTATE_TEXTUREMAG, FILTER_LINEAR);
  device_->SetRenderState(RENDERSTATE_TEXTUREMIN, FILTER_LINEAR);
  device_->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
  std::vector<uint32_t> shown[2];
  for (int i = 0; i < 2; i++) {
    Clear(0xFF000000);
    device_->SetTexture(0, textures[i]);
    ASSERT_EQ(DrawPicture(device_, 3, 5, 59, 61), Result::Ok);
    shown[i] = Pixels();
  }
  EXPECT_TRUE(textures[0]->IsLayer());
  EXPECT_FALSE(textures[1]->IsLayer());
  EXPECT_EQ(shown[0], shown[1]);
  // Filtering made colours between the texels: far more than the picture's 64.
  EXPECT_GT(std::set<uint32_t>(shown[0].begin(), shown[0].end()).size(), 200u);
  device_->SetTexture(0, nullptr);
  for (int i = 0; i < 2; i++) {
    textures[i]->Release();
    pictures[i]->Release();
  }
}
