// File: checked, counted file access.
#include "File.h"

#include <cstring>
#include <string>

#include "Dbug.h"
#include "platform/system/FileNames.h"

// Wraps C streams with name resolution, null checks and a count of the streams now open. Opens
// resolve the name first and raise the count only once a stream exists; the matching close lowers
// it. A stream must therefore end through its own partner: LibFile_Open with LibFile_Close,
// LibFile_OpenReplacing with LibFile_CloseReplacing or LibFile_AbandonReplacing. LibFile_Load
// joins open, read and close in one call.
static int32_t g_openCount;

bool LibFile_ResolveName(const char* path, char* out, size_t size, bool matchLast) {
  // Both lengths must leave room for the terminator: a 4,096-byte buffer takes at most 4,095
  // characters. The resolved name is measured again before it is copied.
  if (size == 0 || std::strlen(path) >= size) return false;
  const std::string resolved = platform::ResolveFileName(path, matchLast);
  if (resolved.size() >= size) return false;
  std::memcpy(out, resolved.c_str(), resolved.size() + 1);
  return true;
}

// Names from data use '\' and any case: reads find the file whatever its case, writes land
// on the name as given (only its folders are matched).
static FILE* LibFile_OpenResolved(const char* path, const char* mode) {
  char resolved[LIBFILE_NAME_SIZE];
  // Any of 'w', 'a' or '+' counts as writing, so "r+b" also keeps the last component as given,
  // while "rb" matches it.
  const bool writes = std::strpbrk(mode, "wa+") != nullptr;
  if (!LibFile_ResolveName(path, resolved, sizeof resolved, !writes)) return std::fopen(path, mode);
  return std::fopen(resolved, mode);
}

FILE* LibFile_Open(const char* path, const char* mode) {
  FILE* file = LibFile_OpenResolved(path, mode);
  // The warning shows the caller's name, not the resolved one. A failed open leaves the count
  // alone, so it needs no close.
  if (file == nullptr) {
    DBUG_WARNING(Dbug_Format("Could not open file %s - mode %s", path, mode));
    return nullptr;
  }
  g_openCount++;
  return file;
}

void LibFile_Close(FILE* file) {
  if (file == nullptr) {
    DBUG_WARNING("Attempt to close a NULL file handle");
    return;
  }
  std::fclose(file);
  g_openCount--;
}

FILE* LibFile_OpenReplacing(const char* path, platform::ReplacingFile* file) {
  char resolved[LIBFILE_NAME_SIZE];
  // A name too long to resolve is used as given.
  const char* name = LibFile_ResolveName(path, resolved, sizeof resolved, false) ? resolved : path;
  if (!platform::BeginReplace(*file, name)) {
    DBUG_WARNING(Dbug_Format("Could not open file %s - mode %s", path, "w"));
    return nullptr;
  }
  g_openCount++;
  // The stream still belongs to the ReplacingFile. Passing it to LibFile_Close would close it
  // before CommitReplace has done its work.
  return file->stream;
}

bool LibFile_CloseReplacing(platform::ReplacingFile* file) {
  if (file->stream == nullptr) {
    DBUG_WARNING("Attempt to close a NULL file handle");
    return false;
  }
  // The count drops before the outcome is known, because the stream is finished with either way.
  g_openCount--;
  if (platform::CommitReplace(*file)) return true;
  DBUG_WARNING(Dbug_Format("Could not write %s: %s", file->path.c_str(), std::strerror(file->error)));
  return false;
}

void LibFile_AbandonReplacing(platform::ReplacingFile* file) {
  // Unlike the close, a null stream passes without a warning and leaves the count alone.
  if (file->stream == nullptr) return;
  g_openCount--;
  platform::AbandonReplace(*file);
}

size_t LibFile_Read(void* buffer, size_t size, size_t count, FILE* file) {
  if (buffer == nullptr) {
    DBUG_WARNING("Attempt to fread into an empty buffer");
    return 0;
  }
  if (file == nullptr) {
    DBUG_WARNING("Attempt to fread from a NULL file handle");
    return 0;
  }
  // Counts whole items: 22 bytes left, read as items of 4, answer 5.
  return std::fread(buffer, size, count, file);
}

size_t LibFile_Write(const void* buffer, size_t size, size_t count, FILE* file) {
  if (buffer == nullptr) {
    DBUG_WARNING("Attempt to fwrite into an empty buffer");
    return 0;
  }
  if (file == nullptr) {
    DBUG_WARNING("Attempt to fwrite from a NULL file handle");
    return 0;
  }
  return std::fwrite(buffer, size, count, file);
}

int LibFile_Seek(FILE* file, int64_t offset, int origin) {
  if (file == nullptr) {
    DBUG_WARNING("Attempt to fseek with a NULL file handle");
    return -1;
  }
  return fseeko(file, static_cast<off_t>(offset), origin);
}

int64_t LibFile_Tell(FILE* file) {
  if (file == nullptr) {
    DBUG_WARNING("Attempt to ftell with a NULL file handle");
    return -1;
  }
  return static_cast<int64_t>(ftello(file));
}

int64_t LibFile_Length(FILE* file) {
  if (file == nullptr) {
    DBUG_WARNING("Attempt to flen with a NULL file handle");
    return -1;
  }
  const off_t here = ftello(file);
  // The length is found by seeking to the end, so a stream that cannot seek answers -1.
  if (here < 0 || fseeko(file, 0, SEEK_END) != 0) return -1;
  const off_t length = ftello(file);
  fseeko(file, here, SEEK_SET);
  return static_cast<int64_t>(length);
}

bool LibFile_Exists(const char* path) {
  // Bypasses LibFile_Open so that a missing file causes no warning; the plain fclose matches that
  // uncounted open.
  FILE* file = LibFile_OpenResolved(path, "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

int32_t LibFile_GetOpenCount(void) { return g_openCount; }

static uint8_t* LibFile_ReadAll(FILE* file, uint32_t extra, uint32_t* length) {
  const int64_t size = LibFile_Length(file);
  // Keeps size plus extra within 32 bits: with one extra byte the longest file is 4,294,967,294
  // bytes. The seek is needed because LibFile_Length puts the position back where it found it.
  if (size < 0 || size > static_cast<int64_t>(UINT32_MAX - extra) || LibFile_Seek(file, 0, LIBFILE_START) != 0)
    return nullptr;
  uint8_t* block = static_cast<uint8_t*>(LIBMEM_ALLOC(static_cast<size_t>(size) + extra));
  if (block == nullptr) return nullptr;
  // An empty file skips the read and still yields a block. The extra bytes are not written here,
  // and the length is set only on success.
  if (size > 0 && LibFile_Read(block, 1, static_cast<size_t>(size), file) != static_cast<size_t>(size)) {
    LIBMEM_FREE(block);
    return nullptr;
  }
  *length = static_cast<uint32_t>(size);
  return block;
}

uint8_t* LibFile_Load(const char* path, const char* mode, uint32_t extra, uint32_t* length) {
  FILE* file = LibFile_Open(path, mode);
  if (file == nullptr) return nullptr;
  // The file is closed whether or not the read worked; the caller owns the block and frees it with
  // LIBMEM_FREE.
  uint8_t* block = LibFile_ReadAll(file, extra, length);
  LibFile_Close(file);
  return block;
}
