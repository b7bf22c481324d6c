/*
 * Builds, reads back, measures and moves the geometry of a single group. Faces are stored as a
 * list of corner counts and one flat list of vertex indices, so walking the faces means advancing
 * through the indices by each count. Functions that change the geometry raise the revision.
 */
#include "platform/scene/MeshGroup.h"

#include <algorithm>

namespace platform::scene {

Result MeshGroup_Build(MeshGroup& group, uint32_t vertexCount, uint32_t faceCount,
                            uint32_t verticesPerFace, const uint32_t* faceData) {
  if (faceCount > 0 && !faceData) return Result::SceneBadValue;
  group.vertices.assign(vertexCount, SceneVertex{});
  group.faceSizes.clear();
  group.corners.clear();
  group.verticesPerFace = verticesPerFace;
  size_t at = 0;
  for (uint32_t f = 0; f < faceCount; f++) {
    // With verticesPerFace 0, the words 3,0,1,2,4,0,1,2,3 for two faces give faceSizes 3,4 and
    // seven corners.
    const uint32_t size = verticesPerFace ? verticesPerFace : faceData[at++];
    // Refusal here or below leaves the group partly filled, so the caller should drop it.
    if (size < 3 || size > 65536) return Result::SceneBadValue;
    for (uint32_t c = 0; c < size; c++) {
      const uint32_t index = faceData[at++];
      if (index >= vertexCount) return Result::SceneBadValue;
      group.corners.push_back(index);
    }
    group.faceSizes.push_back(size);
  }
  group.revision++;
  return Result::Ok;
}

std::vector<uint32_t> MeshGroup_FaceData(const MeshGroup& group) {
  std::vector<uint32_t> data;
  data.reserve(group.corners.size() + (group.verticesPerFace ? 0 : group.faceSizes.size()));
  size_t at = 0;
  for (const uint32_t size : group.faceSizes) {
    if (!group.verticesPerFace) data.push_back(size);
    // The corners of this face start at the sum of the earlier face sizes.
    data.insert(data.end(), group.corners.begin() + at, group.corners.begin() + at + size);
    at += size;
  }
  return data;
}

bool MeshGroup_ExtendBox(const MeshGroup& group, Box3& box, bool haveBox) {
  for (const SceneVertex& v : group.vertices) {
    // Until a box exists its contents are ignored and the first vertex replaces them. A group
    // without vertices hands haveBox back unchanged.
    if (!haveBox) {
      box.min = box.max = v.position;
      haveBox = true;
      continue;
    }
    box.min = {std::min(box.min.x, v.position.x), std::min(box.min.y, v.position.y),
               std::min(box.min.z, v.position.z)};
    box.max = {std::max(box.max.x, v.position.x), std::max(box.max.y, v.position.y),
               std::max(box.max.z, v.position.z)};
  }
  return haveBox;
}

void MeshGroup_Scale(MeshGroup& group, float x, float y, float z) {
  for (SceneVertex& v : group.vertices) v.position = {v.position.x * x, v.position.y * y, v.position.z * z};
  group.revision++;
}

void MeshGroup_Translate(MeshGroup& group, float x, float y, float z) {
  for (SceneVertex& v : group.vertices) v.position = {v.position.x + x, v.position.y + y, v.position.z + z};
  group.revision++;
}

}  // namespace platform::scene
