// Renders small scenes through a retained device on a 32-bit surface and reads the pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/scene/SceneLayer.h"
#include "platform/scene/UserVisual.h"
#include "platform/scene/Viewport.h"
#include "tools/makedata/Bmp.h"

using namespace platform;
using namespace platform::scene;

namespace {

constexpr int kSize = 64;

// A box of 6 quads (clockwise seen from outside) around the origin, with face normals.
Mesh* MakeCube(float half, uint32_t color) {
  Mesh* mesh = Mesh::Create();
  const Vector3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  std::vector<SceneVertex> vertices;
  std::vector<uint32_t> faces;
  for (const Vector3& n : normals) {
    // Two axes across the face, chosen so that the corners run clockwise from outside.
    const Vector3 u = std::fabs(n.y) > 0 ? Vector3{1, 0, 0} : Vector3{n.z != 0 ? -n.z : 0, 0, n.x != 0 ? n.x : 0};
    const Vector3 v = VectorCross(u, n);
    const uint32_t base = static_cast<uint32_t>(vertices.size());
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (const auto& c : corners) {
      SceneVertex vertex;
      vertex.position = VectorScale(VectorAdd(n, VectorAdd(VectorScale(u, c[0]), VectorScale(v, c[1]))), half);
      vertex.normal = n;
      vertices.push_back(vertex);
    }
    faces.insert(faces.end(), {base, base + 1, base + 2, base + 3});
  }
  int group;
  mesh->AddGroup(static_cast<uint32_t>(vertices.size()), 6, 4, faces.data(), &group);
  mesh->SetVertices(group, 0, static_cast<uint32_t>(vertices.size()), vertices.data());
  mesh->SetGroupColor(group, color);
  return mesh;
}

// A square in the plane z = 0 facing -z, u across and v down.
Mesh* MakeQuad(float half) {
  Mesh* mesh = Mesh::Create();
  const uint32_t face[] = {0, 1, 2, 3};
  mesh->AddGroup(4, 1, 4, face, nullptr);
  SceneVertex v[4];
  const float corners[4][4] = {{-1, -1, 0, 1}, {-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}};
  for (int i = 0; i < 4; i++) {
    v[i].position = {corners[i][0] * half, corners[i][1] * half, 0};
    v[i].normal = {0, 0, -1};
    v[i].tu = corners[i][2];
    v[i].tv = corners[i][3];
  }
  mesh->SetVertices(0, 0, 4, v);
  return mesh;
}

// An RGB image of 32-bit texels (0x00RRGGBB), rows in order.
Texture* MakeTexture(int width, int height, const std::vector<uint32_t>& texels) {
  TextureImage image;
  image.width = width;
  image.height = height;
  image.depth = 32;
  image.rgb = true;
  image.bytesPerLine = width * 4;
  image.redMask = 0xFF0000, image.greenMask = 0xFF00, image.blueMask = 0xFF;
  image.pixels.resize(texels.size() * 4);
  std::memcpy(image.pixels.data(), texels.data(), image.pixels.size());
  return Texture::CreateFromImage(image);
}

class SceneRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display::SurfaceDesc desc = {};
    desc.width = desc.height = kSize;
    desc.caps = display::SURFACECAPS_3DDEVICE | display::SURFACECAPS_OFFSCREENPLAIN;
    desc.hasPixelFormat = true;
    desc.pixelFormat = display::PixelFormat::Xrgb8888();
    Result result;
    target_ = display::Surface::Create(desc, &result);
    ASSERT_NE(target_, nullptr);
    device_ = Device::CreateFromSurface(nullptr, nullptr, target_, 0, &result);
    ASSERT_NE(device_, nullptr) << static_cast<int>(result);
    scene_ = Frame::Create(nullptr);
    scene_->SetSceneBackground(0xFF0000FF);
    camera_ = Frame::Create(scene_);
    camera_->SetPosition(scene_, 0, 0, -5);
    viewport_ = Viewport::Create(device_, camera_, 0, 0, kSize, kSize);
    ASSERT_NE(viewport_, nullptr);
  }
  void TearDown() override {
    if (viewport_) viewport_->Release();
    if (camera_) camera_->Release();
    if (scene_) scene_->Release();
    if (device_) device_->Release();
    if (target_) target_->Release();
  }

  void RenderScene() {
    ASSERT_EQ(viewport_->Clear(CLEAR_ALL), Result::Ok);
    ASSERT_EQ(viewport_->Render(scene_), Result::Ok);
    ASSERT_EQ(device_->Update(), Result::Ok);
  }

  uint32_t Pixel(int x, int y) {
    display::LockedArea area;
    EXPECT_EQ(target_->Lock(nullptr, display::LOCK_READONLY, &area), Result::Ok);
    uint32_t value;
    std::memcpy(&value, static_cast<uint8_t*>(area.bits) + y * area.pitch + x * 4, 4);
    target_->Unlock();
    return value & 0xFFFFFF;
  }

  void ExpectPixel(int x, int y, uint32_t rgb, int tolerance = 3) {
    const uint32_t got = Pixel(x, y);
    for (int shift : {16, 8, 0})
      EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((rgb >> shift) & 0xFF), tolerance)
          << "at " << x << "," << y << " got " << std::hex << got;
  }

  Frame* AddFrameWith(Visual* visual) {
    Frame* frame = Frame::Create(scene_);
    frame->AddVisual(visual);
    visual->Release();
    frame->Release();  // the scene holds it
    return frame;
  }

  display::Surface* target_ = nullptr;
  Device* device_ = nullptr;
  Frame* scene_ = nullptr;
  Frame* camera_ = nullptr;
  Viewport* viewport_ = nullptr;
};

}  // namespace

