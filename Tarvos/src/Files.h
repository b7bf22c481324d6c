// Files: names relative to the data folder, WAD archive entries before loose files,
// one stream record over both, whole-file loaders and the unused-files report.
#pragma once

#include <cstdarg>
#include <cstddef>

enum FileKind { FILE_KIND_WAD = 0, FILE_KIND_DISK = 1, FILE_KIND_ERROR = 2 };

// Left incomplete here, so callers hold only pointers and reach a stream through the functions
// below.
struct File;
typedef void (*FileLoadCallback)(const char* name, int size, void* data);

int File_Initialise(const char* programName, const char* registryKey);
const char* File_VerifyFilename(const char* name);
const char* File_StripBaseDirectory(const char* fullPath);
int File_SetBaseDirectory(const char* folder);
void File_SetCurrentWad(int handle);
int File_LoadWad(const char* path);
void File_CloseWad(int handle);
int File_GetCDPath(char* out, int size, const char* name);
int File_FindGameCD(void);
void File_MakeDataDirectory(const char* name);
void File_SetLoadCallback(FileLoadCallback callback, void* data);

File* File_Open(const char* name, const char* mode);
int File_Close(File* file);
size_t File_Read(void* buffer, size_t itemSize, size_t count, File* file);
size_t File_Write(const void* buffer, size_t itemSize, size_t count, File* file);
int File_Seek(File* file, long offset, int origin);
long File_Tell(File* file);
int File_EOF(File* file);
int File_Flush(File* file);
int File_GetC(File* file);
char* File_GetS(char* buffer, int size, File* file);
char* File_GetLine(char* buffer, int size, File* file);
// The attribute has the compiler check the values against the format, which is parameter 2, with
// its values starting at parameter 3. A format that comes from data instead of a literal defeats
// that check.
int File_PrintF(File* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
int File_VPrintF(File* file, const char* format, va_list args);
long File_Length(File* file);
FileKind File_GetKind(File* file);
FileKind File_CheckKind(const char* fullPath, const char* mode);
int File_Exists(const char* name);

// The image loaders treat a null result as a missing file. Otherwise the block belongs to them:
// they hand it to BMP_Parse together with the size received here, then release it with Mem_Free.
void* File_LoadBinary(const char* name, int* size);
void* File_LoadText(const char* name, int* size);
int File_LoadToHandle(const char* name, int* size);

void File_ReportUnusedFiles(const char* usedListName);
// Same check as File_PrintF, one parameter earlier because there is no stream argument.
void File_Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
