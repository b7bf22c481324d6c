// Maths helpers: the listed results, geometry, matrices, grid points and the generator.
#include <gtest/gtest.h>

#include <cmath>

#include "Maths.h"

namespace {

// Checks the maths helpers against small cases worked out by hand, and against properties such as
// unit length where the value is random. ExpectVec3 and ExpectMatrix do the comparing within a
// tolerance. Many helpers return their output pointer, so tests dereference the call directly or
// compare it with &out. The random generator is shared global state, so each test that draws from
// it seeds it first and then depends on the order of the draws.
const float EPS = 1e-5f;

void ExpectVec3(const Vec3& v, float x, float y, float z, float eps = EPS) {
  EXPECT_NEAR(v.x, x, eps);
  EXPECT_NEAR(v.y, y, eps);
  EXPECT_NEAR(v.z, z, eps);
}

// The default tolerance is looser than EPS because entries of chained products gather rounding
// from several multiplications. The streamed indices name the entry that differs.
void ExpectMatrix(const Matrix4& a, const Matrix4& b, float eps = 1e-4f) {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) EXPECT_NEAR(a.m[i][j], b.m[i][j], eps) << i << "," << j;
}

TEST(MathScalars, LerpAndInverseLerp) {
  EXPECT_FLOAT_EQ(Math_InverseLerp(2, 4, 3), 0.5f);
  EXPECT_FLOAT_EQ(Math_Lerp(2, 4, 0.5f), 3.0f);
  // Factors outside 0 to 1 extrapolate and are not clamped: 2 + (4 - 2) * -1 = 0. The inverse does
  // the same below: (25 - 10) / (20 - 10) = 1.5.
  EXPECT_FLOAT_EQ(Math_Lerp(2, 4, -1.0f), 0.0f);
  EXPECT_FLOAT_EQ(Math_InverseLerp(10, 20, 25), 1.5f);
}

TEST(MathRandom, ClassicGeneratorFromSeedOne) {
  Math_SeedRandom(1);
  EXPECT_EQ(Math_Random(), 41);
  EXPECT_EQ(Math_Random(), 18467);
  EXPECT_EQ(Math_Random(), 6334);
  // Seeding again must restart the sequence from its first number, so no state may survive outside
  // the seed.
  Math_SeedRandom(1);
  EXPECT_EQ(Math_Random(), 41);
}

TEST(MathRandom, StaysInRange) {
  Math_SeedRandom(12345);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 100000; i++) {
    const int r = Math_Random();
    // ASSERT rather than EXPECT, so a broken generator stops at the first bad draw instead of
    // reporting up to 100000 failures.
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
    const float f = Math_RandomRange(-2.0f, 6.0f);
    ASSERT_GE(f, -2.0f);
    ASSERT_LE(f, 6.0f);
    // The range spans 8, so the outer 0.1 at each end is about 1 draw in 80. With 100000 draws a
    // generator that covers its range lands in both.
    sawLow |= f < -1.9f;
    sawHigh |= f > 5.9f;
  }
  EXPECT_TRUE(sawLow && sawHigh);
}

TEST(MathRandom, RangeEndsAreReached) {
  // Draw 41 from seed 1: low + (high - low) * 41 / 32767.
  Math_SeedRandom(1);
  // 32767 * 41 / 32767 = 41. Dividing by 32768 would give about 40.99875, which this tolerance
  // rejects, so the divisor has to be the largest draw for the high end to be reachable.
  EXPECT_NEAR(Math_RandomRange(0.0f, 32767.0f), 41.0f, 1e-3f);
}

