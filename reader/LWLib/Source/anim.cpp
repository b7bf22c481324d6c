// anim: scene animation hierarchy and playback.
#include "anim.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Dbug.h"
#include "lw.h"
#include "mesh.h"

using platform::Result;
using platform::scene::Frame;
using platform::scene::Light;
using platform::scene::SceneLayer;

// Turns a loaded scene into a tree of frames and poses it for any given time. Anim_Create copies
// and sorts the objects, checks their parents and builds one frame each under a common root;
// visuals, lights and the camera are added by later calls. Anim_SetTime then interpolates each
// motion's keys, makes a matrix and replaces the frame's transform. Key data and the light array
// stay the scene's, so the scene must outlive playback. The rotation settings are globals shared
// by all animations.
int32_t AnimRotationOrder = ANIM_ORDER_ZXY;
// While set, playback uses the closed ZXY form, which ignores AnimRotationOrder and applies object
// pivots. Clearing it selects Anim_KeyMatrix, which follows the order but takes no pivot.
uint8_t AnimZXYShortcut = 1;
uint8_t AnimSplineInterpolation = 0;

// One full turn cut into size equal steps; table and size change together.
static struct {
  float* table;
  int32_t size;
  float step;  // radians between entries
} g_cosines;

static double Anim_Radians(float degrees) { return degrees * 2.0 * 3.14159265359 / 360.0; }

bool Anim_Initialise(int32_t) { return true; }

// ---------------------------------------------------------------------------------------
// Matrices

void Anim_IdentityMatrix(AnimMatrix out) {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) out[i][j] = i == j ? 1.0f : 0.0f;
}

void Anim_MultiplyMatrix(AnimMatrix out, const AnimMatrix a, const AnimMatrix b) {
  // Entries are written while the inputs are still being read, so out must be neither a nor b.
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      float sum = 0.0f;
      for (int k = 0; k < 4; k++) sum += a[i][k] * b[k][j];
      out[i][j] = sum;
    }
}

void Anim_RotationXMatrix(AnimMatrix out, float degrees) {
  const float c = static_cast<float>(std::cos(Anim_Radians(degrees)));
  const float s = static_cast<float>(std::sin(Anim_Radians(degrees)));
  Anim_IdentityMatrix(out);
  // Matrices here act on row vectors, so each row shows where an axis goes: at 90 degrees row 1
  // becomes (0, 0, 1), turning +y to +z.
  out[1][1] = c, out[1][2] = s;
  out[2][1] = -s, out[2][2] = c;
}

void Anim_RotationYMatrix(AnimMatrix out, float degrees) {
  const float c = static_cast<float>(std::cos(Anim_Radians(degrees)));
  const float s = static_cast<float>(std::sin(Anim_Radians(degrees)));
  Anim_IdentityMatrix(out);
  // At 90 degrees +z turns to +x and +x to -z.
  out[0][0] = c, out[0][2] = -s;
  out[2][0] = s, out[2][2] = c;
}

void Anim_RotationZMatrix(AnimMatrix out, float degrees) {
  const float c = static_cast<float>(std::cos(Anim_Radians(degrees)));
  const float s = static_cast<float>(std::sin(Anim_Radians(degrees)));
  Anim_IdentityMatrix(out);
  // At 90 degrees +x turns to +y.
  out[0][0] = c, out[0][1] = s;
  out[1][0] = -s, out[1][1] = c;
}

void Anim_TranslationMatrix(AnimMatrix out, float x, float y, float z) {
  Anim_IdentityMatrix(out);
  // With row vectors the offset sits in row 3, not in the last column.
  out[3][0] = x, out[3][1] = y, out[3][2] = z;
}

void Anim_ScaleMatrix(AnimMatrix out, float x, float y, float z) {
  Anim_IdentityMatrix(out);
  out[0][0] = x, out[1][1] = y, out[2][2] = z;
}

