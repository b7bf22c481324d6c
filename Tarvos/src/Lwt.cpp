// Lwt: the LightWave object reader and the ".uv" texture-coordinate reader.
//
// The object file is read whole and parsed from memory: every chunk, sub-chunk, text and
// number is checked against the bytes held before it is used. Chunks follow each other
// with no pad byte after odd data, the layout the object writers here use.
#include "Lwt.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Error.h"
#include "Files.h"
#include "Memory.h"
#include "Utils.h"

namespace {

// The IFF header is three four-byte fields: "FORM", a size and "LWOB". A chunk header is a
// four-byte id and a 32-bit size, while a SURF sub-chunk has only a 16-bit size after its id,
// hence 6 and not 8.
enum {
  LWT_NAMESIZE = 1024,
  IFF_HEADERSIZE = 12,
  IFF_CHUNKHEADERSIZE = 8,
  SURF_SUBCHUNKHEADERSIZE = 6,
};

// The position of a name is its bit number, so the order matters. PrintFlagNames is called with
// the literal counts 10 and 7, which have to follow any change to these two tables.
const char* const kSurfaceFlagNames[] = {"Luminous",     "Outline",          "Smoothing",        "Color Highlights",
                                         "Color Filter", "Opaque Edge",      "Transparent Edge", "Sharp Terminator",
                                         "Double Sided", "Additive"};
const char* const kTextureFlagNames[] = {"Axis_x",         "Axis_y",         "Axis_z",       "World Coord",
                                         "Negative Image", "Pixel Blending", "Anti Aliasing"};

// What one reading collects before the surfaces are put in SRFS order.
struct LwtRead {
  int verbose;
  uint32_t pointCount;
  LwtPoint* points;
  uint32_t polygonCount, polygonCapacity;
  LwtPolygon* polygons;
  uint32_t surfaceCount, surfaceCapacity;
  LwtSurface* surfaces;  // in SURF order
  // Names and surfaces are collected apart because the chunks are taken in file order, and a SURF
  // may come before the SRFS that names it.
  uint32_t nameCount, nameCapacity;
  char** names;  // SRFS names
  // Set by an SRFS chunk even when it is empty. It decides whether ParseObject reorders the
  // surfaces or leaves them in SURF order.
  bool hasNames;
};

// Compares four bytes without regard to case. The id in the file has no terminator, so the limit
// of 4 matters, and the caller must have checked that the four bytes are there.
bool SameId(const uint8_t* id, const char* name) { return strncasecmp(reinterpret_cast<const char*>(id), name, 4) == 0; }

uint16_t ReadU16(const uint8_t* bytes) { return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]); }

// The shared reader moves the cursor it is given. Here that is this function's own copy of the
// pointer, so the caller's position stays put.
uint32_t ReadU32(const uint8_t* bytes) {
  uint32_t value = 0;
  Lwt_ReadBigEndian32(&bytes, &value);
  return value;
}

float ReadFloat(const uint8_t* bytes) {
  const uint32_t bits = ReadU32(bytes);
  float value;
  // Copies the bit pattern instead of casting the pointer, which would break the language's
  // aliasing rules. The bytes 3F 80 00 00 come out as 1.0.
  std::memcpy(&value, &bits, 4);
  return value;
}

// The length of a text that ends inside size bytes, or -1 when it does not.
int64_t TextLength(const uint8_t* data, uint32_t size) {
  const void* end = std::memchr(data, 0, size);
  return end ? static_cast<const uint8_t*>(end) - data : -1;
}

// Room for one more entry in a table that grows by doubling.
bool Grow(void** table, uint32_t count, uint32_t* capacity, size_t entrySize) {
  // Capacity goes 0, 8, 16, 32 and so on. Growing may move the table, so pointers to its entries
  // must not be held across a call. The table pointer and the capacity are written only once the
  // new block exists.
  if (count < *capacity) return true;
  const uint32_t wanted = *capacity ? *capacity * 2 : 8;
  void* grown = Mem_ReAlloc(*table, static_cast<size_t>(wanted) * entrySize);
  if (!grown) return false;
  *table = grown;
  *capacity = wanted;
  return true;
}

