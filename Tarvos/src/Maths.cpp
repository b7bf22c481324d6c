// Maths: vectors, matrices, 2D geometry, grid points and the engine's random numbers.
#include "Maths.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Provides small arithmetic on vectors, matrices and grid points, with no state but this generator
// word, which every random function here advances through Math_Random. Results go to the caller's
// output and are also returned, so calls can be nested; the geometry functions are built this way
// from the vector ones. Matrices act on row vectors, which fixes the order of products and puts
// translation in the last row. Lengths are divided by without a test, so normalising needs a
// vector that is not zero. The same seed and the same order of calls give the same numbers.
unsigned int randomState = 1;

// A number at the start of a text, held to the int range (no digits give 0).
int LeadingInteger(const char* text) {
  errno = 0;
  // Where long is wider than int, the two tests below do the clamping; where both have 32 bits,
  // strtol itself already stops at the limits. Leading spaces and a sign are accepted, and reading
  // ends at the first character that is not a digit.
  const long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

// Scalars and random numbers -----------------------------------------------------------------

float Math_Lerp(float a, float b, float t) { return a + (b - a) * t; }

// Undoes Math_Lerp: 15 between 10 and 20 gives 0.5. Values outside the range give answers below 0
// or above 1, and a must differ from b.
float Math_InverseLerp(float a, float b, float x) { return (x - a) / (b - a); }

void Math_SeedRandom(unsigned int seed) { randomState = seed; }

int Math_Random(void) {
  // Unsigned arithmetic wraps, which the generator relies on. From state 1 the new state is
  // 2745024, and its bits 16 to 30 give 41.
  randomState = randomState * 214013u + 2531011u;
  return static_cast<int>((randomState >> 16) & 0x7fff);
}

float Math_RandomRange(float low, float high) {
  // The draw is at most 32767 and so fits a short; the fraction runs from 0 to 1 with both ends
  // included, so low and high can both come out.
  const double fraction = static_cast<short>(Math_Random()) / 32767.0;
  return static_cast<float>(low + (high - low) * fraction);
}

Vec3* Math_VectorRandom(Vec3* out) {
  // Points drawn in the cube until one lies inside the unit ball (away from its centre), so
  // every direction is equally likely; the number of draws is bounded.
  for (int attempt = 0; attempt < 64; attempt++) {
    // Braces evaluate from left to right, so x, y and z take their draws in a fixed order. Each
    // attempt uses up three draws, and the number of attempts varies.
    const Vec3 v = {Math_RandomRange(-1.0f, 1.0f), Math_RandomRange(-1.0f, 1.0f), Math_RandomRange(-1.0f, 1.0f)};
    const float lengthSquared = Vec3_Dot(&v, &v);
    if (lengthSquared > 1.0f || lengthSquared < 1e-6f) continue;
    *out = v;
    return Vec3_Normalise(out);
  }
  *out = {0.0f, 0.0f, 1.0f};
  // Reached only when all 64 attempts were refused; the z axis keeps the promise of a unit vector.
  return out;
}

Vec3* Math_VectorReflect(Vec3* out, const Vec3* ray, const Vec3* normal) {
  // The normal must have unit length. A ray of (1, 1, 0) with normal (0, 1, 0) has dot product 1
  // and gives (-1, 1, 0). The result is built aside, so out may be the ray or the normal.
  const float twiceDot = 2.0f * Vec3_Dot(ray, normal);
  const Vec3 r = {twiceDot * normal->x - ray->x, twiceDot * normal->y - ray->y, twiceDot * normal->z - ray->z};
  *out = r;
  return out;
}

Vec3* Math_VectorRotate(Vec3* out, const Vec3* v, const Vec3* axis, float theta) {
  // The axis is copied and normalised, so it may have any length but zero, and the caller's vector
  // stays unchanged.
  Vec3 k = *axis;
  Vec3_Normalise(&k);
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  Vec3 cross;
  Vec3_Cross(&cross, &k, v);
  const float along = Vec3_Dot(&k, v) * (1.0f - c);
  // Rodrigues' formula: v cos + (k x v) sin + k (k . v)(1 - cos). Turning (1, 0, 0) a quarter turn
  // about +z gives (0, 1, 0). The final normalising discards the length of v.
  const Vec3 r = {v->x * c + cross.x * s + k.x * along, v->y * c + cross.y * s + k.y * along,
                  v->z * c + cross.z * s + k.z * along};
  *out = r;
  return Vec3_Normalise(out);
}

// Vec2 -----------------------------------------------------------------------------------------

float Vec2_Length(const Vec2* v) { return std::sqrt(v->x * v->x + v->y * v->y); }

float Vec2_Distance(const Vec2* a, const Vec2* b) {
  Vec2 d;
  return Vec2_Length(Vec2_Subtract(&d, a, b));
}

float Vec2_Dot(const Vec2* a, const Vec2* b) { return a->x * b->x + a->y * b->y; }

// The z part of the 3D cross product: its sign tells on which side of a the vector b lies, and 0
// means they are parallel.
float Vec2_Cross(const Vec2* a, const Vec2* b) { return a->x * b->y - a->y * b->x; }

// The braces build the whole result before it is stored, so out may be a or b here and in the
// similar functions below.
Vec2* Vec2_Add(Vec2* out, const Vec2* a, const Vec2* b) {
  *out = {a->x + b->x, a->y + b->y};
  return out;
}

Vec2* Vec2_Subtract(Vec2* out, const Vec2* a, const Vec2* b) {
  *out = {a->x - b->x, a->y - b->y};
  return out;
}

Vec2* Vec2_Scale(Vec2* out, const Vec2* v, float s) {
  *out = {v->x * s, v->y * s};
  return out;
}

Vec2* Vec2_Copy(Vec2* out, const Vec2* v) {
  *out = *v;
  return out;
}

// Works in place; a zero vector comes out as NaN, from 0 divided by 0.
Vec2* Vec2_Normalise(Vec2* v) {
  const float length = Vec2_Length(v);
  v->x /= length;
  v->y /= length;
  return v;
}

Vec2* Vec2_SetLength(Vec2* out, const Vec2* v, float length) {
  // (3, 4) set to length 10 is scaled by 10 / 5 = 2 and becomes (6, 8). A negative length turns
  // the vector round.
  const float scale = length / Vec2_Length(v);
  return Vec2_Scale(out, v, scale);
}

Vec2* Vec2_RandomDirection(Vec2* out) {
  out->x = Math_RandomRange(0.0f, 1.0f);
  out->y = Math_RandomRange(0.0f, 1.0f);
  return Vec2_Normalise(out);
}

Vec3* Vec3_FromVec2(Vec3* out, const Vec2* v) {
  *out = {v->x, v->y, 0.0f};
  return out;
}

// Vec3 -----------------------------------------------------------------------------------------

float Vec3_Length(const Vec3* v) { return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z); }

