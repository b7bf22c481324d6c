/*
 * Converts a mesh into an HMD label file: text in which header, coordinate, polygon, vertex,
 * normal and optional image sections refer to one another by label. Hmd_WriteLab runs Convert,
 * which reads the mesh into a Model, writes the headers, mirrors and rewinds the faces, builds
 * merged vertex and normal tables, and then writes packets that index into them. A table of
 * writers, indexed by primitive type bits, supplies each packet's name, size and text. Sizes are
 * needed before any packet is written, because the polygon headers carry data offsets. The
 * counters, the first-header flag and the writer table are shared by all conversions, so these
 * must run one at a time.
 */
#include "hmd.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "Dbug.h"
#include "File.h"
#include "mesh.h"
#include "platform/system/System.h"

namespace {

// Goes up with each label made and is not reset between conversions, so labels stay distinct
// across the files of one run.
uint32_t gLabelCounter = 0;
// Convert sets this and the first polygon header written clears it, so just one header per file
// gets DRV(INI).
bool gFirstHeader = false;
// Counts tiled texel coordinates above 255; WritePolygonPrimitives resets it before the packets
// and reports it after them.
uint32_t gOutOfRange = 0;
// Indexed by the bits from Hmd_PrimTypeBits; a null entry is a type with no writer.
// Hmd_InitPrimWriters must fill it before any lookup.
HmdPrimWriter gWriters[64];

// ---- Primitive packets ------------------------------------------------------------------

uint32_t NormalIndex(const HmdFaceContext* c, int corner) {
  // Two steps: the face's corner gives a vertex number within the group, and the group's index row
  // turns that into a place in the shared table. The mask loses nothing, because Convert stops
  // when a table has more than 65536 entries.
  return c->normals->indices[c->group][c->corners[corner]] & 0xFFFF;
}
uint32_t VertexIndex(const HmdFaceContext* c, int corner) {
  return c->vertices->indices[c->group][c->corners[corner]] & 0xFFFF;
}
// Texture coordinates are not merged like positions, so they are found by group and vertex number,
// two floats to a vertex.
const float* CornerUv(const HmdFaceContext* c, int corner) { return &c->vertices->uv[c->group][2 * c->corners[corner]]; }

// Each corner gives one 32-bit word, the normal's index in the first half and the vertex's in the
// second. The order in corners is the packet's, not the face's.
void EmitNormalsAndVertices(FILE* file, const HmdFaceContext* c, const int* corners, int count) {
  for (int k = 0; k < count; ++k) {
    Hmd_EmitHalf(file, static_cast<int32_t>(NormalIndex(c, corners[k])), false);
    Hmd_EmitHalf(file, static_cast<int32_t>(VertexIndex(c, corners[k])), false);
  }
}

// Three colour bytes and the code byte fill exactly one word, which the packet sizes count on.
void EmitColourBytes(FILE* file, const HmdFaceContext* c, uint32_t code) {
  Hmd_EmitByte(file, c->red, false);
  Hmd_EmitByte(file, c->green, false);
  Hmd_EmitByte(file, c->blue, false);
  Hmd_EmitByteHex(file, code, false);
}

// The placement of a group's TIM; all zero when it did not load.
HmdTextureInfo Placement(const HmdFaceContext* c) {
  // With everything zero the bit depth is 0 too, so both texel functions yield 0 and the packet
  // keeps its full size without a picture.
  HmdTextureInfo info = {};
  if (c->timLoaded) Hmd_GetTextureInfo(c->tim, &info);
  return info;
}

// Image widths are counted in 16-bit words, so this factor turns them into pixels: a 4-bit image
// 16 words wide has 64 pixels. An unknown depth gives 0, which makes the width and the U
// coordinate 0 as well.
uint32_t PixelsPerWord(int32_t depth) {
  switch (depth) {
    case 4: return 4;
    case 8: return 2;
    case 15:
    case 16: return 1;
    default: return 0;
  }
}

// Tiled texel coordinate: the window's size times the coordinate, unlimited.
int32_t TiledTexel(float size, float value) {
  const float product = size * value;
  // The value is counted but still written as it is: a size of 128 and a coordinate of 2.5 give
  // 320, which adds one to the count.
  if (product > 255.0f) ++gOutOfRange;
  return static_cast<int32_t>(product);
}

// Untiled texel coordinate: the absolute value wrapped into 0..1, placed in the page.
int32_t UntiledTexel(const HmdTextureInfo& info, float value, bool isU) {
  float c = std::fabs(value);
  // Only values above 1 are wrapped, so exactly 1.0 stays at the far edge instead of falling back
  // to 0.
  if (c > 1.0f) c = std::fmod(c, 1.0f);
  float texel = 0;
  if (isU) {
    switch (info.bitDepth) {
      // The position and width are in 16-bit words, so both are multiplied by the pixels per word.
      // With x 16, width 16 and a coordinate of 0.5 the result is 64 + 32 = 96.
      case 4: texel = static_cast<float>(info.x * 4) + static_cast<float>(info.width) * c * 4; break;
      case 8: texel = static_cast<float>(info.x * 2) + static_cast<float>(info.width) * c * 2; break;
      case 15: texel = static_cast<float>(info.x) + static_cast<float>(info.width) * c; break;
      default: return 0;
    }
  } else {
    // V needs no factor for the depth, since rows are counted alike at each one, but an unknown
    // depth must still give 0 as it does for U.
    if (info.bitDepth != 4 && info.bitDepth != 8 && info.bitDepth != 15) return 0;
    texel = static_cast<float>(info.y) + static_cast<float>(info.height) * c;
  }
  return static_cast<int32_t>(texel) & 0xFF;
}

struct Texels {
  int32_t u, v;
};

// Tiled texels are relative to the texture window, whose word carries the place in the page;
// untiled ones must include that place themselves.
Texels CornerTexels(const HmdFaceContext* c, const HmdTextureInfo& info, int corner, bool tiled) {
  const float* uv = CornerUv(c, corner);
  if (!tiled) return {UntiledTexel(info, uv[0], true), UntiledTexel(info, uv[1], false)};
  const uint32_t perWord = PixelsPerWord(info.bitDepth);
  return {TiledTexel(static_cast<float>(info.width * perWord), uv[0]), TiledTexel(static_cast<float>(info.height), uv[1])};
}

// Two texel bytes and one half make a word; what the half holds depends on its position in the
// packet, so callers must keep their order.
void EmitTexelHalf(FILE* file, const Texels& t, uint32_t half) {
  Hmd_EmitByte(file, t.u, false);
  Hmd_EmitByte(file, t.v, false);
  Hmd_EmitHalf(file, static_cast<int32_t>(half), false);
}

// Writes the corners as 2, 1, 0. The first texel word also carries the colour table and the second
// the texture page. Three texel words and three index words make the 6 words declared for this
// type, and the window word makes it 7 when tiled.
void WriteTexturedTriangle(FILE* file, const HmdFaceContext* c, bool tiled) {
  const HmdTextureInfo info = Placement(c);
  const bool loaded = c->timLoaded;
  if (tiled) Hmd_EmitHex(file, loaded ? Hmd_WindowWord(info) : 0, false);
  EmitTexelHalf(file, CornerTexels(c, info, 2, tiled), loaded ? Hmd_ClutWord(info) : 0);
  EmitTexelHalf(file, CornerTexels(c, info, 1, tiled), loaded ? Hmd_TexturePageWord(info) : 0);
  EmitTexelHalf(file, CornerTexels(c, info, 0, tiled), 0);
  const int order[] = {2, 1, 0};
  EmitNormalsAndVertices(file, c, order, 3);
}

// Writes the corners as 0, 3, 1, 2. Four texel words and three index words make 7, or 8 with the
// window word. Corner 0 has no index word of its own, as its indices travel in the spare halves.
void WriteTexturedQuad(FILE* file, const HmdFaceContext* c, bool tiled) {
  const HmdTextureInfo info = Placement(c);
  const bool loaded = c->timLoaded;
  if (tiled) Hmd_EmitHex(file, loaded ? Hmd_WindowWord(info) : 0, false);
  EmitTexelHalf(file, CornerTexels(c, info, 0, tiled), loaded ? Hmd_ClutWord(info) : 0);
  EmitTexelHalf(file, CornerTexels(c, info, 3, tiled), loaded ? Hmd_TexturePageWord(info) : 0);
  // The halves that would pad corners 1 and 2 carry corner 0's normal and vertex.
  EmitTexelHalf(file, CornerTexels(c, info, 1, tiled), NormalIndex(c, 0));
  EmitTexelHalf(file, CornerTexels(c, info, 2, tiled), VertexIndex(c, 0));
  const int order[] = {3, 1, 2};
  EmitNormalsAndVertices(file, c, order, 3);
}

// The packet layouts that can be written; None marks a type whose name and size are known but
// which has no packet code.
enum class Packet { None, Triangle, Quad, TexturedTriangle, TexturedQuad, TiledTriangle, TiledQuad };

// One body for all writers, with the result depending on mode: the packet size in 32-bit words,
// the type's text as a pointer cast to an integer, or 0 after writing. The first two modes touch
// neither file nor context, so both may be null there. Writing a None type returns -1 and emits
// nothing.
intptr_t RunWriter(int mode, FILE* file, const HmdFaceContext* c, const char* text, int32_t size, Packet packet) {
  if (mode == HMD_MODE_SIZE) return size;
  if (mode == HMD_MODE_TEXT) return reinterpret_cast<intptr_t>(text);
  if (mode != HMD_MODE_WRITE) return 0;
  // Untextured packets use the same corner orders as the textured ones, so both kinds face the
  // same way.
  const int triangle[] = {2, 1, 0}, quad[] = {0, 3, 1, 2};
  switch (packet) {
    case Packet::None: return -1;
    case Packet::Triangle: EmitColourBytes(file, c, 0x30); EmitNormalsAndVertices(file, c, triangle, 3); break;
    case Packet::Quad: EmitColourBytes(file, c, 0x38); EmitNormalsAndVertices(file, c, quad, 4); break;
    case Packet::TexturedTriangle: WriteTexturedTriangle(file, c, false); break;
    case Packet::TexturedQuad: WriteTexturedQuad(file, c, false); break;
    case Packet::TiledTriangle: WriteTexturedTriangle(file, c, true); break;
    case Packet::TiledQuad: WriteTexturedQuad(file, c, true); break;
  }
  Hmd_EmitNewline(file);
  return 0;
}

}  // namespace

