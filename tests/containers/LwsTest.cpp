// LightWave scenes in the engine: reading (keys, envelopes, static dissolves, parents, sound
// nulls), posing null nodes through their frames, frame names, and sound triggers through
// recording callbacks. Scenes with objects are in LwsMeshTest.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Error.h"
#include "Files.h"
#include "Lws.h"
#include "MainModule.h"
#include "files/DataFolder.h"
#include "platform/scene/Frame.h"

namespace {

namespace scene = platform::scene;

// One key line pair in the file's layout: values indented, then the frame line.
struct Key {
  // The frame comes first here so tests read as (frame, values), but Motion writes it last, on the
  // second line of each pair. Angles are in the file's degrees.
  int frame;
  float x, y, z, h, p, b, sx, sy, sz;
};

// A negative announced count writes the true number of keys. Any other value goes into the count
// line as given, so a test can make the file promise more or fewer keys than follow.
std::string Motion(const std::vector<Key>& keys, int announced = -1) {
  std::string text = "ObjectMotion (unnamed)\n  9\n  " + std::to_string(announced < 0 ? keys.size() : announced) + "\n";
  for (const Key& k : keys) {
    char line[256];
    std::snprintf(line, sizeof line, "  %g %g %g %g %g %g %g %g %g\n  %d 0 0 0 0\n", k.x, k.y, k.z, k.h, k.p, k.b, k.sx,
                  k.sy, k.sz, k.frame);
    text += line;
  }
  return text + "EndBehavior 1\n";
}

// An envelope of (frame, dissolve) pairs.
std::string Dissolve(const std::vector<std::pair<int, float>>& keys) {
  // The 1 is the channel count and the next line the number of keys. The values are dissolves, so
  // 0.25 here comes back from the reader as an opacity of 0.75.
  std::string text = "ObjDissolve (envelope)\n  1\n  " + std::to_string(keys.size()) + "\n";
  for (const auto& [frame, value] : keys) {
    char line[128];
    std::snprintf(line, sizeof line, "  %g\n  %d 0 0 0 0\n", value, frame);
    text += line;
  }
  return text + "EndBehavior 1\n";
}

// The text ends in a blank line so node blocks can be appended directly. With FirstFrame fixed at
// 0, lastFrame is also the loop length that the time tests reckon with.
std::string Header(int lastFrame) {
  return "LWSC\n1\n\nFirstFrame 0\nLastFrame " + std::to_string(lastFrame) + "\nFramesPerSecond 25\n\n";
}

// Only x varies and the scale is 1, so a pose can be checked through the single matrix element
// m[3][0].
Key At(int frame, float x) { return {frame, x, 0, 0, 0, 0, 0, 1, 1, 1}; }

// What the sound callbacks saw.
struct SoundLog {
  std::vector<std::string> matched;
  struct Play {
    scene::Frame* frame;
    int soundId, loop, flags, reserved;
  };
  std::vector<Play> played;
  // Handles start at 100 and rise by one per play, so a stored handle tells which play it came
  // from: 103 is the fourth.
  int nextHandle = 100;
  bool enabled = true;
};
// The callbacks are plain functions without a context argument, so they reach the running test's
// log through this pointer. They don't check it for null, so they may run only between SetUp and
// TearDown.
SoundLog* soundLog = nullptr;

// The name is logged before the decision, so a refused name shows up in matched too. Returning 0
// means no match and leaves the trigger untouched; any name but "unknown" gets sound 7.
int MatchSound(const char* name, LwsSoundTrigger* trigger) {
  soundLog->matched.push_back(name);
  if (std::string(name) == "unknown") return 0;
  trigger->soundId = 7;
  return 1;
}

int PlaySound(scene::Frame* frame, int soundId, int loop, int flags, int reserved) {
  soundLog->played.push_back({frame, soundId, loop, flags, reserved});
  return soundLog->nextHandle++;
}

int SoundEnabled() { return soundLog->enabled ? 1 : 0; }

class LwsScene : public ::testing::Test {
 protected:
  void SetUp() override {
    soundLog = &sounds;
    // The flags are global to the program. They are cleared so each test starts without reduced
    // samples, and put back in TearDown because one test sets them.
    savedFlags_ = Main_Module.flags;
    Main_Module.flags = 0;
    testing::internal::CaptureStderr();
    File_Initialise("lwstest", nullptr);
    testing::internal::GetCapturedStderr();
    // With null callbacks no sound is matched or played, which is the default for every test that
    // doesn't call WithSounds.
    Lws_Initialise(nullptr, nullptr, nullptr, nullptr);
    parent = scene::Frame::Create(nullptr);
  }
  void TearDown() override {
    // Scenes go first, while the parent frame their roots hang from and the module are still
    // there. The log pointer is cleared last, after everything that could still call back.
    for (Lws* s : scenes_) Lws_Free(s);
    parent->Release();
    Lws_Shutdown();
    Main_Module.flags = savedFlags_;
    soundLog = nullptr;
  }