// S x R1 x R2 x R3 x T, multiplied from the right.
void Anim_KeyMatrix(AnimMatrix out, const MotionKey* key) {
  AnimMatrix x, y, z, s, t;
  Anim_RotationXMatrix(x, key->pitch);
  Anim_RotationYMatrix(y, key->heading);
  Anim_RotationZMatrix(z, key->bank);
  Anim_ScaleMatrix(s, key->scale[0], key->scale[1], key->scale[2]);
  Anim_TranslationMatrix(t, key->position[0], key->position[1], key->position[2]);
  // Indexed by AnimRotationOrder, with the first matrix of a row acting first on a point. Entry 4,
  // {z, x, y}, banks, then pitches, then turns to the heading.
  float(*const orders[6][3])[4] = {{x, y, z}, {x, z, y}, {y, x, z}, {y, z, x}, {z, x, y}, {z, y, x}};
  // An order outside 0 to 5 drops the whole key, scale and position included.
  if (AnimRotationOrder < 0 || AnimRotationOrder > 5) {
    Anim_IdentityMatrix(out);
    return;
  }
  float(*const* r)[4] = orders[AnimRotationOrder];
  // Each product gets its own matrix because Anim_MultiplyMatrix cannot write over an input.
  AnimMatrix a, b, c;
  Anim_MultiplyMatrix(a, r[2], t);
  Anim_MultiplyMatrix(b, r[1], a);
  Anim_MultiplyMatrix(c, r[0], b);
  Anim_MultiplyMatrix(out, s, c);
}

void Anim_KeyMatrixZXYPivot(AnimMatrix out, const MotionKey* key, const float* pivot) {
  // The product S x Z x X x Y written out, giving the same 3x3 part as Anim_KeyMatrix with {z, x,
  // y} without the matrix multiplications. The pivot is added to a point before scale and
  // rotation: with no rotation, scale 2, pivot x -1 and position x 5, the point x = 1 lands at (1
  // - 1) * 2 + 5 = 5.
  const double h = Anim_Radians(key->heading), p = Anim_Radians(key->pitch), b = Anim_Radians(key->bank);
  const float ch = static_cast<float>(std::cos(h)), sh = static_cast<float>(std::sin(h));
  const float cp = static_cast<float>(std::cos(p)), sp = static_cast<float>(std::sin(p));
  const float cb = static_cast<float>(std::cos(b)), sb = static_cast<float>(std::sin(b));
  const float sx = key->scale[0], sy = key->scale[1], sz = key->scale[2];
  const float rows[3][3] = {
      {sx * (cb * ch + sb * sp * sh), sx * sb * cp, sx * (sb * sp * ch - cb * sh)},
      {sy * (cb * sp * sh - sb * ch), sy * cb * cp, sy * (sb * sh + cb * sp * ch)},
      {sz * cp * sh, -sz * sp, sz * cp * ch},
  };
  // Each row already carries its own scale factor, so scaling follows the object's own axes,
  // before the rotation.
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) out[i][j] = rows[i][j];
    out[i][3] = 0.0f;
  }
  // The pivot turns with the object, so a point v lands at (v - pivot point) R + position.
  for (int j = 0; j < 3; j++)
    out[3][j] = pivot[0] * rows[0][j] + pivot[1] * rows[1][j] + pivot[2] * rows[2][j] + key->position[j];
  out[3][3] = 1.0f;
}

void Anim_KeyMatrixZXY(AnimMatrix out, const MotionKey* key) {
  // With a zero pivot, row 3 is simply the key's position.
  static const float kNoPivot[3] = {0.0f, 0.0f, 0.0f};
  Anim_KeyMatrixZXYPivot(out, key, kNoPivot);
}

bool Anim_BuildCosineTable(int32_t n) {
  if (n <= 0) return false;
  // The new table is allocated before the old one is freed, so a failed build leaves the previous
  // table in use.
  float* table = static_cast<float*>(LIBMEM_ALLOC(static_cast<size_t>(n) * sizeof(float)));
  if (table == nullptr) return false;
  Anim_FreeCosineTable();
  // Entry i is the cosine of i steps: n = 4 gives about 1, 0, -1 and 0. The end of the turn is not
  // stored, being the same as entry 0.
  for (int32_t i = 0; i < n; i++) table[i] = static_cast<float>(std::cos(i * 2.0 * 3.14159265359 / n));
  g_cosines.table = table;
  g_cosines.size = n;
  g_cosines.step = static_cast<float>(2.0 * 3.14159265359 / n);
  return true;
}

void Anim_FreeCosineTable(void) {
  // LIBMEM_FREE ignores null, so this may run before the first build or twice in a row.
  LIBMEM_FREE(g_cosines.table);
  g_cosines.table = nullptr;
  g_cosines.size = 0;
}

