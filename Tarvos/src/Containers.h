// Containers: the engine's scene objects. Every container is three scene frames kept in
// step: masterFrame (placement, children), activityFrame (what is shown) and hiddenFrame
// (never rendered: inactive activities and, while hidden, the activityFrame). Containers are
// loaded from .x files and activity files, animated by time, cloned sharing their animation,
// textured, placed and lit; the game holds them as handles from the module's pool.
#pragma once

#include <cstdint>

#include "platform/scene/SceneTypes.h"

namespace platform::scene {
class Frame;
class Mesh;
class Light;
class Texture;
class Object;
}  // namespace platform::scene
namespace platform::display {
class Surface;
}

struct Container;
struct AnimClone;
struct Sound3DFrameSound;
struct Mesh;  // the engine's immediate-mode mesh

enum ContainerType : uint32_t {
  CONTAINER_NULL = 0,
  CONTAINER_MESH = 1,
  CONTAINER_FRAME = 2,
  CONTAINER_ANIM = 3,
  CONTAINER_ACT = 4,
  CONTAINER_LIGHT = 5,
  CONTAINER_REFERENCE = 6,
  CONTAINER_LWS = 7,  // stored as CONTAINER_ANIM once loaded
  CONTAINER_LWO = 8,
};

enum ContainerFlags : uint32_t {
  CONTAINER_ACTIVITYCHANGED = 0x02,  // the new activity's sound trigger is still to fire
  CONTAINER_MESHSWAPPED = 0x04,
  CONTAINER_HIDDEN = 0x08,
  CONTAINER_FRAMEDESTROYED = 0x10,   // a reference container's wrapped frame is gone
  CONTAINER_TIMEPENDING = 0x20,      // a time was set while hidden and not applied
  CONTAINER_MARKED = 0x80,
};

enum { CONTAINER_MAXVISUALS = 3, CONTAINER_MAXTEXTURES = 1000, CONTAINER_MAXBLOCKS = 19 };

struct Container_TypeData {
  char* name;                       // the current activity of an ACT container
  platform::scene::Light* light;
  platform::scene::Mesh* mesh;      // a retained-mode mesh
  Mesh* engineMesh;
};

struct Container_CloneData {
  Container* clonedFrom;   // null on the source
  Container** clones;      // on the source only
  uint32_t cloneCount;
  uint32_t cloneNumber;
  int used;                // 0 while kept for reuse after Container_Remove
  // The parent frames a removed source had, so that its reuse puts it back there.
  platform::scene::Frame* removedMaster;
  platform::scene::Frame* removedHidden;
};

typedef void (*ContainerActivityCallback)(Container* container, void* data);

struct Container {
  platform::scene::Frame* masterFrame;
  platform::scene::Frame* activityFrame;
  platform::scene::Frame* hiddenFrame;
  Container_TypeData* typeData;
  uint32_t type;
  uint32_t flags;
  ContainerActivityCallback activityChangeCallback;
  void* activityChangeData;
  void* userData;
  Container_CloneData* cloneData;
  Container* next;  // free-list link; itself while in use
};

struct Container_AppData {
  Container* owner;
  char* fileName;                // allocated copy; the file the frame was loaded from
  char* name;                    // allocated by Container_Frame_SetName
  uint32_t frameCount;
  float time;
  float transCoef;
  char* sample;                  // an activity's own copy
  AnimClone* animClone;
  uint32_t trigger;
  Sound3DFrameSound* soundList;  // the 3D sound module's sounds attached to the frame
};

// A texture the game holds: a surface and the scene texture made from it, or a scene
// texture loaded from a file.
struct Container_Texture {
  platform::display::Surface* surface;
  platform::scene::Texture* texture;
  int colourKeyed;
};

struct ContainerTextureEntry {
  char* path;
  platform::scene::Texture* texture;
};

// ---- Module, records, hierarchy ----------------------------------------------------------

Container* Container_Initialise(const char* gameName);
void Container_Shutdown(void);
void Container_SetSharedTextureDirectory(const char* directory);
Container* Container_GetRoot(void);
platform::scene::Frame* Container_GetRootMasterFrame(void);
// Background, fog and light colours are clamped to 0..1 before they are packed.
void Container_SetBackgroundColour(float r, float g, float b);
void Container_SetFogColour(float r, float g, float b);
void Container_GetFogColour(float* r, float* g, float* b);
void Container_EnableFog(int on);
void Container_SetFogMode(int mode);
void Container_SetFogParams(float start, float end, float density);

