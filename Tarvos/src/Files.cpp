// Files: the engine's file system.
//
// Data names use '\' or '/' and any case. A name resolves inside the data folder (or,
// with a leading '@', inside the program folder): ".." is refused, so nothing outside
// those folders is reachable, and a name that does not exist as written is matched one
// component at a time without regard to case. Reads are served from the loaded archives
// before loose files. Nothing is written into the data or program folder at run time:
// a name opened for writing resolves the same way inside the user's folder,
// $XDG_DATA_HOME/vexo (else ~/.local/share/vexo). A file opened with a "w" mode is written
// to a temporary file beside it and replaces the old one at File_Close, only when every
// write, the flush and the close succeeded.
#include "Files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <new>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Error.h"
#include "Memory.h"
#include "Registry.h"
#include "Wad.h"
#include "platform/system/FileReplace.h"
#include "platform/system/System.h"

enum { FILE_PATHSIZE = 1024, FILE_DEBUG_RLISTSIZE = 2000, FILE_WORDSIZE = 1024 };

struct WadCursor {
  int handle;
  int position;
};

struct File {
  int kind;  // FILE_KIND_WAD or FILE_KIND_DISK
  FILE* stream;
  WadCursor cursor;
  platform::ReplacingFile* replacing;  // a whole file being written, replaced at the close
};

namespace {

struct FilesModule {
  char programFolder[FILE_PATHSIZE];
  char dataFolder[FILE_PATHSIZE];
  char baseFolder[FILE_PATHSIZE];
  int currentWad = -1;
  char cdDrive;
  FileLoadCallback loadCallback;
  void* loadData;
  char verifiedName[FILE_PATHSIZE];
  char strippedName[FILE_PATHSIZE];
};

FilesModule filesModule;

#define FILE_MISUSE(operation) File_Report("%s(%i) : Error in call to %s\n", "Files", __LINE__, operation)
#define FILE_UNKNOWN(operation) File_Report("%s(%i) : Unknown file system in call to %s", "Files", __LINE__, operation)

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool Copy(char* out, size_t size, const std::string& text) {
  if (text.size() >= size) return false;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

// The folder's entry whose name equals name ignoring case; the first in byte order when
// several do, so that the choice never depends on the directory's order.
bool FindEntryIgnoringCase(const std::string& folder, const std::string& name, std::string& found) {
  DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
  if (!dir) return false;
  bool any = false;
  while (const dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, name.c_str()) != 0) continue;
    if (!any || std::strcmp(entry->d_name, found.c_str()) < 0) found = entry->d_name;
    any = true;
  }
  closedir(dir);
  return any;
}

bool PathExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Splits a relative name into its components: separators of either kind, empty and "."
// components dropped. False for a ".." component.
bool SplitName(const char* name, std::vector<std::string>& parts) {
  std::string part;
  for (const char* p = name;; p++) {
    if (*p == '\0' || IsSeparator(*p)) {
      if (part == "..") return false;
      if (!part.empty() && part != ".") parts.push_back(part);
      part.clear();
      if (*p == '\0') return true;
    } else {
      part += *p;
    }
  }
}

// root + the components: as written when that exists, else each component matched
// ignoring case as long as its folder holds one (the rest stays as written).
std::string ResolveInside(const std::string& root, const std::vector<std::string>& parts) {
  std::string path = root;
  for (const std::string& part : parts) path += "/" + part;
  if (PathExists(path)) return path;
  path = root;
  bool matching = true;
  for (const std::string& part : parts) {
    std::string found = part;
    if (matching && !PathExists(path + "/" + part) && !FindEntryIgnoringCase(path, part, found)) matching = false;
    path += "/" + found;
  }
  return path;
}

const char* RefuseName(const char* name) {
  ERROR_WARNING("Cannot verify file name \"%s\".", name ? name : "");
  Error_LogLine(Error_GetErrorLog(), 1, "%d\t%s\n", 3, name ? name : "");
  return nullptr;
}

bool IsWriteMode(const char* mode) {
  return mode[0] == 'w' || mode[0] == 'W' || mode[0] == 'a' || mode[0] == 'A' || std::strchr(mode, '+') != nullptr;
}

std::string UserFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0]) return std::string(data) + "/vexo";
  const char* home = std::getenv("HOME");
  return std::string(home && home[0] ? home : ".") + "/.local/share/vexo";
}

