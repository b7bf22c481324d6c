// Containers: records, hierarchy, search, activity files and the stock referee, textures,
// separated meshes and swaps, animation time, triggers, clones, transforms and lights.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ContainerTestSupport.h"
#include "Pool.h"
#include "platform/scene/Light.h"
#include "platform/scene/Mesh.h"
#include "platform/scene/MeshBuilder.h"
#include "platform/scene/Texture.h"
#include "platform/scene/UserVisual.h"
#include "tools/makedata/Bmp.h"

namespace containertest {
namespace {

using scene::Frame;

// ---- Records, hierarchy, visibility ----------------------------------------------------------------

TEST(ContainerTypes, TypeStringsGiveTypeAndTextureFlag) {
  // Each row gives a type string with the type and no-texture flag it must parse to. Letter case
  // makes no difference, and the suffix is compared whole: "MESH:NOTEXTUREX" is still a mesh but
  // leaves the flag at 0. A word that is no known type, the empty text included, answers -1.
  struct Case {
    const char* text;
    int type, noTexture;
  } cases[] = {
      {"mesh:notexture", CONTAINER_MESH, 1}, {"MESH:TEXTURE", CONTAINER_MESH, 0}, {"Mesh", CONTAINER_MESH, 0},
      {"CAMERA", -1, 0},                     {"act", CONTAINER_ACT, 0},          {"FRAME:NoTexture", CONTAINER_FRAME, 1},
      {"lws", CONTAINER_LWS, 0},             {"MESH:NOTEXTUREX", CONTAINER_MESH, 0}, {"", -1, 0},
  };
  for (const Case& c : cases) {
    // Starting from -1 proves that the parser writes the flag on every path, since the rows with
    // an unrecognised type also expect 0 afterwards.
    int noTexture = -1;
    EXPECT_EQ(Container_ParseTypeString(c.text, &noTexture), c.type) << c.text;
    EXPECT_EQ(noTexture, c.noTexture) << c.text;
  }
}

// A pool grows by blocks that double in size, and its second argument limits the number of blocks,
// not of records. A limit of n therefore allows 2^n - 1 records: with 3 blocks that is 1 + 2 + 4 =
// 7, and the eighth request ends the program.
TEST(ContainerPool, EachPoolRefusesTheBlockAfterItsLimit) {
  struct Record {
    Record* next;
  };
  // In this style the child of a death test starts the program afresh and runs this test from its
  // beginning, so the pools are filled again in the child before the fatal request is reached.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Set ahead of the first fatal request and cleared at the end, because the answer is
  // process-wide and would otherwise carry over into later tests.
  platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Ok);
  Pool<Record> pool{"Pools.cpp", 3};
  for (int i = 0; i < 7; i++) ASSERT_NE(pool.Take(__LINE__), nullptr);  // blocks of 1, 2 and 4
  // The fatal request happens in a child process. The parent's pool still holds exactly its seven
  // records afterwards, so it can free its blocks in the normal way.
  EXPECT_EXIT(pool.Take(__LINE__), testing::ExitedWithCode(1), "Run out of lists");
  pool.FreeBlocks();
  // The containers' limit of 19 blocks: 2^19 - 1 records, the next one is fatal.
  Pool<Record> containers{"Containers.cpp", CONTAINER_MAXBLOCKS};
  // 524287 records fill blocks of 1, 2, 4 and so on up to 2^18, which makes 19 blocks. The
  // unsigned shift keeps both sides of the comparison the same type.
  for (uint32_t i = 0; i < (1u << 19) - 1; i++) ASSERT_NE(containers.Take(__LINE__), nullptr);
  EXPECT_EXIT(containers.Take(__LINE__), testing::ExitedWithCode(1), "Run out of lists");
  containers.FreeBlocks();
  platform::ClearMessageBoxAnswerForTesting();
}

// Hiding moves only the activityFrame, from the masterFrame to the container's own hiddenFrame,
// and showing moves it back. Each loop passes the same value twice, so a second call that moved
// the frame again or toggled the state would fail.
TEST_F(ContainerTest, HidingTwiceOrShowingTwiceChangesNothing) {
  Container* c = Container_Create(root);
  for (int hide : {1, 1}) {
    Container_Hide(c, hide);
    EXPECT_EQ(c->activityFrame->GetParent(), c->hiddenFrame);
    EXPECT_EQ(Container_IsHidden(c), 1);
  }
  EXPECT_EQ(c->masterFrame->GetParent(), root->masterFrame);  // placement stays in the scene
  for (int hide : {0, 0}) {
    Container_Hide(c, hide);
    EXPECT_EQ(c->activityFrame->GetParent(), c->masterFrame);
    EXPECT_EQ(Container_IsHidden(c), 0);
  }
  Container_Remove(c);
}

// A parent link covers two frames: the masterFrame in the rendered tree and the hiddenFrame in the
// hidden one. Both have to follow when a container is detached or given a new parent, and the root
// is the one container here that has no parent while in use.
TEST_F(ContainerTest, DetachedContainersHaveNoParent) {
  Container* parent = Container_Create(root);
  Container* child = Container_Create(parent);
  EXPECT_EQ(Container_GetParent(child), parent);
  EXPECT_EQ(Container_GetParent(parent), root);
  EXPECT_EQ(Container_GetParent(root), nullptr);
  Container_SetParent(child, nullptr);
  EXPECT_EQ(Container_GetParent(child), nullptr);
  // A frame without a parent is the top of its own tree, so it answers itself as its scene.
  EXPECT_EQ(child->masterFrame->GetScene(), child->masterFrame);  // out of the rendered scene
  Container_SetParent(child, root);
  EXPECT_EQ(Container_GetParent(child), root);
  EXPECT_EQ(child->hiddenFrame->GetParent(), root->hiddenFrame);
  Container_Remove(child);
  Container_Remove(parent);
}

TEST_F(ContainerTest, SearchMatchesQuestionMarksInEveryMode) {
  Container* c = Container_Create(root);
  for (const char* name : {"BALL_1", "ball_01", "BALL_123", "other", "BALL_12"}) {
    Frame* frame = Frame::Create(c->activityFrame);
    frame->SetName(name);
    // Drops the reference from creation. The parent frame keeps the new frame alive, which is why
    // the searches below still find it.
    frame->Release();
  }
  Container* first = Container_SearchTree(c, "BALL_??", 0, nullptr);
  ASSERT_NE(first, nullptr);
  // The matching frames were made directly and belong to no container, so the search wraps the one
  // it finds in a new reference container. The test has to remove that container itself.
  EXPECT_EQ(first->type, CONTAINER_REFERENCE);
  EXPECT_STREQ(first->masterFrame->GetName(), "ball_01");
  int count = -1;
  // Counting answers null even when there are matches; the result comes back through the last
  // argument.
  EXPECT_EQ(Container_SearchTree(c, "BALL_??", 1, &count), nullptr);
  EXPECT_EQ(count, 2);
  // In mode 2 the last argument is an input, counted from 0 in the order the frames were added: 0
  // is ball_01, 1 is BALL_12, and 2 is past the end and gives null.
  int index = 1;
  Container* second = Container_SearchTree(c, "ball_??", 2, &index);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->masterFrame->GetName(), "BALL_12");
  index = 2;
  EXPECT_EQ(Container_SearchTree(c, "BALL_??", 2, &index), nullptr);
  // A frame a container already owns answers that container.
  EXPECT_EQ(Container_SearchTree(c, "BALL_??", 0, nullptr), first);
  EXPECT_EXIT(Container_SearchTree(c, "BALL_??", 3, nullptr), testing::ExitedWithCode(1), "Unknown search type");
  // The two references go before the container whose tree holds their frames.
  Container_Remove(first);
  Container_Remove(second);
  Container_Remove(c);
}

