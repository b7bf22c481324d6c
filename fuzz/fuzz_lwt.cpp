// Fuzzes the engine's LightWave object reader, its ".uv" texture-coordinate reader and the
// mesh build over them. The input's FORM (as long as its size says, or the whole input) is
// the object; the bytes after it are the ".uv" file beside it. A loaded object is walked
// whole and its coordinates read, splitting points as the file asks; then the object is
// read again and built into an engine mesh (texture names looked up beside it), which is
// walked, given a texture time and removed. Fatal errors answer Ignore, so the guards run.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Files.h"
#include "FuzzData.h"
#include "Lwt.h"
#include "Mesh.h"
#include "platform/system/System.h"

namespace {

void SetUpOnce() {
  static bool started = [] {
    fuzzdata::StartDataFolder("fuzzlwt");
    Mesh_Initialise(nullptr);
    return true;
  }();
  (void)started;
}

void WriteData(const char* name, const uint8_t* data, size_t size) { fuzzdata::WriteData(name, data, size); }

size_t FormLength(const uint8_t* data, size_t size) {
  if (size < 8) return size;
  const uint64_t length = 8 + ((uint64_t{data[4]} << 24) | (data[5] << 16) | (data[6] << 8) | data[7]);
  return length < size ? static_cast<size_t>(length) : size;
}

// Reads everything the object holds, so that the sanitizers see any bad pointer or count.
uint32_t Walk(const LwtObject* object) {
  uint32_t sum = object->directory[0];
  for (uint32_t i = 0; i < object->pointCount; i++) sum += static_cast<uint32_t>(object->points[i].x != 0.0f);
  for (uint32_t p = 0; p < object->polygonCount; p++) {
    const LwtPolygon& polygon = object->polygons[p];
    for (int32_t c = 0; c < polygon.vertexCount; c++) sum += object->points[polygon.indices[c]].y != 0.0f;
    sum += object->surfaces[polygon.surface].red;
  }
  for (uint32_t s = 0; s < object->surfaceCount; s++)
    for (const LwtSurface* chained = &object->surfaces[s]; chained; chained = chained->next) {
      if (chained->name) sum += static_cast<uint8_t>(chained->name[0]);
      if (chained->textureName) sum += static_cast<uint8_t>(chained->textureName[0]);
    }
  return sum;
}

// Reads every index and vertex of a built mesh.
uint32_t WalkMesh(const Mesh* mesh) {
  uint32_t sum = 0;
  for (uint32_t g = 0; g < mesh->groupCount; g++) {
    const MeshGroup& group = mesh->groups[g];
    for (uint32_t i = 0; i < group.indexCount; i++) {
      const MeshVertex& vertex = group.vertices[group.indices[i]];
      sum += static_cast<uint32_t>(vertex.nx != 0.0f) + static_cast<uint32_t>(vertex.tu != 0.0f);
    }
    if (group.surfaceInfo) sum += group.surfaceInfo->sequenceCount;
  }
  return sum;
}

uint32_t BuildMesh() {
  LwtObject* object = nullptr;
  if (!Lwt_Load("object", &object, 0)) return 0;
  uint32_t sum = 0;
  if (Mesh* mesh = Mesh_CreateOnFrame(nullptr, nullptr, 0x3000, nullptr, 2)) {
    if (Mesh_ParseLWO("", mesh, object, 0)) sum = WalkMesh(mesh);
    Mesh_SetTextureTime(mesh, 7.5f);
    Mesh_RemoveFromFrame(mesh, nullptr);
  }
  Lwt_Free(object);
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  SetUpOnce();
  const size_t formLength = FormLength(data, size);
  WriteData("object.lwo", data, formLength);
  const std::string uvPath = (fuzzdata::Root() / "Data" / "object.uv").string();
  if (formLength < size) {
    WriteData("object.uv", data + formLength, size - formLength);
  } else {
    std::remove(uvPath.c_str());
  }
  LwtObject* object = nullptr;
  if (!Lwt_Load("object", &object, 0)) return 0;
  uint32_t sum = Walk(object);
  if (object->uvFile) {
    std::vector<float> coordinates(2 * static_cast<size_t>(MESH_MAXPOLYSPERVETEX) * object->pointCount + 2, 0.0f);
    Mesh_ReadOrvix(object, coordinates.data());
    sum += Walk(object);
  }
  Lwt_Free(object);
  sum += BuildMesh();
  if (sum == 0xFFFFFFFFu) std::abort();  // keeps the walks from being optimised away
  return 0;
}
