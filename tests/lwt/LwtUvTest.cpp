// The ".uv" texture-coordinate reader: both forms, point splitting, the image names and
// the files it refuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "LwtTestSupport.h"

using namespace lwttest;
using testing::HasSubstr;

namespace {

// Two quads sharing the edge of points 1 and 2, on two surfaces.
const std::vector<std::array<float, 3>> kStripPoints = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};
const std::vector<Polygon> kStripFaces = {{{0, 1, 2, 3}, 1}, {{1, 4, 5, 2}, 2}};

std::vector<uint8_t> StripObject() {
  std::vector<uint8_t> sub;
  PutSubchunk(sub, "CTEX", Text("Planar Image Map"));
  PutSubchunk(sub, "TIMG", Text("Images\\old.bmp"));
  return Form({Points(kStripPoints), SurfaceNames({"Left", "Right"}), Surface("Left", sub), Surface("Right"),
               Polygons(kStripFaces)});
}

// The coordinates the mesh build would make: room for 40 pairs per point, each set to a
// mark that shows where nothing was written.
struct Coordinates {
  std::vector<float> pairs;
  explicit Coordinates(const LwtObject* object) : pairs(2 * MESH_MAXPOLYSPERVETEX * object->pointCount, 99.0f) {}
  float U(uint32_t point) const { return pairs[2 * point]; }
  float V(uint32_t point) const { return pairs[2 * point + 1]; }
};

// The strip's corners in the positional form: the shared points get other coordinates in
// the second quad at point 1 only.
const char kStripPositional[] =
    "Orvix UV 1\n"
    "2\n"
    "Left\n"
    "Right\n"
    "grass.bmp 0 0\n"
    "\n"
    "other.bmp\n"
    "2\n"
    "0 4\n"
    "0 0\n1 0\n1 1\n0 1\n"
    "1 4\n"
    "0.5 0 extra words\n0.75 0.25\n0.75 0.5\n1 1\n";

TEST(LwtUv, SharedPointWithOtherCoordinatesSplitsOnce) {
  LwtFolder folder;
  folder.WriteObject("strip", StripObject());
  folder.WriteUv("strip", kStripPositional);
  Loaded strip("strip");
  ASSERT_TRUE(strip.loaded);
  ASSERT_NE(strip.object->uvFile, nullptr);
  Coordinates uv(strip.object);
  ASSERT_TRUE(Mesh_ReadOrvix(strip.object, uv.pairs.data()));
  const LwtObject& o = *strip.object;
  ASSERT_EQ(o.pointCount, 7u);
  // The first quad keeps its four points; the second refers to the copy of point 1.
  EXPECT_EQ(std::vector<uint16_t>(o.polygons[0].indices, o.polygons[0].indices + 4), (std::vector<uint16_t>{0, 1, 2, 3}));
  EXPECT_EQ(std::vector<uint16_t>(o.polygons[1].indices, o.polygons[1].indices + 4), (std::vector<uint16_t>{6, 4, 5, 2}));
  EXPECT_EQ(o.points[6].x, 1.0f);
  EXPECT_EQ(o.points[6].y, 0.0f);
  // (u, -v) per point.
  const float expected[7][2] = {{0, 0}, {1, 0}, {1, -1}, {0, -1}, {0.75f, -0.25f}, {0.75f, -0.5f}, {0.5f, 0}};
  for (uint32_t p = 0; p < 7; p++) {
    EXPECT_EQ(uv.U(p), expected[p][0]) << p;
    EXPECT_EQ(uv.V(p), expected[p][1]) << p;
  }
  // The first word of an image line names the image, replacing TIMG.
  EXPECT_STREQ(o.surfaces[0].textureName, "grass.bmp");
  EXPECT_STREQ(o.surfaces[1].textureName, "other.bmp");
}

