// LightWave scenes: the stock figure scene, the blocks' edge cases and hostile counts.
#include <gtest/gtest.h>

#include <string>

#include "LwTestSupport.h"
#include "lws.h"
#include "parse.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// A complete scene block, the first of the four the reader takes: scene, objects, lights, camera.
// Tests add lines for the later blocks after it.
const char kHeader[] = "LWSC\n1\n\nFirstFrame 0\nLastFrame 10\nFrameStep 1\nFramesPerSecond 25\n";
// Nine channels and one key. The key has nine values (position, heading, pitch, bank, scale) and
// then a line of five: frame, linear flag and three curve values, bias last.
const char kMotion[] = "ObjectMotion (unnamed)\n  9\n  1\n  1 2 3 10 20 30 1 1 1\n  0 0 0 0 0\nEndBehavior 1\n";

// Load may be called many times in a test, and scene_ and messages_ then hold the result of the
// latest call. A failed load can still leave objects or lights in scene_, so the scene is freed
// before each load and once more before the blocks are counted.
class LwsTest : public testing::Test {
 protected:
  void SetUp() override {
    // The scene reader's separators stay for the whole run; add them before counting blocks.
    for (char c : {' ', '\t', '\n', '\r'})
      if (!Parse_IsSeparator(c)) Parse_AddSeparator(c);
    live_ = lwtest::LiveBlocks();
  }
  void TearDown() override {
    Scene_Free(&scene_);
    EXPECT_EQ(lwtest::LiveBlocks(), live_);
  }
  bool Load(const std::string& text) {
    Scene_Free(&scene_);
    CaptureStderr();
    const bool loaded = Scene_Load(&scene_, lwtest::WriteText("scene.lws", text).c_str());
    messages_ = GetCapturedStderr();
    return loaded;
  }
  int Objects() const {
    int count = 0;
    // Objects form a linked list, so they are counted by walking it.
    for (const SceneObject* object = scene_.objects.objects; object != nullptr; object = object->next) count++;
    return count;
  }

  SceneFile scene_ = {};
  std::string messages_;
  uint32_t live_ = 0;
};

TEST_F(LwsTest, TheFigureSceneReadsWhole) {
  ASSERT_TRUE(Scene_Load(&scene_, lwtest::Sample("scene/figure.lws").c_str()));
  EXPECT_EQ(scene_.scene.version, 1);
  EXPECT_EQ(scene_.scene.lastFrame, 40);
  EXPECT_EQ(Scene_GetFramesPerSecond(&scene_), 25);
  ASSERT_EQ(Objects(), 12);
  const SceneObject* null = scene_.objects.objects;  // newest first
  EXPECT_EQ(null->fileName, nullptr);
  EXPECT_EQ(null->loadNumber, 12);
  EXPECT_EQ(null->parentIndex, 4);
  // Load numbers run from 1 to 12, so 13 places let them serve as indices, with place 0 unused.
  const SceneObject* byNumber[13] = {};
  for (const SceneObject* object = scene_.objects.objects; object != nullptr; object = object->next)
    byNumber[object->loadNumber] = object;
  EXPECT_STREQ(byNumber[1]->fileName, "Objects\\pelvis.lwo");
  EXPECT_EQ(byNumber[1]->parentIndex, -1);
  ASSERT_EQ(byNumber[1]->keyCount, 5);
  EXPECT_EQ(byNumber[1]->keys[1].frame, 10);
  EXPECT_FLOAT_EQ(byNumber[1]->keys[1].position[1], 3.7f);
  // Files count parents from 1 and the scene stores them from 0, with -1 for none. Index 1 is
  // therefore the object with load number 2.
  EXPECT_EQ(byNumber[4]->parentIndex, 1);                 // l_upperarm under the torso
  EXPECT_FLOAT_EQ(byNumber[4]->keys[1].pitch, -25.0f);
  EXPECT_FLOAT_EQ(byNumber[4]->keys[3].pitch, 25.0f);
  EXPECT_FLOAT_EQ(byNumber[5]->pivot[0], -0.1f);         // the pivot, negated
  EXPECT_EQ(byNumber[2]->pivot[0], 0.0f);
  EXPECT_FLOAT_EQ(scene_.lights.ambientIntensity, 0.25f);
  EXPECT_FLOAT_EQ(scene_.lights.ambientRed, 1.0f);
  ASSERT_EQ(scene_.lights.lightCount, 2);
  const SceneLight* spot = scene_.lights.lights;
  EXPECT_STREQ(spot->name, "Spot light");
  EXPECT_EQ(spot->type, SCENE_LIGHT_SPOT);
  EXPECT_FLOAT_EQ(spot->coneAngle, 30.0f);
  EXPECT_FLOAT_EQ(spot->edgeAngle, 5.0f);
  EXPECT_EQ(spot->parentIndex, 1);
  EXPECT_FLOAT_EQ(spot->colour[1], 200 / 255.0f);
  EXPECT_EQ(spot->keyCount, 2);
  EXPECT_EQ(spot->next->type, SCENE_LIGHT_DIRECTIONAL);
  EXPECT_STREQ(spot->next->name, "Sun");
  ASSERT_EQ(scene_.camera.keyCount, 2);
  EXPECT_FLOAT_EQ(scene_.camera.keys[1].position[0], 4.0f);
  EXPECT_EQ(scene_.camera.parentIndex, -1);
}

