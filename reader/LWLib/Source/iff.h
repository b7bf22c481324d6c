// iff: reads a LightWave object file (IFF "FORM" of type "LWOB") whole into memory, lists its
// chunks and hands each to the handler registered for its four-letter ID. Chunk data is not
// copied: handlers get pointers into the body, which lives until Iff_Free. Numbers in the
// file are big-endian.
#pragma once

#include <cstdint>

struct IffChunk {
  uint32_t size;   // data bytes
  uint8_t* data;   // into the body, just past the chunk header
  char id[4];      // not terminated
  IffChunk* next;  // the chunk before this one in the file
};

struct IffFile {
  uint32_t bodyLength;  // FORM size minus 4
  IffChunk* chunks;     // the LAST chunk of the file first
  uint8_t* body;        // tracked block
};

// The handler's result is ignored.
using IffHandlerFunction = int (*)(uint32_t size, uint8_t* data, void* user);

struct IffHandler {
  char id[4];
  IffHandlerFunction handler;
  IffHandler* next;
  void* user;
};

// True when the file was read and every chunk lies inside the body. On failure the record
// is left empty and the file closed; a bad file is reported as a warning.
bool Iff_ReadFile(IffFile* out, const char* path);
void Iff_Free(IffFile* file);

// One global registry, at most one handler per ID: false when the ID has one already (that
// one stays) or memory runs out. Clear it before the next file is read.
bool Iff_RegisterHandler(const char* id, IffHandlerFunction handler, void* user);
void Iff_ClearHandlers(void);
// Calls the handler of every chunk that has one, from the head of the chunk list (the last
// chunk of the file first); chunks without a handler are passed over silently.
void Iff_DispatchChunks(IffFile* file);

bool Iff_CompareId(const char* a, const char* b);
void Iff_CopyId(char* to, const char* from);
uint32_t Iff_ReadU32BE(const uint8_t* bytes);
IffHandler* Iff_FindHandler(const char* id, IffHandler* list);