// Files saved with carriage returns alone at their line ends, or with both, read as those
// with line feeds: every corner gets its coordinates.
TEST(LwtUv, EveryKindOfLineEndReadsTheSameCorners) {
  const std::string feeds = kStripPositional;
  for (const char* end : {"\r", "\r\n"}) {
    std::string text;
    for (char c : feeds) text += c == '\n' ? std::string(end) : std::string(1, c);
    LwtFolder folder;
    folder.WriteObject("strip", StripObject());
    folder.WriteUv("strip", text);
    Loaded strip("strip");
    Coordinates uv(strip.object);
    ASSERT_TRUE(Mesh_ReadOrvix(strip.object, uv.pairs.data())) << end[1];
    ASSERT_EQ(strip.object->pointCount, 7u) << end[1];
    const float expected[7][2] = {{0, 0}, {1, 0}, {1, -1}, {0, -1}, {0.75f, -0.25f}, {0.75f, -0.5f}, {0.5f, 0}};
    for (uint32_t p = 0; p < 7; p++) {
      EXPECT_EQ(uv.U(p), expected[p][0]) << p;
      EXPECT_EQ(uv.V(p), expected[p][1]) << p;
    }
    EXPECT_STREQ(strip.object->surfaces[1].textureName, "other.bmp");
  }
  // The keyword form too: its second line must still be "VERSION 4" exactly.
  LwtFolder folder;
  folder.WriteObject("strip", StripObject());
  folder.WriteUv("strip", "Orvix\rVERSION 4\rPOLY 1\rVERT 3\rVERT_CUV 0.25 0.5\r");
  Loaded strip("strip");
  Coordinates uv(strip.object);
  ASSERT_TRUE(Mesh_ReadOrvix(strip.object, uv.pairs.data()));
  EXPECT_EQ(uv.U(2), 0.25f);
  EXPECT_EQ(uv.V(2), -0.5f);
}

// A fan of 12 triangles round point 0, which each triangle gives other coordinates: the
// first keeps the point, the next eleven split it, and the table grows twice on the way.
TEST(LwtUv, ElevenSplitsGrowThePointTableTwice) {
  std::vector<std::array<float, 3>> points = {{0, 0, 5}};
  std::vector<Polygon> fan;
  std::string text = "Orvix\nVERSION 4\nPOLY_COUNT 12\n";
  for (int i = 0; i < 12; i++) {
    const float angle = static_cast<float>(i) * 0.5f;
    points.push_back({std::cos(angle), std::sin(angle), 0});
    fan.push_back({{0, static_cast<uint16_t>(1 + i), static_cast<uint16_t>(1 + (i + 1) % 12)}, 1});
    text += "POLY " + std::to_string(i) + "\nPOLY_VERT_COUNT 3\nVERT 0\nVERT_CUV " + std::to_string(i) + " 0.5\n";
  }
  LwtFolder folder;
  folder.WriteObject("fan", Form({Points(points), SurfaceNames({"S"}), Surface("S"), Polygons(fan)}));
  folder.WriteUv("fan", text);
  Loaded object("fan");
  ASSERT_TRUE(object.loaded);
  Coordinates uv(object.object);
  ASSERT_TRUE(Mesh_ReadOrvix(object.object, uv.pairs.data()));
  const LwtObject& o = *object.object;
  ASSERT_EQ(o.pointCount, 24u);
  EXPECT_EQ(o.polygons[0].indices[0], 0);
  EXPECT_EQ(uv.U(0), 0.0f);
  for (uint32_t i = 1; i < 12; i++) {
    const uint16_t copy = o.polygons[i].indices[0];
    EXPECT_EQ(copy, 12 + i);
    EXPECT_EQ(o.points[copy].z, 5.0f);
    EXPECT_EQ(uv.U(copy), static_cast<float>(i));
    EXPECT_EQ(uv.V(copy), -0.5f);
  }
}

