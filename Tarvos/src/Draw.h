// Draw: dots, lines, lines between world points seen through a viewport, filled rectangles
// and circles plotted straight into the back surface's memory, inside a clip window, with
// three pixel effects at 16 bits per pixel (plain, XOR, half transparent).
#pragma once

#include <cstdint>

#include "Maths.h"

namespace platform::display {
class Surface;
}
struct Viewport;

enum DrawEffect { DRAW_EFFECT_PLAIN = 0, DRAW_EFFECT_XOR = 1, DRAW_EFFECT_HALFTRANS = 2 };

struct DrawRect {
  float x, y, width, height;
};

struct DrawColourRect {
  float x, y, width, height;
  float r, g, b;
};

// window: the clip window, or none for the whole back surface.
void Draw_Initialise(const DrawRect* window);
void Draw_SetClipWindow(const DrawRect* window);
void Draw_GetClipWindow(DrawRect* window);

// Colours are 0..1.
void Draw_DotList(const Vec2* points, int count, float r, float g, float b, int effect);
void Draw_LineList(const Vec2* from, const Vec2* to, int count, float r, float g, float b, int effect);
void Draw_WorldLineList(Viewport* viewport, const Vec3* from, const Vec3* to, int count, float r, float g, float b,
                        int effect);
void Draw_RectList(const DrawRect* rects, int count, float r, float g, float b, int effect);
void Draw_RectList2(const DrawColourRect* rects, int count, int effect);
void Draw_Circle(const Vec2* centre, float radius, int segments, float r, float g, float b, int effect);

// The lower level: a surface is locked for drawing and its pixel writer chosen.
int Draw_LockSurface(platform::display::Surface* surface, int effect);
void Draw_UnlockSurface(platform::display::Surface* surface);
int Draw_SetDrawPixelFunc(int effect);
// A colour as a pixel of the locked surface.
uint32_t Draw_GetColour(float r, float g, float b);
// One line, both ends included, in the colour of a pixel of the locked surface.
void Draw_LineActual(int x0, int y0, int x1, int y1, uint32_t colour);
