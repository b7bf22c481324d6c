// Text .x output: meshes (with normals, texture coordinates, vertex colours, materials and
// texture names), frame trees with their transforms, and animation sets.
#include <cctype>
#include <charconv>
#include <cstdio>
#include <memory>

#include "platform/scene/Animation.h"
#include "platform/scene/MeshBuilder.h"
#include "platform/scene/XFile.h"
#include "platform/system/FileReplace.h"

namespace platform::scene {

namespace {

// Narrowing to float first makes to_chars give the shortest text that reads back as the same
// float: 0.1f comes out as 0.1, not 0.10000000149011612. The result doesn't depend on the locale,
// so the decimal point can't turn into a comma.
std::string Number(double value) {
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value));
  return std::string(buffer, r.ptr);
}

std::string Whole(uint64_t value) { return std::to_string(value); }

// Names are written as identifiers: letters, digits and '_' ('-' and '.' kept inside).
std::string Identifier(const char* name) {
  // A null name gives an empty string, which callers take as "write the object without a name".
  // "left arm" becomes "left_arm", "-x" becomes "_x" and "2nd" becomes "_2nd".
  std::string out;
  for (const char* p = name; p && *p; p++) {
    // std::isalnum is undefined for negative values, which a plain char above 127 can be.
    const unsigned char c = static_cast<unsigned char>(*p);
    const bool keep = std::isalnum(c) || c == '_' || ((c == '-' || c == '.') && !out.empty());
    out += keep ? static_cast<char>(c) : '_';
  }
  if (!out.empty() && std::isdigit(static_cast<unsigned char>(out[0]))) out.insert(out.begin(), '_');
  return out;
}

// A double quote inside the text would end the string early, so it turns into an apostrophe; the
// other characters, backslashes included, pass unchanged. The text must not be null.
std::string Quoted(const char* text) {
  std::string out = "\"";
  for (const char* p = text; *p; p++) out += *p == '"' ? '\'' : *p;
  return out + "\"";
}

// Values separated by ';' in one member, members of a list separated by ',' and ended by ';'.
std::string Fields(std::initializer_list<double> values) {
  // {1, 2, 3} gives "1;2;3;". As a list element it then gets ListEnd's sign, so a vertex line
  // reads "1;2;3;," or, for the last one, "1;2;3;;".
  std::string out;
  for (double v : values) out += Number(v) + ";";
  return out;
}

// Comparing index + 1 with count avoids computing count - 1, which would wrap around for an empty
// list. An empty list never gets here, so its caller writes the closing ";" on its own.
std::string ListEnd(size_t index, size_t count) { return index + 1 < count ? "," : ";"; }

}  // namespace

// The header has to come before any object. It declares text form with 32-bit floats, which agrees
// with Number narrowing to float.
XWriter::XWriter() { text_ = "xof 0302txt 0032\n"; }

void XWriter::Line(const std::string& line) {
  // One space per open block. Each depth_++ after an opening brace needs its depth_-- before the
  // closing one, or all later lines shift.
  text_.append(static_cast<size_t>(depth_) * 1, ' ');
  text_ += line;
  text_ += '\n';
}

