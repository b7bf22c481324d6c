// Viewports: the engine's viewports over the scene layer's.
#include "Viewports.h"

#include <cmath>
#include <vector>

#include "Containers.h"
#include "Error.h"
#include "Main.h"
#include "Memory.h"
#include "Mesh.h"
#include "Pool.h"
#include "dxbug.h"
#include "platform/render/Device.h"
#include "platform/scene/Device.h"
#include "platform/scene/Mesh.h"
#include "platform/scene/SceneLayer.h"
#include "platform/scene/Viewport.h"

namespace scene = platform::scene;
namespace render = platform::render;
using platform::Result;

namespace {

// Keeps a pool of viewport records, each wrapping a viewport of the scene layer, and routes
// sizing, cameras, clipping, rendering, fading and picking through them. Most calls first check
// the record with ViewportOrFatal and then forward to the scene viewport. Field easing is the one
// piece of state that spans calls: Viewport_SmoothSetField stores a target and Viewport_Render
// moves towards it. Picking builds a list on the heap, which the reading functions walk and
// Viewport_FreePickList releases. Creating and sizing by fractions need the device from Main,
// because its size turns them into pixels.
struct ViewportModule {
  Pool<Viewport> pool{__FILE__, VIEWPORT_MAXBLOCKS};
  int initialised = 0;
};

ViewportModule viewportModule;

// The field moves this close to its target before it takes the target exactly.
constexpr float kFieldSnap = 1e-4f;

// Without a device the size is 0, and Viewport_CreatePixel then refuses a positive width or
// height.
int DeviceWidth() {
  scene::Device* device = Main_GetDevice();
  return device ? static_cast<int>(device->GetWidth()) : 0;
}

int DeviceHeight() {
  scene::Device* device = Main_GetDevice();
  return device ? static_cast<int>(device->GetHeight()) : 0;
}

// Callers must still test the answer: after the report it is null, and they leave with a neutral
// result. The text goes through "%s", so a percent sign in it is not read as a format.
scene::Viewport* ViewportOrFatal(Viewport* viewport, const char* text) {
  if (!viewport || !viewport->viewport) {
    ERROR_FATAL("%s", text);
    return nullptr;
  }
  return viewport->viewport;
}

}  // namespace

void Viewport_Initialise(void) {
  viewportModule.pool.Clear();
  viewportModule.initialised = 1;
}

// The scene viewports are released before the blocks are freed, because the records in those
// blocks hold the pointers to them.
void Viewport_Shutdown(void) {
  viewportModule.pool.ForEachInUse([](Viewport* viewport) {
    if (viewport->viewport) viewport->viewport->Release();
    viewport->viewport = nullptr;
  });
  viewportModule.pool.FreeBlocks();
  viewportModule.initialised = 0;
}

// Fractions are cut towards zero to whole pixels, and negative ones keep their meaning of counting
// from the far edge. On a device 640 wide, x -0.25 and width 0.25 become -160 and 160, which
// Viewport_CreatePixel places at 480 to 640.
Viewport* Viewport_Create(float x, float y, float width, float height, Container* camera) {
  const float w = static_cast<float>(DeviceWidth()), h = static_cast<float>(DeviceHeight());
  return Viewport_CreatePixel(static_cast<int>(x * w), static_cast<int>(y * h), static_cast<int>(width * w),
                              static_cast<int>(height * h), camera);
}

Viewport* Viewport_CreatePixel(int x, int y, int width, int height, Container* camera) {
  const int deviceWidth = DeviceWidth(), deviceHeight = DeviceHeight();
  // This has to come before the bounds test. With a width of 640, x -160 becomes 480 and can pass,
  // while x -700 becomes -60 and is refused.
  if (x < 0) x += deviceWidth;
  if (y < 0) y += deviceHeight;
  // Compared as unsigned numbers, so that a left or top edge still outside is refused too.
  if (static_cast<uint32_t>(x + width) > static_cast<uint32_t>(deviceWidth) ||
      static_cast<uint32_t>(y + height) > static_cast<uint32_t>(deviceHeight) || x < 0 || y < 0) {
    ERROR_WARNING("Invalid sizes provided to Viewport_CreatePixel()");
    return nullptr;
  }
  scene::SceneLayer* layer = Main_GetD3DRM();
  // The camera is optional here and goes on as a null frame; Viewport_SetCamera can set one later.
  scene::Frame* cameraFrame = camera ? camera->masterFrame : nullptr;
  scene::Viewport* created =
      layer ? layer->CreateViewport(Main_GetDevice(), cameraFrame, x, y, width, height) : nullptr;
  if (!created) {
    ERROR_WARNING("CreateViewport() call failed");
    return nullptr;
  }
  Viewport* viewport = viewportModule.pool.Take(__LINE__);
  if (!viewport) {
    // Without a record nothing would own the new scene viewport, so it is released here.
    created->Release();
    return nullptr;
  }
  viewport->viewport = created;
  // Links the scene viewport back to its record; the record's own field gives the other direction.
  created->SetAppData(reinterpret_cast<uintptr_t>(viewport));
  // Zero means no easing, so the first render leaves the field as it is.
  viewport->smoothFieldTarget = 0.0f;
  return viewport;
}

