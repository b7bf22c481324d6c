// Containers: records, hierarchy, loading, textures, meshes, time, clones, transforms and
// lights over the scene layer's frames.
#include "Containers.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "3DSound.h"
#include "AnimClone.h"
#include "Bmp.h"
#include "Config.h"
#include "DirectDraw.h"
#include "Error.h"
#include "Files.h"
#include "Lws.h"
#include "Main.h"
#include "Memory.h"
#include "Mesh.h"
#include "Pool.h"
#include "Utils.h"
#include "platform/display/Display.h"
#include "platform/display/PixelConvert.h"
#include "platform/display/Surface.h"
#include "platform/scene/SceneLayer.h"

namespace scene = platform::scene;
namespace display = platform::display;
using platform::Result;

namespace {

// MODULE_INITIALISED guards against a second Container_Initialise. MODULE_SOUNDTRIGGERS starts
// off, because initialising assigns the flags afresh, and Container_SetSoundTriggerCallback turns
// it on.
enum : uint32_t { MODULE_INITIALISED = 0x01, MODULE_SOUNDTRIGGERS = 0x40 };
// Carried in ContainerTextureContext::flags, it makes Container_TextureLoadCallback report each
// texture as not found, so that a model loads untextured.
enum : uint32_t { TEXTURE_NOTEXTURE = 0x1 };
// CLONE_ARRAY_STEP is how many slots AppendClone adds at a time. GROUPLIST_STEP is both the first
// capacity of a group mesh list and its growth.
enum { CLONE_ARRAY_STEP = 8, GROUPLIST_STEP = 20 };

// Indexed by container type: Container_ParseTypeString returns the index of the matching name, and
// Container_Load compares it with the CONTAINER_ constants, so the order must follow those
// constants. A null entry is a type that no type string can name.
const char* const kTypeNames[9] = {"NULL", "MESH", "FRAME", "ANIM", "ACT", nullptr, nullptr, "LWS", "LWO"};
// File extensions by container type, shorter than kTypeNames. Index it only with types below 6:
// LoadAnim uses the CONTAINER_ANIM entry for LightWave scenes too, whose own type number would run
// off the end.
const char* const kExtensions[6] = {"", "x", "x", "x", "ae", ""};

struct ContainerModule {
  // Every container record comes from this pool. Container_RemoveEx asks the pool whether a record
  // is still in use, which turns a second removal of the same container into a no-op.
  Pool<Container> pool{__FILE__, CONTAINER_MAXBLOCKS};
  Container* root = nullptr;
  // The caller's pointer, not a copy, so the text must outlive the module. It is the first part of
  // each key looked up in an activity file.
  const char* gameName = nullptr;
  // Textures loaded for models, by path, for reuse. The list holds no reference of its own:
  // TextureDestroyed clears an entry when its texture goes, which leaves a hole with a null path.
  ContainerTextureEntry textures[CONTAINER_MAXTEXTURES] = {};
  // The number of slots used so far, holes included, not the number of live textures.
  // MakeRoomInList lowers it when the array is full.
  int textureCount = 0;
  char* sharedTextureDirectory = nullptr;
  ContainerSoundTriggerCallback soundTrigger = nullptr;
  void* soundTriggerData = nullptr;
  ContainerTriggerFrameCallback triggerFrame = nullptr;
  void* triggerFrameData = nullptr;
  // Kept beside the scene's own setting because Container_EnableFog also paints the background
  // with it and Container_GetFogColour reads it back.
  uint32_t fogColour = 0;
  uint32_t flags = 0;
};

ContainerModule containerModule;

// The separated form of a retained-mode mesh: every group after the first in a mesh of its own.
struct ContainerGroupMeshList {
  // Owned array of owned meshes. Container group n, for n from 1, is groupMeshes[n - 1], and its
  // geometry is group 0 of that mesh.
  scene::Mesh** groupMeshes;
  // Groups after the first, so a filled container has count + 1 groups.
  uint32_t count;
  uint32_t capacity;
  // The first group's hidden state lives here because the main mesh's AppData is taken by the
  // pointer to this list. The other groups keep theirs in their own mesh's AppData.
  int group0Hidden;
  // 1 until Container_Mesh_AddGroup has put the first group into the main mesh. Until then
  // ResolveChecked refuses group 0.
  int firstGroupPending;
};

// Top bit of a separated group mesh's AppData, set while the mesh hangs on activityFrame. The low
// bits hold the group number, so a visible group 2 carries 0x80000002.
constexpr uint32_t kGroupShown = 0x80000000u;

// May be null, in which case the callers here fall back on the static Create functions of the
// scene classes.
scene::SceneLayer* Layer() { return Main_GetD3DRM(); }

// The caller owns one reference to the result. With a parent the frame is also in that parent's
// tree, so giving it up takes both a DeleteChild and a Release.
scene::Frame* NewFrame(scene::Frame* parent) {
  return Layer() ? Layer()->CreateFrame(parent) : scene::Frame::Create(parent);
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Clamping first keeps the result within 0 to 255, so that a component cannot spill into its
// neighbour in PackColour. The fraction is cut, not rounded: 0.5 gives 127.
uint32_t PackComponent(float v) { return static_cast<uint32_t>(Clamp01(v) * 255.0f); }

// Alpha takes the top byte, then red, green and blue. For example (1, 0.5, 0, 1) packs to
// 0xFFFF7F00.
uint32_t PackColour(float r, float g, float b, float a) {
  return PackComponent(a) << 24 | PackComponent(r) << 16 | PackComponent(g) << 8 | PackComponent(b);
}

// The inverse of PackColour up to the cut fraction: a byte of 0x7F comes back as about 0.498, not
// 0.5. Null outputs are skipped, which lets Container_GetFogColour leave alpha out.
void UnpackColour(uint32_t c, float* r, float* g, float* b, float* a) {
  if (r) *r = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
  if (g) *g = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
  if (b) *b = static_cast<float>(c & 0xFF) / 255.0f;
  if (a) *a = static_cast<float>((c >> 24) & 0xFF) / 255.0f;
}

// The loop stops at the first terminator, so the last comparison is true only when both texts end
// together. "Walk" against "WALKING" stops at the terminator and 'I', and is false.
bool SameIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; a++, b++)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

// A text shorter than the prefix fails at its terminator, which differs from the prefix character
// there, so reading does not go past the end. An empty prefix matches everything.
bool StartsIgnoringCase(const char* text, const char* prefix) {
  for (; *prefix; text++, prefix++)
    if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix))) return false;
  return true;
}

// Measures the text, allocates exactly that much and formats again. The result is the caller's to
// free with Mem_Free; null means a format error or no memory.
char* FormatAlloc(const char* format, va_list args) {
  va_list copy;
  // vsnprintf uses up the list it is given, so the measuring pass runs on a copy and leaves args
  // for the real pass.
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length < 0) return nullptr;
  char* text = static_cast<char*>(Mem_Alloc(static_cast<size_t>(length) + 1));
  if (text) std::vsnprintf(text, static_cast<size_t>(length) + 1, format, args);
  return text;
}

// Declared apart from its body to carry the attribute, which makes the compiler check arguments
// against the format string.
char* Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char* text = FormatAlloc(format, args);
  va_end(args);
  return text;
}

// For the getters that require AppData. The null result is still returned, so callers test it and
// fall back on zero or null. Container_Frame_GetOwner avoids this function because frames without
// AppData are normal there.
Container_AppData* AppDataOrFatal(scene::Frame* frame) {
  Container_AppData* data = Container_Frame_GetAppData(frame);
  if (!data) ERROR_FATAL("AppData not set on frame");
  return data;
}

// The frame's animation frame: ACT the current activity, ANIM its activityFrame.
scene::Frame* CurrentActivityFrame(Container* container) {
  // typeData->name is the plain activity name stored by Container_SetActivity, and it stays unset
  // until the first activity is chosen. The lookup goes through activityFrame because the current
  // activity is moved there while the others wait under hiddenFrame.
  if (!container->typeData || !container->typeData->name) return nullptr;
  return Container_FindActivity(container, container->typeData->name, 0);
}

// Runs when the scene layer destroys a frame that a reference container wraps. The record stays in
// the pool with a null masterFrame, and CONTAINER_FRAMEDESTROYED tells Container_RemoveEx to leave
// the lost frame alone.
void ReferenceFrameDestroyed(scene::Object* object, void* arg) {
  Container* owner = static_cast<Container*>(arg);
  ERROR_WARNING("Reference container's frame is being destroyed");
  owner->flags |= CONTAINER_FRAMEDESTROYED;
  scene::Frame* frame = object->AsFrame();
  if (Container_Frame_GetAppData(frame)) Container_Frame_FreeAppData(frame);
  owner->masterFrame = nullptr;
}

}  // namespace

// ---- Frame helpers ------------------------------------------------------------------------------

void Container_Frame_SetAppData(scene::Frame* frame, Container* owner, AnimClone* animClone, const char* fileName,
                                const uint32_t* frameCount, char* name, const float* time, const float* transCoef,
                                char* sample, Sound3DFrameSound* soundList, const uint32_t* trigger) {
  // Creates the AppData on first use and then changes only what is passed: a null argument means
  // leave as it is. Numbers come by pointer so that zero can be stored. fileName is copied,
  // whereas name and sample are kept as given and become the frame's to free.
  if (!frame) return;
  Container_AppData* data = Container_Frame_GetAppData(frame);
  if (!data) {
    data = static_cast<Container_AppData*>(Mem_Alloc(sizeof(Container_AppData)));
    if (!data) return;
    *data = Container_AppData{};
    frame->SetAppData(reinterpret_cast<uintptr_t>(data));
  }
  if (owner) data->owner = owner;
  if (animClone) data->animClone = animClone;
  if (fileName) {
    // The copy is made before the old text is freed, so passing the frame's own current fileName
    // works.
    char* copy = Util_StrCpy(fileName);
    Mem_Free(data->fileName);
    data->fileName = copy;
  }
  if (frameCount) data->frameCount = *frameCount;
  if (name) data->name = name;
  if (time) data->time = *time;
  if (transCoef) data->transCoef = *transCoef;
  if (sample) data->sample = sample;
  if (soundList) data->soundList = soundList;
  if (trigger) data->trigger = *trigger;
}

// The quiet lookup: null for a null frame or one without AppData. The scene layer stores the
// pointer as a plain integer, in which 0 stands for none.
Container_AppData* Container_Frame_GetAppData(scene::Frame* frame) {
  return frame ? reinterpret_cast<Container_AppData*>(frame->GetAppData()) : nullptr;
}

// Frees the record and its fileName only. The name and sample buffers need freeing first, as
// FreeActivityFrame does, or their pointers are lost with the record.
void Container_Frame_FreeAppData(scene::Frame* frame) {
  Container_AppData* data = Container_Frame_GetAppData(frame);
  if (!data) {
    ERROR_FATAL("AppData not set on frame");
    return;
  }
  Mem_Free(data->fileName);
  Mem_Free(data);
  // Clearing the value makes later lookups see no AppData instead of a freed pointer.
  frame->SetAppData(0);
}

// Null both for a frame without AppData and for AppData without an owner, with no error in either
// case. Container_FindOwner and Container_CreateReference depend on that.
Container* Container_Frame_GetOwner(scene::Frame* frame) {
  Container_AppData* data = Container_Frame_GetAppData(frame);
  return data ? data->owner : nullptr;
}

const char* Container_Frame_GetFileName(scene::Frame* frame) {
  Container_AppData* data = AppDataOrFatal(frame);
  return data ? data->fileName : nullptr;
}

AnimClone* Container_Frame_GetAnimClone(scene::Frame* frame) {
  Container_AppData* data = AppDataOrFatal(frame);
  return data ? data->animClone : nullptr;
}

uint32_t Container_Frame_GetFrameCount(scene::Frame* frame) {
  Container_AppData* data = AppDataOrFatal(frame);
  return data ? data->frameCount : 0;
}

float Container_Frame_GetTime(scene::Frame* frame) {
  Container_AppData* data = AppDataOrFatal(frame);
  return data ? data->time : 0.0f;
}

float Container_Frame_GetTransCoef(scene::Frame* frame) {
  Container_AppData* data = AppDataOrFatal(frame);
  return data ? data->transCoef : 0.0f;
}

const char* Container_Frame_GetSample(scene::Frame* frame) {
  Container_AppData* data = AppDataOrFatal(frame);
  return data ? data->sample : nullptr;
}

uint32_t Container_Frame_GetTrigger(scene::Frame* frame) {
  Container_AppData* data = AppDataOrFatal(frame);
  return data ? data->trigger : 0;
}

const char* Container_Frame_GetName(scene::Frame* frame) {
  Container_AppData* data = AppDataOrFatal(frame);
  return data ? data->name : nullptr;
}

void Container_Frame_SetName(scene::Frame* frame, const char* format, ...) {
  if (!frame) return;
  va_list args;
  va_start(args, format);
  // The text is built before the old name is freed, so the arguments may include the current name.
  char* name = FormatAlloc(format, args);
  va_end(args);
  if (!name) return;
  // The frame gets the new text before the old buffer goes, so it is not left on freed memory even
  // if it keeps just the pointer. The new buffer then becomes the AppData's name.
  frame->SetName(name);
  Container_Frame_FreeName(frame);
  Container_Frame_SetAppData(frame, nullptr, nullptr, nullptr, nullptr, name, nullptr, nullptr, nullptr, nullptr,
                             nullptr);
}

void Container_Frame_FreeName(scene::Frame* frame) {
  Container_AppData* data = Container_Frame_GetAppData(frame);
  if (!data) return;
  Mem_Free(data->name);
  data->name = nullptr;
}

// Keeps the transform relative to the parent, not the place in the world: the frame takes on the
// new parent's position. This is what lets an activity or activityFrame go to the hidden tree and
// come back unchanged.
void Container_Frame_MoveTo(scene::Frame* newParent, scene::Frame* frame) {
  if (!newParent || !frame) return;
  // A copy taken before the move, so that whatever AddChild does to the transform is undone by the
  // Replace below.
  const scene::Matrix4 local = frame->GetLocalTransform();
  newParent->AddChild(frame);
  frame->AddTransform(scene::CombineType::Replace, local);
}

// fn returns nonzero to end the walk early, as SearchFrame does on a match.
int Container_Frame_Walk(scene::Frame* frame, int depth, ContainerFrameWalk fn, void* data) {
  return AnimClone_WalkTree(frame, depth, fn, data);
}

// ---- Module ----------------------------------------------------------------------------------------

Container* Container_Initialise(const char* gameName) {
  // A second call without a shutdown changes nothing, callbacks and lists included, and hands back
  // the existing root.
  if (containerModule.flags & MODULE_INITIALISED) {
    ERROR_FATAL("Containers already initialised");
    return containerModule.root;
  }
  containerModule.pool.Clear();
  containerModule.root = nullptr;
  containerModule.textureCount = 0;
  std::memset(containerModule.textures, 0, sizeof containerModule.textures);
  containerModule.sharedTextureDirectory = nullptr;
  containerModule.soundTrigger = nullptr;
  containerModule.soundTriggerData = nullptr;
  containerModule.triggerFrame = nullptr;
  containerModule.triggerFrameData = nullptr;
  containerModule.fogColour = 0;
  // The pointer itself is stored; see the field.
  containerModule.gameName = gameName;
  containerModule.flags = MODULE_INITIALISED;
  // Comes after the pool is cleared, since Container_Create takes its record from there. With no
  // parent, the root's masterFrame and hiddenFrame head two separate trees, which is why whatever
  // moves under hiddenFrame leaves the scene.
  containerModule.root = Container_Create(nullptr);
  if (containerModule.root) containerModule.root->masterFrame->SetSortMode(scene::SortMode::None);
  return containerModule.root;
}

void Container_Shutdown(void) {
  // Clones first, so that every source is still whole when its clones go.
  for (int pass = 0; pass < 2; pass++) {
    // Pass 0 takes clones and pass 1 the rest. The root is skipped in both because the other
    // containers' frames hang below it.
    containerModule.pool.ForEachInUse([pass](Container* container) {
      const bool clone = container->cloneData && container->cloneData->clonedFrom;
      if ((pass == 0) != clone || container == containerModule.root) return;
      Error_Out(0, "Warning: Unfreed Container type #%d\n", static_cast<int>(container->type));
      // kill is set: without it an animated container with clone data would be parked for reuse
      // instead of freed.
      Container_RemoveEx(container, 1);
    });
  }
  if (containerModule.root) Container_RemoveEx(containerModule.root, 1);
  containerModule.root = nullptr;
  // Only after the last container has been given back, as the records live in these blocks.
  containerModule.pool.FreeBlocks();
  // Entries that still have a path belong to textures that something still holds. Only the path is
  // freed here, and the texture stays with its holders.
  for (int i = 0; i < containerModule.textureCount; i++) {
    ContainerTextureEntry& entry = containerModule.textures[i];
    if (!entry.path) continue;
    Error_Out(0, "Texture %s was not removed\n", entry.path);
    Mem_Free(entry.path);
    entry.path = nullptr;
  }
  // With the count at zero, a texture destroyed after the shutdown finds no entry in
  // TextureDestroyed, so its path is not freed twice.
  containerModule.textureCount = 0;
  Mem_Free(containerModule.sharedTextureDirectory);
  containerModule.sharedTextureDirectory = nullptr;
  containerModule.flags = 0;
}