// Makes one function per type, each with the signature the table needs; packet is the bare name of
// a Packet value.
#define HMD_WRITER(name, text, size, packet)                                 \
  intptr_t name(int mode, FILE* file, const HmdFaceContext* context) {       \
    return RunWriter(mode, file, context, text, size, Packet::packet);       \
  }

// The number is the packet size in words and must match what the layout emits, or later data
// offsets go astray: TRI|IIP is one colour word and three index words, so 4. A size of -1 reads
// the same as having no writer.
HMD_WRITER(Hmd_WritePrimTri, "PRIM_TYPE(TRI)", 3, None)
HMD_WRITER(Hmd_WritePrimTriIip, "PRIM_TYPE(TRI|IIP)", 4, Triangle)
HMD_WRITER(Hmd_WritePrimTriCol, "PRIM_TYPE(TRI|COL)", 5, None)
HMD_WRITER(Hmd_WritePrimTriIipCol, "PRIM_TYPE(TRI|IIP|COL)", 6, None)
HMD_WRITER(Hmd_WritePrimTriTme, "PRIM_TYPE(TRI|TME)", 5, None)
HMD_WRITER(Hmd_WritePrimTriIipTme, "PRIM_TYPE(TRI|IIP|TME)", 6, TexturedTriangle)
HMD_WRITER(Hmd_WritePrimTriColTme, "PRIM_TYPE(TRI|COL|TME)", 8, None)
HMD_WRITER(Hmd_WritePrimTriIipColTme, "PRIM_TYPE(TRI|IIP|COL|TME)", 9, None)
HMD_WRITER(Hmd_WritePrimQuad, "PRIM_TYPE(QUAD)", 4, None)
HMD_WRITER(Hmd_WritePrimQuadIip, "PRIM_TYPE(QUAD|IIP)", 5, Quad)
HMD_WRITER(Hmd_WritePrimQuadCol, "PRIM_TYPE(QUAD|COL)", 7, None)
HMD_WRITER(Hmd_WritePrimQuadIipCol, "PRIM_TYPE(QUAD|IIP|COL)", 8, None)
HMD_WRITER(Hmd_WritePrimQuadTme, "PRIM_TYPE(QUAD|TME)", 6, None)
HMD_WRITER(Hmd_WritePrimQuadIipTme, "PRIM_TYPE(QUAD|IIP|TME)", 7, TexturedQuad)
HMD_WRITER(Hmd_WritePrimQuadColTme, "PRIM_TYPE(QUAD|COL|TME)", -1, None)
HMD_WRITER(Hmd_WritePrimQuadIipColTme, "PRIM_TYPE(QUAD|IIP|COL|TME)", -1, None)
HMD_WRITER(Hmd_WritePrimTriIipTmeTile, "PRIM_TYPE(TRI|IIP|TME|TILE)", 7, TiledTriangle)
HMD_WRITER(Hmd_WritePrimQuadIipTmeTile, "PRIM_TYPE(QUAD|IIP|TME|TILE)", 8, TiledQuad)
HMD_WRITER(Hmd_WritePrimTriTileTme, "PRIM_TYPE(TRI|TILE|TME)", 6, None)
HMD_WRITER(Hmd_WritePrimQuadTmeTile, "PRIM_TYPE(QUAD|TME|TILE)", 7, None)

void Hmd_InitPrimWriters() {
  std::memset(gWriters, 0, sizeof(gWriters));
  // Each index is the sum of the bits in Hmd_PrimTypeBits: 0x1D is 0x10 for three points, 0x08 for
  // gouraud, 0x04 for base and 0x01 for texture.
  gWriters[0x14] = Hmd_WritePrimTri;
  gWriters[0x1C] = Hmd_WritePrimTriIip;
  gWriters[0x16] = Hmd_WritePrimTriCol;
  gWriters[0x1E] = Hmd_WritePrimTriIipCol;
  gWriters[0x15] = Hmd_WritePrimTriTme;
  gWriters[0x1D] = Hmd_WritePrimTriIipTme;
  gWriters[0x17] = Hmd_WritePrimTriColTme;
  gWriters[0x1F] = Hmd_WritePrimTriIipColTme;
  gWriters[0x04] = Hmd_WritePrimQuad;
  gWriters[0x0C] = Hmd_WritePrimQuadIip;
  gWriters[0x06] = Hmd_WritePrimQuadCol;
  gWriters[0x0E] = Hmd_WritePrimQuadIipCol;
  gWriters[0x05] = Hmd_WritePrimQuadTme;
  gWriters[0x0D] = Hmd_WritePrimQuadIipTme;
  gWriters[0x07] = Hmd_WritePrimQuadColTme;
  gWriters[0x0F] = Hmd_WritePrimQuadIipColTme;
  // The 0x20 bit separates the tiled types from the plain textured ones, so 0x3D is 0x1D with
  // tiling.
  gWriters[0x3D] = Hmd_WritePrimTriIipTmeTile;
  gWriters[0x2D] = Hmd_WritePrimQuadIipTmeTile;
  gWriters[0x35] = Hmd_WritePrimTriTileTme;
  gWriters[0x25] = Hmd_WritePrimQuadTmeTile;
}

