/*
 * Checks frame transforms, reparenting, motion and object lifetime on small hand-built
 * hierarchies, without a device. The transform tests set local transforms and compare points or
 * axes read back with values worked out by hand. Objects are reference counted: what Create
 * returns is the test's to Release, while a parent frame also holds its children and visuals. A
 * failed ASSERT leaves the test at once and skips the releases written after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/scene/Frame.h"
#include "platform/scene/Light.h"
#include "platform/scene/Mesh.h"

using namespace platform;
using namespace platform::scene;

namespace {

// Compares by component, so a failure shows which axis is off. The deeper chains pass 1e-3 because
// float error grows with the number of matrices.
void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// A chain of frames, each moved, turned and scaled against its parent.
struct Chain {
  // The root is given no transform, so the manual product in the depth test can leave it out.
  Frame* root = Frame::Create(nullptr);
  std::vector<Frame*> frames;
  explicit Chain(int depth) {
    Frame* parent = root;
    for (int i = 0; i < depth; i++) {
      Frame* f = Frame::Create(parent);
      // Replace starts afresh and the two After calls append, so a point is scaled, turned, then
      // moved. For i = 1 that is a scale of (1.5, 1, 2), an angle of 1.4 and a move of (2, -2,
      // 0.5).
      f->AddScale(CombineType::Replace, 1.0f + 0.5f * i, 1.0f, 2.0f);
      f->AddRotation(CombineType::After, 0.3f, 1.0f, -0.2f, 0.4f + i);
      f->AddTranslation(CombineType::After, 1.0f + i, -2.0f, 0.5f * i);
      frames.push_back(f);
      parent = f;
    }
  }
  ~Chain() {
    // Gives back only the chain's own references. Parents still hold their children, so creation
    // order works here.
    for (Frame* f : frames) f->Release();
    root->Release();
  }
};

}  // namespace

TEST(Frame, TransformAndInverseAtSeveralDepths) {
  // Depths start at 1 because back() needs a non-empty vector.
  for (int depth : {1, 2, 5}) {
    Chain chain(depth);
    Frame* leaf = chain.frames.back();
    const Vector3 local{0.25f, -1.5f, 3.0f};
    Vector3 world, back;
    ASSERT_EQ(leaf->Transform(world, local), Result::Ok);
    ASSERT_EQ(leaf->InverseTransform(back, world), Result::Ok);
    ExpectNear(back, local, 1e-3f);
    // The world point is the local point carried through every parent in turn.
    Vector3 manual = local;
    // The leaf's matrix applies first: for depth 2 the order is frames[1], then frames[0].
    for (int i = depth - 1; i >= 0; i--) manual = TransformPoint(manual, chain.frames[i]->GetLocalTransform());
    ExpectNear(world, manual, 1e-3f);
  }
}

TEST(Frame, PositionAndOrientationRelativeToAnotherFrame) {
  Chain chain(3);
  Frame* a = chain.frames[2];
  // The reference is two levels above a, so values given against it must pass through frames[1] as
  // well.
  Frame* reference = chain.frames[0];
  ASSERT_EQ(a->SetPosition(reference, 1, 2, 3), Result::Ok);
  // The position is read only after this call, which also shows that turning the frame leaves its
  // translation alone.
  ASSERT_EQ(a->SetOrientation(reference, 0, 0, 1, 0, 1, 0), Result::Ok);
  Vector3 position, direction, up;
  a->GetPosition(reference, position);
  a->GetOrientation(reference, &direction, &up);
  ExpectNear(position, {1, 2, 3}, 1e-3f);
  // The reference is scaled, so its axes are normalised when read back.
  ExpectNear(direction, {0, 0, 1}, 1e-3f);
  ExpectNear(up, {0, 1, 0}, 1e-3f);
  // A null reference means scene coordinates, whatever the parents do.
  a->SetPosition(nullptr, -4, 5, 6);
  a->GetPosition(nullptr, position);
  ExpectNear(position, {-4, 5, 6}, 1e-3f);
}

TEST(Frame, CombineOrderBeforeAndAfter) {
  Frame* f = Frame::Create(nullptr);
  f->AddScale(CombineType::Replace, 2, 2, 2);
  f->AddTranslation(CombineType::Before, 1, 0, 0);  // moved first, then scaled
  Vector3 world;
  f->Transform(world, {0, 0, 0});
  // The origin moves to x = 1 and is then doubled; scaled first, it would end at 1.
  ExpectNear(world, {2, 0, 0});
  f->AddTranslation(CombineType::After, 0, 3, 0);  // moved after the scale
  f->Transform(world, {0, 0, 0});
  ExpectNear(world, {2, 3, 0});
  f->Release();
}

TEST(Frame, ReparentingKeepsTheLocalTransform) {
  Frame* a = Frame::Create(nullptr);
  Frame* b = Frame::Create(nullptr);
  b->AddTranslation(CombineType::Replace, 10, 0, 0);
  Frame* child = Frame::Create(a);
  child->AddTranslation(CombineType::Replace, 1, 2, 3);
  // In scene terms the child goes from x = 1 to x = 11, but its position against its new parent
  // must stay (1, 2, 3).
  ASSERT_EQ(b->AddChild(child), Result::Ok);
  EXPECT_EQ(child->GetParent(), b);
  EXPECT_TRUE(a->GetChildren().empty());
  Vector3 local;
  child->GetPosition(b, local);
  ExpectNear(local, {1, 2, 3});
  // A frame cannot become its own ancestor's child.
  EXPECT_NE(child->AddChild(b), Result::Ok);
  child->Release();
  a->Release();
  b->Release();
}

TEST(Frame, RotationAboutYTurnsZTowardsX) {
  // Left-handed, as DirectX: a positive turn about +y carries +z towards +x.
  Frame* f = Frame::Create(nullptr);
  f->AddRotation(CombineType::Replace, 0, 1, 0, std::numbers::pi_v<float> / 2);
  Vector3 world;
  f->Transform(world, {0, 0, 1});
  ExpectNear(world, {1, 0, 0});
  f->Release();
}

TEST(Frame, LookAtTurnsZTowardsTheTarget) {
  Frame* scene = Frame::Create(nullptr);
  Frame* eye = Frame::Create(scene);
  Frame* target = Frame::Create(scene);
  eye->SetPosition(scene, 0, 0, 0);
  target->SetPosition(scene, 5, 0, 5);
  // The offset (5, 0, 5) normalises to about (0.707, 0, 0.707).
  ASSERT_EQ(eye->LookAt(target, scene, FrameConstraint::ConstrainZ), Result::Ok);
  Vector3 direction, up;
  eye->GetOrientation(scene, &direction, &up);
  ExpectNear(direction, VectorNormalize({1, 0, 1}));
  ExpectNear(up, {0, 1, 0});
  eye->Release();
  target->Release();
  scene->Release();
}

TEST(Frame, MoveAppliesRotationAndVelocity) {
  Frame* f = Frame::Create(nullptr);
  f->SetVelocity(nullptr, 1, 0, 0);
  f->SetRotation(nullptr, 0, 1, 0, std::numbers::pi_v<float> / 2);
  // The quarter turn must not swing the moved position about the origin, which would put it at (0,
  // 0, -1).
  f->Move(1.0f);
  Vector3 position, direction;
  f->GetPosition(nullptr, position);
  f->GetOrientation(nullptr, &direction, nullptr);
  ExpectNear(position, {1, 0, 0});
  ExpectNear(direction, {1, 0, 0});
  f->Release();
}

namespace {
int destroyCount = 0;
// The flag tells which object went; the counter also catches a callback that runs twice. The
// argument must point to a bool that outlives the object.
void CountDestroy(Object*, void* arg) {
  destroyCount++;
  *static_cast<bool*>(arg) = true;
}
}  // namespace

TEST(Object, DestroyCallbacksRunOnceAtTheLastRelease) {
  destroyCount = 0;
  bool meshGone = false, frameGone = false;
  Frame* scene = Frame::Create(nullptr);
  Frame* frame = Frame::Create(scene);
  Mesh* mesh = Mesh::Create();
  mesh->AddDestroyCallback(CountDestroy, &meshGone);
  frame->AddDestroyCallback(CountDestroy, &frameGone);
  frame->AddVisual(mesh);
  mesh->Release();  // the frame holds it now
  EXPECT_FALSE(meshGone);
  frame->Release();  // the scene holds the frame
  EXPECT_FALSE(frameGone);
  // Drops the last outside reference, so destruction runs down from scene to frame to mesh.
  scene->Release();
  EXPECT_TRUE(frameGone);
  EXPECT_TRUE(meshGone);
  EXPECT_EQ(destroyCount, 2);
}

TEST(Object, NamesAndApplicationData) {
  Light* light = Light::CreateRGB(LightType::Spot, 1, 0.5f, 0);
  EXPECT_STREQ(light->GetName(), "");
  light->SetName("key");
  light->SetAppData(0x80000001u);
  EXPECT_STREQ(light->GetName(), "key");
  EXPECT_EQ(light->GetAppData(), 0x80000001u);
  // 0.5 * 255 is 127.5, cut down to 0x7F, and alpha is filled with 0xFF.
  EXPECT_EQ(light->GetColor(), 0xFFFF7F00u);
  EXPECT_EQ(light->AsMesh(), nullptr);
  EXPECT_EQ(light->AsLight(), light);
  light->Release();
}

TEST(Light, EnableFrameIsForgottenWhenTheFrameGoes) {
  Light* light = Light::Create(LightType::Point, 0xFFFFFFFF);
  Frame* frame = Frame::Create(nullptr);
  light->SetEnableFrame(frame);
  EXPECT_EQ(light->GetEnableFrame(), frame);
  // The light holds no reference to its enable frame, so this release destroys the frame and must
  // clear the light's pointer.
  frame->Release();
  EXPECT_EQ(light->GetEnableFrame(), nullptr);
  light->Release();
}