// Uses the same conversion from fractions as Viewport_Create, but the result goes to
// Viewport_ConfigurePixel, which does not count negative positions from the far edge.
int Viewport_Configure(Viewport* viewport, float x, float y, float width, float height) {
  const float w = static_cast<float>(DeviceWidth()), h = static_cast<float>(DeviceHeight());
  return Viewport_ConfigurePixel(viewport, static_cast<int>(x * w), static_cast<int>(y * h),
                                 static_cast<int>(width * w), static_cast<int>(height * h));
}

int Viewport_ConfigurePixel(Viewport* viewport, int x, int y, int width, int height) {
  scene::Viewport* vp = ViewportOrFatal(viewport, "NULL passed as viewport to Viewport_Configure()");
  if (!vp) return 0;
  // The rectangle is not checked against the device here; the scene layer decides, and its refusal
  // becomes a warning and the answer 0.
  if (platform::Failed(vp->Configure(x, y, width, height))) {
    ERROR_WARNING("Invalid values passed to Viewport_Configure()");
    return 0;
  }
  return 1;
}

// Reads the first slot of the first block without asking whether it is in use. Viewport_Remove
// nulls the field, so a removed viewport in that slot answers null.
scene::Viewport* Viewport_GetFirstRMViewport(void) {
  Viewport* first = viewportModule.pool.blockCount > 0 ? &viewportModule.pool.blocks[0][0] : nullptr;
  return first ? first->viewport : nullptr;
}

// Either output may be null. With a bad viewport neither is written, so callers should set them
// beforehand.
void Viewport_GetSize(Viewport* viewport, int* width, int* height) {
  scene::Viewport* vp = ViewportOrFatal(viewport, "NULL passed to Viewport_GetSize()");
  if (!vp) return;
  if (width) *width = vp->GetWidth();
  if (height) *height = vp->GetHeight();
}

// Unlike at creation, a null camera is an error here. The scene layer gets the container's
// masterFrame, and Viewport_GetCamera turns such a frame back into its container.
void Viewport_SetCamera(Viewport* viewport, Container* camera) {
  if (!viewport || !viewport->viewport || !camera) {
    ERROR_FATAL("NULL passed as viewport or container to Viewport_SetCamera()");
    return;
  }
  if (platform::Failed(viewport->viewport->SetCamera(camera->masterFrame))) ERROR_WARNING("Cannot set container as camera");
}

Container* Viewport_GetCamera(Viewport* viewport) {
  scene::Viewport* vp = ViewportOrFatal(viewport, "NULL passed to Viewport_GetCamera()");
  if (!vp) return nullptr;
  scene::Frame* camera = vp->GetCamera();
  if (!camera) {
    ERROR_WARNING("Viewport has no camera");
    return nullptr;
  }
  return Container_Frame_GetOwner(camera);
}

void Viewport_SetBackClip(Viewport* viewport, float distance) {
  scene::Viewport* vp = ViewportOrFatal(viewport, "NULL passed to Viewport_SetBackClip()");
  // A refused distance is only warned about, and the caller gets no answer; Viewport_GetBackClip
  // can be read to see what holds.
  if (vp && platform::Failed(vp->SetBack(distance))) ERROR_WARNING("Cannot set back clipping plane distance");
}

void Viewport_SetFrontClip(Viewport* viewport, float distance) {
  scene::Viewport* vp = ViewportOrFatal(viewport, "NULL passed to Viewport_SetFrontClip()");
  if (vp && platform::Failed(vp->SetFront(distance))) ERROR_WARNING("Cannot set front clipping plane distance");
}

float Viewport_GetBackClip(Viewport* viewport) {
  scene::Viewport* vp = ViewportOrFatal(viewport, "NULL passed to Viewport_GetBackClip()");
  return vp ? vp->GetBack() : 0.0f;
}

float Viewport_GetFrontClip(Viewport* viewport) {
  scene::Viewport* vp = ViewportOrFatal(viewport, "NULL passed to Viewport_GetFrontClip()");
  return vp ? vp->GetFront() : 0.0f;
}