intptr_t Hmd_CallPrimWriter(uint32_t type, int mode, FILE* file, const HmdFaceContext* context) {
  // The range test comes first because type is used directly as an index. The result -1 means
  // there is no such writer, in each mode.
  if (type >= 64 || !gWriters[type]) return -1;
  return gWriters[type](mode, file, context);
}

uint32_t Hmd_PrimTypeBits(bool textured, bool coloured, bool base, bool gouraud, uint32_t points) {
  // Texture sets 0x20 along with 0x01, so textured faces from here always select the tiled
  // writers: a textured, gouraud, base triangle gives 0x21 + 0x04 + 0x08 + 0x10 = 0x3D. Any point
  // count other than 3 counts as a quad.
  return (textured ? 0x21u : 0u) | (coloured ? 0x02u : 0u) | (base ? 0x04u : 0u) | (gouraud ? 0x08u : 0u) |
         (points == 3 ? 0x10u : 0u);
}

int32_t Hmd_DescribePrimType(uint32_t type, char* text, size_t size) {
  // A missing writer answers -1, which must be told apart before the value is used as a pointer.
  const intptr_t found = Hmd_CallPrimWriter(type, HMD_MODE_TEXT, nullptr, nullptr);
  const char* name = found == -1 ? "NULL TYPE" : reinterpret_cast<const char*>(found);
  if (text && size) std::snprintf(text, size, "%s", name);
  // The size in words, or -1 for an unknown type; it is returned even when no text buffer is
  // given.
  return static_cast<int32_t>(Hmd_CallPrimWriter(type, HMD_MODE_SIZE, nullptr, nullptr));
}

// Splits the image's place in video memory into a page and an offset within it. Pages are 64 words
// wide and 256 lines high, sixteen to a row: x 650 and y 300 give page 10 + 16 = 26, offset 10,
// 44.
void Hmd_GetTextureInfo(const TimImage* tim, HmdTextureInfo* info) {
  const uint32_t x = Tim_GetImageX(tim, 0), y = Tim_GetImageY(tim, 0);
  info->pixelMode = tim ? (tim->flags & 7) : 0;
  info->bitDepth = Tim_GetBitDepth(tim, 0);
  info->page = x / 64 + (y >= 256 ? 16 : 0);
  info->x = x % 64;
  info->y = y % 256;
  info->width = Tim_GetImageWidth(tim, 0);
  info->height = Tim_GetImageHeight(tim, 0);
  info->clutX = Tim_GetClutX(tim, 0);
  info->clutY = Tim_GetClutY(tim, 0);
}

// The page number fills the low five bits and the pixel mode starts at bit 7: page 26 in mode 1
// gives 26 + 128 = 154.
uint32_t Hmd_TexturePageWord(const HmdTextureInfo& info) { return (info.page & 0x1F) | ((info.pixelMode & 3) << 7); }

uint32_t Hmd_ClutWord(const HmdTextureInfo& info) {
  // Mode 2 pixels hold their colour directly, so there is no colour table to point at.
  if (info.pixelMode == 2) return 0;
  // The table's x is stored in steps of 16, so its low four bits are dropped: x 320 and y 480 give
  // 20 + 480 * 64 = 30740.
  return ((info.clutX & 0x3F0) >> 4) | ((info.clutY & 0x1FF) << 6);
}

// Packs the window's mask and offset in units of 8 texels, five bits each. The mask comes from
// inverting size - 1, which gives one solid run of bits only for a power of two: width 64 gives
// 0xC0, stored as 24, and width 256 gives 0. An offset of 64 is stored as 8.
uint32_t Hmd_WindowWord(const HmdTextureInfo& info) {
  const uint32_t perWord = PixelsPerWord(info.bitDepth);
  const uint32_t X = info.x * perWord, Y = info.y, W = info.width * perWord, H = info.height;
  return 0xE2000000u | (((~(W - 1)) & 0xFF) >> 3) | ((((~(H - 1)) & 0xFF) >> 3) << 5) | (((X & 0xFF) >> 3) << 10) |
         (((Y & 0xFF) >> 3) << 15);
}

uint32_t& Hmd_OutOfRangeCount() { return gOutOfRange; }

// ---- Labels, boxes and emitters -----------------------------------------------------------

char* Hmd_MakeLabel(const char* section) {
  char text[1100];
  // The number makes the label unique even when the section repeats, as in Token_Vert_5. The
  // caller owns the copy and gives it back through Hmd_FreeLabel; callers here also allow for a
  // null result.
  std::snprintf(text, sizeof(text), "%s_%s_%u", "Token", section ? section : "NULL", gLabelCounter++);
  return LIBMEM_COPY_TEXT(text, std::strlen(text));
}

void Hmd_FreeLabel(char* label) {
  // Accepts null, so cleanup can run over labels that were not made.
  if (label) LIBMEM_FREE(label);
}

uint32_t Hmd_LabelCounter() { return gLabelCounter; }
void Hmd_SetLabelCounterForTesting(uint32_t value) { gLabelCounter = value; }

void Hmd_ErrorBox(const char* text) {
  platform::ShowMessageBox(text, "HMD Error", platform::MessageBoxButtons::Ok);
}

// In this family of emitters, m chooses the form wrapped in M(...) and otherwise the bare value is
// written. Each call writes one line, and callers add up halves and bytes to whole words
// themselves.
void Hmd_EmitInt(FILE* f, int32_t v, bool m) { std::fprintf(f, m ? "\tM(%i);\n" : "\t%i;\n", v); }
void Hmd_EmitHalf(FILE* f, int32_t v, bool m) { std::fprintf(f, m ? "\tM(H(%i));\n" : "\tH(%i);\n", v); }
void Hmd_EmitByte(FILE* f, int32_t v, bool m) { std::fprintf(f, m ? "\tM(B(%i));\n" : "\tB(%i);\n", v); }
void Hmd_EmitHex(FILE* f, uint32_t v, bool m) { std::fprintf(f, m ? "\tM(0x%.8x);\n" : "\t0x%.8x;\n", v); }
void Hmd_EmitHalfHex(FILE* f, uint32_t v, bool m) { std::fprintf(f, m ? "\tM(H(0x%x));\n" : "\tH(0x%x);\n", v); }
void Hmd_EmitByteHex(FILE* f, uint32_t v, bool m) { std::fprintf(f, m ? "\tM(B(0x%x));\n" : "\tB(0x%x);\n", v); }
void Hmd_EmitText(FILE* f, const char* t, bool m) { std::fprintf(f, m ? "\tM(%s);\n" : "\t%s;\n", t); }
// The division by 4 turns the label's byte position into a count of 32-bit words.
void Hmd_EmitWordOffset(FILE* f, const char* l, bool m) { std::fprintf(f, m ? "\tM(%s / 4);\n" : "\t%s / 4;\n", l); }
void Hmd_EmitLabel(FILE* f, const char* l) { std::fprintf(f, "%s:\n", l); }
void Hmd_EmitComment(FILE* f, const char* t) { std::fprintf(f, "/* %s */\n", t); }
void Hmd_EmitSvector(FILE* f, int32_t x, int32_t y, int32_t z) { std::fprintf(f, "\tSVECTOR(%i, %i, %i);\n", x, y, z); }
void Hmd_EmitCoordm(FILE* f, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t g) {
  std::fprintf(f, "\tCOORDM(%i, %i, %i, %i, %i, %i);\n", a, b, c, d, e, g);
}
void Hmd_EmitNewline(FILE* f) { std::fputs("\n", f); }
void Hmd_EmitInclude(FILE* f, const char* name) { std::fprintf(f, "#include<%s>\n", name); }

