/*
 * Builds the tree of frames and works out placements in it. A frame stores only its transform
 * relative to its parent, for row vectors with the translation in row 3; world transforms are
 * multiplied out along the parent links on each call, so none can go stale. Methods that take a
 * reference frame go through scene space, and a null reference means the scene itself. Children,
 * visuals and lights are held by reference, while parent_ is a plain back pointer that must be
 * cleared when the link ends.
 */
#include "platform/scene/Frame.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Light.h"
#include "platform/scene/Texture.h"

namespace platform::scene {

Frame* Frame::Create(Frame* parent) {
  Frame* frame = new Frame();
  // The parent takes its own reference. The result needs no check: a new frame can be neither an
  // ancestor of parent nor already its child.
  if (parent) parent->AddChild(frame);
  return frame;
}

void Frame::OnDestroy() {
  // Children outlive their parent only while someone else holds them.
  std::vector<Frame*> children;
  // The lists are emptied before anything is released, so a release that leads back to this frame
  // does not alter the vector being walked.
  children.swap(children_);
  for (Frame* child : children) {
    // Cleared before the release: a child held elsewhere lives on and would otherwise point to a
    // destroyed parent.
    child->parent_ = nullptr;
    child->Release();
  }
  std::vector<Visual*> visuals;
  visuals.swap(visuals_);
  for (Visual* visual : visuals) visual->Release();
  std::vector<Light*> lights;
  lights.swap(lights_);
  for (Light* light : lights) light->Release();
  texture_.Reset();
}

bool Frame::IsAncestorOf(const Frame* frame) const {
  // The walk starts at the frame itself, so a frame counts as its own ancestor. That lets AddChild
  // refuse self-adoption and loops with one test; a loop would keep walks up the parent links from
  // ending.
  for (const Frame* f = frame; f; f = f->parent_)
    if (f == this) return true;
  return false;
}

Result Frame::AddChild(Frame* child) {
  if (!child || child->IsAncestorOf(this)) return Result::SceneBadValue;
  if (child->parent_ == this) return Result::Ok;
  // The reference is taken before the old parent lets go, since DeleteChild releases what may be
  // the last one. The local transform is kept, so the child's place in the scene changes if the
  // two parents are placed differently.
  child->AddRef();
  if (child->parent_) child->parent_->DeleteChild(child);
  child->parent_ = this;
  children_.push_back(child);
  return Result::Ok;
}

Result Frame::DeleteChild(Frame* child) {
  // The pointer is only compared until it is found, so null or a stranger gives SceneNotFound.
  const auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return Result::SceneNotFound;
  children_.erase(it);
  child->parent_ = nullptr;
  // Comes last, because it may destroy the child.
  child->Release();
  return Result::Ok;
}

Frame* Frame::GetScene() {
  Frame* f = this;
  while (f->parent_) f = f->parent_;
  return f;
}

template <class T>
static Result AddHeld(std::vector<T*>& list, T* object) {
  if (!object) return Result::SceneBadValue;
  // A repeated add takes no second reference, so a single DeleteHeld balances any number of adds.
  if (std::find(list.begin(), list.end(), object) != list.end()) return Result::Ok;
  object->AddRef();
  list.push_back(object);
  return Result::Ok;
}

template <class T>
static Result DeleteHeld(std::vector<T*>& list, T* object) {
  const auto it = std::find(list.begin(), list.end(), object);
  if (it == list.end()) return Result::SceneNotFound;
  list.erase(it);
  object->Release();
  return Result::Ok;
}

Result Frame::AddVisual(Visual* visual) { return AddHeld(visuals_, visual); }
Result Frame::DeleteVisual(Visual* visual) { return DeleteHeld(visuals_, visual); }
Result Frame::AddLight(Light* light) { return AddHeld(lights_, light); }
Result Frame::DeleteLight(Light* light) { return DeleteHeld(lights_, light); }

Result Frame::AddTransform(CombineType combine, const Matrix4& matrix) {
  switch (combine) {
    case CombineType::Replace: local_ = matrix; break;
    // The left factor acts first. With a local translation of 5 along x and a scale of 2, Before
    // takes x = 1 to 2 and then 7; After takes it to 6 and then 12.
    case CombineType::Before: local_ = MatrixMultiply(matrix, local_); break;
    case CombineType::After: local_ = MatrixMultiply(local_, matrix); break;
    default: return Result::SceneBadValue;
  }
  return Result::Ok;
}

Result Frame::AddTranslation(CombineType combine, float x, float y, float z) {
  return AddTransform(combine, MatrixTranslation(x, y, z));
}

Result Frame::AddScale(CombineType combine, float x, float y, float z) {
  return AddTransform(combine, MatrixScale(x, y, z));
}

Result Frame::AddRotation(CombineType combine, float x, float y, float z, float theta) {
  // A zero axis gives no direction to turn about.
  if (x == 0 && y == 0 && z == 0) return Result::SceneBadValue;
  return AddTransform(combine, MatrixRotation({x, y, z}, theta));
}

Matrix4 Frame::GetWorldTransform() const {
  Matrix4 world = local_;
  // Parents are multiplied on the right, nearest first, so a point passes through each space in
  // turn up to the scene.
  for (const Frame* f = parent_; f; f = f->parent_) world = MatrixMultiply(world, f->local_);
  return world;
}

Matrix4 Frame::ReferenceToWorld(const Frame* reference) {
  return reference ? reference->GetWorldTransform() : MatrixIdentity();
}

// Carries scene coordinates into the parent's space (the identity for a top frame).
Matrix4 Frame::WorldToParent() const {
  Matrix4 inverse;
  // A parent transform without an inverse, such as one with zero scale, also gives the identity;
  // scene coordinates are then taken as the parent's.
  if (!parent_ || !MatrixInverse(parent_->GetWorldTransform(), inverse)) return MatrixIdentity();
  return inverse;
}

static Matrix4 InverseOrIdentity(const Matrix4& m) {
  Matrix4 inverse;
  return MatrixInverse(m, inverse) ? inverse : MatrixIdentity();
}

Result Frame::GetTransform(const Frame* reference, Matrix4& out) const {
  // From this frame to the scene, then into the reference: with no rotation or scale, a frame at x
  // = 7 seen from one at x = 5 has translation 2.
  out = MatrixMultiply(GetWorldTransform(), InverseOrIdentity(ReferenceToWorld(reference)));
  return Result::Ok;
}

Result Frame::SetPosition(const Frame* reference, float x, float y, float z) {
  // Under an unrotated, unscaled parent at x = 10, a scene position of x = 12 is stored as 2. Only
  // row 3 is written, so orientation and scale stay.
  const Vector3 world = TransformPoint({x, y, z}, ReferenceToWorld(reference));
  const Vector3 local = TransformPoint(world, WorldToParent());
  local_.m[3][0] = local.x;
  local_.m[3][1] = local.y;
  local_.m[3][2] = local.z;
  return Result::Ok;
}

Result Frame::GetPosition(const Frame* reference, Vector3& out) const {
  Matrix4 m;
  GetTransform(reference, m);
  out = {m.m[3][0], m.m[3][1], m.m[3][2]};
  return Result::Ok;
}

// Any unit vector at right angles to v.
static Vector3 Perpendicular(const Vector3& v) {
  // Crossing v with an axis nearly parallel to it would give almost zero. For a unit v whose x is
  // 0.9 or more in size, the y axis is used instead.
  const Vector3 axis = std::fabs(v.x) < 0.9f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
  return VectorNormalize(VectorCross(axis, v));
}

Result Frame::SetOrientation(const Frame* reference, float dx, float dy, float dz, float ux, float uy,
                                  float uz) {
  const Matrix4 refWorld = ReferenceToWorld(reference);
  // The three axes in scene space, made orthonormal there.
  const Vector3 z = VectorNormalize(TransformDirection({dx, dy, dz}, refWorld));
  if (VectorLength(z) == 0) return Result::SceneBadValue;
  // The up vector need not be at right angles to the direction; it only fixes the plane, and y is
  // computed anew below. Up (0, 1, 0) with z (0, 0, 1) gives x (1, 0, 0) and y (0, 1, 0).
  Vector3 x = VectorNormalize(VectorCross(TransformDirection({ux, uy, uz}, refWorld), z));
  // The cross product vanishes when up is zero or parallel to the direction; any perpendicular
  // then serves as x.
  if (VectorLength(x) == 0) x = Perpendicular(z);
  const Vector3 y = VectorCross(z, x);
  Matrix4 rotation;
  const Vector3 axes[3] = {x, y, z};
  for (int i = 0; i < 3; i++) {
    rotation.m[i][0] = axes[i].x;
    rotation.m[i][1] = axes[i].y;
    rotation.m[i][2] = axes[i].z;
  }
  const Matrix4 local = MatrixMultiply(rotation, WorldToParent());
  // Row 3 is left alone, so the frame stays in place. The rows written replace the former scale
  // along with the rotation.
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) local_.m[i][j] = local.m[i][j];
  return Result::Ok;
}