// The second line must be exactly "VERSION 4" for the keyword form.
TEST(LwtUv, KeywordFormNeedsTheExactVersionLine) {
  const std::string body = "SURFACE_COUNT 2\nPOLY_COUNT 2\nPOLY 1\nPOLY_VERT_COUNT 4\nVERT 3\nVERT_CUV 0.25 0.5\n";
  {
    LwtFolder folder;
    folder.WriteObject("strip", StripObject());
    folder.WriteUv("strip", "Orvix\r\nVERSION 4\r\n" + body);
    Loaded strip("strip");
    Coordinates uv(strip.object);
    EXPECT_TRUE(Mesh_ReadOrvix(strip.object, uv.pairs.data()));
    EXPECT_EQ(uv.U(2), 0.25f);
    EXPECT_EQ(uv.V(2), -0.5f);
  }
  {
    LwtFolder folder;
    IgnoreFatalErrors boxes;
    folder.WriteObject("strip", StripObject());
    folder.WriteUv("strip", "Orvix\nVERSION 4 \n" + body);
    Loaded strip("strip");
    Coordinates uv(strip.object);
    // Read positionally, "VERSION" is the surface count 0.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Mesh_ReadOrvix(strip.object, uv.pairs.data()));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(boxes.Boxes(), 1);
    EXPECT_THAT(boxes.LastText(), HasSubstr("Orvix file corrupt."));
    EXPECT_EQ(uv.U(2), 99.0f);
  }
}

TEST(LwtUv, KeywordsSetImagesChannelsAndCorners) {
  LwtFolder folder;
  folder.WriteObject("strip", StripObject());
  folder.WriteUv("strip",
                 "Orvix\nVERSION 4\n"
                 "SURFACE_COUNT 2\n"
                 "SURFACE 1\nSURFACE_IMAGE_FILE\nC:\\Images\\right side.bmp\n"
                 " SURFACE 0\n"  // a keyword written with a leading space is ignored
                 "POLY 0\nVERT 2\nVERT_CUV 0.125 0.25\n"
                 "CHANNEL 1\n"
                 "SURFACE 0\nSURFACE_IMAGE_FILE\nchannel1.bmp\n"
                 "VERT 3\nVERT_CUV 7 7\n"
                 "CHANNEL 0\n"
                 "UNKNOWN 1 2\n"
                 "VERT 3\nVERT_CUV 0.5 1e-1\n");
  Loaded strip("strip");
  Coordinates uv(strip.object);
  ASSERT_TRUE(Mesh_ReadOrvix(strip.object, uv.pairs.data()));
  EXPECT_STREQ(strip.object->surfaces[0].textureName, "Images\\old.bmp");
  EXPECT_STREQ(strip.object->surfaces[1].textureName, "C:\\Images\\right side.bmp");
  EXPECT_EQ(uv.U(2), 0.125f);
  EXPECT_EQ(uv.V(2), -0.25f);
  EXPECT_EQ(uv.U(3), 0.5f);
  EXPECT_EQ(uv.V(3), -0.1f);
  EXPECT_EQ(strip.object->pointCount, 6u);
}

// Polygon and corner numbers outside the object write nothing.
TEST(LwtUv, NumbersOutsideTheObjectWriteNothing) {
  LwtFolder folder;
  folder.WriteObject("strip", StripObject());
  folder.WriteUv("strip",
                 "Orvix\nVERSION 4\n"
                 "POLY 2\nPOLY_VERT_COUNT 9\nVERT 0\nVERT_CUV 1 1\n"
                 "POLY -1\nVERT_CUV 1 1\n"
                 "POLY 1\nVERT 4\nVERT_CUV 1 1\n"
                 "VERT -1\nVERT_CUV 1 1\n"
                 "SURFACE 5\nSURFACE_IMAGE_FILE\nnowhere.bmp\n"
                 "POLY 4294967296\nVERT 0\nVERT_CUV 1 1\n");
  Loaded strip("strip");
  Coordinates uv(strip.object);
  ASSERT_TRUE(Mesh_ReadOrvix(strip.object, uv.pairs.data()));
  for (uint32_t p = 0; p < 6; p++) EXPECT_EQ(uv.U(p), 99.0f) << p;
  EXPECT_EQ(strip.object->pointCount, 6u);

  LwtFolder positional;
  positional.WriteObject("strip", StripObject());
  positional.WriteUv("strip", "1\n2\nL\nR\na\nb\n2\n7 2\n1 1\n1 1\n1 4\n0.5 0.5\n");
  Loaded second("strip");
  Coordinates uv2(second.object);
  ASSERT_TRUE(Mesh_ReadOrvix(second.object, uv2.pairs.data()));
  EXPECT_EQ(uv2.U(0), 99.0f);
  EXPECT_EQ(uv2.U(1), 0.5f);  // the polygon after the unknown one is read
}

