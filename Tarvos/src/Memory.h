// Memory: the engine's allocator and a table of numbered memory handles (0 to 1999).
#pragma once

#include <cstddef>

enum { MEM_MAXHANDLES = 2000 };

void* Mem_Alloc(size_t size);
void* Mem_ReAlloc(void* block, size_t size);
void Mem_Free(void* block);

void Mem_Initialise(void);
void Mem_Shutdown(int unused);
int Mem_AllocHandle(size_t size);
void Mem_FreeHandle(int handle);
void* Mem_AddressHandle(int handle);
