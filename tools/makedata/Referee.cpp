// The officials' template "ref": the figure in black, as text .x animations (ref_run,
// ref_stand) with one picture, ref_kit.bmp, and the activity file that maps every activity
// onto them. With MAKEDATA_REFEREE=lws in the environment the template is written as
// LightWave scenes instead, like the players'.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Figure.h"
#include "Kits.h"
#include "Makedata.h"
#include "Picture.h"
#include "XText.h"

namespace makedata {
namespace {

using figure::Activity;
using figure::Picture;

// ref_kit.bmp: 128 x 64; a column of 8 pixels per plain picture, the face on the right half.
struct Region {
  float u0, u1;
};

Region RegionOf(Picture picture) {
  auto column = [](int c) { return Region{(c * 8 + 1.5f) / 128, (c * 8 + 6.5f) / 128}; };
  switch (picture) {
    case Picture::Shorts: return column(1);
    case Picture::Socks: return column(2);
    case Picture::Skin: return column(3);
    case Picture::Hair: return column(4);
    case Picture::Boots: return column(5);
    case Picture::Sleeve: return column(6);
    case Picture::Face: return {64.5f / 128, 127.5f / 128};
    default: return column(0);
  }
}

makedata::Picture RefereeKit() {
  const Rgb black = {30, 30, 34};
  makedata::Picture p = Picture_Make(128, 64, black);
  const uint8_t white = Picture_Ink(p, {236, 236, 236}), grey = Picture_Ink(p, {150, 150, 156});
  Picture_Fill(p, 0, 0, 8, 3, white);      // shirt: a white collar line over the shoulders
  Picture_Fill(p, 16, 0, 24, 8, white);    // socks: white tops
  Picture_Fill(p, 24, 0, 32, 64, Picture_Ink(p, {222, 178, 146}));  // skin
  Picture_Fill(p, 32, 0, 40, 64, Picture_Ink(p, {44, 34, 28}));     // hair
  Picture_Fill(p, 40, 54, 48, 64, grey);   // boot soles
  Picture_Fill(p, 48, 56, 56, 64, white);  // sleeve cuffs
  // The face: skin, eyes, brows and mouth, drawn over the right half.
  Picture_Fill(p, 64, 0, 128, 64, Picture_Ink(p, {222, 178, 146}));
  const uint8_t dark = Picture_Ink(p, {60, 44, 34}), lips = Picture_Ink(p, {170, 96, 88});
  for (int side : {-1, 1}) {
    Picture_Fill(p, 96 + side * 12 - 6, 19, 96 + side * 12 + 6, 21, dark);
    Picture_Disc(p, 96 + side * 12.0f, 26, 2.4f, dark);
  }
  Picture_Fill(p, 88, 46, 104, 49, lips);
  return p;
}

uint32_t Hash(const std::string& text) {
  uint32_t h = 2166136261u;
  for (char c : text) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

std::string FrameName(const std::string& part, const std::string& animation) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", Hash(part + animation));
  return "xf_" + std::string(hex) + "_" + part + "_" + animation + "_00_Qmc_00";
}

// A part's mesh: every polygon corner its own vertex, coordinates moved into the part's
// region of ref_kit.bmp.
xtext::Mesh PartMesh(int part, const std::string& animation) {
  const lightwave::Object object = figure::Figure_PartObject(part);
  const std::vector<Picture> pictures = figure::Figure_PartPictures(part);
  xtext::Mesh mesh;
  mesh.name = std::string("m_") + figure::Figure_Parts()[part].name + "_" + animation;
  mesh.texture = "ref_kit.bmp";
  for (size_t k = 0; k < object.polygons.size(); k++) {
    const lightwave::Polygon& polygon = object.polygons[k];
    const Region region = RegionOf(pictures[polygon.surface - 1]);
    std::vector<uint32_t> face;
    for (size_t c = 0; c < polygon.points.size(); c++) {
      face.push_back(static_cast<uint32_t>(mesh.positions.size()));
      mesh.positions.push_back(object.points[polygon.points[c]]);
      const auto& uv = object.uvs[k][c];
      mesh.uvs.push_back({region.u0 + (region.u1 - region.u0) * uv[0], uv[1]});
    }
    mesh.faces.push_back(face);
  }
  return mesh;
}

std::string RefereeAnimation(Activity activity, const std::string& animation) {
  const figure::ActivityInfo& info = figure::Figure_Activity(activity);
  const std::vector<figure::Pose> keys = figure::Figure_Poses(activity);
  const auto& parts = figure::Figure_Parts();
  std::vector<xtext::Frame> frames(parts.size());
  for (size_t part = 0; part < parts.size(); part++) {
    frames[part].name = FrameName(parts[part].name, animation);
    frames[part].transform = figure::Figure_LocalMatrix(keys.front(), static_cast<int>(part));
    frames[part].meshes.push_back(PartMesh(static_cast<int>(part), animation));
  }
  // Children before parents, so each is complete when it is copied into its parent.
  for (size_t part = parts.size(); part-- > 1;) frames[parts[part].parent].children.insert(frames[parts[part].parent].children.begin(), frames[part]);
  xtext::AnimationSet set;
  set.name = animation;
  set.closed = info.looping;
  for (size_t part = 0; part < parts.size(); part++) {
    xtext::Animation keysOfPart;
    keysOfPart.frame = frames[part].name;
    for (int frame = 0; frame <= info.lastFrame; frame++)
      keysOfPart.keys.push_back({frame, figure::Figure_LocalMatrix(figure::Figure_PoseAt(keys, static_cast<float>(frame)),
                                                                    static_cast<int>(part))});
    set.animations.push_back(keysOfPart);
  }
  return xtext::XText_Write({"The referee, " + std::string(info.item) + " cycle.", "QmkScene: " + std::to_string(info.lastFrame)},
                            {frames[0]}, set);
}

bool WriteLightWaveReferee(const std::filesystem::path& out) {
  bool ok = true;
  for (size_t part = 0; part < figure::Figure_Parts().size(); part++) {
    const lightwave::Object object = figure::Figure_PartObject(static_cast<int>(part));
    const std::string base = std::string("Data/ref/") + figure::Figure_Parts()[part].name;
    ok = WriteFile(out, base + ".lwo", lightwave::WriteObject(object)) && ok;
    ok = WriteText(out, base + ".uv", lightwave::WriteUvFile(object)) && ok;
  }
  for (Activity activity : {Activity::Run, Activity::Stand})
    ok = WriteText(out, std::string("Data/ref/ref_") + figure::Figure_Activity(activity).item + ".lws",
                   lightwave::WriteScene(figure::Figure_Scene(activity))) &&
         ok;
  kits::Kit black = kits::Kits_Base(0);
  black.shirt = black.socks = black.shorts = {30, 30, 34};
  black.second = black.trim = {236, 236, 236};
  black.number = {30, 30, 34};
  black.sponsor = "";
  return kits::Kits_WriteSet(out, "Data/ref", "", black) && ok;
}

bool WriteActivityFile(const std::filesystem::path& out, bool lws) {
  std::vector<std::pair<std::string, std::string>> activities;
  for (int a = 0; a < figure::kActivityCount; a++)
    activities.push_back({figure::Figure_Activity(static_cast<Activity>(a)).name, a == 0 ? "ref_run" : "ref_stand"});
  const figure::ActivityInfo& run = figure::Figure_Activity(Activity::Run);
  const figure::ActivityInfo& stand = figure::Figure_Activity(Activity::Stand);
  const std::vector<figure::ActivityItem> items = {{"ref_run", "ref_run", lws, true, run.transCoef, 0},
                                                   {"ref_stand", "ref_stand", lws, true, stand.transCoef, 0}};
  return WriteText(out, "Data/ref/ref.ae", figure::Figure_ActivityFile(activities, items));
}

// Three parts: each .x animation alone (the largest files) and the kit with the activity
// file. The LightWave template is written whole in the first part.
bool WriteReferee(const std::filesystem::path& out, int part) {
  const char* choice = std::getenv("MAKEDATA_REFEREE");
  const bool lws = choice != nullptr && std::strcmp(choice, "lws") == 0;
  switch (part) {
    case 0:
      return lws ? WriteLightWaveReferee(out) : WriteText(out, "Data/ref/ref_run.x", RefereeAnimation(Activity::Run, "ref_run"));
    case 1: return lws || WriteText(out, "Data/ref/ref_stand.x", RefereeAnimation(Activity::Stand, "ref_stand"));
    default: {
      const bool kit = lws || Picture_Write(out, "Data/ref/ref_kit.bmp", RefereeKit());
      return WriteActivityFile(out, lws) && kit;
    }
  }
}

MAKEDATA_WRITER_PARTS("referee", WriteReferee, 3);

}  // namespace
}  // namespace makedata