// Joins all groups into one Mesh object. Group boundaries survive only as the material index of
// each face, so every list below must walk the groups and their vertices in the same order.
void XWriter::WriteMesh(const std::vector<MeshGroup>& groups, const char* name, uint32_t saveFlags) {
  const std::string id = Identifier(name);
  Line("Mesh" + (id.empty() ? std::string() : " " + id) + " {");
  depth_++;
  size_t vertexCount = 0, faceCount = 0;
  bool vertexColors = false;
  for (const MeshGroup& g : groups) {
    vertexCount += g.vertices.size();
    faceCount += g.faceSizes.size();
    // One group with vertex colours is enough to write colours for the vertices of all groups;
    // saveFlags has no say in it.
    vertexColors = vertexColors || g.colorSource == ColorSource::Vertex;
  }
  const auto eachVertex = [&](const auto& write) {
    size_t i = 0;
    for (const MeshGroup& g : groups)
      for (const SceneVertex& v : g.vertices) write(v, i++);
  };
  // Faces point into the one vertex list: each group's indices move by its first vertex.
  const auto writeFaces = [&]() {
    Line(Whole(faceCount) + ";");
    // f counts faces over all groups, because only the last face of the whole mesh may end the
    // list. at walks the group's corners, which lie end to end and are split up by faceSizes.
    size_t base = 0, f = 0;
    for (const MeshGroup& g : groups) {
      size_t at = 0;
      for (const uint32_t size : g.faceSizes) {
        // With 4 vertices in earlier groups, a triangle with corners 0, 1, 2 becomes "3;4,5,6;,"
        // and, if it is the last face, "3;4,5,6;;".
        std::string line = Whole(size) + ";";
        for (uint32_t c = 0; c < size; c++)
          line += Whole(base + g.corners[at + c]) + (c + 1 < size ? "," : "");
        at += size;
        Line(line + ";" + ListEnd(f++, faceCount));
      }
      base += g.vertices.size();
    }
    if (faceCount == 0) Line(";");
  };
  Line(Whole(vertexCount) + ";");
  eachVertex([&](const SceneVertex& v, size_t i) {
    Line(Fields({v.position.x, v.position.y, v.position.z}) + ListEnd(i, vertexCount));
  });
  if (vertexCount == 0) Line(";");
  writeFaces();
  if (saveFlags & XSave::Materials) {
    Line("MeshMaterialList {");
    depth_++;
    Line(Whole(groups.size()) + ";");
    Line(Whole(faceCount) + ";");
    // One material index per face, in the order writeFaces uses. Two groups with 2 and 1 faces
    // give "0,", "0," and "1;".
    size_t f = 0;
    for (size_t m = 0; m < groups.size(); m++)
      for (size_t i = 0; i < groups[m].faceSizes.size(); i++, f++) Line(Whole(m) + ListEnd(f, faceCount));
    if (faceCount == 0) Line(";");
    for (const MeshGroup& g : groups) {
      Line("Material {");
      depth_++;
      // The extra ";" closes the colour as a nested structure after the ";" of its last member:
      // opaque red is "1;0;0;1;;".
      Line(Fields({SceneColorGetRed(g.color), SceneColorGetGreen(g.color), SceneColorGetBlue(g.color),
                   SceneColorGetAlpha(g.color)}) + ";");
      // A group without a material still writes these fields, as zeros, since a reader expects
      // them by position.
      float power = 0, sr = 0, sg = 0, sb = 0, er = 0, eg = 0, eb = 0;
      if (g.material) {
        power = g.material->GetPower();
        g.material->GetSpecular(&sr, &sg, &sb);
        g.material->GetEmissive(&er, &eg, &eb);
      }
      Line(Number(power) + ";");
      Line(Fields({sr, sg, sb}) + ";");
      Line(Fields({er, eg, eb}) + ";");
      if ((saveFlags & XSave::TextureNames) && g.texture && *g.texture->GetName())
        Line("TextureFilename { " + Quoted(g.texture->GetName()) + "; }");
      depth_--;
      Line("}");
    }
    depth_--;
    Line("}");
  }
  if (saveFlags & XSave::Normals) {
    Line("MeshNormals {");
    depth_++;
    Line(Whole(vertexCount) + ";");
    eachVertex([&](const SceneVertex& v, size_t i) {
      Line(Fields({v.normal.x, v.normal.y, v.normal.z}) + ListEnd(i, vertexCount));
    });
    if (vertexCount == 0) Line(";");
    // Normals are stored one per vertex, in vertex order, so the faces of the normal list are the
    // same as those of the mesh.
    writeFaces();
    depth_--;
    Line("}");
  }
  if (saveFlags & XSave::TextureCoordinates) {
    Line("MeshTextureCoords {");
    depth_++;
    Line(Whole(vertexCount) + ";");
    eachVertex([&](const SceneVertex& v, size_t i) { Line(Fields({v.tu, v.tv}) + ListEnd(i, vertexCount)); });
    if (vertexCount == 0) Line(";");
    depth_--;
    Line("}");
  }
  if (vertexColors) {
    Line("MeshVertexColors {");
    depth_++;
    Line(Whole(vertexCount) + ";");
    eachVertex([&](const SceneVertex& v, size_t i) {
      // Each colour names its vertex by index: opaque white on vertex 0 is "0;1;1;1;1;;,".
      Line(Whole(i) + ";" +
           Fields({SceneColorGetRed(v.color), SceneColorGetGreen(v.color), SceneColorGetBlue(v.color),
                   SceneColorGetAlpha(v.color)}) +
           ";" + ListEnd(i, vertexCount));
    });
    if (vertexCount == 0) Line(";");
    depth_--;
    Line("}");
  }
  depth_--;
  Line("}");
}

void XWriter::WriteFrameBody(const Frame* frame, uint32_t saveFlags) {
  const Matrix4& m = frame->GetLocalTransform();
  Line("FrameTransformMatrix {");
  depth_++;
  std::string values;
  // Row by row: i = 6 is m[1][2]. The first ";" ends the number array, the second the matrix.
  for (int i = 0; i < 16; i++) values += Number(m.m[i / 4][i % 4]) + (i < 15 ? "," : ";;");
  Line(values);
  depth_--;
  Line("}");
  // Visuals that are neither a Mesh nor a MeshBuilder are left out of the output.
  for (Visual* visual : frame->GetVisuals()) {
    if (const Mesh* mesh = visual->AsMesh())
      WriteMesh(mesh->GetGroups(), mesh->GetName(), saveFlags);
    else if (const MeshBuilder* builder = visual->AsMeshBuilder())
      WriteMesh(builder->GetGroups(), builder->GetName(), saveFlags);
  }
  // Children are written before the caller closes this frame's brace, so nesting in the text is
  // what records the hierarchy. WriteFrame and this method call each other down the tree.
  for (const Frame* child : frame->GetChildren()) WriteFrame(child, saveFlags);
}

