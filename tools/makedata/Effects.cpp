// The two effects the game plays in front of its camera: Effects\Goal\GOAL_Rev2 (a GOAL
// card that grows and spins in, a sparkle that faces the camera, a sound null, and a fade
// at the end) and Effects\Replay_R\replay_r1 (a pulsing "R" badge in the top left). Both
// are game-only scenes: cards on planar maps along z, luminous and double-sided.
#include "LightWave.h"
#include "Makedata.h"
#include "Picture.h"
#include "Shapes.h"

namespace makedata {
namespace {

// A card of width x height in the xy plane, facing -z, its picture mapped along z.
lightwave::Object Card(const std::string& surface, const std::string& image, float width, float height, bool additive) {
  lightwave::Object card;
  lightwave::Surface face = shapes::MakeSurface(surface, 255, 255, 255);
  face.flags = 0x1 | 0x100 | (additive ? 0x200 : 0);  // luminous, double-sided
  face.luminosity = 256;
  face.textured = true;
  face.texture.image = image;
  face.texture.axis = 0x4;
  face.texture.size = {width, height, 1};
  card.surfaces.push_back(face);
  // Two halves side by side.
  const float w = width / 2, h = height / 2;
  shapes::AddFace(card, {shapes::AddPoint(card, {-w, h, 0}), shapes::AddPoint(card, {0, h, 0}), shapes::AddPoint(card, {0, -h, 0}),
                         shapes::AddPoint(card, {-w, -h, 0})},
                  {{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}}, 1, {0, 0, 1});
  shapes::AddFace(card, {1, shapes::AddPoint(card, {w, h, 0}), shapes::AddPoint(card, {w, -h, 0}), 2},
                  {{0.5f, 0}, {1, 0}, {1, 1}, {0.5f, 1}}, 1, {0, 0, 1});
  card.uvs.clear();  // mapped by the surface's plane, not by a side file
  return card;
}

// Index 0 (black) is the transparent colour of an "a000_" picture.
Picture GoalPicture() {
  Picture p = Picture_Make(128, 64, {0, 0, 0});
  const uint8_t shadow = Picture_Ink(p, {90, 30, 10}), gold = Picture_Ink(p, {255, 204, 40}),
                light = Picture_Ink(p, {255, 244, 170});
  for (int dx : {-2, -1, 0, 1, 2})
    for (int dy : {-2, 0, 2}) Picture_TextCentred(p, 64 + dx, 32 + dy, "GOAL!", 4, shadow);
  Picture_TextCentred(p, 64, 32, "GOAL!", 4, gold);
  Picture_Fill(p, 8, 8, 120, 10, light);
  Picture_Fill(p, 8, 54, 120, 56, light);
  return p;
}

Picture SparkPicture() {
  Picture p = Picture_Make(32, 32, {0, 0, 0});
  Picture_Polygon(p, {{16, 1}, {19, 13}, {31, 16}, {19, 19}, {16, 31}, {13, 19}, {1, 16}, {13, 13}},
                  Picture_Ink(p, {255, 230, 140}));
  Picture_Disc(p, 16, 16, 5, Picture_Ink(p, {255, 255, 235}));
  return p;
}

Picture ReplayPicture() {
  Picture p = Picture_Make(64, 64, {0, 0, 0});
  Picture_Disc(p, 32, 32, 30, Picture_Ink(p, {250, 250, 250}));
  Picture_Disc(p, 32, 32, 27, Picture_Ink(p, {200, 24, 32}));
  Picture_TextCentred(p, 33, 33, "R", 5, Picture_Ink(p, {255, 255, 255}));
  return p;
}

lightwave::Key MakeKey(int frame, const shapes::Vec3& position, const shapes::Vec3& rotation, float scale) {
  return lightwave::Key{position, rotation, {scale, scale, scale}, frame};
}

lightwave::Scene GoalScene() {
  lightwave::Scene scene = shapes::SimpleScene(50, {0, 0, -5}, {0, 0, 0});
  lightwave::SceneObject card;
  card.object = "goal_card";
  // In from a tenth of its size, then a slow sway; fades out from 40 to 50.
  // One turn while small, so the card stays inside the view as it grows.
  card.keys = {MakeKey(0, {0, 0, 6}, {0, 0, -360}, 0.1f), MakeKey(3, {0, 0, 6}, {0, 0, -200}, 0.3f),
               MakeKey(6, {0, 0, 6}, {0, 0, -20}, 0.5f), MakeKey(10, {0, 0, 6}, {0, 0, 0}, 1),
               MakeKey(25, {0, 0.1f, 6}, {0, 0, 3}, 1), MakeKey(40, {0, 0, 6}, {0, 0, -3}, 1),
               MakeKey(50, {0, 0, 6}, {0, 0, 0}, 1)};
  card.dissolve = {{0, 0}, {40, 0}, {50, 1}};
  lightwave::SceneObject spark;
  spark.object = "goal_spark";
  spark.unseenByCamera = true;
  spark.keys = {MakeKey(0, {1.9f, 1.0f, 5.8f}, {0, 0, 0}, 0.2f), MakeKey(10, {2.1f, 1.2f, 5.8f}, {0, 0, 0}, 1),
                MakeKey(20, {-2.0f, -1.0f, 5.8f}, {0, 0, 0}, 0.6f), MakeKey(30, {-2.1f, 1.1f, 5.8f}, {0, 0, 0}, 1),
                MakeKey(40, {2.0f, -1.0f, 5.8f}, {0, 0, 0}, 0.8f), MakeKey(50, {0, 1.3f, 5.8f}, {0, 0, 0}, 0.1f)};
  spark.dissolve = {{0, 0}, {40, 0}, {50, 1}};
  lightwave::SceneObject sound;
  sound.nullName = "SFX,gl1_Lc,0";
  sound.keys = {MakeKey(0, {0, 0, 6}, {0, 0, 0}, 1)};
  scene.objects = {card, spark, sound};
  return scene;
}

lightwave::Scene ReplayScene() {
  lightwave::Scene scene = shapes::SimpleScene(25, {0, 0, -5}, {0, 0, 0});
  lightwave::SceneObject badge;
  badge.object = "replay_badge";
  const shapes::Vec3 at = {-3.4f, 2.4f, 8};
  badge.keys = {MakeKey(0, at, {0, 0, 0}, 1), MakeKey(6, at, {0, 0, 0}, 1.15f), MakeKey(12, at, {0, 0, 0}, 1),
                MakeKey(19, at, {0, 0, 0}, 1.15f), MakeKey(25, at, {0, 0, 0}, 1)};
  scene.objects = {badge};
  return scene;
}

bool WriteEffects(const std::filesystem::path& out) {
  const std::string goal = "Data/Effects/Goal/", replay = "Data/Effects/Replay_R/";
  bool ok = WriteFile(out, goal + "goal_card.lwo", lightwave::WriteObject(Card("Goal", "a000_goal.bmp", 4.6f, 2.3f, false)));
  ok = WriteFile(out, goal + "goal_spark.lwo", lightwave::WriteObject(Card("Spark", "a000_spark.bmp", 0.8f, 0.8f, true))) && ok;
  ok = Picture_Write(out, goal + "a000_goal.bmp", GoalPicture()) && ok;
  ok = Picture_Write(out, goal + "a000_spark.bmp", SparkPicture()) && ok;
  ok = WriteText(out, goal + "GOAL_Rev2.lws", lightwave::WriteScene(GoalScene())) && ok;
  ok = WriteFile(out, replay + "replay_badge.lwo",
                 lightwave::WriteObject(Card("Replay", "a000_replay.bmp", 0.8f, 0.8f, false))) && ok;
  ok = Picture_Write(out, replay + "a000_replay.bmp", ReplayPicture()) && ok;
  return WriteText(out, replay + "replay_r1.lws", lightwave::WriteScene(ReplayScene())) && ok;
}

MAKEDATA_WRITER("effects", WriteEffects);

}  // namespace
}  // namespace makedata