float Vec3_Distance(const Vec3* a, const Vec3* b) {
  Vec3 d;
  return Vec3_Length(Vec3_Subtract(&d, a, b));
}

float Vec3_Dot(const Vec3* a, const Vec3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

Vec3* Vec3_Add(Vec3* out, const Vec3* a, const Vec3* b) {
  *out = {a->x + b->x, a->y + b->y, a->z + b->z};
  return out;
}

Vec3* Vec3_Subtract(Vec3* out, const Vec3* a, const Vec3* b) {
  *out = {a->x - b->x, a->y - b->y, a->z - b->z};
  return out;
}

Vec3* Vec3_Scale(Vec3* out, const Vec3* v, float s) {
  *out = {v->x * s, v->y * s, v->z * s};
  return out;
}

Vec3* Vec3_Normalise(Vec3* v) {
  const float length = Vec3_Length(v);
  v->x /= length;
  v->y /= length;
  v->z /= length;
  return v;
}

Vec3* Vec3_Cross(Vec3* out, const Vec3* a, const Vec3* b) {
  // Each component mixes the other two of both inputs, so writing directly to out would spoil the
  // later ones when out is a or b.
  const Vec3 c = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
  *out = c;
  return out;
}

// t is not limited: values outside 0 to 1 continue the line beyond a or b.
Vec3* Vec3_Lerp(Vec3* out, const Vec3* a, const Vec3* b, float t) {
  const Vec3 r = {a->x + (b->x - a->x) * t, a->y + (b->y - a->y) * t, a->z + (b->z - a->z) * t};
  *out = r;
  return out;
}

// Geometry -------------------------------------------------------------------------------------

Vec3* Math_TriangleNormal(Vec3* out, const Vec3* p0, const Vec3* p1, const Vec3* p2) {
  // The order of the points decides the sign: (0, 0, 0), (1, 0, 0), (0, 1, 0) gives +z, and
  // swapping two of them gives -z. The points must not lie on one line, since the cross product
  // would then be zero.
  Vec3 e0, e1;
  Vec3_Subtract(&e0, p1, p0);
  Vec3_Subtract(&e1, p2, p1);
  Vec3_Cross(out, &e0, &e1);
  return Vec3_Normalise(out);
}

float Math_TriangleArea(const Vec3* p0, const Vec3* p1, const Vec3* p2, int facingTest) {
  if (facingTest) {
    Vec3 normal;
    Math_TriangleNormal(&normal, p0, p1, p2);
    // With the facing test, only triangles whose normal points towards -z have an area. The
    // negated comparison also catches the NaN normal of a flat triangle, which would slip past a
    // plain test for z >= 0.
    if (!(normal.z < 0.0f)) return 0.0f;
  }
  Vec3 edges[3];
  Vec3_Subtract(&edges[0], p1, p0);
  Vec3_Subtract(&edges[1], p2, p1);
  Vec3_Subtract(&edges[2], p0, p2);
  const float lengths[3] = {Vec3_Length(&edges[0]), Vec3_Length(&edges[1]), Vec3_Length(&edges[2])};
  int longest = 0;
  if (lengths[1] > lengths[longest]) longest = 1;
  if (lengths[2] > lengths[longest]) longest = 2;
  // The edges run round the triangle, so the next one, wrapping from 2 to 0, shares a corner with
  // the longest.
  const int next = (longest + 1) % 3;

  Vec3 a = edges[longest];
  Vec3 b = edges[next];
  Vec3_Normalise(&a);
  Vec3_Normalise(&b);
  // The edges follow one another, so this is the outer angle at the corner, but its sine equals
  // that of the inner one. For (0, 0), (3, 0), (0, 4) the longest edge is 5 and the next 4, the
  // sine is 0.6, and the area is 0.5 * 5 * 4 * 0.6 = 6.
  const float angle = std::acos(Vec3_Dot(&a, &b));
  // A zero-length edge, or a dot product rounded just outside -1 to 1, makes acos give NaN; both
  // mean a triangle with next to no area.
  if (!std::isfinite(angle)) return 0.0f;
  return 0.5f * lengths[longest] * lengths[next] * std::sin(angle);
}

int Math_RayPlaneDistance(float* t, const Vec3* origin, const Vec3* direction, const Vec3* planePoint,
                          const Vec3* planeNormal) {
  const float facing = Vec3_Dot(planeNormal, direction);
  // The ray runs parallel to the plane: the answer is 0 and *t keeps its old value. Otherwise t
  // counts in lengths of direction: from z = 0 along (0, 0, 2) to a plane at z = 10 it is 5. It is
  // negative when the plane lies behind the origin.
  if (facing == 0.0f) return 0;
  Vec3 toPlane;
  Vec3_Subtract(&toPlane, planePoint, origin);
  *t = Vec3_Dot(planeNormal, &toPlane) / facing;
  return 1;
}

Vec3* Math_RayPoint(Vec3* out, const Vec3* origin, const Vec3* direction, float t) {
  const Vec3 r = {origin->x + direction->x * t, origin->y + direction->y * t, origin->z + direction->z * t};
  *out = r;
  return out;
}

int Math_RayPlaneIntersection(Vec3* out, const Vec3* origin, const Vec3* direction, const Vec3* planePoint,
                              const Vec3* planeNormal) {
  // Works on unit copies, so t is a true distance and the caller's vectors stay unchanged. The
  // sign of t is not looked at, so a plane behind the origin also counts as met, and out is
  // written only on success.
  Vec3 d = *direction;
  Vec3 n = *planeNormal;
  Vec3_Normalise(&d);
  Vec3_Normalise(&n);
  float t = 0.0f;
  if (!Math_RayPlaneDistance(&t, origin, &d, planePoint, &n)) return 0;
  Math_RayPoint(out, origin, &d, t);
  return 1;
}

int Math_RaySphereTest(const Vec3* point, float size, const Vec3* centre, const Vec3* direction) {
  Vec3 toCentre;
  Vec3_Subtract(&toCentre, centre, point);
  // The discriminant of the line and sphere equation, scaled so that size acts as the diameter;
  // direction must be a unit vector. With the centre at (10, 1, 0) from the point, direction (1,
  // 0, 0) and size 4, b * b is 400 and c is 388, so it hits. The whole line is tested, backwards
  // too, and a mere touch does not count.
  const float b = 2.0f * Vec3_Dot(direction, &toCentre);
  const float c = 4.0f * Vec3_Dot(&toCentre, &toCentre) - size * size;
  return b * b - c > 0.0f;
}

Vec2* Math_LineIntersection2D(Vec2* out, const Vec2* p0, const Vec2* d0, const Vec2* p1, const Vec2* d1) {
  // This is the cross product of d0 and d1; zero means parallel lines, and then the answer is null
  // with out untouched.
  const float c = d1->x * -d0->y - -d0->x * d1->y;
  if (c == 0.0f) return nullptr;
  // s counts in lengths of d0. From (0, 0) along (1, 0), against (5, -3) along (0, 1), c is 1 and
  // s is 5, so the lines meet at (5, 0).
  const float s = (-d1->y / c) * (p0->x - p1->x) + (d1->x / c) * (p0->y - p1->y);
  *out = {p0->x + d0->x * s, p0->y + d0->y * s};
  return out;
}

Vec2* Math_SegmentIntersection2D(Vec2* out, const Vec2* a0, const Vec2* a1, const Vec2* b0, const Vec2* b1) {
  Vec2 da, db;
  Vec2_Subtract(&da, a1, a0);
  Vec2_Subtract(&db, b1, b0);
  const float lengthA = Vec2_Length(&da);
  const float lengthB = Vec2_Length(&db);
  Vec2 unitA = da, unitB = db;
  Vec2_Normalise(&unitA);
  Vec2_Normalise(&unitB);
  Vec2 hit;
  // Finds where the endless lines meet, then checks that the point lies on both segments. Parallel
  // segments give null even when they overlap.
  if (Math_LineIntersection2D(&hit, a0, &unitA, b0, &unitB) == nullptr) return nullptr;
  Vec2 fromA, fromB;
  Vec2_Subtract(&fromA, &hit, a0);
  Vec2_Subtract(&fromB, &hit, b0);
  // The dot products refuse points before a start and the lengths refuse points past an end; the
  // end points themselves count. A zero-length segment makes the values NaN, every comparison
  // fails, and the answer is null.
  const bool ahead = Vec2_Dot(&fromA, &da) >= 0.0f && Vec2_Dot(&fromB, &db) >= 0.0f;
  const bool within = Vec2_Length(&fromA) <= lengthA && Vec2_Length(&fromB) <= lengthB;
  if (!ahead || !within) return nullptr;
  *out = hit;
  return out;
}

// Counts the edges crossed by a ray from the point towards +x; an odd count means inside. Edge i
// runs from starts[i] to ends[i], and together the edges must close the outline. In a square from
// 0 to 4, the point (1, 2) crosses only the side at x = 4, so it is inside.
int Math_PointInPoly2D(const Vec2* point, const Vec2* starts, const Vec2* ends, int count) {
  int crossings = 0;
  for (int i = 0; i < count; i++) {
    const Vec2& s = starts[i];
    const Vec2& e = ends[i];
    const float low = s.y < e.y ? s.y : e.y;
    const float high = s.y < e.y ? e.y : s.y;
    if (point->y < low || point->y > high) continue;
    // For a level edge at the height of the point this is 0 / 0, and the NaN fails the comparison
    // below, so such an edge is not counted.
    const float x = s.x + (point->y - s.y) / (e.y - s.y) * (e.x - s.x);
    if (x > point->x) crossings++;
  }
  return crossings & 1;
}

Vec3* Math_TransformPoint(Vec3* out, const Matrix4* matrix, float x, float y, float z) {
  // The point is taken with w = 1, so the last row moves it; the fourth column is ignored and no
  // division by w takes place.
  const float(*m)[4] = matrix->m;
  const Vec3 r = {x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0],
                  x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1],
                  x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2]};
  *out = r;
  return out;
}

