// LightWave scenes with objects on the offscreen device: meshes loaded once and cloned, the
// mesh caches, the stock goal effect's dissolve and sound null, and the stock player as an
// activity container with LightWave activities and clones.
#include <string>
#include <vector>

#include "ContainerTestSupport.h"
#include "Lws.h"
#include "Mesh.h"
#include "files/DataFolder.h"

namespace containertest {
namespace {

struct Played {
  scene::Frame* frame;
  int soundId, loop;
};
std::vector<std::string>* matchedSounds = nullptr;
std::vector<Played>* playedSounds = nullptr;

int MatchSound(const char* name, LwsSoundTrigger* trigger) {
  matchedSounds->push_back(name);
  trigger->soundId = 42;
  return 1;
}
int PlaySound(scene::Frame* frame, int soundId, int loop, int, int) {
  playedSounds->push_back({frame, soundId, loop});
  return static_cast<int>(playedSounds->size());
}
int SoundOn() { return 1; }

// The stock player, goal effect, stadium and shared pictures in the data folder, with the
// mesh and scene modules started ("Shared" as their shared folder).
class LwsMeshes : public ContainerTest {
 protected:
  void SetUp() override {
    ContainerTest::SetUp();
    for (const char* folder : {"test_player", "test_player2", "Shared", "Effects", "Stadiums"})
      fs::copy(fs::path(VEXO_STAGE_DIR) / "Data" / folder, root_ / "Data" / folder, fs::copy_options::recursive);
    matchedSounds = &matched;
    playedSounds = &played;
    Mesh_Initialise("Shared");
    Lws_Initialise("Shared", nullptr, nullptr, nullptr);
    holder = scene::Frame::Create(root->masterFrame);
  }
  void TearDown() override {
    for (Lws* s : scenes) Lws_Free(s);
    holder->Release();
    // Containers left by a failed test go before the meshes their scenes hold.
    Stderr([] { Container_Shutdown(); });
    Lws_Shutdown();
    Mesh_Shutdown();
    ContainerTest::TearDown();
    matchedSounds = nullptr;
    playedSounds = nullptr;
  }

  // Reads and builds a scene under holder; freed after the test unless taken out of scenes.
  Lws* Load(const std::string& baseName, int looping = 1) {
    Lws* s = nullptr;
    log += Stderr([&] {
      s = Lws_Parse(baseName.c_str(), looping);
      if (s) Lws_LoadMeshes(s, holder);
    });
    if (s) scenes.push_back(s);
    return s;
  }
  void Free(Lws* s) {
    std::erase(scenes, s);
    Lws_Free(s);
  }
  static int NodeOf(const Lws* s, const char* name, int instance = 0) {
    for (int i = 0; i < s->nodeCount; i++)
      if (std::string(s->nodes[i].name) == name && s->nodes[i].instance == instance) return i;
    return -1;
  }
  static Mesh* MeshOf(const Lws* s, const char* name, int instance = 0) {
    const int node = NodeOf(s, name, instance);
    return node < 0 ? nullptr : s->meshes[s->nodes[node].frameIndex];
  }
  static float Alpha(Mesh* mesh, int group = 0) {
    float value = -1.0f;
    Mesh_GetGroupMaterialValue(mesh, group, &value, MESHVALUE_ALPHA);
    return value;
  }

  std::vector<std::string> matched;
  std::vector<Played> played;
  std::vector<Lws*> scenes;
  scene::Frame* holder = nullptr;
  std::string log;
};

TEST_F(LwsMeshes, AnObjectLoadsOnceAndEveryFurtherUseIsAClone) {
  Put("test_player/twins.lws", "LWSC\n1\nLastFrame 10\nLoadObject Objects\\HEAD.lwo\nShadowOptions 7\n"
                               "LoadObject C:\\Other\\HEAD.LWO\nShadowOptions 7\n");
  Lws* s = Load("test_player\\twins");
  ASSERT_NE(s, nullptr) << log;
  EXPECT_STREQ(s->frames[0]->GetName(), "HEAD_00");
  EXPECT_STREQ(s->frames[1]->GetName(), "HEAD_01");
  Mesh* first = s->meshes[0];
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->cloneOf, nullptr);
  EXPECT_EQ(s->meshes[1]->cloneOf, first);
  EXPECT_GT(Mesh_GetGroupCount(first), 0u);
  EXPECT_EQ(Lws_GetNodeMesh(s, &s->nodes[1]), s->meshes[1]);
  EXPECT_EQ(Container_Frame_GetEngineMesh(s->frames[0]), first);
  EXPECT_EQ(Lws_GetMeshCacheCount(0), 1);

