// Error: warnings, fatal errors and the optional log files.
// Every message names its source module (the file's base name) and line:
//   "%s(%i): Warning: %s\n" and "%s(%i): Fatal: %s\n".
#pragma once

#include <cstdarg>

struct File;

void Error_Initialise(void);
void Error_SetFullScreen(int on);
// The text a fatal error's box shows as the last entry read from configuration; the
// configuration module names its own when it starts (the error module stands without it).
void Error_SetLastEntrySource(const char* (*source)(void));
int Error_SetLogFiles(const char* dumpLog, const char* loadLog, const char* errorLog, const char* unusedReport);
void Error_CloseLogs(void);
void Error_Shutdown(void);

// Formats into the module's one static buffer (valid until the next call, at most 1023 characters).
const char* Error_Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Error_Out(int fatal, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Error_LogLine(File* log, int enabled, const char* format, ...) __attribute__((format(printf, 3, 4)));
void Error_SetWarningFlag(void);
int Error_GetWarningFlag(void);
void Error_CheckWarnings(int check);
void Error_Terminate(const char* text);
void Error_DebugBreak(void);

// The open logs, for the modules that write into them (the error log's "%d\t%s" lines,
// the texture load log, the unused-files report).
File* Error_GetErrorLog(void);
File* Error_GetLoadLog(void);
File* Error_GetUnusedReport(void);

// A warning or fatal error of the calling module: formats the text, emits it in the
// standard form and (for a warning) sets the warning flag. A fatal error returns only
// when the user chose Ignore; the caller then answers its failure value.
void Error_Warning(const char* sourceFile, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
void Error_Fatal(const char* sourceFile, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The module name of a source path: base name without folders and extension.
const char* Error_ModuleName(const char* sourceFile, char* out, int size);

#define ERROR_WARNING(...) Error_Warning(__FILE__, __LINE__, __VA_ARGS__)
#define ERROR_FATAL(...) Error_Fatal(__FILE__, __LINE__, __VA_ARGS__)