void Viewport_SetField(Viewport* viewport, float field) {
  scene::Viewport* vp = ViewportOrFatal(viewport, "NULL passed to Viewport_SetField()");
  if (!vp) return;
  vp->SetField(field);
  // Setting the field directly cancels a running easing, which would otherwise pull it away again
  // at the next render.
  viewport->smoothFieldTarget = 0.0f;
}

// Only stores the target; the field itself moves in Viewport_Render. As 0 stands for no target,
// passing 0 stops the easing where it is.
void Viewport_SmoothSetField(Viewport* viewport, float field) {
  if (ViewportOrFatal(viewport, "NULL passed to Viewport_SmoothSetField()")) viewport->smoothFieldTarget = field;
}

float Viewport_GetField(Viewport* viewport) {
  scene::Viewport* vp = ViewportOrFatal(viewport, "NULL passed to Viewport_GetField()");
  return vp ? vp->GetField() : 0.0f;
}

// The scene is reached through the camera's frame, so a viewport without a camera answers null.
scene::Frame* Viewport_GetScene(Viewport* viewport) {
  scene::Viewport* vp = ViewportOrFatal(viewport, "NULL passed to Viewport_GetScene()");
  scene::Frame* camera = vp ? vp->GetCamera() : nullptr;
  return camera ? camera->GetScene() : nullptr;
}

void Viewport_Clear(Viewport* viewport, int full) {
  scene::Viewport* vp = ViewportOrFatal(viewport, "NULL passed to Viewport_Clear()");
  if (!vp) return;
  // The plain clear is left to the scene layer. The full one goes to the render viewport directly,
  // with the background colour of the camera's scene, or 0 when there is no scene.
  if (!full) {
    vp->Clear(scene::CLEAR_ALL);
    return;
  }
  scene::Frame* sceneFrame = Viewport_GetScene(viewport);
  const uint32_t colour = sceneFrame ? sceneFrame->GetSceneBackground() : 0;
  render::Viewport* immediate = vp->GetDirect3DViewport();
  if (!immediate) return;
  // The rectangle holds edges, not sizes: right and bottom are position plus size, in device
  // pixels. Depth is cleared to 1, the far end of its range.
  const render::Rect rect = {vp->GetX(), vp->GetY(), vp->GetX() + vp->GetWidth(), vp->GetY() + vp->GetHeight()};
  immediate->Clear(1, &rect, render::CLEAR_TARGET | render::CLEAR_ZBUFFER, colour, 1.0f, 0);
}

namespace {

void EaseField(Viewport* viewport, float elapsed) {
  // This also keeps the division below away from zero when no time has passed.
  if (viewport->smoothFieldTarget == 0.0f || elapsed <= 0.0f) return;
  const float target = viewport->smoothFieldTarget;
  const float b = 4.0f / elapsed;
  // A weighted mean of the present field and the target, so a long frame cannot overshoot. From
  // field 1 to target 2, elapsed 1 gives b = 4 and (4 * 1 + 2) / 5 = 1.2; elapsed 4 gives b = 1
  // and 1.5.
  float field = (b * viewport->viewport->GetField() + target) / (b + 1.0f);
  // Rounding could leave the field a hair short of the target for ever.
  if (std::fabs(field - target) <= kFieldSnap) field = target;
  viewport->viewport->SetField(field);
  // The exact comparison works because the snap above assigns the target itself. Clearing it ends
  // the easing.
  if (field == target) viewport->smoothFieldTarget = 0.0f;
}

}  // namespace

void Viewport_Render(Viewport* viewport, Container* root, float elapsed) {
  if (!viewport || !viewport->viewport || !root) {
    ERROR_FATAL("NULL passed as viewport or container to Viewport_Render()");
    return;
  }
  // Stays set during the deferred mesh work as well, and is cleared on both the failing and the
  // succeeding path.
  viewport->rendering = 1;
  // Eased before drawing, so that this frame already shows the new field.
  EaseField(viewport, elapsed);
  const Result result = viewport->viewport->Render(root->masterFrame);
  if (platform::Failed(result)) {
    ERROR_WARNING("Cannot render viewport");
    DXBUG_SETERROR(result, DXBUG_D3DRM);
    // What the meshes deferred must not wait for the next render, whose meshes may be gone.
    Mesh_ClearPostRenderList();
  } else {
    Mesh_PostRenderAll(viewport);
  }
  viewport->rendering = 0;
}

