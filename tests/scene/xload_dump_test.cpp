// Whole loads of .x files written out as text, every float in hexadecimal so that a single
// bit of difference shows, and compared with dumps saved from an earlier loader: the stock
// referee's files, the suite's fixtures and a generated mesh with shared normals and two
// materials. A change to the reader or the mesh building must leave every dump as it was.
//
// Setting VEXO_WRITE_XDUMPS=1 rewrites the saved dumps from the loader under test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/XGridText.h"
#include "platform/scene/Animation.h"
#include "platform/scene/MeshBuilder.h"
#include "platform/scene/XFile.h"

using namespace platform;
using namespace platform::scene;

namespace {

// Binary mode keeps line ends as they are, so the comparison sees the exact bytes. A file that
// cannot be opened yields an empty string, which CheckDump treats as missing.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every texture request is answered with a 1x1 texture named after the request, so that
// the dump shows which group asked for which name without reading images from disk.
Result NamedTexture(const char* name, void*, Texture** out) {
  // One pixel of four bytes. Its contents do not matter, since the dump prints a texture's name
  // and nothing of its picture.
  TextureImage image;
  image.width = image.height = 1;
  image.depth = 32;
  image.rgb = true;
  image.bytesPerLine = 4;
  image.pixels.assign(4, 0xFF);
  image.redMask = 0xFF0000, image.greenMask = 0xFF00, image.blueMask = 0xFF;
  *out = Texture::CreateFromImage(image);
  (*out)->SetName(name);
  return Result::Ok;
}

// Collects the indented text of one dump. Its wording, order and number format are part of the
// saved files, so any change here makes the comparisons fail until those are rewritten.
class Dump {
 public:
  // In and Out have to be called in pairs: a negative depth would turn into a huge unsigned length
  // in this cast.
  void Line(const std::string& line) { text_ += std::string(static_cast<size_t>(depth_) * 2, ' ') + line + "\n"; }
  void In() { depth_++; }
  void Out() { depth_--; }
  const std::string& Text() const { return text_; }

  // Widening a float to double is exact and %a prints the binary digits without rounding, so
  // neighbouring floats give different texts and negative zero keeps its sign.
  static std::string Hex(float value) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%a", static_cast<double>(value));
    return buffer;
  }
  static std::string Hex32(uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08x", value);
    return buffer;
  }
  static std::string Floats(const float* values, int count) {
    std::string out;
    for (int i = 0; i < count; i++) out += (i ? " " : "") + Hex(values[i]);
    return out;
  }

  void Group(const MeshGroup& group) {
    Line("group vertices " + std::to_string(group.vertices.size()) + " faces " +
         std::to_string(group.faceSizes.size()) + " perface " + std::to_string(group.verticesPerFace) + " color " +
         Hex32(group.color) + " source " + std::to_string(static_cast<int>(group.colorSource)) + " quality " +
         std::to_string(group.quality) + " mapping " + std::to_string(group.mapping));
    In();
    // A group without a material or texture gets no line for it, so gaining or losing one shows up
    // as a changed line count.
    if (const Material* m = group.material.Get()) {
      float s[3], e[3];
      m->GetSpecular(&s[0], &s[1], &s[2]);
      m->GetEmissive(&e[0], &e[1], &e[2]);
      Line("material '" + std::string(m->GetName()) + "' power " + Hex(m->GetPower()) + " specular " +
           Floats(s, 3) + " emissive " + Floats(e, 3));
    }
    if (const Texture* t = group.texture.Get()) Line("texture '" + std::string(t->GetName()) + "'");
    for (const SceneVertex& v : group.vertices) {
      const float values[8] = {v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z,
                               v.tu,         v.tv};
      Line("v " + Floats(values, 8) + " " + Hex32(v.color));
    }
    // The corners of all faces lie in one flat list, and this index runs on from face to face:
    // sizes 4 and 3 take corners 0 to 3, then 4 to 6.
    size_t at = 0;
    for (uint32_t size : group.faceSizes) {
      std::string face = "f";
      // The second condition stops at the end of the list when the sizes add up to more than there
      // are corners; the face line just comes out shorter.
      for (uint32_t c = 0; c < size && at < group.corners.size(); c++) face += " " + std::to_string(group.corners[at++]);
      Line(face);
    }
    // The opposite mismatch: corners that no face claims are reported instead of being passed
    // over.
    if (at != group.corners.size()) Line("stray corners " + std::to_string(group.corners.size() - at));
    Out();
  }

  void Builder(const MeshBuilder& builder) {
    Line("meshbuilder '" + std::string(builder.GetName()) + "' groups " + std::to_string(builder.GetGroups().size()));
    In();
    for (const MeshGroup& group : builder.GetGroups()) Group(group);
    Out();
  }

  void FrameTree(const Frame& frame) {
    // Reads the matrix as 16 floats in a row from its first element, row by row.
    Line("frame '" + std::string(frame.GetName()) + "' transform " + Floats(&frame.GetLocalTransform().m[0][0], 16));
    In();
    for (const Visual* visual : frame.GetVisuals()) {
      // The kind is tested first because the static cast checks nothing itself.
      if (visual->GetKind() == ObjectKind::MeshBuilder)
        Builder(*static_cast<const MeshBuilder*>(visual));
      else
        Line("visual of kind " + std::to_string(static_cast<int>(visual->GetKind())));
    }
    // Depth first, with a frame's visuals before its children, so the indentation alone shows the
    // tree.
    for (const Frame* child : frame.GetChildren()) FrameTree(*child);
    Out();
  }

