// Containers: the engine's scene objects over the scene layer's frames.
// So far only the application-data record that the module attaches to each of its frames,
// and its accessors; the rest of the module joins this header.
#pragma once

#include <cstdint>

namespace platform::scene {
class Frame;
}

struct Container;
struct AnimClone;
struct Sound3DFrameSound;

struct Container_AppData {
  Container* owner;
  char* fileName;                // allocated copy; the file the frame was loaded from
  char* name;                    // allocated by Container_Frame_SetName
  uint32_t frameCount;
  float time;
  float transCoef;
  char* sample;
  AnimClone* animClone;
  uint32_t trigger;
  Sound3DFrameSound* soundList;  // the 3D sound module's sounds attached to the frame
};

// Without AppData on the frame, allocates one with the values given (null pointers to
// numbers give 0); otherwise overwrites only the members given non-null (non-zero for
// sample). A given fileName replaces the old one with a new copy.
void Container_Frame_SetAppData(platform::scene::Frame* frame, Container* owner, AnimClone* animClone,
                                const char* fileName, const uint32_t* frameCount, char* name, const float* time,
                                const float* transCoef, char* sample, Sound3DFrameSound* soundList,
                                const uint32_t* trigger);
// The frame's record, or null when it has none.
Container_AppData* Container_Frame_GetAppData(platform::scene::Frame* frame);
// Frees the record and its fileName; fatal "AppData not set on frame" when there is none.
void Container_Frame_FreeAppData(platform::scene::Frame* frame);
