// The Main module's own record, shared by its two halves: the entry (Main.cpp) and the window
// and frame update (MainWindow.cpp). Nothing outside the Main module includes this.
#pragma once

#include "Main.h"

enum { MAIN_PROGRAMNAME = 256, MAIN_OPTIONWORD = 128 };

struct MainModule {
  char programName[MAIN_PROGRAMNAME];  // window class name and WAD base name
  void* instance;                      // kept for Main_GetInstance; nothing stands behind it here
  unsigned int flags;                  // MainFlags
  int quit;                            // set by the window procedures; ends the state loop
  int appActive;
  MainState state;
  int stateSet;
  float fixedFrameStep;                // 0.0: the state loop measures the time
  char langSuffix[MAIN_OPTIONWORD];
  char startLevel[MAIN_OPTIONWORD];
  int clFlags;
  int programmerLevel;
};

extern MainModule Main_Module;