// ---- Chunks ------------------------------------------------------------------------------

bool ReadPoints(LwtRead* read, const uint8_t* data, uint32_t size) {
  // A point is three 4-byte floats. Bytes left over at the end are ignored: a size of 30 gives 2
  // points.
  const uint32_t count = size / 12;
  // Asks for at least one entry, so that a null result means a failed allocation and not an empty
  // chunk.
  LwtPoint* points = static_cast<LwtPoint*>(Mem_Alloc(static_cast<size_t>(count ? count : 1) * sizeof(LwtPoint)));
  if (!points) return false;
  for (uint32_t i = 0; i < count; i++) {
    points[i] = {ReadFloat(data + 12 * i), ReadFloat(data + 12 * i + 4), ReadFloat(data + 12 * i + 8)};
    if (read->verbose) std::fprintf(stderr, "Point %d > %f %f %f\n", i, points[i].x, points[i].y, points[i].z);
  }
  // A later PNTS chunk replaces the points of an earlier one. The old array is released only when
  // the new one is complete.
  Mem_Free(read->points);
  read->points = points;
  read->pointCount = count;
  return true;
}

// Per polygon: a point count, that many point numbers and a 1-based surface number. A
// negative surface number marks detail polygons, which this reader does not take.
bool ReadPolygons(LwtRead* read, const uint8_t* data, uint32_t size) {
  // The offset is 64 bits wide so that the sums in the bounds checks cannot wrap around for a
  // large 32-bit size.
  uint64_t offset = 0;
  while (offset < size) {
    if (offset + 2 > size) return false;
    const uint32_t count = ReadU16(data + offset);
    // The whole record is checked before the surface number behind the indices is read. A triangle
    // takes 2 + 2 * 3 + 2 = 10 bytes.
    if (offset + 2 + 2ull * count + 2 > size) return false;
    const int16_t surface = static_cast<int16_t>(ReadU16(data + offset + 2 + 2ull * count));
    if (surface <= 0) return false;
    // The table grows before the indices are allocated, so a failure here leaves no index array
    // without an owner.
    if (!Grow(reinterpret_cast<void**>(&read->polygons), read->polygonCount, &read->polygonCapacity, sizeof(LwtPolygon)))
      return false;
    uint16_t* indices = static_cast<uint16_t*>(Mem_Alloc(static_cast<size_t>(count ? count : 1) * 2));
    if (!indices) return false;
    if (read->verbose) std::fprintf(stderr, "Poly %d, Vertex Count %d > ", read->polygonCount, count);
    for (uint32_t i = 0; i < count; i++) {
      indices[i] = ReadU16(data + offset + 2 + 2 * i);
      if (read->verbose) std::fprintf(stderr, "%d ", indices[i]);
    }
    if (read->verbose) std::fprintf(stderr, "\nSurface :- %d\n", surface);
    // The polygon is counted only once its indices are in place, so FreeRead finds a valid entry
    // for each one counted. The surface number becomes 0-based here: 1 in the file is stored as 0.
    // Whether the surface and the points exist is left to CheckPolygons, since their chunks may
    // still follow.
    read->polygons[read->polygonCount++] = {static_cast<int32_t>(count), static_cast<uint32_t>(surface - 1), indices};
    offset += 2 + 2ull * count + 2;
  }
  return true;
}

// Zero-terminated names, each padded to an even length.
bool ReadSurfaceNames(LwtRead* read, const uint8_t* data, uint32_t size) {
  read->hasNames = true;
  uint64_t offset = 0;
  while (offset < size) {
    const int64_t length = TextLength(data + offset, static_cast<uint32_t>(size - offset));
    if (length < 0) return false;
    if (!Grow(reinterpret_cast<void**>(&read->names), read->nameCount, &read->nameCapacity, sizeof(char*))) return false;
    char* name = Lwt_StrDup(reinterpret_cast<const char*>(data + offset));
    if (!name) return false;
    if (read->verbose) std::fprintf(stderr, "Surface %d > %s\n", read->nameCount, name);
    read->names[read->nameCount++] = name;
    // Steps over the text, its terminator and the pad byte if there is one: a length of 3 moves on
    // by 4, a length of 4 by 6. If the pad of the last name is absent, the offset ends one past
    // size and the loop stops.
    offset += (static_cast<uint64_t>(length) + 2) & ~1ull;
  }
  return true;
}