  // Call this before Parse or Build: names are matched while the scene is read, so callbacks set
  // later would come too late for it.
  void WithSounds() { Lws_Initialise(nullptr, MatchSound, PlaySound, SoundEnabled); }

  // Writes Data/<name>.lws and reads it; the scene is freed after the test.
  Lws* Parse(const std::string& text, int looping = 1, const std::string& name = "scene") {
    folder_.Write("Data/" + name + ".lws", text);
    Lws* s = nullptr;
    // Each Parse replaces the captured text, while Build appends to it, so after Build stderr_
    // holds the messages of both steps. A refused scene is null and isn't kept for freeing.
    stderr_ = Stderr([&] { s = Lws_Parse(name.c_str(), looping); });
    if (s) scenes_.push_back(s);
    return s;
  }
  // Parses and builds the frames (scenes of null nodes need no meshes).
  Lws* Build(const std::string& text, int looping = 1) {
    Lws* s = Parse(text, looping);
    if (s) stderr_ += Stderr([&] { Lws_LoadMeshes(s, parent); });
    return s;
  }

  // Google Test allows one stderr capture at a time, so f must not call Parse, Build or Stderr
  // itself. Build keeps to this by capturing its two steps one after the other.
  template <typename F>
  static std::string Stderr(F f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
  }

  // Nodes are in file order and frames in tree order, so the index has to go through frameIndex.
  // In the naming test below, Foot is node 3 but frame 2.
  static const scene::Matrix4& Local(const Lws* s, int node) {
    return s->frames[s->nodes[node].frameIndex]->GetLocalTransform();
  }

  DataFolder folder_;
  IgnoreFatalErrors ignore_;
  SoundLog sounds;
  scene::Frame* parent = nullptr;
  std::string stderr_;
  std::vector<Lws*> scenes_;
  unsigned int savedFlags_ = 0;
};

TEST_F(LwsScene, HeaderAndFrameRangeAreRead) {
  Lws* s = Parse("LWSC\n1\n\nFirstFrame -4\nLastFrame 0\nFramesPerSecond 12.5\n");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->firstFrame, -4);
  EXPECT_EQ(s->lastFrame, 1);  // 0 becomes 1
  EXPECT_FLOAT_EQ(s->fps, 12.5f);
  // The count follows the adjusted last frame alone: FirstFrame -4 doesn't make it longer.
  EXPECT_EQ(Lws_GetFrameCount(s), 1u);
  EXPECT_EQ(s->nodeCount, 0);

  // The cases are a wrong version, a wrong signature, an empty file and a signature with no
  // version after it. Each must raise exactly one box, so the counter is made anew for each text.
  for (const char* bad : {"LWSC\n2\n", "LWS\n1\n", "", "LWSC\n"}) {
    IgnoreFatalErrors boxes;
    EXPECT_EQ(Parse(bad), nullptr) << bad;
    EXPECT_EQ(boxes.Boxes(), 1) << bad;
    EXPECT_NE(stderr_.find("Invalid scene file"), std::string::npos) << bad;
  }
  // Lws_Parse is called directly because the Parse helper would first write the file that has to
  // be absent.
  EXPECT_EQ(Lws_Parse("missing", 1), nullptr);
}

TEST_F(LwsScene, NodesTakeNamesFlagsPivotsAndKeysInRadians) {
  Lws* s = Parse(Header(20) + "LoadObject C:\\Models\\Objects\\Body.LWO\nShowObject 6 7\n" +
                 Motion({{0, 1, 2, 3, 90, 180, -45, 1, 2, 3}}) + "PivotPoint 1 -2 3\nUnseenByCamera 1\nShadowOptions 7\n" +
                 "AddNullObject Ball Null\nUnseenByCamera 0\nShadowOptions 7\n" + "AddNullObject\nShadowOptions 7\n" +
                 "LoadObject Plain.lwo\nShadowOptions 7\n");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->nodeCount, 4);
  const LwsNode& body = s->nodes[0];
  // The folders and the extension are both dropped from the path, and the extension may be in
  // capitals.
  EXPECT_STREQ(body.name, "Body");
  // The flags are compared whole: UnseenByCamera 1 sets the camera-facing bit, and a LoadObject
  // node must not carry the null bit. ShowObject adds nothing here.
  EXPECT_EQ(body.flags, LWSNODE_FACECAMERA);
  // The pivot is stored with its signs turned: 1 -2 3 in the file becomes -1 2 -3.
  EXPECT_FLOAT_EQ(body.pivot[0], -1.0f);
  EXPECT_FLOAT_EQ(body.pivot[1], 2.0f);
  EXPECT_FLOAT_EQ(body.pivot[2], -3.0f);
  ASSERT_EQ(body.keyCount, 1);  // one key is never padded
  EXPECT_FLOAT_EQ(body.keys[0].x, 1.0f);
  EXPECT_FLOAT_EQ(body.keys[0].heading, 3.14159265f / 2);
  EXPECT_FLOAT_EQ(body.keys[0].pitch, 3.14159265f);
  EXPECT_FLOAT_EQ(body.keys[0].bank, -3.14159265f / 4);
  EXPECT_FLOAT_EQ(body.keys[0].scaleZ, 3.0f);
  EXPECT_STREQ(s->nodes[1].name, "Ball Null");
  EXPECT_EQ(s->nodes[1].flags, LWSNODE_NULL);
  EXPECT_STREQ(s->nodes[2].name, "");  // a bare AddNullObject
  EXPECT_STREQ(s->nodes[3].name, "Plain");  // a path without folders
}

