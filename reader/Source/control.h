// The viewer's controls: the view and render option records that the option dialogs write
// and the frame update reads, mouse and one-shot requests turned into frame rotations and
// scales, the grid kept in step with its options, render settings pushed to the scene
// layer, and the device choice. Also the texture cache and the texture search that the
// model loads call back into.
#pragma once

#include <cstdint>

#include "platform/scene/SceneLayer.h"

namespace reader {

using platform::Result;
using platform::Succeeded;

namespace scene = platform::scene;

struct ViewOptions {
  bool objectInput = false;
  bool cameraInput = false;
  scene::Vector3 cameraPosition{0, 10, -20};
  scene::Vector3 cameraDirection{0, -0.5f, 1};
  scene::Vector3 cameraUp{0, 1, 0};
  bool reset = false;
  bool zoomObjectIn = false, zoomObjectOut = false, zoomCameraIn = false, zoomCameraOut = false;
  bool gridOn = false;
  int32_t gridResolution = 10;
  float gridSize = 1.0f;
};

struct RenderOptions {
  float backClippingPlane = 200.0f;
  float fieldOfView = 0.5f;
  bool flat = false;
  bool perspectiveCorrection = false;
  bool dithering = false;
  bool bilinear = false;
  bool applyWindowSize = true;
};

ViewOptions& View_Options();
RenderOptions& Render_Options();

struct GridRecord;
// The grid as last applied by UpdateGrid.
struct GridState {
  bool on = false;
  int32_t resolution = 10;
  float size = 1.0f;
  GridRecord* grid = nullptr;
};
GridState& Grid_State();

void SetFlatShading(scene::Device* device, scene::Mesh* mesh, bool flat);
void SetBilinearFiltering(scene::Device* device, bool on);
void SetPerspectiveCorrection(scene::Mesh* mesh, bool on);
void ApplyViewInput();
void UpdateGrid();
void ChooseDevice();

// ---- Texture cache and search -----------------------------------------------------------

struct TextureCacheNode {
  scene::Texture* texture;
  char* name;
  TextureCacheNode* next;
};

struct SearchDirNode {
  char* path;  // ends in '/'
  SearchDirNode* next;
};

enum { TEXTURE_PATH_SIZE = 1024 };

struct TextureSearch {
  bool force = false;
  SearchDirNode* directories = nullptr;
  char path[TEXTURE_PATH_SIZE] = "";
};

TextureSearch& Texture_Search();
TextureCacheNode* TextureCache_Head();

scene::Texture* FindCachedTexture(const char* name);
void CacheTexture(const char* name, scene::Texture* texture);
void FreeTextureCache();
Result LoadBmpTexture(const char* path, scene::Texture** out);
scene::Texture* SearchTexture(const char* name, TextureSearch* search);
// Pushes a remembered directory at the head of the list (a '/' is added when missing).
void AddSearchDirectory(TextureSearch* search, const char* directory);
Result RetainedModeTextureCallback(const char* name, void* search, scene::Texture** out);
Result ImmediateModeTextureCallback(const char* name, void* argument, scene::Texture** out);
Result PromptLoadTexture(const char* what, void* argument, scene::Texture** out);
void FreeTextureSearch(TextureSearch* search);

}  // namespace reader
