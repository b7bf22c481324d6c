// LightWave objects read into models: the stock samples, names, chunk rules and bad files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "LwTestSupport.h"
#include "lw.h"
#include "mesh.h"

using lwtest::Chunk;
using lwtest::Form;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// All loads of a test go into the one model_, so a test that loads again after a success must call
// Model_Free first. A refused load leaves model_ empty and needs no free before the next. TearDown
// frees whatever is left, which may be nothing, and then expects the block count of SetUp.
class LwTest : public testing::Test {
 protected:
  void SetUp() override { live_ = lwtest::LiveBlocks(); }
  void TearDown() override {
    Model_Free(&model_);
    EXPECT_EQ(lwtest::LiveBlocks(), live_);
  }
  bool Load(const std::string& path, uint32_t flags = 0) {
    // Lw_LoadModel cuts the ending off the name in the caller's buffer, so it gets a writable copy
    // and the path stays as it was.
    std::string name = path;
    return Lw_LoadModel(name.data(), &model_, flags);
  }
  // Writes the bytes as <name>.lwo in the scratch folder and loads it.
  bool LoadBytes(const std::string& name, const std::vector<uint8_t>& bytes, uint32_t flags = 0) {
    lwtest::WriteBytes(name + ".lwo", bytes);
    // The name goes in without its ending, so the loader has to add .lwo itself.
    return Load(lwtest::ScratchPath(name), flags);
  }
  void ExpectEmpty() {
    EXPECT_EQ(model_.groupCount, 0u);
    EXPECT_EQ(model_.groups, nullptr);
  }

  Model model_ = {};
  uint32_t live_ = 0;
};

// Points, surface names and polygons of a hand-made object: triangles over points 0, 1, 2.
std::vector<uint8_t> Points(int count) {
  std::vector<uint8_t> b;
  for (int i = 0; i < count; i++) {
    // x is bit 0 of the index, y is bit 1 and z is the index itself. Points 0, 1 and 2 are
    // (0,0,0), (1,0,1) and (0,1,2), which do not lie on one line, so a triangle over them has a
    // normal. Each point takes 12 bytes.
    lwtest::PutFloat(b, static_cast<float>(i & 1));
    lwtest::PutFloat(b, static_cast<float>((i >> 1) & 1));
    lwtest::PutFloat(b, static_cast<float>(i));
  }
  return b;
}

std::vector<uint8_t> Words(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> b;
  for (uint32_t w : words) lwtest::PutU16(b, w);
  return b;
}

std::vector<uint8_t> Names(const std::vector<std::string>& names) {
  std::vector<uint8_t> b;
  for (const std::string& name : names) lwtest::PutString(b, name);
  return b;
}

// Builds the data of a SURF chunk: the surface's name, then its sub-chunks as given, with no check
// on them.
std::vector<uint8_t> Surface(const std::string& name, std::vector<uint8_t> subchunks) {
  std::vector<uint8_t> b;
  lwtest::PutString(b, name);
  b.insert(b.end(), subchunks.begin(), subchunks.end());
  return b;
}

// The length goes into the sub-chunk header as given, while four data bytes follow whatever it
// says. A length of 10 therefore points past the chunk and 2 is too short for a colour. Sub-chunk
// lengths take 16 bits, chunk sizes 32.
std::vector<uint8_t> Colour(uint8_t r, uint8_t g, uint8_t b, uint32_t length = 4) {
  std::vector<uint8_t> sub;
  lwtest::PutId(sub, "COLR");
  lwtest::PutU16(sub, length);
  sub.insert(sub.end(), {r, g, b, 0});
  return sub;
}

// A polygon is its point count, the point indices from 0, then a surface number from 1, so
// Triangle(1) uses the first surface.
Chunk Triangle(uint32_t surface) { return {"POLS", Words({3, 0, 1, 2, surface})}; }

std::vector<uint8_t> Cube() { return lwtest::ReadBytes(lwtest::Sample("cube.lwo")); }

// Works on its own copy of the form and returns it with one chunk more.
std::vector<uint8_t> AppendChunk(std::vector<uint8_t> form, const Chunk& chunk) {
  lwtest::PutId(form, chunk.id.c_str());
  lwtest::PutU32(form, static_cast<uint32_t>(chunk.data.size()));
  form.insert(form.end(), chunk.data.begin(), chunk.data.end());
  // The FORM size leaves out the eight bytes of id and size. Without this update the new chunk
  // would lie after the form and be ignored, and the tests that expect a refusal would see a good
  // object.
  const uint32_t size = static_cast<uint32_t>(form.size() - 8);
  form[4] = size >> 24;
  form[5] = size >> 16;
  form[6] = size >> 8;
  form[7] = size;
  return form;
}

