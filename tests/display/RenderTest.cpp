// The immediate device renders into a CPU surface: what it draws is read back through
// Lock in the surface's own pixel format; the shader programs it draws with link or fail cleanly.
#include <gtest/gtest.h>

// Must stand before the header is included: it declares functions such as glDeleteProgram only
// when this is defined, and just the pointer types otherwise.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cmath>
#include <cstring>
#include <string>

#include "TestSurface.h"
#include "platform/display/Display.h"
#include "platform/display/GlProgram.h"
#include "platform/display/PixelConvert.h"
#include "platform/render/Device.h"
#include "platform/window/Window.h"

using namespace platform;
using namespace platform::display;
using namespace platform::render;

namespace {

// The value is a pixel in the surface's own format, not a colour: blue is 0x001F on a 5-6-5
// surface and 0x0000FF on a 32-bit one.
void Fill(Surface* surface, uint32_t pixel) {
  BltEffects fx = {};
  fx.fillColour = pixel;
  ASSERT_EQ(surface->Blt(nullptr, nullptr, nullptr, BLT_COLOURFILL, &fx), Result::Ok);
}

// The colour at a pixel as 8-bit RGB read through Lock.
void ReadRGB(Surface* surface, int x, int y, uint8_t rgb[3]) {
  LockedArea area;
  // A failed ASSERT leaves this helper only, not the test that called it, so the caller goes on
  // with whatever rgb held.
  ASSERT_EQ(surface->Lock(nullptr, LOCK_READONLY, &area), Result::Ok);
  const uint8_t* at = static_cast<uint8_t*>(area.bits) + y * area.pitch + x * area.pixelFormat.BytesPerPixel();
  uint8_t rgba[4];
  // No palette is passed, so this works for surfaces whose pixels hold their colour themselves.
  PixelToRGBA(area.pixelFormat, nullptr, ReadPixel(at, area.pixelFormat.bitCount), rgba);
  std::memcpy(rgb, rgba, 3);
  surface->Unlock();
}

// Compares component by component. A tolerance of 0 suits colours that survive the 5-6-5 surface
// unchanged, while blended or lit ones need about one 5-bit step, which is 8.
void ExpectColour(Surface* surface, int x, int y, uint32_t rgb, int tolerance) {
  uint8_t got[3];
  ReadRGB(surface, x, y, got);
  const int want[3] = {static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                       static_cast<int>(rgb & 0xFF)};
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(got[i], want[i], tolerance) << "component " << i << " at " << x << "," << y;
}

// Maps the near plane to depth 0 and the far plane to 1, and puts z into w through m[2][3]. With
// planes 1 and 100 a point at z 10 gets (10 * 1.0101 - 1.0101) / 10 = 0.909. The 1 in x and y
// makes the view 90 degrees wide.
Matrix Perspective(float zn, float zf) {
  Matrix m = {};
  m.m[0][0] = 1.0f;
  m.m[1][1] = 1.0f;
  m.m[2][2] = zf / (zf - zn);
  m.m[2][3] = 1.0f;
  m.m[3][2] = -zn * zf / (zf - zn);
  return m;
}

class RenderTest : public ::testing::Test {
 protected:
  // Makes the surface, the device on it and a viewport, which must be current before anything is
  // cleared or drawn. An ASSERT that fails here leaves the later pointers null.
  void SetUp() override {
    target_ = MakeSurface(64, 64, PixelFormat::Rgb565(), SURFACECAPS_3DDEVICE | SURFACECAPS_OFFSCREENPLAIN);
    Result result;
    device_ = Device::Create(target_, &result);
    ASSERT_EQ(result, Result::Ok) << static_cast<int>(result);
    ASSERT_EQ(device_->CreateViewport(&viewport_), Result::Ok);
    ASSERT_EQ(device_->SetCurrentViewport(viewport_), Result::Ok);
    device_->SetTransform(TRANSFORM_PROJECTION, Perspective(1.0f, 100.0f));
  }
  // Released from the viewport back to the surface, users before what they use. The null checks
  // cover a set-up that stopped half-way.
  void TearDown() override {
    if (viewport_) viewport_->Release();
    if (device_) device_->Release();
    if (target_) target_->Release();
  }
  // Clears the depth to 1.0, the far plane, along with the colour, so earlier triangles cannot
  // hide the next one.
  void ClearTo(uint32_t colour) { ASSERT_EQ(viewport_->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, colour, 1.0f, 0), Result::Ok); }

