// lw: reads a LightWave object (IFF "FORM" of type "LWOB") into the model library's records
// and builds a Model from them. Seven chunk handlers fill plain records; names, points and
// polygons stay in the file body (points and polygon words converted to host order in
// place), which lives until the model is built. Texture coordinates come from the object's
// UVIM and UVCV chunks when it has both, otherwise from its ".uv" side file.
#pragma once

#include <cstdint>

#include "platform/scene/SceneLayer.h"
#include "uv.h"

struct Model;

enum {
  LW_NAME_SIZE = 1024,   // object names with ".lwo" or ".uv" added
  LW_MESH_NAME_SIZE = 256,
};

// Points: pointCount x (x, y, z) 32-bit floats in host order, in the chunk data (which may
// be unaligned: read them with Lw_GetPoint).
struct LwPoints {
  uint32_t chunkCount;
  uint8_t* points;
  uint32_t pointCount;
  uint32_t error;  // 0, 1 for a malformed chunk, LW_POINTS_NOT_FINITE
};
enum { LW_POINTS_NOT_FINITE = 2 };

// Present bits of a texture slot.
enum {
  LWTEX_TYPE = 0x1, LWTEX_IMAGE = 0x2, LWTEX_FLAGS = 0x4, LWTEX_SIZE = 0x8, LWTEX_CENTRE = 0x10,
  LWTEX_FALLOFF = 0x20, LWTEX_VELOCITY = 0x40, LWTEX_COLOUR = 0x80, LWTEX_VALUE = 0x100,
  LWTEX_AMPLITUDE = 0x200, LWTEX_FREQUENCIES = 0x400, LWTEX_PARAMETER0 = 0x800,
  LWTEX_PARAMETER1 = 0x1000, LWTEX_PARAMETER2 = 0x2000,
};

// Texture axis bits (TFLG).
enum { LWTEX_AXIS_X = 0x1, LWTEX_AXIS_Y = 0x2, LWTEX_AXIS_Z = 0x4 };

struct LwTexture {
  uint32_t present;
  const char* typeName;  // e.g. "Planar Image Map"
  const char* image;
  uint16_t flags;
  float size[3];
  float centre[3];
  float falloff[3];
  float velocity[3];
  uint32_t colour;
  uint16_t value;
  float amplitude;
  uint16_t frequencies;
  float parameters[3];
};

// Texture slots of a surface, in this order.
enum { LW_SLOT_COLOUR, LW_SLOT_DIFFUSE, LW_SLOT_BUMP, LW_SLOT_SPECULAR, LW_SLOT_REFLECTION,
       LW_SLOT_TRANSPARENCY, LW_SLOT_COUNT, LW_SLOT_NONE = -1 };

// Present bits of a surface.
enum {
  LWSURF_COLOUR = 0x1, LWSURF_FLAGS = 0x2, LWSURF_LUMINOSITY = 0x4, LWSURF_DIFFUSE = 0x8,
  LWSURF_SPECULAR = 0x10, LWSURF_REFLECTION = 0x20, LWSURF_TRANSPARENCY = 0x40,
  LWSURF_GLOSSINESS = 0x80, LWSURF_REFLECTION_IMAGE = 0x100, LWSURF_SEAM_ANGLE = 0x200,
  LWSURF_REFRACTIVE_INDEX = 0x400, LWSURF_EDGE = 0x800, LWSURF_SMOOTHING = 0x1000,
};

// One SURF chunk; percentages are 256 = 100 %.
struct LwSurface {
  const char* name;
  LwSurface* next;
  uint32_t present;
  uint32_t colour;  // R, G, B, pad bytes read as one big-endian number
  uint16_t flags;
  uint16_t luminosity, diffuse, specular, reflection, transparency;
  uint16_t glossiness;
  const char* reflectionImage;
  float reflectionSeamAngle, refractiveIndex, edgeTransparency, smoothingAngle;
  LwTexture textures[LW_SLOT_COUNT];
};

