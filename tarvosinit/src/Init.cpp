/*
 * Picks a display driver, 3D device and screen mode, then hands them to DirectDraw_SetupFullScreen
 * or DirectDraw_SetupWindowed. Init_Initialise resets the state, registers the accepted modes,
 * enumerates the drivers and then chooses automatically, through the "Mode Selection" dialog, or
 * by keeping the defaults. Everything is shared through gInit, whose chosen driver, device and
 * mode are pointers into its own lists. Enumerating devices or modes again overwrites those lists,
 * so the dialog's list setters clear and choose afresh each time.
 */
#include "Init.h"

#include <cstdio>
#include <cstring>

#include "Error.h"
#include "Main.h"
#include "platform/system/System.h"
#include "platform/ui/Dialog.h"

namespace ui = platform::ui;

namespace {

// Each list's count is set to the array's capacity before enumeration and holds the number found
// afterwards.
struct InitState {
  DirectDraw_Driver drivers[INIT_MAXDRIVERS];
  int driverCount;
  DirectDraw_Device devices[INIT_MAXDEVICES];
  int deviceCount;
  DirectDraw_Mode modes[INIT_MAXMODES];
  int modeCount;
  DirectDraw_Mode candidates[INIT_MAXCANDIDATES];
  int candidateCount;
  // These three point into the arrays above; null means nothing chosen.
  const DirectDraw_Driver* driver;
  const DirectDraw_Device* device;
  const DirectDraw_Mode* mode;
  int fullScreen;
  // The full-screen setting saved when a driver without windowed support is selected, so that
  // Init_SetWindowButton can go back to a window later.
  int rememberedFullScreen;
};

InitState gInit;

// Dialog 101 "Mode Selection", 242 x 166 dialog units.
const ui::ControlTemplate kControls[] = {
    {ui::ControlKind::DefaultButton, INIT_ID_OK, "OK", 65, 145, 50, 14},
    {ui::ControlKind::Button, INIT_ID_CANCEL, "Cancel", 125, 145, 50, 14},
    {ui::ControlKind::ListBox, INIT_ID_DRIVERS, "", 5, 15, 230, 30},
    {ui::ControlKind::ListBox, INIT_ID_DEVICES, "", 5, 60, 230, 35},
    {ui::ControlKind::ListBox, INIT_ID_MODES, "", 100, 100, 135, 40},
    {ui::ControlKind::Label, -1, "Driver", 5, 5, 230, 8},
    {ui::ControlKind::Label, -1, "Device", 5, 50, 230, 8},
    {ui::ControlKind::RightLabel, INIT_ID_MODELABEL, "Screen Modes", 5, 100, 89, 8},
    {ui::ControlKind::RadioButton, INIT_ID_FULLSCREEN, "Full Screen", 5, 115, 51, 10},
    {ui::ControlKind::RadioButton, INIT_ID_WINDOW, "Window", 5, 125, 42, 10},
};
// The control count is computed from the array, so a control added above is picked up here.
const ui::DialogTemplate kDialog = {"Mode Selection", 242, 166, kControls,
                                    static_cast<int>(sizeof(kControls) / sizeof(kControls[0]))};

// Overwrites gInit.devices, so a device pointer chosen earlier then refers to new contents. A
// failure leaves the count at 0 and loops over the list do nothing.
int EnumDevices(const DirectDraw_Driver* driver) {
  gInit.deviceCount = INIT_MAXDEVICES;
  const int ok = DirectDraw_EnumDevices(driver, gInit.devices, &gInit.deviceCount);
  if (!ok) gInit.deviceCount = 0;
  return ok;
}

int EnumModes(const DirectDraw_Driver* driver, int fullScreen) {
  gInit.modeCount = INIT_MAXMODES;
  const int ok = DirectDraw_EnumModes(driver, fullScreen, gInit.modes, &gInit.modeCount);
  if (!ok) gInit.modeCount = 0;
  return ok;
}

// The automatic choice: the last driver that has a candidate mode and a hardware device.
int ChooseAutomatically(int windowed, const char* noAcceleratorText) {
  gInit.fullScreen = windowed ? 0 : 1;
  for (int d = gInit.driverCount - 1; d >= 0; --d) {
    const DirectDraw_Driver* driver = &gInit.drivers[d];
    // A failed device enumeration ends the whole search with a message; a driver merely lacking a
    // fitting mode or device is passed over.
    if (!EnumDevices(driver)) {
      platform::ShowMessageBox("Please install DirectX version 6 or later", "Error", platform::MessageBoxButtons::Ok);
      return 0;
    }
    // The result can be ignored: failure sets modeCount to 0, no mode is found and the loop moves
    // on.
    EnumModes(driver, gInit.fullScreen);
    int mode = -1;
    for (int m = 0; m < gInit.modeCount && mode < 0; ++m)
      if ((gInit.modes[m].flags & DIRECTDRAW_VALID) && Init_IsValidMode(m)) mode = m;
    if (mode < 0) continue;
    for (int v = gInit.deviceCount - 1; v >= 0; --v) {
      if (!(gInit.devices[v].flags & DIRECTDRAW_DEVICE_HARDWARE)) continue;
      // The pointers are stored only on a full match and followed by an immediate return, before
      // another enumeration could overwrite the lists.
      gInit.driver = driver;
      gInit.device = &gInit.devices[v];
      gInit.mode = &gInit.modes[mode];
      return 1;
    }
  }
  platform::ShowMessageBox(noAcceleratorText ? noAcceleratorText : "", "Error", platform::MessageBoxButtons::Ok);
  return 0;
}

void DialogProcedure(ui::Dialog& dialog, ui::DialogEvent event, int id, int notification, void*) {
  Init_DialogProc(dialog, event == ui::DialogEvent::Init ? 0 : 1, id, notification);
}

}  // namespace

