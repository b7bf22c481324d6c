// File: checked file access for the model library. Thin wrappers over C streams that warn
// on the debug channel when handed a null handle or buffer or when a file does not open,
// and that count the files opened through them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/system/FileReplace.h"

enum { LIBFILE_NAME_SIZE = 4096 };

enum LibFileOrigin { LIBFILE_START = SEEK_SET, LIBFILE_CURRENT = SEEK_CUR, LIBFILE_END = SEEK_END };

// Names from data use '\' and any case, as the engine's file layer takes them: every open
// and existence check turns '\' into '/' and, when the name does not exist as written,
// matches each component ignoring case. A file opened for writing keeps its own name as
// given (only its folders are matched), so it never lands on another file differing in case.
FILE* LibFile_Open(const char* path, const char* mode);
// The name as the file system knows it: '\' turned into '/', components that do not exist
// as written replaced by a folder entry matching them ignoring case (the last one only when
// matchLast). False when the name does not fit `size`.
bool LibFile_ResolveName(const char* path, char* out, size_t size, bool matchLast);
void LibFile_Close(FILE* file);
// A whole file written in place of the old one (the name resolved as for writing): the
// stream to write to, or null (with the open warning). The close flushes, syncs and closes
// it and replaces the old file only when every write succeeded; false (with a warning
// naming the file) when anything failed, the old file then staying as it was.
FILE* LibFile_OpenReplacing(const char* path, platform::ReplacingFile* file);
bool LibFile_CloseReplacing(platform::ReplacingFile* file);
// Closes and removes what was written: the old file stays.
void LibFile_AbandonReplacing(platform::ReplacingFile* file);
// Items read or written; 0 after a null-handle or null-buffer warning.
size_t LibFile_Read(void* buffer, size_t size, size_t count, FILE* file);
size_t LibFile_Write(const void* buffer, size_t size, size_t count, FILE* file);
// 0 on success.
int LibFile_Seek(FILE* file, int64_t offset, int origin);
// Position in bytes; -1 for a null handle.
int64_t LibFile_Tell(FILE* file);
// Length in bytes, the position left where it was; -1 for a null handle.
int64_t LibFile_Length(FILE* file);
// True when the path opens for reading; the open-file count does not change.
bool LibFile_Exists(const char* path);
int32_t LibFile_GetOpenCount(void);
// Opens a file, reads it whole into one tracked block with `extra` spare bytes behind the
// data and closes it; null when it does not open, is too long, memory runs out or the read
// is short.
uint8_t* LibFile_Load(const char* path, const char* mode, uint32_t extra, uint32_t* length);
