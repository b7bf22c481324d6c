// dxbug: records a failed platform result with the component and source place that met it,
// turns the code into its name and description and reports it as a warning.
#pragma once

#include "platform/system/Result.h"

enum DXBugComponent {
  DXBUG_UNKNOWN = 0,
  DXBUG_D3DRM = 1,     // "Direct3D Retained Mode": the scene layer
  DXBUG_DINPUT = 2,    // "Direct Input": the input layer
  DXBUG_DDRAW = 3,     // "Direct Draw": the display layer
  DXBUG_DSOUND = 4,
  DXBUG_DPLAY = 5,
  DXBUG_D3DIM = 6,
  DXBUG_IUNKNOWN = 7,  // an interface could not be obtained
};

// Records the code, component, source module (a source path or module name; folders and
// extension are dropped) and line, counts the error and reports it. Answers the code.
int DXBug_SetError(int code, int component, const char* sourceModule, int line);
// Formats the report of the last recorded error with this name and description, keeps it as
// the last report's text and emits it as a warning of module dxbug.
void DXBug_Report(const char* name, const char* description);
int DXBug_GetErrorCount(void);
const char* DXBug_GetLastErrorText(void);
// 0 when nothing was recorded; else shows the last report in a box captioned
// "ERROR! <count> occured" and answers 1 once it is closed.
int DXBug_ShowErrors(void);

#define DXBUG_SETERROR(result, component) \
  DXBug_SetError(static_cast<int>(result), (component), __FILE__, __LINE__)