// ---- Names, scales and boxes --------------------------------------------------------------

namespace {

void StripExtension(char* name, const char* extension) {
  const size_t length = std::strlen(name);
  // Names of five characters or fewer are left alone, so at least two characters remain after a
  // cut: "ab.lab" becomes "ab".
  if (length <= 5 || name[length - 4] != '.') return;
  // Clearing bit 0x20 turns lower-case letters into capitals, so extension must be given in
  // capitals.
  for (int i = 0; i < 3; ++i)
    if ((name[length - 3 + i] & ~0x20) != extension[i]) return;
  name[length - 4] = '\0';
}

}  // namespace

void Hmd_StripLabExtension(char* name) { StripExtension(name, "LAB"); }

std::string Hmd_LabFileName(const char* baseName) {
  std::string base = baseName ? baseName : "";
  Hmd_StripLabExtension(base.data());
  // The cut puts a terminator inside the string without changing its length; rebuilding from
  // c_str() drops the rest before the new extension is added.
  return std::string(base.c_str()) + ".lab";
}
void Hmd_StripHmdExtension(char* name) { StripExtension(name, "HMD"); }

void Hmd_MakeTimName(const char* textureName, char* out, size_t size) {
  std::string name = textureName ? textureName : "";
  // The search starts at the second character, so a leading dot does not leave the name empty. The
  // first dot found ends the name: "shirt.a.bmp" becomes "shirt.tim".
  const size_t dot = name.size() > 1 ? name.find('.', 1) : std::string::npos;
  if (dot != std::string::npos) name.resize(dot);
  std::snprintf(out, size, "%s.tim", name.c_str());
}

// Gives the factor that brings the coordinate farthest from zero down to 2. It never exceeds 1, so
// small models are not enlarged: a box from -8 to 3 on one axis gives 2 / 8 = 0.25.
float Hmd_ComputeFitScale(const HmdBox& box) {
  float scale = 1.0f;
  for (int axis = 0; axis < 3; ++axis) {
    const float a = std::fabs(box.min[axis]), b = std::fabs(box.max[axis]);
    const float largest = a > b ? a : b;
    if (largest > 2.0f && 2.0f / largest < scale) scale = 2.0f / largest;
  }
  return scale;
}

bool Hmd_GetBoundingBox(const Model& model, HmdBox* box) {
  // The first vertex of the first group seeds the box, so that group must have one; the answer is
  // false otherwise, even when later groups have vertices.
  if (!box || model.groupCount == 0 || !model.groups || !model.groups[0].vertices || model.groups[0].vertexCount == 0)
    return false;
  // Starting from a real vertex rather than zero keeps the origin out of the box of a model that
  // lies away from it.
  for (int axis = 0; axis < 3; ++axis) box->min[axis] = box->max[axis] = model.groups[0].vertices[0].position[axis];
  for (uint32_t g = 0; g < model.groupCount; ++g)
    for (uint32_t v = 0; v < model.groups[g].vertexCount && model.groups[g].vertices; ++v)
      for (int axis = 0; axis < 3; ++axis) {
        const float p = model.groups[g].vertices[v].position[axis];
        box->min[axis] = std::min(box->min[axis], p);
        box->max[axis] = std::max(box->max[axis], p);
      }
  return true;
}

void Hmd_ScaleBoxCentre(const HmdBox& box, float scale, float* x, float* y, float* z) {
  float* out[3] = {x, y, z};
  for (int axis = 0; axis < 3; ++axis)
    if (out[axis]) *out[axis] = box.min[axis] * scale + (box.max[axis] - box.min[axis]) / 2 * scale;
}

// Reverses the order of the pixels within a word, whatever their size: 0x12345678 becomes
// 0x87654321 at 4 bits, 0x78563412 at 8 and 0x56781234 at 16. An unknown depth gives 0.
uint32_t Hmd_SwapPixelBytes(int32_t bitDepth, uint32_t w) {
  const uint32_t reversed = (w >> 24) | ((w >> 8) & 0xFF00) | ((w << 8) & 0xFF0000) | (w << 24);
  switch (bitDepth) {
    case 4: return ((reversed & 0x0F0F0F0F) << 4) | ((reversed >> 4) & 0x0F0F0F0F);
    case 8: return reversed;
    case 15:
    case 16: return (w >> 16) | (w << 16);
    default: return 0;
  }
}

namespace {

// Turns a float into fixed point with 4096 for 1.0, limited to 32767 either way: 8.0 would be
// 32768 and is clamped to 32767.
int16_t RoundCoordinate(float value, uint32_t* clamped) {
  const double product = static_cast<double>(value) * 4096.0;
  double t = std::trunc(product);
  if (product - t >= 0.5) t += 1;
  // Written as a negated comparison so that a NaN, which fails each comparison, is caught as well;
  // it is counted as clamped and becomes 0.
  if (!(t <= 32767.0) || t < -32767.0) {
    if (clamped) ++*clamped;
    t = std::isnan(t) ? 0 : (t > 0 ? 32767.0 : -32767.0);
  }
  return static_cast<int16_t>(t);
}

}  // namespace

// Entries are compared after rounding, so positions that differ by less than the fixed-point step
// can share one. The array must have room for one more than *count, as nothing here checks its
// size.
uint32_t Hmd_AddSvector(HmdSvector* array, float x, float y, float z, uint32_t* count, uint32_t* clamped) {
  const HmdSvector entry = {RoundCoordinate(x, clamped), RoundCoordinate(y, clamped), RoundCoordinate(z, clamped)};
  for (uint32_t i = 0; i < *count; ++i)
    if (array[i].x == entry.x && array[i].y == entry.y && array[i].z == entry.z) return i;
  array[*count] = entry;
  return (*count)++;
}

// ---- The conversion -----------------------------------------------------------------------

