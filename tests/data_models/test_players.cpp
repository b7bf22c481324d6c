// The player and referee templates of the stock data set: activity files read by the
// engine's configuration reader, the activity scenes read by the tool's scene reader, the
// referee's .x animations read by the engine's scene layer, the names the game looks up in
// them, and the poses (feet on the ground, the ball clear of the body while it is held, the
// referee moving as the players' scenes move).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ModelData.h"
#include "lws.h"
#include "parse.h"
#include "platform/scene/Animation.h"
#include "platform/scene/MeshBuilder.h"

using datanames::kFigureParts;
using models::Data;

namespace {

// The order matters: the tests compare the files' entries with this list index by index, and the
// referee's test takes index 0 as the running one.
const char* const kActivities[] = {"Activity_Run",  "Activity_Stand",     "Activity_Sliding_Tackle",
                                   "Activity_Pass", "Activity_Shoot",     "Activity_Fallback",
                                   "Activity_Throwing", "Activity_StandHolding"};

// The defaults stand for an activity whose optional keys are absent: not a LightWave scene,
// looping, no travel coefficient and trigger 0.
struct Item {
  std::string file;
  bool lws = false, looping = true;
  float transCoef = 0;
  int trigger = 0;
};

// Reads an activity file through the engine: activity -> item, in file order.
std::vector<std::pair<std::string, Item>> ReadActivityFile(const std::string& name) {
  // A vector of pairs instead of a map, so that file order and repeated activities survive for the
  // callers to check.
  std::vector<std::pair<std::string, Item>> result;
  models::StageFiles files;
  EXPECT_TRUE(files.Ok());
  Config* root = Config_Load(name.c_str());
  // An EXPECT with an explicit return, because gtest's ASSERT macros cannot be used in a function
  // that returns a value. The caller then gets an empty list, which its own size check stops at
  // before indexing.
  EXPECT_NE(root, nullptr) << name;
  if (!root) return result;
  for (Config* item = Config_FindArray(root, "KeluFootball::Activities"); item; item = Config_GetNextItem(item)) {
    // The lookup has two steps: the array entry's name is the activity and its value names the
    // section holding the details. A value of "X" leads to keys such as "KeluFootball::X::FILE".
    const std::string activity = Config_GetItemName(item), itemName = Config_GetDataString(item);
    const std::string base = "KeluFootball::" + itemName + "::";
    Item entry;
    const char* file = Config_GetTempStringValue(root, (base + "FILE").c_str());
    entry.file = file ? file : "";
    // Asking for the string first tells an absent key from one that is set. An absent LWSFILE must
    // read as false, while an absent LOOPING below must read as true.
    entry.lws = Config_GetTempStringValue(root, (base + "LWSFILE").c_str()) != nullptr &&
                Config_GetBoolValue(root, (base + "LWSFILE").c_str());
    const char* looping = Config_GetTempStringValue(root, (base + "LOOPING").c_str());
    entry.looping = !looping || Config_GetBoolValue(root, (base + "LOOPING").c_str());
    const char* coef = Config_GetTempStringValue(root, (base + "TRANSCOEF").c_str());
    // std::stof throws on text that does not begin with a number, as std::stoi does for the
    // trigger; gtest reports the exception as a failure of the running test.
    entry.transCoef = coef ? std::stof(coef) : 0;
    const char* trigger = Config_GetTempStringValue(root, (base + "TRIGGER").c_str());
    entry.trigger = trigger ? std::stoi(trigger) : 0;
    result.push_back({activity, entry});
  }
  Config_Free(root);
  return result;
}

// Holds one scene at a time for the tests below. The pointers that Objects() returns lead into
// scene_, so they must not be used after the next Load or after TearDown.
class SceneFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs before each test, so a separator is added only when the parser does not know it
    // yet.
    for (char c : {' ', '\t', '\n', '\r'})
      if (!Parse_IsSeparator(c)) Parse_AddSeparator(c);
  }
  void TearDown() override { Scene_Free(&scene_); }
  // Frees the previous scene first, so a test can call this in a loop. The reset to zeros keeps
  // the reader from starting on stale pointers and counts.
  bool Load(const std::filesystem::path& path) {
    Scene_Free(&scene_);
    scene_ = {};
    return Scene_Load(&scene_, path.c_str());
  }
  // Objects in file order.
  std::vector<const SceneObject*> Objects() const {
    // The reader's list runs from the last object to the first, hence the reversal. Pose relies on
    // the restored order, since parentIndex is used as a position in this list.
    std::vector<const SceneObject*> list;
    for (const SceneObject* o = scene_.objects.objects; o; o = o->next) list.push_back(o);
    std::reverse(list.begin(), list.end());
    return list;
  }
  // Turns "Objects\R_HAND.lwo" into "R_HAND". Without a backslash, npos + 1 wraps to 0 and the
  // whole name is kept. The last four characters are cut unseen, so the name must end in a
  // three-letter extension. A null object has no file name and gives an empty string.
  static std::string Name(const SceneObject* o) {
    if (!o->fileName) return "";
    std::string name = o->fileName;
    name = name.substr(name.find_last_of('\\') + 1);
    return name.substr(0, name.size() - 4);
  }
  SceneFile scene_ = {};
};

