// Mesh: geometry the engine draws itself with the immediate device. A mesh lives in a user
// visual on a scene frame, so it moves, hides and clones with the scene; its render callback
// draws its groups as indexed triangle lists, opaque ones at once and blended ones after the
// whole scene (the post-render list, drawn by Viewport_Render). The module also keeps the
// texture lists that LightWave meshes load from, texture sequences over time, kit
// replacement, and builds meshes from LightWave objects and their ".uv" files.
#pragma once

#include <cstdint>

#include "Maths.h"
#include "platform/render/Device.h"
#include "platform/scene/SceneTypes.h"

namespace platform::scene {
class Frame;
class UserVisual;
class Device;
class Viewport;
enum class UserVisualReason;
}  // namespace platform::scene
namespace platform::display {
class Surface;
}

struct Container;
struct Container_Texture;
struct Viewport;
struct LwtObject;

// Room the mesh build gives the coordinates per point of the object: a point may be
// split into at most this many times the object's point count in total.
enum { MESH_MAXPOLYSPERVETEX = 40 };

enum { MESH_TEXTURELISTSIZE = 2048, MESH_MAXBLOCKS = 19, MESH_MAXGROUPVERTICES = 65536 };

// Mesh flags.
enum MeshFlags : uint32_t {
  MESH_HIDDEN = 0x1,
  MESH_POSTRENDER = 0x2,       // drawn whole after the retained-mode scene
  MESH_LIGHTWAVE = 0x4,
  MESH_CLONED = 0x200000,
  MESH_FACECAMERA = 0x1000000,  // turns to face the camera
  MESH_TURNED = 0x2000000,      // turned in the device frame turnedFrame
};

// Group flags.
enum MeshGroupFlags : uint32_t {
  MESHGROUP_HIDDEN = 0x1,
  MESHGROUP_ALPHA = 0x80000,         // deferred to the post-render list
  MESHGROUP_WHITE = 0x100000,        // white diffuse colour
  MESHGROUP_COLOURKEY = 0x400000,    // its texture has a colour key
  MESHGROUP_INVISIBLE = 0x10000000,  // alpha 0, not drawn
};

// MeshRenderFlags (of a mesh or a group).
enum MeshRenderFlags : uint32_t {
  MESHRENDER_ADD = 0x400,               // blend ONE/ONE
  MESHRENDER_ALPHAADD = 0x800,          // blend SRCALPHA/ONE
  MESHRENDER_ALPHABLEND = 0x1000,       // blend SRCALPHA/INVSRCALPHA
  MESHRENDER_ALPHAMASK = 0x1c00,        // any of the three makes an alpha mesh
  MESHRENDER_DEVICEMATRIX = 0x2000,     // world matrix from the device at render time
  MESHRENDER_IDENTITY = 0x4000,         // identity world matrix
  MESHRENDER_ALPHAARG1 = 0x20000,
  MESHRENDER_ALPHAARG2 = 0x40000,
  MESHRENDER_POINTFILTER = 0x800000,
  MESHRENDER_NOCULL = 0x4000000,
  MESHRENDER_SUBTRACT = 0x20000000,     // blend ZERO/INVSRCCOLOR
};

// Mesh_SetGroupColour / Mesh_SetGroupMaterialValue types.
enum MeshColourType { MESHCOLOUR_DIFFUSE = 0, MESHCOLOUR_AMBIENT = 1, MESHCOLOUR_SPECULAR = 2, MESHCOLOUR_EMISSIVE = 3 };
enum MeshValueType { MESHVALUE_ALPHA = 4, MESHVALUE_POWER = 5 };

struct MeshVertex {  // the immediate device's lit-vertex layout
  float x, y, z, nx, ny, nz, tu, tv;
};

// One per LightWave surface, built by the LightWave mesh build.
struct MeshSurfaceInfo {
  Container_Texture* sequence;  // the frames of a texture sequence
  Container_Texture* texture;
  uint32_t sequenceCount;
  float red, green, blue;
  uint32_t unset;
  float diffuse, luminosity, specular, gloss, transparency;
  uint32_t surfaceFlags;  // LightWave FLAG bits
  uint32_t textureFlags;  // 0x80 texture sequence
  int32_t frameOffset;
};

struct MeshGroup {
  uint32_t indexCount;
  uint32_t vertexCount;
  uint16_t* indices;
  MeshVertex* vertices;
  platform::render::MaterialDesc material;
  platform::render::Texture* texture;  // one reference held by this group record
  uint32_t renderFlags;  // 0: the mesh's apply; else its own, drawn after the others
  MeshSurfaceInfo* surfaceInfo;
  uint32_t flags;
};

