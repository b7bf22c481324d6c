// Shared records of the retained scene layer: result codes, vectors, row-vector matrices,
// colours and the option values that callers pass to frames, meshes, lights and devices.
// Coordinates are left-handed; a point p is carried to its parent's space by p * M.
#pragma once

#include <cstdint>

#include "platform/system/Result.h"

namespace platform::scene {

struct Vector3 {
  float x = 0, y = 0, z = 0;
};

struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
};

struct Quaternion {
  float s = 1;  // scalar part
  Vector3 v;    // vector part
};

// Row-vector matrix: rows 0-2 are the images of the x, y and z axes, row 3 the translation.
struct Matrix4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

struct Box3 {
  Vector3 min, max;
};

// The vertex of a retained-mode mesh group.
struct SceneVertex {
  Vector3 position;
  Vector3 normal;
  float tu = 0, tv = 0;
  uint32_t color = 0;  // 0xAARRGGBB
};

// 32-bit 0xAARRGGBB colours built from components 0..1 (clamped, truncated).
uint32_t SceneColorRGBA(float r, float g, float b, float a);
uint32_t SceneColorRGB(float r, float g, float b);
float SceneColorGetRed(uint32_t color);
float SceneColorGetGreen(uint32_t color);
float SceneColorGetBlue(uint32_t color);
float SceneColorGetAlpha(uint32_t color);

// How a transform call combines with the frame's present local transform.
enum class CombineType { Replace, Before, After };

// Texture mapping flags of a mesh group.
namespace Mapping {
constexpr uint32_t WrapU = 1, WrapV = 2, PerspectiveCorrect = 4;
}

enum class LightType { Ambient, Point, Spot, Directional, ParallelPoint };

enum class SortMode { Inherit, None, FrontToBack, BackToFront };

enum class FogMode { Linear, Exponential, ExponentialSquared };
enum class FogMethod { Vertex = 1, Table = 2 };

// Which rotations LookAt may use: Z keeps the frame's z axis free of roll (x and y turns
// only); X and Y turn the frame about that one local axis only.
enum class FrameConstraint { None, ConstrainX, ConstrainY, ConstrainZ };

// Colour source of a mesh group: the group colour, or the colours of its vertices.
enum class ColorSource { Face, Vertex };

// Options of one animation (bits, combinable).
namespace AnimationOption {
constexpr uint32_t Open = 1, Closed = 2, LinearPosition = 4, SplinePosition = 8;
constexpr uint32_t ScaleAndRotation = 0x10, Position = 0x20;
}

// Text .x saving: which parts of a mesh are written.
namespace XSave {
constexpr uint32_t Normals = 1, TextureCoordinates = 2, Materials = 4, TextureNames = 8;
constexpr uint32_t All = Normals | TextureCoordinates | Materials | TextureNames;
}

// Matrix and vector helpers used across the layer (row vectors, left-handed).
Matrix4 MatrixIdentity();
Matrix4 MatrixMultiply(const Matrix4& a, const Matrix4& b);  // a applied first, then b
bool MatrixInverse(const Matrix4& a, Matrix4& out);           // false when singular
Matrix4 MatrixTranslation(float x, float y, float z);
Matrix4 MatrixScale(float x, float y, float z);
Matrix4 MatrixRotation(const Vector3& axis, float theta);      // left-handed, as DirectX
Matrix4 MatrixFromQuaternion(const Quaternion& q);
Quaternion QuaternionFromMatrix(const Matrix4& m);
Quaternion QuaternionSlerp(const Quaternion& a, const Quaternion& b, float t);
Vector3 TransformPoint(const Vector3& p, const Matrix4& m);
Vector4 TransformPoint4(const Vector3& p, const Matrix4& m);
Vector3 TransformDirection(const Vector3& d, const Matrix4& m);
Vector3 VectorAdd(const Vector3& a, const Vector3& b);
Vector3 VectorSubtract(const Vector3& a, const Vector3& b);
Vector3 VectorScale(const Vector3& a, float s);
Vector3 VectorCross(const Vector3& a, const Vector3& b);
float VectorDot(const Vector3& a, const Vector3& b);
float VectorLength(const Vector3& a);
Vector3 VectorNormalize(const Vector3& a);  // the zero vector stays zero

}  // namespace platform::scene