TEST_F(LwsScene, ABlockWithoutShadowOptionsIsOverwrittenByTheNext) {
  // ShadowOptions is what closes a node. Lost never reaches one, so Kept is read into the same
  // slot, and Unclosed is not counted at the end of the file.
  Lws* s = Parse(Header(10) + "AddNullObject Lost\n" + Motion({At(0, 1), At(5, 2)}) + "AddNullObject Kept\nShadowOptions 7\n" +
                 "AddNullObject Unclosed\n");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->nodeCount, 1);
  EXPECT_STREQ(s->nodes[0].name, "Kept");
  // Lost had two keys when its slot was taken over. A zero count shows that they don't leak into
  // the next node.
  EXPECT_EQ(s->nodes[0].keyCount, 0);
}

TEST_F(LwsScene, KeysAndLevelsEndingEarlyHoldToTheLastFrame) {
  Lws* s = Build(Header(20) + "AddNullObject Mover\n" + Motion({At(0, 0), At(10, 4)}) + Dissolve({{0, 0.0f}, {5, 0.25f}}) +
                 "ShadowOptions 7\n" + "AddNullObject Still\n" + Motion({At(0, 3)}) + "ShadowOptions 7\n");
  ASSERT_NE(s, nullptr);
  const LwsNode& mover = s->nodes[0];
  // Two keys were written. The last one is copied to frame 20, so times from 10 to 20 interpolate
  // between equal values instead of running on past the key.
  ASSERT_EQ(mover.keyCount, 3);
  EXPECT_EQ(mover.keys[2].frame, 20);
  EXPECT_FLOAT_EQ(mover.keys[2].x, 4.0f);
  ASSERT_EQ(mover.dissolveCount, 3);
  EXPECT_EQ(mover.dissolveFrames[2], 20);
  EXPECT_FLOAT_EQ(mover.dissolveLevels[1], 0.75f);  // stored as opacity
  EXPECT_FLOAT_EQ(mover.dissolveLevels[2], 0.75f);
  EXPECT_EQ(s->nodes[1].keyCount, 1);
  // At 15 the mover stands at its second key; the single key poses its node once, at load.
  Lws_SetTime(s, 15.0f);
  EXPECT_FLOAT_EQ(Local(s, 0).m[3][0], 4.0f);
  EXPECT_FLOAT_EQ(Local(s, 1).m[3][0], 3.0f);
  Lws_SetTime(s, 5.0f);
  // Halfway from frame 0 to 10 gives 0 + 0.5 * 4 = 2. Time has gone back from 15 to 5, so the pose
  // must depend on the time asked for and not on the one before.
  EXPECT_FLOAT_EQ(Local(s, 0).m[3][0], 2.0f);
}

TEST_F(LwsScene, ShortMotionsKeepTheKeysReadAndLinesBeyondTheCountAreIgnored) {
  // Three keys announced, two given; a fourth given beyond a count of one is ignored.
  Lws* s = Parse(Header(30) + "AddNullObject Short\n" + Motion({At(0, 0), At(30, 6)}, 3) + "ShadowOptions 7\n" +
                 "AddNullObject Long\n" + Motion({At(0, 1), At(30, 9)}, 1) + "ShadowOptions 7\n");
  ASSERT_NE(s, nullptr);
  // The last key already stands at frame 30, the last frame, so no holding key is added and the
  // count is exactly what was read.
  ASSERT_EQ(s->nodes[0].keyCount, 2);
  EXPECT_FLOAT_EQ(s->nodes[0].keys[1].x, 6.0f);
  ASSERT_EQ(s->nodes[1].keyCount, 1);
  EXPECT_FLOAT_EQ(s->nodes[1].keys[0].x, 1.0f);
}

TEST_F(LwsScene, WrongChannelCountsAreFatal) {
  // The value line still has nine numbers, so it is the channel count alone that gets the scene
  // refused. The envelope likewise announces two channels where one is required.
  const std::string motion8 = "ObjectMotion (unnamed)\n  8\n  1\n  0 0 0 0 0 0 1 1 1\n  0 0 0 0 0\nEndBehavior 1\n";
  const std::string envelope2 = "ObjDissolve (envelope)\n  2\n  1\n  0.5\n  0 0 0 0 0\nEndBehavior 1\n";
  for (const std::string& block : {motion8, envelope2}) {
    IgnoreFatalErrors boxes;
    EXPECT_EQ(Parse(Header(10) + "AddNullObject N\n" + block + "ShadowOptions 7\n"), nullptr);
    EXPECT_EQ(boxes.Boxes(), 1);
    EXPECT_NE(stderr_.find("Scene file error"), std::string::npos);
  }
}

