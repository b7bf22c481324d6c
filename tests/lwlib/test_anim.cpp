// Animation hierarchies: key interpolation, key matrices, parents (own, cyclic, missing),
// lights, the camera, the stock scenes posed at their keys, and tearing down.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "LwTestSupport.h"
#include "anim.h"
#include "lws.h"
#include "parse.h"

using namespace platform::scene;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Expected angles are converted to radians in double, so the tolerances only have to absorb the
// float rounding of the code under test.
const double kPi = 3.14159265358979;

// Builds a key that only moves along x unless angles are given. The scale has to be set to 1 by
// hand: the zeroed record would otherwise shrink every point to the origin.
MotionKey Key(int frame, float x, float heading = 0, float pitch = 0, float bank = 0) {
  MotionKey key = {};
  key.position[0] = x;
  key.scale[0] = key.scale[1] = key.scale[2] = 1.0f;
  key.heading = heading;
  key.pitch = pitch;
  key.bank = bank;
  key.frame = frame;
  return key;
}

// A scene file made in memory: objects in file order with their parents and keys.
struct HandScene {
  SceneFile file = {};
  // Incremented before use, so load numbers start at 1 while parent indices start at 0.
  int32_t count = 0;

  // Adds an object as the scene reader would leave it: a null name makes a null object, a parent
  // of -1 none, and an empty key list leaves the key pointer null. Blocks come from the tracked
  // allocator because Scene_Free releases them and the leak count covers them.
  void Object(const char* name, int32_t parent, const std::vector<MotionKey>& keys) {
    SceneObject* object = static_cast<SceneObject*>(LIBMEM_ALLOC_CLEARED(sizeof(SceneObject)));
    if (name != nullptr) object->fileName = LIBMEM_COPY_TEXT(name, std::strlen(name));
    object->parentIndex = parent;
    object->loadNumber = ++count;
    object->keyCount = static_cast<int32_t>(keys.size());
    if (!keys.empty()) {
      object->keys = static_cast<MotionKey*>(LIBMEM_ALLOC(keys.size() * sizeof(MotionKey)));
      std::memcpy(object->keys, keys.data(), keys.size() * sizeof(MotionKey));
    }
    // Linking at the head leaves the list in reverse file order, so only the load number still
    // tells the real order.
    object->next = file.objects.objects;
    file.objects.objects = object;
  }
  ~HandScene() { Scene_Free(&file); }
};

// Where a point lands under a matrix (row vector times matrix).
std::vector<float> Apply(const AnimMatrix m, float x, float y, float z) {
  std::vector<float> out(3);
  // The point counts as having a fourth component of 1, which is why row 3, the translation, is
  // added unscaled.
  for (int j = 0; j < 3; j++) out[j] = x * m[0][j] + y * m[1][j] + z * m[2][j] + m[3][j];
  return out;
}

// Compares with a tolerance because the sine and cosine of 90 degrees in floating point do not
// give exact zeros and ones.
void ExpectPoint(const std::vector<float>& got, float x, float y, float z) {
  EXPECT_NEAR(got[0], x, 1e-5);
  EXPECT_NEAR(got[1], y, 1e-5);
  EXPECT_NEAR(got[2], z, 1e-5);
}

// Fixture that runs each test between two counts of the tracked blocks, so a test also fails when
// it leaks. What a test leaves in scene_ and animation_ is freed by TearDown.
class AnimTest : public testing::Test {
 protected:
  void SetUp() override {
    // The scene reader's separators live for the whole run once a scene was loaded.
    for (const char c : {' ', '\t', '\n', '\r'})
      if (!Parse_IsSeparator(c)) Parse_AddSeparator(c);
    // The baseline is taken after the separators are added, since their blocks stay alive and
    // would otherwise look like a leak of the first test.
    live_ = lwtest::LiveBlocks();
    rm_ = SceneLayer::Create();
    Dbug_SetMode(DBUG_MODE_DEBUGGER);
    // The rotation order and the shortcut switch are globals. They are set here and again in
    // TearDown, so a test that changes them does not affect the next one.
    AnimRotationOrder = ANIM_ORDER_ZXY;
    AnimZXYShortcut = 1;
  }
  // The count has to come last, after the animation, the scene and the layer are gone. Tests that
  // freed their animation themselves must have set animation_ to null, or it would be freed twice
  // here.
  void TearDown() override {
    Anim_Free(animation_);
    Scene_Free(&scene_);
    rm_->Release();
    Dbug_SetMode(DBUG_MODE_BOX);
    AnimRotationOrder = ANIM_ORDER_ZXY;
    AnimZXYShortcut = 1;
    EXPECT_EQ(lwtest::LiveBlocks(), live_);
  }
  // Loads into the fixture's members so that TearDown can free them. The result is null when the
  // load fails, so callers assert on it before going on.
  SceneAnimation* LoadStock(const char* name) {
    const std::string path = lwtest::Sample(std::string("scene/") + name);
    animation_ = Scene_LoadAnimation(&scene_, path.c_str(), 0, rm_);
    return animation_;
  }

