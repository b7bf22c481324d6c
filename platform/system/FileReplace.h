// Writing a whole file so that a failure never costs the old one: the new content goes to a
// temporary file in the same folder, which is renamed over the old file only when every
// write, the flush, the sync and the close succeeded. A failed or killed writer leaves the
// old file as it was (and at worst a stray temporary file beside it). A path that names no
// regular file (a device such as /dev/null, a pipe) is written as it is, never replaced.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace platform {

struct ReplacingFile {
  FILE* stream = nullptr;  // the temporary file, open for writing; null when none is open
  std::string path;        // the file that is replaced (a symbolic link's target)
  std::string temporary;   // the file written
  int error = 0;           // the first failure's errno, 0 while all went well
  bool inPlace = false;    // path is no regular file (a device, a pipe): written as it is
};

// Opens a new temporary file beside path. False (error set) when none can be made, or when
// path names a file that could not be opened for writing.
bool BeginReplace(ReplacingFile& file, const std::string& path);
// Writes bytes; false (and the file counts as failed) when not all of them were written.
bool WriteReplace(ReplacingFile& file, const void* data, size_t size);
// Notes a failure the caller met (a short write through the stream, an errno of its own):
// the file will not be committed.
void FailReplace(ReplacingFile& file, int error);
// Flushes, syncs and closes the temporary file, then renames it over path when that and
// every write succeeded; otherwise removes it. True when path now holds the new content.
bool CommitReplace(ReplacingFile& file);
// Closes and removes the temporary file: path stays as it was.
void AbandonReplace(ReplacingFile& file);
// A whole file from memory, replaced the same way; false (errno set) on any failure.
bool ReplaceFileWith(const std::string& path, const void* data, size_t size);

}  // namespace platform
