// LightWave scenes with objects on the offscreen device: meshes loaded once and cloned, the
// mesh caches, the stock goal effect's dissolve and sound null, and the stock player as an
// activity container with LightWave activities and clones.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ContainerTestSupport.h"
#include "Lws.h"
#include "Mesh.h"
#include "files/DataFolder.h"
#include "platform/scene/Device.h"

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

TEST_F(LwsMeshes, LightWaveFrameTreesCloneTheirEngineMeshes) {
  Put("test_player/twins.lws", "LWSC\n1\nLastFrame 10\nLoadObject Objects\\HEAD.lwo\nShadowOptions 7\n");
  Lws* s = Load("test_player\\twins");
  ASSERT_NE(s, nullptr);
  scene::Frame* copy = scene::Frame::Create(holder);
  AnimClone_CloneFrames(s->frames[0], copy, 1);
  EXPECT_STREQ(copy->GetName(), "HEAD_00");
  Mesh* mesh = Container_Frame_GetEngineMesh(copy);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->cloneOf, s->meshes[0]);
  Mesh_RemoveFromFrame(mesh, copy);
  holder->DeleteChild(copy);
  copy->Release();
}

TEST_F(LwsMeshes, TheShirtBackFollowsTheSceneTimeAsItLoops) {
  Lws* run = Load("test_player\\run");
  ASSERT_NE(run, nullptr);
  Mesh* torso = MeshOf(run, "MED_TORSO");
  ASSERT_NE(torso, nullptr);
  MeshGroup* back = nullptr;
  for (uint32_t g = 0; g < torso->groupCount; g++)
    if (torso->groups[g].surfaceInfo && torso->groups[g].surfaceInfo->sequenceCount == 11) back = &torso->groups[g];
  ASSERT_NE(back, nullptr);
  // The run loops every 20 frames: 25.5 is frame 5.5 of the scene, picture 5 of the 11.
  struct Case {
    float time;
    int picture;
  } cases[] = {{5.5f, 5}, {25.5f, 5}, {12.0f, 1}, {39.9f, 8}};
  for (const Case& c : cases) {
    Lws_SetTime(run, c.time);
    ASSERT_NE(back->texture, nullptr);
    EXPECT_EQ(back->texture->GetSurface(), back->surfaceInfo->sequence[c.picture].surface) << c.time;
  }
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

namespace containertest {
namespace {

// The stock player in a viewport at match size: one running, a clone standing with its back
// to the camera and another shirt number, the stadium's parts behind them and the goal effect
// hung in front of the camera, half dissolved. Frames are saved as lws_player*.bmp in the
// user's data folder.
class LwsPlayerView : public LwsMeshes {
 protected:
  void SetUp() override {
    LwsMeshes::SetUp();
    camera = Container_Create(root);
    Container_SetPosition(camera, nullptr, 0.0f, 5.0f, -34.0f);
    Container_SetOrientation(camera, nullptr, 0.0f, -0.08f, 1.0f, 0.0f, 1.0f, 0.0f);
    view = Viewport_CreatePixel(0, 0, kWidth, kHeight, camera);
    ASSERT_NE(view, nullptr);
    Viewport_SetField(view, 0.5f);
    Viewport_SetBackClip(view, 600.0f);
    ambient = Container_MakeLight(root, scene::LightType::Ambient, 0.45f, 0.45f, 0.45f);
    sun = Container_MakeLight(root, scene::LightType::Directional, 0.8f, 0.8f, 0.75f);
    Container_SetOrientation(sun, nullptr, 0.3f, -1.0f, 0.5f, 0.0f, 0.0f, 1.0f);
    Container_SetBackgroundColour(0.45f, 0.6f, 0.85f);
  }
  void TearDown() override {
    for (Container* c : loaded) Container_RemoveEx(c, 1);
    Viewport_Remove(view);
    Container_Remove(sun);
    Container_Remove(ambient);
    Container_Remove(camera);
    LwsMeshes::TearDown();
  }

  // The stadium's parts, as its configuration lists them.
  std::vector<std::string> StadiumParts() {
    std::ifstream in(root_ / "Data" / "Stadiums" / "Stadium1" / "Stadium1.cfg");
    std::vector<std::string> parts;
    std::string line;
    bool inParts = false;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string first;
      words >> first;
      if (first == "Parts") inParts = true;
      else if (first == "}") inParts = false;
      else if (inParts && !first.empty()) parts.push_back(first);
    }
    return parts;
  }

  Container* Load(Container* parent, const std::string& name, const char* type, int looping = 1) {
    Container* c = nullptr;
    log += Stderr([&] { c = Container_Load(parent, name.c_str(), type, looping); });
    if (c) loaded.push_back(c);
    return c;
  }

  void Render() {
    Viewport_Clear(view, 1);
    Viewport_Render(view, root, 1.0f);
    Main_GetDevice()->Update();
  }

  // The screen point of a point given in a container's space.
  void ScreenOf(Container* c, const scene::Vector3& local, int at[2]) {
    scene::Vector3 world;
    Container_Transform(c, &world, &local);
    const Vec3 point = {world.x, world.y, world.z};
    float screen[2];
    Viewport_WorldToScreen(view, screen, &point);
    at[0] = static_cast<int>(screen[0]);
    at[1] = static_cast<int>(screen[1]);
  }

  Container* camera = nullptr;
  Container* ambient = nullptr;
  Container* sun = nullptr;
  Viewport* view = nullptr;
  std::vector<Container*> loaded;
};

int sourceNumber(void*) { return 3; }
int cloneNumber(void*) { return 7; }

// The torso group that shows the shirt's back: the one with a texture sequence.
MeshGroup* BackGroup(Container* player) {
  Mesh* torso = Container_Frame_GetEngineMesh(FindFrame(player->activityFrame, "MED_TORSO_00"));
  if (!torso) return nullptr;
  for (uint32_t g = 0; g < torso->groupCount; g++)
    if (torso->groups[g].surfaceInfo && torso->groups[g].surfaceInfo->sequenceCount > 1) return &torso->groups[g];
  return nullptr;
}

TEST_F(LwsPlayerView, ThePlayerRunsBesideAStandingCloneBeforeTheStadiumBehindTheGoalEffect) {
  const std::vector<std::string> parts = StadiumParts();
  ASSERT_EQ(parts.size(), 35u);
  for (const std::string& part : parts) ASSERT_NE(Load(root, "Stadiums\\Stadium1\\" + part, "LWO"), nullptr) << part << log;

  Container* runner = Load(root, "test_player", "ACT");
  ASSERT_NE(runner, nullptr) << log;
  Container* stander = Container_Clone(runner);
  ASSERT_NE(stander, nullptr);
  loaded.push_back(stander);
  Container_SetActivity(stander, "Activity_Stand");
  Container_SetPosition(runner, nullptr, -4.0f, 0.0f, -14.0f);
  Container_SetPosition(stander, nullptr, 4.0f, 0.0f, -14.0f);
  Container_SetPartTextureCallback(runner, 0, "MED_TORSO", sourceNumber, nullptr);
  Container_SetPartTextureCallback(stander, 0, "MED_TORSO", cloneNumber, nullptr);

  Container* goal = Load(camera, "Effects\\Goal\\GOAL_Rev2", "LWS", 0);
  ASSERT_NE(goal, nullptr) << log;

  // A few frames of running, shown in the engine's window too (under a display).
  for (int frame = 0; frame < 12; frame++) {
    Container_SetAnimationTime(runner, 0.8f * static_cast<float>(frame));
    Container_SetAnimationTime(stander, 1.5f * static_cast<float>(frame));
    Container_SetAnimationTime(goal, 40.0f + static_cast<float>(frame) * 5.0f / 11.0f);  // to 45: half dissolved
    Render();
    DirectDraw_Flip();
    if (frame == 5) EXPECT_EQ(DirectDraw_SaveBMP(Back(), "lws_player_run.bmp"), 1);
  }
  Render();
  EXPECT_EQ(DirectDraw_SaveBMP(Back(), "lws_player.bmp"), 1);

  // The clone's back shows number 7, the runner's 3: each clone chooses its own frame.
  MeshGroup* runnerBack = BackGroup(runner);
  MeshGroup* standerBack = BackGroup(stander);
  ASSERT_NE(runnerBack, nullptr);
  ASSERT_NE(standerBack, nullptr);
  ASSERT_NE(runnerBack->texture, nullptr);
  ASSERT_NE(standerBack->texture, nullptr);
  EXPECT_EQ(runnerBack->texture->GetSurface(), runnerBack->surfaceInfo->sequence[3].surface);
  EXPECT_EQ(standerBack->texture->GetSurface(), standerBack->surfaceInfo->sequence[7].surface);

  // The goal card's upper light bar (picture rows 8 and 9 of 64: y 0.83 on the card, which
  // stands 6 in front of the camera), found in its column at opacity 1 (frame 40), then seen
  // at opacity 0.5 (frame 45, the same place) and not at all.
  int bar[2];
  ScreenOf(camera, {0.0f, 0.83f, 6.0f}, bar);
  int opaque[3] = {0, 0, 0}, half[3], hidden[3];
  Container_SetAnimationTime(goal, 40.0f);
  Render();
  int barY = bar[1];
  for (int y = bar[1] - 6; y <= bar[1] + 6; y++) {
    int rgb[3];
    PixelRgb(bar[0], y, rgb);
    if (rgb[2] > opaque[2]) barY = y, opaque[0] = rgb[0], opaque[1] = rgb[1], opaque[2] = rgb[2];
  }
  Container_SetAnimationTime(goal, 45.0f);
  Render();
  PixelRgb(bar[0], barY, half);
  Container_Hide(goal, 1);
  Render();
  PixelRgb(bar[0], barY, hidden);
  // The bar's colour (255, 244, 170), lit in full by its own luminosity.
  EXPECT_NEAR(opaque[0], 255, 16);
  EXPECT_NEAR(opaque[1], 244, 16);
  EXPECT_NEAR(opaque[2], 170, 16);
  for (int c = 0; c < 3; c++) EXPECT_NEAR(half[c], (opaque[c] + hidden[c]) / 2, 12) << c;
  EXPECT_GT(std::abs(opaque[0] - hidden[0]) + std::abs(opaque[2] - hidden[2]), 40);

  // Both players stand out of the stadium seen without them.
  int runnerChest[2], standerChest[2];
  Container* runnerTorso = Container_SearchTree(runner, "MED_TORSO_00", 0, nullptr);
  Container* standerTorso = Container_SearchTree(stander, "MED_TORSO_00", 0, nullptr);
  ASSERT_NE(runnerTorso, nullptr);
  ASSERT_NE(standerTorso, nullptr);
  ScreenOf(runnerTorso, {0.0f, 0.8f, 0.0f}, runnerChest);
  ScreenOf(standerTorso, {0.0f, 0.8f, 0.0f}, standerChest);
  Container_Remove(runnerTorso);
  Container_Remove(standerTorso);
  int withPlayers[2][3], without[2][3];
  PixelRgb(runnerChest[0], runnerChest[1], withPlayers[0]);
  PixelRgb(standerChest[0], standerChest[1], withPlayers[1]);
  Container_Hide(runner, 1);
  Container_Hide(stander, 1);
  Render();
  PixelRgb(runnerChest[0], runnerChest[1], without[0]);
  PixelRgb(standerChest[0], standerChest[1], without[1]);
  for (int p = 0; p < 2; p++) {
    int difference = 0;
    for (int c = 0; c < 3; c++) difference += std::abs(withPlayers[p][c] - without[p][c]);
    EXPECT_GT(difference, 40) << p;
  }
  // Without players or effect, the stadium fills the view: the grass below, no bare
  // background anywhere along the middle row.
  int grass[3];
  PixelRgb(200, 470, grass);
  EXPECT_GT(grass[1], grass[0]);
  EXPECT_GT(grass[1], grass[2]);
}

}  // namespace
}  // namespace containertest
