// Error: routes warnings and fatal errors, keeps the warning flag and the optional logs.
#include "Error.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files.h"
#include "Utils.h"
#include "platform/system/System.h"

namespace {

// Formats printf-style messages and sends them to the dump log or, while none is open, to the
// debugger channel; a fatal one then ends the program unless the user ignores it. Error_Warning
// and Error_Fatal both pass through Report into Error_Out, which hands fatal text to
// Error_Terminate. The state sits in one static record, and Error_Initialise must run before
// Error_SetLogFiles because it drops the file pointers without closing them. At shutdown the load
// log is closed first, since the unused-file report reads it back by name.
enum { ERROR_TEXTSIZE = 1024, ERROR_DEBUGTEXT = 1019, ERROR_DUMPFATALTEXT = 511 };

struct ErrorModule {
  File* dumpLog;
  File* loadLog;
  File* errorLog;
  File* unusedReport;
  // Both names outlive their handles: Error_Shutdown uses them after the load log is closed, or
  // when the report could not be opened earlier.
  char loadLogName[ERROR_TEXTSIZE];
  char unusedReportName[ERROR_TEXTSIZE];
  int warningFlag;
  int fullScreen;
  int shuttingDown;  // a fatal error raised while the report is written must not start it again
  char formatBuffer[ERROR_TEXTSIZE];
  const char* (*lastEntrySource)(void);  // the configuration's last entry read, once it runs
};

ErrorModule errorModule;

const char ERROR_LOGHEADER[] =
    "<ErrorNum>[0=InvalidFName,1=UnableToOpen,2=UnableToOpenForWrite,3=UnableToVerifyName4=TextureError] <File>\n";

// A log is written whole at its close (the file layer replaces the old one then); one that
// could not be is said on the debugger channel, the error module's own way out.
void CloseLog(File** log) {
  if (*log != nullptr && File_Close(*log) != 0) platform::DebugOutput("Error: a log file could not be written whole");
  *log = nullptr;
}

// Opens a log for writing in place of any open one; a null name leaves the log closed.
int OpenLog(File** log, const char* name) {
  CloseLog(log);
  if (name == nullptr) return 1;
  *log = File_Open(name, "w");
  return *log != nullptr;
}

// The flush empties the stream's buffer after each text, so little is lost if the program stops
// soon after.
void WriteText(File* file, const char* text) {
  File_Write(text, 1, std::strlen(text), file);
  File_Flush(file);
}

// Cuts the text to size - 1 characters and terminates it; a null format gives an empty text.
void VFormat(char* out, size_t size, const char* format, va_list args) {
  if (format == nullptr) {
    out[0] = '\0';
    return;
  }
  std::vsnprintf(out, size, format, args);
}

}  // namespace

void Error_Initialise(void) {
  errorModule.dumpLog = nullptr;
  errorModule.loadLog = nullptr;
  errorModule.errorLog = nullptr;
  errorModule.unusedReport = nullptr;
  errorModule.fullScreen = 0;
}

void Error_SetFullScreen(int on) { errorModule.fullScreen = on; }

// The source is called when the box is built, not here, so the box shows the entry current at that
// moment.
void Error_SetLastEntrySource(const char* (*source)(void)) { errorModule.lastEntrySource = source; }

int Error_SetLogFiles(const char* dumpLog, const char* loadLog, const char* errorLog, const char* unusedReport) {
  int ok = OpenLog(&errorModule.dumpLog, dumpLog);
  // &= does not short-circuit: after one failed open the remaining logs are still tried, and the
  // answer is 0.
  ok &= OpenLog(&errorModule.loadLog, loadLog);
  ok &= OpenLog(&errorModule.errorLog, errorLog);
  ok &= OpenLog(&errorModule.unusedReport, unusedReport);
  Util_StrNCpy(errorModule.loadLogName, loadLog != nullptr ? loadLog : "", sizeof errorModule.loadLogName);
  Util_StrNCpy(errorModule.unusedReportName, unusedReport != nullptr ? unusedReport : "",
               sizeof errorModule.unusedReportName);
  if (errorModule.errorLog != nullptr) WriteText(errorModule.errorLog, ERROR_LOGHEADER);
  return ok;
}

// The unused-file report stays open, as Error_Shutdown has yet to write it.
void Error_CloseLogs(void) {
  CloseLog(&errorModule.dumpLog);
  CloseLog(&errorModule.loadLog);
  CloseLog(&errorModule.errorLog);
}

void Error_Shutdown(void) {
  Error_CloseLogs();
  // A fatal error inside File_ReportUnusedFiles comes back here through Error_Terminate; returning
  // lets that call go on to exit.
  if (errorModule.shuttingDown) return;
  errorModule.shuttingDown = 1;
  if (errorModule.unusedReport == nullptr && errorModule.unusedReportName[0] != '\0') {
    errorModule.unusedReport = File_Open(errorModule.unusedReportName, "w");
  }
  if (errorModule.unusedReport != nullptr) {
    // Its lines are written through Error_GetUnusedReport, so the handle must be set before this
    // call and closed after it.
    File_ReportUnusedFiles(errorModule.loadLogName);
    CloseLog(&errorModule.unusedReport);
  }
  errorModule.shuttingDown = 0;
}

