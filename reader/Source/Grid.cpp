/*
 * Builds the flat ground grid as one mesh and manages its place under a scene frame. The mesh
 * belongs to the record from BuildGrid until FreeGrid releases it. Attaching also takes a
 * reference on the frame, and detaching gives it back; both attaching and freeing detach first, so
 * a grid hangs under one frame at a time.
 */
#include "Grid.h"

#include <cstdio>
#include <new>
#include <vector>

#include "Display.h"

namespace reader {

GridRecord* BuildGrid(float spacingX, float spacingZ, uint32_t cellsX, uint32_t cellsZ) {
  // Signed arithmetic: a vertex left of or behind the centre has a negative offset.
  const int64_t cx = cellsX, cz = cellsZ;
  // One more line of vertices than cells: cellsX = 2 gives 4 cells across and w = 5.
  const int64_t w = 2 * cx + 1, rows = 2 * cz + 1;
  if (w * rows > 0x7FFFFFF) return nullptr;  // far beyond any grid the options can ask for
  GridRecord* grid = new (std::nothrow) GridRecord{spacingX, spacingZ, cellsX, cellsZ, nullptr, nullptr};
  if (!grid) return nullptr;
  std::vector<scene::SceneVertex> vertices;
  std::vector<uint32_t> faces;
  try {
    vertices.resize(static_cast<size_t>(w * rows));
    // Four indices for each of the 2cx * 2cz cells.
    faces.reserve(static_cast<size_t>(16 * cx * cz));
  } catch (...) {
    delete grid;
    return nullptr;
  }
  grid->mesh = scene::Mesh::Create();
  if (!grid->mesh) {
    delete grid;
    return nullptr;
  }
  for (int64_t r = 0; r < rows; ++r)
    for (int64_t c = 0; c < w; ++c) {
      scene::SceneVertex& v = vertices[static_cast<size_t>(r * w + c)];
      // With cellsX = 2 and spacingX = 10, columns 0 to 4 land at x = -20, -10, 0, 10 and 20.
      v.position = {static_cast<float>(c - cx) * spacingX, 0.0f, static_cast<float>(r - cz) * spacingZ};
      v.normal = {0, 1, 0};
      v.color = 0xFF000000;
    }
  for (int64_t r = 0; r < rows - 1; ++r)
    for (int64_t c = 0; c < w - 1; ++c) {
      // The corners go round the square, not across it: with w = 5, the first cell is 0, 5, 6, 1.
      faces.push_back(static_cast<uint32_t>(r * w + c));
      faces.push_back(static_cast<uint32_t>((r + 1) * w + c));
      faces.push_back(static_cast<uint32_t>((r + 1) * w + c + 1));
      faces.push_back(static_cast<uint32_t>(r * w + c + 1));
    }
  int group = 0;
  const uint32_t faceCount = static_cast<uint32_t>(faces.size() / 4);
  if (Succeeded(grid->mesh->AddGroup(static_cast<uint32_t>(vertices.size()), faceCount, 4, faces.data(), &group))) {
    grid->mesh->SetVertices(group, 0, static_cast<uint32_t>(vertices.size()), vertices.data());
    // The group colour is what shows: an unlit wire frame takes it over the black vertices.
    grid->mesh->SetGroupColorRGB(group, 1.0f, 1.0f, 1.0f);
    grid->mesh->SetGroupQuality(group, scene::RENDER_WIREFRAME);
  }
  char name[256];
  std::snprintf(name, sizeof(name), "%i x %i Grid @ %f x %f resolution", static_cast<int>(2 * cx),
                static_cast<int>(2 * cz), spacingX, spacingZ);
  grid->mesh->SetName(name);
  return grid;
}

void AttachGrid(GridRecord* grid, scene::Frame* frame) {
  if (!grid) return;
  DetachGrid(grid);
  if (!frame) return;
  grid->frame = frame;
  AttachToFrame(frame, grid->mesh);
  frame->AddRef();
}

void DetachGrid(GridRecord* grid) {
  if (!grid || !grid->frame) return;
  // The mesh leaves while our reference still keeps the frame alive.
  DetachFromFrame(grid->frame, grid->mesh);
  grid->frame->Release();
  grid->frame = nullptr;
}

void FreeGrid(GridRecord* grid) {
  if (!grid) return;
  DetachGrid(grid);
  if (grid->mesh) grid->mesh->Release();
  delete grid;
}

}  // namespace reader