TEST_F(LwsScene, LoopingWrapsTheTimeAndOtherwiseItStopsAtTheLastFrame) {
  const std::string text = Header(30) + "AddNullObject Runner\n" + Motion({At(0, 0), At(30, 30)}) + "ShadowOptions 7\n";
  // With 30 frames, looping takes the remainder: 45 becomes 15 and 60 becomes 0. Without looping,
  // 45 is held at 30. Since x equals the frame number, the expected x is the time really used.
  struct Case {
    int looping;
    float time, x;
  } cases[] = {{1, 45.0f, 15.0f}, {0, 45.0f, 30.0f}, {1, 12.5f, 12.5f}, {0, 12.5f, 12.5f}, {1, 60.0f, 0.0f}};
  for (const Case& c : cases) {
    Lws* s = Build(text, c.looping);
    ASSERT_NE(s, nullptr);
    Lws_SetTime(s, c.time);
    EXPECT_FLOAT_EQ(Local(s, 0).m[3][0], c.x) << c.looping << " " << c.time;
  }
}

TEST_F(LwsScene, PosesInterpolateBetweenKeysAndEqualFramesTakeTheLaterKey) {
  // The scene is built without looping so that time 20, the last frame, is not wrapped to 0.
  Lws* s = Build(Header(20) + "AddNullObject N\n" + Motion({At(2, 0), At(10, 8), At(10, 100), At(20, 110)}) + "ShadowOptions 7\n" +
                 "AddNullObject Twin\n" + Motion({At(4, 1), At(4, 2), At(8, 6)}) + "ShadowOptions 7\n",
                 0);
  ASSERT_NE(s, nullptr);
  // At time 0 the first node follows its opening slope of 8 / 8 = 1 per frame, giving 0 - 2 = -2.
  // The twin starts from x 2 at frame 4, also with slope 1, giving 2 - 4 = -2. Using its earlier
  // frame-4 key would mean dividing by a span of zero. After frame 8 the twin holds 6.
  struct Case {
    float time, x, twinX;
  } cases[] = {
      {0.0f, -2.0f, -2.0f},   // before the first key: extrapolated (twin: from its later frame-4 key)
      {6.0f, 4.0f, 4.0f},     // halfway through 2..10; twin 4..8 at 6
      {10.0f, 100.0f, 6.0f},  // on the doubled frame: the later key
      {15.0f, 105.0f, 6.0f},
      {20.0f, 110.0f, 6.0f},
  };
  for (const Case& c : cases) {
    Lws_SetTime(s, c.time);
    EXPECT_FLOAT_EQ(Local(s, 0).m[3][0], c.x) << c.time;
    EXPECT_FLOAT_EQ(Local(s, 1).m[3][0], c.twinX) << c.time;
  }
  // Of two keys on one frame the later index wins, so 10.0 gives 2 while 9.9 is still in the span
  // from key 0. A time before the first key gives 0, never a negative index.
  EXPECT_EQ(Lws_FindPrevKey(&s->nodes[0], 10.0f), 2);
  EXPECT_EQ(Lws_FindPrevKey(&s->nodes[0], 9.9f), 0);
  EXPECT_EQ(Lws_FindPrevKey(&s->nodes[0], -5.0f), 0);
}

TEST_F(LwsScene, TheNodeMatrixTurnsScalesAndCarriesThePivot) {
  // Rows for heading H, pitch P, bank B worked out by hand from the three turns.
  struct Case {
    float h, p, b, sx, sy, sz, pivotX;
    // Rows 0 to 2 are where the x, y and z axes go, with the scale multiplied in; row 3 is the
    // position.
    float rows[4][3];
  } cases[] = {
      {90, 0, 0, 1, 1, 1, 0, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {5, 6, 7}}},
      {0, 90, 0, 1, 1, 1, 0, {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {5, 6, 7}}},
      {0, 0, 90, 1, 1, 1, 0, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {5, 6, 7}}},
      {0, 0, 0, 2, 3, 4, 0, {{2, 0, 0}, {0, 3, 0}, {0, 0, 4}, {5, 6, 7}}},
      // PivotPoint -1 0 0: the pivot (1, 0, 0) is carried by row 0 (heading 90, scale 2).
      {90, 0, 0, 2, 1, 1, 1, {{0, 0, -2}, {0, 1, 0}, {1, 0, 0}, {5, 6, 5}}},
  };
  for (const Case& c : cases) {
    // The sign is turned here because the reader turns it back: a pivotX of 1 is written as -1. In
    // the last case the position is then (5, 6, 7) + 1 * (0, 0, -2) = (5, 6, 5).
    const std::string pivot = c.pivotX != 0 ? "PivotPoint " + std::to_string(-c.pivotX) + " 0 0\n" : "";
    Lws* s = Build(Header(10) + "AddNullObject N\n" + Motion({{0, 5, 6, 7, c.h, c.p, c.b, c.sx, c.sy, c.sz}}) + pivot +
                   "ShadowOptions 7\n");
    ASSERT_NE(s, nullptr);
    const scene::Matrix4& m = Local(s, 0);
    for (int row = 0; row < 4; row++)
      for (int col = 0; col < 3; col++) EXPECT_NEAR(m.m[row][col], c.rows[row][col], 1e-5) << c.h << c.p << c.b << " " << row << col;
    EXPECT_FLOAT_EQ(m.m[3][3], 1.0f);
  }
}

