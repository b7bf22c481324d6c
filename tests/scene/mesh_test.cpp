/*
 * Checks the data that meshes hold and the tools that fill or convert it: face groups, vertex
 * ranges, group attributes, flat wraps, mesh builders and bitmap textures. The mesh tests add a
 * group first, since vertices and attributes are addressed by group index, then write values and
 * read them back. The texture test builds its files in memory, so none of these tests needs a
 * device or files on disk.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/scene/MeshBuilder.h"
#include "platform/scene/Texture.h"

using namespace platform;
using namespace platform::scene;

TEST(Mesh, GroupsWithFixedAndCountedFaces) {
  Mesh* mesh = Mesh::Create();
  const uint32_t quads[] = {0, 1, 2, 3};
  // With 0 vertices per face, each face begins with its own count: 3 then three indices, 4 then
  // four, which makes 4 + 5 = 9 values.
  const uint32_t counted[] = {3, 0, 1, 2, 4, 0, 2, 3, 1};
  int g0 = -1, g1 = -1;
  ASSERT_EQ(mesh->AddGroup(4, 1, 4, quads, &g0), Result::Ok);
  ASSERT_EQ(mesh->AddGroup(4, 2, 0, counted, &g1), Result::Ok);
  EXPECT_EQ(g0, 0);
  EXPECT_EQ(g1, 1);
  EXPECT_EQ(mesh->GetGroupCount(), 2u);

  uint32_t vertices, faces, perFace;
  size_t size = 0;
  // A null data pointer asks only for the size, so the caller can allocate before the second call
  // fetches the indices.
  ASSERT_EQ(mesh->GetGroup(1, &vertices, &faces, &perFace, &size, nullptr), Result::Ok);
  EXPECT_EQ(vertices, 4u);
  EXPECT_EQ(faces, 2u);
  EXPECT_EQ(perFace, 0u);
  ASSERT_EQ(size, 9u);
  std::vector<uint32_t> data(size);
  ASSERT_EQ(mesh->GetGroup(1, nullptr, nullptr, nullptr, &size, data.data()), Result::Ok);
  EXPECT_EQ(data, std::vector<uint32_t>(std::begin(counted), std::end(counted)));
  // The stated size decides, not the real buffer: 3 is less than the 9 needed, so the call is
  // refused although data has room.
  size_t small = 3;
  EXPECT_NE(mesh->GetGroup(1, nullptr, nullptr, nullptr, &small, data.data()), Result::Ok);
  mesh->Release();
}

TEST(Mesh, RefusesIndicesOutsideTheVertices) {
  Mesh* mesh = Mesh::Create();
  // Four vertices allow indices 0 to 3, so 4 is one past the end. The other list declares a face
  // of two corners, too few for a polygon.
  const uint32_t bad[] = {0, 1, 4};
  const uint32_t tooFew[] = {2, 0, 1};
  EXPECT_EQ(mesh->AddGroup(4, 1, 3, bad, nullptr), Result::SceneBadValue);
  EXPECT_EQ(mesh->AddGroup(4, 1, 0, tooFew, nullptr), Result::SceneBadValue);
  EXPECT_EQ(mesh->GetGroupCount(), 0u);
  SceneVertex v[2];
  // No group was added by the refused calls, so group 0 does not exist yet.
  EXPECT_EQ(mesh->SetVertices(0, 0, 1, v), Result::SceneBadValue);
  const uint32_t tri[] = {0, 1, 2};
  mesh->AddGroup(3, 1, 3, tri, nullptr);
  // Start 2 plus count 2 reaches 4, beyond the 3 vertices; start 1 plus 2 ends exactly at 3 and is
  // accepted.
  EXPECT_EQ(mesh->SetVertices(0, 2, 2, v), Result::SceneBadValue);
  EXPECT_EQ(mesh->SetVertices(0, 1, 2, v), Result::Ok);
  mesh->Release();
}

TEST(Mesh, GroupAttributesScaleAndBox) {
  Mesh* mesh = Mesh::Create();
  const uint32_t tri[] = {0, 1, 2};
  mesh->AddGroup(3, 1, 3, tri, nullptr);
  SceneVertex v[3];
  v[0].position = {-1, 0, 2};
  v[1].position = {3, 1, 0};
  v[2].position = {0, -2, 1};
  mesh->SetVertices(0, 0, 3, v);
  mesh->SetGroupColorRGB(0, 1.0f, 0.5f, 0.0f);
  EXPECT_EQ(mesh->GetGroupColor(0), 0xFFFF7F00u);
  EXPECT_EQ(mesh->GetGroupQuality(0), RENDER_GOURAUD);
  mesh->SetGroupQuality(0, RENDER_WIREFRAME);
  EXPECT_EQ(mesh->GetGroupQuality(0), RENDER_WIREFRAME);
  Material* material = Material::Create(5);
  mesh->SetGroupMaterial(0, material);
  Material* back = nullptr;
  // The getter adds a reference for the caller, hence the extra Release on back.
  mesh->GetGroupMaterial(0, &back);
  EXPECT_EQ(back, material);
  EXPECT_EQ(material->GetRefCount(), 3u);  // creator, group, the answer
  back->Release();
  material->Release();

  // The box runs from (-1, -2, 0) to (3, 1, 2) before this and from (-2, -2, 0) to (6, 1, 1) after
  // it.
  mesh->Scale(2, 1, 0.5f);
  Box3 box;
  mesh->GetBox(box);
  EXPECT_FLOAT_EQ(box.min.x, -2);
  EXPECT_FLOAT_EQ(box.max.x, 6);
  EXPECT_FLOAT_EQ(box.min.y, -2);
  EXPECT_FLOAT_EQ(box.max.z, 1);
  Mesh* clone = mesh->Clone();
  EXPECT_EQ(clone->GetGroupColor(0), mesh->GetGroupColor(0));
  // With shared vertices the first mesh's max x would become 60 instead of staying 6.
  clone->Scale(10, 10, 10);
  Box3 original;
  mesh->GetBox(original);
  EXPECT_FLOAT_EQ(original.max.x, 6);  // the clone's geometry is its own
  clone->Release();
  mesh->Release();
}

TEST(Wrap, FlatWrapMapsAlongItsAxes) {
  Mesh* mesh = Mesh::Create();
  const uint32_t tri[] = {0, 1, 2};
  mesh->AddGroup(3, 1, 3, tri, nullptr);
  SceneVertex v[3];
  v[0].position = {-5, -5, 0};
  v[1].position = {5, 5, 0};
  v[2].position = {0, 0, 3};
  mesh->SetVertices(0, 0, 3, v);
  // Looking down +z with y up: u follows x, v follows y; the origin maps to (0.5, 0.5).
  Wrap* wrap = Wrap::Create(WrapType::Flat, nullptr, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0.5f, 0.5f, 0.1f, 0.1f);
  ASSERT_NE(wrap, nullptr);
  ASSERT_EQ(wrap->Apply(mesh), Result::Ok);
  mesh->GetVertices(0, 0, 3, v);
  // The coordinate is 0.5 + 0.1 * position, so -5 gives 0 and 5 gives 1.
  EXPECT_FLOAT_EQ(v[0].tu, 0.0f);
  EXPECT_FLOAT_EQ(v[0].tv, 0.0f);
  EXPECT_FLOAT_EQ(v[1].tu, 1.0f);
  EXPECT_FLOAT_EQ(v[1].tv, 1.0f);
  // This vertex lies at z = 3, yet depth along the wrap's direction does not change u.
  EXPECT_FLOAT_EQ(v[2].tu, 0.5f);
  wrap->Release();
  mesh->Release();
}

TEST(MeshBuilder, MakesMeshesAndTakesThemIn) {
  Mesh* mesh = Mesh::Create();
  const uint32_t tri[] = {0, 1, 2};
  mesh->AddGroup(3, 1, 3, tri, nullptr);
  mesh->AddGroup(3, 1, 3, tri, nullptr);
  MeshBuilder* builder = MeshBuilder::Create();
  builder->AddMesh(mesh);
  builder->SetPerspective(true);
  Mesh* made = nullptr;
  ASSERT_EQ(builder->CreateMesh(&made), Result::Ok);
  EXPECT_EQ(made->GetGroupCount(), 2u);
  EXPECT_EQ(made->GetGroupMapping(1), Mapping::PerspectiveCorrect);
  // The builder works on its own groups: its perspective setting shows in the mesh it makes, not
  // in the one it took in.
  EXPECT_EQ(mesh->GetGroupMapping(1), 0u);
  made->Release();
  builder->Release();
  mesh->Release();
}

namespace {

// A 24-bit BMP of one column, rows given top to bottom as 0xRRGGBB, stored in either order.
std::vector<uint8_t> ColumnBmp(const std::vector<uint32_t>& topToBottom, bool topDown) {
  const uint32_t rows = static_cast<uint32_t>(topToBottom.size());
  // 54 bytes of headers, then rows of 3 colour bytes padded to 4. Fields not written below stay
  // zero, including compression, where 0 means none.
  std::vector<uint8_t> b(54 + rows * 4, 0);
  auto put = [&](size_t at, uint32_t v, int n) {
    // Writes the low byte first, as BMP requires: 54 over four bytes becomes 36 00 00 00 in hex.
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put(2, static_cast<uint32_t>(b.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, 1, 4);
  // A negative height marks a top-down file; 3 rows are stored as 0xFFFFFFFD.
  put(22, topDown ? static_cast<uint32_t>(-static_cast<int32_t>(rows)) : rows, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (uint32_t r = 0; r < rows; ++r) {
    // In a bottom-up file of 3 rows, stored row 0 takes picture row 2.
    const uint32_t colour = topToBottom[topDown ? r : rows - 1 - r];
    put(54 + r * 4, colour, 3);  // blue, green, red
  }
  return b;
}

}  // namespace

TEST(Texture, TopDownAndBottomUpFilesGiveTheSameImage) {
  // The top and bottom colours differ, so a flipped image cannot pass unnoticed.
  const std::vector<uint32_t> picture = {0x0000FF, 0x00FF00, 0xFF0000};  // blue on top
  const std::vector<uint8_t> up = ColumnBmp(picture, false), down = ColumnBmp(picture, true);
  Texture* bottomUp = Texture::LoadFromMemory(up.data(), up.size());
  Texture* topDown = Texture::LoadFromMemory(down.data(), down.size());
  ASSERT_NE(bottomUp, nullptr);
  ASSERT_NE(topDown, nullptr);
  const std::vector<uint32_t> a = bottomUp->GetArgbPixels(), b = topDown->GetArgbPixels();
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a, b);
  // Red is the picture's bottom row and comes first; the file has no alpha, so it reads as 0xFF.
  EXPECT_EQ(a[0], 0xFFFF0000u);  // image rows in the order of a bottom-up file
  bottomUp->Release();
  topDown->Release();
}