  Surface* target_ = nullptr;
  Device* device_ = nullptr;
  Viewport* viewport_ = nullptr;
};

// A triangle around the centre of the screen at depth 10, clockwise on the screen.
void Triangle(Vertex out[3], float z) {
  // At depth 10 the corners at x -5 and 5 fall at half the way to the edges, pixels 16 and 48 of
  // 64, so pixel (32, 32) is inside and (2, 2) is not. The normal points back at the viewer, along
  // -z.
  out[0] = {-5, -5, z, 0, 0, -1, 0, 1};
  out[1] = {0, 5, z, 0, 0, -1, 0.5f, 0};
  out[2] = {5, -5, z, 0, 0, -1, 1, 1};
}

// The pixel must be texture times light, where the light is the cosine of its angle to the normal:
// 1 at 0 degrees and 0.5 at 60. At 100 degrees the cosine is negative and counts as 0, so the
// triangle is black and not a wrapped colour.
TEST_F(RenderTest, LitTexturedTriangleModulatesTextureByLight) {
  Surface* picture = MakeSurface(4, 4, PixelFormat::Xrgb8888(), SURFACECAPS_TEXTURE);
  Fill(picture, 0x8040C0);
  Result result;
  Texture* texture = Texture::FromSurface(picture, &result);
  ASSERT_EQ(result, Result::Ok);
  Material* material;
  ASSERT_EQ(device_->CreateMaterial(&material), Result::Ok);
  MaterialDesc white = {};
  // A white material leaves the product to the texture and the light alone.
  white.diffuse = {1, 1, 1, 1};
  material->SetMaterial(white);

  struct Case {
    float angle;  // between the light and the surface normal
    float scale;
  } cases[] = {{0.0f, 1.0f}, {60.0f, 0.5f}, {100.0f, 0.0f}};
  for (const Case& c : cases) {
    ClearTo(0xFF0000FF);
    Light* light;
    ASSERT_EQ(device_->CreateLight(&light), Result::Ok);
    const float a = c.angle * 3.14159265f / 180.0f;
    LightDesc desc = {};
    desc.type = LIGHT_DIRECTIONAL;
    desc.colour = {1, 1, 1, 1};
    // The light travels along this direction. Turned round, its product with the normal (0, 0, -1)
    // is cos(a).
    desc.direction = {std::sin(a), 0.0f, std::cos(a)};
    desc.flags = LIGHTFLAG_ACTIVE;
    ASSERT_EQ(light->SetLight(desc), Result::Ok);
    ASSERT_EQ(viewport_->AddLight(light), Result::Ok);
    device_->SetLightState(LIGHTSTATE_MATERIAL, material->GetHandle());
    device_->SetTexture(0, texture);
    Vertex v[3];
    Triangle(v, 10.0f);
    ASSERT_EQ(device_->BeginScene(), Result::Ok);
    ASSERT_EQ(device_->DrawPrimitive(PT_TRIANGLELIST, FVF_VERTEX, v, 3, 0), Result::Ok);
    ASSERT_EQ(device_->EndScene(), Result::Ok);
    // At 60 degrees 0x8040C0 becomes 0x402060. The tolerance of 9 takes in one 5-bit step and a
    // rounding of one.
    const uint32_t r = static_cast<uint32_t>(0x80 * c.scale), g = static_cast<uint32_t>(0x40 * c.scale),
                   b = static_cast<uint32_t>(0xC0 * c.scale);
    ExpectColour(target_, 32, 32, r << 16 | g << 8 | b, 9);
    ExpectColour(target_, 2, 2, 0x0000FF, 0);  // outside: the clear colour
    // The light is taken out again, so the next case is lit by its own light and not by the sum of
    // two.
    viewport_->DeleteLight(light);
    light->Release();
  }
  // One triangle in each of the three cases; the clears between them do not reset the count.
  EXPECT_EQ(device_->GetTriangleCount(), 3u);
  // The device lets go of the texture before it is released.
  device_->SetTexture(0, nullptr);
  texture->Release();
  material->Release();
  picture->Release();
}

