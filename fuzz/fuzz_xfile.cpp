// Feeds arbitrary bytes to the text .x reader and every loader built on it.
#include <cstddef>
#include <cstdint>

#include "platform/scene/Animation.h"
#include "platform/scene/MeshBuilder.h"

using namespace platform;
using namespace platform::scene;

// Answers every texture request with a failure, so no input depends on image files and the
// loaders' path for absent textures is taken.
static Result RefuseTexture(const char*, void*, Texture**) { return Result::SceneNotFound; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const XSource source = XSource::FromMemory(data, size);
  MeshBuilder* builder = MeshBuilder::Create();
  if (builder->Load(source, RefuseTexture, nullptr) == Result::Ok) {
    Mesh* mesh = nullptr;
    builder->CreateMesh(&mesh);
    if (mesh) mesh->Release();
  }
  builder->Release();
  Frame* parent = Frame::Create(nullptr);
  // The result is ignored on purpose: the animation set below is loaded against whatever frames
  // this leaves.
  parent->Load(source, RefuseTexture, nullptr);
  AnimationSet* set = AnimationSet::Create();
  if (set->Load(source, RefuseTexture, nullptr, parent) == Result::Ok) {
    set->SetTime(0.5f);
    // A time far beyond ordinary key times, after one near the start.
    set->SetTime(1e9f);
  }
  // The set goes before the frames it was loaded against.
  set->Release();
  parent->Release();
  return 0;
}
