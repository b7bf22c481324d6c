// VEXO: the game's entry, its presentation state and the match as it is shown: the frame
// hook that paces drawing against the simulation, the camera rig, the keys and controllers,
// and the players, ball, officials and sounds that the display hooks move.
#include "VEXO.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "3DSound.h"
#include "Containers.h"
#include "DirectDraw.h"
#include "Error.h"
#include "Fonts.h"
#include "Frontend.h"
#include "Images.h"
#include "Input.h"
#include "KeyCodes.h"
#include "Keys.h"
#include "Language.h"
#include "Lws.h"
#include "Main.h"
#include "MainModule.h"
#include "Mesh.h"
#include "Panel.h"
#include "Replay.h"
#include "SimHooks.h"
#include "SimPhase.h"
#include "SimUnits.h"
#include "SimWorld.h"
#include "Sound.h"
#include "Stadium.h"
#include "Teams.h"
#include "Viewports.h"
#include "button_utils.h"
#include "platform/system/System.h"

namespace scene = platform::scene;

// The presentation state that the match view, the replay and the menus share. VEXO_Main builds the
// scene, hangs the VEXO functions into the simulation's hooks and then alternates between front
// end and match. During a match the placing hooks move models, ball and shadows, and the frame
// hook draws when skipCounter has run down to 0. The simulation speaks of slots and the display of
// teams that keep their colours; endsSwapped and VEXO_DisplayTeam translate between them. Heights
// are negative z over a ground at z = 0.
VexoGame vexoGame;

namespace {

const float kPi = 3.14159265f;
const uint32_t kTextureBudget = 2097152;

// Indexed by activity number in VEXO_SetPlayerActivity, so the order must follow the ACTIVITY_
// constants.
const char* const kActivityNames[ACTIVITY_COUNT] = {
    "Activity_Run",     "Activity_Stand",    "Activity_Sliding_Tackle", "Activity_Pass",
    "Activity_Shoot",   "Activity_Fallback", "Activity_Throwing",       "Activity_StandHolding"};

// Indexed by the sample number that the simulation hands to VEXO_PlaySample; moving an entry
// changes which sound an event plays.
const char* const kSampleNames[VEXO_SAMPLES] = {
    "Audio/whistle1", "Audio/whistle2", "Audio/finalwhistle1", "Audio/kick1",   "Audio/kick2",
    "Audio/bounce1",  "Audio/mu1x",     "Audio/mu2x",          "Audio/gl1_Lc",  "Audio/gl1_Rc",
    "Audio/oh1_mono", "Audio/bo1_mono", "Audio/menu_L",        "Audio/menu_R",  "Audio/post1"};

// The sixteen countries in the order the kit preview draws them.
const int kPreviewCountries[16] = {LS_Croatia, LS_Denmark, LS_England, LS_France, LS_Germany, LS_Netherlands,
                                   LS_Ireland, LS_Italy,   LS_Norway,  LS_Poland, LS_Portugal, LS_Romania,
                                   LS_Russia,  LS_Spain,   LS_Sweden,  LS_Switzerland};

// By display team, the officials last. The first two names also serve as the texture prefixes that
// receive the kits.
const char* const kTemplateNames[VEXO_DISPLAYTEAMS] = {"test_player", "test_player2", "ref"};
const char kStadiumFile[] = "Stadiums\\Stadium1\\Stadium1.cfg";

struct LightSetup {
  float r, g, b;
  Vec3 position;
};
// Light i also casts ball shadow i, so the two sets must stay in step.
const LightSetup kLights[VEXO_LIGHTS] = {{0.45f, 0.38f, 0.38f, {-150, 200, -200}},
                                         {0.38f, 0.45f, 0.38f, {150, -200, -200}},
                                         {0.38f, 0.38f, 0.45f, {-150, -200, -200}},
                                         {0.45f, 0.45f, 0.45f, {150, 200, -200}}};

// Direction codes per camera quadrant: left, right, up, down.
const int kDirections[4][4] = {{6, 3, 2, 1}, {2, 1, 3, 6}, {3, 6, 1, 2}, {1, 2, 6, 3}};

bool KeyDown(int key) { return (Input_KeyState[key] & 0x80) != 0; }
// True on the step where the key's state changed to down, not while it is held.
bool KeyPressed(int key) { return KeyDown(key) && Input_KeyState[key] != Input_PreviousKeyState[key]; }

Vec3 WorldPosition(Container* c) {
  scene::Vector3 p;
  Container_GetPosition(c, nullptr, &p);
  return {p.x, p.y, p.z};
}

// ---- Start-up ------------------------------------------------------------------------------

// The flat quad of every marker and shadow, as a mesh of one group.
Container* MakeQuad(int kind, Container_Texture* texture, float r, float g, float b, float alpha) {
  Container* quad = Container_MakeMesh(vexoGame.root, kind);
  if (quad == nullptr) return nullptr;
  // Each face is its corner count followed by its corners: triangles 0-1-2 and 0-2-3 make the
  // quad.
  static const uint32_t faces[] = {3, 0, 1, 2, 3, 0, 2, 3};
  if (Container_Mesh_AddGroup(quad, 4, 2, 3, faces) < 0) return quad;
  scene::SceneVertex v[4];
  const float corners[4][2] = {{-5, 5}, {5, 5}, {5, -5}, {-5, -5}};
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; i++) {
    // Half a unit above the container's own origin, as up is negative z.
    v[i].position = {corners[i][0], corners[i][1], -0.5f};
    v[i].normal = {0, 0, -1};
    v[i].tu = uv[i][0];
    v[i].tv = uv[i][1];
  }
  Container_Mesh_SetVertices(quad, 0, 0, 4, v);
  Container_Mesh_SetColourAlpha(quad, 0, r, g, b, alpha);
  Container_Mesh_SetTexture(quad, 0, texture);
  return quad;
}

void MakeMarkersAndShadows(void) {
  VexoGame& g = vexoGame;
  g.shadowTexture = Container_LoadTexture("shadow2.bmp", 1, nullptr, nullptr);
  g.ballShadowTexture = Container_LoadTexture("shadow1.bmp", 1, nullptr, nullptr);
  g.markerTexture = Container_LoadTexture("Player_Indicator.bmp", 1, nullptr, nullptr);
  g.redMarker = MakeQuad(4, g.markerTexture, 1, 0, 0, 1.0f);
  if (g.redMarker) Container_Mesh_SetEmissive(g.redMarker, 0, 1, 0, 0);
  g.blueMarker = MakeQuad(4, g.markerTexture, 0, 0, 1, 1.0f);
  if (g.blueMarker) Container_Mesh_SetEmissive(g.blueMarker, 0, 0, 0, 1);
  for (Container*& shadow : g.ballShadows) {
    shadow = MakeQuad(5, g.ballShadowTexture, 1, 1, 1, 0.2f);
    if (shadow) Container_Mesh_Scale(shadow, 0.4f, 0.4f, 0.2f);
  }
  for (int team = 0; team < VEXO_DISPLAYTEAMS; team++)
    for (int n = 0; n < (team == 2 ? 3 : VEXO_TEAMSIZE); n++)
      g.playerShadows[team][n] = MakeQuad(5, g.shadowTexture, 1, 1, 1, 1.0f);
}

void MakePlayerModels(void) {
  for (int team = 0; team < VEXO_DISPLAYTEAMS; team++) {
    Container* source = vexoGame.templates[team];
    for (int n = 0; n < VEXO_TEAMSIZE; n++) {
      PlayerDisplay& record = vexoGame.players[team][n];
      record = PlayerDisplay{};
      // Number and record are set even when no model can be cloned, so the rest of the code works
      // on a record without a model.
      record.number = n;
      if (source == nullptr) continue;
      Container* clone = Container_Clone(source);
      if (clone == nullptr) continue;
      record.model = clone;
      // The model keeps a pointer to its record, through which VEXO_OnTriggerFrame finds the
      // player; the records must therefore stay where they are in vexoGame.
      Container_SetUserData(clone, &record);
      Container_SetOrientation(clone, nullptr, 0, 1, 0, 0, 0, -1);
      Container_SetPosition(clone, nullptr, -50, 0, 0);
      Container_Hide(clone, 0);
      Container_SetActivity(clone, kActivityNames[ACTIVITY_RUN]);
      record.pathDistance = 0.0f;
      record.pathSpeed = 1.0f;
      // The officials' team has eleven clones like the others but shows three; CullToView keeps
      // the rest hidden.
      if (team == 2 && n >= 3) Container_Hide(clone, 1);
      Container_SetPartTextureCallback(clone, 0, "MED_TORSO", VEXO_GetShirtNumber, &record);
    }
  }
}