// Swapping two corners turns the triangle round without moving it. By default nothing is drawn,
// and with CULL_NONE the same vertices appear. Drawn without light or texture the face is plain
// white, so no material is needed.
TEST_F(RenderTest, CountersClockwiseFacesAreCulledByDefault) {
  ClearTo(0xFF000000);
  Vertex v[3];
  Triangle(v, 10.0f);
  std::swap(v[0], v[2]);
  device_->DrawPrimitive(PT_TRIANGLELIST, FVF_VERTEX, v, 3, DP_DONOTLIGHT);
  ExpectColour(target_, 32, 32, 0x000000, 0);
  device_->SetRenderState(RENDERSTATE_CULLMODE, CULL_NONE);
  device_->DrawPrimitive(PT_TRIANGLELIST, FVF_VERTEX, v, 3, DP_DONOTLIGHT);
  ExpectColour(target_, 32, 32, 0xFFFFFF, 0);
}

// Pre-transformed vertices land on whole pixels: a quad from (8, 8) to (24, 24) covers
// exactly the pixels 8..23.
TEST_F(RenderTest, TransformedQuadCoversExactPixels) {
  ClearTo(0xFF000000);
  const uint32_t green = 0xFF00FF00;
  TransformedVertex q[4] = {{8, 8, 0.5f, 1, green, 0, 0, 0},
                            {24, 8, 0.5f, 1, green, 0, 1, 0},
                            {8, 24, 0.5f, 1, green, 0, 0, 1},
                            {24, 24, 0.5f, 1, green, 0, 1, 1}};
  // The second triangle of a strip has its winding taken into account by the device. Culling is
  // switched off so that this test is about the edges only.
  device_->SetRenderState(RENDERSTATE_CULLMODE, CULL_NONE);
  ASSERT_EQ(device_->DrawPrimitive(PT_TRIANGLESTRIP, FVF_TLVERTEX, q, 4, 0), Result::Ok);
  // The left and top edges belong to the quad, the right and bottom ones do not: 8 and 23 are
  // green, 7 and 24 keep the clear colour. A shift of half a pixel would fail one of these checks.
  ExpectColour(target_, 8, 8, 0x00FF00, 0);
  ExpectColour(target_, 23, 23, 0x00FF00, 0);
  ExpectColour(target_, 7, 8, 0x000000, 0);
  ExpectColour(target_, 24, 23, 0x000000, 0);
  ExpectColour(target_, 8, 24, 0x000000, 0);
}

// 2D work after 3D sees the frame; 3D work after 2D keeps the 2D pixels.
TEST_F(RenderTest, TwoDimensionalAndThreeDimensionalWorkStayInStep) {
  // The clear happens in the device's frame, so the read that follows has to fetch it into the
  // surface's own pixels first.
  ClearTo(0xFFFF0000);
  ExpectColour(target_, 0, 0, 0xFF0000, 0);
  const Rect corner = {0, 0, 4, 4};
  BltEffects fx = {};
  fx.fillColour = 0x001F;  // blue in 5-6-5
  // This fill changes the surface outside the device. The draw below must take it over into the
  // frame, or the blue corner would be lost at the next read.
  ASSERT_EQ(target_->Blt(&corner, nullptr, nullptr, BLT_COLOURFILL, &fx), Result::Ok);
  const uint32_t white = 0xFFFFFFFF;
  TransformedVertex q[3] = {{40, 40, 0.5f, 1, white, 0, 0, 0}, {60, 40, 0.5f, 1, white, 0, 0, 0}, {40, 60, 0.5f, 1, white, 0, 0, 0}};
  device_->SetRenderState(RENDERSTATE_CULLMODE, CULL_NONE);
  ASSERT_EQ(device_->DrawPrimitive(PT_TRIANGLELIST, FVF_TLVERTEX, q, 3, 0), Result::Ok);
  // One pixel from each piece of work: the 2D fill, the clear beneath it and the triangle on top.
  ExpectColour(target_, 1, 1, 0x0000FF, 0);
  ExpectColour(target_, 20, 20, 0xFF0000, 0);
  ExpectColour(target_, 42, 42, 0xFFFFFF, 0);
}

