// Animations: keys of rotation, scale, position or whole matrix over time for one frame;
// setting a time poses the frame. Animation sets group the animations of a model and set
// one time on all of them; they load from text .x data.
#pragma once

#include <vector>

#include "platform/scene/Frame.h"
#include "platform/scene/Object.h"
#include "platform/scene/XFile.h"

namespace platform::scene {

enum class AnimationKeyKind { Rotation = 0, Scale = 1, Position = 2, Matrix = 4 };

struct AnimationKey {
  AnimationKeyKind kind = AnimationKeyKind::Position;
  float time = 0;
  Quaternion rotation;  // Rotation keys
  Vector3 vector;       // Scale and Position keys
  Matrix4 matrix;       // Matrix keys
};

class Animation : public Object {
 public:
  static Animation* Create();

  ObjectKind GetKind() const override { return ObjectKind::Animation; }

  // AnimationOption bits. Without Open or Closed an animation is open: times before the
  // first key or after the last hold the end keys; a closed one wraps over its last key time.
  Result SetOptions(uint32_t options);
  uint32_t GetOptions() const { return options_; }
  Result AddRotateKey(float time, const Quaternion& rotation);
  Result AddScaleKey(float time, float x, float y, float z);
  Result AddPositionKey(float time, float x, float y, float z);
  Result AddMatrixKey(float time, const Matrix4& matrix);
  // Adds keys as the calls above would one after another, or none when a time is not finite.
  Result AddKeys(const std::vector<AnimationKey>& keys);
  Result DeleteKey(float time);  // every key at that time
  const std::vector<AnimationKey>& GetKeys() const { return keys_; }

  // The frame posed by SetTime (held). Components without keys keep the frame's values
  // from the moment it was set.
  Result SetFrame(Frame* frame);
  Frame* GetFrame() const { return frame_.Get(); }
  Result SetTime(float time);

 private:
  Animation() = default;
  bool Interpolate(AnimationKeyKind kind, float time, AnimationKey& out) const;
  Result AddKey(const AnimationKey& key);
  void IndexKeys() const;

  uint32_t options_ = AnimationOption::Open | AnimationOption::LinearPosition | AnimationOption::Position |
                      AnimationOption::ScaleAndRotation;
  std::vector<AnimationKey> keys_;  // ordered by time
  // Per kind, the positions of its keys in keys_; listed again on first use after a change.
  mutable std::vector<uint32_t> kindKeys_[5];
  mutable bool keysIndexed_ = false;
  Ref<Frame> frame_;
  Vector3 baseScale_{1, 1, 1};
  Quaternion baseRotation_;
  Vector3 basePosition_;
};

class AnimationSet : public Object {
 public:
  static AnimationSet* Create();

  ObjectKind GetKind() const override { return ObjectKind::AnimationSet; }

  Result AddAnimation(Animation* animation);
  Result DeleteAnimation(Animation* animation);
  const std::vector<Ref<Animation>>& GetAnimations() const { return animations_; }
  Result SetTime(float time);
  // Loads the frames of .x data under parent and the animations of its animation sets.
  Result Load(const XSource& source, TextureLoadCallback callback, void* arg, Frame* parent);
  // Saves the animations as text .x (the frames they pose are named, not written).
  Result Save(const char* path) const;

 private:
  AnimationSet() = default;
  std::vector<Ref<Animation>> animations_;
};

}  // namespace platform::scene
