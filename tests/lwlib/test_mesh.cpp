// Model building from LightWave records, and ".msh" files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "LwTestSupport.h"
#include "common/FailingWrites.h"
#include "lw.h"
#include "mesh.h"
#include "uv.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// The handler records of an object made in memory (host-order points and words).
struct HandObject {
  // Coordinates lie flat, three floats to a point, so point n starts at xyz[3 * n] and Finish gets
  // the point count by dividing the length by 3.
  std::vector<float> xyz;
  // Each polygon is stored as its corner count, its point indices and then its surface number. The
  // two triangles of TwoTriangles become 3,0,1,2,1,3,0,2,3,1, which is ten words; tests that patch
  // a word by position count on this layout.
  std::vector<uint16_t> words;
  std::vector<LwSurfaceName> nameNodes;
  std::vector<LwSurface> surfaceNodes;
  LwPoints points = {};
  LwPolygons polygons = {};
  LwSurfaceNames names = {};
  LwSurfaces surfaces = {};

  void Point(float x, float y, float z) { xyz.insert(xyz.end(), {x, y, z}); }
  // indexCount grows by the corners plus one, the room a counted face takes in a model's face
  // data, so the surface word is left out of it. Two triangles give an indexCount of 8 while
  // wordCount becomes 10.
  void Polygon(const std::vector<uint16_t>& corners, uint16_t surface) {
    words.push_back(static_cast<uint16_t>(corners.size()));
    words.insert(words.end(), corners.begin(), corners.end());
    words.push_back(surface);
    polygons.polygonCount++;
    polygons.indexCount += static_cast<uint32_t>(corners.size()) + 1;
  }
  // The reference points into the surfaceNodes vector, so it holds until the next call, which may
  // move the nodes. Finish does not grow that vector, so a record can still be edited through the
  // reference after linking.
  LwSurface& Surface(const char* name) {
    surfaceNodes.push_back({});
    surfaceNodes.back().name = name;
    return surfaceNodes.back();
  }
  // Links the records; the surface names are numbered from 1 in the order given.
  void Finish(const std::vector<const char*>& surfaceNames) {
    // The records borrow the vectors' storage. Finish therefore has to follow the last Point,
    // Polygon or Surface call, and has to be called again when one of them comes later, since
    // growth may move the data these pointers name.
    points.points = reinterpret_cast<uint8_t*>(xyz.data());
    points.pointCount = static_cast<uint32_t>(xyz.size() / 3);
    polygons.data = reinterpret_cast<uint8_t*>(words.data());
    polygons.wordCount = static_cast<uint32_t>(words.size());
    // Clearing first lets a test call Finish a second time with another list of names without
    // keeping the nodes of the first call.
    nameNodes.clear();
    for (size_t i = 0; i < surfaceNames.size(); i++) nameNodes.push_back({surfaceNames[i], static_cast<uint32_t>(i + 1), nullptr});
    // The next pointers are set after all the nodes are stored. Taking addresses while push_back
    // still runs would leave links into storage the vector has already given up.
    for (size_t i = 0; i + 1 < nameNodes.size(); i++) nameNodes[i].next = &nameNodes[i + 1];
    names.head = nameNodes.empty() ? nullptr : &nameNodes[0];
    names.count = static_cast<uint32_t>(nameNodes.size());
    for (size_t i = 0; i + 1 < surfaceNodes.size(); i++) surfaceNodes[i].next = &surfaceNodes[i + 1];
    surfaces.head = surfaceNodes.empty() ? nullptr : &surfaceNodes[0];
    surfaces.count = static_cast<uint32_t>(surfaceNodes.size());
  }
};

// UV data with one polygon per entry.
struct HandUv {
  UvData data = {};
  std::vector<UvPolygon*> polygons;
  std::vector<std::string> imageTexts;
  std::vector<char*> images;