// Each part is clamped to 0..1, multiplied by 255 and cut down to a whole number, below an alpha
// of FF. So 1.5 gives FF, 0.5 gives 127.5 and then 7F, and -1 gives 00.
TEST_F(ContainerTest, SceneColoursAreClampedBeforePacking) {
  Container_SetBackgroundColour(1.5f, 0.5f, -1.0f);
  EXPECT_EQ(root->masterFrame->GetSceneBackground(), 0xFFFF7F00u);
  Container_SetFogColour(0.2f, 2.0f, 0.0f);
  EXPECT_EQ(root->masterFrame->GetSceneFogColor(), 0xFF33FF00u);
  float r, g, b;
  Container_GetFogColour(&r, &g, &b);
  // The colour is read back from its packed form, so the values are multiples of 1/255: 0.2 was
  // stored as 51 and the 2.0 given for green comes back as 1.
  EXPECT_FLOAT_EQ(r, 51.0f / 255.0f);
  EXPECT_FLOAT_EQ(g, 1.0f);
  Container_EnableFog(1);
  EXPECT_TRUE(root->masterFrame->GetSceneFogEnable());
  // Enabling fog also paints the background in the fog colour, so that distant objects fade into
  // what lies behind them.
  EXPECT_EQ(root->masterFrame->GetSceneBackground(), 0xFF33FF00u);
  Container_EnableFog(0);
  // Disabling fog sets the background to 0. The colour chosen at the top of the test is not
  // brought back, so a caller that wants it must set it again.
  EXPECT_EQ(root->masterFrame->GetSceneBackground(), 0u);
}

// ---- Loading: the stock referee and activity files ----------------------------------------------------

TEST_F(ContainerTest, StockRefereeLoadsItsActivities) {
  Container* ref = nullptr;
  // Loading writes to the standard error; it is captured here to keep the test's output readable.
  Stderr([&] { ref = Container_Load(root, "ref", "ACT", 1); });
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->type, CONTAINER_ACT);
  char* names[16] = {};
  AnimClone* clones[16] = {};
  // The 16 is the room in both arrays, and the answer is the number of activities. Each name is a
  // separate allocation that passes to the caller, hence the Mem_Free in the loop.
  ASSERT_EQ(Container_GetActivities(ref, nullptr, clones, names, 16), 8);
  for (int i = 0; i < 8; i++) {
    EXPECT_NE(clones[i], nullptr) << names[i];
    Mem_Free(names[i]);
  }
  // No activity has been chosen yet: loading makes the first one in the file current.
  EXPECT_TRUE(Container_IsCurrentActivity(ref, "Activity_Run"));
  EXPECT_EQ(Container_GetAnimationFrames(ref), 20u);
  EXPECT_FLOAT_EQ(Container_GetTransCoef(ref), 1.8f);
  // The pattern is built from the current activity's file, here ref_run. The eight question marks
  // match the hexadecimal part of the frame name, and without an instance number its two digits
  // are left open as well. A pattern made before a change of activity no longer fits afterwards.
  EXPECT_STREQ(Container_FormatPartName(ref, "HEAD", nullptr), "xf_????????_HEAD_ref_run_??_Qmc_00");
  Container* head = Container_SearchTree(ref, Container_FormatPartName(ref, "HEAD", nullptr), 0, nullptr);
  ASSERT_NE(head, nullptr);
  EXPECT_STREQ(head->masterFrame->GetName(), "xf_3bd53ec6_HEAD_ref_run_00_Qmc_00");

  EXPECT_TRUE(Container_SetActivity(ref, "Activity_Stand"));
  EXPECT_EQ(Container_GetAnimationFrames(ref), 50u);
  EXPECT_FLOAT_EQ(Container_GetTransCoef(ref), 0.0f);
  const int instance = 0;
  // With an instance given, its number is written into the pattern as two digits, so 0 becomes
  // "00" and only the hexadecimal part stays open.
  EXPECT_STREQ(Container_FormatPartName(ref, "MED_TORSO", &instance), "xf_????????_MED_TORSO_ref_stand_00_Qmc_00");
  Container* torso = Container_SearchTree(ref, Container_FormatPartName(ref, "MED_TORSO", &instance), 0, nullptr);
  ASSERT_NE(torso, nullptr);
  EXPECT_STREQ(torso->masterFrame->GetName(), "xf_bb1b83e5_MED_TORSO_ref_stand_00_Qmc_00");
  // Only the current activity is in the rendered tree.
  EXPECT_EQ(Container_SearchTree(ref, "xf_????????_HEAD_ref_run_00_Qmc_00", 0, nullptr), nullptr);
  // Perspective correction reaches the meshes of every activity, current or not.
  Container_SetPerspectiveCorrection(ref, 1);
  // Activity_Stand is current, so the run activity's frames now hang below the hiddenFrame.
  // Finding the head there and checking its mesh shows that the setting went beyond the rendered
  // tree.
  Frame* runHead = FindFrame(ref->hiddenFrame, "xf_3bd53ec6_HEAD_ref_run");
  ASSERT_NE(runHead, nullptr);
  ASSERT_NE(runHead->GetVisuals()[0]->AsMeshBuilder(), nullptr);
  EXPECT_TRUE(runHead->GetVisuals()[0]->AsMeshBuilder()->GetGroups()[0].mapping & scene::Mapping::PerspectiveCorrect);
  Container_Remove(head);
  Container_Remove(torso);
  Container_Remove(ref);
}

// Writes two small animations and builds activity files around them. A test passes only the body
// of the file; LoadActor wraps it, loads it and keeps what the load wrote in log_ for later
// checks.
class ActivityFiles : public ContainerTest {
 protected:
  void SetUp() override {
    ContainerTest::SetUp();
    Put("act/bone.x", BoneAnimation(25));
    Put("act/short.x", BoneAnimation(2));
  }
  Container* LoadActor(const std::string& body) {
    // The outer block has to carry the name that was given to Container_Initialise, because
    // activity keys are looked up below it. The file is replaced on each call, so one test can
    // load several versions in turn.
    Put("act/act.ae", "KeluFootball {\n" + body + "}\n");
    Container* c = nullptr;
    log_ = Stderr([&] { c = Container_Load(root, "act", "ACT", 1); });
    return c;
  }
  std::string log_;
};

// The same body is loaded twice, with and without the reduced-animation flag. The two activities
// use animations of different length, 25 frames and 2, so the frame count also tells which one
// became current.
TEST_F(ActivityFiles, AnOptionalFirstActivityIsSkippedUnderReducedAnimation) {
  const std::string body =
      " Activities {\n  !Activity_Extra long\n  Activity_Walk walk\n }\n"
      " long {\n  FILE bone\n }\n walk {\n  FILE short\n }\n";
  // The flag has to be set before the load, since that is when the marked activity is left out. It
  // is global, so it is cleared again before the second load and for the tests that follow.
  Main_Module.flags |= MAINFLAG_REDUCEANIMATION;
  Container* reduced = LoadActor(body);
  ASSERT_NE(reduced, nullptr);
  EXPECT_EQ(Container_GetActivities(reduced, nullptr, nullptr, nullptr, 0), 1);
  // With the first entry skipped, the next one in the list takes its place as the starting
  // activity.
  EXPECT_TRUE(Container_IsCurrentActivity(reduced, "Activity_Walk"));
  Container_Remove(reduced);
  Main_Module.flags &= ~MAINFLAG_REDUCEANIMATION;
  Container* full = LoadActor(body);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(Container_GetActivities(full, nullptr, nullptr, nullptr, 0), 2);
  EXPECT_TRUE(Container_IsCurrentActivity(full, "Activity_Extra"));  // used without its "!"
  EXPECT_EQ(Container_GetAnimationFrames(full), 25u);
  Container_Remove(full);
}