TEST(MathVectors, Vec2Operations) {
  const Vec2 a = {3, 4}, b = {1, 2};
  Vec2 out;
  EXPECT_FLOAT_EQ(Vec2_Length(&a), 5.0f);
  EXPECT_FLOAT_EQ(Vec2_Distance(&a, &b), std::sqrt(8.0f));
  EXPECT_FLOAT_EQ(Vec2_Dot(&a, &b), 11.0f);
  // 3 * 2 - 4 * 1 = 2. The sign depends on the argument order: swapping a and b would give -2.
  EXPECT_FLOAT_EQ(Vec2_Cross(&a, &b), 2.0f);
  EXPECT_EQ(Vec2_Subtract(&out, &a, &b), &out);
  EXPECT_FLOAT_EQ(out.x, 2.0f);
  EXPECT_FLOAT_EQ(out.y, 2.0f);
  // The length of a is 5, so it is scaled by 10 / 5 = 2 to (6, 8).
  Vec2_SetLength(&out, &a, 10.0f);
  EXPECT_FLOAT_EQ(out.x, 6.0f);
  EXPECT_FLOAT_EQ(out.y, 8.0f);
  Vec2 n = a;
  Vec2_Normalise(&n);
  EXPECT_FLOAT_EQ(n.x, 0.6f);
  Vec3 v3;
  Vec3_FromVec2(&v3, &a);
  ExpectVec3(v3, 3, 4, 0);
}

TEST(MathVectors, RandomDirectionIsAUnitInTheFirstQuadrant) {
  Math_SeedRandom(7);
  for (int i = 0; i < 1000; i++) {
    Vec2 d;
    Vec2_RandomDirection(&d);
    ASSERT_GE(d.x, 0.0f);
    ASSERT_GE(d.y, 0.0f);
    ASSERT_NEAR(Vec2_Length(&d), 1.0f, 1e-5f);
  }
}

TEST(MathVectors, Vec3Operations) {
  const Vec3 x = {1, 0, 0}, y = {0, 1, 0};
  Vec3 out;
  // X cross Y is +Z. Swapping the operands would flip the sign.
  ExpectVec3(*Vec3_Cross(&out, &x, &y), 0, 0, 1);
  const Vec3 a = {1, 2, 3}, b = {4, 6, 3};
  EXPECT_FLOAT_EQ(Vec3_Distance(&a, &b), 5.0f);
  EXPECT_FLOAT_EQ(Vec3_Dot(&a, &b), 25.0f);
  ExpectVec3(*Vec3_Lerp(&out, &a, &b, 0.5f), 2.5f, 4, 3);
  ExpectVec3(*Vec3_Scale(&out, &a, 2), 2, 4, 6);
  ExpectVec3(*Vec3_Add(&out, &a, &b), 5, 8, 6);
}

TEST(MathVectors, ReflectRotateAndRandom) {
  const Vec3 ray = {1, 1, 0}, normal = {0, 1, 0};
  Vec3 out;
  // The result is 2 * (normal . ray) * normal - ray = (0, 2, 0) - (1, 1, 0). The ray is therefore
  // taken as pointing away from the surface; the formula for an incoming ray would give the
  // opposite vector, (1, -1, 0).
  ExpectVec3(*Math_VectorReflect(&out, &ray, &normal), -1, 1, 0);
  const Vec3 x = {2, 0, 0}, z = {0, 0, 1};
  // The input has length 2 but the answer has length 1, so the rotation also normalises. The turn
  // about Z takes +X to +Y, the opposite sense to Math_MatrixRotationZ with row vectors, tested
  // further down.
  ExpectVec3(*Math_VectorRotate(&out, &x, &z, static_cast<float>(M_PI / 2)), 0, 1, 0);
  Math_SeedRandom(3);
  for (int i = 0; i < 100; i++) EXPECT_NEAR(Vec3_Length(Math_VectorRandom(&out)), 1.0f, 1e-5f);
}

TEST(MathGeometry, TriangleNormalAndArea) {
  const Vec3 p0 = {0, 0, 0}, p1 = {0, 3, 0}, p2 = {4, 0, 0};
  Vec3 n;
  Math_TriangleNormal(&n, &p0, &p1, &p2);
  // (p1 - p0) x (p2 - p0) = (0, 3, 0) x (4, 0, 0) = (0, 0, -12), normalised to -Z. The winding
  // order decides the sign.
  ExpectVec3(n, 0, 0, -1);
  EXPECT_NEAR(Math_TriangleArea(&p0, &p1, &p2, 0), 6.0f, 1e-4f);
  // The last argument turns on the facing test. This winding, with its normal along -Z, passes it
  // and keeps the full area of 3 * 4 / 2 = 6.
  EXPECT_NEAR(Math_TriangleArea(&p0, &p1, &p2, 1), 6.0f, 1e-4f);
  // The other winding faces away: no area with the facing test.
  EXPECT_EQ(Math_TriangleArea(&p0, &p2, &p1, 1), 0.0f);
  EXPECT_NEAR(Math_TriangleArea(&p0, &p2, &p1, 0), 6.0f, 1e-4f);
  // A degenerate triangle answers 0, not a non-number.
  const Vec3 q = {1, 1, 1};
  EXPECT_EQ(Math_TriangleArea(&q, &q, &q, 0), 0.0f);
}

