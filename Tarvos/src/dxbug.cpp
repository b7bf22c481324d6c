// dxbug: names and descriptions of platform result codes, and the error report.
#include "dxbug.h"

#include <cstdio>

#include "Error.h"
#include "platform/system/System.h"

using platform::Result;

namespace {

// Both sizes serve only to declare the buffers in DXBugModule. The code that fills them passes
// sizeof of the buffer, so a change here needs no other edit. Each size includes the terminating
// zero, so a report holds at most 1023 characters.
enum { DXBUG_TEXTSIZE = 1024, DXBUG_MODULESIZE = 64 };

// One row of a lookup table. The texts are string literals, which last as long as the program, so
// FindCode hands out the row's pointers without copying, and they must not be freed.
struct DXBugCode {
  Result code;
  const char* name;
  const char* description;
};

// Describes the latest error and is not a list: DXBug_SetError overwrites the code, component,
// module and line each time, and DXBug_Report rewrites the text. Only the count adds up.
// DXBug_Report takes the place and the code from here and not from its arguments, so these fields
// must be filled before it runs.
struct DXBugModule {
  int lastCode;
  int lastComponent;
  char lastModule[DXBUG_MODULESIZE];
  int lastLine;
  // Counts the calls of DXBug_SetError, whatever code they pass, even Result::Ok or a code that no
  // table knows. Nothing sets it back to 0, so it covers the whole run of the program.
  int errorCount;
  // The complete report as last formatted, with its line breaks. It stays an empty string until
  // the first report; DXBug_ShowErrors and DXBug_GetLastErrorText both use this one buffer.
  char lastText[DXBUG_TEXTSIZE];
};

// Static storage starts as zeros, so the count is 0 and the texts are empty before the first
// error, with no set-up call. The unnamed namespace keeps the record inside this file; other code
// reaches it through the DXBug_ functions.
DXBugModule dxbug;

// The position in this array is the component number, so the order must agree with the DXBUG_
// constants that DescribeCode switches on. Entry 0 is the fallback for numbers outside 1 to 7. A
// new component needs a name here, a wider range check in DXBug_Report and a case in DescribeCode;
// without these it is reported as unknown.
const char* const dxbugComponentNames[8] = {
    "Unknown module", "Direct3D Retained Mode", "Direct Input", "Direct Draw",
    "Direct Sound",   "Direct Play",            "Direct3D Immediate mode", "IUknown Interface"};

// Rows may stand in any order, because FindCode compares them one by one; if a code occurred
// twice, the first row would be answered. Result::Ok opens each of the three tables since the same
// code has another name in each component: D3DRM_OK here, DI_OK for input and DD_OK for display. A
// line break inside a description is kept as it stands and splits the text in the report and the
// message box.
const DXBugCode dxbugSceneCodes[] = {
    {Result::Ok, "D3DRM_OK", "No error."},
    {Result::SceneBadObject, "D3DRMERR_BADOBJECT", "An object was expected in an argument, and something else was passed."},
    {Result::SceneBadType, "D3DRMERR_BADTYPE", "An argument of the wrong type was passed."},
    {Result::SceneBadAlloc, "D3DRMERR_BADALLOC", "Out of memory."},
    {Result::SceneFaceUsed, "D3DRMERR_FACEUSED", "The face is already used in a mesh."},
    {Result::SceneNotFound, "D3DRMERR_NOTFOUND", "The object was not found in the place given."},
    {Result::SceneNotDoneYet, "D3DRMERR_NOTDONEYET", "The operation is not implemented."},
    {Result::SceneFileNotFound, "D3DRMERR_FILENOTFOUND", "The file cannot be opened."},
    {Result::SceneBadFile, "D3DRMERR_BADFILE", "The data file is corrupt or has an incorrect format."},
    {Result::SceneBadDevice, "D3DRMERR_BADDEVICE", "The device is not compatible with the renderer."},
    {Result::SceneBadValue, "D3DRMERR_BADVALUE", "Bad argument value passed."},
    {Result::SceneBadMajorVersion, "D3DRMERR_BADMAJORVERSION", "The major version of the scene layer does not match."},
    {Result::SceneBadMinorVersion, "D3DRMERR_BADMINORVERSION", "The minor version of the scene layer does not match."},
    {Result::SceneUnableToExecute, "D3DRMERR_UNABLETOEXECUTE", "The operation could not be carried out."},
    {Result::ScenePending, "D3DRMERR_PENDING", "The data asked for is still being loaded."},
    {Result::SceneNotEnoughData, "D3DRMERR_NOTENOUGHDATA", "Not enough data has been loaded to carry out the operation."},
    {Result::SceneRequestTooLarge, "D3DRMERR_REQUESTTOOLARGE", "A progressive mesh was asked for more detail\nthan it holds."},
    {Result::SceneRequestTooSmall, "D3DRMERR_REQUESTTOOSMALL", "A progressive mesh was asked for less detail\nthan its base mesh holds."},
    {Result::SceneConnectionLost, "D3DRMERR_CONNECTIONLOST", "The data connection was lost while loading,\ncloning or duplicating an object."},
    {Result::SceneBoxNotSet, "D3DRMERR_BOXNOTSET", "A bounding box was asked for on a frame that has none."},
    {Result::SceneBadPMData, "D3DRMERR_BADPMDATA", "The data of a progressive mesh is corrupt.\nThe mesh was converted, but the result is not a valid progressive mesh."},
};

// Not every row is a failure: besides DI_OK it names outcomes such as DI_TRUNCATED, where the
// parameters were set but cut to the device's range. DXBug_SetError does not tell the two kinds
// apart and counts and reports whatever code it gets, so a caller that wants failures only must
// test the code first.
const DXBugCode dxbugInputCodes[] = {
    {Result::Ok, "DI_OK", "The operation completed successfully."},
    {Result::InputBufferOverflow, "DI_BUFFEROVERFLOW", "The device's buffer overflowed and some input was lost."},
    {Result::InputPolledDevice, "DI_POLLEDDEVICE", "The device is a polled device.\nIts state changes only when it is polled."},
    {Result::InputDownloadSkipped, "DI_DOWNLOADSKIPPED", "The effect's parameters were set, but the effect was not downloaded\nbecause the device is not acquired in exclusive mode."},
    {Result::InputEffectRestarted, "DI_EFFECTRESTARTED", "The effect was stopped, its parameters were changed and it was started again."},
    {Result::InputTruncated, "DI_TRUNCATED", "The parameters were set, but some of them were beyond the device's range\nand were cut to what it can do."},
    {Result::InputTruncatedAndRestarted, "DI_TRUNCATEDANDRESTARTED", "Some parameters were cut to the device's range,\nand the effect was stopped and started again."},
    {Result::InputPending, "E_PENDING", "The data is not yet available."},
    {Result::InputUnsupported, "DIERR_UNSUPPORTED", "The function called is not supported at this time."},
    {Result::InputNoInterface, "DIERR_NOINTERFACE", "The object does not support the interface asked for."},
    {Result::InputGeneric, "DIERR_GENERIC", "An undetermined error occurred inside the input layer."},
    {Result::InputNoAggregation, "DIERR_NOAGGREGATION", "The object does not support aggregation."},
    {Result::InputDeviceNotRegistered, "DIERR_DEVICENOTREG", "The device or device instance is not registered."},
    {Result::InputDeviceFull, "DIERR_DEVICEFULL", "The device is full."},
    {Result::InputMoreData, "DIERR_MOREDATA", "Not all of the information asked for fitted into the buffer."},
    {Result::InputNotDownloaded, "DIERR_NOTDOWNLOADED", "The effect is not downloaded."},
    {Result::InputHasEffects, "DIERR_HASEFFECTS", "The device cannot be set up again\nbecause effects are still attached to it."},
    {Result::InputNotExclusiveAcquired, "DIERR_NOTEXCLUSIVEACQUIRED", "The operation needs the device acquired in exclusive mode."},
    {Result::InputIncompleteEffect, "DIERR_INCOMPLETEEFFECT", "The effect could not be downloaded because information it needs is missing."},
    {Result::InputNotBuffered, "DIERR_NOTBUFFERED", "The device is not buffered.\nSet a buffer size to read buffered data."},
    {Result::InputEffectPlaying, "DIERR_EFFECTPLAYING", "The parameters were changed in memory, but not on the device,\nwhich cannot change an effect while it plays."},
    {Result::InputNotFound, "DIERR_NOTFOUND", "The object asked for does not exist."},
    {Result::InputHandleExists, "DIERR_HANDLEEXISTS", "The device already has an event notification."},
    {Result::InputNotAcquired, "DIERR_NOTACQUIRED", "The operation needs the device acquired."},
    {Result::InputOutOfMemory, "DIERR_OUTOFMEMORY", "The input layer could not allocate enough memory to complete the call."},
    {Result::InputNotInitialized, "DIERR_NOTINITIALIZED", "The object has not been initialised."},
    {Result::InputLost, "DIERR_INPUTLOST", "Access to the input device has been lost. It must be reacquired."},
    {Result::InputInvalidParam, "DIERR_INVALIDPARAM", "An invalid parameter was passed,\nor the object was not in a state that allows the call."},
    {Result::InputBadDriverVersion, "DIERR_BADDRIVERVER", "The object could not be created:\nthe driver's version does not match or its parts are incomplete."},
    {Result::InputAcquired, "DIERR_ACQUIRED", "The operation cannot be carried out while the device is acquired."},
    {Result::InputOldVersion, "DIERR_OLDDIRECTINPUTVERSION", "The program needs a newer version of the input layer."},
    {Result::InputBetaVersion, "DIERR_BETADIRECTINPUTVERSION", "The program was written for a test version of the input layer\nthat is no longer supported."},
    {Result::InputAlreadyInitialized, "DIERR_ALREADYINITIALIZED", "The object is already initialised."},
};

// Searched only when the component is DXBUG_DDRAW. The other tables are not tried when a code is
// missing here, even if one of them has a row for it; such a code is reported as "UNKNOWN ERROR",
// so the component must match the layer the code came from. To add a code, one new row is enough.
const DXBugCode dxbugDisplayCodes[] = {
    {Result::Ok, "DD_OK", "The request completed successfully."},
    {Result::DisplayUnsupported, "DDERR_UNSUPPORTED", "The action is not supported."},
    {Result::DisplayGeneric, "DDERR_GENERIC", "An undetermined error occurred inside the display layer."},
    {Result::DisplayNotInitialized, "DDERR_NOTINITIALIZED", "A method of a display object was called before the object was initialised."},
    {Result::DisplayOutOfMemory, "DDERR_OUTOFMEMORY", "There is not enough memory to carry out the operation."},
    {Result::DisplayInvalidParams, "DDERR_INVALIDPARAMS", "One or more of the parameters passed are incorrect."},
    {Result::DisplayAlreadyInitialized, "DDERR_ALREADYINITIALIZED", "The object has already been initialised."},
    {Result::DisplayCannotAttachSurface, "DDERR_CANNOTATTACHSURFACE", "The surface cannot be attached to the surface asked for."},
    {Result::DisplayCannotDetachSurface, "DDERR_CANNOTDETACHSURFACE", "The surface cannot be detached from the surface asked for."},
    {Result::DisplayCurrentlyNotAvailable, "DDERR_CURRENTLYNOTAVAIL", "Support for this is not available at the moment."},
    {Result::DisplayException, "DDERR_EXCEPTION", "An exception occurred while the operation was carried out."},
    {Result::DisplayHeightAlign, "DDERR_HEIGHTALIGN", "The height of the rectangle is not a multiple of the required alignment."},
    {Result::DisplayIncompatiblePrimary, "DDERR_INCOMPATIBLEPRIMARY", "The primary surface asked for does not match the existing primary surface."},
    {Result::DisplayInvalidCaps, "DDERR_INVALIDCAPS", "One or more of the capability bits passed are incorrect."},
    {Result::DisplayInvalidClipList, "DDERR_INVALIDCLIPLIST", "The clip list given is not supported."},
    {Result::DisplayInvalidMode, "DDERR_INVALIDMODE", "The display mode is not supported."},
    {Result::DisplayInvalidObject, "DDERR_INVALIDOBJECT", "An invalid display object was passed."},
    {Result::DisplayInvalidPixelFormat, "DDERR_INVALIDPIXELFORMAT", "The pixel format given is invalid."},
    {Result::DisplayInvalidRect, "DDERR_INVALIDRECT", "The rectangle given is invalid."},
    {Result::DisplayLockedSurfaces, "DDERR_LOCKEDSURFACES", "One or more surfaces are locked, which prevents the operation."},
    {Result::DisplayNo3D, "DDERR_NO3D", "There is no 3D hardware."},
    {Result::DisplayNoAlphaHw, "DDERR_NOALPHAHW", "No alpha hardware is present or available."},
    {Result::DisplayNoClipList, "DDERR_NOCLIPLIST", "No clip list is available."},
    {Result::DisplayNoColorConvHw, "DDERR_NOCOLORCONVHW", "No colour-conversion hardware is present or available."},
    {Result::DisplayNoCooperativeLevelSet, "DDERR_NOCOOPERATIVELEVELSET", "A create function was called before the cooperative level was set."},
    {Result::DisplayNoColorKey, "DDERR_NOCOLORKEY", "The surface has no colour key."},
    {Result::DisplayNoColorKeyHw, "DDERR_NOCOLORKEYHW", "There is no hardware support for a destination colour key."},
    {Result::DisplayNoDirectDrawSupport, "DDERR_NODIRECTDRAWSUPPORT", "The display driver does not support surface operations."},
    {Result::DisplayNoExclusiveMode, "DDERR_NOEXCLUSIVEMODE", "The operation needs exclusive mode, which the program does not hold."},
    {Result::DisplayNoFlipHw, "DDERR_NOFLIPHW", "Flipping visible surfaces is not supported."},
    {Result::DisplayNoGdi, "DDERR_NOGDI", "No desktop drawing interface is present."},
    {Result::DisplayNoMirrorHw, "DDERR_NOMIRRORHW", "No mirroring hardware is present or available."},
    {Result::DisplayNotFound, "DDERR_NOTFOUND", "The item asked for was not found."},
    {Result::DisplayNoOverlayHw, "DDERR_NOOVERLAYHW", "No overlay hardware is present or available."},
    {Result::DisplayNoRasterOpHw, "DDERR_NORASTEROPHW", "No suitable raster-operation hardware is present or available."},
    {Result::DisplayNoRotationHw, "DDERR_NOROTATIONHW", "No rotation hardware is present or available."},
    {Result::DisplayNoStretchHw, "DDERR_NOSTRETCHHW", "There is no hardware support for stretching."},
    {Result::DisplayNot4BitColor, "DDERR_NOT4BITCOLOR", "The operation needs a surface with a 4-bit colour palette."},
    {Result::DisplayNot4BitColorIndex, "DDERR_NOT4BITCOLORINDEX", "The operation needs a surface with a 4-bit colour index palette."},
    {Result::DisplayNot8BitColor, "DDERR_NOT8BITCOLOR", "The operation needs a surface in 8-bit colour."},
    {Result::DisplayNoTextureHw, "DDERR_NOTEXTUREHW", "No texture-mapping hardware is present or available."},
    {Result::DisplayNoVsyncHw, "DDERR_NOVSYNCHW", "There is no hardware support for operations synchronised\nwith the vertical blank."},
    {Result::DisplayNoZBufferHw, "DDERR_NOZBUFFERHW", "There is no hardware support for depth buffers."},
    {Result::DisplayNoZOverlayHw, "DDERR_NOZOVERLAYHW", "The hardware cannot put overlay surfaces in depth order."},
    {Result::DisplayOutOfCaps, "DDERR_OUTOFCAPS", "The hardware that the operation needs is already in use."},
    {Result::DisplayOutOfVideoMemory, "DDERR_OUTOFVIDEOMEMORY", "There is not enough display memory to carry out the operation."},
    {Result::DisplayOverlayCantClip, "DDERR_OVERLAYCANTCLIP", "The hardware does not support clipped overlays."},
    {Result::DisplayOverlayColorKeyOnlyOneActive, "DDERR_OVERLAYCOLORKEYONLYONEACTIVE", "Only one colour key can be active on an overlay."},
    {Result::DisplayPaletteBusy, "DDERR_PALETTEBUSY", "The palette is locked by another thread."},
    {Result::DisplayColorKeyNotSet, "DDERR_COLORKEYNOTSET", "No source colour key is set."},
    {Result::DisplaySurfaceAlreadyAttached, "DDERR_SURFACEALREADYATTACHED", "The surface is already attached to that surface."},
    {Result::DisplaySurfaceAlreadyDependent, "DDERR_SURFACEALREADYDEPENDENT", "The surface already depends on that surface."},
    {Result::DisplaySurfaceBusy, "DDERR_SURFACEBUSY", "The surface is locked by another thread."},
    {Result::DisplayCantLockSurface, "DDERR_CANTLOCKSURFACE", "The primary surface cannot be locked\nwithout direct access to display memory."},
    {Result::DisplaySurfaceIsObscured, "DDERR_SURFACEISOBSCURED", "The surface is obscured, so access to it is refused."},
    {Result::DisplaySurfaceLost, "DDERR_SURFACELOST", "The surface's memory is gone.\nThe surface must be restored before it is used again."},
    {Result::DisplaySurfaceNotAttached, "DDERR_SURFACENOTATTACHED", "The surface asked for is not attached."},
    {Result::DisplayTooBigHeight, "DDERR_TOOBIGHEIGHT", "The height asked for is too large."},
    {Result::DisplayTooBigSize, "DDERR_TOOBIGSIZE", "The size asked for is too large."},
    {Result::DisplayTooBigWidth, "DDERR_TOOBIGWIDTH", "The width asked for is too large."},
    {Result::DisplayUnsupportedFormat, "DDERR_UNSUPPORTEDFORMAT", "The pixel format asked for is not supported."},
    {Result::DisplayUnsupportedMask, "DDERR_UNSUPPORTEDMASK", "The bit mask of the pixel format asked for is not supported."},
    {Result::DisplayVerticalBlankInProgress, "DDERR_VERTICALBLANKINPROGRESS", "A vertical blank is in progress."},
    {Result::DisplayWasStillDrawing, "DDERR_WASSTILLDRAWING", "A blit to or from this surface is still going on."},
    {Result::DisplayXAlign, "DDERR_XALIGN", "The rectangle is not aligned horizontally on a required boundary."},
    {Result::DisplayInvalidDriverGuid, "DDERR_INVALIDDIRECTDRAWGUID", "The driver identifier passed is not that of a display driver."},
    {Result::DisplayAlreadyCreated, "DDERR_DIRECTDRAWALREADYCREATED", "A display object for this driver has already been created in this process."},
    {Result::DisplayNoDriverHw, "DDERR_NODIRECTDRAWHW", "A display object was asked to use hardware only,\nbut the driver supports no hardware."},
    {Result::DisplayPrimarySurfaceAlreadyExists, "DDERR_PRIMARYSURFACEALREADYEXISTS", "This process has already created a primary surface."},
    {Result::DisplayNoEmulation, "DDERR_NOEMULATION", "Software emulation is not available."},
    {Result::DisplayRegionTooSmall, "DDERR_REGIONTOOSMALL", "The region passed for the clip list is too small."},
    {Result::DisplayClipperIsUsingWindow, "DDERR_CLIPPERISUSINGHWND", "A clip list was set on a clipper that already follows a window."},
    {Result::DisplayNoClipperAttached, "DDERR_NOCLIPPERATTACHED", "No clipper is attached to the surface."},
    {Result::DisplayNoWindow, "DDERR_NOHWND", "The operation needs a window,\nand none was given for the cooperative level."},
    {Result::DisplayWindowSubclassed, "DDERR_HWNDSUBCLASSED", "The surface cannot be restored\nbecause another procedure has taken over the window."},
    {Result::DisplayWindowAlreadySet, "DDERR_HWNDALREADYSET", "The cooperative-level window is already set.\nIt cannot change while surfaces or palettes exist."},
    {Result::DisplayNoPaletteAttached, "DDERR_NOPALETTEATTACHED", "No palette is attached to the surface."},
    {Result::DisplayNoPaletteHw, "DDERR_NOPALETTEHW", "There is no hardware support for 16- or 256-colour palettes."},
    {Result::DisplayBltFastCantClip, "DDERR_BLTFASTCANTCLIP", "A fast blit cannot clip,\nbut a clipper is attached to the source surface."},
    {Result::DisplayNoBltHw, "DDERR_NOBLTHW", "No blitter hardware is present."},
    {Result::DisplayNoRasterOpsHw, "DDERR_NODDROPSHW", "No raster-operation hardware is available for this driver."},
    {Result::DisplayOverlayNotVisible, "DDERR_OVERLAYNOTVISIBLE", "The position of a hidden overlay was asked for."},
    {Result::DisplayNoOverlayDestination, "DDERR_NOOVERLAYDEST", "The position of an overlay with no destination was asked for."},
    {Result::DisplayInvalidPosition, "DDERR_INVALIDPOSITION", "The overlay's position on its destination is no longer valid."},
    {Result::DisplayNotAnOverlaySurface, "DDERR_NOTAOVERLAYSURFACE", "An overlay operation was called for a surface that is not an overlay."},
    {Result::DisplayExclusiveModeAlreadySet, "DDERR_EXCLUSIVEMODEALREADYSET", "The cooperative level is already set to exclusive."},
    {Result::DisplayNotFlippable, "DDERR_NOTFLIPPABLE", "The surface cannot be flipped."},
    {Result::DisplayCantDuplicate, "DDERR_CANTDUPLICATE", "Primary, 3D and implicitly created surfaces cannot be duplicated."},
    {Result::DisplayNotLocked, "DDERR_NOTLOCKED", "The surface to unlock was not locked."},
    {Result::DisplayCantCreateDc, "DDERR_CANTCREATEDC", "The surface could not give a drawing context."},
    {Result::DisplayNoDc, "DDERR_NODC", "No drawing context was ever created for this surface."},
    {Result::DisplayWrongMode, "DDERR_WRONGMODE", "The surface cannot be restored\nbecause it was created in another display mode."},
    {Result::DisplayImplicitlyCreated, "DDERR_IMPLICITLYCREATED", "The surface cannot be restored because it was created implicitly."},
    {Result::DisplayNotPalettized, "DDERR_NOTPALETTIZED", "The surface does not use a palette."},
    {Result::DisplayUnsupportedMode, "DDERR_UNSUPPORTEDMODE", "The display is in a mode that is not supported."},
    {Result::DisplayNoMipMapHw, "DDERR_NOMIPMAPHW", "No mip-mapping texture hardware is present or available."},
    {Result::DisplayInvalidSurfaceType, "DDERR_INVALIDSURFACETYPE", "The surface is of the wrong type for the operation."},
    {Result::DisplayNoOptimizeHw, "DDERR_NOOPTIMIZEH", "The device does not support optimized surfaces"},
    {Result::DisplayNotLoaded, "DDERR_NOTLOADE", "The surface is an optimized surface\nbut no memory has been given to it yet."},
    {Result::DisplayDcAlreadyCreated, "DDERR_DCALREADYCREATED", "A drawing context has already been given for this surface.\nOnly one can be had per surface."},
    {Result::DisplayNoNonLocalVideoMemory, "DDERR_NONONLOCALVIDME", "Non-local display memory was asked for\nfrom a device that does not support it."},
    {Result::DisplayCantPageLock, "DDERR_CANTPAGELOCK", "The surface could not be locked in memory."},
    {Result::DisplayCantPageUnlock, "DDERR_CANTPAGEUNLOCK", "The surface could not be unlocked from memory."},
    {Result::DisplayNotPageLocked, "DDERR_NOTPAGELOCKED", "The surface to unlock from memory was not locked in it."},
    {Result::DisplayMoreData, "DDERR_MOREDAT", "There is more data than the buffer can hold."},
    {Result::DisplayVideoNotActive, "DDERR_VIDEONOTACTIV", "The video port is not active."},
    {Result::DisplayDeviceDoesntOwnSurface, "DDERR_DEVICEDOESNTOWNSURFAC", "A surface made by one display device\ncannot be used directly by another."},
};

// The table comes in as a reference to an array, so the compiler supplies N and the loop covers
// exactly the rows there are; no count or end marker has to be kept. A plain pointer would not
// compile here. On a match both outputs are set; on a miss they are left alone, and the caller
// must fill them.
template <size_t N>
bool FindCode(const DXBugCode (&table)[N], int code, const char** name, const char** description) {
  for (const DXBugCode& entry : table) {
    // Compared as int, the type in which the code arrives from DXBug_SetError. The full value must
    // match; there are no ranges or masks, so a code without a row of its own is a miss.
    if (static_cast<int>(entry.code) == code) {
      *name = entry.name;
      *description = entry.description;
      return true;
    }
  }
  return false;
}

// Sets both texts on every path, whatever the arguments. The component decides first and the code
// second: three components have a table to search, the others get a fixed text. A known component
// with a code its table lacks thus gives "UNKNOWN ERROR", while a component that is not known
// gives "Unknown".
void DescribeCode(int code, int component, const char** name, const char** description) {
  bool found = false;
  switch (component) {
    case DXBUG_D3DRM:
      found = FindCode(dxbugSceneCodes, code, name, description);
      break;
    case DXBUG_DINPUT:
      found = FindCode(dxbugInputCodes, code, name, description);
      break;
    case DXBUG_DDRAW:
      found = FindCode(dxbugDisplayCodes, code, name, description);
      break;
    // These components have no table, so the code is not looked at and even Result::Ok gets this
    // text. The number still appears in the report, where DXBug_Report prints it beside the name.
    case DXBUG_DSOUND:
    case DXBUG_DPLAY:
    case DXBUG_D3DIM:
      *name = "Unknown";
      *description = "Error handling is unsupported in this module";
      // The fixed texts leave with return and not break, because found is still false here and the
      // block after the switch would replace them.
      return;
    case DXBUG_IUNKNOWN:
      *name = "QUERY_INTERFACE";
      *description = "The requested interface could not be obtained";
      return;
    default:
      *name = "Unknown";
      *description = "An error in an unknown DirectX module/object was raised";
      return;
  }
  // Reached only from the three table searches. Without this fallback a miss would leave both
  // pointers null, as DXBug_SetError made them, and the report would show blanks in their place.
  if (!found) {
    *name = "UNKNOWN ERROR";
    *description = "Invalid error code specified";
  }
}

}  // namespace

