// Lwt: LightWave objects (IFF "FORM" of type "LWOB", big-endian) read into a plain record
// of points, polygons and surfaces for the mesh build, and the object's ".uv" texture-
// coordinate file, which the reader opens and the mesh build reads (Mesh_ReadOrvix).
#pragma once

#include <cstdint>

struct File;

struct LwtPoint {
  float x, y, z;
};

struct LwtPolygon {
  int32_t vertexCount;
  uint32_t surface;   // 0-based into the object's surfaces
  uint16_t* indices;  // point numbers
};

// TIMG names a numbered sequence of images.
enum { LWT_TEXTUREFLAG_SEQUENCE = 0x80 };

struct LwtSurface {
  char* name;
  LwtSurface* next;  // receives the texture sub-chunks after a TTEX
  char* textureName;
  uint8_t red, green, blue, fourth;
  uint32_t textureFlags;  // TFLG bits ORed, and LWT_TEXTUREFLAG_SEQUENCE
  uint32_t surfaceFlags;  // FLAG
  uint32_t mappingType;   // 0 planar, 1 cylindrical, 2 spherical
  uint32_t unused;
  float textureSize[3];
  float textureCentre[3];
  float luminosity, transparency, diffuse, reflection, specular, gloss;  // 256 = 1.0
};

struct LwtObject {
  char* directory;  // the path given to Lwt_Load up to its last folder separator
  uint32_t pointCount, polygonCount, surfaceCount;
  LwtPoint* points;
  LwtPolygon* polygons;
  LwtSurface* surfaces;  // in SRFS order
  File* uvFile;          // the open ".uv" file beside the object, or null
  char* uvName;          // its data name, for messages
};

// Reads "<path>.lwo" (a data name without extension) and opens "<path>.uv" when it
// exists. False, with *out null, for a missing or bad file.
bool Lwt_Load(const char* path, LwtObject** out, int verbose);
bool Lwt_ReadObject(const char* path, uint32_t* pointCount, uint32_t* polygonCount, uint32_t* surfaceCount,
                    LwtPoint** points, LwtPolygon** polygons, LwtSurface** surfaces, File** uvFile, int verbose);
bool Lwt_Free(LwtObject* object);
void Lwt_FreeSurfaceChain(LwtSurface* surface);

uint32_t Lwt_GetMappingType(const char* text);
const char* Lwt_FindString(const char* text, const char* sub, int* position, int* length);
void Lwt_ReadBigEndian32(const uint8_t** cursor, uint32_t* value);
char* Lwt_StrDup(const char* text);
