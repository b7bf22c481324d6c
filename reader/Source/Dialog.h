// The tool's dialogs: About, File Load Options, HMD Conversion options, Texture Loader,
// View options, Render options, the colour picker, Scene view, Planar Texture Wrap,
// Animation rotation ordering and String Box. Modal ones answer their caller; modeless ones
// write straight into the option records that the frame update reads.
#pragma once

#include <cstdint>

#include "mesh.h"
#include "platform/scene/SceneLayer.h"
#include "platform/ui/Dialog.h"

namespace reader {

struct ViewOptions;
struct RenderOptions;
struct TextureSearch;

// `FileLoadFlags`.
enum : uint32_t { LOAD_MANUAL_SEARCH = 0x01, LOAD_FLAT_NORMALS = 0x02, LOAD_FORCE_SEARCH = 0x04 };

// `HmdOptionFlags`.
enum : uint32_t {
  HMD_WRITE_TEXTURES = 0x01, HMD_FLAT = 0x02, HMD_WRAPPED_POLYS = 0x04, HMD_INVERT_X = 0x08, HMD_INVERT_Y = 0x10,
  HMD_INVERT_Z = 0x20, HMD_INVERT_WINDING = 0x40,
};

void ShowAboutDialog();
void AskFileLoadOptions(uint32_t* flags);
void AskHmdOptions(uint32_t* flags, float* scaleX, float* scaleY, float* scaleZ, const platform::scene::Box3& box);
bool AskTextureFile(const char* textureName, TextureSearch* search);
void ShowViewOptions(ViewOptions* options);
void ShowRenderOptions(RenderOptions* options);
void PickColour(float* red, float* green, float* blue);
void ShowSceneTree(platform::scene::Frame* root);
void RefreshSceneTree();
void AskTextureWrap(PlanarWrapFlips* flips);
void ShowAnimOrder();
bool AskStringFromList(const char* title, const char* const* strings, int count, int* selection);

// Reads a scale text: true with the number for a finite floating-point number.
bool ReadScaleText(const char* text, float* value);

// The open modeless dialogs (null when closed), for tests and the tool's loop.
platform::ui::Dialog* ViewOptionsDialog();
platform::ui::Dialog* RenderOptionsDialog();
platform::ui::Dialog* SceneTreeDialog();
// The 16 custom colours of the colour picker (0x00BBGGRR), filled with greys at first use.
const uint32_t* CustomColours();

// Control identifiers the tests drive.
enum {
  IDC_MANUAL_SEARCH = 1073, IDC_FORCE_SEARCH = 1096, IDC_FLAT_NORMALS = 1079, IDC_WRAP_OPTIONS = 1085,
  IDC_LOAD_OK = 1001,
  IDC_HMD_FLAT = 1080, IDC_HMD_TEXTURES = 1081, IDC_HMD_WRAPPED = 1091, IDC_HMD_INVERT_X = 1092,
  IDC_HMD_INVERT_Y = 1093, IDC_HMD_INVERT_Z = 1094, IDC_HMD_WINDING = 1095, IDC_HMD_OBJECT = 1104,
  IDC_HMD_SIZE = 1103, IDC_HMD_SCALE_X = 1099, IDC_HMD_SCALE_Y = 1101, IDC_HMD_SCALE_Z = 1100, IDC_HMD_OK = 1082,
  IDC_TEX_NAME = 1097, IDC_TEX_SIZE = 1093, IDC_TEX_DEPTH = 1094, IDC_TEX_SEARCH_FIRST = 1089, IDC_TEX_OK = 1,
  IDC_TEX_BROWSE = 1086, IDC_TEX_SKIP = 1087,
  IDC_VIEW_OBJECT = 1004, IDC_VIEW_CAMERA = 1005, IDC_VIEW_NONE = 1012, IDC_ZOOM_OBJECT_OUT = 1009,
  IDC_ZOOM_OBJECT_IN = 1008, IDC_ZOOM_CAMERA_OUT = 1010, IDC_ZOOM_CAMERA_IN = 1011, IDC_VIEW_RESET = 1007,
  IDC_GRID_SIZE_BAR = 1068, IDC_GRID_RESOLUTION_BAR = 1069, IDC_GRID_ON = 1070, IDC_VIEW_OK = 1006,
  IDC_GOURAUD = 1076, IDC_FLAT = 1077, IDC_PERSPECTIVE = 1024, IDC_DITHER = 1026, IDC_BILINEAR = 1027,
  IDC_BACK_PLANE_BAR = 1022, IDC_FIELD_BAR = 1023, IDC_RENDER_OK = 1067,
  IDC_TREE = 1071, IDC_TREE_OK = 1, IDC_TREE_REFRESH = 1072,
  IDC_WRAP_OK = 1083,
  IDC_ORDER_XYZ = 1098, IDC_ORDER_YZX = 1099, IDC_ORDER_ZXY = 1101, IDC_ORDER_XZY = 1100, IDC_ORDER_YXZ = 1102,
  IDC_ORDER_ZYX = 1103, IDC_ZXY_SHORTCUT = 1105, IDC_SPLINE = 1106, IDC_ORDER_OK = 1,
  IDC_STRING_LIST = 1110,
  IDC_HAIR_PREV = 1123, IDC_HAIR_COLOUR = 1119, IDC_HAIR_NEXT = 1124, IDC_FACE_PREV = 1126, IDC_FACE_CUSTOM = 1125,
  IDC_FACE_NEXT = 1127, IDC_TOP_PREV = 1129, IDC_TOP_CUSTOM = 1128, IDC_TOP_NEXT = 1130, IDC_SHORTS_PREV = 1132,
  IDC_SHORTS_CUSTOM = 1131, IDC_SHORTS_NEXT = 1133, IDC_PLAY_SOUNDS = 1134, IDC_PLAY_STOP = 1116,
  IDC_D3D_DRIVER = 1109, IDC_D3D_DEVICE = 1112, IDC_D3D_MODE = 1113, IDC_D3D_DRIVER_TEXT = 1111,
  IDC_D3D_DEVICE_TEXT = 1114, IDC_D3D_MODE_TEXT = 1115,
};

// ---- The football editor ("Change your footballer!!!!") ---------------------------------------

struct FootballConfig;

// Opens the editor once, beside the preview; its first opening reads the configuration.
// While it is open, the command brings it to the front.
void ShowFootballEditor(FootballConfig* config);
void PlayButtonSound();
void PlayFootballSound();
void StopFootballSounds();
platform::ui::Dialog* FootballEditorDialog();
// Tests replace the sound player (path null: stop every sound), the texture prompt and the
// colour picker (false: cancelled); null restores the real one.
using FootballSoundPlayer = bool (*)(const char* path, uint32_t flags);
void SetFootballSoundPlayerForTesting(FootballSoundPlayer player);
using FootballTexturePrompt = platform::scene::Texture* (*)(const char* what);
void SetFootballTexturePromptForTesting(FootballTexturePrompt prompt);
using FootballColourPicker = bool (*)(float* rgb);
void SetFootballColourPickerForTesting(FootballColourPicker picker);
// Forgets the editor so that a test may open it again (the configuration stays the caller's).
void ResetFootballEditorForTesting();

// ---- GUI items: dialogs described by lists of control objects ------------------------------

class GUIItem {
 public:
  explicit GUIItem(int32_t id);
  GUIItem(int32_t id, GUIItem* next);
  virtual ~GUIItem();  // deletes the rest of its list
  virtual int Process(platform::ui::Dialog* dialog, int32_t control, uintptr_t wParam, intptr_t lParam);
  virtual int Init(platform::ui::Dialog* dialog, int32_t control);
  virtual int End(platform::ui::Dialog* dialog, int32_t control);
  int32_t GetID() const { return id; }
  GUIItem*& Next() { return next; }

