// Lws: LightWave scenes (".lws" text) in the engine. A scene is read into a tree of object
// and null nodes with position, rotation and scale keys, dissolve envelopes and sound-trigger
// nulls; an instance builds one frame per node under a parent frame, puts each object node's
// engine mesh on its frame (through a cache, so that every further use of an object is a
// clone of its first load) and is posed by time. Clones share the nodes, keys and triggers of
// their source and have frames and meshes of their own.
#pragma once

#include <cstdint>

namespace platform::scene {
class Frame;
}
struct Mesh;

enum {
  LWS_MAXTRIGGERS = 256,          // sound-trigger nodes per scene
  LWS_MAXTRIGGERKEYS = 24,        // frames or ranges per trigger
  LWS_MAXMESHFILES = 1000,        // entries per mesh cache
  LWS_MAXSTATICDISSOLVES = 100,   // per scene
  LWS_LINESIZE = 1024,
};

enum LwsNodeFlags : uint8_t {
  LWSNODE_NULL = 0x1,
  LWSNODE_SOUND = 0x2,
  LWSNODE_FACECAMERA = 0x4,
  LWSNODE_STATICDISSOLVE = 0x8,  // staticLevel is the node's opacity
};

enum LwsFlags : uint8_t { LWS_LOOPING = 0x1 };

struct LwsKey {
  float x, y, z;
  float heading, pitch, bank;  // radians
  float scaleX, scaleY, scaleZ;
  uint16_t frame;
};

struct LwsSoundTrigger {
  int32_t soundId;
  uint16_t startFrames[LWS_MAXTRIGGERKEYS + 1];
  uint16_t endFrames[LWS_MAXTRIGGERKEYS + 1];
  int32_t playHandles[LWS_MAXTRIGGERKEYS + 1];
  uint16_t count;
};

struct LwsNode {
  char* name;
  uint16_t instance;      // earlier nodes of the same name and kind
  uint16_t frameIndex;
  uint8_t triggerIndex;
  float pivot[3];         // the negated PivotPoint
  LwsKey* keys;
  float* dissolveLevels;  // opacities
  uint16_t* dissolveFrames;
  uint16_t keyCount, dissolveCount;
  uint8_t flags;
  float staticLevel;
  int32_t parent;         // 1-based node number as read, 0 for a root
  LwsNode* child;
  LwsNode* next;
};

struct Lws {
  int16_t firstFrame;
  uint16_t lastFrame;  // at least 1
  float fps;
  char* directory;     // the scene file's folder with a trailing "\\", or null
  float previousTime, time;
  platform::scene::Frame** frames;  // one per node, in creation order; each holds a reference
  Mesh** meshes;                    // the mesh on each frame, null for null nodes
  LwsSoundTrigger* triggers;
  LwsNode* rootNode;
  LwsNode* nodes;
  uint16_t nodeCount, nodeCapacity;
  uint16_t triggerCount;
  uint16_t framesMade;
  Lws* cloneOf;
  int32_t refCount;
  uint8_t flags;
};

// matchSound fills the trigger's soundId and answers non-zero when it knows the sound;
// playSound answers a play handle (its last two arguments are always 1 and 0).
typedef int (*LwsMatchSoundFn)(const char* soundName, LwsSoundTrigger* trigger);
typedef int (*LwsPlaySoundFn)(platform::scene::Frame* frame, int soundId, int loop, int flags, int reserved);
typedef int (*LwsSoundEnabledFn)(void);

void Lws_Initialise(const char* sharedDirectory, LwsMatchSoundFn matchSound, LwsPlaySoundFn playSound,
                    LwsSoundEnabledFn soundEnabled);
void Lws_Shutdown(void);
// Reads "<baseName>.lws"; null when it does not open or is refused.
Lws* Lws_Parse(const char* baseName, int looping);
void Lws_LoadMeshes(Lws* scene, platform::scene::Frame* parentFrame);
Lws* Lws_Clone(Lws* scene, platform::scene::Frame* parentFrame);
void Lws_SetTime(Lws* scene, float time);
uint32_t Lws_GetFrameCount(const Lws* scene);
Mesh* Lws_GetNodeMesh(Lws* scene, const LwsNode* node);
void Lws_SetDissolveLevel(Lws* scene, const LwsNode* node, float opacity);
Mesh* Lws_LoadMesh(const char* directory, const char* name, platform::scene::Frame* frame, int noTexture);
void Lws_Free(Lws* scene);
void Lws_Dump(const Lws* scene);

// Parts of the reader and animator, for the module's tests.
void Lws_CreateFrames(Lws* scene, LwsNode* node, platform::scene::Frame* parentFrame);
void Lws_LoadNodes(Lws* scene, LwsNode* node);
int Lws_FindPrevKey(const LwsNode* node, float time);
void Lws_SetupNodeTransform(Lws* scene, const LwsNode* node, const LwsKey* key);
void Lws_SetupSoundTriggers(Lws* scene);
void Lws_HandleTrigger(Lws* scene, const LwsNode* node);
int Lws_FramePassed(const Lws* scene, float frame);
// The cache entries in use (0: beside the scenes, 1: the shared directory).
int Lws_GetMeshCacheCount(int cache);