  explicit HandUv(const std::vector<std::vector<std::pair<float, float>>>& corners,
                  const std::vector<std::string>& imageNames = {}) {
    for (size_t k = 0; k < corners.size(); k++) {
      // The second argument numbers the polygons from 0 in the order given, the same order in
      // which HandObject takes its polygons, so entry k holds the coordinates of polygon k.
      UvPolygon* polygon = Uv_NewPolygon(static_cast<int32_t>(corners[k].size()), static_cast<int32_t>(k));
      for (size_t j = 0; j < corners[k].size(); j++) {
        polygon->u[j] = corners[k][j].first;
        polygon->v[j] = corners[k][j].second;
      }
      polygons.push_back(polygon);
    }
    imageTexts = imageNames;
    // The char pointers are taken from the strings once they sit in imageTexts. A short string may
    // keep its characters inside the object itself, so changing the size of imageTexts afterwards
    // could leave these pointers dangling.
    for (std::string& name : imageTexts) images.push_back(name.data());
    data.polygonCount = static_cast<uint32_t>(polygons.size());
    data.polygons = polygons.data();
    data.nameCount = static_cast<uint32_t>(images.size());
    data.imageNames = images.data();
  }
  ~HandUv() {
    for (UvPolygon* polygon : polygons) Uv_FreePolygon(polygon);
  }
};

class MeshTest : public testing::Test {
 protected:
  // The count of live blocks is taken before the test body runs and compared after both models are
  // freed. The body's locals, such as a HandUv with its polygons, are gone by then, so a
  // difference points to blocks that the library calls did not give back.
  void SetUp() override { live_ = lwtest::LiveBlocks(); }
  void TearDown() override {
    // Both models are freed after every test, also when one was never filled or was already freed
    // in the body. This needs Model_Free to accept a zeroed model and one it has freed before.
    Model_Free(&model_);
    Model_Free(&other_);
    EXPECT_EQ(lwtest::LiveBlocks(), live_);
  }
  // The result goes into model_, so a test that builds twice frees the first model in between.
  // After a refused build this is not needed, because the model is then left with no groups.
  bool Build(HandObject& object, const UvData* uv, uint32_t flags = 0) {
    return Model_CreateFromLightWave(&model_, &object.points, &object.surfaces, &object.names, &object.polygons, uv,
                                     flags);
  }

  Model model_ = {};
  Model other_ = {};
  uint32_t live_ = 0;
};

// Two triangles sharing the edge 0-2, on surface 1.
HandObject TwoTriangles() {
  HandObject object;
  object.Point(0, 0, 0);
  object.Point(1, 0, 0);
  object.Point(1, 1, 0);
  object.Point(0, 1, 0);
  object.Polygon({0, 1, 2}, 1);
  object.Polygon({0, 2, 3}, 1);
  object.Finish({"Skin"});
  // Returning hands over the vectors' heap buffers, by move or with no move at all, so the
  // pointers Finish stored stay good. A copy of the object would still point into the buffers of
  // the one it was copied from.
  return object;
}

TEST_F(MeshTest, ASharedPointSplitsOnlyWhereItsCoordinatesDiffer) {
  HandObject object = TwoTriangles();
  // Points 0 and 2 are shared. Point 0 has (0, 0) in the first triangle and (0.5, 0.5) in the
  // second, so it becomes two vertices; point 2 has (1, 1) in both and stays one. That makes 5
  // vertices, against 4 when point 0 agrees too.
  HandUv split({{{0, 0}, {1, 0}, {1, 1}}, {{0.5f, 0.5f}, {1, 1}, {0, 1}}});
  ASSERT_TRUE(Build(object, &split.data));
  EXPECT_EQ(model_.groups[0].vertexCount, 5u);
  Model_Free(&model_);
  HandUv same({{{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 1}, {0, 1}}});
  ASSERT_TRUE(Build(object, &same.data));
  EXPECT_EQ(model_.groups[0].vertexCount, 4u);
}

