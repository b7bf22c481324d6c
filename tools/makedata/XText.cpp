// Text .x writer.
#include "XText.h"

#include <charconv>

namespace makedata::xtext {

namespace {

// Six decimals, rounded exactly as printf's "%.6f" rounds; + 0.0 turns a negative zero
// into "0.000000".
std::string Number(float value) {
  // The longest float has 39 digits before the point; with a sign, the point and six decimals that
  // is 47 characters, so the conversion always fits.
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, static_cast<double>(value) + 0.0, std::chars_format::fixed, 6);
  return std::string(text, result.ptr);
}

std::string Indent(int depth) { return std::string(static_cast<size_t>(depth) * 2, ' '); }

// A list of records, each closed by ";", separated by "," and the last ended by ";".
std::string List(const std::vector<std::string>& records, const std::string& indent) {
  // The records bring their own closing ";", so two of them come out as "a;," and "b;;". An empty
  // list adds no text at all.
  std::string text;
  for (size_t i = 0; i < records.size(); i++) text += indent + records[i] + (i + 1 < records.size() ? ",\n" : ";\n");
  return text;
}

std::string MeshText(const Mesh& mesh, int depth) {
  const std::string in = Indent(depth + 1);
  std::string text = Indent(depth) + "Mesh " + mesh.name + " {\n" + in + std::to_string(mesh.positions.size()) + ";\n";
  std::vector<std::string> records;
  for (const shapes::Vec3& p : mesh.positions) records.push_back(Number(p[0]) + ";" + Number(p[1]) + ";" + Number(p[2]) + ";");
  text += List(records, in);
  text += in + std::to_string(mesh.faces.size()) + ";\n";
  records.clear();
  for (const auto& face : mesh.faces) {
    // A face is its corner count and then its indices into the positions: corners 0, 1, 2 give
    // "3;0,1,2;".
    std::string record = std::to_string(face.size()) + ";";
    for (size_t i = 0; i < face.size(); i++) record += (i ? "," : "") + std::to_string(face[i]);
    records.push_back(record + ";");
  }
  text += List(records, in);
  // A mesh without texture coordinates leaves the whole block out instead of writing a count of
  // zero.
  if (!mesh.uvs.empty()) {
    text += in + "MeshTextureCoords {\n" + in + "  " + std::to_string(mesh.uvs.size()) + ";\n";
    records.clear();
    for (const auto& uv : mesh.uvs) records.push_back(Number(uv[0]) + ";" + Number(uv[1]) + ";");
    text += List(records, in + "  ") + in + "}\n";
  }
  // One material serves the whole mesh, but the format wants a material index for each face, so
  // the list holds a "0" per face and its count must equal the face count.
  text += in + "MeshMaterialList {\n" + in + "  1;\n" + in + "  " + std::to_string(mesh.faces.size()) + ";\n";
  records.assign(mesh.faces.size(), "0");
  text += List(records, in + "  ");
  const auto& c = mesh.colour;
  // The colour's four numbers come first, then the specular power, the specular colour and the
  // emissive colour, in the fixed order a reader expects.
  text += in + "  Material {\n" + in + "    " + Number(c[0]) + ";" + Number(c[1]) + ";" + Number(c[2]) + ";" +
          Number(c[3]) + ";;\n" + in + "    " + Number(8) + ";\n" + in + "    0.100000;0.100000;0.100000;;\n" + in +
          "    0.000000;0.000000;0.000000;;\n";
  // The texture name has to be written before the material's closing brace, because it belongs to
  // the material and not to the mesh.
  if (!mesh.texture.empty()) text += in + "    TextureFilename {\n" + in + "      \"" + mesh.texture + "\";\n" + in + "    }\n";
  text += in + "  }\n" + in + "}\n";
  return text + Indent(depth) + "}\n";
}

// Calls itself for the children before writing its own closing brace, so the nesting of the text
// is the hierarchy and each transform stays relative to the frame around it.
std::string FrameText(const Frame& frame, int depth) {
  const std::string in = Indent(depth + 1);
  std::string text = Indent(depth) + "Frame " + frame.name + " {\n" + in + "FrameTransformMatrix {\n" + in + "  ";
  // The matrix goes out row by row as one run of 16 numbers; the translation is in the last row,
  // where AnimationText reads it too.
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) text += Number(frame.transform[r][c]) + (r == 3 && c == 3 ? ";;\n" : ",");
  text += in + "}\n";
  for (const Mesh& mesh : frame.meshes) text += MeshText(mesh, depth + 1);
  for (const Frame& child : frame.children) text += FrameText(child, depth + 1);
  return text + Indent(depth) + "}\n";
}

// The braces around the frame name make it a reference, so it must match the name of a frame
// written by FrameText.
std::string AnimationText(const Animation& animation, bool closed) {
  std::string text = "  Animation {\n    {" + animation.frame + "}\n";
  text += std::string("    AnimationOptions {\n      ") + (closed ? "0" : "1") + ";\n      1;\n    }\n";
  std::vector<std::string> rotations, positions;
  // Both lists are filled in the same pass, so they have equal length and share their times, and
  // one count serves both key blocks below.
  for (const auto& [time, m] : animation.keys) {
    const auto q = shapes::MatrixQuaternion(m);
    // The 4 here and the 3 below tell the reader how many numbers follow in the key.
    rotations.push_back(std::to_string(time) + ";4;" + Number(q[0]) + "," + Number(q[1]) + "," + Number(q[2]) + "," +
                        Number(q[3]) + ";;");
    positions.push_back(std::to_string(time) + ";3;" + Number(m[3][0]) + "," + Number(m[3][1]) + "," + Number(m[3][2]) + ";;");
  }
  const std::string count = std::to_string(animation.keys.size());
  // Key type 0 marks rotations and type 2 positions.
  text += "    AnimationKey {\n      0;\n      " + count + ";\n" + List(rotations, "      ") + "    }\n";
  text += "    AnimationKey {\n      2;\n      " + count + ";\n" + List(positions, "      ") + "    }\n";
  return text + "  }\n";
}

}  // namespace

std::string XText_Write(const std::vector<std::string>& comments, const std::vector<Frame>& frames,
                        const AnimationSet& set) {
  std::string text = "xof 0302txt 0032\n";
  // Each comment must be a single line, since only its start gets the "// " mark.
  for (const std::string& comment : comments) text += "// " + comment + "\n";
  text += "\n";
  // The frames come before the animation set, whose animations refer to them by name.
  for (const Frame& frame : frames) text += FrameText(frame, 0);
  text += "\nAnimationSet " + set.name + " {\n";
  for (const Animation& animation : set.animations) text += AnimationText(animation, set.closed);
  return text + "}\n";
}

}  // namespace makedata::xtext