// The text is copied, and null switches the shared directory off. Give it without a trailing
// separator, since Container_TextureLoadCallback adds one.
void Container_SetSharedTextureDirectory(const char* directory) {
  Mem_Free(containerModule.sharedTextureDirectory);
  containerModule.sharedTextureDirectory = directory ? Util_StrCpy(directory) : nullptr;
}

Container* Container_GetRoot(void) { return containerModule.root; }

scene::Frame* Container_GetRootMasterFrame(void) {
  return containerModule.root ? containerModule.root->masterFrame : nullptr;
}

void Container_SetBackgroundColour(float r, float g, float b) {
  if (scene::Frame* root = Container_GetRootMasterFrame()) root->SetSceneBackground(PackColour(r, g, b, 1.0f));
}

// The colour is remembered even when there is no root yet, but it reaches the scene only through a
// root.
void Container_SetFogColour(float r, float g, float b) {
  containerModule.fogColour = PackColour(r, g, b, 1.0f);
  if (scene::Frame* root = Container_GetRootMasterFrame()) root->SetSceneFogColor(containerModule.fogColour);
}

void Container_GetFogColour(float* r, float* g, float* b) {
  UnpackColour(containerModule.fogColour, r, g, b, nullptr);
}

// Fog also decides the background: the fog colour when on, so that distant objects fade into it,
// and 0 when off. Either way it replaces what Container_SetBackgroundColour set, and since the
// colour is read at this moment, set the fog colour first.
void Container_EnableFog(int on) {
  scene::Frame* root = Container_GetRootMasterFrame();
  if (!root) return;
  root->SetSceneFogEnable(on != 0);
  root->SetSceneBackground(on ? containerModule.fogColour : 0);
}

// mode is cast straight to scene::FogMode, so it must be one of that type's values. Table or
// vertex fog is not the caller's choice but follows Main_GetFogMethod.
void Container_SetFogMode(int mode) {
  scene::Frame* root = Container_GetRootMasterFrame();
  if (!root) return;
  root->SetSceneFogMode(static_cast<scene::FogMode>(mode));
  root->SetSceneFogMethod(Main_GetFogMethod() == MAIN_FOG_TABLE ? scene::FogMethod::Table : scene::FogMethod::Vertex);
}

void Container_SetFogParams(float start, float end, float density) {
  if (scene::Frame* root = Container_GetRootMasterFrame()) root->SetSceneFogParams(start, end, density);
}

// ---- Records -------------------------------------------------------------------------------------------

Container* Container_Create(Container* parent) {
  // Three frames make a container. masterFrame places it in the scene and carries its children,
  // activityFrame below it holds what is drawn, and hiddenFrame lives in a parallel tree outside
  // the scene. The caller gets a CONTAINER_NULL container and sets the type itself.
  Container* container = containerModule.pool.Take(__LINE__);
  if (!container) return nullptr;
  scene::Frame* parentMaster = parent ? parent->masterFrame : nullptr;
  scene::Frame* parentHidden = parent ? parent->hiddenFrame : nullptr;
  container->masterFrame = NewFrame(parentMaster);
  // activityFrame is made only when masterFrame exists; otherwise it would become a frame without
  // a parent.
  container->activityFrame = container->masterFrame ? NewFrame(container->masterFrame) : nullptr;
  container->hiddenFrame = NewFrame(parentHidden);
  if (!container->masterFrame || !container->activityFrame || !container->hiddenFrame) {
    // Undoes a partial creation. activityFrame comes before its parent masterFrame, and each frame
    // leaves its parent's tree before the reference from its creation is released.
    for (scene::Frame* frame : {container->activityFrame, container->masterFrame, container->hiddenFrame})
      if (frame) {
        if (frame->GetParent()) frame->GetParent()->DeleteChild(frame);
        frame->Release();
      }
    containerModule.pool.Give(container);
    ERROR_FATAL("Unable to Create Container Frames");
    return nullptr;
  }
  // All three frames point back to the container, so that Container_Frame_GetOwner works from any
  // of them.
  for (scene::Frame* frame : {container->masterFrame, container->activityFrame, container->hiddenFrame})
    Container_Frame_SetAppData(frame, container, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr);
  container->type = CONTAINER_NULL;
  return container;
}

// The ordinary removal: an animated container that has clone data is parked for reuse, not freed.
// Use Container_RemoveEx with kill set to free it for certain.
void Container_Remove(Container* container) { Container_RemoveEx(container, 0); }

namespace {

// An activity frame's own data: its animation, name, sample and AppData.
void FreeActivityFrame(scene::Frame* frame) {
  // The animation, sample and name hang on the AppData record, so they go before it. The fields
  // are cleared as they are freed.
  if (Container_AppData* data = Container_Frame_GetAppData(frame)) {
    AnimClone_Remove(data->animClone);
    data->animClone = nullptr;
    Mem_Free(data->sample);
    data->sample = nullptr;
    Container_Frame_FreeName(frame);
    Container_Frame_FreeAppData(frame);
  }
}

void FreeActivities(Container* container) {
  // The current activity is under activityFrame and the others are under hiddenFrame, so both have
  // to be searched.
  for (scene::Frame* parent : {container->activityFrame, container->hiddenFrame}) {
    if (!parent) continue;
    // A copy of the list, because DeleteChild changes the frame's own list during the loop.
    const std::vector<scene::Frame*> children = parent->GetChildren();
    for (scene::Frame* frame : children) {
      // hiddenFrame can also hold the hidden frames of child containers, and this container's
      // activityFrame while it is hidden. The name prefix keeps those out.
      if (!StartsIgnoringCase(frame->GetName(), "ActFrame")) continue;
      FreeActivityFrame(frame);
      parent->DeleteChild(frame);
    }
  }
}

void FreeGroupMeshes(Container* container) {
  // The list hangs on the main mesh's AppData, so this must run before Container_FreeTypeData
  // releases that mesh.
  scene::Mesh* mesh = container->typeData ? container->typeData->mesh : nullptr;
  ContainerGroupMeshList* list = mesh ? reinterpret_cast<ContainerGroupMeshList*>(mesh->GetAppData()) : nullptr;
  if (!list) return;
  for (uint32_t i = 0; i < list->count; i++) {
    container->activityFrame->DeleteVisual(list->groupMeshes[i]);
    list->groupMeshes[i]->Release();
  }
  Mem_Free(list->groupMeshes);
  Mem_Free(list);
  // Cleared so that GroupListOf no longer finds the freed list, should something else keep the
  // mesh alive.
  mesh->SetAppData(0);
}

// Drops the references that Container_RemoveEx took on the former parents' frames. The pointers
// are cleared, so a second call does nothing.
void ReleaseRemovedParents(Container_CloneData* data) {
  if (data->removedMaster) data->removedMaster->Release();
  if (data->removedHidden) data->removedHidden->Release();
  data->removedMaster = data->removedHidden = nullptr;
}

// A clone leaves its source's list; a source leaves its clones standing alone.
void FreeCloneData(Container* container) {
  Container_CloneData* data = container->cloneData;
  if (!data) return;
  // Closes the gap in the source's list and renumbers the clones behind it, so that cloneNumber
  // stays the index in the list. With clones 0, 1 and 2, removing 1 makes the last one number 1.
  if (Container* source = data->clonedFrom) {
    Container_CloneData* list = source->cloneData;
    if (list) {
      uint32_t out = 0;
      for (uint32_t i = 0; i < list->cloneCount; i++) {
        if (list->clones[i] == container) continue;
        list->clones[out] = list->clones[i];
        list->clones[out]->cloneData->cloneNumber = out;
        out++;
      }
      list->cloneCount = out;
    }
  }
  // Clones outlive their source. Without a clonedFrom they count as sources themselves in later
  // calls.
  for (uint32_t i = 0; i < data->cloneCount; i++) data->clones[i]->cloneData->clonedFrom = nullptr;
  Mem_Free(data->clones);
  ReleaseRemovedParents(data);
  Mem_Free(data);
  container->cloneData = nullptr;
}

// Takes a frame out of its tree. The parent's hold on it ends here, so the caller needs a
// reference of its own if it uses the frame afterwards.
void DetachFrame(scene::Frame* frame) {
  if (frame && frame->GetParent()) frame->GetParent()->DeleteChild(frame);
}

}  // namespace

void Container_RemoveEx(Container* container, int kill) {
  if (!container) {
    ERROR_FATAL("NULL passed to Container_Remove()");
    return;
  }
  // Makes a second removal harmless for a record that has already gone back to the pool.
  if (!Pool<Container>::InUse(container)) return;
  if (container->type != CONTAINER_REFERENCE) {
    // A reusable source remembers where it hung, for its reuse.
    Container_CloneData* data = container->cloneData;
    // Applies to a source being parked, not to a clone or a forced removal. Its parents' frames
    // are noted before Container_SetParent takes it out of them, and each gets a reference so that
    // the pointers stay valid even if the parent container is removed meanwhile.
    if (data && !data->clonedFrom && !kill && data->used && container->masterFrame->GetParent()) {
      ReleaseRemovedParents(data);
      data->removedMaster = container->masterFrame->GetParent();
      data->removedMaster->AddRef();
      data->removedHidden = container->hiddenFrame->GetParent();
      if (data->removedHidden) data->removedHidden->AddRef();
    }
    // Both frames leave their trees. A reference skips this, because its masterFrame belongs to
    // someone else and must stay where it is.
    Container_SetParent(container, nullptr);
  }
  // An animated container with clone data is kept whole, out of the scene, with used at 0, and
  // ReuseClone may hand it out again. The caller must treat its pointer as gone, since a later
  // Container_Clone can return the same record.
  if ((container->type == CONTAINER_ANIM || container->type == CONTAINER_ACT) && container->cloneData && !kill) {
    container->cloneData->used = 0;
    return;
  }
  // From here on the container really goes. It leaves its clone list first, so that no other
  // container's clone data points to a freed record.
  FreeCloneData(container);
  if (container->type == CONTAINER_ACT) {
    FreeActivities(container);
  } else if (container->type == CONTAINER_MESH) {
    FreeGroupMeshes(container);
    // An engine mesh in a CONTAINER_MESH comes from Container_MakeMesh with kinds 2 to 5.
    // Container_FreeTypeData handles only the retained mesh for that type, so the engine mesh is
    // taken off here.
    if (container->typeData && container->typeData->engineMesh) {
      Mesh_RemoveFromFrame(container->typeData->engineMesh, container->activityFrame);
      container->typeData->engineMesh = nullptr;
    }
  } else if (container->type == CONTAINER_ANIM) {
    if (Container_AppData* data = Container_Frame_GetAppData(container->activityFrame)) {
      AnimClone_Remove(data->animClone);
      data->animClone = nullptr;
    }
  }
  if (container->typeData) Container_FreeTypeData(container);
  if (container->type == CONTAINER_REFERENCE) {
    // Only hiddenFrame was made for the reference. masterFrame is borrowed, so it loses its
    // callback and AppData but is neither detached nor released.
    Container_Frame_FreeAppData(container->hiddenFrame);
    if (!(container->flags & CONTAINER_FRAMEDESTROYED) && container->masterFrame) {
      // Without this, the frame's later destruction would call back into a record that has been
      // returned to the pool.
      container->masterFrame->DeleteDestroyCallback(ReferenceFrameDestroyed, container);
      Container_Frame_FreeAppData(container->masterFrame);
    }
    DetachFrame(container->hiddenFrame);
    container->hiddenFrame->Release();
  } else {
    for (scene::Frame* frame : {container->masterFrame, container->activityFrame, container->hiddenFrame}) {
      // An ACT's activities are already gone here, so what is left is the AppData that
      // Container_Create put on the three frames.
      if (Container_Frame_GetAppData(frame)) Container_Frame_FreeAppData(frame);
      DetachFrame(frame);
    }
    // Releases the references from creation. The frames were detached just before, so no parent of
    // theirs keeps them alive.
    container->activityFrame->Release();
    container->masterFrame->Release();
    container->hiddenFrame->Release();
  }
  containerModule.pool.Give(container);
}

uint32_t Container_GetType(Container* container) { return container ? container->type : CONTAINER_NULL; }

scene::Frame* Container_GetMasterFrame(Container* container) { return container ? container->masterFrame : nullptr; }

void Container_SetUserData(Container* container, void* data) {
  if (container) container->userData = data;
}

void* Container_GetUserData(Container* container) { return container ? container->userData : nullptr; }

void Container_SetActivityChangeCallback(Container* container, ContainerActivityCallback callback, void* data) {
  // Limited to CONTAINER_ACT, because Container_SetActivity is what makes the call and it accepts
  // no other type.
  if (!container || container->type != CONTAINER_ACT) {
    ERROR_WARNING("Pointless adding an activity change callback to a non-activity Container");
    return;
  }
  container->activityChangeCallback = callback;
  container->activityChangeData = data;
}

void Container_SetTypeData(Container* container, char* name, scene::Light* light, scene::Mesh* mesh,
                           Mesh* engineMesh) {
  // Creates the record on first use; later calls change only the non-null arguments. It takes over
  // the caller's reference to light or mesh and the name buffer, all given up again in
  // Container_FreeTypeData. An earlier value is overwritten, not freed, so Container_SetActivity
  // frees the old name itself.
  if (!container) return;
  if (!container->typeData) {
    container->typeData = static_cast<Container_TypeData*>(Mem_Alloc(sizeof(Container_TypeData)));
    if (!container->typeData) return;
    *container->typeData = {name, light, mesh, engineMesh};
    return;
  }
  if (name) container->typeData->name = name;
  if (light) container->typeData->light = light;
  if (mesh) container->typeData->mesh = mesh;
  if (engineMesh) container->typeData->engineMesh = engineMesh;
}

void Container_FreeTypeData(Container* container) {
  // What is let go depends on the type, so container->type must be right before this runs. Types
  // outside the list get a warning, but the record itself is freed all the same.
  Container_TypeData* data = container ? container->typeData : nullptr;
  if (!data) return;
  switch (container->type) {
    case CONTAINER_ACT:
      Mem_Free(data->name);
      break;
    case CONTAINER_LIGHT:
      if (data->light) {
        // The light leaves the frame first, and then the container's own reference is released.
        container->activityFrame->DeleteLight(data->light);
        data->light->Release();
      }
      break;
    case CONTAINER_MESH:
      if (data->mesh) {
        // Same order as for a light. A cloned mesh container shares its source's mesh, and this
        // drops only the one reference that the clone holds.
        container->activityFrame->DeleteVisual(data->mesh);
        data->mesh->Release();
      }
      break;
    case CONTAINER_LWO:
      if (data->engineMesh) Mesh_RemoveFromFrame(data->engineMesh, container->activityFrame);
      break;
    default:
      ERROR_WARNING("Code not implemented for Container type #%d", static_cast<int>(container->type));
      break;
  }
  Mem_Free(data);
  container->typeData = nullptr;
}

int Container_ParseTypeString(const char* typeString, int* noTexture) {
  // Cleared first, so the caller reads 0 when there is no option or the string is null.
  if (noTexture) *noTexture = 0;
  if (!typeString) {
    ERROR_FATAL("Null string passed to Container_ParseTypeString()");
    return -1;
  }
  // The type ends at the first colon and the option at the next. "MESH:NOTEXTURE" gives a length
  // of 4, which matches MESH, and a second part of 9 characters, which sets noTexture.
  const char* colon = std::strchr(typeString, ':');
  const size_t length = colon ? static_cast<size_t>(colon - typeString) : std::strlen(typeString);
  if (colon && noTexture) {
    const char* second = colon + 1;
    const char* end = std::strchr(second, ':');
    const size_t secondLength = end ? static_cast<size_t>(end - second) : std::strlen(second);
    *noTexture = secondLength == 9 && StartsIgnoringCase(second, "NOTEXTURE");
  }
  for (int type = 0; type < 9; type++) {
    const char* name = kTypeNames[type];
    // The lengths are compared as well, so a longer word that merely starts with a type name is
    // not accepted. Case does not matter.
    if (name && std::strlen(name) == length && StartsIgnoringCase(typeString, name)) return type;
  }
  return -1;
}

// ---- Hierarchy and visibility -----------------------------------------------------------------------

