// Effects: one-shot LightWave scenes played relative to a parent frame (usually the camera),
// from a fixed pool of records that are handed out once and reused by starting them again.
// The module also holds a path walker: cubic curves sampled into polylines and a step that
// walks a model along one, choosing a new random path on arrival.
#pragma once

#include "Maths.h"

struct Container;

constexpr int EFFECT_MAX = 20;
constexpr int EFFECT_TYPE_LWS = 1;
constexpr int EFFECT_RUNNING = 0x1;

typedef void (*EffectCallback)(int argument);

struct Effect {
  Container* scene;   // the LightWave scene
  Container* parent;  // the frame the effect is placed relative to
  float position[3];  // offset relative to the parent
  int type;
  EffectCallback callback;  // called when the effect ends; may be null
  int argument;
  int flags;  // EFFECT_RUNNING
};

// The next unused pool record, or null once all EFFECT_MAX are handed out.
Effect* Effects_AllocSlot(void);
// A pool record with the scene loaded under parent, hidden; null when the pool is spent.
Effect* Effects_Create(Container* parent, const char* sceneFile, int type);
// 1 when started; 0 for no effect, another type, or one still running. position may be null.
int Effects_Start(Effect* effect, Container* parent, const float* position, EffectCallback callback, int argument);
// Advances every running effect; one that passes its last frame is hidden and calls back.
void Effects_Update(float frameTime);
// Forgets the pool (the scenes stay with the container module), for a fresh start.
void Effects_Reset(void);

// ---- Path walker ------------------------------------------------------------------------

constexpr int PATH_MAXPOINTS = 100;

struct BezierPath {
  int count;
  Vec2 points[PATH_MAXPOINTS];
  float lengths[PATH_MAXPOINTS];  // entry i: from point i - 1 to point i; entry 0 is 0
};

// The point at t of the curve from p0 to p3 whose inner control points are p0 + 3a and p3 - 3b.
Vec2* Path_BezierPoint(Vec2* out, const Vec2* p0, const Vec2* a, const Vec2* p3, const Vec2* b, float t);
// The curve's length as n chords from p0.
float Path_EstimateLength(const Vec2* p0, const Vec2* a, const Vec2* p3, const Vec2* b, int n);
float Path_PointDistance(const Vec2* a, const Vec2* b);
Vec2* Path_SetVectorLength(Vec2* v, float length);
// count points (at most PATH_MAXPOINTS) evenly in t from p0 to p3.
void Path_BuildFromBezier(BezierPath* path, const Vec2* p0, const Vec2* a, const Vec2* p3, const Vec2* b, int count);
// Fills the segment lengths and answers the total.
float Path_MeasurePolyline(BezierPath* path);
// The point at distance d along the polyline (the last point beyond the end); answers the
// index of the segment's end point, -1 for an empty path.
int Path_PointAtDistance(const BezierPath* path, float d, Vec2* out);

// PlayerDisplay state flags of the walker: walking, and the two that stop it.
enum PathWalkerFlag { WALKER_WALKING = 0x01, WALKER_STOP_A = 0x02, WALKER_STOP_B = 0x04 };

struct PlayerDisplay;

// One walker step of dt (units of 1/25 s) for a player's model: along its path, or a new
// random path over the pitch on arrival.
void VEXO_WalkPlayer(PlayerDisplay* record, float dt);
