// Viewport::Render: draws a frame tree through the immediate device. Lights are gathered
// from the tree first; meshes are drawn group by group (opaque groups at once, groups with
// alpha after them), user visuals are called with the device prepared for them.
#include <algorithm>
#include <cstring>

#include "platform/scene/Light.h"
#include "platform/scene/Mesh.h"
#include "platform/scene/MeshBuilder.h"
#include "platform/scene/UserVisual.h"
#include "platform/scene/Viewport.h"

namespace platform::scene {

// One vertex as the immediate device takes it: position, normal, diffuse colour, u, v.
struct DrawVertex {
  // Field order and sizes must follow kDrawFvf, since the device reads the raw bytes: nine values
  // of 4 bytes, 36 bytes a vertex without padding.
  float x, y, z, nx, ny, nz;
  uint32_t diffuse;
  float tu, tv;
};
constexpr uint32_t kDrawFvf = render::FVF_XYZ | render::FVF_NORMAL | render::FVF_DIFFUSE | render::FVF_TEX1;
// A 16-bit index reaches vertices 0 to 65535, so this is the largest group that can be drawn
// indexed.
constexpr uint32_t kMaxIndexedVertices = 65536;

// Geometry of one mesh group, converted for the device and kept in the group's slot between
// renders. The first three fields record what it was built from; PrepareGroup rebuilds it when one
// of them differs.
struct GroupDrawCache {
  uint32_t revision = ~0u;
  uint32_t color = 0;
  ColorSource source = ColorSource::Face;
  bool translucent = false;
  std::vector<DrawVertex> vertices;
  std::vector<uint16_t> triangles, edges;  // indexed form (at most 65536 vertices)
  std::vector<DrawVertex> triangleList, edgeList;  // expanded form of larger groups
};

namespace {

// Copies the raw floats, so both matrix types must share the same element type and row order.
render::Matrix ToRender(const Matrix4& m) {
  render::Matrix r;
  std::memcpy(r.m, m.m, sizeof r.m);
  return r;
}

render::ColourValue Colour(uint32_t argb) {
  return {SceneColorGetRed(argb), SceneColorGetGreen(argb), SceneColorGetBlue(argb), SceneColorGetAlpha(argb)};
}

// The lower of the device's and the group's quality, part by part.
uint32_t EffectiveQuality(uint32_t device, uint32_t group) {
  const uint32_t shade = std::min(device & SHADE_MASK, group & SHADE_MASK);
  // Light is a switch, not a scale: it stays on when device and group both ask for it, and one
  // LIGHT_OFF is enough to turn it off.
  const uint32_t light = (device & LIGHT_ON) && (group & LIGHT_ON) ? LIGHT_ON : LIGHT_OFF;
  const uint32_t fill = std::min(device & FILL_MASK, group & FILL_MASK);
  return shade | light | fill;
}

// Returns the group's converted geometry, building it when stale. The reference points into the
// group's slot, so it holds as long as the slot keeps that cache. Translucent groups pass through
// here twice in a render, and the second call normally finds the cache current.
const GroupDrawCache& PrepareGroup(const MeshGroup& group) {
  auto& slot = const_cast<GroupDrawCacheSlot&>(group.drawCache);
  if (!slot.cache) slot.cache = std::make_shared<GroupDrawCache>();
  GroupDrawCache& cache = *slot.cache;
  // Vertex or face edits are noticed through revision alone, so code that changes them must change
  // it too. Colour and source are compared separately because they are baked into the diffuse
  // values below.
  if (cache.revision == group.revision && cache.color == group.color && cache.source == group.colorSource)
    return cache;
  cache.revision = group.revision;
  cache.color = group.color;
  cache.source = group.colorSource;
  cache.vertices.resize(group.vertices.size());
  // A face-coloured group is judged by its single colour, such as 0x80FFFFFF. With vertex colours
  // the loop decides, and one vertex with alpha below 0xFF makes the whole group translucent.
  cache.translucent = (group.color >> 24) != 0xFF && group.colorSource == ColorSource::Face;
  for (size_t i = 0; i < group.vertices.size(); i++) {
    const SceneVertex& v = group.vertices[i];
    const uint32_t diffuse = group.colorSource == ColorSource::Vertex ? v.color : group.color;
    cache.translucent = cache.translucent || (diffuse >> 24) != 0xFF;
    cache.vertices[i] = {v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z,
                         diffuse,      v.tu,         v.tv};
  }
  // Faces become fans of triangles; wire frames show each face's own edges only.
  std::vector<uint32_t> triangles, edges;
  size_t at = 0;
  for (const uint32_t size : group.faceSizes) {
    // A quad with corners 0, 1, 2, 3 gives triangles 0-1-2 and 0-2-3, which suits convex faces.
    // Writing c + 1 < size instead of c < size - 1 keeps an unsigned size of 0 from wrapping
    // round; faces of fewer than three corners give no triangle.
    for (uint32_t c = 1; c + 1 < size; c++)
      triangles.insert(triangles.end(), {group.corners[at], group.corners[at + c], group.corners[at + c + 1]});
    // The remainder closes the outline: a quad gives 0-1, 1-2, 2-3 and 3-0, without the diagonal
    // that its two triangles share.
    for (uint32_t c = 0; c < size; c++) edges.insert(edges.end(), {group.corners[at + c], group.corners[at + (c + 1) % size]});
    at += size;
  }
  // Both forms are emptied, so a group that crosses the 65536 limit between builds keeps nothing
  // from its former form.
  cache.triangles.clear();
  cache.edges.clear();
  cache.triangleList.clear();
  cache.edgeList.clear();
  if (cache.vertices.size() <= kMaxIndexedVertices) {
    // Narrowing to 16 bits loses nothing here, as valid indices are at most 65535.
    cache.triangles.assign(triangles.begin(), triangles.end());
    cache.edges.assign(edges.begin(), edges.end());
  } else {
    for (uint32_t i : triangles) cache.triangleList.push_back(cache.vertices[i]);
    for (uint32_t i : edges) cache.edgeList.push_back(cache.vertices[i]);
  }
  return cache;
}

// A light's device description, worked out once in world space. The light itself is kept beside it
// because its enable frame is tested again for each frame that is drawn.
struct LightEntry {
  const Light* light;
  render::LightDesc desc;
};

// One visual with the world matrix its frame had while gathering. Deferred and worldSet_ hold
// addresses of these items, so items_ must not grow once drawing has begun.
struct DrawItem {
  const Frame* frame;
  Matrix4 world;
  Visual* visual;
};

// A translucent group waiting for the second pass. These are drawn in the order they were met in
// the tree, not sorted by distance.
struct Deferred {
  const MeshGroup* group;
  const DrawItem* item;
};

// Holds the state of a single render and is used for one Run. Gathering the whole tree before
// drawing lets a light deep in the tree reach visuals that come before it. The lights and world
// matrix last sent are remembered, to spare the device repeated calls.
class SceneRenderer {
 public:
  SceneRenderer(Viewport& viewport, Device& device, render::Device& immediate, render::Material* material)
      : viewport_(viewport), device_(device), d_(immediate), material_(material) {}