void Container_SetParent(Container* container, Container* newParent) {
  if (!container || !container->masterFrame || !container->hiddenFrame) {
    ERROR_FATAL("Child has no master/hiddenFrame");
    return;
  }
  if (newParent && !newParent->masterFrame) {
    ERROR_FATAL("Parent has no masterFrame");
    return;
  }
  // A null parent takes the container out of both trees. Its own references keep the frames alive,
  // so it can be hung up again later.
  if (!newParent) {
    DetachFrame(container->masterFrame);
    DetachFrame(container->hiddenFrame);
    return;
  }
  // The two trees move together, so a container stays below its parent's hiddenFrame as it does
  // below its masterFrame. A hidden activityFrame travels along under hiddenFrame.
  Container_Frame_MoveTo(newParent->masterFrame, container->masterFrame);
  if (newParent->hiddenFrame) Container_Frame_MoveTo(newParent->hiddenFrame, container->hiddenFrame);
}

Container* Container_GetParent(Container* container) {
  // The root has no parent, and asking for one gives null, not an error.
  if (!container || container == containerModule.root) return nullptr;
  if (!container->masterFrame) {
    ERROR_FATAL("Child has no masterFrame");
    return nullptr;
  }
  scene::Frame* parent = container->masterFrame->GetParent();
  // A parent frame that belongs to a container gives that container. A bare frame gets a reference
  // container around it, which then exists until it is removed.
  return parent ? Container_CreateReference(parent) : nullptr;
}

// Hiding moves activityFrame under hiddenFrame, out of the scene. Child containers hang on
// masterFrame and therefore stay visible. A reference has no activityFrame and is left unchanged.
void Container_Hide(Container* container, int hide) {
  if (!container || !container->activityFrame) return;
  const bool hidden = (container->flags & CONTAINER_HIDDEN) != 0;
  // Acting only on a change of state keeps the flag and the frame's place in step when the same
  // call is repeated.
  if (hide && !hidden) {
    Container_Frame_MoveTo(container->hiddenFrame, container->activityFrame);
    container->flags |= CONTAINER_HIDDEN;
  } else if (!hide && hidden) {
    Container_Frame_MoveTo(container->masterFrame, container->activityFrame);
    container->flags &= ~CONTAINER_HIDDEN;
  }
}

int Container_IsHidden(Container* container) {
  return container && (container->flags & CONTAINER_HIDDEN) ? 1 : 0;
}

Container* Container_SetMarked(Container* container, int on) {
  if (!container) return nullptr;
  if (on)
    container->flags |= CONTAINER_MARKED;
  else
    container->flags &= ~CONTAINER_MARKED;
  return container;
}

Container* Container_FindOwner(scene::Frame* frame) {
  // Climbs until it finds a frame owned by a real container. References are passed over because
  // they only wrap a frame that lies inside something else.
  for (; frame; frame = frame->GetParent()) {
    Container* owner = Container_Frame_GetOwner(frame);
    if (owner && owner->type != CONTAINER_REFERENCE) return owner;
  }
  return nullptr;
}


Container* Container_CreateReference(scene::Frame* frame) {
  if (!frame) return nullptr;
  // A frame has one owner, so asking twice for the same frame gives the same container. If the
  // frame belongs to an ordinary container, that container is returned and no reference is made.
  if (Container* owner = Container_Frame_GetOwner(frame)) return owner;
  // Borrows the ordinary creation and then throws away masterFrame and activityFrame. Only the
  // record and its hiddenFrame are kept, the latter for Container_Mesh_Swap to park visuals on.
  Container* container = Container_Create(nullptr);
  if (!container) {
    ERROR_WARNING("Couldn't create Container to surround frame");
    return nullptr;
  }
  // The AppData is separate memory that is freed here by hand, before the frames are released.
  Container_Frame_FreeAppData(container->activityFrame);
  Container_Frame_FreeAppData(container->masterFrame);
  DetachFrame(container->activityFrame);
  container->activityFrame->Release();
  container->masterFrame->Release();
  container->activityFrame = nullptr;
  // No reference is taken on the frame: the reference container does not keep it alive. The
  // destroy callback below is how it learns that the frame is gone.
  container->masterFrame = frame;
  container->type = CONTAINER_REFERENCE;
  frame->AddDestroyCallback(ReferenceFrameDestroyed, container);
  Container_Frame_SetAppData(frame, container, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr);
  return container;
}

namespace {

// Shared by the name searches. mode 0 stops at the first match, 1 counts all matches and 2 stops
// at the match numbered index, counted from 0.
struct SearchState {
  const char* pattern;
  size_t length;
  scene::Frame* found;
  int count;
  int mode;
  int index;
};

bool NameMatches(const char* name, const char* pattern, size_t length) {
  if (std::strlen(name) != length) return false;
  for (size_t i = 0; i < length; i++) {
    if (pattern[i] == '?') continue;
    if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(pattern[i])))
      return false;
  }
  return true;
}

int SearchFrame(scene::Frame* frame, void* data) {
  SearchState* state = static_cast<SearchState*>(data);
  if (!NameMatches(frame->GetName(), state->pattern, state->length)) return 0;
  // Counted before the test, so the match numbered index is found when count reaches index + 1:
  // with index 2 the walk stops at the third match.
  state->count++;
  if (state->mode == 0 || (state->mode == 2 && state->count == state->index + 1)) {
    state->found = frame;
    return 1;
  }
  return 0;
}

}  // namespace

Container* Container_SearchTree(Container* container, const char* pattern, int mode, int* countOrIndex) {
  if (!container || !pattern || !container->masterFrame) return nullptr;
  if (mode < 0 || mode > 2) {
    ERROR_FATAL("Unknown search type");
    return nullptr;
  }
  // countOrIndex is an input in mode 2 and an output in mode 1. Left null in mode 2, it asks for
  // match 0, the first.
  SearchState state = {pattern, std::strlen(pattern), nullptr, 0, mode, countOrIndex ? *countOrIndex : 0};
  Container_Frame_Walk(container->masterFrame, 0, SearchFrame, &state);
  if (mode == 1) {
    // A counting search always returns null; its result is the number written here.
    if (countOrIndex) *countOrIndex = state.count;
    return nullptr;
  }
  // The found frame comes back as a container: its owner if it has one, otherwise a new reference.
  return state.found ? Container_CreateReference(state.found) : nullptr;
}

int Container_GetActivities(Container* container, scene::Frame** frames, AnimClone** clones, char** names,
                            int capacity) {
  if (!container || container->type != CONTAINER_ACT) {
    ERROR_FATAL("Container_GetActivities() supplied with a non-activity object");
    return 0;
  }
  // Returns how many activities exist, even when that is more than capacity, so a caller can ask
  // with capacity 0, allocate and call again. The current activity comes first, then the waiting
  // ones.
  int count = 0;
  for (scene::Frame* parent : {container->activityFrame, container->hiddenFrame}) {
    if (!parent) continue;
    for (scene::Frame* frame : parent->GetChildren()) {
      if (!StartsIgnoringCase(frame->GetName(), "ActFrame")) continue;
      if (count < capacity) {
        Container_AppData* data = Container_Frame_GetAppData(frame);
        if (frames) frames[count] = frame;
        if (clones) clones[count] = data ? data->animClone : nullptr;
        // Each name is a fresh copy that the caller has to free.
        if (names) names[count] = Util_StrCpy(frame->GetName());
      }
      count++;
    }
  }
  return count;
}

scene::Frame* Container_FindActivity(Container* container, const char* activityName, int inHidden) {
  if (!container || !activityName) return nullptr;
  // inHidden picks the waiting activities; 0 looks at the current one only.
  scene::Frame* parent = inHidden ? container->hiddenFrame : container->activityFrame;
  if (!parent) return nullptr;
  // Warns on a frame without children, which is why Container_SetActivity and
  // Container_IsCurrentActivity check for that before they call.
  if (parent->GetChildren().empty()) {
    ERROR_WARNING("Can't find any children on frame");
    return nullptr;
  }
  char wanted[256];
  // Builds the frame name that Container_AddActivity gives: "walk" is looked up as
  // "ActFrame_walk". The buffer holds 255 characters, so an activity name must leave room for the
  // prefix.
  std::snprintf(wanted, sizeof wanted, "%s_%s", "ActFrame", activityName);
  for (scene::Frame* frame : parent->GetChildren())
    if (SameIgnoringCase(frame->GetName(), wanted)) return frame;
  return nullptr;
}

namespace {

// Walk callback for one frame. It switches mesh builders as a whole and meshes group by group.
// Returning 1 when the frame has too many visuals ends the walk for the rest of that tree.
int SetFramePerspective(scene::Frame* frame, void* data) {
  const bool on = *static_cast<int*>(data) != 0;
  const std::vector<scene::Visual*>& visuals = frame->GetVisuals();
  if (visuals.size() > CONTAINER_MAXVISUALS) {
    ERROR_FATAL("CONTAINER_MAXVISUALS too small");
    return 1;
  }
  for (scene::Visual* visual : visuals) {
    if (scene::MeshBuilder* builder = visual->AsMeshBuilder()) builder->SetPerspective(on);
    if (scene::Mesh* mesh = visual->AsMesh())
      for (uint32_t g = 0; g < mesh->GetGroupCount(); g++)
        mesh->SetGroupMapping(static_cast<int>(g), on ? scene::Mapping::PerspectiveCorrect : 0);
  }
  return 0;
}

}  // namespace

void Container_SetPerspectiveCorrection(Container* container, int on) {
  if (!container) return;
  if (container->type == CONTAINER_ACT) {
    scene::Frame* frames[64];
    // Container_GetActivities returns the full count, not the number written, so it has to be cut
    // to the array's size. At most 64 activities are switched, waiting ones included.
    const int count = std::min(Container_GetActivities(container, frames, nullptr, nullptr, 64), 64);
    for (int i = 0; i < count; i++) Container_Frame_Walk(frames[i], 0, SetFramePerspective, &on);
  } else if (container->type == CONTAINER_MESH) {
    const int groups = Container_Mesh_GetGroupCount(container);
    for (int g = 0; g < groups; g++) Container_Mesh_SetPerspectiveCorrection(container, g, on);
  }
}

// ---- Loading and activities ----------------------------------------------------------------------------

namespace {

// The name's last part after "\" or "/".
const char* BaseName(const char* name) {
  // "data\models/car.x" gives "car.x". The result points into name, so callers can take the
  // difference as the directory's length. A name that ends in a separator gives an empty text.
  const char* base = name;
  for (const char* p = name; *p; p++)
    if (*p == '\\' || *p == '/') base = p + 1;
  return base;
}

// Builds the key from the game name, the item and the key. The closing null ends the argument list
// and must stay last.
const char* ActivityKey(const char* item, const char* key) {
  return Config_BuildStringID(containerModule.gameName, item, key, nullptr);
}

// A missing entry reads as 0, the same as an entry that says 0. For TRIGGER that means no trigger
// frame.
int ConfigInteger(Config* config, const char* path) {
  const char* text = Config_GetTempStringValue(config, path);
  return text ? std::atoi(text) : 0;
}

// A missing entry reads as 0.0, which LoadActivities takes as no scale.
float ConfigFloat(Config* config, const char* path) {
  const char* text = Config_GetTempStringValue(config, path);
  return text ? static_cast<float>(std::strtod(text, nullptr)) : 0.0f;
}

Container* LoadActivities(Container* parent, const char* name) {
  if (!containerModule.gameName) {
    ERROR_FATAL("Need to set game name in Container_Initialise() in order to load from Activity File");
    return nullptr;
  }
  // The activity file sits in a directory of its own name: "Creatures\Rock" becomes
  // "Creatures\Rock\Rock.ae". The files it lists are taken from the same directory.
  char* fileName = Format("%s\\%s.%s", name, BaseName(name), kExtensions[CONTAINER_ACT]);
  if (!fileName) return nullptr;
  Error_Out(0, "Loading activity file \"%s\"\n", fileName);
  Config* config = Config_Load(fileName);
  if (!config) {
    ERROR_WARNING("Cannot Find File %s", fileName);
    Mem_Free(fileName);
    return nullptr;
  }
  Mem_Free(fileName);
  char* listKey = Util_StrCpy(Config_BuildStringID(containerModule.gameName, "Activities", nullptr));
  Error_Out(0, "Searching for \"%s\" in activity file\n", listKey);
  Config* item = Config_FindArray(config, listKey);
  if (!item) {
    ERROR_FATAL("Cannot Find Activity List %s", listKey);
    Mem_Free(listKey);
    Config_Free(config);
    return nullptr;
  }
  Mem_Free(listKey);
  Container* container = Container_Create(parent);
  if (!container) {
    Config_Free(config);
    return nullptr;
  }
  // Set before the loop, because Container_SetActivity refuses a container of another type.
  container->type = CONTAINER_ACT;
  for (; item; item = Config_GetNextItem(item)) {
    const char* activity = Config_GetItemName(item);
    const char* itemName = Config_GetDataString(item);
    if (!activity || !itemName) continue;
    // A leading '!' marks an activity that is left out when animation is reduced. Otherwise the
    // mark is dropped, so the activity's name does not contain it.
    if (activity[0] == '!') {
      if (Main_GetFlags() & MAINFLAG_REDUCEANIMATION) continue;
      activity++;
    }
    const char* file = Config_GetTempStringValue(config, ActivityKey(itemName, "FILE"));
    if (!file) {
      ERROR_FATAL("Unable to get item \"%s\" from activity file", ActivityKey(itemName, "FILE"));
      // An item without a file is skipped, and the rest of the list still loads.
      continue;
    }
    char* path = Format("%s\\%s", name, file);
    const float transCoef = ConfigFloat(config, ActivityKey(itemName, "TRANSCOEF"));
    const uint32_t trigger = static_cast<uint32_t>(ConfigInteger(config, ActivityKey(itemName, "TRIGGER")));
    // LWSFILE counts only when the result is exactly 1, whereas LOOPING counts for every result
    // other than 0.
    const int isLws = Config_GetBoolValue(config, ActivityKey(itemName, "LWSFILE")) == 1;
    const int looping = Config_GetBoolValue(config, ActivityKey(itemName, "LOOPING")) != 0;
    const char* sample = Config_GetTempStringValue(config, ActivityKey(itemName, "SAMPLE"));
    if (!path || !Container_AddActivity(container, path, activity, transCoef, trigger, sample, nullptr, isLws, looping)) {
      ERROR_FATAL("Unable to load Activity \"%s\" from \"%s\"", activity, path ? path : "");
    } else if (!container->typeData) {
      Container_SetActivity(container, activity);
    }
    Mem_Free(path);
  }
  const float scale = ConfigFloat(config, Config_BuildStringID(containerModule.gameName, "SCALE", nullptr));
  // The scale goes on activityFrame, not masterFrame, so it leaves the container's own transform
  // free for the game, and Container_Clone carries it over.
  if (scale != 0.0f) container->activityFrame->AddScale(scene::CombineType::Replace, scale, scale, scale);
  Config_Free(config);
  return container;
}

// A missing file gives null. A file that is found but does not load as a mesh still gives a
// container, of type MESH without typeData, which the mesh functions then report.
Container* LoadMesh(Container* parent, const char* name, int noTexture) {
  char* fileName = Format("%s.%s", name, kExtensions[CONTAINER_MESH]);
  int size = 0;
  void* data = fileName ? File_LoadBinary(fileName, &size) : nullptr;
  if (!data) {
    Mem_Free(fileName);
    return nullptr;
  }
  Container* container = Container_Create(parent);
  if (container) {
    container->type = CONTAINER_MESH;
    scene::Mesh* mesh = Container_LoadMeshBuilder(data, size, fileName, container->activityFrame, noTexture);
    if (mesh) Container_SetTypeData(container, nullptr, nullptr, mesh, nullptr);
  }
  // The bytes are needed only while Container_LoadMeshBuilder runs.
  Mem_Free(data);
  Mem_Free(fileName);
  return container;
}

// A LightWave object drawn by the engine itself: its mesh hangs on activityFrame.
Container* LoadObject(Container* parent, const char* name, int noTexture) {
  Container* container = Container_Create(parent);
  if (!container) return nullptr;
  container->type = CONTAINER_LWO;
  Mesh* mesh = Mesh_Load(name, container->activityFrame, noTexture);
  if (!mesh) {
    ERROR_WARNING("Cannot Load File \"%s.lwo\".", name);
    // kill is set because a half-built container has nothing worth reusing. Its type is already
    // LWO, but no typeData exists yet, so only the frames and the record go.
    Container_RemoveEx(container, 1);
    return nullptr;
  }
  Container_SetTypeData(container, nullptr, nullptr, nullptr, mesh);
  return container;
}

Container* LoadAnim(Container* parent, const char* name, int isLws, int looping) {
  Container* container = Container_Create(parent);
  if (!container) return nullptr;
  container->type = CONTAINER_ANIM;
  char* fileName = Format("%s.%s", name, kExtensions[CONTAINER_ANIM]);
  uint32_t frameCount = 0;
  // For a LightWave scene the name still ends in the .x extension; LoadLwsAnimation cuts it off
  // again.
  AnimClone* clone = fileName ? Container_LoadAnimation(fileName, container->activityFrame, &frameCount, isLws, looping) : nullptr;
  if (!clone) {
    ERROR_WARNING("Cannot Load File \"%s\".\n", fileName ? fileName : name);
    Mem_Free(fileName);
    Container_RemoveEx(container, 1);
    return nullptr;
  }
  Mem_Free(fileName);
  // The name is stored without its extension, and Container_FormatPartName takes its last part to
  // build part names. An ANIM keeps its animation on activityFrame's AppData and has no typeData.
  Container_Frame_SetAppData(container->activityFrame, container, clone, name, &frameCount, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr);
  return container;
}

}  // namespace