static void Anim_Cross(float* out, const float* a, const float* b) {
  // Writes out while still reading a and b, so out must be a separate array. x cross y gives z.
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// Columns right, up and direction; row 3 (0, 0, 0, 1).
static void Anim_MatrixFromColumns(AnimMatrix out, const float* right, const float* up, const float* direction) {
  // With the axes in columns, a row vector times this matrix gives its dot products with right, up
  // and direction. It thus measures a vector along those axes, the transpose of a matrix that
  // holds the axes in its rows.
  for (int i = 0; i < 3; i++) {
    out[i][0] = right[i];
    out[i][1] = up[i];
    out[i][2] = direction[i];
    out[i][3] = 0.0f;
  }
  out[3][0] = out[3][1] = out[3][2] = 0.0f;
  out[3][3] = 1.0f;
}

void Anim_MatrixFromDirection(AnimMatrix out, const float* direction, const float* up) {
  float right[3], newUp[3];
  // Up is rebuilt from the other two so that all three are perpendicular: up (0, 1, 0) and
  // direction (0, 0, 1) give right (1, 0, 0) and the same up again. Nothing is scaled to unit
  // length, and an up parallel to direction makes right and the new up zero.
  Anim_Cross(right, up, direction);
  Anim_Cross(newUp, direction, right);
  Anim_MatrixFromColumns(out, right, newUp, direction);
}

static void Anim_Normalise(float* v) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector stays zero instead of being divided by zero.
  if (length > 0.0f)
    for (int i = 0; i < 3; i++) v[i] /= length;
}

void Anim_MatrixFromDirectionNormalised(AnimMatrix out, float* direction, float* up) {
  // Changes the caller's two vectors in place. Unit inputs alone do not make right a unit vector:
  // at 30 degrees apart its length is 0.5.
  Anim_Normalise(direction);
  Anim_Normalise(up);
  Anim_MatrixFromDirection(out, direction, up);
}

float (*Anim_MatrixFromAxes(AnimMatrix out, const float* direction, const float* up))[4] {
  float right[3];
  // Up goes in as given, not squared against direction as in Anim_MatrixFromDirection, so the
  // result is a rotation only for perpendicular unit inputs. Returning out lets the call stand
  // inside another expression.
  Anim_Cross(right, up, direction);
  Anim_MatrixFromColumns(out, right, up, direction);
  return out;
}

bool Anim_InvertAffineMatrix(AnimMatrix out, const AnimMatrix in) {
  // Only a last column of (0, 0, 0, 1), within 0.001, is accepted, since the shortcut below relies
  // on it. A refusal leaves out untouched. Out must not be the input, which is read throughout.
  if (std::fabs(in[3][3] - 1.0f) > 0.001f || std::fabs(in[0][3]) > 0.001f || std::fabs(in[1][3]) > 0.001f ||
      std::fabs(in[2][3]) > 0.001f)
    return false;
  const float det = in[0][0] * (in[1][1] * in[2][2] - in[1][2] * in[2][1]) -
                    in[0][1] * (in[1][0] * in[2][2] - in[1][2] * in[2][0]) +
                    in[0][2] * (in[1][0] * in[2][1] - in[1][1] * in[2][0]);
  // out[j][i] = cofactor(i, j) / det: the adjugate is the transposed cofactor matrix.
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      // Taking the next two rows and columns in a circle builds the cofactor's sign in. For i = 0,
      // j = 1 it takes columns 2 and 0, which already gives the negated minor.
      const int r0 = (i + 1) % 3, r1 = (i + 2) % 3, c0 = (j + 1) % 3, c1 = (j + 2) % 3;
      out[j][i] = (in[r0][c0] * in[r1][c1] - in[r0][c1] * in[r1][c0]) / det;
    }
  for (int i = 0; i < 3; i++) out[i][3] = 0.0f;
  // The inverse offset is the negated old offset passed through the inverse 3x3 part, so that part
  // must be finished first. Scale 2 with offset 10 inverts to scale 0.5 with offset -5.
  for (int j = 0; j < 3; j++)
    out[3][j] = -(in[3][0] * out[0][j] + in[3][1] * out[1][j] + in[3][2] * out[2][j]);
  out[3][3] = 1.0f;
  return true;
}

float* Anim_CatmullRomPoint(float* out, float t, const float* p0, const float* p1, const float* p2, const float* p3) {
  const float t2 = t * t, t3 = t2 * t;
  // The curve runs from p1 at t = 0 to p2 at t = 1; p0 and p3 only shape it. The weights add up to
  // 1: at t = 0.5 they are -0.0625, 0.5625, 0.5625 and -0.0625.
  const float w0 = (-t3 + 2 * t2 - t) / 2, w1 = (3 * t3 - 5 * t2 + 2) / 2;
  const float w2 = (-3 * t3 + 4 * t2 + t) / 2, w3 = (t3 - t2) / 2;
  for (int i = 0; i < 3; i++) out[i] = w0 * p0[i] + w1 * p1[i] + w2 * p2[i] + w3 * p3[i];
  return out;
}