TEST_F(SceneRenderTest, LitCubeShowsItsLitFaceOnTheBackground) {
  Frame* cube = AddFrameWith(MakeCube(1.0f, 0xFFFF0000));
  cube->SetPosition(scene_, 0, 0, 0);
  Light* sun = Light::CreateRGB(LightType::Directional, 1, 1, 1);
  Frame* sunFrame = Frame::Create(scene_);
  sunFrame->SetOrientation(scene_, 0, 0, 1, 0, 1, 0);  // shining along +z, onto the -z face
  sunFrame->AddLight(sun);
  sun->Release();
  RenderScene();
  ExpectPixel(kSize / 2, kSize / 2, 0xFF0000, 8);
  ExpectPixel(1, 1, 0x0000FF);
  // Turned away from the light, the face is only as bright as the ambient light.
  sunFrame->SetOrientation(scene_, 0, 0, -1, 0, 1, 0);
  Light* ambient = Light::CreateRGB(LightType::Ambient, 0.25f, 0.25f, 0.25f);
  scene_->AddLight(ambient);
  ambient->Release();
  RenderScene();
  ExpectPixel(kSize / 2, kSize / 2, 0x3F0000, 8);
  sunFrame->Release();
}

TEST_F(SceneRenderTest, TexturedQuadShowsItsTexelsInMemoryOrder) {
  // Row 0: red, green; row 1: yellow, white.
  Texture* texture = MakeTexture(2, 2, {0xFF0000, 0x00FF00, 0xFFFF00, 0xFFFFFF});
  Mesh* quad = MakeQuad(1.0f);
  quad->SetGroupTexture(0, texture);
  quad->SetGroupQuality(0, RENDER_UNLITFLAT);
  texture->Release();
  AddFrameWith(quad);
  viewport_->SetField(0.2f);  // the quad fills the view
  RenderScene();
  // Row 0 (v = 0) is at the top of the quad.
  ExpectPixel(kSize / 4, kSize / 4, 0xFF0000);
  ExpectPixel(3 * kSize / 4, kSize / 4, 0x00FF00);
  ExpectPixel(kSize / 4, 3 * kSize / 4, 0xFFFF00);
  ExpectPixel(3 * kSize / 4, 3 * kSize / 4, 0xFFFFFF);
}