Container* Container_Load(Container* parent, const char* name, const char* typeString, int looping) {
  if (!name) return nullptr;
  int noTexture = 0;
  // Types that have a number but no loader end in the default case. The value -1 is a string that
  // names no type at all.
  const int type = Container_ParseTypeString(typeString, &noTexture);
  switch (type) {
    case CONTAINER_ACT:
      return LoadActivities(parent, name);
    case CONTAINER_FRAME: {
      Container* container = Container_Create(parent);
      if (!container) return nullptr;
      container->type = CONTAINER_FRAME;
      char* fileName = Format("%s.%s", name, kExtensions[CONTAINER_FRAME]);
      // A failed load is only a warning here: the caller still gets the FRAME container, with
      // whatever was loaded on it.
      if (!fileName || !Container_LoadFrame(fileName, container->activityFrame))
        ERROR_WARNING("Cannot Load File \"%s\".\n", fileName ? fileName : name);
      Mem_Free(fileName);
      return container;
    }
    case CONTAINER_MESH:
      return LoadMesh(parent, name, noTexture);
    case CONTAINER_ANIM:
    case CONTAINER_LWS:
      // A LightWave scene becomes a CONTAINER_ANIM like any other animation; the type only tells
      // the loader how to read it.
      return LoadAnim(parent, name, type == CONTAINER_LWS, looping);
    case CONTAINER_LWO:
      return LoadObject(parent, name, noTexture);
    case -1:
      ERROR_FATAL("Do not recognise container type");
      return nullptr;
    default:
      ERROR_WARNING("Code not implemented for Container type #%d", type);
      return nullptr;
  }
}

int Container_AddActivity(Container* container, const char* filePath, const char* activityName, float transCoef,
                          uint32_t trigger, const char* sample, AnimClone* shareFrom, int isLws, int looping) {
  if (!container || !filePath || !activityName) return 0;
  // New activities start under hiddenFrame and so are not seen until Container_SetActivity moves
  // one across.
  scene::Frame* frame = NewFrame(container->hiddenFrame);
  if (!frame) {
    ERROR_WARNING("Unable to create frame for new activity");
    return 0;
  }
  Container_Frame_SetName(frame, "%s_%s", "ActFrame", activityName);
  uint32_t frameCount = 0;
  AnimClone* clone = nullptr;
  // With shareFrom the animation is copied from an existing one and no file is read; isLws and
  // looping matter only when loading. The stored path has no extension in either case.
  if (shareFrom) {
    clone = AnimClone_Make(shareFrom, frame, &frameCount);
  } else if (char* path = Format("%s.x", filePath)) {
    clone = Container_LoadAnimation(path, frame, &frameCount, isLws, looping);
    Mem_Free(path);
  }
  // Every activity owns its sample text, so that clones and sources go in any order.
  char* sampleCopy = sample ? Util_StrCpy(sample) : nullptr;
  // The activity is registered even when its animation is null, and the function still returns 1.
  // Container_SetAnimationTime copes with that by returning 0 once the sample has been handled.
  Container_Frame_SetAppData(frame, container, clone, filePath, &frameCount, nullptr, nullptr, &transCoef, sampleCopy,
                             nullptr, &trigger);
  frame->Release();  // hiddenFrame holds it
  return 1;
}

int Container_AddActivityWrapper(Container* container, const char* filePath, const char* activityName,
                                 float transCoef, uint32_t trigger, const char* sample, AnimClone* shareFrom,
                                 int isLws, int looping) {
  return Container_AddActivity(container, filePath, activityName, transCoef, trigger, sample, shareFrom, isLws,
                               looping);
}

int Container_SetActivity(Container* container, const char* activityName) {
  if (!container || container->type != CONTAINER_ACT || !activityName) return 0;
  int changed = 0;
  // Looks only among the waiting activities. The current one is not there, so asking for it again
  // changes nothing and the function returns 0.
  scene::Frame* next = container->hiddenFrame->GetChildren().empty() ? nullptr : Container_FindActivity(container, activityName, 1);
  if (next) {
    Container_TypeData* data = container->typeData;
    if (data && data->name) {
      // The outgoing activity goes back under hiddenFrame first, so that one activity at most is
      // under activityFrame.
      if (scene::Frame* current = Container_FindActivity(container, data->name, 0))
        Container_Frame_MoveTo(container->hiddenFrame, current);
    } else if (data) {
      ERROR_WARNING("container has no typeData name");
    }
    Container_Frame_MoveTo(container->activityFrame, next);
    // Copied before the old name is freed, so the argument may be the text now stored in typeData.
    char* name = Util_StrCpy(activityName);
    if (data) {
      Mem_Free(data->name);
      data->name = name;
    } else {
      Container_SetTypeData(container, name, nullptr, nullptr, nullptr);
    }
    // Tells the next Container_SetAnimationTime to fire the new activity's sample once.
    container->flags |= CONTAINER_ACTIVITYCHANGED;
    changed = 1;
  } else if (!Container_IsCurrentActivity(container, activityName)) {
    ERROR_WARNING("Unknown activity (\"%s\") passed to Container_SetActivity()", activityName);
  }
  // Called after every request that passes the first check, even when nothing changed or the name
  // was unknown, so the callback must not assume a change.
  if (container->activityChangeCallback) container->activityChangeCallback(container, container->activityChangeData);
  return changed;
}

int Container_IsCurrentActivity(Container* container, const char* activityName) {
  if (!container || container->type != CONTAINER_ACT || !activityName) return 0;
  // Avoids the warning that Container_FindActivity gives for a frame without children.
  if (container->activityFrame->GetChildren().empty()) return 0;
  return Container_FindActivity(container, activityName, 0) != nullptr;
}

float Container_GetTransCoef(Container* container) {
  if (!container || container->type != CONTAINER_ACT) {
    ERROR_WARNING("Container_GetTransCoef() called with non-activity object");
    return 0.0f;
  }
  scene::Frame* frame = CurrentActivityFrame(container);
  Container_AppData* data = Container_Frame_GetAppData(frame);
  return data ? data->transCoef : 0.0f;
}

namespace {

// A LightWave scene named as an .x animation: the ".x" is cut to give the scene's base name.
AnimClone* LoadLwsAnimation(const char* fileName, scene::Frame* parentFrame, uint32_t* frameCount, int looping) {
  char* base = Util_StrCpy(fileName);
  if (!base) return nullptr;
  const size_t length = std::strlen(base);
  // The comparison is case-sensitive: "cars\turn.x" becomes "cars\turn", and a name that ends
  // otherwise goes to Lws_Parse as it is.
  if (length >= 2 && std::strcmp(base + length - 2, ".x") == 0) base[length - 2] = '\0';
  Lws* lws = Lws_Parse(base, looping);
  Mem_Free(base);
  if (!lws) {
    ERROR_WARNING("Cannot load file");
    return nullptr;
  }
  // The meshes must hang on the frame before the time is set, so that the scene stands in its
  // first pose when it is registered.
  Lws_LoadMeshes(lws, parentFrame);
  Lws_SetTime(lws, 0.0f);
  const uint32_t count = Lws_GetFrameCount(lws);
  AnimClone* clone = AnimClone_RegisterLws(lws, parentFrame, count);
  if (!clone) {
    // On success the registered clone keeps the scene, so it is freed here only when registering
    // failed.
    Lws_Free(lws);
    return nullptr;
  }
  if (frameCount) *frameCount = count;
  return clone;
}

}  // namespace

AnimClone* Container_LoadAnimation(const char* fileName, scene::Frame* parentFrame, uint32_t* frameCount, int isLws,
                                   int looping) {
  // Returns null on failure and then leaves frameCount untouched, so callers set it beforehand.
  // Release the result with AnimClone_Remove.
  if (!fileName || !parentFrame) return nullptr;
  Error_Out(0, "Attempting to load animation from xfile \"%s\"\n", fileName);
  if (isLws) return LoadLwsAnimation(fileName, parentFrame, frameCount, looping);
  int size = 0;
  void* data = File_LoadBinary(fileName, &size);
  if (!data) return nullptr;
  // An .x file gets a frame of its own below parentFrame, so a failed load can be taken away whole
  // without touching parentFrame's other contents.
  scene::Frame* frame = NewFrame(parentFrame);
  scene::AnimationSet* set = Layer() ? Layer()->CreateAnimationSet() : scene::AnimationSet::Create();
  AnimClone* clone = nullptr;
  // Gives the texture callback the model's path, from which it works out the directory to search.
  ContainerTextureContext context = {fileName, 0};
  if (frame && set &&
      platform::Succeeded(set->Load(platform::scene::XSource::FromMemory(data, static_cast<size_t>(size)),
                                    Container_TextureLoadCallback, &context, frame))) {
    set->SetTime(0);
    // The frame count is read from the file's text, and so before the buffer is freed.
    const uint32_t count = Container_ReadFrameCount(static_cast<const char*>(data), size);
    clone = AnimClone_Register(set, frame, count);
    if (clone && frameCount) *frameCount = count;
  }
  // Covers each way to fail, including a failed registration: the set is released and the frame
  // with its partial contents leaves parentFrame.
  if (!clone) {
    if (set) set->Release();
    DetachFrame(frame);
  }
  if (frame) frame->Release();  // its parent (and the clone) hold it
  Mem_Free(data);
  return clone;
}

uint32_t Container_ReadFrameCount(const char* text, int size) {
  static const char kMarker[] = "QmkScene";
  const size_t markerLength = sizeof kMarker - 1;
  // A text shorter than the marker cannot contain it. Every failure to find a count gives 1, so
  // the result is at least 1.
  if (!text || size < static_cast<int>(markerLength)) return 1;
  const char* end = text + size;
  const char* at = nullptr;
  // The buffer has no terminator to rely on, so each search is bounded by end. The first marker
  // counts.
  for (const char* p = text; p + markerLength <= end; p++)
    if (std::memcmp(p, kMarker, markerLength) == 0) {
      at = p;
      break;
    }
  if (!at) return 1;
  while (at < end && !std::isdigit(static_cast<unsigned char>(*at))) at++;
  uint64_t count = 0;
  // Reads the first run of digits anywhere after the marker: "QmkScene { 24;" gives 24. The value
  // is held at 0xFFFFFFFF, and since ten times that still fits in 64 bits, a long run of digits
  // cannot wrap round.
  for (; at < end && std::isdigit(static_cast<unsigned char>(*at)); at++)
    count = std::min<uint64_t>(count * 10 + static_cast<uint64_t>(*at - '0'), 0xFFFFFFFFu);
  return count == 0 ? 1 : static_cast<uint32_t>(count);
}

// Loads a frame tree into an existing frame. Returns 1 on success and 0 for a missing or
// unreadable file; nothing is undone on the frame here.
int Container_LoadFrame(const char* fileName, scene::Frame* frame) {
  if (!fileName || !frame) return 0;
  int size = 0;
  void* data = File_LoadBinary(fileName, &size);
  if (!data) return 0;
  ContainerTextureContext context = {fileName, 0};
  const Result result = frame->Load(scene::XSource::FromMemory(data, static_cast<size_t>(size)),
                                    Container_TextureLoadCallback, &context);
  Mem_Free(data);
  return platform::Succeeded(result);
}

scene::Mesh* Container_LoadMeshBuilder(const void* data, int size, const char* fileName, scene::Frame* frame,
                                       int noTexture) {
  // The builder only reads the file. The plain mesh made from it is kept, and the builder is
  // released at once.
  scene::MeshBuilder* builder = Layer() ? Layer()->CreateMeshBuilder() : scene::MeshBuilder::Create();
  if (!builder) {
    ERROR_FATAL("Unable create MeshBuilder");
    return nullptr;
  }
  // noTexture travels to Container_TextureLoadCallback through the context's flags.
  ContainerTextureContext context = {fileName, noTexture ? TEXTURE_NOTEXTURE : 0u};
  if (platform::Failed(builder->Load(scene::XSource::FromMemory(data, static_cast<size_t>(size)),
                                     Container_TextureLoadCallback, &context))) {
    builder->Release();
    ERROR_FATAL("Unable to load MeshBuilder from memory (%s)", fileName ? fileName : "");
    return nullptr;
  }
  scene::Mesh* mesh = nullptr;
  builder->CreateMesh(&mesh);
  builder->Release();
  if (!mesh) return nullptr;
  // The frame takes a reference of its own, and the one from creation goes to the caller, who
  // usually puts it into typeData.
  if (platform::Failed(frame->AddVisual(mesh))) ERROR_FATAL("Unable to add visual to frame");
  return mesh;
}

const char* Container_FormatPartName(Container* container, const char* partName, const int* instance) {
  // One buffer serves every call, so the result lasts until the next one;
  // Container_SetPartTextureCallback copies it. Each failure returns an empty text, never null.
  static char pattern[512];
  pattern[0] = '\0';
  if (!container || !partName) return pattern;
  scene::Frame* frame = nullptr;
  if (container->type == CONTAINER_ACT) {
    if (!container->typeData) {
      ERROR_FATAL("Container has no typeData");
      return pattern;
    }
    frame = CurrentActivityFrame(container);
    if (!frame) {
      ERROR_FATAL("Cannot locate current activities frame");
      return pattern;
    }
  } else if (container->type == CONTAINER_ANIM) {
    // An ANIM keeps its AppData on activityFrame itself, an ACT on the frame of the current
    // activity.
    frame = container->activityFrame;
  } else {
    ERROR_FATAL("Calling this function with a non-animation type Container serves no purpose");
    return pattern;
  }
  Container_AppData* data = Container_Frame_GetAppData(frame);
  if (data && data->animClone && AnimClone_IsLws(data->animClone)) {
    if (instance)
      std::snprintf(pattern, sizeof pattern, "%s_%.2i", partName, *instance);
    else
      std::snprintf(pattern, sizeof pattern, "%s_??", partName);
    return pattern;
  }
  char base[256];
  // Frames from an .x file also carry the file's own name, in lower case here. The last part of
  // the stored path supplies it, or an empty text when there is none.
  Util_StrNCpy(base, data && data->fileName ? BaseName(data->fileName) : "", sizeof base);
  for (char* p = base; *p; p++) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  if (instance)
    std::snprintf(pattern, sizeof pattern, "xf_????????_%s_%s_%.2d_Qmc_00", partName, base, *instance);
  else
    std::snprintf(pattern, sizeof pattern, "xf_????????_%s_%s_??_Qmc_00", partName, base);
  return pattern;
}

void Container_SetPartTextureCallback(Container* container, int instance, const char* partName,
                                      int (*callback)(void* data), void* data) {
  if (!container || !partName) return;
  char pattern[512];
  // Copied out of the static buffer, which another call would overwrite.
  Util_StrNCpy(pattern, Container_FormatPartName(container, partName, &instance), sizeof pattern);
  if (!pattern[0]) return;
  std::vector<scene::Frame*> frames;
  if (container->type == CONTAINER_ACT) {
    // The first call with capacity 0 only counts, and the second fills an array of that size. Each
    // activity has a frame tree of its own, so each is searched.
    frames.resize(static_cast<size_t>(Container_GetActivities(container, nullptr, nullptr, nullptr, 0)));
    Container_GetActivities(container, frames.data(), nullptr, nullptr, static_cast<int>(frames.size()));
  } else {
    frames.push_back(container->activityFrame);
  }
  for (scene::Frame* activity : frames) {
    // Mode 0: the walk ends at the first frame in the activity whose name matches.
    SearchState state = {pattern, std::strlen(pattern), nullptr, 0, 0, 0};
    Container_Frame_Walk(activity, 0, SearchFrame, &state);
    // An activity whose part is no engine mesh has no texture frames to choose.
    Mesh* mesh = state.found ? Container_Frame_GetEngineMesh(state.found) : nullptr;
    if (!mesh) continue;
    // The callback stays on the engine mesh, so data must remain valid as long as that mesh can be
    // drawn.
    mesh->textureFrameCallback = callback;
    mesh->textureFrameData = data;
  }
}

Mesh* Container_Frame_GetEngineMesh(scene::Frame* frame) {
  if (!frame) return nullptr;
  Mesh* found = nullptr;
  int count = 0;
  for (scene::Visual* visual : frame->GetVisuals()) {
    // Engine meshes hang in the scene as user visuals whose AppData is the Mesh pointer. On other
    // visuals the AppData means something else, such as a group list, so the kind is tested first.
    if (!visual->AsUserVisual() || !visual->GetAppData()) continue;
    found = reinterpret_cast<Mesh*>(visual->GetAppData());
    count++;
  }
  if (count > 1) ERROR_WARNING("Container contains more than one mesh... returning last found.");
  return found;
}