TEST_F(MeshTest, CoordinatesAreShiftedToBeNonNegative) {
  HandObject object = TwoTriangles();
  // The lowest u stands in the second polygon. A shift judged by the first polygon's -0.25 alone
  // would be too small and leave -2.0 below zero, so the test looks for the minimum over the whole
  // group.
  HandUv uv({{{-0.25f, 0.3f}, {0.5f, 0.5f}, {0.2f, 0.9f}}, {{-2.0f, 0.3f}, {0.2f, 0.9f}, {0, 1}}});
  ASSERT_TRUE(Build(object, &uv.data));
  const ModelGroup& group = model_.groups[0];
  // The minima start at 10, above any coordinate this mapping can give, so the first vertex
  // replaces them.
  float minU = 10, minV = 10;
  for (uint32_t i = 0; i < group.vertexCount; i++) {
    minU = std::min(minU, group.vertices[i].tu);
    minV = std::min(minV, group.vertices[i].tv);
  }
  EXPECT_FLOAT_EQ(minU, 0.0f);  // -2.0 needs a shift of 2
  EXPECT_FLOAT_EQ(minV, 0.3f);  // v was never negative
}

TEST_F(MeshTest, MaterialsComeFromSurfacesUnlessDefaultsAreAsked) {
  HandObject object;
  object.Point(0, 0, 0);
  object.Point(1, 0, 0);
  object.Point(0, 1, 0);
  object.Polygon({0, 1, 2}, 1);
  // The second triangle has a surface of its own, which gives the model a second group and so a
  // second material to look at.
  object.Polygon({0, 2, 1}, 2);
  LwSurface& red = object.Surface("Red");
  red.present = LWSURF_COLOUR | LWSURF_SPECULAR | LWSURF_GLOSSINESS | LWSURF_LUMINOSITY;
  // The top byte becomes colour[0] and the next one colour[1]: 0xFF / 255 is 1 and 0x80 / 255 is
  // 128 / 255. The other three values are divided by 256 instead: 128 gives 0.5, 64 gives 0.25 and
  // 32 gives 0.125.
  red.colour = 0xFF800000;
  red.specular = 128;
  red.glossiness = 64;
  red.luminosity = 32;
  object.Finish({"Red", "NoSurf"});
  ASSERT_TRUE(Build(object, nullptr));
  const ModelMaterial& first = model_.materials[0];
  EXPECT_FLOAT_EQ(first.colour[0], 1.0f);
  EXPECT_FLOAT_EQ(first.colour[1], 128 / 255.0f);
  EXPECT_FLOAT_EQ(first.specular[2], 0.5f);
  EXPECT_FLOAT_EQ(first.power, 0.25f);
  // The emissive value is the plain 0.125 although colour[1] is about one half, which shows that
  // luminosity is not multiplied by the surface's colour.
  EXPECT_FLOAT_EQ(first.emissive[1], 0.125f);
  const ModelMaterial& second = model_.materials[1];  // named in SRFS, no SURF chunk
  EXPECT_FLOAT_EQ(second.colour[1], 1.0f);
  EXPECT_FLOAT_EQ(second.specular[0], 1.0f);
  EXPECT_FLOAT_EQ(second.power, 0.0f);
  Model_Free(&model_);
  // With the flag, the surface record of "Red" is passed over, and its group gets the same white
  // colour and full specular that "NoSurf" got for want of a record.
  ASSERT_TRUE(Build(object, nullptr, MODEL_FLAG_DEFAULT_MATERIALS));
  EXPECT_FLOAT_EQ(model_.materials[0].colour[1], 1.0f);
  EXPECT_FLOAT_EQ(model_.materials[0].specular[0], 1.0f);
  EXPECT_FLOAT_EQ(model_.materials[0].emissive[0], 0.0f);
}

TEST_F(MeshTest, ImageNamesOfTheUvDataNameTextures) {
  HandObject object = TwoTriangles();
  object.Polygon({1, 2, 3}, 2);
  object.Polygon({1, 3, 2}, 3);
  // Finish runs again because the two added polygons may have moved the words, and because
  // surfaces 2 and 3 now need names too. Image names go by surface number: the first belongs to
  // surface 1, and its folder is dropped.
  object.Finish({"A", "B", "C"});
  HandUv uv({{{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 1}, {0, 1}}}, {"maps\\skin.bmp", "NULL"});
  ASSERT_TRUE(Build(object, &uv.data));
  ASSERT_EQ(model_.groupCount, 3u);
  EXPECT_STREQ(model_.materials[0].textureName, "skin.bmp");
  EXPECT_EQ(model_.materials[1].textureName, nullptr);  // "NULL"
  EXPECT_EQ(model_.materials[2].textureName, nullptr);  // no name for surface 3
  // Polygons beyond the UV data's polygons take (0, 0).
  EXPECT_EQ(model_.groups[2].vertices[0].tu, 0.0f);
}