// ---------------------------------------------------------------------------------------
// Building the hierarchy

static void Anim_Warning(const char* text) { Dbug_Message(text, "Warning:", __FILE_NAME__, __LINE__); }

// The parent of object i, or -1 for none; a parent the scene does not have is none.
static int32_t Anim_ParentOf(const SceneAnimation* animation, int32_t i) {
  // The index counts positions in the sorted copy, so it means nothing before Anim_CopyObjects has
  // sorted the array.
  const int32_t parent = animation->objects[i].parentIndex;
  return parent >= 0 && parent < animation->objectCount ? parent : -1;
}

// False (with the warning) for an object parented to itself or a chain of parents that
// comes back to where it started.
static bool Anim_CheckParents(const SceneAnimation* animation) {
  const int32_t count = animation->objectCount;
  for (int32_t i = 0; i < count; i++) {
    const int32_t parent = animation->objects[i].parentIndex;
    // An object that is its own parent stops the build, while a parent outside the scene is only
    // warned about. The messages count objects from 1.
    if (parent == i) {
      Anim_Warning("Fatal error - object is parented to itself");
      return false;
    }
    if (parent != -1 && Anim_ParentOf(animation, i) == -1)
      Anim_Warning(Dbug_Format("Object %i is parented to object %i, which the scene does not have; it hangs under the root",
                               i + 1, parent + 1));
  }
  // The extra byte keeps the request above zero for a scene without objects.
  uint8_t* state = static_cast<uint8_t*>(LIBMEM_ALLOC_CLEARED(static_cast<size_t>(count) + 1));
  if (state == nullptr) return false;
  bool ok = true;
  // state: 0 unvisited, 1 on the chain being walked, 2 known to reach the root.
  for (int32_t i = 0; ok && i < count; i++) {
    // Climbs from object i, marking as it goes, until it reaches the root or an object already
    // marked.
    int32_t at = i;
    while (at != -1 && state[at] == 0) {
      state[at] = 1;
      at = Anim_ParentOf(animation, at);
    }
    // Meeting a 2 joins a chain known to be good; meeting a 1 means this walk has come back on
    // itself. With parents 0 to 1, 1 to 2 and 2 to 0, the walk returns to object 0, finds 1 and
    // fails.
    ok = at == -1 || state[at] == 2;
    // Raises the finished chain to 2, so later walks stop there and each object is marked only
    // once as visited.
    for (int32_t mark = i; ok && mark != at; mark = Anim_ParentOf(animation, mark)) state[mark] = 2;
  }
  LIBMEM_FREE(state);
  if (!ok) Anim_Warning("Fatal error - objects are parented in a cycle");
  return ok;
}

static bool Anim_CopyObjects(SceneAnimation* animation, const SceneFile* scene) {
  int32_t count = 0;
  for (const SceneObject* object = scene->objects.objects; object != nullptr; object = object->next) count++;
  animation->objectCount = count;
  if (count == 0) return true;
  animation->objects = static_cast<SceneObject*>(LIBMEM_ALLOC_CLEARED(count * sizeof(SceneObject)));
  animation->objectFrames = static_cast<Frame**>(LIBMEM_ALLOC_CLEARED(count * sizeof(Frame*)));
  animation->nameCopies = static_cast<char**>(LIBMEM_ALLOC_CLEARED(count * sizeof(char*)));
  // Whatever was allocated stays in the animation for Anim_Free to release.
  if (animation->objects == nullptr || animation->objectFrames == nullptr || animation->nameCopies == nullptr)
    return false;
  int32_t i = 0;
  for (const SceneObject* object = scene->objects.objects; object != nullptr; object = object->next) {
    // A shallow copy: whatever its pointers refer to remains the scene's. The link is cleared
    // because copies are reached by index.
    animation->objects[i] = *object;
    animation->objects[i++].next = nullptr;
  }
  // Parent indices refer to this order, so the sort must come before any parent lookup. It must
  // also come before the frames store addresses of entries. Equal load numbers keep their list
  // order.
  std::stable_sort(animation->objects, animation->objects + count,
                   [](const SceneObject& a, const SceneObject& b) { return a.loadNumber < b.loadNumber; });
  return true;
}