// A picture of distinct 5-6-5 values on a surface taller than a few read-back bands and
// not a whole number of vectors wide goes to the frame and comes back bit for bit around
// a triangle drawn in 3D (widening to 8 bits and cutting back gives each value again).
TEST(RenderReadBack, A565PictureComesBackFromTheFrameBitForBit) {
  const uint32_t width = 100, height = 70;
  Surface* target = MakeSurface(width, height, PixelFormat::Rgb565(), SURFACECAPS_3DDEVICE | SURFACECAPS_OFFSCREENPLAIN);
  Result result;
  Device* device = Device::Create(target, &result);
  ASSERT_EQ(result, Result::Ok);
  // Gives neighbouring pixels different values in a pattern that is easy to work out again at the
  // comparison. The largest sum, 99 * 31 + 69 * 977 + 5 = 70487, does not fit 16 bits, hence the
  // mask.
  auto value = [](uint32_t x, uint32_t y) { return (x * 31 + y * 977 + 5) & 0xFFFF; };
  LockedArea area;
  ASSERT_EQ(target->Lock(nullptr, 0, &area), Result::Ok);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      WritePixel(static_cast<uint8_t*>(area.bits) + y * area.pitch + x * 2, 16, value(x, y));
  target->Unlock();
  const uint32_t white = 0xFFFFFFFF;
  TransformedVertex q[3] = {{40, 40, 0.5f, 1, white, 0, 0, 0}, {44, 40, 0.5f, 1, white, 0, 0, 0}, {40, 44, 0.5f, 1, white, 0, 0, 0}};
  device->SetRenderState(RENDERSTATE_CULLMODE, CULL_NONE);
  // The small triangle makes the frame newer than the surface, so the Lock below has to read the
  // whole picture back.
  ASSERT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, FVF_TLVERTEX, q, 3, 0), Result::Ok);
  ASSERT_EQ(target->Lock(nullptr, LOCK_READONLY, &area), Result::Ok);
  // Each wrong pixel is counted but just the first five are reported, so a broken read-back does
  // not print thousands of lines.
  int differing = 0;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t got = ReadPixel(static_cast<uint8_t*>(area.bits) + y * area.pitch + x * 2, 16);
      // The triangle's legs are 4 pixels long, so it covers 4 + 3 + 2 + 1 = 10 pixels, those whose
      // distances from (40, 40) add up to less than 4.
      const bool inTriangle = x >= 40 && y >= 40 && (x - 40) + (y - 40) < 4;
      if (inTriangle) {
        EXPECT_EQ(got, 0xFFFFu) << x << "," << y;
      } else if (got != value(x, y) && ++differing <= 5) {
        ADD_FAILURE() << "at " << x << "," << y << ": " << got << " instead of " << value(x, y);
      }
    }
  target->Unlock();
  EXPECT_EQ(differing, 0);
  device->Release();
  target->Release();
}

