// Stadium: the parts around the pitch, each a LightWave object with an outline on the
// ground; parts whose outline misses the piece of ground in view are hidden.
#pragma once

#include "Maths.h"

struct Container;
struct Viewport;

constexpr int STADIUM_MAXPARTS = 40;
constexpr int STADIUM_MAXPOINTS = 10;
constexpr int STADIUM_OUTLINEONLY = 0x1;

struct StadiumPart {
  Container* model;
  Vec2 outline[STADIUM_MAXPOINTS + 1];  // the first point repeated after the last
  int pointCount;                       // 1..10
  int flags;
};

struct Stadium {
  StadiumPart parts[STADIUM_MAXPARTS];
  int partCount;
  Container* animated;  // advanced every frame when set
};

// None (with a warning naming the file) when the configuration cannot be loaded; a part
// whose object does not load keeps no model, with a warning naming it.
Stadium* Stadium_Load(Container* parent, const char* path);
void Stadium_Free(Stadium* stadium);
// The parts that have a model: what a match shows of the stadium.
int Stadium_CountModels(const Stadium* stadium);
int Stadium_CullParts(Stadium* stadium, const Vec2 starts[4], const Vec2 ends[4]);
void Stadium_Animate(Stadium* stadium, float frameTime);
void Stadium_DrawOutlines(Stadium* stadium, Viewport* viewport, int part);