void MakeFolders(const std::string& root, const std::vector<std::string>& parts, size_t count) {
  std::string path;
  for (size_t i = 0; i <= root.size(); i++) {
    if (i == root.size() || (root[i] == '/' && i > 0)) {
      path = root.substr(0, i);
      mkdir(path.c_str(), 0755);
    }
  }
  for (size_t i = 0; i < count && i < parts.size(); i++) {
    path += "/" + parts[i];
    mkdir(path.c_str(), 0755);
  }
}

// The full path a data name is written to: the same rules as File_VerifyFilename, inside
// the user's folder, whose folders are made on the way.
const char* VerifyWriteName(const char* name) {
  if (!name) return RefuseName(name);
  const char* rest = name;
  if (IsSeparator(*rest)) rest++;
  if (*rest == '@') rest++;
  std::vector<std::string> parts;
  if (!SplitName(rest, parts) || parts.empty()) return RefuseName(name);
  const std::string root = UserFolder();
  MakeFolders(root, parts, parts.size() - 1);
  if (!Copy(filesModule.verifiedName, sizeof filesModule.verifiedName, ResolveInside(root, parts))) return RefuseName(name);
  return filesModule.verifiedName;
}

File* NewRecord(int kind) {
  File* file = static_cast<File*>(Mem_Alloc(sizeof(File)));
  if (!file) return nullptr;
  file->kind = kind;
  file->stream = nullptr;
  file->cursor = WadCursor{-1, 0};
  file->replacing = nullptr;
  return file;
}

FILE* OpenDiskFile(const char* path, const char* mode) {
  FILE* stream = std::fopen(path, mode);
  if (!stream) return nullptr;
  // A folder opens for reading here; it is no file.
  struct stat info;
  if (fstat(fileno(stream), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::fclose(stream);
    return nullptr;
  }
  return stream;
}

// "w" modes write a whole file; "a" and "r+" modes change the file in place.
bool IsWholeWrite(const char* mode) { return mode[0] == 'w' || mode[0] == 'W'; }

File* BeginWholeWrite(File* file, const char* fullPath) {
  file->replacing = new (std::nothrow) platform::ReplacingFile;
  if (!file->replacing || !platform::BeginReplace(*file->replacing, fullPath)) {
    delete file->replacing;
    Mem_Free(file);
    return nullptr;
  }
  file->stream = file->replacing->stream;
  return file;
}

// Closes a disk file: a whole file written replaces the old one only when all went well.
int CloseDisk(File* file) {
  if (!file->replacing) return std::fclose(file->stream) == 0 ? 0 : EOF;
  const bool committed = platform::CommitReplace(*file->replacing);
  const int error = file->replacing->error;
  delete file->replacing;
  errno = error;
  return committed ? 0 : EOF;
}

bool IsWad(const File* file) { return file && file->kind == FILE_KIND_WAD; }
bool IsDisk(const File* file) { return file && file->kind == FILE_KIND_DISK; }

const uint8_t* WadData(const File* file) { return static_cast<const uint8_t*>(Wad_GetHandleData(file->cursor.handle)); }
int WadLength(const File* file) { return Wad_FileLength(file->cursor.handle); }

// The whole-file loaders: the file read into a block of its length plus one terminating
// zero. Text mode reads CR/LF pairs as line feeds, whatever the file's source.
template <typename Allocate>
bool LoadWhole(const char* name, const char* mode, bool text, int* size, Allocate allocate) {
  File* file = File_Open(name, mode);
  if (!file) return false;
  long length = -1;
  if (File_Seek(file, 0, SEEK_END) == 0) length = File_Tell(file);
  if (length < 0 || length > INT_MAX - 1) {
    File_Close(file);
    return false;
  }
  if (filesModule.loadCallback) filesModule.loadCallback(name, static_cast<int>(length), filesModule.loadData);
  char* block = allocate(static_cast<size_t>(length) + 1);
  if (!block) {
    File_Close(file);
    return false;
  }
  File_Seek(file, 0, SEEK_SET);
  size_t read = File_Read(block, 1, static_cast<size_t>(length), file);
  File_Close(file);
  if (text) {
    size_t kept = 0;
    for (size_t i = 0; i < read; i++) {
      if (block[i] == '\r' && i + 1 < read && block[i + 1] == '\n') continue;
      block[kept++] = block[i];
    }
    read = kept;
  }
  block[read] = '\0';
  if (size) *size = static_cast<int>(read);
  return true;
}

void CollectFiles(const std::string& folder, std::vector<std::string>& files) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      CollectFiles(path, files);
    } else {
      files.push_back(path);
    }
  }
}

