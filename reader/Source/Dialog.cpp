/*
 * Builds the reader's dialogs from static control templates and runs them, either modally to ask a
 * question or modelessly to edit a record while the rest of the program goes on. The dialog
 * procedures ignore their context argument, so a public function first puts its input into
 * file-level state, then runs or creates the dialog, and a modal one copies the answers out of
 * that state afterwards. Because of this shared state, the order of setting state before opening
 * matters, and one dialog of a kind is served at a time. The later parts add a football editor
 * working on a configuration record, and a small generic dialog driven by linked lists of item
 * objects.
 */
#include "Dialog.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Bitmap.h"
#include "Debug.h"
#include "Display.h"
#include "MainWindow.h"
#include "anim.h"
#include "Dbug.h"
#include "File.h"
#include "control.h"
#include "football.h"
#include "platform/sound/SoundPlayer.h"
#include "platform/window/Window.h"
#include "platform/ui/Choosers.h"

namespace reader {

namespace ui = platform::ui;
using ui::ControlKind;
using ui::Dialog;
using ui::DialogEvent;

namespace {

// Scales the field of view bar in RenderProc, whose 100 steps span pi radians.
constexpr float kPi = 3.1415927f;

// A check box that stands for a flag: a click flips the flag and the box shows it.
void ToggleBox(Dialog& dialog, int id, bool* flag) {
  *flag = !*flag;
  // The box is set from the flag and its own state is not read, so the two agree whatever the
  // control did to itself on the click.
  dialog.CheckItem(id, *flag);
}

// ---- About -------------------------------------------------------------------------------------

const ui::ControlTemplate kAboutControls[] = {
    {ControlKind::Label, -1, "LightWave object reader/viewer", 10, 10, 130, 10},
    {ControlKind::Label, -1, "Quellmark.", 10, 25, 130, 10},
    {ControlKind::DefaultButton, 1000, "OK", 45, 50, 50, 14},
};
// The last number is the control count, written by hand, so adding a control to the table means
// raising it too. Other templates here take it from sizeof.
const ui::DialogTemplate kAbout = {"About...", 147, 71, kAboutControls, 3};

// The run returns once End is called; the value 1 is not looked at by ShowAboutDialog.
void AboutProc(Dialog& dialog, DialogEvent event, int id, int, void*) {
  if (event == DialogEvent::Command && id == 1000) dialog.End(1);
}

// ---- File Load Options -------------------------------------------------------------------------

struct FileLoadChoices {
  // The three choices outlive a run: AskFileLoadOptions resets just the initialised flag, so the
  // dialog opens next time with the last answers ticked.
  bool manualSearch = true, flatNormals = false, forceSearch = false;
  bool initialised = false;
};
// Clicks write here at once instead of on OK, so AskFileLoadOptions reports the boxes as last
// shown, however the dialog was ended.
FileLoadChoices gLoad;

const ui::ControlTemplate kLoadControls[] = {
    {ControlKind::GroupBox, -1, "Texture serach options", 5, 0, 125, 45},
    {ControlKind::CheckBox, IDC_MANUAL_SEARCH, "Manually search for textures", 10, 15, 115, 10},
    {ControlKind::CheckBox, IDC_FORCE_SEARCH, "Force texture search", 25, 30, 100, 10},
    {ControlKind::CheckBox, IDC_FLAT_NORMALS, "Flat Shaded Normals", 10, 50, 100, 10},
    {ControlKind::Button, IDC_WRAP_OPTIONS, "Texture...", 5, 65, 40, 14},
    {ControlKind::Label, -1, "Wrap Options", 50, 70, 60, 10},
    {ControlKind::DefaultButton, IDC_LOAD_OK, "OK", 50, 90, 50, 14},
};
const ui::DialogTemplate kLoad = {"File Load Options...", 152, 111, kLoadControls, 7};

void LoadOptionsProc(Dialog& dialog, DialogEvent event, int id, int, void*) {
  if (event == DialogEvent::Init) {
    // The flag lets one Init per run fill the controls; a repeated one is ignored.
    if (gLoad.initialised) return;
    gLoad.initialised = true;
    dialog.CheckItem(IDC_MANUAL_SEARCH, gLoad.manualSearch);
    dialog.CheckItem(IDC_FLAT_NORMALS, gLoad.flatNormals);
    dialog.CheckItem(IDC_FORCE_SEARCH, gLoad.forceSearch);
    dialog.SetFocus(IDC_LOAD_OK);
    return;
  }
  switch (id) {
    case IDC_MANUAL_SEARCH: ToggleBox(dialog, id, &gLoad.manualSearch); break;
    case IDC_FLAT_NORMALS: ToggleBox(dialog, id, &gLoad.flatNormals); break;
    case IDC_FORCE_SEARCH: ToggleBox(dialog, id, &gLoad.forceSearch); break;
    // Runs a second modal dialog on top of this one. It edits the shared planar flips directly, so
    // its result does not pass through gLoad or the returned flags.
    case IDC_WRAP_OPTIONS: AskTextureWrap(&Model_PlanarFlips); break;
    case IDC_LOAD_OK: dialog.End(1); break;
    default: break;
  }
}

// ---- HMD Conversion options ----------------------------------------------------------------------

enum { SCALE_TEXT_SIZE = 50 };

// The flags keep their values from one run to the next, while scale, text and box are replaced by
// AskHmdOptions before each run. The index in scale and text is the axis: 0 for X, 1 for Y, 2 for
// Z.
struct HmdChoices {
  bool flat = false, textures = true, wrapped = true, winding = true, invertX = true, invertY = true, invertZ = true;
  float scale[3] = {1, 1, 1};
  char text[3][SCALE_TEXT_SIZE] = {};
  // The object's bounds before scaling; the scaled size shown in the dialog is computed from it
  // each time and not stored.
  platform::scene::Box3 box;
  bool initialised = false;
};
HmdChoices gHmd;

const ui::ControlTemplate kHmdControls[] = {
    {ControlKind::CheckBox, IDC_HMD_FLAT, "Flat shaded", 5, 5, 100, 10},
    {ControlKind::CheckBox, IDC_HMD_TEXTURES, "Write textures", 5, 35, 100, 10},
    {ControlKind::CheckBox, IDC_HMD_WRAPPED, "Use texture wrapped polys", 5, 65, 110, 10},
    {ControlKind::GroupBox, -1, "Mesh Generation", 120, 0, 120, 80},
    {ControlKind::CheckBox, IDC_HMD_INVERT_X, "Invert X Coord", 130, 15, 105, 10},
    {ControlKind::CheckBox, IDC_HMD_INVERT_Y, "Invert Y Coords", 130, 30, 105, 10},
    {ControlKind::CheckBox, IDC_HMD_INVERT_Z, "Invert Z Coords", 130, 45, 105, 10},
    {ControlKind::CheckBox, IDC_HMD_WINDING, "Invert polygon winding order", 130, 60, 105, 10},
    {ControlKind::Label, -1, "Object", 5, 90, 30, 10},
    {ControlKind::Label, -1, "HMD", 5, 105, 30, 10},
    {ControlKind::Label, IDC_HMD_OBJECT, "", 40, 90, 200, 10},
    {ControlKind::Label, IDC_HMD_SIZE, "", 40, 105, 200, 10},
    {ControlKind::Label, -1, "X Scale", 10, 128, 60, 10},
    {ControlKind::Label, -1, "Y Scale", 95, 128, 60, 10},
    {ControlKind::Label, -1, "Z Scale", 180, 128, 60, 10},
    {ControlKind::Edit, IDC_HMD_SCALE_X, "", 10, 140, 60, 12},
    {ControlKind::Edit, IDC_HMD_SCALE_Y, "", 95, 140, 60, 12},
    {ControlKind::Edit, IDC_HMD_SCALE_Z, "", 180, 140, 60, 12},
    {ControlKind::DefaultButton, IDC_HMD_OK, "OK", 100, 165, 50, 14},
};
const ui::DialogTemplate kHmd = {"HMD Conversion options", 247, 186, kHmdControls,
                                 sizeof(kHmdControls) / sizeof(kHmdControls[0])};

// Ties a check box to its flag through a pointer to member, so filling and clicking are plain
// loops over kHmdBoxes. A new flag needs a row there, a control in the template and a bit in
// AskHmdOptions.
struct HmdBox {
  int id;
  bool HmdChoices::*choice;
};
const HmdBox kHmdBoxes[] = {
    {IDC_HMD_FLAT, &HmdChoices::flat},       {IDC_HMD_TEXTURES, &HmdChoices::textures},
    {IDC_HMD_WRAPPED, &HmdChoices::wrapped}, {IDC_HMD_INVERT_X, &HmdChoices::invertX},
    {IDC_HMD_INVERT_Y, &HmdChoices::invertY}, {IDC_HMD_INVERT_Z, &HmdChoices::invertZ},
    {IDC_HMD_WINDING, &HmdChoices::winding},
};
// Ordered by axis, since the position in this array is used as the index into the scale and text
// arrays.
const int kScaleEdits[3] = {IDC_HMD_SCALE_X, IDC_HMD_SCALE_Y, IDC_HMD_SCALE_Z};

// The format must hold exactly six floating-point conversions, for the minimum x, y, z and then
// the maximum x, y, z; it is passed at run time, so keep callers in step. The corners are not
// sorted again after scaling: a box from 1 to 3 with scale -1 shows -1 -> -3.
void SetBoxText(Dialog& dialog, int id, const char* format, const platform::scene::Box3& box, const float* scale) {
  char text[256];
  std::snprintf(text, sizeof(text), format, box.min.x * scale[0], box.min.y * scale[1], box.min.z * scale[2],
                box.max.x * scale[0], box.max.y * scale[1], box.max.z * scale[2]);
  dialog.SetItemText(id, text);
}

void HmdProc(Dialog& dialog, DialogEvent event, int id, int notification, void*) {
  if (event == DialogEvent::Init) {
    if (gHmd.initialised) return;
    gHmd.initialised = true;
    for (const HmdBox& b : kHmdBoxes) dialog.CheckItem(b.id, gHmd.*b.choice);
    for (int i = 0; i < 3; ++i) dialog.SetItemText(kScaleEdits[i], gHmd.text[i]);
    // The first line shows the object's own size, hence a scale of one on each axis; the second
    // shows the size after the current scale.
    const float one[3] = {1, 1, 1};
    SetBoxText(dialog, IDC_HMD_OBJECT, ": (%.2f %.2f %.2f) -> (%.2f %.2f %.2f)", gHmd.box, one);
    SetBoxText(dialog, IDC_HMD_SIZE, ": (%.2f %.2f %.2f) -> (%.2f %.2f %.2f)", gHmd.box, gHmd.scale);
    dialog.SetFocus(IDC_HMD_OK);
    return;
  }
  // The flag tables are tried first and each match returns, so the scale and OK code below sees
  // just the remaining ids.
  for (const HmdBox& b : kHmdBoxes)
    if (b.id == id) {
      gHmd.*b.choice = !(gHmd.*b.choice);
      dialog.CheckItem(id, gHmd.*b.choice);
      return;
    }
  // An edit control can report other notifications too; only a change of its text is acted on
  // here.
  for (int i = 0; i < 3; ++i)
    if (kScaleEdits[i] == id && notification == ui::NOTIFY_CHANGE) {
      float value = 0;
      const char* text = dialog.GetItemText(id);
      // Text that is not yet a number keeps the last good scale while the user types. Replacing
      // "1" with "0.5" passes through an empty field, which keeps 1, then "0" and "0.", which give
      // 0, and ends at 0.5.
      if (ReadScaleText(text, &value)) {
        gHmd.scale[i] = value;
        std::snprintf(gHmd.text[i], sizeof(gHmd.text[i]), "%s", text);
      }
      // Refreshed even when the text was rejected, in which case it shows the size for the scale
      // still in force.
      SetBoxText(dialog, IDC_HMD_SIZE, "(%.3f %.3f %.3f) -> (%.3f %.3f %.3f)", gHmd.box, gHmd.scale);
      return;
    }
  if (id == IDC_HMD_OK) {
    // All three fields are parsed into a local array first, so one unreadable field keeps the
    // dialog open and no value is stored by this step.
    float values[3];
    for (int i = 0; i < 3; ++i)
      if (!ReadScaleText(dialog.GetItemText(kScaleEdits[i]), &values[i])) return;
    for (int i = 0; i < 3; ++i) gHmd.scale[i] = values[i];
    dialog.End(1);
  }
}

// ---- Texture Loader ----------------------------------------------------------------------------

struct TextureLoaderState {
  // Both pointers belong to the caller of AskTextureFile and are borrowed for one run; search may
  // be null, name too.
  const char* name = nullptr;
  TextureSearch* search = nullptr;
  // chosen becomes true once a bitmap has really loaded, and it decides the answer of
  // AskTextureFile. The path is meaningful only while it is set.
  bool chosen = false, searchFirst = false, initialised = false;
  char path[TEXTURE_PATH_SIZE] = "";
};
TextureLoaderState gTex;

const ui::ControlTemplate kTexControls[] = {
    {ControlKind::Label, -1, "Texture", 10, 10, 40, 10},
    {ControlKind::Label, IDC_TEX_NAME, "", 55, 10, 190, 10},
    {ControlKind::Label, -1, "Size", 10, 25, 40, 10},
    {ControlKind::Label, IDC_TEX_SIZE, "", 55, 25, 100, 10},
    {ControlKind::Label, -1, "Bit depth", 10, 40, 40, 10},
    {ControlKind::Label, IDC_TEX_DEPTH, "", 55, 40, 100, 10},
    {ControlKind::CheckBox, IDC_TEX_SEARCH_FIRST, "Search this &directory first for other textures", 10, 65, 235, 10},
    {ControlKind::DefaultButton, IDC_TEX_OK, "&OK", 15, 95, 60, 14},
    {ControlKind::Button, IDC_TEX_BROWSE, "&Browse", 95, 95, 60, 14},
    {ControlKind::Button, IDC_TEX_SKIP, "&Skip", 175, 95, 60, 14},
};
const ui::DialogTemplate kTex = {"Texture Loader...", 252, 121, kTexControls, 10};

// Keeps everything up to and including the last '/', so "a/b/c.bmp" has its slash at index 3, a
// length of 4, and gives "a/b/". A path without '/' gives an empty string; a result longer than
// the buffer is cut and still terminated.
void DirectoryOf(const char* path, char* out, size_t size) {
  const char* slash = std::strrchr(path, '/');
  const size_t length = slash ? static_cast<size_t>(slash - path + 1) : 0;
  std::snprintf(out, size, "%.*s", static_cast<int>(length), path);
}

// Lets the user pick a bitmap and loads it once, to prove that it can be read and to show its size
// and depth. The surface is then released and just the path is kept for the caller.
void TexBrowse(Dialog& dialog) {
  // The chooser leaves the working directory alone: nothing to remember or restore.
  char* fileName = nullptr;
  // The filter is a label and a pattern, each ended by a zero character; the literal's own
  // terminator supplies the closing zero after them.
  if (AskOpenFile("Load .bmp file", nullptr, "Bitmap file\0*.bmp\0", &fileName, nullptr, false, false, true, true)) {
    platform::display::Surface* surface = Bitmap_LoadSurface(GetDirectDraw2(), fileName, 0, 0);
    // gTex has not been touched yet at this point, so a bitmap chosen earlier in the same run
    // remains the choice.
    if (!surface) {
      // A bitmap that does not load leaves the dialog as it was.
      FreeFileName(fileName);
      return;
    }
    char text[64];
    std::snprintf(text, sizeof(text), "%i x %i", static_cast<int>(surface->GetWidth()),
                  static_cast<int>(surface->GetHeight()));
    dialog.SetItemText(IDC_TEX_SIZE, text);
    std::snprintf(text, sizeof(text), "%i", static_cast<int>(surface->GetPixelFormat().bitCount));
    dialog.SetItemText(IDC_TEX_DEPTH, text);
    dialog.SetItemText(IDC_TEX_NAME, fileName);
    // The numbers have already been copied into the labels, so the surface is no longer needed.
    surface->Release();
    std::snprintf(gTex.path, sizeof(gTex.path), "%s", fileName);
    gTex.chosen = true;
  }
  // Also reached when the chooser is cancelled, with fileName possibly still null.
  FreeFileName(fileName);
}

void TexProc(Dialog& dialog, DialogEvent event, int id, int, void*) {
  if (event == DialogEvent::Init) {
    if (gTex.initialised) return;
    gTex.initialised = true;
    dialog.CheckItem(IDC_TEX_SEARCH_FIRST, gTex.searchFirst);
    dialog.SetItemText(IDC_TEX_NAME, gTex.name ? gTex.name : "");
    return;
  }
  switch (id) {
    case IDC_TEX_BROWSE: TexBrowse(dialog); break;
    case IDC_TEX_SEARCH_FIRST:
      // Without a chosen bitmap there is no directory to search, so the flag stays false, and the
      // CheckItem below takes back a tick the click may have made.
      if (gTex.chosen) gTex.searchFirst = !gTex.searchFirst;
      dialog.CheckItem(id, gTex.searchFirst);
      break;
    case IDC_TEX_OK:
      // OK does nothing until a bitmap has been chosen; Skip is the button for leaving without
      // one.
      if (!gTex.chosen) break;
      // The directory is added on OK and not when the box is ticked, so changing the box or
      // browsing again beforehand leaves the search list alone.
      if (gTex.searchFirst && gTex.search) {
        char directory[TEXTURE_PATH_SIZE];
        DirectoryOf(gTex.path, directory, sizeof(directory));
        AddSearchDirectory(gTex.search, directory);
      }
      dialog.End(1);
      break;
    case IDC_TEX_SKIP:
      // Drops a bitmap that was already browsed, so AskTextureFile returns false and leaves
      // search->path unchanged.
      gTex.chosen = false;
      dialog.End(0);
      break;
    default: break;
  }
}

// ---- View options ------------------------------------------------------------------------------

struct ModelessState {
  // Non-null while the dialog is open. The Show functions refuse to open a second one then, so the
  // procedure must clear it when the dialog closes.
  Dialog* dialog = nullptr;
  bool initialised = false;
};
ModelessState gViewDialog, gRenderDialog;
// Points at the record given to ShowViewOptions, not at a copy. It must stay alive as long as the
// dialog is open, because each command reads or writes through it.
ViewOptions* gViewRecord = nullptr;
RenderOptions* gRenderRecord = nullptr;

const ui::ControlTemplate kViewControls[] = {
    {ControlKind::CheckBox, IDC_VIEW_OBJECT, "Object", 10, 15, 50, 10},
    {ControlKind::CheckBox, IDC_VIEW_CAMERA, "Camera", 10, 35, 50, 10},
    {ControlKind::CheckBox, IDC_VIEW_NONE, "No input", 10, 55, 55, 10},
    {ControlKind::Label, -1, "Zoom", 85, 0, 30, 10},
    {ControlKind::Button, IDC_ZOOM_OBJECT_OUT, "<", 65, 15, 30, 14},
    {ControlKind::Button, IDC_ZOOM_OBJECT_IN, ">", 100, 15, 30, 14},
    {ControlKind::Button, IDC_ZOOM_CAMERA_OUT, "<", 65, 35, 30, 14},
    {ControlKind::Button, IDC_ZOOM_CAMERA_IN, ">", 100, 35, 30, 14},
    {ControlKind::Button, IDC_VIEW_RESET, "Reset", 75, 55, 45, 14},
    {ControlKind::GroupBox, -1, "Grid options", 5, 85, 135, 80},
    // Each label names the bar it sets.
    {ControlKind::Label, -1, "Size", 50, 95, 50, 10},
    {ControlKind::TrackBar, IDC_GRID_SIZE_BAR, "", 15, 105, 115, 12},
    {ControlKind::Label, -1, "Resolution", 50, 120, 60, 10},
    {ControlKind::TrackBar, IDC_GRID_RESOLUTION_BAR, "", 15, 130, 115, 12},
    {ControlKind::CheckBox, IDC_GRID_ON, "On/Off", 50, 150, 50, 10},
    {ControlKind::DefaultButton, IDC_VIEW_OK, "OK", 50, 175, 50, 14},
};
const ui::DialogTemplate kView = {"View options", 147, 191, kViewControls,
                                  sizeof(kViewControls) / sizeof(kViewControls[0])};

// The "No input" box has no flag of its own: it is ticked when neither object nor camera takes
// input. Redrawing all three after each change makes them act like radio buttons.
void ShowInput(Dialog& dialog, const ViewOptions& v) {
  dialog.CheckItem(IDC_VIEW_OBJECT, v.objectInput);
  dialog.CheckItem(IDC_VIEW_CAMERA, v.cameraInput);
  dialog.CheckItem(IDC_VIEW_NONE, !v.objectInput && !v.cameraInput);
}

// Changes go straight into the caller's record as the user clicks; OK merely closes the dialog.
void ViewProc(Dialog& dialog, DialogEvent event, int id, int, void*) {
  ViewOptions& v = *gViewRecord;
  if (event == DialogEvent::Init) {
    if (gViewDialog.initialised) return;
    gViewDialog.initialised = true;
    ShowInput(dialog, v);
    dialog.CheckItem(IDC_GRID_ON, v.gridOn);
    dialog.TrackSetRange(IDC_GRID_SIZE_BAR, 0, 100);
    // The bar holds whole numbers, so the size is kept in tenths: 2.5 is shown at 25, and the
    // range 0 to 100 stands for 0.0 to 10.0.
    dialog.TrackSetPosition(IDC_GRID_SIZE_BAR, static_cast<int>(v.gridSize * 10));
    // Starts at 1, so moving the bar cannot give a resolution of zero.
    dialog.TrackSetRange(IDC_GRID_RESOLUTION_BAR, 1, 100);
    dialog.TrackSetPosition(IDC_GRID_RESOLUTION_BAR, v.gridResolution);
    return;
  }
  switch (id) {
    case IDC_VIEW_OBJECT: v.objectInput = true; v.cameraInput = false; ShowInput(dialog, v); break;
    case IDC_VIEW_CAMERA: v.cameraInput = true; v.objectInput = false; ShowInput(dialog, v); break;
    case IDC_VIEW_NONE: v.objectInput = v.cameraInput = false; ShowInput(dialog, v); break;
    // Reset and the four zoom flags are requests: they are raised here and nothing in this dialog
    // lowers them again, so two quick clicks before the record is read count as one.
    case IDC_VIEW_RESET: v.reset = true; break;
    case IDC_ZOOM_OBJECT_IN: v.zoomObjectIn = true; break;
    case IDC_ZOOM_OBJECT_OUT: v.zoomObjectOut = true; break;
    case IDC_ZOOM_CAMERA_IN: v.zoomCameraIn = true; break;
    case IDC_ZOOM_CAMERA_OUT: v.zoomCameraOut = true; break;
    case IDC_GRID_ON: ToggleBox(dialog, id, &v.gridOn); break;
    case IDC_GRID_SIZE_BAR:
    case IDC_GRID_RESOLUTION_BAR:
      // Either bar stores both values. The size therefore takes the bar's precision even when just
      // the resolution moves: a stored 2.57 was placed at 25 and is written back as 2.5.
      v.gridSize = dialog.TrackGetPosition(IDC_GRID_SIZE_BAR) / 10.0f;
      v.gridResolution = dialog.TrackGetPosition(IDC_GRID_RESOLUTION_BAR);
      break;
    case IDC_VIEW_OK:
      // Cleared before the dialog goes, so ViewOptionsDialog does not hand out a destroyed dialog
      // and ShowViewOptions can open a new one.
      gViewDialog.dialog = nullptr;
      ui::DestroyModeless(&dialog);
      break;
    default: break;
  }
}

// ---- Render options ----------------------------------------------------------------------------

const ui::ControlTemplate kRenderControls[] = {
    {ControlKind::GroupBox, -1, "Shade Mode", 5, 5, 60, 55},
    {ControlKind::CheckBox, IDC_GOURAUD, "Gouraud", 10, 20, 50, 10},
    {ControlKind::CheckBox, IDC_FLAT, "Flat", 10, 40, 50, 10},
    {ControlKind::CheckBox, IDC_PERSPECTIVE, "Perspective correction", 90, 10, 95, 10},
    {ControlKind::CheckBox, IDC_DITHER, "Dithering", 90, 25, 95, 10},
    {ControlKind::CheckBox, IDC_BILINEAR, "Bilinear Filtering", 90, 40, 95, 10},
    {ControlKind::TrackBar, IDC_BACK_PLANE_BAR, "", 5, 70, 80, 12},
    {ControlKind::Label, -1, "Back Clipping Plane", 90, 70, 90, 10},
    {ControlKind::TrackBar, IDC_FIELD_BAR, "", 5, 100, 80, 12},
    {ControlKind::Label, -1, "Field of view", 90, 100, 90, 10},
    {ControlKind::DefaultButton, IDC_RENDER_OK, "OK", 70, 130, 50, 14},
};
const ui::DialogTemplate kRender = {"Render options...", 186, 151, kRenderControls,
                                    sizeof(kRenderControls) / sizeof(kRenderControls[0])};

// Works like ViewProc: the record given to ShowRenderOptions is edited in place and must outlive
// the dialog.
void RenderProc(Dialog& dialog, DialogEvent event, int id, int, void*) {
  RenderOptions& r = *gRenderRecord;
  if (event == DialogEvent::Init) {
    if (gRenderDialog.initialised) return;
    gRenderDialog.initialised = true;
    dialog.TrackSetRange(IDC_BACK_PLANE_BAR, 0, 500);
    dialog.TrackSetPosition(IDC_BACK_PLANE_BAR, static_cast<int>(r.backClippingPlane));
    dialog.TrackSetRange(IDC_FIELD_BAR, 0, 100);
    // Turns radians into hundredths of pi and drops the fraction, so 1.0 radian becomes 31.83 and
    // is shown at 31.
    dialog.TrackSetPosition(IDC_FIELD_BAR, static_cast<int>(r.fieldOfView * 100.0f / kPi));
    dialog.CheckItem(IDC_FLAT, r.flat);
    dialog.CheckItem(IDC_GOURAUD, !r.flat);
    dialog.CheckItem(IDC_BILINEAR, r.bilinear);
    dialog.CheckItem(IDC_DITHER, r.dithering);
    dialog.CheckItem(IDC_PERSPECTIVE, r.perspectiveCorrection);
    return;
  }
  switch (id) {
    case IDC_GOURAUD:
    case IDC_FLAT:
      // Two boxes show one flag, so a click on either flips it. Clicking the box that is already
      // ticked therefore switches to the other mode.
      r.flat = !r.flat;
      dialog.CheckItem(IDC_FLAT, r.flat);
      dialog.CheckItem(IDC_GOURAUD, !r.flat);
      break;
    case IDC_PERSPECTIVE: ToggleBox(dialog, id, &r.perspectiveCorrection); break;
    case IDC_DITHER: ToggleBox(dialog, id, &r.dithering); break;
    case IDC_BILINEAR: ToggleBox(dialog, id, &r.bilinear); break;
    case IDC_BACK_PLANE_BAR:
    case IDC_FIELD_BAR:
      // As with the grid bars, moving one bar stores both values at bar precision, so a fractional
      // back plane becomes a whole number here.
      r.backClippingPlane = static_cast<float>(dialog.TrackGetPosition(IDC_BACK_PLANE_BAR));
      // The inverse of the conversion in Init: position 25 gives 25 * pi / 100, about 0.785
      // radians, and position 100 gives pi.
      r.fieldOfView = dialog.TrackGetPosition(IDC_FIELD_BAR) * kPi / 100.0f;
      break;
    case IDC_RENDER_OK:
      gRenderDialog.dialog = nullptr;
      ui::DestroyModeless(&dialog);
      break;
    default: break;
  }
}

// ---- Colour picker -----------------------------------------------------------------------------

uint32_t gCustomColours[16];
// Makes the fill happen once per program run, so slots changed later through the colour chooser
// are not overwritten.
bool gCustomFilled = false;

void FillCustomColours() {
  if (gCustomFilled) return;
  gCustomFilled = true;
  for (uint32_t i = 0; i < 16; ++i) {
    // Steps of 16 from black: slot 1 is 16, stored as 0x101010, and slot 15 is 240, stored as
    // 0xF0F0F0. The same value in all three bytes makes the channel order irrelevant.
    const uint32_t grey = i * 256 / 16;
    gCustomColours[i] = grey | (grey << 8) | (grey << 16);
  }
}

// ---- Scene view ----------------------------------------------------------------------------------

struct SceneViewState {
  // Remembered from ShowSceneTree so that a refresh can list the same scene again; the frame is
  // not owned here and must be alive whenever the tree is filled.
  platform::scene::Frame* root = nullptr;
  Dialog* dialog = nullptr;
  // fillPending allows one fill per opened dialog. restorePosition is set by a refresh and used up
  // by the next ShowSceneTree, so an ordinary opening goes beside the main window again.
  bool fillPending = false, restorePosition = false;
  int savedX = 0, savedY = 0;
  bool dragging = false;
  // Valid between the start of a drag and its drop, as marked by dragging.
  ui::TreeItem dragged = 0;
};
SceneViewState gTree;

const ui::ControlTemplate kTreeControls[] = {
    {ControlKind::TreeView, IDC_TREE, "", 10, 5, 270, 115},
    {ControlKind::DefaultButton, IDC_TREE_OK, "OK", 80, 130, 50, 14},
    {ControlKind::Button, IDC_TREE_REFRESH, "Refresh", 165, 130, 50, 14},
};
const ui::DialogTemplate kTree = {"Scene view", 292, 151, kTreeControls, 3};

// The scene object record a frame of a living scene carries (the loaded scene's or one of
// the footballer's two), checked against that animation's own objects before it is used.
const SceneObject* FrameSceneObject(const platform::scene::Frame* frame) {
  // The value is just a number until it matches the address of a known object; it is compared and
  // not dereferenced, so data left by something else yields null and not a bad read.
  const uintptr_t data = frame->GetAppData();
  if (!data) return nullptr;
  const FootballConfig& football = Football_Config();
  for (const SceneAnimation* animation :
       {Viewer_State().sceneAnimation, football.previewAnimation, football.animationAnimation}) {
    // Any of the three animations may be absent, or may have no objects yet.
    if (!animation || !animation->objects) continue;
    for (int32_t i = 0; i < animation->objectCount; ++i)
      if (data == reinterpret_cast<uintptr_t>(&animation->objects[i])) return &animation->objects[i];
  }
  return nullptr;
}

// Adds one frame under parent, then its scene object with key frames, its lights and its visuals,
// and finally its child frames by calling itself. Each level holds its own text buffer on the
// stack, which matters for very deep scenes.
void FillFrame(Dialog& dialog, ui::TreeItem parent, const platform::scene::Frame* frame) {
  char text[2048];  // room for an object's file name and the longest numbers a key prints
  std::snprintf(text, sizeof(text), "Frame : %s", frame->GetName()[0] ? frame->GetName() : "<No name>");
  const ui::TreeItem item = dialog.TreeInsert(IDC_TREE, parent, text);
  if (const SceneObject* object = FrameSceneObject(frame)) {
    std::snprintf(text, sizeof(text), "%s : Object (%i), Parent(%i), Frames(%i)",
                  object->fileName ? object->fileName : "Null", object->loadNumber, object->parentIndex,
                  object->keyCount);
    const ui::TreeItem objectItem = dialog.TreeInsert(IDC_TREE, item, text);
    // Testing keys in the loop condition covers an object that has a key count but no key array.
    for (int32_t k = 0; k < object->keyCount && object->keys; ++k) {
      const MotionKey& key = object->keys[k];
      std::snprintf(text, sizeof(text),
                    "Key Frame (%i) : Pos(%.3f, %.3f, %.3f), H(%.3f), P(%.3f), B(%.3f), Scale(%.3f, %.3f, %.3f)",
                    static_cast<int>(key.frame), key.position[0], key.position[1], key.position[2], key.heading,
                    key.pitch, key.bank, key.scale[0], key.scale[1], key.scale[2]);
      dialog.TreeInsert(IDC_TREE, objectItem, text);
    }
  }
  for (const platform::scene::Light* light : frame->GetLights()) {
    std::snprintf(text, sizeof(text), "Light : %s", light->GetName()[0] ? light->GetName() : "<No name>");
    dialog.TreeInsert(IDC_TREE, item, text);
  }
  for (const platform::scene::Visual* visual : frame->GetVisuals()) {
    std::snprintf(text, sizeof(text), "Visual : %s", visual->GetName()[0] ? visual->GetName() : "<No name>");
    dialog.TreeInsert(IDC_TREE, item, text);
  }
  for (const platform::scene::Frame* child : frame->GetChildren()) FillFrame(dialog, item, child);
}

void TreeProc(Dialog& dialog, DialogEvent event, int id, int notification, void*) {
  if (event == DialogEvent::Init) {
    // Without this check a second Init would append the whole scene again below the first listing.
    if (!gTree.fillPending) return;
    if (gTree.root) FillFrame(dialog, 0, gTree.root);
    gTree.fillPending = false;
    return;
  }
  switch (id) {
    case IDC_TREE_REFRESH: {
      // Refresh opens a new dialog and then destroys the old one. gTree.dialog must be null first,
      // or ShowSceneTree would return at once, and the position must be saved before it is called.
      // Afterwards gTree.dialog names the new dialog, so it is not cleared again when the old one
      // is destroyed.
      gTree.restorePosition = true;
      gTree.dialog = nullptr;
      gTree.fillPending = true;
      gTree.savedX = dialog.X();
      gTree.savedY = dialog.Y();
      ShowSceneTree(gTree.root);
      ui::DestroyModeless(&dialog);
      break;
    }
    case IDC_TREE_OK:
      gTree.dialog = nullptr;
      ui::DestroyModeless(&dialog);
      break;
    case IDC_TREE:
      // The tree is only a view: a dropped item leaves the tree, the scene stays as it is.
      if (notification == ui::NOTIFY_BEGINDRAG) {
        // The item is remembered at the start of the drag because the drop event reports the
        // target, not what was dragged.
        gTree.dragged = dialog.DragItem();
        gTree.dragging = true;
      } else if (notification == ui::NOTIFY_DROP && gTree.dragging) {
        dialog.TreeSetDropTarget(IDC_TREE, dialog.DropItem());
        dialog.TreeDelete(IDC_TREE, gTree.dragged);
        // A further drop without a new drag is then ignored, so the same item is not deleted
        // twice.
        gTree.dragging = false;
      }
      break;
    default: break;
  }
}

// ---- Planar Texture Wrap -----------------------------------------------------------------------

PlanarWrapFlips gWrap;
// Cleared by AskTextureWrap before each run, so the boxes are filled from the flips just copied
// in.
bool gWrapInitialised = false;

// Links a check box to one flag of one axis; gWrap.axis[axis].*flip is the byte it shows.
struct WrapBox {
  int id;
  int axis;
  uint8_t PlanarWrapAxisFlips::*flip;
};
// Row order matters although the ids are not in sequence: WrapTemplate takes row axis * 4 + k for
// caption k. For axis 1 and k 2 that is row 6, id 1090, uScale, captioned "Scale U" in the "Y
// Flip..." group.
const WrapBox kWrapBoxes[] = {
    {1084, 0, &PlanarWrapAxisFlips::direction}, {1085, 0, &PlanarWrapAxisFlips::up},
    {1087, 0, &PlanarWrapAxisFlips::uScale},    {1095, 0, &PlanarWrapAxisFlips::vScale},
    {1088, 1, &PlanarWrapAxisFlips::direction}, {1089, 1, &PlanarWrapAxisFlips::up},
    {1090, 1, &PlanarWrapAxisFlips::uScale},    {1094, 1, &PlanarWrapAxisFlips::vScale},
    {1086, 2, &PlanarWrapAxisFlips::direction}, {1092, 2, &PlanarWrapAxisFlips::up},
    {1091, 2, &PlanarWrapAxisFlips::uScale},    {1093, 2, &PlanarWrapAxisFlips::vScale},
};

// Lays out the three axis groups by loop on the first call and reuses the table later. The arrays
// are static because the returned template points into them. Three groups of one frame and four
// boxes plus OK fill 3 * 5 + 1 = 16 entries.
ui::DialogTemplate WrapTemplate() {
  static ui::ControlTemplate controls[17];
  static int count = 0;
  if (count == 0) {
    const char* groups[3] = {"X Flip...", "Y Flip...", "Z Flip..."};
    const int groupX[3] = {5, 0, 5};
    const char* captions[4] = {"Dirn", "Up", "Scale U", "Scale V"};
    const int boxX[4] = {10, 60, 105, 150};
    for (int axis = 0; axis < 3; ++axis) {
      controls[count++] = {ControlKind::GroupBox, -1, groups[axis], groupX[axis], 5 + 30 * axis, 197, 28};
      for (int k = 0; k < 4; ++k)
        controls[count++] = {ControlKind::CheckBox, kWrapBoxes[axis * 4 + k].id, captions[k], boxX[k],
                             17 + 30 * axis, 45, 10};
    }
    controls[count++] = {ControlKind::DefaultButton, IDC_WRAP_OK, "OK", 80, 100, 50, 14};
  }
  return {"Planar Texture Wrap options", 207, 121, controls, count};
}

void WrapProc(Dialog& dialog, DialogEvent event, int id, int, void*) {
  if (event == DialogEvent::Init) {
    if (gWrapInitialised) return;
    gWrapInitialised = true;
    // Any non-zero byte counts as set, while a click below stores just 0 or 1.
    for (const WrapBox& b : kWrapBoxes) dialog.CheckItem(b.id, gWrap.axis[b.axis].*b.flip != 0);
    return;
  }
  if (id == IDC_WRAP_OK) {
    // Ending the dialog is all OK does, since AskTextureWrap copies gWrap back after the run.
    dialog.End(1);
    return;
  }
  for (const WrapBox& b : kWrapBoxes)
    if (b.id == id) {
      uint8_t& flag = gWrap.axis[b.axis].*b.flip;
      flag = flag ? 0 : 1;
      dialog.CheckItem(id, flag != 0);
    }
}

// ---- Animation rotation ordering ---------------------------------------------------------------

struct OrderBox {
  // Pairs a box with the rotation order value it selects; the six rows together act as one radio
  // group.
  int id;
  int32_t order;
};
const OrderBox kOrderBoxes[] = {
    {IDC_ORDER_XYZ, ANIM_ORDER_XYZ}, {IDC_ORDER_XZY, ANIM_ORDER_XZY}, {IDC_ORDER_YXZ, ANIM_ORDER_YXZ},
    {IDC_ORDER_YZX, ANIM_ORDER_YZX}, {IDC_ORDER_ZXY, ANIM_ORDER_ZXY}, {IDC_ORDER_ZYX, ANIM_ORDER_ZYX},
};
const ui::ControlTemplate kOrderControls[] = {
    {ControlKind::GroupBox, -1, "Rotation order", 10, 10, 150, 50},
    {ControlKind::CheckBox, IDC_ORDER_XYZ, "XYZ", 15, 20, 40, 10},
    {ControlKind::CheckBox, IDC_ORDER_YZX, "YZX", 65, 20, 40, 10},
    {ControlKind::CheckBox, IDC_ORDER_ZXY, "ZXY", 115, 20, 40, 10},
    {ControlKind::CheckBox, IDC_ORDER_XZY, "XZY", 15, 41, 40, 10},
    {ControlKind::CheckBox, IDC_ORDER_YXZ, "YXZ", 65, 41, 40, 10},
    {ControlKind::CheckBox, IDC_ORDER_ZYX, "ZYX", 115, 41, 40, 10},
    {ControlKind::CheckBox, IDC_ZXY_SHORTCUT, "Enable ZXY optimised calculation", 10, 70, 150, 10},
    {ControlKind::CheckBox, IDC_SPLINE, "Spline interpolation", 10, 85, 150, 10},
    {ControlKind::DefaultButton, IDC_ORDER_OK, "OK", 45, 105, 50, 14},
};
const ui::DialogTemplate kOrder = {"Animation rotation ordering/params", 167, 121, kOrderControls, 10};

// Edits the global animation settings directly, so a click takes effect at once. There is no
// initialised flag because Init just shows the current values and can be repeated without harm.
void OrderProc(Dialog& dialog, DialogEvent event, int id, int, void*) {
  if (event == DialogEvent::Init) {
    for (const OrderBox& b : kOrderBoxes) dialog.CheckItem(b.id, b.order == AnimRotationOrder);
    dialog.CheckItem(IDC_ZXY_SHORTCUT, AnimZXYShortcut != 0);
    dialog.CheckItem(IDC_SPLINE, AnimSplineInterpolation != 0);
    return;
  }
  for (const OrderBox& b : kOrderBoxes)
    if (b.id == id) {
      // All six boxes are cleared before the chosen one is ticked, so exactly one stays ticked,
      // also when the current order is clicked again.
      for (const OrderBox& other : kOrderBoxes) dialog.CheckItem(other.id, false);
      dialog.CheckItem(id, true);
      AnimRotationOrder = b.order;
      return;
    }
  if (id == IDC_ZXY_SHORTCUT) {
    AnimZXYShortcut = AnimZXYShortcut ? 0 : 1;
    dialog.CheckItem(id, AnimZXYShortcut != 0);
  } else if (id == IDC_SPLINE) {
    AnimSplineInterpolation = AnimSplineInterpolation ? 0 : 1;
    dialog.CheckItem(id, AnimSplineInterpolation != 0);
  } else if (id == IDC_ORDER_OK) {
    // No pointer to this dialog is kept, so there is none to clear before it is destroyed.
    ui::DestroyModeless(&dialog);
  }
}

// ---- String Box --------------------------------------------------------------------------------

struct StringBoxState {
  // Title and strings are borrowed from the caller of AskStringFromList and have to last until the
  // modal run ends.
  const char* title = nullptr;
  const char* const* strings = nullptr;
  int count = 0;
  int selection = 0;
  // ok separates an accepted selection from a cancelled one, since selection already holds the
  // starting index.
  bool initialised = false, ok = false;
};
StringBoxState gStrings;

const ui::ControlTemplate kStringControls[] = {
    {ControlKind::ListBox, IDC_STRING_LIST, "", 7, 7, 220, 60},
    {ControlKind::DefaultButton, ui::DIALOG_OK, "OK", 22, 74, 50, 14},
    {ControlKind::Button, ui::DIALOG_CANCEL, "Cancel", 161, 74, 50, 14},
};
const ui::DialogTemplate kStringBox = {"String Box", 234, 95, kStringControls, 3};

void StringProc(Dialog& dialog, DialogEvent event, int id, int, void*) {
  if (event == DialogEvent::Init) {
    if (gStrings.initialised) return;
    gStrings.initialised = true;
    dialog.SetTitle(gStrings.title);
    for (int i = 0; i < gStrings.count; ++i) dialog.ListAdd(IDC_STRING_LIST, gStrings.strings[i]);
    dialog.ListSetSelection(IDC_STRING_LIST, gStrings.selection);
    return;
  }
  if (id == ui::DIALOG_OK) {
    // Read before the dialog ends, while the list still exists; Cancel leaves the starting index
    // in place.
    gStrings.selection = dialog.ListGetSelection(IDC_STRING_LIST);
    gStrings.ok = true;
    dialog.End(1);
  } else if (id == ui::DIALOG_CANCEL) {
    gStrings.ok = false;
    dialog.End(0);
  }
}

// Modeless dialogs stand beside the preview window.
int BesideMainX() { return Main_State().clientX + Main_State().clientWidth + 20; }

}  // namespace

// Reads a number from the start of the text and ignores what follows it, so "2.5abc" gives 2.5. On
// failure it returns false and leaves *value alone, which HmdProc relies on to keep the last good
// scale.
bool ReadScaleText(const char* text, float* value) {
  if (!text || !*text) return false;
  char* end = nullptr;
  const float number = std::strtof(text, &end);
  // No digits leave end at the start of the text. The finite test turns away "inf" and "nan" as
  // well as overflow: "1e99" is too big for a float and comes back as infinity. Zero and negative
  // numbers are accepted.
  if (end == text || !std::isfinite(number)) return false;
  *value = number;
  return true;
}

void ShowAboutDialog() { ui::RunModal(kAbout, AboutProc, nullptr); }

// Asks for the load options and packs the three choices into bits. With null flags the dialog
// still runs and the choices are remembered for the next time.
void AskFileLoadOptions(uint32_t* flags) {
  gLoad.initialised = false;
  ui::RunModal(kLoad, LoadOptionsProc, nullptr);
  if (flags)
    *flags = (gLoad.manualSearch ? LOAD_MANUAL_SEARCH : 0u) | (gLoad.flatNormals ? LOAD_FLAT_NORMALS : 0u) |
             (gLoad.forceSearch ? LOAD_FORCE_SEARCH : 0u);
}

// The scales go in and out and must not be null, as they are dereferenced without a test. flags is
// output only and may be null; its old value is not read, because the boxes start from the
// previous run's choices.
void AskHmdOptions(uint32_t* flags, float* scaleX, float* scaleY, float* scaleZ, const platform::scene::Box3& box) {
  gHmd.initialised = false;
  float* scales[3] = {scaleX, scaleY, scaleZ};
  for (int i = 0; i < 3; ++i) {
    gHmd.scale[i] = *scales[i];
    // Gives the edit fields their starting text, so a scale of 1 opens as "1.000000".
    std::snprintf(gHmd.text[i], sizeof(gHmd.text[i]), "%f", gHmd.scale[i]);
  }
  gHmd.box = box;
  ui::RunModal(kHmd, HmdProc, nullptr);
  uint32_t answer = 0;
  if (gHmd.flat) answer |= HMD_FLAT;
  if (gHmd.textures) answer |= HMD_WRITE_TEXTURES;
  if (gHmd.wrapped) answer |= HMD_WRAPPED_POLYS;
  if (gHmd.invertX) answer |= HMD_INVERT_X;
  if (gHmd.invertY) answer |= HMD_INVERT_Y;
  if (gHmd.invertZ) answer |= HMD_INVERT_Z;
  if (gHmd.winding) answer |= HMD_INVERT_WINDING;
  if (flags) *flags = answer;
  // Typing updates gHmd.scale at once, so the last readable values are returned however the dialog
  // was ended.
  for (int i = 0; i < 3; ++i) *scales[i] = gHmd.scale[i];
}

// Returns whether a bitmap was chosen. The path reaches the caller only through search, so with a
// null search just the yes or no comes back.
bool AskTextureFile(const char* textureName, TextureSearch* search) {
  // Unlike the file load options, nothing ticked here carries over: each texture starts with no
  // choice and the search box off.
  gTex.chosen = gTex.searchFirst = gTex.initialised = false;
  gTex.name = textureName;
  gTex.search = search;
  ui::RunModal(kTex, TexProc, nullptr);
  if (gTex.chosen && search) std::snprintf(search->path, sizeof(search->path), "%s", gTex.path);
  return gTex.chosen;
}

// While the dialog is open a further call does nothing, and the options passed to it are not
// adopted.
void ShowViewOptions(ViewOptions* options) {
  if (gViewDialog.dialog || !options) return;
  gViewDialog.initialised = false;
  // Must be set before the dialog is created, because ViewProc takes a reference through it on
  // each event, Init included.
  gViewRecord = options;
  gViewDialog.dialog = ui::CreateModeless(kView, ViewProc, nullptr, BesideMainX(), Main_State().clientY);
}

void ShowRenderOptions(RenderOptions* options) {
  if (gRenderDialog.dialog || !options) return;
  gRenderDialog.initialised = false;
  gRenderRecord = options;
  gRenderDialog.dialog = ui::CreateModeless(kRender, RenderProc, nullptr, BesideMainX(), Main_State().clientY + 260);
}

// The components are expected in the range 0 to 1, as they are scaled by 255 and cast to a byte.
// The cast drops the fraction, so 0.5 becomes 127 and returns as about 0.498.
void PickColour(float* red, float* green, float* blue) {
  FillCustomColours();
  uint8_t rgb[3] = {static_cast<uint8_t>(*red * 255), static_cast<uint8_t>(*green * 255),
                    static_cast<uint8_t>(*blue * 255)};
  // A cancelled chooser returns before the write-back, so the caller's floats keep their exact
  // values without the rounding to bytes.
  if (!ui::ChooseColour(rgb, gCustomColours)) return;
  *red = rgb[0] / 255.0f;
  *green = rgb[1] / 255.0f;
  *blue = rgb[2] / 255.0f;
}

// Fills the table first, so a caller that asks before any colour was picked still gets the grey
// ramp.
const uint32_t* CustomColours() {
  FillCustomColours();
  return gCustomColours;
}

// Does nothing while the tree is open, not even for a different root. The root and the pending
// flag are set before creation so that they are ready whenever Init arrives.
void ShowSceneTree(platform::scene::Frame* root) {
  if (gTree.dialog) return;
  gTree.fillPending = true;
  gTree.root = root;
  gTree.dialog = ui::CreateModeless(kTree, TreeProc, nullptr, gTree.restorePosition ? gTree.savedX : BesideMainX(),
                                    gTree.restorePosition ? gTree.savedY : Main_State().clientY);
  // Used once: only the opening that follows a refresh takes the saved position.
  gTree.restorePosition = false;
}

// Sends the Refresh button's own command so that TreeProc does the rebuilding. The dialog is
// replaced by this, so a pointer got from SceneTreeDialog earlier must not be used afterwards.
void RefreshSceneTree() {
  if (gTree.dialog) gTree.dialog->SendCommand(IDC_TREE_REFRESH, ui::NOTIFY_CLICKED);
}

// Works on a copy and writes it back after the run, so the caller's flips change in one go when
// the dialog has ended.
void AskTextureWrap(PlanarWrapFlips* flips) {
  if (!flips) return;
  gWrap = *flips;
  gWrapInitialised = false;
  ui::RunModal(WrapTemplate(), WrapProc, nullptr);
  *flips = gWrap;
}

void ShowAnimOrder() { ui::CreateModeless(kOrder, OrderProc, nullptr, BesideMainX(), Main_State().clientY + 120); }

// A null selection starts the list at index 0. The caller's index is written only after OK, so a
// false result means it is unchanged.
bool AskStringFromList(const char* title, const char* const* strings, int count, int* selection) {
  // Starts from a clean state, so an ok left from an earlier run cannot be taken for this one's
  // answer.
  gStrings = StringBoxState{};
  gStrings.title = title;
  gStrings.strings = strings;
  gStrings.count = count;
  gStrings.selection = selection ? *selection : 0;
  ui::RunModal(kStringBox, StringProc, nullptr);
  if (gStrings.ok && selection) *selection = gStrings.selection;
  return gStrings.ok;
}

Dialog* ViewOptionsDialog() { return gViewDialog.dialog; }
Dialog* RenderOptionsDialog() { return gRenderDialog.dialog; }
Dialog* SceneTreeDialog() { return gTree.dialog; }

// ---- The football editor ----------------------------------------------------------------------

namespace {

const ui::ControlTemplate kFootballControls[] = {
    {ControlKind::GroupBox, -1, "Hair", 45, 10, 110, 25},
    {ControlKind::Button, IDC_HAIR_PREV, "<", 61, 20, 10, 10},
    {ControlKind::Button, IDC_HAIR_COLOUR, "Colour", 81, 20, 41, 10},
    {ControlKind::Button, IDC_HAIR_NEXT, ">", 131, 20, 10, 10},
    {ControlKind::GroupBox, -1, "Face", 45, 45, 110, 25},
    {ControlKind::Button, IDC_FACE_PREV, "<", 61, 55, 10, 10},
    {ControlKind::Button, IDC_FACE_CUSTOM, "Custom", 81, 55, 41, 10},
    {ControlKind::Button, IDC_FACE_NEXT, ">", 131, 55, 10, 10},
    {ControlKind::GroupBox, -1, "Top", 45, 80, 110, 25},
    {ControlKind::Button, IDC_TOP_PREV, "<", 61, 90, 10, 10},
    {ControlKind::Button, IDC_TOP_CUSTOM, "Custom", 81, 90, 41, 10},
    {ControlKind::Button, IDC_TOP_NEXT, ">", 131, 90, 10, 10},
    {ControlKind::GroupBox, -1, "Shorts colour", 45, 115, 110, 25},
    {ControlKind::Button, IDC_SHORTS_PREV, "<", 61, 126, 10, 10},
    {ControlKind::Button, IDC_SHORTS_CUSTOM, "Custom", 81, 126, 41, 10},
    {ControlKind::Button, IDC_SHORTS_NEXT, ">", 131, 126, 10, 10},
    {ControlKind::CheckBox, IDC_PLAY_SOUNDS, "Play sounds", 73, 156, 57, 11},
    {ControlKind::DefaultButton, IDC_PLAY_STOP, "Play/Stop", 20, 180, 160, 20},
};
const ui::DialogTemplate kFootball = {"Change your footballer!!!!", 207, 207, kFootballControls,
                                      sizeof(kFootballControls) / sizeof(kFootballControls[0])};

// opened stays true after the dialog has closed, so the editor opens once until
// ResetFootballEditorForTesting. soundsOn is false until Init has run, which keeps the button
// sounds silent before that.
struct FootballEditorState {
  FootballConfig* config = nullptr;
  bool opened = false;
  bool initPending = false;
  bool soundsOn = false;
  Dialog* dialog = nullptr;
};
FootballEditorState gEditor;

// A null path is passed on with no flags; StopFootballSounds uses this to stop what is playing.
// Otherwise the name is looked up first, and the path as given is used when the lookup fails.
bool SystemSoundPlayer(const char* path, uint32_t flags) {
  if (!path) return platform::sound::PlaySoundFile(nullptr, 0);
  char resolved[LIBFILE_NAME_SIZE];
  return platform::sound::PlaySoundFile(LibFile_ResolveName(path, resolved, sizeof(resolved), true) ? resolved : path,
                                        flags);
}

// Returns null when no texture was loaded. A returned texture is the caller's to release unless it
// is handed on, as CustomFace and CustomTop show.
scene::Texture* SystemTexturePrompt(const char* what) {
  scene::Texture* texture = nullptr;
  return Succeeded(PromptLoadTexture(what, nullptr, &texture)) ? texture : nullptr;
}

// The same conversion as PickColour, on an array. It returns false and leaves rgb as it was when
// the chooser is cancelled.
bool SystemColourPicker(float* rgb) {
  FillCustomColours();
  uint8_t bytes[3];
  for (int i = 0; i < 3; ++i) bytes[i] = static_cast<uint8_t>(rgb[i] * 255);
  if (!ui::ChooseColour(bytes, gCustomColours)) return false;
  for (int i = 0; i < 3; ++i) rgb[i] = bytes[i] / 255.0f;
  return true;
}

// The editor reaches sound, prompts and colours through these three pointers, so a test can put in
// its own functions; passing null to a setter brings the system one back.
FootballSoundPlayer gSoundPlayer = SystemSoundPlayer;
FootballTexturePrompt gTexturePrompt = SystemTexturePrompt;
FootballColourPicker gColourPicker = SystemColourPicker;

// "<" and ">": an empty list is left alone.
void StepIndex(int32_t* current, int32_t count, int step) {
  // In C++ the remainder keeps the sign of the left side, so count is added and the remainder
  // taken again. With 5 entries, stepping back from 0 gives -1, then 4; stepping on from 4 gives
  // 5, then 0.
  if (count > 0) *current = ((*current + step) % count + count) % count;
}

// The colour a custom entry starts from: the current entry's, else white.
void StartColour(float* rgb, const float* current) {
  for (int i = 0; i < 3; ++i) rgb[i] = current ? current[i] : 1.0f;
}

// AddCustomFace keeps the texture when it succeeds; when it fails the reference is still held here
// and has to be released.
void CustomFace(FootballConfig* c) {
  if (scene::Texture* texture = gTexturePrompt("Kelu mans face"))
    if (!AddCustomFace(c, texture, nullptr)) texture->Release();
}

void CustomTop(FootballConfig* c) {
  scene::Texture* front = gTexturePrompt("Front of shirt");
  // With no front there is nothing to release yet, and the user is not asked for the back.
  if (!front) return;
  scene::Texture* back = gTexturePrompt("Back of shirt");
  float rgb[3];
  const TopRecord* top = c->tops && c->currentTop >= 0 && c->currentTop < c->topCount ? &c->tops[c->currentTop] : nullptr;
  // StartColour reads three floats from this address, so the record must keep its colour as three
  // floats in a row beginning with red.
  StartColour(rgb, top ? &top->red : nullptr);
  // The answer is ignored on purpose of the fallback: a cancelled picker leaves the starting
  // colour in rgb, and the top is added with it.
  gColourPicker(rgb);
  // Falls through both when the back is missing and when the top could not be added; the
  // references held here are then released.
  if (back && AddCustomTop(c, front, nullptr, back, nullptr, rgb)) return;
  front->Release();
  if (back) back->Release();
}

// Adds an entry with no texture to ask for, so there is nothing to release. A cancelled picker
// still adds shorts, in the starting colour.
void CustomShorts(FootballConfig* c) {
  float rgb[3];
  const ShortsRecord* shorts =
      c->shorts && c->currentShorts >= 0 && c->currentShorts < c->shortsCount ? &c->shorts[c->currentShorts] : nullptr;
  StartColour(rgb, shorts ? &shorts->red : nullptr);
  gColourPicker(rgb);
  AddCustomShorts(c, rgb);
}

// Skips a missing animation or frame, so play can be toggled when just one of the two animations
// is loaded.
void AttachRoot(scene::Frame* parent, SceneAnimation* animation) {
  if (animation && parent) Anim_AttachTo(parent, animation);
}

// Swaps the two animations between the viewer's model frame and the off-scene frame. Starting from
// playing == false, animationAnimation goes to the model and previewAnimation off scene, then the
// flag turns true; the next click does the reverse.
void TogglePlaying(Dialog& dialog, FootballConfig* c) {
  scene::Frame* model = Viewer_State().objectFrame;
  scene::Frame* offScene = GetOffSceneFrame();
  AttachRoot(c->playing ? offScene : model, c->animationAnimation);
  AttachRoot(c->playing ? model : offScene, c->previewAnimation);
  c->playing = !c->playing;
  if (c->playing) {
    dialog.SetItemText(IDC_PLAY_STOP, "Stop");
  } else {
    // Has to come after the flag is flipped, because PlayButtonSound is silent while
    // config->playing is true. So stopping clicks and starting does not.
    PlayButtonSound();
    dialog.SetItemText(IDC_PLAY_STOP, "Play");
  }
}

void InitFootballEditor(Dialog& dialog) {
  // Keeps a second Init from reading the configuration again over the changes made since.
  if (!gEditor.initPending) return;
  dialog.MoveTo(410, 10);
  // The configuration is read when the dialog initialises and not in ShowFootballEditor, so the
  // viewer's object frame must be ready by then.
  ReadFootballConfig(".\\football\\kelu_football.ftb", gEditor.config, Viewer_State().objectFrame);
  gEditor.initPending = false;
  dialog.SetItemText(IDC_PLAY_STOP, "Play");
  dialog.CheckItem(IDC_PLAY_SOUNDS, true);
  gEditor.soundsOn = true;
}

void PostQuitMessage() {
  platform::window::Message message = {};
  message.type = platform::window::MessageType::Quit;
  platform::window::PostMessage(message);
}

// The Init branch returns before the config is used; after that each command changes the config in
// place. The index steps wrap around through StepIndex.
void FootballEditorDlgProc(Dialog& dialog, DialogEvent event, int id, int, void*) {
  if (event == DialogEvent::Init) return InitFootballEditor(dialog);
  FootballConfig* c = gEditor.config;
  switch (id) {
    case IDC_HAIR_PREV: StepIndex(&c->currentHair, c->hairCount, -1); PlayButtonSound(); break;
    case IDC_HAIR_NEXT: StepIndex(&c->currentHair, c->hairCount, 1); PlayButtonSound(); break;
    case IDC_FACE_PREV: StepIndex(&c->currentFace, c->faceCount, -1); PlayButtonSound(); break;
    case IDC_FACE_NEXT: StepIndex(&c->currentFace, c->faceCount, 1); PlayButtonSound(); break;
    case IDC_TOP_PREV: StepIndex(&c->currentTop, c->topCount, -1); PlayButtonSound(); break;
    case IDC_TOP_NEXT: StepIndex(&c->currentTop, c->topCount, 1); PlayButtonSound(); break;
    case IDC_SHORTS_PREV: StepIndex(&c->currentShorts, c->shortsCount, -1); PlayButtonSound(); break;
    case IDC_SHORTS_NEXT: StepIndex(&c->currentShorts, c->shortsCount, 1); PlayButtonSound(); break;
    case IDC_HAIR_COLOUR:
      PlayButtonSound();
      // The hair index is checked before it is used on the array. A hair with no textures has a
      // count of zero, and StepIndex then leaves the variant alone.
      if (c->hairs && c->currentHair >= 0 && c->currentHair < c->hairCount)
        StepIndex(&c->hairVariant, c->hairs[c->currentHair].textureCount, 1);
      break;
    case IDC_FACE_CUSTOM: PlayButtonSound(); CustomFace(c); break;
    case IDC_TOP_CUSTOM: PlayButtonSound(); CustomTop(c); break;
    case IDC_SHORTS_CUSTOM: PlayButtonSound(); CustomShorts(c); break;
    case IDC_PLAY_SOUNDS: ToggleBox(dialog, IDC_PLAY_SOUNDS, &gEditor.soundsOn); break;
    case IDC_PLAY_STOP: TogglePlaying(dialog, c); break;
    case ui::DIALOG_CANCEL:  // closing the editor ends the tool
      PostQuitMessage();
      // The pointer is cleared but opened is not, so a later ShowFootballEditor does not bring the
      // editor back.
      gEditor.dialog = nullptr;
      ui::DestroyModeless(&dialog);
      break;
    default: break;
  }
}

}  // namespace

void ShowFootballEditor(FootballConfig* config) {
  // Asked for again while it is open, the editor comes to the front.
  if (gEditor.opened && gEditor.dialog) gEditor.dialog->BringToFront();
  // Covers both a repeated call and a null config, which leaves the state untouched so that a
  // later call can still open the editor.
  if (gEditor.opened || !config) return;
  gEditor.opened = true;
  // The pending flag and the config must be in place before the dialog is created, since Init uses
  // both.
  gEditor.initPending = true;
  gEditor.config = config;
  gEditor.dialog = ui::CreateModeless(kFootball, FootballEditorDlgProc, nullptr, 410, 10);
}

// Silent while the animation plays, when the box is off and before the editor has a config. The
// sound is asynchronous, so the click's own work does not wait for it.
void PlayButtonSound() {
  if (gEditor.soundsOn && gEditor.config && !gEditor.config->playing)
    gSoundPlayer(".\\football\\Button.wav", platform::sound::PLAYSOUND_ASYNC | platform::sound::PLAYSOUND_FILENAME);
}

// Loops until StopFootballSounds or another sound ends it. Unlike PlayButtonSound it does not look
// at config->playing.
void PlayFootballSound() {
  if (gEditor.soundsOn)
    gSoundPlayer(".\\football\\football.wav", platform::sound::PLAYSOUND_ASYNC | platform::sound::PLAYSOUND_LOOP |
                                                  platform::sound::PLAYSOUND_FILENAME);
}

void StopFootballSounds() { gSoundPlayer(nullptr, 0); }

Dialog* FootballEditorDialog() { return gEditor.dialog; }
void SetFootballSoundPlayerForTesting(FootballSoundPlayer player) { gSoundPlayer = player ? player : SystemSoundPlayer; }
void SetFootballTexturePromptForTesting(FootballTexturePrompt prompt) {
  gTexturePrompt = prompt ? prompt : SystemTexturePrompt;
}
void SetFootballColourPickerForTesting(FootballColourPicker picker) {
  gColourPicker = picker ? picker : SystemColourPicker;
}
// The dialog is destroyed first, because the fresh state forgets its pointer. Clearing opened this
// way is what lets ShowFootballEditor open it again.
void ResetFootballEditorForTesting() {
  if (gEditor.dialog) ui::DestroyModeless(gEditor.dialog);
  gEditor = FootballEditorState();
}

// ---- GUI items ---------------------------------------------------------------------------------

namespace {

void LogItem(const char* text) { Dbug_Message(text, "Message:", __FILE_NAME__, __LINE__); }

// The state of the one generic dialog that can run at a time. The item lists are borrowed from the
// caller, and result starts at 1, the answer when no end button has been processed.
struct GUIDialogState {
  bool initPending = false;
  GUIItem* items = nullptr;
  GUIItem* endButtons = nullptr;
  int32_t templateId = 0;
  int result = 1;
  Dialog* window = nullptr;
};
GUIDialogState gGUI;

const ui::ControlTemplate kSetupControls[] = {
    {ControlKind::Button, IDC_D3D_DRIVER, "Driver", 7, 16, 52, 14},
    {ControlKind::Button, IDC_D3D_DEVICE, "3D Device", 7, 44, 52, 14},
    {ControlKind::Button, IDC_D3D_MODE, "Screen Mode", 7, 74, 52, 14},
    {ControlKind::Label, IDC_D3D_DRIVER_TEXT, "Default", 76, 17, 152, 12},
    {ControlKind::Label, IDC_D3D_DEVICE_TEXT, "Default", 76, 46, 152, 12},
    {ControlKind::Label, IDC_D3D_MODE_TEXT, "Default", 76, 76, 152, 12},
    {ControlKind::DefaultButton, ui::DIALOG_OK, "OK", 37, 102, 50, 14},
    {ControlKind::Button, ui::DIALOG_CANCEL, "Cancel", 155, 103, 50, 14},
};
const ui::DialogTemplate kSetup = {"Direct3D Setup", 235, 124, kSetupControls,
                                   sizeof(kSetupControls) / sizeof(kSetupControls[0])};

// Knows a single layout; for any other id it returns null, and RunGUIDialog then shows nothing.
const ui::DialogTemplate* GUITemplate(int32_t id) { return id == 118 ? &kSetup : nullptr; }

}  // namespace

GUIItem::GUIItem(int32_t id) : id(id), next(nullptr) {}
GUIItem::GUIItem(int32_t id, GUIItem* next) : id(id), next(next) {}
// An item owns the one after it, so deleting the head frees the whole list, one nested destructor
// call per item. Items in a list must come from new and must not be deleted singly.
GUIItem::~GUIItem() {
  LogItem("GUIItem::~GUIItem");
  delete next;
}
int GUIItem::Process(Dialog*, int32_t, uintptr_t, intptr_t) {
  LogItem("GUIItem::Procces");
  return 0;
}
int GUIItem::Init(Dialog*, int32_t) {
  LogItem("GUIItem::Init");
  return 0;
}
int GUIItem::End(Dialog*, int32_t) {
  LogItem("GUIItem::End");
  return 1;
}

int GUIButton::Process(Dialog*, int32_t, uintptr_t, intptr_t) {
  LogItem("GUIButton::Process");
  return 0;
}
int GUIButton::Init(Dialog*, int32_t) {
  LogItem("GUIButton::Init");
  return 0;
}

GUIText::GUIText(int32_t id, const char* text) : GUIText(id, nullptr, text) {}
// Keeps its own copy of the text, so the caller's string may go away. A null text stays null, and
// Init then leaves the control's template caption.
GUIText::GUIText(int32_t id, GUIItem* next, const char* text) : GUIItem(id, next), text(nullptr) {
  if (text) {
    this->text = new char[std::strlen(text) + 1];
    std::strcpy(this->text, text);
  }
}
GUIText::~GUIText() {
  LogItem("GUIText::~GUIText");
  delete[] text;
}
int GUIText::Process(Dialog*, int32_t, uintptr_t, intptr_t) {
  LogItem("GUIText::Process");
  return 0;
}
int GUIText::Init(Dialog* dialog, int32_t control) {
  LogItem("GUIText::Init");
  if (text && dialog) dialog->SetItemText(control, text);
  return 0;
}
// Changes just the control on screen in the running dialog and not the stored copy, which Init
// would show again. With no dialog running it does nothing and still returns 1.
int GUIText::SetText(const char* newText) {
  if (gGUI.window) gGUI.window->SetItemText(id, newText);
  return 1;
}

// The value returned here becomes the answer of RunGUIDialog, which is how each end button stands
// for its own result.
int GUIEndButton::Process(Dialog*, int32_t, uintptr_t, intptr_t) {
  char line[64];
  std::snprintf(line, sizeof(line), "Ending dialog : %s", result ? "TRUE" : "FALSE");
  LogItem(line);
  return result;
}

void GUIDialogProc(Dialog& dialog, DialogEvent event, int id, int notification, void*) {
  // Recorded before anything else, so an item can reach the dialog through gGUI.window during its
  // Init, Process or End.
  gGUI.window = &dialog;
  if (event == DialogEvent::Init) {
    if (!gGUI.initPending) return;
    if (gGUI.endButtons) gGUI.endButtons->Init(&dialog, gGUI.endButtons->GetID());
    for (GUIItem* item = gGUI.items; item; item = item->Next()) item->Init(&dialog, item->GetID());
    gGUI.initPending = false;
    return;
  }
  GUIItem* endButton = gGUI.endButtons;
  while (endButton && endButton->GetID() != id) endButton = endButton->Next();
  if (endButton) {
    // The items get End before the button is processed, while their controls still exist.
    for (GUIItem* item = gGUI.items; item; item = item->Next()) item->End(&dialog, item->GetID());
    gGUI.result = endButton->Process(&dialog, id, static_cast<uintptr_t>(id), notification);
    // This value is not the answer; RunGUIDialog returns gGUI.result, set just above.
    dialog.End(1);
    return;
  }
  // The loop does not stop at the first match, so several items may share one control id.
  for (GUIItem* item = gGUI.items; item; item = item->Next())
    if (item->GetID() == id) item->Process(&dialog, id, static_cast<uintptr_t>(id), notification);
}

// Runs a dialog for the given lists and leaves them to the caller to delete. The shared state is
// replaced at the start, so a call made from inside a running one would lose the outer dialog's
// items.
int RunGUIDialog(int32_t templateId, GUIItem* items, GUIItem* endButtons, uint32_t) {
  gGUI = GUIDialogState();
  gGUI.items = items;
  gGUI.endButtons = endButtons;
  gGUI.templateId = templateId;
  gGUI.initPending = true;
  if (const ui::DialogTemplate* layout = GUITemplate(templateId)) ui::RunModal(*layout, GUIDialogProc, nullptr);
  gGUI.window = nullptr;
  return gGUI.result;
}

Dialog* GetGUIDialogWindow() { return gGUI.window; }

void ShowDirect3DSetup() {
  // Ids 2 and 1 end the dialog with the results 0 and 1. The second button hangs on the first, so
  // one delete frees both.
  GUIItem* endButtons = new GUIEndButton(2, new GUIEndButton(1, 1), 0);
  GUIItem* items = new GUIText(IDC_D3D_DRIVER_TEXT, "Driver (NULL)");
  // Each new item takes the list so far as its next, so the last one made is the head and the
  // items are visited in reverse order of creation.
  items = new GUIText(IDC_D3D_DEVICE_TEXT, items, "Device (NULL)");
  items = new GUIText(IDC_D3D_MODE_TEXT, items, "Screen Mode (NULL)");
  items = new GUIButton(IDC_D3D_DRIVER, items);
  items = new GUIButton(IDC_D3D_DEVICE, items);
  items = new GUIButton(IDC_D3D_MODE, items);
  // The debug mode is saved and put back after both lists are deleted, because the item
  // destructors write log messages too.
  const int32_t mode = Dbug_GetMode();
  Dbug_SetMode(2);
  RunGUIDialog(118, items, endButtons, 0);
  delete items;
  delete endButtons;
  Dbug_SetMode(mode);
}

}  // namespace reader