// Returns 0 when no driver is found, the automatic choice fails, or the dialog is cancelled or
// cannot be created; otherwise the result of the DirectDraw setup call.
int Init_Initialise(int showDialog, int automatic, int windowed, const char* noAcceleratorText) {
  gInit.driver = nullptr;
  gInit.device = nullptr;
  gInit.mode = nullptr;
  gInit.fullScreen = 1;
  gInit.rememberedFullScreen = 1;
  // Restarting at 0 drops modes registered before this call and keeps repeated calls from piling
  // up duplicates.
  gInit.candidateCount = 0;
  Init_AddValidMode(640, 480, 16);
  Init_AddValidMode(800, 600, 16);
  Init_AddValidMode(1024, 768, 16);

  gInit.driverCount = INIT_MAXDRIVERS;
  if (!DirectDraw_EnumDrivers(gInit.drivers, &gInit.driverCount) || gInit.driverCount == 0) {
    gInit.driverCount = 0;
    ERROR_WARNING("Cannot Enumerate Drivers");
    return 0;
  }
  // The dialog relies on this default, as it selects row 0 of the driver list. With neither
  // automatic nor showDialog set, device and mode stay null.
  gInit.driver = &gInit.drivers[0];

  if (automatic) {
    if (!ChooseAutomatically(windowed, noAcceleratorText)) return 0;
  } else if (showDialog) {
    const int answer = ui::RunModal(kDialog, DialogProcedure, nullptr);
    if (answer < 0) {
      ERROR_WARNING("Cannot create dialog box");
      return 0;
    }
    // The answer is the button id that Init_DialogProc passed to End.
    if (answer != INIT_ID_OK) return 0;
  }

  if (gInit.fullScreen) return DirectDraw_SetupFullScreen(gInit.driver, gInit.device, gInit.mode);
  if (gInit.mode)
    return DirectDraw_SetupWindowed(gInit.device, 100, 100, static_cast<int>(gInit.mode->width),
                                    static_cast<int>(gInit.mode->height));
  return DirectDraw_SetupWindowed(gInit.device, 40, 40, 640, 480);
}

// A 0 for width, height or depth matches any value in Init_IsValidMode. Once the table is full,
// further modes are silently dropped.
void Init_AddValidMode(int width, int height, int depth) {
  if (gInit.candidateCount >= INIT_MAXCANDIDATES) return;
  DirectDraw_Mode& c = gInit.candidates[gInit.candidateCount++];
  std::memset(&c, 0, sizeof(c));
  c.width = static_cast<uint32_t>(width);
  c.height = static_cast<uint32_t>(height);
  c.depth = static_cast<uint32_t>(depth);
  c.flags = DIRECTDRAW_VALID;
}