// Activity_A names every optional key and Activity_B leaves them out, so B shows the defaults: a
// coefficient of 0, a trigger of 0 and no sample at all, which is null and not an empty string.
TEST_F(ActivityFiles, KeysGiveTheirValuesOrDefaults) {
  Container* c = LoadActor(
      " Activities {\n  Activity_A a\n  Activity_B b\n }\n"
      " a {\n  FILE bone\n  TRANSCOEF 2.25\n  TRIGGER 10\n  SAMPLE whistle\n  LOOPING NO\n }\n"
      " b {\n  FILE bone\n  LWSFILE YES\n }\n"
      " SCALE 2.5\n");
  ASSERT_NE(c, nullptr);
  Frame* a = Container_FindActivity(c, "Activity_A", 0);
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(Container_Frame_GetTransCoef(a), 2.25f);
  EXPECT_EQ(Container_Frame_GetTrigger(a), 10u);
  EXPECT_STREQ(Container_Frame_GetSample(a), "whistle");
  // The FILE value is relative to the activity file's folder, and the stored name has that folder
  // put in front with a backslash.
  EXPECT_STREQ(Container_Frame_GetFileName(a), "act\\bone");
  AnimClone* animation = Container_Frame_GetAnimClone(a);
  ASSERT_NE(animation, nullptr);  // LWSFILE missing: an .x animation
  EXPECT_FALSE(AnimClone_IsLws(animation));
  Frame* b = Container_FindActivity(c, "Activity_B", 1);
  ASSERT_NE(b, nullptr);
  EXPECT_FLOAT_EQ(Container_Frame_GetTransCoef(b), 0.0f);
  EXPECT_EQ(Container_Frame_GetTrigger(b), 0u);
  EXPECT_EQ(Container_Frame_GetSample(b), nullptr);
  // A LightWave scene cannot load yet: the activity stays, without animation.
  EXPECT_EQ(Container_Frame_GetAnimClone(b), nullptr);
  // The failed animation is reported in the load's log, while the load itself still succeeds.
  EXPECT_NE(log_.find("Cannot load file"), std::string::npos);
  // SCALE stands beside the activities and not inside one, so it applies to the whole actor. It
  // lands on the diagonal of the activityFrame's matrix.
  EXPECT_FLOAT_EQ(c->activityFrame->GetLocalTransform().m[0][0], 2.5f);
  EXPECT_FLOAT_EQ(c->activityFrame->GetLocalTransform().m[1][1], 2.5f);
  Container_Remove(c);
}

// Two kinds of failure are kept apart. A file that exists but lacks a required entry, or a type
// word that is not known, ends the program with code 1; a file that is not there gives null and
// the caller goes on.
TEST_F(ActivityFiles, MalformedFilesAreFatalAndMissingOnesGiveNull) {
  // The section for Activity_A has a TRANSCOEF but no FILE, the one key an activity cannot do
  // without. The error names the full path of the missing key.
  Put("act/act.ae", "KeluFootball {\n Activities {\n  Activity_A a\n }\n a {\n  TRANSCOEF 1\n }\n}\n");
  EXPECT_EXIT(Container_Load(root, "act", "ACT", 1), testing::ExitedWithCode(1),
              "Unable to get item \"KeluFootball::a::FILE\" from activity file");
  // Here the block is well formed but has no Activities list, so there is nothing to start from.
  Put("act/act.ae", "KeluFootball {\n Other {\n  x y\n }\n}\n");
  EXPECT_EXIT(Container_Load(root, "act", "ACT", 1), testing::ExitedWithCode(1), "Cannot Find Activity List KeluFootball::Activities");
  Container* missing = nullptr;
  const std::string log = Stderr([&] { missing = Container_Load(root, "nobody", "ACT", 1); });
  EXPECT_EQ(missing, nullptr);
  EXPECT_NE(log.find("Cannot Find File nobody\\nobody.ae"), std::string::npos);
  EXPECT_EQ(Container_Load(root, "nobody", "MESH", 1), nullptr);
  // "NULL" is a recognised type that has no loader, so it answers null with a message, whereas the
  // unknown "CAMERA" below is fatal.
  EXPECT_NE(Stderr([&] { EXPECT_EQ(Container_Load(root, "x", "NULL", 1), nullptr); }).find("Code not implemented for Container type #0"),
            std::string::npos);
  EXPECT_EXIT(Container_Load(root, "x", "CAMERA", 1), testing::ExitedWithCode(1), "Do not recognise container type");
}

// The callback runs for every request, even one that names the current activity or an unknown one.
// The return value and CONTAINER_ACTIVITYCHANGED report a real change only. A listener therefore
// cannot take a call as proof that the activity is a new one.
TEST_F(ActivityFiles, SettingTheCurrentActivityChangesNothingButCallsBack) {
  // Both activities point to the same section, so they differ in name alone. Changing between them
  // still counts as a change.
  Container* c = LoadActor(" Activities {\n  Activity_A a\n  Activity_B a\n }\n a {\n  FILE bone\n }\n");
  ASSERT_NE(c, nullptr);
  int calls = 0;
  Container_SetActivityChangeCallback(c, [](Container*, void* data) { ++*static_cast<int*>(data); }, &calls);
  // Cleared by hand because loading has already made Activity_A current, and the flag must show
  // only what the next call does.
  c->flags &= ~CONTAINER_ACTIVITYCHANGED;
  EXPECT_FALSE(Container_SetActivity(c, "Activity_A"));
  EXPECT_EQ(c->flags & CONTAINER_ACTIVITYCHANGED, 0u);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(Container_SetActivity(c, "activity_b"));  // names compare ignoring case
  EXPECT_NE(c->flags & CONTAINER_ACTIVITYCHANGED, 0u);
  EXPECT_EQ(calls, 2);
  EXPECT_NE(Stderr([&] { EXPECT_FALSE(Container_SetActivity(c, "Activity_Z")); }).find("Unknown activity (\"Activity_Z\")"),
            std::string::npos);
  // The unknown name changed nothing and was reported, yet the callback ran a third time.
  EXPECT_EQ(calls, 3);
  Container_Remove(c);
}

// A user visual carries the address of its engine mesh as application data. The search walks the
// container's visuals, passes over one whose data was not set, and answers the mesh of the one
// added last when there are several, with a warning.
TEST_F(ContainerTest, EngineMeshesAreFoundThroughTheirUserVisuals) {
  Container* c = Container_Create(root);
  EXPECT_EQ(Container_GetEngineMesh(c), nullptr);
  // Two distinct addresses are all the test needs, as the mesh pointers are compared and not read
  // through.
  int first = 0, second = 0;  // stand-ins for two engine meshes
  const scene::UserVisual::Callback draw = [](scene::UserVisual*, void*, scene::UserVisualReason, scene::Device*,
                                              scene::Viewport*) { return 0; };
  scene::UserVisual* a = scene::UserVisual::Create(draw, nullptr);
  scene::UserVisual* b = scene::UserVisual::Create(draw, nullptr);
  scene::UserVisual* bare = scene::UserVisual::Create(draw, nullptr);
  ASSERT_TRUE(a && b && bare);
  a->SetAppData(reinterpret_cast<uintptr_t>(&first));
  b->SetAppData(reinterpret_cast<uintptr_t>(&second));
  c->masterFrame->AddVisual(bare);  // no mesh behind it
  c->masterFrame->AddVisual(a);
  EXPECT_EQ(Container_GetEngineMesh(c), reinterpret_cast<Mesh*>(&first));
  c->masterFrame->AddVisual(b);
  const std::string log = Stderr([&] { EXPECT_EQ(Container_GetEngineMesh(c), reinterpret_cast<Mesh*>(&second)); });
  EXPECT_NE(log.find("more than one mesh"), std::string::npos);
  for (scene::UserVisual* v : {a, b, bare}) {
    c->masterFrame->DeleteVisual(v);
    v->Release();
  }
  Container_Remove(c);
}

// The count is the first number after the "QmkScene" marker. A missing marker, a missing number
// and a written 0 all give 1, so none of these cases yields an animation with no frames.
TEST(ContainerFrameCount, TheMarkerNumberStaysInsideTheBytes) {
  struct Case {
    const char* text;
    int size;  // -1: the whole text
    uint32_t frames;
  } cases[] = {
      {"xof 0302txt\nFrame a {}", -1, 1},
      {"// QmkScene: 0\n", -1, 1},
      {"// QmkScene: 120\n", -1, 120},
      {"QmkScene { 25; }", -1, 25},
      {"// QmkScene", -1, 1},          // no digit after the marker
      {"// QmkScene: x", -1, 1},
      {"// QmkScene: 75", 13, 1},      // the number lies past the loaded bytes
      {"// QmkScene: 75", 14, 7},
      {"// QmkScen", -1, 1},
  };
  for (const Case& c : cases) {
    // The length is passed apart from the text because loaded bytes need not end in a zero. In "//
    // QmkScene: 75" the 7 is the fourteenth character: 13 bytes hold no digit and give 1, while 14
    // hold just the 7 and give 7.
    const int size = c.size < 0 ? static_cast<int>(std::strlen(c.text)) : c.size;
    EXPECT_EQ(Container_ReadFrameCount(c.text, size), c.frames) << c.text << " / " << size;
  }
}

