/*
 * Packs colours into 32-bit words and supplies the matrix, quaternion and vector arithmetic of the
 * scene code. Vectors are rows multiplied from the left: translation sits in row 3, and
 * MatrixMultiply(a, b) applies a first. Quaternions follow the same rotation sense, so the two
 * forms can be converted into each other. The functions share no state and return their results by
 * value, apart from MatrixInverse, which reports success and fills an output argument.
 */
#include "platform/scene/SceneTypes.h"

#include <algorithm>
#include <cmath>

namespace platform::scene {

static uint32_t ColorByte(float value) {
  const float clamped = std::clamp(value, 0.0f, 1.0f);
  return static_cast<uint32_t>(clamped * 255.0f);
}

// Alpha takes the top byte, then red, green and blue: (1, 0.5, 0, 1) packs to 0xFFFF7F00.
uint32_t SceneColorRGBA(float r, float g, float b, float a) {
  return ColorByte(a) << 24 | ColorByte(r) << 16 | ColorByte(g) << 8 | ColorByte(b);
}

uint32_t SceneColorRGB(float r, float g, float b) { return SceneColorRGBA(r, g, b, 1.0f); }

float SceneColorGetRed(uint32_t color) { return static_cast<float>((color >> 16) & 0xFF) / 255.0f; }
float SceneColorGetGreen(uint32_t color) { return static_cast<float>((color >> 8) & 0xFF) / 255.0f; }
float SceneColorGetBlue(uint32_t color) { return static_cast<float>(color & 0xFF) / 255.0f; }
float SceneColorGetAlpha(uint32_t color) { return static_cast<float>((color >> 24) & 0xFF) / 255.0f; }

// A default Matrix4 serves as the identity; the builders below start from one and set just the
// cells they change.
Matrix4 MatrixIdentity() { return Matrix4{}; }

Matrix4 MatrixMultiply(const Matrix4& a, const Matrix4& b) {
  // Built in a local, so the result may be assigned to either operand.
  Matrix4 r;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      float sum = 0;
      for (int k = 0; k < 4; k++) sum += a.m[i][k] * b.m[k][j];
      r.m[i][j] = sum;
    }
  return r;
}

// Gauss-Jordan elimination with partial pivoting, in double precision.
bool MatrixInverse(const Matrix4& a, Matrix4& out) {
  // The left half starts as a and the right half as the identity. Row steps that turn the left
  // half into the identity turn the right half into the inverse.
  double w[4][8];
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      w[i][j] = a.m[i][j];
      w[i][j + 4] = i == j ? 1.0 : 0.0;
    }
  for (int col = 0; col < 4; col++) {
    int pivot = col;
    for (int row = col + 1; row < 4; row++)
      if (std::fabs(w[row][col]) > std::fabs(w[pivot][col])) pivot = row;
    // Even the largest candidate is practically zero, so the matrix has no usable inverse. The
    // function returns false with out untouched.
    if (std::fabs(w[pivot][col]) < 1e-12) return false;
    if (pivot != col)
      for (int j = 0; j < 8; j++) std::swap(w[pivot][j], w[col][j]);
    const double scale = 1.0 / w[col][col];
    for (int j = 0; j < 8; j++) w[col][j] *= scale;
    // Clears the column above the pivot as well as below it, so no back substitution is needed.
    for (int row = 0; row < 4; row++) {
      if (row == col) continue;
      const double f = w[row][col];
      if (f == 0.0) continue;
      for (int j = 0; j < 8; j++) w[row][j] -= f * w[col][j];
    }
  }
  // Written last, so out may be the same matrix as a.
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) out.m[i][j] = static_cast<float>(w[i][j + 4]);
  return true;
}

Matrix4 MatrixTranslation(float x, float y, float z) {
  Matrix4 r;
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  return r;
}

Matrix4 MatrixScale(float x, float y, float z) {
  Matrix4 r;
  r.m[0][0] = x;
  r.m[1][1] = y;
  r.m[2][2] = z;
  return r;
}

// The axis may have any length except zero, which would leave cos(theta) alone on the diagonal. A
// quarter turn about z has c = 0 and s = 1, so row 0 becomes (0, 1, 0): x turns towards y.
Matrix4 MatrixRotation(const Vector3& axis, float theta) {
  const Vector3 n = VectorNormalize(axis);
  const float c = std::cos(theta), s = std::sin(theta), t = 1.0f - c;
  Matrix4 r;
  r.m[0][0] = t * n.x * n.x + c;
  r.m[0][1] = t * n.x * n.y + s * n.z;
  r.m[0][2] = t * n.x * n.z - s * n.y;
  r.m[1][0] = t * n.x * n.y - s * n.z;
  r.m[1][1] = t * n.y * n.y + c;
  r.m[1][2] = t * n.y * n.z + s * n.x;
  r.m[2][0] = t * n.x * n.z + s * n.y;
  r.m[2][1] = t * n.y * n.z - s * n.x;
  r.m[2][2] = t * n.z * n.z + c;
  return r;
}

