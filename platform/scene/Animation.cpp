/*
 * Keeps an animation's keys in one list sorted by time and turns a given time into the local
 * transform of the frame it holds. Adding or deleting keys marks the per-kind index stale, and the
 * next lookup rebuilds it, so posing needs only a binary search. SetTime looks for matrix keys
 * first; without them it composes scale, rotation and position, falling back on the values
 * SetFrame read from the frame. An animation set passes one time to its animations and leaves
 * reading and writing .x data to the XFile code.
 */
#include "platform/scene/Animation.h"

#include <algorithm>
#include <cmath>

namespace platform::scene {

Animation* Animation::Create() { return new Animation(); }

Result Animation::SetOptions(uint32_t options) {
  const uint32_t known = AnimationOption::Open | AnimationOption::Closed | AnimationOption::LinearPosition |
                         AnimationOption::SplinePosition | AnimationOption::ScaleAndRotation |
                         AnimationOption::Position;
  if (options & ~known) return Result::SceneBadValue;
  // Neither bit is also accepted: Interpolate tests only for Closed, so no bit means open. It
  // likewise tests only for SplinePosition, which wins when both position bits are set. A refused
  // call leaves the former options in place.
  if ((options & AnimationOption::Open) && (options & AnimationOption::Closed)) return Result::SceneBadValue;
  options_ = options;
  return Result::Ok;
}

static Result InsertKey(std::vector<AnimationKey>& keys, const AnimationKey& key) {
  // A NaN compares false with every time, which would break the sorted order that the binary
  // searches rely on.
  if (!std::isfinite(key.time)) return Result::SceneBadValue;
  // The upper bound puts a key after those of equal time: a new key at 5 among 0, 5, 5, 9 goes in
  // at index 3.
  const auto at = std::upper_bound(keys.begin(), keys.end(), key.time,
                                   [](float t, const AnimationKey& k) { return t < k.time; });
  keys.insert(at, key);
  return Result::Ok;
}

Result Animation::AddKey(const AnimationKey& key) {
  keysIndexed_ = false;
  return InsertKey(keys_, key);
}

// Walking keys_ in order leaves each kind's list in time order too. The lists hold positions,
// which change with each insertion or deletion, hence the flag. The kind's value is the slot
// number: Matrix is 4, so five lists are needed although no enumerator uses slot 3.
void Animation::IndexKeys() const {
  keysIndexed_ = true;
  for (std::vector<uint32_t>& list : kindKeys_) list.clear();
  for (size_t i = 0; i < keys_.size(); i++) kindKeys_[static_cast<size_t>(keys_[i].kind)].push_back(static_cast<uint32_t>(i));
}

// A file lists the keys of each kind in time order, one kind after another: inserting them
// one by one would move the later keys of the other kinds again and again.
Result Animation::AddKeys(const std::vector<AnimationKey>& keys) {
  // All times are checked before the first key goes in, so a bad one in the middle leaves the
  // animation unchanged.
  for (const AnimationKey& key : keys)
    if (!std::isfinite(key.time)) return Result::SceneBadValue;
  keysIndexed_ = false;
  const auto byTime = [](const AnimationKey& a, const AnimationKey& b) { return a.time < b.time; };
  // Kept as an offset because the insertion may reallocate the vector and invalidate iterators.
  const auto old = static_cast<std::ptrdiff_t>(keys_.size());
  keys_.insert(keys_.end(), keys.begin(), keys.end());
  // Stable both ways: equal times keep the order in which they were added, as InsertKey
  // does. Keys listed in time order after the last one held need neither step.
  const auto added = keys_.begin() + old;
  if (!std::is_sorted(added, keys_.end(), byTime)) std::stable_sort(added, keys_.end(), byTime);
  // With 0, 10 held and 5, 3 added, the new part is sorted to 3, 5; since 3 is before 10, the
  // merge gives 0, 3, 5, 10. A first new time equal to the last held one needs no merge.
  if (old > 0 && added != keys_.end() && added->time < (added - 1)->time)
    std::inplace_merge(keys_.begin(), added, keys_.end(), byTime);
  return Result::Ok;
}

Result Animation::AddRotateKey(float time, const Quaternion& rotation) {
  AnimationKey key;
  key.kind = AnimationKeyKind::Rotation;
  key.time = time;
  key.rotation = rotation;
  return AddKey(key);
}

Result Animation::AddScaleKey(float time, float x, float y, float z) {
  AnimationKey key;
  key.kind = AnimationKeyKind::Scale;
  key.time = time;
  key.vector = {x, y, z};
  return AddKey(key);
}

Result Animation::AddPositionKey(float time, float x, float y, float z) {
  AnimationKey key;
  key.kind = AnimationKeyKind::Position;
  key.time = time;
  key.vector = {x, y, z};
  return AddKey(key);
}

Result Animation::AddMatrixKey(float time, const Matrix4& matrix) {
  AnimationKey key;
  key.kind = AnimationKeyKind::Matrix;
  key.time = time;
  key.matrix = matrix;
  return AddKey(key);
}

Result Animation::DeleteKey(float time) {
  const size_t before = keys_.size();
  // The comparison is exact, so the time must be the very float that was stored. Keys of all kinds
  // at that time go together.
  std::erase_if(keys_, [time](const AnimationKey& k) { return k.time == time; });
  keysIndexed_ = false;
  return keys_.size() == before ? Result::SceneNotFound : Result::Ok;
}

Result Animation::SetFrame(Frame* frame) {
  frame_.Reset(frame);
  // The base values of an earlier frame stay behind, but SetTime does not use them while no frame
  // is set.
  if (!frame) return Result::Ok;
  // The frame's present scale, rotation and position stand in for missing keys.
  const Matrix4& m = frame->GetLocalTransform();
  Matrix4 rotation;
  float scale[3];
  // SetTime scales before it rotates, so row i of the transform is a rotation axis times scale i.
  // A row (0, 2, 0) splits into scale 2 and axis (0, 1, 0).
  for (int i = 0; i < 3; i++) {
    const Vector3 row{m.m[i][0], m.m[i][1], m.m[i][2]};
    scale[i] = VectorLength(row);
    const Vector3 unit = VectorNormalize(row);
    rotation.m[i][0] = unit.x;
    rotation.m[i][1] = unit.y;
    rotation.m[i][2] = unit.z;
  }
  baseScale_ = {scale[0], scale[1], scale[2]};
  baseRotation_ = QuaternionFromMatrix(rotation);
  basePosition_ = {m.m[3][0], m.m[3][1], m.m[3][2]};
  return Result::Ok;
}

// The curve passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the slopes there. For
// 0, 0, 10, 10 a t of 0.25 gives about 2.03, where a straight line gives 2.5.
static Vector3 CatmullRom(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float t) {
  const float t2 = t * t, t3 = t2 * t;
  const auto axis = [&](float a, float b, float c, float d) {
    return 0.5f * ((2 * b) + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
  };
  return {axis(p0.x, p1.x, p2.x, p3.x), axis(p0.y, p1.y, p2.y, p3.y), axis(p0.z, p1.z, p2.z, p3.z)};
}

static Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
  return VectorAdd(a, VectorScale(VectorSubtract(b, a), t));
}

// The value of one kind of key at a time; false when there are no keys of that kind.
bool Animation::Interpolate(AnimationKeyKind kind, float time, AnimationKey& out) const {
  // The keys of each kind are listed in time order after they change: posing runs for every
  // frame of every animated model on every drawn frame.
  if (!keysIndexed_) IndexKeys();
  const std::vector<uint32_t>& list = kindKeys_[static_cast<size_t>(kind)];
  if (list.empty()) return false;
  const size_t count = list.size();
  const AnimationKey* first = &keys_[list.front()];
  const AnimationKey* last = &keys_[list.back()];
  // Each kind wraps over its own first and last key. With keys from 10 to 30, time 45 becomes 10 +
  // fmod(35, 20) = 25, and time 30 becomes 10. The test for a positive length keeps fmod from
  // dividing by zero when there is one key or all share a time.
  if ((options_ & AnimationOption::Closed) && last->time > first->time) {
    time = first->time + std::fmod(time - first->time, last->time - first->time);
    // fmod keeps the sign of its first argument: time 5 gives 10 - 5 = 5, and adding the length 20
    // brings it to 25.
    if (time < first->time) time += last->time - first->time;
  }
  if (time <= first->time || count == 1) {
    out = *first;
    return true;
  }
  if (time >= last->time) {
    out = *last;
    return true;
  }
  // b: the first key at or after time (never the first key); a the one before it; before
  // and after the keys around them, repeated at the ends.
  const auto at = std::lower_bound(list.begin() + 1, list.end(), time,
                                   [this](uint32_t index, float t) { return keys_[index].time < t; });
  const size_t i = static_cast<size_t>(at - list.begin());
  const AnimationKey* pa = &keys_[list[i - 1]];
  const AnimationKey* pb = &keys_[list[i]];
  const AnimationKey* before = &keys_[list[i >= 2 ? i - 2 : i - 1]];
  const AnimationKey* after = &keys_[list[i + 1 < count ? i + 1 : i]];
  const AnimationKey& a = *pa;
  const AnimationKey& b = *pb;
  const float span = b.time - a.time;
  const float t = span > 0 ? (time - a.time) / span : 0;
  out = a;
  out.time = time;
  switch (kind) {
    case AnimationKeyKind::Rotation: out.rotation = QuaternionSlerp(a.rotation, b.rotation, t); break;
    case AnimationKeyKind::Scale: out.vector = Lerp(a.vector, b.vector, t); break;
    case AnimationKeyKind::Position:
      if (options_ & AnimationOption::SplinePosition) {
        out.vector = CatmullRom(before->vector, a.vector, b.vector, after->vector, t);
      } else {
        out.vector = Lerp(a.vector, b.vector, t);
      }
      break;
    case AnimationKeyKind::Matrix:
      // Elements are blended one by one, so axes between two rotated matrices do not keep their
      // length: halfway from (1, 0, 0) to (0, 1, 0) is (0.5, 0.5, 0).
      for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) out.matrix.m[r][c] = a.matrix.m[r][c] + (b.matrix.m[r][c] - a.matrix.m[r][c]) * t;
      break;
  }
  return true;
}