  SceneLayer* rm_ = nullptr;
  SceneFile scene_ = {};
  SceneAnimation* animation_ = nullptr;
  uint32_t live_ = 0;
};

// Time 60 is still the last key, and only later times wrap by the last frame: 75 - 60 = 15, 120
// gives 0, and 600030 is 10000 rounds of 60 plus 30. Times before the first key hold it rather
// than wrapping backwards.
TEST_F(AnimTest, KeysInterpolateLinearlyAndWrapAtTheLastKey) {
  const MotionKey keys[] = {Key(0, 0), Key(60, 60)};
  struct Case {
    float time, x;
  } cases[] = {{30, 30}, {60, 60}, {75, 15}, {0, 0}, {-5, 0}, {120, 0}, {6e5f + 30, 30}};
  for (const Case& c : cases) {
    MotionKey pose;
    ASSERT_TRUE(Anim_InterpolateKey(keys, 2, c.time, &pose));
    EXPECT_NEAR(pose.position[0], c.x, 1e-3) << c.time;
  }
  // The search itself does not wrap: past the last key it finds nothing and gives -1. Between two
  // keys it gives the later one, so 0.5 yields index 1.
  EXPECT_EQ(Anim_FindKey(keys, 2, 61), -1);
  EXPECT_EQ(Anim_FindKey(keys, 2, 0.5f), 1);
}

TEST_F(AnimTest, AnglesInterpolateAsPlainNumbers) {
  const MotionKey keys[] = {Key(0, 0, 350), Key(10, 0, 10)};
  MotionKey pose;
  Anim_InterpolateKey(keys, 2, 5, &pose);
  // Halfway from 350 to 10 is 350 + (10 - 350) / 2 = 180. Interpolation does not take the short
  // way through 0, so a scene must store continuous angles to turn smoothly.
  EXPECT_FLOAT_EQ(pose.heading, 180.0f);
}

// With the last key at frame 0 the motion has no length to wrap by, and a remainder by zero would
// not be a usable time. The first key is held instead, even where several keys share frame 0.
TEST_F(AnimTest, MotionsThatCannotWrapHoldTheirFirstKey) {
  const MotionKey single[] = {Key(0, 7)};
  const MotionKey allAtZero[] = {Key(0, 1), Key(0, 2)};
  for (const float time : {0.0f, 5.0f, 1000.0f}) {
    MotionKey pose;
    ASSERT_TRUE(Anim_InterpolateKey(single, 1, time, &pose));
    EXPECT_FLOAT_EQ(pose.position[0], 7.0f);
    ASSERT_TRUE(Anim_InterpolateKey(allAtZero, 2, time, &pose));
    EXPECT_FLOAT_EQ(pose.position[0], 1.0f) << time;
  }
  MotionKey pose;
  // Without keys there is no pose to give, so callers have to look at the result before using the
  // key.
  EXPECT_FALSE(Anim_InterpolateKey(nullptr, 0, 5, &pose));
}