// The copy's name is the base name of its file (no folder, no extension), when it has one.
static bool Anim_NameObject(SceneAnimation* animation, int32_t i) {
  SceneObject* object = &animation->objects[i];
  if (object->fileName == nullptr || object->fileName[0] == 0) return true;
  char base[LW_NAME_SIZE];
  Model_FileNamePart(object->fileName, false, base, sizeof base);
  if (base[0] == 0) return true;
  // The copy is owned through nameCopies; the object's fileName only borrows it, so it must not be
  // freed there as well. The scene's own name is unchanged.
  animation->nameCopies[i] = LIBMEM_COPY_TEXT(base, std::strlen(base));
  if (animation->nameCopies[i] == nullptr) return false;
  object->fileName = animation->nameCopies[i];
  return true;
}

static bool Anim_BuildFrames(SceneAnimation* animation, SceneLayer* rm) {
  const int32_t count = animation->objectCount;
  // All frames are made before any are linked, since a parent may come later in the array than its
  // child. Counting the roots here gives the size of rootIndices.
  for (int32_t i = 0; i < count; i++) {
    animation->objectFrames[i] = rm->CreateFrame(nullptr);
    if (animation->objectFrames[i] == nullptr) return false;
    if (Anim_ParentOf(animation, i) == -1) animation->rootCount++;
  }
  for (int32_t i = 0; i < count; i++) {
    const int32_t parent = Anim_ParentOf(animation, i);
    if (parent != -1) animation->objectFrames[parent]->AddChild(animation->objectFrames[i]);
    if (!Anim_NameObject(animation, i)) return false;
    // Leads from a frame back to its object, so the objects array must not move or be freed while
    // the frames are in use.
    animation->objectFrames[i]->SetAppData(reinterpret_cast<uintptr_t>(&animation->objects[i]));
  }
  animation->rootFrame = rm->CreateFrame(nullptr);
  if (animation->rootFrame == nullptr) return false;
  // A scene without objects keeps a null rootIndices and an empty root frame.
  if (animation->rootCount > 0) {
    animation->rootIndices = static_cast<int32_t*>(LIBMEM_ALLOC(animation->rootCount * sizeof(int32_t)));
    if (animation->rootIndices == nullptr) return false;
  }
  int32_t roots = 0;
  for (int32_t i = 0; i < count; i++) {
    // Objects with a parent already hang in the tree; the others go under the root, their indices
    // kept in ascending order.
    if (Anim_ParentOf(animation, i) != -1) continue;
    if (animation->rootFrame->AddChild(animation->objectFrames[i]) != Result::Ok) return false;
    animation->rootIndices[roots++] = i;
  }
  return true;
}

SceneAnimation* Anim_Create(SceneFile* scene, SceneLayer* rm) {
  if (scene == nullptr || rm == nullptr) return nullptr;
  SceneAnimation* animation = static_cast<SceneAnimation*>(LIBMEM_ALLOC_CLEARED(sizeof(SceneAnimation)));
  if (animation == nullptr) return nullptr;
  // The order matters: the parent check needs the sorted array, and the frames may be linked only
  // once cycles are ruled out. The cleared struct lets Anim_Free take apart a build that stopped
  // at any step.
  const bool built = Anim_CopyObjects(animation, scene) && Anim_CheckParents(animation) && Anim_BuildFrames(animation, rm);
  if (!built) {
    Anim_Free(animation);
    return nullptr;
  }
  return animation;
}

void Anim_AddVisuals(SceneAnimation* animation, SceneLayer* rm, AnimObjectCallback callback, const char* directory,
                     platform::scene::TextureLoadCallback textureCallback, void* textureArg, uint32_t flags) {
  if (animation == nullptr || callback == nullptr) return;
  for (int32_t i = 0; i < animation->objectCount; i++) {
    const char* name = animation->objects[i].fileName;
    if (name == nullptr) continue;
    platform::scene::Visual* visual = callback(name, directory, flags, rm, textureCallback, textureArg);
    // One object that fails to load is reported and skipped; the rest still get their visuals.
    if (visual == nullptr) {
      Anim_Warning(Dbug_Format("Could not load the scene's object %s from %s", name,
                               directory != nullptr && directory[0] != 0 ? directory : "the start folder"));
      continue;
    }
    animation->objectFrames[i]->AddVisual(visual);
    // The reference returned by the callback is this loop's to drop once the frame has been given
    // the visual.
    visual->Release();
  }
}

