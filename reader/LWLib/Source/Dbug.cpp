// Dbug: tracked allocation and debug output.
#include "Dbug.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------------------
// Tracked allocation

static LibMemSlot g_slots[LIBMEM_MAXSLOTS];
static uint32_t g_allocationsMade;
static uint32_t g_blocksFreed;
// No slot below this index is free, so the search for the lowest free slot starts here.
static int32_t g_firstFreeHint;

// Live blocks by address (open addressing, linear probing): a free or a lookup finds its
// slot without walking the table. Each bucket holds a slot index, or -1.
enum { LIBMEM_BUCKETS = 131072 };
static int32_t g_buckets[LIBMEM_BUCKETS];
static bool g_bucketsReady;

static void LibMem_PrepareBuckets(void) {
  if (g_bucketsReady) return;
  for (int32_t& bucket : g_buckets) bucket = -1;
  g_bucketsReady = true;
}

static uint32_t LibMem_Hash(const void* block) {
  uint64_t key = reinterpret_cast<uintptr_t>(block) >> 4;
  key *= 0x9E3779B97F4A7C15ull;
  return static_cast<uint32_t>(key >> 40) & (LIBMEM_BUCKETS - 1);
}

static void LibMem_InsertBucket(int32_t slot) {
  uint32_t i = LibMem_Hash(g_slots[slot].pointer);
  while (g_buckets[i] != -1) i = (i + 1) & (LIBMEM_BUCKETS - 1);
  g_buckets[i] = slot;
}

static int32_t LibMem_FindBucket(const void* block) {
  LibMem_PrepareBuckets();
  for (uint32_t i = LibMem_Hash(block);; i = (i + 1) & (LIBMEM_BUCKETS - 1)) {
    const int32_t slot = g_buckets[i];
    if (slot == -1) return -1;
    if (g_slots[slot].pointer == block) return static_cast<int32_t>(i);
  }
}

// Removes a bucket and moves later members of its probe run back, so no lookup stops early.
static void LibMem_RemoveBucket(uint32_t hole) {
  uint32_t i = hole;
  for (;;) {
    i = (i + 1) & (LIBMEM_BUCKETS - 1);
    const int32_t slot = g_buckets[i];
    if (slot == -1) break;
    const uint32_t home = LibMem_Hash(g_slots[slot].pointer);
    const bool movable = hole <= i ? (home <= hole || home > i) : (home <= hole && home > i);
    if (movable) {
      g_buckets[hole] = slot;
      hole = i;
    }
  }
  g_buckets[hole] = -1;
}

int32_t LibMem_FindFreeSlot(void) {
  for (int32_t i = g_firstFreeHint; i < LIBMEM_MAXSLOTS; i++) {
    if (!g_slots[i].inUse) {
      g_firstFreeHint = i;
      return i;
    }
  }
  g_firstFreeHint = LIBMEM_MAXSLOTS;
  return -1;
}

int32_t LibMem_FindSlot(const void* block) {
  if (block == nullptr) return -1;
  const int32_t bucket = LibMem_FindBucket(block);
  return bucket < 0 ? -1 : g_buckets[bucket];
}

static void Dbug_Output(const char* text) {
  const size_t length = std::strlen(text);
  std::fputs(text, stderr);
  if (length == 0 || text[length - 1] != '\n') std::fputc('\n', stderr);
}

void* LibMem_Alloc(size_t size, const char* sourceFile, int32_t line) {
  LibMem_PrepareBuckets();
  if (size > UINT32_MAX) return nullptr;
  const int32_t slot = LibMem_FindFreeSlot();
  if (slot < 0) return nullptr;
  // A zero-byte request still gets a distinct block, so that it can be told from failure.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) return nullptr;
  LibMemSlot& entry = g_slots[slot];
  entry.inUse = 1;
  entry.pointer = block;
  entry.sourceFile = sourceFile;
  entry.line = line;
  entry.size = static_cast<uint32_t>(size);
  LibMem_InsertBucket(slot);
  g_firstFreeHint = slot + 1;
  g_allocationsMade++;
  return block;
}