Mesh* Container_GetEngineMesh(Container* container) {
  // Looks at the visuals of masterFrame itself. For a reference, that is the wrapped frame, such
  // as a part found by Container_SearchTree.
  return container ? Container_Frame_GetEngineMesh(container->masterFrame) : nullptr;
}

// ---- Textures ----------------------------------------------------------------------------------------------

int Container_GetColourKeyIndex(const char* fileName, int* index) {
  // A name such as "A012_glass.bmp" says that palette entry 12 is transparent. Other names return
  // 0 and leave index as it was.
  if (!fileName) return 0;
  const char* base = BaseName(fileName);
  if (base[0] != 'a' && base[0] != 'A') return 0;
  // A short name fails at its terminator, which is no digit, so the checks do not read past the
  // end and base[4] is reached only after three digits.
  for (int i = 1; i <= 3; i++)
    if (!std::isdigit(static_cast<unsigned char>(base[i]))) return 0;
  if (base[4] != '_') return 0;
  const int value = (base[1] - '0') * 100 + (base[2] - '0') * 10 + (base[3] - '0');
  // A palette has 256 entries: a larger number names none of them.
  if (value > 255) {
    ERROR_WARNING("Colour key index %d in %s is not a palette entry", value, fileName);
    return 0;
  }
  if (index) *index = value;
  return 1;
}

namespace {

// Takes the first byte as red, then green and blue; the fourth byte of the entry is ignored. The
// result has no alpha.
uint32_t EntryRgb(const uint8_t* entry) {
  return static_cast<uint32_t>(entry[0]) << 16 | static_cast<uint32_t>(entry[1]) << 8 | entry[2];
}

// Works without a display too, by making a free-standing surface. A failed creation leaves the
// result null.
display::Surface* CreateSurface(uint32_t width, uint32_t height, uint32_t caps, const display::PixelFormat& format) {
  display::Display* dd = DirectDraw_GetInterface();
  display::SurfaceDesc desc = {};
  desc.width = width;
  desc.height = height;
  desc.caps = caps;
  desc.hasPixelFormat = true;
  desc.pixelFormat = format;
  display::Surface* surface = nullptr;
  if (dd)
    dd->CreateSurface(desc, &surface);
  else
    surface = display::Surface::Create(desc, nullptr);
  return surface;
}

// Copies row by row because the surface and the picture may pad their rows differently. One byte
// per pixel is assumed, which Container_LoadTextureSurface ensures by refusing other depths.
bool CopyRows(display::Surface* surface, const BMP_Info& info) {
  display::LockedArea area;
  if (platform::Failed(surface->Lock(nullptr, display::LOCK_WAIT | display::LOCK_WRITEONLY, &area))) return false;
  for (int y = 0; y < info.height; y++)
    std::memcpy(static_cast<uint8_t*>(area.bits) + static_cast<size_t>(y) * area.pitch,
                info.pixels + static_cast<size_t>(y) * info.pitch, static_cast<size_t>(info.width));
  surface->Unlock();
  return true;
}

bool AttachPalette(display::Surface* surface, const BMP_Info& info) {
  display::PaletteEntry entries[256];
  // Reads all 256 entries, four bytes apart, so info.palette must have 1024 bytes even when the
  // picture uses fewer colours.
  for (int i = 0; i < 256; i++) entries[i] = {info.palette[i * 4], info.palette[i * 4 + 1], info.palette[i * 4 + 2], 0};
  display::Palette* palette = nullptr;
  display::Display* dd = DirectDraw_GetInterface();
  if (dd)
    dd->CreatePalette(entries, &palette);
  else
    palette = display::Palette::Create(entries);
  if (!palette) {
    ERROR_FATAL("Cannot create Palette");
    return false;
  }
  surface->SetPalette(palette);
  palette->Release();  // the surface holds it
  return true;
}

// With texture handles in use the surface must be in video memory, and managed has no effect.
uint32_t TextureCaps(int managed) {
  if (Main_GetFlags() & MAINFLAG_TEXTUREHANDLES) return display::SURFACECAPS_TEXTURE | display::SURFACECAPS_VIDEOMEMORY;
  return display::SURFACECAPS_TEXTURE | (managed ? display::SURFACECAPS_TEXTUREMANAGE : display::SURFACECAPS_VIDEOMEMORY);
}

// An 8-bit surface of the picture, converted to the device's 16-bit texture format when the
// device takes no palettised textures.
display::Surface* MakeTextureSurface(const BMP_Info& info, int managed) {
  scene::Device* device = Main_GetDevice();
  display::PixelFormat format;
  // Decides the whole route: a device with palettised textures gets the 8-bit surface directly,
  // and otherwise that surface is just the source of a conversion.
  const bool palettised = device && platform::Succeeded(device->FindPreferredTextureFormat(
                                        display::BITDEPTH_8, scene::PREFERRED_PALETTISED, &format));
  // The intermediate surface is never drawn from, so plain system memory does for it.
  const uint32_t caps = palettised ? TextureCaps(managed) : display::SURFACECAPS_OFFSCREENPLAIN | display::SURFACECAPS_SYSTEMMEMORY;
  display::Surface* surface = CreateSurface(static_cast<uint32_t>(info.width), static_cast<uint32_t>(info.height), caps,
                                            palettised ? format : display::PixelFormat::Palette8());
  if (!surface) return nullptr;
  if (!CopyRows(surface, info) || !AttachPalette(surface, info)) {
    surface->Release();
    return nullptr;
  }
  // Keeps the 8-bit surface when it is the final one, and also when there is no device or no
  // 16-bit format to convert to.
  if (palettised || !device || platform::Failed(device->FindPreferredTextureFormat(display::BITDEPTH_16, 0, &format)))
    return surface;
  display::Surface* converted = CreateSurface(surface->GetWidth(), surface->GetHeight(), TextureCaps(managed), format);
  if (!converted) {
    ERROR_FATAL("Error creating new texture surface");
    surface->Release();
    return nullptr;
  }
  // The converter writes 16-bit pixels, so it runs only when the chosen format has that size. It
  // looks each index up in the picture's palette.
  if (format.bitCount == 16) DirectDraw_Blt8To16(converted, surface, info.palette);
  surface->Release();
  return converted;
}

}  // namespace

display::Surface* Container_LoadTextureSurface(const char* fileName, int managed, int* width, int* height,
                                               int* colourKeyed) {
  int size = 0;
  void* data = fileName ? File_LoadBinary(fileName, &size) : nullptr;
  if (!data) return nullptr;
  BMP_Info info;
  // Only 8-bit palettised pictures go on, because the copying and colour keys below work with
  // palette indices.
  if (!BMP_Parse(data, size, &info) || info.bitCount != 8 || !info.palettised) {
    if (info.palette) BMP_Cleanup(&info);
    ERROR_WARNING("Non 8bit/palettised texture %s", fileName);
    Mem_Free(data);
    return nullptr;
  }
  display::Surface* surface = MakeTextureSurface(info, managed);
  // A null colourKeyed means no surface key is wanted. LoadTextureViaSurface passes null and uses
  // the texture's decal transparency instead.
  if (surface && colourKeyed) {
    int index = 0;
    *colourKeyed = 0;
    if (Container_GetColourKeyIndex(fileName, &index)) {
      // On a palettised surface the key is the index itself. On a converted one the indices are
      // gone, so the key is that entry's colour in the surface's own format.
      const uint32_t key = surface->GetPixelFormat().IsPalettised()
                               ? static_cast<uint32_t>(index)
                               : DirectDraw_GetColour(surface, EntryRgb(info.palette + index * 4));
      // Equal low and high bounds: exactly one colour is keyed out.
      const display::ColourKey colourKey = {key, key};
      surface->SetColourKey(display::COLOURKEY_SRCBLT, &colourKey);
      *colourKeyed = 1;
    }
  }
  if (surface) {
    if (width) *width = info.width;
    if (height) *height = info.height;
  }
  // The palette in info was still needed for the key, so cleaning up comes last.
  BMP_Cleanup(&info);
  Mem_Free(data);
  return surface;
}

namespace {

// Runs when the last reference to a texture goes, and does the whole cleanup: the record is freed
// and the texture's list entry is emptied. The entry is left as a hole, so the others keep their
// index.
void TextureDestroyed(scene::Object* object, void*) {
  scene::Texture* texture = object->AsTexture();
  Mem_Free(reinterpret_cast<Container_Texture*>(object->GetAppData()));
  object->SetAppData(0);
  for (int i = 0; i < containerModule.textureCount; i++) {
    ContainerTextureEntry& entry = containerModule.textures[i];
    if (entry.texture != texture) continue;
    Error_Out(0, "Removing %s from texture list\n", entry.path ? entry.path : "");
    Mem_Free(entry.path);
    entry = ContainerTextureEntry{};
  }
}

// The colour that decal transparency leaves out: the key entry as the texture shows it.
uint32_t KeyColourOnSurface(display::Surface* surface, uint32_t rgb) {
  // A 16-bit format drops low bits, so the palette's exact colour might not occur in the texture.
  // With five bits of red, 0x80 and 0x83 both become 16. Going to the surface's format and back
  // gives the colour that is really there.
  const display::PixelFormat& format = surface->GetPixelFormat();
  if (format.IsPalettised()) return rgb;
  uint8_t rgba[4];
  display::PixelToRGBA(format, nullptr, DirectDraw_GetColour(surface, rgb), rgba);
  return static_cast<uint32_t>(rgba[0]) << 16 | static_cast<uint32_t>(rgba[1]) << 8 | rgba[2];
}

// Reads the file a second time, because the surface loader has already freed the palette. rgb is
// written only on success.
bool KeyEntryOfFile(const char* fileName, int index, uint32_t* rgb) {
  int size = 0;
  void* data = File_LoadBinary(fileName, &size);
  if (!data) return false;
  BMP_Info info;
  const bool ok = BMP_Parse(data, size, &info) && info.palette;
  if (ok) *rgb = EntryRgb(info.palette + index * 4);
  if (info.palette) BMP_Cleanup(&info);
  Mem_Free(data);
  return ok;
}

// Takes over the caller's references to surface and texture once it succeeds. When it returns null
// nothing was attached, and the caller releases both.
Container_Texture* NewTextureRecord(display::Surface* surface, scene::Texture* texture) {
  Container_Texture* record = static_cast<Container_Texture*>(Mem_Alloc(sizeof(Container_Texture)));
  if (!record) return nullptr;
  *record = {surface, texture, 0};
  // The record lives as long as its texture.
  texture->SetAppData(reinterpret_cast<uintptr_t>(record));
  texture->AddDestroyCallback(TextureDestroyed, nullptr);
  return record;
}

Container_Texture* LoadTextureViaSurface(const char* fileName, int managed, int* width, int* height) {
  // On success the record holds both the surface and the texture made from it.
  display::Surface* surface = Container_LoadTextureSurface(fileName, managed, width, height, nullptr);
  if (!surface) return nullptr;
  Error_Out(0, "Loaded texture %s\n", fileName);
  scene::Texture* texture = Layer() ? Layer()->CreateTextureFromSurface(surface) : scene::Texture::CreateFromSurface(surface);
  if (!texture) {
    surface->Release();
    return nullptr;
  }
  int index = 0;
  uint32_t rgb = 0;
  // Transparency is a matter of the file name alone: without the "A" prefix and a number, the
  // texture is opaque.
  if (Container_GetColourKeyIndex(fileName, &index) && KeyEntryOfFile(fileName, index, &rgb)) {
    texture->SetDecalTransparency(true);
    texture->SetDecalTransparentColor(KeyColourOnSurface(surface, rgb));
  }
  Container_Texture* record = NewTextureRecord(surface, texture);
  if (!record) {
    texture->Release();
    surface->Release();
  }
  return record;
}

// Read through the file layer, so that archives serve textures as they serve models.
Container_Texture* LoadTextureFromFile(const char* fileName, const char* path, int* width, int* height) {
  // fileName is what gets opened. path is the verified form and serves only the messages and logs.
  int size = 0;
  void* data = File_LoadBinary(fileName, &size);
  if (!data) {
    ERROR_WARNING("Invalid filename specified \"%s\"", path);
    Error_LogLine(Error_GetErrorLog(), 1, "%d\t%s", 0, path);
    return nullptr;
  }
  scene::Texture* texture = scene::Texture::LoadFromMemory(static_cast<const uint8_t*>(data), static_cast<size_t>(size));
  Mem_Free(data);
  if (!texture) {
    Error_LogLine(Error_GetErrorLog(), 1, "%d\t%s", 4, path);
    ERROR_WARNING("Cannot open file %s", path);
    return nullptr;
  }
  Error_Out(0, "Loaded texture %s\n", path);
  Error_LogLine(Error_GetLoadLog(), 1, "%s", path);
  const scene::TextureImage& image = texture->GetImageData();
  int index = 0;
  // A key needs a palettised picture with that entry. For a true-colour image, or an index past
  // the end of a short palette, the texture stays opaque.
  if (Container_GetColourKeyIndex(fileName, &index) && !image.rgb && index < static_cast<int>(image.palette.size())) {
    const scene::TexturePaletteEntry& e = image.palette[static_cast<size_t>(index)];
    texture->SetDecalTransparency(true);
    texture->SetDecalTransparentColor(static_cast<uint32_t>(e.red) << 16 | static_cast<uint32_t>(e.green) << 8 | e.blue);
  }
  if (width) *width = image.width;
  if (height) *height = image.height;
  // The surface is null: a texture loaded this way keeps its own image, so Container_FreeTexture
  // has only the texture to release.
  Container_Texture* record = NewTextureRecord(nullptr, texture);
  if (!record) texture->Release();
  return record;
}

}  // namespace

Container_Texture* Container_LoadTexture(const char* fileName, int viaSurface, int* width, int* height) {
  if (!fileName) return nullptr;
  const char* verified = File_VerifyFilename(fileName);
  char* path = Util_StrCpy(verified ? verified : fileName);
  // viaSurface does two jobs: nonzero picks the surface route, and the same value is passed on as
  // managed. Free the result with Container_FreeTexture.
  Container_Texture* record = viaSurface ? LoadTextureViaSurface(fileName, viaSurface, width, height)
                                         : LoadTextureFromFile(fileName, path, width, height);
  Mem_Free(path);
  return record;
}

void Container_FreeTexture(Container_Texture* record) {
  if (!record) return;
  // Only the record's own references: a texture still shown by a mesh stays with it.
  if (display::Surface* surface = record->surface) {
    // The field is cleared before the release, so a record that outlives this call, because a mesh
    // still shows the texture, does not point to a surface it no longer holds.
    record->surface = nullptr;
    surface->Release();
  }
  if (scene::Texture* texture = record->texture) texture->Release();  // may free the record
}

void Container_Texture_SetDecalTransparency(Container_Texture* record, int on) {
  if (record && record->texture) record->texture->SetDecalTransparency(on != 0);
}

// Counts slots, so a reader of the list must expect entries with a null path.
int Container_GetTextureListCount(void) { return containerModule.textureCount; }

const ContainerTextureEntry* Container_GetTextureList(void) { return containerModule.textures; }

namespace {

// Turns the picture upside down in place by exchanging rows from the outside in. With 5 rows, 0
// and 4 swap, then 1 and 3, and row 2 stays.
void FlipImage(scene::Texture* texture) {
  scene::TextureImage* image = texture->GetImage();
  if (!image || image->height < 2) return;
  // Rows are padded: step by the image's own row pitch.
  const size_t pitch = static_cast<size_t>(image->bytesPerLine);
  // Leaves the image alone when its pixel data is smaller than its stated rows, so the loop stays
  // inside the buffer.
  if (pitch == 0 || image->pixels.size() < pitch * static_cast<size_t>(image->height)) return;
  std::vector<uint8_t> row(pitch);
  for (int top = 0, bottom = image->height - 1; top < bottom; top++, bottom--) {
    uint8_t* a = image->pixels.data() + pitch * static_cast<size_t>(top);
    uint8_t* b = image->pixels.data() + pitch * static_cast<size_t>(bottom);
    std::memcpy(row.data(), a, pitch);
    std::memcpy(a, b, pitch);
    std::memcpy(b, row.data(), pitch);
  }
  // Tells the texture that its pixels were altered behind its back.
  texture->Changed();
}

// Sorts used entries before empty ones: a used a against an empty b gives 0 - 1 = -1, which puts a
// first. The order among used entries does not matter.
int CompareEntries(const void* a, const void* b) {
  const bool pathA = static_cast<const ContainerTextureEntry*>(a)->path != nullptr;
  const bool pathB = static_cast<const ContainerTextureEntry*>(b)->path != nullptr;
  return static_cast<int>(pathB) - static_cast<int>(pathA);
}

bool MakeRoomInList() {
  // Holes are left alone until the array is full; only then are they gathered at the end and cut
  // off. The sort moves entries, so indices and pointers into the list do not survive it.
  if (containerModule.textureCount < CONTAINER_MAXTEXTURES) return true;
  ERROR_WARNING("Sorting texture list");
  std::qsort(containerModule.textures, static_cast<size_t>(containerModule.textureCount), sizeof(ContainerTextureEntry),
             CompareEntries);
  while (containerModule.textureCount > 0 && !containerModule.textures[containerModule.textureCount - 1].path)
    containerModule.textureCount--;
  if (containerModule.textureCount < CONTAINER_MAXTEXTURES) return true;
  ERROR_FATAL("CONTAINER_MAXTEXTURES overflowed");
  return false;
}

// An exact comparison with case, so two spellings of one file count as two textures. Holes are
// skipped.
scene::Texture* FindListed(const char* path) {
  for (int i = 0; i < containerModule.textureCount; i++) {
    const ContainerTextureEntry& entry = containerModule.textures[i];
    if (entry.path && std::strcmp(entry.path, path) == 0) return entry.texture;
  }
  return nullptr;
}

}  // namespace