 protected:
  int32_t id;
  GUIItem* next;
};

class GUIButton : public GUIItem {
 public:
  explicit GUIButton(int32_t id) : GUIItem(id) {}
  GUIButton(int32_t id, GUIItem* next) : GUIItem(id, next) {}
  int Process(platform::ui::Dialog* dialog, int32_t control, uintptr_t wParam, intptr_t lParam) override;
  int Init(platform::ui::Dialog* dialog, int32_t control) override;
};

class GUIText : public GUIItem {
 public:
  GUIText(int32_t id, const char* text);
  GUIText(int32_t id, GUIItem* next, const char* text);
  ~GUIText() override;
  int Process(platform::ui::Dialog* dialog, int32_t control, uintptr_t wParam, intptr_t lParam) override;
  int Init(platform::ui::Dialog* dialog, int32_t control) override;
  // Sets the control's text in the dialog being run; the stored text stays.
  virtual int SetText(const char* text);

 private:
  char* text;
};

class GUIEndButton : public GUIButton {
 public:
  GUIEndButton(int32_t id, int32_t result) : GUIButton(id), result(result) {}
  GUIEndButton(int32_t id, GUIItem* next, int32_t result) : GUIButton(id, next), result(result) {}
  int Process(platform::ui::Dialog* dialog, int32_t control, uintptr_t wParam, intptr_t lParam) override;

 private:
  int32_t result;
};

// Runs the dialog of the template identifier modally (flags bit 0, modeless, is not kept:
// the caller deletes the lists after the run) and answers the end button's result, 1 when
// the dialog could not be shown.
int RunGUIDialog(int32_t templateId, GUIItem* items, GUIItem* endButtons, uint32_t flags);
void GUIDialogProc(platform::ui::Dialog& dialog, platform::ui::DialogEvent event, int id, int notification,
                   void* context);
platform::ui::Dialog* GetGUIDialogWindow();
void ShowDirect3DSetup();

}  // namespace reader
