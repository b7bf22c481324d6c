// Fuzzes the engine's LightWave scene reader and animator. The input is a scene file; a
// one-triangle object "cube" lies beside it, so that LoadObject lines naming it build
// meshes (the first load, then clones from the cache). A scene that reads is built under a
// frame, posed at several times (inside, past the end, before the start), cloned, posed
// again and freed. Sound nulls are matched by a callback that knows every sound but "none".
// Fatal errors answer Ignore, so the reader's guards run.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Files.h"
#include "Lws.h"
#include "Mesh.h"
#include "platform/scene/Frame.h"
#include "platform/system/System.h"

namespace {

std::filesystem::path dataFolder;

void RemoveFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(dataFolder.parent_path(), ignored);
}

void PutU32(std::string& b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<char>((v >> shift) & 0xFF));
}
void PutU16(std::string& b, uint32_t v) {
  b.push_back(static_cast<char>((v >> 8) & 0xFF));
  b.push_back(static_cast<char>(v & 0xFF));
}
void PutFloat(std::string& b, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PutU32(b, v);
}
void PutChunk(std::string& form, const char* id, const std::string& data) {
  form.append(id, 4);
  PutU32(form, static_cast<uint32_t>(data.size()));
  form += data;
}

// One triangle on one surface "S".
std::string Triangle() {
  std::string points, polygons, surface, form = "LWOB";
  const float corners[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  for (const auto& corner : corners)
    for (float f : corner) PutFloat(points, f);
  PutU16(polygons, 3);
  for (int i = 0; i < 3; i++) PutU16(polygons, i);
  PutU16(polygons, 1);
  surface = std::string("S\0", 2);
  surface += "COLR";
  PutU16(surface, 4);
  surface += std::string("\x80\x80\x80\0", 4);
  PutChunk(form, "PNTS", points);
  PutChunk(form, "POLS", polygons);
  PutChunk(form, "SRFS", std::string("S\0", 2));
  PutChunk(form, "SURF", surface);
  std::string file = "FORM";
  PutU32(file, static_cast<uint32_t>(form.size()));
  return file + form;
}

int MatchSound(const char* name, LwsSoundTrigger* trigger) {
  trigger->soundId = static_cast<int32_t>(std::strlen(name));
  return std::strcmp(name, "none") != 0;
}

int PlaySound(platform::scene::Frame*, int soundId, int loop, int, int) { return soundId * 2 + loop; }

int SoundEnabled() { return 1; }

void SetUpOnce() {
  if (!dataFolder.empty()) return;
  std::string pattern = (std::filesystem::temp_directory_path() / "vexo-fuzz-lws-XXXXXX").string();
  const std::filesystem::path root = mkdtemp(pattern.data());
  dataFolder = root / "Data";
  std::filesystem::create_directories(dataFolder / "Shared");
  std::atexit(RemoveFolder);
  const std::string cube = Triangle();
  std::ofstream(dataFolder / "cube.lwo", std::ios::binary) << cube;
  std::ofstream(dataFolder / "Shared" / "shared.lwo", std::ios::binary) << cube;
  platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Ignore);
  // The file system takes its folders from the working directory once; the fuzzer's own
  // paths stay relative to the one it was started in.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(root);
  File_Initialise("fuzzlws", nullptr);
  std::filesystem::current_path(previous);
  Mesh_Initialise(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  SetUpOnce();
  // A fresh module per input: the caches hold nothing from the last one.
  Lws_Initialise("Shared", MatchSound, PlaySound, SoundEnabled);
  std::ofstream(dataFolder / "scene.lws", std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  Lws* scene = Lws_Parse("scene", size > 0 && (data[0] & 1));
  if (scene) {
    platform::scene::Frame* parent = platform::scene::Frame::Create(nullptr);
    Lws_LoadMeshes(scene, parent);
    const float times[] = {0.5f, 7.25f, 1e6f, -3.0f, NAN, 30.0f};
    for (float t : times) Lws_SetTime(scene, t);
    Lws* clone = Lws_Clone(scene, parent);
    for (float t : times) Lws_SetTime(clone, t);
    Lws_Free(scene);
    Lws_SetTime(clone, 2.0f);
    Lws_Free(clone);
    if (!parent->GetChildren().empty()) std::abort();  // freed scenes leave no frames behind
    parent->Release();
  }
  Lws_Shutdown();
  return 0;
}
