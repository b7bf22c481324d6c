// TEMPORARY: a minimal file layer and error module for the simulation's tests, until the
// engine's own modules are merged. Delete this file then.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "Error.h"
#include "Files.h"
#include "SimTestSupport.h"

struct File {
  FILE* stream;
};

static std::string dataFolder;

void SimTest_UseDataFolder(const char* folder) { dataFolder = folder; }

// Backslashes are turned into slashes across the whole path, the folder included. A file that
// cannot be opened gives null, and no File is allocated for it.
File* File_Open(const char* name, const char* mode) {
  std::string path = dataFolder + "/" + name;
  for (char& c : path)
    if (c == '\\') c = '/';
  FILE* stream = std::fopen(path.c_str(), mode);
  if (stream == nullptr) return nullptr;
  return new File{stream};
}

// Returns the number of whole items read, so a short file shows as a result below count.
size_t File_Read(void* buffer, size_t itemSize, size_t count, File* file) {
  return std::fread(buffer, itemSize, count, file->stream);
}

int File_Close(File* file) {
  std::fclose(file->stream);
  delete file;
  return 0;
}

// Counts over the whole process and is not reset here, so the flag stays 1 after the first
// warning.
static int warnings = 0;

void Error_Warning(const char* sourceFile, int line, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::fprintf(stderr, "%s(%i): Warning: %s\n", sourceFile, line, text);
  warnings++;
}

// Prints and returns to its caller, and leaves the warning count as it was.
void Error_Fatal(const char* sourceFile, int line, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::fprintf(stderr, "%s(%i): Fatal: %s\n", sourceFile, line, text);
}

int Error_GetWarningFlag(void) { return warnings != 0; }
