// Containers: the application-data record on frames.
#include "Containers.h"

#include "Error.h"
#include "Memory.h"
#include "Utils.h"
#include "platform/scene/Frame.h"

void Container_Frame_SetAppData(platform::scene::Frame* frame, Container* owner, AnimClone* animClone,
                                const char* fileName, const uint32_t* frameCount, char* name, const float* time,
                                const float* transCoef, char* sample, Sound3DFrameSound* soundList,
                                const uint32_t* trigger) {
  if (!frame) return;
  Container_AppData* data = Container_Frame_GetAppData(frame);
  if (!data) {
    data = static_cast<Container_AppData*>(Mem_Alloc(sizeof(Container_AppData)));
    if (!data) return;
    *data = Container_AppData{};
    frame->SetAppData(reinterpret_cast<uintptr_t>(data));
  }
  if (owner) data->owner = owner;
  if (animClone) data->animClone = animClone;
  if (fileName) {
    Mem_Free(data->fileName);
    data->fileName = Util_StrCpy(fileName);
  }
  if (frameCount) data->frameCount = *frameCount;
  if (name) data->name = name;
  if (time) data->time = *time;
  if (transCoef) data->transCoef = *transCoef;
  if (sample) data->sample = sample;
  if (soundList) data->soundList = soundList;
  if (trigger) data->trigger = *trigger;
}

Container_AppData* Container_Frame_GetAppData(platform::scene::Frame* frame) {
  return frame ? reinterpret_cast<Container_AppData*>(frame->GetAppData()) : nullptr;
}

void Container_Frame_FreeAppData(platform::scene::Frame* frame) {
  Container_AppData* data = Container_Frame_GetAppData(frame);
  if (!data) {
    ERROR_FATAL("AppData not set on frame");
    return;
  }
  Mem_Free(data->fileName);
  Mem_Free(data);
  frame->SetAppData(0);
}