// Reads the used-file list word by word; false when the table overflowed.
bool ReadWords(File* list, std::vector<std::string>& words) {
  std::string word;
  for (;;) {
    const int c = File_GetC(list);
    const bool separator = c == -1 || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    if (!separator) word += static_cast<char>(c);
    if ((separator && !word.empty()) || word.size() == FILE_WORDSIZE - 1) {
      if (words.size() == FILE_DEBUG_RLISTSIZE) {
        ERROR_FATAL("FILE_DEBUG_RLISTSIZE too small");
        return false;
      }
      words.push_back(word);
      word.clear();
    }
    if (c == -1) return true;
  }
}

// No data anywhere: the installation's own text (the registry's "DataMissing", when set)
// and the reason, naming the folder and the archives looked for, end the program.
void DataMissing(const char* registryKey, const char* folder, const char* programName, const std::string& damaged) {
  char text[1024] = "";
  if (registryKey && Registry_GetValue(registryKey, "DataMissing", REGISTRY_STRING, text, sizeof text)) {
    const size_t length = std::strlen(text);
    if (length + 1 < sizeof text) std::strcpy(text + length, "\n");
  }
  ERROR_FATAL("%sNo game data in %s: there is no folder \"Data\" and no archive %s0.wad to %s9.wad%s%s%s "
              "(start the game in the folder that holds its data)",
              text, folder, programName, programName, damaged.empty() ? "" : " (damaged: ", damaged.c_str(),
              damaged.empty() ? "" : ")");
  std::exit(1);
}

}  // namespace

int File_Initialise(const char* programName, const char* registryKey) {
  char cwd[FILE_PATHSIZE];
  if (!getcwd(cwd, sizeof cwd)) cwd[0] = '\0';
  size_t length = std::strlen(cwd);
  while (length > 0 && cwd[length - 1] == '/') cwd[--length] = '\0';
  Copy(filesModule.programFolder, sizeof filesModule.programFolder, cwd);
  // The data folder keeps the case it has on disk.
  std::string dataName = "Data";
  const bool dataFound = FindEntryIgnoringCase(cwd, "Data", dataName) && IsDirectory(std::string(cwd) + "/" + dataName);
  if (!dataFound) dataName = "Data";
  Copy(filesModule.dataFolder, sizeof filesModule.dataFolder, std::string(cwd) + "/" + dataName);

  bool anyWad = false;
  std::string damaged;  // archives that exist but could not be read
  for (int n = 0; n < WAD_MAXWADS; n++) {
    char path[FILE_PATHSIZE];
    std::snprintf(path, sizeof path, "%s/%s%i.wad", cwd, programName ? programName : "", n);
    if (File_LoadWad(path) >= 0) {
      anyWad = true;
    } else if (PathExists(path)) {
      ERROR_WARNING("Cannot load %s: it is no archive or it is damaged", path);
      damaged += (damaged.empty() ? "" : ", ") + std::string(path);
    } else {
      ERROR_WARNING("Cannot load %s", path);
    }
  }
  File_SetBaseDirectory(filesModule.dataFolder);
  const int disc = File_FindGameCD();
  if (!disc && !anyWad && !dataFound) DataMissing(registryKey, cwd, programName ? programName : "", damaged);

  const std::string leftover = std::string(filesModule.dataFolder) + "/delme.dat";
  if (!PathExists(leftover)) return 0;
  chmod(leftover.c_str(), 0644);
  return std::remove(leftover.c_str());
}

const char* File_VerifyFilename(const char* name) {
  if (!name) return RefuseName(name);
  const char* rest = name;
  if (IsSeparator(*rest)) rest++;
  const char* root = filesModule.dataFolder;
  if (*rest == '@') {
    root = filesModule.programFolder;
    rest++;
  }
  std::vector<std::string> parts;
  if (!SplitName(rest, parts)) return RefuseName(name);
  if (!Copy(filesModule.verifiedName, sizeof filesModule.verifiedName, ResolveInside(root, parts))) return RefuseName(name);
  return filesModule.verifiedName;
}

