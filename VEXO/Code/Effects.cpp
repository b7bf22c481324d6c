// Effects: the pool of one-shot scenes and the path walker.
#include "Effects.h"

#include <cmath>

#include "Containers.h"
#include "Error.h"
#include "VEXO.h"

namespace {

// Records 0 to used - 1 are handed out, in order, and none is given back singly; Effects_Reset
// empties the whole pool at once. Callers hold plain pointers into this array, so a pointer kept
// across a reset will alias a record that is later handed to someone else.
struct EffectsState {
  Effect pool[EFFECT_MAX];
  int used;
};
EffectsState effects;

// Bounds both random searches below: when no draw fits, the loop ends and its last draw is used,
// so an impossible condition costs 1000 tries instead of a hang.
constexpr int WALKER_TRIES = 1000;

}  // namespace

Effect* Effects_AllocSlot(void) {
  if (effects.used >= EFFECT_MAX) return nullptr;
  Effect* effect = &effects.pool[effects.used++];
  *effect = Effect{};
  return effect;
}

// The type is tested before a slot is taken, so a refused request does not use up the pool. A
// scene that fails to load still yields a record; its null scene makes Effects_Start answer 0.
Effect* Effects_Create(Container* parent, const char* sceneFile, int type) {
  if (type != EFFECT_TYPE_LWS) {
    ERROR_FATAL("TODO:");
    return nullptr;
  }
  Effect* effect = Effects_AllocSlot();
  if (!effect) return nullptr;
  effect->scene = Container_Load(parent, sceneFile, "LWS", 0);
  if (effect->scene) Container_Hide(effect->scene, 1);
  effect->parent = parent;
  effect->type = type;
  return effect;
}

// A running effect is refused so that its pending callback and argument are not overwritten. The
// parent given here replaces the one from creation, so one record can be played under different
// frames.
int Effects_Start(Effect* effect, Container* parent, const float* position, EffectCallback callback, int argument) {
  if (!effect || effect->type != EFFECT_TYPE_LWS || (effect->flags & EFFECT_RUNNING) || !effect->scene) return 0;
  effect->parent = parent;
  for (int i = 0; i < 3; i++) effect->position[i] = position ? position[i] : 0.0f;
  // Rewound before it is shown, so a reused scene begins at time 0 and not where its last run
  // ended.
  Container_SetAnimationTime(effect->scene, 0.0f);
  Container_Hide(effect->scene, 0);
  effect->flags |= EFFECT_RUNNING;
  effect->callback = callback;
  effect->argument = argument;
  return 1;
}