TEST_F(MeshTest, AZeroTextureSizeMapsToTheMiddle) {
  HandObject object = TwoTriangles();
  LwSurface& surface = object.Surface("Skin");
  LwTexture& slot = surface.textures[LW_SLOT_COLOUR];
  slot.present = LWTEX_TYPE | LWTEX_IMAGE | LWTEX_FLAGS | LWTEX_SIZE;
  slot.typeName = "Planar Image Map";
  slot.image = "skin.bmp";
  slot.flags = LWTEX_AXIS_Z;
  // An image facing along z is spread over x and y, so the two zero sizes are the ones that would
  // be divided by. The points have x and y of 0 and 1, yet all must land on 0.5 and not on an
  // infinity or a NaN.
  slot.size[0] = 0.0f, slot.size[1] = 0.0f, slot.size[2] = 1.0f;
  object.Finish({"Skin"});
  ASSERT_TRUE(Build(object, nullptr));
  for (uint32_t i = 0; i < model_.groups[0].vertexCount; i++) {
    EXPECT_EQ(model_.groups[0].vertices[i].tu, 0.5f) << i;
    EXPECT_EQ(model_.groups[0].vertices[i].tv, 0.5f) << i;
  }
}

TEST_F(MeshTest, PlanarMappingOfTheYAxisWithoutSize) {
  HandObject object;
  LwSurface& surface = object.Surface("Wood");
  LwTexture& slot = surface.textures[LW_SLOT_COLOUR];
  // LWTEX_SIZE is left out, so the mapping has no extent to divide by and both scales come out as
  // -1. The y axis as direction takes z as its up vector.
  slot.present = LWTEX_TYPE | LWTEX_IMAGE | LWTEX_FLAGS;
  slot.typeName = "Planar Image Map";
  slot.image = "wood.bmp";
  slot.flags = LWTEX_AXIS_Y | LWTEX_AXIS_Z;  // the first axis bit chooses
  object.Finish({"Wood"});
  ModelFlatWrap wrap;
  const char* image = nullptr;
  ASSERT_TRUE(Model_PlanarMapping(&wrap, &image, 1, &object.surfaces, &object.names));
  EXPECT_STREQ(image, "wood.bmp");
  EXPECT_EQ(wrap.direction[1], 1.0f);
  EXPECT_EQ(wrap.up[2], 1.0f);
  EXPECT_EQ(wrap.scaleU, -1.0f);
  EXPECT_EQ(wrap.scaleV, -1.0f);
  EXPECT_EQ(wrap.originU, 0.5f);
  // The record is changed in place after Finish, and the next call sees it because the list links
  // the nodes themselves. Both a mapping type other than planar and a planar one with no axis bit
  // are answered with false.
  slot.typeName = "Cubic Image Map";
  EXPECT_FALSE(Model_PlanarMapping(&wrap, &image, 1, &object.surfaces, &object.names));
  slot.typeName = "Planar Image Map";
  slot.flags = 0;
  EXPECT_FALSE(Model_PlanarMapping(&wrap, &image, 1, &object.surfaces, &object.names));
}