// Devices share one OpenGL context: a device made after another one cleared only a corner
// (which leaves a small scissor box behind) still starts with its whole depth buffer at the
// far plane, so its first triangle is drawn without a clear of its own.
TEST(RenderDevices, ANewDeviceStartsWithItsWholeDepthBufferAtTheFarPlane) {
  {
    Surface* first = MakeSurface(64, 64, PixelFormat::Rgb565(), SURFACECAPS_3DDEVICE | SURFACECAPS_OFFSCREENPLAIN);
    Result result;
    Device* device = Device::Create(first, &result);
    ASSERT_EQ(result, Result::Ok);
    Viewport* viewport = nullptr;
    ASSERT_EQ(device->CreateViewport(&viewport), Result::Ok);
    ASSERT_EQ(device->SetCurrentViewport(viewport), Result::Ok);
    // Clearing two by two pixels is what leaves the small scissor box. The first device is gone
    // before the second is made, but the context and its state live on.
    const Rect corner = {0, 0, 2, 2};
    ASSERT_EQ(viewport->Clear(1, &corner, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), Result::Ok);
    viewport->Release();
    device->Release();
    first->Release();
  }
  Surface* target = MakeSurface(64, 64, PixelFormat::Rgb565(), SURFACECAPS_3DDEVICE | SURFACECAPS_OFFSCREENPLAIN);
  Result result;
  Device* device = Device::Create(target, &result);
  ASSERT_EQ(result, Result::Ok);
  // A 2D fill blackens the colour and leaves the depth buffer alone. A viewport clear would reset
  // the depth and hide what is tested here.
  Fill(target, 0);
  const uint32_t white = 0xFFFFFFFF;
  // Depth 0.999 lies just before the far plane, so the triangle shows only where the depth buffer
  // really starts at 1. Its pixels are well outside the corner cleared above.
  TransformedVertex q[3] = {{40, 40, 0.999f, 1, white, 0, 0, 0}, {50, 40, 0.999f, 1, white, 0, 0, 0}, {40, 50, 0.999f, 1, white, 0, 0, 0}};
  device->SetRenderState(RENDERSTATE_CULLMODE, CULL_NONE);
  ASSERT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, FVF_TLVERTEX, q, 3, 0), Result::Ok);
  ExpectColour(target, 42, 42, 0xFFFFFF, 0);
  ExpectColour(target, 60, 60, 0x000000, 0);
  device->Release();
  target->Release();
}

// Many small 2D writes far apart, touching and overlapping, more than the device keeps
// apart: after 3D work every one of them is still in the picture and nothing else moved.
TEST_F(RenderTest, ScatteredTwoDimensionalWritesAllReachTheFrame) {
  ClearTo(0xFFFF0000);
  // A picture of the expected result in plain memory, starting as the red of the clear, 0xF800 in
  // 5-6-5. Each write below is repeated in it.
  uint16_t want[64][64];
  for (auto& row : want)
    for (uint16_t& pixel : row) pixel = 0xF800;
  // Right and bottom edges are not included. Some spots overlap: the third and fourth share pixel
  // (11, 29), where the later colour must win, so the order of the writes has to be kept when they
  // are joined.
  const Rect spots[] = {{0, 0, 3, 3},     {60, 0, 64, 2},   {10, 10, 12, 30}, {11, 29, 20, 31}, {50, 50, 64, 64},
                        {30, 2, 31, 3},   {2, 40, 6, 44},   {5, 43, 9, 47},   {40, 20, 44, 22}, {20, 60, 22, 62},
                        {58, 30, 60, 34}, {33, 33, 35, 35}, {0, 63, 1, 64}};
  uint16_t colour = 0x0011;
  for (const Rect& spot : spots) {
    BltEffects fx = {};
    fx.fillColour = colour;
    ASSERT_EQ(target_->Blt(&spot, nullptr, nullptr, BLT_COLOURFILL, &fx), Result::Ok);
    for (int y = spot.top; y < spot.bottom; ++y)
      for (int x = spot.left; x < spot.right; ++x) want[y][x] = colour;
    // Gives each spot a colour of its own, so a spot that landed in another's place would be
    // noticed. Thirteen steps stay well within 16 bits.
    colour = static_cast<uint16_t>(colour + 0x0843);
  }
  const uint32_t white = 0xFFFFFFFF;
  // The triangle touches none of the spots, so any of them missing afterwards was lost on the way
  // to the frame and not painted over.
  TransformedVertex q[3] = {{24, 44, 0.5f, 1, white, 0, 0, 0}, {32, 44, 0.5f, 1, white, 0, 0, 0}, {24, 52, 0.5f, 1, white, 0, 0, 0}};
  device_->SetRenderState(RENDERSTATE_CULLMODE, CULL_NONE);
  ASSERT_EQ(device_->DrawPrimitive(PT_TRIANGLELIST, FVF_TLVERTEX, q, 3, 0), Result::Ok);
  LockedArea area;
  ASSERT_EQ(target_->Lock(nullptr, LOCK_READONLY, &area), Result::Ok);
  int wrong = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint16_t got = reinterpret_cast<const uint16_t*>(static_cast<uint8_t*>(area.bits) + y * area.pitch)[x];
      const bool inTriangle = x >= 24 && y >= 44 && (x - 24) + (y - 44) < 8;
      // Pixels of the triangle are left out of the comparison, as want does not hold them. The
      // first five wrong ones are reported.
      if (!inTriangle && got != want[y][x] && wrong++ < 5) ADD_FAILURE() << "pixel " << x << "," << y << ": " << got;
    }
  target_->Unlock();
  EXPECT_EQ(wrong, 0);
  ExpectColour(target_, 25, 45, 0xFFFFFF, 0);
}

