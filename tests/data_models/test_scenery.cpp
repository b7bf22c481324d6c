// The referee's .x animations (loaded by the engine's scene layer, the part names the game
// looks for, the frame-count marker), the stadium configuration with its parts, the two
// effects, the globe with the teams' positions, the menu ball and the writer's determinism.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "ModelData.h"
#include "platform/scene/Animation.h"
#include "platform/scene/Frame.h"
#include "platform/scene/Texture.h"
#include "platform/scene/XFile.h"
#include "lw.h"
#include "lws.h"
#include "mesh.h"
#include "parse.h"

using datanames::kFigureParts;
using models::Data;

namespace {

// Keys of every object block of a scene file, read plainly (the game-only keywords stop the
// tool's reader): per object its name, keys (x y z h p b sx sy sz) with frames.
struct TextNode {
  std::string name;
  std::vector<std::pair<int, std::array<float, 9>>> keys;
};

std::vector<TextNode> ReadSceneText(const std::filesystem::path& path) {
  std::vector<TextNode> nodes;
  std::istringstream in(models::ReadText(path));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("LoadObject ", 0) == 0 || line.rfind("AddNullObject ", 0) == 0) {
      nodes.push_back({line.substr(line.find(' ') + 1), {}});
    } else if (line.rfind("ObjectMotion", 0) == 0) {
      std::string channels, count;
      std::getline(in, channels);
      std::getline(in, count);
      for (int k = 0; k < std::stoi(count); k++) {
        std::string values, frame;
        std::getline(in, values);
        std::getline(in, frame);
        std::array<float, 9> v;
        std::istringstream words(values);
        for (float& f : v) words >> f;
        nodes.back().keys.push_back({std::stoi(frame), v});
      }
    }
  }
  return nodes;
}

}  // namespace