// The pose of every node at a frame: keys interpolated linearly, parents applied.
std::vector<models::Matrix> Pose(const std::vector<const SceneObject*>& objects, float frame) {
  // Filled in list order, and a child reads its parent's finished entry, so each parent must come
  // before its children. Every object needs at least one key, because keys[0] is read without a
  // check.
  std::vector<models::Matrix> world;
  for (const SceneObject* o : objects) {
    // Finds the last key at or before the frame. With keys at 0, 5 and 10, frame 7 stops at k = 1,
    // so a is the key at 5, b the key at 10 and t = 0.4.
    int k = 0;
    while (k + 1 < o->keyCount && o->keys[k + 1].frame <= frame) k++;
    const MotionKey& a = o->keys[k];
    // Past the last key b is the same key as a, which makes t zero and holds the final pose; the
    // frame comparison below also avoids a division by zero.
    const MotionKey& b = o->keys[std::min(k + 1, o->keyCount - 1)];
    const float t = b.frame > a.frame ? std::clamp((frame - a.frame) / (b.frame - a.frame), 0.0f, 1.0f) : 0.0f;
    // Angles are blended as plain numbers, with no shortest way round: from 0 to 360 is a full
    // turn.
    auto lerp = [t](float x, float y) { return x + (y - x) * t; };
    const models::Matrix local =
        models::NodeMatrix({lerp(a.position[0], b.position[0]), lerp(a.position[1], b.position[1]), lerp(a.position[2], b.position[2])},
                           lerp(a.heading, b.heading), lerp(a.pitch, b.pitch), lerp(a.bank, b.bank));
    // The parent's matrix already contains those of its own ancestors, so one multiplication
    // carries the whole chain down to this node.
    world.push_back(o->parentIndex >= 0 ? models::Multiply(local, world[o->parentIndex]) : local);
  }
  return world;
}

// Points spread over every polygon of an object (corners, edge middles, centres).
std::vector<models::Vec3> SurfaceSamples(const models::LwoFile& lwo) {
  // Each edge gives eight points: four steps along it, on the edge itself and halfway to the
  // centre. With the centre added, a four-sided polygon gives 4 * 8 + 1 = 33 samples.
  std::vector<models::Vec3> samples;
  for (const auto& polygon : lwo.polygons) {
    models::Vec3 centre = {0, 0, 0};
    for (uint16_t p : polygon)
      for (int i = 0; i < 3; i++) centre[i] += lwo.points[p][i] / polygon.size();
    // The steps stop at 0.75 because the next edge starts with the corner at 1.0; the modulo
    // closes the outline from the last corner back to the first.
    for (size_t c = 0; c < polygon.size(); c++) {
      const models::Vec3& a = lwo.points[polygon[c]];
      const models::Vec3& b = lwo.points[polygon[(c + 1) % polygon.size()]];
      for (float s : {0.0f, 0.25f, 0.5f, 0.75f})
        for (float w : {0.0f, 0.5f}) {
          models::Vec3 q;
          for (int i = 0; i < 3; i++) q[i] = (a[i] + (b[i] - a[i]) * s) * (1 - w) + centre[i] * w;
          samples.push_back(q);
        }
    }
    samples.push_back(centre);
  }
  return samples;
}

}  // namespace

