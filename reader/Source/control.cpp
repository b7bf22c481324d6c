/*
 * Applies the requested view, grid and device settings to the scene, and finds, loads and caches
 * textures. ApplyViewInput turns mouse movement and zoom flags into changes of the object and
 * camera frames, while UpdateGrid compares the settings wanted in gView with those last applied in
 * gGrid and rebuilds on a difference. SearchTexture tries the cache and the files, and the
 * retained-mode callback falls back to asking the user. gCache holds its own reference to each
 * cached texture until FreeTextureCache.
 */
#include "control.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Bitmap.h"
#include "Dbug.h"
#include "Debug.h"
#include "Dialog.h"
#include "DeviceChoice.h"
#include "Display.h"
#include "Grid.h"
#include "MainWindow.h"
#include "UVis.h"
#include "platform/system/System.h"

namespace reader {

namespace {

ViewOptions gView;
RenderOptions gRender;
GridState gGrid;
TextureSearch gSearch;
TextureCacheNode* gCache = nullptr;

char* CopyText(const char* text) {
  const size_t length = std::strlen(text);
  char* copy = static_cast<char*>(LIBMEM_ALLOC(length + 1));
  if (copy) std::memcpy(copy, text, length + 1);
  return copy;
}

// Combines a uniform scale before the frame's transform twice: one step scales by the
// square of the factor.
void ScaleTwice(scene::Frame* frame, float factor) {
  if (!frame) return;
  frame->AddScale(scene::CombineType::Before, factor, factor, factor);
  frame->AddScale(scene::CombineType::Before, factor, factor, factor);
}

void RebuildGrid() {
  FreeGrid(gGrid.grid);
  gGrid.grid = BuildGrid(gView.gridSize, gView.gridSize, static_cast<uint32_t>(gView.gridResolution),
                         static_cast<uint32_t>(gView.gridResolution));
  AttachGrid(gGrid.grid, GetSceneFrame());
}

}  // namespace

ViewOptions& View_Options() { return gView; }
RenderOptions& Render_Options() { return gRender; }
GridState& Grid_State() { return gGrid; }
TextureSearch& Texture_Search() { return gSearch; }
TextureCacheNode* TextureCache_Head() { return gCache; }

void SetFlatShading(scene::Device* device, scene::Mesh* mesh, bool flat) {
  if (!device || !mesh) return;
  const uint32_t quality = flat ? scene::RENDER_FLAT : scene::RENDER_GOURAUD;
  device->SetQuality(quality);
  for (uint32_t g = 0; g < mesh->GetGroupCount(); ++g) mesh->SetGroupQuality(static_cast<int>(g), quality);
}

void SetBilinearFiltering(scene::Device* device, bool on) {
  if (device) device->SetTextureQuality(on ? scene::TEXTUREFILTER_LINEAR : scene::TEXTUREFILTER_NEAREST);
}

void SetPerspectiveCorrection(scene::Mesh* mesh, bool on) {
  if (!mesh) return;
  for (uint32_t g = 0; g < mesh->GetGroupCount(); ++g)
    mesh->SetGroupMapping(static_cast<int>(g), on ? scene::Mapping::PerspectiveCorrect : 0);
}

void ApplyViewInput() {
  ViewerState& viewer = Viewer_State();
  if (!viewer.loaded) return;
  MouseState& mouse = Mouse_State();
  // One reset request serves one frame: with both inputs on, the camera takes it and clears the
  // flag, so the object is not reset. With neither on, the request stays pending.
  if (gView.reset && gView.cameraInput) {
    ResetFrame(viewer.cameraDummy, 0, 0, 0, 0, 0, 1, 0, 1, 0, nullptr);
    gView.reset = false;
  }
  if (gView.reset && gView.objectInput) {
    ResetFrame(viewer.objectFrame, 0, 0, 0, 0, 0, 1, 0, 1, 0, nullptr);
    gView.reset = false;
  }
  if (mouse.leftDown) {
    if (gView.objectInput && viewer.objectFrame) {
      // A movement of 50 gives an angle of 0.5. The object turns by the negated angle, combined
      // after its transform; the camera turns by the positive angle, combined before.
      viewer.objectFrame->AddRotation(scene::CombineType::After, 0, 1, 0, -mouse.moveX / 100.0f);
      viewer.objectFrame->AddRotation(scene::CombineType::After, 1, 0, 0, -mouse.moveY / 100.0f);
    }
    if (gView.cameraInput && viewer.cameraDummy) {
      viewer.cameraDummy->AddRotation(scene::CombineType::Before, 0, 1, 0, mouse.moveX / 100.0f);
      viewer.cameraDummy->AddRotation(scene::CombineType::Before, 1, 0, 0, mouse.moveY / 100.0f);
    }
  }
  if (gView.zoomObjectIn || gView.zoomObjectOut) {
    // Zooming out wins if both flags are set. Zooming in scales by 1.05 twice, 1.1025 in all, and
    // zooming out by 0.95 twice, 0.9025, so one step each way does not quite return to the start.
    const float z = gView.zoomObjectOut ? -1.0f : 1.0f;
    ScaleTwice(viewer.objectFrame, 1.0f + z / 20.0f);
  }
  if (gView.zoomCameraIn || gView.zoomCameraOut) {
    // The sign works the other way for the camera: zooming in scales its frame by 0.98 twice,
    // 0.9604 in all, and zooming out by 1.02 twice, 1.0404.
    const float z = gView.zoomCameraOut ? -1.0f : 1.0f;
    ScaleTwice(viewer.cameraDummy, 1.0f - z / 50.0f);
  }
  if (mouse.rightDown && gView.objectInput) {
    float factor = 1.0f + mouse.moveY / 100.0f;
    // A moveY of -100 gives exactly 0, which would flatten the object so that no later scaling
    // could restore it. Below -100 the factor is negative, but applying it twice makes the scale
    // positive: -150 gives -0.5 and a scale of 0.25.
    if (factor == 0.0f) factor = 0.1f;
    ScaleTwice(viewer.objectFrame, factor);
  }
  mouse.moveX = mouse.moveY = 0;
  gView.zoomObjectIn = gView.zoomObjectOut = gView.zoomCameraIn = gView.zoomCameraOut = false;
}

void UpdateGrid() {
  if (gView.gridOn != gGrid.on) {
    if (gView.gridOn) {
      RebuildGrid();
      // Recording the resolution and size just built keeps the two checks below from building the
      // same grid again.
      gGrid.resolution = gView.gridResolution;
      gGrid.size = gView.gridSize;
    } else {
      FreeGrid(gGrid.grid);
      // The pointer is cleared because the next RebuildGrid starts by freeing whatever it holds.
      gGrid.grid = nullptr;
    }
    gGrid.on = gView.gridOn;
  }
  if (gView.gridResolution != gGrid.resolution) {
    if (gView.gridOn) RebuildGrid();
    gGrid.resolution = gView.gridResolution;
  }
  if (gView.gridSize != gGrid.size) {
    if (gView.gridOn) RebuildGrid();
    gGrid.size = gView.gridSize;
  }
}

void ChooseDevice() {
  MainWindowState& m = Main_State();
  display::Guid* chosen = nullptr;
  if (RunChooseDevice(&chosen)) {
    delete m.device;
    m.device = chosen;
  }
  SetupDisplay(&m.clientWidth, &m.clientHeight, &m.fullScreen, &m.with3D, m.device);
  // The user visual may still hold the immediate device from before the set-up, so its set is
  // dropped and bound afresh at a later can-see call.
  UVis_ForgetDevice(Viewer_State().userVisual);
  ReapplyRenderOptions();
}

// ---- Texture cache -------------------------------------------------------------------------

scene::Texture* FindCachedTexture(const char* name) {
  // The answer is borrowed: a caller that keeps it adds a reference, as SearchTexture does. Names
  // must match exactly, including case.
  if (!name) return nullptr;
  for (TextureCacheNode* node = gCache; node; node = node->next)
    if (std::strcmp(node->name, name) == 0) return node->texture;
  return nullptr;
}

void CacheTexture(const char* name, scene::Texture* texture) {
  // A name already in the cache keeps its first texture.
  if (!name || !texture || FindCachedTexture(name)) return;
  TextureCacheNode* node = static_cast<TextureCacheNode*>(LIBMEM_ALLOC(sizeof(TextureCacheNode)));
  if (!node) return;
  node->name = CopyText(name);
  if (!node->name) {
    LIBMEM_FREE(node);
    return;
  }
  texture->AddRef();
  node->texture = texture;
  node->next = gCache;
  gCache = node;
}

void FreeTextureCache() {
  while (gCache) {
    TextureCacheNode* next = gCache->next;
    gCache->texture->Release();
    LIBMEM_FREE(gCache->name);
    LIBMEM_FREE(gCache);
    gCache = next;
  }
}

Result LoadBmpTexture(const char* path, scene::Texture** out) {
  if (!path || !out) return Result::SceneBadValue;
  *out = nullptr;
  display::Surface* surface = Bitmap_LoadSurface(GetDirectDraw2(), path, 0, 0);
  if (!surface) return Result::SceneBadValue;
  scene::Texture* texture = GetD3DRM() ? GetD3DRM()->CreateTextureFromSurface(surface)
                                       : scene::Texture::CreateFromSurface(surface);
  // This function's reference to the surface is dropped whether or not a texture was made, so the
  // failure return below has nothing left to release.
  surface->Release();
  if (!texture) return Result::SceneBadValue;
  // The name lets a saved model name its texture.
  texture->SetName(path);
  *out = texture;
  return Result::Ok;
}

// ---- Texture search ------------------------------------------------------------------------

scene::Texture* SearchTexture(const char* name, TextureSearch* search) {
  // Whichever way a texture is found, the caller gets a reference to release: a cached one gains
  // it here, and a new one passes on the reference from loading, as CacheTexture takes another for
  // itself.
  if (!name) return nullptr;
  if (scene::Texture* cached = FindCachedTexture(name)) {
    cached->AddRef();
    return cached;
  }
  scene::Texture* texture = nullptr;
  if (Succeeded(LoadBmpTexture(name, &texture))) {
    CacheTexture(name, texture);
    return texture;
  }
  // AddSearchDirectory puts new directories at the head, so the last one added is tried first. Its
  // paths end in a slash, so "maps/" and "wood.bmp" join directly.
  for (SearchDirNode* dir = search ? search->directories : nullptr; dir; dir = dir->next) {
    char candidate[TEXTURE_PATH_SIZE];
    // snprintf answers the full length without the terminator, so a result equal to the buffer
    // size already means a cut-off path.
    if (std::snprintf(candidate, sizeof(candidate), "%s%s", dir->path, name) >= static_cast<int>(sizeof(candidate))) {
      DBUG_WARNING("Texture search: a directory and name too long together are skipped");
      continue;
    }
    if (scene::Texture* cached = FindCachedTexture(candidate)) {
      cached->AddRef();
      return cached;
    }
    if (Succeeded(LoadBmpTexture(candidate, &texture))) {
      CacheTexture(candidate, texture);
      return texture;
    }
  }
  return nullptr;
}

void AddSearchDirectory(TextureSearch* search, const char* directory) {
  if (!search || !directory) return;
  SearchDirNode* node = static_cast<SearchDirNode*>(LIBMEM_ALLOC(sizeof(SearchDirNode)));
  if (!node) return;
  const size_t length = std::strlen(directory);
  // Testing for length 0 first keeps the index from going below the start of the text. "maps" has
  // length 4 and gets 6 bytes: the text, the slash and the terminator.
  const bool needsSlash = length == 0 || directory[length - 1] != '/';
  node->path = static_cast<char*>(LIBMEM_ALLOC(length + 2));
  if (!node->path) {
    LIBMEM_FREE(node);
    return;
  }
  std::snprintf(node->path, length + 2, "%s%s", directory, needsSlash ? "/" : "");
  node->next = search->directories;
  search->directories = node;
}

Result RetainedModeTextureCallback(const char* name, void* argument, scene::Texture** out) {
  TextureSearch* search = static_cast<TextureSearch*>(argument);
  if (!out || !search) return Result::SceneBadValue;
  *out = nullptr;
  // With force set, the cache and the search are bypassed, and the texture loaded is not added to
  // the cache.
  if (search->force) {
    if (!AskTextureFile(name, search)) return Result::SceneBadValue;
    return Succeeded(LoadBmpTexture(search->path, out)) ? Result::Ok : Result::SceneBadValue;
  }
  if ((*out = SearchTexture(name, search))) return Result::Ok;
  if (!AskTextureFile(name, search)) return Result::SceneBadValue;
  if (Succeeded(LoadBmpTexture(search->path, out))) {
    CacheTexture(search->path, *out);
    return Result::Ok;
  }
  const platform::MessageBoxAnswer answer = platform::ShowMessageBox(
      "Try again?", "Could not load the specified texture", platform::MessageBoxButtons::YesNo);
  // Yes starts the whole request again, search included, one call deeper each time. Cancelling the
  // file prompt ends it with an error.
  if (answer == platform::MessageBoxAnswer::Yes) return RetainedModeTextureCallback(name, argument, out);
  return Result::SceneBadValue;
}

namespace {

// The bitmap prompt shared by the immediate-mode loader and the football editor.
Result PromptTexture(const char* what, scene::Texture** out, bool throughSceneLayer) {
  if (!out) return Result::SceneUnableToExecute;
  *out = nullptr;
  char title[FILE_NAME_SIZE];
  std::snprintf(title, sizeof(title), "Load texture - %s", what ? what : "");
  char* fileName = nullptr;
  Result result = Result::SceneUnableToExecute;
  if (AskOpenFile(title, nullptr, "BMP File\0*.bmp\0", &fileName, nullptr, false, false, true, true) && fileName) {
    scene::Texture* texture = nullptr;
    if (throughSceneLayer) texture = GetD3DRM() ? GetD3DRM()->LoadTexture(fileName) : scene::Texture::Load(fileName);
    else if (!Succeeded(LoadBmpTexture(fileName, &texture))) texture = nullptr;
    if (texture) {
      *out = texture;
      result = Result::Ok;
    }
  }
  // Reached after a cancelled prompt as well as after a load, so the name is released on both
  // paths.
  FreeFileName(fileName);
  return result;
}

}  // namespace

Result ImmediateModeTextureCallback(const char* name, void*, scene::Texture** out) {
  // Goes straight to the file prompt without search or cache; false selects LoadBmpTexture instead
  // of the scene layer's loader.
  return PromptTexture(name, out, false);
}

Result PromptLoadTexture(const char* what, void*, scene::Texture** out) { return PromptTexture(what, out, true); }

void FreeTextureSearch(TextureSearch* search) {
  // The cache is emptied even when search is null. The search structure itself is not freed, and
  // its empty directory list can be filled again.
  FreeTextureCache();
  if (!search) return;
  while (search->directories) {
    SearchDirNode* next = search->directories->next;
    LIBMEM_FREE(search->directories->path);
    LIBMEM_FREE(search->directories);
    search->directories = next;
  }
}

}  // namespace reader