// Records an error and reports it at once: the place and code go into the shared record,
// DescribeCode finds the words, and DXBug_Report builds the text and passes it to ERROR_WARNING.
// The code is returned unchanged, so a caller can report a result and hand it on in one return
// statement.
int DXBug_SetError(int code, int component, const char* sourceModule, int line) {
  dxbug.lastCode = code;
  dxbug.lastComponent = component;
  // The record keeps a text of its own, at most 63 characters, and not the caller's pointer.
  Error_ModuleName(sourceModule, dxbug.lastModule, sizeof dxbug.lastModule);
  dxbug.lastLine = line;
  dxbug.errorCount++;
  const char* name = nullptr;
  const char* description = nullptr;
  DescribeCode(code, component, &name, &description);
  DXBug_Report(name, description);
  return code;
}

void DXBug_Report(const char* name, const char* description) {
  const int component = dxbug.lastComponent;
  // The component may be any number, so it is checked before it is used as an index: 4 gives
  // "Direct Sound", while 0, 8 or 42 give entry 0, "Unknown module".
  const char* componentName = dxbugComponentNames[(component >= 1 && component <= 7) ? component : 0];
  std::snprintf(dxbug.lastText, sizeof dxbug.lastText,
                "A DirectX error was set in module %s at line no %i.\nError : %s (code %i)\nDX Module : %s\n"
                "Error Description : %s\n",
                dxbug.lastModule, dxbug.lastLine, name != nullptr ? name : "", dxbug.lastCode, componentName,
                description != nullptr ? description : "");
  // The finished text goes through "%s" and not as the format itself, since a percent sign in a
  // module name or in a caller's description would otherwise be taken as a conversion.
  ERROR_WARNING("%s", dxbug.lastText);
}

int DXBug_GetErrorCount(void) { return dxbug.errorCount; }

// Never null, but empty before the first report. The pointer leads to the shared buffer, so the
// next report changes the text under a caller who kept it; copy it to keep one error's words.
const char* DXBug_GetLastErrorText(void) { return dxbug.lastText; }

// Shows one box however many errors there were: the caption gives the count and the body only the
// last report. The count is not cleared, so another call shows the box again. Answers 0 without
// showing anything when there was no error, else 1.
int DXBug_ShowErrors(void) {
  if (dxbug.errorCount == 0) return 0;
  // The fixed words take 15 characters and an int at most 11, so the caption needs no more than 27
  // bytes with its zero. Three errors give "ERROR! 3 occured".
  char caption[64];
  std::snprintf(caption, sizeof caption, "ERROR! %i occured", dxbug.errorCount);
  platform::ShowMessageBox(dxbug.lastText, caption, platform::MessageBoxButtons::Ok);
  return 1;
}
