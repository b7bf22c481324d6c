// Text .x files: the reader's document tree, the loaders that turn it into frames, mesh
// builders and animation sets, and the writer of text .x.
//
// A document is a list of data objects; each has a template name ("Frame", "Mesh", ...),
// an optional name, the numbers and strings of its members in file order, nested objects
// and references to named objects ("{ name }"). Template declarations are skipped.
// Binary and compressed .x files are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene/SceneTypes.h"

namespace platform::scene {

class Texture;
class Frame;
class MeshBuilder;
class AnimationSet;
struct MeshGroup;

// Where a load reads from: a file, or a text in memory.
struct XSource {
  const char* path = nullptr;
  const void* data = nullptr;
  size_t size = 0;
  static XSource FromFile(const char* path) { return {path, nullptr, 0}; }
  static XSource FromMemory(const void* data, size_t size) { return {nullptr, data, size}; }
};

// Asked for every texture a file names; answers Ok with *texture holding one reference
// for the caller (the loader), or a failure to refuse it (the group then has no texture).
using TextureLoadCallback = Result (*)(const char* name, void* arg, Texture** texture);

struct XObject {
  std::string type;  // template name; empty for a reference
  std::string name;  // the object's name, or the name a reference points to
  std::vector<double> numbers;
  std::vector<std::string> strings;
  std::vector<XObject> children;
  bool IsReference() const { return type.empty(); }
};

struct XDocument {
  std::vector<XObject> objects;
};

// Parses a text .x file. SceneBadFile for malformed text, SceneNotDoneYet for binary or compressed.
Result XFile_Parse(const char* text, size_t size, XDocument& out);
// Reads the whole source (a file is limited to 256 MiB); SceneFileNotFound when it cannot.
Result XFile_ReadSource(const XSource& source, std::vector<char>& out);
// Reads and parses a source.
Result XFile_ReadDocument(const XSource& source, XDocument& out);

// What loading needs besides the document: the texture callback, and for loads without a
// callback the folder of the file, searched before the layer's search path.
struct XLoadContext {
  TextureLoadCallback callback = nullptr;
  void* arg = nullptr;
  std::string folder;
};

XLoadContext XFile_MakeContext(const XSource& source, TextureLoadCallback callback, void* arg);
// Loads the first mesh of the document (top level first, then inside frames) into groups.
Result XFile_LoadMesh(const XDocument& document, const XLoadContext& context, std::vector<MeshGroup>& groups,
                      std::string& name);
// Makes frames for the document's top-level frames under parent (and mesh builders for
// top-level meshes on parent itself). Answers SceneNotFound when there is neither.
Result XFile_LoadFrames(const XDocument& document, const XLoadContext& context, Frame* parent);
// Loads the frames under parent and the animations of the document's animation sets,
// bound to the loaded frames by name.
Result XFile_LoadAnimationSet(const XDocument& document, const XLoadContext& context, Frame* parent,
                              AnimationSet* set);

// Text .x output. Names are written as identifiers (other characters become '_').
class XWriter {
 public:
  XWriter();
  void WriteMesh(const std::vector<MeshGroup>& groups, const char* name, uint32_t saveFlags);
  void WriteFrame(const Frame* frame, uint32_t saveFlags);  // with its visuals and children
  void WriteAnimationSet(const AnimationSet* set);
  const std::string& GetText() const { return text_; }
  Result SaveToFile(const char* path) const;

 private:
  void Line(const std::string& line);
  void WriteFrameBody(const Frame* frame, uint32_t saveFlags);
  std::string text_;
  int depth_ = 0;
};

}  // namespace platform::scene