TEST_F(RenderTest, ColourKeyedTexelsAreLeftOutWhenTheKeyIsOn) {
  Surface* picture = MakeSurface(2, 1, PixelFormat::Palette8(), SURFACECAPS_TEXTURE);
  PaletteEntry entries[256] = {};
  entries[1] = {255, 255, 0, 0};
  entries[2] = {0, 255, 255, 0};
  Palette* palette = Palette::Create(entries);
  picture->SetPalette(palette);
  LockedArea area;
  ASSERT_EQ(picture->Lock(nullptr, 0, &area), Result::Ok);
  // Texel 0 becomes palette entry 1, yellow, and texel 1 entry 2, cyan.
  static_cast<uint8_t*>(area.bits)[0] = 1;
  static_cast<uint8_t*>(area.bits)[1] = 2;
  picture->Unlock();
  // The key is a range from 2 to 2 and, on a palettised picture, counts palette indices and not
  // colours.
  const ColourKey key = {2, 2};
  picture->SetColourKey(COLOURKEY_SRCBLT, &key);
  Texture* texture = Texture::FromSurface(picture, nullptr);
  device_->SetTexture(0, texture);
  device_->SetRenderState(RENDERSTATE_CULLMODE, CULL_NONE);
  const uint32_t white = 0xFFFFFFFF;
  // Left half of the quad shows texel 0, right half texel 1.
  TransformedVertex q[4] = {{0, 0, 0.5f, 1, white, 0, 0, 0},
                            {64, 0, 0.5f, 1, white, 0, 1, 0},
                            {0, 64, 0.5f, 1, white, 0, 0, 1},
                            {64, 64, 0.5f, 1, white, 0, 1, 1}};
  // The key belongs to the picture but works only while the render state is on: first the cyan
  // half is drawn, then the black of the clear shows through.
  for (uint32_t keyOn : {0u, 1u}) {
    ClearTo(0xFF000000);
    device_->SetRenderState(RENDERSTATE_COLORKEYENABLE, keyOn);
    ASSERT_EQ(device_->DrawPrimitive(PT_TRIANGLESTRIP, FVF_TLVERTEX, q, 4, 0), Result::Ok);
    ExpectColour(target_, 10, 32, 0xFFFF00, 0);
    ExpectColour(target_, 54, 32, keyOn ? 0x000000 : 0x00FFFF, 0);
  }
  // A new palette colour shows at the next draw.
  entries[1] = {255, 0, 255, 0};
  // Changes one entry from index 1 on, without touching the picture. The texture has to notice the
  // palette's change by itself, as it is not set again.
  palette->SetEntries(1, 1, &entries[1]);
  ASSERT_EQ(device_->DrawPrimitive(PT_TRIANGLESTRIP, FVF_TLVERTEX, q, 4, 0), Result::Ok);
  ExpectColour(target_, 10, 32, 0xFF00FF, 0);
  device_->SetTexture(0, nullptr);
  texture->Release();
  palette->Release();
  picture->Release();
}

