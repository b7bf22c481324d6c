// Turns a parsed .x document into scene objects: frames with their transforms, meshes as
// mesh builders (one group per material), materials and textures, animation sets.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>

#include "platform/scene/Animation.h"
#include "platform/scene/MeshBuilder.h"
#include "platform/scene/SceneLayer.h"
#include "platform/scene/XFile.h"

namespace platform::scene {

namespace {

// Vertex, face and corner counts and indices stop at 2^24, so an index, being below its count,
// fits the 24 bits that CornerNumbers::Find gives to a position and to a normal. Raising this
// limit means changing that key too.
constexpr uint32_t kMaxCount = 1u << 24;
// Material indices run to 65535 at most, which fills the 16 bits left for them at the top of the
// CornerNumbers key.
constexpr uint32_t kMaxMaterials = 65536;

void Warn(const char* what) { std::fprintf(stderr, "scene: .x file: %s\n", what); }

// Reads the numbers of one object in order; every read is checked.
class Numbers {
 public:
  // Keeps a reference, not a copy, so the list must outlive the reader. The loaders pass lists
  // that belong to the parsed document.
  explicit Numbers(const std::vector<double>& numbers) : numbers_(numbers) {}
  size_t Remaining() const { return numbers_.size() - at_; }
  // A value that is not finite once narrowed to float fails, because a double such as 1e300 parses
  // well but has no float counterpart. The position moves on even then; callers give up the load
  // at the first failure.
  bool Float(float& out) {
    if (at_ >= numbers_.size()) return false;
    out = static_cast<float>(numbers_[at_++]);
    return std::isfinite(out);
  }
  // A whole number 0..max.
  bool Count(uint32_t& out, uint32_t max) {
    if (at_ >= numbers_.size()) return false;
    const double value = numbers_[at_++];
    // Within 0..max a value is whole when it survives the trip through an integer.
    if (!(value >= 0) || value > max || static_cast<double>(static_cast<uint32_t>(value)) != value) return false;
    out = static_cast<uint32_t>(value);
    return true;
  }
  bool Vector(Vector3& out) { return Float(out.x) && Float(out.y) && Float(out.z); }

 private:
  const std::vector<double>& numbers_;
  size_t at_ = 0;
};

// One polygon as a run of entries in Polygons::corners, which holds the indices of all faces back
// to back.
struct Face {
  uint32_t first = 0;  // into the corner list
  uint32_t size = 0;
};

struct Polygons {
  std::vector<Face> faces;
  std::vector<uint32_t> corners;
};

// Reads a face count, then for each face its size and that many indices, each below indexLimit.
// The numbers 2, 3, 0, 1, 2, 3, 0, 2, 3 give faces {first 0, size 3} and {first 3, size 3} over
// the corners 0, 1, 2, 0, 2, 3. LoadMesh uses it both for positions and for normals.
bool ReadPolygons(Numbers& in, uint32_t indexLimit, Polygons& out) {
  uint32_t count;
  // Each face needs at least its size number, so a count above what remains cannot be true.
  // Checking here keeps a short file from causing a huge allocation, and keeps the subtraction in
  // the reserve below from wrapping.
  if (!in.Count(count, kMaxCount) || count > in.Remaining()) return false;
  out.faces.resize(count);
  out.corners.reserve(in.Remaining() - count);  // every face takes one number for its size
  for (Face& face : out.faces) {
    if (!in.Count(face.size, kMaxCount) || face.size > in.Remaining()) return false;
    face.first = static_cast<uint32_t>(out.corners.size());
    for (uint32_t c = 0; c < face.size; c++) {
      uint32_t index;
      if (!in.Count(index, kMaxCount) || index >= indexLimit) return false;
      out.corners.push_back(index);
    }
  }
  return true;
}

// Numbers the distinct corners of a mesh's groups in the order they first come: an
// open-addressed table of (material, position, normal) keys, as many slots as twice the
// corners, so that lookups stay short without a node per corner.
class CornerNumbers {
 public:
  // The slot count is a power of two so that a mask can wrap the probe. It starts at 16 and
  // doubles up to at least twice the corners: 100 corners give 256 slots. With at most one new key
  // per corner the table cannot fill up, and Find depends on that to end.
  explicit CornerNumbers(size_t corners) {
    while ((size_t{1} << bits_) < corners * 2) bits_++;
    keys_.resize(size_t{1} << bits_);
    numbers_.assign(size_t{1} << bits_, kFree);
  }
  // The number of the key; a key not seen before takes next.
  uint32_t Find(uint32_t material, uint32_t position, uint32_t normal, uint32_t next, bool& added) {
    // The three parts occupy separate bits, so two corners share a key only when material,
    // position and normal all agree. With the material in the key, one table serves all groups
    // while each group numbers its own vertices.
    const uint64_t key = uint64_t{material} << 48 | uint64_t{position} << 24 | normal;
    const size_t mask = (size_t{1} << bits_) - 1;
    // The multiplication spreads the key over the high bits, and the shift keeps the top bits_ of
    // them as the first slot. As bits_ is at least 4, the shift stays below 64. Collisions step to
    // the following slot, wrapping at the end.
    for (size_t i = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - bits_));; i = (i + 1) & mask) {
      // Free slots are told by the number and not by the key, since key 0 is a real one: material
      // 0, position 0, normal 0.
      if (numbers_[i] == kFree) {
        keys_[i] = key;
        numbers_[i] = next;
        added = true;
        return next;
      }
      if (keys_[i] == key) {
        added = false;
        return numbers_[i];
      }
    }
  }

