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

}  // namespace