TEST_F(LwsScene, ACameraFacingNodeKeepsItsTurnAndTakesScaleAndPlace) {
  Lws* s = Build(Header(10) + "AddNullObject Spark\n" + Motion({{0, 1, 2, 3, 45, 0, 0, 0.5f, 0.5f, 0.5f}, {10, 1, 2, 3, 45, 0, 0, 2, 2, 2}}) +
                 "UnseenByCamera 1\nShadowOptions 7\n");
  ASSERT_NE(s, nullptr);
  scene::Frame* frame = s->frames[0];
  // Created with the identity: the pose scales it and places it; the heading is not applied.
  EXPECT_FLOAT_EQ(frame->GetLocalTransform().m[0][0], 0.5f);
  // Had the heading of 45 been applied, this would be about -0.35, that is -0.5 * sin 45.
  EXPECT_FLOAT_EQ(frame->GetLocalTransform().m[0][2], 0.0f);
  // Turned (as the camera turn does), then posed twice at one time: one scale of 1.25.
  frame->SetOrientation(nullptr, 1, 0, 0, 0, 1, 0);
  // At frame 5 the scale is halfway from 0.5 to 2, which is 1.25. The second call at the same time
  // would give 1.5625 if the pose multiplied its scale onto axes that were already scaled.
  Lws_SetTime(s, 5.0f);
  Lws_SetTime(s, 5.0f);
  const scene::Matrix4& m = frame->GetLocalTransform();
  EXPECT_NEAR(m.m[2][0], 1.25f, 1e-5);  // z axis along x
  EXPECT_NEAR(m.m[0][2], -1.25f, 1e-5);
  EXPECT_NEAR(m.m[1][1], 1.25f, 1e-5);
  EXPECT_FLOAT_EQ(m.m[3][0], 1.0f);
  EXPECT_FLOAT_EQ(m.m[3][2], 3.0f);
}

TEST_F(LwsScene, FramesAreNamedByNodeAndInstanceInTreeOrder) {
  // ParentObject counts nodes from 1, so ParentObject 1 is Hip, node 0. Foot names 2, the first
  // Leg, which puts it between the two Legs in the tree although it comes after both in the file.
  Lws* s = Build(Header(10) + "AddNullObject Hip\nShadowOptions 7\n" + "AddNullObject Leg\nParentObject 1\nShadowOptions 7\n" +
                 "AddNullObject Leg\nParentObject 1\nShadowOptions 7\n" + "AddNullObject Foot\nParentObject 2\nShadowOptions 7\n" +
                 "AddNullObject Tab\there\nShadowOptions 7\n" + "LoadObject Objects\\Hip.lwo\nShadowOptions 7\n");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->nodes[2].instance, 1);
  EXPECT_EQ(s->nodes[5].instance, 0);  // an object is not a null of the same name
  // Roots and children in file order: Hip, Leg, Foot, Leg, Tab, Hip (the object, without mesh).
  std::vector<std::string> names;
  for (int i = 0; i < s->framesMade; i++) names.push_back(s->frames[i]->GetName());
  // A frame name is the node name, an underscore and the instance in two digits. The tab inside
  // the name is replaced by an underscore.
  EXPECT_EQ(names, (std::vector<std::string>{"Hip_00", "Leg_00", "Foot_00", "Leg_01", "Tab_here_00", "Hip_00"}));
  EXPECT_EQ(s->frames[2]->GetParent(), s->frames[1]);
  EXPECT_EQ(s->frames[3]->GetParent(), s->frames[0]);
  EXPECT_EQ(s->frames[4]->GetParent(), parent);
  EXPECT_NE(stderr_.find("Missing object file in lightwave scene \"Hip\""), std::string::npos);
  // A missing object file is only reported. The node still gets its frame, so code that walks the
  // meshes must expect null.
  EXPECT_EQ(s->meshes[5], nullptr);
}