TEST(MathGeometry, RayAndPlane) {
  const Vec3 origin = {0, 0, 10}, down = {0, 0, -2}, point = {0, 0, 0}, up = {0, 0, 1};
  float t = 0;
  ASSERT_EQ(Math_RayPlaneDistance(&t, &origin, &down, &point, &up), 1);
  // The distance counts lengths of the ray vector, not world units: the plane is 10 away and the
  // vector is 2 long, so t = 5.
  EXPECT_FLOAT_EQ(t, 5.0f);
  Vec3 hit;
  const Vec3 slanted = {3, 0, -3};
  ASSERT_EQ(Math_RayPlaneIntersection(&hit, &origin, &slanted, &point, &up), 1);
  // The ray needs t = 10 / 3 to drop 10, which moves x by 3 * 10 / 3 = 10. The third is not exact
  // in a float, hence the wider tolerance.
  ExpectVec3(hit, 10, 0, 0, 1e-4f);
  const Vec3 parallel = {1, 0, 0};
  EXPECT_EQ(Math_RayPlaneIntersection(&hit, &origin, &parallel, &point, &up), 0);
  EXPECT_EQ(Math_RayPlaneDistance(&t, &origin, &parallel, &point, &up), 0);
  ExpectVec3(*Math_RayPoint(&hit, &origin, &down, 2.5f), 0, 0, 5);
}

TEST(MathGeometry, RaySphereTest) {
  const Vec3 point = {0, 0, 0}, centre = {10, 1, 0}, along = {1, 0, 0};
  // The line passes 1 from the centre: inside a sphere of size 4 (radius 2), outside size 1.
  EXPECT_EQ(Math_RaySphereTest(&point, 4.0f, &centre, &along), 1);
  EXPECT_EQ(Math_RaySphereTest(&point, 1.0f, &centre, &along), 0);
}

TEST(MathGeometry, LinesAndSegments) {
  Vec2 out;
  const Vec2 p0 = {0, 0}, d0 = {1, 0}, p1 = {5, -5}, d1 = {0, 1};
  // Each line is a point and a direction, so d1 is not an end point. The segment function below
  // takes two end points instead.
  ASSERT_NE(Math_LineIntersection2D(&out, &p0, &d0, &p1, &d1), nullptr);
  EXPECT_FLOAT_EQ(out.x, 5.0f);
  EXPECT_FLOAT_EQ(out.y, 0.0f);
  EXPECT_EQ(Math_LineIntersection2D(&out, &p0, &d0, &p1, &d0), nullptr);

  const Vec2 a0 = {0, 0}, a1 = {10, 0}, b0 = {5, -5}, b1 = {5, 5};
  ASSERT_EQ(Math_SegmentIntersection2D(&out, &a0, &a1, &b0, &b1), &out);
  EXPECT_NEAR(out.x, 5.0f, 1e-5f);
  EXPECT_NEAR(out.y, 0.0f, 1e-5f);
  const Vec2 shortB1 = {5, -1};  // ends before the crossing
  EXPECT_EQ(Math_SegmentIntersection2D(&out, &a0, &a1, &b0, &shortB1), nullptr);
  const Vec2 behind0 = {-5, -5}, behind1 = {-5, 5};  // crosses the line behind a0
  EXPECT_EQ(Math_SegmentIntersection2D(&out, &a0, &a1, &behind0, &behind1), nullptr);
  const Vec2 far0 = {15, -5}, far1 = {15, 5};  // crosses beyond a1
  EXPECT_EQ(Math_SegmentIntersection2D(&out, &a0, &a1, &far0, &far1), nullptr);
}