namespace {

// Packets hold indices as 16-bit halves, which reach 0 to 65535.
enum { MAX_HMD_ENTRIES = 65536 };

// `HmdPrimGroup`: the faces of one mesh group that share a primitive type.
struct HmdPrimGroup {
  // These flags feed Hmd_PrimTypeBits, which turns them into type.
  uint8_t textured, coloured, base, gouraud;
  // TakeFaces leaves just one of triangles and quads non-zero, and WritePrimGroupData uses that to
  // choose the faces to write.
  uint32_t triangles, quads, others;
  char typeText[1024];
  // packetSize and dataOffset are in 32-bit words, and dataOffset counts from the Poly label.
  uint32_t packetSize, count, dataOffset, group, type;
};

// The values index kLabelSections as well as the labels, so the two lists must stay in the same
// order.
enum Label { L_COORD, L_PRIMHDR, L_POLYHDR, L_IMAGEHDR, L_POLYSET, L_VERT, L_NORM, L_POLY, L_IMAGE, L_CLUT, L_COUNT };
const char* const kLabelSections[L_COUNT] = {"CoordSect", "PrimHdrSect", "PolyPrimHeader", "ImagePrimHeader",
                                             "PolyPrimSet", "Vert", "Norm", "Poly", "Image", "Clut"};

// Owns everything a conversion makes, so that one call to FreeConversion cleans up after a stop at
// any point.
struct Conversion {
  // Non-null also means that the output still has to be abandoned if the conversion ends early.
  FILE* file = nullptr;  // the stream of out while the file is being written
  platform::ReplacingFile out;
  Model model = {};
  bool modelMade = false;
  char* labels[L_COUNT] = {};
  // Null means the file gets no image section; the headers and the end of Convert both go by it.
  char* imageSet = nullptr;
  HmdVertexTable vertices = {};
  HmdNormalTable normals = {};
  std::vector<HmdPrimGroup> groups;
  uint32_t clamped = 0;
};

template <typename T>
T* AllocArray(size_t count) {
  // At least one element is requested, so an empty model does not look like a failed allocation.
  // Cleared memory lets FreeTables tell which rows were made.
  return static_cast<T*>(LIBMEM_ALLOC_CLEARED(sizeof(T) * (count ? count : 1)));
}

void FreeIndexArrays(uint32_t** indices, uint32_t groups) {
  if (!indices) return;
  for (uint32_t g = 0; g < groups; ++g)
    if (indices[g]) LIBMEM_FREE(indices[g]);
  LIBMEM_FREE(indices);
}

void FreeTables(Conversion& c) {
  if (c.vertices.svectors) LIBMEM_FREE(c.vertices.svectors);
  if (c.vertices.uv) {
    // groupCount is set only after the row arrays exist, and rows not reached yet are null, so a
    // half-built table is freed correctly.
    for (uint32_t g = 0; g < c.vertices.groupCount; ++g)
      if (c.vertices.uv[g]) LIBMEM_FREE(c.vertices.uv[g]);
    LIBMEM_FREE(c.vertices.uv);
  }
  FreeIndexArrays(c.vertices.indices, c.vertices.groupCount);
  if (c.normals.svectors) LIBMEM_FREE(c.normals.svectors);
  FreeIndexArrays(c.normals.indices, c.normals.groupCount);
  c.vertices = {};
  c.normals = {};
}

// Runs after success as well as failure. Each part is guarded by a pointer or flag, so only what
// was made is released.
void FreeConversion(Conversion& c) {
  if (c.modelMade) Model_Free(&c.model);
  for (char*& label : c.labels) Hmd_FreeLabel(label), label = nullptr;
  Hmd_FreeLabel(c.imageSet);
  c.imageSet = nullptr;
  FreeTables(c);
  // A conversion that failed leaves any old file as it was.
  if (c.file) LibFile_AbandonReplacing(&c.out);
  c.file = nullptr;
}

bool HasTexture(const Model& model) {
  for (uint32_t g = 0; g < model.groupCount; ++g)
    if (model.materials[g].texture) return true;
  return false;
}

// Writes the fixed opening sections. They name labels that are defined further down the file, so
// c.imageSet must be settled before this call.
void WriteHeaderSections(Conversion& c) {
  FILE* f = c.file;
  Hmd_EmitComment(f, "HMD label file written by the LightWave Object Reader");
  Hmd_EmitNewline(f);
  Hmd_EmitInclude(f, "hmd/hmd.def");
  Hmd_EmitNewline(f);
  Hmd_EmitComment(f, "Header section");
  Hmd_EmitNewline(f);
  Hmd_EmitText(f, "HMD_VERSION", false);
  Hmd_EmitHex(f, 0, false);
  Hmd_EmitWordOffset(f, c.labels[L_PRIMHDR], false);
  // Three words follow this count: the image set, the polygon set and a 0. Without images the
  // first is written as 0, so the polygon set keeps its position.
  Hmd_EmitInt(f, 3, false);
  if (c.imageSet) Hmd_EmitWordOffset(f, c.imageSet, false);
  else Hmd_EmitHex(f, 0, false);
  Hmd_EmitWordOffset(f, c.labels[L_POLYSET], false);
  Hmd_EmitHex(f, 0, false);
  Hmd_EmitNewline(f);

  Hmd_EmitComment(f, "Coordinate section");
  Hmd_EmitNewline(f);
  Hmd_EmitLabel(f, c.labels[L_COORD]);
  Hmd_EmitInt(f, 1, false);
  Hmd_EmitHex(f, 0, false);
  Hmd_EmitCoordm(f, 0, 0, 0, 0, 0, 0);
  Hmd_EmitInt(f, 0, false);
  Hmd_EmitNewline(f);

  Hmd_EmitComment(f, "Primitive header section");
  Hmd_EmitNewline(f);
  Hmd_EmitLabel(f, c.labels[L_PRIMHDR]);
  // The count must match the header blocks below: the polygon header, and the image header when
  // there is an image set.
  Hmd_EmitInt(f, c.imageSet ? 2 : 1, false);
  Hmd_EmitNewline(f);
  Hmd_EmitLabel(f, c.labels[L_POLYHDR]);
  // The number of offsets that follow in this block; the image header's 2 works the same way.
  Hmd_EmitInt(f, 4, false);
  Hmd_EmitWordOffset(f, c.labels[L_POLY], true);
  Hmd_EmitWordOffset(f, c.labels[L_VERT], true);
  Hmd_EmitWordOffset(f, c.labels[L_NORM], true);
  Hmd_EmitWordOffset(f, c.labels[L_COORD], true);
  Hmd_EmitNewline(f);
  if (!c.imageSet) return;
  Hmd_EmitLabel(f, c.labels[L_IMAGEHDR]);
  Hmd_EmitInt(f, 2, false);
  Hmd_EmitWordOffset(f, c.labels[L_IMAGE], true);
  Hmd_EmitWordOffset(f, c.labels[L_CLUT], true);
  Hmd_EmitNewline(f);
}

// Flips the positions on the chosen axes. Mirroring one or three axes turns the faces inside out,
// which the separate winding option can reverse.
void Mirror(Model& model, uint32_t options) {
  const float sx = (options & HMD_OPTION_INVERT_X) ? -1.0f : 1.0f, sy = (options & HMD_OPTION_INVERT_Y) ? -1.0f : 1.0f,
              sz = (options & HMD_OPTION_INVERT_Z) ? -1.0f : 1.0f;
  for (uint32_t g = 0; g < model.groupCount; ++g)
    for (uint32_t v = 0; v < model.groups[g].vertexCount; ++v) {
      float* p = model.groups[g].vertices[v].position;
      p[0] *= sx, p[1] *= sy, p[2] *= sz;
    }
}

void ReverseRun(uint32_t* run, uint32_t n) {
  // Swaps from both ends towards the middle: 0, 1, 2, 3 becomes 3, 2, 1, 0, and the middle corner
  // of an odd run stays.
  for (uint32_t i = 0; i < n / 2; ++i) std::swap(run[i], run[n - 1 - i]);
}

void ReverseWinding(Model& model) {
  for (uint32_t g = 0; g < model.groupCount; ++g) {
    ModelGroup& group = model.groups[g];
    uint32_t at = 0;
    for (uint32_t face = 0; face < group.faceCount && at < group.faceDataLength; ++face) {
      // A group with no fixed face size stores a count before each face. Reading it moves at past
      // it, so only the corners are reversed.
      const uint32_t n = group.verticesPerFace ? group.verticesPerFace : group.faceData[at++];
      // at never exceeds the length here, so the subtraction cannot wrap; a face that claims more
      // corners than remain ends the group.
      if (n > group.faceDataLength - at) break;
      ReverseRun(group.faceData + at, n);
      at += n;
    }
  }
}

uint64_t SvectorKey(const HmdSvector& s) {
  // Each part goes through uint16_t first, otherwise a negative value would spread its sign bits
  // over the others: -1 must become 0xFFFF.
  return static_cast<uint16_t>(s.x) | (static_cast<uint64_t>(static_cast<uint16_t>(s.y)) << 16) |
         (static_cast<uint64_t>(static_cast<uint16_t>(s.z)) << 32);
}

// Adds an entry through a map of the entries so far: the same first-match index as a
// search from the start, without its quadratic time.
uint32_t AddEntry(HmdSvector* array, uint32_t* count, std::unordered_map<uint64_t, uint32_t>& seen, float x, float y,
                  float z, uint32_t* clamped) {
  HmdSvector entry = {};
  uint32_t one = 0;
  // A one-entry scratch array is used just for the rounding and clamping, so both routes store the
  // same values.
  Hmd_AddSvector(&entry, x, y, z, &one, clamped);
  const auto found = seen.find(SvectorKey(entry));
  if (found != seen.end()) return found->second;
  array[*count] = entry;
  seen.emplace(SvectorKey(entry), *count);
  return (*count)++;
}

// Merging can only lower the number of entries, so this sum is enough room for either table.
uint32_t TotalVertices(const Model& model) {
  uint32_t total = 0;
  for (uint32_t g = 0; g < model.groupCount; ++g) total += model.groups[g].vertexCount;
  return total;
}

// Builds one position table for the whole model, plus for each group the index of each vertex in
// it and its texture coordinates. A failure leaves partial tables for FreeConversion.
bool MakeVertexTable(Conversion& c, float sx, float sy, float sz) {
  Model& model = c.model;
  HmdVertexTable& t = c.vertices;
  t.svectors = AllocArray<HmdSvector>(TotalVertices(model));
  t.uv = AllocArray<float*>(model.groupCount);
  t.indices = AllocArray<uint32_t*>(model.groupCount);
  if (!t.svectors || !t.uv || !t.indices) return false;
  t.groupCount = model.groupCount;
  std::unordered_map<uint64_t, uint32_t> seen;
  for (uint32_t g = 0; g < model.groupCount; ++g) {
    ModelGroup& group = model.groups[g];
    t.uv[g] = AllocArray<float>(2 * static_cast<size_t>(group.vertexCount));
    t.indices[g] = AllocArray<uint32_t>(group.vertexCount);
    if (!t.uv[g] || !t.indices[g]) {
      Hmd_ErrorBox("Error while making vertex table");
      return false;
    }
    for (uint32_t v = 0; v < group.vertexCount; ++v) {
      ModelVertex& vertex = group.vertices[v];
      // The scale changes the model itself, so this must run once only per conversion and after
      // mirroring.
      vertex.position[0] *= sx, vertex.position[1] *= sy, vertex.position[2] *= sz;
      t.indices[g][v] = AddEntry(t.svectors, &t.count, seen, vertex.position[0], vertex.position[1],
                                 vertex.position[2], &c.clamped);
      t.uv[g][2 * v] = vertex.tu;
      t.uv[g][2 * v + 1] = vertex.tv;
    }
  }
  return true;
}

void Normalise(float* n) {
  const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (length > 0) n[0] /= length, n[1] /= length, n[2] /= length;  // a zero normal stays zero
}

// Works like the vertex table but separately, because a packet gives each corner its own normal
// index. Two corners at one position can thus have different normals.
bool MakeNormalTable(Conversion& c) {
  Model& model = c.model;
  HmdNormalTable& t = c.normals;
  t.svectors = AllocArray<HmdSvector>(TotalVertices(model));
  t.indices = AllocArray<uint32_t*>(model.groupCount);
  if (!t.svectors || !t.indices) return false;
  t.groupCount = model.groupCount;
  std::unordered_map<uint64_t, uint32_t> seen;
  for (uint32_t g = 0; g < model.groupCount; ++g) {
    ModelGroup& group = model.groups[g];
    t.indices[g] = AllocArray<uint32_t>(group.vertexCount);
    if (!t.indices[g]) {
      Hmd_ErrorBox("Error while making normal table");
      return false;
    }
    for (uint32_t v = 0; v < group.vertexCount; ++v) {
      float* n = group.vertices[v].normal;
      Normalise(n);
      // No clamp counter is passed: a unit normal's parts stay within about 4096, far inside the
      // 16-bit range.
      t.indices[g][v] = AddEntry(t.svectors, &t.count, seen, n[0], n[1], n[2], nullptr);
    }
  }
  return true;
}

// ---- Polygon sections

HmdPrimGroup NewPrimGroup(const Model& model, uint32_t g) {
  HmdPrimGroup p = {};
  p.textured = model.materials[g].texture ? 1 : 0;
  // With base and gouraud always set and coloured left at 0, only four types arise: 0x1C and 0x0C
  // without texture, 0x3D and 0x2D with one. All four have packet code.
  p.base = 1;
  p.gouraud = 1;
  p.group = g;
  return p;
}

// Gives the group its type and its place in the data. Ten textured triangles of 7 words move
// *offset on by 70, where the next group starts. The writer table must be filled first, since the
// size comes from it.
void TakeFaces(HmdPrimGroup& p, uint32_t points, uint32_t count, uint32_t* offset) {
  p.type = Hmd_PrimTypeBits(p.textured, p.coloured, p.base, p.gouraud, points);
  p.packetSize = static_cast<uint32_t>(Hmd_DescribePrimType(p.type, p.typeText, sizeof(p.typeText)));
  p.count = count;
  p.triangles = points == 3 ? count : 0;
  p.quads = points == 4 ? count : 0;
  p.dataOffset = *offset;
  *offset += count * p.packetSize;
}

// Calls visit(points, corners) for each face of a group: counted faces, or runs of the
// group's fixed number of corners (a model read from a .x file keeps its faces that way
// when they are all of one size; they export as their counted form would).
template <typename Visit>
void ForEachFace(const ModelGroup& group, Visit visit) {
  uint32_t at = 0;
  for (uint32_t face = 0; face < group.faceCount && at < group.faceDataLength; ++face) {
    const uint32_t n = group.verticesPerFace ? group.verticesPerFace : group.faceData[at++];
    // A face that runs past the data ends the walk, so visit never receives corners outside the
    // array.
    if (n > group.faceDataLength - at) return;
    visit(n, group.faceData + at);
    at += n;
  }
}

// Splits each mesh group into a triangle part and a quad part, because a primitive header covers a
// single type. The offsets are handed out in this order, so the packets must later be written in
// the same order.
void MakePrimGroups(Conversion& c) {
  uint32_t offset = 0;
  for (uint32_t g = 0; g < c.model.groupCount; ++g) {
    const ModelGroup& group = c.model.groups[g];
    uint32_t triangles = 0, quads = 0, others = 0;
    // Faces with any corner count other than 3 or 4 fall under others.
    ForEachFace(group, [&](uint32_t n, const uint32_t*) { (n == 3 ? triangles : n == 4 ? quads : others)++; });
    if (others) Hmd_ErrorBox("Polygon data contains polygons with > 4 points - will skip bad data");
    if (!triangles && !quads) {
      Hmd_ErrorBox("Poly data contains no valid data - nothing to convert");
      continue;
    }
    if (triangles) {
      c.groups.push_back(NewPrimGroup(c.model, g));
      TakeFaces(c.groups.back(), 3, triangles, &offset);
      c.groups.back().others = others;
    }
    if (quads) {
      c.groups.push_back(NewPrimGroup(c.model, g));
      TakeFaces(c.groups.back(), 4, quads, &offset);
      c.groups.back().others = others;
    }
  }
}

// Writes one header per primitive group, ahead of the data, using the offsets and counts worked
// out by MakePrimGroups.
void WritePolygonHeaders(Conversion& c) {
  FILE* f = c.file;
  Hmd_EmitComment(f, "Polygon primitive set");
  Hmd_EmitNewline(f);
  Hmd_EmitLabel(f, c.labels[L_POLYSET]);
  Hmd_EmitText(f, "TERMINATE", false);
  Hmd_EmitWordOffset(f, c.labels[L_POLYHDR], false);
  Hmd_EmitInt(f, static_cast<int32_t>(c.groups.size()), true);
  Hmd_EmitNewline(f);
  for (const HmdPrimGroup& p : c.groups) {
    char* label = Hmd_MakeLabel("PolyPrim");
    // Nothing refers to this label, so a failed allocation only leaves it out.
    if (label) Hmd_EmitLabel(f, label);
    std::string text = std::string("DEV_ID(SCE)|CTG(CTG_POLY)|") + (gFirstHeader ? "DRV(INI)|" : "DRV(0)|") + p.typeText;
    gFirstHeader = false;
    Hmd_EmitText(f, text.c_str(), false);
    // The header's length in words: this half and the count make one, the data offset the second.
    Hmd_EmitHalf(f, 2, false);
    Hmd_EmitHalf(f, static_cast<int32_t>(p.count), true);
    Hmd_EmitHex(f, p.dataOffset, false);
    Hmd_EmitNewline(f);
    Hmd_FreeLabel(label);
  }
}

// An entry's position in the listing is the index that packets use, so the order must not change
// after the tables are built.
void WriteTable(FILE* f, const char* comment, const char* label, const HmdSvector* entries, uint32_t count) {
  Hmd_EmitComment(f, comment);
  Hmd_EmitNewline(f);
  Hmd_EmitLabel(f, label);
  for (uint32_t i = 0; i < count; ++i) Hmd_EmitSvector(f, entries[i].x, entries[i].y, entries[i].z);
  Hmd_EmitNewline(f);
}

// The group's texture name, or "" when it has none.
std::string TextureName(const Model& model, uint32_t g) {
  const platform::scene::Texture* texture = model.materials[g].texture;
  if (!texture) return "";
  std::string name = texture->GetName();
  if (name.size() > 1023) name.resize(1023);
  return name;
}

// A missing picture is only a warning here: the group is still written, with zero texel and
// placement fields.
bool LoadGroupTim(const Model& model, uint32_t g, TimImage* tim) {
  const std::string name = TextureName(model, g);
  if (name.empty()) return false;
  char timName[1100];
  Hmd_MakeTimName(name.c_str(), timName, sizeof(timName));
  if (Tim_Load(tim, timName)) return true;
  Dbug_Message(Dbug_Format("Could not load texture %s", timName), "Warning:", __FILE_NAME__, __LINE__);
  return false;
}

uint8_t ColourByte(float value) {
  // The limits are applied before the cast, as a float outside the byte range cannot be converted
  // reliably. 0.5 gives 127.5, which is cut to 127.
  const float scaled = value * 255.0f;
  return scaled <= 0 ? 0 : scaled >= 255.0f ? 255 : static_cast<uint8_t>(scaled);
}

// Walks the group's faces and writes those of this part's kind. A group with both kinds is walked
// twice, once for each of its parts, and each walk passes over the other's faces.
void WritePrimGroupData(Conversion& c, const HmdPrimGroup& p) {
  FILE* f = c.file;
  Hmd_EmitComment(f, Dbug_Format("Writing group no %i", static_cast<int>(p.group)));
  Hmd_EmitNewline(f);
  TimImage tim = {};
  const bool loaded = p.textured && LoadGroupTim(c.model, p.group, &tim);
  const ModelMaterial& material = c.model.materials[p.group];
  HmdFaceContext context = {&c.vertices, &c.normals, ColourByte(material.colour[0]), ColourByte(material.colour[1]),
                            ColourByte(material.colour[2]), nullptr, p.group, &tim, loaded};
  ForEachFace(c.model.groups[p.group], [&](uint32_t n, const uint32_t* corners) {
    if ((n == 3 && p.triangles) || (n == 4 && p.quads)) {
      // Only the corners change from face to face; the tables, colour and picture stay the same
      // for the whole group.
      context.corners = corners;
      Hmd_CallPrimWriter(p.type, HMD_MODE_WRITE, f, &context);
    } else if (n != 3 && n != 4) {
      Hmd_ErrorBox("Illegal polygons in face data");
    }
  });
  Tim_Free(&tim);
}

// The order matters: the writer table gives the sizes, the sizes give the offsets, and the headers
// need the offsets before any packet exists.
void WritePolygonPrimitives(Conversion& c) {
  Hmd_InitPrimWriters();
  MakePrimGroups(c);
  Hmd_OutOfRangeCount() = 0;
  WritePolygonHeaders(c);
  WriteTable(c.file, "Vertex section", c.labels[L_VERT], c.vertices.svectors, c.vertices.count);
  WriteTable(c.file, "Normal section", c.labels[L_NORM], c.normals.svectors, c.normals.count);
  // Data offsets count from this label, so the first packet must follow it directly.
  Hmd_EmitLabel(c.file, c.labels[L_POLY]);
  for (const HmdPrimGroup& p : c.groups) WritePrimGroupData(c, p);
  if (Hmd_OutOfRangeCount() != 0)
    Dbug_Message(Dbug_Format("%i texture coordinates were out of range", static_cast<int>(Hmd_OutOfRangeCount())),
                 "Warning:", __FILE_NAME__, __LINE__);
}

// ---- Image section

struct ImageEntry {
  std::string name;
  TimImage tim = {};
  // The image header section already names those two labels, so entry 0 has to use them. They
  // belong to the Conversion and must not be freed here.
  char* imageLabel = nullptr;  // entry 0 borrows the Image and Clut labels
  char* clutLabel = nullptr;
  bool ownsLabels = false;
};

void FreeImageEntries(std::vector<ImageEntry>& entries) {
  for (ImageEntry& e : entries) {
    Tim_Free(&e.tim);
    if (e.ownsLabels) Hmd_FreeLabel(e.imageLabel), Hmd_FreeLabel(e.clutLabel);
  }
}

// Gathers each distinct texture once and loads its picture. Unlike the polygon packets, an image
// that fails to load here ends the conversion.
bool CollectImages(Conversion& c, std::vector<ImageEntry>& entries) {
  for (uint32_t g = 0; g < c.model.groupCount; ++g) {
    if (!c.model.materials[g].texture) continue;
    const std::string name = TextureName(c.model, g);
    if (name.empty()) return false;
    bool known = false;
    for (const ImageEntry& e : entries) known = known || e.name == name;
    // New names go in at the front, so textures A, B, A end up as B, A. Labels and pictures are
    // added only after the list is complete, when entries no longer move.
    if (!known) entries.insert(entries.begin(), ImageEntry{name});
  }
  if (entries.empty()) return false;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i == 0) {
      entries[i].imageLabel = c.labels[L_IMAGE];
      entries[i].clutLabel = c.labels[L_CLUT];
    } else {
      // Set before the labels are made, so that if only one of the two succeeds it is still freed.
      entries[i].ownsLabels = true;
      entries[i].imageLabel = Hmd_MakeLabel("ImageData");
      entries[i].clutLabel = Hmd_MakeLabel("ClutData");
      if (!entries[i].imageLabel || !entries[i].clutLabel) return false;
    }
  }
  for (ImageEntry& e : entries) {
    char timName[1100];
    Hmd_MakeTimName(e.name.c_str(), timName, sizeof(timName));
    if (!Tim_Load(&e.tim, timName)) return false;
  }
  return true;
}