// The engine's scene layer loads each file: one animation per figure part, posing the frame
// the game looks for by name, and the referee's kit asked for as the texture.
TEST(RefereeAnimations, TheSceneLayerLoadsEachFileWithAnAnimationPerPart) {
  using namespace platform::scene;
  for (const std::string name : {"ref_run", "ref_stand"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> asked;
    const auto refuse = [](const char* texture, void* arg, Texture**) {
      static_cast<std::vector<std::string>*>(arg)->push_back(texture);
      return platform::Result::SceneNotFound;
    };
    Frame* parent = Frame::Create(nullptr);
    AnimationSet* set = AnimationSet::Create();
    const std::string path = (Data() / "ref" / (name + ".x")).string();
    ASSERT_EQ(set->Load(XSource::FromFile(path.c_str()), refuse, &asked, parent), platform::Result::Ok);
    std::set<std::string> posed;
    for (const auto& animation : set->GetAnimations())
      if (animation->GetFrame()) posed.insert(animation->GetFrame()->GetName());
    EXPECT_EQ(set->GetAnimations().size(), std::size(kFigureParts));
    for (const char* part : kFigureParts) {
      const std::string suffix = std::string("_") + part + "_" + name + "_00_Qmc_00";
      EXPECT_TRUE(std::any_of(posed.begin(), posed.end(), [&](const std::string& frame) {
        return frame.size() > suffix.size() && frame.compare(frame.size() - suffix.size(), suffix.size(), suffix) == 0;
      })) << part;
    }
    EXPECT_NE(std::find(asked.begin(), asked.end(), "ref_kit.bmp"), asked.end());
    set->Release();
    parent->Release();
  }
}

TEST(RefereeAnimations, FramesCarryTheNamesAndTheCountTheGameLooksFor) {
  for (const auto& [name, frames] : std::vector<std::pair<std::string, int>>{{"ref_run", 20}, {"ref_stand", 50}}) {
    SCOPED_TRACE(name);
    const std::string text = models::ReadText(Data() / "ref" / (name + ".x"));
    ASSERT_EQ(text.rfind("xof 0302txt 0032", 0), 0u);
    // The frame-count marker: "QmkScene", then the first number after it.
    const size_t marker = text.find("QmkScene");
    ASSERT_NE(marker, std::string::npos);
    EXPECT_EQ(std::stoi(text.substr(text.find_first_of("0123456789", marker))), frames);
    for (const char* part : kFigureParts) {
      // "xf_????????_<part>_<base>_??_Qmc_00", base lower-case: instance 00, exactly once.
      const std::regex pattern("Frame xf_[0-9a-f]{8}_" + std::string(part) + "_" + name + "_00_Qmc_00 \\{");
      const auto begin = std::sregex_iterator(text.begin(), text.end(), pattern);
      EXPECT_EQ(std::distance(begin, std::sregex_iterator()), 1) << part;
    }
    // Keys at every frame from 0 to the count, for every part.
    EXPECT_NE(text.find("\n      " + std::to_string(frames + 1) + ";\n"), std::string::npos);
    EXPECT_NE(text.find("\n      " + std::to_string(frames) + ";4;"), std::string::npos);
  }
  EXPECT_TRUE(models::ReadBmp(Data() / "ref" / "ref_kit.bmp").ok);
}

TEST(Stadium, TheConfigurationListsEveryPartWithItsOutline) {
  models::StageFiles files;
  ASSERT_TRUE(files.Ok());
  Config* root = Config_Load("Stadiums\\Stadium1\\Stadium1.cfg");
  ASSERT_NE(root, nullptr);
  int parts = 0, outlineOnly = 0;
  std::set<std::string> names;
  for (Config* item = Config_FindArray(root, "KeluFootball::Parts"); item; item = Config_GetNextItem(item)) {
    const std::string key = Config_GetItemName(item);
    std::string value = Config_GetDataString(item);
    SCOPED_TRACE(key);
    parts++;
    EXPECT_TRUE(names.insert(key).second);
    const models::LwoFile lwo = models::ReadLwo(Data() / "Stadiums" / "Stadium1" / (key + ".lwo"));
    ASSERT_TRUE(lwo.ok);
    if (value[0] == '*') {
      outlineOnly++;
      value = value.substr(1);
    }
    // Up to ten points of two numbers; the game turns (x, y) into the ground point (x, -y).
    std::vector<std::array<float, 2>> outline;
    std::istringstream points(value);
    std::string point;
    while (std::getline(points, point, ':')) {
      float x, y;
      char comma;
      std::istringstream xy(point);
      ASSERT_TRUE(xy >> x >> comma >> y && comma == ',') << point;
      outline.push_back({x, -y});
    }
    EXPECT_GE(outline.size(), 1u);
    EXPECT_LE(outline.size(), 10u);
    // The outline surrounds the part's footprint: object (X, Y, Z) stands at ground (Z, -X).
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const auto& p : outline) x0 = std::min(x0, p[0]), x1 = std::max(x1, p[0]), y0 = std::min(y0, p[1]), y1 = std::max(y1, p[1]);
    for (const auto& p : lwo.points) {
      EXPECT_GE(p[2], x0 - 12);
      EXPECT_LE(p[2], x1 + 12);
      EXPECT_GE(-p[0], y0 - 12);
      EXPECT_LE(-p[0], y1 + 12);
      EXPECT_GE(p[1], -0.01f);  // nothing below the ground
    }
  }
  EXPECT_EQ(parts, 35);
  EXPECT_LE(parts, 40);
  EXPECT_EQ(outlineOnly, 8);  // the boards and the floodlights
  Config_Free(root);
}