 private:
  static constexpr uint32_t kFree = 0xFFFFFFFF;
  int bits_ = 4;
  std::vector<uint64_t> keys_;
  std::vector<uint32_t> numbers_;
};

// Compares without regard to ASCII case. The casts to unsigned char matter because tolower is
// undefined for negative char values.
bool SameType(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Holds what one load shares between its objects: the index of named objects, the textures already
// asked for and the frames made so far. The name index is complete before anything is loaded, so a
// reference may point forward in the file. Frames are entered as they are made, so LoadAnimation
// finds them only after the LoadFrame calls. Document and context are kept by reference and view,
// and must outlive the loader.
class Loader {
 public:
  Loader(const XDocument& document, const XLoadContext& context) : context_(context) {
    for (const XObject& object : document.objects) IndexNames(object);
  }

  Result LoadMesh(const XObject& mesh, std::vector<MeshGroup>& groups);
  // A mesh builder of the mesh, shown by frame.
  Result AddMeshVisual(const XObject& mesh, Frame* frame);
  Result LoadFrame(const XObject& object, Frame* parent);
  Result LoadAnimation(const XObject& object, AnimationSet* set);
  Frame* FindFrame(const std::string& name) const {
    const auto it = frames_.find(name);
    return it == frames_.end() ? nullptr : it->second;
  }

 private:
  // The defaults, white with no material or texture, serve a mesh without a material list and list
  // slots that the file leaves unfilled.
  struct MaterialInfo {
    uint32_t color = 0xFFFFFFFF;
    Ref<Material> material;
    Ref<Texture> texture;
  };

  // Enters the object and everything nested in it, so a reference can reach a mesh or material at
  // any depth. References are left out, as their name is that of their target.
  void IndexNames(const XObject& object) {
    if (!object.IsReference() && !object.name.empty()) named_.emplace(object.name, &object);
    for (const XObject& child : object.children) IndexNames(child);
  }
  // Gives the object itself when it is written in place, or the named one when it is a reference;
  // null when the type is not the wanted one or the name is unknown. Callers can thus treat both
  // forms alike and skip the rest.
  const XObject* Resolve(const XObject& object, const char* type) const {
    if (!object.IsReference()) return object.type == type ? &object : nullptr;
    const auto it = named_.find(object.name);
    return it != named_.end() && it->second->type == type ? it->second : nullptr;
  }
  Result ReadMaterial(const XObject& object, MaterialInfo& out);
  Texture* FindTexture(const std::string& name);

  const XLoadContext& context_;
  // Names are views of the document's own texts, which outlive the loader.
  std::multimap<std::string_view, const XObject*> named_;
  std::map<std::string, Ref<Texture>> textures_;
  std::map<std::string_view, Frame*> frames_;  // the frames made by this load, by name
};

// The returned pointer is borrowed: the reference belongs to textures_, which lasts as long as the
// loader.
Texture* Loader::FindTexture(const std::string& name) {
  const auto cached = textures_.find(name);
  if (cached != textures_.end()) return cached->second.Get();
  Texture* texture = nullptr;
  if (context_.callback) {
    // A refusal overrides whatever the callback stored in texture.
    if (context_.callback(name.c_str(), context_.arg, &texture) != Result::Ok) texture = nullptr;
  } else {
    texture = SceneLayer_FindTexture(context_.folder, name);
  }
  // A null result is stored too, so a texture that was refused or not found is asked for once per
  // load, however many materials name it.
  textures_[name] = Ref<Texture>::Adopt(texture);
  return texture;
}

// Takes eleven numbers in order: four for the colour, the power, three specular and three
// emissive. Fewer than that, or a value that is not finite, makes the file bad.
Result Loader::ReadMaterial(const XObject& object, MaterialInfo& out) {
  Numbers in(object.numbers);
  float r, g, b, a, power;
  Vector3 specular, emissive;
  if (!in.Float(r) || !in.Float(g) || !in.Float(b) || !in.Float(a) || !in.Float(power) || !in.Vector(specular) ||
      !in.Vector(emissive))
    return Result::SceneBadFile;
  out.color = SceneColorRGBA(r, g, b, a);
  out.material = Ref<Material>::Adopt(Material::Create(power));
  out.material->SetSpecular(specular.x, specular.y, specular.z);
  out.material->SetEmissive(emissive.x, emissive.y, emissive.z);
  if (!object.name.empty()) out.material->SetName(object.name.c_str());
  // Children without a usable file name are passed over. When several have one, the last decides
  // the texture.
  for (const XObject& child : object.children)
    if (SameType(child.type, "TextureFilename") && !child.strings.empty() && !child.strings[0].empty())
      out.texture.Reset(FindTexture(child.strings[0]));
  return Result::Ok;
}

// Per-position normals: the sum of the face normals around each position.
std::vector<Vector3> AverageNormals(const std::vector<Vector3>& positions, const Polygons& polygons) {
  std::vector<Vector3> normals(positions.size());
  for (const Face& face : polygons.faces) {
    if (face.size < 3) continue;
    const Vector3& a = positions[polygons.corners[face.first]];
    Vector3 sum;
    for (uint32_t c = 1; c + 1 < face.size; c++) {
      const Vector3& b = positions[polygons.corners[face.first + c]];
      const Vector3& d = positions[polygons.corners[face.first + c + 1]];
      sum = VectorAdd(sum, VectorCross(VectorSubtract(b, a), VectorSubtract(d, a)));
    }
    for (uint32_t c = 0; c < face.size; c++) {
      Vector3& n = normals[polygons.corners[face.first + c]];
      n = VectorAdd(n, sum);
    }
  }
  for (Vector3& n : normals) n = VectorNormalize(n);
  return normals;
}

// Reads positions and faces first, then the children, which may come in any order because they are
// only combined afterwards. The file indexes positions and normals separately, whereas a group's
// vertex holds both, so each distinct pair within a material becomes one vertex. On failure groups
// may be left part filled; XFile_LoadMesh clears it then.
Result Loader::LoadMesh(const XObject& mesh, std::vector<MeshGroup>& groups) {
  groups.clear();
  Numbers in(mesh.numbers);
  uint32_t vertexCount;
  // Dividing what remains by 3 bounds the allocation by the size of the file: ten numbers left
  // allow at most three positions.
  if (!in.Count(vertexCount, kMaxCount) || vertexCount > in.Remaining() / 3) return Result::SceneBadFile;
  std::vector<Vector3> positions(vertexCount);
  for (Vector3& p : positions)
    if (!in.Vector(p)) return Result::SceneBadFile;
  Polygons polygons;
  if (!ReadPolygons(in, vertexCount, polygons)) return Result::SceneBadFile;
  const size_t faceCount = polygons.faces.size();

  std::vector<Vector3> normals;
  Polygons normalFaces;
  std::vector<float> uv;
  std::vector<uint32_t> colors;
  std::vector<uint32_t> faceMaterial(faceCount, 0);
  // There is at least one entry, so a mesh without a material list becomes a single group;
  // faceMaterial starts at 0 to match.
  std::vector<MaterialInfo> materials(1);
  for (const XObject& child : mesh.children) {
    Numbers c(child.numbers);
    if (child.type == "MeshNormals") {
      uint32_t count;
      if (!c.Count(count, kMaxCount) || count > c.Remaining() / 3) return Result::SceneBadFile;
      normals.resize(count);
      for (Vector3& n : normals)
        if (!c.Vector(n)) return Result::SceneBadFile;
      // Normal faces must match the mesh faces in number and, below, in size, because the group
      // loop walks both with the same face and corner numbers.
      if (!ReadPolygons(c, count, normalFaces) || normalFaces.faces.size() != faceCount) return Result::SceneBadFile;
      for (size_t f = 0; f < faceCount; f++)
        if (normalFaces.faces[f].size != polygons.faces[f].size) return Result::SceneBadFile;
    } else if (child.type == "MeshTextureCoords") {
      uint32_t count;
      // Coordinates belong to positions, not to corners, so there must be exactly one pair per
      // position.
      if (!c.Count(count, kMaxCount) || count != vertexCount || count > c.Remaining() / 2) return Result::SceneBadFile;
      uv.resize(size_t{count} * 2);
      for (float& value : uv)
        if (!c.Float(value)) return Result::SceneBadFile;
    } else if (child.type == "MeshVertexColors") {
      uint32_t count;
      if (!c.Count(count, kMaxCount) || count > c.Remaining() / 5) return Result::SceneBadFile;
      // The list names the positions it colours; those it leaves out stay opaque white. A position
      // listed twice takes the later colour.
      colors.assign(vertexCount, 0xFFFFFFFF);
      for (uint32_t i = 0; i < count; i++) {
        uint32_t index;
        float r, g, b, a;
        if (!c.Count(index, kMaxCount) || index >= vertexCount || !c.Float(r) || !c.Float(g) || !c.Float(b) ||
            !c.Float(a))
          return Result::SceneBadFile;
        colors[index] = SceneColorRGBA(r, g, b, a);
      }
    } else if (child.type == "MeshMaterialList") {
      uint32_t materialCount, indexCount;
      if (!c.Count(materialCount, kMaxMaterials) || materialCount == 0) return Result::SceneBadFile;
      if (!c.Count(indexCount, kMaxCount) || indexCount > faceCount || indexCount > c.Remaining())
        return Result::SceneBadFile;
      // Faces past the listed ones keep the last listed material.
      uint32_t last = 0;
      for (size_t f = 0; f < faceCount; f++) {
        // With four faces and the two listed indices 0 and 1, the faces get materials 0, 1, 1, 1.
        // The limit materialCount - 1 keeps each entry a valid index into materials and groups.
        if (f < indexCount && (!c.Count(last, materialCount - 1))) return Result::SceneBadFile;
        faceMaterial[f] = last;
      }
      materials.assign(materialCount, MaterialInfo{});
      // Moves on only for entries that resolve to a material, so other children take no slot.
      // Materials beyond the declared count are ignored.
      size_t next = 0;
      for (const XObject& entry : child.children) {
        const XObject* material = Resolve(entry, "Material");
        if (!material) continue;
        if (next >= materials.size()) break;
        if (ReadMaterial(*material, materials[next++]) != Result::Ok) return Result::SceneBadFile;
      }
    }
  }
  if (normals.empty()) {
    normals = AverageNormals(positions, polygons);
    // Averaged normals are one per position, so the corner indices of the mesh faces serve as
    // normal indices too.
    normalFaces = polygons;
  }

  groups.resize(materials.size());
  // Room for each group's faces and corners; its vertices are at most its corners and, in
  // most meshes, at most the positions.
  std::vector<uint32_t> groupFaces(materials.size()), groupCorners(materials.size());
  for (size_t f = 0; f < faceCount; f++)
    if (polygons.faces[f].size >= 3) {
      groupFaces[faceMaterial[f]]++;
      groupCorners[faceMaterial[f]] += polygons.faces[f].size;
    }
  for (size_t m = 0; m < groups.size(); m++) {
    groups[m].faceSizes.reserve(groupFaces[m]);
    groups[m].corners.reserve(groupCorners[m]);
    groups[m].vertices.reserve(std::min(groupCorners[m], vertexCount));
  }
  // Sized by all corners of the mesh, since this one table is shared by all groups.
  CornerNumbers numbers(polygons.corners.size());
  for (size_t f = 0; f < faceCount; f++) {
    const Face& face = polygons.faces[f];
    if (face.size < 3) continue;  // kept above only to number the material list
    const uint32_t m = faceMaterial[f];
    MeshGroup& group = groups[m];
    for (uint32_t c = 0; c < face.size; c++) {
      const uint32_t p = polygons.corners[face.first + c];
      const uint32_t n = normalFaces.corners[normalFaces.faces[f].first + c];
      bool added;
      // The group's current vertex count is offered as the next number, so a new key must be
      // followed by exactly one push_back to keep numbers and vertices in step. Two triangles 0,
      // 1, 2 and 0, 2, 3 with equal normals give four vertices and the corners 0, 1, 2, 0, 2, 3.
      const uint32_t number = numbers.Find(m, p, n, static_cast<uint32_t>(group.vertices.size()), added);
      if (added) {
        SceneVertex v;
        v.position = positions[p];
        v.normal = normals[n];
        if (!uv.empty()) {
          v.tu = uv[size_t{p} * 2];
          v.tv = uv[size_t{p} * 2 + 1];
        }
        v.color = colors.empty() ? 0xFFFFFFFF : colors[p];
        group.vertices.push_back(v);
      }
      group.corners.push_back(number);
    }
    group.faceSizes.push_back(face.size);
  }
  for (size_t m = 0; m < groups.size(); m++) {
    MeshGroup& group = groups[m];
    // Stays 0 for an empty group or one with mixed face sizes; otherwise it is the size shared by
    // all its faces, such as 3 for a group of triangles.
    group.verticesPerFace = 0;
    if (!group.faceSizes.empty() &&
        std::all_of(group.faceSizes.begin(), group.faceSizes.end(),
                    [&](uint32_t s) { return s == group.faceSizes.front(); }))
      group.verticesPerFace = group.faceSizes.front();
    group.color = materials[m].color;
    group.material = materials[m].material;
    group.texture = materials[m].texture;
    group.colorSource = colors.empty() ? ColorSource::Face : ColorSource::Vertex;
  }
  return Result::Ok;
}

// Nothing is added to the frame unless the mesh loads whole. Each call makes a builder of its own,
// so a mesh referenced by two frames is built twice.
Result Loader::AddMeshVisual(const XObject& mesh, Frame* frame) {
  std::vector<MeshGroup> groups;
  const Result result = LoadMesh(mesh, groups);
  if (result != Result::Ok) return result;
  Ref<MeshBuilder> builder = Ref<MeshBuilder>::Adopt(MeshBuilder::Create());
  builder->EditGroups() = std::move(groups);
  builder->SetName(mesh.name.c_str());
  return frame->AddVisual(builder.Get());
}

// Makes the frame under parent at once and then fills it, going down into nested frames. A failure
// leaves the part-built frame in place; the XFile_ functions remove it from the top.
Result Loader::LoadFrame(const XObject& object, Frame* parent) {
  Ref<Frame> frame = Ref<Frame>::Adopt(Frame::Create(parent));
  if (!object.name.empty()) {
    frame->SetName(object.name.c_str());
    // emplace keeps an earlier entry, so when two frames share a name, animations bind to the one
    // made first.
    frames_.emplace(object.name, frame.Get());
  }
  for (const XObject& child : object.children) {
    Result result = Result::Ok;
    if (child.type == "FrameTransformMatrix") {
      Numbers in(child.numbers);
      Matrix4 m;
      // Sixteen numbers, row by row. Replace makes the matrix the frame's transform instead of
      // combining it with an earlier one.
      for (auto& row : m.m)
        for (float& value : row)
          if (!in.Float(value)) return Result::SceneBadFile;
      result = frame->AddTransform(CombineType::Replace, m);
    } else if (child.type == "Frame") {
      result = LoadFrame(child, frame.Get());
    } else if (const XObject* mesh = Resolve(child, "Mesh")) {
      result = AddMeshVisual(*mesh, frame.Get());
    }
    if (result != Result::Ok) return result;
  }
  return Result::Ok;
}

// Reads the keys of one AnimationKey object into keys, in file order.
Result ReadKeys(const XObject& object, std::vector<AnimationKey>& keys) {
  keys.clear();
  Numbers in(object.numbers);
  uint32_t kind, count;
  // A key takes more than one number, so this is a loose bound that keeps the reserve in
  // proportion to the file; the reads below find a list that is too short.
  if (!in.Count(kind, 4) || kind == 3 || !in.Count(count, kMaxCount) || count > in.Remaining())
    return Result::SceneBadFile;
  const uint32_t expected = kind == 0 ? 4 : kind == 4 ? 16 : 3;
  keys.reserve(count);
  for (uint32_t k = 0; k < count; k++) {
    float time;
    uint32_t values;
    float v[16];
    if (!in.Float(time) || !in.Count(values, 16) || values != expected) return Result::SceneBadFile;
    for (uint32_t i = 0; i < values; i++)
      if (!in.Float(v[i])) return Result::SceneBadFile;
    AnimationKey key;
    key.kind = static_cast<AnimationKeyKind>(kind);
    key.time = time;
    switch (kind) {
      case 0: key.rotation = Quaternion{v[0], {v[1], v[2], v[3]}}; break;
      case 1:
      case 2: key.vector = {v[0], v[1], v[2]}; break;
      default:
        for (int i = 0; i < 16; i++) key.matrix.m[i / 4][i % 4] = v[i];
    }
    keys.push_back(key);
  }
  return Result::Ok;
}

// Builds the animation completely before adding it to set, so a bad key list leaves set unchanged
// and the half-made animation is released here. The file's frames must have been loaded already.
Result Loader::LoadAnimation(const XObject& object, AnimationSet* set) {
  Ref<Animation> animation = Ref<Animation>::Adopt(Animation::Create());
  if (!object.name.empty()) animation->SetName(object.name.c_str());
  Frame* frame = nullptr;
  std::vector<AnimationKey> keys;
  for (const XObject& child : object.children) {
    if (child.IsReference()) {
      // The first reference that names a loaded frame decides; references to anything else are
      // passed over.
      if (!frame) frame = FindFrame(child.name);
    } else if (child.type == "AnimationKey") {
      // Each list comes in time order: added at once, it is merged with the others in one pass.
      if (ReadKeys(child, keys) != Result::Ok || animation->AddKeys(keys) != Result::Ok) return Result::SceneBadFile;
    } else if (child.type == "AnimationOptions") {
      Numbers in(child.numbers);
      uint32_t open, linear;
      if (!in.Count(open, 1) || !in.Count(linear, 1)) return Result::SceneBadFile;
      // The file chooses open or closed and linear or spline; the position and the
      // scale-and-rotation options are set in either case.
      animation->SetOptions((open ? AnimationOption::Open : AnimationOption::Closed) |
                            (linear ? AnimationOption::LinearPosition : AnimationOption::SplinePosition) |
                            AnimationOption::Position | AnimationOption::ScaleAndRotation);
    }
  }
  if (!frame) {
    Warn("an animation names no frame of the file; it is left out");
    return Result::Ok;
  }
  animation->SetFrame(frame);
  return set->AddAnimation(animation.Get());
}

// Takes back what a failed load hung under parent.
void RemoveNewChildren(Frame* parent, size_t oldCount) {
  while (parent->GetChildren().size() > oldCount) parent->DeleteChild(parent->GetChildren().back());
}

// Stops at the first failure and leaves what was already made to the caller, which knows the
// counts from before. found is only ever set to true, so the caller must initialise it.
Result LoadTopFrames(Loader& loader, const XDocument& document, Frame* parent, bool& found) {
  for (const XObject& object : document.objects) {
    Result result = Result::Ok;
    if (object.type == "Frame") {
      found = true;
      result = loader.LoadFrame(object, parent);
    } else if (object.type == "Mesh") {
      found = true;
      result = loader.AddMeshVisual(object, parent);
    }
    if (result != Result::Ok) return result;
  }
  return Result::Ok;
}

// Looks through a whole level before going into its frames: a top-level mesh wins even over one in
// a frame written earlier. Frames are then searched in file order, each to its full depth.
// References are not followed.
const XObject* FindFirstMesh(const std::vector<XObject>& objects) {
  for (const XObject& object : objects)
    if (object.type == "Mesh") return &object;
  for (const XObject& object : objects)
    if (object.type == "Frame")
      if (const XObject* mesh = FindFirstMesh(object.children)) return mesh;
  return nullptr;
}

}  // namespace