// Prints the value in hex, then the names of the set bits below count. With the surface names,
// flags of 5 (bits 0 and 2) print as "5H - Luminous,Smoothing".
void PrintFlagNames(uint32_t flags, const char* const* names, int count) {
  std::fprintf(stderr, "%xH - ", flags);
  bool first = true;
  for (int bit = 0; bit < count; bit++) {
    if (!(flags & (1u << bit))) continue;
    std::fprintf(stderr, "%s%s", first ? "" : ",", names[bit]);
    first = false;
  }
  std::fprintf(stderr, "\n");
}

// The TIMG name: a sequence mark cuts the text one character before it and sets the
// sequence flag. A text of only the mark names no image.
bool ReadTextureName(LwtSurface* texture, const char* text, int verbose) {
  int position = 0;
  int length = 0;
  char* name = Lwt_StrDup(text);
  if (!name) return false;
  if (Lwt_FindString(name, "(sequence)", &position, &length)) {
    texture->textureFlags |= LWT_TEXTUREFLAG_SEQUENCE;
    // With the mark at the very start there is no character before it to cut at, and position - 1
    // would lie outside the text.
    if (position == 0) {
      Mem_Free(name);
      name = nullptr;
    } else {
      // The character before the mark is dropped as its separator: in "walk001 (sequence)" the
      // mark is at 8, so the cut at 7 leaves "walk001".
      name[position - 1] = '\0';
    }
  }
  // A second TIMG for the same record replaces the first name, so the old copy is released here.
  Mem_Free(texture->textureName);
  texture->textureName = name;
  if (verbose) std::fprintf(stderr, " %s\n", name ? name : "");
  return true;
}

