// VEXO: the game's main module. The entry and start-up, the match frame and its pacing, the
// camera rig, the match keys and controllers, and the display of players, ball and officials
// with the match sounds. Its presentation state is one record, shared with the in-match
// menus, the HUD and the replay.
#pragma once

#include <cstdint>

#include "Effects.h"
#include "Maths.h"
#include "Input.h"
#include "SimRecords.h"

struct Container;
struct Viewport;
struct Stadium;
struct Font;
struct Effect;
struct Container_Texture;
struct MenuWindow;
struct MenuButton;
struct TeamController;
struct PitchObject;

// GameFlags bits.
enum GameFlag : int {
  GAMEFLAG_AUTOCAMERA = 0x1,
  GAMEFLAG_AUTOROTATE = 0x2,
  GAMEFLAG_SMOOTHDISTANCE = 0x4,
  GAMEFLAG_FOLLOWTARGET = 0x8,
  GAMEFLAG_PANTOEND = 0x10,
  GAMEFLAG_THROWBUTTON1 = 0x20,
  GAMEFLAG_THROWBUTTON2 = 0x40,
  GAMEFLAG_DEBUG = 0x80,
  GAMEFLAG_OUTLINES = 0x100,
  GAMEFLAG_REPLAYPLAYING = 0x200,
  GAMEFLAG_PAUSESCREEN = 0x400,
  GAMEFLAG_PAUSED = 0x800,
  GAMEFLAG_REWINDING = 0x1000,
  GAMEFLAG_REPLAYPAUSED = 0x2000,
  GAMEFLAG_FASTFORWARD = 0x4000,
};

// Activity: the model activities a player shows.
enum Activity {
  ACTIVITY_RUN = 0,
  ACTIVITY_STAND = 1,
  ACTIVITY_SLIDINGTACKLE = 2,
  ACTIVITY_PASS = 3,
  ACTIVITY_SHOOT = 4,
  ACTIVITY_FALLBACK = 5,
  ACTIVITY_THROWING = 6,
  ACTIVITY_STANDHOLDING = 7,
  ACTIVITY_COUNT = 8,
};

// PlayerDisplay state flags.
enum PlayerDisplayFlag : int {
  PLAYER_PATHFLAGS = 0x07,
  PLAYER_STANDING = 0x08,
  PLAYER_TACKLESHOWN = 0x10,
  PLAYER_THROWSHOWN = 0x20,
  PLAYER_TRIGGERREACHED = 0x40,
  PLAYER_BALLRELEASED = 0x80,
  PLAYER_FALLSHOWN = 0x100,
  PLAYER_SHOTSHOWN = 0x200,
  PLAYER_PASSSHOWN = 0x400,
  PLAYER_HOLDINGBALL = 0x800,
};

enum { VEXO_DISPLAYTEAMS = 3, VEXO_TEAMSIZE = 11, VEXO_SAMPLES = 15, VEXO_LIGHTS = 4, VEXO_SPAREGOALEFFECTS = 4 };

struct PlayerDisplay {
  Container* model;  // null when its template failed to load
  BezierPath path;  // the path walker's
  float pathLength, pathDistance, pathSpeed, pathTargetSpeed;
  int stateFlags;
  float distanceMoved;
  float animationTime;
  float animationOverrun;  // 0 while the time is within the animation's frames
  int activity;
  int number;  // 0..10; also the shirt texture frame
};

// ControlMap: how one human player's keys or joystick are read.
struct ControlMap {
  int device;  // 0 keyboard, 1 or 2 joystick, other values: not read
  int left, right, up, down;
  int passKey, shootKey;
  JoystickState joystick;
  int directions[4][4];  // per camera quadrant: codes for left, right, up, down
};

// The game's presentation state, made by VEXO_Initialise and kept for the whole run.
struct VexoGame {
  int flags;  // GameFlags
  uint32_t seed;
  Container* root;
  Container* yaw;     // camera frame A
  Container* tilt;    // camera frame B, under A
  Container* camera;  // camera frame C, under B
  Container* lights[VEXO_LIGHTS];
  Vec3 lightPositions[VEXO_LIGHTS];
  Viewport* viewport;
  Font* toolTipFont;
  Effect* goalEffect;
  Effect* replayEffect;
  Effect* spareGoalEffects[VEXO_SPAREGOALEFFECTS];
  Stadium* stadium;
  Container* ball;
  float ballSize;
  Container* templates[VEXO_DISPLAYTEAMS];
  Container_Texture* shadowTexture;
  Container_Texture* ballShadowTexture;
  Container_Texture* markerTexture;
  Container* redMarker;
  Container* blueMarker;
  Container* ballShadows[4];
  Container* playerShadows[VEXO_DISPLAYTEAMS][VEXO_TEAMSIZE];  // officials: 3 used
  PlayerDisplay players[VEXO_DISPLAYTEAMS][VEXO_TEAMSIZE];
  float halfWidth, halfLength, pitchWidth, pitchLength;
  MenuWindow* quitPrompt;   // loaded for each run of matches
  MenuWindow* replayPanel;
  float alpha;
  float replaySpeed;
  float replayPaused;
  // Camera.
  float currentDistance, wantedDistance;
  Container* cameraTarget;
  Vec3 cameraOffset;
  float panYaw;
  float followTilt;
  float fieldOfView;
  // Frame pacing.
  float skipCounter;
  uint32_t lastDrawnTime;
  float frameTime;
  int endsSwapped;
  float replayTime, replayStart, replayEnd;
  int shownParts;
  uint32_t frameCounter;
  float framesPerSecond;
  uint32_t lastMeasuringTime;
  int outlinePart;
  // Controls and throw-ins.
  ControlMap controls[2];
  int throwerTeam;
  int releasedThrowTeam;
  // Ball display.
  Vec3 lastBallPosition;
  float totalRoll;
  Container* ballNull;
  int samples[VEXO_SAMPLES];
  uint32_t lastGoalEffectTime;
  uint32_t lastSpareGoalEffectTimes[VEXO_SPAREGOALEFFECTS];
  // The countries shown and the counts of the match being played, for its result line.
  int countries[2];
  uint32_t matchSteps;
  uint32_t matchDrawnFrames;
};