// Draws a black quad whose opacity is 1 - level over what has been rendered, so it belongs after
// Viewport_Render.
void Viewport_DrawFade(Viewport* viewport, float level) {
  scene::Viewport* vp = ViewportOrFatal(viewport, "NULL passed to Viewport_DrawFade()");
  render::Device* device = Main_GetImmediateDevice();
  if (!vp || !device) return;
  level = level < 0.0f ? 0.0f : (level > 1.0f ? 1.0f : level);
  // Only the alpha byte is filled and the colour stays black. Level 0.25 gives 0.75 * 255 =
  // 191.25, cut to 191, so the value is 0xBF000000.
  const uint32_t colour = static_cast<uint32_t>((1.0f - level) * 255.0f) << 24;
  const float w = static_cast<float>(vp->GetWidth()), h = static_cast<float>(vp->GetHeight());
  struct FadeVertex {
    float x, y, z, rhw;
    uint32_t colour;
  };
  // The corners are already in screen pixels with rhw 1, so no transform applies. The order top
  // left, top right, bottom left, bottom right makes two triangles of the strip.
  const FadeVertex vertices[4] = {{0, 0, 0, 1, colour}, {w, 0, 0, 1, colour}, {0, h, 0, 1, colour}, {w, h, 0, 1, colour}};
  if (render::Viewport* immediate = vp->GetDirect3DViewport()) device->SetCurrentViewport(immediate);
  // A texture left from the scene would tint the quad, so it is unbound in the way that the
  // texture flag calls for.
  if (Main_GetFlags() & MAINFLAG_TEXTUREHANDLES)
    device->SetRenderState(render::RENDERSTATE_TEXTUREHANDLE, 0);
  else
    device->SetTexture(0, nullptr);
  // The blend leaves scene * (1 - alpha), because the source is black. With depth test and depth
  // writes off, the quad is not hidden by nearer geometry and the depth buffer keeps its contents.
  Main_ChangeRenderState(render::RENDERSTATE_ALPHABLENDENABLE, 1);
  Main_ChangeRenderState(render::RENDERSTATE_SRCBLEND, render::BLEND_SRCALPHA);
  Main_ChangeRenderState(render::RENDERSTATE_DESTBLEND, render::BLEND_INVSRCALPHA);
  Main_ChangeRenderState(render::RENDERSTATE_ZENABLE, 0);
  Main_ChangeRenderState(render::RENDERSTATE_ZWRITEENABLE, 0);
  device->BeginScene();
  device->DrawPrimitive(render::PT_TRIANGLESTRIP, render::FVF_XYZRHW | render::FVF_DIFFUSE, vertices, 4,
                        render::DP_WAIT | render::DP_DONOTLIGHT);
  device->EndScene();
  Main_RestoreStates(0);
}

void Viewport_Remove(Viewport* viewport) {
  // The pool's mark catches a second removal of the same record as well as null.
  if (!viewport || !Pool<Viewport>::InUse(viewport)) {
    ERROR_FATAL("NULL passed to Viewport_Remove()");
    return;
  }
  viewportModule.pool.Give(viewport);
  if (viewport->viewport) viewport->viewport->Release();
  // Until the slot is taken again, a stale pointer to this record fails the check in
  // ViewportOrFatal instead of reaching a released object.
  viewport->viewport = nullptr;
}

// The answer is homogeneous: x and y still have to be divided by w, as Viewport_WorldToScreen
// does. With a null argument screen is left untouched.
void Viewport_Transform(Viewport* viewport, scene::Vector4* screen, const Vec3* world) {
  scene::Viewport* vp = ViewportOrFatal(viewport, "NULL passed to Viewport_Transform()");
  if (vp && screen && world) vp->Transform(*screen, scene::Vector3{world->x, world->y, world->z});
}

void Viewport_InverseTransform(Viewport* viewport, Vec3* world, const scene::Vector4* screen) {
  scene::Viewport* vp = ViewportOrFatal(viewport, "NULL passed to Viewport_InverseTransform()");
  if (!vp || !world || !screen) return;
  scene::Vector3 out;
  vp->InverseTransform(out, *screen);
  *world = {out.x, out.y, out.z};
}

float* Viewport_WorldToScreen(Viewport* viewport, float* out, const Vec3* world) {
  scene::Vector4 screen;
  Viewport_Transform(viewport, &screen, world);
  // Dividing by w gives the pixel position: x 640 and y 480 with w 2 land on 320, 240.
  out[0] = screen.x / screen.w;
  out[1] = screen.y / screen.w;
  return out;
}

float* Viewport_WorldPointToScreen(Viewport* viewport, float* out, float x, float y, float z) {
  const Vec3 world = {x, y, z};
  return Viewport_WorldToScreen(viewport, out, &world);
}

