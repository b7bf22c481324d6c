// LightWave scenes through the tokenizer and the four block readers.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Dbug.h"
#include "FuzzFile.h"
#include "lws.h"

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
  Scene_Free(&scene);
  return 0;
}