TEST_F(SceneRenderTest, DecalTransparencyLeavesTheKeyColourOut) {
  Texture* texture = MakeTexture(1, 1, {0x00FF00});
  texture->SetDecalTransparency(true);
  texture->SetDecalTransparentColor(0x00FF00);
  Mesh* quad = MakeQuad(1.0f);
  quad->SetGroupTexture(0, texture);
  quad->SetGroupQuality(0, RENDER_UNLITFLAT);
  texture->Release();
  AddFrameWith(quad);
  RenderScene();
  ExpectPixel(kSize / 2, kSize / 2, 0x0000FF);
}

TEST_F(SceneRenderTest, SurfaceTexturesFollowTheirSurface) {
  // A 1x1 palettised surface whose palette changes after the first frame.
  display::SurfaceDesc desc = {};
  desc.width = desc.height = 1;
  desc.caps = display::SURFACECAPS_TEXTURE | display::SURFACECAPS_SYSTEMMEMORY;
  desc.hasPixelFormat = true;
  desc.pixelFormat = display::PixelFormat::Palette8();
  Result result;
  display::Surface* surface = display::Surface::Create(desc, &result);
  ASSERT_NE(surface, nullptr);
  display::PaletteEntry entries[256] = {};
  entries[0] = {255, 0, 0, 0};
  display::Palette* palette = display::Palette::Create(entries);
  surface->SetPalette(palette);
  display::LockedArea area;
  ASSERT_EQ(surface->Lock(nullptr, display::LOCK_WAIT, &area), Result::Ok);
  *static_cast<uint8_t*>(area.bits) = 0;
  surface->Unlock();
  Texture* texture = Texture::CreateFromSurface(surface);
  Mesh* quad = MakeQuad(1.0f);
  quad->SetGroupTexture(0, texture);
  quad->SetGroupQuality(0, RENDER_UNLITFLAT);
  AddFrameWith(quad);
  RenderScene();
  ExpectPixel(kSize / 2, kSize / 2, 0xFF0000);
  EXPECT_FALSE(texture->GetImage()->rgb);
  entries[0] = {0, 255, 0, 0};
  palette->SetEntries(0, 1, entries);
  RenderScene();
  ExpectPixel(kSize / 2, kSize / 2, 0x00FF00);
  // Decal transparency compares the texel's colour, whatever the surface's format.
  texture->SetDecalTransparency(true);
  texture->SetDecalTransparentColor(0x00FF00);
  RenderScene();
  ExpectPixel(kSize / 2, kSize / 2, 0x0000FF);
  texture->Release();
  palette->Release();
  surface->Release();
}

TEST_F(SceneRenderTest, WireFrameQuadsShowTheirEdgesWithoutDiagonals) {
  scene_->SetSceneBackground(0xFF000000);
  Mesh* quad = MakeQuad(1.0f);
  quad->SetGroupQuality(0, RENDER_WIREFRAME);
  AddFrameWith(quad);
  viewport_->SetField(0.25f);  // the quad spans 51 of the 64 pixels, from x 6 to 57
  RenderScene();
  // The centre lies on both diagonals and stays black.
  ExpectPixel(kSize / 2, kSize / 2, 0x000000);
  ExpectPixel(kSize / 2 + 5, kSize / 2 + 5, 0x000000);
  // Some pixel of the left edge column is white.
  bool edge = false;
  for (int x = 3; x < 10 && !edge; x++) edge = Pixel(x, kSize / 2) == 0xFFFFFF;
  EXPECT_TRUE(edge);
}