TEST_F(LwsTest, AKeywordThatReadsNothingEndsEveryLaterBlock) {
  ASSERT_TRUE(Load(std::string(kHeader) + "LoadObject a.lwo\n" + kMotion +
                   "Metamorph 0.5\nAddLight\nLightName Lamp\nShowCamera 1 2\n"));
  // The load itself succeeds and keeps the object read before Metamorph. The light and camera
  // lines after it are not read, since the later blocks end at the same keyword.
  EXPECT_EQ(Objects(), 1);
  EXPECT_EQ(scene_.lights.lightCount, 0);
  EXPECT_EQ(scene_.camera.keyCount, 0);
}

TEST_F(LwsTest, SceneBlockFailures) {
  // FramesPerSecond is missing, and the scene block does not do without it.
  EXPECT_FALSE(Load("LWSC\n1\nFirstFrame 0\nLastFrame 10\nFrameStep 1\n"));
  EXPECT_NE(messages_.find("Warning: Failed in scene block"), std::string::npos);
  // Frame numbers are integers, so a decimal point is refused and not rounded.
  EXPECT_FALSE(Load("LWSC\n1\nFirstFrame 0.5\n"));
  EXPECT_FALSE(Load(lwtest::ScratchPath("absent.lws")));
}

TEST_F(LwsTest, MotionsReadNineValuesPerKeyWhateverTheChannelCount) {
  ASSERT_TRUE(Load(std::string(kHeader) + "LoadObject a.lwo\nObjectMotion (unnamed)\n 7\n 2\n"
                   " 1 2 3 4 5 6 7 8 9\n 0 1 0.5 0.25 0.125\n 9 8 7 6 5 4 3 2 1\n 10 0 0 0 0\nEndBehavior 1\n"));
  const SceneObject* object = scene_.objects.objects;
  ASSERT_EQ(object->keyCount, 2);
  // The count of 7 is stored but does not steer the reading. If only seven values were taken, the
  // 8 and 9 would pass for the frame and the linear flag, and the second key would start in the
  // wrong place.
  EXPECT_EQ(object->channelCount, 7);
  const MotionKey& key = object->keys[0];
  EXPECT_EQ(key.position[2], 3.0f);
  EXPECT_EQ(key.heading, 4.0f);
  EXPECT_EQ(key.bank, 6.0f);
  EXPECT_EQ(key.scale[0], 7.0f);
  EXPECT_EQ(key.linear, 1);
  EXPECT_EQ(key.bias, 0.125f);
  EXPECT_EQ(object->keys[1].frame, 10);
}

TEST_F(LwsTest, ATextThatEndsInsideTheKeysFailsTheObjectsBlock) {
  EXPECT_FALSE(Load(std::string(kHeader) + "LoadObject a.lwo\nObjectMotion (unnamed)\n 9\n 2\n 1 2 3 4 5 6 7 8 9\n"
                    " 0 0 0 0 0\n"));
  // The text promises two keys and ends after one. The search must use the reader's exact wording,
  // which is "Filed in" for this block and "Failed in" for the scene block.
  EXPECT_NE(messages_.find("Warning: Filed in objects block"), std::string::npos);
  // The object whose motion broke off is not kept.
  EXPECT_EQ(Objects(), 0);
}