// One SURF sub-chunk. Colour, flags and values go to the surface; the texture sub-chunks
// go to the surface's current texture record (the surface itself until a TTEX chains a new
// one). False when the data is too short for the value.
bool ReadSubchunk(LwtSurface* surface, LwtSurface** texture, const uint8_t* id, const uint8_t* data, uint32_t size,
                  int verbose) {
  struct ValueField {
    const char* id;
    float LwtSurface::*field;
  };
  // These six sub-chunks share one format and differ only in the field they fill, so a row here is
  // all that another one of the kind needs.
  static const ValueField kValues[] = {{"LUMI", &LwtSurface::luminosity}, {"DIFF", &LwtSurface::diffuse},
                                       {"SPEC", &LwtSurface::specular},   {"REFL", &LwtSurface::reflection},
                                       {"TRAN", &LwtSurface::transparency}, {"GLOS", &LwtSurface::gloss}};
  if (verbose) std::fprintf(stderr, " %.4s (%d)", reinterpret_cast<const char*>(id), size);
  if (SameId(id, "COLR")) {
    if (size < 4) return false;
    surface->red = data[0], surface->green = data[1], surface->blue = data[2], surface->fourth = data[3];
    if (verbose) std::fprintf(stderr, " RGBA %d,%d,%d,%d\n", data[0], data[1], data[2], data[3]);
    return true;
  }
  if (SameId(id, "FLAG")) {
    if (size < 2) return false;
    surface->surfaceFlags = ReadU16(data);
    if (verbose) PrintFlagNames(surface->surfaceFlags, kSurfaceFlagNames, 10);
    return true;
  }
  for (const ValueField& value : kValues) {
    if (!SameId(id, value.id)) continue;
    if (size < 2) return false;
    // The value is 8.8 fixed point: 256 becomes 1.0 and 128 becomes 0.5. It is read as unsigned,
    // so the result is not negative, and nothing limits it to 1.0.
    surface->*value.field = ReadU16(data) / 256.0f;
    if (verbose) std::fprintf(stderr, "%f\n", surface->*value.field);
    return true;
  }
  if (SameId(id, "CTEX") || SameId(id, "TTEX") || SameId(id, "TIMG")) {
    // The text must end inside the sub-chunk before it is used as a C string; otherwise the
    // comparisons and copies below could run on into the bytes that follow.
    if (TextLength(data, size) < 0) return false;
    const char* text = reinterpret_cast<const char*>(data);
    if (SameId(id, "TIMG")) return ReadTextureName(*texture, text, verbose);
    if (verbose) std::fprintf(stderr, " %s\n", text);
    if (SameId(id, "CTEX")) {
      surface->mappingType = Lwt_GetMappingType(text);
      return true;
    }
    LwtSurface* chained = static_cast<LwtSurface*>(Mem_Alloc(sizeof(LwtSurface)));
    if (!chained) return false;
    // Zeroing gives the new record a null next and a null name, so the chain is properly ended and
    // can be freed at once. It is linked in straight away and from then on belongs to the surface.
    std::memset(chained, 0, sizeof *chained);
    chained->mappingType = Lwt_GetMappingType(text);
    (*texture)->next = chained;
    *texture = chained;
    return true;
  }
  // The bits are merged in and not assigned, so a sequence flag set by an earlier TIMG survives.
  // The printout shows only the bits of this sub-chunk.
  if (SameId(id, "TFLG")) {
    if (size < 2) return false;
    (*texture)->textureFlags |= ReadU16(data);
    if (verbose) PrintFlagNames(ReadU16(data), kTextureFlagNames, 7);
    return true;
  }
  if (SameId(id, "TSIZ") || SameId(id, "TCTR")) {
    if (size < 12) return false;
    float* target = SameId(id, "TSIZ") ? (*texture)->textureSize : (*texture)->textureCentre;
    for (int i = 0; i < 3; i++) target[i] = ReadFloat(data + 4 * i);
    if (verbose) std::fprintf(stderr, " (%f,%f,%f)\n", target[0], target[1], target[2]);
    return true;
  }
  // An unknown sub-chunk counts as success. ReadSurface has already checked its size and steps
  // over it.
  if (verbose) std::fprintf(stderr, "\n");
  return true;
}

bool ReadSurface(LwtRead* read, const uint8_t* data, uint32_t size) {
  const int64_t length = TextLength(data, size);
  if (length < 0) return false;
  if (!Grow(reinterpret_cast<void**>(&read->surfaces), read->surfaceCount, &read->surfaceCapacity, sizeof(LwtSurface)))
    return false;
  // This pointer goes into a table that can move when it grows. It stays valid here because
  // nothing below adds a surface before the function returns.
  LwtSurface* surface = &read->surfaces[read->surfaceCount];
  std::memset(surface, 0, sizeof *surface);
  surface->name = Lwt_StrDup(reinterpret_cast<const char*>(data));
  if (!surface->name) return false;
  // Counted now, so that a failure below frees what the surface holds.
  read->surfaceCount++;
  if (read->verbose) std::fprintf(stderr, "Surface %d :- %s", read->surfaceCount - 1, surface->name);
  // Texture sub-chunks before the first TTEX land in the surface itself. ReadSubchunk moves this
  // pointer on to each record it chains, so later ones go to the newest record.
  LwtSurface* texture = surface;
  uint64_t offset = (static_cast<uint64_t>(length) + 2) & ~1ull;
  while (offset < size) {
    // The header has to fit before its size is read, and the data has to fit before it is handed
    // on. A COLR with 4 data bytes takes 6 + 4 = 10 bytes in all.
    if (offset + SURF_SUBCHUNKHEADERSIZE > size) return false;
    const uint32_t subSize = ReadU16(data + offset + 4);
    if (offset + SURF_SUBCHUNKHEADERSIZE + subSize > size) return false;
    if (!ReadSubchunk(surface, &texture, data + offset, data + offset + SURF_SUBCHUNKHEADERSIZE, subSize, read->verbose))
      return false;
    offset += SURF_SUBCHUNKHEADERSIZE + subSize;
  }
  if (read->verbose) std::fprintf(stderr, "\n");
  return true;
}

