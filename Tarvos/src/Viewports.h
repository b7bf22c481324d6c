// Viewports: rectangles of the 3D device that show the scene from a camera container. The
// module pools the records, sizes them in fractions of the device or in pixels, clears and
// renders them, eases the field of view, fades them to black, turns points between world
// and screen, and picks the containers under a screen point.
#pragma once

#include <cstdint>

#include "Maths.h"
#include "platform/scene/SceneTypes.h"

namespace platform::scene {
class Frame;
class Viewport;
}  // namespace platform::scene
struct Container;

enum { VIEWPORT_MAXBLOCKS = 31 };

struct Viewport {
  platform::scene::Viewport* viewport;
  float smoothFieldTarget;  // 0: none
  int rendering;            // 1 while Viewport_Render runs
  Viewport* next;           // free-list link; itself while in use
};

struct PickEntry {
  Container* container;
  int group;
  int face;
  Vec3 position;  // world space
};

struct PickList {
  PickEntry* entries;
  int count;
};

void Viewport_Initialise(void);
void Viewport_Shutdown(void);
Viewport* Viewport_Create(float x, float y, float width, float height, Container* camera);
// Negative x or y count from the right or bottom edge.
Viewport* Viewport_CreatePixel(int x, int y, int width, int height, Container* camera);
int Viewport_Configure(Viewport* viewport, float x, float y, float width, float height);
int Viewport_ConfigurePixel(Viewport* viewport, int x, int y, int width, int height);
platform::scene::Viewport* Viewport_GetFirstRMViewport(void);
void Viewport_GetSize(Viewport* viewport, int* width, int* height);
void Viewport_SetCamera(Viewport* viewport, Container* camera);
Container* Viewport_GetCamera(Viewport* viewport);
void Viewport_SetBackClip(Viewport* viewport, float distance);
void Viewport_SetFrontClip(Viewport* viewport, float distance);
float Viewport_GetBackClip(Viewport* viewport);
float Viewport_GetFrontClip(Viewport* viewport);
void Viewport_SetField(Viewport* viewport, float field);
// The field eases towards this one over the following renders.
void Viewport_SmoothSetField(Viewport* viewport, float field);
float Viewport_GetField(Viewport* viewport);
void Viewport_Clear(Viewport* viewport, int full);
// elapsed in 1/25 second.
void Viewport_Render(Viewport* viewport, Container* root, float elapsed);
// level 1 shows the scene unchanged, 0 black.
void Viewport_DrawFade(Viewport* viewport, float level);
void Viewport_Remove(Viewport* viewport);
platform::scene::Frame* Viewport_GetScene(Viewport* viewport);
void Viewport_Transform(Viewport* viewport, platform::scene::Vector4* screen, const Vec3* world);
void Viewport_InverseTransform(Viewport* viewport, Vec3* world, const platform::scene::Vector4* screen);
float* Viewport_WorldToScreen(Viewport* viewport, float* out, const Vec3* world);
float* Viewport_WorldPointToScreen(Viewport* viewport, float* out, float x, float y, float z);
PickList* Viewport_Pick(Viewport* viewport, int x, int y);
void Viewport_FreePickList(PickList* list);
int Viewport_GetPickInfo(const PickList* list, Container* container, int* group, int* face, Vec3* position);
typedef int (*ViewportPickVisit)(Container* container, int group, int face, Vec3* position, void* data);
Container* Viewport_RunThroughPickList(const PickList* list, ViewportPickVisit fn, void* data);
void Container_SetViewportBackground(Viewport* viewport);
