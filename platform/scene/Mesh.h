// Meshes: groups of indexed faces, each over its own vertex array (position, normal, u, v,
// colour), with a colour, material, texture, render quality and mapping per group.
// Group numbers are 0, 1, ... in the order the groups were added.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/scene/MeshGroup.h"
#include "platform/scene/Object.h"

namespace platform::scene {

class Mesh : public Visual {
 public:
  static Mesh* Create();

  ObjectKind GetKind() const override { return ObjectKind::Mesh; }

  // Adds a group of vertexCount zeroed vertices; faceData holds verticesPerFace indices per
  // face, or with verticesPerFace 0 a corner count before each face.
  Result AddGroup(uint32_t vertexCount, uint32_t faceCount, uint32_t verticesPerFace,
                       const uint32_t* faceData, int* groupOut);
  uint32_t GetGroupCount() const { return static_cast<uint32_t>(groups_.size()); }
  // Sizes and face data of a group. faceDataSize holds the room of faceData in words when
  // faceData is given, and receives the words the face data needs. Every output is optional.
  Result GetGroup(int group, uint32_t* vertexCount, uint32_t* faceCount, uint32_t* verticesPerFace,
                       size_t* faceDataSize, uint32_t* faceData) const;
  Result SetVertices(int group, uint32_t first, uint32_t count, const SceneVertex* vertices);
  Result GetVertices(int group, uint32_t first, uint32_t count, SceneVertex* vertices) const;

  Result SetGroupColor(int group, uint32_t color);
  Result SetGroupColorRGB(int group, float r, float g, float b);
  uint32_t GetGroupColor(int group) const;  // 0 for a group that does not exist
  Result SetGroupMaterial(int group, Material* material);
  Result GetGroupMaterial(int group, Material** material) const;  // adds a reference
  Result SetGroupTexture(int group, Texture* texture);            // null clears it
  Result GetGroupTexture(int group, Texture** texture) const;     // adds a reference
  Result SetGroupQuality(int group, uint32_t quality);
  uint32_t GetGroupQuality(int group) const;
  Result SetGroupMapping(int group, uint32_t mapping);
  uint32_t GetGroupMapping(int group) const;
  Result SetGroupColorSource(int group, ColorSource source);

  Result Scale(float x, float y, float z);
  Result Translate(float x, float y, float z);
  Result GetBox(Box3& box) const;  // an empty mesh gives a zero box
  // A new mesh with copies of the groups (materials and textures shared).
  Mesh* Clone() const;

  const std::vector<MeshGroup>& GetGroups() const { return groups_; }
  std::vector<MeshGroup>& EditGroups() { return groups_; }

 private:
  Mesh() = default;
  MeshGroup* Find(int group);
  const MeshGroup* Find(int group) const;

  std::vector<MeshGroup> groups_;
};

// The box around every vertex of the groups; false when there are none.
bool MeshGroups_GetBox(const std::vector<MeshGroup>& groups, Box3& box);

}  // namespace platform::scene