TEST(Stadium, TheMarkingsAndGoalsStandOnTheSimulationsMarks) {
  const models::LwoFile lines = models::ReadLwo(Data() / "Stadiums" / "Stadium1" / "PitchLines.lwo");
  ASSERT_TRUE(lines.ok);
  auto hasStripOn = [&](bool across, float mark) {  // points 0.2 either side of the mark
    int near = 0;
    for (const auto& p : lines.points) {
      const float at = across ? p[2] : -p[0];
      if (std::fabs(std::fabs(at - mark) - 0.2f) < 1e-3f && std::fabs(p[1] - 0.1f) < 1e-4f) near++;
    }
    return near >= 4;
  };
  for (float x : {-118.73f, 117.80f, -78.5f, 78.5f, -38.4f, 38.4f}) EXPECT_TRUE(hasStripOn(true, x)) << x;
  for (float y : {-172.44f, 172.25f, -0.09f, -110.0f, 110.0f, -149.0f, 149.0f}) EXPECT_TRUE(hasStripOn(false, y)) << y;
  const models::LwoFile goal = models::ReadLwo(Data() / "Stadiums" / "Stadium1" / "goal_near.lwo");
  float top = 0, back = 0;
  std::set<float> posts;
  for (const auto& p : goal.points) {
    top = std::max(top, p[1]);
    back = std::max(back, p[0]);  // object X is minus the ground y
  }
  EXPECT_NEAR(top, 12.77f + 0.5f, 1e-3f);
  EXPECT_NEAR(back, 177.4f, 1e-3f);
  EXPECT_NE(goal.surfaceBytes.find("a000_net.bmp"), std::string::npos);
  EXPECT_TRUE(models::ReadBmp(Data() / "Stadiums" / "Stadium1" / "a000_net.bmp").ok);
  const models::BmpInfo grass = models::ReadBmp(Data() / "Stadiums" / "Stadium1" / "grass.bmp");
  EXPECT_EQ(grass.width, 128);
  EXPECT_EQ(grass.height, 128);
}

TEST(Effects, BothEffectsStayInViewAndEndOnTheirLastFrame) {
  struct Expect {
    std::string scene, object;
    int last;
    float halfWidth, halfHeight;  // the card's limits in front of the camera
  };
  for (const Expect& e : {Expect{"Goal/GOAL_Rev2.lws", "goal_card", 50, 2.4f, 1.6f},
                          Expect{"Replay_R/replay_r1.lws", "replay_badge", 25, 4.4f, 3.3f}}) {
    SCOPED_TRACE(e.scene);
    const std::filesystem::path path = Data() / "Effects" / e.scene;
    const std::string text = models::ReadText(path);
    EXPECT_NE(text.find("LastFrame " + std::to_string(e.last) + "\n"), std::string::npos);
    const models::LwoFile card = models::ReadLwo(path.parent_path() / (e.object + ".lwo"));
    ASSERT_TRUE(card.ok);
    EXPECT_FALSE(std::filesystem::exists(path.parent_path() / (e.object + ".uv")));  // a planar map along z
    const auto nodes = ReadSceneText(path);
    ASSERT_FALSE(nodes.empty());
    const auto& keys = nodes[0].keys;
    EXPECT_EQ(keys.back().first, e.last);
    // Every frame: the card's corners, scaled and turned about z, inside the limits at both fields.
    for (int frame = 0; frame <= e.last; frame++) {
      size_t k = 0;
      while (k + 1 < keys.size() && keys[k + 1].first <= frame) k++;
      const auto& a = keys[k].second;
      const auto& b = keys[std::min(k + 1, keys.size() - 1)].second;
      const float t = k + 1 < keys.size() ? float(frame - keys[k].first) / (keys[k + 1].first - keys[k].first) : 0;
      auto lerp = [&](int i) { return a[i] + (b[i] - a[i]) * std::clamp(t, 0.0f, 1.0f); };
      const float bank = lerp(5) * 3.14159265f / 180, scale = lerp(6);
      for (const auto& p : card.points) {
        const float x = lerp(0) + scale * (p[0] * std::cos(bank) - p[1] * std::sin(bank));
        const float y = lerp(1) + scale * (p[0] * std::sin(bank) + p[1] * std::cos(bank));
        EXPECT_LE(std::fabs(x), e.halfWidth) << frame;
        EXPECT_LE(std::fabs(y), e.halfHeight) << frame;
        // Field 0.55 at the card's distance still shows it whole (4:3 screen).
        EXPECT_LE(std::fabs(x), 0.55f * lerp(2));
        EXPECT_LE(std::fabs(y), 0.55f * 0.75f * lerp(2));
      }
    }
  }
  const std::string goal = models::ReadText(Data() / "Effects" / "Goal" / "GOAL_Rev2.lws");
  EXPECT_NE(goal.find("ObjDissolve (envelope)"), std::string::npos);
  EXPECT_NE(goal.find("UnseenByCamera 1\n"), std::string::npos);
  EXPECT_NE(goal.find("AddNullObject SFX,gl1_Lc,0\n"), std::string::npos);
  for (const char* picture : {"Goal/a000_goal.bmp", "Goal/a000_spark.bmp", "Replay_R/a000_replay.bmp"}) {
    const models::BmpInfo bmp = models::ReadBmp(Data() / "Effects" / picture);
    ASSERT_TRUE(bmp.ok) << picture;
    EXPECT_EQ(models::Texel(bmp, 0, 0), (std::array<uint8_t, 3>{0, 0, 0}));  // index 0 at the edge: transparent
    EXPECT_EQ(bmp.rows[0], 0);
  }
}