TEST(PlayerActivities, BothTemplatesListEveryActivityRunFirstWithLightWaveScenes) {
  // Item name to last frame and looping flag. The frame count serves here only as the upper limit
  // for the throw's trigger; the scenes' real lengths are checked in a later test.
  const std::map<std::string, std::pair<int, bool>> expected = {
      {"run", {20, true}}, {"stand", {50, true}}, {"tackle", {25, false}}, {"pass", {12, false}},
      {"shoot", {15, false}}, {"fall", {30, false}}, {"throw", {20, false}}, {"hold", {25, true}}};
  for (const std::string name : {"test_player", "test_player2"}) {
    const auto activities = ReadActivityFile(name + "\\" + name + ".ae");
    ASSERT_EQ(activities.size(), 8u) << name;
    for (size_t i = 0; i < 8; i++) {
      SCOPED_TRACE(name + " " + activities[i].first);
      EXPECT_EQ(activities[i].first, kActivities[i]);
      const Item& item = activities[i].second;
      // Fatal, because expected.at() below would throw on an unknown item name.
      ASSERT_TRUE(expected.count(item.file));
      EXPECT_TRUE(item.lws);
      EXPECT_EQ(item.looping, expected.at(item.file).second);
      EXPECT_TRUE(std::filesystem::exists(Data() / name / (item.file + ".lws")));
      if (item.file == "run") {
        EXPECT_NEAR(item.transCoef, 1.8f, 0.05f);
      } else {
        EXPECT_EQ(item.transCoef, 0.0f);
      }
      // The trigger must fall inside the animation, from 1 to 19. Since a missing key reads as 0,
      // the lower limit also proves that the key is there.
      if (item.file == "throw") {
        EXPECT_GT(item.trigger, 0);
        EXPECT_LT(item.trigger, expected.at("throw").first);
      } else {
        EXPECT_EQ(item.trigger, 0);
      }
    }
  }
}

TEST(PlayerActivities, TheRefereeMapsEveryActivityOntoItsTwoXAnimations) {
  const auto activities = ReadActivityFile("ref\\ref.ae");
  ASSERT_EQ(activities.size(), 8u);
  for (size_t i = 0; i < 8; i++) {
    EXPECT_EQ(activities[i].first, kActivities[i]);
    // The first activity runs; the other seven share the standing animation.
    EXPECT_EQ(activities[i].second.file, i == 0 ? "ref_run" : "ref_stand");
    EXPECT_FALSE(activities[i].second.lws);
    EXPECT_TRUE(std::filesystem::exists(Data() / "ref" / (activities[i].second.file + ".x")));
  }
  EXPECT_NEAR(activities[0].second.transCoef, 1.8f, 0.05f);
}