void WriteImageHeader(FILE* f, const ImageEntry& e, const ImageEntry& first) {
  char* label = Hmd_MakeLabel("ImagePrim");
  if (label) Hmd_EmitLabel(f, label);
  const bool withClut = e.tim.clutCount > 0;
  Hmd_EmitText(f, Tim_GetBitDepth(&e.tim, 0) <= 8 ? "DEV_ID(SCE) | CTG(CTG_IMAGE) | DRV(0) | PRIM_TYPE(WITHCLUT)"
                                                  : "DEV_ID(SCE) | CTG(CTG_IMAGE) | DRV(0) | PRIM_TYPE(NOCLUT)",
               false);
  // The header's length in words, counting this one: size and count, position, extent and data
  // offset make 4, and the colour table's position, extent and offset make 7.
  Hmd_EmitHalf(f, withClut ? 7 : 4, false);
  Hmd_EmitHalf(f, 1, true);
  Hmd_EmitHalf(f, static_cast<int32_t>(Tim_GetImageX(&e.tim, 0)), false);
  Hmd_EmitHalf(f, static_cast<int32_t>(Tim_GetImageY(&e.tim, 0)), false);
  Hmd_EmitHalf(f, static_cast<int32_t>(Tim_GetImageWidth(&e.tim, 0)), false);
  Hmd_EmitHalf(f, static_cast<int32_t>(Tim_GetImageHeight(&e.tim, 0)), false);
  // Offsets are relative to the first image's data, so entry 0 gets 0; the colour tables are
  // measured from the first table in the same way.
  Hmd_EmitText(f, Dbug_Format("(%s - %s) / 4", e.imageLabel, first.imageLabel), false);
  if (withClut) {
    Hmd_EmitHalf(f, static_cast<int32_t>(Tim_GetClutX(&e.tim, 0)), false);
    Hmd_EmitHalf(f, static_cast<int32_t>(Tim_GetClutY(&e.tim, 0)), false);
    Hmd_EmitHalf(f, static_cast<int32_t>(Tim_GetClutWidth(&e.tim, 0)), false);
    Hmd_EmitHalf(f, static_cast<int32_t>(Tim_GetClutHeight(&e.tim, 0)), false);
    Hmd_EmitText(f, Dbug_Format("(%s - %s) / 4", e.clutLabel, first.clutLabel), false);
  }
  Hmd_EmitNewline(f);
  Hmd_FreeLabel(label);
}