void MakeCameraAndLights(void) {
  VexoGame& g = vexoGame;
  // A chain of containers: yaw stands on the ground, travels and turns, tilt hangs in it and
  // leans, and the camera sits in tilt, set back by the viewing distance.
  g.yaw = Container_Create(g.root);
  g.tilt = Container_Create(g.yaw);
  g.camera = Container_Create(g.tilt);
  for (int i = 0; i < VEXO_LIGHTS; i++) {
    g.lights[i] = Container_MakeLight(g.root, scene::LightType::Directional, kLights[i].r, kLights[i].g, kLights[i].b);
    g.lightPositions[i] = kLights[i].position;
  }
  g.viewport = Viewport_Create(0.0f, 0.0f, 1.0f, 1.0f, g.camera);
}

void PlaceLights(void) {
  for (int i = 0; i < VEXO_LIGHTS; i++) {
    if (vexoGame.lights[i] == nullptr) continue;
    const Vec3& p = vexoGame.lightPositions[i];
    // The light looks from its position towards the origin: one at (-150, 200, -200) shines along
    // (150, -200, 200).
    Container_SetOrientation(vexoGame.lights[i], nullptr, -p.x, -p.y, -p.z, 0, 1, 0);
  }
  for (int i = 0; i < VEXO_LIGHTS; i++) {
    if (vexoGame.lights[i] == nullptr) continue;
    const Vec3& p = vexoGame.lightPositions[i];
    Container_SetPosition(vexoGame.lights[i], nullptr, p.x, p.y, p.z);
  }
}

// Asks the driver what the texture budget really costs there and switches texture handles on when
// that fits into the free memory. If the memory cannot be queried, nothing changes.
void CheckTextureMemory(void) {
  uint32_t total = 0, free = 0;
  if (!DirectDraw_GetAvailTextureMem(&total, &free)) return;
  uint32_t budget = kTextureBudget;
  DirectDraw_AdjustTextureUsage(&budget);
  if (budget <= free) Main_EnableTextureHandles();
}

// Nothing of a match cut short survives into the next: no throw-in, the ball free, the
// camera on the ball in its first mode.
void ResetMatchPresentation(void) {
  VexoGame& g = vexoGame;
  g.flags &= ~(GAMEFLAG_THROWBUTTON1 | GAMEFLAG_THROWBUTTON2 | GAMEFLAG_PANTOEND);
  g.flags |= GAMEFLAG_FOLLOWTARGET;
  g.throwerTeam = -1;
  g.releasedThrowTeam = -1;
  // Cleared so that the ball no longer hangs on a player's model.
  g.ballNull = nullptr;
  g.cameraTarget = g.ball;
  for (auto& team : g.players)
    for (PlayerDisplay& record : team) record.stateFlags &= PLAYER_PATHFLAGS;
  g.matchSteps = 0;
  g.matchDrawnFrames = 0;
  Replay_Clear();
}

// ---- Frame ---------------------------------------------------------------------------------

void AdvanceReplayClock(void) {
  // Moves the replay clock by the time of the last drawn step. Rewinding runs at 2.4 times that
  // time and pauses at the oldest frame. Playing runs at replaySpeed times 2, so the starting
  // value 0.5 gives normal speed, and fast forward doubles it. The newest end is not checked here:
  // Replay_FindFrame pauses there.
  VexoGame& g = vexoGame;
  if (g.flags & GAMEFLAG_REWINDING) {
    g.replayTime -= 2.4f * g.frameTime;
    if (g.replayTime < g.replayStart) {
      g.replayTime = g.replayStart;
      g.flags &= ~GAMEFLAG_REWINDING;
      g.flags |= GAMEFLAG_REPLAYPAUSED;
    }
  } else if (!(g.flags & GAMEFLAG_REPLAYPAUSED)) {
    g.replayTime += (g.flags & GAMEFLAG_FASTFORWARD) ? 2.0f * g.frameTime : g.frameTime * g.replaySpeed * 2.0f;
  }
}

void FollowTargetOverGround(void) {
  VexoGame& g = vexoGame;
  if (g.yaw == nullptr || g.cameraTarget == nullptr) return;
  const Vec3 a = WorldPosition(g.yaw);
  const Vec3 t = WorldPosition(g.cameraTarget);
  // Goes a sixth of the way per drawn step, then adds the offset: from x = 0 towards 60 it reaches
  // 10 plus the offset. With the offset of -2 in follow mode it settles 12 units short in x, where
  // the pull and the offset cancel out. The height is the offset's z alone.
  Container_SetPosition(g.yaw, nullptr, (5 * a.x + t.x) / 6 + g.cameraOffset.x, (5 * a.y + t.y) / 6 + g.cameraOffset.y,
                        g.cameraOffset.z);
}

void CullToView(Vec2 quad[5]) {
  VexoGame& g = vexoGame;
  // quad and quad + 1 are the starts and ends of four edges; this is why the fifth point must
  // repeat the first.
  if (g.stadium) g.shownParts = Stadium_CullParts(g.stadium, quad, quad + 1);
  for (int team = 0; team < VEXO_DISPLAYTEAMS; team++)
    for (int n = 0; n < VEXO_TEAMSIZE; n++) {
      Container* model = g.players[team][n].model;
      if (model == nullptr) continue;
      const Vec3 p = WorldPosition(model);
      const Vec2 point = {p.x, p.y};
      const bool inside = Math_PointInPoly2D(&point, quad, quad + 1, 4) != 0;
      if (!inside) Container_Hide(model, 1);
      else if (!(team == 2 && n >= 3)) Container_Hide(model, 0);
    }
}

void DrawDebugOverlay(uint32_t now) {
  VexoGame& g = vexoGame;
  if (g.frameCounter % 100 == 0) {
    // Average seconds per frame over a hundred frames: 2000 ms give 0.02 s and so 50 frames per
    // second.
    const float seconds = ((static_cast<float>(now - g.lastMeasuringTime)) / 100.0f) / 1000.0f;
    g.framesPerSecond = seconds > 0.0f ? 1.0f / seconds : 0.0f;  // never a division by zero
    g.lastMeasuringTime = now;
  }
  g.frameCounter++;
  if (KeyPressed(KEY_RETURN) && g.stadium) {
    g.outlinePart += 1;
    // Steps through the parts and after the last one returns to -1, which draws all the outlines.
    if (g.outlinePart == g.stadium->partCount) g.outlinePart = -1;
  }
  if ((g.flags & GAMEFLAG_OUTLINES) && g.stadium) Stadium_DrawOutlines(g.stadium, g.viewport, g.outlinePart);
  if (g.toolTipFont == nullptr) return;
  uint32_t total = 0, free = 0;
  DirectDraw_GetAvailTextureMem(&total, &free);
  const uint32_t usage = total - free;
  const char* suffix = usage > kTextureBudget ? " (VEXO_TEXTUREUSAGE overflowed)" : "";
  Font_PrintF(g.toolTipFont, 0, 240, "FPS:\t%f", g.framesPerSecond);
  Font_PrintF(g.toolTipFont, 0, 250, "Skip:\t%f", g.skipCounter);
  Font_PrintF(g.toolTipFont, 0, 260, "Dir:\t%d", VEXO_GetCameraQuadrant());
  Font_PrintF(g.toolTipFont, 0, 270, "Dist:\t%f", g.currentDistance);
  Font_PrintF(g.toolTipFont, 0, 280, "Seed:\t%d", static_cast<int>(g.seed));
  Font_PrintF(g.toolTipFont, 0, 290, "Parts:\t%d", g.shownParts);
  Font_PrintF(g.toolTipFont, 0, 300, "FOV:\t%f", g.fieldOfView);
  Font_PrintF(g.toolTipFont, 0, 310, "Usage:\t%d%s", static_cast<int>(usage), suffix);
  Font_PrintF(g.toolTipFont, 0, 320, "Avail:\t%d", static_cast<int>(free));
}