// A false answer from a reader ends the whole parse. Repeated SRFS, SURF and POLS chunks add to
// what is already collected, while PNTS replaces it.
bool ReadChunk(LwtRead* read, const uint8_t* id, const uint8_t* data, uint32_t size) {
  if (read->verbose) std::fprintf(stderr, "LW OBJECT %.4s %d\n", reinterpret_cast<const char*>(id), size);
  if (SameId(id, "PNTS")) return ReadPoints(read, data, size);
  if (SameId(id, "SRFS")) return ReadSurfaceNames(read, data, size);
  if (SameId(id, "SURF")) return ReadSurface(read, data, size);
  if (SameId(id, "POLS")) return ReadPolygons(read, data, size);
  return true;  // CRVS and anything else: passed over
}

// The chunks of a FORM body; every chunk must lie inside it.
bool ReadChunks(LwtRead* read, const uint8_t* body, uint32_t length) {
  uint64_t offset = 0;
  while (offset < length) {
    if (offset + IFF_CHUNKHEADERSIZE > length) return false;
    const uint32_t size = ReadU32(body + offset + 4);
    if (offset + IFF_CHUNKHEADERSIZE + size > length) return false;
    if (!ReadChunk(read, body + offset, body + offset + IFF_CHUNKHEADERSIZE, size)) return false;
    // The size counts the data without the header, so a PNTS chunk with 24 bytes of data moves the
    // offset by 32. The move is at least 8, so the loop ends even on empty chunks.
    offset += IFF_CHUNKHEADERSIZE + static_cast<uint64_t>(size);
  }
  return true;
}

// ---- Surfaces in SRFS order ---------------------------------------------------------------

void FreeSurfaceFields(LwtSurface* surface) {
  // Releases what the record owns but not the record, because the surfaces here are elements of an
  // array. Chained records are separate allocations and are released whole by
  // Lwt_FreeSurfaceChain.
  Mem_Free(surface->name);
  Mem_Free(surface->textureName);
  Lwt_FreeSurfaceChain(surface->next);
}

// A null text is copied as null and is no failure. The flag is only ever set to false, so several
// calls can share it and be checked once.
char* CopyText(const char* text, bool* ok) {
  if (!text) return nullptr;
  char* copy = Lwt_StrDup(text);
  if (!copy) *ok = false;
  return copy;
}

// A deep copy of a surface and its chained texture records.
bool CopySurface(const LwtSurface* from, LwtSurface* to) {
  *to = *from;
  // The assignment above also copied the source's pointers. next is cleared and both names are
  // overwritten before anything can return, so even a failed copy can be freed without touching
  // the source.
  to->next = nullptr;
  bool ok = true;
  to->name = CopyText(from->name, &ok);
  to->textureName = CopyText(from->textureName, &ok);
  if (from->next && ok) {
    to->next = static_cast<LwtSurface*>(Mem_Alloc(sizeof(LwtSurface)));
    // Recurses once per chained record. When the inner copy fails, the partly filled record is
    // released and unlinked, which leaves the caller a surface that it can still free by the usual
    // path.
    ok = to->next && CopySurface(from->next, to->next);
    if (!ok && to->next) {
      Lwt_FreeSurfaceChain(to->next);
      to->next = nullptr;
    }
  }
  return ok;
}

bool MakeDefaultSurface(LwtSurface* surface) {
  // Zeroing first leaves no texture, no chain and no flags, and makes the record fit for freeing
  // even if the name cannot be allocated.
  std::memset(surface, 0, sizeof *surface);
  surface->red = surface->green = surface->blue = 255;
  surface->name = Lwt_StrDup("Default");
  return surface->name != nullptr;
}

