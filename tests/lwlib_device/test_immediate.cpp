// Immediate objects of the model library on a real device: fans from larger faces, group
// materials and textures, pre-lit colours, the vertex limit, and frees that give everything back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Dbug.h"
#include "mesh.h"
#include "platform/scene/SceneLayer.h"

using platform::Result;
using namespace platform::scene;
namespace render = platform::render;
namespace display = platform::display;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Returns the allocator's count of blocks still held and throws away what the report prints.
// Googletest allows one stderr capture at a time, so this must not be called between a test's own
// CaptureStderr and GetCapturedStderr.
uint32_t LiveBlocks() {
  CaptureStderr();
  const uint32_t live = LibMem_ReportLeaks();
  GetCapturedStderr();
  return live;
}

// The normal is the same for every vertex, and the check that nz is -1 after conversion relies on
// it.
SceneVertex Vertex(float x, float y, float z, float u, float v) {
  SceneVertex vertex;
  vertex.position = {x, y, z};
  vertex.normal = {0, 0, -1};
  vertex.tu = u;
  vertex.tv = v;
  return vertex;
}

// A square 32-bit surface of the given side and caps.
display::Surface* NewSurface(uint32_t side, uint32_t caps) {
  // The result code is dropped, so callers must test the pointer. Each surface made here carries a
  // reference that the caller gives up with Release.
  display::SurfaceDesc desc = {};
  desc.width = desc.height = side;
  desc.caps = caps;
  desc.hasPixelFormat = true;
  desc.pixelFormat = display::PixelFormat::Xrgb8888();
  Result result;
  return display::Surface::Create(desc, &result);
}

class ImmediateTest : public testing::Test {
 protected:
  void SetUp() override {
    // The count is taken before the device and the layer exist, so the comparison in TearDown
    // covers them as well as what the test makes.
    live_ = LiveBlocks();
    target_ = NewSurface(32, display::SURFACECAPS_3DDEVICE | display::SURFACECAPS_OFFSCREENPLAIN);
    ASSERT_NE(target_, nullptr);
    Result result;
    device_ = Device::CreateFromSurface(nullptr, nullptr, target_, 0, &result);
    ASSERT_NE(device_, nullptr) << static_cast<int>(result);
    rm_ = SceneLayer::Create();
  }
  void TearDown() override {
    // The object goes before the device because its material handles are looked up through that
    // device. Some tests have already freed the object when this runs, so a free must leave a
    // record that can be freed a second time.
    Model_FreeImmediateObject(&object_);
    Model_Free(&model_);
    if (mesh_) mesh_->Release();
    rm_->Release();
    device_->Release();
    target_->Release();
    EXPECT_EQ(LiveBlocks(), live_);
  }
  // Group 0: a red quad with a named picture; group 1: a triangle with an unnamed one;
  // group 2: a pentagon given as a fixed-size face.
  void MakeMesh() {
    mesh_ = rm_->CreateMesh();
    // With a face size of 0 in AddGroup, each face in the data starts with its own corner count:
    // here 4, then corners 0 to 3.
    const uint32_t quad[] = {4, 0, 1, 2, 3};
    int group;
    ASSERT_EQ(mesh_->AddGroup(4, 1, 0, quad, &group), Result::Ok);
    // The texture's v runs against y: corners at y = 0 have v = 1 and those at y = 1 have v = 0.
    const SceneVertex corners[] = {Vertex(0, 0, 0, 0, 1), Vertex(0, 1, 0, 0, 0), Vertex(1, 1, 0, 1, 0), Vertex(1, 0, 0, 1, 1)};
    mesh_->SetVertices(0, 0, 4, corners);
    mesh_->SetGroupColorRGB(0, 1, 0, 0);
    Material* material = rm_->CreateMaterial(5);
    material->SetSpecular(0.5f, 0.5f, 0.5f);
    material->SetEmissive(0.25f, 0.25f, 0.25f);
    mesh_->SetGroupMaterial(0, material);
    // The mesh must keep its own reference, because the material's values are still expected in
    // the object built after this release. The textures below are released in the same way.
    material->Release();
    Texture* grid = Texture::Load((std::string(VEXO_STAGE_DIR) + "/reader/samples/grid.bmp").c_str());
    ASSERT_NE(grid, nullptr);
    EXPECT_STREQ(grid->GetName(), "grid.bmp");
    mesh_->SetGroupTexture(0, grid);
    grid->Release();

    const uint32_t triangle[] = {3, 0, 1, 2};
    ASSERT_EQ(mesh_->AddGroup(3, 1, 0, triangle, &group), Result::Ok);
    mesh_->SetVertices(1, 0, 3, corners);
    TextureImage image;
    // One white pixel: 32 bits make a line of 4 bytes. The texture gets no name, which is why
    // group 1 is expected to end with texture handle 0.
    image.width = image.height = 1;
    image.depth = 32;
    image.rgb = true;
    image.bytesPerLine = 4;
    image.pixels.assign(4, 0xFF);
    image.redMask = 0xFF0000, image.greenMask = 0xFF00, image.blueMask = 0xFF;
    Texture* unnamed = Texture::CreateFromImage(image);
    mesh_->SetGroupTexture(1, unnamed);
    unnamed->Release();

    // With a face size of 5 the data holds corner numbers only, with no leading count. The group's
    // vertices are never filled in, since the tests look only at its indices.
    const uint32_t pentagon[] = {0, 1, 2, 3, 4};
    ASSERT_EQ(mesh_->AddGroup(5, 1, 5, pentagon, &group), Result::Ok);
  }