// One drawn frame. Timing comes first, because camera, replay clock and effects use the new
// frameTime. The keys also move the camera, so the view quad is taken after them, and culling must
// be done before the scene is rendered. Recording comes last and stores the models as they were
// just drawn.
void DrawStep(void) {
  VexoGame& g = vexoGame;
  Image_SetAlpha(g.alpha);
  const uint32_t now = Main_GetTime();
  VEXO_PaceDrawnStep(now);
  if (KeyPressed(KEY_R)) Replay_Toggle();
  if (KeyDown(KEY_ESCAPE) && g.quitPrompt) Menu_OpenWindow(g.quitPrompt);
  // With the automatic camera on, this step is followed at once by a move of the yaw container
  // that still uses the offset of the previous camera update.
  if (KeyPressed(KEY_E)) g.flags = VEXO_NextCameraMode(g.flags);
  if (g.flags & GAMEFLAG_AUTOCAMERA) FollowTargetOverGround();
  VEXO_HandleKeys(1.0f);
  if (g.flags & GAMEFLAG_REPLAYPLAYING) VEXO_StartReplayEffect();
  Vec2 quad[5];
  VEXO_ViewQuad(g.viewport, Main_GetAppWidth(), Main_GetAppHeight(), quad);
  CullToView(quad);
  Effects_Update(g.frameTime);
  Viewport_Clear(g.viewport, 1);
  Viewport_Render(g.viewport, g.root, 1.0f);
  // The in-match windows lie over the HUD.
  Panel_Draw(g.endsSwapped);
  VEXO_UpdateOverlays();
  if (g.flags & GAMEFLAG_DEBUG) DrawDebugOverlay(now);
  // Drawn after the panel and the in-match windows, so the fade darkens them too.
  if (g.flags & GAMEFLAG_PAUSESCREEN) Viewport_DrawFade(g.viewport, 0.3f);
  g.matchDrawnFrames++;
  Main_LoopUpdate(0);
  // Closing the window ends the game, in a match as anywhere else.
  if (Main_Module.quit) std::exit(0);
  // A held match repeats its frame: nothing new to record.
  if (!(g.flags & GAMEFLAG_REPLAYPLAYING) && !simHooks.paused) Replay_Record(g.frameTime);
}

// ---- Keys ----------------------------------------------------------------------------------

void PreviewKit(void) {
  const int country = kPreviewCountries[Math_Random() % 16];
  TeamDef* team = Teams_Find(country);
  const int kit = Math_Random() % 2;
  // Goes to the texture prefix of the first player template; a country missing from the table
  // changes nothing.
  if (team != nullptr) Teams_ApplyKit(team, "test_player", kit);
}

void HandleCameraKeys(float scale) {
  VexoGame& g = vexoGame;
  // Moving and turning by hand are for the automatic camera switched off, since that camera places
  // the yaw container itself.
  const bool manual = !(g.flags & GAMEFLAG_AUTOCAMERA);
  if (KeyDown(KEY_LEFTCTRL) || KeyDown(KEY_RIGHTCTRL)) {
    if (manual && KeyDown(KEY_CURSORLEFT)) Container_AddRotation(g.yaw, scene::CombineType::Before, 0, 0, -1, 0.02f * scale);
    if (manual && KeyDown(KEY_CURSORRIGHT))
      Container_AddRotation(g.yaw, scene::CombineType::Before, 0, 0, -1, -0.02f * scale);
    if (KeyDown(KEY_CURSORUP)) Container_AddRotation(g.tilt, scene::CombineType::Before, 1, 0, 0, 0.01f * scale);
    if (KeyDown(KEY_CURSORDOWN)) Container_AddRotation(g.tilt, scene::CombineType::Before, 1, 0, 0, -0.01f * scale);
    // While Ctrl is held the cursor keys turn and tilt, and the distance keys and switches below
    // are not read.
    return;
  }
  if (manual) {
    if (KeyDown(KEY_CURSORLEFT)) Container_AddTranslation(g.yaw, scene::CombineType::Before, -4 * scale, 0, 0);
    if (KeyDown(KEY_CURSORRIGHT)) Container_AddTranslation(g.yaw, scene::CombineType::Before, 4 * scale, 0, 0);
    if (KeyDown(KEY_CURSORUP)) Container_AddTranslation(g.yaw, scene::CombineType::Before, 0, 4 * scale, 0);
    if (KeyDown(KEY_CURSORDOWN)) Container_AddTranslation(g.yaw, scene::CombineType::Before, 0, -4 * scale, 0);
  }
  // A relative change without smoothing. With the automatic camera and a ball, VEXO_ZoomByNearest
  // sets the wanted distance anew in the same call of VEXO_HandleKeys, so the change lasts in
  // manual mode.
  if (KeyDown(KEY_I)) VEXO_SetCameraDistance(-4 * scale, 0, 0);
  if (KeyDown(KEY_O)) VEXO_SetCameraDistance(4 * scale, 0, 0);
  if (KeyPressed(KEY_Q)) g.flags ^= GAMEFLAG_AUTOCAMERA;
  if (KeyPressed(KEY_W)) g.flags ^= GAMEFLAG_AUTOROTATE;
  if (KeyPressed(KEY_H)) g.flags ^= GAMEFLAG_DEBUG;
  if (KeyPressed(KEY_J)) g.flags ^= GAMEFLAG_OUTLINES;
  if (KeyPressed(KEY_T)) VEXO_TriggerGoalEffect();
  if (KeyPressed(KEY_BACKSPACE)) Panel_ToggleRadarOrientation();
}

// ---- Display -------------------------------------------------------------------------------

Container* ControlMarker(int team) {
  // Takes a simulation slot, whereas the colours belong to display teams: slot 0 is blue with the
  // ends as they began and red once they are swapped.
  const bool blue = (team == 0) != (vexoGame.endsSwapped != 0);
  return blue ? vexoGame.blueMarker : vexoGame.redMarker;
}

void ClearThrowIn(void) {
  vexoGame.flags &= ~(GAMEFLAG_THROWBUTTON1 | GAMEFLAG_THROWBUTTON2);
  vexoGame.throwerTeam = -1;
  vexoGame.releasedThrowTeam = -1;
  vexoGame.ballNull = nullptr;
}

// A special animation: reported on every drawn step, its activity set once.
void ShowSpecial(PlayerDisplay& record, int d, int number, int state, int activity, int flag) {
  Sim_NotifyAnimation(d, number, state, record.animationOverrun != 0.0f);
  // The flag keeps the activity from being set again, which would restart the animation on every
  // drawn step. ShowOrdinaryMotion clears it when the player runs or stands again.
  if (!(record.stateFlags & flag)) {
    VEXO_SetPlayerActivity(&record, activity, d, number);
    record.stateFlags |= flag;
  }
}

// Shows a throw-in in stages. Until a throw button is noted, the player stands holding the ball.
// The button starts the throwing animation, and the ball stays on the model's ball part until the
// trigger frame is reached. Then releasedThrowTeam is set, which makes the controller code pass
// the button on to the simulation. The end of the animation is reported and clears the buttons.
void ShowThrowIn(PlayerDisplay& record, int d, int number) {
  VexoGame& g = vexoGame;
  if (!(g.flags & (GAMEFLAG_THROWBUTTON1 | GAMEFLAG_THROWBUTTON2))) {
    if (!(record.stateFlags & PLAYER_HOLDINGBALL)) {
      VEXO_SetPlayerActivity(&record, ACTIVITY_STANDHOLDING, d, number);
      record.stateFlags |= PLAYER_HOLDINGBALL;
      // Forgotten at each change of activity and looked up afresh at the end of this method.
      g.ballNull = nullptr;
    }
    Sim_NotifyAnimation(d, number, STATE_THROW_IN, 0);
    // From here ReadButton turns this team's presses into throw flags instead of pressed buttons.
    g.throwerTeam = d;
  } else {
    if (!(record.stateFlags & PLAYER_THROWSHOWN)) {
      VEXO_SetPlayerActivity(&record, ACTIVITY_THROWING, d, number);
      record.stateFlags |= PLAYER_THROWSHOWN;
      record.stateFlags &= ~PLAYER_HOLDINGBALL;
      g.ballNull = nullptr;
    } else if (record.animationOverrun != 0.0f) {
      Sim_NotifyAnimation(d, number, STATE_THROW_IN, 1);
      g.flags &= ~(GAMEFLAG_THROWBUTTON1 | GAMEFLAG_THROWBUTTON2);
      // An animation that ended without its trigger frame still releases the ball: the flag set
      // here is taken up by the test below, in the same call.
      if (!(record.stateFlags & PLAYER_BALLRELEASED)) record.stateFlags |= PLAYER_TRIGGERREACHED;
      g.releasedThrowTeam = -1;
      g.throwerTeam = -1;
    } else {
      Sim_NotifyAnimation(d, number, STATE_THROW_IN, 0);
      if (!(record.stateFlags & PLAYER_BALLRELEASED) && g.ballNull == nullptr) g.ballNull = VEXO_FindBallNull(&record);
    }
    // Must follow the branches above: at the end of the animation they set releasedThrowTeam to
    // -1, and a release found here has to win over that.
    if (record.stateFlags & PLAYER_TRIGGERREACHED) {
      record.stateFlags |= PLAYER_BALLRELEASED;
      g.releasedThrowTeam = d;
      g.ballNull = nullptr;
    }
  }
  if (g.ballNull == nullptr && !(record.stateFlags & PLAYER_BALLRELEASED)) g.ballNull = VEXO_FindBallNull(&record);
}

