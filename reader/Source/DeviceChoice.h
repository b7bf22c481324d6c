// The choice of the 3D device: the devices the display reports, listed in the "Choose 3D
// Device..." dialog, each one's capabilities shown section by section in the "Device
// Description..." dialog.
#pragma once

#include <cstdint>

#include "platform/display/Display.h"
#include "platform/ui/Dialog.h"

namespace reader {

using platform::Result;
using platform::Succeeded;

enum { MAX_DEVICES = 10, DEVICE_LINE_SIZE = 256 };

struct DeviceEntry {
  platform::display::Guid* guid;  // heap copies; none when missing
  platform::display::DeviceDesc* hardware;
  platform::display::DeviceDesc* software;
  char line[DEVICE_LINE_SIZE];
};

struct DeviceList {
  DeviceEntry devices[MAX_DEVICES];
  int count;
  int selection;
};

// The list while a choice runs (tests look at it from their dialog scripts).
const DeviceList& Device_List();

// True on OK, with a new copy of the chosen device's GUID (none when it has none); false
// on Cancel or when the display cannot be made.
bool RunChooseDevice(platform::display::Guid** out);
bool EnumDeviceCallback(const platform::display::DeviceInfo& device, void* context);
void ChooseDeviceDlgProc(platform::ui::Dialog& dialog, platform::ui::DialogEvent event, int id, int notification,
                         void* context);
void DeviceDescriptionDlgProc(platform::ui::Dialog& dialog, platform::ui::DialogEvent event, int id,
                              int notification, void* context);
void FillCapsList(platform::ui::Dialog& dialog, int listId, int lineCount);

// The description dialog's state for the whole run.
struct DeviceDescriptionState {
  bool initialiseOnOpen = true;
  bool showHel = true;
  int lastSection = 1036;
};
DeviceDescriptionState& DeviceDescription_State();

}  // namespace reader