  display::Surface* target_ = nullptr;
  Device* device_ = nullptr;
  SceneLayer* rm_ = nullptr;
  Mesh* mesh_ = nullptr;
  Model model_ = {};
  ImmediateObject object_ = {};
  uint32_t live_ = 0;
};

TEST_F(ImmediateTest, FacesBecomeFansWithTheGroupsMaterialsAndTextures) {
  MakeMesh();
  ASSERT_TRUE(Model_CreateImmediateObject(&object_, mesh_, device_, 0.5f, 0.5f, 0.5f, 0.5f));
  ASSERT_EQ(object_.groupCount, 3u);
  const ImmediateGroup& quad = object_.groups[0];
  ASSERT_EQ(quad.triangleCount, 2u);
  // A face of n corners becomes n - 2 triangles that all start at corner 0, so the quad gives (0,
  // 1, 2) and (0, 2, 3), and the pentagon gives three triangles with nine indices.
  const uint16_t fan[] = {0, 1, 2, 0, 2, 3};
  EXPECT_EQ(std::memcmp(quad.indices, fan, sizeof fan), 0);
  ASSERT_NE(quad.vertices, nullptr);
  EXPECT_EQ(quad.litVertices, nullptr);
  EXPECT_FLOAT_EQ(quad.vertices[2].x, 1.0f);
  EXPECT_FLOAT_EQ(quad.vertices[2].y, 1.0f);
  EXPECT_FLOAT_EQ(quad.vertices[2].nz, -1.0f);
  EXPECT_FLOAT_EQ(quad.vertices[3].tv, 1.0f);
  ASSERT_NE(quad.textureHandle, 0u);
  EXPECT_NE(render::Texture::FromHandle(quad.textureHandle), nullptr);
  render::MaterialDesc material = {};
  ASSERT_TRUE(device_->GetImmediateDevice()->LookupMaterial(quad.materialHandle, &material));
  // Diffuse comes from the group's colour, while specular, emissive and power come from the mesh's
  // material, whose power was given as 5 when it was created.
  EXPECT_FLOAT_EQ(material.diffuse.r, 1.0f);
  EXPECT_FLOAT_EQ(material.diffuse.g, 0.0f);
  EXPECT_FLOAT_EQ(material.diffuse.a, 0.0f);
  EXPECT_FLOAT_EQ(material.ambient.b, 0.5f);
  EXPECT_FLOAT_EQ(material.specular.g, 0.5f);
  EXPECT_FLOAT_EQ(material.emissive.r, 0.25f);
  EXPECT_FLOAT_EQ(material.power, 5.0f);
  EXPECT_EQ(material.textureHandle, quad.textureHandle);
  EXPECT_EQ(material.rampSize, 8u);

  EXPECT_EQ(object_.groups[1].triangleCount, 1u);
  EXPECT_EQ(object_.groups[1].textureHandle, 0u);  // a picture without a name is not loaded
  EXPECT_EQ(object_.groups[2].triangleCount, 3u);
  const uint16_t pentagonFan[] = {0, 1, 2, 0, 2, 3, 0, 3, 4};
  EXPECT_EQ(std::memcmp(object_.groups[2].indices, pentagonFan, sizeof pentagonFan), 0);

  // Drawn as indexed triangle lists, a quad is two triangles.
  render::Device* immediate = device_->GetImmediateDevice();
  // The device's counter runs on from earlier drawing, so only the difference across the scene
  // says what this call drew.
  const uint64_t before = immediate->GetTriangleCount();
  ASSERT_EQ(immediate->BeginScene(), Result::Ok);
  ASSERT_EQ(immediate->DrawIndexedPrimitive(render::PT_TRIANGLELIST, render::FVF_VERTEX, quad.vertices, quad.vertexCount,
                                            quad.indices, quad.triangleCount * 3, 0),
            Result::Ok);
  ASSERT_EQ(immediate->EndScene(), Result::Ok);
  EXPECT_EQ(immediate->GetTriangleCount() - before, 2u);

  // Freeing gives back the arrays, the materials and the textures.
  const uint32_t handle = quad.textureHandle;
  // Both handles are copied out first because quad refers into object_.groups, which the free
  // releases and sets to null.
  const uint32_t materialHandle = quad.materialHandle;
  Model_FreeImmediateObject(&object_);
  EXPECT_EQ(object_.groups, nullptr);
  EXPECT_EQ(render::Texture::FromHandle(handle), nullptr);
  EXPECT_FALSE(immediate->LookupMaterial(materialHandle, &material));
}