TEST_F(LwsScene, ParentsOutOfRangeOnThemselvesOrInACycleRefuseTheScene) {
  // A parent may come later in the file, as in "2 0 2". Refused are 4 with only three nodes, a
  // negative number, node 2 on itself, the ring 1-2-3, and nodes 2 and 3 on each other.
  struct Case {
    const char* parents;  // ParentObject of nodes 1, 2, 3 (0: none)
    bool refused;
  } cases[] = {{"0 1 2", false}, {"2 0 2", false}, {"0 4 0", true}, {"0 -1 0", true},
               {"0 2 0", true},  {"2 3 1", true},  {"0 3 2", true}};
  for (const Case& c : cases) {
    int p[3];
    std::sscanf(c.parents, "%d %d %d", &p[0], &p[1], &p[2]);
    std::string text = Header(10);
    for (int i = 0; i < 3; i++) text += "AddNullObject N" + std::to_string(i) + "\nParentObject " + std::to_string(p[i]) + "\nShadowOptions 7\n";
    Lws* s = Parse(text);
    EXPECT_EQ(s == nullptr, c.refused) << c.parents;
  }
}

TEST_F(LwsScene, StaticDissolvesCountPerSceneAndGiveTheOpacity) {
  auto text = [](int count) {
    std::string t = Header(10);
    for (int i = 0; i < count; i++) t += "AddNullObject N\nObjDissolve 0.25\nShadowOptions 7\n";
    return t;
  };
  Lws* s = Parse(text(LWS_MAXSTATICDISSOLVES));
  ASSERT_NE(s, nullptr);
  // The bit is masked out because these nodes are nulls as well. A fixed dissolve uses the flag
  // and staticLevel and leaves the envelope empty, hence the dissolveCount of 0.
  EXPECT_EQ(s->nodes[0].flags & LWSNODE_STATICDISSOLVE, LWSNODE_STATICDISSOLVE);
  EXPECT_FLOAT_EQ(s->nodes[0].staticLevel, 0.75f);
  EXPECT_EQ(s->nodes[0].dissolveCount, 0);
  // A second scene starts its own count.
  EXPECT_NE(Parse(text(LWS_MAXSTATICDISSOLVES), 1, "second"), nullptr);
  IgnoreFatalErrors boxes;
  EXPECT_EQ(Parse(text(LWS_MAXSTATICDISSOLVES + 1), 1, "third"), nullptr);
  EXPECT_EQ(boxes.Boxes(), 1);
  EXPECT_NE(stderr_.find("LWS_MAXSTATICDISSOLVES too small"), std::string::npos);
}

TEST_F(LwsScene, FramesPassInclusivelyAndAcrossTheWrap) {
  Lws* s = Parse(Header(30));
  ASSERT_NE(s, nullptr);
  // A step of 15 or more, half of the 30 frames, is taken as a wrap. So 29 to 1 covers 29..30 and
  // 0..1, and 0 to 15 misses frame 7 while 0 to 14.9 passes it. A shorter step back, 12 to 5,
  // covers the frames between the two.
  struct Case {
    float previous, now, frame;
    int passed;
  } cases[] = {
      {9.5f, 10.0f, 10.0f, 1}, {10.0f, 10.4f, 10.0f, 1}, {10.1f, 11.0f, 10.0f, 0}, {12.0f, 5.0f, 10.0f, 1},
      {29.0f, 1.0f, 0.0f, 1},  {29.0f, 1.0f, 30.0f, 1},  {29.0f, 1.0f, 15.0f, 0},  {29.0f, 1.0f, 29.5f, 1},
      {29.0f, 1.0f, 0.5f, 1},  {29.0f, 1.0f, 1.5f, 0},   {0.0f, 15.0f, 7.0f, 0},   {0.0f, 14.9f, 7.0f, 1},
  };
  for (const Case& c : cases) {
    // The two times are set by hand, so the check needs no frames and no Lws_SetTime.
    s->previousTime = c.previous;
    s->time = c.now;
    EXPECT_EQ(Lws_FramePassed(s, c.frame), c.passed) << c.previous << " -> " << c.now << " at " << c.frame;
  }
}