  Result Run(Frame* root) {
    // The camera's matrices, worked out once for the whole render.
    view_ = ToRender(viewport_.GetView());
    projection_ = ToRender(viewport_.GetProjection());
    // Rendering may start below the top of a tree, so the transforms above root are brought in
    // here.
    Gather(root, root->GetParent() ? root->GetParent()->GetWorldTransform() : MatrixIdentity());
    // Must precede SetBaseStates, whose fog settings are read from scene_.
    scene_ = root->GetScene();
    SetBaseStates();
    for (const DrawItem& item : items_) DrawVisual(item);
    // Groups with alpha come after everything opaque, without writing depth.
    for (const Deferred& d : deferred_) DrawGroup(*d.group, *d.item, true);
    // The engine draws its own meshes after the scene with the immediate device: the
    // camera's transforms and the lights of the whole scene stay in force for them.
    SetBaseStates();
    // SetBaseStates has just forgotten the lights sent, so this call sends them again. Enables
    // walks upward from root, so a light whose enable frame lies below root is left out.
    ApplyLights(root);
    // A failed draw is counted and the rest of the scene is still drawn; the caller learns of it
    // here.
    return failures_ ? Result::SceneUnableToExecute : Result::Ok;
  }

 private:
  void Gather(const Frame* frame, const Matrix4& parentWorld) {
    // Local comes first because vectors are rows: a point passes through its own frame's
    // transform, then the parent's. Passing the result down saves climbing to the root again for
    // each frame.
    const Matrix4 world = MatrixMultiply(frame->GetLocalTransform(), parentWorld);
    for (const Light* light : frame->GetLights()) AddLight(light, world);
    for (Visual* visual : frame->GetVisuals()) items_.push_back({frame, world, visual});
    for (const Frame* child : frame->GetChildren()) Gather(child, world);
  }