Result Animation::SetTime(float time) {
  if (!frame_) return Result::Ok;
  AnimationKey key;
  // Any matrix key settles the whole pose: the option bits and keys of other kinds are then not
  // looked at.
  if (Interpolate(AnimationKeyKind::Matrix, time, key)) return frame_->AddTransform(CombineType::Replace, key.matrix);
  // Each pose starts from the base values and not from the frame's present transform, so calls do
  // not accumulate and times may come in any order.
  Vector3 scale = baseScale_, position = basePosition_;
  Quaternion rotation = baseRotation_;
  if (options_ & AnimationOption::ScaleAndRotation) {
    if (Interpolate(AnimationKeyKind::Scale, time, key)) scale = key.vector;
    if (Interpolate(AnimationKeyKind::Rotation, time, key)) rotation = key.rotation;
  }
  if ((options_ & AnimationOption::Position) && Interpolate(AnimationKeyKind::Position, time, key))
    position = key.vector;
  // Position is written into row 3 after the product, so neither scale nor rotation affects it.
  Matrix4 m = MatrixMultiply(MatrixScale(scale.x, scale.y, scale.z), MatrixFromQuaternion(rotation));
  m.m[3][0] = position.x;
  m.m[3][1] = position.y;
  m.m[3][2] = position.z;
  return frame_->AddTransform(CombineType::Replace, m);
}