extern VexoGame vexoGame;

// Entry and start-up.
void VEXO_Main(const char* programName);
int VEXO_Initialise(void);
const char* VEXO_GetConfigRoot(void);
// Chooses the two countries shown (their kits go on the two templates).
void VEXO_SetMatchCountries(int countryA, int countryB);
// Two random countries of the sixteen, for a demonstration match.
void VEXO_ChooseDemonstrationCountries(void);
// Plays a run of matches: 0 computer against computer, 1 one player, 2 two players.
void VEXO_PlayMatchMode(int mode);

// Match frame.
void VEXO_FrameUpdate(void);
int VEXO_SwapEnds(void);
// The frame time of a drawn step: elapsed milliseconds in 1/25 s, at most 3.0.
float VEXO_FrameTimeFromElapsed(uint32_t elapsed);
// The clocks of a drawn step at the given time: frame time, replay clock, skip counter.
void VEXO_PaceDrawnStep(uint32_t now);
// The ground quad the viewport sees: five points, the last repeating the first.
void VEXO_ViewQuad(Viewport* viewport, int width, int height, Vec2 quad[5]);

// Camera.
void VEXO_UpdateCamera(float dt);
void VEXO_CameraPanToEnd(void);
void VEXO_CameraFollowTarget(float angle, int isPlayer, float dt);
void VEXO_SetCameraDistance(float value, int absolute, int smooth);
void VEXO_ZoomByNearest(const Vec3* position, float nearDistance, float farDistance, float range, const Vec3* points,
                        int count);
void VEXO_SelectCameraTarget(int team, int number);
int VEXO_GetCameraQuadrant(void);
// The camera mode cycle of key E: pan-to-end, follow-target, none.
int VEXO_NextCameraMode(int flags);
// The smoothing of distance and tilt: the current value weighed by 5 x dt, the goal by 1.
float VEXO_Smooth(float current, float goal, float dt);

// Keys and controllers.
void VEXO_InitControls(void);
void VEXO_ReadController(int pad, TeamController* controller);
void VEXO_RelayButtons(TeamController* controller);
int VEXO_PollNop(void);
int VEXO_HandleKeys(float scale);

// Players, ball, officials and sounds.
void VEXO_PlacePlayer(int team, int number, float position[3], float facing[3], PitchObject* object);
void VEXO_PlaceBall(float position[3]);
int VEXO_PlaySample(int sample, int value);
void VEXO_MarkShot(int team, int zero, PitchObject* object);
void VEXO_MarkPass(int team, int zero, PitchObject* object);
void VEXO_LoadSounds(void);
void VEXO_SetPlayerActivity(PlayerDisplay* record, int activity, int team, int number);
void VEXO_SetPlayerAnimTime(PlayerDisplay* record, float time);
Container* VEXO_FindBallNull(PlayerDisplay* record);
void VEXO_OnTriggerFrame(Container* model, void* data);
int VEXO_GetShirtNumber(void* record);
PlayerDisplay* VEXO_GetPlayerDisplay(int team, int number);
Container* VEXO_GetBall(void);
void VEXO_TriggerGoalEffect(void);
void VEXO_TriggerSpareGoalEffect(int index);
void VEXO_StartReplayEffect(void);
void VEXO_EffectDone(int argument);
int VEXO_IsReplayPlaying(void);
// The display team of a simulation team: exchanged while the ends are swapped.
int VEXO_DisplayTeam(int team);
// Writes the result line of a match that the simulation's runner has just recorded.
void VEXO_ReportResult(const uint8_t result[5]);

// The runner's result hook: the line, then nothing of the match left for the next one (no
// throw-in, the ball free, the camera on the ball in its first mode).
void VEXO_OnMatchResult(const uint8_t result[5]);

// In-match menus and pause. The pause screen dims the view; the paused bit is the quit
// prompt's and the replay's. The simulation stays paused while any of them holds it.
void VEXO_UpdateOverlays(void);
void VEXO_TickSelected(MenuButton* button);
void VEXO_AdjustAlphaIntensity(MenuButton* button);
void VEXO_SetPauseScreen(int on);
void VEXO_TogglePauseScreen(void);
void VEXO_SetPaused(int on);
