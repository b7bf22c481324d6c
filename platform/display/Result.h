// Result codes of the platform layer: success or a named failure. Every operation of
// platform/display, platform/render and platform/scene answers one of these; nothing
// throws across the layer.
#pragma once

#include <cstdint>

namespace platform {

enum class Result : int32_t {
  Ok = 0,
  Generic,             // an unspecified failure
  InvalidParams,       // an argument is out of range or null where it may not be
  InvalidObject,       // the object is not usable (released, not initialised)
  InvalidRect,         // a rectangle lies outside its surface or is empty
  InvalidPixelFormat,  // the pixel format cannot be made or does not fit the operation
  InvalidMode,         // no such display mode
  InvalidCaps,         // the capabilities asked for cannot be given
  OutOfMemory,
  OutOfVideoMemory,    // the fixed texture-memory budget is spent
  Unsupported,         // the operation is not offered by this layer
  NotFound,            // no such item (driver, attached surface, state)
  SurfaceLost,         // the surface must be restored before use
  SurfaceBusy,         // the surface is locked
  NotLocked,           // Unlock without Lock
  NoPalette,           // the palettised surface has no palette attached
  NoColourKey,         // the surface carries no colour key
  NoClipList,          // the clipper has neither a list nor a window
  NotFlippable,        // Flip on a surface that is not a flipping primary surface
  NoWindow,            // the display or the device needs the main window
  NoDevice,            // no 3D device (no OpenGL context)
  WrongMode,           // the surface was made for another display mode
  Cancelled,           // the user cancelled a dialog
  FileNotFound,        // a file that cannot be opened
  BadFile,             // a file whose contents are malformed
  UnableToExecute,     // the call cannot be carried out now (no device, no camera, ...)
};

// A short name for logs ("Ok", "InvalidParams", ...).
const char* ResultName(Result result);

inline bool Succeeded(Result result) { return result == Result::Ok; }
inline bool Failed(Result result) { return result != Result::Ok; }

}  // namespace platform