// The quaternion's rotation as a row-vector matrix, matching MatrixRotation for
// q = (cos(theta/2), sin(theta/2) * axis).
Matrix4 MatrixFromQuaternion(const Quaternion& q) {
  // Dividing by the length lets callers pass quaternions that have drifted from unit length; a
  // zero one gives the identity instead of a division by zero.
  float len = std::sqrt(q.s * q.s + q.v.x * q.v.x + q.v.y * q.v.y + q.v.z * q.v.z);
  if (len == 0.0f) return MatrixIdentity();
  const float w = q.s / len, x = q.v.x / len, y = q.v.y / len, z = q.v.z / len;
  Matrix4 r;
  r.m[0][0] = 1 - 2 * (y * y + z * z);
  r.m[0][1] = 2 * (x * y + w * z);
  r.m[0][2] = 2 * (x * z - w * y);
  r.m[1][0] = 2 * (x * y - w * z);
  r.m[1][1] = 1 - 2 * (x * x + z * z);
  r.m[1][2] = 2 * (y * z + w * x);
  r.m[2][0] = 2 * (x * z + w * y);
  r.m[2][1] = 2 * (y * z - w * x);
  r.m[2][2] = 1 - 2 * (x * x + y * y);
  return r;
}

// Expects a pure rotation without scale. The branches choose a component that is well away from
// zero, and s is four times it, so the divisions stay stable. The identity has trace 3, giving s =
// 4 and q.s = 1. A half turn about x has trace -1 and takes the second branch, giving x = 1 and
// q.s = 0.
Quaternion QuaternionFromMatrix(const Matrix4& m) {
  Quaternion q;
  const float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
  if (trace > 0) {
    const float s = std::sqrt(trace + 1.0f) * 2;
    q.s = 0.25f * s;
    q.v = {(m.m[1][2] - m.m[2][1]) / s, (m.m[2][0] - m.m[0][2]) / s, (m.m[0][1] - m.m[1][0]) / s};
  } else if (m.m[0][0] > m.m[1][1] && m.m[0][0] > m.m[2][2]) {
    const float s = std::sqrt(1.0f + m.m[0][0] - m.m[1][1] - m.m[2][2]) * 2;
    q.s = (m.m[1][2] - m.m[2][1]) / s;
    q.v = {0.25f * s, (m.m[1][0] + m.m[0][1]) / s, (m.m[2][0] + m.m[0][2]) / s};
  } else if (m.m[1][1] > m.m[2][2]) {
    const float s = std::sqrt(1.0f + m.m[1][1] - m.m[0][0] - m.m[2][2]) * 2;
    q.s = (m.m[2][0] - m.m[0][2]) / s;
    q.v = {(m.m[1][0] + m.m[0][1]) / s, 0.25f * s, (m.m[2][1] + m.m[1][2]) / s};
  } else {
    const float s = std::sqrt(1.0f + m.m[2][2] - m.m[0][0] - m.m[1][1]) * 2;
    q.s = (m.m[0][1] - m.m[1][0]) / s;
    q.v = {(m.m[2][0] + m.m[0][2]) / s, (m.m[2][1] + m.m[1][2]) / s, 0.25f * s};
  }
  return q;
}

Quaternion QuaternionSlerp(const Quaternion& a, const Quaternion& b, float t) {
  float dot = a.s * b.s + VectorDot(a.v, b.v);
  Quaternion end = b;
  // A quaternion and its negative are the same rotation, so flipping the end changes the path but
  // not the goal.
  if (dot < 0) {  // take the shorter way round
    dot = -dot;
    end.s = -b.s;
    end.v = VectorScale(b.v, -1);
  }
  float wa = 1 - t, wb = t;
  // For nearly equal rotations sinAngle approaches zero, so the plain linear weights are kept. At
  // a dot of 0 and t = 0.5, both weights are about 0.707.
  if (dot < 0.9995f) {
    const float angle = std::acos(std::min(dot, 1.0f));
    const float sinAngle = std::sin(angle);
    wa = std::sin((1 - t) * angle) / sinAngle;
    wb = std::sin(t * angle) / sinAngle;
  }
  Quaternion r;
  r.s = wa * a.s + wb * end.s;
  r.v = VectorAdd(VectorScale(a.v, wa), VectorScale(end.v, wb));
  return r;
}

// Takes the point's fourth coordinate as 1, so row 3 moves it, and ignores column 3;
// TransformPoint4 keeps that fourth result for projections.
Vector3 TransformPoint(const Vector3& p, const Matrix4& m) {
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

Vector4 TransformPoint4(const Vector3& p, const Matrix4& m) {
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2],
          p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3]};
}

// Leaves out row 3, as moving a frame does not turn a direction. Scale still changes the length.
Vector3 TransformDirection(const Vector3& d, const Matrix4& m) {
  return {d.x * m.m[0][0] + d.y * m.m[1][0] + d.z * m.m[2][0],
          d.x * m.m[0][1] + d.y * m.m[1][1] + d.z * m.m[2][1],
          d.x * m.m[0][2] + d.y * m.m[1][2] + d.z * m.m[2][2]};
}

Vector3 VectorAdd(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 VectorSubtract(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 VectorScale(const Vector3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
// Order matters: x cross y gives z, and swapping the operands negates the result.
Vector3 VectorCross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float VectorDot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float VectorLength(const Vector3& a) { return std::sqrt(VectorDot(a, a)); }
Vector3 VectorNormalize(const Vector3& a) {
  const float len = VectorLength(a);
  // A zero vector comes back unchanged, so callers get no infinities but cannot count on unit
  // length.
  return len > 0 ? VectorScale(a, 1.0f / len) : a;
}

}  // namespace platform::scene
