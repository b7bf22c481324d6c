// The tool's own files: the football editor's configuration (football\kelu_football.ftb,
// read with formatted input: every line below matches one of its patterns) and the HMD
// definition header that the preprocessor includes for a .lab file.
#include <string>

#include "Makedata.h"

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

bool WriteToolSet(const std::filesystem::path& out) {
  return WriteText(out, "reader/football/kelu_football.ftb", FootballConfig()) &&
         WriteText(out, "reader/hmd/hmd.def", kHmdDefinitions);
}

MAKEDATA_WRITER("tool_set", WriteToolSet);

}  // namespace
}  // namespace makedata