void XWriter::WriteFrame(const Frame* frame, uint32_t saveFlags) {
  if (!frame) return;
  const std::string id = Identifier(frame->GetName());
  Line("Frame" + (id.empty() ? std::string() : " " + id) + " {");
  depth_++;
  WriteFrameBody(frame, saveFlags);
  depth_--;
  Line("}");
}

void XWriter::WriteAnimationSet(const AnimationSet* set) {
  if (!set) return;
  const std::string id = Identifier(set->GetName());
  Line("AnimationSet" + (id.empty() ? std::string() : " " + id) + " {");
  depth_++;
  for (const Ref<Animation>& animation : set->GetAnimations()) {
    const Frame* frame = animation->GetFrame();
    if (!frame || !*frame->GetName()) continue;  // only named frames can be referred to
    const std::string animationId = Identifier(animation->GetName());
    Line("Animation" + (animationId.empty() ? std::string() : " " + animationId) + " {");
    depth_++;
    // The reference must pass through the same Identifier call as the name in WriteFrame;
    // otherwise a frame called "left arm" would not be found again as "left_arm".
    Line("{ " + Identifier(frame->GetName()) + " }");
    const uint32_t options = animation->GetOptions();
    // Both numbers are inverted flags: a set Closed or SplinePosition option writes 0, an unset
    // one 1.
    Line("AnimationOptions { " + Whole((options & AnimationOption::Closed) ? 0 : 1) + "; " +
         Whole((options & AnimationOption::SplinePosition) ? 0 : 1) + "; }");
    // A key block holds one kind and states its count up front, so the mixed key list is sorted
    // into kinds first, keeping the order within each. Kinds without keys get no block.
    for (const AnimationKeyKind kind : {AnimationKeyKind::Rotation, AnimationKeyKind::Scale,
                                        AnimationKeyKind::Position, AnimationKeyKind::Matrix}) {
      std::vector<const AnimationKey*> keys;
      for (const AnimationKey& key : animation->GetKeys())
        if (key.kind == kind) keys.push_back(&key);
      if (keys.empty()) continue;
      Line("AnimationKey {");
      depth_++;
      // The enum's numeric value goes into the file, so renumbering AnimationKeyKind would change
      // the format written.
      Line(Whole(static_cast<int>(kind)) + ";");
      Line(Whole(keys.size()) + ";");
      for (size_t i = 0; i < keys.size(); i++) {
        const AnimationKey& k = *keys[i];
        std::string values;
        switch (kind) {
          case AnimationKeyKind::Rotation:
            // The scalar part s comes before x, y and z. An identity rotation at time 0 makes the
            // line "0;4;1,0,0,0;;,".
            values = "4;" + Number(k.rotation.s) + "," + Number(k.rotation.v.x) + "," + Number(k.rotation.v.y) +
                     "," + Number(k.rotation.v.z);
            break;
          case AnimationKeyKind::Scale:
          case AnimationKeyKind::Position:
            values = "3;" + Number(k.vector.x) + "," + Number(k.vector.y) + "," + Number(k.vector.z);
            break;
          case AnimationKeyKind::Matrix:
            values = "16;";
            for (int e = 0; e < 16; e++) values += Number(k.matrix.m[e / 4][e % 4]) + (e < 15 ? "," : "");
            break;
        }
        Line(Number(k.time) + ";" + values + ";;" + ListEnd(i, keys.size()));
      }
      depth_--;
      Line("}");
    }
    depth_--;
    Line("}");
  }
  depth_--;
  Line("}");
}

// The text is only read, so the same writer can save more than once. A failure to begin and a
// failure to commit come back as different results.
Result XWriter::SaveToFile(const char* path) const {
  if (!path || !*path) return Result::SceneBadValue;
  // The old file is replaced only by a whole new one.
  ReplacingFile file;
  if (!BeginReplace(file, path)) return Result::SceneFileNotFound;
  WriteReplace(file, text_.data(), text_.size());
  return CommitReplace(file) ? Result::Ok : Result::SceneUnableToExecute;
}

Result Frame::Save(const char* path, uint32_t saveFlags) const {
  // This frame becomes the root object, with its own name and transform. The path is checked only
  // in SaveToFile, after the tree has been turned into text.
  XWriter writer;
  writer.WriteFrame(this, saveFlags);
  return writer.SaveToFile(path);
}

}  // namespace platform::scene