// Run or stand by the distance moved; true when a special animation took the step.
bool ShowSpecialState(PlayerDisplay& record, int d, int number, int state) {
  // Number 0 gets no special animation and is shown running or standing in any state.
  if (number == 0) return false;
  switch (state) {
    case STATE_TACKLE: ShowSpecial(record, d, number, STATE_TACKLE, ACTIVITY_SLIDINGTACKLE, PLAYER_TACKLESHOWN); return true;
    case STATE_PASS: ShowSpecial(record, d, number, STATE_PASS, ACTIVITY_PASS, PLAYER_PASSSHOWN); return true;
    case STATE_SHOOT: ShowSpecial(record, d, number, STATE_SHOOT, ACTIVITY_SHOOT, PLAYER_SHOTSHOWN); return true;
    case STATE_FALLEN: ShowSpecial(record, d, number, STATE_FALLEN, ACTIVITY_FALLBACK, PLAYER_FALLSHOWN); return true;
    case STATE_THROW_IN: ShowThrowIn(record, d, number); return true;
    default: return false;
  }
}

void ShowOrdinaryMotion(PlayerDisplay& record, int d, int number) {
  // Flags that mean something other than running is on show. If one is set, the run has to be
  // started; if none is, it is already going and must not be restarted.
  const int special = PLAYER_STANDING | PLAYER_TACKLESHOWN | PLAYER_THROWSHOWN | PLAYER_FALLSHOWN | PLAYER_SHOTSHOWN |
                      PLAYER_PASSSHOWN;
  // Distance since the last drawn step: up to 0.05 units counts as standing.
  if (record.distanceMoved > 0.05f) {
    if (record.stateFlags & special) {
      VEXO_SetPlayerActivity(&record, ACTIVITY_RUN, d, number);
      record.stateFlags &= ~(special | PLAYER_BALLRELEASED | PLAYER_HOLDINGBALL);
    }
  } else if (!(record.stateFlags & PLAYER_STANDING)) {
    VEXO_SetPlayerActivity(&record, ACTIVITY_STAND, d, number);
    record.stateFlags |= PLAYER_STANDING;
    record.stateFlags &= ~(PLAYER_TACKLESHOWN | PLAYER_BALLRELEASED | PLAYER_FALLSHOWN | PLAYER_SHOTSHOWN |
                           PLAYER_PASSSHOWN);
  }
}

void MoveModel(PlayerDisplay& record, const float position[3], const float facing[3]) {
  Container* model = record.model;
  // Cleared after ShowThrowIn had its chance to see it. A trigger frame reached from here on is
  // therefore read on the next drawn step.
  record.stateFlags &= ~PLAYER_TRIGGERREACHED;
  Container_SetPosition(model, nullptr, position[0], position[1], position[2]);
  Container_SetOrientation(model, nullptr, facing[0], facing[1], facing[2], 0, 0, -1);
  const float coefficient = Container_GetTransCoef(model);
  // Models with a coefficient advance by the ground they cover, so the legs match the speed:
  // coefficient 0.5 and 2 units moved add 1. The others advance by time.
  record.animationTime += coefficient != 0.0f ? coefficient * record.distanceMoved : vexoGame.frameTime;
  const float frames = static_cast<float>(Container_GetAnimationFrames(model));
  // Other than 0 once the animation has run past its length, for example 3 at time 23 of 20
  // frames. ShowSpecial and ShowThrowIn read it on the next drawn step as the sign that the
  // animation is over.
  record.animationOverrun = (frames < record.animationTime) ? std::fmod(record.animationTime, frames) : 0.0f;
  Container_SetAnimationTime(model, record.animationTime);
}

void PlaceShadow(int d, int number, const float position[3]) {
  if (number < 0 || number >= VEXO_TEAMSIZE) return;
  Container* shadow = vexoGame.playerShadows[d][number];
  if (shadow) Container_SetPosition(shadow, nullptr, position[0], position[1], position[2]);
}

void PlaceBallShadows(const Vec3& p) {
  // Height is negative z, so the value grows as the ball rises: 1.5 at z = -7.5.
  const float s = 1.0f - p.z / 15.0f;
  const Vec3 planePoint = {0, 0, 0};
  const Vec3 normal = {0, 0, -1};
  for (int i = 0; i < 4; i++) {
    Container* shadow = vexoGame.ballShadows[i];
    if (shadow == nullptr) continue;
    const Vec3& light = vexoGame.lightPositions[i];
    const Vec3 direction = {p.x - light.x, p.y - light.y, p.z - light.z};
    Vec3 ground = {0, 0, 0};
    // Follows the line from the light through the ball down to the ground; shadow i falls where
    // light i throws it.
    Math_RayPlaneIntersection(&ground, &light, &direction, &planePoint, &normal);
    Container_SetPosition(shadow, nullptr, ground.x, ground.y, ground.z);
    Container_Mesh_SetColourAlpha(shadow, 0, s, s, s, 1.0f);
  }
}

}  // namespace

// ---- Entry ---------------------------------------------------------------------------------

const char* VEXO_GetConfigRoot(void) { return "KeluFootball"; }

// Runs the whole program and does not return: the way out is std::exit once the window is closed.
// Start-up order matters: the texts come before anything that shows them, and VEXO_Initialise
// comes before Sim_Initialise, which needs the pitch size set there.
void VEXO_Main(const char*) {
  // The seed comes from the wall clock: the millisecond timer counts from process start and
  // would play the same match on every run. Both generators get it.
  vexoGame.seed = platform::GetSeed();
  Math_SeedRandom(vexoGame.seed);
  Sim_SeedRandom(vexoGame.seed);
  Language_RegisterKeys();
  // Without texts every caption would read "!!!TRANSLATION MISSING!!!".
  if (!Language_Load("languages\\English.txt"))
    ERROR_FATAL("The game cannot start without its texts: languages\\English.txt gives none");
  vexoGame.flags |= GAMEFLAG_AUTOCAMERA;
  // Decides on texture handles before VEXO_Initialise loads the first texture.
  CheckTextureMemory();
  VEXO_Initialise();
  Sim_SetHook(HOOK_FRAME, VEXO_FrameUpdate);
  Sim_SetHook(HOOK_PLACE_BALL, VEXO_PlaceBall);
  Sim_SetHook(HOOK_PLACE_PLAYER, VEXO_PlacePlayer);
  Sim_SetHook(HOOK_READ_PAD, VEXO_ReadController);
  Sim_SetHook(HOOK_AFTER_COMPUTER_CONTROL, VEXO_RelayButtons);
  Sim_SetHook(HOOK_PLAY_SAMPLE, VEXO_PlaySample);
  Sim_SetHook(HOOK_POLL, VEXO_PollNop);
  Sim_SetHook(HOOK_SWAP_ENDS, VEXO_SwapEnds);
  Sim_SetHook(HOOK_SHOT, VEXO_MarkShot);
  Sim_SetHook(HOOK_PASS, VEXO_MarkPass);
  Sim_SetHook(HOOK_CAMERA_TARGET, VEXO_SelectCameraTarget);
  Sim_SetResultHook(VEXO_OnMatchResult);
  Sim_Initialise(vexoGame.pitchWidth, vexoGame.pitchLength);
  Frontend_Initialise();
  // Each round loads the front end's menus, runs them, frees them and then sets up the in-match
  // menus. The sliders are bound again every time because their windows were loaded anew.
  for (;;) {
    Frontend_LoadMenus();
    Menu_BindValue(Menu_FindButton("ALPHA_SLIDE"), &vexoGame.alpha);
    Frontend_Run(0);
    Frontend_FreeMenus();
    Menu_Initialise();
    Menu_SetScene(vexoGame.root, vexoGame.camera, vexoGame.viewport);
    vexoGame.quitPrompt = Menu_Load("frontend\\yesno\\yesno.txt");
    vexoGame.replayPanel = Menu_Load("frontend\\replay\\replay.txt");
    Menu_BindValue(Menu_FindButton("ALPHA_SLIDE2"), &vexoGame.alpha);
    Menu_BindValue(Menu_FindButton("REPLAY_SPEED"), &vexoGame.replaySpeed);
    Menu_BindValue(Menu_FindButton("REPLAY_PAUSED"), &vexoGame.replayPaused);
    VEXO_PlayMatchMode(Frontend_GetMatchMode());
    Menu_FreeWindow(vexoGame.quitPrompt);
    Menu_FreeWindow(vexoGame.replayPanel);
    // Cleared because the drawing code and QuitPromptOpen take a pointer that is not null for a
    // loaded window.
    vexoGame.quitPrompt = vexoGame.replayPanel = nullptr;
    Menu_Shutdown();
    if (Main_Module.quit) std::exit(0);
  }
}