TEST_F(SceneFileTest, EveryActivitySceneHoldsEachPartOnceWithItsObjectBesideIt) {
  const std::map<std::string, int> lastFrames = {{"run", 20},   {"stand", 50}, {"tackle", 25}, {"pass", 12},
                                                 {"shoot", 15}, {"fall", 30},  {"throw", 20},  {"hold", 25}};
  for (const std::string folder : {"test_player", "test_player2"})
    for (const auto& [scene, lastFrame] : lastFrames) {
      SCOPED_TRACE(folder + "/" + scene);
      ASSERT_TRUE(Load(Data() / folder / (scene + ".lws")));
      EXPECT_EQ(scene_.scene.lastFrame, lastFrame);
      EXPECT_EQ(Scene_GetFramesPerSecond(&scene_), 25);
      std::map<std::string, int> count;
      int nulls = 0;
      const auto objects = Objects();
      for (const SceneObject* o : objects) {
        if (!o->fileName) {
          nulls++;
          continue;
        }
        // The scene names its objects under "Objects\", but the files lie beside the scene, so the
        // existence check below uses the bare name.
        EXPECT_EQ(std::string(o->fileName).rfind("Objects\\", 0), 0u) << o->fileName;
        count[Name(o)]++;
        EXPECT_TRUE(std::filesystem::exists(Data() / folder / (Name(o) + ".lwo"))) << Name(o);
        // Keys every four or five frames from 0 to the last frame, linear.
        ASSERT_GE(o->keyCount, 3);
        EXPECT_EQ(o->keys[0].frame, 0);
        EXPECT_EQ(o->keys[o->keyCount - 1].frame, lastFrame);
        for (int k = 1; k < o->keyCount; k++) {
          // The limits also admit a gap of three frames.
          const int gap = o->keys[k].frame - o->keys[k - 1].frame;
          EXPECT_TRUE(gap >= 3 && gap <= 5) << gap;
        }
      }
      // Indexing the map inserts a missing part with count 0, which fails here. After this loop
      // every figure part has an entry, so a size of 16 shows that no other object is in the
      // scene.
      for (const char* part : kFigureParts) EXPECT_EQ(count[part], 1) << part;
      EXPECT_EQ(count.size(), 16u);
      // Ball_Null: once where the ball is held, nowhere else; the tool counts it as an object.
      EXPECT_EQ(nulls, scene == "hold" || scene == "throw" ? 1 : 0);
      EXPECT_EQ(objects.size(), 16u + nulls);
      if (nulls) {
        // The null object is expected at index 16, after the sixteen parts; the ball test below
        // relies on the same place.
        EXPECT_EQ(Name(objects[objects[16]->parentIndex]), "R_HAND");  // it follows the hands
        // The loaded object carries no file name for a null, so its name is looked up in the
        // scene's text.
        EXPECT_NE(models::ReadText(Data() / folder / (scene + ".lws")).find("AddNullObject Ball_Null\n"), std::string::npos);
      }
      EXPECT_EQ(scene_.lights.lightCount, 1);
    }
}

TEST_F(SceneFileTest, FeetMeetTheGroundAndNothingSinksBelowIt) {
  std::map<std::string, models::LwoFile> objects;
  // The objects are read once and posed by each scene in turn; only the matrices change from frame
  // to frame.
  for (const char* part : kFigureParts) objects[part] = models::ReadLwo(Data() / "test_player" / (std::string(part) + ".lwo"));
  for (const std::string scene : {"run", "stand", "tackle", "pass", "shoot", "fall", "throw", "hold"}) {
    SCOPED_TRACE(scene);
    ASSERT_TRUE(Load(Data() / "test_player" / (scene + ".lws")));
    const auto nodes = Objects();
    float lowestEver = 1e9f;
    // Whole frames, including those between keys, where interpolation could push a foot through
    // the ground although both keys are right.
    for (int frame = 0; frame <= scene_.scene.lastFrame; frame++) {
      const auto world = Pose(nodes, static_cast<float>(frame));
      float lowest = 1e9f, highest = -1e9f;
      for (size_t n = 0; n < nodes.size(); n++) {
        if (!nodes[n]->fileName) continue;
        for (const auto& p : objects[Name(nodes[n])].points) {
          const float y = models::Transform(p, world[n])[1];
          lowest = std::min(lowest, y);
          highest = std::max(highest, y);
        }
      }
      EXPECT_GT(lowest, -0.5f) << "frame " << frame;  // a toe may dip into the turf, no more
      // Only standing and running need ground contact in every frame. The other scenes may leave
      // the ground, but must come within 0.4 of it at least once.
      lowestEver = std::min(lowestEver, lowest);
      if (scene == "stand" || scene == "run") {
        EXPECT_LT(lowest, 0.35f) << "frame " << frame;  // a foot on (or just off) the ground
        EXPECT_GT(highest, 6.5f);                         // about seven units tall
        EXPECT_LT(highest, 7.6f);
      }
    }
    EXPECT_LT(lowestEver, 0.4f);
  }
}

