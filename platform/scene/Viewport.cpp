/*
 * Maps between world space, the camera's view and device pixels, and finds the mesh faces under a
 * pixel. The camera frame's inverse world transform gives the view, and field_, front_ and back_
 * give the projection; Transform applies both, while InverseTransform and Pick go back through
 * PixelRay. Mapping and picking need a camera, but clearing does not. The immediate viewport is
 * made at first use and receives the current rectangle each time it is prepared.
 */
#include "platform/scene/Viewport.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Mesh.h"
#include "platform/scene/MeshBuilder.h"

namespace platform::scene {

Viewport* Viewport::Create(Device* device, Frame* camera, int x, int y, int width, int height) {
  if (!device) return nullptr;
  Viewport* viewport = new Viewport();
  // The device must be set before Configure, which checks the rectangle against the device's size.
  // The camera may be null here and be set later.
  viewport->device_.Reset(device);
  if (viewport->Configure(x, y, width, height) != Result::Ok) {
    viewport->Release();
    return nullptr;
  }
  viewport->camera_.Reset(camera);
  return viewport;
}

void Viewport::OnDestroy() {
  if (immediate_) immediate_->Release();
  if (material_) material_->Release();
  immediate_ = nullptr;
  material_ = nullptr;
  camera_.Reset();
  device_.Reset();
}

bool Viewport::Inside(int x, int y, int width, int height) const {
  if (x < 0 || y < 0 || width <= 0 || height <= 0) return false;
  // The sums are 64-bit because x + width could overflow an int.
  const int64_t right = int64_t{x} + width, bottom = int64_t{y} + height;
  return right <= device_->GetWidth() && bottom <= device_->GetHeight();
}

Result Viewport::Configure(int x, int y, int width, int height) {
  if (!Inside(x, y, width, height)) return Result::SceneBadValue;
  x_ = x;
  y_ = y;
  width_ = width;
  height_ = height;
  // An immediate viewport that exists already has to follow the new rectangle; otherwise it gets
  // it when it is made.
  if (immediate_) PrepareImmediate();
  return Result::Ok;
}

render::Viewport* Viewport::PrepareImmediate() {
  render::Device* device = device_->GetImmediateDevice();
  if (!device) return nullptr;
  if (!immediate_ && device->CreateViewport(&immediate_) != Result::Ok) return nullptr;
  render::ViewportDesc desc = {};
  desc.x = static_cast<uint32_t>(x_);
  desc.y = static_cast<uint32_t>(y_);
  desc.width = static_cast<uint32_t>(width_);
  desc.height = static_cast<uint32_t>(height_);
  // The clip volume, x and y from -1 to 1 and z from 0 to 1, matches what GetProjection produces.
  desc.clipX = -1.0f;
  desc.clipY = 1.0f;
  desc.clipWidth = 2.0f;
  desc.clipHeight = 2.0f;
  desc.minZ = 0.0f;
  desc.maxZ = 1.0f;
  immediate_->SetViewport(desc);
  return immediate_;
}

render::Viewport* Viewport::GetDirect3DViewport() { return PrepareImmediate(); }

Result Viewport::SetCamera(Frame* camera) {
  if (!camera) return Result::SceneBadValue;
  camera_.Reset(camera);
  return Result::Ok;
}

Result Viewport::SetFront(float distance) {
  // The negated test also refuses NaN. With SetBack this keeps 0 < front_ < back_, on which the
  // depth divisions rely. To move from 1..100 to 200..500, the back has to be set first.
  if (!(distance > 0) || distance >= back_) return Result::SceneBadValue;
  front_ = distance;
  return Result::Ok;
}

Result Viewport::SetBack(float distance) {
  if (!(distance > front_) || !std::isfinite(distance)) return Result::SceneBadValue;
  back_ = distance;
  return Result::Ok;
}

// The field is half the view's width at depth 1, so a larger value shows more of the scene.
Result Viewport::SetField(float field) {
  if (!(field > 0) || !std::isfinite(field)) return Result::SceneBadValue;
  field_ = field;
  return Result::Ok;
}

Result Viewport::ForceUpdate(int, int, int, int) { return Result::Ok; }

Result Viewport::Clear(uint32_t flags) {
  render::Viewport* immediate = PrepareImmediate();
  if (!immediate) return Result::SceneBadDevice;
  uint32_t mask = 0;
  if (flags & CLEAR_TARGET) mask |= render::CLEAR_TARGET;
  if (flags & CLEAR_ZBUFFER) mask |= render::CLEAR_ZBUFFER;
  const uint32_t colour = camera_ ? camera_->GetScene()->GetSceneBackground() : 0;
  return immediate->Clear(0, nullptr, mask, colour, 1.0f, 0);
}

Matrix4 Viewport::GetProjection() const {
  const float aspect = static_cast<float>(height_) / static_cast<float>(width_);
  const float q = back_ / (back_ - front_);
  Matrix4 p;
  p.m[0][0] = 1.0f / field_;
  p.m[1][1] = 1.0f / (field_ * aspect);
  p.m[2][2] = q;
  p.m[2][3] = 1.0f;
  p.m[3][2] = -front_ * q;
  p.m[3][3] = 0.0f;
  return p;
}

Matrix4 Viewport::GetView() const {
  Matrix4 view;
  // A camera transform that cannot be inverted, such as one with zero scale, gives the identity
  // view.
  if (!camera_ || !MatrixInverse(camera_->GetWorldTransform(), view)) return MatrixIdentity();
  return view;
}

Result Viewport::Transform(Vector4& screen, const Vector3& world) const {
  if (!camera_) return Result::SceneUnableToExecute;
  const Vector4 clip = TransformPoint4(TransformPoint(world, GetView()), GetProjection());
  if (clip.w == 0) {
    screen = {};
    return Result::Ok;
  }
  // The result stays homogeneous, so callers divide by w to get pixels. With x_ = 10, width 200
  // and clip.x / clip.w = 0.5, sx is 10 + 1.5 * 100 = 160. The sign of y flips because screen rows
  // run downwards.
  const float sx = static_cast<float>(x_) + (1.0f + clip.x / clip.w) * static_cast<float>(width_) / 2;
  const float sy = static_cast<float>(y_) + (1.0f - clip.y / clip.w) * static_cast<float>(height_) / 2;
  screen = {sx * clip.w, sy * clip.w, clip.z, clip.w};
  return Result::Ok;
}

// A screen pixel as a direction in camera space, at view depth 1.
static Vector3 PixelRay(const Viewport& viewport, float sx, float sy) {
  // Undoes the screen mapping of Transform: in a viewport at 0 with width 200, sx = 150 gives 0.5,
  // which is then scaled by the field.
  const float ndcX = (sx - static_cast<float>(viewport.GetX())) * 2.0f / static_cast<float>(viewport.GetWidth()) - 1;
  const float ndcY = 1 - (sy - static_cast<float>(viewport.GetY())) * 2.0f / static_cast<float>(viewport.GetHeight());
  const float aspect = static_cast<float>(viewport.GetHeight()) / static_cast<float>(viewport.GetWidth());
  return {ndcX * viewport.GetField(), ndcY * viewport.GetField() * aspect, 1.0f};
}

Result Viewport::InverseTransform(Vector3& world, const Vector4& screen) const {
  if (!camera_) return Result::SceneUnableToExecute;
  if (screen.w == 0) return Result::SceneBadValue;
  const float depth = screen.z / screen.w;
  // Solves the projection's depth formula for the view depth: 0 gives front_ and 1 gives back_.
  // With front 1 and back 101, a depth of 0.5 is 101 / 51, about 1.98.
  const float z = front_ * back_ / (back_ - depth * (back_ - front_));
  const Vector3 ray = PixelRay(*this, screen.x / screen.w, screen.y / screen.w);
  world = TransformPoint(VectorScale(ray, z), camera_->GetWorldTransform());
  return Result::Ok;
}

namespace {

struct PickSearch {
  const Viewport* viewport;
  Matrix4 view;
  Vector3 ray;  // camera space, z = 1
  float sx, sy;
  std::vector<PickRecord>* out;
  // Runs parallel to out: entry i is the view depth of record i.
  std::vector<float> depths;
};

// Distance along the ray (origin o, direction d) to triangle a b c, or a negative value.
float HitTriangle(const Vector3& o, const Vector3& d, const Vector3& a, const Vector3& b, const Vector3& c) {
  const Vector3 e1 = VectorSubtract(b, a), e2 = VectorSubtract(c, a);
  const Vector3 p = VectorCross(d, e2);
  const float det = VectorDot(e1, p);
  if (std::fabs(det) < 1e-12f) return -1;
  const float inv = 1.0f / det;
  const Vector3 s = VectorSubtract(o, a);
  const float u = VectorDot(s, p) * inv;
  if (u < 0 || u > 1) return -1;
  const Vector3 q = VectorCross(s, e1);
  const float v = VectorDot(d, q) * inv;
  if (v < 0 || u + v > 1) return -1;
  return VectorDot(e2, q) * inv;
}

void PickGroups(PickSearch& search, Visual* visual, const std::vector<MeshGroup>& groups, const Frame* frame,
                const Matrix4& world) {
  Matrix4 toLocal;
  // The ray is brought into the mesh's space once, which saves transforming each vertex. Its
  // direction is not normalised, since that would change the parameter t. A transform without an
  // inverse skips the visual.
  if (!MatrixInverse(MatrixMultiply(world, search.view), toLocal)) return;
  const Vector3 origin = TransformPoint({0, 0, 0}, toLocal);
  const Vector3 direction = TransformDirection(search.ray, toLocal);
  const float front = search.viewport->GetFront(), back = search.viewport->GetBack();
  for (size_t g = 0; g < groups.size(); g++) {
    const MeshGroup& group = groups[g];
    float best = -1;
    int bestFace = 0;
    size_t at = 0;
    for (size_t f = 0; f < group.faceSizes.size(); f++) {
      const uint32_t size = group.faceSizes[f];
      const Vector3& a = group.vertices[group.corners[at]].position;
      // Splits the face into a fan around its first corner: 5 corners give 0-1-2, 0-2-3 and 0-3-4.
      for (uint32_t c = 1; c + 1 < size; c++) {
        // The ray's parameter is the view depth, since the ray has z = 1 in camera space.
        const float t = HitTriangle(origin, direction, a, group.vertices[group.corners[at + c]].position,
                                    group.vertices[group.corners[at + c + 1]].position);
        if (t >= front && t <= back && (best < 0 || t < best)) {
          best = t;
          bestFace = static_cast<int>(f);
        }
      }
      at += size;
    }
    // Each group adds at most one record, for its nearest face.
    if (best < 0) continue;
    PickRecord record;
    record.visual.Reset(visual);
    std::vector<const Frame*> path;
    for (const Frame* f = frame; f; f = f->GetParent()) path.push_back(f);
    // The path was gathered upwards, so it is reversed to run from the root to the visual's frame.
    for (auto it = path.rbegin(); it != path.rend(); ++it) record.frames.emplace_back(const_cast<Frame*>(*it));
    record.group = static_cast<int>(g);
    record.face = bestFace;
    // The same depth that the projection gives, so InverseTransform with w = 1 leads back to the
    // hit point.
    record.position = {search.sx, search.sy, back * (best - front) / ((back - front) * best)};
    search.out->push_back(std::move(record));
    search.depths.push_back(best);
  }
}

void PickFrame(PickSearch& search, const Frame* frame, const Matrix4& parentWorld) {
  const Matrix4 world = MatrixMultiply(frame->GetLocalTransform(), parentWorld);
  for (Visual* visual : frame->GetVisuals()) {
    if (Mesh* mesh = visual->AsMesh())
      PickGroups(search, visual, mesh->GetGroups(), frame, world);
    else if (MeshBuilder* builder = visual->AsMeshBuilder())
      PickGroups(search, visual, builder->GetGroups(), frame, world);
  }
  // Hits of a frame's own visuals come before those of its children, which settles the order of
  // equal depths.
  for (const Frame* child : frame->GetChildren()) PickFrame(search, child, world);
}

}  // namespace

Result Viewport::Pick(int x, int y, std::vector<PickRecord>& out) const {
  out.clear();
  if (!camera_) return Result::SceneUnableToExecute;
  if (x < x_ || y < y_ || x >= x_ + width_ || y >= y_ + height_) return Result::SceneBadValue;
  PickSearch search;
  search.viewport = this;
  search.view = GetView();
  // The ray goes through the pixel's centre.
  search.sx = static_cast<float>(x) + 0.5f;
  search.sy = static_cast<float>(y) + 0.5f;
  search.ray = PixelRay(*this, search.sx, search.sy);
  std::vector<PickRecord> hits;
  search.out = &hits;
  Frame* scene = camera_->GetScene();
  PickFrame(search, scene, MatrixIdentity());
  // Indices are sorted instead of records, because the depths are kept in a separate list; the
  // stable sort keeps search order for ties.
  std::vector<size_t> order(hits.size());
  for (size_t i = 0; i < order.size(); i++) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return search.depths[a] < search.depths[b]; });
  for (size_t i : order) out.push_back(std::move(hits[i]));
  return Result::Ok;
}

}  // namespace platform::scene