platform::scene::Visual* Anim_LoadObjectFile(const char* name, const char* directory, uint32_t flags, SceneLayer* rm,
                                             platform::scene::TextureLoadCallback textureCallback, void* textureArg) {
  char file[LW_NAME_SIZE];
  // The name's own folder is dropped, so files are looked for in directory alone.
  Model_FileNamePart(name, true, file, sizeof file);
  char path[LW_NAME_SIZE];
  int written;
  if (directory != nullptr && directory[0] != 0) {
    size_t length = std::strlen(directory);
    // Drops one trailing separator, so "models" and "models/" both give "models/name". A lone "/"
    // becomes empty and still gives "/name".
    if (directory[length - 1] == '\\' || directory[length - 1] == '/') length--;
    written = std::snprintf(path, sizeof path, "%.*s/%s", static_cast<int>(length), directory, file);
  } else {
    written = std::snprintf(path, sizeof path, "%s", file);
  }
  // A path cut short could name a different file, so it is refused.
  if (written < 0 || static_cast<size_t>(written) >= sizeof path) return nullptr;
  return Lw_LoadObject(path, rm, textureCallback, textureArg, flags);
}

bool Anim_AttachTo(Frame* parent, SceneAnimation* animation) {
  // Hangs the whole animation under the caller's frame; Anim_Free later takes it out again.
  if (parent == nullptr || animation == nullptr || animation->rootFrame == nullptr) return false;
  return parent->AddChild(animation->rootFrame) == Result::Ok;
}

// ---------------------------------------------------------------------------------------
// Lights

static platform::scene::LightType Anim_LightType(int32_t type) {
  switch (type) {
    case SCENE_LIGHT_POINT: return platform::scene::LightType::Point;
    case SCENE_LIGHT_SPOT: return platform::scene::LightType::Spot;
    case SCENE_LIGHT_DIRECTIONAL: return platform::scene::LightType::Directional;
    // An unknown type becomes an ambient light rather than an error.
    default: return platform::scene::LightType::Ambient;
  }
}

// The scene's light list, newest first, into an array in list order (entry 0 is the file's
// last light); the list nodes are freed.
static bool Anim_MoveLightsToArray(SceneFile* scene) {
  int32_t count = 0;
  for (const SceneLight* light = scene->lights.lights; light != nullptr; light = light->next) count++;
  if (count == 0) return false;
  SceneLight* array = static_cast<SceneLight*>(LIBMEM_ALLOC_CLEARED(count * sizeof(SceneLight)));
  if (array == nullptr) return false;
  int32_t i = 0;
  for (SceneLight* light = scene->lights.lights; light != nullptr; i++) {
    // The link is read before its node is freed. The keys pointer moves to the array entry, so
    // freeing the node must not free the keys.
    SceneLight* next = light->next;
    array[i] = *light;
    array[i].next = nullptr;
    LIBMEM_FREE(light);
    light = next;
  }
  // The emptied list makes a second call find nothing and answer false, leaving the array in
  // place.
  scene->lights.lights = nullptr;
  scene->lights.lightArray = array;
  scene->lights.lightCount = count;
  return true;
}

static Frame* Anim_LightParent(const SceneAnimation* animation, const SceneLight* light) {
  // -1 is the ordinary case of no parent; only other indices outside the scene bring a warning.
  if (light->parentIndex == -1) return animation->rootFrame;
  if (light->parentIndex >= 0 && light->parentIndex < animation->objectCount)
    return animation->objectFrames[light->parentIndex];
  Anim_Warning(Dbug_Format("A light is parented to object %i, which the scene does not have; it hangs under the root",
                           light->parentIndex + 1));
  return animation->rootFrame;
}

static bool Anim_CreateLight(SceneAnimation* animation, SceneLight* record, SceneLayer* rm) {
  const int32_t slot = animation->lightObjectCount;
  Frame* frame = rm->CreateFrame(Anim_LightParent(animation, record));
  if (frame == nullptr) return false;
  animation->lightFrames[slot] = frame;
  // Counted as soon as the frame is stored, so that Anim_Free releases the frame even when
  // creating the light fails. The light slot is then still null.
  animation->lightObjectCount++;
  Light* light = rm->CreateLightRGB(Anim_LightType(record->type), record->colour[0], record->colour[1], record->colour[2]);
  if (light == nullptr) return false;
  animation->lightObjects[slot] = light;
  record->frame = frame;
  record->light = light;
  if (frame->AddLight(light) != Result::Ok) return false;
  if (record->type != 0) {
    // The cone angle gives the outer edge and the edge angle is taken off inwards: cone 30 and
    // edge 5 give 25 degrees (0.436 radians) for the umbra and 30 (0.524) for the penumbra.
    light->SetUmbra(static_cast<float>(Anim_Radians(record->coneAngle - record->edgeAngle)));
    light->SetPenumbra(static_cast<float>(Anim_Radians(record->coneAngle)));
  }
  return true;
}

