// SimHooks: the presentation hooks and the simulation's entry points. The game fills the
// hook table before Sim_Initialise; every picture, sound, controller reading and camera
// request leaves the simulation through it, and an empty slot is simply skipped.
#pragma once

#include <cstdint>

#include "SimRecords.h"

// SimSample: the sounds the simulation asks for, in the order the game loads them.
enum SimSample {
  SAMPLE_FIRST_WHISTLE = 0,
  SAMPLE_SECOND_WHISTLE = 1,
  SAMPLE_FINAL_WHISTLE = 2,
  SAMPLE_FIRST_KICK = 3,
  SAMPLE_SECOND_KICK = 4,
  SAMPLE_BOUNCE = 5,
  SAMPLE_CROWD_MURMUR_1 = 6,
  SAMPLE_CROWD_MURMUR_2 = 7,
  SAMPLE_GOAL_CHEER_LEFT = 8,
  SAMPLE_GOAL_CHEER_RIGHT = 9,
  SAMPLE_CROWD_OH = 10,
  SAMPLE_CROWD_BOO = 11,
  SAMPLE_MENU_LEFT = 12,
  SAMPLE_MENU_RIGHT = 13,
  SAMPLE_POST = 14,
};

enum SimHookSlot {
  HOOK_FRAME = 0,
  HOOK_READ_PAD = 1,
  HOOK_PLACE_PLAYER = 2,
  HOOK_AFTER_COMPUTER_CONTROL = 3,
  HOOK_PLACE_BALL = 4,
  HOOK_PLAY_SAMPLE = 5,
  HOOK_POLL = 6,
  HOOK_SWAP_ENDS = 7,
  HOOK_SHOT = 8,
  HOOK_PASS = 9,
  HOOK_CAMERA_TARGET = 10,
  HOOK_PAUSED = 11,
  HOOK_QUIT_ASKED = 12,
  HOOK_RUN_ACTIVE = 13,
  SIM_HOOK_SLOTS = 14,
};

typedef void (*SimFrameHook)(void);
typedef void (*SimReadPadHook)(int pad, TeamController* controller);
typedef void (*SimPlacePlayerHook)(int team, int index, float position[3], float facing[3], PitchObject* body);
typedef void (*SimControllerHook)(TeamController* controller);
typedef void (*SimPlaceBallHook)(float position[3]);
typedef int (*SimPlaySampleHook)(int sample, int value);
typedef int (*SimQueryHook)(void);  // poll and swap ends; results ignored
typedef void (*SimKickHook)(int team, int zero, PitchObject* kicker);
typedef void (*SimCameraHook)(int team, int index);

// PresentationHooks: eleven hook slots and three flag words.
struct PresentationHooks {
  SimFrameHook frame;
  SimReadPadHook readPad;
  SimPlacePlayerHook placePlayer;
  SimControllerHook afterComputerControl;
  SimPlaceBallHook placeBall;
  SimPlaySampleHook playSample;
  SimQueryHook poll;
  SimQueryHook swapEnds;
  SimKickHook shot;
  SimKickHook pass;
  SimCameraHook cameraTarget;
  intptr_t paused;
  intptr_t quitAsked;
  intptr_t runActive;
};

extern PresentationHooks simHooks;

// What Sim_SetHook stores: a hook of one of the slot types, a flag value, or null.
struct SimHookValue {
  enum Kind { NONE, FRAME, READ_PAD, PLACE_PLAYER, CONTROLLER, PLACE_BALL, PLAY_SAMPLE, QUERY, KICK, CAMERA, FLAG };
  Kind kind;
  union {
    SimFrameHook frame;
    SimReadPadHook readPad;
    SimPlacePlayerHook placePlayer;
    SimControllerHook controller;
    SimPlaceBallHook placeBall;
    SimPlaySampleHook playSample;
    SimQueryHook query;
    SimKickHook kick;
    SimCameraHook camera;
    intptr_t flag;
  };
  SimHookValue(decltype(nullptr)) : kind(NONE), flag(0) {}
  SimHookValue(SimFrameHook f) : kind(FRAME), frame(f) {}
  SimHookValue(SimReadPadHook f) : kind(READ_PAD), readPad(f) {}
  SimHookValue(SimPlacePlayerHook f) : kind(PLACE_PLAYER), placePlayer(f) {}
  SimHookValue(SimControllerHook f) : kind(CONTROLLER), controller(f) {}
  SimHookValue(SimPlaceBallHook f) : kind(PLACE_BALL), placeBall(f) {}
  SimHookValue(SimPlaySampleHook f) : kind(PLAY_SAMPLE), playSample(f) {}
  SimHookValue(SimQueryHook f) : kind(QUERY), query(f) {}
  SimHookValue(SimKickHook f) : kind(KICK), kick(f) {}
  SimHookValue(SimCameraHook f) : kind(CAMERA), camera(f) {}
  SimHookValue(int value) : kind(FLAG), flag(value) {}
};

// Entry points called by the game.
// Stores a hook or flag in slot 0..13; a value whose type does not fit the slot is refused
// with a warning (answer 0). Null empties any slot.
int Sim_SetHook(int slot, SimHookValue value);
void Sim_Initialise(float pitchWidth, float pitchLength);
void Sim_RunMatches(int firstHuman, int secondHuman);
void Sim_RequestQuit(void);
// Called by the runner with each match's five-byte result as soon as the match is over.
typedef void (*SimResultHook)(const uint8_t result[5]);
void Sim_SetResultHook(SimResultHook hook);
int Sim_SetPaused(int on);
void Sim_NotifyAnimation(int team, int player, int state, int done);
int Sim_FinishAnimation(int team, int player);

// Clears every hook, flag and piece of simulation state (for tests and a fresh start).
void Sim_ResetState(void);

// Operations of this layer called by the rest of the simulation.
void Sim_PresentFrame(void);
void Sim_ToWorld(int32_t x, int32_t y, int32_t z, float out[3]);
void Sim_ReadControls(void);
void Sim_ReadPad(int team, int pad);
int Sim_PlaySound(int sample, int value);
int Sim_PollHook(void);
void Sim_SwapEnds(void);
void Sim_HookShoot(int team, int ignored, PitchObject* kicker);
void Sim_HookPass(int team, int ignored, PitchObject* passer);
void Sim_SelectCamera(int team, int index);
void Sim_SetAnimationState(int team, int player, int state, int done);
