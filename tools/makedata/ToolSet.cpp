// The tool's own files: the football editor's set (its configuration football\kelu_football.ftb,
// read with formatted input, every line below matching one of its patterns; the footballer's
// objects and two scenes; hair objects; the tops, faces and hair pictures; the button click
// and the looped crowd), the textured crate as a text .x file and the HMD definition header
// that the preprocessor includes for a .lab file.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Figure.h"
#include "LightWave.h"
#include "Makedata.h"
#include "Picture.h"
#include "Shapes.h"
#include "Wav.h"
#include "XText.h"

namespace makedata {
namespace {

// The thirteen body parts the editor dresses, in the order of the file, with the names of
// their objects in the editor's scenes.
const char* const kEditorParts[][2] = {
    {"Body", "MED_TORSO"},         {"LeftThigh", "L_THIGH"},        {"RightThigh", "R_THIGH"},
    {"LeftFoot", "L_FOOT"},        {"RightFoot", "R_FOOT"},         {"LeftUpperArm", "L_UPPERARM"},
    {"RightUpperArm", "R_UPPERARM"}, {"LeftLowerArm", "L_FOREARM"}, {"RightLowerArm", "R_FOREARM"},
    {"Head", "HEAD"},              {"Hair", "HAIR"},                {"LeftHand", "L_HAND"},
    {"RightHand", "R_HAND"},
};

std::string FootballConfig() {
  std::string text =
      "Kelu Football Config File:\n\n"
      "Anim:\n"
      "Preview Scene - .\\football\\preview.lws\n"
      "Animation Scene - .\\football\\anim.lws\n\n"
      "Objects:\n";
  for (const auto& part : kEditorParts) text += std::string(part[0]) + " " + part[1] + "\n\n";
  text +=
      "\nTop:\n"
      "NumTops - 3\n"
      "Front -\n"
      "top1_f.bmp 200 16 32\n"
      "top2_f.bmp 250 250 250\n"
      "top3_f.bmp 0 60 160\n"
      "Back -\n"
      "top1_b.bmp\n"
      "top2_b.bmp\n"
      "top3_b.bmp\n"
      "\nShorts:\n"
      "NumShorts - 3\n"
      "250 250 250\n"
      "24 24 24\n"
      "0 40 120\n"
      "\nHair:\n"
      "NumHairs - 2\n"
      "Object:\n"
      "football\\hair_short 90 60 30\n"
      "NumTextures - 2\n"
      "Front:\nhair1_f.bmp\nhair2_f.bmp\n"
      "Back:\nhair1_b.bmp\nhair2_b.bmp\n"
      "Object:\n"
      "football\\hair_long 40 30 20\n"
      "NumTextures - 2\n"
      "Front:\nhair3_f.bmp\nhair4_f.bmp\n"
      "Back:\nhair3_b.bmp\nhair4_b.bmp\n"
      "\nFace:\n"
      "NumFaces - 3\n"
      "face1.bmp 255 220 180\n"
      "face2.bmp 200 150 110\n"
      "face3.bmp 120 80 50\n";
  return text;
}

// The label processor's definitions belong to its tool chain. This stand-in lets the
// preprocessor run: every macro of a .lab file is defined as itself, so the text passes
// through unchanged.
const char kHmdDefinitions[] =
    "/* hmd.def: the HMD label macros. Each stands for itself, so that a .lab file passes\n"
    "   through the preprocessor unchanged for the label processor. */\n"
    "#ifndef HMD_DEF\n"
    "#define HMD_DEF\n"
    "#define HMD_VERSION HMD_VERSION\n"
    "#define TERMINATE TERMINATE\n"
    "#define M(x) M(x)\n"
    "#define H(x) H(x)\n"
    "#define B(x) B(x)\n"
    "#define SVECTOR(x, y, z) SVECTOR(x, y, z)\n"
    "#define COORDM(a, b, c, d, e, f) COORDM(a, b, c, d, e, f)\n"
    "#define DEV_ID(x) DEV_ID(x)\n"
    "#define CTG(x) CTG(x)\n"
    "#define DRV(x) DRV(x)\n"
    "#define PRIM_TYPE(x) PRIM_TYPE(x)\n"
    "#endif\n";

// ---------------------------------------------------------------------------------------
// The footballer: copies of the game's figure objects whose side files name the editor's
// pictures (the editor dresses the shirt, shorts, hands and feet by colour).

const char* const kFolder = "reader/football/";

const char* EditorImage(figure::Picture picture) {
  switch (picture) {
    case figure::Picture::ShirtBack: return "top1_b.bmp";
    case figure::Picture::ShirtFront: return "top1_f.bmp";
    case figure::Picture::Face: return "face1.bmp";
    case figure::Picture::Hair: return "hair1_f.bmp";
    default: return "NULL";
  }
}

bool WriteObject(const std::filesystem::path& out, const std::string& name, const lightwave::Object& object) {
  return WriteFile(out, kFolder + name + ".lwo", lightwave::WriteObject(object)) &&
         WriteText(out, kFolder + name + ".uv", lightwave::WriteUvFile(object));
}

// A hair style over the head's crown: three surfaces, the first and third showing the front
// picture, the second the back picture.
lightwave::Object Hair(bool longHair, int style) {
  lightwave::Object hair;
  const std::string n = std::to_string(style);
  hair.surfaces = {shapes::MakeSurface("HairCrown", 255, 255, 255), shapes::MakeSurface("HairBack", 255, 255, 255),
                   shapes::MakeSurface("HairFringe", 255, 255, 255)};
  hair.images = {"hair" + n + "_f.bmp", "hair" + n + "_b.bmp", "hair" + n + "_f.bmp"};
  shapes::PrismStyle crown;
  crown.sides = 6;
  crown.lastCap = false;
  crown.side = [](int, int, const shapes::Vec3& outward) {
    return shapes::SideStyle{static_cast<uint16_t>(outward[2] < -0.4f ? 2 : 1), {0, 0, 1, 1}};
  };
  shapes::AddPrism(hair, {{1.34f, 0.29f, 0.33f, 0, -0.03f}, {1.02f, 0.39f, 0.43f, 0, -0.02f}}, crown);
  shapes::AddTexturedBox(hair, {-0.33f, 0.98f, 0.34f}, {0.33f, 1.12f, 0.44f}, 3);  // the fringe
  if (longHair) {
    shapes::AddTexturedBox(hair, {-0.4f, 0.25f, -0.47f}, {0.4f, 1.05f, -0.15f}, 2);
    for (const float side : {-1.0f, 1.0f})
      shapes::AddTexturedBox(hair, {side < 0 ? -0.44f : 0.36f, 0.55f, -0.2f}, {side < 0 ? -0.36f : 0.44f, 1.05f, 0.22f}, 3);
  } else {
    shapes::AddTexturedBox(hair, {-0.37f, 0.72f, -0.45f}, {0.37f, 1.04f, -0.18f}, 2);
  }
  return hair;
}

// The preview scene holds the standing pose alone; the animation scene runs.
lightwave::Scene PreviewScene() {
  lightwave::Scene scene = figure::Figure_Scene(figure::Activity::Stand);
  for (lightwave::SceneObject& node : scene.objects) node.keys.resize(1);
  return scene;
}

// Editor pictures, 64 x 64.
Picture Top(const Rgb& colour, const Rgb& trim, bool front, const std::string& number) {
  Picture p = Picture_Make(64, 64, colour);
  const uint8_t ink = Picture_Ink(p, trim);
  if (front) {
    Picture_Polygon(p, {{18, 0}, {46, 0}, {32, 15}}, ink);
    Picture_Polygon(p, {{22, 0}, {42, 0}, {32, 10}}, Picture_Ink(p, colour));
    Picture_Ring(p, 44, 24, 2.5f, 5.5f, ink);
  } else {
    Picture_Fill(p, 0, 0, 64, 5, ink);
    Picture_TextCentred(p, 32, 36, number, 4, ink);
  }
  return p;
}

Picture Face(const Rgb& skin, const Rgb& brows) {
  Picture p = Picture_Make(64, 64, skin);
  Picture_Shade(p, [&](int x, int y) {
    const float shade = 0.94f + 0.06f * Picture_Noise(x, y, 21) - 0.1f * std::fabs(x - 31.5f) / 32;
    return Rgb{static_cast<uint8_t>(skin[0] * shade), static_cast<uint8_t>(skin[1] * shade),
               static_cast<uint8_t>(skin[2] * shade)};
  });
  const uint8_t brow = Picture_Ink(p, brows), white = Picture_Ink(p, {244, 240, 232}),
                iris = Picture_Ink(p, {60, 80, 110}), mouth = Picture_Ink(p, {170, 90, 80});
  for (const int side : {-1, 1}) {
    const float cx = 32 + side * 12.0f;
    Picture_Fill(p, static_cast<int>(cx) - 6, 19, static_cast<int>(cx) + 6, 21, brow);
    Picture_Disc(p, cx, 26, 4, white);
    Picture_Disc(p, cx, 26, 2, iris);
  }
  Picture_Polygon(p, {{32, 28}, {35, 40}, {29, 40}}, Picture_Ink(p, {static_cast<uint8_t>(skin[0] * 4 / 5), static_cast<uint8_t>(skin[1] * 4 / 5), static_cast<uint8_t>(skin[2] * 4 / 5)}));
  Picture_Fill(p, 24, 48, 40, 51, mouth);
  return p;
}

Picture HairPicture(const Rgb& colour, bool back) {
  Picture p = Picture_Make(64, 64, colour);
  Picture_Shade(p, [&](int x, int y) {
    // Strands: streaks from the crown, lighter on the front picture's parting.
    const float streak = 0.8f + 0.25f * Picture_Noise(x, y / 8, back ? 31 : 37);
    const float parting = !back && std::abs(x - 24) < 2 ? 1.25f : 1.0f;
    const float f = std::min(streak * parting * (back ? 0.9f : 1.0f), 1.4f);
    return Rgb{static_cast<uint8_t>(std::clamp(colour[0] * f, 8.0f, 255.0f)),
               static_cast<uint8_t>(std::clamp(colour[1] * f, 8.0f, 255.0f)),
               static_cast<uint8_t>(std::clamp(colour[2] * f, 8.0f, 255.0f))};
  });
  return p;
}

// A button's click: 50 ms of a bright tick over a short knock.
std::vector<float> Click() {
  wav::Noise noise(5);
  return wav::Wav_Sample(0.05, [&](int, double time) {
    const float t = static_cast<float>(time);
    return 0.6f * std::sin(6.2831853f * 1800 * t) * std::exp(-t * 160) + 0.3f * noise.Next() * std::exp(-t * 600) +
           0.4f * std::sin(6.2831853f * 220 * t) * std::exp(-t * 90);
  });
}

// A crowd of three seconds that loops: band-passed noise whose swell repeats exactly twice
// in the loop, so that its end runs on into its start.
std::vector<float> Crowd() {
  wav::Noise noise(17);
  wav::LowPass low(1500), lower(250);
  // Run the filters once through a second so that the loop starts in their steady state.
  for (int i = 0; i < wav::kRate; i++) {
    const float x = noise.Next();
    low.Step(x), lower.Step(x);
  }
  const int n = wav::Wav_Count(3.0);
  return wav::Wav_Sample(3.0, [&](int i, double) {
    const float x = noise.Next();
    const float band = low.Step(x) - 0.6f * lower.Step(x);
    const float swell = 0.75f + 0.25f * std::cos(6.2831853f * 2 * i / n);
    return 1.1f * band * swell;
  });
}

// The football editor's objects and scenes.
bool WriteFootballModels(const std::filesystem::path& out) {
  bool ok = true;
  for (size_t part = 0; part < figure::Figure_Parts().size(); part++) {
    lightwave::Object object = figure::Figure_PartObject(static_cast<int>(part));
    object.images.clear();
    for (const figure::Picture picture : figure::Figure_PartPictures(static_cast<int>(part)))
      object.images.push_back(EditorImage(picture));
    ok = WriteObject(out, figure::Figure_Parts()[part].name, object) && ok;
  }
  ok = WriteObject(out, "hair_short", Hair(false, 1)) && WriteObject(out, "hair_long", Hair(true, 3)) && ok;
  return WriteText(out, std::string(kFolder) + "preview.lws", lightwave::WriteScene(PreviewScene())) &&
         WriteText(out, std::string(kFolder) + "anim.lws", lightwave::WriteScene(figure::Figure_Scene(figure::Activity::Run))) &&
         ok;
}

// The football editor's pictures.
bool WriteFootballPictures(const std::filesystem::path& out) {
  bool ok = true;
  const struct {
    Rgb colour, trim;
    const char* number;
  } tops[] = {{{200, 16, 32}, {250, 250, 250}, "7"}, {{250, 250, 250}, {20, 40, 120}, "9"}, {{0, 60, 160}, {250, 210, 60}, "10"}};
  for (int i = 0; i < 3; i++) {
    const std::string n = std::to_string(i + 1);
    ok = Picture_Write(out, kFolder + ("top" + n + "_f.bmp"), Top(tops[i].colour, tops[i].trim, true, tops[i].number)) &&
         Picture_Write(out, kFolder + ("top" + n + "_b.bmp"), Top(tops[i].colour, tops[i].trim, false, tops[i].number)) && ok;
  }
  const Rgb skins[3][2] = {{{240, 205, 170}, {150, 110, 60}}, {{200, 150, 110}, {60, 40, 24}}, {{120, 80, 50}, {30, 22, 16}}};
  for (int i = 0; i < 3; i++) ok = Picture_Write(out, kFolder + ("face" + std::to_string(i + 1) + ".bmp"), Face(skins[i][0], skins[i][1])) && ok;
  const Rgb hairs[4] = {{110, 72, 36}, {220, 186, 110}, {40, 30, 22}, {170, 70, 30}};
  for (int i = 0; i < 4; i++) {
    const std::string n = std::to_string(i + 1);
    ok = Picture_Write(out, kFolder + ("hair" + n + "_f.bmp"), HairPicture(hairs[i], false)) &&
         Picture_Write(out, kFolder + ("hair" + n + "_b.bmp"), HairPicture(hairs[i], true)) && ok;
  }
  return ok;
}

bool WriteFootballSounds(const std::filesystem::path& out) {
  return WriteFile(out, std::string(kFolder) + "Button.wav", wav::Wav_Encode({Click()})) &&
         WriteFile(out, std::string(kFolder) + "football.wav", wav::Wav_Encode({Crowd()}));
}

// The crate as a text .x file: one textured mesh, each face with the whole picture.
std::string CrateX() {
  xtext::Mesh mesh;
  mesh.name = "crate";
  mesh.texture = "crate.bmp";
  mesh.colour = {180 / 255.0f, 140 / 255.0f, 90 / 255.0f, 1};
  // Each face from its top-left corner, clockwise as seen from outside: +z, -z, -x, +x, +y, -y.
  const shapes::Vec3 faces[6][4] = {
      {{1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}},     {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}},
      {{-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}}, {{1, 1, -1}, {1, 1, 1}, {1, -1, 1}, {1, -1, -1}},
      {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},     {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
  };
  const std::array<float, 2> corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto& face : faces) {
    const uint32_t first = static_cast<uint32_t>(mesh.positions.size());
    for (int k = 0; k < 4; k++) {
      mesh.positions.push_back(face[k]);
      mesh.uvs.push_back(corners[k]);
    }
    mesh.faces.push_back({first, first + 1, first + 2, first + 3});
  }
  xtext::Frame frame;
  frame.name = "Crate";
  frame.transform = shapes::NodeMatrix({0, 0, 0}, {0, 0, 0});
  frame.meshes = {mesh};
  xtext::AnimationSet still;
  still.name = "Still";
  return xtext::XText_Write({"The sample crate: one textured mesh."}, {frame}, still);
}

// Four parts: the text files, and the football editor's models, pictures and sounds.
bool WriteToolSet(const std::filesystem::path& out, int part) {
  switch (part) {
    case 0:
      return WriteText(out, "reader/football/kelu_football.ftb", FootballConfig()) &&
             WriteText(out, "reader/samples/crate.x", CrateX()) && WriteText(out, "reader/hmd/hmd.def", kHmdDefinitions);
    case 1: return WriteFootballModels(out);
    case 2: return WriteFootballPictures(out);
    default: return WriteFootballSounds(out);
  }
}

MAKEDATA_WRITER_PARTS("tool_set", WriteToolSet, 4);

}  // namespace
}  // namespace makedata