// A picture the user chose as a bitmap comes as a texture of a surface (its top row first):
// the immediate object textures its group with it, the picture's top row first as well.
TEST_F(ImmediateTest, ATextureMadeFromASurfaceTexturesItsGroup) {
  MakeMesh();
  display::Surface* picture = NewSurface(2, display::SURFACECAPS_OFFSCREENPLAIN | display::SURFACECAPS_SYSTEMMEMORY);
  ASSERT_NE(picture, nullptr);
  const uint32_t corners[2][2] = {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}};  // rows from the top
  display::LockedArea area = {};
  ASSERT_EQ(picture->Lock(nullptr, display::LOCK_WAIT, &area), Result::Ok);
  // Rows are copied one at a time, since the pitch may be larger than the 8 bytes that two 32-bit
  // pixels take.
  for (int y = 0; y < 2; y++) std::memcpy(static_cast<uint8_t*>(area.bits) + y * area.pitch, corners[y], 8);
  picture->Unlock();
  Texture* texture = Texture::CreateFromSurface(picture);
  // Without a name the picture would be passed over like the one in group 1, and the handle would
  // be 0.
  texture->SetName("chosen.bmp");
  mesh_->SetGroupTexture(0, texture);
  // Both local references are gone before the object is built, so the pixels must be reachable
  // through the mesh alone.
  texture->Release();
  picture->Release();
  ASSERT_TRUE(Model_CreateImmediateObject(&object_, mesh_, device_, 0.5f, 0.5f, 0.5f, 0.5f));
  const ImmediateGroup& quad = object_.groups[0];
  ASSERT_NE(quad.textureHandle, 0u);
  ASSERT_NE(quad.texture.surface, nullptr);
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 2; x++) {
      uint32_t texel = 0;
      std::memcpy(&texel, quad.texture.surface->RawBits() + y * quad.texture.surface->GetPitch() + x * 4, 4);
      // The mask drops the top byte, which carries no colour in an Xrgb8888 pixel.
      EXPECT_EQ(texel & 0xFFFFFF, corners[y][x]) << x << "," << y;
    }
}