// The index refers to the latest enumeration in gInit.modes. With no candidates registered every
// mode passes; with the three defaults, 800 x 600 at 16 bits passes and 800 x 600 at 32 bits does
// not.
int Init_IsValidMode(int modeIndex) {
  if (gInit.candidateCount == 0) return 1;
  if (modeIndex < 0 || modeIndex >= gInit.modeCount) return 0;
  const DirectDraw_Mode& m = gInit.modes[modeIndex];
  for (int i = 0; i < gInit.candidateCount; ++i) {
    const DirectDraw_Mode& c = gInit.candidates[i];
    if ((c.width == 0 || c.width == m.width) && (c.height == 0 || c.height == m.height) &&
        (c.depth == 0 || c.depth == m.depth))
      return 1;
  }
  return 0;
}

// Looks a mode up by its text because the dialog leaves out refused modes, so a list row is not an
// index into gInit.modes. The first of equal descriptions wins, and *index is untouched when none
// matches.
int Init_GetMode(const char* description, int* index) {
  if (!description) return 0;
  for (int i = 0; i < gInit.modeCount; ++i)
    if (std::strcmp(gInit.modes[i].desc, description) == 0) {
      if (index) *index = i;
      return 1;
    }
  return 0;
}

// ---- The "Mode Selection" dialog ---------------------------------------------------------------

void Init_DialogProc(ui::Dialog& dialog, int event, int id, int notification) {
  if (event == 0) {
    dialog.CheckItem(INIT_ID_FULLSCREEN, gInit.fullScreen != 0);
    dialog.CheckItem(INIT_ID_WINDOW, gInit.fullScreen == 0);
    dialog.ListReset(INIT_ID_DRIVERS);
    for (int i = 0; i < gInit.driverCount; ++i) dialog.ListAdd(INIT_ID_DRIVERS, gInit.drivers[i].desc);
    dialog.ListSetSelection(INIT_ID_DRIVERS, 0);
    dialog.SetFocus(INIT_ID_DRIVERS);
    // Comes before the mode list because it can change fullScreen, which decides the modes
    // enumerated.
    Init_SetWindowButton(dialog);
    Init_SetDeviceList(dialog);
    Init_SetModeList(dialog);
    return;
  }
  switch (id) {
    case INIT_ID_DEVICES:
      if (notification == ui::NOTIFY_SELCHANGE) {
        const int selected = dialog.ListGetSelection(INIT_ID_DEVICES);
        // Devices are listed unfiltered, so the row is the index. After a failed enumeration the
        // count is 0 and the error row selects nothing.
        if (selected >= 0 && selected < gInit.deviceCount) gInit.device = &gInit.devices[selected];
      }
      break;
    case INIT_ID_MODES:
      if (notification == ui::NOTIFY_SELCHANGE) {
        int index;
        if (Init_GetMode(dialog.ListGetText(INIT_ID_MODES, dialog.ListGetSelection(INIT_ID_MODES)), &index))
          gInit.mode = &gInit.modes[index];
      }
      break;
    case INIT_ID_DRIVERS:
      if (notification == ui::NOTIFY_SELCHANGE) {
        const int selected = dialog.ListGetSelection(INIT_ID_DRIVERS);
        if (selected >= 0 && selected < gInit.driverCount) gInit.driver = &gInit.drivers[selected];
        // Same order as at start-up: settle fullScreen for the new driver first, then rebuild both
        // lists, which also replaces the mode and device chosen from the old driver.
        Init_SetWindowButton(dialog);
        Init_SetModeList(dialog);
        Init_SetDeviceList(dialog);
      }
      break;
    case INIT_ID_WINDOW: Init_SetFullScreen(dialog, 0); break;
    case INIT_ID_FULLSCREEN: Init_SetFullScreen(dialog, 1); break;
    case INIT_ID_OK:
    case INIT_ID_CANCEL: dialog.End(id); break;
    default: break;
  }
}

