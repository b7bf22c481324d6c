// football: the model side of the football editor. Reads the football configuration
// (".ftb": two scenes of one footballer, the names of its thirteen body-part objects, the
// tops, shorts, hairs and faces), finds the parts in both scenes, loads hairs and textures,
// and once a frame dresses the footballer shown with the chosen top, shorts, face and hair
// and moves its scene on in time.
#pragma once

#include <cstdint>
#include <cstdio>

#include "anim.h"
#include "lws.h"
#include "platform/scene/SceneLayer.h"

namespace reader {

namespace scene = platform::scene;

// `FootballPart`.
enum FootballPart {
  LeftThigh, RightThigh, LeftUpperArm, RightUpperArm, LeftLowerArm, RightLowerArm, Head, Body, LeftFoot,
  RightFoot, Hair, LeftHand, RightHand, FOOTBALL_PART_COUNT
};

struct TopRecord {
  scene::Texture* front;
  scene::Texture* back;
  char* frontName;  // null for tops added in the editor
  char* backName;
  float red, green, blue;
};

struct FaceRecord {
  scene::Texture* texture;
  char* name;
  float red, green, blue;
};

struct ShortsRecord {
  float red, green, blue;
};

struct HairRecord {
  scene::Texture** front;
  scene::Texture** back;
  scene::Mesh* mesh;
  char** frontNames;
  char** backNames;
  char* objectName;
  int32_t textureCount;
  float red, green, blue;
};

struct FootballConfig {
  int32_t faceCount, currentFace;
  int32_t topCount, currentTop;
  int32_t shortsCount, currentShorts;
  int32_t hairCount, currentHair;
  int32_t hairVariant;
  TopRecord* tops;
  FaceRecord* faces;
  ShortsRecord* shorts;
  HairRecord* hairs;
  char* partNames[FOOTBALL_PART_COUNT];
  SceneFile previewScene, animationScene;
  SceneAnimation* previewAnimation;
  SceneAnimation* animationAnimation;
  scene::Frame* previewFrames[FOOTBALL_PART_COUNT];
  scene::Mesh* previewMeshes[FOOTBALL_PART_COUNT];
  scene::Frame* animationFrames[FOOTBALL_PART_COUNT];
  scene::Mesh* animationMeshes[FOOTBALL_PART_COUNT];
  uint8_t active;
  uint8_t playing;
};

// The editor's one configuration.
FootballConfig& Football_Config();

// Reads the file, loads and attaches both scenes (the preview's under parent), then reads
// the lists, finds the parts and loads hairs and pictures; false at the first failure, which
// after the scenes leaves the footballer shown undressed, with a warning.
bool ReadFootballConfig(const char* path, FootballConfig* config, scene::Frame* parent);
// The file's text up to the part names: the two scene paths (1024 bytes each) and the
// parts; false at the first item that must be there and is not.
bool ReadFootballHead(FILE* file, FootballConfig* config, char* previewPath, char* animationPath);
// The rest of the text, tops, shorts, hairs and faces: null when all were read, else the
// name of the first list that could not be.
const char* ReadFootballLists(FILE* file, FootballConfig* config);
bool BuildFootballer(FootballConfig* config);
bool FindPartFrame(const char* partName, scene::Frame* root, scene::Frame** frame, scene::Mesh** mesh);
using FrameCallback = bool (*)(void* context, scene::Frame* frame);
bool WalkFrameTree(FrameCallback callback, scene::Frame* frame, void* context);
bool MatchFrameName(void* context, scene::Frame* frame);
// The first frame named exactly name: the given one, then its descendants depth first; none
// for an empty name.
scene::Frame* FindNamedFrame(const char* name, scene::Frame* frame);
// The mesh of a frame holding exactly one visual, when that visual is a mesh; otherwise none,
// and for any other number of visuals the debug message "Found %i visuals - expected 1".
scene::Mesh* GetFrameMesh(scene::Frame* frame);
bool ReadFootballColour(FILE* file, float* colour);
char* CopyFootballString(const char* text);
bool AddCustomTop(FootballConfig* config, scene::Texture* front, const char* frontName, scene::Texture* back,
                  const char* backName, const float* colour);
bool AddCustomFace(FootballConfig* config, scene::Texture* texture, const char* name);
bool AddCustomShorts(FootballConfig* config, const float* colour);
void ApplyShorts(FootballConfig* config);
void ApplyTop(FootballConfig* config);
void ApplyHandsAndFeet(FootballConfig* config);
void ApplyFace(FootballConfig* config);
void ApplyHair(FootballConfig* config);
void UpdateFootballer(FootballConfig* config);
void DeactivateFootballer(FootballConfig* config);
// Releases everything the configuration holds and empties it (the tool's shutdown).
void FreeFootballConfig(FootballConfig* config);

// The scene time shared by both scenes; the milliseconds of the last update (tests).
float& Football_SceneTime();
// The clock UpdateFootballer reads; tests replace it (null: the system's).
void SetFootballClockForTesting(uint32_t (*clock)());

}  // namespace reader