const char* File_StripBaseDirectory(const char* fullPath) {
  if (!fullPath) return nullptr;
  const size_t baseLength = std::strlen(filesModule.baseFolder);
  // The base folder must end at a separator: "/game/Data2/x" is not inside "/game/Data".
  if (baseLength == 0 || std::strlen(fullPath) <= baseLength + 1 || strncasecmp(fullPath, filesModule.baseFolder, baseLength) != 0 ||
      !IsSeparator(fullPath[baseLength])) {
    return fullPath;
  }
  Copy(filesModule.strippedName, sizeof filesModule.strippedName, fullPath + baseLength + 1);
  return filesModule.strippedName;
}

int File_SetBaseDirectory(const char* folder) {
  if (!folder || !folder[0] || std::strlen(folder) > 1023) {
    filesModule.baseFolder[0] = '\0';
    return 0;
  }
  std::string base = folder;
  std::replace(base.begin(), base.end(), '\\', '/');
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  Copy(filesModule.baseFolder, sizeof filesModule.baseFolder, base);
  return 1;
}

void File_SetCurrentWad(int handle) { filesModule.currentWad = handle; }
int File_LoadWad(const char* path) { return Wad_Load(path); }

void File_CloseWad(int handle) {
  if (handle != -1) Wad_Close(handle);
}

// No game disc exists on this platform.
int File_GetCDPath(char* out, int size, const char* name) {
  if (!filesModule.cdDrive || !out || size <= 0) return 0;
  std::snprintf(out, static_cast<size_t>(size), "%c:\\%s\\%s", filesModule.cdDrive, "Data", name ? name : "");
  return 1;
}

int File_FindGameCD(void) {
  filesModule.cdDrive = 0;
  return 0;
}

// The folder is made where written files go (the user's folder), never in the data folder.
void File_MakeDataDirectory(const char* name) {
  std::vector<std::string> parts;
  if (!name || !SplitName(name, parts) || parts.empty()) return;
  MakeFolders(UserFolder(), parts, parts.size());
}

void File_SetLoadCallback(FileLoadCallback callback, void* data) {
  filesModule.loadCallback = callback;
  filesModule.loadData = data;
}

FileKind File_CheckKind(const char* fullPath, const char* mode) {
  if (!fullPath || !fullPath[0] || !mode || !mode[0]) return FILE_KIND_ERROR;
  if (IsWriteMode(mode)) return FILE_KIND_DISK;
  return Wad_FindEntry(File_StripBaseDirectory(fullPath), filesModule.currentWad) >= 0 ? FILE_KIND_WAD : FILE_KIND_DISK;
}

// Opens for reading a file that the engine wrote into the user's folder.
static File* OpenWritten(const char* name) {
  const char* path = VerifyWriteName(name);
  FILE* stream = path ? OpenDiskFile(path, "r") : nullptr;
  if (!stream) return nullptr;
  File* file = NewRecord(FILE_KIND_DISK);
  if (!file) {
    std::fclose(stream);
    return nullptr;
  }
  file->stream = stream;
  return file;
}

File* File_Open(const char* name, const char* mode) {
  const bool writing = mode && mode[0] && IsWriteMode(mode);
  const char* fullPath = writing ? VerifyWriteName(name) : File_VerifyFilename(name);
  const FileKind kind = File_CheckKind(fullPath, mode);
  if (kind == FILE_KIND_ERROR) {
    FILE_MISUSE("File_Open");
    return nullptr;
  }
  File* file = NewRecord(kind);
  if (!file) return nullptr;
  if (kind == FILE_KIND_DISK && IsWholeWrite(mode)) return BeginWholeWrite(file, fullPath);
  if (kind == FILE_KIND_DISK) {
    file->stream = OpenDiskFile(fullPath, mode);
    char discPath[FILE_PATHSIZE];
    if (!file->stream && !std::strchr(mode, 'w') && !std::strchr(mode, 'W') && File_GetCDPath(discPath, sizeof discPath, name))
      file->stream = OpenDiskFile(discPath, mode);
    if (!file->stream) {
      Mem_Free(file);
      return nullptr;
    }
    return file;
  }
  file->cursor.handle = Wad_FileOpen(File_StripBaseDirectory(fullPath), filesModule.currentWad);
  if (file->cursor.handle < 0) {
    Mem_Free(file);
    return nullptr;
  }
  return file;
}