// Matrices -------------------------------------------------------------------------------------

Matrix4* Math_MatrixZero(Matrix4* m) {
  std::memset(m->m, 0, sizeof m->m);
  return m;
}

Matrix4* Math_MatrixIdentity(Matrix4* m) {
  Math_MatrixZero(m);
  for (int i = 0; i < 4; i++) m->m[i][i] = 1.0f;
  return m;
}

Matrix4* Math_MatrixCopy(Matrix4* dst, const Matrix4* src) {
  // memmove allows dst and src to be the same matrix.
  std::memmove(dst->m, src->m, sizeof dst->m);
  return dst;
}

Matrix4* Math_MatrixTranslation(Matrix4* out, const Vec3* v) {
  Math_MatrixIdentity(out);
  out->m[3][0] = v->x;
  out->m[3][1] = v->y;
  out->m[3][2] = v->z;
  return out;
}

// With row vectors a positive quarter turn takes +y to -z. All three rotation matrices turn the
// opposite way to Math_VectorRotate about the same positive axis: Y takes +x to +z, and Z takes +x
// to -y.
Matrix4* Math_MatrixRotationX(Matrix4* out, float angle) {
  Math_MatrixIdentity(out);
  out->m[1][1] = out->m[2][2] = std::cos(angle);
  out->m[1][2] = -std::sin(angle);
  out->m[2][1] = std::sin(angle);
  return out;
}