TEST_F(SceneRenderTest, PickFindsTheNearestVisualUnderThePoint) {
  Mesh* nearQuad = MakeQuad(0.5f);
  Mesh* farQuad = MakeQuad(3.0f);
  Frame* nearFrame = AddFrameWith(nearQuad);
  Frame* farFrame = AddFrameWith(farQuad);
  nearFrame->SetPosition(scene_, 0, 0, -1);
  farFrame->SetPosition(scene_, 0, 0, 2);
  std::vector<PickRecord> picks;
  ASSERT_EQ(viewport_->Pick(kSize / 2, kSize / 2, picks), Result::Ok);
  ASSERT_EQ(picks.size(), 2u);
  EXPECT_EQ(picks[0].visual.Get(), nearQuad);
  EXPECT_EQ(picks[1].visual.Get(), farQuad);
  ASSERT_FALSE(picks[0].frames.empty());
  EXPECT_EQ(picks[0].frames.front().Get(), scene_);
  EXPECT_EQ(picks[0].frames.back().Get(), nearFrame);
  EXPECT_LT(picks[0].position.z, picks[1].position.z);
  // The picked position turns back into the point on the near quad.
  Vector3 world;
  ASSERT_EQ(viewport_->InverseTransform(world, {picks[0].position.x, picks[0].position.y, picks[0].position.z, 1}),
            Result::Ok);
  EXPECT_NEAR(world.z, -1.0f, 1e-3f);
  // Off to the side only the larger, farther quad is hit.
  ASSERT_EQ(viewport_->Pick(kSize / 2 + 12, kSize / 2, picks), Result::Ok);
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0].visual.Get(), farQuad);
  ASSERT_EQ(viewport_->Pick(0, 0, picks), Result::Ok);
  EXPECT_TRUE(picks.empty());
}

TEST_F(SceneRenderTest, TransformMapsTheViewToTheRectangle) {
  viewport_->SetFront(1.0f);
  viewport_->SetBack(11.0f);
  Vector4 screen;
  // The camera at z = -5 with field 0.5: at distance 1 in front of it the view is 1 wide.
  ASSERT_EQ(viewport_->Transform(screen, {0.5f, 0.5f, -4.0f}), Result::Ok);
  EXPECT_NEAR(screen.x / screen.w, kSize, 1e-3f);
  EXPECT_NEAR(screen.y / screen.w, 0.0f, 1e-3f);
  EXPECT_NEAR(screen.z / screen.w, 0.0f, 1e-5f);  // on the front plane
  viewport_->Transform(screen, {0, 0, 6.0f});
  EXPECT_NEAR(screen.z / screen.w, 1.0f, 1e-5f);  // on the back plane
  const Vector3 point{0.3f, -0.7f, 2.0f};
  viewport_->Transform(screen, point);
  Vector3 back;
  ASSERT_EQ(viewport_->InverseTransform(back, screen), Result::Ok);
  EXPECT_NEAR(back.x, point.x, 1e-4f);
  EXPECT_NEAR(back.y, point.y, 1e-4f);
  EXPECT_NEAR(back.z, point.z, 1e-3f);
}

namespace {

struct Calls {
  std::vector<UserVisualReason> reasons;
  render::Matrix world = {};
  Device* device = nullptr;
  Viewport* viewport = nullptr;
  int canSee = 1;
  Frame* moveOnCanSee = nullptr;  // placed at x 5 by the can-see call
};

int RecordCall(UserVisual*, void* arg, UserVisualReason reason, Device* device, Viewport* viewport) {
  Calls* calls = static_cast<Calls*>(arg);
  calls->reasons.push_back(reason);
  calls->device = device;
  calls->viewport = viewport;
  device->GetImmediateDevice()->GetTransform(render::TRANSFORM_WORLD, &calls->world);
  if (reason == UserVisualReason::CanSee && calls->moveOnCanSee)
    calls->moveOnCanSee->SetPosition(nullptr, 5, 0, 0);
  return reason == UserVisualReason::CanSee ? calls->canSee : 1;
}

}  // namespace