Result Container_TextureLoadCallback(const char* name, void* context, scene::Texture** texture) {
  const ContainerTextureContext* load = static_cast<const ContainerTextureContext*>(context);
  // Each refusal is reported as not found. The output is cleared as soon as the arguments are
  // known to be good.
  if (!texture || !name) return Result::SceneNotFound;
  *texture = nullptr;
  if (load && (load->flags & TEXTURE_NOTEXTURE)) return Result::SceneNotFound;
  char* candidates[2] = {};
  const char* model = load && load->modelPath ? load->modelPath : "";
  const char* base = BaseName(model);
  // The model's own directory comes first. For "cars\red.x" the base starts at 5, so 4 characters
  // are kept and "a.bmp" becomes "cars\a.bmp". A model path without a directory uses the texture's
  // name as it is.
  candidates[0] = base == model ? Util_StrCpy(name) : Format("%.*s\\%s", static_cast<int>(base - model - 1), model, name);
  // The second candidate, tried only when the model's directory does not yield the texture.
  if (containerModule.sharedTextureDirectory) candidates[1] = Format("%s\\%s", containerModule.sharedTextureDirectory, name);
  Result result = Result::SceneNotFound;
  for (char* path : candidates) {
    // Once one candidate has worked, the rest are passed over. The loop still ends normally, so
    // both texts get freed below.
    if (!path || result == Result::Ok) continue;
    if (scene::Texture* listed = FindListed(path)) {
      // The list holds no reference, so the loader needs a new one of its own.
      listed->AddRef();
      *texture = listed;
      result = Result::Ok;
      continue;
    }
    Container_Texture* record = Container_LoadTexture(path, 0, nullptr, nullptr);
    if (!record) continue;
    scene::Texture* loaded = record->texture;
    // Flipped once, when first loaded; a texture taken from the list is already the right way up.
    // The smaller mip levels are made afterwards, so they show the flipped picture.
    FlipImage(loaded);
    if (Main_MipMapEnabled()) loaded->GenerateMIPMap(0);
    // With the list full the texture is still used, only not remembered, so the next model that
    // asks for it loads it again.
    if (MakeRoomInList()) {
      ContainerTextureEntry& entry = containerModule.textures[containerModule.textureCount++];
      entry.path = Util_StrCpy(path);
      entry.texture = loaded;
    }
    *texture = loaded;  // the loader takes the record's reference
    result = Result::Ok;
  }
  for (char* path : candidates) Mem_Free(path);
  return result;
}

// ---- Meshes ----------------------------------------------------------------------------------------------

namespace {

// Call this with a container's main mesh only. The meshes inside the list keep their group number
// in the same AppData field, and that would be mistaken for a pointer.
ContainerGroupMeshList* GroupListOf(scene::Mesh* mesh) {
  return mesh ? reinterpret_cast<ContainerGroupMeshList*>(mesh->GetAppData()) : nullptr;
}

// The container's type data when the operation may act on it; fatal otherwise.
Container_TypeData* MeshTypeData(Container* container, const char* operation, bool lwoToo) {
  // lwoToo lets an operation act on LightWave objects as well. Each public mesh function starts
  // here, then branches on engineMesh, and uses the retained mesh only if there is none.
  const bool accepted = container && (container->type == CONTAINER_MESH || (lwoToo && container->type == CONTAINER_LWO));
  if (!accepted) {
    ERROR_FATAL("%s() called with non mesh object", operation);
    return nullptr;
  }
  if (!container->typeData) {
    ERROR_FATAL("Container has no typeData");
    return nullptr;
  }
  return container->typeData;
}


// The retained-mode mesh, fatal without one.
scene::Mesh* RetainedMesh(const Container_TypeData* data, const char* text = "Container has no mesh object") {
  if (!data->mesh) ERROR_FATAL("%s", text);
  return data->mesh;
}

// The mesh and group number that hold a container group; a warning for a group that does not exist.
bool ResolveChecked(Container* container, scene::Mesh** mesh, int* group) {
  // The caller must already know that the retained mesh exists, as RetainedMesh tells it.
  scene::Mesh* main = container->typeData->mesh;
  ContainerGroupMeshList* list = GroupListOf(main);
  // With a list of 2 meshes, groups 0 to 2 exist. Group 2 then resolves to the second listed mesh
  // and its group 0. Without a list, the mesh's own group numbers apply.
  const int count = list ? static_cast<int>(list->count) + 1 : static_cast<int>(main->GetGroupCount());
  if (*group < 0 || *group >= count || (list && *group == 0 && list->firstGroupPending)) {
    ERROR_WARNING("Mesh group %d does not exist", *group);
    return false;
  }
  *mesh = main;
  Container_Mesh_ResolveGroup(mesh, group);
  return true;
}

// Compares count with what is left after first instead of adding the two, because the sum could
// wrap: with 4 vertices, first 2 and count 0xFFFFFFFF add up to 1, but 4 - 2 = 2 refuses it.
bool VertexRangeOk(scene::Mesh* mesh, int group, uint32_t first, uint32_t count) {
  uint32_t vertexCount = 0;
  mesh->GetGroup(group, &vertexCount, nullptr, nullptr, nullptr, nullptr);
  if (first <= vertexCount && count <= vertexCount - first) return true;
  ERROR_WARNING("Vertices %u to %u are outside the group's %u", first, first + count, vertexCount);
  return false;
}

}  // namespace

Container* Container_MakeMesh(Container* parent, int kind) {
  Container* container = Container_Create(parent);
  if (!container) return nullptr;
  container->type = CONTAINER_MESH;
  if (kind >= 2 && kind <= 5) {
    // Quads the game fills itself, drawn by the engine with the device's world matrix.
    static const uint32_t kRenderFlags[4] = {0x2000, 0x3000, 0x2800, 0x20002000};
    // kind 2 takes the first entry of the table and kind 5 the last.
    Mesh* mesh = Mesh_CreateOnFrame(container->activityFrame, nullptr, kRenderFlags[kind - 2], nullptr, 0);
    Container_SetTypeData(container, nullptr, nullptr, nullptr, mesh);
    return container;
  }
  scene::Mesh* mesh = Layer() ? Layer()->CreateMesh() : scene::Mesh::Create();
  if (!mesh) {
    ERROR_FATAL("Cannot create mesh object");
    return container;
  }
  container->activityFrame->AddVisual(mesh);
  Container_SetTypeData(container, nullptr, nullptr, mesh, nullptr);
  // Kind 1 is the separated form, which allows single groups to be hidden. Its list starts with
  // the first group pending. If memory runs out, the mesh stays in the ordinary form, without a
  // list.
  if (kind == 1) {
    ContainerGroupMeshList* list = static_cast<ContainerGroupMeshList*>(Mem_Alloc(sizeof(ContainerGroupMeshList)));
    scene::Mesh** meshes = static_cast<scene::Mesh**>(Mem_Alloc(sizeof(scene::Mesh*) * GROUPLIST_STEP));
    if (list && meshes) {
      *list = {meshes, 0, GROUPLIST_STEP, 0, 1};
      mesh->SetAppData(reinterpret_cast<uintptr_t>(list));
    } else {
      Mem_Free(list);
      Mem_Free(meshes);
    }
  }
  return container;
}

int Container_Mesh_AddGroup(Container* container, uint32_t vertexCount, uint32_t faceCount, uint32_t verticesPerFace,
                            const uint32_t* faceData) {
  // Returns the new group's number, or -1. The numbers run from 0 in the order of adding, whether
  // groups share one mesh or have one each.
  Container_TypeData* data = MeshTypeData(container, "Container_Mesh_AddGroup", false);
  if (!data) return -1;
  if (data->engineMesh) return Mesh_AddGroup(data->engineMesh, vertexCount, faceCount, verticesPerFace, faceData);
  scene::Mesh* main = RetainedMesh(data);
  if (!main) return -1;
  ContainerGroupMeshList* list = GroupListOf(main);
  scene::Mesh* target = main;
  // In the separated form, once the main mesh has its group, each further group gets a mesh of its
  // own.
  if (list && !list->firstGroupPending) {
    // Reached only if an earlier attempt to grow the list failed, since the list is enlarged as
    // soon as it fills up.
    if (list->count >= list->capacity) return -1;
    target = Layer() ? Layer()->CreateMesh() : scene::Mesh::Create();
    if (!target) return -1;
  }
  int group = -1;
  if (platform::Failed(target->AddGroup(vertexCount, faceCount, verticesPerFace, faceData, &group))) {
    // Only a mesh made for this group is released; the main mesh belongs to the container.
    if (target != main) target->Release();
    ERROR_FATAL("Unable to AddGroup");
    return -1;
  }
  if (!list) return group;
  if (target == main) {
    list->firstGroupPending = 0;
    return 0;
  }
  list->groupMeshes[list->count++] = target;
  container->activityFrame->AddVisual(target);
  // count has just been raised, so it equals the new group's number. The mesh is on activityFrame
  // already, hence the shown bit.
  target->SetAppData(list->count | kGroupShown);
  // Grows ahead of need: the 20th added mesh fills the first 20 slots and takes the capacity to
  // 40. If that fails, the group just added is still good, and the next call returns -1.
  if (list->count == list->capacity) {
    void* grown = Mem_ReAlloc(list->groupMeshes, sizeof(scene::Mesh*) * (list->capacity + GROUPLIST_STEP));
    if (grown) {
      list->groupMeshes = static_cast<scene::Mesh**>(grown);
      list->capacity += GROUPLIST_STEP;
    }
  }
  return static_cast<int>(list->count);
}

int Container_Mesh_GetGroupCount(Container* container) {
  Container_TypeData* data = MeshTypeData(container, "Container_Mesh_GetGroupCount", true);
  if (!data) return 0;
  if (data->engineMesh) return static_cast<int>(Mesh_GetGroupCount(data->engineMesh));
  scene::Mesh* main = RetainedMesh(data);
  if (!main) return 0;
  ContainerGroupMeshList* list = GroupListOf(main);
  // Counts the main mesh as one group even while its first group is still pending.
  return list ? static_cast<int>(list->count) + 1 : static_cast<int>(main->GetGroupCount());
}

void Container_Mesh_SetQuality(Container* container, int group, int quality) {
  Container_TypeData* data = MeshTypeData(container, "Container_Mesh_SetQuality", false);
  if (!data) return;
  if (data->engineMesh) {
    ERROR_WARNING("Not supported yet");
    return;
  }
  static const uint32_t kQualities[4] = {scene::RENDER_WIREFRAME, scene::RENDER_UNLITFLAT, scene::RENDER_FLAT,
                                         scene::RENDER_GOURAUD};
  scene::Mesh* mesh = nullptr;
  // group is a local copy that ResolveChecked rewrites, so from here on it is the number within
  // mesh, not within the container.
  if (!RetainedMesh(data) || !ResolveChecked(container, &mesh, &group)) return;
  // Quality runs from 0 for wireframe to 3 for Gouraud shading, the order of the table above.
  if (quality < 0 || quality > 3) {
    ERROR_WARNING("Unknown mesh quality %d", quality);
    return;
  }
  mesh->SetGroupQuality(group, kQualities[quality]);
}

int Container_Mesh_IsGroupHidden(Container* container, int group) {
  Container_TypeData* data = MeshTypeData(container, "Container_Mesh_IsGroupHidden", false);
  if (!data) return 0;
  if (data->engineMesh) return Mesh_IsGroupHidden(data->engineMesh, group);
  if (!RetainedMesh(data)) return 0;
  ContainerGroupMeshList* list = GroupListOf(data->mesh);
  // Only the separated form can hide a single retained group, because hiding takes a whole mesh
  // off the frame.
  if (!list) {
    ERROR_FATAL("Wrong mesh type");
    return 0;
  }
  scene::Mesh* mesh = nullptr;
  if (!ResolveChecked(container, &mesh, &group)) return 0;
  // The main mesh's AppData is the list pointer, so the shown bit must not be looked for there.
  if (mesh == data->mesh) return list->group0Hidden;
  return (mesh->GetAppData() & kGroupShown) ? 0 : 1;
}

void Container_Mesh_HideGroup(Container* container, int group, int hide) {
  Container_TypeData* data = MeshTypeData(container, "Container_Mesh_HideGroup", false);
  if (!data) return;
  if (data->engineMesh) {
    Mesh_HideGroup(data->engineMesh, group, hide);
    return;
  }
  if (!RetainedMesh(data)) return;
  ContainerGroupMeshList* list = GroupListOf(data->mesh);
  scene::Mesh* mesh = nullptr;
  if (!list || !ResolveChecked(container, &mesh, &group)) return;
  // The present state decides whether activityFrame is touched, so that hiding or showing twice
  // neither adds a visual twice nor removes one that is gone.
  const bool hidden = mesh == data->mesh ? list->group0Hidden != 0 : (mesh->GetAppData() & kGroupShown) == 0;
  if (hide && !hidden) container->activityFrame->DeleteVisual(mesh);
  if (!hide && hidden) container->activityFrame->AddVisual(mesh);
  if (mesh == data->mesh)
    list->group0Hidden = hide ? 1 : 0;
  else
    mesh->SetAppData(hide ? (mesh->GetAppData() & ~kGroupShown) : (mesh->GetAppData() | kGroupShown));
}

int Container_Mesh_GetGroup(Container* container, int group, uint32_t* vertexCount, uint32_t* faceCount,
                            uint32_t* verticesPerFace, uint32_t* faceDataSize, uint32_t* faceData) {
  Container_TypeData* data = MeshTypeData(container, "Container_Mesh_GetGroup", true);
  if (!data) return 0;
  if (data->engineMesh)
    return Mesh_GetGroup(data->engineMesh, group, vertexCount, faceCount, verticesPerFace, faceDataSize, faceData);
  if (!RetainedMesh(data)) return 0;
  scene::Mesh* mesh = nullptr;
  if (!ResolveChecked(container, &mesh, &group)) return 0;
  // faceDataSize goes both ways: the size the caller states is passed in, and what the mesh
  // reports is written back. It may be null, in which case 0 is passed.
  size_t size = faceDataSize ? *faceDataSize : 0;
  if (platform::Failed(mesh->GetGroup(group, vertexCount, faceCount, verticesPerFace, &size, faceData))) {
    ERROR_WARNING("Unable to GetGroup()");
    return 0;
  }
  if (faceDataSize) *faceDataSize = static_cast<uint32_t>(size);
  return 1;
}

int Container_Mesh_GetVertices(Container* container, int group, uint32_t first, uint32_t count,
                               scene::SceneVertex* vertices) {
  // Returns 0 for success and -1 for failure, unlike Container_Mesh_GetGroup, which returns 1 and
  // 0. Mesh_GetVertices returns nonzero for success, so its result is turned round.
  Container_TypeData* data = MeshTypeData(container, "Container_Mesh_GetVertices", true);
  if (!data) return -1;
  if (data->engineMesh) return Mesh_GetVertices(data->engineMesh, group, first, count, vertices) ? 0 : -1;
  if (!RetainedMesh(data)) return -1;
  scene::Mesh* mesh = nullptr;
  if (!ResolveChecked(container, &mesh, &group) || !VertexRangeOk(mesh, group, first, count)) return -1;
  if (platform::Failed(mesh->GetVertices(group, first, count, vertices))) {
    ERROR_FATAL("Unable to GetVertices");
    return -1;
  }
  return 0;
}

int Container_Mesh_SetVertices(Container* container, int group, uint32_t first, uint32_t count,
                               const scene::SceneVertex* vertices) {
  // Uses the same 0 and -1 results and the same range check as Container_Mesh_GetVertices. A clone
  // of a mesh container shares its mesh, so the change shows in both.
  Container_TypeData* data = MeshTypeData(container, "Container_Mesh_SetVertices", true);
  if (!data) return -1;
  if (data->engineMesh) return Mesh_SetVertices(data->engineMesh, group, first, count, vertices) ? 0 : -1;
  if (!RetainedMesh(data)) return -1;
  scene::Mesh* mesh = nullptr;
  if (!ResolveChecked(container, &mesh, &group) || !VertexRangeOk(mesh, group, first, count)) return -1;
  if (platform::Failed(mesh->SetVertices(group, first, count, vertices))) {
    ERROR_FATAL("Unable to SetVertices");
    return -1;
  }
  return 0;
}