TEST_F(ImmediateTest, PrelitObjectsKeepTheVertexColours) {
  MakeMesh();
  ASSERT_TRUE(Model_FromD3DRMMesh(&model_, mesh_));
  for (uint32_t i = 0; i < model_.groups[0].vertexCount; i++) model_.groups[0].vertices[i].colour = 0xFFFF0000;
  ASSERT_TRUE(Model_CreatePrelitObject(&object_, &model_, device_, 0.5f, 0.5f, 0.5f, 0.5f));
  const ImmediateGroup& quad = object_.groups[0];
  ASSERT_NE(quad.litVertices, nullptr);
  EXPECT_EQ(quad.vertices, nullptr);
  for (uint32_t i = 0; i < quad.vertexCount; i++) {
    EXPECT_EQ(quad.litVertices[i].colour, 0xFFFF0000u);
    EXPECT_EQ(quad.litVertices[i].specular, 0xFF000000u);
  }
  EXPECT_FLOAT_EQ(quad.litVertices[1].y, 1.0f);
  // The mesh's group 0 has a named picture, yet the object built from the model is expected to
  // have no texture for it.
  EXPECT_EQ(quad.textureHandle, 0u);
  EXPECT_EQ(quad.triangleCount, 2u);
  Model_FreePrelitObject(&object_);
}

TEST_F(ImmediateTest, AGroupBeyondSixteenBitIndicesIsRefused) {
  // The highest corner number is 65536, one more than a 16-bit index can hold; cut to 16 bits it
  // would become 0 and draw the wrong vertex.
  const uint32_t count = 65537;
  model_.groupCount = 1;
  // The arrays come from the library's own allocator because Model_Free releases them in TearDown.
  // They are cleared so that the fields not set below are zero or null.
  model_.groups = static_cast<ModelGroup*>(LIBMEM_ALLOC_CLEARED(sizeof(ModelGroup)));
  model_.materials = static_cast<ModelMaterial*>(LIBMEM_ALLOC_CLEARED(sizeof(ModelMaterial)));
  ModelGroup& group = model_.groups[0];
  group.vertexCount = count;
  group.vertices = static_cast<ModelVertex*>(LIBMEM_ALLOC_CLEARED(count * sizeof(ModelVertex)));
  group.verticesPerFace = 3;
  group.faceCount = 1;
  group.faceDataLength = 3;
  group.faceData = static_cast<uint32_t*>(LIBMEM_ALLOC(3 * sizeof(uint32_t)));
  const uint32_t corners[] = {0, 1, count - 1};
  std::memcpy(group.faceData, corners, sizeof corners);
  // In this mode the message is expected on stderr, where the capture can see it. The mode
  // outlasts the call, so the box mode is set afterwards for the tests that follow.
  Dbug_SetMode(DBUG_MODE_DEBUGGER);
  CaptureStderr();
  EXPECT_FALSE(Model_CreatePrelitObject(&object_, &model_, device_, 0, 0, 0, 0));
  EXPECT_NE(GetCapturedStderr().find("A group of 65537 vertices"), std::string::npos);
  Dbug_SetMode(DBUG_MODE_BOX);
  EXPECT_EQ(object_.groups, nullptr);
  EXPECT_EQ(object_.groupCount, 0u);
}

TEST_F(ImmediateTest, AnEmptyMeshMakesNoObject) {
  mesh_ = rm_->CreateMesh();
  // A mesh without groups and a null record both answer false, and the record stays fit for the
  // free in TearDown.
  EXPECT_FALSE(Model_CreateImmediateObject(&object_, mesh_, device_, 0, 0, 0, 0));
  EXPECT_FALSE(Model_CreateImmediateObject(nullptr, mesh_, device_, 0, 0, 0, 0));
}

}  // namespace
