// mesh: the tool's in-memory model and its building from LightWave records; the ".msh" file.
//
// A Model holds one group per mesh group: counted or fixed-size faces over an array of
// vertices, and beside it one material record with the group's material values, colour and
// texture name. Models built here or read from ".msh" keep these promises, on which every
// reader of a Model may rely: every face has at least three vertices, every face lies inside
// the face data and every vertex index is below the group's vertex count.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/render/Device.h"
#include "platform/scene/SceneLayer.h"
#include "platform/scene/XFile.h"

struct LwPoints;
struct LwSurface;
struct LwSurfaces;
struct LwSurfaceNames;
struct LwPolygons;
struct UvData;

// The retained-mode vertex layout: position, normal, texture coordinates, colour (alpha in
// the top byte, then red, green, blue).
struct ModelVertex {
  float position[3];
  float normal[3];
  float tu, tv;
  uint32_t colour;
};

struct ModelGroup {
  uint32_t* faceData;        // faces as counted (n, then n indices) or fixed-size runs
  uint32_t verticesPerFace;  // 0: counted faces; otherwise every face has this many indices
  uint32_t vertexCount;
  uint32_t faceCount;
  uint32_t faceDataLength;   // in 32-bit words
  ModelVertex* vertices;
};

struct ModelMaterial {
  platform::scene::Material* material;  // one reference, or null
  platform::scene::Texture* texture;    // one reference, or null
  float specular[3];
  float emissive[3];
  float power;
  float colour[3];    // the group colour, each 0.0 to 1.0
  char* textureName;  // file name of the group's texture, null for none; a model read from
                      // ".msh" names one for every group, "" where the file gives no name
};

// Owns its arrays, face data, vertices and texture names (tracked blocks) and one reference on
// each material and texture; the record itself belongs to the caller.
struct Model {
  ModelGroup* groups;
  ModelMaterial* materials;  // one per group, same index
  uint32_t groupCount;
};

// Per axis of a planar image map: a set flag turns that value's sign to -1.
struct PlanarWrapAxisFlips {
  uint8_t direction;
  uint8_t up;
  uint8_t uScale;
  uint8_t vScale;
};

struct PlanarWrapFlips {
  PlanarWrapAxisFlips axis[3];  // X, Y, Z
};

// Read at every build; the tool's planar-wrap dialog edits them.
extern PlanarWrapFlips Model_PlanarFlips;

// A flat wrap: the texture plane through origin, seen along direction with up upward;
// u = scaleU * right + originU, v = scaleV * upward + originV.
struct ModelFlatWrap {
  float origin[3];
  float direction[3];
  float up[3];
  float originU, originV;
  float scaleU, scaleV;
};

// Build flags: 1 gives every polygon corner a vertex of its own; 2 gives every surface the
// default material (specular 1, power 0, emissive 0, white).
enum { MODEL_FLAG_CORNER_VERTICES = 1, MODEL_FLAG_DEFAULT_MATERIALS = 2 };

// One group per SRFS surface (group g is surface g + 1), vertices shared between polygons
// with averaged normals, texture coordinates from the UV data or a planar image map, a
// material and colour per surface, coordinates shifted to be non-negative. False, with the
// model empty, when a point index is out of range or memory runs out.
bool Model_CreateFromLightWave(Model* out, const LwPoints* points, const LwSurfaces* surfaces,
                               const LwSurfaceNames* names, const LwPolygons* polygons, const UvData* uv,
                               uint32_t flags);
bool Model_BuildGroups(Model* model, uint32_t surfaceCount, const LwPoints* points, const LwPolygons* polygons,
                       const UvData* uv, uint32_t flags);
// Material, colour, texture name, planar wrap and shift of every group; does not fail.
bool Model_ApplySurfaces(Model* model, uint32_t surfaceCount, const LwSurfaceNames* names,
                         const LwSurfaces* surfaces, const UvData* uv, uint32_t flags);
void Model_GetSurfaceMaterial(float* specular, float* power, float* emissive, float* red, float* green,
                              float* blue, uint32_t surfaceNumber, const LwSurfaces* surfaces,
                              const LwSurfaceNames* names, uint32_t flags);
const char* Model_FindSurfaceName(uint32_t surfaceNumber, const LwSurfaceNames* names);
const LwSurface* Model_FindSurface(const LwSurfaces* surfaces, const char* name);
// True when the surface's colour texture is a planar image map with an axis: the wrap and
// the image it names.
bool Model_PlanarMapping(ModelFlatWrap* wrap, const char** image, uint32_t surfaceNumber,
                         const LwSurfaces* surfaces, const LwSurfaceNames* names);
void Model_ApplyFlatWrap(ModelGroup* group, const ModelFlatWrap* wrap);
// Adds the smallest whole numbers that make every u and every v of the group non-negative.
void Model_ShiftTextureCoordinates(ModelGroup* group);
uint32_t Model_CountSurfaceIndices(uint32_t surfaceNumber, const LwPolygons* polygons);
// The file-name part of a path ('\', '/' and a drive colon separate), with or without its
// extension, cut to size - 1 characters.
void Model_FileNamePart(const char* path, bool keepExtension, char* out, size_t size);

// Frees the arrays and releases every material and texture; the record is left empty.
void Model_Free(Model* model);

