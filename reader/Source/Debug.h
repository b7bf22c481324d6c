// Debug text for the debugger channel (stderr) and the open and save file dialogs that own
// their file-name buffer.
#pragma once

#include <cstddef>

namespace reader {

enum { DEBUG_PRINT_SIZE = 500, DEBUG_TEXT_SIZE = 1024, FILE_NAME_SIZE = 1024 };

// Formats (printf rules) into 500 bytes, cutting longer texts at 499 characters, writes the
// text to the debugger channel, and ends the program with status 1 when fatal.
void DebugPrint(bool fatal, const char* format, ...) __attribute__((format(printf, 2, 3)));
void DebugExit();
void DebugText(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* DebugFormatA(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* DebugFormatB(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The last text DebugPrint wrote (tests).
const char* DebugLastPrint();

// The filter list: pairs of description and pattern texts, each with its terminator, ended
// by an empty text. The buffer (1024 bytes) is handed out at once and belongs to the caller
// in every case; the answer is true only when a file was chosen.
bool AskOpenFile(const char* title, const char* defaultExtension, const char* filters, char** fileName,
                 void* reserved, bool allowMultiple, bool promptCreate, bool fileMustExist, bool pathMustExist);
bool AskSaveFile(const char* title, const char* defaultExtension, const char* filters, char** fileName,
                 void* reserved, bool promptCreate, bool fileMustExist, bool pathMustExist);
void FreeFileName(char* fileName);

}  // namespace reader