// ---- Textures ----------------------------------------------------------------------------------------------

// A 2 x 2 palettised picture whose every pixel is index 1.
std::vector<uint8_t> SmallBmp(makedata::bmp::Colour colour) {
  makedata::bmp::Indexed picture(2, 2, 1);
  picture.palette = {{0, 0, 0}, colour};
  return makedata::bmp::Encode8(picture);
}

// A square of two triangles that share one material, which names the texture. The name has no
// folder in it, so the picture found depends on the folder of the model that mentions it.
std::string TexturedQuad(const std::string& texture) {
  return "xof 0302txt 0032\nMesh { 4; 0;0;0;, 0;1;0;, 1;1;0;, 1;0;0;; 2; 3;0,1,2;, 3;0,2,3;;\n"
         " MeshMaterialList { 1; 2; 0, 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;;\n"
         " TextureFilename { \"" + texture + "\"; } } }\n"
         " MeshTextureCoords { 4; 0;1;, 0;0;, 1;0;, 1;1;; } }\n";
}

// Answers a borrowed pointer, or null for an untextured group. It stays valid only as long as
// something else, such as the mesh, holds the texture, so compare it before removing the
// container.
scene::Texture* GroupTexture(Container* c) {
  scene::Texture* texture = nullptr;
  c->typeData->mesh->GetGroupTexture(0, &texture);
  if (texture) texture->Release();  // the mesh still holds it
  return texture;
}

// The base name after the last slash or backslash must begin with the letter a in either case,
// exactly three digits and an underscore. So a1_ has too few digits, a123grass has no underscore,
// and a1x3_ has a letter among them. Leading zeros are allowed: a007 gives 7.
TEST(ContainerTextures, KeyIndexComesFromTheBaseName) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    int found, index;
  } cases[] = {
      {"A123_grass.bmp", 1, 123}, {"a1_grass.bmp", 0, 0},        {"a123grass.bmp", 0, 0},
      {"a007_x.bmp", 1, 7},       {"Stadium\\a255_net.bmp", 1, 255}, {"Stadium/a012_net.bmp", 1, 12},
      {"a999_x.bmp", 0, 0},       {"b123_x.bmp", 0, 0},          {"dir\\a1x3_x.bmp", 0, 0},
  };
  for (const Case& c : cases) {
    int index = 0;
    // Captured for each case separately, so that the check below can tell which name caused a
    // warning. Only a999 has the right form with a number above 255; the other refused names are
    // plain file names and stay silent.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Container_GetColourKeyIndex(c.name, &index), c.found) << c.name;
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(index, c.index) << c.name;
    // A number past the palette names no entry, and says so.
    EXPECT_EQ(log.find("not a palette entry") != std::string::npos, std::strcmp(c.name, "a999_x.bmp") == 0) << c.name;
  }
}

TEST_F(ContainerTest, OnlyPalettisedEightBitPicturesMakeTextureSurfaces) {
  makedata::bmp::Indexed picture(3, 2, 1);
  picture.palette = {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}};
  // One pixel uses index 2, the entry that the "a002_" at the start of the file name selects as
  // the colour key.
  picture.At(0, 0) = 2;
  PutBytes("t/a002_key.bmp", makedata::bmp::Encode8(picture));
  PutBytes("t/deep.bmp", makedata::bmp::Encode24(makedata::bmp::ToRgb(picture)));
  // A 4-bit picture, 1 x 1, two palette entries.
  std::vector<uint8_t> four(66, 0);
  // Writes a 32-bit value with the lowest byte first, the byte order of the bitmap headers.
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) four[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  four[0] = 'B', four[1] = 'M';
  // The pixels start at 62: 14 bytes of file header, 40 of picture header and two palette entries
  // of 4 bytes. One row padded to 4 bytes brings the file to 66. The value at 26 packs two 16-bit
  // fields, 1 plane below and 4 bits per pixel above.
  put(2, 66), put(10, 62), put(14, 40), put(18, 1), put(22, 1), put(26, 1 | 4 << 16), put(46, 2);
  // The first pixel of a 4-bit row sits in the upper half of its byte, so this is palette index 1.
  four[62] = 0x10;
  PutBytes("t/four.bmp", four);
  for (const char* name : {"t/deep.bmp", "t/four.bmp"}) {
    // The 4-bit picture has a palette too, so this shows that a palette alone is not enough: the
    // depth must be 8 bits as well. The refusal is a null result and a warning, not an exit.
    std::string log = Stderr([&] { EXPECT_EQ(Container_LoadTextureSurface(name, 1, nullptr, nullptr, nullptr), nullptr); });
    EXPECT_NE(log.find("Non 8bit/palettised texture"), std::string::npos) << name;
  }
  int width = 0, height = 0, keyed = -1;
  platform::display::Surface* surface = Container_LoadTextureSurface("t\\a002_key.bmp", 1, &width, &height, &keyed);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  EXPECT_EQ(keyed, 1);
  // The device takes 16-bit textures: blue (index 2) becomes the 5-6-5 key.
  EXPECT_EQ(surface->GetPixelFormat().bitCount, 16u);
  platform::display::ColourKey key = {};
  EXPECT_EQ(surface->GetColourKey(platform::display::COLOURKEY_SRCBLT, &key), platform::Result::Ok);
  // Pure blue fills the lowest five bits of a 5-6-5 pixel. Low and high are equal because the key
  // is a single colour and not a range.
  EXPECT_EQ(key.low, 0x001Fu);
  EXPECT_EQ(key.high, 0x001Fu);
  // The surface belongs to the caller, who has to release it.
  surface->Release();
}

// All the models ask for "skin.bmp", and the list is keyed by the model's folder plus that name.
// Models a and b therefore share one entry, while c gets a second one although the name in its
// file is the same.
TEST_F(ContainerTest, TexturesNamedFromOneFolderAreSharedAndFromTwoLoadedTwice) {
  PutBytes("one/skin.bmp", SmallBmp({200, 0, 0}));
  PutBytes("two/skin.bmp", SmallBmp({0, 200, 0}));
  Put("one/a.x", TexturedQuad("skin.bmp"));
  Put("one/b.x", TexturedQuad("skin.bmp"));
  Put("two/c.x", TexturedQuad("skin.bmp"));
  Container *a = nullptr, *b = nullptr, *c = nullptr, *bare = nullptr;
  Stderr([&] {
    a = Container_Load(root, "one\\a", "MESH", 1);
    b = Container_Load(root, "one\\b", "MESH", 1);
    c = Container_Load(root, "two\\c", "MESH", 1);
    // The same file as a, but with the no-texture suffix. It must neither show a texture nor keep
    // the shared one alive.
    bare = Container_Load(root, "one\\a", "MESH:NOTEXTURE", 1);
  });
  ASSERT_TRUE(a && b && c && bare);
  EXPECT_NE(GroupTexture(a), nullptr);
  EXPECT_EQ(GroupTexture(a), GroupTexture(b));
  EXPECT_NE(GroupTexture(c), GroupTexture(a));
  EXPECT_EQ(GroupTexture(bare), nullptr);
  EXPECT_EQ(Container_GetTextureListCount(), 2);
  EXPECT_STREQ(Container_GetTextureList()[0].path, "one\\skin.bmp");
  EXPECT_STREQ(Container_GetTextureList()[1].path, "two\\skin.bmp");
  // The colour each folder's picture carries.
  EXPECT_EQ(GroupTexture(c)->GetArgbPixels()[0], 0xFF00C800u);
  // The entry goes when the last mesh showing its texture goes.
  Container_Remove(c);
  // The slot is emptied in place, so the entry before it keeps its position.
  EXPECT_EQ(Container_GetTextureList()[1].path, nullptr);
  EXPECT_EQ(Container_GetTextureList()[1].texture, nullptr);
  Container_Remove(a);
  // b still shows this texture. The entry goes once b is removed, even though bare came from the
  // same model file.
  EXPECT_NE(Container_GetTextureList()[0].path, nullptr);
  Container_Remove(b);
  EXPECT_EQ(Container_GetTextureList()[0].path, nullptr);
  Container_Remove(bare);
}

