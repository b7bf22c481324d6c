// The player templates test_player and test_player2 (objects with their side files, the
// eight activity scenes, the activity file and a neutral base kit each), the pictures
// no kit replaces (Shared\skin, face, hair, boots) and the shadows and control marker.
#include <cmath>

#include "Figure.h"
#include "Kits.h"
#include "LightWave.h"
#include "Makedata.h"
#include "Picture.h"

namespace makedata {
namespace {

using figure::Activity;

constexpr Rgb kSkin = {222, 178, 146};

bool WriteTemplate(const std::filesystem::path& out, const std::string& name, int index) {
  const std::string folder = "Data/" + name + "/";
  bool ok = true;
  for (size_t part = 0; part < figure::Figure_Parts().size(); part++) {
    const lightwave::Object object = figure::Figure_PartObject(static_cast<int>(part));
    const std::string base = folder + figure::Figure_Parts()[part].name;
    ok = WriteFile(out, base + ".lwo", lightwave::WriteObject(object)) && ok;
    ok = WriteText(out, base + ".uv", lightwave::WriteUvFile(object)) && ok;
  }
  std::vector<std::pair<std::string, std::string>> activities;
  std::vector<figure::ActivityItem> items;
  for (int a = 0; a < figure::kActivityCount; a++) {
    const Activity activity = static_cast<Activity>(a);
    const figure::ActivityInfo& info = figure::Figure_Activity(activity);
    ok = WriteText(out, folder + info.item + ".lws", lightwave::WriteScene(figure::Figure_Scene(activity))) && ok;
    activities.push_back({info.name, info.item});
    items.push_back({info.item, info.item, true, info.looping, info.transCoef, info.trigger});
  }
  ok = WriteText(out, folder + name + ".ae", figure::Figure_ActivityFile(activities, items)) && ok;
  return kits::Kits_WriteSet(out, "Data/" + name, "", kits::Kits_Base(index)) && ok;
}

Picture Skin() {
  Picture p = Picture_Make(64, 64, kSkin);
  Picture_Shade(p, [](int x, int y) {
    const int shade = static_cast<int>(Picture_Noise(x, y, 7) * 3) * 4 - 4;
    return Rgb{static_cast<uint8_t>(kSkin[0] + shade), static_cast<uint8_t>(kSkin[1] + shade),
               static_cast<uint8_t>(kSkin[2] + shade)};
  });
  return p;
}

// The face seen from the front: u from the viewer's left, v from the hairline (0) to
// below the chin (1); the part above v 0.17 lies under the hair.
Picture Face() {
  Picture p = Skin();
  const uint8_t brow = Picture_Ink(p, {92, 62, 40}), white = Picture_Ink(p, {244, 240, 232}),
                iris = Picture_Ink(p, {70, 92, 120}), shadow = Picture_Ink(p, {196, 150, 120}),
                lips = Picture_Ink(p, {178, 96, 88}), cheek = Picture_Ink(p, {228, 168, 142});
  for (int side : {-1, 1}) {
    const float cx = 32 + side * 12.0f;
    Picture_Fill(p, static_cast<int>(cx) - 6, 19, static_cast<int>(cx) + 6, 21, brow);
    Picture_Polygon(p, {{cx - 6, 26}, {cx, 23}, {cx + 6, 26}, {cx, 29}}, white);
    Picture_Disc(p, cx, 26, 2.2f, iris);
    Picture_Disc(p, cx + side * 3.0f, 40, 3.5f, cheek);
  }
  Picture_Polygon(p, {{30, 27}, {34, 27}, {36, 38}, {28, 38}}, shadow);  // the nose
  Picture_Polygon(p, {{24, 46}, {40, 46}, {37, 50}, {27, 50}}, lips);
  Picture_Fill(p, 26, 47, 38, 48, shadow);
  Picture_Fill(p, 22, 60, 42, 64, shadow);  // under the chin
  return p;
}

Picture Hair() {
  const Rgb base = {74, 50, 32};
  Picture p = Picture_Make(64, 64, base);
  Picture_Shade(p, [&](int x, int y) {
    // Strands: darker streaks along v.
    const float streak = Picture_Noise(x, y / 6, 11);
    const int shade = streak < 0.3f ? -14 : streak > 0.8f ? 10 : 0;
    return Rgb{static_cast<uint8_t>(base[0] + shade), static_cast<uint8_t>(base[1] + shade),
               static_cast<uint8_t>(base[2] + shade / 2)};
  });
  return p;
}

// Boots: black uppers, a lighter stripe, a grey sole at the bottom (v 1 = the sole).
Picture Boots() {
  Picture p = Picture_Make(64, 64, {26, 26, 30});
  Picture_Fill(p, 0, 30, 64, 34, Picture_Ink(p, {210, 210, 214}));
  Picture_Fill(p, 0, 54, 64, 64, Picture_Ink(p, {150, 150, 156}));
  return p;
}

// A soft disc, white in the middle fading to black at `radius`.
Picture SoftDisc(float radius, float peak) {
  Picture p = Picture_Make(64, 64, {0, 0, 0});
  Picture_Shade(p, [&](int x, int y) {
    const float d = std::hypot(x + 0.5f - 32, y + 0.5f - 32) / radius;
    const float level = d >= 1 ? 0 : peak * (1 - d * d);
    const uint8_t v = static_cast<uint8_t>(std::lround(level * 16) * 255 / 16);  // 17 steps
    return Rgb{v, v, v};
  });
  return p;
}

Picture Indicator() {
  Picture p = Picture_Make(64, 64, {0, 0, 0});
  Picture_Ring(p, 32, 32, 21, 29, Picture_Ink(p, {255, 255, 255}));
  Picture_Ring(p, 32, 32, 19, 21, Picture_Ink(p, {128, 128, 128}));
  Picture_Ring(p, 32, 32, 29, 31, Picture_Ink(p, {128, 128, 128}));
  return p;
}

// Three parts: each template, and the pictures they share.
bool WritePlayers(const std::filesystem::path& out, int part) {
  if (part == 0) return WriteTemplate(out, "test_player", 0);
  if (part == 1) return WriteTemplate(out, "test_player2", 1);
  bool ok = Picture_Write(out, "Data/Shared/skin.bmp", Skin());
  ok = Picture_Write(out, "Data/Shared/face.bmp", Face()) && ok;
  ok = Picture_Write(out, "Data/Shared/hair.bmp", Hair()) && ok;
  ok = Picture_Write(out, "Data/Shared/boots.bmp", Boots()) && ok;
  ok = Picture_Write(out, "Data/shadow2.bmp", SoftDisc(26, 0.75f)) && ok;
  ok = Picture_Write(out, "Data/shadow1.bmp", SoftDisc(30, 1.0f)) && ok;
  return Picture_Write(out, "Data/Player_Indicator.bmp", Indicator()) && ok;
}

MAKEDATA_WRITER_PARTS("players", WritePlayers, 3);

}  // namespace
}  // namespace makedata