void* LibMem_AllocCleared(size_t size, const char* sourceFile, int32_t line) {
  void* block = LibMem_Alloc(size, sourceFile, line);
  if (block != nullptr) std::memset(block, 0, size);
  return block;
}

char* LibMem_CopyText(const char* text, size_t length, const char* sourceFile, int32_t line) {
  char* copy = static_cast<char*>(LibMem_Alloc(length + 1, sourceFile, line));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = 0;
  return copy;
}

void LibMem_Free(void* block, const char* sourceFile, int32_t line) {
  if (block == nullptr) return;
  const int32_t bucket = LibMem_FindBucket(block);
  if (bucket < 0) {
    char text[256];
    std::snprintf(text, sizeof text, "%s(%i): Attempt to free corrupt pointer\n", sourceFile, line);
    Dbug_Output(text);
    return;
  }
  const int32_t slot = g_buckets[bucket];
  LibMem_RemoveBucket(static_cast<uint32_t>(bucket));
  g_slots[slot].inUse = 0;
  g_slots[slot].pointer = nullptr;
  if (slot < g_firstFreeHint) g_firstFreeHint = slot;
  g_blocksFreed++;
  std::free(block);
}

uint32_t LibMem_ReportLeaks(void) {
  // Live blocks sit in the lowest slots, so the walk ends at the last of them rather than
  // at the end of the table.
  const uint32_t live = g_allocationsMade - g_blocksFreed;
  uint32_t found = 0;
  for (int32_t i = 0; i < LIBMEM_MAXSLOTS && found < live; i++) {
    const LibMemSlot& entry = g_slots[i];
    if (!entry.inUse) continue;
    found++;
    char text[256];
    std::snprintf(text, sizeof text, "%s(%i) : %i bytes of unfreed memory\n", entry.sourceFile, entry.line,
                  static_cast<int>(entry.size));
    Dbug_Output(text);
  }
  return g_allocationsMade - g_blocksFreed;
}

// ---------------------------------------------------------------------------------------
// Debug output

static int32_t g_mode = DBUG_MODE_BOX;
static char g_formatBuffer[DBUG_BUFFER_SIZE];
static DbugAskFunction g_ask;

void Dbug_SetAskFunction(DbugAskFunction ask) { g_ask = ask; }

// Breaks only when a debugger is attached; otherwise the signal would end the program.
static void Dbug_Break(void) {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return;
  char line[256];
  long tracer = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, "TracerPid:", 10) == 0) {
      tracer = std::strtol(line + 10, nullptr, 10);
      break;
    }
  }
  std::fclose(status);
  if (tracer != 0) std::raise(SIGTRAP);
}

void Dbug_Message(const char* text, const char* kind, const char* sourceFile, int32_t line) {
  char message[DBUG_BUFFER_SIZE];
  std::snprintf(message, sizeof message, "%s(%i): %s %s", sourceFile, line, kind, text);
  if (g_mode == DBUG_MODE_DEBUGGER) {
    Dbug_Output(message);
  } else if (g_mode == DBUG_MODE_BOX) {
    if (g_ask == nullptr) {
      Dbug_Output(message);
    } else if (g_ask(message, "Debug Application ?: ")) {
      Dbug_Break();
    }
  }
}

void Dbug_SetMode(int32_t mode) {
  if (mode >= DBUG_MODE_DEBUGGER && mode <= DBUG_MODE_SILENT) {
    g_mode = mode;
    return;
  }
  Dbug_Message("Invalid debugging mode - debug the debugger!", "Warning:", __FILE_NAME__, __LINE__);
}

int32_t Dbug_GetMode(void) { return g_mode; }

const char* Dbug_Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(g_formatBuffer, sizeof g_formatBuffer, format, args);
  va_end(args);
  return g_formatBuffer;
}