TEST_F(ContainerTest, TheTextureListSortsWhenFullAndOverflowsWhenNothingGoes) {
  // 1000 textures, each named by its own folder's model.
  std::vector<scene::Texture*> textures;
  const std::vector<uint8_t> bmp = SmallBmp({10, 20, 30});
  // One picture more than the list can hold; the last, 1000.bmp, is the one that has to find the
  // list full.
  for (int i = 0; i < CONTAINER_MAXTEXTURES + 1; i++) PutBytes("list/" + std::to_string(i) + ".bmp", bmp);
  for (int i = 0; i < CONTAINER_MAXTEXTURES; i++) {
    // The model path in the context supplies the folder, so "0.bmp" is looked up as list\0.bmp.
    ContainerTextureContext context = {"list\\model.x", 0};
    scene::Texture* texture = nullptr;
    Stderr([&] { ASSERT_EQ(Container_TextureLoadCallback((std::to_string(i) + ".bmp").c_str(), &context, &texture), platform::Result::Ok); });
    textures.push_back(texture);
  }
  EXPECT_EQ(Container_GetTextureListCount(), CONTAINER_MAXTEXTURES);
  ContainerTextureContext context = {"list\\model.x", 0};
  scene::Texture* extra = nullptr;
  // The list overflows in the child process only. Here it is still full but intact, which the next
  // step depends on.
  EXPECT_EXIT(Container_TextureLoadCallback("1000.bmp", &context, &extra), testing::ExitedWithCode(1),
              "CONTAINER_MAXTEXTURES overflowed");
  // Free every tenth texture: the sort keeps the 900 that live and makes room.
  for (int i = 0; i < CONTAINER_MAXTEXTURES; i += 10) textures[static_cast<size_t>(i)]->Release();
  const std::string log = Stderr([&] { ASSERT_EQ(Container_TextureLoadCallback("1000.bmp", &context, &extra), platform::Result::Ok); });
  EXPECT_NE(log.find("Sorting texture list"), std::string::npos);
  // Sorting closes the gaps and leaves 900 entries, and the new texture is put behind them as
  // number 901. The loop below confirms that no empty slot remains among them.
  EXPECT_EQ(Container_GetTextureListCount(), 901);
  int live = 0;
  for (int i = 0; i < 901; i++) live += Container_GetTextureList()[i].path != nullptr;
  EXPECT_EQ(live, 901);
  // A listed texture is found again, with a reference for the caller.
  scene::Texture* again = nullptr;
  // Taken before the lookup, so that the check measures exactly the one reference that the
  // callback adds for its caller.
  const uint32_t before = textures[1]->GetRefCount();
  ASSERT_EQ(Container_TextureLoadCallback("1.bmp", &context, &again), platform::Result::Ok);
  EXPECT_EQ(again, textures[1]);
  EXPECT_EQ(textures[1]->GetRefCount(), before + 1);
  again->Release();
  // Every tenth texture was released above, and its pointer must not be used again.
  for (int i = 0; i < CONTAINER_MAXTEXTURES; i++)
    if (i % 10 != 0) textures[static_cast<size_t>(i)]->Release();
  extra->Release();
}

TEST_F(ContainerTest, FreeingATextureRecordReleasesOnlyItsOwnReferences) {
  PutBytes("t/skin.bmp", SmallBmp({0, 0, 255}));
  Container_Texture* record = Container_LoadTexture("t\\skin.bmp", 1, nullptr, nullptr);
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->surface, nullptr);
  Container* quad = Container_MakeMesh(root, 0);
  const uint32_t faces[] = {0, 1, 2};
  // One triangle: three vertices and one face with three corners, whose indices are in faces. The
  // answer is the index of the new group, 0 for the first.
  ASSERT_EQ(Container_Mesh_AddGroup(quad, 3, 1, 3, faces), 0);
  Container_Mesh_SetTexture(quad, 0, record);
  EXPECT_EQ(Container_Mesh_GetTexture(quad, 0), record);
  scene::Texture* texture = record->texture;
  // One reference belongs to the record and one to the mesh that now shows the texture. Freeing
  // the record may drop only the first of them.
  EXPECT_EQ(texture->GetRefCount(), 2u);
  Container_FreeTexture(record);
  // The mesh's texture lives on with its record.
  EXPECT_EQ(texture->GetRefCount(), 1u);
  EXPECT_EQ(Container_Mesh_GetTexture(quad, 0), record);
  Container_Remove(quad);
}

// ---- Meshes -------------------------------------------------------------------------------------------------

TEST_F(ContainerTest, SeparatedMeshesKeepEachGroupInItsOwnVisual) {
  // The second argument asks for separated groups. The first group goes into the container's main
  // mesh, and each later one gets a mesh and a visual of its own, so a group can be hidden by
  // taking its visual off the activityFrame.
  Container* c = Container_MakeMesh(root, 1);
  const uint32_t faces[] = {0, 1, 2};
  EXPECT_EQ(Container_Mesh_AddGroup(c, 3, 1, 3, faces), 0);
  EXPECT_EQ(c->activityFrame->GetVisuals().size(), 1u);
  EXPECT_EQ(Container_Mesh_AddGroup(c, 3, 1, 3, faces), 1);
  EXPECT_EQ(Container_Mesh_GetGroupCount(c), 2);
  EXPECT_EQ(c->activityFrame->GetVisuals().size(), 2u);
  EXPECT_FALSE(Container_Mesh_IsGroupHidden(c, 1));
  // The second pass repeats the call on a group that is already hidden; it must not take away the
  // visual that is left.
  for (int twice = 0; twice < 2; twice++) {
    Container_Mesh_HideGroup(c, 1, 1);
    EXPECT_TRUE(Container_Mesh_IsGroupHidden(c, 1));
    EXPECT_EQ(c->activityFrame->GetVisuals().size(), 1u);
    EXPECT_EQ(c->activityFrame->GetVisuals()[0], c->typeData->mesh);
  }
  Container_Mesh_HideGroup(c, 0, 1);
  EXPECT_TRUE(Container_Mesh_IsGroupHidden(c, 0));
  EXPECT_TRUE(c->activityFrame->GetVisuals().empty());
  // Only group 1 comes back. Group 0 was hidden by a separate call and stays hidden.
  Container_Mesh_HideGroup(c, 1, 0);
  EXPECT_FALSE(Container_Mesh_IsGroupHidden(c, 1));
  EXPECT_EQ(c->activityFrame->GetVisuals().size(), 1u);
  // Group 1's vertices live in its own mesh.
  const scene::SceneVertex vertex = {{5, 6, 7}, {0, 0, 1}, 0.25f, 0.5f, 0xFF00FF00};
  // The arguments are the group, the first vertex and the number of vertices: this writes just the
  // last vertex of group 1. Reading it back through the same group gives the y of 6.
  EXPECT_EQ(Container_Mesh_SetVertices(c, 1, 2, 1, &vertex), 0);
  scene::SceneVertex back = {};
  EXPECT_EQ(Container_Mesh_GetVertices(c, 1, 2, 1, &back), 0);
  EXPECT_FLOAT_EQ(back.position.y, 6.0f);
  scene::Box3 box;
  Container_Mesh_GetBox(c, &box);
  EXPECT_FLOAT_EQ(box.max.z, 7.0f);  // the extra group widens the box
  Container_Remove(c);
}