TEST_F(AnimTest, RotationOrdersApplyTheFirstNamedFirst) {
  struct Case {
    int32_t order;
    float heading, pitch;
    std::vector<float> expected;  // where (0, 1, 0) lands
  } cases[] = {
      {ANIM_ORDER_XYZ, 90, 90, {1, 0, 0}},  // pitch takes y to z, then heading takes z to x
      {ANIM_ORDER_YXZ, 90, 90, {0, 0, 1}},  // heading leaves y, then pitch takes it to z
      {7, 90, 90, {0, 1, 0}},               // no such order: the identity
      {-1, 90, 90, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    // Anim_KeyMatrix takes no order argument but reads this global, so it must be set before each
    // call.
    AnimRotationOrder = c.order;
    MotionKey key = Key(0, 0, c.heading, c.pitch);
    key.position[0] = 0;
    AnimMatrix m;
    Anim_KeyMatrix(m, &key);
    ExpectPoint(Apply(m, 0, 1, 0), c.expected[0], c.expected[1], c.expected[2]);
  }
}

TEST_F(AnimTest, ScaleActsBeforeRotationAndTranslationAfter) {
  MotionKey key = Key(0, 1, 0, 0, 90);
  key.position[1] = 2, key.position[2] = 3;
  // The numbers tell the orders apart: had the rotation come first, (1, 0, 0) would turn to (0, 1,
  // 0), the x scale would do nothing, and the point would land on (1, 3, 3).
  key.scale[0] = 2;
  AnimMatrix m;
  Anim_KeyMatrix(m, &key);
  // (1, 0, 0) scaled to (2, 0, 0), banked 90 degrees to (0, 2, 0), moved to (1, 4, 3).
  ExpectPoint(Apply(m, 1, 0, 0), 1, 4, 3);
  Anim_KeyMatrixZXY(m, &key);
  ExpectPoint(Apply(m, 1, 0, 0), 1, 4, 3);
}

TEST_F(AnimTest, TheWrittenOutMatrixIsTheZxyProductAndAloneTurnsAboutThePivot) {
  // Three different angles, none of them zero, so a swapped axis or a wrong sign in either matrix
  // would show.
  const MotionKey key = Key(0, 0.5f, 33, -71, 12);
  AnimMatrix general, shortcut, pivoted;
  Anim_KeyMatrix(general, &key);
  Anim_KeyMatrixZXY(shortcut, &key);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) EXPECT_NEAR(general[i][j], shortcut[i][j], 1e-6) << i << j;
  // The stored pivot is the file's point negated: the pivot point lands on the key's position.
  const float pivot[3] = {0, -0.3f, 0};
  // The stored pivot is added before rotating: (0, 0.3, 0) + (0, -0.3, 0) is the origin, which no
  // rotation moves, so only the key's position remains.
  Anim_KeyMatrixZXYPivot(pivoted, &key, pivot);
  ExpectPoint(Apply(pivoted, 0, 0.3f, 0), 0.5f, 0, 0);
  // The pivoted y translation is -0.3 * cos 12 * cos 71, about -0.096, while the general matrix
  // has the key's y of 0. The general matrix therefore leaves the pivot out.
  EXPECT_GT(std::fabs(pivoted[3][1] - general[3][1]), 0.05f);
}