struct Mesh;
typedef void (*MeshRenderCallbackFn)(Mesh* mesh, void* data, Viewport* viewport);
typedef int (*MeshTextureFrameFn)(void* data);

struct Mesh {
  uint32_t groupCount;
  uint32_t groupCapacity;
  MeshGroup* groups;
  platform::scene::UserVisual* visual;
  MeshRenderCallbackFn renderCallback;
  void* renderData;
  uint32_t renderFlags;
  MeshSurfaceInfo* surfaceInfo;
  uint32_t surfaceCount;
  int32_t refCount;  // 1 new, +1 per clone; a clone holds 0
  Mesh* cloneOf;
  platform::scene::Frame* frame;
  uint32_t flags;
  Mesh* next;  // free-list link; itself while in use
  MeshTextureFrameFn textureFrameCallback;
  void* textureFrameData;
  uint32_t turnedFrame;  // the device frame (update count) in which it last turned
};

struct MeshTextureEntry {
  platform::display::Surface* surface;
  char* path;
  int colourKeyed;
};

// ---- Records, groups, materials, textures ------------------------------------------------

// sharedTextureDirectory may be null. Clears the post-render list and the pool.
int Mesh_Initialise(const char* sharedTextureDirectory);
// Frees every mesh still in use, the texture lists and the global material.
void Mesh_Shutdown(void);
int Mesh_CreateGlobalMaterial(void);
int Mesh_SetMaterial(const platform::render::MaterialDesc* material);
// type 1: post-render mesh; type 2: LightWave mesh.
Mesh* Mesh_CreateOnFrame(platform::scene::Frame* frame, MeshRenderCallbackFn renderCallback, uint32_t renderFlags,
                         void* renderData, int type);
Mesh* Mesh_Clone(Mesh* mesh, platform::scene::Frame* frame);
void Mesh_AddToContainer(Container* container, Mesh* mesh);
void Mesh_RemoveFromFrame(Mesh* mesh, platform::scene::Frame* frame);
void Mesh_Remove(Mesh* mesh);
int Mesh_AddGroup(Mesh* mesh, uint32_t vertexCount, uint32_t faceCount, uint32_t verticesPerFace,
                  const uint32_t* faceData);
uint32_t Mesh_GetGroupCount(Mesh* mesh);
int Mesh_GetGroup(Mesh* mesh, int group, uint32_t* vertexCount, uint32_t* faceCount, uint32_t* verticesPerFace,
                  uint32_t* faceDataSize, uint32_t* faceData);
void Mesh_SetGroupRenderDesc(Mesh* mesh, int group, uint32_t renderFlags);
void Mesh_Scale(Mesh* mesh, float x, float y, float z);
int Mesh_SetVertices(Mesh* mesh, int group, uint32_t first, uint32_t count,
                     const platform::scene::SceneVertex* vertices);
int Mesh_GetVertices(Mesh* mesh, int group, uint32_t first, uint32_t count, platform::scene::SceneVertex* vertices);
// normals: one pointer per vertex to the normal it takes; uvs: (u, v) pairs.
int Mesh_SetVerticesVNT(Mesh* mesh, int group, uint32_t first, uint32_t count, const Vec3* positions,
                        const Vec3* const* normals, const float* uvs);
int Mesh_SetVerticesPointNormals(Mesh* mesh, int group, uint32_t first, uint32_t count, const Vec3* positions,
                                 const Vec3* point, const float* uvs);
int Mesh_SetVerticesSameNormal(Mesh* mesh, int group, uint32_t first, uint32_t count, const Vec3* positions,
                               const Vec3* normal, const float* uvs);
int Mesh_IsGroupHidden(Mesh* mesh, int group);
void Mesh_HideGroup(Mesh* mesh, int group, int hide);
void Mesh_Hide(Mesh* mesh, int hide);
void Mesh_SetGroupColour(Mesh* mesh, int group, float r, float g, float b, int type);
void Mesh_GetGroupColour(Mesh* mesh, int group, float* r, float* g, float* b, int type);
void Mesh_SetGroupMaterialValue(Mesh* mesh, int group, float value, int type);
void Mesh_GetGroupMaterialValue(Mesh* mesh, int group, float* value, int type);
const platform::render::MaterialDesc* Mesh_GetGroupMaterial(Mesh* mesh, int group);