TEST_F(MeshTest, AGroupWithoutItsOwnWrapTakesTheLatestWrapButNoTexture) {
  HandObject object = TwoTriangles();
  // The last word is the surface number of the last polygon. Writing it in place leaves the
  // storage where it is, and the Finish call below links the records anew in any case.
  object.words.back() = 2;  // the second triangle on surface 2
  LwSurface& mapped = object.Surface("Mapped");
  LwTexture& slot = mapped.textures[LW_SLOT_COLOUR];
  slot.present = LWTEX_TYPE | LWTEX_IMAGE | LWTEX_FLAGS | LWTEX_SIZE;
  slot.typeName = "Planar Image Map";
  slot.image = "C:\\art\\map.bmp";
  slot.flags = LWTEX_AXIS_Z;
  slot.size[0] = slot.size[1] = slot.size[2] = 4;
  object.Finish({"Mapped", "Plain"});
  ASSERT_TRUE(Build(object, nullptr));
  EXPECT_STREQ(model_.materials[0].textureName, "map.bmp");
  EXPECT_EQ(model_.materials[1].textureName, nullptr);
  for (uint32_t g = 0; g < 2; g++)
    for (uint32_t i = 0; i < model_.groups[g].vertexCount; i++) {
      const ModelVertex& v = model_.groups[g].vertices[i];
      // Size 4 centres the image on the origin with v running against y: point (1, 1, 0) gets u =
      // 1 / 4 + 0.5 = 0.75 and v = -1 / 4 + 0.5 = 0.25. Group 1 has no mapping and must show the
      // same numbers.
      EXPECT_FLOAT_EQ(v.tu, v.position[0] / 4 + 0.5f);
      EXPECT_FLOAT_EQ(v.tv, -v.position[1] / 4 + 0.5f);
    }
}

TEST_F(MeshTest, BadPointIndicesAndShortPolygons) {
  HandObject object = TwoTriangles();
  // Word 0 is the corner count and word 1 the first corner, so this replaces the second corner of
  // polygon 0. Valid indices for four points end at 3, which makes 4 the smallest one to be
  // refused.
  object.words[2] = 4;  // point 4 of 4
  CaptureStderr();
  EXPECT_FALSE(Build(object, nullptr));
  EXPECT_NE(GetCapturedStderr().find("Polygon 0 uses point 4 of 4"), std::string::npos);
  EXPECT_EQ(model_.groupCount, 0u);

  HandObject lines = TwoTriangles();
  lines.Polygon({0, 1}, 1);  // a line makes no face
  lines.Polygon({3}, 1);
  lines.Finish({"Skin"});
  ASSERT_TRUE(Build(lines, nullptr));
  // The polygons with two corners and with one are skipped without failing the build, so the count
  // stays at the two triangles.
  EXPECT_EQ(model_.groups[0].faceCount, 2u);
}

// Faces may name surfaces the object never names, up to the largest 16-bit number: they
// join no group, and the named surfaces keep their faces in file order.
TEST_F(MeshTest, FacesOnUnnamedSurfacesJoinNoGroup) {
  HandObject object = TwoTriangles();
  object.Polygon({0, 1, 3}, 65535);
  object.Polygon({1, 2, 3}, 2);
  object.Polygon({0, 1, 2}, 3);
  // This face of surface 2 comes after one of surface 3, so Cloth's faces do not lie side by side
  // in the file. They must still be gathered into one group, the earlier face first.
  object.Polygon({3, 2, 1}, 2);
  object.Finish({"Skin", "Cloth"});
  ASSERT_TRUE(Build(object, nullptr));
  ASSERT_EQ(model_.groupCount, 2u);
  EXPECT_EQ(model_.groups[0].faceCount, 2u);
  ASSERT_EQ(model_.groups[1].faceCount, 2u);
  // Cloth's faces as counted faces over their own vertices: 1-2-3, then 3-2-1.
  const ModelGroup& cloth = model_.groups[1];
  // Two counted triangles take 2 * (1 + 3) = 8 words, with the counts at 0 and 4. The second face
  // runs backwards over the same points, so its last corner, word 7, is the first face's word 1.
  ASSERT_EQ(cloth.faceDataLength, 8u);
  EXPECT_EQ(cloth.faceData[0], 3u);
  EXPECT_EQ(cloth.faceData[4], 3u);
  EXPECT_EQ(cloth.faceData[1], cloth.faceData[7]);
  EXPECT_EQ(cloth.faceData[3], cloth.faceData[5]);
  EXPECT_EQ(cloth.vertexCount, 3u);
}

// ---------------------------------------------------------------------------------------
// ".msh" files

