#include "Result.h"

namespace platform {

const char* ResultName(Result result) {
  switch (result) {
    case Result::Ok: return "Ok";
    case Result::Generic: return "Generic";
    case Result::InvalidParams: return "InvalidParams";
    case Result::InvalidObject: return "InvalidObject";
    case Result::InvalidRect: return "InvalidRect";
    case Result::InvalidPixelFormat: return "InvalidPixelFormat";
    case Result::InvalidMode: return "InvalidMode";
    case Result::InvalidCaps: return "InvalidCaps";
    case Result::OutOfMemory: return "OutOfMemory";
    case Result::OutOfVideoMemory: return "OutOfVideoMemory";
    case Result::Unsupported: return "Unsupported";
    case Result::NotFound: return "NotFound";
    case Result::SurfaceLost: return "SurfaceLost";
    case Result::SurfaceBusy: return "SurfaceBusy";
    case Result::NotLocked: return "NotLocked";
    case Result::NoPalette: return "NoPalette";
    case Result::NoColourKey: return "NoColourKey";
    case Result::NoClipList: return "NoClipList";
    case Result::NotFlippable: return "NotFlippable";
    case Result::NoWindow: return "NoWindow";
    case Result::NoDevice: return "NoDevice";
    case Result::WrongMode: return "WrongMode";
    case Result::Cancelled: return "Cancelled";
    case Result::FileNotFound: return "FileNotFound";
    case Result::BadFile: return "BadFile";
    case Result::UnableToExecute: return "UnableToExecute";
  }
  return "Unknown";
}

}  // namespace platform