TEST_F(SceneFileTest, TheHeldBallClearsTheBodyUntilItIsThrown) {
  std::map<std::string, std::vector<models::Vec3>> samples;
  // Corners alone would miss a ball pressed against the middle of a large polygon, so the
  // distances are taken to points spread over the surfaces.
  for (const char* part : kFigureParts) samples[part] = SurfaceSamples(models::ReadLwo(Data() / "test_player" / (std::string(part) + ".lwo")));
  // The last frame checked in each scene: the whole of the hold, but only the first 12 of the
  // throw's 20 frames, as the ball need not stay near the hands after that.
  for (const auto& [scene, until] : std::vector<std::pair<std::string, int>>{{"hold", 25}, {"throw", 12}}) {
    SCOPED_TRACE(scene);
    ASSERT_TRUE(Load(Data() / "test_player" / (scene + ".lws")));
    const auto nodes = Objects();
    for (int frame = 0; frame <= until; frame++) {
      const auto world = Pose(nodes, static_cast<float>(frame));
      // Node 16 is the null object behind the sixteen parts, and its origin is the ball's centre.
      // The loop below stops at 16 to leave it out of the body.
      const models::Vec3 ball = models::Transform({0, 0, 0}, world[16]);
      float nearest = 1e9f;
      std::string part;
      for (size_t n = 0; n < 16; n++)
        for (const auto& p : samples[Name(nodes[n])]) {
          const models::Vec3 q = models::Transform(p, world[n]);
          const float d = std::hypot(q[0] - ball[0], q[1] - ball[1], q[2] - ball[2]);
          if (d < nearest) nearest = d, part = Name(nodes[n]);
        }
      // The ball (radius 1) touches nothing, yet the hands are close: it is held.
      EXPECT_GT(nearest, 1.0f) << "frame " << frame << " " << part;
      // With a radius of 1, a nearest sample below 1.4 leaves a gap of less than 0.4 between the
      // ball and the figure.
      EXPECT_LT(nearest, 1.4f) << "frame " << frame;
    }
  }
}

namespace {

void CollectFrames(platform::scene::Frame* frame, std::vector<platform::scene::Frame*>& out) {
  // Depth first, each frame ahead of its children. The starting frame is not added, so the count
  // of 16 below excludes the top frame.
  for (platform::scene::Frame* child : frame->GetChildren()) {
    out.push_back(child);
    CollectFrames(child, out);
  }
}

// The game's search pattern for a part's frame, "xf_????????_<part>_<base>_00_Qmc_00", with
// the eight marks lower-case hex digits.
bool IsPartFrameName(const std::string& name, const std::string& part, const std::string& base) {
  // For part R_HAND and base ref_run, "xf_0a1b2c3d_R_HAND_ref_run_00_Qmc_00" matches: 3 characters
  // of prefix, 8 hex digits, then this tail from position 11.
  const std::string tail = "_" + part + "_" + base + "_00_Qmc_00";
  // The length is compared first, which makes the fixed offsets valid. Together with the tail's
  // fixed start it also keeps a part from matching another whose longer name merely ends the same
  // way.
  return name.size() == 11 + tail.size() && name.compare(0, 3, "xf_") == 0 &&
         std::all_of(name.begin() + 3, name.begin() + 11, [](char c) { return std::isdigit(c) || (c >= 'a' && c <= 'f'); }) &&
         name.compare(11, std::string::npos, tail) == 0;
}

}  // namespace