// ---------------------------------------------------------------------------------------
// Retained meshes

// The texture callback of a load: the texture's file name without directory, the callback
// argument, the out texture; Ok when it delivered one.
using ModelTextureCallback = platform::scene::TextureLoadCallback;

// A retained mesh of the model's groups: per group its faces and vertices, a material of its
// values, its colour, perspective-correct mapping and the texture its material record names,
// from the callback, else from the scene layer's LoadTexture. Null when the scene layer is
// missing or a group is refused.
platform::scene::Mesh* Model_CreateD3DRMMesh(const Model* model, platform::scene::SceneLayer* rm,
                                             ModelTextureCallback callback, void* arg);
// A texture by file name (directory dropped): from the callback when there is one, otherwise
// through the scene layer, named with that file name. Null when none is delivered.
platform::scene::Texture* Model_LoadTexture(ModelTextureCallback callback, void* arg, const char* fileName,
                                            platform::scene::SceneLayer* rm);

// Copies a retained mesh into the model, with one reference on each group's material and
// texture. False, with the model empty, for a missing argument or a mesh without groups.
bool Model_FromD3DRMMesh(Model* out, const platform::scene::Mesh* mesh);
// The material values of one record from its group's material; without a material only the
// material values are cleared (texture and colour stay).
void Model_ReadGroupMaterial(Model* model, uint32_t group);
// A retained mesh of the model's groups with their materials and textures; a group without
// a material object (a model read from a .msh file) gets a material of its record's values
// and its colour. Null when the scene layer refuses it.
platform::scene::Mesh* Model_ToD3DRMMesh(const Model* model, platform::scene::SceneLayer* rm);
// Saves the mesh as a text ".x" file with normals, texture coordinates, materials and
// texture names; true when the file was written.
bool Model_SaveX(const platform::scene::Mesh* mesh, platform::scene::SceneLayer* rm, const char* path);

// ---------------------------------------------------------------------------------------
// Immediate objects

// The texture of an immediate group: the group texture's picture on a surface of its own,
// made into a texture of the immediate device. An empty record has handle 0.
struct D3DTexture {
  platform::display::Surface* surface;
  platform::render::Texture* texture;
  uint32_t handle;
};

// Makes the record's texture from the scene texture's picture; false (record left empty)
// when there is no picture or the device refuses it.
bool D3DTexture_Load(D3DTexture* texture, platform::render::Device* device, platform::scene::Texture* source);
uint32_t D3DTexture_GetHandle(const D3DTexture* texture);
void D3DTexture_Release(D3DTexture* texture);

struct ImmediateGroup {
  uint32_t materialHandle;
  platform::render::Material* material;
  uint32_t textureHandle;  // 0: no texture
  D3DTexture texture;
  uint32_t vertexCount;
  uint32_t triangleCount;
  uint16_t* indices;                       // 3 per triangle
  platform::render::Vertex* vertices;      // lit objects, else null
  platform::render::LitVertex* litVertices;  // pre-lit objects, else null
};

struct ImmediateObject {
  uint32_t groupCount;
  ImmediateGroup* groups;
};

// Immediate groups address their vertices with 16-bit indices.
enum { MODEL_MAX_IMMEDIATE_VERTICES = 65536 };

// A lit object of the mesh's groups: faces of more than three vertices become triangle fans,
// each group's material comes from its colour and material values with the given ambient
// colour, and its texture from the group texture's picture. False, with the object empty,
// when the mesh cannot be copied, memory runs out or a group has more than 65,536 vertices.
bool Model_CreateImmediateObject(ImmediateObject* out, const platform::scene::Mesh* mesh,
                                 platform::scene::Device* device, float ambientRed, float ambientGreen,
                                 float ambientBlue, float ambientAlpha);
// A pre-lit object of the model: vertex colours, specular 0xFF000000, no texture.
bool Model_CreatePrelitObject(ImmediateObject* out, const Model* model, platform::scene::Device* device,
                              float ambientRed, float ambientGreen, float ambientBlue, float ambientAlpha);
// Both free the arrays and release the groups' materials and textures; the record is left empty.
void Model_FreeImmediateObject(ImmediateObject* object);
void Model_FreePrelitObject(ImmediateObject* object);
// A material of the immediate device with the four colours, power, texture handle and ramp size.
bool Model_CreateMaterial(platform::render::Device* device, const platform::render::ColourValue& diffuse,
                          const platform::render::ColourValue& ambient, const platform::render::ColourValue& specular,
                          const platform::render::ColourValue& emissive, float power, uint32_t textureHandle,
                          uint32_t rampSize, platform::render::Material** material, uint32_t* handle);

// The ".msh" file: little-endian, "MESH", the group count, then per group its material
// values, texture name, group record, face words and vertices. False on any failed write.
bool Model_WriteMsh(const Model* model, const char* path);
// False, with the model empty, for a missing, short or inconsistent file. Every group's
// texture name ("" too) goes to the callback when there is one, else to the scene layer's
// LoadTexture when there is one; a texture delivered is named with it. The model keeps the
// stored material values but no material object.
bool Model_ReadMsh(Model* out, const char* path, platform::scene::SceneLayer* rm = nullptr,
                   ModelTextureCallback callback = nullptr, void* arg = nullptr);