  // A second scene clones the cached mesh; the cache lets go of it only when its last user goes.
  Lws* other = Load("test_player\\twins");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->meshes[0]->cloneOf, first);
  EXPECT_EQ(first->refCount, 4);
  Free(s);
  EXPECT_EQ(Lws_GetMeshCacheCount(0), 1);
  Free(other);
  EXPECT_EQ(Lws_GetMeshCacheCount(0), 0);
  // Loaded afresh, not cloned from what was freed.
  Lws* again = Load("test_player\\twins");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->meshes[0]->cloneOf, nullptr);
  EXPECT_EQ(again->meshes[1]->cloneOf, again->meshes[0]);
}

TEST_F(LwsMeshes, ObjectsComeFromBesideTheSceneThenTheSharedFolder) {
  Put("Scenes/ball.lws", "LWSC\n1\nLastFrame 10\nLoadObject Objects\\menuball.lwo\nShadowOptions 7\n"
                         "LoadObject Objects\\nowhere.lwo\nShadowOptions 7\n");
  IgnoreFatalErrors boxes;
  Lws* s = Load("Scenes\\ball");
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s->meshes[0], nullptr);
  EXPECT_EQ(Lws_GetMeshCacheCount(0), 0);
  EXPECT_EQ(Lws_GetMeshCacheCount(1), 1);
  EXPECT_EQ(s->meshes[1], nullptr);
  EXPECT_EQ(boxes.Boxes(), 1);
  EXPECT_NE(log.find("Cannot find or load mesh >(Scenes\\\\)nowhere<"), std::string::npos) << log;
  EXPECT_NE(log.find("Missing object file in lightwave scene \"nowhere\""), std::string::npos);
}

TEST_F(LwsMeshes, StaticDissolvesSetTheOpacityOfEveryGroup) {
  Put("test_player/faded.lws", "LWSC\n1\nLastFrame 10\nLoadObject Objects\\HEAD.lwo\nObjDissolve 0.25\nShadowOptions 7\n");
  Lws* s = Load("test_player\\faded");
  ASSERT_NE(s, nullptr);
  Mesh* head = s->meshes[0];
  ASSERT_GT(Mesh_GetGroupCount(head), 0u);
  for (uint32_t g = 0; g < Mesh_GetGroupCount(head); g++) EXPECT_FLOAT_EQ(Alpha(head, static_cast<int>(g)), 0.75f);
}

TEST_F(LwsMeshes, TheGoalEffectDissolvesItsCardAndPlaysItsSoundNull) {
  Lws_Initialise("Shared", MatchSound, PlaySound, SoundOn);
  Lws* goal = Load("Effects\\Goal\\GOAL_Rev2", 0);
  ASSERT_NE(goal, nullptr) << log;
  EXPECT_EQ(Lws_GetFrameCount(goal), 50u);
  EXPECT_EQ(matched, std::vector<std::string>{"gl1_Lc"});
  // The sound null's frame 0 passes as the scene is built at time 0.
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].frame, goal->frames[goal->nodes[NodeOf(goal, "SFX,gl1_Lc,0")].frameIndex]);
  EXPECT_EQ(played[0].soundId, 42);
  EXPECT_EQ(played[0].loop, 0);

  Mesh* card = MeshOf(goal, "goal_card");
  Mesh* spark = MeshOf(goal, "goal_spark");
  ASSERT_NE(card, nullptr);
  ASSERT_NE(spark, nullptr);
  EXPECT_EQ(spark->flags & MESH_FACECAMERA, MESH_FACECAMERA);
  EXPECT_EQ(card->flags & MESH_FACECAMERA, 0u);
  // Dissolve 0 to frame 40, then to 1 at frame 50: opacity 1, 1, 0.5, 0.
  const float times[] = {10.0f, 40.0f, 45.0f, 50.0f, 80.0f};
  const float opacity[] = {1.0f, 1.0f, 0.5f, 0.0f, 0.0f};
  for (int i = 0; i < 5; i++) {
    Lws_SetTime(goal, times[i]);
    EXPECT_NEAR(Alpha(card), opacity[i], 1e-6) << times[i];
    EXPECT_NEAR(Alpha(spark), opacity[i], 1e-6) << times[i];
  }
  // Half dissolved, the card waits for the pass after the scene; gone, it is not drawn.
  Lws_SetTime(goal, 45.0f);
  EXPECT_EQ(card->groups[0].flags & MESHGROUP_ALPHA, MESHGROUP_ALPHA);
  Lws_SetTime(goal, 50.0f);
  EXPECT_EQ(card->groups[0].flags & MESHGROUP_INVISIBLE, MESHGROUP_INVISIBLE);
}

