// Wad: reading and writing numbered archives.
//
// Everything read from an archive is checked against the archive's real length before
// use: the count, every name (bounded and terminated), every header's offset and sizes.
// An archive that fails a check is not loaded at all.
#include "Wad.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Error.h"
#include "Memory.h"
#include "Rnc.h"
#include "platform/system/FileReplace.h"
#include "platform/system/System.h"

namespace {

// One open entry. The data block belongs to the handle and not to the archive, so it outlives
// Wad_Close and goes away in Wad_FileClose. A closed entry has used 0, which is also how a handle
// starts.
struct OpenEntry {
  uint8_t* data;
  int used;
  int wad;
  int index;
  int length;
};

struct WadModule {
  Wad wads[WAD_MAXWADS];
  OpenEntry entries[WAD_MAXHANDLES];
  int logEnabled;
  FILE* log;
};

WadModule wadModule;

const char kMagic[4] = {'W', 'W', 'A', 'D'};
// The size of a header in the file, not of WadEntryHeader in memory. Headers are converted field
// by field, so neither struct layout nor the machine's byte order matters.
constexpr int kHeaderBytes = 16;

bool ValidSlot(int slot) { return slot >= 0 && slot < WAD_MAXWADS && wadModule.wads[slot].active; }
bool ValidHandle(int handle) { return handle >= 0 && handle < WAD_MAXHANDLES && wadModule.entries[handle].used; }

// The bytes are widened before the shift, because a byte of 0x80 or more shifted by 24 would not
// fit a signed int. The bytes 10 27 00 00 (hex) give 0x2710, or 10000.
uint32_t ReadLE32(const uint8_t* p) { return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

void WriteLE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Folds only ASCII letters and the slash, whatever the locale; bytes above 0x7F must match
// exactly. "Data/A.TXT" and "data\a.txt" become the same name.
unsigned char FoldNameChar(unsigned char c) {
  if (c == '/') return '\\';
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A' + 'a');
  return c;
}

// The difference is tested before the end, so a shorter name stops the loop at its own terminator:
// "ab" against "abc" ends at the third step with 0 against 'c'.
bool NamesEqual(const char* a, const char* b) {
  for (;; a++, b++) {
    const unsigned char x = FoldNameChar(static_cast<unsigned char>(*a));
    const unsigned char y = FoldNameChar(static_cast<unsigned char>(*b));
    if (x != y) return false;
    if (x == 0) return true;
  }
}

void FreeNames(char** names, int count) {
  if (!names) return;
  for (int i = 0; i < count; i++) Mem_Free(names[i]);
  Mem_Free(names);
}

// Serves closing as well as a load that failed midway, so a table may be missing. The count must
// last until the names are freed, which is why the slot is reset last; the reset also makes it
// inactive and free for reuse.
void ClearSlot(Wad& wad) {
  FreeNames(wad.lookupNames, wad.count);
  FreeNames(wad.sourceNames, wad.count);
  Mem_Free(wad.headers);
  if (wad.stream) std::fclose(wad.stream);
  wad = Wad{};
}

// Reads count names, each into its own block; false when one is unterminated or too long.
bool ReadNames(FILE* stream, char** names, int count, char* buffer) {
  for (int i = 0; i < count; i++) {
    const int length = Wad_ReadString(stream, buffer, WAD_MAXNAME);
    if (length < 0) return false;
    names[i] = static_cast<char*>(Mem_Alloc(static_cast<size_t>(length) + 1));
    if (!names[i]) return false;
    std::memcpy(names[i], buffer, static_cast<size_t>(length) + 1);
    Wad_DebugPrint("%s\n", names[i]);
  }
  return true;
}

// Sums are taken in 64 bits: in 32 bits an offset of 0xFFFFFFF0 plus a size of 0x20 would wrap to
// 0x10 and pass. Empty entries need no range check, since ReadEntryData returns before using their
// offset or size.
bool ValidHeader(const WadEntryHeader& h, uint64_t fileLength) {
  switch (h.flags) {
    case WAD_FLAG_EMPTY:
      return true;
    case WAD_FLAG_PLAIN:
      return h.storedSize == h.length && uint64_t(h.offset) + h.storedSize <= fileLength;
    case WAD_FLAG_COMPRESS:
      return h.storedSize >= RNC_HEADER_SIZE && uint64_t(h.offset) + h.storedSize <= fileLength &&
             h.length < 0x7FFFFFF0u;
    // This also refuses the request flag WAD_FLAG_FROMWAD, which has no meaning in a header, and
    // combined values such as 3.
    default:
      return false;
  }
}

// Expects the stream just behind the last name, and checks that the table fits in the rest of the
// file before asking for memory. When a header is bad the table stays in the slot for ClearSlot to
// free; the raw copy is freed here either way.
bool ReadHeaders(Wad& wad, uint64_t fileLength) {
  const long position = std::ftell(wad.stream);
  if (position < 0 || uint64_t(position) + uint64_t(wad.count) * kHeaderBytes > fileLength) return false;
  const size_t bytes = size_t(wad.count) * kHeaderBytes;
  uint8_t* raw = static_cast<uint8_t*>(Mem_Alloc(bytes ? bytes : 1));
  wad.headers = static_cast<WadEntryHeader*>(Mem_Alloc(sizeof(WadEntryHeader) * (wad.count ? wad.count : 1)));
  bool ok = raw && wad.headers && std::fread(raw, 1, bytes, wad.stream) == bytes;
  for (int i = 0; ok && i < wad.count; i++) {
    const uint8_t* p = raw + size_t(i) * kHeaderBytes;
    wad.headers[i] = {ReadLE32(p), ReadLE32(p + 4), ReadLE32(p + 8), ReadLE32(p + 12)};
    ok = ValidHeader(wad.headers[i], fileLength);
  }
  Mem_Free(raw);
  return ok;
}

bool LoadDirectory(Wad& wad, const char* path) {
  const long fileLength = Wad_GetFileLength(wad.stream);
  uint8_t head[8];
  if (fileLength < 8 || std::fread(head, 1, 8, wad.stream) != 8 || std::memcmp(head, kMagic, 4) != 0) return false;
  // With 18 bytes as the least per entry, a file of 44 bytes can hold (44 - 8) / 18 = 2 entries,
  // so a count of 3 is refused before any table is sized by it.
  const uint32_t count = ReadLE32(head + 4);
  // Every entry takes two name terminators and a header at the least.
  if (count > uint64_t(fileLength - 8) / (2 + kHeaderBytes)) {
    ERROR_WARNING("Archive \"%s\" announces %u entries", path, count);
    return false;
  }
  wad.count = static_cast<int>(count);
  const size_t tableBytes = sizeof(char*) * (count ? count : 1);
  wad.lookupNames = static_cast<char**>(Mem_Alloc(tableBytes));
  wad.sourceNames = static_cast<char**>(Mem_Alloc(tableBytes));
  char* buffer = static_cast<char*>(Mem_Alloc(WAD_MAXNAME));
  if (!wad.lookupNames || !wad.sourceNames || !buffer) {
    Mem_Free(buffer);
    return false;
  }
  // ReadNames may stop partway, and ClearSlot then walks all count pointers; the zeros stand for
  // names not read.
  std::memset(wad.lookupNames, 0, tableBytes);
  std::memset(wad.sourceNames, 0, tableBytes);
  const bool ok = ReadNames(wad.stream, wad.lookupNames, wad.count, buffer) &&
                  ReadNames(wad.stream, wad.sourceNames, wad.count, buffer) &&
                  ReadHeaders(wad, static_cast<uint64_t>(fileLength));
  Mem_Free(buffer);
  if (!ok) ERROR_WARNING("Archive \"%s\" is damaged", path);
  return ok;
}

// Reads an entry's stored bytes and unpacks them: a block of length + 1 bytes, the last
// one zero.
uint8_t* ReadEntryData(Wad& wad, const WadEntryHeader& h) {
  if (h.flags == WAD_FLAG_EMPTY) return nullptr;
  uint8_t* stored = static_cast<uint8_t*>(Mem_Alloc(size_t(h.storedSize) + 1));
  if (!stored) return nullptr;
  // fread answers 0 for a size of 0, which would look like an error, so an entry without bytes
  // skips the read.
  if (h.storedSize > 0 &&
      (std::fseek(wad.stream, static_cast<long>(h.offset), SEEK_SET) != 0 ||
       std::fread(stored, h.storedSize, 1, wad.stream) != 1)) {
    Mem_Free(stored);
    return nullptr;
  }
  stored[h.storedSize] = 0;
  if (h.flags != WAD_FLAG_COMPRESS) return stored;
  void* unpacked = nullptr;
  const int length = Rnc_Unpack(stored, static_cast<int>(h.storedSize), &unpacked);
  Mem_Free(stored);
  // The header's length is what Wad_FileLength answers later, so a packed entry that unpacks to
  // another size is refused.
  if (length < 0 || static_cast<uint32_t>(length) != h.length) {
    Mem_Free(unpacked);
    return nullptr;
  }
  return static_cast<uint8_t*>(unpacked);
}

// The user's data folder, where the programs write what they write.
std::string UserDataFolder() {
  std::string base;
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (dataHome && dataHome[0] == '/') {
    base = dataHome;
  } else if (home && home[0]) {
    base = std::string(home) + "/.local/share";
  } else {
    return "";
  }
  std::string folder = base + "/vexo";
  // Creates each folder on the path in turn, as mkdir makes only one level. For "/data/vexo" it
  // makes "/data", then "/data/vexo"; starting at 1 skips the leading slash. Results are ignored,
  // since mkdir also fails for folders that already exist.
  for (size_t i = 1; i <= folder.size(); i++) {
    if (i == folder.size() || folder[i] == '/') mkdir(folder.substr(0, i).c_str(), 0755);
  }
  return folder;
}

// ---------------------------------------------------------------------------------------
// Writing

struct SaveJob {
  const char* const* sourceNames;
  const char* const* lookupNames;
  // The caller's own array. Pass 1 changes it when an entry ends up plain, and the caller sees
  // those changes after the save.
  unsigned int* flags;
  int count;
  int existing;
  WadProgressCallback progress;
  const char* stage;
  WadEntryHeader* headers;
};

void Report(const SaveJob& job, int percent, int error, const char* name) {
  if (job.progress) job.progress(percent, error, name, job.stage);
}

void ReportStage(SaveJob& job, int percent, const char* stage) {
  job.stage = stage;
  if (job.progress) job.progress(percent, 0, nullptr, stage);
}

// Answers false in every case, so callers can return it or chain it behind || as the failing
// result. The message lives on this function's stack, so a callback must copy it to keep it.
bool ReportError(const SaveJob& job, int percent, const char* format, const char* name) {
  char text[1024];
  std::snprintf(text, sizeof text, format, name);
  Report(job, percent, 1, text);
  return false;
}

// An entry's bytes as the writer takes them: from the existing archive or a source file.
struct EntryBytes {
  const uint8_t* data;
  uint32_t length;
  bool missing;      // the source file does not open: an empty entry
  int handle;        // an open entry of the existing archive, or -1
  uint8_t* owned;    // a source file's contents
};

// Works on a record filled only in part, because handle is -1 and owned is null until they are
// set. The data pointer is borrowed from one of these two and is not freed by itself.
void ReleaseBytes(EntryBytes& bytes) {
  if (bytes.handle >= 0) Wad_FileClose(bytes.handle);
  Mem_Free(bytes.owned);
  bytes = EntryBytes{nullptr, 0, false, -1, nullptr};
}

// An entry that is asked for from the archive but not found there falls back to its source file
// without an error.
bool TakesFromArchive(const SaveJob& job, int i) {
  return (job.flags[i] & WAD_FLAG_FROMWAD) && ValidSlot(job.existing) &&
         Wad_FindEntryInWad(job.lookupNames[i], job.existing) >= 0;
}

bool ReadFromArchive(const SaveJob& job, int i, int percent, EntryBytes& bytes) {
  const char* name = job.lookupNames[i];
  bytes.handle = Wad_LoadEntry(name, job.existing);
  if (bytes.handle < 0) return ReportError(job, percent, "Cannot get %s from wad", name);
  bytes.length = static_cast<uint32_t>(Wad_FileLength(bytes.handle));
  if (bytes.length == 0) return ReportError(job, percent, "%s File length is 0", name);
  bytes.data = static_cast<const uint8_t*>(Wad_GetHandleData(bytes.handle));
  if (!bytes.data) return ReportError(job, percent, "%s could not get data", name);
  return true;
}

bool ReadFromFile(const SaveJob& job, int i, int percent, EntryBytes& bytes) {
  FILE* source = std::fopen(job.sourceNames[i], "rb");
  if (!source) {
    // Not an error here: pass 1 turns it into an empty entry. In pass 2 the same answer means that
    // the file vanished between the passes, and the save fails.
    bytes.missing = true;
    return true;
  }
  const long length = Wad_GetFileLength(source);
  if (length < 0 || length > 0x7FFFFFF0L) {
    std::fclose(source);
    return ReportError(job, percent, "%s is too large for an archive", job.sourceNames[i]);
  }
  bytes.owned = static_cast<uint8_t*>(Mem_Alloc(static_cast<size_t>(length) + 1));
  const bool read = bytes.owned && std::fread(bytes.owned, 1, static_cast<size_t>(length), source) == static_cast<size_t>(length);
  std::fclose(source);
  if (!read) return ReportError(job, percent, "%s could not be read", job.sourceNames[i]);
  bytes.data = bytes.owned;
  bytes.length = static_cast<uint32_t>(length);
  return true;
}

bool ReadEntryBytes(const SaveJob& job, int i, int percent, EntryBytes& bytes) {
  // Both passes declare the record without a value and release it even after a failure, so it must
  // be set before anything can return.
  bytes = EntryBytes{nullptr, 0, false, -1, nullptr};
  if (TakesFromArchive(job, i)) return ReadFromArchive(job, i, percent, bytes);
  return ReadFromFile(job, i, percent, bytes);
}

// Called only from loops over the entries, so count is not 0. Entry 3 of 8 gives 300 / 8 = 37; the
// last entry stays below 100, which only a finished save reports.
int Percent(const SaveJob& job, int i) { return static_cast<int>(int64_t(i) * 100 / job.count); }

// Pass 1: every entry's header, with offsets from firstOffset on.
bool MeasureEntries(SaveJob& job, uint64_t firstOffset) {
  uint64_t offset = firstOffset;
  for (int i = 0; i < job.count; i++) {
    const int percent = Percent(job, i);
    Report(job, percent, 0, job.lookupNames[i]);
    EntryBytes bytes;
    const bool fromArchive = TakesFromArchive(job, i);
    if (!ReadEntryBytes(job, i, percent, bytes)) {
      ReleaseBytes(bytes);
      return false;
    }
    if (bytes.missing) {
      job.headers[i] = WadEntryHeader{WAD_FLAG_EMPTY, 0, 0, 0};
      continue;
    }
    if (bytes.length >= WAD_MAXCOMPRESSED) job.flags[i] = (job.flags[i] & ~WAD_FLAG_COMPRESS) | WAD_FLAG_PLAIN;
    uint32_t stored = bytes.length;
    if (job.flags[i] & WAD_FLAG_COMPRESS) {
      // Only the size is wanted here, so no block is kept; pass 2 packs the entry again.
      const int packed = Wad_CompressBuffer(bytes.data, nullptr, static_cast<int>(bytes.length));
      if (packed > 0) {
        stored = static_cast<uint32_t>(packed);
      } else if (fromArchive) {
        ReleaseBytes(bytes);
        return ReportError(job, percent, "%s could not get data pointer", job.lookupNames[i]);
      } else {
        // Stored plain rather than as a packed entry that could not be written.
        ReportError(job, percent, "%s compressed data size is 0", job.lookupNames[i]);
        job.flags[i] = (job.flags[i] & ~WAD_FLAG_COMPRESS) | WAD_FLAG_PLAIN;
      }
    }
    const uint32_t length = bytes.length;
    ReleaseBytes(bytes);
    // Request bits do not reach the file: COMPRESS with FROMWAD, 2 + 4 = 6, is stored as 2, and a
    // request of 0 is stored as plain.
    const uint32_t headerFlags = (job.flags[i] & WAD_FLAG_COMPRESS) ? WAD_FLAG_COMPRESS : WAD_FLAG_PLAIN;
    if (offset + stored > 0xFFFFFFFFull) return ReportError(job, percent, "%s does not fit in the archive", job.lookupNames[i]);
    job.headers[i] = WadEntryHeader{headerFlags, stored, length, static_cast<uint32_t>(offset)};
    offset += stored;
  }
  return true;
}

bool WriteAll(FILE* out, const void* data, size_t size) { return size == 0 || std::fwrite(data, 1, size, out) == size; }

// Pass 2: every entry's data, exactly as pass 1 measured it.
bool WriteEntries(SaveJob& job, FILE* out) {
  // The data is appended without seeking. Each entry must therefore come out at exactly its
  // measured size, or the later offsets in the headers, which are already written, would point to
  // the wrong place.
  for (int i = 0; i < job.count; i++) {
    const int percent = Percent(job, i);
    Report(job, percent, 0, job.lookupNames[i]);
    const WadEntryHeader& h = job.headers[i];
    if (h.flags == WAD_FLAG_EMPTY) continue;
    EntryBytes bytes;
    bool ok = ReadEntryBytes(job, i, percent, bytes);
    if (ok && (bytes.missing || bytes.length != h.length)) ok = ReportError(job, percent, "%s changed while the archive was written", job.lookupNames[i]);
    if (ok && h.flags == WAD_FLAG_COMPRESS) {
      void* packed = nullptr;
      const int size = Wad_CompressBuffer(bytes.data, &packed, static_cast<int>(bytes.length));
      if (size <= 0 || static_cast<uint32_t>(size) != h.storedSize) {
        ok = ReportError(job, percent, "%s could not be packed", job.lookupNames[i]);
      } else {
        ok = WriteAll(out, packed, static_cast<size_t>(size)) || ReportError(job, percent, "Cannot write %s", job.lookupNames[i]);
      }
      Mem_Free(packed);
    } else if (ok) {
      ok = WriteAll(out, bytes.data, bytes.length) || ReportError(job, percent, "Cannot write %s", job.lookupNames[i]);
    }
    ReleaseBytes(bytes);
    if (!ok) return false;
  }
  return true;
}

// Leaves the file where WriteHeaders must go on, and answers where the data will start behind
// those headers. One entry with the names "a" and "bc" gives 8 + 2 + 3 + 16 = 29.
bool WriteDirectory(SaveJob& job, FILE* out, uint64_t* firstOffset) {
  uint8_t head[8];
  std::memcpy(head, kMagic, 4);
  WriteLE32(head + 4, static_cast<uint32_t>(job.count));
  if (!WriteAll(out, head, 8)) return false;
  uint64_t position = 8;
  for (const char* const* names : {job.lookupNames, job.sourceNames}) {
    for (int i = 0; i < job.count; i++) {
      const size_t size = std::strlen(names[i]) + 1;
      if (!WriteAll(out, names[i], size)) return false;
      position += size;
    }
  }
  *firstOffset = position + uint64_t(job.count) * kHeaderBytes;
  return true;
}

bool WriteHeaders(const SaveJob& job, FILE* out) {
  for (int i = 0; i < job.count; i++) {
    uint8_t raw[kHeaderBytes];
    const WadEntryHeader& h = job.headers[i];
    WriteLE32(raw, h.flags);
    WriteLE32(raw + 4, h.storedSize);
    WriteLE32(raw + 8, h.length);
    WriteLE32(raw + 12, h.offset);
    if (!WriteAll(out, raw, kHeaderBytes)) return false;
  }
  return true;
}

// A count of 0 is accepted, even with null arrays, and gives an archive of 8 bytes. Names of
// WAD_MAXNAME characters are refused because ReadNames could not read them back with their
// terminator.
bool ValidRequest(const char* outputPath, const char* const* sourceNames, const char* const* lookupNames,
                  const unsigned int* flags, int count) {
  if (!outputPath || !outputPath[0] || count < 0) return false;
  if (count > 0 && (!sourceNames || !lookupNames || !flags)) return false;
  for (int i = 0; i < count; i++) {
    if (!sourceNames[i] || !lookupNames[i]) return false;
    if (std::strlen(sourceNames[i]) >= WAD_MAXNAME || std::strlen(lookupNames[i]) >= WAD_MAXNAME) return false;
  }
  return true;
}

}  // namespace

// Finds a slot but does not reserve it: two calls in a row give the same one until Wad_Load marks
// it active.
int Wad_GetFreeSlot(void) {
  for (int slot = 0; slot < WAD_MAXWADS; slot++) {
    if (!wadModule.wads[slot].active) {
      wadModule.wads[slot] = Wad{};
      return slot;
    }
  }
  return -1;
}

int Wad_GetFreeHandle(void) {
  for (int handle = 0; handle < WAD_MAXHANDLES; handle++)
    if (!wadModule.entries[handle].used) return handle;
  return -1;
}

// Also answers for slots without an archive, so the caller must look at active; null means a
// number out of range.
Wad* Wad_Get(int slot) { return (slot >= 0 && slot < WAD_MAXWADS) ? &wadModule.wads[slot] : nullptr; }

// Keeps the stream open while the archive is loaded, because entries are read from it on demand.
// When the file does not open, active is still 0 and the slot needs no clearing.
int Wad_Load(const char* path) {
  if (!path) return -1;
  const int slot = Wad_GetFreeSlot();
  if (slot < 0) return -1;
  Wad& wad = wadModule.wads[slot];
  wad.stream = std::fopen(path, "rb");
  if (!wad.stream) return -1;
  wad.active = 1;
  if (!LoadDirectory(wad, path)) {
    ClearSlot(wad);
    return -1;
  }
  return slot;
}

void Wad_Close(int slot) {
  if (!ValidSlot(slot)) return;
  // Entries still open keep their own data; they no longer name an archive.
  for (OpenEntry& entry : wadModule.entries)
    if (entry.used && entry.wad == slot) entry.wad = -1;
  ClearSlot(wadModule.wads[slot]);
}

int Wad_FindEntryInWad(const char* name, int slot) {
  if (!name || !ValidSlot(slot)) return -1;
  const Wad& wad = wadModule.wads[slot];
  for (int i = 0; i < wad.count; i++)
    if (NamesEqual(wad.lookupNames[i], name)) return i;
  return -1;
}

int Wad_FindEntry(const char* name, int slot) {
  if (slot != -1) return Wad_FindEntryInWad(name, slot);
  for (int s = WAD_MAXWADS - 1; s >= 0; s--) {
    const int index = Wad_FindEntryInWad(name, s);
    if (index >= 0) return index;
  }
  return -1;
}

// Unlike Wad_FileOpen, this takes slot -1 as invalid and not as a search. The handle is filled
// only once the data is there, so a failure leaves it free. Opening an entry twice reads two
// separate blocks.
int Wad_LoadEntry(const char* name, int slot) {
  const int handle = Wad_GetFreeHandle();
  if (handle < 0) return -1;
  const int index = Wad_FindEntryInWad(name, slot);
  if (index < 0) return -1;
  Wad& wad = wadModule.wads[slot];
  const WadEntryHeader& h = wad.headers[index];
  uint8_t* data = ReadEntryData(wad, h);
  if (!data) return -1;
  wadModule.entries[handle] = OpenEntry{data, 1, slot, index, static_cast<int>(h.length)};
  return handle;
}

// When an entry is empty or unreadable in one archive, the search goes on to the lower ones;
// Wad_FindEntry stops at the first match by name.
int Wad_FileOpen(const char* name, int slot) {
  if (slot != -1) return Wad_LoadEntry(name, slot);
  for (int s = WAD_MAXWADS - 1; s >= 0; s--) {
    if (!ValidSlot(s)) continue;
    const int handle = Wad_LoadEntry(name, s);
    if (handle >= 0) return handle;
  }
  return -1;
}

void Wad_FileClose(int handle) {
  if (!ValidHandle(handle)) return;
  Mem_Free(wadModule.entries[handle].data);
  wadModule.entries[handle] = OpenEntry{nullptr, 0, -1, -1, 0};
}

void* Wad_GetHandleData(int handle) { return ValidHandle(handle) ? wadModule.entries[handle].data : nullptr; }
void* Wad_FileGetPointer(int handle) { return Wad_GetHandleData(handle); }
int Wad_FileLength(int handle) { return ValidHandle(handle) ? wadModule.entries[handle].length : 0; }

int Wad_GetEntryLength(int slot, int index) {
  if (!ValidSlot(slot) || index < 0 || index >= wadModule.wads[slot].count) return 0;
  return static_cast<int>(wadModule.wads[slot].headers[index].length);
}

int Wad_GetEntryStoredSize(int slot, int index) {
  if (!ValidSlot(slot) || index < 0 || index >= wadModule.wads[slot].count) return 0;
  return static_cast<int>(wadModule.wads[slot].headers[index].storedSize);
}

// Nonzero for packed and for empty entries alike; 0 means plain, or an invalid slot or index.
int Wad_CheckEntryFlags(int slot, int index) {
  if (!ValidSlot(slot) || index < 0 || index >= wadModule.wads[slot].count) return 0;
  return wadModule.wads[slot].headers[index].flags != WAD_FLAG_PLAIN;
}

// With size 4, "abc" and its zero give 3, while "abcd" gives -1 and leaves "abc" in the buffer;
// the stream has then moved past the bytes read.
int Wad_ReadString(FILE* stream, char* buffer, int size) {
  if (!stream || !buffer || size <= 0) return -1;
  for (int length = 0; length < size; length++) {
    const int c = std::getc(stream);
    if (c == EOF) break;
    buffer[length] = static_cast<char>(c);
    if (c == 0) return length;
  }
  buffer[size - 1] = 0;
  return -1;
}

long Wad_GetFileLength(FILE* stream) {
  if (!stream) return -1;
  const long position = std::ftell(stream);
  if (position < 0 || std::fseek(stream, 0, SEEK_END) != 0) return -1;
  const long length = std::ftell(stream);
  std::fseek(stream, position, SEEK_SET);
  return length;
}

int Wad_FileExists(const char* path) {
  if (!path) return 0;
  FILE* stream = std::fopen(path, "rb");
  if (!stream) return 0;
  std::fclose(stream);
  return 1;
}

int Wad_CompressBuffer(const void* data, void** result, int length) {
  if (result) *result = nullptr;
  void* packed = nullptr;
  const int size = Rnc_Pack(2, data, length, &packed);
  if (size <= 0 || size > length + RNC_PACK_SLACK) {
    Mem_Free(packed);
    return 0;
  }
  // If the block cannot be shrunk, the larger one is still good and is handed over.
  void* shrunk = Mem_ReAlloc(packed, static_cast<size_t>(size));
  if (shrunk) packed = shrunk;
  if (result) {
    *result = packed;
  } else {
    Mem_Free(packed);
  }
  return size;
}

int Wad_Save(const char* outputPath, const char* const* sourceNames, const char* const* lookupNames,
             unsigned int* flags, int count, int existingSlot, WadProgressCallback progress) {
  // Closes the log and leaves logging off after the save as well.
  Wad_EnableLog(0);
  SaveJob job = {sourceNames, lookupNames, flags, count, existingSlot, progress, nullptr, nullptr};
  ReportStage(job, 0, "Pass 1/2");
  if (!ValidRequest(outputPath, sourceNames, lookupNames, flags, count)) {
    ReportStage(job, 0, "Save error");
    return 0;
  }
  platform::ReplacingFile file;
  FILE* out = platform::BeginReplace(file, outputPath) ? file.stream : nullptr;
  job.headers = static_cast<WadEntryHeader*>(Mem_Alloc(sizeof(WadEntryHeader) * (count ? count : 1)));
  uint64_t firstOffset = 0;
  // The chain follows the file's layout, but the headers need pass 1 first, as their offsets and
  // packed sizes come from it. A failure stops the rest, and the replacement is then abandoned.
  bool ok = out && job.headers && WriteDirectory(job, out, &firstOffset) && MeasureEntries(job, firstOffset) &&
            WriteHeaders(job, out);
  if (ok) {
    ReportStage(job, 0, "Pass 2/2");
    ok = WriteEntries(job, out);
  }
  Mem_Free(job.headers);
  if (ok) {
    // Both passes may read from the existing archive, so its slot is closed only after this; a
    // failed save leaves it loaded.
    ok = platform::CommitReplace(file);
  } else {
    platform::AbandonReplace(file);
  }
  if (!ok) {
    ReportStage(job, 0, "Save error");
    return 0;
  }
  // The archive that was loaded from the old file gives way to the new one.
  if (existingSlot != -1) Wad_Close(existingSlot);
  ReportStage(job, 100, "Save Complete");
  return 1;
}

void Wad_EnableLog(int on) {
  wadModule.logEnabled = on;
  if (!on && wadModule.log) {
    std::fclose(wadModule.log);
    wadModule.log = nullptr;
  }
}

void Wad_Log(const char* format, ...) {
  if (!wadModule.logEnabled) return;
  // A null format works as a switch: it closes an open log, or else creates the folder and starts
  // a fresh file. Wad_EnableLog must come first and opens nothing itself; until the switch is
  // used, messages are dropped.
  if (!format) {
    if (wadModule.log) {
      std::fclose(wadModule.log);
      wadModule.log = nullptr;
      return;
    }
    const std::string folder = UserDataFolder();
    if (folder.empty()) return;
    wadModule.log = std::fopen((folder + "/wad.log").c_str(), "w");
    if (wadModule.log) std::fputs("Wad error log\n", wadModule.log);
    return;
  }
  if (!wadModule.log) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(wadModule.log, format, args);
  va_end(args);
  std::fflush(wadModule.log);
}

// Text beyond 1023 characters is cut; a name printed by ReadNames can be longer than that.
void Wad_DebugPrint(const char* format, ...) {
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