void ExpectSameModel(const Model& a, const Model& b) {
  // The sizes are asserted before the memory compares that use them, since those would otherwise
  // read past the shorter array. A failed ASSERT leaves this helper but not the test that called
  // it.
  ASSERT_EQ(a.groupCount, b.groupCount);
  for (uint32_t g = 0; g < a.groupCount; g++) {
    const ModelGroup& x = a.groups[g];
    const ModelGroup& y = b.groups[g];
    EXPECT_EQ(x.verticesPerFace, y.verticesPerFace);
    EXPECT_EQ(x.faceCount, y.faceCount);
    ASSERT_EQ(x.vertexCount, y.vertexCount);
    ASSERT_EQ(x.faceDataLength, y.faceDataLength);
    EXPECT_EQ(0, std::memcmp(x.faceData, y.faceData, x.faceDataLength * 4));
    // Vertices are compared byte for byte, not within a tolerance, so a file has to give back the
    // exact floats and colours.
    EXPECT_EQ(0, std::memcmp(x.vertices, y.vertices, x.vertexCount * sizeof(ModelVertex)));
    const ModelMaterial& m = a.materials[g];
    const ModelMaterial& n = b.materials[g];
    EXPECT_EQ(0, std::memcmp(m.specular, n.specular, sizeof m.specular));
    EXPECT_EQ(0, std::memcmp(m.emissive, n.emissive, sizeof m.emissive));
    EXPECT_EQ(m.power, n.power);
    EXPECT_EQ(0, std::memcmp(m.colour, n.colour, sizeof m.colour));
    // A null name and an empty one count as equal here, because a group saved without a texture
    // comes back with the empty name.
    EXPECT_STREQ(m.textureName == nullptr ? "" : m.textureName, n.textureName == nullptr ? "" : n.textureName);
  }
}

// A model of one group: a counted triangle over three vertices, no texture.
struct OneTriangle {
  // The model points at the struct's own members and arrays, not at blocks from the library. It
  // must not be passed to Model_Free, and a copy of the struct would still point into the first
  // one.
  Model model = {};
  ModelGroup group = {};
  ModelMaterial material = {};
  uint32_t faces[4] = {3, 0, 1, 2};
  ModelVertex vertices[3];

  OneTriangle() {
    group.faceData = faces;
    group.vertexCount = 3;
    group.faceCount = 1;
    group.faceDataLength = 4;
    group.vertices = vertices;
    for (int i = 0; i < 3; i++) vertices[i] = {{float(i), 2, 3}, {0, 0, -1}, 0.25f * i, 0.5f, 0xFF112233u};
    material.specular[0] = 0.5f;
    material.emissive[2] = 0.25f;
    material.power = 8;
    material.colour[1] = 1;
    model.groups = &group;
    model.materials = &material;
    model.groupCount = 1;
  }
};

TEST_F(MeshTest, MshOfOneTriangleIsExactAndReadsBack) {
  OneTriangle triangle;
  Model& model = triangle.model;
  const std::string path = lwtest::ScratchPath("triangle.msh");
  ASSERT_TRUE(Model_WriteMsh(&model, path.c_str()));
  const std::vector<uint8_t> bytes = lwtest::ReadBytes(path);
  // The size is 8 for the file head, 52 up to and including the name length, 0 for the name, 24
  // for the group record, 4 * 4 for the face words and 3 * 36 for the vertices: 208 in all.
  ASSERT_EQ(bytes.size(), 208u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "MESH");
  EXPECT_EQ(bytes[4], 1);
  EXPECT_EQ(bytes[8 + 48], 0);  // L = 0
  ASSERT_TRUE(Model_ReadMsh(&model_, path.c_str()));
  ExpectSameModel(model, model_);
  EXPECT_STREQ(model_.materials[0].textureName, "");  // every read group names a texture
}