TEST_F(LwsScene, SoundNullsPlayAtTheirFramesAndRangesLoopUntilTheirEnd) {
  WithSounds();
  // A sound null is named SFX in either case, then the sound, then single frames or ranges, all
  // split by commas. SFXNOT only begins with the same letters and stays a plain null.
  Lws* s = Build(Header(30) + "AddNullObject SFX,kick,10,20-25\nShadowOptions 7\n" + "AddNullObject sfx,cheer,3\nShadowOptions 7\n" +
                 "AddNullObject SFXNOT,x,1\nShadowOptions 7\n");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(sounds.matched, (std::vector<std::string>{"kick", "cheer"}));
  ASSERT_EQ(s->triggerCount, 2);
  EXPECT_EQ(s->nodes[2].flags, LWSNODE_NULL);
  const LwsSoundTrigger& kick = s->triggers[s->nodes[0].triggerIndex];
  ASSERT_EQ(kick.count, 2);
  EXPECT_EQ(kick.startFrames[1], 20);
  EXPECT_EQ(kick.endFrames[1], 25);
  EXPECT_EQ(kick.soundId, 7);
  EXPECT_TRUE(sounds.played.empty());  // nothing at frame 0

  // Step by step: 2 to 3 and 3 to 3.5 each play cheer, 9.5 to 10 and 10 to 10.4 each play kick,
  // and 10.4 to 21 passes 20 and starts the range. The other steps start nothing.
  const float times[] = {2.0f, 3.0f, 3.5f, 9.5f, 10.0f, 10.4f, 21.0f, 26.0f, 29.0f};
  for (float t : times) Lws_SetTime(s, t);
  // cheer at 3 and again from 3 (both ends count), kick at 10 twice, the range from 20 looping.
  ASSERT_EQ(sounds.played.size(), 5u);
  const scene::Frame* cheerFrame = s->frames[s->nodes[1].frameIndex];
  EXPECT_EQ(sounds.played[0].frame, cheerFrame);
  EXPECT_EQ(sounds.played[1].frame, cheerFrame);
  EXPECT_EQ(sounds.played[2].loop, 0);
  EXPECT_EQ(sounds.played[3].loop, 0);
  EXPECT_EQ(sounds.played[4].loop, 1);
  EXPECT_EQ(sounds.played[4].soundId, 7);
  EXPECT_EQ(sounds.played[4].flags, 1);
  EXPECT_EQ(sounds.played[4].reserved, 0);
  // Each trigger frame keeps the handle of its latest play. Kick at 10 got 102 and then 103, and
  // the range got 104.
  EXPECT_EQ(kick.playHandles[0], 103);
  EXPECT_EQ(kick.playHandles[1], 104);

  // 29 -> 12 wraps round the end: frames 3 and 10 pass, 20 does not; not while sound is off.
  // (Any step of half the loop or more counts as a wrap: 12 -> 28 too.)
  sounds.enabled = false;
  // Both steps with sound off are wraps, of 17 and 16 frames. The times still move on, so what was
  // passed in silence is not made up for when sound comes back.
  Lws_SetTime(s, 12.0f);
  Lws_SetTime(s, 28.0f);
  EXPECT_EQ(sounds.played.size(), 5u);
  sounds.enabled = true;
  Lws_SetTime(s, 12.0f);
  ASSERT_EQ(sounds.played.size(), 7u);
  // Kick at 10 is logged before cheer at 3: within one step plays come in node order, not in order
  // of frame.
  EXPECT_EQ(sounds.played[5].frame, s->frames[s->nodes[0].frameIndex]);
  EXPECT_EQ(sounds.played[6].frame, cheerFrame);
}

TEST_F(LwsScene, TriggerNamesAreCheckedAndUnknownSoundsAreFatalUnlessSamplesAreReduced) {
  WithSounds();
  struct Case {
    const char* name;
    const char* message;
  } cases[] = {{"SFX,kick", "No trigger frames specified"},
               {"SFX,kick,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25", "LWS_MAXTRIGGERKEYS too small"},
               {"SFX,unknown,4", "Cannot match sound with unknown"}};
  for (const Case& c : cases) {
    IgnoreFatalErrors boxes;
    EXPECT_EQ(Parse(Header(30) + "AddNullObject " + c.name + "\nShadowOptions 7\n"), nullptr) << c.name;
    EXPECT_EQ(boxes.Boxes(), 1) << c.name;
    EXPECT_NE(stderr_.find(c.message), std::string::npos) << c.name;
  }
  // This name has 24 frames and is accepted, while the 25 in the table are refused, which fixes
  // the limit from both sides.
  EXPECT_NE(Parse(Header(30) + "AddNullObject SFX,kick,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24\nShadowOptions 7\n"),
            nullptr);
  Main_Module.flags = MAINFLAG_REDUCESAMPLES;
  IgnoreFatalErrors boxes;
  Lws* s = Parse(Header(30) + "AddNullObject SFX,unknown,4\nShadowOptions 7\n");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(boxes.Boxes(), 0);
  EXPECT_NE(stderr_.find("Warning: Cannot match sound with unknown"), std::string::npos);
  // With reduced samples the unmatched sound costs only a warning. Its trigger stays in the scene
  // with sound 0.
  EXPECT_EQ(s->triggers[0].soundId, 0);
}

TEST_F(LwsScene, WithoutASoundCallbackThereAreNoTriggers) {
  Lws* s = Build(Header(30) + "AddNullObject SFX,kick,0\nShadowOptions 7\n");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->triggerCount, 0);
  EXPECT_EQ(s->triggers, nullptr);
  // The sound flag comes from the name alone, so it doesn't promise that a trigger exists.
  EXPECT_EQ(s->nodes[0].flags, LWSNODE_NULL | LWSNODE_SOUND);
}

