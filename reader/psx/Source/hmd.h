// hmd: the previewed mesh as PlayStation HMD label text (".lab") for the preprocessor and
// label processor: header, coordinate and primitive-header sections, a de-duplicated
// vertex and normal table, one polygon primitive per mesh group and primitive type with its
// packets, and the texture maps and colour tables of the groups' TIM images.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "mesh.h"
#include "platform/scene/Mesh.h"
#include "tim.h"

// `HmdOptionFlags`.
enum : uint32_t {
  HMD_OPTION_TEXTURES = 0x01, HMD_OPTION_FLAT = 0x02, HMD_OPTION_WRAPPED = 0x04, HMD_OPTION_INVERT_X = 0x08,
  HMD_OPTION_INVERT_Y = 0x10, HMD_OPTION_INVERT_Z = 0x20, HMD_OPTION_WINDING = 0x40,
  HMD_OPTIONS_DEFAULT = 0x7D,
};

struct HmdSvector {
  int16_t x, y, z;
};

struct HmdVertexTable {
  HmdSvector* svectors;
  float** uv;          // per mesh group: (u, v) per vertex
  uint32_t count;      // distinct positions
  uint32_t** indices;  // per mesh group: the position's entry per vertex
  uint32_t groupCount;
};

struct HmdNormalTable {
  HmdSvector* svectors;
  uint32_t count;
  uint32_t** indices;
  uint32_t groupCount;
};

// A box as min x, y, z, max x, y, z.
struct HmdBox {
  float min[3], max[3];
};

// Writes "<base>.lab" (a trailing ".LAB" of the base is cut first, in place); false, after
// the box "Converison ended in an error", when it could not be written whole.
bool Hmd_WriteLab(char* baseName, const platform::scene::Mesh* mesh, float scaleX, float scaleY, float scaleZ,
                  uint32_t options);
// The file Hmd_WriteLab writes for a base name: the base less a trailing ".LAB", and ".lab".
std::string Hmd_LabFileName(const char* baseName);
float Hmd_ComputeFitScale(const HmdBox& box);
// The box of every vertex of every group; false when the model has no groups or its first
// group no vertices.
bool Hmd_GetBoundingBox(const Model& model, HmdBox* box);
// The box's centre times the scale, per axis: (min + half the extent) x scale.
void Hmd_ScaleBoxCentre(const HmdBox& box, float scale, float* x, float* y, float* z);
void Hmd_StripLabExtension(char* name);
void Hmd_StripHmdExtension(char* name);
uint32_t Hmd_SwapPixelBytes(int32_t bitDepth, uint32_t word);
// The TIM file of a texture name: cut at its first dot after the first character, ".tim" added.
void Hmd_MakeTimName(const char* textureName, char* out, size_t size);
// Appends (or finds) the rounded position; answers its index. Coordinates beyond the 16-bit
// range are clamped and counted in *clamped when given.
uint32_t Hmd_AddSvector(HmdSvector* array, float x, float y, float z, uint32_t* count, uint32_t* clamped);

// Labels: "Token_<section>_<n>" from the program-wide counter.
char* Hmd_MakeLabel(const char* section);
void Hmd_FreeLabel(char* label);
uint32_t Hmd_LabelCounter();
void Hmd_SetLabelCounterForTesting(uint32_t value);
void Hmd_ErrorBox(const char* text);

// Emitters; marked forms wrap the value in M(...).
void Hmd_EmitInt(FILE* file, int32_t value, bool marked);
void Hmd_EmitHalf(FILE* file, int32_t value, bool marked);
void Hmd_EmitByte(FILE* file, int32_t value, bool marked);
void Hmd_EmitHex(FILE* file, uint32_t value, bool marked);
void Hmd_EmitHalfHex(FILE* file, uint32_t value, bool marked);
void Hmd_EmitByteHex(FILE* file, uint32_t value, bool marked);
void Hmd_EmitText(FILE* file, const char* text, bool marked);
void Hmd_EmitWordOffset(FILE* file, const char* label, bool marked);
void Hmd_EmitLabel(FILE* file, const char* label);
void Hmd_EmitComment(FILE* file, const char* text);
void Hmd_EmitSvector(FILE* file, int32_t x, int32_t y, int32_t z);
void Hmd_EmitCoordm(FILE* file, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f);
void Hmd_EmitNewline(FILE* file);
void Hmd_EmitInclude(FILE* file, const char* name);

// ---- Primitive packets ------------------------------------------------------------------

struct HmdFaceContext {
  const HmdVertexTable* vertices;
  const HmdNormalTable* normals;
  uint8_t red, green, blue;
  const uint32_t* corners;  // the face's first vertex index
  uint32_t group;
  const TimImage* tim;
  bool timLoaded;
};

struct HmdTextureInfo {
  uint32_t page, x, y, width, height, pixelMode;
  int32_t bitDepth;
  uint32_t clutX, clutY;
};

enum { HMD_MODE_SIZE = 2, HMD_MODE_WRITE = 4, HMD_MODE_TEXT = 8 };
using HmdPrimWriter = intptr_t (*)(int mode, FILE* file, const HmdFaceContext* context);

void Hmd_InitPrimWriters();
intptr_t Hmd_CallPrimWriter(uint32_t type, int mode, FILE* file, const HmdFaceContext* context);
uint32_t Hmd_PrimTypeBits(bool textured, bool coloured, bool base, bool gouraud, uint32_t points);
int32_t Hmd_DescribePrimType(uint32_t type, char* text, size_t size);
void Hmd_GetTextureInfo(const TimImage* tim, HmdTextureInfo* info);
// The window word of the tiled form, from the placement.
uint32_t Hmd_WindowWord(const HmdTextureInfo& info);
uint32_t Hmd_TexturePageWord(const HmdTextureInfo& info);
uint32_t Hmd_ClutWord(const HmdTextureInfo& info);
// Texture coordinates beyond 255 written since the last reset.
uint32_t& Hmd_OutOfRangeCount();