static void Effects_Advance(Effect* effect, float frameTime) {
  // Placement is repeated on every update, relative to the parent given at the start, with the
  // scene facing along the parent's z axis and its up along y.
  Container_SetPosition(effect->scene, effect->parent, effect->position[0], effect->position[1], effect->position[2]);
  Container_SetOrientation(effect->scene, effect->parent, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
  if (Container_AddAnimationTime(effect->scene, frameTime) == 0.0f) return;
  // The scene ran past its last frame: the effect is over.
  effect->flags &= ~EFFECT_RUNNING;
  Container_Hide(effect->scene, 1);
  // The callback comes last, after the flag is cleared and the scene hidden. It may therefore
  // start this same effect again: Effects_Start accepts it, and the scene it shows is not hidden
  // afterwards.
  if (effect->callback) effect->callback(effect->argument);
}

// The bound is read afresh on each pass, so an effect created and started by a callback is already
// advanced in this same update.
void Effects_Update(float frameTime) {
  for (int i = 0; i < effects.used; i++)
    if (effects.pool[i].flags & EFFECT_RUNNING) Effects_Advance(&effects.pool[i], frameTime);
}

void Effects_Reset(void) { effects = EffectsState{}; }

// ---- Path walker ------------------------------------------------------------------------

Vec2* Path_BezierPoint(Vec2* out, const Vec2* p0, const Vec2* a, const Vec2* p3, const Vec2* b, float t) {
  // The handles become Bezier control points, which are then turned into cubic coefficients and
  // evaluated by Horner's rule. In one dimension, p0 = 0, a = 1, p3 = 12, b = 1 gives control
  // points 3 and 9 and coefficients k1 = 9, k2 = 9, k3 = -6; t = 0.5 then gives 6.
  const float p1x = p0->x + 3.0f * a->x, p1y = p0->y + 3.0f * a->y;
  const float p2x = p3->x - 3.0f * b->x, p2y = p3->y - 3.0f * b->y;
  const float k1x = 3.0f * (p1x - p0->x), k1y = 3.0f * (p1y - p0->y);
  const float k2x = 3.0f * (p2x - p1x) - k1x, k2y = 3.0f * (p2y - p1y) - k1y;
  const float k3x = p3->x - p0->x - k1x - k2x, k3y = p3->y - p0->y - k1y - k2y;
  out->x = ((k3x * t + k2x) * t + k1x) * t + p0->x;
  out->y = ((k3y * t + k2y) * t + k1y) * t + p0->y;
  return out;
}

float Path_PointDistance(const Vec2* a, const Vec2* b) { return std::hypot(b->x - a->x, b->y - a->y); }

// Chords cut the corners of a curve, so the estimate tends to run short and improves as n grows.
// With n of 0 or less the loop is skipped and the answer is 0.
float Path_EstimateLength(const Vec2* p0, const Vec2* a, const Vec2* p3, const Vec2* b, int n) {
  float length = 0.0f;
  Vec2 previous = *p0;
  for (int i = 1; i <= n; i++) {
    Vec2 point;
    Path_BezierPoint(&point, p0, a, p3, b, static_cast<float>(i) / static_cast<float>(n));
    length += Path_PointDistance(&previous, &point);
    previous = point;
  }
  return length;
}

Vec2* Path_SetVectorLength(Vec2* v, float length) {
  const float current = std::hypot(v->x, v->y);
  // A zero vector has no direction to scale and would divide by zero, so it stays zero.
  if (current > 0.0f) {
    v->x *= length / current;
    v->y *= length / current;
  }
  return v;
}

void Path_BuildFromBezier(BezierPath* path, const Vec2* p0, const Vec2* a, const Vec2* p3, const Vec2* b, int count) {
  if (count > PATH_MAXPOINTS) count = PATH_MAXPOINTS;
  if (count < 1) count = 1;
  path->count = count;
  // The start is copied, not computed, so a count of 1 never reaches the division by count - 1.
  path->points[0] = *p0;
  // A one-point path is its start; the others run evenly in t to the end point.
  for (int i = 1; i < count; i++)
    Path_BezierPoint(&path->points[i], p0, a, p3, b, static_cast<float>(i) / static_cast<float>(count - 1));
}

// Has to run after the points are built and before Path_PointAtDistance, which reads the lengths
// stored here.
float Path_MeasurePolyline(BezierPath* path) {
  float total = 0.0f;
  if (path->count > 0) path->lengths[0] = 0.0f;
  for (int i = 1; i < path->count; i++) {
    path->lengths[i] = Path_PointDistance(&path->points[i - 1], &path->points[i]);
    total += path->lengths[i];
  }
  return total;
}

// Uses up d segment by segment. With lengths 0, 2, 3 and d = 4, the first segment takes 2, the
// remaining 2 falls two thirds along the second, and the answer is 2. An empty path leaves out
// untouched.
int Path_PointAtDistance(const BezierPath* path, float d, Vec2* out) {
  if (path->count < 1) return -1;
  for (int i = 1; i < path->count; i++) {
    const float segment = path->lengths[i];
    if (d <= segment) {
      // Repeated points make a segment of length 0; its start is used instead of dividing by zero.
      const float t = segment > 0.0f ? d / segment : 0.0f;
      out->x = path->points[i - 1].x + (path->points[i].x - path->points[i - 1].x) * t;
      out->y = path->points[i - 1].y + (path->points[i].y - path->points[i - 1].y) * t;
      return i;
    }
    d -= segment;
  }
  *out = path->points[path->count - 1];
  return path->count - 1;
}

// Relies on a built path: VEXO_ChoosePath fills and measures it before raising WALKER_WALKING. The
// model is placed first and the distance advanced afterwards, so the new distance shows on the
// next step.
static void VEXO_WalkAlong(PlayerDisplay* record, float dt) {
  Vec2 point;
  Path_PointAtDistance(&record->path, record->pathDistance, &point);
  platform::scene::Vector3 current;
  Container_GetPosition(record->model, nullptr, &current);
  const float dx = point.x - current.x, dy = point.y - current.y;
  Container_SetPosition(record->model, nullptr, point.x, point.y, current.z);
  // Standing still (the path's first point) keeps the old facing: a zero direction has none.
  if (dx != 0.0f || dy != 0.0f) Container_SetOrientation(record->model, nullptr, dx, dy, 0.0f, 0.0f, 0.0f, -1.0f);
  record->pathDistance += dt * record->pathSpeed;
  if (record->pathDistance >= record->pathLength) {
    record->stateFlags &= ~WALKER_WALKING;
    // The overshoot is carried into the next path so that no travel is lost: at length 50, a
    // distance of 50.4 starts the next path at 0.4.
    record->pathDistance -= record->pathLength;
  }
}

static Vec2 VEXO_RandomTarget(const Vec2* start, const Vec2* facing, bool anyDirection) {
  const VexoGame& g = vexoGame;
  Vec2 target{};
  for (int tries = 0; tries < WALKER_TRIES; tries++) {
    target.x = Math_RandomRange(g.halfWidth, g.halfWidth + g.pitchWidth);
    target.y = Math_RandomRange(g.halfLength, g.halfLength + g.pitchLength);
    Vec2 toTarget{target.x - start->x, target.y - start->y};
    const float distance = Path_PointDistance(start, &target);
    // Targets nearer than a quarter of the pitch length are redrawn. This also keeps a zero vector
    // from being normalised below.
    if (distance < g.pitchLength / 4.0f) continue;
    // Both vectors have unit length, so a dot product of -0.5 means 120 degrees: the walker is not
    // asked to turn back more sharply than that.
    if (anyDirection || Vec2_Dot(Vec2_Normalise(&toTarget), facing) >= -0.5f) break;
  }
  return target;
}

static void VEXO_ChoosePath(PlayerDisplay* record) {
  platform::scene::Vector3 position, direction, up;
  Container_GetPosition(record->model, nullptr, &position);
  Container_GetOrientation(record->model, nullptr, &direction, &up);
  const Vec2 start{position.x, position.y};
  Vec2 facing{direction.x, direction.y};
  // A model that faces straight along z has no direction in the plane. Any target will then do,
  // and the zero facing later gives a start handle of zero length.
  const bool anyDirection = facing.x == 0.0f && facing.y == 0.0f;
  if (!anyDirection) Vec2_Normalise(&facing);
  const Vec2 target = VEXO_RandomTarget(&start, &facing, anyDirection);

  Vec2 toTarget{target.x - start.x, target.y - start.y};
  const float distance = Path_PointDistance(&start, &target);
  Vec2 endHandle{};
  for (int tries = 0; tries < WALKER_TRIES; tries++) {
    const float angle = Math_RandomRange(0.0f, 6.2831853f);
    endHandle = Vec2{std::cos(angle), std::sin(angle)};
    // Accepts a handle within 90 degrees of the line to the target, so the curve does not arrive
    // moving backwards.
    if (Vec2_Dot(&endHandle, &toTarget) >= 0.0f) break;
  }
  // The curve uses three times each handle, so a distance of 50 gives handles of 10 and control
  // points 30 from the ends. Scaling by distance keeps short and long paths alike in shape.
  Path_SetVectorLength(&facing, distance / 5.0f);
  Path_SetVectorLength(&endHandle, distance / 5.0f);
  Path_BuildFromBezier(&record->path, &start, &facing, &target, &endHandle, PATH_MAXPOINTS);
  record->pathLength = Path_MeasurePolyline(&record->path);
  record->stateFlags |= WALKER_WALKING;
  record->pathTargetSpeed = Math_RandomRange(1.0f, 2.0f);
}

void VEXO_WalkPlayer(PlayerDisplay* record, float dt) {
  // A stopped walker keeps its speed, distance and path, so it resumes where it stood once both
  // stop flags are clear.
  if (!record || !record->model || (record->stateFlags & (WALKER_STOP_A | WALKER_STOP_B))) return;
  // No time, no step: the speed's smoothing divides by the frame time.
  if (!(dt > 0.0f)) return;
  // Moves the speed towards its target by 1 / (weight + 1) of the gap. At dt = 1 that is 1/31, so
  // a target of 1.5 lifts a speed of 0 to about 0.048; a longer frame closes more of the gap.
  const float weight = 30.0f / dt;
  record->pathSpeed = (weight * record->pathSpeed + record->pathTargetSpeed) / (weight + 1.0f);
  if (record->stateFlags & WALKER_WALKING)
    VEXO_WalkAlong(record, dt);
  else
    VEXO_ChoosePath(record);
}