// 0 when closed; EOF when a write, the flush or the close failed (a whole file being written
// then leaves the old one in place).
int File_Close(File* file) {
  int result = 0;
  if (IsDisk(file)) {
    result = CloseDisk(file);
  } else if (IsWad(file)) {
    Wad_FileClose(file->cursor.handle);
  } else {
    FILE_UNKNOWN("File_Close");
    return 0;
  }
  Mem_Free(file);
  return result;
}

size_t File_Read(void* buffer, size_t itemSize, size_t count, File* file) {
  if (IsDisk(file)) return std::fread(buffer, itemSize, count, file->stream);
  if (!IsWad(file)) {
    FILE_UNKNOWN("File_Read");
    return 0;
  }
  if (!buffer || itemSize == 0 || count == 0) return 0;
  const size_t left = static_cast<size_t>(WadLength(file) - file->cursor.position);
  size_t bytes = itemSize * count;
  if (count > SIZE_MAX / itemSize || bytes > left) bytes = left;
  std::memcpy(buffer, WadData(file) + file->cursor.position, bytes);
  file->cursor.position += static_cast<int>(bytes);
  return bytes / itemSize;
}

size_t File_Write(const void* buffer, size_t itemSize, size_t count, File* file) {
  if (IsDisk(file)) {
    const size_t written = std::fwrite(buffer, itemSize, count, file->stream);
    if (written != count && file->replacing) platform::FailReplace(*file->replacing, errno);
    return written;
  }
  if (IsWad(file)) {
    File_Report("Cannot write to a file stored in a Wad!");
  } else {
    FILE_UNKNOWN("File_Write");
  }
  return 0;
}

int File_Seek(File* file, long offset, int origin) {
  if (IsDisk(file)) return std::fseek(file->stream, offset, origin);
  if (!IsWad(file)) {
    FILE_UNKNOWN("File_Seek");
    return 0;
  }
  const int64_t length = WadLength(file);
  int64_t position;
  switch (origin) {
    case SEEK_SET: position = offset; break;
    case SEEK_CUR: position = int64_t(file->cursor.position) + offset; break;
    case SEEK_END: position = length + offset; break;
    default:
      File_Report("Uknown seek mode (%i)", origin);
      return -1;
  }
  file->cursor.position = static_cast<int>(std::clamp<int64_t>(position, 0, length));
  return 0;
}

long File_Tell(File* file) {
  if (IsDisk(file)) return std::ftell(file->stream);
  if (IsWad(file)) return file->cursor.position;
  FILE_UNKNOWN("File_Tell");
  return 0;
}

int File_EOF(File* file) {
  if (IsDisk(file)) return std::feof(file->stream);
  if (IsWad(file)) return file->cursor.position >= WadLength(file);
  FILE_UNKNOWN("File_EOF");
  return 0;
}

int File_Flush(File* file) {
  if (IsDisk(file)) {
    const int result = std::fflush(file->stream);
    if (result != 0 && file->replacing) platform::FailReplace(*file->replacing, errno);
    return result;
  }
  if (!IsWad(file)) FILE_UNKNOWN("File_Flush");
  return 0;
}

int File_GetC(File* file) {
  if (IsDisk(file)) return std::fgetc(file->stream);
  if (!IsWad(file)) {
    FILE_UNKNOWN("File_GetC");
    return 0;
  }
  if (file->cursor.position >= WadLength(file)) return -1;
  return WadData(file)[file->cursor.position++];
}