int VEXO_Initialise(void) {
  VexoGame& g = vexoGame;
  // 0 is a real team and a real part, so "none" and "all outlines" have to be -1.
  g.throwerTeam = -1;
  g.releasedThrowTeam = -1;
  g.outlinePart = -1;
  g.countries[0] = LS_Croatia;
  g.countries[1] = LS_Denmark;
  Main_SetTitle("KELU Football");
  g.root = Container_Initialise("KeluFootball");
  Keys_Initialise();
  Viewport_Initialise();
  Lws_Initialise("Shared", nullptr, nullptr, nullptr);
  Mesh_Initialise("Shared");
  Teams_Load("VEXO.cfg");
  Container_SetTriggerFrameCallback(VEXO_OnTriggerFrame, nullptr);
  Main_Setup3D(3, 0, 1, 0, 0);
  VEXO_InitControls();
  // The halves are negative, the pitch centre being the origin. The full sizes become positive,
  // about 239.68 by 347.76, and code that needs the positive edge negates a half.
  g.halfWidth = -119.840034f;
  g.halfLength = -173.88083f;
  g.pitchWidth = -2.0f * g.halfWidth;
  g.pitchLength = -2.0f * g.halfLength;
  g.toolTipFont = Font_Load("Fonts\\ToolTipFont.bmp");
  MakeCameraAndLights();
  for (int team = 0; team < VEXO_DISPLAYTEAMS; team++) {
    g.templates[team] = Container_Load(g.root, kTemplateNames[team], "ACT", 0);
    // The templates are there to be cloned and are not shown themselves; MakePlayerModels unhides
    // its clones.
    if (g.templates[team]) Container_Hide(g.templates[team], 1);
  }
  g.alpha = 1.0f;
  Image_SetAlpha(1.0f);
  g.replaySpeed = 0.5f;
  g.replayPaused = 0.0f;
  g.currentDistance = g.wantedDistance = 50.0f;
  g.followTilt = -0.75f;
  g.fieldOfView = 0.7f;
  PlaceLights();
  VEXO_LoadSounds();
  g.flags |= GAMEFLAG_FOLLOWTARGET;
  g.goalEffect = Effects_Create(g.root, "Effects\\Goal\\GOAL_Rev2", 1);
  g.replayEffect = Effects_Create(g.root, "Effects\\Replay_R\\replay_r1", 1);
  for (Effect*& spare : g.spareGoalEffects) spare = Effects_Create(g.root, "Effects\\Goal\\GOAL_Rev2", 1);
  Panel_Initialise();
  g.stadium = Stadium_Load(g.root, kStadiumFile);
  // Without one part of the stadium a match would play in empty space.
  if (Stadium_CountModels(g.stadium) == 0) ERROR_FATAL("The stadium %s has no part that loads", kStadiumFile);
  g.ballSize = 2.0f;
  g.ball = Container_Load(g.root, "Ball\\testball", "LWO", 0);
  if (g.ball) Container_Mesh_Scale(g.ball, 0.5f, 0.5f, 0.5f);
  MakeMarkersAndShadows();
  // Needs the templates loaded above; without one, that team's records keep no model.
  MakePlayerModels();
  if (g.viewport) {
    Viewport_SetBackClip(g.viewport, 1000.0f);
    Viewport_SetField(g.viewport, g.fieldOfView);
  }
  Container_SetBackgroundColour(0.0f, 0.8f, 1.0f);
  g.cameraTarget = g.ball;
  // Registered here, before VEXO_Main loads the first menu.
  Menu_RegisterCallback(VEXO_TickSelected, "VEXO_TickSelected");
  Menu_RegisterCallback(VEXO_AdjustAlphaIntensity, "VEXO_AdjustAlphaIntensity");
  Menu_RegisterCallback(VEXO_ReplayButtonPressed, "VEXO_ReplayButtonPressed");
  return 1;
}

void VEXO_SetMatchCountries(int countryA, int countryB) {
  vexoGame.countries[0] = countryA;
  vexoGame.countries[1] = countryB;
  // The order matters: kits go by name prefix, and "test_player" is also the start of
  // "test_player2". Side 0's kit can reach both sets of textures, and side 1's must come after it
  // to take its own back.
  if (TeamDef* a = Teams_Find(countryA)) Teams_ApplyKit(a, "test_player", 0);
  if (TeamDef* b = Teams_Find(countryB)) Teams_ApplyKit(b, "test_player2", 1);
  Panel_SetTeams(countryA, countryB);
}

void VEXO_ChooseDemonstrationCountries(void) {
  const int a = Math_Random() % 16;
  // Drawn from 15 and moved up past a: with a = 5, a draw of 4 stays 4 and 5 becomes 6, so b can
  // be any of the sixteen except a. The sum with LS_Croatia needs the sixteen country keys to be
  // consecutive.
  int b = Math_Random() % 15;
  if (b >= a) b++;  // two different countries
  VEXO_SetMatchCountries(LS_Croatia + a, LS_Croatia + b);
}

void VEXO_PlayMatchMode(int mode) {
  // Human players per side: none, one against the computer, or two.
  static const int humans[3][2] = {{0, 0}, {1, 0}, {1, 1}};
  if (mode < 0 || mode > 2) return;
  // The number keys call this in the middle of a match too; the state of a run in progress is then
  // left alone.
  if (!simHooks.runActive) ResetMatchPresentation();
  Sim_RunMatches(humans[mode][0], humans[mode][1]);
}

void VEXO_ReportResult(const uint8_t result[5]) {
  VexoGame& g = vexoGame;
  char line[256];
  std::snprintf(line, sizeof line, "Result: %s %d - %d %s (%u steps, %u frames drawn)", Language_GetText(g.countries[0]),
                result[3], result[4], Language_GetText(g.countries[1]), g.matchSteps, g.matchDrawnFrames);
  platform::DebugOutput(line);
}

void VEXO_OnMatchResult(const uint8_t result[5]) {
  // Before the reset, which sets the step and frame counts printed here back to 0.
  VEXO_ReportResult(result);
  ResetMatchPresentation();
}

// ---- Match frame ---------------------------------------------------------------------------

float VEXO_FrameTimeFromElapsed(uint32_t elapsed) {
  // Milliseconds into units of 1/25 s: 40 ms give 1 and 100 ms give 2.5. From 120 ms on the value
  // stays at 3, so a long stall does not make things leap.
  const float t = static_cast<float>(elapsed) / 40.0f;
  return t > 3.0f ? 3.0f : t;
}

// Sends a line through each corner of the window, from the near to the far end of the depth range,
// and takes the point where it meets the ground.
void VEXO_ViewQuad(Viewport* viewport, int width, int height, Vec2 quad[5]) {
  const float corners[4][2] = {{0, 0}, {static_cast<float>(width), 0},
                               {static_cast<float>(width), static_cast<float>(height)}, {0, static_cast<float>(height)}};
  const Vec3 planePoint = {0, 0, 0};
  const Vec3 normal = {0, 0, -1};
  for (int i = 0; i < 4; i++) {
    const scene::Vector4 nearScreen = {corners[i][0], corners[i][1], 0.0f, 1.0f};
    const scene::Vector4 farScreen = {corners[i][0], corners[i][1], 1.0f, 1.0f};
    Vec3 nearPoint = {0, 0, 0}, farPoint = {0, 0, 0};
    Viewport_InverseTransform(viewport, &nearPoint, &nearScreen);
    Viewport_InverseTransform(viewport, &farPoint, &farScreen);
    Vec3 direction = {farPoint.x - nearPoint.x, farPoint.y - nearPoint.y, farPoint.z - nearPoint.z};
    // Positive z leads down to the ground. A corner looking level or above the horizon would never
    // meet it, so its line is bent slightly downwards and lands far away.
    if (direction.z <= 0.0f) direction.z = 0.1f;
    Vec3 ground = nearPoint;
    Math_RayPlaneIntersection(&ground, &nearPoint, &direction, &planePoint, &normal);
    quad[i] = {ground.x, ground.y};
  }
  quad[4] = quad[0];
}

void VEXO_PaceDrawnStep(uint32_t now) {
  VexoGame& g = vexoGame;
  // The first drawn step measures from time 0 and is held by the limit of 3.
  g.frameTime = VEXO_FrameTimeFromElapsed(now - g.lastDrawnTime);
  g.lastDrawnTime = now;
  AdvanceReplayClock();
  // Each drawn step buys 2.5 steps per 1/25 s it took; every step spends one.
  g.skipCounter += 2.5f * g.frameTime;
  // The limits keep a slow frame from being followed by a long run of undrawn steps, and a debt
  // from building up.
  if (g.skipCounter > 10.0f) g.skipCounter = 10.0f;
  if (g.skipCounter < -1.0f) g.skipCounter = -1.0f;
}