TEST_F(LwsMeshes, ThePlayerIsAnActivityContainerOfLightWaveScenesWithClones) {
  Container* player = nullptr;
  log = Stderr([&] { player = Container_Load(root, "test_player", "ACT", 1); });
  ASSERT_NE(player, nullptr) << log;
  EXPECT_TRUE(Container_IsCurrentActivity(player, "Activity_Run"));
  EXPECT_EQ(Container_GetAnimationFrames(player), 20u);
  const int zero = 0;
  EXPECT_STREQ(Container_FormatPartName(player, "MED_TORSO", &zero), "MED_TORSO_00");
  EXPECT_STREQ(Container_FormatPartName(player, "MED_TORSO", nullptr), "MED_TORSO_??");
  Container* torso = Container_SearchTree(player, "MED_TORSO_??", 0, nullptr);
  ASSERT_NE(torso, nullptr);
  EXPECT_NE(Container_Frame_GetEngineMesh(torso->masterFrame), nullptr);
  Container_Remove(torso);

  // The pelvis rises from 3.52 at frame 0 to 3.62 at frame 5 of the run.
  auto pelvisY = [](Container* c) {
    scene::Frame* pelvis = FindFrame(c->activityFrame, "PELVIS_00");
    return pelvis ? pelvis->GetLocalTransform().m[3][1] : -1.0f;
  };
  Container_SetAnimationTime(player, 2.5f);
  EXPECT_NEAR(pelvisY(player), 3.57f, 1e-5);
  Container* clone = Container_Clone(player);
  ASSERT_NE(clone, nullptr);
  EXPECT_NEAR(pelvisY(clone), 3.52f, 1e-5);  // a clone starts at time 0
  Container_SetAnimationTime(clone, 5.0f);
  EXPECT_NEAR(pelvisY(clone), 3.62f, 1e-5);
  EXPECT_NEAR(pelvisY(player), 3.57f, 1e-5);  // each scene clone poses on its own
  // Its meshes are clones of the source's.
  Mesh* sourceHead = Container_Frame_GetEngineMesh(FindFrame(player->activityFrame, "HEAD_00"));
  Mesh* cloneHead = Container_Frame_GetEngineMesh(FindFrame(clone->activityFrame, "HEAD_00"));
  ASSERT_NE(cloneHead, nullptr);
  EXPECT_EQ(cloneHead->cloneOf, sourceHead);
  // Another activity, and the source removed before its clone.
  EXPECT_EQ(Container_SetActivity(clone, "Activity_Stand"), 1);
  EXPECT_EQ(Container_GetAnimationFrames(clone), 50u);
  Container_RemoveEx(player, 1);
  Container_SetAnimationTime(clone, 3.0f);
  EXPECT_NE(FindFrame(clone->activityFrame, "PELVIS_00"), nullptr);
  Container_RemoveEx(clone, 1);
}

TEST_F(LwsMeshes, ASceneLoadsAsAnAnimationContainer) {
  Container* run = nullptr;
  log = Stderr([&] { run = Container_Load(root, "test_player\\run", "LWS", 1); });
  ASSERT_NE(run, nullptr) << log;
  EXPECT_EQ(Container_GetType(run), static_cast<uint32_t>(CONTAINER_ANIM));
  EXPECT_EQ(Container_GetAnimationFrames(run), 20u);
  EXPECT_TRUE(AnimClone_IsLws(Container_Frame_GetAnimClone(run->activityFrame)));
  Container* twin = Container_Clone(run);
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(Container_GetAnimationFrames(twin), 20u);
  Container_RemoveEx(twin, 1);
  Container_RemoveEx(run, 1);
  log = Stderr([&] { EXPECT_EQ(Container_Load(root, "test_player\\nothing", "LWS", 1), nullptr); });
  EXPECT_NE(log.find("Cannot load file"), std::string::npos);
}

}  // namespace
}  // namespace containertest