// The referee's .x animations through the engine's scene layer: every part's frame, named
// as the game searches for it, under its parent part's frame; one mesh per part with the
// part's polygons, their materials and the kit picture found beside the file; and the
// animation set posing the figure between keys as the players' scene of the same activity
// poses it.
TEST_F(SceneFileTest, TheRefereeXAnimationsPoseThePartsAsThePlayersScenesDo) {
  using namespace platform::scene;
  // The players' objects and scenes are the reference here: the referee's meshes and poses are
  // compared with them.
  std::map<std::string, models::LwoFile> objects;
  for (const char* part : kFigureParts) objects[part] = models::ReadLwo(Data() / "test_player" / (std::string(part) + ".lwo"));
  for (const auto& [animation, scene] : {std::pair<std::string, std::string>{"ref_run", "run"}, {"ref_stand", "stand"}}) {
    SCOPED_TRACE(animation);
    ASSERT_TRUE(Load(Data() / "test_player" / (scene + ".lws")));
    const auto nodes = Objects();
    // Neither of these two scenes has the ball's null object, so the nodes are exactly the parts
    // and match the frames one to one.
    ASSERT_EQ(nodes.size(), 16u);

    // The loaded frames are hung under this one, so a part without a parent in the scene must have
    // it as its parent.
    Frame* top = Frame::Create(nullptr);
    AnimationSet* set = AnimationSet::Create();
    const std::string path = (Data() / "ref" / (animation + ".x")).string();
    ASSERT_EQ(set->Load(XSource::FromFile(path.c_str()), nullptr, nullptr, top), platform::Result::Ok);
    std::vector<Frame*> frames;
    CollectFrames(top, frames);
    EXPECT_EQ(frames.size(), 16u);
    EXPECT_EQ(set->GetAnimations().size(), 16u);

    // The frame of each scene node, by the game's pattern "xf_????????_<part>_<base>_00_Qmc_00".
    std::vector<Frame*> partFrames(nodes.size(), nullptr);
    // Matches frames to nodes by name, since the two files need not list the parts in the same
    // order. The parent check below needs every slot filled, so this loop finishes first and a
    // missing frame is fatal.
    for (size_t n = 0; n < nodes.size(); n++) {
      for (Frame* frame : frames)
        if (IsPartFrameName(frame->GetName(), Name(nodes[n]), animation)) {
          EXPECT_EQ(partFrames[n], nullptr) << "two frames of " << Name(nodes[n]);
          partFrames[n] = frame;
        }
      ASSERT_NE(partFrames[n], nullptr) << Name(nodes[n]);
    }
    for (size_t n = 0; n < nodes.size(); n++) {
      SCOPED_TRACE(Name(nodes[n]));
      Frame* frame = partFrames[n];
      EXPECT_EQ(frame->GetParent(), nodes[n]->parentIndex >= 0 ? partFrames[nodes[n]->parentIndex] : top);
      ASSERT_EQ(frame->GetVisuals().size(), 1u);
      const MeshBuilder* mesh = frame->GetVisuals()[0]->AsMeshBuilder();
      ASSERT_NE(mesh, nullptr);
      const models::LwoFile& object = objects[Name(nodes[n])];
      // A mesh may be split into several groups, so faces are summed over all of them before the
      // comparison. Stray counts the vertices that lie at no corner of the part, to within 0.0001.
      size_t faces = 0, stray = 0;
      for (const MeshGroup& group : mesh->GetGroups()) {
        faces += group.faceSizes.size();
        // The part's own corners, in its own space.
        for (const SceneVertex& v : group.vertices)
          stray += std::none_of(object.points.begin(), object.points.end(), [&](const models::Vec3& p) {
            return std::hypot(v.position.x - p[0], v.position.y - p[1], v.position.z - p[2]) < 1e-4f;
          });
        EXPECT_NE(group.material.Get(), nullptr);
        ASSERT_NE(group.texture.Get(), nullptr);
        EXPECT_STREQ(group.texture->GetName(), "ref_kit.bmp");
        // The picture's width shows that its image data was really loaded, not just its name
        // recorded.
        EXPECT_EQ(group.texture->GetImageData().width, 128);
      }
      EXPECT_EQ(faces, object.polygons.size());
      EXPECT_EQ(stray, 0u);
    }

    // Points of every part, posed by both at times between the keys of both.
    for (const float time : {2.5f, 7.25f, 13.5f, 18.75f}) {
      SCOPED_TRACE(time);
      ASSERT_EQ(set->SetTime(time), platform::Result::Ok);
      const auto world = Pose(nodes, time);
      // Keeps only the largest deviation and its part, which gives one message for each time
      // instead of one for each point.
      float worst = 0;
      std::string worstPart;
      for (size_t n = 0; n < nodes.size(); n++)
        for (const models::Vec3& p : objects[Name(nodes[n])].points) {
          const models::Vec3 expected = models::Transform(p, world[n]);
          Vector3 got;
          partFrames[n]->Transform(got, Vector3{p[0], p[1], p[2]});
          const float d = std::hypot(got.x - expected[0], got.y - expected[1], got.z - expected[2]);
          if (d > worst) worst = d, worstPart = Name(nodes[n]);
        }
      EXPECT_LT(worst, 0.001f) << worstPart;
    }
    set->Release();
    top->Release();
  }
}