void VEXO_FrameUpdate(void) {
  VexoGame& g = vexoGame;
  g.matchSteps++;
  if (g.flags & GAMEFLAG_REPLAYPLAYING) Replay_Play(g.replayTime);
  // At 40 ms per drawn frame: a step drawn at 0 gains 2.5 and spends 1, leaving 1.5. The next two
  // steps go undrawn and leave 0.5 and -0.5, and the one after them draws.
  if (g.skipCounter <= 0.0f) DrawStep();
  // Lowered after the drawing, so the placing hooks called before the next frame hook see the
  // value it will test. They can thus skip their display work when that step will not be drawn.
  g.skipCounter -= 1.0f;
}

int VEXO_SwapEnds(void) {
  vexoGame.endsSwapped = vexoGame.endsSwapped ? 0 : 1;
  return vexoGame.endsSwapped;
}

// ---- Camera --------------------------------------------------------------------------------

float VEXO_Smooth(float current, float goal, float dt) { return (5.0f * dt * current + goal) / (5.0f * dt + 1.0f); }

// The key goes round three modes: following the target, neither flag set, panning to an end, and
// back to following.
int VEXO_NextCameraMode(int flags) {
  if (flags & GAMEFLAG_PANTOEND) return (flags & ~GAMEFLAG_PANTOEND) | GAMEFLAG_FOLLOWTARGET;
  if (flags & GAMEFLAG_FOLLOWTARGET) return flags & ~GAMEFLAG_FOLLOWTARGET;
  return flags | GAMEFLAG_PANTOEND;
}

// The smoothing choice is stored with the distance and governs later camera updates until the next
// call.
void VEXO_SetCameraDistance(float value, int absolute, int smooth) {
  if (absolute) vexoGame.wantedDistance = value;
  else vexoGame.wantedDistance += value;
  if (smooth) vexoGame.flags |= GAMEFLAG_SMOOTHDISTANCE;
  else vexoGame.flags &= ~GAMEFLAG_SMOOTHDISTANCE;
}

void VEXO_ZoomByNearest(const Vec3* position, float nearDistance, float farDistance, float range, const Vec3* points,
                        int count) {
  float d = 0.0f;
  for (int i = 0; i < count; i++) {
    const float di = Vec3_Distance(position, &points[i]);
    if (i == 0 || di < d) d = di;
  }
  // The nearer the point, the farther the camera: with 50, 70 and range 200, distance 0 gives 70,
  // 100 gives 60 and 200 gives 50. Without points the distance counts as 0.
  VEXO_SetCameraDistance(nearDistance + (farDistance - nearDistance) * (1.0f - d / range), 1, 1);
}

void VEXO_UpdateCamera(float dt) {
  VexoGame& g = vexoGame;
  if (g.flags & GAMEFLAG_SMOOTHDISTANCE) g.currentDistance = VEXO_Smooth(g.currentDistance, g.wantedDistance, dt);
  else g.currentDistance = g.wantedDistance;
  if (g.flags & GAMEFLAG_PANTOEND) {
    VEXO_CameraPanToEnd();
  } else if (g.flags & GAMEFLAG_FOLLOWTARGET) {
    const Vec3 ball = g.ball ? WorldPosition(g.ball) : Vec3{0, 0, 0};
    // No turn at mid-pitch, growing towards the ends and with x: at y = 173.88 and x = 119.84 both
    // factors are 1 and the angle is a quarter of pi.
    const float angle = (ball.y / -g.halfLength) * (kPi / 4) * ((ball.x - g.halfWidth) / g.pitchWidth);
    // Any target other than the ball counts as a player and gets the steeper tilt.
    VEXO_CameraFollowTarget(angle, g.cameraTarget != g.ball, dt);
  }
  if (g.camera) Container_SetPosition(g.camera, g.tilt, 0, 0, -g.currentDistance);
}

void VEXO_CameraPanToEnd(void) {
  VexoGame& g = vexoGame;
  g.cameraOffset = {0, 0, 0};
  // Both containers are set back to a fixed orientation first, as the rotations below add to what
  // is there; panYaw alone carries the pan from step to step.
  Container_SetOrientation(g.yaw, Container_GetParent(g.yaw), 0, 0, 1, 0, 1, 0);
  Container_SetOrientation(g.tilt, g.yaw, 0, 0, 1, 0, 1, 0);
  Container_AddRotation(g.tilt, scene::CombineType::Before, 1, 0, 0, -0.5f);
  // 0.04 radians per 1/25 s, which is one radian a second. The pan stops at -0.2, or with the ends
  // swapped at pi - 0.2.
  const float step = 0.04f * g.frameTime;
  if (g.endsSwapped) {
    const float limit = kPi - 0.2f;
    g.panYaw = (g.panYaw + step < limit) ? g.panYaw + step : limit;
  } else {
    g.panYaw = (g.panYaw - step > -0.2f) ? g.panYaw - step : -0.2f;
  }
  Container_AddRotation(g.yaw, scene::CombineType::Before, 0, 0, 1, g.panYaw);
}

void VEXO_CameraFollowTarget(float angle, int isPlayer, float dt) {
  VexoGame& g = vexoGame;
  // Eases between the tilt for the ball and the steeper one for a player instead of jumping when
  // the target changes.
  g.followTilt = VEXO_Smooth(g.followTilt, isPlayer ? -1.3f : -0.75f, dt);
  // Used by FollowTargetOverGround on the next drawn step.
  g.cameraOffset = {-2, 0, 0};
  Container_SetOrientation(g.yaw, Container_GetParent(g.yaw), 0, 0, 1, 0, 1, 0);
  Container_SetOrientation(g.tilt, g.yaw, 0, 0, 1, 0, 1, 0);
  Container_AddRotation(g.tilt, scene::CombineType::Before, 1, 0, 0, g.followTilt);
  Container_AddRotation(g.yaw, scene::CombineType::Before, 0, 0, 1, angle - kPi / 2);
}

void VEXO_SelectCameraTarget(int team, int number) {
  VexoGame& g = vexoGame;
  // Team -1 stands for the ball; other values are simulation slots and go through the display
  // mapping.
  if (team == -1) {
    g.cameraTarget = g.ball;
    return;
  }
  const int d = VEXO_DisplayTeam(team);
  if (d < 0 || d >= VEXO_DISPLAYTEAMS || number < 0 || number >= VEXO_TEAMSIZE) return;
  // Null for a player without a model; the follow code checks for that and stays where it is.
  g.cameraTarget = g.players[d][number].model;
  VEXO_TriggerGoalEffect();
}

int VEXO_GetCameraQuadrant(void) {
  if (vexoGame.yaw == nullptr) return 0;
  scene::Vector3 direction, up;
  Container_GetOrientation(vexoGame.yaw, nullptr, &direction, &up);
  // The larger part of the yaw container's up vector on the ground decides: +y is 0, +x is 1, -y
  // is 2 and -x is 3. A tie goes to y.
  if (std::fabs(up.y) >= std::fabs(up.x)) return up.y > 0 ? 0 : 2;
  return up.x > 0 ? 1 : 3;
}

// ---- Keys and controllers ------------------------------------------------------------------

void VEXO_InitControls(void) {
  ControlMap& one = vexoGame.controls[0];
  ControlMap& two = vexoGame.controls[1];
  one = ControlMap{};
  two = ControlMap{};
  one.device = 0;
  one.left = KEY_CURSORLEFT, one.right = KEY_CURSORRIGHT, one.up = KEY_CURSORUP, one.down = KEY_CURSORDOWN;
  one.passKey = KEY_RIGHTCTRL, one.shootKey = KEY_RIGHTSHIFT;
  // Without a joystick the second player falls back to the keyboard, with the keys set below.
  two.device = Input_InitJoystick(nullptr, Main_GetWindow(), &two.joystick) ? 1 : 0;
  two.left = KEY_Z, two.right = KEY_X, two.up = KEY_F, two.down = KEY_C;
  two.passKey = KEY_SPACE, two.shootKey = KEY_G;
  std::memcpy(one.directions, kDirections, sizeof kDirections);
  std::memcpy(two.directions, kDirections, sizeof kDirections);
}

