// Fuzzes the WAD reader: the input is an archive file; when it loads, every entry is
// opened, read to its terminating byte and closed, and the archive is closed again, so
// that nothing stays behind for the next input.
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "Wad.h"

namespace {

// The archive lives in memory, reached through its descriptor's path.
const std::string& ArchivePath() {
  static const std::string path = [] {
    const int fd = memfd_create("fuzz_wad", 0);
    return "/proc/self/fd/" + std::to_string(fd);
  }();
  return path;
}

void ReadEntries(int slot) {
  const Wad* wad = Wad_Get(slot);
  const int count = wad->count < 64 ? wad->count : 64;
  for (int i = 0; i < count; i++) {
    Wad_GetEntryLength(slot, i);
    Wad_GetEntryStoredSize(slot, i);
    Wad_CheckEntryFlags(slot, i);
    const int handle = Wad_FileOpen(wad->lookupNames[i], -1);
    if (handle < 0) continue;
    const uint8_t* bytes = static_cast<const uint8_t*>(Wad_GetHandleData(handle));
    unsigned sum = 0;
    for (int b = 0; b <= Wad_FileLength(handle); b++) sum += bytes[b];  // the terminator too
    if (sum == 0xFFFFFFFFu) std::puts("");
    Wad_FileClose(handle);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = ArchivePath();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  const int slot = Wad_Load(path.c_str());
  if (slot < 0) return 0;
  ReadEntries(slot);
  Wad_Close(slot);
  return 0;
}