void Container_Mesh_SetTexture(Container* container, int group, Container_Texture* texture) {
  Container_TypeData* data = MeshTypeData(container, "Container_Mesh_SetTexture", true);
  if (!data) return;
  if (data->engineMesh) {
    // Any record that holds a surface will do, whoever made it.
    Mesh_SetGroupTexture(data->engineMesh, group, texture);
    return;
  }
  if (!RetainedMesh(data)) return;
  scene::Mesh* mesh = nullptr;
  if (!ResolveChecked(container, &mesh, &group)) return;
  // A null record passes a null texture to the group.
  if (platform::Failed(mesh->SetGroupTexture(group, texture ? texture->texture : nullptr)))
    ERROR_FATAL("Unable to SetGroupTexture");
}

Container_Texture* Container_Mesh_GetTexture(Container* container, int group) {
  Container_TypeData* data = MeshTypeData(container, "Container_Mesh_GetTexture", false);
  if (!data || !RetainedMesh(data)) return nullptr;
  scene::Mesh* mesh = nullptr;
  if (!ResolveChecked(container, &mesh, &group)) return nullptr;
  scene::Texture* texture = nullptr;
  if (platform::Failed(mesh->GetGroupTexture(group, &texture))) {
    ERROR_FATAL("Unable to GetGroupTexture");
    return nullptr;
  }
  if (!texture) return nullptr;
  // The way back from a texture to its record is the AppData set in NewTextureRecord. A texture
  // made elsewhere has none, which is reported as fatal.
  Container_Texture* record = reinterpret_cast<Container_Texture*>(texture->GetAppData());
  // Gives back the reference from GetGroupTexture; the mesh keeps the texture, and so the record,
  // alive. The caller only borrows the result and must not free it.
  texture->Release();
  if (!record) ERROR_FATAL("Texture is not part of a Container_Texture");
  return record;
}

void Container_Mesh_SetPerspectiveCorrection(Container* container, int group, int on) {
  Container_TypeData* data = MeshTypeData(container, "Container_Mesh_SetPerspectiveCorrection", true);
  if (!data) return;
  if (data->engineMesh) {
    ERROR_WARNING("Not yet implemented for immediate mode meshes");
    return;
  }
  scene::Mesh* mesh = nullptr;
  if (!RetainedMesh(data) || !ResolveChecked(container, &mesh, &group)) return;
  mesh->SetGroupMapping(group, on ? scene::Mapping::PerspectiveCorrect : 0);
}

void Container_Mesh_SetMaterial(Container* container, int group, scene::Object* material) {
  Container_TypeData* data = MeshTypeData(container, "Container_Mesh_SetMaterial", false);
  if (!data || !RetainedMesh(data)) return;
  // A null material and an object of another kind both end in the same error.
  scene::Material* asMaterial = material ? material->AsMaterial() : nullptr;
  if (!asMaterial) {
    ERROR_FATAL("Cannot get material");
    return;
  }
  scene::Mesh* mesh = nullptr;
  if (ResolveChecked(container, &mesh, &group)) mesh->SetGroupMaterial(group, asMaterial);
}

void Container_Mesh_Scale(Container* container, float x, float y, float z) {
  Container_TypeData* data = MeshTypeData(container, "Container_Mesh_Scale", true);
  if (!data) return;
  if (data->engineMesh) {
    Mesh_Scale(data->engineMesh, x, y, z);
    return;
  }
  scene::Mesh* main = RetainedMesh(data, "'From' Container has no mesh object");
  if (!main) return;
  main->Scale(x, y, z);
  // The separated groups are scaled as well, hidden ones included, so that all parts keep fitting
  // together.
  if (ContainerGroupMeshList* list = GroupListOf(main))
    for (uint32_t i = 0; i < list->count; i++) list->groupMeshes[i]->Scale(x, y, z);
}

void Container_Mesh_GetBox(Container* container, scene::Box3* box) {
  Container_TypeData* data = MeshTypeData(container, "Container_Mesh_GetBox", false);
  if (!data || !box) return;
  scene::Mesh* main = RetainedMesh(data, "'From' Container has no mesh object");
  if (!main) return;
  main->GetBox(*box);
  ContainerGroupMeshList* list = GroupListOf(main);
  // Widens the main mesh's box by each separated group, corner by corner. Hidden groups count too.
  for (uint32_t i = 0; list && i < list->count; i++) {
    scene::Box3 more;
    list->groupMeshes[i]->GetBox(more);
    box->min = {std::min(box->min.x, more.min.x), std::min(box->min.y, more.min.y), std::min(box->min.z, more.min.z)};
    box->max = {std::max(box->max.x, more.max.x), std::max(box->max.y, more.max.y), std::max(box->max.z, more.max.z)};
  }
}

void Container_Mesh_SetEmissive(Container* container, int group, float r, float g, float b) {
  Container_TypeData* data = MeshTypeData(container, "Container_Mesh_SetEmissive", true);
  // Retained-mode meshes are left alone.
  if (data && data->engineMesh) Mesh_SetGroupColour(data->engineMesh, group, r, g, b, MESHCOLOUR_EMISSIVE);
}

void Container_Mesh_SetColourAlpha(Container* container, int group, float r, float g, float b, float alpha) {
  Container_TypeData* data = MeshTypeData(container, "Container_Mesh_SetColourAlpha", true);
  if (!data || !data->engineMesh) return;  // retained-mode meshes are left alone
  // Engine meshes keep colour and opacity apart, so the alpha goes in as a separate material
  // value.
  Mesh_SetGroupColour(data->engineMesh, group, r, g, b, MESHCOLOUR_DIFFUSE);
  Mesh_SetGroupMaterialValue(data->engineMesh, group, alpha, MESHVALUE_ALPHA);
}

void Container_Mesh_GetColourAlpha(Container* container, int group, float* r, float* g, float* b, float* alpha) {
  Container_TypeData* data = MeshTypeData(container, "Container_Mesh_GetColourAlpha", false);
  if (!data) return;
  if (data->engineMesh) {
    Mesh_GetGroupColour(data->engineMesh, group, r, g, b, MESHCOLOUR_DIFFUSE);
    if (alpha) Mesh_GetGroupMaterialValue(data->engineMesh, group, alpha, MESHVALUE_ALPHA);
    return;
  }
  if (!RetainedMesh(data)) return;
  scene::Mesh* mesh = nullptr;
  // The colour is unpacked only for an existing group; otherwise the outputs keep what the caller
  // had in them.
  if (ResolveChecked(container, &mesh, &group)) UnpackColour(mesh->GetGroupColor(group), r, g, b, alpha);
}

// Turns a container group number into the mesh that holds it and the number inside that mesh.
// Returns 0 when the mesh has no list, with both arguments unchanged. Group 0 stays on the main
// mesh. A number past the end is left as it is, so check it first, as ResolveChecked does.
int Container_Mesh_ResolveGroup(scene::Mesh** mesh, int* group) {
  ContainerGroupMeshList* list = GroupListOf(*mesh);
  if (!list) return 0;
  if (*group >= 1 && static_cast<uint32_t>(*group) <= list->count) {
    *mesh = list->groupMeshes[*group - 1];
    *group = 0;
  }
  return 1;
}

namespace {

bool VisualsFit(scene::Frame* frame) {
  if (frame->GetVisuals().size() <= CONTAINER_MAXVISUALS) return true;
  ERROR_FATAL("CONTAINER_MAXVISUALS too small");
  return false;
}

}  // namespace

void Container_Mesh_Swap(Container* target, Container* source, int restore) {
  if (!target || (target->type != CONTAINER_MESH && target->type != CONTAINER_REFERENCE)) {
    ERROR_FATAL("Container_Mesh_Swap() can only be used with a reference or mesh object as the 'target' container");
    return;
  }
  // The flag allows one swap at a time: hiddenFrame holds a single parked set, and a second swap
  // would mix the borrowed mesh into it.
  const bool swapped = (target->flags & CONTAINER_MESHSWAPPED) != 0;
  if (!restore && swapped) {
    ERROR_FATAL("Container_Mesh_Swap() called without restoring previous swap");
    return;
  }
  if (restore && !swapped) {
    ERROR_FATAL("Container_Mesh_Swap() called with restore without a previous swap");
    return;
  }
  // A reference has no activityFrame, so its wrapped frame is the one whose visuals change.
  scene::Frame* work = target->type == CONTAINER_REFERENCE ? target->masterFrame : target->activityFrame;
  if (!work || !VisualsFit(work) || !VisualsFit(target->hiddenFrame)) return;
  if (restore) {
    // Copies of the visual lists are walked throughout, because AddVisual and DeleteVisual alter
    // the originals.
    const std::vector<scene::Visual*> shown = work->GetVisuals();
    for (scene::Visual* visual : shown) work->DeleteVisual(visual);
    const std::vector<scene::Visual*> parked = target->hiddenFrame->GetVisuals();
    for (scene::Visual* visual : parked) {
      // Added to the new frame before it leaves the old one, so the visual has a holder at each
      // moment and is not destroyed on the way. Parking below keeps the same order.
      work->AddVisual(visual);
      target->hiddenFrame->DeleteVisual(visual);
    }
    target->flags &= ~CONTAINER_MESHSWAPPED;
    return;
  }
  scene::Mesh* sourceMesh = source && source->typeData ? source->typeData->mesh : nullptr;
  Mesh* sourceEngineMesh = source && source->typeData ? source->typeData->engineMesh : nullptr;
  // All checks on the source come before the first change, so a refused swap leaves the target as
  // it was. A null source is allowed and simply leaves the target showing nothing.
  if (source) {
    // Only one visual is borrowed, which would lose the other groups of a separated mesh.
    if (sourceMesh && GroupListOf(sourceMesh)) {
      ERROR_FATAL("Not yet supported with separate mesh groups");
      return;
    }
    if (!sourceMesh && (!sourceEngineMesh || !sourceEngineMesh->visual)) {
      ERROR_FATAL("Container has no mesh object");
      return;
    }
  }
  const std::vector<scene::Visual*> shown = work->GetVisuals();
  for (scene::Visual* visual : shown) {
    target->hiddenFrame->AddVisual(visual);
    work->DeleteVisual(visual);
  }
  if (sourceMesh)
    work->AddVisual(sourceMesh);
  else if (sourceEngineMesh)
    work->AddVisual(sourceEngineMesh->visual);
  target->flags |= CONTAINER_MESHSWAPPED;
}

void Container_CheckTypeData(Container* container) {
  if (!container || !container->typeData) ERROR_FATAL("Container has no typeData");
}

scene::Texture* Container_GetFrameTexture(Container* container) {
  scene::Texture* texture = container && container->activityFrame ? container->activityFrame->GetTexture() : nullptr;
  if (!texture) ERROR_FATAL("Unable to GetGroupTexture");
  return texture;
}

// ---- Time, triggers and clones -----------------------------------------------------------------------------

void Container_EnableSoundTriggers(int on) {
  if (on)
    containerModule.flags |= MODULE_SOUNDTRIGGERS;
  else
    containerModule.flags &= ~MODULE_SOUNDTRIGGERS;
}

void Container_SetSoundTriggerCallback(ContainerSoundTriggerCallback callback, void* data) {
  containerModule.soundTrigger = callback;
  containerModule.soundTriggerData = data;
  // Setting a callback also turns triggers on. To keep them off, call
  // Container_EnableSoundTriggers(0) afterwards.
  containerModule.flags |= MODULE_SOUNDTRIGGERS;
}

// One callback for all containers; it is told which one reached its trigger frame. Null switches
// it off.
void Container_SetTriggerFrameCallback(ContainerTriggerFrameCallback callback, void* data) {
  containerModule.triggerFrame = callback;
  containerModule.triggerFrameData = data;
}

namespace {

// The frame that carries the container's animation time, or null.
scene::Frame* AnimationFrame(Container* container, bool warn) {
  // An ANIM keeps its time on activityFrame. In an ACT each activity keeps its own on its own
  // frame, so a change of activity also changes which time is read and set.
  if (container->type == CONTAINER_ANIM) return container->activityFrame;
  if (container->type != CONTAINER_ACT) return nullptr;
  if (!container->typeData) {
    ERROR_FATAL("Container has no typeData");
    return nullptr;
  }
  scene::Frame* frame = CurrentActivityFrame(container);
  if (!frame && warn) ERROR_WARNING("Couldn't find frame (thus AnimationSet) to SetTime() on");
  return frame;
}

}  // namespace

float Container_SetAnimationTime(Container* container, float time) {
  // Stores the time, poses the animation and fires the sample and trigger callbacks. Returns how
  // far time lies past the last frame, from which the caller can tell that the animation has
  // ended.
  if (!container || (container->type != CONTAINER_ANIM && container->type != CONTAINER_ACT)) return 0.0f;
  scene::Frame* frame = AnimationFrame(container, true);
  Container_AppData* data = Container_Frame_GetAppData(frame);
  // Comes before the check for an animation, so that an activity without one still plays its
  // sample. The flag is cleared either way: a sample that was switched off at this moment is not
  // made up for later.
  if (container->type == CONTAINER_ACT && (container->flags & CONTAINER_ACTIVITYCHANGED) && data) {
    if (data->sample && containerModule.soundTrigger && (containerModule.flags & MODULE_SOUNDTRIGGERS))
      containerModule.soundTrigger(data->sample, container, containerModule.soundTriggerData);
    container->flags &= ~CONTAINER_ACTIVITYCHANGED;
  }
  if (!data || !data->animClone) return 0.0f;
  const float old = data->time;
  data->time = time;
  // Frames count from 0, so 30 frames end at 29. A time of 30.5 then gives an overrun of 1.5.
  // Without a frame count there is no overrun.
  const float last = static_cast<float>(data->frameCount) - 1.0f;
  const float overrun = data->frameCount != 0 && time > last ? time - last : 0.0f;
  // A hidden container only notes the time, which saves posing what nobody sees;
  // Container_RefreshAnimationTime applies it. A time past the end still goes through, so the
  // caller gets its overrun.
  if ((container->flags & CONTAINER_HIDDEN) && overrun == 0.0f) {
    container->flags |= CONTAINER_TIMEPENDING;
    return 0.0f;
  }
  AnimClone_SetTime(data->animClone, time, nullptr);
  const float trigger = static_cast<float>(data->trigger);
  // Fires once when the time crosses the trigger: from 4.5 to 6, trigger 5 fires, but from 5 to 6
  // it does not. A trigger of 0 means none, and going backwards fires nothing.
  if (containerModule.triggerFrame && data->trigger != 0 && old < trigger && trigger <= time)
    containerModule.triggerFrame(container, containerModule.triggerFrameData);
  return overrun;
}

// Returns the overrun, as setting the time does. The step counts in frames, because the time it is
// added to does.
float Container_AddAnimationTime(Container* container, float delta) {
  return Container_SetAnimationTime(container, Container_GetAnimationTime(container) + delta);
}

float Container_GetAnimationTime(Container* container) {
  if (!container || (container->type != CONTAINER_ANIM && container->type != CONTAINER_ACT)) return 0.0f;
  Container_AppData* data = Container_Frame_GetAppData(AnimationFrame(container, true));
  return data ? data->time : 0.0f;
}

uint32_t Container_GetAnimationFrames(Container* container) {
  if (!container || (container->type != CONTAINER_ANIM && container->type != CONTAINER_ACT)) return 0;
  // Asks without a warning, so an ACT with no current frame quietly gives 0.
  Container_AppData* data = Container_Frame_GetAppData(AnimationFrame(container, false));
  return data ? data->frameCount : 0;
}

void Container_RefreshAnimationTime(Container* container) {
  // For use when a hidden container is shown again: applies the time that was stored while it was
  // hidden. It calls AnimClone_SetTime directly and so fires neither sample nor trigger.
  if (!container || !(container->flags & CONTAINER_TIMEPENDING)) return;
  if (container->type != CONTAINER_ANIM && container->type != CONTAINER_ACT) return;
  Container_AppData* data = Container_Frame_GetAppData(AnimationFrame(container, true));
  if (data && data->animClone) AnimClone_SetTime(data->animClone, data->time, nullptr);
}