const char* Error_Format(const char* format, ...) {
  char text[ERROR_TEXTSIZE];
  va_list args;
  va_start(args, format);
  VFormat(text, sizeof text, format, args);
  va_end(args);
  // Formatted apart first: an argument may be the previous answer of this function.
  std::memcpy(errorModule.formatBuffer, text, sizeof text);
  return errorModule.formatBuffer;
}

void Error_Out(int fatal, const char* format, ...) {
  char text[ERROR_TEXTSIZE];
  va_list args;
  va_start(args, format);
  VFormat(text, sizeof text, format, args);
  va_end(args);

  if (errorModule.dumpLog != nullptr) {
    WriteText(errorModule.dumpLog, text);
    // The log has the whole text by now; only the copy for the fatal box is cut, to 511
    // characters.
    text[ERROR_DUMPFATALTEXT] = '\0';
  } else {
    text[ERROR_DEBUGTEXT] = '\0';
    platform::DebugOutput(text);
  }
  if (fatal) Error_Terminate(text);
}

void Error_LogLine(File* log, int enabled, const char* format, ...) {
  // A null log is accepted, so callers can pass a getter's answer untested.
  if (!enabled || log == nullptr) return;
  char text[ERROR_TEXTSIZE];
  va_list args;
  va_start(args, format);
  VFormat(text, sizeof text, format, args);
  va_end(args);
  WriteText(log, text);
}

void Error_SetWarningFlag(void) { errorModule.warningFlag = 1; }
int Error_GetWarningFlag(void) { return errorModule.warningFlag; }

// Zero clears the flag to begin a checked stretch; nonzero ends it. Ignoring the box leaves the
// flag set, so the next check stops again.
void Error_CheckWarnings(int check) {
  if (!check) {
    errorModule.warningFlag = 0;
  } else if (errorModule.warningFlag) {
    Error_Terminate("Check warning message log");
  }
}

void Error_Terminate(const char* text) {
  if (!errorModule.fullScreen) {
    const char* lastEntry = errorModule.lastEntrySource != nullptr ? errorModule.lastEntrySource() : nullptr;
    // Holds two texts of 1023 characters plus the fixed wording; anything longer is cut by
    // snprintf.
    char box[2 * ERROR_TEXTSIZE + 128];
    std::snprintf(box, sizeof box,
                  "Error:\n%s\nLast entry read from config: \"%s\"\n\nSelect Retry to crash to debugger",
                  text != nullptr ? text : "", lastEntry != nullptr ? lastEntry : "");
    platform::ShowSystemCursor();
    const platform::MessageBoxAnswer answer =
        platform::ShowMessageBox(box, "Debugger", platform::MessageBoxButtons::AbortRetryIgnore);
    // Ignore resumes the caller with the logs still open. Abort, and Retry if the break returns,
    // go on to shutdown, as full screen does without asking.
    if (answer == platform::MessageBoxAnswer::Ignore) return;
    if (answer == platform::MessageBoxAnswer::Retry) platform::DebugBreak();
  }
  Error_Shutdown();
  std::exit(1);
}

void Error_DebugBreak(void) {
  const platform::MessageBoxAnswer answer = platform::ShowMessageBox(
      "Error_DebugBreak() called\nCrash to debugger?", "Debugger", platform::MessageBoxButtons::OkCancel);
  if (answer == platform::MessageBoxAnswer::Ok) platform::DebugBreak();
}

File* Error_GetErrorLog(void) { return errorModule.errorLog; }
File* Error_GetLoadLog(void) { return errorModule.loadLog; }
File* Error_GetUnusedReport(void) { return errorModule.unusedReport; }

const char* Error_ModuleName(const char* sourceFile, char* out, int size) {
  if (out == nullptr || size <= 0) return out;
  if (sourceFile == nullptr) sourceFile = "";
  const char* base = sourceFile;
  for (const char* p = sourceFile; *p != '\0'; p++) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  // Searched from the base name on, so dots in folders do not count: "../src/Files.cpp" gives base
  // "Files.cpp", the dot at 5 and "Files".
  const char* dot = std::strrchr(base, '.');
  size_t length = dot != nullptr ? static_cast<size_t>(dot - base) : std::strlen(base);
  if (length > static_cast<size_t>(size - 1)) length = static_cast<size_t>(size - 1);
  std::memcpy(out, base, length);
  out[length] = '\0';
  return out;
}

namespace {

// A message of a source module in the standard form, a warning or a fatal error.
void Report(int fatal, const char* sourceFile, int line, const char* format, va_list args) {
  char text[ERROR_TEXTSIZE];
  char module[64];
  VFormat(text, sizeof text, format, args);
  // The message goes in as an argument, so a percent sign in it is not read as a format again.
  // Error_Out's limit of 1023 includes the prefix.
  Error_Out(fatal, fatal ? "%s(%i): Fatal: %s\n" : "%s(%i): Warning: %s\n",
            Error_ModuleName(sourceFile, module, sizeof module), line, text);
}

}  // namespace

void Error_Warning(const char* sourceFile, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Report(0, sourceFile, line, format, args);
  va_end(args);
  Error_SetWarningFlag();
}

// Leaves the warning flag alone, so an ignored fatal error does not trip Error_CheckWarnings
// later.
void Error_Fatal(const char* sourceFile, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Report(1, sourceFile, line, format, args);
  va_end(args);
}