// A one-polygon object takes its polygon's coordinates; a file ending early leaves the
// remaining corners alone.
TEST(LwtUv, PositionalOnePolygonAndEarlyEnd) {
  LwtFolder folder;
  folder.WriteObject("tri", Form({Points(kStripPoints), SurfaceNames({"S"}), Surface("S"), Polygons({{{0, 1, 2}, 1}})}));
  folder.WriteUv("tri", "1\n1\nS\ntri.bmp\n1\n0 3\n0.1 0.2\n0.3 0.4\n");
  Loaded tri("tri");
  Coordinates uv(tri.object);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Mesh_ReadOrvix(tri.object, uv.pairs.data()));
  // The file is named with the line it ends at: the eighth, before the third corner.
  EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("tri.uv ends early at line 8"));
  EXPECT_EQ(uv.U(0), 0.1f);
  EXPECT_EQ(uv.V(1), -0.4f);
  EXPECT_EQ(uv.U(2), 99.0f);
  EXPECT_STREQ(tri.object->surfaces[0].textureName, "tri.bmp");
}

TEST(LwtUv, CountMismatchesAreFatal) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"x\nVERSION 4\nVERSION 5\n", "Incorrect Orvix file version"},
      {"x\nVERSION 4\nSURFACE_COUNT 3\n", "Invalid/Incorrect Orvix file (Surface count mismatch)"},
      {"x\nVERSION 4\nPOLY_COUNT 1\n", "Invalid/Incorrect Orvix file (Poly count mismatch)"},
      {"x\nVERSION 4\nPOLY 1\nPOLY_VERT_COUNT 3\n", "Invalid/Incorrect Orvix file (Poly vertex count mismatch) (strip.uv, line 4)"},
      {"1\n3\n", "Orvix file corrupt. (strip.uv, line 2)"},
      {"1\n2\nL\nR\na\nb\n3\n", "Orvix file corrupt."},
      {"1\n2\nL\nR\na\nb\n2\n0 3\n", "Orvix file corrupt."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LwtFolder folder;
    IgnoreFatalErrors boxes;
    folder.WriteObject("strip", StripObject());
    folder.WriteUv("strip", c.text);
    Loaded strip("strip");
    Coordinates uv(strip.object);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Mesh_ReadOrvix(strip.object, uv.pairs.data()));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(boxes.Boxes(), 1);
    EXPECT_THAT(boxes.LastText(), HasSubstr(c.message));
  }
}

// One corner given ever other coordinates splits its point again and again (a split point
// counts as having coordinates); the split before the 40-fold bound is refused.
TEST(LwtUv, SplitsStopAtTheBound) {
  LwtFolder folder;
  IgnoreFatalErrors boxes;
  folder.WriteObject("tri", Form({Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), SurfaceNames({"S"}), Surface("S"),
                                  Polygons({{{0, 1, 2}, 1}})}));
  std::string text = "x\nVERSION 4\nPOLY 0\nVERT 1\n";
  for (int i = 0; i < 200; i++) text += "VERT_CUV " + std::to_string(i) + " 0\n";
  folder.WriteUv("tri", text);
  Loaded tri("tri");
  Coordinates uv(tri.object);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Mesh_ReadOrvix(tri.object, uv.pairs.data()));
  testing::internal::GetCapturedStderr();
  EXPECT_THAT(boxes.LastText(), HasSubstr("MESH_MAXPOLYSPERVETEX too small"));
  // 3 points may become 120: 117 splits, the 118th different pair is refused.
  EXPECT_EQ(tri.object->pointCount, 120u);
  EXPECT_EQ(tri.object->polygons[0].indices[1], 119);
  EXPECT_EQ(uv.U(119), 117.0f);
  EXPECT_EQ(tri.object->points[119].x, 1.0f);
}

}  // namespace