// The mode list is rebuilt because windowed and full-screen modes are enumerated separately. The
// radio buttons are left alone, so a caller that forces the setting checks them itself.
void Init_SetFullScreen(ui::Dialog& dialog, int on) {
  gInit.fullScreen = on ? 1 : 0;
  Init_SetModeList(dialog);
  dialog.SetItemText(INIT_ID_MODELABEL, on ? "Screen Mode" : "Window Size");
}

void Init_SetModeList(ui::Dialog& dialog) {
  dialog.ListReset(INIT_ID_MODES);
  // Cleared before the enumeration overwrites the entry it points to.
  gInit.mode = nullptr;
  if (gInit.driver) EnumModes(gInit.driver, gInit.fullScreen);
  else gInit.modeCount = 0;
  int added = 0;
  for (int i = 0; i < gInit.modeCount; ++i) {
    if (!(gInit.modes[i].flags & DIRECTDRAW_VALID) || !Init_IsValidMode(i)) continue;
    dialog.ListAdd(INIT_ID_MODES, gInit.modes[i].desc);
    // The first accepted mode becomes the choice, in step with row 0 being selected at the end.
    if (added++ == 0) gInit.mode = &gInit.modes[i];
  }
  if (added == 0) {
    char text[64];
    if (gInit.fullScreen)
      std::snprintf(text, sizeof(text), "No supported screen modes found");
    else
      std::snprintf(text, sizeof(text), "No supported %i bit modes found", Main_GetWindowsBitDepth());
    dialog.ListAdd(INIT_ID_MODES, text);
    // With no usable mode the list holds only a message, so OK is disabled until a rebuild finds
    // one.
    dialog.EnableItem(INIT_ID_OK, false);
  } else {
    dialog.EnableItem(INIT_ID_OK, true);
  }
  dialog.ListSetSelection(INIT_ID_MODES, 0);
}

void Init_SetDeviceList(ui::Dialog& dialog) {
  dialog.ListReset(INIT_ID_DEVICES);
  gInit.device = nullptr;
  if (!gInit.driver || !EnumDevices(gInit.driver)) {
    dialog.ListAdd(INIT_ID_DEVICES, "Error: DirectX6 not installed.");
    return;
  }
  int chosen = -1;
  for (int i = 0; i < gInit.deviceCount; ++i) {
    dialog.ListAdd(INIT_ID_DEVICES, gInit.devices[i].desc);
    // The last hardware device wins, the same preference as in ChooseAutomatically: with software,
    // hardware, hardware the choice is index 2. Without any hardware device the first one is
    // taken.
    if (gInit.devices[i].flags & DIRECTDRAW_DEVICE_HARDWARE) chosen = i;
  }
  if (chosen < 0 && gInit.deviceCount > 0) chosen = 0;
  if (chosen >= 0) gInit.device = &gInit.devices[chosen];
  dialog.ListSetSelection(INIT_ID_DEVICES, chosen);
}

// For example, with Window chosen, moving to a driver without windowed support saves 0 and forces
// full screen; moving on to one with support finds the 0 and restores the window.
void Init_SetWindowButton(ui::Dialog& dialog) {
  if (gInit.driver && (gInit.driver->flags & DIRECTDRAW_DRIVER_WINDOWED)) {
    dialog.EnableItem(INIT_ID_WINDOW, true);
    if (gInit.rememberedFullScreen) return;
    Init_SetFullScreen(dialog, 0);
    dialog.CheckItem(INIT_ID_WINDOW, true);
    dialog.CheckItem(INIT_ID_FULLSCREEN, false);
    return;
  }
  // Must be saved before the next call sets fullScreen to 1.
  gInit.rememberedFullScreen = gInit.fullScreen;
  Init_SetFullScreen(dialog, 1);
  dialog.CheckItem(INIT_ID_WINDOW, false);
  dialog.EnableItem(INIT_ID_WINDOW, false);
  dialog.CheckItem(INIT_ID_FULLSCREEN, true);
}

// The pointers lead into gInit and are null until Init_Initialise has run; a later enumeration
// changes what they point to.
InitChoice Init_GetChoice(void) { return {gInit.driver, gInit.device, gInit.mode, gInit.fullScreen}; }
