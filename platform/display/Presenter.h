// Shows a surface in the window through OpenGL: the newest picture (the 3D frame when it
// is newer than the CPU pixels) drawn as one quad into the presentation rectangle, black
// around it, then the buffers are swapped.
#pragma once

#include <cstdint>
#include <vector>

#include "Surface.h"

namespace platform::display {

class Display;

class Presenter {
 public:
  explicit Presenter(Display* display) : display_(display) {}
  ~Presenter();
  Result Present(Surface* source, const Rect* sourceArea);

 private:
  bool Prepare();
  uint32_t Upload(Surface* source);

  Display* display_;
  uint32_t program_ = 0, vertexArray_ = 0, texture_ = 0;
  int32_t areaLocation_ = -1;
  uint32_t textureWidth_ = 0, textureHeight_ = 0;
  std::vector<uint8_t> staging_;
};

}  // namespace platform::display
