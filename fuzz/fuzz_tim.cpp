// TIM images: whatever loads must keep every block inside the file's data, and a load that
// fails or succeeds leaves nothing allocated once freed.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Dbug.h"
#include "FuzzFile.h"
#include "tim.h"

// Each input goes through a real file because Tim_Load takes a path.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Dbug_SetMode(DBUG_MODE_SILENT);
  static const std::string input = FuzzPath("input.tim");
  if (!FuzzWrite(input, data, size)) return 0;
  // Counted before the load, so blocks that were already live are not blamed on this input.
  const uint32_t live = LibMem_ReportLeaks();
  TimImage tim = {};
  if (Tim_Load(&tim, input.c_str())) {
    const uint8_t* end = tim.fileData + tim.fileSize;
    for (uint32_t i = 0; i < Tim_GetImageCount(&tim); i++) {
      const uint8_t* pixels = Tim_GetImageData(&tim, i);
      // Widths count 16-bit units: 64 by 256 gives 32768 bytes. The 2ull makes the product 64-bit.
      const size_t bytes = 2ull * Tim_GetImageWidth(&tim, i) * Tim_GetImageHeight(&tim, i);
      if (pixels < tim.fileData || pixels + bytes > end) std::abort();
    }
    for (uint32_t i = 0; i < Tim_GetClutCount(&tim); i++) {
      const uint32_t entries = Tim_GetClutWidth(&tim, i) * Tim_GetClutHeight(&tim, i);
      uint32_t sum = 0;
      for (uint32_t e = 0; e < entries; e++) sum += Tim_GetClutRed(&tim, i, e) + Tim_GetClutStp(&tim, i, e);
      // Red reaches 31 and the STP flag 1, so 16 entries may sum to 512 at the most.
      if (sum > 32 * entries) std::abort();
    }
    Tim_GetBitDepth(&tim, 0);
  }
  // Runs after a failed load too, so a half-filled image must also be freeable.
  Tim_Free(&tim);
  if (LibMem_ReportLeaks() != live) std::abort();
  return 0;
}