  void AddLight(const Light* light, const Matrix4& world) {
    if (light->GetType() == LightType::Ambient) {
      // Ambient lights have no place or direction and take none of the device's light slots;
      // ApplyLights sums their colours.
      ambient_.push_back(light);
      return;
    }
    render::LightDesc d = {};
    switch (light->GetType()) {
      case LightType::Point: d.type = render::LIGHT_POINT; break;
      case LightType::Spot: d.type = render::LIGHT_SPOT; break;
      case LightType::Directional: d.type = render::LIGHT_DIRECTIONAL; break;
      default: d.type = render::LIGHT_PARALLELPOINT; break;
    }
    d.colour = Colour(light->GetColor() | 0xFF000000u);
    // Row 3 of the world matrix is the frame's origin and row 2 its z axis, so a light sits at its
    // frame and shines along the frame's z. The axis is normalized because a scaled frame would
    // lengthen it.
    d.position = {world.m[3][0], world.m[3][1], world.m[3][2]};
    const Vector3 z = VectorNormalize({world.m[2][0], world.m[2][1], world.m[2][2]});
    d.direction = {z.x, z.y, z.z};
    d.range = light->GetRange();
    d.falloff = 1.0f;
    d.attenuation0 = light->GetConstantAttenuation();
    d.attenuation1 = light->GetLinearAttenuation();
    d.attenuation2 = light->GetQuadraticAttenuation();
    d.theta = light->GetUmbra();
    // Keeps the outer cone at least as wide as the inner one: an umbra of 0.5 with a penumbra of
    // 0.4 gives phi 0.5.
    d.phi = std::max(light->GetPenumbra(), light->GetUmbra());
    d.flags = render::LIGHTFLAG_ACTIVE;
    lights_.push_back({light, d});
  }

  // A light without an enable frame reaches everything. Otherwise it reaches that frame and what
  // lies below it, which is found by climbing from the drawn frame through its parents.
  static bool Enables(const Light* light, const Frame* frame) {
    const Frame* enable = light->GetEnableFrame();
    if (!enable) return true;
    for (const Frame* f = frame; f; f = f->GetParent())
      if (f == enable) return true;
    return false;
  }