// One surface per SRFS name: its SURF record, or a white "Default" for a name without one.
bool OrderSurfaces(LwtRead* read) {
  const uint32_t count = read->nameCount;
  LwtSurface* ordered = static_cast<LwtSurface*>(Mem_Alloc(static_cast<size_t>(count ? count : 1) * sizeof(LwtSurface)));
  if (!ordered) return false;
  bool ok = true;
  uint32_t made = 0;
  // made also counts an entry whose copy failed, because the increment runs before ok is tested
  // again. FreeRead therefore releases that partial entry too.
  for (; made < count && ok; made++) {
    const LwtSurface* found = nullptr;
    // The first SURF with a matching name wins, without regard to case. A name listed twice gets
    // two independent deep copies, which is why records are copied and not moved. A SURF whose
    // name is not listed is dropped.
    for (uint32_t s = 0; s < read->surfaceCount && !found; s++)
      if (strcasecmp(read->surfaces[s].name, read->names[made]) == 0) found = &read->surfaces[s];
    ok = found ? CopySurface(found, &ordered[made]) : MakeDefaultSurface(&ordered[made]);
  }
  // The originals can go only after the loop, since several names may have copied from the same
  // record. The ordered array takes their place even on failure, so that FreeRead owns it.
  for (uint32_t s = 0; s < read->surfaceCount; s++) FreeSurfaceFields(&read->surfaces[s]);
  Mem_Free(read->surfaces);
  read->surfaces = ordered;
  read->surfaceCount = made;
  read->surfaceCapacity = count;
  return ok;
}

// Every polygon must name a surface and points that the object has.
bool CheckPolygons(const LwtRead* read) {
  // Runs after the surfaces are in their final order, because a polygon's number refers to that
  // order. A polygon with surface number 2 holds index 1 and so needs at least two surfaces.
  for (uint32_t p = 0; p < read->polygonCount; p++) {
    const LwtPolygon& polygon = read->polygons[p];
    if (polygon.surface >= read->surfaceCount) return false;
    for (int32_t i = 0; i < polygon.vertexCount; i++)
      if (polygon.indices[i] >= read->pointCount) return false;
  }
  return true;
}

// For the failure path only: after a successful read the points, polygons and surfaces belong to
// the caller. The counts say how much is valid, and the final clearing leaves no stale pointers
// behind.
void FreeRead(LwtRead* read) {
  Mem_Free(read->points);
  for (uint32_t p = 0; p < read->polygonCount; p++) Mem_Free(read->polygons[p].indices);
  Mem_Free(read->polygons);
  for (uint32_t s = 0; s < read->surfaceCount; s++) FreeSurfaceFields(&read->surfaces[s]);
  Mem_Free(read->surfaces);
  for (uint32_t n = 0; n < read->nameCount; n++) Mem_Free(read->names[n]);
  Mem_Free(read->names);
  std::memset(read, 0, sizeof *read);
}

// The whole object file in memory, or null.
uint8_t* LoadFile(const char* fileName, uint32_t* length) {
  File* file = File_Open(fileName, "rb");
  if (!file) return nullptr;
  const long size = File_Length(file);
  uint8_t* bytes = nullptr;
  // The upper limit keeps the length within the 32-bit values used by the parser. The extra byte
  // makes an empty file a real allocation, so null still means failure.
  if (size >= 0 && size < 0x7FFFFFFF) bytes = static_cast<uint8_t*>(Mem_Alloc(static_cast<size_t>(size) + 1));
  // A short read counts as a failure, so the parser is not given bytes that were never filled.
  if (bytes && File_Read(bytes, 1, static_cast<size_t>(size), file) != static_cast<size_t>(size)) {
    Mem_Free(bytes);
    bytes = nullptr;
  }
  File_Close(file);
  *length = bytes ? static_cast<uint32_t>(size) : 0;
  return bytes;
}

