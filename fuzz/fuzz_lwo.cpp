// LightWave objects through the IFF reader, the chunk handlers and the model build. The bytes
// after the FORM (which the object reader never reads) become the object's ".uv" side file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Dbug.h"
#include "FuzzFile.h"
#include "lw.h"
#include "mesh.h"

static uint32_t FormLength(const uint8_t* data, size_t size) {
  if (size < 8) return static_cast<uint32_t>(size);
  const uint64_t length = 8 + ((uint64_t{data[4]} << 24) | (data[5] << 16) | (data[6] << 8) | data[7]);
  return static_cast<uint32_t>(length < size ? length : size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Dbug_SetMode(DBUG_MODE_SILENT);
  Lw_ResetTextureSlot();
  static const std::string object = FuzzPath("object.lwo");
  static const std::string uv = FuzzPath("object.uv");
  static const std::string base = object.substr(0, object.size() - 4);
  const uint32_t formLength = FormLength(data, size);
  if (!FuzzWrite(object, data, formLength) || !FuzzWrite(uv, data + formLength, size - formLength)) return 0;
  const uint32_t live = LibMem_ReportLeaks();
  for (uint32_t flags = 0; flags < 4; flags++) {
    std::string name = base;
    Model model;
    if (Lw_LoadModel(name.data(), &model, flags)) Model_Free(&model);
    if (LibMem_ReportLeaks() != live) std::abort();  // a load must free what it allocated
  }
  return 0;
}