bool Anim_LoadObjects(SceneFile* scene, SceneAnimation* animation, SceneLayer* rm, Light* ambient) {
  // A non-null lightFrames means lights were loaded or attempted before; a second load is refused.
  if (scene == nullptr || animation == nullptr || rm == nullptr || animation->lightFrames != nullptr) return false;
  // A scene without lights answers false and leaves the ambient light as it was.
  if (scene->lights.lightCount == 0 || scene->lights.lights == nullptr) return false;
  if (ambient != nullptr) {
    const float intensity = scene->lights.ambientIntensity;
    ambient->SetColorRGB(scene->lights.ambientRed * intensity, scene->lights.ambientGreen * intensity,
                         scene->lights.ambientBlue * intensity);
  }
  if (!Anim_MoveLightsToArray(scene)) return false;
  const int32_t count = scene->lights.lightCount;
  animation->lightFrames = static_cast<Frame**>(LIBMEM_ALLOC_CLEARED(count * sizeof(Frame*)));
  animation->lightObjects = static_cast<Light**>(LIBMEM_ALLOC_CLEARED(count * sizeof(Light*)));
  if (animation->lightFrames == nullptr || animation->lightObjects == nullptr) return false;
  for (int32_t i = 0; i < count; i++)
    if (!Anim_CreateLight(animation, &scene->lights.lightArray[i], rm)) return false;
  // Copied last, once every record holds its frame and light. After a failure the animation's own
  // light data stays empty, so Anim_UpdateLights does nothing. The array is shared with the scene,
  // not duplicated.
  animation->lights = scene->lights;
  return true;
}

bool Anim_GetSceneInfo(const SceneFile* scene, SceneAnimation* animation) {
  if (scene == nullptr || animation == nullptr) return false;
  // Copies the camera record, not the keys it points to.
  animation->camera = scene->camera;
  return true;
}

void Anim_FreeLightKeys(SceneLight* light) {
  if (light == nullptr) return;
  LIBMEM_FREE(light->keys);
  // Clearing both fields makes a repeated call harmless. Playback reads the same record, so a
  // light without keys just stays where it is.
  light->keys = nullptr;
  light->keyCount = 0;
}

// ---------------------------------------------------------------------------------------
// Tearing down

static void Anim_DetachAndRelease(Frame* frame) {
  if (frame == nullptr) return;
  Frame* parent = frame->GetParent();
  // Cutting the link first keeps a parent outside the animation from holding on to the frame.
  if (parent != nullptr) parent->DeleteChild(frame);
  frame->Release();
}

void Anim_Free(SceneAnimation* animation) {
  if (animation == nullptr) return;
  // Goes by the number of lights actually created, not the scene's count, so a partial load is
  // undone correctly. The scene's light array and keys are not freed here.
  for (int32_t i = 0; i < animation->lightObjectCount; i++) {
    if (animation->lightObjects[i] != nullptr) animation->lightObjects[i]->Release();
    Anim_DetachAndRelease(animation->lightFrames[i]);
  }
  LIBMEM_FREE(animation->lightFrames);
  LIBMEM_FREE(animation->lightObjects);
  if (animation->objectFrames != nullptr) {
    // Object frames are released without being detached, since they hang under one another or
    // under the root. The root is detached next, as it may be attached to a caller's frame.
    for (int32_t i = 0; i < animation->objectCount; i++)
      if (animation->objectFrames[i] != nullptr) animation->objectFrames[i]->Release();
  }
  LIBMEM_FREE(animation->objectFrames);
  Anim_DetachAndRelease(animation->rootFrame);
  if (animation->nameCopies != nullptr)
    for (int32_t i = 0; i < animation->objectCount; i++) LIBMEM_FREE(animation->nameCopies[i]);
  LIBMEM_FREE(animation->nameCopies);
  // Freed after the frames, whose app data points into this array.
  LIBMEM_FREE(animation->objects);
  LIBMEM_FREE(animation->rootIndices);
  LIBMEM_FREE(animation);
}

// ---------------------------------------------------------------------------------------
// Playing

int32_t Anim_FindKey(const MotionKey* keys, int32_t keyCount, float time) {
  // Finds the first key at or after time, expecting ascending frames. With keys at 0, 10 and 30,
  // time 10 gives 1 and time 11 gives 2; a time past the last key gives -1.
  for (int32_t k = 0; k < keyCount; k++)
    if (static_cast<float>(keys[k].frame) >= time) return k;
  return -1;
}