namespace {

// Starts in use, with no clones and no remembered parents. A null clonedFrom marks the record of a
// source.
Container_CloneData* NewCloneData(Container* clonedFrom) {
  Container_CloneData* data = static_cast<Container_CloneData*>(Mem_Alloc(sizeof(Container_CloneData)));
  if (data) *data = Container_CloneData{clonedFrom, nullptr, 0, 0, 1, nullptr, nullptr};
  return data;
}

bool AppendClone(Container* source, Container* clone) {
  // The source gets its own record with its first clone, and from then on an ordinary removal
  // parks it.
  if (!source->cloneData && !(source->cloneData = NewCloneData(nullptr))) return false;
  Container_CloneData* list = source->cloneData;
  // Grows at each multiple of 8: with 0 clones there is room for 8 afterwards, and with 8 for 16.
  // The count can fall when clones are freed, but the array still reaches to the next multiple.
  if (list->cloneCount % CLONE_ARRAY_STEP == 0) {
    void* grown = Mem_ReAlloc(list->clones, sizeof(Container*) * (list->cloneCount + CLONE_ARRAY_STEP));
    if (!grown) return false;
    list->clones = static_cast<Container**>(grown);
  }
  // The clone's record is made before it is entered in the list, so a failure leaves no entry
  // without a record.
  clone->cloneData = NewCloneData(source);
  if (!clone->cloneData) return false;
  clone->cloneData->cloneNumber = list->cloneCount;
  list->clones[list->cloneCount++] = clone;
  return true;
}

// A removed source goes back under the parent it had, or the root when that one is gone.
Container* ParentOfRemovedSource(Container* source) {
  // The reference taken at removal keeps the frame valid even after its container has gone. That
  // is why the owner has to be checked: its record must be in use and still have this very frame.
  Container_CloneData* data = source->cloneData;
  Container* owner = Container_Frame_GetOwner(data->removedMaster);
  const bool alive = owner && Pool<Container>::InUse(owner) && owner->masterFrame == data->removedMaster;
  return alive ? owner : containerModule.root;
}

Container* ReuseClone(Container* source) {
  Container_CloneData* list = source->cloneData;
  Container* reuse = nullptr;
  // The source itself is taken first when it is parked, then the first parked clone in list order.
  if (!list->used) {
    reuse = source;
  } else {
    for (uint32_t i = 0; i < list->cloneCount && !reuse; i++)
      if (!list->clones[i]->cloneData->used) reuse = list->clones[i];
  }
  if (!reuse) return nullptr;
  reuse->cloneData->used = 1;
  if (reuse == source) {
    // The old parent is looked up before its frame's reference is dropped.
    Container_SetParent(reuse, ParentOfRemovedSource(source));
    ReleaseRemovedParents(list);
  } else {
    // A clone goes under the source's present parent, not the one it had before it was removed.
    Container_SetParent(reuse, Container_GetParent(source));
  }
  // Starts the animation over. For an ACT this acts on the activity that was current when it was
  // parked.
  Container_SetAnimationTime(reuse, 0.0f);
  Error_Out(0, "Reusing freed clone\n");
  return reuse;
}

void CloneActivities(Container* source, Container* clone) {
  // Counts first and then fetches frames and animations into arrays of that size, with the same
  // index for both.
  const int count = Container_GetActivities(source, nullptr, nullptr, nullptr, 0);
  std::vector<scene::Frame*> frames(static_cast<size_t>(count));
  std::vector<AnimClone*> clones(static_cast<size_t>(count));
  Container_GetActivities(source, frames.data(), clones.data(), nullptr, count);
  for (int i = 0; i < count; i++) {
    if (i % 25 == 0) Sound3D_Update();  // streaming sounds keep playing through long clones
    Container_AppData* data = Container_Frame_GetAppData(frames[static_cast<size_t>(i)]);
    const char* name = frames[static_cast<size_t>(i)]->GetName();
    // The nine characters of "ActFrame_" are cut off, because Container_AddActivity puts them on
    // again.
    const char* activity = std::strlen(name) > 9 ? name + 9 : "";  // after "ActFrame" and its separator
    if (!data || !data->fileName) continue;
    // The animation is shared through the second-last group of arguments, so with one to share the
    // final isLws and looping play no part.
    Container_AddActivity(clone, data->fileName, activity, data->transCoef, data->trigger, data->sample,
                          clones[static_cast<size_t>(i)], 0, 1);
  }
  // The copies all wait under hiddenFrame, so the source's current activity is chosen in the clone
  // as well.
  if (source->typeData && source->typeData->name) Container_SetActivity(clone, source->typeData->name);
}

}  // namespace

Container* Container_Clone(Container* source) {
  if (!source) return nullptr;
  if (source->type == CONTAINER_MESH) {
    if (!source->typeData || !source->typeData->mesh) {
      ERROR_FATAL("TypeData missing on Object");
      return nullptr;
    }
    // A separated mesh keeps its groups and hidden states in one list on the mesh, which two
    // containers could not both own.
    if (GroupListOf(source->typeData->mesh)) {
      ERROR_FATAL("Cannot clone separated mesh objects");
      return nullptr;
    }
  }
  const bool animated = source->type == CONTAINER_ANIM || source->type == CONTAINER_ACT;
  // A clone of a clone is entered with the original source, so clone lists stay one level deep.
  if (animated && source->cloneData && source->cloneData->clonedFrom) source = source->cloneData->clonedFrom;
  // Only animated containers are parked on removal, so only they can be reused. A mesh or
  // LightWave object is always cloned afresh.
  Container* clone = animated && source->cloneData ? ReuseClone(source) : nullptr;
  const bool reused = clone != nullptr;
  if (!clone) {
    clone = Container_Create(Container_GetParent(source));
    if (!clone) return nullptr;
    if (animated && !AppendClone(source, clone)) {
      // The clone has no type yet, so it is removed as a plain set of frames.
      Container_RemoveEx(clone, 1);
      return nullptr;
    }
  }
  // Copies what lies between masterFrame and the contents, such as the scale from an activity
  // file. The clone's masterFrame keeps its own transform, so the caller places the clone itself.
  clone->activityFrame->AddTransform(scene::CombineType::Replace, source->activityFrame->GetLocalTransform());
  if (reused) return clone;
  // Set before the contents are copied, because Container_SetActivity refuses a container that is
  // not an ACT.
  clone->type = source->type;
  switch (source->type) {
    case CONTAINER_MESH:
      clone->activityFrame->AddVisual(source->typeData->mesh);
      // The mesh is shared, not copied. This reference is the one that Container_FreeTypeData
      // releases for the clone.
      source->typeData->mesh->AddRef();
      Container_SetTypeData(clone, nullptr, nullptr, source->typeData->mesh, nullptr);
      break;
    case CONTAINER_ACT:
      CloneActivities(source, clone);
      break;
    case CONTAINER_ANIM: {
      Container_AppData* data = Container_Frame_GetAppData(source->activityFrame);
      uint32_t frameCount = 0;
      // The animation is duplicated onto the clone's own frame, so source and clone can stand at
      // different times.
      AnimClone* animClone = data ? AnimClone_Make(data->animClone, clone->activityFrame, &frameCount) : nullptr;
      Container_Frame_SetAppData(clone->activityFrame, clone, animClone, data ? data->fileName : nullptr, &frameCount,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
      break;
    }
    case CONTAINER_LWO:
      if (!source->typeData || !source->typeData->engineMesh) {
        ERROR_FATAL("TypeData missing on Object");
        break;
      }
      Container_SetTypeData(clone, nullptr, nullptr, nullptr, Mesh_Clone(source->typeData->engineMesh, clone->activityFrame));
      break;
    default:
      ERROR_WARNING("Code not implemented for Container type #%d", static_cast<int>(source->type));
      // Back to CONTAINER_NULL, so that later calls do not expect the contents of the source's
      // type.
      clone->type = CONTAINER_NULL;
      break;
  }
  return clone;
}

// ---- Transforms and lights ---------------------------------------------------------------------------------

namespace {

// Null means the root's masterFrame, so positions and directions without a reference are in world
// terms.
scene::Frame* ReferenceFrame(Container* reference) {
  if (reference) return reference->masterFrame;
  return Container_GetRootMasterFrame();
}

scene::Frame* MasterOrFatal(Container* container) {
  if (!container || !container->masterFrame) {
    ERROR_FATAL("Container has no masterFrame");
    return nullptr;
  }
  return container->masterFrame;
}

}  // namespace

void Container_SetPosition(Container* container, Container* reference, float x, float y, float z) {
  // Moves masterFrame, and so the contents and all child containers with it. The hidden tree is
  // not moved.
  if (scene::Frame* frame = MasterOrFatal(container)) frame->SetPosition(ReferenceFrame(reference), x, y, z);
}

void Container_GetPosition(Container* container, Container* reference, scene::Vector3* out) {
  scene::Frame* frame = MasterOrFatal(container);
  if (frame && out) frame->GetPosition(ReferenceFrame(reference), *out);
}

void Container_SetOrientation(Container* container, Container* reference, float dx, float dy, float dz, float ux,
                              float uy, float uz) {
  if (scene::Frame* frame = MasterOrFatal(container))
    frame->SetOrientation(ReferenceFrame(reference), dx, dy, dz, ux, uy, uz);
}

void Container_GetOrientation(Container* container, Container* reference, scene::Vector3* direction,
                              scene::Vector3* up) {
  if (scene::Frame* frame = MasterOrFatal(container)) frame->GetOrientation(ReferenceFrame(reference), direction, up);
}

void Container_GetRotation(Container* container, Container* reference, scene::Vector3* axis, float* theta) {
  scene::Frame* frame = MasterOrFatal(container);
  if (!frame || !axis || !theta) return;
  frame->GetRotation(ReferenceFrame(reference), *axis, *theta);
}

void Container_LookAt(Container* container, Container* target, Container* reference,
                      scene::FrameConstraint constraint) {
  scene::Frame* frame = MasterOrFatal(container);
  // Without a target nothing happens; without a reference the root's frame is used, as elsewhere.
  if (frame && target) frame->LookAt(target->masterFrame, ReferenceFrame(reference), constraint);
}

void Container_AddRotation(Container* container, scene::CombineType combine, float x, float y, float z, float angle) {
  if (scene::Frame* frame = MasterOrFatal(container)) frame->AddRotation(combine, x, y, z, angle);
}

void Container_AddScale(Container* container, scene::CombineType combine, float x, float y, float z) {
  if (scene::Frame* frame = MasterOrFatal(container)) frame->AddScale(combine, x, y, z);
}

void Container_AddTranslation(Container* container, scene::CombineType combine, float x, float y, float z) {
  if (scene::Frame* frame = MasterOrFatal(container)) frame->AddTranslation(combine, x, y, z);
}

void Container_AddTransform(Container* container, scene::CombineType combine, const scene::Matrix4* matrix) {
  scene::Frame* frame = MasterOrFatal(container);
  if (frame && matrix) frame->AddTransform(combine, *matrix);
}

void Container_ClearTransform(Container* container) {
  // Relies on a default-made Matrix4 being the identity.
  const scene::Matrix4 identity;
  Container_AddTransform(container, scene::CombineType::Replace, &identity);
}

void Container_GetTransform(Container* container, scene::Matrix4* out) {
  scene::Frame* frame = MasterOrFatal(container);
  if (frame && out) *out = frame->GetLocalTransform();
}

void Container_CopyTransform(Container* to, Container* from) {
  // A null source copies the root's transform. Only the local matrix is copied, so under different
  // parents the two containers end up in different places.
  scene::Frame* source = from ? from->masterFrame : Container_GetRootMasterFrame();
  scene::Frame* target = MasterOrFatal(to);
  if (source && target) target->AddTransform(scene::CombineType::Replace, source->GetLocalTransform());
}

float Container_GetScaleRatio(Container* container) {
  scene::Frame* frame = MasterOrFatal(container);
  if (!frame) return 0.0f;
  const scene::Matrix4& m = frame->GetLocalTransform();
  // Divides the z scale by the x scale: scaled by (1, 1, 3) it gives 3, and by (2, 2, 2) it gives
  // 1. It reads only the diagonal, so it is the scale ratio only while the frame is not rotated.
  // The x entry must not be 0.
  return m.m[2][2] / m.m[0][0];
}

void Container_Transform(Container* container, scene::Vector3* world, const scene::Vector3* local) {
  // Takes a point from the container's space to the world's. The output comes first among the
  // arguments, here and in the inverse.
  scene::Frame* frame = MasterOrFatal(container);
  if (frame && world && local) frame->Transform(*world, *local);
}

void Container_InverseTransform(Container* container, scene::Vector3* local, const scene::Vector3* world) {
  scene::Frame* frame = MasterOrFatal(container);
  if (frame && world && local) frame->InverseTransform(*local, *world);
}

Container* Container_MakeLight(Container* parent, scene::LightType type, float r, float g, float b) {
  Container* container = Container_Create(parent);
  if (!container) return nullptr;
  container->type = CONTAINER_LIGHT;
  // A light has no use for alpha here, so it is set to 1. If this fails, the container is returned
  // without typeData, and the light functions then report it as not a light.
  scene::Light* light = scene::Light::Create(type, PackColour(r, g, b, 1.0f));
  if (!light) {
    ERROR_FATAL("Unable to create light");
    return container;
  }
  // The frame takes the light for the scene, while the reference from creation goes to typeData
  // and is released in Container_FreeTypeData.
  container->activityFrame->AddLight(light);
  Container_SetTypeData(container, nullptr, light, nullptr, nullptr);
  return container;
}

namespace {

// The common check of the light functions. After the error it returns null, and each caller then
// gives 0, a failure result or nothing.
scene::Light* LightOf(Container* container) {
  if (!container || container->type != CONTAINER_LIGHT || !container->typeData || !container->typeData->light) {
    ERROR_FATAL("Container is not a light");
    return nullptr;
  }
  return container->typeData->light;
}

}  // namespace

int Container_Light_SetRange(Container* container, float value) {
  scene::Light* light = LightOf(container);
  // Returns 1 when the light accepted the value and 0 otherwise, also for a container that is not
  // a light. Umbra and penumbra work the same way.
  return light && platform::Succeeded(light->SetRange(value));
}

int Container_Light_SetUmbra(Container* container, float value) {
  scene::Light* light = LightOf(container);
  return light && platform::Succeeded(light->SetUmbra(value));
}

int Container_Light_SetPenumbra(Container* container, float value) {
  scene::Light* light = LightOf(container);
  return light && platform::Succeeded(light->SetPenumbra(value));
}

Result Container_Light_SetConstantAttenuation(Container* container, float value) {
  scene::Light* light = LightOf(container);
  // The attenuation setters pass on the scene layer's own result instead of 1 or 0, so callers
  // must test them with platform::Succeeded.
  return light ? light->SetConstantAttenuation(value) : Result::SceneBadObject;
}

Result Container_Light_SetLinearAttenuation(Container* container, float value) {
  scene::Light* light = LightOf(container);
  return light ? light->SetLinearAttenuation(value) : Result::SceneBadObject;
}

Result Container_Light_SetQuadraticAttenuation(Container* container, float value) {
  scene::Light* light = LightOf(container);
  return light ? light->SetQuadraticAttenuation(value) : Result::SceneBadObject;
}

float Container_Light_GetRange(Container* container) {
  scene::Light* light = LightOf(container);
  return light ? light->GetRange() : 0.0f;
}

float Container_Light_GetConstantAttenuation(Container* container) {
  scene::Light* light = LightOf(container);
  return light ? light->GetConstantAttenuation() : 0.0f;
}

float Container_Light_GetLinearAttenuation(Container* container) {
  scene::Light* light = LightOf(container);
  return light ? light->GetLinearAttenuation() : 0.0f;
}

float Container_Light_GetQuadraticAttenuation(Container* container) {
  scene::Light* light = LightOf(container);
  return light ? light->GetQuadraticAttenuation() : 0.0f;
}

void Container_Light_SetEnableFrame(Container* container, Container* frameContainer) {
  scene::Light* light = LightOf(container);
  // Without a frame container the light is given a null frame.
  if (light) light->SetEnableFrame(frameContainer ? frameContainer->masterFrame : nullptr);
}

void Container_SetColourAlpha(Container* container, float r, float g, float b, float a) {
  if (!container || !container->typeData) {
    ERROR_FATAL("Container has no typeData");
    return;
  }
  // Acts on lights only. Other types are passed over without a message, though they must have
  // typeData to get this far.
  if (container->type != CONTAINER_LIGHT) return;
  if (!container->typeData->light) {
    ERROR_FATAL("typedata has no light");
    return;
  }
  container->typeData->light->SetColor(PackColour(r, g, b, a));
}

void Container_GetColour(Container* container, float* r, float* g, float* b, float* a) {
  if (!container || !container->typeData) {
    ERROR_FATAL("Container has no typeData");
    return;
  }
  uint32_t colour = 0;
  if (container->type == CONTAINER_LIGHT && container->typeData->light)
    colour = container->typeData->light->GetColor();
  else if (container->type == CONTAINER_MESH)
    colour = container->activityFrame->GetColor();
  else
    ERROR_WARNING("Code not implemented for Container type #%d", static_cast<int>(container->type));
  // For a type without a colour the value is still 0, so all outputs are set to 0 after the
  // warning.
  UnpackColour(colour, r, g, b, a);
}
