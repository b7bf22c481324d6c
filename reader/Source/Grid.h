// The ground grid of the preview: a flat wire-frame mesh of square cells in the plane
// y = 0, centred on the origin, drawn white and unlit.
#pragma once

#include <cstdint>

#include "platform/scene/SceneLayer.h"

namespace reader {

using platform::Result;
using platform::Succeeded;

struct GridRecord {
  float spacingX, spacingZ;
  uint32_t cellsX, cellsZ;  // cells on each side of the centre
  platform::scene::Mesh* mesh;
  platform::scene::Frame* frame;  // one reference held while attached
};

GridRecord* BuildGrid(float spacingX, float spacingZ, uint32_t cellsX, uint32_t cellsZ);
void AttachGrid(GridRecord* grid, platform::scene::Frame* frame);
void DetachGrid(GridRecord* grid);
void FreeGrid(GridRecord* grid);

}  // namespace reader
