// lw: LightWave object reader.
#include "lw.h"

#include <cctype>
#include <cstdio>
#include <cmath>
#include <cstring>

#include "Dbug.h"
#include "iff.h"
#include "mesh.h"

// The texture slot that texture sub-chunks fill: set by the xTEX sub-chunks only, never
// reset between surfaces or objects (a surface may continue the slot an earlier one chose).
static int g_currentSlot = LW_SLOT_NONE;

// After this, texture sub-chunks are passed over until an xTEX sub-chunk picks a slot.
// Lw_LoadModel does not call it.
void Lw_ResetTextureSlot(void) { g_currentSlot = LW_SLOT_NONE; }

// ---------------------------------------------------------------------------------------
// Big-endian numbers and strings

uint16_t Lw_ReadU16BE(const uint8_t* bytes) { return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]); }

int16_t Lw_ReadI16BE(const uint8_t* bytes) { return static_cast<int16_t>(Lw_ReadU16BE(bytes)); }

uint32_t Lw_ReadU32BE(const uint8_t* bytes) {
  return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
         (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
}

int32_t Lw_ReadI32BE(const uint8_t* bytes) { return static_cast<int32_t>(Lw_ReadU32BE(bytes)); }

float Lw_ReadFloatBE(const uint8_t* bytes) {
  const uint32_t bits = Lw_ReadU32BE(bytes);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

static void Lw_ReadVec3BE(const uint8_t* bytes, float* out) {
  for (int i = 0; i < 3; i++) out[i] = Lw_ReadFloatBE(bytes + 4 * i);
}

// Valid only after Lw_ReadPNTS has put the coordinates in host order, and for i below pointCount,
// which is not checked here. Chunks have no pad bytes, so the data may start at an odd address;
// memcpy copes with that where a float pointer would be misaligned.
void Lw_GetPoint(const LwPoints* points, uint32_t i, float* x, float* y, float* z) {
  float xyz[3];
  std::memcpy(xyz, points->points + 12 * static_cast<size_t>(i), sizeof xyz);
  *x = xyz[0];
  *y = xyz[1];
  *z = xyz[2];
}

// i counts 16-bit words, not polygons: in a list that opens with a triangle, word 0 is its count
// 3, words 1 to 3 its indices, word 4 its surface and word 5 the next polygon's count.
uint16_t Lw_GetWord(const LwPolygons* polygons, uint32_t i) {
  uint16_t word;
  std::memcpy(&word, polygons->data + 2 * static_cast<size_t>(i), 2);
  return word;
}

static void Lw_PutWord(uint8_t* data, uint32_t i, uint16_t word) { std::memcpy(data + 2 * static_cast<size_t>(i), &word, 2); }

// A string that ends inside `size` bytes: its text, and via `length` its own length.
static const char* Lw_ReadString(const uint8_t* data, uint32_t size, uint32_t* length) {
  // The search stops at size, so text without a terminator gives null instead of a read past the
  // chunk. Zero bytes of data give null too; an empty string still needs its terminator.
  const void* end = std::memchr(data, 0, size);
  if (end == nullptr) return nullptr;
  *length = static_cast<uint32_t>(static_cast<const uint8_t*>(end) - data);
  return reinterpret_cast<const char*>(data);
}

// A name with its padded length: length + 1 rounded up to even.
static const char* Lw_ReadName(const uint8_t* data, uint32_t size, uint32_t* padded) {
  // The terminator is part of the step: a name of 3 characters takes 4 bytes, one of 4 takes 6.
  // Without a terminator padded comes out as 2, so callers must test the name first.
  uint32_t length = 0;
  const char* name = Lw_ReadString(data, size, &length);
  *padded = (length + 2) & ~1u;
  return name;
}

// ---------------------------------------------------------------------------------------
// Chunk handlers

int Lw_ReadPNTS(uint32_t size, uint8_t* data, void* user) {
  // Failure travels in the error field, since the dispatcher ignores results. A second PNTS chunk
  // is refused before any conversion, as is one whose whole floats do not form triples. Up to 3
  // bytes at the end are ignored: 14 bytes make 3 floats, one point.
  LwPoints* points = static_cast<LwPoints*>(user);
  points->chunkCount++;
  if (points->chunkCount > 1 || (size / 4) % 3 != 0) {
    points->error = 1;
    return 0;
  }
  points->points = data;
  points->pointCount = size / 12;
  // Each float is written back over its own four bytes, so the points need no allocation but live
  // only as long as the file body.
  for (uint32_t i = 0; i < points->pointCount * 3; i++) {
    const float value = Lw_ReadFloatBE(data + 4 * static_cast<size_t>(i));
    std::memcpy(data + 4 * static_cast<size_t>(i), &value, 4);
    // A point at infinity or not a number has no place a view can fit.
    if (!std::isfinite(value)) points->error = LW_POINTS_NOT_FINITE;
  }
  return points->error == 0;
}

static bool Lw_StoreString(const uint8_t* data, uint32_t length, const char** out) {
  uint32_t unused = 0;
  // Stores a pointer into the chunk, not a copy, so the text ends with the file body. On failure
  // out keeps its old value.
  const char* text = Lw_ReadString(data, length, &unused);
  if (text == nullptr) return false;
  *out = text;
  return true;
}

// The value a texture sub-chunk stores in the current slot; false when its data is too short.
static bool Lw_ReadTextureValue(const char* id, uint32_t length, const uint8_t* data, LwTexture* slot) {
  // A present bit is set only after its value is stored, which lets a reader tell a zero in the
  // file from an absent sub-chunk. Data longer than the value is accepted and the rest ignored.
  if (std::memcmp(id, "TIMG", 4) == 0) {
    if (!Lw_StoreString(data, length, &slot->image)) return false;
    slot->present |= LWTEX_IMAGE;
  } else if (std::memcmp(id, "TFLG", 4) == 0) {
    if (length < 2) return false;
    slot->flags = Lw_ReadU16BE(data);
    slot->present |= LWTEX_FLAGS;
  } else if (std::memcmp(id, "TSIZ", 4) == 0 || std::memcmp(id, "TCTR", 4) == 0 || std::memcmp(id, "TFAL", 4) == 0 ||
             std::memcmp(id, "TVEL", 4) == 0) {
    if (length < 12) return false;
    float* targets[4] = {slot->size, slot->centre, slot->falloff, slot->velocity};
    static const uint32_t kBits[4] = {LWTEX_SIZE, LWTEX_CENTRE, LWTEX_FALLOFF, LWTEX_VELOCITY};
    static const char kIds[4][5] = {"TSIZ", "TCTR", "TFAL", "TVEL"};
    // The index ties the three tables together: TFAL matches kIds[2], so its floats go to
    // slot->falloff with LWTEX_FALLOFF. Their orders must change together.
    for (int i = 0; i < 4; i++) {
      if (std::memcmp(id, kIds[i], 4) != 0) continue;
      Lw_ReadVec3BE(data, targets[i]);
      slot->present |= kBits[i];
    }
  } else if (std::memcmp(id, "TCLR", 4) == 0) {
    if (length < 4) return false;
    slot->colour = Lw_ReadU32BE(data);
    slot->present |= LWTEX_COLOUR;
  } else if (std::memcmp(id, "TVAL", 4) == 0) {
    if (length < 2) return false;
    slot->value = Lw_ReadU16BE(data);
    slot->present |= LWTEX_VALUE;
  } else if (std::memcmp(id, "TAMP", 4) == 0) {
    if (length < 4) return false;
    slot->amplitude = Lw_ReadFloatBE(data);
    slot->present |= LWTEX_AMPLITUDE;
  } else if (std::memcmp(id, "TFRQ", 4) == 0) {
    if (length < 2) return false;
    slot->frequencies = Lw_ReadU16BE(data);
    slot->present |= LWTEX_FREQUENCIES;
  } else {
    static const char kIds[3][5] = {"TSP0", "TSP1", "TSP2"};
    static const uint32_t kBits[3] = {LWTEX_PARAMETER0, LWTEX_PARAMETER1, LWTEX_PARAMETER2};
    for (int i = 0; i < 3; i++) {
      if (std::memcmp(id, kIds[i], 4) != 0) continue;
      if (length < 4) return false;
      slot->parameters[i] = Lw_ReadFloatBE(data);
      slot->present |= kBits[i];
    }
  }
  return true;
}

// Stores one sub-chunk in the surface. False means data too short or text without a terminator,
// which makes Lw_ReadSURF drop the surface and the whole load fail; an unknown ID is skipped with
// true.
bool Lw_ReadSurfaceSubchunk(const char* id, uint32_t length, const uint8_t* data, LwSurface* surface) {
  // Percentages and flags: 16-bit values.
  struct WordField {
    char id[5];
    uint16_t LwSurface::*field;
    uint32_t bit;
  };
  static const WordField kWords[] = {
      {"FLAG", &LwSurface::flags, LWSURF_FLAGS},           {"LUMI", &LwSurface::luminosity, LWSURF_LUMINOSITY},
      {"DIFF", &LwSurface::diffuse, LWSURF_DIFFUSE},       {"SPEC", &LwSurface::specular, LWSURF_SPECULAR},
      {"REFL", &LwSurface::reflection, LWSURF_REFLECTION}, {"TRAN", &LwSurface::transparency, LWSURF_TRANSPARENCY},
      {"GLOS", &LwSurface::glossiness, LWSURF_GLOSSINESS},
  };
  struct FloatField {
    char id[5];
    float LwSurface::*field;
    uint32_t bit;
  };
  static const FloatField kFloats[] = {
      {"RSAN", &LwSurface::reflectionSeamAngle, LWSURF_SEAM_ANGLE},
      {"RIND", &LwSurface::refractiveIndex, LWSURF_REFRACTIVE_INDEX},
      {"EDGE", &LwSurface::edgeTransparency, LWSURF_EDGE},
      {"SMAN", &LwSurface::smoothingAngle, LWSURF_SMOOTHING},
  };
  // The texture slots the xTEX sub-chunks choose.
  static const char kSlotIds[LW_SLOT_COUNT][5] = {"CTEX", "DTEX", "BTEX", "STEX", "RTEX", "TTEX"};

  if (std::memcmp(id, "COLR", 4) == 0) {
    if (length < 4) return false;
    surface->colour = Lw_ReadU32BE(data);
    surface->present |= LWSURF_COLOUR;
    return true;
  }
  for (const WordField& entry : kWords) {
    if (std::memcmp(id, entry.id, 4) != 0) continue;
    if (length < 2) return false;
    surface->*entry.field = Lw_ReadU16BE(data);
    surface->present |= entry.bit;
    return true;
  }
  if (std::memcmp(id, "RIMG", 4) == 0) {
    if (!Lw_StoreString(data, length, &surface->reflectionImage)) return false;
    surface->present |= LWSURF_REFLECTION_IMAGE;
    return true;
  }
  for (const FloatField& entry : kFloats) {
    if (std::memcmp(id, entry.id, 4) != 0) continue;
    if (length < 4) return false;
    surface->*entry.field = Lw_ReadFloatBE(data);
    surface->present |= entry.bit;
    return true;
  }
  for (int slot = 0; slot < LW_SLOT_COUNT; slot++) {
    if (std::memcmp(id, kSlotIds[slot], 4) != 0) continue;
    LwTexture* texture = &surface->textures[slot];
    // The slot becomes current only once its type name has been read, and stays so for the texture
    // sub-chunks that follow. A repeated CTEX returns to the same slot and replaces its type name.
    if (!Lw_StoreString(data, length, &texture->typeName)) return false;
    texture->present |= LWTEX_TYPE;
    g_currentSlot = slot;
    return true;
  }
  // This test must stay after the tables: TRAN and TTEX begin with T too but are not texture
  // values. Values met before a slot is chosen are ignored. Chunks are dispatched last first, so
  // within one object a carried slot comes from a surface later in the file.
  if (id[0] != 'T' || g_currentSlot == LW_SLOT_NONE) return true;
  return Lw_ReadTextureValue(id, length, data, &surface->textures[g_currentSlot]);
}

static void Lw_FreeSurface(LwSurface* surface) { LIBMEM_FREE(surface); }

static bool Lw_ReadSubchunks(uint32_t size, const uint8_t* data, uint32_t start, LwSurface* surface) {
  uint64_t offset = start;
  // start can be size + 1 when an even-length name ends the chunk without its pad byte; the loop
  // is then skipped and the surface has just a name.
  while (offset < size) {
    // A sub-chunk is a 4-byte ID, a 16-bit length and the data, and the next follows directly: a
    // length of 4 moves offset by 10. Fewer than 6 bytes left over are an error.
    if (offset + 6 > size) return false;
    const char* id = reinterpret_cast<const char*>(data + offset);
    const uint32_t length = Lw_ReadU16BE(data + offset + 4);
    if (offset + 6 + length > size) return false;
    if (!Lw_ReadSurfaceSubchunk(id, length, data + offset + 6, surface)) return false;
    offset += 6 + static_cast<uint64_t>(length);
  }
  return true;
}

int Lw_ReadSURF(uint32_t size, uint8_t* data, void* user) {
  LwSurfaces* surfaces = static_cast<LwSurfaces*>(user);
  LwSurface* surface = static_cast<LwSurface*>(LIBMEM_ALLOC_CLEARED(sizeof(LwSurface)));
  if (surface == nullptr) {
    surfaces->error = 1;
    return 0;
  }
  uint32_t padded = 0;
  surface->name = Lw_ReadName(data, size, &padded);
  if (surface->name == nullptr || !Lw_ReadSubchunks(size, data, padded, surface)) {
    Lw_FreeSurface(surface);
    surfaces->error = 1;
    return 0;
  }
  // Prepending undoes the dispatcher's reversed order: chunks A, B, C arrive as C, B, A and the
  // list ends up as A, B, C.
  surface->next = surfaces->head;
  surfaces->head = surface;
  surfaces->count++;
  return 1;
}

static bool Lw_AddSurfaceName(LwSurfaceNames* names, const char* name) {
  LwSurfaceName* entry = static_cast<LwSurfaceName*>(LIBMEM_ALLOC(sizeof(LwSurfaceName)));
  if (entry == nullptr) return false;
  // Raised before use, so indices start at 1: names A, B, C get 1, 2, 3 while the list runs C, B,
  // A. A second SRFS chunk carries on the numbering.
  names->count++;
  entry->name = name;
  entry->index = names->count;
  entry->next = names->head;
  names->head = entry;
  return true;
}

int Lw_ReadSRFS(uint32_t size, uint8_t* data, void* user) {
  LwSurfaceNames* names = static_cast<LwSurfaceNames*>(user);
  names->chunkCount++;
  uint64_t offset = 0;
  while (offset < size) {
    uint32_t length = 0;
    const char* name = Lw_ReadString(data + offset, static_cast<uint32_t>(size - offset), &length);
    if (name == nullptr || !Lw_AddSurfaceName(names, name)) {
      names->error = 1;
      return 0;
    }
    // Keeps the step even: "abc" takes 4 bytes, "abcd" takes 5 and a pad byte. A missing last pad
    // leaves offset one past size, which just ends the loop.
    offset += length + 1;
    if ((length + 1) & 1) offset++;
  }
  return 1;
}

// Converts a polygon list to host order in place: per polygon its count n, n indices and a
// surface word. A polygon that would run past the chunk refuses the list.
static bool Lw_SwapPolygonList(uint8_t* data, uint32_t wordCount, uint32_t* polygonCount, uint32_t* indexCount) {
  *polygonCount = 0;
  *indexCount = 0;
  uint64_t offset = 0;
  while (offset < wordCount) {
    const uint32_t count = Lw_ReadU16BE(data + 2 * offset);
    // A polygon takes count + 2 words: a triangle takes 5 and adds 4 to indexCount.
    if (offset + count + 2 > wordCount) return false;
    // count has to be read before this loop overwrites it. When a later polygon is refused, the
    // ones before it are already converted, so the list is left half swapped and must not be used;
    // converting a list twice would spoil it as well.
    for (uint64_t i = offset; i < offset + count + 2; i++) Lw_PutWord(data, static_cast<uint32_t>(i), Lw_ReadU16BE(data + 2 * i));
    (*polygonCount)++;
    *indexCount += count + 1;
    offset += count + 2;
  }
  return true;
}

int Lw_ReadPOLS(uint32_t size, uint8_t* data, void* user) {
  LwPolygons* polygons = static_cast<LwPolygons*>(user);
  polygons->chunkCount++;
  if (size & 1) {
    polygons->error = 1;
    return 0;
  }
  // Locals hold the counts until the list is accepted, so a bad chunk sets error without mixing
  // its counts with another chunk's data.
  uint32_t polygonCount = 0;
  uint32_t indexCount = 0;
  if (!Lw_SwapPolygonList(data, size / 2, &polygonCount, &indexCount)) {
    polygons->error = 1;
    return 0;
  }
  // A later-dispatched chunk replaces the earlier one: the first POLS of the file wins.
  polygons->polygonCount = polygonCount;
  polygons->indexCount = indexCount;
  polygons->data = data;
  polygons->wordCount = size / 2;
  return 1;
}

int Lw_ReadCRVS(uint32_t size, uint8_t* data, void* user) {
  LwCurves* curves = static_cast<LwCurves*>(user);
  curves->chunkCount++;
  // Curves are not supported: a well-formed (even-sized) chunk fails the load.
  if ((size & 1) == 0) curves->curvesFlag = 1;
  uint32_t indexCount = 0;
  if (!Lw_SwapPolygonList(data, size / 2, &curves->curveCount, &indexCount)) curves->curvesFlag = 1;
  return 1;
}

// UVIM names advance by length + 1, and one byte more when that sum is even: the layout the
// texture-coordinate tool writes (the opposite of SRFS).
static uint32_t Lw_UvimStep(uint32_t length) { return length + 1 + (((length + 1) & 1) == 0 ? 1 : 0); }

static void Lw_FreeImageNames(UvData* uv) {
  if (uv->imageNames == nullptr) return;
  for (uint32_t i = 0; i < uv->nameCount; i++) LIBMEM_FREE(uv->imageNames[i]);
  LIBMEM_FREE(uv->imageNames);
  uv->imageNames = nullptr;
  uv->nameCount = 0;
}

int Lw_ReadUVIM(uint32_t size, uint8_t* data, void* user) {
  LwUvHandler* handler = static_cast<LwUvHandler*>(user);
  handler->uvimSeen = 1;
  UvData* uv = handler->uv;
  Lw_FreeImageNames(uv);
  uint32_t count = 0;
  // This pass counts the names and checks that each ends inside the chunk, so the copying pass
  // need not test for null. Both must step alike: "abc" advances 4 + 1 = 5 bytes, and "abcd" 5 as
  // well.
  for (uint64_t offset = 0; offset < size; count++) {
    uint32_t length = 0;
    if (Lw_ReadString(data + offset, static_cast<uint32_t>(size - offset), &length) == nullptr) {
      handler->error = 1;
      return 0;
    }
    offset += Lw_UvimStep(length);
  }
  uv->imageNames = static_cast<char**>(LIBMEM_ALLOC_CLEARED(static_cast<size_t>(count) * sizeof(char*)));
  if (uv->imageNames == nullptr) {
    handler->error = 1;
    return 0;
  }
  // Set before the copies, so that Lw_FreeImageNames covers the whole array if one fails; entries
  // not reached are null from the cleared allocation.
  uv->nameCount = count;
  uint64_t offset = 0;
  for (uint32_t i = 0; i < count; i++) {
    uint32_t length = 0;
    const char* name = Lw_ReadString(data + offset, static_cast<uint32_t>(size - offset), &length);
    // Copied, unlike the surface names, so these do not depend on the file body.
    uv->imageNames[i] = LIBMEM_COPY_TEXT(name, length);
    if (uv->imageNames[i] == nullptr) {
      handler->error = 1;
      return 0;
    }
    offset += Lw_UvimStep(length);
  }
  return 1;
}

static void Lw_FreeUvPolygons(UvData* uv) {
  if (uv->polygons == nullptr) return;
  for (uint32_t i = 0; i < uv->polygonCount; i++) Uv_FreePolygon(uv->polygons[i]);
  LIBMEM_FREE(uv->polygons);
  uv->polygons = nullptr;
  uv->polygonCount = 0;
}

enum { UVCV_RECORD_HEADER = 4, UVCV_POINT_SIZE = 12 };

int Lw_ReadUVCV(uint32_t size, uint8_t* data, void* user) {
  LwUvHandler* handler = static_cast<LwUvHandler*>(user);
  handler->uvcvSeen = 1;
  UvData* uv = handler->uv;
  uv->version = 2;
  Lw_FreeUvPolygons(uv);
  // First pass: every record must lie inside the chunk.
  uint32_t count = 0;
  for (uint64_t offset = 0; offset < size; count++) {
    if (offset + UVCV_RECORD_HEADER > size) {
      handler->error = 1;
      return 0;
    }
    const int16_t points = Lw_ReadI16BE(data + offset + 2);
    // A record is an index, a point count and 12 bytes per point: 3 points take 4 + 36 = 40 bytes.
    // A negative count would become a huge unsigned number here, hence the sign test that follows.
    const uint64_t bytes = UVCV_RECORD_HEADER + static_cast<uint64_t>(points) * UVCV_POINT_SIZE;
    if (points < 0 || offset + bytes > size) {
      handler->error = 1;
      return 0;
    }
    offset += bytes;
  }
  uv->polygons = static_cast<UvPolygon**>(LIBMEM_ALLOC_CLEARED(static_cast<size_t>(count) * sizeof(UvPolygon*)));
  if (uv->polygons == nullptr) {
    handler->error = 1;
    return 0;
  }
  uv->polygonCount = count;
  uint64_t offset = 0;
  for (uint32_t k = 0; k < count; k++) {
    const int16_t index = Lw_ReadI16BE(data + offset);
    const int16_t points = Lw_ReadI16BE(data + offset + 2);
    UvPolygon* polygon = Uv_NewPolygon(points, index);
    if (polygon == nullptr) {
      handler->error = 1;
      return 0;
    }
    uv->polygons[k] = polygon;
    offset += UVCV_RECORD_HEADER;
    for (int16_t j = 0; j < points; j++, offset += UVCV_POINT_SIZE) {
      // Only the first 8 of a point's 12 bytes are used; the loop's step skips the last 4.
      polygon->u[j] = Lw_ReadFloatBE(data + offset);
      polygon->v[j] = Lw_ReadFloatBE(data + offset + 4);
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------------------
// Loading

void Lw_FreeSurfaces(LwSurfaces* surfaces) {
  while (surfaces->head != nullptr) {
    LwSurface* next = surfaces->head->next;
    // The surface's name and image strings are not freed with it, as they point into the file
    // body.
    Lw_FreeSurface(surfaces->head);
    surfaces->head = next;
  }
}

void Lw_FreeSurfaceNames(LwSurfaceNames* names) {
  while (names->head != nullptr) {
    LwSurfaceName* next = names->head->next;
    LIBMEM_FREE(names->head);
    names->head = next;
  }
}

void Lw_StripExtension(char* name) {
  const size_t length = std::strlen(name);
  if (length <= 5) return;
  char* ending = name + length - 4;
  // Case is ignored, so "ship.LWO" becomes "ship" in the caller's own buffer. The unsigned char
  // casts matter because tolower is undefined for negative values other than EOF.
  if (ending[0] == '.' && std::tolower(static_cast<unsigned char>(ending[1])) == 'l' &&
      std::tolower(static_cast<unsigned char>(ending[2])) == 'w' &&
      std::tolower(static_cast<unsigned char>(ending[3])) == 'o')
    *ending = 0;
}

void Lw_GetMeshName(const char* objectName, char* out) { Model_FileNamePart(objectName, false, out, LW_MESH_NAME_SIZE); }

// The records the handlers fill during one load.
struct LwObject {
  // Registered handlers keep pointers to these members, and uvHandler points at the uv beside it,
  // so the object must stay in place until Iff_ClearHandlers has run.
  LwPoints points;
  LwSurfaces surfaces;
  LwSurfaceNames names;
  LwPolygons polygons;
  LwCurves curves;
  LwUvHandler uvHandler;
  UvData uv;
};

static bool Lw_RegisterHandlers(LwObject* object) {
  // Stops at the first failure, which includes an ID already taken, so one load cannot start
  // inside another. Handlers registered before the failure are removed by Lw_LoadModel.
  return Iff_RegisterHandler("PNTS", Lw_ReadPNTS, &object->points) &&
         Iff_RegisterHandler("SURF", Lw_ReadSURF, &object->surfaces) &&
         Iff_RegisterHandler("SRFS", Lw_ReadSRFS, &object->names) &&
         Iff_RegisterHandler("POLS", Lw_ReadPOLS, &object->polygons) &&
         Iff_RegisterHandler("CRVS", Lw_ReadCRVS, &object->curves) &&
         Iff_RegisterHandler("UVIM", Lw_ReadUVIM, &object->uvHandler) &&
         Iff_RegisterHandler("UVCV", Lw_ReadUVCV, &object->uvHandler);
}

// The first fault the handlers found, or null.
static const char* Lw_ObjectFault(const LwObject* object) {
  if (object->points.error == LW_POINTS_NOT_FINITE) return "points that are not finite numbers (PNTS)";
  if (object->points.error) return "its points (PNTS)";
  if (object->surfaces.error) return "a surface (SURF)";
  if (object->names.error) return "its surface names (SRFS)";
  if (object->polygons.error) return "its polygons (POLS)";
  if (object->uvHandler.error) return "its texture coordinates (UVIM, UVCV)";
  if (object->curves.curvesFlag) return "curves (CRVS), which are not supported";
  return nullptr;
}

bool Lw_LoadModel(char* objectName, Model* out, uint32_t flags) {
  std::memset(out, 0, sizeof *out);
  Lw_StripExtension(objectName);
  const size_t length = std::strlen(objectName);
  // Leaves room for ".lwo" and the terminator, 4 + 1 = 5 bytes, so neither file name below is cut
  // short.
  if (length > LW_NAME_SIZE - 5) {
    DBUG_WARNING("Object name too long");
    return false;
  }
  char fileName[LW_NAME_SIZE];
  char uvName[LW_NAME_SIZE];
  std::snprintf(fileName, sizeof fileName, "%s.lwo", objectName);
  std::snprintf(uvName, sizeof uvName, "%s.uv", objectName);

  LwObject object = {};
  object.uvHandler.uv = &object.uv;
  IffFile file = {};
  if (!Iff_ReadFile(&file, fileName)) return false;
  bool loaded = Lw_RegisterHandlers(&object);
  if (loaded) {
    // A bad chunk does not stop the others from being read; faults are gathered from the records
    // afterwards.
    Iff_DispatchChunks(&file);
    const char* fault = Lw_ObjectFault(&object);
    if (fault != nullptr) {
      DBUG_WARNING(Dbug_Format("%s: refused for %s", fileName, fault));
      loaded = false;
    }
  }
  if (loaded) {
    UvData* uv = &object.uv;
    // Coordinates inside the object count only when both chunks were seen; half a set is released
    // and the .uv file tried instead. If that fails too, uv is null, which does not by itself stop
    // the model from being made.
    if (!object.uvHandler.uvimSeen || !object.uvHandler.uvcvSeen) {
      Uv_Free(&object.uv);
      if (!Uv_ReadFile(&object.uv, uvName)) uv = nullptr;
    }
    loaded = Model_CreateFromLightWave(out, &object.points, &object.surfaces, &object.names, &object.polygons, uv, flags);
  }
  // Runs on success and failure alike. The registry holds addresses inside object, which ends with
  // this call, and leftover handlers would make the next registration fail. The file is freed last
  // because surfaces and names point into its body.
  Iff_ClearHandlers();
  Uv_Free(&object.uv);
  Lw_FreeSurfaceNames(&object.names);
  Lw_FreeSurfaces(&object.surfaces);
  Iff_Free(&file);
  return loaded;
}

platform::scene::Mesh* Lw_LoadObject(char* objectName, platform::scene::SceneLayer* rm,
                                     platform::scene::TextureLoadCallback callback, void* arg, uint32_t flags) {
  if (rm == nullptr) return nullptr;
  Model model = {};
  if (!Lw_LoadModel(objectName, &model, flags)) return nullptr;
  platform::scene::Mesh* mesh = Model_CreateD3DRMMesh(&model, rm, callback, arg);
  // Freed before the null test, so the model is released whether or not a mesh was made.
  Model_Free(&model);
  if (mesh == nullptr) return nullptr;
  char name[LW_MESH_NAME_SIZE];
  // Lw_LoadModel has already cut a .lwo ending from objectName in place.
  Lw_GetMeshName(objectName, name);
  mesh->SetName(name);
  return mesh;
}