TEST_F(RenderTest, AlphaBlendingAndFogFollowTheRenderStates) {
  device_->SetRenderState(RENDERSTATE_CULLMODE, CULL_NONE);
  const uint32_t halfRed = 0x80FF0000;
  // The second colour is the specular one, whose top byte is the fog factor: 0xFF means no fog, so
  // the first draw shows the blending alone.
  TransformedVertex q[4] = {{0, 0, 0.5f, 1, halfRed, 0xFF000000, 0, 0},
                            {64, 0, 0.5f, 1, halfRed, 0xFF000000, 0, 0},
                            {0, 64, 0.5f, 1, halfRed, 0xFF000000, 0, 0},
                            {64, 64, 0.5f, 1, halfRed, 0xFF000000, 0, 0}};
  ClearTo(0xFF0000FF);
  device_->SetRenderState(RENDERSTATE_ALPHABLENDENABLE, 1);
  device_->SetRenderState(RENDERSTATE_SRCBLEND, BLEND_SRCALPHA);
  device_->SetRenderState(RENDERSTATE_DESTBLEND, BLEND_INVSRCALPHA);
  device_->DrawPrimitive(PT_TRIANGLESTRIP, FVF_TLVERTEX, q, 4, 0);
  // The alpha 0x80 is 128 / 255, about 0.502. Red gives 255 * 0.502 = 128 and the blue beneath
  // keeps 255 * 0.498 = 127, so 0x80007F.
  ExpectColour(target_, 32, 32, 0x80007F, 9);
  // With blending left on, half of the purple beneath would mix into the fog colour and the exact
  // check below would fail.
  device_->SetRenderState(RENDERSTATE_ALPHABLENDENABLE, 0);
  // Fog factor 0 in the specular alpha of transformed vertices: all fog colour.
  for (TransformedVertex& v : q) v.specular = 0x00000000;
  device_->SetRenderState(RENDERSTATE_FOGENABLE, 1);
  device_->SetRenderState(RENDERSTATE_FOGCOLOR, 0x00FF00);
  device_->DrawPrimitive(PT_TRIANGLESTRIP, FVF_TLVERTEX, q, 4, 0);
  ExpectColour(target_, 32, 32, 0x00FF00, 0);
}

// Wrong arguments are answered with a result code, not a crash, and add nothing to the triangle
// count.
TEST_F(RenderTest, BadCallsAnswerFailuresAndDrawNothing) {
  Vertex v[3];
  Triangle(v, 10.0f);
  // Index 7 points past the three vertices given, so the indices must be checked before a vertex
  // is read.
  const uint16_t indices[3] = {0, 1, 7};
  EXPECT_EQ(device_->DrawIndexedPrimitive(PT_TRIANGLELIST, FVF_VERTEX, v, 3, indices, 3, 0), Result::DisplayInvalidParams);
  // The two flags give the position in two different ways, untransformed and transformed, and
  // cannot both hold.
  EXPECT_EQ(device_->DrawPrimitive(PT_TRIANGLELIST, FVF_XYZ | FVF_XYZRHW, v, 3, 0), Result::DisplayInvalidParams);
  EXPECT_EQ(device_->DrawPrimitive(static_cast<PrimitiveType>(9), FVF_VERTEX, v, 3, 0), Result::DisplayInvalidParams);
  // The count is one past the last state, the smallest number that must be refused.
  EXPECT_EQ(device_->SetRenderState(RENDERSTATE_COUNT, 1), Result::DisplayInvalidParams);
  EXPECT_EQ(device_->SetLightState(LIGHTSTATE_MATERIAL, 0x7FFFFFF), Result::DisplayInvalidParams);
  EXPECT_EQ(device_->GetTriangleCount(), 0u);
  // The surface may carry a device by its caps, so it is the palettised format that is refused.
  Surface* palettised = MakeSurface(8, 8, PixelFormat::Palette8(), SURFACECAPS_3DDEVICE);
  Result result;
  EXPECT_EQ(Device::Create(palettised, &result), nullptr);
  EXPECT_EQ(result, Result::DisplayInvalidPixelFormat);
  EXPECT_EQ(Device::Create(target_, &result), nullptr);  // already has a device
  EXPECT_EQ(result, Result::DisplaySurfaceBusy);
  palettised->Release();
}


