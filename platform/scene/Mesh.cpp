/*
 * Keeps a mesh as a vector of groups and gives access to them by number. Methods that take a group
 * number look it up through Find; a bad number gives SceneBadValue, or 0 from the getters that
 * return a plain value. The work on faces, positions and boxes is done by the MeshGroup functions,
 * which Scale, Translate and GetBox run over the groups in turn. Changes to vertices raise a
 * group's revision, which render caches go by.
 */
#include "platform/scene/Mesh.h"

#include <algorithm>

namespace platform::scene {

Mesh* Mesh::Create() { return new Mesh(); }

// The pointer leads into groups_, so it is good only until a group is added or the vector is
// otherwise changed.
MeshGroup* Mesh::Find(int group) {
  return group >= 0 && static_cast<size_t>(group) < groups_.size() ? &groups_[group] : nullptr;
}

const MeshGroup* Mesh::Find(int group) const {
  return group >= 0 && static_cast<size_t>(group) < groups_.size() ? &groups_[group] : nullptr;
}

Result Mesh::AddGroup(uint32_t vertexCount, uint32_t faceCount, uint32_t verticesPerFace,
                           const uint32_t* faceData, int* groupOut) {
  // Built in a local first: if the face data is refused, the mesh keeps its groups and numbering
  // as they were.
  MeshGroup group;
  const Result result = MeshGroup_Build(group, vertexCount, faceCount, verticesPerFace, faceData);
  if (result != Result::Ok) return result;
  groups_.push_back(std::move(group));
  if (groupOut) *groupOut = static_cast<int>(groups_.size() - 1);
  return Result::Ok;
}

Result Mesh::GetGroup(int group, uint32_t* vertexCount, uint32_t* faceCount, uint32_t* verticesPerFace,
                           size_t* faceDataSize, uint32_t* faceData) const {
  const MeshGroup* g = Find(group);
  if (!g) return Result::SceneBadValue;
  if (vertexCount) *vertexCount = static_cast<uint32_t>(g->vertices.size());
  if (faceCount) *faceCount = static_cast<uint32_t>(g->faceSizes.size());
  if (verticesPerFace) *verticesPerFace = g->verticesPerFace;
  // Rebuilt on each call, even when only the counts are wanted. Two triangles take 6 words with
  // verticesPerFace 3, but 8 with verticesPerFace 0, as each face then carries its count.
  const std::vector<uint32_t> data = MeshGroup_FaceData(*g);
  if (faceData) {
    // A caller can first pass a null faceData to learn the size, then call again with a buffer.
    // When the room is too small, the counts above have already been written but faceDataSize
    // keeps the caller's value.
    if (!faceDataSize || *faceDataSize < data.size()) return Result::SceneBadValue;
    std::copy(data.begin(), data.end(), faceData);
  }
  if (faceDataSize) *faceDataSize = data.size();
  return Result::Ok;
}

Result Mesh::SetVertices(int group, uint32_t first, uint32_t count, const SceneVertex* vertices) {
  MeshGroup* g = Find(group);
  if (!g || (count && !vertices)) return Result::SceneBadValue;
  // Subtracting instead of adding first and count avoids 32-bit wrap-around: with 10 vertices,
  // first 8 and count 0xFFFFFFFE would add up to 6 and pass. The first test keeps the subtraction
  // from going below zero.
  if (first > g->vertices.size() || count > g->vertices.size() - first) return Result::SceneBadValue;
  std::copy(vertices, vertices + count, g->vertices.begin() + first);
  // Marks the vertices as changed for render caches; code that writes through EditGroups has to do
  // this itself.
  g->revision++;
  return Result::Ok;
}

Result Mesh::GetVertices(int group, uint32_t first, uint32_t count, SceneVertex* vertices) const {
  const MeshGroup* g = Find(group);
  if (!g || (count && !vertices)) return Result::SceneBadValue;
  if (first > g->vertices.size() || count > g->vertices.size() - first) return Result::SceneBadValue;
  std::copy(g->vertices.begin() + first, g->vertices.begin() + first + count, vertices);
  return Result::Ok;
}

Result Mesh::SetGroupColor(int group, uint32_t color) {
  MeshGroup* g = Find(group);
  if (!g) return Result::SceneBadValue;
  g->color = color;
  return Result::Ok;
}

Result Mesh::SetGroupColorRGB(int group, float r, float g, float b) {
  return SetGroupColor(group, SceneColorRGB(r, g, b));
}

// A result of 0 can also be a real colour, so it does not prove that the group is missing.
uint32_t Mesh::GetGroupColor(int group) const {
  const MeshGroup* g = Find(group);
  return g ? g->color : 0;
}

Result Mesh::SetGroupMaterial(int group, Material* material) {
  MeshGroup* g = Find(group);
  if (!g) return Result::SceneBadValue;
  g->material.Reset(material);
  return Result::Ok;
}

Result Mesh::GetGroupMaterial(int group, Material** material) const {
  const MeshGroup* g = Find(group);
  if (!g || !material) return Result::SceneBadValue;
  *material = g->material.Get();
  // The caller gets its own reference and must release it. A group without a material still
  // answers Ok, with a null pointer.
  if (*material) (*material)->AddRef();
  return Result::Ok;
}

Result Mesh::SetGroupTexture(int group, Texture* texture) {
  MeshGroup* g = Find(group);
  if (!g) return Result::SceneBadValue;
  g->texture.Reset(texture);
  return Result::Ok;
}

Result Mesh::GetGroupTexture(int group, Texture** texture) const {
  const MeshGroup* g = Find(group);
  if (!g || !texture) return Result::SceneBadValue;
  *texture = g->texture.Get();
  if (*texture) (*texture)->AddRef();
  return Result::Ok;
}

Result Mesh::SetGroupQuality(int group, uint32_t quality) {
  MeshGroup* g = Find(group);
  if (!g) return Result::SceneBadValue;
  g->quality = quality;
  return Result::Ok;
}

uint32_t Mesh::GetGroupQuality(int group) const {
  const MeshGroup* g = Find(group);
  return g ? g->quality : 0;
}

Result Mesh::SetGroupMapping(int group, uint32_t mapping) {
  MeshGroup* g = Find(group);
  if (!g) return Result::SceneBadValue;
  g->mapping = mapping;
  return Result::Ok;
}

uint32_t Mesh::GetGroupMapping(int group) const {
  const MeshGroup* g = Find(group);
  return g ? g->mapping : 0;
}

Result Mesh::SetGroupColorSource(int group, ColorSource source) {
  MeshGroup* g = Find(group);
  if (!g) return Result::SceneBadValue;
  g->colorSource = source;
  return Result::Ok;
}

Result Mesh::Scale(float x, float y, float z) {
  for (MeshGroup& g : groups_) MeshGroup_Scale(g, x, y, z);
  return Result::Ok;
}

Result Mesh::Translate(float x, float y, float z) {
  for (MeshGroup& g : groups_) MeshGroup_Translate(g, x, y, z);
  return Result::Ok;
}

bool MeshGroups_GetBox(const std::vector<MeshGroup>& groups, Box3& box) {
  box = Box3{};
  // Carried from group to group so that the first vertex found starts the box. Vertices at x 5 and
  // 7 give 5 to 7, not 0 to 7 from the zeroed box.
  bool have = false;
  for (const MeshGroup& g : groups) have = MeshGroup_ExtendBox(g, box, have);
  return have;
}

Result Mesh::GetBox(Box3& box) const {
  MeshGroups_GetBox(groups_, box);
  return Result::Ok;
}

Mesh* Mesh::Clone() const {
  Mesh* mesh = new Mesh();
  // Copies vertices and faces, shares materials and textures, and leaves the draw caches empty.
  // The name is not carried over.
  mesh->groups_ = groups_;
  return mesh;
}

}  // namespace platform::scene