TEST_F(SceneRenderTest, UserVisualsAreAskedThenDrawnWithTheirFrameTransform) {
  Calls calls;
  UserVisual* visual = UserVisual::Create(RecordCall, &calls);
  Frame* frame = AddFrameWith(visual);
  frame->SetPosition(scene_, 1, 2, 3);
  RenderScene();
  ASSERT_EQ(calls.reasons.size(), 2u);
  EXPECT_EQ(calls.reasons[0], UserVisualReason::CanSee);
  EXPECT_EQ(calls.reasons[1], UserVisualReason::Render);
  EXPECT_EQ(calls.device, device_);
  EXPECT_EQ(calls.viewport, viewport_);
  EXPECT_FLOAT_EQ(calls.world.m[3][0], 1);
  EXPECT_FLOAT_EQ(calls.world.m[3][2], 3);
  calls.reasons.clear();
  calls.canSee = 0;
  RenderScene();
  EXPECT_EQ(calls.reasons, std::vector<UserVisualReason>{UserVisualReason::CanSee});
}

TEST_F(SceneRenderTest, UserVisualsDrawWhereTheCanSeeCallLeftTheirFrame) {
  Calls calls;
  UserVisual* visual = UserVisual::Create(RecordCall, &calls);
  Frame* parent = Frame::Create(scene_);
  parent->SetPosition(scene_, 0, 1, 0);
  Frame* frame = Frame::Create(parent);
  frame->AddVisual(visual);
  visual->Release();
  frame->SetPosition(scene_, 1, 2, 3);
  calls.moveOnCanSee = frame;
  RenderScene();
  ASSERT_EQ(calls.reasons.size(), 2u);
  EXPECT_FLOAT_EQ(calls.world.m[3][0], 5);  // in the first frame already
  EXPECT_FLOAT_EQ(calls.world.m[3][1], 0);
  EXPECT_FLOAT_EQ(calls.world.m[3][2], 0);
  frame->Release();
  parent->Release();
}

TEST_F(SceneRenderTest, ViewportsMustLieInsideTheDevice) {
  Viewport* outside = Viewport::Create(device_, camera_, 10, 0, kSize, kSize);
  EXPECT_EQ(outside, nullptr);
  EXPECT_EQ(viewport_->Configure(0, 0, kSize + 1, 1), Result::SceneBadValue);
  EXPECT_EQ(viewport_->GetWidth(), kSize);
  EXPECT_EQ(viewport_->SetField(0), Result::SceneBadValue);
}

