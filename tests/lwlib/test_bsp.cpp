// BSP trees: classification, splitting, the report, fans from larger faces, and builds that
// end and leave no tracked block behind.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "BSP.h"
#include "LwTestSupport.h"
#include "mesh.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

using Point = std::array<float, 3>;

BspPolygon Triangle(const Point& a, const Point& b, const Point& c) {
  BspPolygon polygon;
  Bsp_MakeTriangle(&polygon, a.data(), b.data(), c.data());
  return polygon;
}

// A list holding the triangles with the last one on top.
BspList ListOf(const std::vector<BspPolygon>& triangles) {
  BspList list;
  Bsp_InitList(&list);
  for (const BspPolygon& triangle : triangles) EXPECT_TRUE(Bsp_PushPolygon(&list, &triangle));
  return list;
}

uint32_t CountNodes(const BspNode* node) {
  return node == nullptr ? 0 : 1 + CountNodes(node->front) + CountNodes(node->back);
}

class BspTest : public testing::Test {
 protected:
  void SetUp() override {
    Dbug_SetMode(DBUG_MODE_DEBUGGER);
    live_ = lwtest::LiveBlocks();
  }
  void TearDown() override {
    Bsp_FreeTree(&tree_);
    Model_Free(&model_);
    EXPECT_EQ(lwtest::LiveBlocks(), live_);
    Dbug_SetMode(DBUG_MODE_BOX);
  }
  // Builds and answers the debug output.
  std::string Build(const std::vector<BspPolygon>& triangles, uint32_t type = BSP_TYPE_TREE) {
    BspList list = ListOf(triangles);
    CaptureStderr();
    built_ = Bsp_Build(&list, &tree_, type);
    return GetCapturedStderr();
  }
  // A model of one group with counted faces.
  void MakeModel(const std::vector<Point>& points, const std::vector<std::vector<uint32_t>>& faces) {
    model_.groupCount = 1;
    model_.groups = static_cast<ModelGroup*>(LIBMEM_ALLOC_CLEARED(sizeof(ModelGroup)));
    model_.materials = static_cast<ModelMaterial*>(LIBMEM_ALLOC_CLEARED(sizeof(ModelMaterial)));
    ModelGroup& group = model_.groups[0];
    std::vector<uint32_t> words;
    for (const auto& face : faces) {
      words.push_back(static_cast<uint32_t>(face.size()));
      words.insert(words.end(), face.begin(), face.end());
    }
    group.faceCount = static_cast<uint32_t>(faces.size());
    group.faceDataLength = static_cast<uint32_t>(words.size());
    group.faceData = static_cast<uint32_t*>(LIBMEM_ALLOC(words.size() * 4));
    std::copy(words.begin(), words.end(), group.faceData);
    group.vertexCount = static_cast<uint32_t>(points.size());
    group.vertices = static_cast<ModelVertex*>(LIBMEM_ALLOC_CLEARED(points.size() * sizeof(ModelVertex)));
    for (size_t i = 0; i < points.size(); i++)
      for (int k = 0; k < 3; k++) group.vertices[i].position[k] = points[i][k];
  }

  BspTree tree_ = {};
  Model model_ = {};
  bool built_ = false;
  uint32_t live_ = 0;
};