namespace {

// Controller flags: 0x1 left, 0x2 right, 0x4 up, 0x8 down, 0x10 shoot, 0x20 pass; -1 when
// the player's device is not read.
int ReadControlFlags(ControlMap& map) {
  int flags = 0;
  if (map.device == 0) {
    if (KeyDown(map.left)) flags |= 0x1;
    if (KeyDown(map.right)) flags |= 0x2;
    if (KeyDown(map.up)) flags |= 0x4;
    if (KeyDown(map.down)) flags |= 0x8;
    if (KeyDown(map.shootKey)) flags |= 0x10;
    if (KeyDown(map.passKey)) flags |= 0x20;
    return flags;
  }
  if (map.device != 1 && map.device != 2) return -1;
  // Fetches the state first; deflections up to 500 either way count as centred.
  Input_ReadJoystick(&map.joystick);
  if (map.joystick.x < -500) flags |= 0x1;
  if (map.joystick.x > 500) flags |= 0x2;
  if (map.joystick.y >= 501) flags |= 0x4;
  if (map.joystick.y < -500) flags |= 0x8;
  if (map.joystick.button1) flags |= 0x10;
  if (map.joystick.button2) flags |= 0x20;
  return flags;
}

// Turns a button that is down into a single press: pressed is 1 on the first reading and 0 while
// held stays 1. For the throwing team the button sets a throw flag instead and both fields are
// left alone.
void ReadButton(int pad, bool down, int throwFlag, uint8_t& pressed, uint8_t& held) {
  if (!down) {
    held = 0;
  } else if (pad == vexoGame.throwerTeam) {
    vexoGame.flags |= throwFlag;
  } else {
    pressed = held ? 0 : 1;
    held = 1;
  }
}

}  // namespace

void VEXO_ReadController(int pad, TeamController* controller) {
  VexoGame& g = vexoGame;
  // Reads when the next frame will be drawn; on the other steps the controller keeps its last
  // values.
  if (pad < 0 || pad > 1 || g.skipCounter > 0.0f) return;
  ControlMap& map = g.controls[pad];
  const int flags = ReadControlFlags(map);
  if (flags < 0) return;
  controller->direction = 0;
  controller->aExtra = 0;
  controller->bExtra = 0;
  // With no throw released, old presses are wiped. Once the ball has left the hand, the noted
  // throw button is handed to the simulation as a press, so the throw happens in step with the
  // animation.
  if (g.releasedThrowTeam == -1) {
    controller->aPressed = 0;
    controller->bPressed = 0;
  } else if (g.flags & GAMEFLAG_THROWBUTTON1) {
    controller->aPressed = 1;
  } else if (g.flags & GAMEFLAG_THROWBUTTON2) {
    controller->bPressed = 1;
  }
  const int quadrant = VEXO_GetCameraQuadrant();
  controller->cameraQuadrant = quadrant;
  const int* row = map.directions[quadrant];
  // The codes are chosen so that a sum tells the directions apart. In quadrant 0 left is 6 and up
  // 2, so both give 8, while right and down give 3 + 1 = 4. Left wins over right and down over up.
  int direction = 0;
  if (flags & 0x1) direction = row[0];
  else if (flags & 0x2) direction = row[1];
  if (flags & 0x8) direction += row[3];
  else if (flags & 0x4) direction += row[2];
  controller->direction = static_cast<uint8_t>(direction);
  ReadButton(pad, (flags & 0x10) != 0, GAMEFLAG_THROWBUTTON1, controller->aPressed, controller->aHeld);
  ReadButton(pad, (flags & 0x20) != 0, GAMEFLAG_THROWBUTTON2, controller->bPressed, controller->bHeld);
}

// Gives computer players' throw-ins the same detour. Before the release a press is taken from the
// controller and kept as a throw flag, which starts the animation; after it the press is put back.
// Outside the throw-in phase nothing is touched.
void VEXO_RelayButtons(TeamController* controller) {
  VexoGame& g = vexoGame;
  if (simWorld.phase.phase != PHASE_THROW_IN) return;
  if (g.releasedThrowTeam == -1) {
    if (controller->aPressed) {
      controller->aPressed = 0;
      g.flags |= GAMEFLAG_THROWBUTTON1;
    } else if (controller->bPressed) {
      controller->bPressed = 0;
      g.flags |= GAMEFLAG_THROWBUTTON2;
    }
  } else if (g.flags & GAMEFLAG_THROWBUTTON1) {
    controller->aPressed = 1;
    controller->bPressed = 0;
  } else if (g.flags & GAMEFLAG_THROWBUTTON2) {
    controller->aPressed = 0;
    controller->bPressed = 1;
  }
}

int VEXO_PollNop(void) { return 0; }

int VEXO_HandleKeys(float scale) {
  VexoGame& g = vexoGame;
  if (KeyPressed(KEY_TAB)) PreviewKit();
  if (KeyPressed(KEY_ZERO)) VEXO_PlayMatchMode(0);
  if (KeyPressed(KEY_ONE)) VEXO_PlayMatchMode(1);
  if (KeyPressed(KEY_TWO)) VEXO_PlayMatchMode(2);
  if (KeyPressed(KEY_P)) VEXO_TogglePauseScreen();
  HandleCameraKeys(scale);
  if (g.viewport) Viewport_SmoothSetField(g.viewport, g.fieldOfView);
  if ((g.flags & GAMEFLAG_AUTOCAMERA) && g.ball) {
    const Vec3 ball = WorldPosition(g.ball);
    // Two points on the pitch's long axis, three quarters of the way to each end, at y of about
    // -130.4 and 130.4.
    const Vec3 goals[2] = {{0, 0.75f * g.halfLength, 0}, {0, -0.75f * g.halfLength, 0}};
    VEXO_ZoomByNearest(&ball, 50, 70, 200, goals, 2);
  }
  // After the zoom above, so that its wanted distance takes effect in this same step.
  VEXO_UpdateCamera(g.frameTime);
  if (g.stadium) Stadium_Animate(g.stadium, g.frameTime);
  Sound3D_Update();
  // After the camera update, which in the pan and follow modes rebuilds the yaw orientation and
  // would wipe out a turn made earlier. There it acts as a fixed extra angle; in the free mode it
  // adds up.
  if ((g.flags & GAMEFLAG_AUTOROTATE) && g.yaw)
    Container_AddRotation(g.yaw, scene::CombineType::Before, 0, 0, -1, 0.01f * scale);
  return 1;
}

// ---- Players, ball, officials and sounds ---------------------------------------------------

int VEXO_DisplayTeam(int team) {
  // The mapping undoes itself, so it also leads from display team to slot. The officials' team
  // passes through unchanged.
  if (vexoGame.endsSwapped && (team == 0 || team == 1)) return 1 - team;
  return team;
}

void VEXO_PlacePlayer(int team, int number, float position[3], float facing[3], PitchObject* object) {
  VexoGame& g = vexoGame;
  // During a replay Replay_Play places the models, and the simulation must not move them as well.
  if (g.flags & GAMEFLAG_REPLAYPLAYING) return;
  const int d = VEXO_DisplayTeam(team);
  PlayerDisplay* record = VEXO_GetPlayerDisplay(d, number);
  if (record == nullptr) return;
  if (g.skipCounter <= 0.0f) {
    if (team == 0 || team == 1) {
      Container* marker = ControlMarker(team);
      if (marker && number == simWorld.measure.controlled[team])
        Container_SetPosition(marker, nullptr, position[0], position[1], position[2] - 0.1f);
    }
    PlaceShadow(d, number, position);
    if (record->model) {
      // Read before MoveModel moves the model, so the distance covers the whole stretch since the
      // last drawn step.
      const Vec3 old = WorldPosition(record->model);
      const Vec3 now = {position[0], position[1], position[2]};
      record->distanceMoved = Vec3_Distance(&now, &old);
      // Chooses the activity before the model moves: MoveModel then advances the animation that
      // was just set. Without an object the state is -1 and the player simply runs or stands.
      if (!ShowSpecialState(*record, d, number, object ? object->state : -1)) ShowOrdinaryMotion(*record, d, number);
      MoveModel(*record, position, facing);
    }
  }
  // Runs on undrawn steps too, so the end of a throw-in is not missed. It clears the throw flags
  // and frees the ball from the model.
  if ((team == 0 || team == 1) && Sim_FinishAnimation(d, number) == STATE_THROW_IN) ClearThrowIn();
}

void VEXO_PlaceBall(float position[3]) {
  VexoGame& g = vexoGame;
  if (g.skipCounter <= 0.0f && g.ball) {
    Vec3 p = {position[0], position[1], position[2] - g.ballSize / 2};
    if (g.ballNull) {
      // The ball sits at the origin of the thrower's ball part; its world place is read back so
      // that the shadows fall beneath it.
      Container_SetPosition(g.ball, g.ballNull, 0, 0, 0);
      p = WorldPosition(g.ball);
    } else {
      const Vec3 delta = {p.x - g.lastBallPosition.x, p.y - g.lastBallPosition.y, p.z - g.lastBallPosition.z};
      const float length = Vec3_Length(&delta);
      // A shorter move gives no dependable direction to roll in, so the ball keeps its
      // orientation.
      if (length > 0.01f) {
        Container_SetOrientation(g.ball, nullptr, delta.x, delta.y, delta.z, 0, 0, -1);
        // The orientation was just set anew along the path, so the whole roll so far is applied,
        // not the last piece: 1 unit at ball size 2 adds 0.5 radians.
        g.totalRoll += length / g.ballSize;
        Container_AddRotation(g.ball, scene::CombineType::Before, 1, 0, 0, g.totalRoll);
      }
      Container_SetPosition(g.ball, nullptr, p.x, p.y, p.z);
      g.lastBallPosition = p;
    }
    PlaceBallShadows(p);
  }
  const int slot0 = g.endsSwapped ? 1 : 0;  // the slot of display team 0
  // Passed on with every call, drawn or not, and ordered by display team so that each country
  // keeps its side of the panel.
  Panel_SetScore(simWorld.score[slot0], simWorld.score[1 - slot0]);
}