// A range must start inside the group and end inside it. With three vertices, 2 and 1 is the last
// valid pair, 2 and 2 runs one past the end, and a start of 4 is refused even with a count of 0.
// The start 0xFFFFFFFF with count 2 would wrap round to 1 if the two were simply added, and must
// be refused too.
TEST_F(ContainerTest, MeshOperationsCheckGroupsAndVertexRanges) {
  Container* c = Container_MakeMesh(root, 0);
  const uint32_t faces[] = {0, 1, 2};
  ASSERT_EQ(Container_Mesh_AddGroup(c, 3, 1, 3, faces), 0);
  scene::SceneVertex vertices[4] = {};
  struct Case {
    int group;
    uint32_t first, count;
    int result;
  } cases[] = {{0, 0, 3, 0}, {0, 2, 1, 0}, {0, 2, 2, -1}, {0, 4, 0, -1}, {1, 0, 1, -1}, {-1, 0, 1, -1},
               {0, 0xFFFFFFFFu, 2, -1}};
  for (const Case& k : cases) {
    std::string log = Stderr([&] { EXPECT_EQ(Container_Mesh_GetVertices(c, k.group, k.first, k.count, vertices), k.result); });
    // A warning must come with every refusal and with no success, hence the comparison of two
    // truth values.
    EXPECT_EQ(log.find("Warning") != std::string::npos, k.result != 0) << k.group << " " << k.first << " " << k.count;
    Stderr([&] { EXPECT_EQ(Container_Mesh_SetVertices(c, k.group, k.first, k.count, vertices), k.result); });
  }
  uint32_t count = 0;
  // Any output that is not wanted may be null, and the answer alone tells whether the group
  // exists.
  Stderr([&] { EXPECT_FALSE(Container_Mesh_GetGroup(c, 3, &count, nullptr, nullptr, nullptr, nullptr)); });
  EXPECT_TRUE(Container_Mesh_GetGroup(c, 0, &count, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(count, 3u);
  // A plain mesh has no hidden groups to ask about.
  EXPECT_EXIT(Container_Mesh_IsGroupHidden(c, 0), testing::ExitedWithCode(1), "Wrong mesh type");
  Container* other = Container_Create(root);
  // The message is matched as a regular expression, so its brackets have to be escaped.
  EXPECT_EXIT(Container_Mesh_AddGroup(other, 3, 1, 3, faces), testing::ExitedWithCode(1),
              "Container_Mesh_AddGroup\\(\\) called with non mesh object");
  Container_Remove(other);
  Container_Remove(c);
}

// A swap moves all of the target's visuals to its hiddenFrame and shows the source's mesh in their
// place. The last argument set to 1 moves them back. Swap and restore must alternate: a second
// swap would mix two sets of parked visuals, and a restore without a swap has nothing to give
// back.
TEST_F(ContainerTest, SwapParksTheVisualsAndRestoreGivesExactlyThemBack) {
  Container* target = Container_MakeMesh(root, 0);
  Container* source = Container_MakeMesh(root, 0);
  scene::Mesh* extra = scene::Mesh::Create();
  target->activityFrame->AddVisual(extra);
  // A copy of the list, so it also checks that the visuals come back in their old order.
  const std::vector<scene::Visual*> before = target->activityFrame->GetVisuals();
  ASSERT_EQ(before.size(), 2u);
  Container_Mesh_Swap(target, source, 0);
  ASSERT_EQ(target->activityFrame->GetVisuals().size(), 1u);
  // The target shows the source's own mesh object and not a copy of it, so the source is removed
  // only after the restore.
  EXPECT_EQ(target->activityFrame->GetVisuals()[0], source->typeData->mesh);
  EXPECT_EQ(target->hiddenFrame->GetVisuals(), before);
  EXPECT_EXIT(Container_Mesh_Swap(target, source, 0), testing::ExitedWithCode(1),
              "called without restoring previous swap");
  Container_Mesh_Swap(target, nullptr, 1);
  EXPECT_EQ(target->activityFrame->GetVisuals(), before);
  EXPECT_TRUE(target->hiddenFrame->GetVisuals().empty());
  EXPECT_EXIT(Container_Mesh_Swap(target, nullptr, 1), testing::ExitedWithCode(1), "restore without a previous swap");
  extra->Release();
  Container_Remove(source);
  Container_Remove(target);
}

// ---- Time, triggers and clones -------------------------------------------------------------------------

class Animated : public ContainerTest {
 protected:
  void SetUp() override {
    ContainerTest::SetUp();
    Put("anim/bone.x", BoneAnimation(25));
    Put("anim/two.x", BoneAnimation(2));
  }
  // Loads one of the two animations as a plain ANIM container, with no activities around it,
  // directly under the root.
  Container* LoadBone(const char* name = "anim\\bone") {
    Container* c = nullptr;
    Stderr([&] { c = Container_Load(root, name, "ANIM", 1); });
    return c;
  }
};

// The last frame of 25 is number 24, and the answer is how far the time lies beyond it: 26.5 gives
// 2.5. The stored time is not cut back, so adding 1 makes it 27.5 and gives 3.5. Up to the last
// frame the answer is 0.
TEST_F(Animated, TimePastTheLastFrameOverrunsAndPosesEvenWhileHidden) {
  Container* c = LoadBone();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Container_GetAnimationFrames(c), 25u);
  EXPECT_FLOAT_EQ(Container_SetAnimationTime(c, 24.0f), 0.0f);
  EXPECT_FLOAT_EQ(BoneX(c), 24.0f);
  EXPECT_FLOAT_EQ(Container_SetAnimationTime(c, 6.0f), 0.0f);
  EXPECT_FLOAT_EQ(BoneX(c), 6.0f);
  Container_Hide(c, 1);
  // Inside the animation a hidden container keeps its pose and notes the time.
  EXPECT_FLOAT_EQ(Container_SetAnimationTime(c, 9.0f), 0.0f);
  EXPECT_FLOAT_EQ(BoneX(c), 6.0f);
  EXPECT_NE(c->flags & CONTAINER_TIMEPENDING, 0u);
  EXPECT_FLOAT_EQ(Container_GetAnimationTime(c), 9.0f);
  // Applies the time that was noted while hidden. The container is still hidden here, so the
  // refresh does not wait for it to be shown.
  Container_RefreshAnimationTime(c);
  EXPECT_FLOAT_EQ(BoneX(c), 9.0f);
  // Past the end it is posed (the open animation holds its last key).
  EXPECT_FLOAT_EQ(Container_SetAnimationTime(c, 26.5f), 2.5f);
  EXPECT_FLOAT_EQ(BoneX(c), 24.0f);
  EXPECT_FLOAT_EQ(Container_AddAnimationTime(c, 1.0f), 3.5f);
  Container_Remove(c);
}

// Two frames are the shortest animation with any movement, running from time 0 to 1. The bone's
// keys lie at 0 and 24, so time 0.5 falls between them and gives x = 0.5.
TEST_F(Animated, TwoFrameAnimationsArePosed) {
  Container* c = LoadBone("anim\\two");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Container_GetAnimationFrames(c), 2u);
  EXPECT_FLOAT_EQ(Container_SetAnimationTime(c, 0.5f), 0.0f);
  EXPECT_FLOAT_EQ(BoneX(c), 0.5f);
  Container_Remove(c);
}

// An actor with two activities on the same animation, of which only the first has a trigger frame
// and a sample. Both callbacks count into members of the fixture.
class Triggers : public Animated {
 protected:
  void SetUp() override {
    Animated::SetUp();
    Put("trig/bone.x", BoneAnimation(25));
    Put("trig/trig.ae",
        "KeluFootball {\n Activities {\n  Activity_A a\n  Activity_B b\n }\n"
        " a {\n  FILE bone\n  TRIGGER 10\n  SAMPLE whistle\n }\n b {\n  FILE bone\n }\n}\n");
    Stderr([&] { actor = Container_Load(root, "trig", "ACT", 1); });
    ASSERT_NE(actor, nullptr);
    Container_SetTriggerFrameCallback([](Container*, void* data) { ++*static_cast<int*>(data); }, &triggers);
    Container_SetSoundTriggerCallback(
        [](const char* sample, Container*, void* data) { static_cast<std::vector<std::string>*>(data)->push_back(sample); }, &sounds);
  }
  void TearDown() override {
    // The callbacks are set for the whole module and point into this fixture, so they are cleared
    // before the rest is torn down and the members go.
    Container_SetTriggerFrameCallback(nullptr, nullptr);
    Container_SetSoundTriggerCallback(nullptr, nullptr);
    Animated::TearDown();
  }
  Container* actor = nullptr;
  int triggers = 0;
  std::vector<std::string> sounds;
};

