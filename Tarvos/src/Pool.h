// Pool: the engine's pooled records. Records live in blocks, block n holding 2 to the power n
// records, with a free list through each record's next field; a record in use points to
// itself. Every record has a handle, its running number over the blocks plus one (0 is
// none), so that texts can name a record without holding its address. Each pool sets how
// many blocks it may grow to; the next block after that is refused.
#pragma once

#include <cstdint>
#include <cstring>

#include "Error.h"
#include "Memory.h"

enum { POOL_MAXBLOCKS = 32 };

template <typename Record>
struct Pool {
  Record* blocks[POOL_MAXBLOCKS] = {};
  int blockCount = 0;
  Record* freeList = nullptr;
  const char* sourceFile;  // the owning module, named in its fatal errors
  int blockLimit;

  Pool(const char* owner, int limit) : sourceFile(owner), blockLimit(limit < POOL_MAXBLOCKS ? limit : POOL_MAXBLOCKS) {}

  // Forgets every block without freeing it (as at start-up).
  void Clear() {
    std::memset(blocks, 0, sizeof blocks);
    blockCount = 0;
    freeList = nullptr;
  }

  // A zeroed record marked in use; null after a fatal error that was ignored.
  Record* Take(int line) {
    if (freeList == nullptr && !Grow(line)) return nullptr;
    Record* record = freeList;
    freeList = record->next;
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    record->next = record;
    return record;
  }

  void Give(Record* record) {
    record->next = freeList;
    freeList = record;
  }

  static bool InUse(const Record* record) { return record != nullptr && record->next == record; }

  template <typename Visit>
  void ForEachInUse(Visit visit) {
    for (int n = 0; n < blockCount; n++) {
      for (uint32_t i = 0; i < (1u << n); i++) {
        Record* record = &blocks[n][i];
        if (InUse(record)) visit(record);
      }
    }
  }

  void FreeBlocks() {
    for (int n = 0; n < blockCount; n++) Mem_Free(blocks[n]);
    Clear();
  }

  uint32_t HandleOf(const Record* record) const {
    for (int n = 0; n < blockCount; n++) {
      const uint32_t count = 1u << n;
      if (record >= blocks[n] && record < blocks[n] + count)
        return count + static_cast<uint32_t>(record - blocks[n]);  // (2^n - 1) + index + 1
    }
    return 0;
  }

  // The record in use that a handle names, or null.
  Record* FromHandle(uint32_t handle) const {
    if (handle == 0) return nullptr;
    int n = 0;
    while (n < 31 && (handle >> (n + 1)) != 0) n++;  // block n holds the handles 2^n .. 2^(n+1) - 1
    if (n >= blockCount) return nullptr;
    Record* record = &blocks[n][handle - (1u << n)];
    return InUse(record) ? record : nullptr;
  }

 private:
  bool Grow(int line) {
    if (blockCount >= blockLimit) {
      Error_Fatal(sourceFile, line, "Run out of lists");
      return false;
    }
    const size_t count = size_t{1} << blockCount;
    const size_t bytes = count * sizeof(Record);
    Record* block = static_cast<Record*>(Mem_Alloc(bytes));
    if (block == nullptr) {
      Error_Fatal(sourceFile, line, "Unable to allocate %d bytes of memory for new list.\n", static_cast<int>(bytes));
      return false;
    }
    std::memset(static_cast<void*>(block), 0, bytes);
    for (size_t i = 0; i < count; i++) block[i].next = i + 1 < count ? &block[i + 1] : freeList;
    freeList = block;
    blocks[blockCount++] = block;
    return true;
  }
};