// The pixel data as 32-bit words; an odd number of 16-bit words pads the last one with 0.
void WriteTextureMap(FILE* f, const ImageEntry& e) {
  Hmd_EmitComment(f, "Writing texture map data");
  Hmd_EmitLabel(f, e.imageLabel);
  const uint8_t* data = Tim_GetImageData(&e.tim, 0);
  const uint32_t halves = Tim_GetImageWidth(&e.tim, 0) * Tim_GetImageHeight(&e.tim, 0);
  // h counts 16-bit units, so the byte position is twice that. Bytes 11 22 33 44 in hex become the
  // word 0x44332211, lowest byte first.
  for (uint32_t h = 0; data && h < halves; h += 2) {
    uint32_t word = data[2 * h] | (data[2 * h + 1] << 8);
    if (h + 1 < halves) word |= (static_cast<uint32_t>(data[2 * h + 2]) << 16) | (static_cast<uint32_t>(data[2 * h + 3]) << 24);
    Hmd_EmitHex(f, word, false);
  }
  Hmd_EmitNewline(f);
}

void WriteColourTable(FILE* f, const ImageEntry& e) {
  // The label is written even when no table follows, because the image header section names entry
  // 0's in any case.
  Hmd_EmitLabel(f, e.clutLabel);
  const int32_t depth = Tim_GetBitDepth(&e.tim, 0);
  if (depth > 8) return;
  // A table of neither 16 nor 256 entries writes the entries it holds.
  const uint32_t entries = depth < 0 ? Tim_GetClutWidth(&e.tim, 0) * Tim_GetClutHeight(&e.tim, 0) : 1u << depth;
  for (uint32_t i = 0; i < entries; ++i)
    Hmd_EmitHalfHex(f, (Tim_GetClutStp(&e.tim, 0, i) << 15) | (Tim_GetClutBlue(&e.tim, 0, i) << 10) |
                           (Tim_GetClutGreen(&e.tim, 0, i) << 5) | Tim_GetClutRed(&e.tim, 0, i),
                    false);
}

