// ".msh" files: whatever reads must write back to a file that reads as the same model.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Dbug.h"
#include "FuzzFile.h"
#include "mesh.h"

// The leak figure is taken before the first read and compared again at the end, on both paths.
// When Model_ReadMsh rejects the input nothing is freed here, so the reader itself must release
// whatever it had allocated.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Dbug_SetMode(DBUG_MODE_SILENT);
  static const std::string input = FuzzPath("input.msh");
  static const std::string output = FuzzPath("output.msh");
  if (!FuzzWrite(input, data, size)) return 0;
  const uint32_t live = LibMem_ReportLeaks();
  Model model;
  if (Model_ReadMsh(&model, input.c_str())) {
    Model again;
    if (!Model_WriteMsh(&model, output.c_str()) || !Model_ReadMsh(&again, output.c_str())) std::abort();
    if (again.groupCount != model.groupCount) std::abort();
    // The group counts were found equal above, so the same index is valid in both models.
    for (uint32_t g = 0; g < model.groupCount; g++)
      if (again.groups[g].faceDataLength != model.groups[g].faceDataLength ||
          again.groups[g].vertexCount != model.groups[g].vertexCount)
        std::abort();
    Model_Free(&again);
    Model_Free(&model);
  }
  if (LibMem_ReportLeaks() != live) std::abort();
  return 0;
}