XLoadContext XFile_MakeContext(const XSource& source, TextureLoadCallback callback, void* arg) {
  XLoadContext context;
  context.callback = callback;
  context.arg = arg;
  // A text in memory has no folder. The path "models/car/body.x" gives "models/car", and a path
  // without a slash leaves the folder empty.
  if (source.path && !source.data) {
    const std::string path(source.path);
    const size_t cut = path.find_last_of('/');
    if (cut != std::string::npos) context.folder = path.substr(0, cut);
  }
  return context;
}

Result XFile_LoadMesh(const XDocument& document, const XLoadContext& context, std::vector<MeshGroup>& groups,
                      std::string& name) {
  const XObject* mesh = FindFirstMesh(document.objects);
  if (!mesh) return Result::SceneNotFound;
  Loader loader(document, context);
  const Result result = loader.LoadMesh(*mesh, groups);
  if (result != Result::Ok) {
    Warn("malformed mesh");
    groups.clear();
    return result;
  }
  // Set only on success, so after a failure the caller's name is as it was.
  name = mesh->name;
  return Result::Ok;
}

Result XFile_LoadFrames(const XDocument& document, const XLoadContext& context, Frame* parent) {
  if (!parent) return Result::SceneBadValue;
  Loader loader(document, context);
  // Parent may already have children and visuals; these counts mark where the new ones begin, so a
  // failed load takes back only its own.
  const size_t oldChildren = parent->GetChildren().size();
  const size_t oldVisuals = parent->GetVisuals().size();
  bool found = false;
  const Result result = LoadTopFrames(loader, document, parent, found);
  if (result != Result::Ok) {
    Warn("malformed frame or mesh");
    RemoveNewChildren(parent, oldChildren);
    while (parent->GetVisuals().size() > oldVisuals) parent->DeleteVisual(parent->GetVisuals().back());
    return result;
  }
  return found ? Result::Ok : Result::SceneNotFound;
}