// Parents are zero-based: in {-1, 1} the second object names itself, and {1, 2, 0} runs 0 to 1 to
// 2 and back. TearDown's count also shows that the refused animation leaves no blocks behind.
TEST_F(AnimTest, ObjectsParentedToThemselvesOrInACycleGiveNoAnimation) {
  struct Case {
    const char* what;
    std::vector<int32_t> parents;
    const char* warning;
  } cases[] = {
      {"itself", {-1, 1}, "Fatal error - object is parented to itself"},
      {"a cycle", {1, 2, 0}, "Fatal error - objects are parented in a cycle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HandScene scene;
    for (const int32_t parent : c.parents) scene.Object("part.lwo", parent, {Key(0, 0)});
    CaptureStderr();
    EXPECT_EQ(Anim_Create(&scene.file, rm_), nullptr);
    EXPECT_NE(GetCapturedStderr().find(c.warning), std::string::npos);
  }
}

// Parent index 9 appears as object 10 in the warning, which counts from 1. Unlike a cycle this is
// not fatal: the object becomes a second root.
TEST_F(AnimTest, AParentTheSceneLacksHangsTheObjectUnderTheRoot) {
  HandScene scene;
  scene.Object("a.lwo", -1, {Key(0, 0)});
  scene.Object("b.lwo", 9, {Key(0, 0)});
  CaptureStderr();
  animation_ = Anim_Create(&scene.file, rm_);
  const std::string output = GetCapturedStderr();
  ASSERT_NE(animation_, nullptr);
  EXPECT_NE(output.find("Warning: Object 2 is parented to object 10"), std::string::npos) << output;
  EXPECT_EQ(animation_->rootCount, 2);
  EXPECT_EQ(animation_->objectFrames[1]->GetParent(), animation_->rootFrame);
  Anim_Free(animation_);
  // Anim_Free gets a copy of the pointer, so the member is cleared by hand to keep TearDown from
  // freeing it again.
  animation_ = nullptr;
}

TEST_F(AnimTest, KeylessMotionsLeaveTheirFramesAloneAndCameraFlagsNeedAFrame) {
  HandScene scene;
  scene.Object("still.lwo", -1, {});
  scene.Object("moving.lwo", -1, {Key(0, 0), Key(10, 10)});
  animation_ = Anim_Create(&scene.file, rm_);
  ASSERT_NE(animation_, nullptr);
  animation_->objectFrames[0]->AddTranslation(CombineType::Replace, 4, 5, 6);
  // With the camera flag alone no object is posed, and without a camera frame nothing else happens
  // either, so the moving object stays at 0.
  Anim_SetTime(animation_, 5, nullptr, ANIM_CAMERA);
  EXPECT_FLOAT_EQ(animation_->objectFrames[1]->GetLocalTransform().m[3][0], 0.0f);
  // Flags of 0 do pose the objects: halfway between the keys x is 5, while the keyless object
  // keeps the 4 set by hand.
  Anim_SetTime(animation_, 5, nullptr, 0);
  EXPECT_FLOAT_EQ(animation_->objectFrames[0]->GetLocalTransform().m[3][0], 4.0f);
  EXPECT_FLOAT_EQ(animation_->objectFrames[1]->GetLocalTransform().m[3][0], 5.0f);
  Anim_Free(animation_);
  animation_ = nullptr;
}

// Base names lose their folder, with either slash, and their extension in either case. Each object
// here is the parent of the next, so only the first is a root.
TEST_F(AnimTest, ObjectsAreOrderedByLoadNumberAndNamedByBaseName) {
  HandScene scene;
  scene.Object("Objects\\First.lwo", -1, {Key(0, 0)});
  scene.Object(nullptr, 0, {Key(0, 0)});
  scene.Object("c:/models/third.LWO", 1, {Key(0, 0)});
  animation_ = Anim_Create(&scene.file, rm_);
  ASSERT_NE(animation_, nullptr);
  ASSERT_EQ(animation_->objectCount, 3);
  EXPECT_STREQ(animation_->objects[0].fileName, "First");
  EXPECT_EQ(animation_->objects[1].fileName, nullptr);
  EXPECT_STREQ(animation_->objects[2].fileName, "third");
  // The scene file keeps its own names; frames point at their object copies.
  EXPECT_STREQ(scene.file.objects.objects->fileName, "c:/models/third.LWO");
  // The frame's application data is the address of an element of the objects array, so that array
  // must not move while the frames are in use.
  EXPECT_EQ(animation_->objectFrames[2]->GetAppData(), reinterpret_cast<uintptr_t>(&animation_->objects[2]));
  EXPECT_EQ(animation_->objectFrames[2]->GetParent(), animation_->objectFrames[1]);
  EXPECT_EQ(animation_->rootCount, 1);
  Anim_Free(animation_);
  animation_ = nullptr;
}

TEST_F(AnimTest, StockScenesLoadTheirObjectsAndPoseAtTheirKeys) {
  ASSERT_NE(LoadStock("demo.lws"), nullptr);
  const std::string folder = lwtest::Sample("scene");
  Anim_AddVisuals(animation_, rm_, Anim_LoadObjectFile, folder.c_str(), nullptr, nullptr, 0);
  ASSERT_EQ(animation_->objectCount, 3);
  for (int32_t i = 0; i < 3; i++) {
    ASSERT_EQ(animation_->objectFrames[i]->GetVisuals().size(), 1u) << i;
    EXPECT_GT(animation_->objectFrames[i]->GetVisuals()[0]->AsMesh()->GetGroupCount(), 0u);
  }
  // The arm turns about its pivot (0, 0.3, 0): at frame 10 it has pitched 20 degrees, at
  // frame 5 (and 45, wrapped at the last key 40) 10 degrees.
  struct Case {
    float time, pitch;
  } cases[] = {{10, 20}, {5, 10}, {45, 10}, {0, 0}};
  for (const Case& c : cases) {
    Anim_SetTime(animation_, c.time, nullptr, 0);
    const Matrix4& arm = animation_->objectFrames[1]->GetLocalTransform();
    const double p = c.pitch * kPi / 180;
    // The key's position is 0.4 up and the pivot 0.3 is turned and taken off it. At 10 degrees y
    // is 0.4 - 0.3 * 0.985 = 0.105 and z is -0.052.
    EXPECT_NEAR(arm.m[3][1], 0.4 - 0.3 * std::cos(p), 1e-5) << c.time;
    EXPECT_NEAR(arm.m[3][2], -0.3 * std::sin(p), 1e-5) << c.time;
  }
  // At frame 0 the shade sits 3 above the arm's pivot, 0.1 above the base.
  Anim_SetTime(animation_, 0, nullptr, 0);
  const Matrix4 shade = animation_->objectFrames[2]->GetWorldTransform();
  EXPECT_NEAR(shade.m[3][1], 3.1f, 1e-5);
}

TEST_F(AnimTest, TheFigureHasANullObjectWithoutAVisual) {
  ASSERT_NE(LoadStock("figure.lws"), nullptr);
  const std::string folder = lwtest::Sample("scene");
  Anim_AddVisuals(animation_, rm_, Anim_LoadObjectFile, folder.c_str(), nullptr, nullptr, 0);
  int32_t nulls = 0;
  for (int32_t i = 0; i < animation_->objectCount; i++) {
    const bool named = animation_->objects[i].fileName != nullptr;
    nulls += named ? 0 : 1;
    EXPECT_EQ(animation_->objectFrames[i]->GetVisuals().size(), named ? 1u : 0u) << i;
  }
  EXPECT_EQ(nulls, 1);
  // Every object is posed at its first key at frame 0 (translation of objects without a pivot).
  Anim_SetTime(animation_, 0, nullptr, 0);
  for (int32_t i = 0; i < animation_->objectCount; i++) {
    const SceneObject& object = animation_->objects[i];
    // An object with a pivot has the turned pivot mixed into its translation, so it would not
    // match its key, and a keyless one has no first key to compare with.
    if (object.pivot[0] != 0 || object.pivot[1] != 0 || object.pivot[2] != 0 || object.keyCount == 0) continue;
    for (int k = 0; k < 3; k++)
      EXPECT_FLOAT_EQ(animation_->objectFrames[i]->GetLocalTransform().m[3][k], object.keys[0].position[k]) << i;
  }
}

TEST_F(AnimTest, LightsAndCameraOfTheDemo) {
  ASSERT_NE(LoadStock("demo.lws"), nullptr);
  Light* ambient = rm_->CreateLight(LightType::Ambient, 0xFFFFFFFF);
  ASSERT_TRUE(Anim_LoadObjects(&scene_, animation_, rm_, ambient));
  // The file's ambient level is written into the light passed in. The tolerance is one step of an
  // 8-bit colour channel.
  EXPECT_NEAR(SceneColorGetRed(ambient->GetColor()), 0.25f, 1.0f / 255);
  ambient->Release();
  ASSERT_EQ(scene_.lights.lightCount, 2);
  // Loading moves the lights from the linked list into an array, which leaves the list empty.
  EXPECT_EQ(scene_.lights.lights, nullptr);
  // Entry 0 is the file's last light: the spot carried by the shade.
  const SceneLight& lamp = scene_.lights.lightArray[0];
  EXPECT_STREQ(lamp.name, "Lamp light");
  ASSERT_NE(lamp.light, nullptr);
  EXPECT_EQ(lamp.light->GetType(), LightType::Spot);
  // The umbra is the cone angle less its soft edge, 25 - 8 = 17 degrees or about 0.297 radians,
  // and the penumbra is the full 25 degrees.
  EXPECT_NEAR(lamp.light->GetUmbra(), (25 - 8) * kPi / 180, 1e-6);
  EXPECT_NEAR(lamp.light->GetPenumbra(), 25 * kPi / 180, 1e-6);
  EXPECT_EQ(lamp.frame->GetParent(), animation_->objectFrames[2]);
  EXPECT_EQ(scene_.lights.lightArray[1].frame->GetParent(), animation_->rootFrame);

  ASSERT_TRUE(Anim_GetSceneInfo(&scene_, animation_));
  Frame* camera = rm_->CreateFrame(nullptr);
  Anim_SetTime(animation_, 20, camera, ANIM_CAMERA | ANIM_OBJECTS | ANIM_LIGHTS);
  EXPECT_FLOAT_EQ(camera->GetLocalTransform().m[3][0], 3.0f);
  EXPECT_FLOAT_EQ(camera->GetLocalTransform().m[3][1], 5.0f);
  EXPECT_FLOAT_EQ(camera->GetLocalTransform().m[3][2], -8.0f);
  // The lamp light sits at (0, -0.2, 0.3) in the shade's space.
  EXPECT_FLOAT_EQ(lamp.frame->GetLocalTransform().m[3][2], 0.3f);
  camera->Release();
  // A second load is refused because the lights were already taken. The null ambient light is not
  // the cause, as a first load accepts one.
  EXPECT_FALSE(Anim_LoadObjects(&scene_, animation_, rm_, nullptr));
}

TEST_F(AnimTest, ASceneWithoutLightsMakesNone) {
  HandScene scene;
  scene.Object("a.lwo", -1, {Key(0, 0)});
  animation_ = Anim_Create(&scene.file, rm_);
  ASSERT_NE(animation_, nullptr);
  EXPECT_FALSE(Anim_LoadObjects(&scene.file, animation_, rm_, nullptr));
  // The only child is the object's frame, so no light frame was added.
  EXPECT_EQ(animation_->rootFrame->GetChildren().size(), 1u);
  Anim_Free(animation_);
  animation_ = nullptr;
}

// The tool frees the scene before the animation; either order releases everything.
TEST_F(AnimTest, FreeingDetachesTheRootInEitherOrder) {
  for (const bool sceneFirst : {true, false}) {
    SCOPED_TRACE(sceneFirst);
    Frame* parent = rm_->CreateFrame(nullptr);
    ASSERT_NE(LoadStock("demo.lws"), nullptr);
    ASSERT_TRUE(Anim_AttachTo(parent, animation_));
    ASSERT_TRUE(Anim_LoadObjects(&scene_, animation_, rm_, nullptr));
    EXPECT_EQ(parent->GetChildren().size(), 1u);
    if (sceneFirst) Scene_Free(&scene_);
    Anim_Free(animation_);
    animation_ = nullptr;
    // When the scene went first this is a second call on an emptied scene, which has to do
    // nothing.
    Scene_Free(&scene_);
    EXPECT_TRUE(parent->GetChildren().empty());
    // Only the test's own reference is left, so the freed animation no longer holds on to the
    // parent.
    EXPECT_EQ(parent->GetRefCount(), 1u);
    parent->Release();
    EXPECT_EQ(lwtest::LiveBlocks(), live_);
  }
}

TEST_F(AnimTest, FilesThatAreNoScenesGiveNoAnimation) {
  CaptureStderr();
  EXPECT_EQ(Scene_LoadAnimation(&scene_, lwtest::ScratchPath("missing.lws").c_str(), 0, rm_), nullptr);
  // The scene record is emptied after the failed load because the next load uses it again.
  Scene_Free(&scene_);
  const std::string text = lwtest::WriteText("text.lws", "just some words\n");
  EXPECT_EQ(Scene_LoadAnimation(&scene_, text.c_str(), 0, rm_), nullptr);
  GetCapturedStderr();
  EXPECT_EQ(Anim_Create(&scene_, nullptr), nullptr);
}

}  // namespace