char* File_GetS(char* buffer, int size, File* file) {
  if (IsDisk(file)) return (buffer && size > 0) ? std::fgets(buffer, size, file->stream) : nullptr;
  if (!IsWad(file)) {
    FILE_UNKNOWN("File_GetS");
    return nullptr;
  }
  const int length = WadLength(file);
  if (!buffer || size <= 0 || file->cursor.position >= length) return nullptr;
  const uint8_t* data = WadData(file);
  int n = 0;
  while (n < size - 1 && file->cursor.position < length) {
    const char c = static_cast<char>(data[file->cursor.position++]);
    buffer[n++] = c;
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  return buffer;
}

char* File_GetLine(char* buffer, int size, File* file) {
  if (!File_GetS(buffer, size, file)) return nullptr;
  size_t length = std::strlen(buffer);
  if (length > 0 && buffer[length - 1] == '\n') buffer[--length] = '\0';
  if (length > 0 && buffer[length - 1] == '\r') buffer[--length] = '\0';
  return buffer;
}

int File_VPrintF(File* file, const char* format, va_list args) {
  if (!IsDisk(file) || !format) return 0;
  char text[1024];
  const int length = std::vsnprintf(text, sizeof text, format, args);
  if (length < 0) return 0;
  if (length > 1023) {
    ERROR_FATAL("Buffer too small");
    return 0;
  }
  File_Write(text, 1, static_cast<size_t>(length), file);
  return length;
}

int File_PrintF(File* file, const char* format, ...) {
  if (IsWad(file)) {
    File_Report("\"fprintf\" is unsupprted for wad files");
    return 0;
  }
  if (!IsDisk(file)) {
    FILE_UNKNOWN("File_PrintF");
    return 0;
  }
  va_list args;
  va_start(args, format);
  File_VPrintF(file, format, args);
  va_end(args);
  return 0;
}

long File_Length(File* file) {
  if (IsWad(file)) return WadLength(file);
  if (!IsDisk(file)) {
    FILE_UNKNOWN("File_Length");
    return 0;
  }
  const long position = std::ftell(file->stream);
  std::fseek(file->stream, 0, SEEK_END);
  const long length = std::ftell(file->stream);
  std::fseek(file->stream, position, SEEK_SET);
  return length;
}

FileKind File_GetKind(File* file) {
  if (IsWad(file)) return FILE_KIND_WAD;
  if (IsDisk(file)) return FILE_KIND_DISK;
  return FILE_KIND_ERROR;
}

int File_Exists(const char* name) {
  const char* fullPath = File_VerifyFilename(name);
  switch (File_CheckKind(fullPath, "r")) {
    case FILE_KIND_WAD:
      return 1;
    case FILE_KIND_DISK: {
      FILE* stream = OpenDiskFile(fullPath, "r");
      char discPath[FILE_PATHSIZE];
      if (!stream && File_GetCDPath(discPath, sizeof discPath, name)) stream = OpenDiskFile(discPath, "r");
      if (!stream) return 0;
      std::fclose(stream);
      return 1;
    }
    default:
      return 0;
  }
}

void* File_LoadBinary(const char* name, int* size) {
  char* block = nullptr;
  const bool ok = LoadWhole(name, "rb", false, size, [&](size_t bytes) { return block = static_cast<char*>(Mem_Alloc(bytes)); });
  return ok ? block : nullptr;
}

void* File_LoadText(const char* name, int* size) {
  char* block = nullptr;
  const bool ok = LoadWhole(name, "r", true, size, [&](size_t bytes) { return block = static_cast<char*>(Mem_Alloc(bytes)); });
  return ok ? block : nullptr;
}

int File_LoadToHandle(const char* name, int* size) {
  int handle = -1;
  const bool ok = LoadWhole(name, "rb", false, size, [&](size_t bytes) {
    handle = Mem_AllocHandle(bytes);
    return handle >= 0 ? static_cast<char*>(Mem_AddressHandle(handle)) : nullptr;
  });
  if (!ok && handle >= 0) {
    Mem_FreeHandle(handle);
    handle = -1;
  }
  return handle;
}

// The used-file list is the engine's own load log, so it is read where logs are written.
void File_ReportUnusedFiles(const char* usedListName) {
  File* list = OpenWritten(usedListName);
  if (!list) return;
  std::vector<std::string> used;
  const bool complete = ReadWords(list, used);
  File_Close(list);
  if (!complete) return;
  std::vector<std::string> files;
  CollectFiles(filesModule.dataFolder, files);
  for (const std::string& path : files) {
    bool named = false;
    for (const std::string& word : used) {
      if (strcasecmp(word.c_str(), path.c_str()) == 0) {
        named = true;
        break;
      }
    }
    if (!named) Error_LogLine(Error_GetUnusedReport(), 1, "%s\n", path.c_str());
  }
}

void File_Report(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  if (format) {
    std::vsnprintf(text, sizeof text, format, args);
  } else {
    text[0] = '\0';
  }
  va_end(args);
  platform::DebugOutput(text);
}
