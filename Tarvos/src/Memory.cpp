// Memory: the engine's allocator and the numbered memory-handle table.
#include "Memory.h"

#include <cstdlib>

#include "Error.h"

namespace {

enum { MEM_INUSE = 0x1 };

struct MemHandleEntry {
  void* block;
  unsigned int flags;
};

MemHandleEntry memHandles[MEM_MAXHANDLES];

// The entry of a handle that is in use, or null after the matching warning.
MemHandleEntry* CheckedEntry(int handle) {
  if (handle < 0 || handle >= MEM_MAXHANDLES) {
    ERROR_WARNING("Handle is out of range");
    return nullptr;
  }
  MemHandleEntry* entry = &memHandles[handle];
  if (!(entry->flags & MEM_INUSE)) {
    ERROR_WARNING("Handle has already been freed");
    return nullptr;
  }
  return entry;
}

}  // namespace

void* Mem_Alloc(size_t size) { return std::malloc(size); }

void* Mem_ReAlloc(void* block, size_t size) { return std::realloc(block, size); }

void Mem_Free(void* block) { std::free(block); }

// Forgets the blocks without freeing them, so it belongs before the first Mem_AllocHandle.
void Mem_Initialise(void) {
  for (MemHandleEntry& entry : memHandles) {
    entry.block = nullptr;
    entry.flags = 0;
  }
}

void Mem_Shutdown(int) {}

// Scans from 0 and hands out the lowest free number, so a freed handle is soon used again: with 0,
// 1 and 2 in use, freeing 1 makes the next call return 1.
int Mem_AllocHandle(size_t size) {
  for (int handle = 0; handle < MEM_MAXHANDLES; handle++) {
    MemHandleEntry& entry = memHandles[handle];
    if (entry.flags & MEM_INUSE) continue;
    void* block = Mem_Alloc(size);
    if (block == nullptr) return -1;
    // The entry is marked only once the block exists, so a failed allocation leaves it free and
    // the caller gets -1.
    entry.block = block;
    entry.flags |= MEM_INUSE;
    return handle;
  }
  ERROR_FATAL("Run out of memory handles");
  return -1;
}

void Mem_FreeHandle(int handle) {
  MemHandleEntry* entry = CheckedEntry(handle);
  if (entry == nullptr) return;
  Mem_Free(entry->block);
  entry->block = nullptr;
  // Clearing the flags turns a second free of this number into CheckedEntry's warning, until the
  // number is handed out again.
  entry->flags = 0;
}

void* Mem_AddressHandle(int handle) {
  const MemHandleEntry* entry = CheckedEntry(handle);
  return entry != nullptr ? entry->block : nullptr;
}
