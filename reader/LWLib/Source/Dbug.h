// Dbug: the model library's tracked allocator and its debug output channel.
//
// Every block the library (and the tool's tracked data) allocates is recorded in a fixed
// table of 50,000 slots with the source file and line that asked for it, so that the blocks
// still live at shutdown can be listed. Debug lines go to the debugger channel (stderr), a
// Yes/No box that can break into the debugger, or nowhere, by the debug mode.
#pragma once

#include <cstddef>
#include <cstdint>

enum {
  LIBMEM_MAXSLOTS = 50000,
  DBUG_BUFFER_SIZE = 2096,
};

enum DbugMode {
  DBUG_MODE_DEBUGGER = 0,  // one line on the debugger channel
  DBUG_MODE_BOX = 1,       // a Yes/No box; Yes breaks into the debugger (the initial mode)
  DBUG_MODE_SILENT = 2,
};

// One entry of the allocation table.
struct LibMemSlot {
  uint8_t inUse;
  void* pointer;
  const char* sourceFile;  // held by reference: callers pass literals
  int32_t line;
  uint32_t size;
};

// Null when the table is full (the heap is then not asked) or the heap refuses.
void* LibMem_Alloc(size_t size, const char* sourceFile, int32_t line);
// A null block is ignored; an unknown or already freed block is reported and not freed.
void LibMem_Free(void* block, const char* sourceFile, int32_t line);
// Lists every live block on the debugger channel; answers allocations made minus blocks freed.
uint32_t LibMem_ReportLeaks(void);
// The lowest free slot, or -1.
int32_t LibMem_FindFreeSlot(void);
// The slot that holds a live block, or -1.
int32_t LibMem_FindSlot(const void* block);

// A block of zero bytes; a terminated copy of `length` bytes of text.
void* LibMem_AllocCleared(size_t size, const char* sourceFile, int32_t line);
char* LibMem_CopyText(const char* text, size_t length, const char* sourceFile, int32_t line);

#define LIBMEM_ALLOC(size) LibMem_Alloc((size), __FILE_NAME__, __LINE__)
#define LIBMEM_ALLOC_CLEARED(size) LibMem_AllocCleared((size), __FILE_NAME__, __LINE__)
#define LIBMEM_COPY_TEXT(text, length) LibMem_CopyText((text), (length), __FILE_NAME__, __LINE__)
#define LIBMEM_FREE(block) LibMem_Free((block), __FILE_NAME__, __LINE__)

// Accepts 0, 1 and 2; any other value is reported and leaves the mode as it was.
void Dbug_SetMode(int32_t mode);
int32_t Dbug_GetMode(void);
// One debug line "file(line): kind text"; kinds in use are "Warning:" and "Message:".
void Dbug_Message(const char* text, const char* kind, const char* sourceFile, int32_t line);
// printf-formats into one static buffer, valid until the next call (cut at 2,095 characters).
const char* Dbug_Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The Yes/No box of mode 1: answers true for Yes. The tool installs one that shows a real
// box; without one (or with null) the line goes to the debugger channel and the answer is No,
// as a box answers with no display.
using DbugAskFunction = bool (*)(const char* text, const char* caption);
void Dbug_SetAskFunction(DbugAskFunction ask);

#define DBUG_WARNING(text) Dbug_Message((text), "Warning:", __FILE_NAME__, __LINE__)
