// lws: reads a LightWave scene file (".lws", version line "LWSC") into a SceneFile: the frame
// range and rate, the objects with their motions, pivots and parents, the ambient light and
// the lights with their motions, and the camera's motion. Each of the four blocks (scene,
// objects, lights, camera) has a keyword table; a block ends at the first token not in its
// table, where the next block starts. What follows the camera block is not read.
#pragma once

#include <cstdint>

namespace platform::scene {
class Frame;
class Light;
class SceneLayer;
}
struct SceneAnimation;

// One key of a motion.
struct MotionKey {
  float position[3];
  float scale[3];
  float heading, pitch, bank;  // degrees
  float tension, continuity, bias;
  int32_t frame;
  int32_t linear;
};

struct EnvelopeKey {
  float* values;  // channel-count values, owned
  int32_t linear;
  int32_t frame;
  float tension, continuity, bias;
};

// An envelope read into a record (Scene_ReadEnvelope with a target); free with Scene_FreeEnvelope.
struct SceneEnvelope {
  int32_t channelCount;
  int32_t keyCount;
  EnvelopeKey* keys;
};

// One "LoadObject" or "AddNullObject". A motion has at least one key; an object without a
// motion has none (keyCount 0, keys null).
struct SceneObject {
  char* fileName;  // the token after "LoadObject" as written (a path); null for a null object
  int32_t keyCount;
  int32_t channelCount;
  MotionKey* keys;
  int32_t loadNumber;   // 1 for the file's first object, null objects counted
  int32_t parentIndex;  // 0-based position of the parent in file order; -1 = none
  SceneObject* next;    // the object read before this one
  float pivot[3];       // "PivotPoint" negated
};

// Light types as the retained-mode scene names them.
enum { SCENE_LIGHT_POINT = 1, SCENE_LIGHT_SPOT = 2, SCENE_LIGHT_DIRECTIONAL = 3 };

struct SceneLight {
  platform::scene::Light* light;  // set when an animation creates the scene's lights; the
  platform::scene::Frame* frame;  // animation holds the references
  int32_t type;  // 0 until a "LightType" gives one of the three
  float colour[3];
  char* name;
  MotionKey* keys;
  int32_t keyCount;
  int32_t channelCount;
  float coneAngle, edgeAngle;  // degrees; 0 when given as an envelope
  float falloff;
  int32_t parentIndex;  // object position, -1 = none
  int32_t targetIndex;
  SceneLight* next;     // the light read before this one
};

struct SceneInfo {
  const char* blockStart;
  int32_t version;
  int32_t firstFrame;
  int32_t lastFrame;
  int32_t frameStep;
  float framesPerSecond;
};

struct SceneObjects {
  const char* blockStart;
  SceneObject* objects;  // newest first
};

struct SceneLights {
  const char* blockStart;
  float ambientRed, ambientGreen, ambientBlue;  // "AmbientColor" / 255
  float ambientIntensity;
  SceneLight* lights;      // newest first
  SceneLight* lightArray;  // lightCount records once the lights are moved here, else null
  int32_t lightCount;
};

struct SceneCamera {
  const char* blockStart;
  int32_t parentIndex;
  int32_t targetIndex;
  MotionKey* keys;
  int32_t keyCount;
  int32_t channelCount;
};

// Owns the text, the objects, the lights (list and array) with their names and keys, and the
// camera keys; whatever is built from it shares them and must go first.
struct SceneFile {
  char* text;  // the file followed by the end byte 0xFF
  uint32_t textSize;
  SceneInfo scene;
  SceneObjects objects;
  SceneLights lights;
  SceneCamera camera;
};

// True when all four blocks were read. A failing block is reported and leaves the later ones
// unread; what was read stays in the record (the objects only when their block succeeded).
bool Scene_Load(SceneFile* scene, const char* path);
void Scene_Free(SceneFile* scene);
// The frame rate truncated to an integer (0 when it is not a number in range).
int32_t Scene_GetFramesPerSecond(const SceneFile* scene);

// Reads keyCount keys of nine values (position, heading, pitch, bank, scale) and frame,
// linear flag, tension, continuity and bias each, whatever the channel count says.
bool Scene_ReadMotionKeys(MotionKey** keys, const char* text, uint32_t textSize, uint32_t* position,
                          int32_t channelCount, int32_t keyCount);
// Reads an envelope into the target, or over it when the target is null.
bool Scene_ReadEnvelope(SceneEnvelope* target, const char* text, uint32_t textSize, uint32_t* position);
void Scene_FreeEnvelope(SceneEnvelope* envelope);

// Scene_Load, then the animation of what was read (anim); null when the file does not open or
// is no scene. The frame argument is not used.
SceneAnimation* Scene_LoadAnimation(SceneFile* scene, const char* path, int32_t frame,
                                    platform::scene::SceneLayer* rm);