  // The lights in force for visuals on this frame (at most the device's eight).
  void ApplyLights(const Frame* frame) {
    std::vector<render::LightDesc> active;
    uint32_t r = 0, g = 0, b = 0;
    for (const Light* light : ambient_)
      if (Enables(light, frame)) {
        const uint32_t c = light->GetColor();
        // Channels are summed apart in 32 bits and capped later, so two lights of 0x808080 give
        // 256 and end as 255 instead of spilling into the next channel.
        r += (c >> 16) & 0xFF, g += (c >> 8) & 0xFF, b += c & 0xFF;
      }
    // Gather order decides who gets a slot: once eight enabled lights are taken, later ones are
    // dropped for this frame.
    for (const LightEntry& entry : lights_)
      if (active.size() < 8 && Enables(entry.light, frame)) active.push_back(entry.desc);
    const uint32_t ambient = std::min(r, 255u) << 16 | std::min(g, 255u) << 8 | std::min(b, 255u);
    // Sends nothing when the device already has exactly these lights. The comparison is by bytes,
    // and a difference that does not matter costs no more than sending them again.
    if (lightsSet_ && ambient == ambientSet_ && active.size() == lightsInForce_.size() &&
        std::equal(active.begin(), active.end(), lightsInForce_.begin(),
                   [](const render::LightDesc& a, const render::LightDesc& c) {
                     return std::memcmp(&a, &c, sizeof a) == 0;
                   }))
      return;
    d_.SetLightState(render::LIGHTSTATE_AMBIENT, ambient);
    d_.SetLights(active.data(), static_cast<uint32_t>(active.size()));
    // Moved after SetLights has been given the data, since the vector is empty or unspecified from
    // here on.
    lightsInForce_ = std::move(active);
    ambientSet_ = ambient;
    lightsSet_ = true;
  }

  // Puts the device into the state DrawGroup builds on. It runs at the start, after each user
  // visual and at the end, so a state that some group changes and others do not set again belongs
  // here.
  void SetBaseStates() {
    d_.SetTransform(render::TRANSFORM_VIEW, view_);
    d_.SetTransform(render::TRANSFORM_PROJECTION, projection_);
    d_.SetRenderState(render::RENDERSTATE_ZENABLE, 1);
    d_.SetRenderState(render::RENDERSTATE_ZFUNC, render::CMP_LESSEQUAL);
    d_.SetRenderState(render::RENDERSTATE_ZWRITEENABLE, 1);
    d_.SetRenderState(render::RENDERSTATE_CULLMODE, render::CULL_CCW);
    d_.SetRenderState(render::RENDERSTATE_FILLMODE, render::FILL_SOLID);
    d_.SetRenderState(render::RENDERSTATE_ALPHATESTENABLE, 0);
    // With a reference of 0, an alpha of 0 fails and 1 or more passes. The test itself stays off
    // until SetTexture meets a decal-transparent texture.
    d_.SetRenderState(render::RENDERSTATE_ALPHAFUNC, render::CMP_GREATER);
    d_.SetRenderState(render::RENDERSTATE_ALPHAREF, 0);
    d_.SetRenderState(render::RENDERSTATE_ALPHABLENDENABLE, 0);
    d_.SetRenderState(render::RENDERSTATE_COLORKEYENABLE, 0);
    d_.SetRenderState(render::RENDERSTATE_DITHERENABLE, device_.GetDither() ? 1 : 0);
    device_.SetTextureQuality(device_.GetTextureQuality());  // the filters
    d_.SetTextureStageState(0, render::TSS_COLORARG1, render::TA_TEXTURE);
    d_.SetTextureStageState(0, render::TSS_COLORARG2, render::TA_DIFFUSE);
    d_.SetTextureStageState(0, render::TSS_ALPHAARG1, render::TA_TEXTURE);
    d_.SetTextureStageState(0, render::TSS_ALPHAARG2, render::TA_DIFFUSE);
    SetFog();
    // Makes the next ApplyLights send its lights even if they equal the remembered ones, because
    // the device may hold others by now.
    lightsSet_ = false;
  }