TEST_F(LwsTest, TheLastValueNeedsNoLineEnd) {
  // The 2.8 is ended by the end of the text alone.
  ASSERT_TRUE(Load(std::string(kHeader) + "AddLight\nShowCamera 1 2\nLensFStop 2.8"));
  EXPECT_EQ(scene_.lights.lightCount, 1);
  // Spaces do the work of line ends here, as the reader treats all separators alike.
  ASSERT_TRUE(Load("LWSC 1 FirstFrame 0 LastFrame 10 FrameStep 1 FramesPerSecond 30"));
  EXPECT_EQ(Scene_GetFramesPerSecond(&scene_), 30);
}

TEST_F(LwsTest, ValuesAsTheTablesStoreThem) {
  ASSERT_TRUE(Load(std::string(kHeader) +
                   "LoadObject a.lwo\nParentObject 0\nAddNullObject\nShowObject 6 7\n"
                   "AmbientColor 255 0 51\nAmbIntensity (envelope)\n 1\n 1\n 0.5\n 0 0 0 0 0\n EndBehavior 1\n"
                   "AddLight\nLightName   Key light  \nLightType 3\nFalloff (envelope) 1 1 0.3 0 0 0 0 0\n"
                   "ConeAngle 40\nLightColor 255 128 0\nShowCamera 1 2\nParentObject 2\nTargetObject 1\n"));
  ASSERT_EQ(Objects(), 2);  // the null object's name line took "ShowObject 6 7"
  // The newest object comes first, so next is a.lwo. Its ParentObject 0 becomes 0 - 1 = -1, which
  // means no parent.
  EXPECT_EQ(scene_.objects.objects->next->parentIndex, -1);
  // 51 / 255 = 0.2.
  EXPECT_FLOAT_EQ(scene_.lights.ambientBlue, 0.2f);
  EXPECT_EQ(scene_.lights.ambientIntensity, 1.0f);  // given as an envelope
  const SceneLight* light = scene_.lights.lights;
  // Spaces before the name are skipped, those after it are kept.
  EXPECT_STREQ(light->name, "Key light  ");
  EXPECT_EQ(light->type, 0);  // type 3 is none of the three
  // The falloff came as an envelope with the value 0.3, which is read past and not stored.
  EXPECT_EQ(light->falloff, 0.0f);
  EXPECT_EQ(light->coneAngle, 40.0f);
  EXPECT_FLOAT_EQ(light->colour[1], 128 / 255.0f);
  // ParentObject 2 and TargetObject 1 are each stored one lower.
  EXPECT_EQ(scene_.camera.parentIndex, 1);
  EXPECT_EQ(scene_.camera.targetIndex, 0);
}

TEST_F(LwsTest, KeywordsBeforeTheirObjectOrLightAreReadAndDropped) {
  ASSERT_TRUE(Load(std::string(kHeader) + kMotion + "PivotPoint 1 2 3\nParentObject 2\nLoadObject a.lwo\n" +
                   "LightName Early\nLightColor 1 2 3\nLightMotion (unnamed) 9 1 0 0 0 0 0 0 1 1 1 0 0 0 0 0\n"
                   "EndBehavior 1\nAddLight\nShowCamera 1 2\n"));
  ASSERT_EQ(Objects(), 1);
  // The values must still be read in full so that the next keyword is found, but they are not
  // saved up for the object or light that follows.
  EXPECT_EQ(scene_.objects.objects->keyCount, 0);
  EXPECT_EQ(scene_.objects.objects->pivot[0], 0.0f);
  EXPECT_EQ(scene_.objects.objects->parentIndex, -1);
  ASSERT_EQ(scene_.lights.lightCount, 1);
  EXPECT_EQ(scene_.lights.lights->name, nullptr);
  EXPECT_EQ(scene_.lights.lights->keyCount, 0);
}