Matrix4* Math_MatrixRotationY(Matrix4* out, float angle) {
  Math_MatrixIdentity(out);
  out->m[0][0] = out->m[2][2] = std::cos(angle);
  out->m[0][2] = std::sin(angle);
  out->m[2][0] = -std::sin(angle);
  return out;
}

Matrix4* Math_MatrixRotationZ(Matrix4* out, float angle) {
  Math_MatrixIdentity(out);
  out->m[0][0] = out->m[1][1] = std::cos(angle);
  out->m[0][1] = -std::sin(angle);
  out->m[1][0] = std::sin(angle);
  return out;
}

Matrix4* Math_MatrixMultiply(Matrix4* out, const Matrix4* a, const Matrix4* b) {
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) {
      float sum = 0.0f;
      // With row vectors the product b x a applies b first and a second: with a rotation in b and
      // a translation in a, a point is turned and then moved. Elements are stored while the inputs
      // are still being read, hence the rule against sharing.
      for (int k = 0; k < 4; k++) sum += b->m[i][k] * a->m[k][j];
      out->m[i][j] = sum;
    }
  }
  return out;
}

int Math_MatrixInverseAffine(const Matrix4* in, Matrix4* out) {
  const float(*m)[4] = in->m;
  // Only matrices whose fourth column is (0, 0, 0, 1), within 0.001, are accepted; in both failure
  // cases out is left untouched.
  if (std::fabs(m[0][3]) > 0.001f || std::fabs(m[1][3]) > 0.001f || std::fabs(m[2][3]) > 0.001f ||
      std::fabs(m[3][3] - 1.0f) > 0.001f) {
    return 0;
  }
  // The cofactors of the first row serve twice: for the determinant and, divided by it, as the
  // first column of the inverse.
  const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const float determinant = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
  // A singular upper part has no inverse; dividing by zero would fill the answer with infinities.
  if (determinant == 0.0f) return 0;
  const float f = 1.0f / determinant;

  // Built aside, so in and out may be the same matrix.
  Matrix4 r;
  r.m[0][0] = c00 * f;
  r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * f;
  r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * f;
  r.m[1][0] = c01 * f;
  r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * f;
  r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * f;
  r.m[2][0] = c02 * f;
  r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * f;
  r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * f;
  for (int i = 0; i < 3; i++) r.m[i][3] = 0.0f;
  for (int j = 0; j < 3; j++) {
    // Moves back by the old translation after it has passed through the inverted upper part, which
    // must therefore be complete by now. A scale of 2 with a shift of 6 gives a scale of 0.5 and a
    // shift of -3.
    r.m[3][j] = -(m[3][0] * r.m[0][j] + m[3][1] * r.m[1][j] + m[3][2] * r.m[2][j]);
  }
  r.m[3][3] = 1.0f;
  *out = r;
  return 1;
}

