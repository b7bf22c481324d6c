// Init: the display choice at start-up. A driver, a 3D device and a display mode are
// chosen automatically (the last driver with a hardware device and a candidate mode) or
// through the "Mode Selection" dialog, and the display is set up with them.
#pragma once

#include "DirectDraw.h"

namespace platform::ui {
class Dialog;
}

enum {
  INIT_MAXDRIVERS = 20,
  INIT_MAXDEVICES = 20,
  INIT_MAXMODES = 200,
  INIT_MAXCANDIDATES = 200,
};

// Dialog 101 and its controls.
enum {
  INIT_DIALOG = 101,
  INIT_ID_OK = 1,
  INIT_ID_CANCEL = 2,
  INIT_ID_DRIVERS = 1000,
  INIT_ID_DEVICES = 1002,
  INIT_ID_MODES = 1003,
  INIT_ID_FULLSCREEN = 1004,
  INIT_ID_WINDOW = 1005,
  INIT_ID_MODELABEL = 1006,
};

int Init_Initialise(int showDialog, int automatic, int windowed, const char* noAcceleratorText);
void Init_AddValidMode(int width, int height, int depth);
int Init_IsValidMode(int modeIndex);
int Init_GetMode(const char* description, int* index);

void Init_DialogProc(platform::ui::Dialog& dialog, int event, int id, int notification);
void Init_SetFullScreen(platform::ui::Dialog& dialog, int on);
void Init_SetModeList(platform::ui::Dialog& dialog);
void Init_SetDeviceList(platform::ui::Dialog& dialog);
void Init_SetWindowButton(platform::ui::Dialog& dialog);

// The choice made (null where none), and whether it is full screen.
struct InitChoice {
  const DirectDraw_Driver* driver;
  const DirectDraw_Device* device;
  const DirectDraw_Mode* mode;
  int fullScreen;
};
InitChoice Init_GetChoice(void);