  // Fog is worked out either by table or by vertex. Each branch sets the other method's mode to
  // FOG_NONE, so what an earlier scene or a callback left behind cannot act as well.
  void SetFog() {
    if (!scene_->GetSceneFogEnable()) {
      d_.SetRenderState(render::RENDERSTATE_FOGENABLE, 0);
      return;
    }
    float start, end, density;
    scene_->GetSceneFogParams(&start, &end, &density);
    const uint32_t mode = scene_->GetSceneFogMode() == FogMode::Exponential          ? render::FOG_EXP
                          : scene_->GetSceneFogMode() == FogMode::ExponentialSquared ? render::FOG_EXP2
                                                                                     : render::FOG_LINEAR;
    d_.SetRenderState(render::RENDERSTATE_FOGENABLE, 1);
    d_.SetRenderState(render::RENDERSTATE_FOGCOLOR, scene_->GetSceneFogColor());
    if (scene_->GetSceneFogMethod() == FogMethod::Table) {
      d_.SetLightState(render::LIGHTSTATE_FOGMODE, render::FOG_NONE);
      d_.SetRenderState(render::RENDERSTATE_FOGTABLEMODE, mode);
      // Device states are 32-bit integers, so floats travel as their bit patterns: 1.0f is sent as
      // 0x3F800000, not as 1.
      d_.SetRenderState(render::RENDERSTATE_FOGTABLESTART, render::FloatBits(start));
      d_.SetRenderState(render::RENDERSTATE_FOGTABLEEND, render::FloatBits(end));
      d_.SetRenderState(render::RENDERSTATE_FOGTABLEDENSITY, render::FloatBits(density));
    } else {
      d_.SetRenderState(render::RENDERSTATE_FOGTABLEMODE, render::FOG_NONE);
      d_.SetLightState(render::LIGHTSTATE_FOGMODE, mode);
      d_.SetLightState(render::LIGHTSTATE_FOGSTART, render::FloatBits(start));
      d_.SetLightState(render::LIGHTSTATE_FOGEND, render::FloatBits(end));
      d_.SetLightState(render::LIGHTSTATE_FOGDENSITY, render::FloatBits(density));
    }
  }

  void DrawVisual(const DrawItem& item) {
    if (UserVisual* user = item.visual->AsUserVisual()) {
      // Sent before the first call, so the callback finds its world transform and lights in place.
      d_.SetTransform(render::TRANSFORM_WORLD, ToRender(item.world));
      ApplyLights(item.frame);
      if (user->Call(UserVisualReason::CanSee, &device_, &viewport_)) {
        // The can-see call may turn or move the visual's frame (to face the camera): the
        // visual is drawn where its frame stands now.
        d_.SetTransform(render::TRANSFORM_WORLD, ToRender(item.frame->GetWorldTransform()));
        user->Call(UserVisualReason::Render, &device_, &viewport_);
      }
      // The callback may have changed anything.
      d_.SetCurrentViewport(viewport_.GetDirect3DViewport());
      SetBaseStates();
      // Needed even though later items differ: a mesh whose opaque group was drawn before this
      // callback may have a translucent group deferred. Its item would still equal worldSet_, and
      // the group would be drawn with the callback's transform.
      worldSet_ = nullptr;
      return;
    }
    const std::vector<MeshGroup>* groups = nullptr;
    if (const Mesh* mesh = item.visual->AsMesh()) groups = &mesh->GetGroups();
    if (const MeshBuilder* builder = item.visual->AsMeshBuilder()) groups = &builder->GetGroups();
    if (!groups) return;
    for (const MeshGroup& group : *groups) {
      if (group.faceSizes.empty()) continue;
      // The deferred entry points into the mesh's own group vector, so those groups must stay
      // where they are until the second pass.
      if (PrepareGroup(group).translucent)
        deferred_.push_back({&group, &item});
      else
        DrawGroup(group, item, false);
    }
  }

