// LightWave scenes through the tokenizer and the four block readers, then played: the
// animation hierarchy is built from what was read, its lights made and every motion posed.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Dbug.h"
#include "FuzzFile.h"
#include "anim.h"
#include "lws.h"

static void PlayScene(SceneFile* scene) {
  static platform::scene::SceneLayer* rm = platform::scene::SceneLayer::Create();
  SceneAnimation* animation = Anim_Create(scene, rm);
  if (animation == nullptr) return;
  platform::scene::Frame* camera = rm->CreateFrame(nullptr);
  platform::scene::Light* ambient = rm->CreateLight(platform::scene::LightType::Ambient, 0xFFFFFFFF);
  Anim_LoadObjects(scene, animation, rm, ambient);
  Anim_GetSceneInfo(scene, animation);
  // Times before, between and far beyond the keys, and ones that are no number at all.
  static const float kTimes[] = {-5.0f, 0.0f, 0.5f, 17.25f, 1e9f, INFINITY, NAN};
  for (const float time : kTimes) Anim_SetTime(animation, time, camera, ANIM_CAMERA | ANIM_OBJECTS | ANIM_LIGHTS);
  Anim_Free(animation);
  camera->Release();
  ambient->Release();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Dbug_SetMode(DBUG_MODE_SILENT);
  static const std::string path = FuzzPath("scene.lws");
  if (!FuzzWrite(path, data, size)) return 0;
  SceneFile scene;
  Scene_Load(&scene, path.c_str());
  // Every parent the reader keeps names one of its objects.
  int32_t count = 0;
  for (const SceneObject* object = scene.objects.objects; object != nullptr; object = object->next) count++;
  for (const SceneObject* object = scene.objects.objects; object != nullptr; object = object->next)
    if (object->parentIndex < -1 || object->parentIndex >= count || object->keyCount < 0) std::abort();
  PlayScene(&scene);
  Scene_Free(&scene);
  return 0;
}
