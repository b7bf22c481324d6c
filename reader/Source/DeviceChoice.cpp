/*
 * Lets the user pick a 3D device in a modal dialog and inspect its capabilities in a second dialog
 * opened from the first. RunChooseDevice fills gList by enumeration, runs the dialog, and copies
 * the chosen guid for the caller before it frees the list. The dialog procedures keep their state
 * in file-wide variables, so only one selection can run at a time. In the second dialog a section
 * button leads through kSections and BuildSection to the line buffer of DeviceCaps, which then
 * fills the list box.
 */
#include "DeviceChoice.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "DeviceCaps.h"

namespace reader {

namespace ui = platform::ui;
namespace d = platform::display;

namespace {

// Owns the guid and both descriptors of each entry, from EnumDeviceCallback until FreeList.
DeviceList gList;
// Keeps a repeated Init event from adding the device lines twice; RunChooseDevice clears it before
// each dialog.
bool gChoiceInitialised = false;
bool gCancelled = false;
// Outlives the dialog, so a reopened description starts with the section and the HEL or hardware
// choice used last.
DeviceDescriptionState gDescription;

// The procedures tell controls apart by id alone, so these must not clash with the ids 1032 to
// 1060 in kSections.
enum {
  ID_LIST = 1015, ID_OK = 1016, ID_CANCEL = 1017, ID_DESC = 1019,
  ID_CAPS_LIST = 1029, ID_CAPS_TITLE = 1030, ID_CAPS_OK = 1031, ID_HARDWARE = 1063, ID_HEL = 1064,
};

const ui::ControlTemplate kChooseControls[] = {
    {ui::ControlKind::ListBox, ID_LIST, "", 10, 5, 215, 70},
    {ui::ControlKind::DefaultButton, ID_OK, "OK", 20, 80, 50, 14},
    {ui::ControlKind::Button, ID_DESC, "Device Desc.", 90, 80, 55, 15},
    {ui::ControlKind::Button, ID_CANCEL, "Cancel", 165, 80, 50, 14},
};
// The final 4 is the number of rows in kChooseControls and has to change with them.
const ui::DialogTemplate kChooseDialog = {"Choose 3D Device...", 237, 101, kChooseControls, 4};

// What a section button shows.
enum class Source { General, ColourModel, Transform, Lighting, Device, Misc, Raster, ZCompare, AlphaCompare,
                    SourceBlend, DestBlend, Shade, Texture, TextureFilter, TextureBlend, TextureAddress, Stipple };

struct Section {
  int id;
  const char* caption;
  const char* title;
  Source source;
  // Selects lineCaps over triangleCaps; the device-wide sources, General to Device, ignore it.
  bool line;
  int x, y;
};

// Each id must be unique, because the click handler stops at the first match. A row added here
// gets its button through DescriptionTemplate.
const Section kSections[] = {
    {1032, "Device", "Device capabilities", Source::Device, false, 215, 137},
    {1033, "Lighting", "Lighting capabilities", Source::Lighting, false, 165, 137},
    {1034, "Transforming", "Transformation capabilities", Source::Transform, false, 115, 137},
    {1035, "Colour Model", "Supprted colour model", Source::ColourModel, false, 65, 137},
    {1036, "General", "General capabilities", Source::General, false, 15, 137},
    {1037, "Misc", "Triangle - Miscellaneous capabilities", Source::Misc, false, 15, 169},
    {1038, "Raster", "Triangle - Raster capabilities", Source::Raster, false, 65, 169},
    {1039, "ZCmp", "Triangle - Z comparison capabilities", Source::ZCompare, false, 115, 169},
    {1040, "Tex Caps", "Triangle - Texture capabilities", Source::Texture, false, 215, 190},
    {1041, "Shade", "Triangle - Shading capabilities", Source::Shade, false, 265, 190},
    {1042, "Tex Filter", "Triangle - Texture filtering capabilities", Source::TextureFilter, false, 165, 190},
    {1043, "Misc", "Line - Miscellaneous capabilities", Source::Misc, true, 15, 231},
    {1044, "Tex Blend", "Triangle - Texture blending capabilities", Source::TextureBlend, false, 115, 190},
    {1045, "Tex Addr", "Triangle - Texture addressing capabilities", Source::TextureAddress, false, 65, 190},
    {1046, "Stippling", "Triangle - Stipple capabilities ", Source::Stipple, false, 15, 190},
    {1047, "Alpha Cmp", "Triangle - Alpha comparison capabilities", Source::AlphaCompare, false, 165, 169},
    {1048, "Dst Blend", "Triangle - Destination blending capabilities", Source::DestBlend, false, 265, 169},
    {1049, "Src blend", "Triangle - Source blending capabilities", Source::SourceBlend, false, 215, 169},
    {1050, "Raster", "Line - Raster capabilities", Source::Raster, true, 65, 231},
    {1051, "ZCmp", "Line - Z comparison capabilities", Source::ZCompare, true, 115, 231},
    {1052, "Texture", "Line - Texture capabilities", Source::Texture, true, 215, 252},
    {1053, "Shade", "Line - Shading capabilities", Source::Shade, true, 265, 252},
    {1054, "Tex Filter", "Line - Texture filtering capabilities", Source::TextureFilter, true, 165, 252},
    {1055, "Tex Blend", "Line - Texture blending capabilities", Source::TextureBlend, true, 115, 252},
    {1056, "Tex Addr", "Line - Texture addressing capabilities", Source::TextureAddress, true, 65, 252},
    {1057, "Stippling", "Line - Stipple capabilities", Source::Stipple, true, 15, 252},
    {1058, "Alpha Cmp", "Line - Alpha comparison capibilities", Source::AlphaCompare, true, 165, 231},
    {1059, "Dst Blend", "Line - Destination capabilities", Source::DestBlend, true, 265, 231},
    {1060, "Src blend", "Line - Source blend capabilities", Source::SourceBlend, true, 215, 231},
};

// Fills the control array on the first call and reuses it afterwards. The array is static because
// the returned template points into it. Six fixed controls, 29 section buttons and OK take 36 of
// the 64 places.
ui::DialogTemplate DescriptionTemplate() {
  static ui::ControlTemplate controls[64];
  static int count = 0;
  if (count == 0) {
    controls[count++] = {ui::ControlKind::Label, ID_CAPS_TITLE, "", 15, 5, 300, 10};
    controls[count++] = {ui::ControlKind::ListBox, ID_CAPS_LIST, "", 10, 20, 315, 100};
    controls[count++] = {ui::ControlKind::CheckBox, ID_HEL, "HEL", 270, 135, 50, 10};
    controls[count++] = {ui::ControlKind::CheckBox, ID_HARDWARE, "Hardware", 270, 150, 55, 10};
    controls[count++] = {ui::ControlKind::GroupBox, -1, "Triangle primitive caps", 10, 159, 310, 50};
    controls[count++] = {ui::ControlKind::GroupBox, -1, "Line Primitive Caps", 10, 220, 310, 55};
    for (const Section& s : kSections) controls[count++] = {ui::ControlKind::Button, s.id, s.caption, s.x, s.y, 45, 15};
    controls[count++] = {ui::ControlKind::DefaultButton, ID_CAPS_OK, "OK", 145, 281, 50, 14};
  }
  return {"Device Description...", 332, 306, controls, count};
}

void FreeList() {
  for (int i = 0; i < gList.count; ++i) {
    delete gList.devices[i].guid;
    delete gList.devices[i].hardware;
    delete gList.devices[i].software;
  }
  // Resetting the list drops the freed pointers, so a second call doesn't delete them again;
  // RunChooseDevice calls this at its start and end.
  gList = DeviceList{};
}

// Answers the line count while the text itself waits in the shared buffer, so the caller has to
// read it before the next section is built.
int BuildSection(const Section& s, const DeviceDesc* desc) {
  if (!desc) {
    CapsLinesGeneral(nullptr);  // clears the buffer
    return 0;
  }
  const PrimitiveCaps* caps = s.line ? &desc->lineCaps : &desc->triangleCaps;
  switch (s.source) {
    case Source::General: return CapsLinesGeneral(desc);
    case Source::ColourModel: return CapsLinesColourModel(desc);
    case Source::Transform: return CapsLinesTransform(desc);
    case Source::Lighting: return CapsLinesLighting(desc);
    case Source::Device: return CapsLinesDevice(desc);
    case Source::Misc: return CapsLinesMisc(caps, desc->flags, s.line);
    case Source::Raster: return CapsLinesRaster(caps, desc->flags, s.line);
    case Source::ZCompare: return CapsLinesCompare(caps->zCompareCaps, desc->flags, s.line);
    case Source::AlphaCompare: return CapsLinesCompare(caps->alphaCompareCaps, desc->flags, s.line);
    case Source::SourceBlend: return CapsLinesBlend(caps->sourceBlendCaps, desc->flags, s.line);
    case Source::DestBlend: return CapsLinesBlend(caps->destBlendCaps, desc->flags, s.line);
    case Source::Shade: return CapsLinesShade(caps, desc->flags, s.line);
    case Source::Texture: return CapsLinesTexture(caps, desc->flags, s.line);
    case Source::TextureFilter: return CapsLinesTextureFilter(caps, desc->flags, s.line);
    case Source::TextureBlend: return CapsLinesTextureBlend(caps, desc->flags, s.line);
    case Source::TextureAddress: return CapsLinesTextureAddress(caps, desc->flags, s.line);
    case Source::Stipple: return CapsLinesStipple(caps, desc->flags, s.line);
  }
  return 0;
}

// The range test gives null for an empty list, even though Init sets the selection to 0. The
// pointer leads into gList and must not be used after FreeList.
const DeviceEntry* SelectedDevice() {
  return gList.selection >= 0 && gList.selection < gList.count ? &gList.devices[gList.selection] : nullptr;
}

}  // namespace

const DeviceList& Device_List() { return gList; }
DeviceDescriptionState& DeviceDescription_State() { return gDescription; }

// Appends one device to gList, with its own copies of the guid and descriptors, and answers false
// once the list is full.
bool EnumDeviceCallback(const d::DeviceInfo& device, void*) {
  if (gList.count >= MAX_DEVICES) return false;
  DeviceEntry& entry = gList.devices[gList.count];
  entry = DeviceEntry{};
  static const d::Guid kNoGuid = {};
  // A guid equal to kNoGuid is stored as null, which RunChooseDevice passes on as a null result.
  if (!(device.guid == kNoGuid)) entry.guid = new (std::nothrow) d::Guid(device.guid);
  // A failed allocation leaves null here, which BuildSection shows as an empty section.
  entry.hardware = new (std::nothrow) d::DeviceDesc(device.hardware);
  entry.software = new (std::nothrow) d::DeviceDesc(device.software);
  const char* description = device.description[0] ? device.description : "<no device decription>";
  const char* name = device.name[0] ? device.name : "<no device name>";
  // The precisions cap both texts at the sizes of their fields, and snprintf cuts the whole line
  // to fit entry.line.
  std::snprintf(entry.line, sizeof(entry.line), "%.*s (%.*s)", static_cast<int>(sizeof(device.description)),
                description, static_cast<int>(sizeof(device.name)), name);
  ++gList.count;
  return gList.count < MAX_DEVICES;
}

// Answers false when no display could be created or the user cancelled, and then leaves *out
// untouched. On true the caller owns the new guid; null there means that no device was listed,
// that the chosen one has no guid, or that memory ran out.
bool RunChooseDevice(d::Guid** out) {
  FreeList();
  Result result;
  d::Display* display = d::Display::Create(nullptr, &result);
  if (!display) return false;
  display->EnumerateDevices(EnumDeviceCallback, nullptr);
  // The entries hold copies, so the display isn't needed while the dialog is open.
  display->Release();
  gChoiceInitialised = false;
  gCancelled = false;
  const int answer = ui::RunModal(kChooseDialog, ChooseDeviceDlgProc, nullptr);
  if (answer < 0) gCancelled = true;  // no dialog could be shown
  const DeviceEntry* chosen = SelectedDevice();
  // Has to copy before FreeList, which deletes the guid that chosen points to.
  if (!gCancelled && out) *out = chosen && chosen->guid ? new (std::nothrow) d::Guid(*chosen->guid) : nullptr;
  const bool ok = !gCancelled;
  FreeList();
  return ok;
}

void ChooseDeviceDlgProc(ui::Dialog& dialog, ui::DialogEvent event, int id, int, void*) {
  if (event == ui::DialogEvent::Init) {
    if (gChoiceInitialised) return;
    gChoiceInitialised = true;
    for (int i = 0; i < gList.count; ++i) dialog.ListAdd(ID_LIST, gList.devices[i].line);
    gList.selection = 0;
    dialog.ListSetSelection(ID_LIST, 0);
    return;
  }
  switch (id) {
    case ID_LIST: {
      const int selection = dialog.ListGetSelection(ID_LIST);
      // Only lines that exist can be chosen.
      if (selection >= 0 && selection < gList.count) gList.selection = selection;
      break;
    }
    case ID_OK: dialog.End(1); break;
    case ID_CANCEL:
      gCancelled = true;
      dialog.End(0);
      break;
    case ID_DESC: ui::RunModal(DescriptionTemplate(), DeviceDescriptionDlgProc, nullptr); break;
    default: break;
  }
}

// Reads the shared buffer, so lineCount must come from the builder that ran last.
void FillCapsList(ui::Dialog& dialog, int listId, int lineCount) {
  for (int n = dialog.ListCount(listId); n > 0; --n) dialog.ListReset(listId);
  for (int i = 0; i < lineCount; ++i) dialog.ListAdd(listId, CapsLine(i));
}

void DeviceDescriptionDlgProc(ui::Dialog& dialog, ui::DialogEvent event, int id, int, void*) {
  if (event == ui::DialogEvent::Init) {
    if (!gDescription.initialiseOnOpen) return;
    gDescription.initialiseOnOpen = false;
    dialog.CheckItem(ID_HEL, gDescription.showHel);
    dialog.CheckItem(ID_HARDWARE, !gDescription.showHel);
    // Acts as a click on the section used last, so the lookup at the end of this procedure fills
    // the list.
    dialog.SendCommand(gDescription.lastSection, ui::NOTIFY_CLICKED);
    return;
  }
  // The two check boxes act as one either-or switch: both are set again on each click, and the
  // current section is rebuilt from the other descriptor.
  if (id == ID_HARDWARE || id == ID_HEL) {
    gDescription.showHel = id == ID_HEL;
    dialog.CheckItem(ID_HEL, gDescription.showHel);
    dialog.CheckItem(ID_HARDWARE, !gDescription.showHel);
    dialog.SendCommand(gDescription.lastSection, ui::NOTIFY_CLICKED);
    return;
  }
  if (id == ID_CAPS_OK) {
    // Arms the Init branch for the next opening, which otherwise returns at once.
    gDescription.initialiseOnOpen = true;
    dialog.End(1);
    return;
  }
  for (const Section& s : kSections) {
    if (s.id != id) continue;
    const DeviceEntry* device = SelectedDevice();
    const DeviceDesc* desc = device ? (gDescription.showHel ? device->software : device->hardware) : nullptr;
    // The builder runs as an argument, so the buffer is ready before the list is refilled.
    FillCapsList(dialog, ID_CAPS_LIST, BuildSection(s, desc));
    dialog.SetItemText(ID_CAPS_TITLE, s.title);
    gDescription.lastSection = id;
    return;
  }
}

}  // namespace reader
