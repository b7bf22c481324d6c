// Wad: numbered archives of data files ("WWAD"), each entry stored plain or RNC-packed.
// Up to ten archives are loaded at once and up to a hundred entries open; the writer
// builds an archive from files on disk and from the entries of a loaded archive.
//
// Layout (little-endian 32-bit numbers): "WWAD", count n, n lookup names and n source
// names (each ending with a zero byte), n entry headers of 16 bytes, then the data.
#pragma once

#include <cstdint>
#include <cstdio>

enum {
  WAD_MAXWADS = 10,
  WAD_MAXHANDLES = 100,
  WAD_MAXNAME = 4096,              // a name holds at most WAD_MAXNAME - 1 characters
  WAD_MAXCOMPRESSED = 1048576,     // entries this long or longer are always stored plain
};

// Entry header flags; the writer's request flags share the first two bits.
enum {
  WAD_FLAG_EMPTY = 0,       // the source file was missing when the archive was written
  WAD_FLAG_PLAIN = 1,
  WAD_FLAG_COMPRESS = 2,    // RNC-packed (header) / pack it (request)
  WAD_FLAG_FROMWAD = 4,     // request: take the entry from the existing archive
};

struct WadEntryHeader {
  uint32_t flags;
  uint32_t storedSize;  // bytes in the archive
  uint32_t length;      // bytes once unpacked
  uint32_t offset;      // from the start of the archive file
};

struct Wad {
  FILE* stream;
  int active;
  char** lookupNames;   // paths relative to the data folder, matched ignoring case
  char** sourceNames;   // where the writer took each entry from; kept, never used
  WadEntryHeader* headers;
  int count;
};

// The writer reports each entry (stage text of the pass, percent, its lookup name), each
// stage change (name null) and each error (error 1, the message in name).
typedef void (*WadProgressCallback)(int percent, int error, const char* name, const char* stage);

int Wad_Load(const char* path);
void Wad_Close(int slot);
// Lookup names match ignoring case, with '/' and '\' alike.
int Wad_FindEntry(const char* name, int slot);          // slot -1: archives 9 down to 0
int Wad_FindEntryInWad(const char* name, int slot);
int Wad_FileOpen(const char* name, int slot);           // slot -1: archives 9 down to 0
int Wad_LoadEntry(const char* name, int slot);
void Wad_FileClose(int handle);
// An open entry's data holds one zero byte behind its length.
void* Wad_GetHandleData(int handle);
void* Wad_FileGetPointer(int handle);
int Wad_FileLength(int handle);
int Wad_GetEntryLength(int slot, int index);
int Wad_GetEntryStoredSize(int slot, int index);
int Wad_CheckEntryFlags(int slot, int index);
Wad* Wad_Get(int slot);
int Wad_GetFreeSlot(void);
int Wad_GetFreeHandle(void);

// Reads up to a zero byte into buffer (size bytes): the text's length, or -1 when the
// stream ends first or the text does not fit.
int Wad_ReadString(FILE* stream, char* buffer, int size);
long Wad_GetFileLength(FILE* stream);
int Wad_FileExists(const char* path);

// Packs with RNC method 2: the packed size, or 0. The packed block is handed over through
// result (freed with Mem_Free), or freed when result is null.
int Wad_CompressBuffer(const void* data, void** result, int length);

// Writes an archive of count entries. flags are the request flags above, one per entry;
// entries of WAD_MAXCOMPRESSED bytes or more have WAD_FLAG_COMPRESS cleared and
// WAD_FLAG_PLAIN set. The archive is written beside outputPath and renamed over it, so a
// failed save leaves any old archive as it was. Answers 1 on success, 0 on failure.
int Wad_Save(const char* outputPath, const char* const* sourceNames, const char* const* lookupNames,
             unsigned int* flags, int count, int existingSlot, WadProgressCallback progress);

// The optional text log "wad.log" in the user's data folder.
void Wad_EnableLog(int on);
void Wad_Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Wad_DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