TEST(Globe, EachTeamsPositionTurnsItsOwnDotToTheFront) {
  // The positions the game reads.
  std::vector<std::pair<float, float>> positions;
  {
    models::StageFiles files;
    ASSERT_TRUE(files.Ok());
    Config* root = Config_Load("VEXO.cfg");
    ASSERT_NE(root, nullptr);
    for (Config* item = Config_FindArray(root, "KeluFootball::Teams"); item; item = Config_GetNextItem(item)) {
      const std::string key = Config_GetItemName(item);
      if (key == "TextureRoot") continue;
      const std::string value = Config_GetTempStringValue(root, ("KeluFootball::Teams::" + key + "::GlobalPos").c_str());
      positions.push_back({std::stof(value.substr(0, value.find('|'))), std::stof(value.substr(value.find('|') + 1))});
    }
    Config_Free(root);
  }
  ASSERT_EQ(positions.size(), 16u);
  // The globe as the tool reads it: its faces with their coordinates.
  Model globe = {};
  std::string name = (Data() / "frontend" / "models" / "globe").string();
  ASSERT_TRUE(Lw_LoadModel(name.data(), &globe, 0));
  ASSERT_EQ(globe.groupCount, 1u);
  const models::BmpInfo picture = models::ReadBmp(Data() / "frontend" / "models" / "globe.bmp");
  ASSERT_EQ(picture.width, 128);
  ASSERT_EQ(picture.height, 64);
  std::set<std::array<uint8_t, 3>> seen;
  const float rad = 3.14159265f / 180;
  for (size_t team = 0; team < positions.size(); team++) {
    SCOPED_TRACE(team);
    const float lon = positions[team].first * rad, lat = positions[team].second * rad;
    // (0, 0, 1) Rx(lat)^-1 Ry(lon)^-1 with the left-handed row-vector rotations of the
    // platform: Rx(a) rows (1,0,0) (0,c,s) (0,-s,c); Ry(a) rows (c,0,-s) (0,1,0) (s,0,c).
    const models::Vec3 after = {0, std::sin(lat), std::cos(lat)};  // (0,0,1) Rx(-lat)
    const models::Vec3 d = {after[0] * std::cos(-lon) + after[2] * std::sin(-lon), after[1],
                            -after[0] * std::sin(-lon) + after[2] * std::cos(-lon)};
    // The face that the ray from the centre meets, drawn as triangles 0,1,2 and 0,2,3.
    const ModelGroup& g = globe.groups[0];
    bool found = false;
    float u = 0, v = 0;
    for (uint32_t at = 0; at < g.faceDataLength && !found;) {
      const uint32_t n = g.faceData[at];
      for (uint32_t second = 1; second + 1 < n && !found; second++) {
        const ModelVertex* c[3] = {&g.vertices[g.faceData[at + 1]], &g.vertices[g.faceData[at + 1 + second]],
                                   &g.vertices[g.faceData[at + 2 + second]]};
        // Solve d * s = c0 + (c1 - c0) a + (c2 - c0) b (Cramer).
        float m[3][3], r[3];
        for (int i = 0; i < 3; i++) {
          m[i][0] = d[i];
          m[i][1] = -(c[1]->position[i] - c[0]->position[i]);
          m[i][2] = -(c[2]->position[i] - c[0]->position[i]);
          r[i] = c[0]->position[i];
        }
        auto det = [](float a[3][3]) {
          return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                 a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
        };
        const float full = det(m);
        if (std::fabs(full) < 1e-9f) continue;
        float solved[3];
        for (int col = 0; col < 3; col++) {
          float mc[3][3];
          for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) mc[i][j] = j == col ? r[i] : m[i][j];
          solved[col] = det(mc) / full;
        }
        if (solved[0] > 0 && solved[1] >= -1e-5f && solved[2] >= -1e-5f && solved[1] + solved[2] <= 1 + 1e-5f) {
          found = true;
          u = c[0]->tu + (c[1]->tu - c[0]->tu) * solved[1] + (c[2]->tu - c[0]->tu) * solved[2];
          v = c[0]->tv + (c[1]->tv - c[0]->tv) * solved[1] + (c[2]->tv - c[0]->tv) * solved[2];
        }
      }
      at += n + 1;
    }
    ASSERT_TRUE(found);
    const auto colour = models::Texel(picture, static_cast<int>(u * 128), static_cast<int>(v * 64));
    // A dot: bright red, unlike sea, land and ice, and a different one for every team.
    EXPECT_EQ(colour[0], 250);
    EXPECT_LT(colour[1], 220);
    EXPECT_TRUE(seen.insert(colour).second);
  }
  Model_Free(&globe);
}

