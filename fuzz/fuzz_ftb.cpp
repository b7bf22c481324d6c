// Football configuration text: whatever reads must leave its counts within what it
// allocated, and releasing it must leave nothing allocated.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Dbug.h"
#include "File.h"
#include "FuzzFile.h"
#include "football.h"

// Reads the input back from a scratch file, the lists only if the head was accepted, then aborts
// when a count or the allocation figure is off.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Dbug_SetMode(DBUG_MODE_SILENT);
  static const std::string input = FuzzPath("input.ftb");
  if (!FuzzWrite(input, data, size)) return 0;
  const uint32_t live = LibMem_ReportLeaks();
  static reader::FootballConfig config;
  FILE* file = LibFile_Open(input.c_str(), "r");
  if (!file) return 0;
  char preview[1024] = "", animation[1024] = "";
  if (reader::ReadFootballHead(file, &config, preview, animation)) reader::ReadFootballLists(file, &config);
  LibFile_Close(file);
  if (config.topCount < 0 || config.shortsCount < 0 || config.hairCount < 0 || config.faceCount < 0) std::abort();
  // Each counted entry must cost at least one byte of input: 11 tops from 10 bytes abort.
  if (static_cast<size_t>(config.topCount) > size || static_cast<size_t>(config.faceCount) > size) std::abort();
  // Reached after a refused head too, so whatever a partial read allocated must also be released
  // here.
  reader::FreeFootballConfig(&config);
  if (LibMem_ReportLeaks() != live) std::abort();
  return 0;
}