TEST(MathGeometry, PointInPolygon) {
  // The first corner is repeated at the end so that corners and corners + 1 can serve as the start
  // and end points of the same edges. Edge 3 then runs from (0, 10) back to (0, 0), and the count
  // passed is 4 edges, not 5 points.
  const Vec2 corners[5] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  const Vec2 centre = {5, 5}, outside = {15, 5}, left = {-1, 5}, above = {5, 11};
  EXPECT_EQ(Math_PointInPoly2D(&centre, corners, corners + 1, 4), 1);
  EXPECT_EQ(Math_PointInPoly2D(&outside, corners, corners + 1, 4), 0);
  EXPECT_EQ(Math_PointInPoly2D(&left, corners, corners + 1, 4), 0);
  EXPECT_EQ(Math_PointInPoly2D(&above, corners, corners + 1, 4), 0);
}

TEST(MathMatrices, MultiplyAnswersBTimesA) {
  Matrix4 a, b, out, expected;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      a.m[i][j] = static_cast<float>(i * 4 + j);
      // Uneven values make the product depend on the order: entry [0][0] is 104 for b * a but 19
      // for a * b, so swapped operands cannot pass.
      b.m[i][j] = static_cast<float>((i + 1) * (j + 2) % 7);
    }
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      expected.m[i][j] = 0;
      for (int k = 0; k < 4; k++) expected.m[i][j] += b.m[i][k] * a.m[k][j];
    }
  Math_MatrixMultiply(&out, &a, &b);
  ExpectMatrix(out, expected);
}

TEST(MathMatrices, RowVectorTransformsAndRotations) {
  Matrix4 t, r, both;
  const Vec3 move = {1, 2, 3};
  Math_MatrixTranslation(&t, &move);
  Vec3 p;
  ExpectVec3(*Math_TransformPoint(&p, &t, 1, 1, 1), 2, 3, 4);
  Math_MatrixRotationZ(&r, static_cast<float>(M_PI / 2));
  // Row vector: (1, 0, 0) goes to the first row of the rotation.
  ExpectVec3(*Math_TransformPoint(&p, &r, 1, 0, 0), 0, -1, 0);
  Math_MatrixRotationX(&r, static_cast<float>(M_PI / 2));
  ExpectVec3(*Math_TransformPoint(&p, &r, 0, 1, 0), 0, 0, -1);
  Math_MatrixRotationY(&r, static_cast<float>(M_PI / 2));
  ExpectVec3(*Math_TransformPoint(&p, &r, 1, 0, 0), 0, 0, 1);
  // Math_MatrixMultiply(out, translation, rotation) = rotation then translation.
  Math_MatrixMultiply(&both, &t, &r);
  // The rotation takes (1, 0, 0) to (0, 0, 1), then the move gives (1, 2, 4). Translating first
  // would end at (-3, 2, 2).
  ExpectVec3(*Math_TransformPoint(&p, &both, 1, 0, 0), 1, 2, 4);
  Matrix4 id, z, copy;
  Math_MatrixIdentity(&id);
  Math_MatrixZero(&z);
  Math_MatrixCopy(&copy, &id);
  ExpectMatrix(copy, id);
  EXPECT_EQ(z.m[3][3], 0.0f);
}