namespace {

// Takes the first frame in the pick's list that has an owner other than the root. The root is
// passed over because it would hide that no real container was hit; then the answer is null.
Container* PickedContainer(const scene::PickRecord& pick) {
  for (const scene::Ref<scene::Frame>& frame : pick.frames) {
    Container* owner = Container_FindOwner(frame.Get());
    if (owner && owner != Container_GetRoot()) return owner;
  }
  return nullptr;
}

}  // namespace

// Null means only that the list itself could not be allocated. A bad viewport, a failed pick or no
// hit gives an empty list, which still has to go to Viewport_FreePickList.
PickList* Viewport_Pick(Viewport* viewport, int x, int y) {
  scene::Viewport* vp = ViewportOrFatal(viewport, "NULL passed to Viewport_Pick()");
  PickList* list = static_cast<PickList*>(Mem_Alloc(sizeof(PickList)));
  if (!list) return nullptr;
  *list = PickList{};
  std::vector<scene::PickRecord> picks;
  if (!vp || platform::Failed(vp->Pick(x, y, picks)) || picks.empty()) return list;
  list->entries = static_cast<PickEntry*>(Mem_Alloc(sizeof(PickEntry) * picks.size()));
  if (!list->entries) return list;
  for (const scene::PickRecord& pick : picks) {
    // The count grows along with the filled entries and ends at the number of picks, which is the
    // size allocated.
    PickEntry& entry = list->entries[list->count++];
    entry.container = PickedContainer(pick);
    entry.group = pick.group;
    entry.face = pick.face;
    // The pick position is in screen space; with w set to 1 it can go through the inverse
    // transform to become the world position.
    const scene::Vector4 screen = {pick.position.x, pick.position.y, pick.position.z, 1.0f};
    Viewport_InverseTransform(viewport, &entry.position, &screen);
    // An extra group mesh of a separated mesh carries its group number.
    scene::Mesh* mesh = pick.visual ? pick.visual->AsMesh() : nullptr;
    // The number is taken only from a mesh that is not the container's own and has app data. The
    // top bit is masked off: 0x80000003 gives group 3, and 0x80000000 gives group 0 while still
    // differing from no app data.
    Container* owner = entry.container;
    if (mesh && owner && owner->type == CONTAINER_MESH && owner->typeData && mesh != owner->typeData->mesh &&
        mesh->GetAppData() != 0)
      entry.group = static_cast<int>(mesh->GetAppData() & 0x7FFFFFFFu);
  }
  return list;
}

// Frees the list and its entries; the containers named in them are not touched.
void Viewport_FreePickList(PickList* list) {
  if (!list) return;
  Mem_Free(list->entries);
  Mem_Free(list);
}

// Reports the first entry for the container, even if it was hit several times. The outputs may be
// null and stay unwritten when the answer is 0. A null container matches entries for which no
// owner was found.
int Viewport_GetPickInfo(const PickList* list, Container* container, int* group, int* face, Vec3* position) {
  for (int i = 0; list && i < list->count; i++) {
    const PickEntry& entry = list->entries[i];
    if (entry.container != container) continue;
    if (group) *group = entry.group;
    if (face) *face = entry.face;
    if (position) *position = entry.position;
    return 1;
  }
  return 0;
}

// Stops at the first entry for which fn answers nonzero. Null means that no visit stopped the
// walk, or that the stopping entry has no container; fn can tell the two apart through data.
Container* Viewport_RunThroughPickList(const PickList* list, ViewportPickVisit fn, void* data) {
  for (int i = 0; list && fn && i < list->count; i++) {
    PickEntry& entry = list->entries[i];
    // fn gets the address of the stored position, so a change it makes remains in the list.
    if (fn(entry.container, entry.group, entry.face, &entry.position, data)) return entry.container;
  }
  return nullptr;
}

void Container_SetViewportBackground(Viewport* viewport) {
  scene::Viewport* vp = ViewportOrFatal(viewport, "NULL passed to Container_SetViewportBackground()");
  render::Device* device = Main_GetImmediateDevice();
  render::Viewport* immediate = vp ? vp->GetDirect3DViewport() : nullptr;
  if (!device || !immediate) return;
  render::Material* material = nullptr;
  // Without a material there is no handle to set, and the viewport keeps its present background.
  if (platform::Failed(device->CreateMaterial(&material)) || !material) return;
  const render::ColourValue blue = {0, 0, 1, 1};
  render::MaterialDesc desc = {};
  desc.diffuse = desc.ambient = desc.specular = desc.emissive = blue;
  material->SetMaterial(desc);
  // The viewport keeps the handle: the material stays for as long as the device.
  immediate->SetBackground(material->GetHandle());
}