TEST_F(MeshTest, MshRoundTripOfALoadedModelIsByteExact) {
  std::string name = lwtest::Sample("sphere");
  ASSERT_TRUE(Lw_LoadModel(name.data(), &model_, 0));
  const std::string first = lwtest::ScratchPath("sphere1.msh");
  const std::string second = lwtest::ScratchPath("sphere2.msh");
  ASSERT_TRUE(Model_WriteMsh(&model_, first.c_str()));
  ASSERT_TRUE(Model_ReadMsh(&other_, first.c_str()));
  ExpectSameModel(model_, other_);
  ASSERT_TRUE(Model_WriteMsh(&other_, second.c_str()));
  // Writing the model that was read must give the same bytes again, which would also show a
  // difference that ExpectSameModel does not look at.
  EXPECT_EQ(lwtest::ReadBytes(first), lwtest::ReadBytes(second));
  const std::vector<uint8_t> bytes = lwtest::ReadBytes(first);
  EXPECT_EQ(bytes[8 + 48], 8);  // "ball.bmp" written without terminator
  EXPECT_EQ(std::string(bytes.begin() + 8 + 52, bytes.begin() + 8 + 60), "ball.bmp");
}

TEST_F(MeshTest, EveryTruncatedMshIsRefusedAndLeavesTheModelEmpty) {
  std::string name = lwtest::Sample("uvchunks");
  ASSERT_TRUE(Lw_LoadModel(name.data(), &other_, 0));
  const std::string path = lwtest::ScratchPath("whole.msh");
  ASSERT_TRUE(Model_WriteMsh(&other_, path.c_str()));
  const std::vector<uint8_t> bytes = lwtest::ReadBytes(path);
  // Every shorter length is tried, from an empty file to one lacking its last byte, so a cut can
  // fall inside any field. The same model_ serves all rounds because a refused read leaves it
  // empty.
  for (size_t length = 0; length < bytes.size(); length++) {
    const std::string cut = lwtest::WriteBytes("cut.msh", std::vector<uint8_t>(bytes.begin(), bytes.begin() + length));
    CaptureStderr();
    EXPECT_FALSE(Model_ReadMsh(&model_, cut.c_str())) << length;
    // The capture has to be ended in each round, since GoogleTest allows one capture of stderr at
    // a time. The text itself is not looked at.
    GetCapturedStderr();
    EXPECT_EQ(model_.groupCount, 0u);
    EXPECT_EQ(model_.groups, nullptr);
  }
}

TEST_F(MeshTest, InconsistentMshFilesAreRefused) {
  OneTriangle triangle;
  Model& model = triangle.model;
  const std::string path = lwtest::ScratchPath("good.msh");
  ASSERT_TRUE(Model_WriteMsh(&model, path.c_str()));
  const std::vector<uint8_t> good = lwtest::ReadBytes(path);
  auto patched = [&](size_t offset, uint32_t value) {
    std::vector<uint8_t> bytes = good;
    // The value is stored lowest byte first, as the file keeps its words. Each case starts from
    // the good bytes and changes one word, so a refusal can be put down to that word.
    for (int i = 0; i < 4; i++) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
  };
  const size_t record = 8 + 52;  // the group record after an empty name
  // In the group record, +4 is the corners per face, +8 the vertex count, +12 the face count and
  // +16 the number of face words. Face words start at +24 and, four words later, vertices of 36
  // bytes at +40. The count 0x40000000 is chosen with care: times 4 it is 2^32, which wraps to 0
  // in 32 bits and would then seem to fit.
  const std::vector<std::vector<uint8_t>> bad = {
      patched(0, 0x4D534548),            // "HESM"
      patched(4, 2),                     // a second group the file does not hold
      patched(4, 0xFFFFFFFF),            // a group count no file holds
      patched(8 + 48, 1024),             // a name longer than 1,023 characters
      patched(record + 8, 0x10000000),   // vertices past the end
      patched(record + 16, 0x40000000),  // face words past the end
      patched(record + 24 + 8, 3),       // a face naming vertex 3 of 3
      patched(record + 24, 2),           // a face of two vertices
      patched(record + 12, 2),           // two faces in four words
      patched(record + 4, 3),            // three indices per face over words 3, 0, 1, 2
      patched(record + 40, 0x7FC00000),            // vertex 0's x not a number
      patched(record + 40 + 36 + 16, 0x7F800000),  // vertex 1's normal y infinite
      patched(record + 40 + 72 + 28, 0xFF800000),  // vertex 2's v minus infinity
  };
  for (size_t i = 0; i < bad.size(); i++) {
    CaptureStderr();
    EXPECT_FALSE(Model_ReadMsh(&model_, lwtest::WriteBytes("bad.msh", bad[i]).c_str())) << "case " << i;
    GetCapturedStderr();
    EXPECT_EQ(model_.groupCount, 0u);
  }
}