Container* Container_Create(Container* parent);
void Container_Remove(Container* container);
// kill 0 keeps a cloned ANIM or ACT container for reuse by Container_Clone.
void Container_RemoveEx(Container* container, int kill);
uint32_t Container_GetType(Container* container);
platform::scene::Frame* Container_GetMasterFrame(Container* container);
void Container_SetUserData(Container* container, void* data);
void* Container_GetUserData(Container* container);
void Container_SetActivityChangeCallback(Container* container, ContainerActivityCallback callback, void* data);
void Container_SetTypeData(Container* container, char* name, platform::scene::Light* light,
                           platform::scene::Mesh* mesh, Mesh* engineMesh);
void Container_FreeTypeData(Container* container);
// The type of "TYPE" or "TYPE:NOTEXTURE", or -1.
int Container_ParseTypeString(const char* typeString, int* noTexture);

void Container_SetParent(Container* container, Container* newParent);
Container* Container_GetParent(Container* container);
void Container_Hide(Container* container, int hide);
int Container_IsHidden(Container* container);
Container* Container_SetMarked(Container* container, int on);
Container* Container_FindOwner(platform::scene::Frame* frame);
Container* Container_CreateReference(platform::scene::Frame* frame);
// mode 0: first match; 1: count the matches into *countOrIndex (null result); 2: the match
// numbered *countOrIndex from 0. '?' in the pattern matches any one character.
Container* Container_SearchTree(Container* container, const char* pattern, int mode, int* countOrIndex);
// capacity bounds the arrays given; the names are allocated copies the caller frees.
int Container_GetActivities(Container* container, platform::scene::Frame** frames, AnimClone** clones,
                            char** names, int capacity);
platform::scene::Frame* Container_FindActivity(Container* container, const char* activityName, int inHidden);
void Container_SetPerspectiveCorrection(Container* container, int on);

// ---- Frame helpers -------------------------------------------------------------------------

// Without AppData on the frame, allocates one with the values given (null pointers to
// numbers give 0); otherwise overwrites only the members given non-null (non-zero for
// sample). A given fileName replaces the old one with a new copy.
void Container_Frame_SetAppData(platform::scene::Frame* frame, Container* owner, AnimClone* animClone,
                                const char* fileName, const uint32_t* frameCount, char* name, const float* time,
                                const float* transCoef, char* sample, Sound3DFrameSound* soundList,
                                const uint32_t* trigger);