  void SetMaterial(const MeshGroup& group) {
    // Starting from zero means a group without a material gets no specular, no emissive light and
    // a power of 0, which also turns specular off below.
    render::MaterialDesc m = {};
    m.diffuse = m.ambient = Colour(group.color);
    if (group.material) {
      float r, g, b;
      group.material->GetSpecular(&r, &g, &b);
      m.specular = {r, g, b, 1};
      group.material->GetEmissive(&r, &g, &b);
      m.emissive = {r, g, b, 1};
      m.power = group.material->GetPower();
    }
    material_->SetMaterial(m);
    d_.SetLightState(render::LIGHTSTATE_MATERIAL, material_->GetHandle());
    d_.SetRenderState(render::RENDERSTATE_SPECULARENABLE, m.power > 0 ? 1 : 0);
  }

  void SetTexture(const MeshGroup& group) {
    // A null result from PrepareForRender is treated like no texture: SELECTARG2 then passes the
    // diffuse colour through. With a texture the two are multiplied, so a texel of 0.5 under a
    // diffuse of 0.5 gives 0.25.
    render::Texture* texture = group.texture ? group.texture->PrepareForRender() : nullptr;
    d_.SetTexture(0, texture);
    const uint32_t op = texture ? render::TOP_MODULATE : render::TOP_SELECTARG2;
    d_.SetTextureStageState(0, render::TSS_COLOROP, op);
    d_.SetTextureStageState(0, render::TSS_ALPHAOP, op);
    // Decal-transparent texels carry alpha 0 and are left out; testing costs the early
    // depth test, so only such textures turn it on.
    d_.SetRenderState(render::RENDERSTATE_ALPHATESTENABLE,
                      texture && group.texture->GetDecalTransparency() ? 1 : 0);
  }

  // Draws one group in either pass. It sets again the states that vary between groups, so the
  // order of groups within a pass does not affect them.
  void DrawGroup(const MeshGroup& group, const DrawItem& item, bool translucent) {
    const GroupDrawCache& cache = PrepareGroup(group);
    const uint32_t quality = EffectiveQuality(device_.GetQuality(), group.quality);
    const bool lit = (quality & LIGHT_ON) != 0;
    // Groups of one visual share its item, so the matrix is sent once for a run of them.
    if (worldSet_ != &item) {
      d_.SetTransform(render::TRANSFORM_WORLD, ToRender(item.world));
      worldSet_ = &item;
    }
    // Unlit groups leave the device's lights alone, as DP_DONOTLIGHT below makes the draw ignore
    // them.
    if (lit) ApplyLights(item.frame);
    SetMaterial(group);
    SetTexture(group);
    d_.SetLightState(render::LIGHTSTATE_COLORVERTEX, group.colorSource == ColorSource::Vertex ? 1 : 0);
    d_.SetRenderState(render::RENDERSTATE_SHADEMODE,
                      (quality & SHADE_MASK) == SHADE_FLAT ? render::SHADE_FLAT : render::SHADE_GOURAUD);
    d_.SetRenderState(render::RENDERSTATE_ALPHABLENDENABLE, translucent ? 1 : 0);
    if (translucent) {
      d_.SetRenderState(render::RENDERSTATE_SRCBLEND, render::BLEND_SRCALPHA);
      d_.SetRenderState(render::RENDERSTATE_DESTBLEND, render::BLEND_INVSRCALPHA);
    }
    // Depth is still tested, so opaque surfaces hide translucent ones behind them. Not writing it
    // keeps a near translucent group from blocking a farther one drawn later.
    d_.SetRenderState(render::RENDERSTATE_ZWRITEENABLE, translucent ? 0 : 1);
    // A group without perspective-correct mapping has its textures interpolated affinely.
    d_.SetRenderState(render::RENDERSTATE_TEXTUREPERSPECTIVE,
                      (group.mapping & Mapping::PerspectiveCorrect) ? 1u : 0u);
    const uint32_t flags = lit ? 0u : static_cast<uint32_t>(render::DP_DONOTLIGHT);
    const uint32_t fill = quality & FILL_MASK;
    // Points go without indices, so a vertex shared by several faces is drawn once.
    if (fill == FILL_POINTS)
      Draw(render::PT_POINTLIST, cache.vertices, nullptr, cache.vertices, flags);
    else if (fill == FILL_WIREFRAME)
      Draw(render::PT_LINELIST, cache.vertices, &cache.edges, cache.edgeList, flags);
    else
      Draw(render::PT_TRIANGLELIST, cache.vertices, &cache.triangles, cache.triangleList, flags);
  }