Result Frame::GetOrientation(const Frame* reference, Vector3* direction, Vector3* up) const {
  Matrix4 m;
  GetTransform(reference, m);
  // Rows 2 and 1 are where the frame's z and y axes end up; normalising removes the scale.
  if (direction) *direction = VectorNormalize({m.m[2][0], m.m[2][1], m.m[2][2]});
  if (up) *up = VectorNormalize({m.m[1][0], m.m[1][1], m.m[1][2]});
  return Result::Ok;
}

Result Frame::LookAt(const Frame* target, const Frame* reference, FrameConstraint constraint) {
  if (!target) return Result::SceneBadValue;
  Vector3 from, to;
  GetPosition(reference, from);
  target->GetPosition(reference, to);
  Vector3 direction = VectorSubtract(to, from);
  Vector3 up{0, 1, 0};
  // Any other constraint keeps the full direction and takes the reference's y axis as up.
  if (constraint == FrameConstraint::ConstrainX || constraint == FrameConstraint::ConstrainY) {
    Matrix4 m;
    GetTransform(reference, m);
    const int row = constraint == FrameConstraint::ConstrainX ? 0 : 1;
    const Vector3 axis = VectorNormalize({m.m[row][0], m.m[row][1], m.m[row][2]});
    // Removing the part along the held axis leaves a turn about that axis alone: with axis (0, 1,
    // 0), direction (3, 4, 0) becomes (3, 0, 0).
    direction = VectorSubtract(direction, VectorScale(axis, VectorDot(direction, axis)));
    // For the x axis, up is chosen so that SetOrientation's cross product of up and direction
    // gives that same axis back.
    up = row == 1 ? axis : VectorCross(VectorNormalize(direction), axis);
  }
  // The target is at the same place or lies straight along the held axis, so there is nothing to
  // turn towards and the orientation stays.
  if (VectorLength(direction) == 0) return Result::Ok;
  return SetOrientation(reference, direction.x, direction.y, direction.z, up.x, up.y, up.z);
}