TEST_F(LwsScene, TooManySoundNullsAreFatal) {
  std::string text = Header(30);
  // The loop runs to <= so that it makes one node more than the limit. No callbacks are set here,
  // so the limit holds even when no sounds are matched.
  for (int i = 0; i <= LWS_MAXTRIGGERS; i++) text += "AddNullObject SFX,kick,1\nShadowOptions 7\n";
  EXPECT_EQ(Parse(text), nullptr);
  EXPECT_NE(stderr_.find("Too many sound trigger frames"), std::string::npos);
}

TEST_F(LwsScene, TheDumpListsTheFrameRangeAndEachTreeWithItsKeys) {
  // Parse is enough because the dump is made from the nodes and keys, before any frames are built.
  Lws* s = Parse("LWSC\n1\nFirstFrame 2\nLastFrame 10\nFramesPerSecond 25\n" + std::string("AddNullObject Hip\nShadowOptions 7\n") +
                 "AddNullObject Leg\nParentObject 1\n" + Motion({{4, 1, 2, 3, 90, 0, 0, 1, 1, 1}}) + "ShadowOptions 7\n");
  ASSERT_NE(s, nullptr);
  const std::string dump = Stderr([&] { Lws_Dump(s); });
  // Keys are dumped as stored, with two decimals: the heading of 90 degrees appears as 1.57.
  for (const char* line : {"FirstFrame\t2\n", "LastFrame\t10\n", "FPS\t25.000000\n", "Root node: <Hip> (0)\n", "<Leg> (0)\n",
                           "4\t1.00 2.00 3.00 1.57 0.00 0.00 1.00 1.00 1.00\n"})
    EXPECT_NE(dump.find(line), std::string::npos) << line << " in\n" << dump;
  EXPECT_LT(dump.find("<Hip>"), dump.find("<Leg>"));
}

TEST_F(LwsScene, ANodeWithoutAMeshIsFatalToAskForItsMesh) {
  Lws* s = Build(Header(10) + "AddNullObject Hip\nShadowOptions 7\n");
  ASSERT_NE(s, nullptr);
  IgnoreFatalErrors boxes;
  std::string text = Stderr([&] { EXPECT_EQ(Lws_GetNodeMesh(s, &s->nodes[0]), nullptr); });
  EXPECT_EQ(boxes.Boxes(), 1);
  EXPECT_NE(text.find("Failed to obtain lwo mesh from lightwave scene.\nLws_GetNodeMesh() - Node name == 'Hip'"),
            std::string::npos);
}

TEST_F(LwsScene, ClonesShareNodesAndPoseOnTheirOwn) {
  Lws* s = Build(Header(30) + "AddNullObject Body\n" + Motion({At(0, 0), At(30, 30)}) + "ShadowOptions 7\n" +
                 "AddNullObject Arm\nParentObject 1\n" + Motion({At(0, 1)}) + "ShadowOptions 7\n");
  ASSERT_NE(s, nullptr);
  // The clones hang from a frame of their own, so the children counted at the end are theirs
  // alone.
  scene::Frame* other = scene::Frame::Create(nullptr);
  Lws* clone = Lws_Clone(s, other);
  ASSERT_NE(clone, nullptr);
  Lws* second = Lws_Clone(clone, other);  // a clone of a clone is a clone of the source
  EXPECT_EQ(second->cloneOf, s);
  // One reference is the source's own and one belongs to each clone. The second clone counts on
  // the source, not on the clone it was made from.
  EXPECT_EQ(s->refCount, 3);
  EXPECT_EQ(clone->nodes, s->nodes);
  EXPECT_EQ(clone->frames[1]->GetParent(), clone->frames[0]);
  EXPECT_EQ(clone->frames[0]->GetParent(), other);
  // Arm has a single key, and later times don't pose such a node again, so a clone that didn't
  // copy the matrix would leave it at the origin.
  EXPECT_FLOAT_EQ(clone->frames[1]->GetLocalTransform().m[3][0], 1.0f);  // the one-key pose copied
  Lws_SetTime(s, 10.0f);
  Lws_SetTime(clone, 20.0f);
  EXPECT_FLOAT_EQ(Local(s, 0).m[3][0], 10.0f);
  EXPECT_FLOAT_EQ(clone->frames[0]->GetLocalTransform().m[3][0], 20.0f);
  // Freeing the source first leaves the clones posing from the shared keys.
  Lws_Free(s);
  // The source is already freed, so it has to leave the list or TearDown would free it again. The
  // clones were never on the list and are freed by hand below.
  scenes_.clear();
  Lws_SetTime(second, 5.0f);
  EXPECT_FLOAT_EQ(second->frames[0]->GetLocalTransform().m[3][0], 5.0f);
  EXPECT_EQ(clone->frames[0]->GetParent(), other);
  Lws_Free(clone);
  // The one child left is the root of the second clone, since Arm hangs below Body and not
  // directly from this frame.
  EXPECT_EQ(other->GetChildren().size(), 1u);  // the freed clone's frames are taken out
  Lws_Free(second);
  EXPECT_TRUE(other->GetChildren().empty());
  other->Release();
}

}  // namespace