bool WriteImageSection(Conversion& c) {
  std::vector<ImageEntry> entries;
  // Everything is loaded before the first line is written, and the entries are freed whether or
  // not that worked.
  const bool ok = CollectImages(c, entries);
  if (ok) {
    FILE* f = c.file;
    Hmd_EmitLabel(f, c.imageSet);
    Hmd_EmitText(f, "TERMINATE", false);
    Hmd_EmitWordOffset(f, c.labels[L_IMAGEHDR], false);
    Hmd_EmitInt(f, static_cast<int32_t>(entries.size()), true);
    // Three passes keep all headers together, then all pixels, then all colour tables. Entry 0
    // leads each pass, so no offset from its labels is negative.
    for (const ImageEntry& e : entries) WriteImageHeader(f, e, entries[0]);
    for (const ImageEntry& e : entries) WriteTextureMap(f, e);
    for (const ImageEntry& e : entries) WriteColourTable(f, e);
  }
  FreeImageEntries(entries);
  return ok;
}

// Runs the whole conversion and returns false at the first failure, leaving the cleanup to
// Hmd_WriteLab. The caller's baseName is changed: it loses a .lab extension.
bool Convert(Conversion& c, char* baseName, const platform::scene::Mesh* mesh, float sx, float sy, float sz,
             uint32_t options) {
  for (int i = 0; i < L_COUNT; ++i) c.labels[i] = Hmd_MakeLabel(kLabelSections[i]);
  gFirstHeader = true;
  for (int i : {L_COORD, L_PRIMHDR, L_POLYHDR, L_POLYSET, L_VERT, L_NORM, L_POLY})
    if (!c.labels[i]) return false;
  if (!baseName || !mesh) return false;
  const std::string path = Hmd_LabFileName(baseName);
  Hmd_StripLabExtension(baseName);
  c.file = LibFile_OpenReplacing(path.c_str(), &c.out);
  if (!c.file) return false;
  if (!Model_FromD3DRMMesh(&c.model, mesh)) return false;
  c.modelMade = true;
  // Decided before the headers are written, since they hold either the image set's offset or a 0.
  if (HasTexture(c.model) && (options & HMD_OPTION_TEXTURES)) c.imageSet = Hmd_MakeLabel("ImagePrimSet");
  WriteHeaderSections(c);
  Mirror(c.model, options);
  if (options & HMD_OPTION_WINDING) ReverseWinding(c.model);
  if (!MakeVertexTable(c, sx, sy, sz) || !MakeNormalTable(c)) return false;
  // Must come before the packets, which keep only the low 16 bits of an index: entry 65536 would
  // turn into entry 0.
  if (c.vertices.count > MAX_HMD_ENTRIES || c.normals.count > MAX_HMD_ENTRIES) {
    Hmd_ErrorBox("The model has more than 65536 distinct positions or normals, more than HMD indices can reach");
    return false;
  }
  // Clamping does not stop the conversion; the affected points are written at the limit.
  if (c.clamped) DBUG_WARNING("Coordinates beyond the 16-bit range were clamped: lower the scale");
  WritePolygonPrimitives(c);
  // The headers already promise the image set by now, so a failure here has to discard the whole
  // file.
  if (c.imageSet && !WriteImageSection(c)) {
    Hmd_ErrorBox("Error while writing texture map data");
    return false;
  }
  Hmd_EmitComment(c.file, "End of file");
  // Every write is checked at the close, which replaces an old file only by a whole new one.
  c.file = nullptr;
  return LibFile_CloseReplacing(&c.out);
}

}  // namespace

bool Hmd_WriteLab(char* baseName, const platform::scene::Mesh* mesh, float scaleX, float scaleY, float scaleZ,
                  uint32_t options) {
  Conversion c;
  const bool ok = Convert(c, baseName, mesh, scaleX, scaleY, scaleZ, options);
  // Releases everything, and drops an unfinished output, before the error box holds up the caller.
  FreeConversion(c);
  if (!ok) Hmd_ErrorBox("Converison ended in an error");
  return ok;
}
