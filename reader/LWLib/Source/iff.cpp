// iff: IFF chunk reader.
#include "iff.h"

#include <cstring>

#include "Dbug.h"
#include "File.h"

// Reads one IFF object file into a single memory block, checks its structure and passes its chunks
// through a global handler registry. Iff_ReadFile runs the header check, the body read and the
// chunk listing in that order, each relying on what the one before left in the IffFile, and undoes
// everything when a step fails. A caller then registers handlers, dispatches and clears the
// registry. Chunk data points into the body, so Iff_Free must wait until nothing uses it.
enum { IFF_HEADER_SIZE = 12, IFF_CHUNK_HEADER_SIZE = 8 };

static IffHandler* g_handlers;

bool Iff_CompareId(const char* a, const char* b) { return std::memcmp(a, b, 4) == 0; }

void Iff_CopyId(char* to, const char* from) { std::memcpy(to, from, 4); }

uint32_t Iff_ReadU32BE(const uint8_t* bytes) {
  // Each byte is widened to unsigned before shifting: a promoted signed int could not hold a top
  // byte of 0x80 or more moved up by 24.
  return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
         (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
}

IffHandler* Iff_FindHandler(const char* id, IffHandler* list) {
  for (IffHandler* handler = list; handler != nullptr; handler = handler->next)
    if (Iff_CompareId(handler->id, id)) return handler;
  return nullptr;
}

static bool Iff_ReadHeader(FILE* file, IffFile* out, const char* path) {
  uint8_t header[IFF_HEADER_SIZE];
  if (LibFile_Read(header, 1, sizeof header, file) != sizeof header ||
      !Iff_CompareId(reinterpret_cast<const char*>(header), "FORM") ||
      !Iff_CompareId(reinterpret_cast<const char*>(header + 8), "LWOB")) {
    DBUG_WARNING(Dbug_Format("%s is not a LightWave object", path));
    return false;
  }
  // For a file of 100 bytes the largest FORM size accepted is 92, as 92 - 4 equals the 88 bytes
  // after the header; bytes past the FORM are not read. The test for less than 4 also keeps
  // bodyLength from wrapping below zero.
  const uint32_t formSize = Iff_ReadU32BE(header + 4);
  const int64_t fileLength = LibFile_Length(file);
  // The FORM size counts the type word; a body the file does not hold is refused before
  // anything is allocated for it.
  if (formSize < 4 || fileLength < 0 || static_cast<int64_t>(formSize) - 4 > fileLength - IFF_HEADER_SIZE) {
    DBUG_WARNING(Dbug_Format("%s: FORM size %u does not match the file", path, formSize));
    return false;
  }
  out->bodyLength = formSize - 4;
  return true;
}

static bool Iff_ReadBody(FILE* file, IffFile* out) {
  out->body = static_cast<uint8_t*>(LIBMEM_ALLOC(out->bodyLength));
  if (out->body == nullptr) return false;
  return LibFile_Read(out->body, 1, out->bodyLength, file) == out->bodyLength;
}

static IffChunk* Iff_NewChunk(void) { return static_cast<IffChunk*>(LIBMEM_ALLOC_CLEARED(sizeof(IffChunk))); }

// Chunks follow each other with no pad byte after odd data. Every chunk, header and data,
// must lie inside the body.
static bool Iff_ListChunks(IffFile* out, const char* path) {
  // 64-bit, so adding a chunk size near 4 GiB cannot wrap round and pass the checks against the
  // body length.
  uint64_t offset = 0;
  while (offset < out->bodyLength) {
    if (offset + IFF_CHUNK_HEADER_SIZE > out->bodyLength) {
      DBUG_WARNING(Dbug_Format("%s: chunk header at %llu runs past the file", path,
                               static_cast<unsigned long long>(offset)));
      return false;
    }
    const uint8_t* header = out->body + offset;
    const uint32_t size = Iff_ReadU32BE(header + 4);
    if (offset + IFF_CHUNK_HEADER_SIZE + size > out->bodyLength) {
      DBUG_WARNING(Dbug_Format("%s: chunk %.4s of %u bytes runs past the file", path,
                               reinterpret_cast<const char*>(header), size));
      return false;
    }
    IffChunk* chunk = Iff_NewChunk();
    // Chunks listed so far stay linked in out; Iff_ReadFile releases them when this fails.
    if (chunk == nullptr) return false;
    Iff_CopyId(chunk->id, reinterpret_cast<const char*>(header));
    chunk->size = size;
    chunk->data = out->body + offset + IFF_CHUNK_HEADER_SIZE;
    chunk->next = out->chunks;
    out->chunks = chunk;
    offset += IFF_CHUNK_HEADER_SIZE + static_cast<uint64_t>(size);
  }
  return true;
}

bool Iff_ReadFile(IffFile* out, const char* path) {
  std::memset(out, 0, sizeof *out);
  FILE* file = LibFile_Open(path, "rb");
  if (file == nullptr) return false;
  const bool read = Iff_ReadHeader(file, out, path) && Iff_ReadBody(file, out) && Iff_ListChunks(out, path);
  LibFile_Close(file);
  // The steps may have left a body and part of a chunk list; freeing also zeroes the record, so
  // the caller has nothing to release.
  if (!read) Iff_Free(out);
  return read;
}

void Iff_Free(IffFile* file) {
  IffChunk* chunk = file->chunks;
  while (chunk != nullptr) {
    IffChunk* next = chunk->next;
    LIBMEM_FREE(chunk);
    chunk = next;
  }
  LIBMEM_FREE(file->body);
  std::memset(file, 0, sizeof *file);
}

bool Iff_RegisterHandler(const char* id, IffHandlerFunction function, void* user) {
  if (Iff_FindHandler(id, g_handlers) != nullptr) return false;
  IffHandler* handler = static_cast<IffHandler*>(LIBMEM_ALLOC(sizeof(IffHandler)));
  if (handler == nullptr) return false;
  Iff_CopyId(handler->id, id);
  handler->handler = function;
  // Kept as given and handed back at dispatch, so what it points to must outlive the registration.
  handler->user = user;
  handler->next = g_handlers;
  g_handlers = handler;
  return true;
}

void Iff_ClearHandlers(void) {
  while (g_handlers != nullptr) {
    IffHandler* next = g_handlers->next;
    LIBMEM_FREE(g_handlers);
    g_handlers = next;
  }
}

void Iff_DispatchChunks(IffFile* file) {
  for (IffChunk* chunk = file->chunks; chunk != nullptr; chunk = chunk->next) {
    IffHandler* handler = Iff_FindHandler(chunk->id, g_handlers);
    if (handler != nullptr) handler->handler(chunk->size, chunk->data, handler->user);
  }
}