// The switch for a host whose .x layer lags: with MAKEDATA_REFEREE=lws the referee comes as
// LightWave scenes of the figure, each with its sixteen objects beside it, and the activity
// file marks both items as scenes.
TEST_F(SceneFileTest, TheRefereeCanBeWrittenAsLightWaveScenes) {
  // The process id keeps simultaneous runs apart, and the folder is cleared first so that
  // leftovers cannot satisfy the checks.
  const std::filesystem::path out = std::filesystem::temp_directory_path() / ("vexo_lws_referee_" + std::to_string(getpid()));
  std::filesystem::remove_all(out);
  // The variable is set for this one command by the shell's prefix form, so the test's own
  // environment stays unchanged. The quotes keep paths with spaces whole.
  const std::string command = "MAKEDATA_REFEREE=lws '" + std::string(VEXO_BINARY_DIR) + "/makedata' '" + out.string() + "' referee";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::filesystem::path ref = out / "Data" / "ref";
  EXPECT_FALSE(std::filesystem::exists(ref / "ref_run.x"));
  const std::string activities = models::ReadText(ref / "ref.ae");
  size_t scenes = 0;
  // Counts the occurrences, each search starting one character after the last hit; two are
  // expected, one for each item.
  for (size_t at = activities.find("LWSFILE YES"); at != std::string::npos; at = activities.find("LWSFILE YES", at + 1)) scenes++;
  EXPECT_EQ(scenes, 2u);
  for (const auto& [scene, lastFrame] : {std::pair{"ref_run", 20}, std::pair{"ref_stand", 50}}) {
    SCOPED_TRACE(scene);
    ASSERT_TRUE(Load(ref / (std::string(scene) + ".lws")));
    EXPECT_EQ(scene_.scene.lastFrame, lastFrame);
    // A set, so a part that appears twice would not show; the comparison below proves that none is
    // missing and none is foreign.
    std::set<std::string> parts;
    for (const SceneObject* o : Objects()) {
      if (!o->fileName) continue;
      parts.insert(Name(o));
      EXPECT_TRUE(std::filesystem::exists(ref / (Name(o) + ".lwo"))) << Name(o);
      EXPECT_TRUE(std::filesystem::exists(ref / (Name(o) + ".uv"))) << Name(o);
    }
    EXPECT_EQ(parts, std::set<std::string>(std::begin(kFigureParts), std::end(kFigureParts)));
  }
  std::filesystem::remove_all(out);
}