  // Indexed when the group is small enough, else the expanded list in pieces the device takes.
  void Draw(render::PrimitiveType type, const std::vector<DrawVertex>& vertices, const std::vector<uint16_t>* indices,
            const std::vector<DrawVertex>& expanded, uint32_t flags) {
    if (vertices.empty()) return;
    if (vertices.size() <= kMaxIndexedVertices) {
      Result r;
      if (indices)
        r = indices->empty() ? Result::Ok
                             : d_.DrawIndexedPrimitive(type, kDrawFvf, vertices.data(),
                                                       static_cast<uint32_t>(vertices.size()), indices->data(),
                                                       static_cast<uint32_t>(indices->size()), flags);
      else
        r = d_.DrawPrimitive(type, kDrawFvf, vertices.data(), static_cast<uint32_t>(vertices.size()), flags);
      if (r != Result::Ok) failures_++;
      return;
    }
    // Without indices the vertices are already the list to draw; otherwise the cache has written
    // out one vertex per index.
    const std::vector<DrawVertex>& list = indices ? expanded : vertices;
    // A piece must hold whole primitives: 65535 is 3 × 21845 and 65536 is 2 × 32768. A triangle
    // list of 70002 vertices goes as 65535 and then 4467, with no triangle split.
    const size_t piece = type == render::PT_TRIANGLELIST ? 65535 : type == render::PT_LINELIST ? 65536 : 65536;
    for (size_t at = 0; at < list.size(); at += piece) {
      const uint32_t count = static_cast<uint32_t>(std::min(piece, list.size() - at));
      if (d_.DrawPrimitive(type, kDrawFvf, list.data() + at, count, flags) != Result::Ok) failures_++;
    }
  }

  Viewport& viewport_;
  Device& device_;
  render::Device& d_;
  render::Material* material_;
  const Frame* scene_ = nullptr;
  render::Matrix view_ = {}, projection_ = {};
  std::vector<const Light*> ambient_;
  std::vector<LightEntry> lights_;
  std::vector<DrawItem> items_;
  std::vector<Deferred> deferred_;
  std::vector<render::LightDesc> lightsInForce_;
  uint32_t ambientSet_ = 0;
  bool lightsSet_ = false;
  // The item whose world matrix the device holds, or null when that is unknown.
  const DrawItem* worldSet_ = nullptr;
  int failures_ = 0;
};

}  // namespace

Result Viewport::Render(Frame* frame) {
  if (!frame) return Result::SceneBadValue;
  if (!camera_) return Result::SceneUnableToExecute;
  render::Device* immediate = device_->GetImmediateDevice();
  render::Viewport* viewport = PrepareImmediate();
  if (!immediate || !viewport) return Result::SceneBadDevice;
  // Created by the first render that gets this far and kept in the viewport, so later renders
  // reuse it.
  if (!material_ && immediate->CreateMaterial(&material_) != Result::Ok) return Result::SceneBadDevice;
  Result result = immediate->BeginScene();
  if (result != Result::Ok) return result;
  immediate->SetCurrentViewport(viewport);
  // From BeginScene's success to EndScene there is no early return, so the two stay paired even
  // when drawing fails.
  SceneRenderer renderer(*this, *device_.Get(), *immediate, material_);
  result = renderer.Run(frame);
  // Draws that waited in the device are sent now; their failure is the render's.
  const Result ended = immediate->EndScene();
  return result == Result::Ok && ended != Result::Ok ? Result::SceneUnableToExecute : result;
}

}  // namespace platform::scene