float Length(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

TEST_F(LwTest, CubeSharesItsCornersOrGivesEachPolygonItsOwn) {
  ASSERT_TRUE(Load(lwtest::Sample("cube")));
  ASSERT_EQ(model_.groupCount, 1u);
  const ModelGroup& shared = model_.groups[0];
  EXPECT_EQ(shared.vertexCount, 8u);
  EXPECT_EQ(shared.faceCount, 6u);
  EXPECT_EQ(shared.verticesPerFace, 0u);
  // With verticesPerFace 0 each face starts with its own count. Six quads take 6 x (1 + 4) = 30
  // words, so face f starts at word f * 5.
  ASSERT_EQ(shared.faceDataLength, 30u);
  for (uint32_t f = 0; f < 6; f++) EXPECT_EQ(shared.faceData[f * 5], 4u);
  // Three faces at right angles meet in each corner. Their averaged normal has components of equal
  // size, 1 / sqrt(3) or about 0.577, each with the sign of the corner's position.
  const float third = 1.0f / std::sqrt(3.0f);
  for (uint32_t i = 0; i < shared.vertexCount; i++) {
    const ModelVertex& v = shared.vertices[i];
    for (int k = 0; k < 3; k++) EXPECT_NEAR(v.normal[k], std::copysign(third, v.position[k]), 1e-5f);
    EXPECT_EQ(v.tu, 0.0f);
    EXPECT_EQ(v.tv, 0.0f);
  }
  const ModelMaterial& material = model_.materials[0];
  EXPECT_FLOAT_EQ(material.colour[0], 200 / 255.0f);
  EXPECT_EQ(material.textureName, nullptr);
  Model_Free(&model_);

  ASSERT_TRUE(Load(lwtest::Sample("cube"), MODEL_FLAG_CORNER_VERTICES));
  const ModelGroup& own = model_.groups[0];
  // Six faces with four corners each. The vertices are no longer shared, but the normals are still
  // the smoothed ones of the shared cube and not the flat face normals.
  EXPECT_EQ(own.vertexCount, 24u);
  for (uint32_t i = 0; i < own.vertexCount; i++) {
    EXPECT_NEAR(Length(own.vertices[i].normal), 1.0f, 1e-5f);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(own.vertices[i].normal[k], std::copysign(third, own.vertices[i].position[k]), 1e-5f);
  }
}

TEST_F(LwTest, CrateTakesItsPlanarImageMap) {
  ASSERT_TRUE(Load(lwtest::Sample("crate.lwo")));
  ASSERT_EQ(model_.groupCount, 1u);
  ASSERT_NE(model_.materials[0].textureName, nullptr);
  EXPECT_STREQ(model_.materials[0].textureName, "crate.bmp");
  // The Y axis map of a 2-unit crate with the initial flips: u follows x, v follows -z.
  const ModelGroup& group = model_.groups[0];
  for (uint32_t i = 0; i < group.vertexCount; i++) {
    const ModelVertex& v = group.vertices[i];
    // The crate runs from -1 to 1, so x = -1 gives u = 0 and x = 1 gives u = 1. For v the sign
    // turns: z = 1 gives 0.
    EXPECT_NEAR(v.tu, v.position[0] / 2 + 0.5f, 1e-6f);
    EXPECT_NEAR(v.tv, -v.position[2] / 2 + 0.5f, 1e-6f);
  }
  // These values are scaled by 256, so 64 becomes 0.25, whereas colours are divided by 255.
  EXPECT_NEAR(model_.materials[0].specular[0], 64 / 256.0f, 1e-6f);
  EXPECT_NEAR(model_.materials[0].power, 40 / 256.0f, 1e-6f);
}

// Every corner's vertex carries that corner's coordinates, and no two vertices are alike.
void ExpectCornersMatch(const ModelGroup& group, const std::vector<std::vector<std::pair<float, float>>>& corners) {
  std::set<std::tuple<float, float, float, float, float>> distinct;
  // Faces may differ in length, so one running index walks the face data: a count, then that many
  // vertex numbers. It must not be reset between faces.
  uint32_t word = 0;
  ASSERT_EQ(group.faceCount, corners.size());
  for (uint32_t f = 0; f < group.faceCount; f++) {
    const uint32_t count = group.faceData[word++];
    ASSERT_EQ(count, corners[f].size());
    for (uint32_t j = 0; j < count; j++) {
      const ModelVertex& v = group.vertices[group.faceData[word++]];
      EXPECT_EQ(v.tu, corners[f][j].first);
      EXPECT_EQ(v.tv, corners[f][j].second);
      distinct.insert({v.position[0], v.position[1], v.position[2], v.tu, v.tv});
    }
  }
  // The set holds just the vertices some corner uses. The sizes agree only if no vertex is left
  // unused and no two share both position and coordinates.
  EXPECT_EQ(distinct.size(), group.vertexCount);
}

TEST_F(LwTest, CoordinateChunksGiveCornersAndImages) {
  ASSERT_TRUE(Load(lwtest::Sample("uvchunks")));
  ASSERT_EQ(model_.groupCount, 2u);
  EXPECT_STREQ(model_.materials[0].textureName, "box.bmp");
  EXPECT_STREQ(model_.materials[1].textureName, "lid.bmp");
  const std::vector<std::pair<float, float>> quad = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Group 0 has five quads and group 1 has one, each covering the whole image from (0, 0) to (1,
  // 1).
  ExpectCornersMatch(model_.groups[0], std::vector<std::vector<std::pair<float, float>>>(5, quad));
  ExpectCornersMatch(model_.groups[1], {quad});
}

TEST_F(LwTest, SphereTakesItsSideFile) {
  ASSERT_TRUE(Load(lwtest::Sample("sphere")));
  ASSERT_EQ(model_.groupCount, 2u);
  EXPECT_STREQ(model_.materials[0].textureName, "ball.bmp");
  EXPECT_EQ(model_.materials[1].textureName, nullptr);  // "NULL"
  EXPECT_EQ(model_.groups[0].faceCount + model_.groups[1].faceCount, 96u);
  for (uint32_t g = 0; g < 2; g++)
    for (uint32_t i = 0; i < model_.groups[g].vertexCount; i++) {
      EXPECT_GE(model_.groups[g].vertices[i].tu, 0.0f);
      EXPECT_LE(model_.groups[g].vertices[i].tu, 1.0f);
    }
  // The seam: points where u is both 0 and 1 need two vertices, so the upper half has more
  // vertices than its 1 + 4 x 12 points.
  EXPECT_GT(model_.groups[0].vertexCount, 49u);
}

TEST_F(LwTest, ObjectNamesLoseTheirEndingInAnyCase) {
  const std::string box = lwtest::WriteBytes("Box.lwo", Cube());
  for (const char* ending : {".lwo", ".LWO", ".LwO", ""}) {
    std::string name = lwtest::ScratchPath("Box") + ending;
    ASSERT_TRUE(Lw_LoadModel(name.data(), &model_, 0)) << ending;
    // The caller's buffer is changed: whichever ending it came with, it now stops after "Box".
    EXPECT_STREQ(name.c_str(), lwtest::ScratchPath("Box").c_str());
    Model_Free(&model_);
  }
  char meshName[LW_MESH_NAME_SIZE];
  // Backslashes separate folders here too, and an ending other than .lwo is cut as well.
  Lw_GetMeshName("C:\\models\\Box.old", meshName);
  EXPECT_STREQ(meshName, "Box");
  // A name of five characters or fewer keeps its ending and gets a second one.
  const std::filesystem::path here = std::filesystem::current_path();
  // The scratch path would make the name longer than five characters, so the test moves into the
  // folder and passes the bare name. The checks up to the move back are EXPECTs, which do not
  // return early, so the old folder is restored even when one fails.
  std::filesystem::current_path(lwtest::Scratch());
  lwtest::WriteBytes("a.lwo.lwo", Cube());
  // An array and not a pointer to a literal, because the loader may write to the name.
  char shortName[] = "a.lwo";
  EXPECT_TRUE(Lw_LoadModel(shortName, &model_, 0));
  EXPECT_STREQ(shortName, "a.lwo");
  std::filesystem::current_path(here);
}

TEST_F(LwTest, CurvesAndASecondPointChunkAreRefusedAndTheNextObjectLoads) {
  CaptureStderr();
  EXPECT_FALSE(LoadBytes("curves", AppendChunk(Cube(), {"CRVS", Words({3, 0, 1, 2, 1})})));
  ExpectEmpty();
  // The cube already has its points, so this is a second PNTS chunk.
  EXPECT_FALSE(LoadBytes("points2", AppendChunk(Cube(), {"PNTS", Points(1)})));
  EXPECT_NE(GetCapturedStderr().find("refused"), std::string::npos);
  // Nothing of the two refused objects may linger in the loader's own state, or this good one
  // would fail as well.
  EXPECT_TRUE(Load(lwtest::Sample("cube")));
}

TEST_F(LwTest, AnObjectWithoutChunksHasNoGroups) {
  // An empty object is a success with no groups, not a refusal.
  ASSERT_TRUE(LoadBytes("nothing", Form({})));
  EXPECT_EQ(model_.groupCount, 0u);
}

TEST_F(LwTest, TheLaterSurfaceNameChunkIsNumberedFirst) {
  // Chunks are dispatched from last to first, so the "Blue" names are read before the "Red" ones
  // and take number 1. The triangle's surface 1 is then "Blue", although "Red" comes first in the
  // file.
  const std::vector<uint8_t> bytes = Form({{"PNTS", Points(3)},
                                           {"SRFS", Names({"Red"})},
                                           {"SRFS", Names({"Blue"})},
                                           Triangle(1),
                                           {"SURF", Surface("Red", Colour(255, 0, 0))},
                                           {"SURF", Surface("Blue", Colour(0, 0, 255))}});
  ASSERT_TRUE(LoadBytes("twonames", bytes));
  ASSERT_EQ(model_.groupCount, 2u);
  EXPECT_EQ(model_.materials[0].colour[2], 1.0f);  // surface 1 is "Blue"
  EXPECT_EQ(model_.materials[0].colour[0], 0.0f);
  EXPECT_EQ(model_.groups[0].faceCount, 1u);
  // "Red" still gets a group and a material, though no polygon uses it.
  EXPECT_EQ(model_.materials[1].colour[0], 1.0f);
}

TEST_F(LwTest, OneCoordinateChunkAloneGivesWayToTheSideFile) {
  // A UVIM chunk without its UVCV partner names an image but gives no coordinates. The loader then
  // turns to halfuv.uv next to the object and takes both from there, so the material ends up with
  // side.bmp and not chunk.bmp.
  std::vector<uint8_t> uvim;
  uvim.insert(uvim.end(), {'c', 'h', 'u', 'n', 'k', '.', 'b', 'm', 'p', 0});
  const std::vector<uint8_t> bytes =
      Form({{"PNTS", Points(3)}, {"SRFS", Names({"Skin"})}, Triangle(1), {"UVIM", uvim}});
  lwtest::WriteText("halfuv.uv", "1\n1\nSkin\nside.bmp\n1\n0 3\n0 0 0\n1 0 0\n1 1 0\n");
  ASSERT_TRUE(LoadBytes("halfuv", bytes));
  EXPECT_STREQ(model_.materials[0].textureName, "side.bmp");
  EXPECT_EQ(model_.groups[0].vertices[1].tu, 1.0f);
}

TEST(LwSurface, TextureSubchunksFillTheSlotChosenLast) {
  LwSurface first = {};
  // The chosen slot is kept outside the surface and lasts from one call to the next. It is reset
  // here and at the end so that the result does not depend on which tests ran before, and none is
  // passed on.
  Lw_ResetTextureSlot();
  const uint8_t image[] = "wood.bmp";
  EXPECT_TRUE(Lw_ReadSurfaceSubchunk("TIMG", sizeof image, image, &first));
  EXPECT_EQ(first.textures[LW_SLOT_COLOUR].present, 0u);  // no slot chosen yet: ignored
  const uint8_t type[] = "Planar Image Map";
  EXPECT_TRUE(Lw_ReadSurfaceSubchunk("DTEX", sizeof type, type, &first));
  EXPECT_TRUE(Lw_ReadSurfaceSubchunk("TIMG", sizeof image, image, &first));
  // DTEX chose the diffuse slot and set the type bit, and TIMG then added the image bit to the
  // same slot. The earlier TIMG left no mark.
  EXPECT_EQ(first.textures[LW_SLOT_DIFFUSE].present, static_cast<uint32_t>(LWTEX_TYPE | LWTEX_IMAGE));
  // A later surface's texture sub-chunks before any xTEX go to the slot chosen last.
  LwSurface second = {};
  const uint8_t flags[] = {0, 4};
  EXPECT_TRUE(Lw_ReadSurfaceSubchunk("TFLG", 2, flags, &second));
  // The two bytes 0 and 4 are read high byte first, giving 4. They land in the diffuse slot of a
  // surface that never had a DTEX of its own.
  EXPECT_EQ(second.textures[LW_SLOT_DIFFUSE].flags, 4);
  // Values too short for their sub-chunk are refused.
  EXPECT_FALSE(Lw_ReadSurfaceSubchunk("TFLG", 1, flags, &second));
  // The array has just two bytes, so the length must be refused before any colour byte is read.
  EXPECT_FALSE(Lw_ReadSurfaceSubchunk("COLR", 3, flags, &second));
  // The single byte passed is 4, so no zero lies within the length.
  EXPECT_FALSE(Lw_ReadSurfaceSubchunk("TIMG", 1, flags + 1, &second));  // no terminator
  EXPECT_TRUE(Lw_ReadSurfaceSubchunk("XYZW", 0, flags, &second));      // unknown: ignored
  Lw_ResetTextureSlot();
}

TEST_F(LwTest, BadObjectsAreRefusedWithoutReadingPastTheirChunks) {
  // Good chunks shared by the cases below, so that each object has a single thing wrong with it.
  const Chunk points = {"PNTS", Points(3)};
  const Chunk names = {"SRFS", Names({"S"})};
  std::vector<uint8_t> uvcv;
  lwtest::PutU16(uvcv, 0);
  lwtest::PutU16(uvcv, 3);  // three points promised, none there
  const std::vector<std::vector<uint8_t>> bad = {
      Form({points, names, {"POLS", Words({5, 0, 1, 2, 1})}}),             // polygon past the chunk
      Form({points, names, {"POLS", {0, 3, 0}}}),                          // odd size
      Form({points, names, {"POLS", Words({3, 0, 1, 3, 1})}}),             // point 3 of 3
      Form({points, names, Triangle(1), {"SURF", Surface("S", Colour(1, 2, 3, 10))}}),  // sub-chunk past
      Form({points, names, Triangle(1), {"SURF", Surface("S", Colour(1, 2, 3, 2))}}),   // COLR too short
      Form({points, names, Triangle(1), {"SURF", {'S'}}}),                 // name without terminator
      Form({points, {"SRFS", {'S', 0, 'T'}}, Triangle(1)}),                // second name without terminator
      Form({{"PNTS", Points(3)}, {"PNTS", Points(3)}}),                    // two point chunks
      Form({{"PNTS", std::vector<uint8_t>(8)}}),                           // not whole points
      Form({points, names, Triangle(1), {"UVIM", {'a', 0}}, {"UVCV", uvcv}}),  // coordinates past the chunk
      Form({points, names, Triangle(1), {"UVIM", {'a'}}, {"UVCV", {}}}),   // image name without terminator
  };
  for (size_t i = 0; i < bad.size(); i++) {
    // Only one capture of stderr can be open at a time, so each pass must end its own with
    // GetCapturedStderr before the next begins.
    CaptureStderr();
    EXPECT_FALSE(LoadBytes("bad" + std::to_string(i), bad[i])) << "case " << i;
    EXPECT_NE(GetCapturedStderr(), "") << "case " << i;
    ExpectEmpty();
  }
  // A point at infinity or not a number is refused and named.
  for (const float value : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()}) {
    std::vector<uint8_t> far = Points(3);
    std::vector<uint8_t> word;
    lwtest::PutFloat(word, value);
    // Points take 12 bytes, so point 1 starts at 12 and its y at 12 + 4 = 16.
    std::copy(word.begin(), word.end(), far.begin() + 16);  // point 1's y
    CaptureStderr();
    EXPECT_FALSE(LoadBytes("far", Form({{"PNTS", far}, names, Triangle(1)}))) << value;
    EXPECT_NE(GetCapturedStderr().find("refused for points that are not finite numbers (PNTS)"), std::string::npos)
        << value;
    ExpectEmpty();
  }
  // Truncations of a good object are refused too.
  const std::vector<uint8_t> cube = Cube();
  // The cuts leave nothing, a header one byte short, the header alone, part of the chunks, and all
  // but the last byte. Where the FORM size is still there, it promises more than the file holds.
  for (size_t length : {size_t{0}, size_t{11}, size_t{12}, size_t{40}, cube.size() - 1}) {
    CaptureStderr();
    EXPECT_FALSE(LoadBytes("cut", std::vector<uint8_t>(cube.begin(), cube.begin() + length))) << length;
    // Called to end the capture; the text itself is not checked.
    GetCapturedStderr();
  }
}

}  // namespace
