// LightWave objects through the IFF reader, the chunk handlers and the model build, then on
// into a retained mesh, back into a model and (for small ones) a BSP tree. The bytes after the
// FORM (which the object reader never reads) become the object's ".uv" side file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BSP.h"
#include "Dbug.h"
#include "FuzzFile.h"
#include "lw.h"
#include "mesh.h"

// Every texture the object names is refused: the fuzzer reads no pictures.
static platform::Result RefuseTexture(const char*, void*, platform::scene::Texture**) {
  return platform::Result::SceneFileNotFound;
}

// The model as a mesh, the mesh as a model again, and (when asked) a tree of its triangles.
static void UseModel(const Model* model, bool tree) {
  static platform::scene::SceneLayer* rm = platform::scene::SceneLayer::Create();
  platform::scene::Mesh* mesh = Model_CreateD3DRMMesh(model, rm, RefuseTexture, nullptr);
  if (mesh == nullptr) return;
  Model copy;
  if (Model_FromD3DRMMesh(&copy, mesh)) {
    // Trees cost the square of the triangles: only small models make one.
    uint64_t words = 0;
    for (uint32_t g = 0; g < copy.groupCount; g++) words += copy.groups[g].faceDataLength;
    if (tree && words <= 400) Bsp_GenerateFromModel(nullptr, &copy, BSP_TYPE_TREE);
    Model_Free(&copy);
  }
  mesh->Release();
}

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
    if (Lw_LoadModel(name.data(), &model, flags)) {
      UseModel(&model, flags == 0);  // the flags do not change the triangles
      Model_Free(&model);
    }
    if (LibMem_ReportLeaks() != live) std::abort();  // a load must free what it allocated
  }
  return 0;
}