TEST(GlProgram, LinksGoodShadersAndAnswersZeroForACompileOrLinkFailure) {
  // Shaders can be compiled only with a context current, and no device has been made in this test
  // to bring one.
  ASSERT_TRUE(window::AcquireGLContext());
  const char* vertex = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
  const char* fragment = "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
  const char* noMain = "#version 330 core\nvoid helper() {}\n";  // compiles, cannot link
  const char* broken = "#version 330 core\nvoid main() { undeclared = 1; }\n";
  const uint32_t program = LinkProgram(vertex, fragment, "test");
  EXPECT_NE(program, 0u);
  if (program) glDeleteProgram(program);
  // The failures below write to the error output. It is captured to check the messages, which
  // begin with the name passed in.
  testing::internal::CaptureStderr();
  // A fault in either shader must give 0, so the broken source is tried in both places. The third
  // call gets past compiling and fails at the link, which has a message of its own.
  EXPECT_EQ(LinkProgram(broken, fragment, "test"), 0u);
  EXPECT_EQ(LinkProgram(vertex, broken, "test"), 0u);
  EXPECT_EQ(LinkProgram(noMain, fragment, "test"), 0u);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("test: shader compile failed"), std::string::npos) << log;
  EXPECT_NE(log.find("test: shader link failed"), std::string::npos) << log;
}

}  // namespace

namespace {

// Blits onto a frame the device drew: drawn into the frame by the GPU, with no read-back,
// keyed pixels left out and stretches as on the CPU; Lock still reads the whole picture.
TEST_F(RenderTest, APictureBlittedOntoTheFrameIsDrawnIntoItWithoutReadingItBack) {
  Surface* picture = MakeSurface(4, 4, PixelFormat::Rgb565(), SURFACECAPS_OFFSCREENPLAIN);
  Fill(picture, 0xF800);  // red
  LockedArea area;
  ASSERT_EQ(picture->Lock(nullptr, 0, &area), Result::Ok);
  // One pitch down and one pixel across is (1, 1). Its value 0 is the key set below, so one blit
  // leaves it out and the other copies it as black.
  reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(area.bits) + area.pitch)[1] = 0;  // (1, 1): the key
  picture->Unlock();
  const ColourKey key = {0, 0};
  ASSERT_EQ(picture->SetColourKey(COLOURKEY_SRCBLT, &key), Result::Ok);

  ClearTo(0xFF0000FF);  // the frame: blue, newer than the CPU pixels
  // The counter is read after the clear and before the blits, so a read-back caused by either of
  // them would show.
  const uint64_t readBacks = FrameReadBacks();
  const Rect plain = {10, 10, 14, 14}, stretched = {20, 20, 28, 28};
  // With the key flag the pixel at (11, 11) stays blue. The second blit has no key flag and
  // doubles the picture, so source pixel (1, 1) covers 22 and 23 in both directions and is black.
  ASSERT_EQ(target_->Blt(&plain, picture, nullptr, BLT_KEYSRC, nullptr), Result::Ok);
  ASSERT_EQ(target_->Blt(&stretched, picture, nullptr, 0, nullptr), Result::Ok);
  EXPECT_EQ(FrameReadBacks(), readBacks);

  const struct {
    int x, y;
    uint32_t rgb;
  } cases[] = {
      {10, 10, 0xFF0000}, {13, 13, 0xFF0000}, {11, 11, 0x0000FF},  // the keyed pixel shows the frame
      {14, 14, 0x0000FF}, {9, 10, 0x0000FF},                       // outside the rectangle
      {20, 20, 0xFF0000}, {22, 22, 0x000000}, {23, 23, 0x000000},  // the unkeyed black pixel, doubled
      {27, 27, 0xFF0000}, {28, 28, 0x0000FF},
  };
  for (const auto& c : cases) ExpectColour(target_, c.x, c.y, c.rgb, 8);
  // Ten pixels are looked at, each with a Lock of its own, yet the frame is read back once: after
  // that the surface's pixels are up to date until something is drawn again.
  EXPECT_EQ(FrameReadBacks(), readBacks + 1);  // the first Lock
  picture->Release();
}

}  // namespace