Result Frame::Transform(Vector3& world, const Vector3& local) const {
  world = TransformPoint(local, GetWorldTransform());
  return Result::Ok;
}

Result Frame::InverseTransform(Vector3& local, const Vector3& world) const {
  Matrix4 inverse;
  // Reports a transform without an inverse and leaves local unwritten, where the reference helpers
  // fall back on the identity.
  if (!MatrixInverse(GetWorldTransform(), inverse)) return Result::SceneBadValue;
  local = TransformPoint(world, inverse);
  return Result::Ok;
}

// A direction given relative to reference, carried into the parent's space.
static Vector3 ReferenceDirectionToParent(const Frame* reference, const Vector3& v,
                                          const Matrix4& worldToParent) {
  const Matrix4 refWorld = reference ? reference->GetWorldTransform() : MatrixIdentity();
  return TransformDirection(TransformDirection(v, refWorld), worldToParent);
}

Result Frame::SetRotation(const Frame* reference, float x, float y, float z, float theta) {
  // Stored in the parent's space, which is where Move applies it. The reference is used only now;
  // its later turns do not change the stored axis.
  rotationAxis_ = ReferenceDirectionToParent(reference, {x, y, z}, WorldToParent());
  rotationTheta_ = theta;
  return Result::Ok;
}

Result Frame::GetRotation(const Frame* reference, Vector3& axis, float& theta) const {
  const Matrix4 parentWorld = parent_ ? parent_->GetWorldTransform() : MatrixIdentity();
  const Vector3 world = TransformDirection(rotationAxis_, parentWorld);
  axis = TransformDirection(world, InverseOrIdentity(ReferenceToWorld(reference)));
  theta = rotationTheta_;
  return Result::Ok;
}

