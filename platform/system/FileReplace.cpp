// Whole-file writes through a temporary file beside the old one and a rename.
#include "FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace platform {

namespace {

// The file a write lands on: a symbolic link is followed, so that the link stays a link.
std::string TargetOf(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// True when path names something other than a regular file (a device, a pipe), which is
// written as it stands: renaming a file over it would put a plain file in its place.
bool IsSpecial(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

// The permissions of the new file: the old file's, else those a new file gets. False (errno
// set) when the old file could not be written to at all.
bool ModeFor(const std::string& path, mode_t* mode) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      errno = EISDIR;
      return false;
    }
    if (access(path.c_str(), W_OK) != 0) return false;
    *mode = info.st_mode & 07777;
    return true;
  }
  const mode_t mask = umask(0);
  umask(mask);
  *mode = 0666 & ~mask;
  return true;
}

// "<folder>/.<name>.XXXXXX", the name cut so that the whole stays a valid file name.
std::string TemporaryPattern(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.size() > 200) name.resize(200);
  return folder + "." + name + ".XXXXXX";
}

void Note(ReplacingFile& file, int error) {
  if (file.error == 0) file.error = error != 0 ? error : EIO;
}

}  // namespace

bool BeginReplace(ReplacingFile& file, const std::string& path) {
  file = ReplacingFile{};
  file.path = TargetOf(path);
  if (IsSpecial(file.path)) {
    file.inPlace = true;
    file.stream = std::fopen(file.path.c_str(), "wb");
    if (!file.stream) file.error = errno;
    return file.stream != nullptr;
  }
  mode_t mode = 0;
  if (path.empty() || !ModeFor(file.path, &mode)) {
    file.error = path.empty() ? ENOENT : errno;
    return false;
  }
  file.temporary = TemporaryPattern(file.path);
  const int fd = mkostemp(file.temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    file.error = errno;
    return false;
  }
  fchmod(fd, mode);
  file.stream = fdopen(fd, "w+b");
  if (!file.stream) {
    file.error = errno;
    close(fd);
    unlink(file.temporary.c_str());
    return false;
  }
  return true;
}

bool WriteReplace(ReplacingFile& file, const void* data, size_t size) {
  if (!file.stream || file.error != 0) return false;
  if (size == 0 || std::fwrite(data, 1, size, file.stream) == size) return true;
  Note(file, errno);
  return false;
}

void FailReplace(ReplacingFile& file, int error) { Note(file, error); }

bool CommitReplace(ReplacingFile& file) {
  if (!file.stream) {
    if (file.error == 0) file.error = EBADF;
    errno = file.error;
    return false;
  }
  FILE* stream = file.stream;
  file.stream = nullptr;
  if (std::fflush(stream) != 0) Note(file, errno);
  if (std::ferror(stream)) Note(file, errno);
  if (!file.inPlace && fsync(fileno(stream)) != 0) Note(file, errno);
  if (std::fclose(stream) != 0) Note(file, errno);
  if (file.inPlace) {
    if (file.error != 0) errno = file.error;
    return file.error == 0;
  }
  if (file.error == 0 && std::rename(file.temporary.c_str(), file.path.c_str()) != 0) Note(file, errno);
  if (file.error == 0) return true;
  unlink(file.temporary.c_str());
  errno = file.error;
  return false;
}

void AbandonReplace(ReplacingFile& file) {
  if (!file.stream) return;
  std::fclose(file.stream);
  file.stream = nullptr;
  if (!file.inPlace) unlink(file.temporary.c_str());
}

bool ReplaceFileWith(const std::string& path, const void* data, size_t size) {
  ReplacingFile file;
  if (!BeginReplace(file, path)) {
    errno = file.error;
    return false;
  }
  WriteReplace(file, data, size);
  return CommitReplace(file);
}

}  // namespace platform