// The trigger at 10 fires when the old time is below it and the new time has reached it. Moving
// 9.5 to 10 fires, but 10 to 11 does not, as it was already reached. Going backwards or staying
// put does not fire either, and a leap from 0 to 24 fires once.
TEST_F(Triggers, TheTriggerFrameFiresWhenTheTimeCrossesIt) {
  struct Step {
    float from, to;
    int fires;
  } steps[] = {{9.5f, 10.0f, 1}, {10.0f, 11.0f, 0}, {12.0f, 5.0f, 0}, {0.0f, 24.0f, 1}, {10.0f, 10.0f, 0}};
  for (const Step& s : steps) {
    Container_SetAnimationTime(actor, s.from);
    // Cleared after the move to the starting time, so that only the second move is counted.
    triggers = 0;
    Container_SetAnimationTime(actor, s.to);
    EXPECT_EQ(triggers, s.fires) << s.from << " -> " << s.to;
  }
}

// A change of activity sets CONTAINER_ACTIVITYCHANGED, and the next time set clears it and plays
// the sample if there is one. The count goes 1 for A, stays 1 through B, and becomes 2 on the
// return to A; later time steps within an activity add nothing.
TEST_F(Triggers, TheSoundTriggerFiresOncePerActivityChange) {
  Container_SetAnimationTime(actor, 1.0f);  // the first activity was made current when loaded
  Container_SetAnimationTime(actor, 2.0f);
  EXPECT_EQ(sounds, std::vector<std::string>{"whistle"});
  ASSERT_TRUE(Container_SetActivity(actor, "Activity_B"));
  Container_SetAnimationTime(actor, 1.0f);  // B has no sample
  ASSERT_TRUE(Container_SetActivity(actor, "Activity_A"));
  Container_SetAnimationTime(actor, 1.0f);
  Container_SetAnimationTime(actor, 2.0f);
  EXPECT_EQ(sounds.size(), 2u);
  // Disabled: never fires, and the change is still used up.
  Container_EnableSoundTriggers(0);
  ASSERT_TRUE(Container_SetActivity(actor, "Activity_B"));
  ASSERT_TRUE(Container_SetActivity(actor, "Activity_A"));
  Container_SetAnimationTime(actor, 3.0f);
  EXPECT_EQ(actor->flags & CONTAINER_ACTIVITYCHANGED, 0u);
  Container_EnableSoundTriggers(1);
  // The change was used up while the triggers were off, so enabling them again does not play the
  // missed sample late.
  Container_SetAnimationTime(actor, 4.0f);
  EXPECT_EQ(sounds.size(), 2u);
}

// Setting a clone's time poses the source first and passes that pose on to the clone. The source
// is left wherever the last clone put it, here at 7, while each clone keeps its own pose.
TEST_F(Animated, ClonesPoseFromTheSourceWhichKeepsTheLastTime) {
  Container* source = LoadBone();
  ASSERT_NE(source, nullptr);
  Container* a = Container_Clone(source);
  Container* b = Container_Clone(source);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->type, CONTAINER_ANIM);
  EXPECT_EQ(Container_GetAnimationFrames(a), 25u);
  EXPECT_EQ(Container_GetParent(a), root);
  Container_SetAnimationTime(a, 3.0f);
  Container_SetAnimationTime(b, 7.0f);
  EXPECT_FLOAT_EQ(BoneX(a), 3.0f);
  EXPECT_FLOAT_EQ(BoneX(b), 7.0f);
  EXPECT_FLOAT_EQ(BoneX(source), 7.0f);
  // Clones share the source's geometry.
  Frame* boneA = FindFrame(a->masterFrame, "xf_00000000_BONE");
  Frame* boneS = FindFrame(source->masterFrame, "xf_00000000_BONE");
  ASSERT_TRUE(boneA && boneS);
  EXPECT_EQ(boneA->GetVisuals(), boneS->GetVisuals());
  // A clone of a clone is a clone of the source.
  Container* c = Container_Clone(b);
  // All clones hang directly on the source, so there is no chain to follow. The three counted here
  // are a, b and c.
  EXPECT_EQ(c->cloneData->clonedFrom, source);
  EXPECT_EQ(source->cloneData->cloneCount, 3u);
  // Removed clones come back in array order, nothing new made.
  Container_Remove(c);
  Container_Remove(a);
  EXPECT_EQ(Container_GetParent(a), nullptr);
  EXPECT_NE(Stderr([&] { EXPECT_EQ(Container_Clone(source), a); }).find("Reusing freed clone"), std::string::npos);
  EXPECT_EQ(Container_Clone(source), c);
  EXPECT_EQ(source->cloneData->cloneCount, 3u);
  EXPECT_EQ(Container_GetParent(a), root);
  // A reused clone starts over at time 0; the 3 set before its removal is forgotten.
  EXPECT_FLOAT_EQ(Container_GetAnimationTime(a), 0.0f);
  // No removed clone is left to hand out, so this one is newly made and the count rises to 4.
  Container* d = Container_Clone(source);
  EXPECT_EQ(source->cloneData->cloneCount, 4u);
  // The second argument 1 removes for good instead of keeping the container for reuse.
  for (Container* x : {a, b, c, d}) Container_RemoveEx(x, 1);
  Container_RemoveEx(source, 1);
}

// The clone takes over the source's current activity as well as the list of all eight. It can then
// be switched by itself, with frame count and coefficient following its own activity.
TEST_F(Animated, ActivityClonesShareEveryActivity) {
  Container* ref = nullptr;
  Stderr([&] { ref = Container_Load(root, "ref", "ACT", 1); });
  ASSERT_NE(ref, nullptr);
  ASSERT_TRUE(Container_SetActivity(ref, "Activity_Stand"));
  Container* clone = nullptr;
  Stderr([&] { clone = Container_Clone(ref); });
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(Container_GetActivities(clone, nullptr, nullptr, nullptr, 0), 8);
  EXPECT_TRUE(Container_IsCurrentActivity(clone, "Activity_Stand"));
  EXPECT_EQ(Container_GetAnimationFrames(clone), 50u);
  EXPECT_FLOAT_EQ(Container_GetTransCoef(clone), 0.0f);
  EXPECT_TRUE(Container_SetActivity(clone, "Activity_Run"));
  EXPECT_FLOAT_EQ(Container_GetTransCoef(clone), 1.8f);
  Container* head = Container_SearchTree(clone, Container_FormatPartName(clone, "HEAD", nullptr), 0, nullptr);
  EXPECT_NE(head, nullptr);
  Container_RemoveEx(head, 1);
  Container_RemoveEx(clone, 1);
  Container_RemoveEx(ref, 1);
}

// Every order of removing a source and two clones, for good or for reuse, leaves nothing
// dangling (the sanitizer build checks) and the survivors animating.
TEST_F(Animated, RemovalInAnyOrderIsSafe) {
  // Every order in which three containers can go. Index 0 is the source and 1 and 2 are the
  // clones, so the source is removed first, in the middle and last.
  const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (const auto& order : orders) {
    for (int kill : {0, 1}) {
      Container* all[3];
      all[0] = LoadBone();
      ASSERT_NE(all[0], nullptr);
      all[1] = Container_Clone(all[0]);
      all[2] = Container_Clone(all[1]);
      for (int step = 0; step < 3; step++) {
        Container_RemoveEx(all[order[step]], kill);
        for (int later = step + 1; later < 3; later++) {
          Container* alive = all[order[later]];
          // The times differ, 6 and 7 for later = 1 and 2, so a survivor that merely showed
          // another one's pose would be noticed.
          Container_SetAnimationTime(alive, 5.0f + static_cast<float>(later));
          EXPECT_FLOAT_EQ(BoneX(alive), 5.0f + static_cast<float>(later));
        }
      }
      // With kill at 0 the three were only set aside and still have to be removed for good. With
      // kill at 1 they are gone, and touching the pointers again would be an error.
      if (!kill)
        for (Container* c : all) Container_RemoveEx(c, 1);
    }
  }
}