// The frame's record, or null when it has none.
Container_AppData* Container_Frame_GetAppData(platform::scene::Frame* frame);
// Frees the record and its fileName; fatal "AppData not set on frame" when there is none.
void Container_Frame_FreeAppData(platform::scene::Frame* frame);
Container* Container_Frame_GetOwner(platform::scene::Frame* frame);
const char* Container_Frame_GetFileName(platform::scene::Frame* frame);
AnimClone* Container_Frame_GetAnimClone(platform::scene::Frame* frame);
uint32_t Container_Frame_GetFrameCount(platform::scene::Frame* frame);
float Container_Frame_GetTime(platform::scene::Frame* frame);
float Container_Frame_GetTransCoef(platform::scene::Frame* frame);
const char* Container_Frame_GetSample(platform::scene::Frame* frame);
uint32_t Container_Frame_GetTrigger(platform::scene::Frame* frame);
const char* Container_Frame_GetName(platform::scene::Frame* frame);
void Container_Frame_SetName(platform::scene::Frame* frame, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Container_Frame_FreeName(platform::scene::Frame* frame);
void Container_Frame_MoveTo(platform::scene::Frame* newParent, platform::scene::Frame* frame);
typedef int (*ContainerFrameWalk)(platform::scene::Frame* frame, void* data);
int Container_Frame_Walk(platform::scene::Frame* frame, int depth, ContainerFrameWalk fn, void* data);

// ---- Loading and activities ----------------------------------------------------------------

Container* Container_Load(Container* parent, const char* name, const char* typeString, int looping);
int Container_AddActivity(Container* container, const char* filePath, const char* activityName, float transCoef,
                          uint32_t trigger, const char* sample, AnimClone* shareFrom, int isLws, int looping);
int Container_AddActivityWrapper(Container* container, const char* filePath, const char* activityName,
                                 float transCoef, uint32_t trigger, const char* sample, AnimClone* shareFrom,
                                 int isLws, int looping);
int Container_SetActivity(Container* container, const char* activityName);
int Container_IsCurrentActivity(Container* container, const char* activityName);
float Container_GetTransCoef(Container* container);
AnimClone* Container_LoadAnimation(const char* fileName, platform::scene::Frame* parentFrame, uint32_t* frameCount,
                                   int isLws, int looping);
// The number after the "QmkScene" marker, searched only inside the size bytes; 1 without it.
uint32_t Container_ReadFrameCount(const char* text, int size);
int Container_LoadFrame(const char* fileName, platform::scene::Frame* frame);
platform::scene::Mesh* Container_LoadMeshBuilder(const void* data, int size, const char* fileName,
                                                 platform::scene::Frame* frame, int noTexture);
const char* Container_FormatPartName(Container* container, const char* partName, const int* instance);
// The engine meshes of a part (found by its name pattern in every activity) take callback's
// answer, unless -1, as their texture frame whenever they draw.
void Container_SetPartTextureCallback(Container* container, int instance, const char* partName,
                                      int (*callback)(void* data), void* data);
// The engine mesh a frame shows: the application data of its user visual (the last one,
// with a warning, when there are several).
Mesh* Container_Frame_GetEngineMesh(platform::scene::Frame* frame);
Mesh* Container_GetEngineMesh(Container* container);

// ---- Textures ------------------------------------------------------------------------------

platform::display::Surface* Container_LoadTextureSurface(const char* fileName, int managed, int* width, int* height,
                                                         int* colourKeyed);
int Container_GetColourKeyIndex(const char* fileName, int* index);
Container_Texture* Container_LoadTexture(const char* fileName, int viaSurface, int* width, int* height);
void Container_FreeTexture(Container_Texture* texture);
void Container_Texture_SetDecalTransparency(Container_Texture* texture, int on);
// What an .x load tells the texture callback: the model's path and its NOTEXTURE flag.
struct ContainerTextureContext {
  const char* modelPath;
  uint32_t flags;  // bit 0: NOTEXTURE
};
platform::Result Container_TextureLoadCallback(const char* name, void* context, platform::scene::Texture** texture);
// The shared list of textures that .x loads named (for inspection).
int Container_GetTextureListCount(void);
const ContainerTextureEntry* Container_GetTextureList(void);

// ---- Meshes --------------------------------------------------------------------------------

Container* Container_MakeMesh(Container* parent, int kind);
int Container_Mesh_AddGroup(Container* container, uint32_t vertexCount, uint32_t faceCount, uint32_t verticesPerFace,
                            const uint32_t* faceData);
int Container_Mesh_GetGroupCount(Container* container);
void Container_Mesh_SetQuality(Container* container, int group, int quality);
int Container_Mesh_IsGroupHidden(Container* container, int group);
void Container_Mesh_HideGroup(Container* container, int group, int hide);
int Container_Mesh_GetGroup(Container* container, int group, uint32_t* vertexCount, uint32_t* faceCount,
                            uint32_t* verticesPerFace, uint32_t* faceDataSize, uint32_t* faceData);
int Container_Mesh_GetVertices(Container* container, int group, uint32_t first, uint32_t count,
                               platform::scene::SceneVertex* vertices);
int Container_Mesh_SetVertices(Container* container, int group, uint32_t first, uint32_t count,
                               const platform::scene::SceneVertex* vertices);
void Container_Mesh_SetTexture(Container* container, int group, Container_Texture* texture);
Container_Texture* Container_Mesh_GetTexture(Container* container, int group);
void Container_Mesh_SetPerspectiveCorrection(Container* container, int group, int on);
void Container_Mesh_SetMaterial(Container* container, int group, platform::scene::Object* material);
void Container_Mesh_Scale(Container* container, float x, float y, float z);
void Container_Mesh_GetBox(Container* container, platform::scene::Box3* box);
void Container_Mesh_SetEmissive(Container* container, int group, float r, float g, float b);
void Container_Mesh_SetColourAlpha(Container* container, int group, float r, float g, float b, float alpha);
void Container_Mesh_GetColourAlpha(Container* container, int group, float* r, float* g, float* b, float* alpha);
void Container_Mesh_Swap(Container* target, Container* source, int restore);
// A separated mesh's group n >= 1 is group 0 of its own mesh; false for a plain mesh.
int Container_Mesh_ResolveGroup(platform::scene::Mesh** mesh, int* group);
void Container_CheckTypeData(Container* container);
platform::scene::Texture* Container_GetFrameTexture(Container* container);

// ---- Time, triggers and clones -------------------------------------------------------------

typedef void (*ContainerSoundTriggerCallback)(const char* sample, Container* container, void* data);
typedef void (*ContainerTriggerFrameCallback)(Container* container, void* data);
void Container_EnableSoundTriggers(int on);
void Container_SetSoundTriggerCallback(ContainerSoundTriggerCallback callback, void* data);
void Container_SetTriggerFrameCallback(ContainerTriggerFrameCallback callback, void* data);
// Answers how far the time runs past the last frame.
float Container_SetAnimationTime(Container* container, float time);
float Container_AddAnimationTime(Container* container, float delta);
float Container_GetAnimationTime(Container* container);
uint32_t Container_GetAnimationFrames(Container* container);
void Container_RefreshAnimationTime(Container* container);
Container* Container_Clone(Container* source);

// ---- Transforms and lights -----------------------------------------------------------------
// reference null means the scene (root) space.

void Container_SetPosition(Container* container, Container* reference, float x, float y, float z);
void Container_GetPosition(Container* container, Container* reference, platform::scene::Vector3* out);
void Container_SetOrientation(Container* container, Container* reference, float dx, float dy, float dz, float ux,
                              float uy, float uz);
void Container_GetOrientation(Container* container, Container* reference, platform::scene::Vector3* direction,
                              platform::scene::Vector3* up);
void Container_GetRotation(Container* container, Container* reference, platform::scene::Vector3* axis, float* theta);
void Container_LookAt(Container* container, Container* target, Container* reference,
                      platform::scene::FrameConstraint constraint);
void Container_AddRotation(Container* container, platform::scene::CombineType combine, float x, float y, float z,
                           float angle);
void Container_AddScale(Container* container, platform::scene::CombineType combine, float x, float y, float z);
void Container_AddTranslation(Container* container, platform::scene::CombineType combine, float x, float y, float z);
void Container_AddTransform(Container* container, platform::scene::CombineType combine,
                            const platform::scene::Matrix4* matrix);
void Container_ClearTransform(Container* container);
void Container_GetTransform(Container* container, platform::scene::Matrix4* out);
void Container_CopyTransform(Container* to, Container* from);
float Container_GetScaleRatio(Container* container);
void Container_Transform(Container* container, platform::scene::Vector3* world, const platform::scene::Vector3* local);
void Container_InverseTransform(Container* container, platform::scene::Vector3* local,
                                const platform::scene::Vector3* world);

Container* Container_MakeLight(Container* parent, platform::scene::LightType type, float r, float g, float b);
int Container_Light_SetRange(Container* container, float value);
int Container_Light_SetUmbra(Container* container, float value);
int Container_Light_SetPenumbra(Container* container, float value);
platform::Result Container_Light_SetConstantAttenuation(Container* container, float value);
platform::Result Container_Light_SetLinearAttenuation(Container* container, float value);
platform::Result Container_Light_SetQuadraticAttenuation(Container* container, float value);
float Container_Light_GetRange(Container* container);
float Container_Light_GetConstantAttenuation(Container* container);
float Container_Light_GetLinearAttenuation(Container* container);
float Container_Light_GetQuadraticAttenuation(Container* container);
void Container_Light_SetEnableFrame(Container* container, Container* frameContainer);
void Container_SetColourAlpha(Container* container, float r, float g, float b, float a);
void Container_GetColour(Container* container, float* r, float* g, float* b, float* a);