// Integer grid points --------------------------------------------------------------------------

int Point2I_Equal(const Point2I* a, const Point2I* b) { return a->x == b->x && a->y == b->y; }

int Point2I_IsNeighbour(const Point2I* a, const Point2I* b) {
  // The wider type keeps the difference of two far-apart int values from overflowing. Neighbours
  // differ by 1 on exactly one axis, so diagonal points and equal points do not count.
  const long long dx = static_cast<long long>(a->x) - b->x;
  const long long dy = static_cast<long long>(a->y) - b->y;
  return (dx == 0 && (dy == 1 || dy == -1)) || (dy == 0 && (dx == 1 || dx == -1));
}

Point2I* Point2I_FromString(Point2I* out, const char* text) {
  if (text == nullptr) text = "";
  const char* comma = std::strchr(text, ',');
  // Reading stops at the comma by itself: "12,-3" gives (12, -3). A null text gives (0, 0).
  out->x = LeadingInteger(text);
  out->y = comma != nullptr ? LeadingInteger(comma + 1) : 0;
  return out;
}

Point2I* Point2I_Rotate(Point2I* p, int quarterTurns) {
  // The remainder of a negative number is negative in C++, so 4 is added and the remainder taken
  // again: -1 becomes 3. One turn takes (2, 1) to (-1, 2).
  const int turns = ((quarterTurns % 4) + 4) % 4;
  const int x = p->x;
  const int y = p->y;
  switch (turns) {
    case 1: *p = {-y, x}; break;
    case 2: *p = {-x, -y}; break;
    case 3: *p = {y, -x}; break;
    default: break;
  }
  return p;
}

Point2I* Point2I_Random(Point2I* out, const Point2I* range) {
  // Both numbers are drawn, x first, even when a range is zero, so the ranges do not affect later
  // random numbers. Draws are not negative, so a range of 5 gives 0 to 4, and no result goes above
  // 32767.
  const int rx = static_cast<short>(Math_Random());
  const int ry = static_cast<short>(Math_Random());
  // A zero range has no values to draw from; the division by it would be undefined.
  out->x = range->x != 0 ? rx % range->x : 0;
  out->y = range->y != 0 ? ry % range->y : 0;
  return out;
}