// "FORM", its size, "LWOB", then the chunks of the FORM body.
bool ParseObject(LwtRead* read, const uint8_t* bytes, uint32_t length) {
  // The length is tested first, which makes both ids and the size field readable.
  if (length < IFF_HEADERSIZE || !SameId(bytes, "FORM") || !SameId(bytes + 8, "LWOB")) return false;
  const uint32_t formSize = ReadU32(bytes + 4);
  // The FORM size includes the four bytes of "LWOB". In a file of 112 bytes it may be at most 104,
  // which leaves 100 bytes of chunks. The test against 4 comes first so that the unsigned
  // subtraction cannot wrap. Bytes after the FORM are ignored.
  if (formSize < 4 || formSize - 4 > length - IFF_HEADERSIZE) return false;
  if (!ReadChunks(read, bytes + IFF_HEADERSIZE, formSize - 4)) return false;
  // Without an SRFS chunk the surfaces stay in SURF order, and polygon numbers count in that
  // order.
  if (read->hasNames && !OrderSurfaces(read)) return false;
  return CheckPolygons(read);
}

// The data name "<path><extension>", or false when it does not fit.
bool MakeName(char* out, const char* path, const char* extension) {
  // snprintf answers the length the full text would have had, so 1024 or more means it was cut.
  // The longest name that passes has 1023 characters.
  const int written = std::snprintf(out, LWT_NAMESIZE, "%s%s", path, extension);
  return written >= 0 && written < LWT_NAMESIZE;
}

}  // namespace

// ---- Object --------------------------------------------------------------------------------

bool Lwt_ReadObject(const char* path, uint32_t* pointCount, uint32_t* polygonCount, uint32_t* surfaceCount,
                    LwtPoint** points, LwtPolygon** polygons, LwtSurface** surfaces, File** uvFile, int verbose) {
  char objectName[LWT_NAMESIZE];
  char uvName[LWT_NAMESIZE];
  // Cleared before anything can fail, so a caller that passes uvFile finds null after a failure.
  // The other outputs are written only on success.
  if (uvFile) *uvFile = nullptr;
  if (!path || !MakeName(objectName, path, ".lwo") || !MakeName(uvName, path, ".uv")) {
    ERROR_WARNING("Cannot load Lightwave object file %s.lwo", path ? path : "");
    return false;
  }
  uint32_t length = 0;
  uint8_t* bytes = LoadFile(objectName, &length);
  if (!bytes) {
    ERROR_WARNING("Cannot load Lightwave object file %s", objectName);
    return false;
  }
  if (verbose) std::fprintf(stderr, "Loading Lightwave Object file %s\n", objectName);
  LwtRead read = {};
  read.verbose = verbose;
  const bool parsed = ParseObject(&read, bytes, length);
  // The points, indices and texts have all been copied out by now, so the file image can go
  // whether or not the parse succeeded.
  Mem_Free(bytes);
  if (!parsed) {
    ERROR_WARNING("Error in Lightwave file %s", objectName);
    FreeRead(&read);
    return false;
  }
  // Opened last, when nothing after it can fail, so no error path has to close it. A missing ".uv"
  // file is no error. The open file passes to the caller.
  if (uvFile && File_Exists(uvName)) {
    *uvFile = File_Open(uvName, "rb");
    if (*uvFile && verbose) std::fprintf(stderr, "UV file \"%s\" found\n", uvName);
  }
  *pointCount = read.pointCount;
  *polygonCount = read.polygonCount;
  *surfaceCount = read.surfaceCount;
  *points = read.points;
  *polygons = read.polygons;
  *surfaces = read.surfaces;
  // The names served only to order the surfaces. The three arrays have just been handed over, so
  // FreeRead must not be used here.
  for (uint32_t n = 0; n < read.nameCount; n++) Mem_Free(read.names[n]);
  Mem_Free(read.names);
  return true;
}