Result XFile_LoadAnimationSet(const XDocument& document, const XLoadContext& context, Frame* parent,
                              AnimationSet* set) {
  if (!parent || !set) return Result::SceneBadValue;
  Loader loader(document, context);
  const size_t oldChildren = parent->GetChildren().size();
  bool found = false;
  // Frames come first, wherever they stand in the file, because LoadAnimation binds only to frames
  // this loader has made.
  Result result = LoadTopFrames(loader, document, parent, found);
  // Remembers which animations set held, so that a failure can tell them from the new ones by
  // identity. The references also keep them alive for the comparison.
  std::vector<Ref<Animation>> before = set->GetAnimations();
  for (const XObject& object : document.objects) {
    if (result != Result::Ok) break;
    if (object.type == "AnimationSet") {
      found = true;
      for (const XObject& child : object.children)
        if (child.type == "Animation" && (result = loader.LoadAnimation(child, set)) != Result::Ok) break;
    } else if (object.type == "Animation") {
      found = true;
      result = loader.LoadAnimation(object, set);
    }
  }
  if (result != Result::Ok) {
    Warn("malformed animation set");
    RemoveNewChildren(parent, oldChildren);
    // Walks a copy of the list, since deleting from set while going through its own list would
    // upset the iteration.
    for (const Ref<Animation>& a : std::vector<Ref<Animation>>(set->GetAnimations())) {
      bool old = false;
      for (const Ref<Animation>& b : before) old = old || b.Get() == a.Get();
      if (!old) set->DeleteAnimation(a.Get());
    }
    return result;
  }
  return found ? Result::Ok : Result::SceneNotFound;
}

// Adds to this frame and keeps what it already has. The document is local: once the load returns,
// the scene objects no longer need it. The temporary context lasts until the call ends, which is
// as long as the loader refers to it.
Result Frame::Load(const XSource& source, TextureLoadCallback callback, void* arg) {
  XDocument document;
  Result result = XFile_ReadDocument(source, document);
  if (result != Result::Ok) return result;
  return XFile_LoadFrames(document, XFile_MakeContext(source, callback, arg), this);
}

}  // namespace platform::scene