TEST(MenuBall, TheSceneTurnsTheSharedBallOnceIn50Frames) {
  for (char c : {' ', '\t', '\n', '\r'})
    if (!Parse_IsSeparator(c)) Parse_AddSeparator(c);
  SceneFile scene = {};
  ASSERT_TRUE(Scene_Load(&scene, (Data() / "frontend" / "models" / "menuball.lws").c_str()));
  EXPECT_EQ(scene.scene.lastFrame, 50);
  const SceneObject* ball = scene.objects.objects;
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(ball->next, nullptr);
  EXPECT_STREQ(ball->fileName, "Objects\\menuball.lwo");
  EXPECT_EQ(ball->keys[0].heading, 0.0f);
  EXPECT_EQ(ball->keys[ball->keyCount - 1].frame, 50);
  EXPECT_FLOAT_EQ(ball->keys[ball->keyCount - 1].heading, 360.0f);
  Scene_Free(&scene);
  // Only the shared folder holds the object: the scene tests the shared mesh cache.
  EXPECT_FALSE(std::filesystem::exists(Data() / "frontend" / "models" / "menuball.lwo"));
  EXPECT_TRUE(models::ReadLwo(Data() / "Shared" / "menuball.lwo").ok);
}

TEST(Writer, TheModelsAreWrittenAlikeEveryTime) {
  const std::filesystem::path a = std::filesystem::temp_directory_path() / ("vexo_models_a_" + std::to_string(getpid()));
  const std::filesystem::path b = std::filesystem::temp_directory_path() / ("vexo_models_b_" + std::to_string(getpid()));
  const std::string writers = " players kits referee balls globe effects stadium";
  const std::string makedata = std::string(VEXO_BINARY_DIR) + "/makedata ";
  ASSERT_EQ(std::system((makedata + a.string() + writers).c_str()), 0);
  ASSERT_EQ(std::system((makedata + b.string() + writers).c_str()), 0);
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(a)) {
    if (!entry.is_regular_file()) continue;
    files++;
    const auto relative = std::filesystem::relative(entry.path(), a);
    EXPECT_EQ(models::ReadBytes(entry.path()), models::ReadBytes(b / relative)) << relative;
  }
  EXPECT_GT(files, 600);
  std::filesystem::remove_all(a);
  std::filesystem::remove_all(b);
}
