#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/scene/Animation.h"
#include "platform/scene/Frame.h"

using namespace platform;
using namespace platform::scene;

namespace {

// Keys of several kinds interleaved in time: each kind is interpolated among its own keys,
// and adding or deleting keys later is seen by the next pose.
TEST(Animation, KindsInterleavedInTimePoseFromTheirOwnKeys) {
  Frame* frame = Frame::Create(nullptr);
  Animation* animation = Animation::Create();
  ASSERT_EQ(animation->SetFrame(frame), Result::Ok);
  animation->AddPositionKey(0, 0, 0, 0);
  animation->AddRotateKey(5, Quaternion{});
  animation->AddPositionKey(10, 10, 0, 0);
  const float half = std::numbers::pi_v<float> / 4;  // a quarter turn about y
  animation->AddRotateKey(15, Quaternion{std::cos(half), {0, std::sin(half), 0}});
  animation->AddPositionKey(20, 10, 10, 0);
  struct Case {
    float time, x, y;
  } cases[] = {{-3, 0, 0}, {0, 0, 0}, {4, 4, 0}, {10, 10, 0}, {15, 10, 5}, {20, 10, 10}, {30, 10, 10}};
  for (const Case& c : cases) {
    animation->SetTime(c.time);
    Vector3 position;
    frame->GetPosition(nullptr, position);
    EXPECT_NEAR(position.x, c.x, 1e-4f) << c.time;
    EXPECT_NEAR(position.y, c.y, 1e-4f) << c.time;
  }
  // Halfway between the rotation keys: an eighth of a turn; the z axis leans towards x.
  animation->SetTime(10);
  Vector3 direction;
  frame->GetOrientation(nullptr, &direction, nullptr);
  EXPECT_NEAR(direction.x, std::sin(std::numbers::pi_v<float> / 4), 1e-3f);
  // Without the key at 10 the position runs straight from the first key to the last.
  ASSERT_EQ(animation->DeleteKey(10), Result::Ok);
  animation->SetTime(15);
  Vector3 position;
  frame->GetPosition(nullptr, position);
  EXPECT_NEAR(position.x, 7.5f, 1e-4f);
  EXPECT_NEAR(position.y, 7.5f, 1e-4f);
  animation->AddPositionKey(16, 0, 0, 0);
  animation->SetTime(16);
  frame->GetPosition(nullptr, position);
  EXPECT_NEAR(position.x, 0.0f, 1e-4f);
  animation->Release();
  frame->Release();
}

// Keys added together land where adding them one at a time puts them: in time order, and at
// equal times in the order added, after the keys already there. Keys are told apart by a
// serial number in their position.
TEST(Animation, KeysAddedTogetherLandAsWhenAddedOneByOne) {
  const float times[] = {5, 0, 5, 2, 9, 2, 5, 0, 7};
  const float earlier[] = {5, 2, 0};  // keys the animation holds before
  Ref<Animation> single = Ref<Animation>::Adopt(Animation::Create());
  Ref<Animation> together = Ref<Animation>::Adopt(Animation::Create());
  for (Animation* a : {single.Get(), together.Get()})
    for (float t : earlier) a->AddPositionKey(t, -100 - t, 0, 0);
  std::vector<AnimationKey> keys;
  for (size_t i = 0; i < std::size(times); i++) {
    AnimationKey key;
    key.kind = i % 2 ? AnimationKeyKind::Scale : AnimationKeyKind::Position;
    key.time = times[i];
    key.vector = {static_cast<float>(i), 0, 0};
    keys.push_back(key);
    if (i % 2)
      single->AddScaleKey(times[i], static_cast<float>(i), 0, 0);
    else
      single->AddPositionKey(times[i], static_cast<float>(i), 0, 0);
  }
  ASSERT_EQ(together->AddKeys(keys), Result::Ok);
  // Worked out by hand: at 0 the old key (-100), then 1, 7; at 2: -102, 3, 5; at 5: -105, 0, 2, 6; 8; 4.
  const float expected[] = {-100, 1, 7, -102, 3, 5, -105, 0, 2, 6, 8, 4};
  for (const Animation* a : {single.Get(), together.Get()}) {
    ASSERT_EQ(a->GetKeys().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); i++) EXPECT_EQ(a->GetKeys()[i].vector.x, expected[i]) << i;
  }
  for (size_t i = 0; i < std::size(expected); i++)
    EXPECT_EQ(single->GetKeys()[i].kind, together->GetKeys()[i].kind) << i;

  // Lists already in time order: one that goes among the keys held, one after all of them.
  for (const std::vector<float>& list : {std::vector<float>{0, 5, 5, 12}, std::vector<float>{12, 20}}) {
    keys.clear();
    for (float t : list) {
      AnimationKey key;
      key.kind = AnimationKeyKind::Rotation;
      key.time = t;
      key.rotation.s = 50 + static_cast<float>(keys.size());
      keys.push_back(key);
      single->AddRotateKey(t, key.rotation);
    }
    ASSERT_EQ(together->AddKeys(keys), Result::Ok);
  }
  ASSERT_EQ(together->GetKeys().size(), single->GetKeys().size());
  for (size_t i = 0; i < single->GetKeys().size(); i++) {
    const AnimationKey& a = single->GetKeys()[i];
    const AnimationKey& b = together->GetKeys()[i];
    EXPECT_TRUE(a.kind == b.kind && a.time == b.time && a.vector.x == b.vector.x && a.rotation.s == b.rotation.s) << i;
  }

  // A time that is not finite refuses the whole list.
  keys.push_back(AnimationKey{});
  keys.back().time = std::nanf("");
  EXPECT_EQ(together->AddKeys(keys), Result::SceneBadValue);
  EXPECT_EQ(together->GetKeys().size(), single->GetKeys().size());
}

}  // namespace