struct LwSurfaces {
  uint32_t count;
  uint32_t error;
  LwSurface* head;  // in file order once dispatched
};

struct LwSurfaceName {
  const char* name;
  uint32_t index;  // 1-based; polygons name their surface by it
  LwSurfaceName* next;
};

struct LwSurfaceNames {
  uint32_t chunkCount;
  LwSurfaceName* head;
  uint32_t count;
  uint32_t error;
};

// Polygon words in host order: per polygon its point count n, n point indices (0-based
// into PNTS) and its surface number (1-based into SRFS). Read them with Lw_GetWord.
struct LwPolygons {
  uint32_t chunkCount;
  uint32_t error;
  uint32_t polygonCount;
  uint32_t indexCount;  // sum over polygons of n + 1
  uint8_t* data;
  uint32_t wordCount;   // words of the chunk that the polygons fill
};

struct LwCurves {
  uint32_t curveCount;
  uint32_t chunkCount;
  uint32_t curvesFlag;
};

struct LwUvHandler {
  UvData* uv;
  uint8_t uvimSeen;
  uint8_t uvcvSeen;
  uint32_t error;
};

// Build flags (see Model_CreateFromLightWave).
enum { LW_FLAG_CORNER_VERTICES = 1, LW_FLAG_DEFAULT_MATERIALS = 2 };

// Reads "<name>.lwo" (and "<name>.uv" when the object lacks UVIM or UVCV) into a Model.
// A name longer than 5 characters that ends in ".lwo" (any case) loses that ending in the
// caller's own text. False, with the model empty, for a missing or bad file.
bool Lw_LoadModel(char* objectName, Model* out, uint32_t flags);
// Lw_LoadModel, then a retained mesh of it (Model_CreateD3DRMMesh) named after the object's
// file name without directory or extension. Null for a missing or bad file or a refused mesh.
platform::scene::Mesh* Lw_LoadObject(char* objectName, platform::scene::SceneLayer* rm,
                                     platform::scene::TextureLoadCallback callback, void* arg, uint32_t flags);
// The name a loaded object's mesh carries: the file-name part of the (shortened) object
// name, without directory or extension, cut to LW_MESH_NAME_SIZE - 1 characters.
void Lw_GetMeshName(const char* objectName, char* out);

int Lw_ReadPNTS(uint32_t size, uint8_t* data, void* points);
int Lw_ReadSURF(uint32_t size, uint8_t* data, void* surfaces);
int Lw_ReadSRFS(uint32_t size, uint8_t* data, void* names);
int Lw_ReadPOLS(uint32_t size, uint8_t* data, void* polygons);
int Lw_ReadCRVS(uint32_t size, uint8_t* data, void* curves);
int Lw_ReadUVIM(uint32_t size, uint8_t* data, void* handler);
int Lw_ReadUVCV(uint32_t size, uint8_t* data, void* handler);
// Stores one SURF sub-chunk; false when its data is too short for its value.
bool Lw_ReadSurfaceSubchunk(const char* id, uint32_t length, const uint8_t* data, LwSurface* surface);
// The current texture slot carries over from one surface and one object to the next;
// programs that read unrelated objects (the fuzz target) start it afresh.
void Lw_ResetTextureSlot(void);

void Lw_FreeSurfaces(LwSurfaces* surfaces);
void Lw_FreeSurfaceNames(LwSurfaceNames* names);

void Lw_StripExtension(char* name);
void Lw_GetPoint(const LwPoints* points, uint32_t i, float* x, float* y, float* z);
uint16_t Lw_GetWord(const LwPolygons* polygons, uint32_t i);
float Lw_ReadFloatBE(const uint8_t* bytes);
uint16_t Lw_ReadU16BE(const uint8_t* bytes);
int16_t Lw_ReadI16BE(const uint8_t* bytes);
uint32_t Lw_ReadU32BE(const uint8_t* bytes);
int32_t Lw_ReadI32BE(const uint8_t* bytes);