TEST(MathMatrices, InverseAffine) {
  Matrix4 rx, rz, s, t, tmp, tmp2, m, inverse, product, id;
  Math_MatrixRotationX(&rx, 0.3f);
  Math_MatrixRotationZ(&rz, -1.1f);
  Math_MatrixIdentity(&s);
  // The uneven scale means the transpose of the upper 3x3 part is not its inverse, so a shortcut
  // meant for pure rotations would fail here.
  s.m[0][0] = 2;
  s.m[1][1] = 0.5f;
  s.m[2][2] = 3;
  const Vec3 move = {4, -5, 6};
  Math_MatrixTranslation(&t, &move);
  // As the second operand acts first on row vectors, the three products build scale, rotation
  // about X, rotation about Z, then translation.
  Math_MatrixMultiply(&tmp, &rx, &s);
  Math_MatrixMultiply(&tmp2, &rz, &tmp);
  Math_MatrixMultiply(&m, &t, &tmp2);
  // The source comes first and the result second here, unlike the other matrix helpers, which take
  // the output first.
  ASSERT_EQ(Math_MatrixInverseAffine(&m, &inverse), 1);
  Math_MatrixMultiply(&product, &m, &inverse);
  // This call also fills id, which the matrices below are copied from, so it has to run before
  // them.
  ExpectMatrix(product, *Math_MatrixIdentity(&id));

  Matrix4 perspective = id;
  // With row vectors an affine matrix has 0, 0, 0, 1 in its last column. Any real departure from
  // that is refused with 0.
  perspective.m[0][3] = 0.5f;
  EXPECT_EQ(Math_MatrixInverseAffine(&perspective, &inverse), 0);
  Matrix4 w = id;
  w.m[3][3] = 1.0005f;  // within the tolerance
  EXPECT_EQ(Math_MatrixInverseAffine(&w, &inverse), 1);
  Matrix4 flat = id;
  flat.m[2][2] = 0.0f;  // no inverse
  EXPECT_EQ(Math_MatrixInverseAffine(&flat, &inverse), 0);
}

TEST(MathPoints, EqualityNeighboursAndText) {
  const Point2I a = {3, 4}, b = {3, 5}, c = {4, 5}, d = {3, 4};
  EXPECT_EQ(Point2I_Equal(&a, &d), 1);
  EXPECT_EQ(Point2I_Equal(&a, &b), 0);
  EXPECT_EQ(Point2I_IsNeighbour(&a, &b), 1);
  EXPECT_EQ(Point2I_IsNeighbour(&a, &c), 0);  // diagonal
  EXPECT_EQ(Point2I_IsNeighbour(&a, &d), 0);  // same point
  Point2I p;
  Point2I_FromString(&p, "12, -7");
  EXPECT_EQ(p.x, 12);
  EXPECT_EQ(p.y, -7);
  // A missing second number sets y to 0; the -7 from the previous parse must not survive.
  Point2I_FromString(&p, "8");
  EXPECT_EQ(p.x, 8);
  EXPECT_EQ(p.y, 0);
  // A number too large for an int is held at the largest int, and text without digits reads as 0.
  Point2I_FromString(&p, "99999999999,x");
  EXPECT_EQ(p.x, 2147483647);
  EXPECT_EQ(p.y, 0);
}

TEST(MathPoints, RotateByQuarterTurns) {
  // One turn maps (x, y) to (-y, x), so (2, 3) becomes (-3, 2). Counts wrap modulo 4: 5 acts as 1
  // and -1 as 3. The remainder of -1 by 4 is -1 in C++, so negative counts need care.
  const struct {
    int turns, x, y;
  } cases[] = {{0, 2, 3}, {1, -3, 2}, {2, -2, -3}, {3, 3, -2}, {4, 2, 3}, {5, -3, 2}, {-1, 3, -2}};
  for (const auto& c : cases) {
    Point2I p = {2, 3};
    Point2I_Rotate(&p, c.turns);
    EXPECT_EQ(p.x, c.x) << c.turns;
    EXPECT_EQ(p.y, c.y) << c.turns;
  }
}

TEST(MathPoints, RandomStaysInsideTheRange) {
  Math_SeedRandom(1);
  Point2I p;
  const Point2I range = {10, 7};
  Point2I_Random(&p, &range);
  // The first draw after seed 1 goes to x and the second to y. Drawing y first would swap 41 and
  // 18467 and break existing sequences.
  EXPECT_EQ(p.x, 41 % 10);
  EXPECT_EQ(p.y, 18467 % 7);
  // A range of 0 must give 0 without taking a remainder by zero.
  const Point2I zero = {0, 5};
  Point2I_Random(&p, &zero);
  EXPECT_EQ(p.x, 0);
  EXPECT_GE(p.y, 0);
  EXPECT_LT(p.y, 5);
}

}  // namespace