TEST_F(MeshTest, FixedSizeFacesAndTextureNamesAreWrittenAsStored) {
  OneTriangle triangle;
  Model& model = triangle.model;
  // With verticesPerFace set to 3 the face data has no count words, so three faces take 9 words
  // where counted ones would take 12. On disk that is the 36 in the size below, and the 8 before
  // it is the name without a terminator.
  uint32_t fixed[9] = {0, 1, 2, 2, 1, 0, 1, 2, 0};
  triangle.group.faceData = fixed;
  triangle.group.verticesPerFace = 3;
  triangle.group.faceCount = 3;
  triangle.group.faceDataLength = 9;
  char texture[] = "grid.bmp";
  triangle.material.textureName = texture;
  const std::string path = lwtest::ScratchPath("fixed.msh");
  ASSERT_TRUE(Model_WriteMsh(&model, path.c_str()));
  EXPECT_EQ(lwtest::ReadBytes(path).size(), 8u + 52 + 8 + 24 + 36 + 108);
  ASSERT_TRUE(Model_ReadMsh(&model_, path.c_str()));
  ExpectSameModel(model, model_);
  EXPECT_STREQ(model_.materials[0].textureName, "grid.bmp");
}

TEST_F(MeshTest, AFailedWriteAnswersFalse) {
  OneTriangle triangle;
  Model& model = triangle.model;
  CaptureStderr();
  // Linux's /dev/full answers writes with "no space left", so the failure comes from writing; the
  // next path fails because its folder does not exist.
  EXPECT_FALSE(Model_WriteMsh(&model, "/dev/full"));
  EXPECT_FALSE(Model_WriteMsh(&model, lwtest::ScratchPath("no/such/folder.msh").c_str()));
  GetCapturedStderr();
  EXPECT_FALSE(Model_ReadMsh(&model_, lwtest::ScratchPath("none.msh").c_str()));
}

// A write that fails (a full disk) answers false with a warning naming the file, and the old
// file stays; so it does when the writer is killed in the middle. (The killed child is a fork
// of the test.)
TEST_F(MeshTest, AWriteThatFailsOrIsKilledKeepsTheOldFile) {
  // In the "fast" style the child is forked at the EXPECT_EXIT and goes on from there. The
  // "threadsafe" style would run the test again from its start in the child, which would write the
  // old file anew.
  GTEST_FLAG_SET(death_test_style, "fast");
  OneTriangle triangle;
  const std::string path = lwtest::ScratchPath("kept.msh");
  writetest::WriteFile(path, writetest::OldContent());
  CaptureStderr();
  // The limit of 100 bytes falls inside the 208 bytes of the file, so the writer has already put
  // out a part when it is stopped.
  EXPECT_FALSE(writetest::WithWritesFailingPast(100, [&] { return Model_WriteMsh(&triangle.model, path.c_str()); }));
  EXPECT_NE(GetCapturedStderr().find("Could not write " + path), std::string::npos);
  EXPECT_EQ(writetest::ReadFile(path), writetest::OldContent());
  // The inner parentheses make the comma expression one macro argument. The exit(0) is reached if
  // nothing kills the child, and then the check fails because it asks for death by SIGXFSZ, the
  // signal for passing the file size limit.
  EXPECT_EXIT((writetest::KillWritesPast(100), Model_WriteMsh(&triangle.model, path.c_str()), std::exit(0)),
              testing::KilledBySignal(SIGXFSZ), "");
  EXPECT_EQ(writetest::ReadFile(path), writetest::OldContent());
  // The kill limit was set in the child, so this process can write in full again and replace the
  // old file.
  EXPECT_TRUE(Model_WriteMsh(&triangle.model, path.c_str()));
  EXPECT_EQ(writetest::ReadFile(path).size(), 208u);  // the one-triangle file
}

}  // namespace