TEST_F(BspTest, PointSides) {
  // The floor triangle's normal: unit x cross unit z = (0, -1, 0), so the side the normal
  // points to (0) is below.
  const BspPolygon floor = Triangle({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
  EXPECT_FLOAT_EQ(floor.normal[1], -1.0f);
  struct Case {
    Point point;
    int side;
  } cases[] = {
      {{0.5f, -1, 0.5f}, BSP_FRONT},
      {{0.5f, 1, 0.5f}, BSP_BACK},
      {{3, 0, 4}, BSP_ON_PLANE},
      {{0.0005f, 0.0005f, 0}, BSP_ON_PLANE},  // within 0.001 of the first point
      {{100, 0.05f, 0}, BSP_ON_PLANE},        // the angle to the plane, not the distance, counts
  };
  for (const Case& c : cases) EXPECT_EQ(Bsp_ClassifyPoint(&floor, c.point.data()), c.side);
}

TEST_F(BspTest, PointsOnThePlaneTakeTheSideOfTheOthers) {
  struct Case {
    std::array<int, 3> in, out;
  } cases[] = {
      {{0, 1, 3}, {0, 1, 0}},
      {{3, 1, 3}, {1, 1, 1}},
      {{3, 0, 3}, {0, 0, 0}},
      {{3, 3, 3}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::array<int, 3> sides = c.in;
    Bsp_ResolveOnPlane(sides.data());
    EXPECT_EQ(sides, c.out);
  }
}

TEST_F(BspTest, ASingleTriangleMakesOneNodeAndItsReport) {
  const std::string output = Build({Triangle({0, 0, 0}, {1, 0, 0}, {0, 0, 1})});
  EXPECT_TRUE(built_);
  ASSERT_NE(tree_.root, nullptr);
  EXPECT_EQ(tree_.root->front, nullptr);
  EXPECT_EQ(tree_.root->back, nullptr);
  EXPECT_NE(output.find("Message: Model with 1 polys generated 1 nodes with 0 splits in BSP tree"), std::string::npos)
      << output;
}

TEST_F(BspTest, ACoplanarTriangleBelowTheTopGoesToSideZero) {
  const BspPolygon lower = Triangle({5, 0, 5}, {6, 0, 5}, {5, 0, 6});
  const BspPolygon top = Triangle({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
  Build({lower, top});
  ASSERT_NE(tree_.root, nullptr);
  EXPECT_FLOAT_EQ(tree_.root->splitter.p0[0], 0.0f);
  ASSERT_NE(tree_.root->front, nullptr);
  EXPECT_FLOAT_EQ(tree_.root->front->splitter.p0[0], 5.0f);
  EXPECT_EQ(tree_.root->back, nullptr);
}

TEST_F(BspTest, ASpanningTriangleSplitsIntoThreePieces) {
  const BspPolygon floor = Triangle({-10, 0, -10}, {10, 0, -10}, {-10, 0, 10});
  // One corner below the floor, two above: cut at y = 0 on both edges from the lone corner.
  const BspPolygon wall = Triangle({0, -1, 0}, {1, 1, 0}, {-1, 1, 0});
  const std::string output = Build({wall, floor});
  EXPECT_EQ(Bsp_GetStats()->splits, 1u);
  EXPECT_EQ(Bsp_GetStats()->nodes, 4u);
  EXPECT_EQ(CountNodes(tree_.root), 4u);
  // The piece with the lone corner lies on side 0 (below), the other two above.
  EXPECT_EQ(CountNodes(tree_.root->front), 1u);
  EXPECT_EQ(CountNodes(tree_.root->back), 2u);
  EXPECT_NE(output.find("Model with 2 polys generated 4 nodes with 1 splits"), std::string::npos) << output;
}

TEST_F(BspTest, APieceWithAVanishingEdgeIsDropped) {
  const BspPolygon floor = Triangle({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
  // Lone corner below; the cuts (5, 0, 0) and (5.0008, 0, 0) are 0.0008 apart, so the two
  // pieces between them are dropped and only (i2, p1, p2) is kept.
  const BspPolygon wall = Triangle({5, -1, 0}, {5, 1, 0}, {5.0016f, 1, 0});
  ASSERT_TRUE(Bsp_IsValidTriangle(&wall));
  Build({wall, floor});
  EXPECT_EQ(Bsp_GetStats()->splits, 1u);
  EXPECT_EQ(CountNodes(tree_.root), 2u);
  ASSERT_NE(tree_.root->back, nullptr);
  EXPECT_NEAR(tree_.root->back->splitter.p0[0], 5.0008f, 1e-5);
  EXPECT_NEAR(tree_.root->back->splitter.p0[1], 0.0f, 1e-6);
  EXPECT_EQ(tree_.root->front, nullptr);
}

TEST_F(BspTest, TypesOtherThanATreeBuildNothing) {
  EXPECT_EQ(Build({Triangle({0, 0, 0}, {1, 0, 0}, {0, 0, 1})}, BSP_TYPE_OTHER), "");
  EXPECT_FALSE(built_);
  EXPECT_EQ(tree_.root, nullptr);
  const std::string output = Build({Triangle({0, 0, 0}, {1, 0, 0}, {0, 0, 1})}, 0);
  EXPECT_FALSE(built_);
  EXPECT_NE(output.find("BSP Tree Error : Unknown BSP Tree type"), std::string::npos) << output;
}

TEST_F(BspTest, AnEmptyListStillReports) {
  const std::string output = Build({});
  EXPECT_TRUE(built_);
  EXPECT_EQ(tree_.root, nullptr);
  EXPECT_NE(output.find("Model with 0 polys generated 0 nodes with 0 splits"), std::string::npos);
}

TEST_F(BspTest, QuadsBecomeFansAndDegenerateTrianglesAreSkipped) {
  // A quad, a pentagon and a triangle with two equal corners.
  MakeModel({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 5, 0}, {1, 5, 0}, {1, 5, 1}, {0.5f, 5, 2}, {0, 5, 1}},
            {{0, 1, 2, 3}, {4, 5, 6, 7, 8}, {0, 0, 1}});
  BspList list;
  ASSERT_TRUE(Bsp_PolygonsFromModel(&list, &model_));
  EXPECT_EQ(Bsp_ListCount(&list), 2u + 3u);
  // The last face's last fan triangle is on top.
  BspPolygon top;
  ASSERT_TRUE(Bsp_PopPolygon(&list, &top));
  EXPECT_FLOAT_EQ(top.p0[1], 5.0f);
  EXPECT_FLOAT_EQ(top.p1[0], 0.5f);
  EXPECT_FLOAT_EQ(top.p2[2], 1.0f);
  Bsp_FreeList(&list);
}

// A corner within 0.001 of the splitter's first point counts as on the plane and takes the
// side of the lone front corner, though it lies above: the cut from the back corner towards
// it falls beyond the edge (t > 1). The triangle goes whole to the side of its two agreeing
// points, with the "Invalid t value" warning.
TEST_F(BspTest, ACutOutsideTheEdgeKeepsTheTriangleWhole) {
  const BspPolygon floor = Triangle({-10, 0, -10}, {10, 0, -10}, {-10, 0, 10});
  const BspPolygon triangle = Triangle({-10.0004f, 0.0004f, -10}, {3, 1, 0}, {3, -1, 0});
  const std::string output = Build({triangle, floor});
  EXPECT_TRUE(built_);
  EXPECT_EQ(Bsp_GetStats()->splits, 1u);
  EXPECT_NE(output.find("Invalid t value 1.000"), std::string::npos) << output;
  EXPECT_EQ(CountNodes(tree_.root), 2u);
  ASSERT_NE(tree_.root->front, nullptr);
  EXPECT_EQ(std::memcmp(&tree_.root->front->splitter, &triangle, sizeof triangle), 0);
}

// A height field and a soup of boxes: fixtures that split for ever under the plain rules.
TEST_F(BspTest, HeightFieldsAndBoxSoupsEnd) {
  std::vector<Point> points;
  std::vector<std::vector<uint32_t>> faces;
  const int n = 8;
  for (int j = 0; j <= n; j++)
    for (int i = 0; i <= n; i++) points.push_back({float(i), 0.3f * std::sin(1.3f * i) * std::cos(0.7f * j), float(j)});
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) {
      const uint32_t a = j * (n + 1) + i;
      faces.push_back({a, a + n + 1, a + n + 2});
      faces.push_back({a, a + n + 2, a + 1});
    }
  // Boxes overlapping one another and the field, sharing planes.
  for (int b = 0; b < 6; b++) {
    const float x = 1.0f + b, y = -0.5f + 0.25f * b, z = 2.0f + (b % 3);
    const uint32_t first = static_cast<uint32_t>(points.size());
    for (int k = 0; k < 8; k++) points.push_back({x + (k & 1) * 1.5f, y + ((k >> 1) & 1) * 1.0f, z + ((k >> 2) & 1) * 1.5f});
    const uint32_t quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& q : quads) faces.push_back({first + q[0], first + q[1], first + q[2], first + q[3]});
  }
  MakeModel(points, faces);
  CaptureStderr();
  Dbug_SetMode(DBUG_MODE_SILENT);
  ASSERT_TRUE(Bsp_GenerateFromModel(&tree_, &model_, BSP_TYPE_TREE));
  GetCapturedStderr();
  const BspStats* stats = Bsp_GetStats();
  EXPECT_EQ(stats->polygons, 2u * n * n + 6 * 12);
  EXPECT_EQ(CountNodes(tree_.root), stats->nodes);
  EXPECT_GE(stats->nodes, stats->polygons);
}

TEST_F(BspTest, ABuildWithoutAnOutputFreesItsTree) {
  MakeModel({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}});
  const uint32_t before = lwtest::LiveBlocks();
  CaptureStderr();
  EXPECT_TRUE(Bsp_GenerateFromModel(nullptr, &model_, BSP_TYPE_TREE));
  GetCapturedStderr();
  EXPECT_EQ(Bsp_GetStats()->nodes, 3u);
  EXPECT_EQ(lwtest::LiveBlocks(), before);
}

}  // namespace