// After the scene, the engine draws its own meshes with the immediate device: a lit quad in
// world coordinates lands where the camera sees it and is lit by the scene's sun, although
// the last visual of the scene was unlit and turned no light on.
TEST_F(SceneRenderTest, CameraAndLightsStayInForceAfterRender) {
  Light* sun = Light::CreateRGB(LightType::Directional, 1, 1, 1);
  Frame* sunFrame = Frame::Create(scene_);
  sunFrame->SetOrientation(scene_, 0, 0, 1, 0, 1, 0);  // shining along +z, onto faces towards -z
  sunFrame->AddLight(sun);
  sun->Release();
  Mesh* corner = MakeQuad(0.1f);
  corner->SetGroupQuality(0, RENDER_UNLITFLAT);
  corner->SetGroupColor(0, 0xFFFF0000);
  AddFrameWith(corner)->SetPosition(scene_, -2, 2, 0);
  ASSERT_EQ(viewport_->SetField(0.5f), Result::Ok);  // 5 units across at the origin: 12.8 pixels each
  ASSERT_EQ(viewport_->Clear(CLEAR_ALL), Result::Ok);
  ASSERT_EQ(viewport_->Render(scene_), Result::Ok);

  render::Device* immediate = device_->GetImmediateDevice();
  render::Material* white;
  ASSERT_EQ(immediate->CreateMaterial(&white), Result::Ok);
  render::MaterialDesc desc = {};
  desc.diffuse = {1, 1, 1, 1};
  white->SetMaterial(desc);
  immediate->SetLightState(render::LIGHTSTATE_MATERIAL, white->GetHandle());
  immediate->SetLightState(render::LIGHTSTATE_AMBIENT, 0);
  immediate->SetTexture(0, nullptr);
  immediate->SetTransform(render::TRANSFORM_WORLD, render::Matrix::Identity());
  // From x 0.5 to 1.5 and y -0.5 to 0.5 at z 0, clockwise as the camera sees it.
  const render::Vertex quad[4] = {{0.5f, -0.5f, 0, 0, 0, -1, 0, 0}, {0.5f, 0.5f, 0, 0, 0, -1, 0, 0},
                                  {1.5f, 0.5f, 0, 0, 0, -1, 0, 0},  {1.5f, -0.5f, 0, 0, 0, -1, 0, 0}};
  const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
  ASSERT_EQ(immediate->BeginScene(), Result::Ok);
  ASSERT_EQ(immediate->DrawIndexedPrimitive(render::PT_TRIANGLELIST, render::FVF_VERTEX, quad, 4, indices, 6, 0),
            Result::Ok);
  ASSERT_EQ(immediate->EndScene(), Result::Ok);
  ASSERT_EQ(device_->Update(), Result::Ok);
  // Pixels 38.4 to 51.2 across and 25.6 to 38.4 down.
  ExpectPixel(45, 32, 0xFFFFFF, 8);
  ExpectPixel(34, 32, 0x0000FF);
  ExpectPixel(45, 22, 0x0000FF);
  ExpectPixel(6, 6, 0xFF0000);  // the unlit corner quad at (-2, 2)
  white->Release();
  sunFrame->Release();
}

namespace {

// The picture of a textured quad tilted away from the camera, with the group's mapping.
std::vector<uint32_t> TiltedQuadPicture(SceneRenderTest& test, Frame* scene, Viewport* viewport, Device* device,
                                        display::Surface* target, uint32_t mapping) {
  // Eight stripes, red and green by turns, along v.
  std::vector<uint32_t> texels;
  for (int row = 0; row < 8; ++row) texels.push_back(row % 2 ? 0x00FF00 : 0xFF0000);
  Texture* texture = MakeTexture(1, 8, texels);
  Mesh* quad = MakeQuad(1.0f);
  quad->SetGroupTexture(0, texture);
  quad->SetGroupQuality(0, RENDER_UNLITFLAT);
  quad->SetGroupMapping(0, mapping);
  texture->Release();
  Frame* frame = Frame::Create(scene);
  frame->AddVisual(quad);
  quad->Release();
  frame->AddRotation(CombineType::Replace, 1, 0, 0, 1.2f);  // the top recedes
  viewport->SetField(0.25f);
  viewport->Clear(CLEAR_ALL);
  viewport->Render(scene);
  device->Update();
  std::vector<uint32_t> picture(kSize * kSize);
  display::LockedArea area;
  target->Lock(nullptr, display::LOCK_READONLY, &area);
  for (int y = 0; y < kSize; ++y)
    std::memcpy(&picture[y * kSize], static_cast<uint8_t*>(area.bits) + y * area.pitch, kSize * 4);
  target->Unlock();
  scene->DeleteChild(frame);
  frame->Release();
  (void)test;
  return picture;
}

}  // namespace

TEST_F(SceneRenderTest, GroupsWithoutPerspectiveMappingInterpolateTexturesAffinely) {
  const auto corrected = TiltedQuadPicture(*this, scene_, viewport_, device_, target_, Mapping::PerspectiveCorrect);
  const auto affine = TiltedQuadPicture(*this, scene_, viewport_, device_, target_, 0);
  int covered = 0, differing = 0;
  for (size_t i = 0; i < corrected.size(); ++i) {
    covered += (corrected[i] & 0xFFFFFF) != 0x0000FF;
    differing += (corrected[i] & 0xFFFFFF) != (affine[i] & 0xFFFFFF);
  }
  ASSERT_GT(covered, kSize * kSize / 8);  // the quad is in view
  // The stripes bend where the two triangles meet: many pixels change colour.
  EXPECT_GT(differing, covered / 20);
  // The same mapping twice gives the same picture.
  EXPECT_EQ(TiltedQuadPicture(*this, scene_, viewport_, device_, target_, 0), affine);
}

