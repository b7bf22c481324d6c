// Mesh builders: editable meshes that load text .x data, save text .x files and make
// meshes. A builder keeps its geometry as mesh groups and is drawn like a mesh.
#pragma once

#include <vector>

#include "platform/scene/Mesh.h"
#include "platform/scene/MeshGroup.h"
#include "platform/scene/XFile.h"

namespace platform::scene {

class MeshBuilder : public Visual {
 public:
  static MeshBuilder* Create();

  ObjectKind GetKind() const override { return ObjectKind::MeshBuilder; }

  // Replaces the contents with the first mesh of the .x data (one group per material).
  Result Load(const XSource& source, TextureLoadCallback callback, void* arg);
  Result Save(const char* path, uint32_t saveFlags) const;  // text .x, XSave bits
  Result AddMesh(const Mesh* mesh);                          // appends copies of its groups
  Result CreateMesh(Mesh** out) const;                       // a new mesh of these groups

  Result SetPerspective(bool on);  // perspective-correct mapping on every group
  Result SetQuality(uint32_t quality);
  uint32_t GetQuality() const;
  Result SetColorRGB(float r, float g, float b);
  Result Scale(float x, float y, float z);
  Result GetBox(Box3& box) const;

  const std::vector<MeshGroup>& GetGroups() const { return groups_; }
  std::vector<MeshGroup>& EditGroups() { return groups_; }

 private:
  MeshBuilder() = default;
  std::vector<MeshGroup> groups_;
  uint32_t quality_ = RENDER_GOURAUD;
};

// A flat texture wrap: u and v along the wrap's x and y axes (x = up cross direction),
// u = su * x + ou, v = sv * y + ov for each vertex relative to the origin.
enum class WrapType { Flat };

class Wrap : public Object {
 public:
  // Origin, direction and up are given relative to reference (null: the mesh's own space).
  static Wrap* Create(WrapType type, const Frame* reference, const Vector3& origin, const Vector3& direction,
                      const Vector3& up, float ou, float ov, float su, float sv);

  ObjectKind GetKind() const override { return ObjectKind::Wrap; }

  // Sets the texture coordinates of every vertex of every group.
  Result Apply(Mesh* mesh) const;
  Result ApplyToGroups(std::vector<MeshGroup>& groups) const;

 private:
  Wrap() = default;
  Vector3 origin_, axisU_, axisV_;
  float ou_ = 0, ov_ = 0, su_ = 1, sv_ = 1;
};

}  // namespace platform::scene