int VEXO_PlaySample(int sample, int) {
  if (sample < 0 || sample >= VEXO_SAMPLES) return 0;
  Sound3D_Play(SOUND3D_PLAY_NORMAL, nullptr, vexoGame.samples[sample], 0, nullptr);
  return 0;
}

void VEXO_MarkShot(int, int, PitchObject* object) {
  if (object) object->state = STATE_SHOOT;
}

void VEXO_MarkPass(int, int, PitchObject* object) {
  // A throw-in may end in a pass, but its state must last, or ShowSpecialState would leave the
  // throwing animation halfway.
  if (object && object->state != STATE_THROW_IN) object->state = STATE_PASS;
}

void VEXO_LoadSounds(void) {
  // The engine's sound is left as start-up made it: with -nosound (or no device) the samples
  // fail to load and playing them does nothing.
  for (int i = 0; i < VEXO_SAMPLES; i++) vexoGame.samples[i] = Sound3D_Load(kSampleNames[i], 0, 0, 0);
}

void VEXO_SetPlayerActivity(PlayerDisplay* record, int activity, int, int) {
  // An unknown activity leaves the record and its running animation untouched.
  if (activity < 0 || activity >= ACTIVITY_COUNT) return;
  // Stored even without a model, because the replay records and compares this field.
  record->activity = activity;
  if (record->model) Container_SetActivity(record->model, kActivityNames[activity]);
  VEXO_SetPlayerAnimTime(record, 0.0f);
}

void VEXO_SetPlayerAnimTime(PlayerDisplay* record, float time) {
  if (record->model) Container_SetAnimationTime(record->model, time);
  // With the overrun at 0 the new animation does not count as finished.
  record->animationOverrun = 0.0f;
  record->animationTime = time;
}

// Null when the player has no model; ShowThrowIn then asks again on later drawn steps.
Container* VEXO_FindBallNull(PlayerDisplay* record) {
  if (record->model == nullptr) return nullptr;
  return Container_SearchTree(record->model, Container_FormatPartName(record->model, "Ball_Null", nullptr), 0, nullptr);
}

void VEXO_OnTriggerFrame(Container* model, void*) {
  // The record is the one MakePlayerModels attached to the clone; a model without one is ignored.
  if (auto* record = static_cast<PlayerDisplay*>(Container_GetUserData(model)))
    record->stateFlags |= PLAYER_TRIGGERREACHED;
}

int VEXO_GetShirtNumber(void* record) { return static_cast<PlayerDisplay*>(record)->number; }

PlayerDisplay* VEXO_GetPlayerDisplay(int team, int number) {
  if (team < 0 || team >= VEXO_DISPLAYTEAMS || number < 0 || number >= VEXO_TEAMSIZE) return nullptr;
  return &vexoGame.players[team][number];
}

Container* VEXO_GetBall(void) { return vexoGame.ball; }

void VEXO_TriggerGoalEffect(void) {
  const uint32_t now = Main_GetTime();
  // Starts at most once for calls in quick succession. The time is noted even when nothing starts,
  // so a second without calls has to pass. The unsigned difference stays right when the timer
  // wraps.
  if (now - vexoGame.lastGoalEffectTime > 1000) {
    vexoGame.fieldOfView = 0.55f;
    Effects_Start(vexoGame.goalEffect, vexoGame.camera, nullptr, VEXO_EffectDone, 0);
  }
  vexoGame.lastGoalEffectTime = now;
}

void VEXO_TriggerSpareGoalEffect(int index) {
  if (index < 0 || index >= VEXO_SPAREGOALEFFECTS) return;
  const uint32_t now = Main_GetTime();
  // The same waiting time as the main goal effect, but kept separately for each spare.
  if (now - vexoGame.lastSpareGoalEffectTimes[index] > 1000)
    Effects_Start(vexoGame.spareGoalEffects[index], vexoGame.camera, nullptr, VEXO_EffectDone, 0);
  vexoGame.lastSpareGoalEffectTimes[index] = now;
}

void VEXO_StartReplayEffect(void) { Effects_Start(vexoGame.replayEffect, vexoGame.camera, nullptr, nullptr, 0); }

void VEXO_EffectDone(int) {}

// Returns the flag bit itself, so test it for nonzero rather than for 1.
int VEXO_IsReplayPlaying(void) { return vexoGame.flags & GAMEFLAG_REPLAYPLAYING; }

// ---- In-match menus and pause ----------------------------------------------------------------

namespace {

int QuitPromptOpen(void) { return vexoGame.quitPrompt && vexoGame.quitPrompt->open; }

// The simulation holds while the pause screen, the quit prompt or a replay holds it, so that
// releasing one of them never lets the match run under another.
void ApplyPause(void) {
  const int held = GAMEFLAG_PAUSESCREEN | GAMEFLAG_PAUSED | GAMEFLAG_REPLAYPLAYING;
  Sim_SetPaused((vexoGame.flags & held) || QuitPromptOpen() ? 1 : 0);
}

void DrawAndUpdate(MenuWindow* window) {
  Menu_DrawWindow(window, vexoGame.frameTime);
  Menu_UpdateWindow(window);
}

void DrawQuitQuestion(void) {
  Font* font = vexoGame.toolTipFont;
  const char* text = Language_GetText(LS_AYSQuit);
  if (!font || !text) return;
  int x = 0, y = 0;
  Panel_LayoutText(text, font, PANEL_CENTRE, 0, Main_GetAppHeight() / 2, &x, &y, -1);
  Font_PrintF(font, x, y, "%s", text);
}

}  // namespace

void VEXO_UpdateOverlays(void) {
  VexoGame& g = vexoGame;
  // Remembered before the window is updated, because a button pressed in that update can close the
  // prompt; the pointer is still drawn for a window shown in this frame.
  const int promptShown = QuitPromptOpen();
  if (promptShown) DrawAndUpdate(g.quitPrompt);
  // Asked again after the update: a prompt just answered must not pause the match anew.
  if (QuitPromptOpen()) {
    VEXO_SetPauseScreen(0);
    VEXO_SetPaused(1);
    DrawQuitQuestion();
  }
  const int panelShown = g.replayPanel && g.replayPanel->open;
  if (panelShown) DrawAndUpdate(g.replayPanel);
  if (promptShown || panelShown) Menu_DrawPointer();
  // Cleared after both windows had their turn, so that one release does not count again on the
  // next frame.
  Input_ClearMouseRelease();
}

void VEXO_TickSelected(MenuButton* button) {
  // Lifts the pause that VEXO_UpdateOverlays sets while the prompt is open.
  VEXO_SetPaused(0);
  if (!button) return;
  if (button->id == 1) {
    // Quitting ends a replay first: the next run starts with none.
    if (vexoGame.flags & GAMEFLAG_REPLAYPLAYING) Replay_Enable(0);
    Sim_RequestQuit();
  }
  if ((button->id == 1 || button->id == 2) && vexoGame.quitPrompt) Menu_CloseWindow(vexoGame.quitPrompt);
  // Needed once more: the pause was lifted above while the prompt still counted as open, and its
  // closing alone does not tell the simulation.
  ApplyPause();
}

void VEXO_AdjustAlphaIntensity(MenuButton*) { Image_SetAlpha(vexoGame.alpha); }

// Has a flag of its own, apart from the one of VEXO_SetPaused, so that either can be lifted
// without disturbing the other.
void VEXO_SetPauseScreen(int on) {
  if (on)
    vexoGame.flags |= GAMEFLAG_PAUSESCREEN;
  else
    vexoGame.flags &= ~GAMEFLAG_PAUSESCREEN;
  ApplyPause();
}

void VEXO_TogglePauseScreen(void) { VEXO_SetPauseScreen(!(vexoGame.flags & GAMEFLAG_PAUSESCREEN)); }

void VEXO_SetPaused(int on) {
  if (on)
    vexoGame.flags |= GAMEFLAG_PAUSED;
  else
    vexoGame.flags &= ~GAMEFLAG_PAUSED;
  ApplyPause();
}