namespace {

// A 2 x 2 picture whose corners differ, as its file shows it: red top left, green top
// right, blue bottom left, white bottom right (the file stores the bottom row first).
std::vector<uint8_t> CornerPicture() {
  makedata::bmp::Rgb picture(2, 2);
  picture.At(0, 0) = {255, 0, 0};
  picture.At(1, 0) = {0, 255, 0};
  picture.At(0, 1) = {0, 0, 255};
  picture.At(1, 1) = {255, 255, 255};
  return makedata::bmp::Encode24(picture);
}

std::filesystem::path PictureFolder() {
  const auto dir = std::filesystem::path(VEXO_BINARY_DIR) / "test-home" / "scene_pictures";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "Pics");
  const std::vector<uint8_t> bytes = CornerPicture();
  std::ofstream(dir / "Pics" / "Corners.bmp", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return dir;
}

}  // namespace

// The tool's scene layer loads a picture by name (with '\' and in another case) and through
// a .x file that names it: either way the quad, whose (u, v) = (0, 0) is its top left
// corner, shows the picture as its file shows it.
TEST_F(SceneRenderTest, PicturesLoadedByNameStandAsInTheirFile) {
  const auto dir = PictureFolder();
  std::ofstream(dir / "quad.x") << "xof 0302txt 0032\nMesh { 4; -1;-1;0;, -1;1;0;, 1;1;0;, 1;-1;0;;\n"
                                   " 1; 4;0,1,2,3;;\n MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;;"
                                   " 0;0;0;; TextureFilename { \"pics\\\\CORNERS.BMP\"; } } }\n"
                                   " MeshTextureCoords { 4; 0;1;, 0;0;, 1;0;, 1;1;; } }\n";
  SceneLayer* layer = SceneLayer::Create();
  ASSERT_EQ(layer->SetSearchPath((dir / "pics").string().c_str()), Result::Ok);
  const std::string byName = (dir / "PICS").string() + "\\corners.BMP";
  Texture* texture = layer->LoadTexture(byName.c_str());
  ASSERT_NE(texture, nullptr);
  Mesh* quad = MakeQuad(1.0f);
  quad->SetGroupTexture(0, texture);
  quad->SetGroupQuality(0, RENDER_UNLITFLAT);
  texture->Release();
  MeshBuilder* builder = layer->CreateMeshBuilder();
  ASSERT_EQ(builder->Load(XSource::FromFile((dir / "quad.x").string().c_str()), nullptr, nullptr), Result::Ok);
  ASSERT_TRUE(builder->GetGroups()[0].texture);
  builder->SetQuality(RENDER_UNLITFLAT);
  const struct {
    const char* how;
    Visual* visual;
  } cases[] = {{"by name", quad}, {"through a .x file", builder}};
  viewport_->SetField(0.2f);  // the quad fills the view
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    Frame* frame = Frame::Create(scene_);
    frame->AddVisual(c.visual);
    RenderScene();
    ExpectPixel(kSize / 4, kSize / 4, 0xFF0000);
    ExpectPixel(3 * kSize / 4, kSize / 4, 0x00FF00);
    ExpectPixel(kSize / 4, 3 * kSize / 4, 0x0000FF);
    ExpectPixel(3 * kSize / 4, 3 * kSize / 4, 0xFFFFFF);
    scene_->DeleteChild(frame);
    frame->Release();
    c.visual->Release();
  }
  layer->SetSearchPath(nullptr);
  layer->Release();
}
