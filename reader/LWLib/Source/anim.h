// anim: a scene file (lws) made into a living frame hierarchy: one frame per scene object,
// parented as the scene says under one root frame, each object's LightWave mesh loaded into
// its frame through a callback, the scene's lights on frames of their own; a time in frames
// interpolates every motion's keys and replaces each frame's transform. Also the settings of
// the rotation-order dialog and a few row-vector matrix helpers.
#pragma once

#include <cstdint>

#include "lws.h"
#include "platform/scene/SceneLayer.h"

// Order of the three rotations of the general key matrix (the letter first named acts first).
enum { ANIM_ORDER_XYZ, ANIM_ORDER_XZY, ANIM_ORDER_YXZ, ANIM_ORDER_YZX, ANIM_ORDER_ZXY, ANIM_ORDER_ZYX };

extern int32_t AnimRotationOrder;        // starts at ANIM_ORDER_ZXY
extern uint8_t AnimZXYShortcut;          // starts on: the written-out ZXY matrix
extern uint8_t AnimSplineInterpolation;  // kept for the dialog; keys are always linear

// 4 x 4 row-vector matrix: rows 0-2 the transformed axes, row 3 the translation.
typedef float AnimMatrix[4][4];

struct SceneAnimation {
  platform::scene::Frame** objectFrames;  // one per object, file order
  platform::scene::Frame* rootFrame;
  SceneObject* objects;  // copies in file order; names are the animation's own base names,
                         // keys are shared with the scene file
  int32_t objectCount;
  int32_t* rootIndices;  // positions of the objects without a parent
  int32_t rootCount;
  SceneCamera camera;  // copied by Anim_GetSceneInfo
  SceneLights lights;  // copied by Anim_LoadObjects
  char** nameCopies;   // the base names made for the objects (objectCount entries)
  // The light frames and lights made by Anim_LoadObjects, held by the animation so that it
  // can release them whether or not the scene file is still there.
  platform::scene::Frame** lightFrames;
  platform::scene::Light** lightObjects;
  int32_t lightObjectCount;
};

// Parts of a scene that Anim_SetTime moves (0: objects only).
enum { ANIM_CAMERA = 1, ANIM_OBJECTS = 2, ANIM_LIGHTS = 4 };

// Loads an object's visual: (object name, directory, flags, scene layer, texture callback and
// its argument) -> a visual holding one reference for the caller, or null.
using AnimObjectCallback = platform::scene::Visual* (*)(const char* name, const char* directory, uint32_t flags,
                                                        platform::scene::SceneLayer* rm,
                                                        platform::scene::TextureLoadCallback textureCallback,
                                                        void* textureArg);

bool Anim_Initialise(int32_t size);
// Null without a scene layer, for an object parented to itself or in a parent cycle, or when a
// frame cannot be made. A parent index outside the objects hangs the object under the root.
SceneAnimation* Anim_Create(SceneFile* scene, platform::scene::SceneLayer* rm);
// Gives each named object the visual the callback makes of it; an object the callback
// cannot make is named in a warning and keeps an empty frame.
void Anim_AddVisuals(SceneAnimation* animation, platform::scene::SceneLayer* rm, AnimObjectCallback callback,
                     const char* directory, platform::scene::TextureLoadCallback textureCallback, void* textureArg,
                     uint32_t flags);
// Lw_LoadObject of directory/name (the name's base name and extension).
platform::scene::Visual* Anim_LoadObjectFile(const char* name, const char* directory, uint32_t flags,
                                             platform::scene::SceneLayer* rm,
                                             platform::scene::TextureLoadCallback textureCallback, void* textureArg);
bool Anim_AttachTo(platform::scene::Frame* parent, SceneAnimation* animation);
// Creates the scene's lights: the scene's light list moves into its light array (the scene
// keeps owning it) and each light gets a frame and a light. False for a scene without lights.
bool Anim_LoadObjects(SceneFile* scene, SceneAnimation* animation, platform::scene::SceneLayer* rm,
                      platform::scene::Light* ambient);
bool Anim_GetSceneInfo(const SceneFile* scene, SceneAnimation* animation);
// Releases the frames, lights and name copies; the scene file's keys and lights stay its own.
void Anim_Free(SceneAnimation* animation);

void Anim_SetTime(SceneAnimation* animation, float time, platform::scene::Frame* camera, uint32_t flags);
void Anim_UpdateObjects(SceneAnimation* animation, float time);
void Anim_UpdateLights(SceneAnimation* animation, float time);
void Anim_UpdateCamera(SceneAnimation* animation, float time, platform::scene::Frame* frame);
// The first key whose frame is at or after the time; -1 when none is.
int32_t Anim_FindKey(const MotionKey* keys, int32_t keyCount, float time);
// The pose of a motion at a time (wrapped at its last key, linear between keys); false for a
// motion without keys.
bool Anim_InterpolateKey(const MotionKey* keys, int32_t keyCount, float time, MotionKey* out);

void Anim_KeyMatrix(AnimMatrix out, const MotionKey* key);
void Anim_KeyMatrixZXYPivot(AnimMatrix out, const MotionKey* key, const float* pivot);
void Anim_KeyMatrixZXY(AnimMatrix out, const MotionKey* key);
void Anim_IdentityMatrix(AnimMatrix out);
void Anim_MultiplyMatrix(AnimMatrix out, const AnimMatrix a, const AnimMatrix b);
void Anim_RotationXMatrix(AnimMatrix out, float degrees);
void Anim_RotationYMatrix(AnimMatrix out, float degrees);
void Anim_RotationZMatrix(AnimMatrix out, float degrees);
void Anim_TranslationMatrix(AnimMatrix out, float x, float y, float z);
void Anim_ScaleMatrix(AnimMatrix out, float x, float y, float z);

bool Anim_BuildCosineTable(int32_t n);
void Anim_FreeCosineTable(void);
void Anim_MatrixFromDirection(AnimMatrix out, const float* direction, const float* up);
void Anim_MatrixFromDirectionNormalised(AnimMatrix out, float* direction, float* up);
float (*Anim_MatrixFromAxes(AnimMatrix out, const float* direction, const float* up))[4];
bool Anim_InvertAffineMatrix(AnimMatrix out, const AnimMatrix in);
float* Anim_CatmullRomPoint(float* out, float t, const float* p0, const float* p1, const float* p2, const float* p3);
void Anim_FreeLightKeys(SceneLight* light);