  void Animations(const AnimationSet& set) {
    for (const Ref<Animation>& animation : set.GetAnimations()) {
      const Frame* frame = animation->GetFrame();
      // An animation may have no frame; it is shown as "-".
      Line("animation '" + std::string(animation->GetName()) + "' frame '" + (frame ? frame->GetName() : "-") +
           "' options " + Hex32(animation->GetOptions()) + " keys " + std::to_string(animation->GetKeys().size()));
      In();
      for (const AnimationKey& key : animation->GetKeys()) {
        std::string line = "key " + std::to_string(static_cast<int>(key.kind)) + " at " + Hex(key.time) + " ";
        switch (key.kind) {
          case AnimationKeyKind::Rotation: {
            const float q[4] = {key.rotation.s, key.rotation.v.x, key.rotation.v.y, key.rotation.v.z};
            line += Floats(q, 4);
            break;
          }
          case AnimationKeyKind::Matrix: line += Floats(&key.matrix.m[0][0], 16); break;
          // Remaining kinds use the vector. The components are passed one at a time, so nothing
          // depends on how they are laid out in memory.
          default: line += Floats(&key.vector.x, 1) + " " + Floats(&key.vector.y, 1) + " " + Floats(&key.vector.z, 1);
        }
        Line(line);
      }
      Out();
    }
  }

 private:
  std::string text_;
  int depth_ = 0;
};

// A file loaded both ways the engine loads .x data: frames and animations under a parent,
// and its first mesh into a mesh builder.
std::string DumpLoads(const std::string& text) {
  Dump dump;
  // Adopt takes over the reference that Create returned, so the objects are given back when the
  // function ends, without explicit releases.
  Ref<Frame> parent = Ref<Frame>::Adopt(Frame::Create(nullptr));
  Ref<AnimationSet> set = Ref<AnimationSet>::Adopt(AnimationSet::Create());
  // The result is written into the dump and not asserted: a load that fails, or begins to fail, is
  // compared like everything else.
  const Result frames = set->Load(XSource::FromMemory(text.data(), text.size()), NamedTexture, nullptr, parent.Get());
  dump.Line("animation set load " + std::to_string(static_cast<int>(frames)));
  dump.FrameTree(*parent.Get());
  dump.Animations(*set.Get());
  Ref<MeshBuilder> builder = Ref<MeshBuilder>::Adopt(MeshBuilder::Create());
  const Result mesh = builder->Load(XSource::FromMemory(text.data(), text.size()), NamedTexture, nullptr);
  dump.Line("mesh builder load " + std::to_string(static_cast<int>(mesh)));
  dump.Builder(*builder.Get());
  return dump.Text();
}

void CheckDump(const std::string& text, const char* dumpName) {
  // Catches a missing input file first; otherwise write mode would save the dump of an empty text
  // as the new reference.
  ASSERT_FALSE(text.empty()) << dumpName;
  const std::string dump = DumpLoads(text);
  const std::string path = std::string(VEXO_FIXTURE_DIR) + "/xdump/" + dumpName;
  const char* write = std::getenv("VEXO_WRITE_XDUMPS");
  // Write mode needs a value that starts with 1. It returns before any comparison, so such a run
  // proves nothing about the loader.
  if (write && *write == '1') {
    std::ofstream(path, std::ios::binary) << dump;
    return;
  }
  const std::string saved = ReadText(path);
  ASSERT_FALSE(saved.empty()) << "no saved dump " << path;
  if (dump == saved) return;
  // Name the first line that differs rather than printing two large texts.
  size_t line = 1, at = 0;
  while (at < dump.size() && at < saved.size() && dump[at] == saved[at]) line += dump[at++] == '\n';
  // Returns the whole line around a position. In "ab\ncd\n" with position 4, the search backwards
  // from 3 finds the newline at 2, so the line starts at 3 and is "cd". Searching from one before
  // the position keeps a newline at the position itself with the line it ends. A position at the
  // end of the text, when one dump is the start of the other, also works.
  const auto LineAt = [](const std::string& s, size_t from) {
    const size_t start = s.rfind('\n', from == 0 ? 0 : from - 1);
    const size_t begin = start == std::string::npos || from == 0 ? 0 : start + 1;
    return s.substr(begin, s.find('\n', begin) - begin);
  };
  FAIL() << dumpName << " differs at line " << line << "\n  saved:  " << LineAt(saved, at) << "\n  loaded: "
         << LineAt(dump, at);
}

TEST(XLoadDump, StockRefereeFilesLoadAsBefore) {
  // Each input is paired with a saved dump of the same name plus ".dump"; adding a name here needs
  // such a file, or a run in write mode to make it.
  for (const char* name : {"ref_run.x", "ref_stand.x"}) {
    SCOPED_TRACE(name);
    CheckDump(ReadText(std::string(VEXO_STAGE_DIR) + "/Data/ref/" + name), (std::string(name) + ".dump").c_str());
  }
}

TEST(XLoadDump, SuiteFixturesLoadAsBefore) {
  for (const char* name : {"quad.x", "walk.x"}) {
    SCOPED_TRACE(name);
    CheckDump(ReadText(std::string(VEXO_FIXTURE_DIR) + "/" + name), (std::string(name) + ".dump").c_str());
  }
}

TEST(XLoadDump, GridMeshWithSharedNormalsAndStripedMaterialsLoadsAsBefore) {
  // The text is generated, so the two arguments belong to the saved dump: other numbers give
  // another mesh and need a new dump.
  CheckDump(GridText(12, 5), "grid.x.dump");
}

}  // namespace