Result Frame::SetVelocity(const Frame* reference, float x, float y, float z) {
  // The parent's scale is divided out: under a parent scaled by 2, a scene velocity of 4 is stored
  // as 2. GetVelocity goes the opposite way.
  velocity_ = ReferenceDirectionToParent(reference, {x, y, z}, WorldToParent());
  return Result::Ok;
}

Result Frame::GetVelocity(const Frame* reference, Vector3& out) const {
  const Matrix4 parentWorld = parent_ ? parent_->GetWorldTransform() : MatrixIdentity();
  const Vector3 world = TransformDirection(velocity_, parentWorld);
  out = TransformDirection(world, InverseOrIdentity(ReferenceToWorld(reference)));
  return Result::Ok;
}

Result Frame::Move(float delta) {
  if (rotationTheta_ != 0 && VectorLength(rotationAxis_) > 0) {
    // Turn about the frame's own origin, keeping its place in the parent.
    const Vector3 origin{local_.m[3][0], local_.m[3][1], local_.m[3][2]};
    // Multiplying on the right turns about the parent's origin, so a translation left in place
    // would swing round it, as (5, 0, 0) would in a quarter turn.
    local_.m[3][0] = local_.m[3][1] = local_.m[3][2] = 0;
    local_ = MatrixMultiply(local_, MatrixRotation(rotationAxis_, rotationTheta_ * delta));
    local_.m[3][0] = origin.x;
    local_.m[3][1] = origin.y;
    local_.m[3][2] = origin.z;
  }
  // Velocity is distance per unit of delta: 2 with a delta of 0.5 adds 1.
  local_.m[3][0] += velocity_.x * delta;
  local_.m[3][1] += velocity_.y * delta;
  local_.m[3][2] += velocity_.z * delta;
  // Children get the same delta even when this frame has no motion of its own.
  for (Frame* child : children_) child->Move(delta);
  return Result::Ok;
}

Result Frame::SetColor(uint32_t color) {
  color_ = color;
  return Result::Ok;
}

Result Frame::SetColorRGB(float r, float g, float b) { return SetColor(SceneColorRGB(r, g, b)); }

Result Frame::SetTexture(Texture* texture) {
  texture_.Reset(texture);
  return Result::Ok;
}

Result Frame::SetSceneBackground(uint32_t color) {
  // Like the fog settings below, this is stored on the frame it is called on, whether or not that
  // is the top of the tree.
  background_ = color;
  return Result::Ok;
}

Result Frame::SetSceneBackgroundRGB(float r, float g, float b) {
  return SetSceneBackground(SceneColorRGB(r, g, b));
}

Result Frame::SetSceneFogEnable(bool enable) {
  fogEnable_ = enable;
  return Result::Ok;
}

Result Frame::SetSceneFogColor(uint32_t color) {
  fogColor_ = color;
  return Result::Ok;
}

Result Frame::SetSceneFogMode(FogMode mode) {
  // Refuses values cast from other numbers, leaving the former mode in force.
  if (mode != FogMode::Linear && mode != FogMode::Exponential && mode != FogMode::ExponentialSquared)
    return Result::SceneBadValue;
  fogMode_ = mode;
  return Result::Ok;
}

Result Frame::SetSceneFogMethod(FogMethod method) {
  if (method != FogMethod::Vertex && method != FogMethod::Table) return Result::SceneBadValue;
  fogMethod_ = method;
  return Result::Ok;
}

Result Frame::SetSceneFogParams(float start, float end, float density) {
  fogStart_ = start;
  fogEnd_ = end;
  fogDensity_ = density;
  return Result::Ok;
}

Result Frame::GetSceneFogParams(float* start, float* end, float* density) const {
  // A null pointer skips that value, so callers can ask for just the ones they need.
  if (start) *start = fogStart_;
  if (end) *end = fogEnd_;
  if (density) *density = fogDensity_;
  return Result::Ok;
}

Result Frame::SetSortMode(SortMode mode) {
  sortMode_ = mode;
  return Result::Ok;
}

}  // namespace platform::scene