TEST_F(LwsTest, HostileCountsAndParentsAreRefused) {
  const std::string object = "LoadObject a.lwo\n";
  // Stops after the channel count, so that each case can supply its own key count.
  const std::string motion = "ObjectMotion (unnamed)\n 9\n";
  // Data for a single key, far less than the large count promises.
  const std::string key = " 0 0 0 0 0 0 1 1 1\n 0 0 0 0 0\nEndBehavior 1\n";
  struct Case {
    // The lines put after kHeader, and below them the name of the block whose failure must be
    // reported.
    std::string body;
    const char* failure;
  };
  const Case cases[] = {
      {object + motion + " 2000000000\n" + key, "objects"},          // more keys than the text holds
      {object + motion + " -1\n" + key, "objects"},                  // negative key count
      {object + motion + " 0\nEndBehavior 1\n", "objects"},          // a motion without keys
      {object + "ObjectMotion (unnamed)\n -9\n 1\n" + key, "objects"},  // negative channel count
      {object + "ParentObject 2\n" + object + "ParentObject 1\n", "objects"},  // a cycle
      {object + "ParentObject 1\n", "objects"},                      // parented to itself
      {object + "ParentObject 3\n" + object, "objects"},             // no third object
      {object + "ParentObject -5\n", "objects"},
      {object + "HLimits 1.5 2\n", "objects"},                       // an integer with a point
      {object + "AddLight\nParentObject 2\n", "lights"},             // a light under a missing object
      {object + "GlobalFlareIntensity 1 2000000000\n", "lights"},    // an envelope the text cannot hold
      {object + "GlobalFlareIntensity -1 1\n", "lights"},
      {object + "AddLight\nShowCamera 1 2\nCameraMotion (unnamed) 9 0 EndBehavior 1\n", "camera"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Load(std::string(kHeader) + c.body)) << c.body;
    EXPECT_NE(messages_.find(std::string("Filed in ") + c.failure + " block"), std::string::npos) << c.body;
  }
  // The light that named a missing parent stays in the list, without that parent.
  ASSERT_FALSE(Load(std::string(kHeader) + object + "AddLight\nParentObject 2\n"));
  // The light was added before its parent was checked, so the failed load keeps it, along with the
  // object from the earlier block.
  ASSERT_EQ(scene_.lights.lightCount, 1);
  EXPECT_EQ(scene_.lights.lights->parentIndex, -1);
  EXPECT_EQ(Objects(), 1);
}

TEST_F(LwsTest, LoadingAgainAddsNoSeparators) {
  ASSERT_TRUE(Load(std::string(kHeader)));
  ASSERT_TRUE(Load(std::string(kHeader)));
  // Takes away one tab entry. Had either load added a second, the tab would still count as a
  // separator afterwards.
  ASSERT_TRUE(Parse_RemoveSeparator('\t'));
  EXPECT_FALSE(Parse_IsSeparator('\t'));  // one node only
  // Later tests share the separators, and TearDown expects the same number of live blocks as
  // before.
  Parse_AddSeparator('\t');
}

TEST_F(LwsTest, AnEnvelopeReadsIntoATarget) {
  // Two channels and two keys, then per key its values and a line of five as in a motion. Unlike
  // motions, an envelope reads as many values as it has channels. The last byte, 0xFF, is left out
  // of the length passed in, so it marks the first place the reader must not use.
  const std::string text = " 2 2\n 0.5 1.5\n 0 1 0.1 0.2 0.3\n 2.5 3.5\n 40 0 0 0 0\nnext\xff";
  SceneEnvelope envelope = {};
  uint32_t position = 0;
  ASSERT_TRUE(Scene_ReadEnvelope(&envelope, text.c_str(), static_cast<uint32_t>(text.size() - 1), &position));
  ASSERT_EQ(envelope.keyCount, 2);
  EXPECT_EQ(envelope.channelCount, 2);
  EXPECT_EQ(envelope.keys[0].values[1], 1.5f);
  EXPECT_EQ(envelope.keys[0].linear, 1);
  EXPECT_FLOAT_EQ(envelope.keys[0].bias, 0.3f);
  EXPECT_EQ(envelope.keys[1].frame, 40);
  // The position was left just behind the last key, so the caller can go on reading from there.
  EXPECT_TRUE(Parse_ExpectToken(text.c_str(), "next", &position));
  Scene_FreeEnvelope(&envelope);
  // Promises three keys and holds one.
  const std::string truncated = " 1 3\n 0.5\n 0 1 0 0 0\xff";
  position = 0;
  EXPECT_FALSE(Scene_ReadEnvelope(&envelope, truncated.c_str(), static_cast<uint32_t>(truncated.size() - 1), &position));
  // A refused envelope holds no keys, so there is nothing to free.
  EXPECT_EQ(envelope.keys, nullptr);
}

}  // namespace
