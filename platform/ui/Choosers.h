// Our own open/save file chooser and colour picker, each a modal window of its own, with
// scripted answers for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::ui {

struct FileFilter {
  std::string description;
  std::string pattern;  // e.g. "*.lwo"; matched ignoring case; several split by ';'
};

struct FileRequest {
  std::string title;
  bool save = false;
  std::vector<FileFilter> filters;
  bool fileMustExist = false;
  bool pathMustExist = false;
};

// Whether a file name matches a pattern ("*" and "?" wildcards), ignoring case.
bool MatchFilePattern(const char* pattern, const char* name);
// The path a name typed into the chooser names: '\' is taken as '/', a relative name is
// taken in folder (when not empty), and folders, with the last component too when matchLast
// (names to open), are matched ignoring case.
std::string TypedFileName(const std::string& folder, const std::string& typed, bool matchLast);
// Whether a chosen path passes the request's must-exist checks.
bool FileChoiceAcceptable(const FileRequest& request, const char* path);

// Runs the chooser; true with the chosen path in out (cut to size - 1), false on Cancel or
// when no window can be shown. The process's working directory is left alone.
bool ChooseFile(const FileRequest& request, char* out, size_t size);

// Picks a colour starting from rgb (bytes); true with the choice in rgb, false on Cancel
// (rgb unchanged). The 16 custom colours (0x00BBGGRR) are shown and may be edited.
bool ChooseColour(uint8_t rgb[3], uint32_t customColours[16]);

// Tests answer instead of the user. A file script writes the path and answers true to
// choose it (taken as a typed name, and refused when it fails the request's checks, as the
// chooser takes and refuses names);
// a colour script changes rgb and answers true for OK. Null restores the windows.
using FileScript = bool (*)(const FileRequest& request, std::string* path, void* context);
void SetFileScriptForTesting(FileScript script, void* context);
using ColourScript = bool (*)(uint8_t rgb[3], void* context);
void SetColourScriptForTesting(ColourScript script, void* context);

}  // namespace platform::ui