bool Anim_InterpolateKey(const MotionKey* keys, int32_t keyCount, float time, MotionKey* out) {
  if (keys == nullptr || keyCount <= 0) return false;
  const int32_t last = keys[keyCount - 1].frame;
  // A motion ending at frame 0 has no length to wrap in: it holds its first key.
  if (last == 0 && time > 0.0f) {
    *out = keys[0];
    return true;
  }
  // Times past the end wrap round: with the last key at 30, time 70 plays as 10. Time 30 itself
  // does not wrap and shows the last key.
  if (static_cast<float>(last) < time) time = std::fmod(time, static_cast<float>(last));
  const int32_t k = Anim_FindKey(keys, keyCount, time);
  *out = keys[k > 0 ? k : 0];
  // At or before the first key there is nothing to blend with, so that key is held.
  if (k <= 0) return true;
  const MotionKey* a = &keys[k - 1];
  const MotionKey* b = &keys[k];
  // Frames are subtracted as floats: whole numbers from a file may span more than 32 bits.
  const float from = static_cast<float>(a->frame), to = static_cast<float>(b->frame);
  // The key before k lies before time and key k does not, so the divisor is positive even when
  // keys share a frame. Between frames 10 and 30, time 15 gives t = 0.25.
  const float t = (time - from) / (to - from);
  for (int i = 0; i < 3; i++) {
    out->position[i] = a->position[i] + (b->position[i] - a->position[i]) * t;
    out->scale[i] = a->scale[i] + (b->scale[i] - a->scale[i]) * t;
  }
  // Angles blend as plain numbers, not by the shorter way round: halfway from 350 to 10 is 180,
  // not 0.
  out->heading = a->heading + (b->heading - a->heading) * t;
  out->pitch = a->pitch + (b->pitch - a->pitch) * t;
  out->bank = a->bank + (b->bank - a->bank) * t;
  return true;
}

static void Anim_ApplyMatrix(Frame* frame, const AnimMatrix matrix) {
  platform::scene::Matrix4 transform;
  // The size comes from transform.m because the matrix parameter is only a pointer, whose sizeof
  // would be too small. Replace makes each pose independent of the last, so times may be set in
  // any order.
  std::memcpy(transform.m, matrix, sizeof transform.m);
  frame->AddTransform(platform::scene::CombineType::Replace, transform);
}

// One motion onto a frame; a motion without keys leaves its frame alone.
static void Anim_UpdateMotion(const MotionKey* keys, int32_t keyCount, float time, Frame* frame, const float* pivot) {
  MotionKey key;
  // Without keys the interpolation leaves key unset, so it must not be used past this point.
  if (frame == nullptr || !Anim_InterpolateKey(keys, keyCount, time, &key)) return;
  AnimMatrix matrix;
  if (!AnimZXYShortcut) Anim_KeyMatrix(matrix, &key);
  else if (pivot != nullptr) Anim_KeyMatrixZXYPivot(matrix, &key, pivot);
  else Anim_KeyMatrixZXY(matrix, &key);
  Anim_ApplyMatrix(frame, matrix);
}

void Anim_UpdateObjects(SceneAnimation* animation, float time) {
  for (int32_t i = 0; i < animation->objectCount; i++) {
    const SceneObject* object = &animation->objects[i];
    // The matrix is relative to the parent frame, so a child's keys describe its motion within its
    // parent.
    Anim_UpdateMotion(object->keys, object->keyCount, time, animation->objectFrames[i], object->pivot);
  }
}

void Anim_UpdateLights(SceneAnimation* animation, float time) {
  // Null until Anim_LoadObjects has succeeded.
  if (animation->lights.lightArray == nullptr) return;
  for (int32_t i = 0; i < animation->lights.lightCount; i++) {
    const SceneLight* light = &animation->lights.lightArray[i];
    // The frame was stored in the record when the light was created; lights have no pivot.
    Anim_UpdateMotion(light->keys, light->keyCount, time, light->frame, nullptr);
  }
}

void Anim_UpdateCamera(SceneAnimation* animation, float time, Frame* frame) {
  // The frame is the caller's own and is neither kept nor released here.
  Anim_UpdateMotion(animation->camera.keys, animation->camera.keyCount, time, frame, nullptr);
}

void Anim_SetTime(SceneAnimation* animation, float time, Frame* camera, uint32_t flags) {
  if (animation == nullptr) return;
  // Zero flags means objects alone, not everything. Once any flag is set, objects move only if
  // ANIM_OBJECTS is among them.
  if (flags == 0 || (flags & ANIM_OBJECTS)) Anim_UpdateObjects(animation, time);
  if (flags & ANIM_LIGHTS) Anim_UpdateLights(animation, time);
  if ((flags & ANIM_CAMERA) && camera != nullptr) Anim_UpdateCamera(animation, time, camera);
}