// A record {surface, no scene texture, colourKeyed} the caller frees with
// Container_FreeTexture, or null. Width and height are given only when the file was loaded now.
Container_Texture* Mesh_LoadTexture(const char* directory, const char* fileName, int* width, int* height);
void Mesh_SetGroupTexture(Mesh* mesh, int group, const Container_Texture* texture);
void Mesh_FreeGroupTexture(Mesh* mesh, int group);
void Mesh_SetGroupD3DTexture(Mesh* mesh, int group, platform::render::Texture* texture);
int Mesh_ReplaceTextures(const char* prefix, const char* directory, const char* newPrefix);
// The texture lists (0: beside the objects, 1: the shared directory), for inspection.
int Mesh_GetTextureListCount(int list);
const MeshTextureEntry* Mesh_GetTextureList(int list);
void Mesh_SetTextureTime(Mesh* mesh, float time);
int Mesh_ApplyTextureTime(Mesh* mesh, float time);
void Mesh_SetAmbientLight(float r, float g, float b);
void Mesh_SetIdentityMatrix(platform::render::Matrix* matrix);
void Mesh_SetTranslationMatrix(platform::render::Matrix* matrix, const Vec3* vector);

// ---- Rendering -------------------------------------------------------------------------------

int Mesh_RenderCallback(platform::scene::UserVisual* visual, void* mesh, platform::scene::UserVisualReason reason,
                        platform::scene::Device* device, platform::scene::Viewport* viewport);
void Mesh_AddToPostRenderList(Mesh* mesh, const platform::render::Matrix* world);
void Mesh_ClearPostRenderList(void);
// 0 when the list was empty.
int Mesh_PostRenderAll(Viewport* viewport);
void Mesh_SetMeshRenderDesc(Mesh* mesh, Viewport* viewport, const platform::render::Matrix* matrix, int alphaPass);
void Mesh_SetRenderDesc(uint32_t renderFlags, const platform::render::Matrix* matrix, int alphaPass);
void Mesh_SetAlphaRender(uint32_t sourceBlend, uint32_t destinationBlend);
int Mesh_RenderGroups(Mesh* mesh, const platform::render::Matrix* matrix, int alphaPass);
int Mesh_IsGroupVisible(const MeshGroup* group);
int Mesh_RenderGroup(Mesh* mesh, int group, const platform::render::Matrix* matrix, int alphaPass);
int Mesh_SetGroupRenderStates(Mesh* mesh, int group, const platform::render::Matrix* matrix, int alphaPass);
int Mesh_DrawGroup(Mesh* mesh, int group);
void Mesh_StoreTextureAndMaterial(void);
void Mesh_RestoreTextureAndMaterial(void);
int Mesh_SetCurrentViewport(Viewport* viewport);
int Mesh_SetCurrentD3DViewport(platform::scene::Viewport* viewport);
int Mesh_SetTransform(uint32_t type, const platform::render::Matrix* matrix);
int Mesh_SetTextureStageState(uint32_t type, uint32_t value);

// ---- LightWave mesh build ----------------------------------------------------------------------

// name: a data name without extension; reads "<name>.lwo" (and "<name>.uv").
Mesh* Mesh_Load(const char* name, platform::scene::Frame* frame, int noTexture);
int Mesh_ParseLWO(const char* directory, Mesh* mesh, LwtObject* object, int noTexture);
void Mesh_GetSurfInfo(const char* directory, LwtObject* object, MeshSurfaceInfo* info, int noTexture);
int Mesh_GetSequenceBase(const char* name, char* base, int baseSize, int* start, int* digits);
void Mesh_MakeSequenceName(const char* base, char* out, int outSize, int* number, int digits);
void Mesh_MapPlanarUV(uint32_t count, const Vec3* positions, float* uvs, float sizeX, float sizeY, float sizeZ,
                      float centreX, float centreY, float centreZ, uint32_t textureFlags);

// ---- Texture-coordinate files --------------------------------------------------------------

// Reads the object's open ".uv" file (keyword form when its second line is exactly
// "VERSION 4", else the positional form) into coordinates, (u, v) pairs indexed by point
// number with room for MESH_MAXPOLYSPERVETEX pairs per point of the object. A point
// given two different pairs is split: a copy is added to the point table and the
// corner's polygon refers to it. Image names replace the surfaces' TIMG names. False
// after a fatal error (count mismatch, too many splits).
bool Mesh_ReadOrvix(LwtObject* object, float* coordinates);
bool Mesh_ReadOrvixKeywords(LwtObject* object, float* coordinates);

// The split state of one reading: which original points have coordinates, and how far
// the point table has grown.
struct OrvixSplits {
  uint8_t* seen;           // one per point the object had before any split
  uint32_t originalCount;
  uint32_t growth;         // splits since the table last grew, 0 to 9
  uint32_t bound;          // point numbers must stay below this
};

// Stores a corner's (u, v); splits its point when it already has other coordinates.
// False (after a fatal error) when a split would pass the bound.
bool Mesh_SetVertexUV(LwtObject* object, float* coordinates, OrvixSplits* splits, uint32_t polygon, uint32_t corner,
                      float u, float v);
