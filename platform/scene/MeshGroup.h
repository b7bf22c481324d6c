// One group of a mesh: a vertex array and faces over it, with the group's colour, material,
// texture, quality and mapping. Meshes and mesh builders both keep their geometry this way.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/scene/Material.h"
#include "platform/scene/Object.h"
#include "platform/scene/Device.h"
#include "platform/scene/Texture.h"

namespace platform::scene {

struct GroupDrawCache;

// The renderer's converted copy of a group; a copied group starts without one.
struct GroupDrawCacheSlot {
  std::shared_ptr<GroupDrawCache> cache;
  GroupDrawCacheSlot() = default;
  GroupDrawCacheSlot(const GroupDrawCacheSlot&) {}
  GroupDrawCacheSlot& operator=(const GroupDrawCacheSlot&) {
    cache.reset();
    return *this;
  }
  GroupDrawCacheSlot(GroupDrawCacheSlot&&) = default;
  GroupDrawCacheSlot& operator=(GroupDrawCacheSlot&&) = default;
};

struct MeshGroup {
  std::vector<SceneVertex> vertices;
  std::vector<uint32_t> faceSizes;  // corner count of each face
  std::vector<uint32_t> corners;    // vertex indices, face after face
  uint32_t verticesPerFace = 3;     // 0: faces were given with their own counts
  uint32_t color = 0xFFFFFFFF;
  Ref<Material> material;
  Ref<Texture> texture;
  uint32_t quality = RENDER_GOURAUD;
  uint32_t mapping = 0;
  ColorSource colorSource = ColorSource::Face;
  uint32_t revision = 0;  // grows with every change of vertices or faces (render caches)
  GroupDrawCacheSlot drawCache;
};

// Builds a group from face data in the mesh form: verticesPerFace indices per face, or for
// verticesPerFace 0 a count before each face. Every index is checked against vertexCount.
Result MeshGroup_Build(MeshGroup& group, uint32_t vertexCount, uint32_t faceCount,
                            uint32_t verticesPerFace, const uint32_t* faceData);
// Face data in the mesh form, and its length in words.
std::vector<uint32_t> MeshGroup_FaceData(const MeshGroup& group);
// Grows box by the group's vertex positions; answers false when the group has none.
bool MeshGroup_ExtendBox(const MeshGroup& group, Box3& box, bool haveBox);
void MeshGroup_Scale(MeshGroup& group, float x, float y, float z);
void MeshGroup_Translate(MeshGroup& group, float x, float y, float z);

}  // namespace platform::scene
