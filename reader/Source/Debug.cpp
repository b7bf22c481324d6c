/*
 * Formats printf-style messages to the standard error stream and asks the user for file names.
 * DebugPrint keeps its text for DebugLastPrint and ends the program when the message is fatal,
 * while DebugText writes from a local buffer and leaves that text alone. Both file questions pass
 * through AskFile, which allocates the name that the caller hands back to FreeFileName.
 */
#include "Debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "MainWindow.h"
#include "platform/ui/Choosers.h"

namespace reader {

namespace {

char gLastPrint[DEBUG_PRINT_SIZE] = "";
// Two buffers let one result of DebugFormatA and one of DebugFormatB be in use together; the next
// call of the same function overwrites its text.
char gFormatA[DEBUG_TEXT_SIZE];
char gFormatB[DEBUG_TEXT_SIZE];

void WriteDebugger(const char* text) {
  std::fputs(text, stderr);
  std::fflush(stderr);
}

bool AskFile(bool save, const char* title, const char* filters, char** fileName, bool fileMustExist,
             bool pathMustExist) {
  if (!fileName) return false;
  *fileName = static_cast<char*>(std::malloc(FILE_NAME_SIZE));
  // From here on the buffer belongs to the caller, even when the chooser returns false.
  if (!*fileName) return false;
  (*fileName)[0] = '\0';
  platform::ui::FileRequest request;
  request.title = title ? title : "";
  request.save = save;
  request.fileMustExist = fileMustExist;
  request.pathMustExist = pathMustExist;
  // Filters are pairs of zero-terminated texts closed by an empty one. "Text\0*.txt\0\0" gives one
  // filter: p moves 5 bytes to the pattern, then 6 to the closing zero.
  for (const char* p = filters; p && *p;) {
    platform::ui::FileFilter filter;
    filter.description = p;
    p += filter.description.size() + 1;
    filter.pattern = p;
    p += filter.pattern.size() + 1;
    request.filters.push_back(filter);
    // An empty pattern means the list ended after a description; p is then already past the
    // closing zero and must not be read.
    if (filter.pattern.empty()) break;
  }
  return platform::ui::ChooseFile(request, *fileName, FILE_NAME_SIZE);
}

}  // namespace

void DebugPrint(bool fatal, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(gLastPrint, sizeof(gLastPrint), format, args);
  va_end(args);
  WriteDebugger(gLastPrint);
  // The Windows 9x debug monitor has no counterpart: the debugger channel is all.
  if (fatal) DebugExit();
}

const char* DebugLastPrint() { return gLastPrint; }

void DebugExit() { std::exit(1); }

void DebugText(const char* format, ...) {
  char text[DEBUG_TEXT_SIZE];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  WriteDebugger(text);
}

const char* DebugFormatA(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(gFormatA, sizeof(gFormatA), format, args);
  va_end(args);
  return gFormatA;
}

const char* DebugFormatB(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(gFormatB, sizeof(gFormatB), format, args);
  va_end(args);
  return gFormatB;
}

bool AskOpenFile(const char* title, const char*, const char* filters, char** fileName, void*, bool, bool,
                 bool fileMustExist, bool pathMustExist) {
  return AskFile(false, title, filters, fileName, fileMustExist, pathMustExist);
}

bool AskSaveFile(const char* title, const char*, const char* filters, char** fileName, void*, bool,
                 bool fileMustExist, bool pathMustExist) {
  return AskFile(true, title, filters, fileName, fileMustExist, pathMustExist);
}

void FreeFileName(char* fileName) { std::free(fileName); }

}  // namespace reader
