// Maths: float vectors, row-vector 4 x 4 matrices, 2D geometry, integer grid points and the
// engine's one random-number generator. Functions that write a result take the output first
// and also answer it.
#pragma once

struct Vec2 {
  float x, y;
};

// The layout of a Direct3D vector.
struct Vec3 {
  float x, y, z;
};

// Four rows of four, used with row vectors: (x, y, z, 1) times the matrix; translation in m[3].
struct Matrix4 {
  float m[4][4];
};

struct Point2I {
  int x, y;
};

// Scalars and random numbers. The generator is state * 214013 + 2531011 with result bits 16
// to 30 (0 to 32767); it starts as if seeded with 1, so the first draws are 41, 18467, 6334.
float Math_Lerp(float a, float b, float t);
float Math_InverseLerp(float a, float b, float x);
void Math_SeedRandom(unsigned int seed);
int Math_Random(void);
float Math_RandomRange(float low, float high);
// A random unit vector.
Vec3* Math_VectorRandom(Vec3* out);
// The ray mirrored about the normal: 2 (ray . normal) normal - ray.
Vec3* Math_VectorReflect(Vec3* out, const Vec3* ray, const Vec3* normal);
// v turned by theta radians about the axis, answered as a unit vector.
Vec3* Math_VectorRotate(Vec3* out, const Vec3* v, const Vec3* axis, float theta);

float Vec2_Length(const Vec2* v);
float Vec2_Distance(const Vec2* a, const Vec2* b);
float Vec2_Dot(const Vec2* a, const Vec2* b);
float Vec2_Cross(const Vec2* a, const Vec2* b);
Vec2* Vec2_Add(Vec2* out, const Vec2* a, const Vec2* b);
Vec2* Vec2_Subtract(Vec2* out, const Vec2* a, const Vec2* b);
Vec2* Vec2_Scale(Vec2* out, const Vec2* v, float s);
Vec2* Vec2_Copy(Vec2* out, const Vec2* v);
Vec2* Vec2_Normalise(Vec2* v);
Vec2* Vec2_SetLength(Vec2* out, const Vec2* v, float length);
Vec2* Vec2_RandomDirection(Vec2* out);
Vec3* Vec3_FromVec2(Vec3* out, const Vec2* v);

float Vec3_Length(const Vec3* v);
float Vec3_Distance(const Vec3* a, const Vec3* b);
float Vec3_Dot(const Vec3* a, const Vec3* b);
Vec3* Vec3_Add(Vec3* out, const Vec3* a, const Vec3* b);
Vec3* Vec3_Subtract(Vec3* out, const Vec3* a, const Vec3* b);
Vec3* Vec3_Scale(Vec3* out, const Vec3* v, float s);
Vec3* Vec3_Normalise(Vec3* v);
Vec3* Vec3_Cross(Vec3* out, const Vec3* a, const Vec3* b);
Vec3* Vec3_Lerp(Vec3* out, const Vec3* a, const Vec3* b, float t);

// Geometry.
Vec3* Math_TriangleNormal(Vec3* out, const Vec3* p0, const Vec3* p1, const Vec3* p2);
float Math_TriangleArea(const Vec3* p0, const Vec3* p1, const Vec3* p2, int facingTest);
int Math_RayPlaneDistance(float* t, const Vec3* origin, const Vec3* direction, const Vec3* planePoint,
                          const Vec3* planeNormal);
Vec3* Math_RayPoint(Vec3* out, const Vec3* origin, const Vec3* direction, float t);
int Math_RayPlaneIntersection(Vec3* out, const Vec3* origin, const Vec3* direction, const Vec3* planePoint,
                              const Vec3* planeNormal);
int Math_RaySphereTest(const Vec3* point, float size, const Vec3* centre, const Vec3* direction);
Vec2* Math_LineIntersection2D(Vec2* out, const Vec2* p0, const Vec2* d0, const Vec2* p1, const Vec2* d1);
Vec2* Math_SegmentIntersection2D(Vec2* out, const Vec2* a0, const Vec2* a1, const Vec2* b0, const Vec2* b1);
int Math_PointInPoly2D(const Vec2* point, const Vec2* starts, const Vec2* ends, int count);
Vec3* Math_TransformPoint(Vec3* out, const Matrix4* matrix, float x, float y, float z);

// Matrices.
Matrix4* Math_MatrixIdentity(Matrix4* m);
Matrix4* Math_MatrixZero(Matrix4* m);
Matrix4* Math_MatrixCopy(Matrix4* dst, const Matrix4* src);
Matrix4* Math_MatrixTranslation(Matrix4* out, const Vec3* v);
Matrix4* Math_MatrixRotationX(Matrix4* out, float angle);
Matrix4* Math_MatrixRotationY(Matrix4* out, float angle);
Matrix4* Math_MatrixRotationZ(Matrix4* out, float angle);
// out = b x a; out must be neither a nor b.
Matrix4* Math_MatrixMultiply(Matrix4* out, const Matrix4* a, const Matrix4* b);
int Math_MatrixInverseAffine(const Matrix4* in, Matrix4* out);

// Integer grid points.
int Point2I_Equal(const Point2I* a, const Point2I* b);
int Point2I_IsNeighbour(const Point2I* a, const Point2I* b);
// x from the start of the text, y from behind its first comma (0 without one).
Point2I* Point2I_FromString(Point2I* out, const char* text);
Point2I* Point2I_Rotate(Point2I* p, int quarterTurns);
// (random mod range.x, random mod range.y); a zero range gives 0 in that coordinate.
Point2I* Point2I_Random(Point2I* out, const Point2I* range);