AnimationSet* AnimationSet::Create() { return new AnimationSet(); }

Result AnimationSet::AddAnimation(Animation* animation) {
  if (!animation) return Result::SceneBadValue;
  // An animation already in the set counts as success and is not listed twice, so it is posed once
  // per SetTime.
  for (const Ref<Animation>& a : animations_)
    if (a.Get() == animation) return Result::Ok;
  animations_.emplace_back(animation);
  return Result::Ok;
}

Result AnimationSet::DeleteAnimation(Animation* animation) {
  for (auto it = animations_.begin(); it != animations_.end(); ++it)
    if (it->Get() == animation) {
      animations_.erase(it);
      return Result::Ok;
    }
  return Result::SceneNotFound;
}

Result AnimationSet::SetTime(float time) {
  // Poses replace the frame's transform, so when two animations share a frame the later one in the
  // list wins.
  for (const Ref<Animation>& a : animations_) a->SetTime(time);
  return Result::Ok;
}

Result AnimationSet::Load(const XSource& source, TextureLoadCallback callback, void* arg, Frame* parent) {
  if (!parent) return Result::SceneBadValue;
  XDocument document;
  Result result = XFile_ReadDocument(source, document);
  // The whole document has to be read before loading starts, so a failure here leaves parent and
  // this set untouched.
  if (result != Result::Ok) return result;
  return XFile_LoadAnimationSet(document, XFile_MakeContext(source, callback, arg), parent, this);
}

Result AnimationSet::Save(const char* path) const {
  XWriter writer;
  writer.WriteAnimationSet(this);
  return writer.SaveToFile(path);
}

}  // namespace platform::scene