bool Lwt_Load(const char* path, LwtObject** out, int verbose) {
  *out = nullptr;
  LwtObject* object = static_cast<LwtObject*>(Mem_Alloc(sizeof(LwtObject)));
  if (!object) return false;
  // Zeroed so that Lwt_Free can be used on a partly built object from here on.
  std::memset(object, 0, sizeof *object);
  // The folder part: up to and including the last separator.
  const char* end = path;
  // end stops just behind the last separator of either kind. For "models/ships/raider" the folder
  // is "models/ships/", 13 characters long; without a separator it is an empty text. A null path
  // skips the loop and is refused by Lwt_ReadObject below.
  for (const char* p = path; p && *p; p++)
    if (*p == '\\' || *p == '/') end = p + 1;
  const size_t folderLength = path ? static_cast<size_t>(end - path) : 0;
  object->directory = static_cast<char*>(Mem_Alloc(folderLength + 1));
  if (!object->directory) {
    Lwt_Free(object);
    return false;
  }
  if (folderLength) std::memcpy(object->directory, path, folderLength);
  object->directory[folderLength] = '\0';
  if (!Lwt_ReadObject(path, &object->pointCount, &object->polygonCount, &object->surfaceCount, &object->points,
                      &object->polygons, &object->surfaces, &object->uvFile, verbose)) {
    Lwt_Free(object);
    return false;
  }
  char uvName[LWT_NAMESIZE];
  if (object->uvFile && MakeName(uvName, path, ".uv")) object->uvName = Lwt_StrDup(uvName);
  *out = object;
  return true;
}

// For separately allocated records only, not for elements of a surface array. next is read before
// its record is released. A null chain is allowed.
void Lwt_FreeSurfaceChain(LwtSurface* surface) {
  while (surface) {
    LwtSurface* next = surface->next;
    Mem_Free(surface->name);
    Mem_Free(surface->textureName);
    Mem_Free(surface);
    surface = next;
  }
}

// Accepts null and objects that Lwt_Load built only in part. It also closes the ".uv" file if the
// object still holds one, so that file must not be closed elsewhere while the pointer remains set.
bool Lwt_Free(LwtObject* object) {
  if (!object) return true;
  if (object->uvFile) File_Close(object->uvFile);
  Mem_Free(object->uvName);
  for (uint32_t s = 0; s < object->surfaceCount; s++) FreeSurfaceFields(&object->surfaces[s]);
  Mem_Free(object->surfaces);
  for (uint32_t p = 0; p < object->polygonCount; p++) Mem_Free(object->polygons[p].indices);
  Mem_Free(object->polygons);
  Mem_Free(object->points);
  Mem_Free(object->directory);
  Mem_Free(object);
  return true;
}

// Only the start of the text is compared, without regard to case: "Cylindrical Image Map" gives 1.
// Null and unknown texts give 0, the same as planar, so the caller cannot tell them apart.
uint32_t Lwt_GetMappingType(const char* text) {
  if (!text) return 0;
  if (strncasecmp(text, "PLANAR", 6) == 0) return 0;
  if (strncasecmp(text, "CYLINDRICAL", 11) == 0) return 1;
  if (strncasecmp(text, "SPHERICAL", 9) == 0) return 2;
  return 0;
}

// position is the offset of the match from the start of text, and length is that of sub. Either
// pointer may be null, and without a match neither value is written.
const char* Lwt_FindString(const char* text, const char* sub, int* position, int* length) {
  const char* found = Util_StrIStr(text, sub);
  if (!found) return nullptr;
  if (position) *position = static_cast<int>(found - text);
  if (length) *length = static_cast<int>(std::strlen(sub));
  return found;
}

// Takes four bytes, highest first, and moves the cursor past them; the caller must make sure they
// are there. 00 00 01 02 reads as 258. The casts come before the shifts because a high byte
// shifted by 24 would not fit a signed int.
void Lwt_ReadBigEndian32(const uint8_t** cursor, uint32_t* value) {
  const uint8_t* b = *cursor;
  *value = (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
           (static_cast<uint32_t>(b[2]) << 8) | b[3];
  *cursor = b + 4;
}

// Zero-filled to an even size, the way the names lie in the file.
char* Lwt_StrDup(const char* text) {
  const size_t length = std::strlen(text);
  // Adds the terminator and rounds up to even: "abc" takes 4 bytes and "abcd" takes 6. At least
  // one zero byte always follows the text. The caller owns the copy and releases it with Mem_Free.
  const size_t size = (length + 2) & ~static_cast<size_t>(1);
  char* copy = static_cast<char*>(Mem_Alloc(size));
  if (!copy) return nullptr;
  std::memset(copy, 0, size);
  std::memcpy(copy, text, length);
  return copy;
}