TEST_F(Animated, AClonesSampleIsItsOwnCopy) {
  Put("trig/bone.x", BoneAnimation(25));
  Put("trig/trig.ae", "KeluFootball {\n Activities {\n  Activity_A a\n }\n a {\n  FILE bone\n  SAMPLE whistle\n }\n}\n");
  Container* source = nullptr;
  Stderr([&] { source = Container_Load(root, "trig", "ACT", 1); });
  ASSERT_NE(source, nullptr);
  Container* clone = Container_Clone(source);
  const char* own = Container_Frame_GetSample(Container_FindActivity(clone, "Activity_A", 0));
  const char* theirs = Container_Frame_GetSample(Container_FindActivity(source, "Activity_A", 0));
  EXPECT_STREQ(own, "whistle");
  // Equal text at different addresses. If the clone borrowed the source's string, the check after
  // the source is removed would read freed memory.
  EXPECT_NE(own, theirs);
  Container_RemoveEx(source, 1);
  EXPECT_STREQ(Container_Frame_GetSample(Container_FindActivity(clone, "Activity_A", 0)), "whistle");
  EXPECT_EQ(clone->cloneData->clonedFrom, nullptr);  // it stands alone now
  // Without a source to pose from, the clone has to animate itself.
  Container_SetAnimationTime(clone, 4.0f);
  EXPECT_FLOAT_EQ(BoneX(clone), 4.0f);
  Container_RemoveEx(clone, 1);
}

// The source can be set aside and reused just like a clone. Asking for a clone of the remaining
// container then hands back the source itself, under the parent it had when it was removed.
TEST_F(Animated, AReusedSourceGoesBackUnderItsOwnParent) {
  Container* parent = Container_Create(root);
  Container* source = nullptr;
  Stderr([&] { source = Container_Load(parent, "anim\\bone", "ANIM", 1); });
  ASSERT_NE(source, nullptr);
  Container* clone = Container_Clone(source);
  EXPECT_EQ(Container_GetParent(clone), parent);
  Container_Remove(source);
  EXPECT_EQ(Container_GetParent(source), nullptr);
  EXPECT_EQ(Container_Clone(clone), source);
  EXPECT_EQ(Container_GetParent(source), parent);
  // With that parent gone, the root takes it.
  Container_Remove(source);
  Container_Remove(parent);
  EXPECT_EQ(Container_Clone(clone), source);
  EXPECT_EQ(Container_GetParent(source), root);
  Container_RemoveEx(clone, 1);
  Container_RemoveEx(source, 1);
}

// Leaves a source, a hidden clone, a clone set aside, a removed source whose clone is still live
// and a reference to a part, then shuts down. Shutdown must cope with all of these states and
// report what was not freed.
TEST_F(Animated, ShutdownRemovesWhatIsLeftInAnyState) {
  Container* ref = nullptr;
  Stderr([&] { ref = Container_Load(root, "ref", "ACT", 1); });
  ASSERT_NE(ref, nullptr);
  Container* clone = Container_Clone(ref);
  Container* kept = Container_Clone(ref);
  Container_Remove(kept);  // kept for reuse
  Container* bone = LoadBone();
  Container_Clone(bone);
  Container_Remove(bone);  // a removed source with a live clone
  Container_Hide(clone, 1);
  Container* head = Container_SearchTree(ref, Container_FormatPartName(ref, "HEAD", nullptr), 0, nullptr);
  ASSERT_NE(head, nullptr);
  const std::string log = Stderr([] { Container_Shutdown(); });
  EXPECT_NE(log.find("Warning: Unfreed Container type #4"), std::string::npos);
  EXPECT_NE(log.find("Warning: Unfreed Container type #6"), std::string::npos);
  // The module starts again from nothing.
  root = Container_Initialise("KeluFootball");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Container_GetTextureListCount(), 0);
}

// ---- Transforms and lights ---------------------------------------------------------------------------

TEST_F(ContainerTest, ANullReferenceMeansSceneCoordinatesUnderAScaledParent) {
  Container* parent = Container_Create(root);
  // Scale first, then translation: Replace discards the old matrix and After applies the shift to
  // the scaled result. The parent therefore maps a point p to 2p, with 10 added to x.
  Container_AddScale(parent, scene::CombineType::Replace, 2.0f, 2.0f, 2.0f);
  Container_AddTranslation(parent, scene::CombineType::After, 10.0f, 0.0f, 0.0f);
  Container* child = Container_Create(parent);
  Container_SetPosition(child, nullptr, 1.0f, 2.0f, 3.0f);
  scene::Vector3 world, local;
  Container_GetPosition(child, nullptr, &world);
  EXPECT_NEAR(world.x, 1.0f, 1e-5f);
  EXPECT_NEAR(world.y, 2.0f, 1e-5f);
  EXPECT_NEAR(world.z, 3.0f, 1e-5f);
  // In the parent's space: (1 - 10) / 2, 2 / 2, 3 / 2.
  Container_GetPosition(child, parent, &local);
  EXPECT_NEAR(local.x, -4.5f, 1e-5f);
  EXPECT_NEAR(local.y, 1.0f, 1e-5f);
  const scene::Vector3 origin = {0, 0, 0};
  // Takes a point from the child's space to the scene's. The child's origin lands on the position
  // that was set, (1, 2, 3), so z is still 3.
  Container_Transform(child, &world, &origin);
  EXPECT_NEAR(world.z, 3.0f, 1e-5f);
  // The parent is scaled by 2 along all three axes and the answer is still 1, so this is not the
  // size of the scale.
  EXPECT_FLOAT_EQ(Container_GetScaleRatio(parent), 1.0f);
  // A null source means the root here too, so the child ends with no offset and no scaling left.
  Container_CopyTransform(child, nullptr);  // the root's: the identity
  scene::Matrix4 m;
  Container_GetTransform(child, &m);
  EXPECT_FLOAT_EQ(m.m[3][2], 0.0f);
  EXPECT_FLOAT_EQ(m.m[0][0], 1.0f);
  Container_Remove(child);
  Container_Remove(parent);
}

TEST_F(ContainerTest, LightColoursPackClampedAndOnlyLightsTakeThem) {
  Container* light = Container_MakeLight(root, scene::LightType::Point, 1.0f, 0.5f, 0.0f);
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->typeData->light->GetColor(), 0xFFFF7F00u);
  EXPECT_EQ(light->activityFrame->GetLights().size(), 1u);
  // Alpha is the last argument although it is packed into the highest byte, so the same three
  // colour values give the same result as MakeLight did.
  Container_SetColourAlpha(light, 1.0f, 0.5f, 0.0f, 1.0f);
  EXPECT_EQ(light->typeData->light->GetColor(), 0xFFFF7F00u);  // alpha, red, green, blue
  // Red 2 is clamped to FF and green -1 to 00. Blue 0.25 gives 63.75, cut to 3F, and alpha 0.5
  // gives 7F.
  Container_SetColourAlpha(light, 2.0f, -1.0f, 0.25f, 0.5f);
  EXPECT_EQ(light->typeData->light->GetColor(), 0x7FFF003Fu);
  float r, g, b, a;
  Container_GetColour(light, &r, &g, &b, &a);
  EXPECT_FLOAT_EQ(r, 1.0f);
  // The value read back is the stored 63 out of 255, slightly below the 0.25 that was set.
  EXPECT_FLOAT_EQ(b, 63.0f / 255.0f);
  EXPECT_FLOAT_EQ(a, 127.0f / 255.0f);
  EXPECT_TRUE(Container_Light_SetRange(light, 40.0f));
  EXPECT_FLOAT_EQ(Container_Light_GetRange(light), 40.0f);
  EXPECT_EQ(Container_Light_SetLinearAttenuation(light, 0.5f), platform::Result::Ok);
  EXPECT_FLOAT_EQ(Container_Light_GetLinearAttenuation(light), 0.5f);
  Container* mesh = Container_MakeMesh(root, 0);
  const uint32_t colour = mesh->activityFrame->GetColor();
  // A mesh container accepts the call and ignores it, leaving its frame's colour alone. The bare
  // container further down has no typeData at all, and for it the same call is fatal.
  Container_SetColourAlpha(mesh, 0.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(mesh->activityFrame->GetColor(), colour);
  EXPECT_EXIT(Container_Light_GetRange(mesh), testing::ExitedWithCode(1), "Container is not a light");
  Container* bare = Container_Create(root);
  EXPECT_EXIT(Container_SetColourAlpha(bare, 1, 1, 1, 1), testing::ExitedWithCode(1), "Container has no typeData");
  Container_Remove(bare);
  Container_Remove(mesh);
  Container_Remove(light);
}

}  // namespace
}  // namespace containertest
