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
  float specular[3];
  float emissive[3];
  float power;
  float colour[3];    // the group colour, each 0.0 to 1.0
  char* textureName;  // file name of the group's texture, null for none; a model read from
                      // ".msh" names one for every group, "" where the file gives no name
};

// Owns its arrays, face data, vertices and texture names (tracked blocks); the record itself
// belongs to the caller.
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

void Model_Free(Model* model);

// The ".msh" file: little-endian, "MESH", the group count, then per group its material
// values, texture name, group record, face words and vertices. False on any failed write.
bool Model_WriteMsh(const Model* model, const char* path);
// False, with the model empty, for a missing, short or inconsistent file.
bool Model_ReadMsh(Model* out, const char* path);
