/*
 * Loads, edits and saves geometry held as mesh groups, and lays flat texture coordinates over such
 * groups. Load fills the builder from .x data, AddMesh appends to it, and CreateMesh copies the
 * result into a separate mesh, so later edits on either side don't reach the other's vertices.
 * Wrap works out its origin and axes once in Create, and Apply then projects vertices onto them.
 */
#include "platform/scene/MeshBuilder.h"

#include "platform/scene/Frame.h"

namespace platform::scene {

MeshBuilder* MeshBuilder::Create() { return new MeshBuilder(); }

Result MeshBuilder::Load(const XSource& source, TextureLoadCallback callback, void* arg) {
  XDocument document;
  Result result = XFile_ReadDocument(source, document);
  if (result != Result::Ok) return result;
  // Parsed into locals, so a failed load leaves the builder's old groups and name in place.
  std::vector<MeshGroup> groups;
  std::string name;
  result = XFile_LoadMesh(document, XFile_MakeContext(source, callback, arg), groups, name);
  if (result != Result::Ok) return result;
  groups_ = std::move(groups);
  SetName(name.c_str());
  return Result::Ok;
}

Result MeshBuilder::Save(const char* path, uint32_t saveFlags) const {
  XWriter writer;
  writer.WriteMesh(groups_, GetName(), saveFlags);
  return writer.SaveToFile(path);
}

Result MeshBuilder::AddMesh(const Mesh* mesh) {
  if (!mesh) return Result::SceneBadValue;
  const std::vector<MeshGroup>& groups = mesh->GetGroups();
  groups_.insert(groups_.end(), groups.begin(), groups.end());
  return Result::Ok;
}

Result MeshBuilder::CreateMesh(Mesh** out) const {
  if (!out) return Result::SceneBadValue;
  Mesh* mesh = Mesh::Create();
  mesh->EditGroups() = groups_;
  mesh->SetName(GetName());
  *out = mesh;
  return Result::Ok;
}

Result MeshBuilder::SetPerspective(bool on) {
  for (MeshGroup& g : groups_) {
    if (on)
      g.mapping |= Mapping::PerspectiveCorrect;
    else
      g.mapping &= ~Mapping::PerspectiveCorrect;
  }
  return Result::Ok;
}

Result MeshBuilder::SetQuality(uint32_t quality) {
  // GetQuality reports this value, not what the groups hold: groups loaded or added later keep
  // their own quality until the next call.
  quality_ = quality;
  for (MeshGroup& g : groups_) g.quality = quality;
  return Result::Ok;
}

uint32_t MeshBuilder::GetQuality() const { return quality_; }

Result MeshBuilder::SetColorRGB(float r, float g, float b) {
  for (MeshGroup& group : groups_) {
    group.color = SceneColorRGB(r, g, b);
    group.colorSource = ColorSource::Face;
  }
  return Result::Ok;
}

Result MeshBuilder::Scale(float x, float y, float z) {
  for (MeshGroup& g : groups_) MeshGroup_Scale(g, x, y, z);
  return Result::Ok;
}

Result MeshBuilder::GetBox(Box3& box) const {
  MeshGroups_GetBox(groups_, box);
  return Result::Ok;
}

Wrap* Wrap::Create(WrapType type, const Frame* reference, const Vector3& origin, const Vector3& direction,
                   const Vector3& up, float ou, float ov, float su, float sv) {
  if (type != WrapType::Flat) return nullptr;
  Vector3 o = origin, d = direction, u = up;
  if (reference) {
    // Read once here, so moving the reference frame later does not change the wrap.
    const Matrix4 world = reference->GetWorldTransform();
    o = TransformPoint(o, world);
    d = TransformDirection(d, world);
    u = TransformDirection(u, world);
  }
  const Vector3 z = VectorNormalize(d);
  // Up need not be at right angles to direction, since the v axis is derived again from z and x.
  // Direction (0,0,1) with up (0,1,0) gives u along (1,0,0) and v along (0,1,0).
  const Vector3 x = VectorNormalize(VectorCross(u, z));
  // A zero direction, or an up vector parallel to it, spans no plane to project on.
  if (VectorLength(z) == 0 || VectorLength(x) == 0) return nullptr;
  Wrap* wrap = new Wrap();
  wrap->origin_ = o;
  wrap->axisU_ = x;
  wrap->axisV_ = VectorCross(z, x);
  wrap->ou_ = ou;
  wrap->ov_ = ov;
  wrap->su_ = su;
  wrap->sv_ = sv;
  return wrap;
}

Result Wrap::ApplyToGroups(std::vector<MeshGroup>& groups) const {
  for (MeshGroup& g : groups) {
    for (SceneVertex& v : g.vertices) {
      // With su 0.5 and ou 0.25, a vertex 2 units from the origin along the u axis gets tu 1.25.
      const Vector3 p = VectorSubtract(v.position, origin_);
      v.tu = su_ * VectorDot(p, axisU_) + ou_;
      v.tv = sv_ * VectorDot(p, axisV_) + ov_;
    }
    g.revision++;
  }
  return Result::Ok;
}

Result Wrap::Apply(Mesh* mesh) const {
  if (!mesh) return Result::SceneBadValue;
  return ApplyToGroups(mesh->EditGroups());
}

}  // namespace platform::scene
