/*
 * Runs the viewer program: it creates the window, sets up the display and the scene, then turns
 * messages into commands, input state and frames until told to quit. A pass of the loop takes one
 * message, or draws a frame when the queue is empty. The window procedure keeps the client size,
 * keys and mouse up to date and hands menu choices to OnCommand, which opens dialogs or passes a
 * chosen file to the loader for its kind. A new model replaces the old through ClearModel, and the
 * kind stored in gViewer decides how the old one is let go. Shutdown takes the scene first and the
 * display last.
 */
#include "MainWindow.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BSP.h"
#include "Dbug.h"
#include "Debug.h"
#include "Dialog.h"
#include "Display.h"
#include "Grid.h"
#include "UVis.h"
#include "anim.h"
#include "control.h"
#include "football.h"
#include "SplitTest.h"
#include "platform/sound/SoundPlayer.h"
#include "lw.h"
#include "lws.h"
#include "mesh.h"
#include "parse.h"
#include "hmd.h"
#include "platform/system/Process.h"
#include "platform/system/System.h"
#include "platform/ui/Dialog.h"

namespace reader {

namespace window = platform::window;
namespace ui = platform::ui;

namespace {

MainWindowState gMain;
ViewerState gViewer;
MouseState gMouse;
// Both key tables are indexed by virtual-key code, so a code must be checked against 256 before it
// is used here.
uint8_t gKeyDown[256];
uint32_t gKeyRepeat[256];
// The one scene record. LoadScene fills it and ClearModel frees it, so two scenes can't be held at
// once.
SceneFile gSceneFile;
// Storage for the two kinds of object drawn by a user visual. The immediateBuilt and prelitBuilt
// flags in gViewer say whether they hold anything that must be freed.
ImmediateObject gImmediate;
ImmediateObject gPrelit;

// The values last pushed to the device, viewport and mesh. ApplyRenderOptions compares the user's
// options with these and pushes only what differs.
struct AppliedRenderOptions {
  float backClippingPlane = 0, fieldOfView = 0;
  bool flat = false, perspectiveCorrection = false, dithering = false, bilinear = false;
  // Set when the remembered values can't be relied on, because the display was set up again; the
  // next frame then pushes every option.
  bool pushAll = false;
};
AppliedRenderOptions gApplied;

bool gFirstFrame = true;
uint32_t gPreviousTime = 0;

void DefaultFatalExit(int status) { std::exit(status); }
// The way out after a fatal error. It can be replaced through SetFatalExitForTesting, and a
// replacement may return, so code after QuitProgram(true) can still run.
FatalExit gFatalExit = DefaultFatalExit;

const char* const kTitle = "LightWave Object Reader";

uint32_t TimeGetTime() {
  // The clock starts at the first call, which returns about 0. The 32-bit count wraps after some
  // 49.7 days; a difference of two readings stays right across the wrap because the subtraction is
  // unsigned.
  static const auto start = std::chrono::steady_clock::now();
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

void ShowBox(const char* text, const char* caption) {
  platform::ShowMessageBox(text, caption, platform::MessageBoxButtons::Ok);
}

// Queues the quit instead of acting at once: RunLoopPass ends the loop when it takes this message,
// and WinMain then goes on to the normal shutdown.
void PostQuit() {
  window::Message message = {};
  message.type = window::MessageType::Quit;
  window::PostMessage(message);
}

// ---- Menu resource 101 -------------------------------------------------------------------------

const ui::MenuItem kLoadLightWave[] = {
    {"Retained Mode .LWO file...\tCtrl+O", CMD_LOAD_LWO, nullptr, 0},
    {"Immediate Mode .LWO file", CMD_LOAD_LWO_IMMEDIATE, nullptr, 0},
};
// An entry that opens a submenu has command 0 and gives the submenu's length as its last field.
// That number is written by hand, so it must change along with the array it counts.
const ui::MenuItem kLoad[] = {
    {"LightWave File", 0, kLoadLightWave, 2},
    {".MSH File", CMD_LOAD_MSH, nullptr, 0},
    {".X File", CMD_LOAD_X, nullptr, 0},
};
const ui::MenuItem kSaveHmd[] = {
    {"Binary .HMD", CMD_SAVE_HMD, nullptr, 0},
    {"Processed .LAB", CMD_SAVE_LAB_PROCESSED, nullptr, 0},
    {"Unprocessed .LAB", CMD_SAVE_LAB, nullptr, 0},
};
const ui::MenuItem kSave[] = {
    {"HMD", 0, kSaveHmd, 3},
    {".X File", CMD_SAVE_X, nullptr, 0},
    {".MSH File", CMD_SAVE_MSH, nullptr, 0},
};
const ui::MenuItem kFile[] = {
    {"Load", 0, kLoad, 3},
    {"Save", 0, kSave, 3},
    {"E&xit\tCtrl+C", CMD_EXIT, nullptr, 0},
};
const ui::MenuItem kLighting[] = {
    {"&Ambient Light Colour", CMD_AMBIENT_COLOUR, nullptr, 0},
    {"&Directional Light Colour", CMD_DIRECTIONAL_COLOUR, nullptr, 0},
};
const ui::MenuItem kView[] = {
    {"&Input options\tCtrl+I", CMD_INPUT_OPTIONS, nullptr, 0},
    {"&Lighting", 0, kLighting, 2},
    {"&Choose device...\tCtrl+D", CMD_CHOOSE_DEVICE, nullptr, 0},
    {"&Render options...\tCtrl+R", CMD_RENDER_OPTIONS, nullptr, 0},
    {"&Tree View...\tCtrl T", CMD_TREE_VIEW, nullptr, 0},
    {"&Background Colour", CMD_BACKGROUND, nullptr, 0},
};
const ui::MenuItem kHelp[] = {{"&About", CMD_ABOUT, nullptr, 0}};
const ui::MenuItem kOther[] = {
    {"Split test", CMD_SPLIT_TEST, nullptr, 0},
    {"Coloured .msh", CMD_LOAD_MSH_COLOURED, nullptr, 0},
    {".LWS Animation File", CMD_LOAD_LWS_ANIMATION, nullptr, 0},
    {"Anim rotation order", CMD_ANIM_ORDER, nullptr, 0},
    {".LWS Scene", CMD_LOAD_LWS, nullptr, 0},
    {"Generate BSP Tree", CMD_BSP, nullptr, 0},
    {"Football Editor", CMD_FOOTBALL_EDITOR, nullptr, 0},
};
// The length of this array is also written by hand, in MainMenu.
const ui::MenuItem kMenu[] = {
    {"&File", 0, kFile, 3},
    {"&View", 0, kView, 6},
    {"&Help", 0, kHelp, 1},
    {"Other", 0, kOther, 7},
};

// A key that runs a command while Ctrl is held; the key is compared with the message's virtual-key
// code.
struct Accelerator {
  uint32_t key;
  int command;
};
const Accelerator kAccelerators[] = {
    {'C', CMD_EXIT}, {'D', CMD_CHOOSE_DEVICE}, {'I', CMD_INPUT_OPTIONS}, {'O', CMD_LOAD_LWO},
    {'R', CMD_RENDER_OPTIONS}, {'S', CMD_SAVE_X}, {'T', CMD_TREE_VIEW},
};

// ---- Commands ----------------------------------------------------------------------------------

struct OpenCommand {
  // OnCommand searches the table for this value before its own switch, so a command listed here
  // needs no case there.
  int command;
  const char* title;
  const char* filters;  // description, pattern, terminated
  // Selects the loader in LoadModelFile. It is not always the kind the viewer ends up with: a
  // LOAD_MSH_COLOURED file is stored as LOAD_LWO_IMMEDIATE.
  uint32_t kind;
  const char* cancelText;
};

// Each filter list spells out a \0 after its pattern, and the literal adds one more, so the list
// ends with an empty string.
const OpenCommand kOpenCommands[] = {
    {CMD_LOAD_LWO, "Load .lwo file", "LightWave Object File\0*.lwo\0", LOAD_LWO, "Could not get LightWave object file"},
    {CMD_LOAD_LWO_IMMEDIATE, "Load .lwo file", "LightWave Object File\0*.lwo\0", LOAD_LWO_IMMEDIATE,
     "Could not get LightWave object file"},
    {CMD_LOAD_MSH, "Load .msh file", "LightWave Object File\0*.msh\0", LOAD_MSH, "Could not get .msh file"},
    {CMD_LOAD_X, "Load .X file", "LightWave Object File\0*.X\0", LOAD_X, "Could not get .X file"},
    {CMD_LOAD_MSH_COLOURED, "Load .msh file", "Coloured .msh file\0*.msh\0", LOAD_MSH_COLOURED,
     "Could not get .msh file"},
    {CMD_LOAD_LWS_ANIMATION, "Load .lws file", "LightWave Scene File\0*.lws\0", LOAD_LWS_ANIMATION,
     "Could not get .lws file"},
    {CMD_LOAD_LWS, "Load .lws file", "LightWave Scene File\0*.lws\0", LOAD_LWS, "Could not get .lws file"},
};

void RunOpenCommand(const OpenCommand& open) {
  char* fileName = nullptr;
  if (AskOpenFile(open.title, nullptr, open.filters, &fileName, nullptr, false, false, true, true))
    LoadModelFile(fileName, open.kind);
  else
    ShowBox(open.cancelText, "Load file error");
  // The name is freed as soon as the load returns, so a loader must copy whatever part of the path
  // it wants to keep.
  FreeFileName(fileName);
}

void PickLightColour(scene::Light* light) {
  if (!light) return;
  const uint32_t colour = light->GetColor();
  // Unpacks red, green and blue from the high to the low byte into the range 0 to 1: a byte of
  // 0x80 becomes 128 / 255, about 0.502. The picker edits these values in place, and whatever they
  // hold afterwards is written back.
  float r = ((colour >> 16) & 0xFF) / 255.0f, g = ((colour >> 8) & 0xFF) / 255.0f, b = (colour & 0xFF) / 255.0f;
  PickColour(&r, &g, &b);
  light->SetColorRGB(r, g, b);
}

void PickBackgroundColour() {
  scene::Frame* sceneFrame = GetSceneFrame();
  if (!sceneFrame) return;
  const uint32_t colour = sceneFrame->GetSceneBackground();
  float r = ((colour >> 16) & 0xFF) / 255.0f, g = ((colour >> 8) & 0xFF) / 255.0f, b = (colour & 0xFF) / 255.0f;
  PickColour(&r, &g, &b);
  sceneFrame->SetSceneBackgroundRGB(r, g, b);
}

void SaveX() {
  if (!gViewer.currentMesh) return;  // nothing to write
  char* fileName = nullptr;
  // The && chain means the error box appears only when a name was chosen and the write then
  // failed; a cancelled dialog stays silent.
  if (AskSaveFile("Save as X file", nullptr, "D3DRM X File\0*.X\0", &fileName, nullptr, true, false, false) &&
      !Model_SaveX(gViewer.currentMesh, GetD3DRM(), fileName))
    ShowBox("Could not save the .X file", "Save file error");
  FreeFileName(fileName);
}

void SaveMsh() {
  if (!gViewer.currentMesh) return;
  char* fileName = nullptr;
  if (AskSaveFile("Save .msh file", nullptr, "Binary Mesh Format\0*.msh\0", &fileName, nullptr, false, false, false)) {
    Model model = {};
    // The file is written only if the conversion worked. The model starts zeroed and is freed on
    // either outcome, so a conversion that stops halfway is cleaned up too.
    const bool ok = Model_FromD3DRMMesh(&model, gViewer.currentMesh) && Model_WriteMsh(&model, fileName);
    Model_Free(&model);
    if (!ok) ShowBox("Could not save the .msh file", "Save file error");
  }
  FreeFileName(fileName);
}

void GenerateBspTree() {
  char* fileName = nullptr;
  if (AskOpenFile("Load .lwo file for conversion", nullptr, "LightWave Object File\0*.lwo\0", &fileName, nullptr,
                  false, false, true, true)) {
    char name[LW_NAME_SIZE];
    std::snprintf(name, sizeof(name), "%s", fileName);
    // This mesh is separate from the preview: gViewer is not touched, and the mesh is released
    // below.
    scene::Mesh* mesh = Lw_LoadObject(name, GetD3DRM(), nullptr, nullptr, 0);
    if (mesh) {
      Model model = {};
      if (Model_FromD3DRMMesh(&model, mesh)) {
        BspTree tree = {};
        if (Bsp_GenerateFromModel(&tree, &model, 1)) Bsp_FreeTree(&tree);
      }
      Model_Free(&model);
      mesh->Release();
    }
  }
  FreeFileName(fileName);
}


// ---- PlayStation export ------------------------------------------------------------------------

// A path as one argument that no program takes for an option.
std::string PathArgument(const std::string& path) { return !path.empty() && path[0] == '-' ? "./" + path : path; }

std::string ToolPath(const char* name) { return std::string(gMain.toolFolder) + "/" + name; }

// The preprocessor's command: "cpp -P -I <start folder> <input>".
std::vector<std::string> PreprocessorCommand(const std::string& input) {
  // Each argument is its own string, so spaces in a path need no quoting. An input named "-a.lab"
  // is passed as "./-a.lab".
  return {"cpp", "-P", "-I", gMain.toolFolder, PathArgument(input)};
}

// Runs the pipeline into output; on a failing program names it in a box and answers false
// (the input and any old output stay as they were).
bool RunExportPipeline(const std::vector<std::vector<std::string>>& programs, const std::vector<const char*>& names,
                       const std::string& output) {
  std::vector<platform::ProcessStatus> statuses;
  // The statuses are matched with names by index, so names must list the programs in pipeline
  // order. A false result concerns the pipeline as a whole, which is why it is reported against
  // the output file and not against a program.
  const bool set = platform::RunPipeline(programs, output, &statuses);
  for (size_t i = 0; i < statuses.size(); ++i) {
    const platform::ProcessStatus& s = statuses[i];
    // Passes over the programs that succeeded. The first one that did not is reported and ends the
    // function, so the user sees one box even if several failed.
    if (set && s.Succeeded()) continue;
    char text[2400];
    if (!set)
      std::snprintf(text, sizeof(text), "Could not write %s", output.c_str());
    else if (!s.started)
      std::snprintf(text, sizeof(text), "Could not run %s", names[i]);
    else if (s.signalled)
      std::snprintf(text, sizeof(text), "%s was ended by signal %i", names[i], s.code);
    else
      std::snprintf(text, sizeof(text), "%s failed with exit status %i", names[i], s.code);
    ShowBox(text, "HMD Error");
    return false;
  }
  return true;
}

// Asks for the options and scales; false when there is nothing to export.
bool AskExportOptions(uint32_t* flags, float scale[3]) {
  scene::Box3 box;
  gViewer.currentMesh->GetBox(box);
  const HmdBox fit = {{box.min.x, box.min.y, box.min.z}, {box.max.x, box.max.y, box.max.z}};
  // All three axes start from the same scale, computed from the mesh's box; the dialog gets them
  // by address and can change each one. The caller must already have checked that there is a
  // current mesh.
  scale[0] = scale[1] = scale[2] = Hmd_ComputeFitScale(fit);
  uint32_t answer = 0;
  AskHmdOptions(&answer, &scale[0], &scale[1], &scale[2], box);
  *flags = answer & 0x7F;
  return true;
}

// The files of one export, all named here from the name chosen: the label file written and
// the file the tools make of it (none for unprocessed labels).
struct ExportNames {
  std::string lab;
  std::string output;
};

ExportNames NamesForExport(int command, const char* chosen) {
  std::string base = chosen;
  ExportNames names;
  if (command == CMD_SAVE_HMD) {
    // The extension is stripped inside the string's own buffer, which moves the terminator but not
    // the length std::string keeps. The resize brings the two together; without it the new
    // extension would be appended after the old terminator.
    Hmd_StripHmdExtension(base.data());
    base.resize(std::strlen(base.c_str()));
    // For a chosen "man.hmd" this gives "man.lab" as the input and "man.hmd" as the output.
    names = {base + ".lab", base + ".hmd"};
  } else if (command == CMD_SAVE_LAB_PROCESSED) {
    Hmd_StripLabExtension(base.data());
    base.resize(std::strlen(base.c_str()));
    // The labels go to a name of their own because the result takes the ".lab" name: "man.lab" is
    // made from "man_tmp.lab". With one name for both, the pipeline would write over the file it
    // is reading.
    names = {base + "_tmp.lab", base + ".lab"};
  } else {
    names.lab = Hmd_LabFileName(chosen);
  }
  return names;
}

// Writes the label file under exactly the name given (the writer keeps a name ending in ".lab").
bool WriteLabels(const std::string& lab, uint32_t flags, const float scale[3]) {
  // The writer takes a buffer it may change, so it gets a copy and the caller's name stays as it
  // was.
  std::string writable = lab;
  return Hmd_WriteLab(writable.data(), gViewer.currentMesh, scale[0], scale[1], scale[2], flags);
}

void ExportBinaryHmd(const ExportNames& names, uint32_t flags, const float scale[3]) {
  // The labels are written before the tool is looked for, so without the label processor the user
  // still has the label file, as the box says.
  if (!WriteLabels(names.lab, flags, scale)) return;
  const std::string labp = ToolPath("labp");
  if (!platform::IsExecutableFile(labp)) {
    const std::string text = "The label processor " + labp + " was not found; " + names.lab + " is kept";
    ShowBox(text.c_str(), "HMD Error");
    return;
  }
  // The preprocessor's output feeds the label processor. The label file is removed only after the
  // whole pipeline succeeded; after a failure it stays for inspection.
  if (RunExportPipeline({PreprocessorCommand(names.lab), {labp}}, {"cpp", "labp"}, names.output))
    std::remove(names.lab.c_str());
}

void ExportProcessedLab(const ExportNames& names, uint32_t flags, const float scale[3]) {
  if (!WriteLabels(names.lab, flags, scale)) return;
  if (RunExportPipeline({PreprocessorCommand(names.lab)}, {"cpp"}, names.output)) std::remove(names.lab.c_str());
}

void ExportHmd(int command) {
  // The loaded flag alone is not enough: a scene sets it too but leaves currentMesh null, and the
  // steps below read the mesh.
  if (!gViewer.loaded || !gViewer.currentMesh) return;
  char* fileName = nullptr;
  const bool binary = command == CMD_SAVE_HMD;
  const bool chosen = binary ? AskSaveFile("Save .hmd file", nullptr, "HMD Binary file\0*.hmd\0", &fileName, nullptr,
                                           false, false, false)
                             : AskSaveFile("Save .lab file", nullptr, "HMD Lab Text File\0*.lab\0", &fileName,
                                           nullptr, false, false, false);
  uint32_t flags = 0;
  float scale[3];
  if (chosen && fileName && AskExportOptions(&flags, scale)) {
    const ExportNames names = NamesForExport(command, fileName);
    if (binary) ExportBinaryHmd(names, flags, scale);
    else if (command == CMD_SAVE_LAB_PROCESSED) ExportProcessedLab(names, flags, scale);
    else WriteLabels(names.lab, flags, scale);
  }
  FreeFileName(fileName);
}

// ---- Loading -----------------------------------------------------------------------------------

// The new model in place of the old; the caller refreshes the scene tree once everything
// the model shows (a user visual too) is in the scene.
void ShowMesh(scene::Mesh* mesh, uint32_t kind, bool attach) {
  // The old model has to go before the fields change. ClearModel reads the kind and mesh stored
  // there, so with the new values in place it would release the new mesh and leak the old one.
  ClearModel();
  gViewer.kind = kind;
  gViewer.loaded = true;
  // The caller's reference passes to the viewer here; ClearModel releases it.
  gViewer.currentMesh = mesh;
  // Meshes drawn by a user visual are not attached. The choice must agree with the kind, because
  // ClearModel detaches the mesh for LOAD_LWO, LOAD_MSH and LOAD_X but not for LOAD_LWO_IMMEDIATE.
  if (attach) AttachToFrame(gViewer.objectFrame, mesh);
  scene::Box3 box;
  mesh->GetBox(box);
  FitToView(box);
}

void LoadRetainedObject(const char* path) {
  uint32_t choices = 0;
  AskFileLoadOptions(&choices);
  const uint32_t flags = (choices & LOAD_FLAT_NORMALS) ? 1u : 0u;
  TextureSearch& search = Texture_Search();
  // The search record is shared by all loads, so the flag is set both ways each time; otherwise an
  // earlier choice would carry over.
  search.force = (choices & LOAD_FORCE_SEARCH) != 0;
  char name[LW_NAME_SIZE];
  std::snprintf(name, sizeof(name), "%s", path);
  // With manual search the callback finds the textures, using the shared search record. Without it
  // there is no callback, and the loader is asked for default materials instead.
  scene::Mesh* mesh = (choices & LOAD_MANUAL_SEARCH)
                          ? Lw_LoadObject(name, GetD3DRM(), RetainedModeTextureCallback, &search, flags)
                          : Lw_LoadObject(name, GetD3DRM(), nullptr, nullptr, flags | LW_FLAG_DEFAULT_MATERIALS);
  // A failed load returns before ShowMesh, so the model on display stays.
  if (!mesh) {
    ShowBox("Failed to load.lwo file", "Error");
    return;
  }
  ShowMesh(mesh, LOAD_LWO, true);
  RefreshSceneTree();
}

void LoadImmediateObject(const char* path) {
  uint32_t choices = 0;
  AskFileLoadOptions(&choices);
  char name[LW_NAME_SIZE];
  std::snprintf(name, sizeof(name), "%s", path);
  scene::Mesh* mesh = (choices & LOAD_MANUAL_SEARCH)
                          ? Lw_LoadObject(name, GetD3DRM(), ImmediateModeTextureCallback, nullptr, 0)
                          : Lw_LoadObject(name, GetD3DRM(), nullptr, nullptr, 0);
  if (!mesh) {
    ShowBox("Failed to load Immediate Mode Object", "Error");
    return;
  }
  // The mesh is kept but not attached. Drawing is left to the user visual made below, while saving
  // and export still work from currentMesh.
  ShowMesh(mesh, LOAD_LWO_IMMEDIATE, false);
  if (Model_CreateImmediateObject(&gImmediate, mesh, GetRenderDevice(), 0.5f, 0.5f, 0.5f, 0.5f)) {
    // The pointer and the flag are set only after a successful build, so ClearModel frees the
    // object only if there is one.
    gViewer.immediateObject = &gImmediate;
    gViewer.immediateBuilt = true;
    gViewer.userVisual = UVis_Create(gViewer.objectFrame, GetD3DRM(), UVis_CanSeeAlways, nullptr,
                                     UVis_RenderLitObject, &gImmediate, 7);
  }
  RefreshSceneTree();
}

void LoadMsh(const char* path, bool coloured) {
  Model model = {};
  // A file that can't be read leaves the preview as it is.
  if (!Model_ReadMsh(&model, path, GetD3DRM(), RetainedModeTextureCallback, &Texture_Search())) return;
  scene::Mesh* mesh = Model_ToD3DRMMesh(&model, GetD3DRM());
  if (!coloured) {
    Model_Free(&model);
    if (mesh) {
      ShowMesh(mesh, LOAD_MSH, true);
      RefreshSceneTree();
    }
    return;
  }
  if (!mesh) {
    // The coloured load clears the preview as soon as the file reads.
    ClearModel();
    // A coloured mesh is stored under the immediate kind, so ClearModel takes the branch that
    // destroys the user visual and frees whichever of the two objects was built.
    gViewer.kind = LOAD_LWO_IMMEDIATE;
    gViewer.loaded = true;
    Model_Free(&model);
    return;
  }
  ShowMesh(mesh, LOAD_LWO_IMMEDIATE, false);
  if (Model_CreatePrelitObject(&gPrelit, &model, GetRenderDevice(), 0.5f, 0.5f, 0.5f, 0.5f)) {
    gViewer.prelitObject = &gPrelit;
    gViewer.prelitBuilt = true;
    gViewer.userVisual = UVis_Create(gViewer.objectFrame, GetD3DRM(), UVis_CanSeeAlways, nullptr,
                                     UVis_RenderPrelitObject, &gPrelit, 7);
  }
  // The model is needed until here, since the prelit object is built from it and not from the
  // mesh.
  Model_Free(&model);
  RefreshSceneTree();
}

void LoadX(const char* path) {
  // Loading also works without a scene layer: the builder is then created directly.
  scene::MeshBuilder* builder = GetD3DRM() ? GetD3DRM()->CreateMeshBuilder() : scene::MeshBuilder::Create();
  if (!builder) return;
  scene::Mesh* mesh = nullptr;
  // The mesh is shown only if both the load and the conversion succeed; otherwise the old model
  // stays. The builder is released in either case.
  if (Succeeded(builder->Load(scene::XSource::FromFile(path), nullptr, nullptr)) &&
      Succeeded(builder->CreateMesh(&mesh)) && mesh) {
    ShowMesh(mesh, LOAD_X, true);
    RefreshSceneTree();
  }
  builder->Release();
}

// A scene whose objects did not all load shows less than it names: the box says which.
void ReportMissingObjects(const SceneAnimation* animation, const char* directory) {
  std::string missing;
  int count = 0;
  for (int32_t i = 0; i < animation->objectCount; ++i) {
    const char* name = animation->objects[i].fileName;
    // An object counts as missing when it has a file name but its frame holds no visuals. The
    // check therefore belongs after Anim_AddVisuals; before that, each named object would look
    // missing. The objects and their frames share one index.
    if (!name || !animation->objectFrames[i]->GetVisuals().empty()) continue;
    // The first three names are listed and the rest only counted: five missing objects read "a, b,
    // c and 2 more". The count has already gone up when the comma is chosen, so the first name
    // gets none.
    if (count++ < 3) missing += std::string(count > 1 ? ", " : "") + name;
  }
  if (count == 0) return;
  if (count > 3) missing += " and " + std::to_string(count - 3) + " more";
  const std::string text = "The scene's objects were not all found in " +
                           std::string(directory[0] ? directory : "the start folder") + ": " + missing;
  ShowBox(text.c_str(), "Error");
}

void LoadScene(const char* path, uint32_t kind) {
  // Clearing comes first because the new scene is read into the same gSceneFile the old one may
  // still occupy. A scene that fails to load therefore leaves the preview empty.
  ClearModel();
  char directory[1024];
  const char* slash = std::strrchr(path, '/');
  // Keeps the path up to and including its last slash: "/a/b.lws" gives "/a/". Without a slash the
  // precision is 0 and the directory is an empty string.
  std::snprintf(directory, sizeof(directory), "%.*s", slash ? static_cast<int>(slash - path + 1) : 0, path);
  Texture_Search().force = false;
  SceneAnimation* animation = Scene_LoadAnimation(&gSceneFile, path, 0, GetD3DRM());
  if (!animation) {
    Scene_Free(&gSceneFile);
    return;
  }
  gViewer.sceneAnimation = animation;
  gViewer.sceneFile = &gSceneFile;
  Anim_AddVisuals(animation, GetD3DRM(), Anim_LoadObjectFile, directory, nullptr, nullptr, 0);
  ReportMissingObjects(animation, directory);
  Anim_AttachTo(gViewer.objectFrame, animation);
  if (kind == LOAD_LWS_ANIMATION) {
    // The last argument matches the one AdvanceSceneTime uses for this kind, 0 here and 7 for a
    // full scene. No camera frame is passed at load; a full scene gets it with the first time
    // step.
    Anim_SetTime(animation, gViewer.sceneTime, nullptr, 0);
  } else {
    Anim_LoadObjects(&gSceneFile, animation, GetD3DRM(), nullptr);
    Anim_GetSceneInfo(&gSceneFile, animation);
    Anim_SetTime(animation, gViewer.sceneTime, nullptr, 7);
  }
  gViewer.loaded = true;
  gViewer.kind = kind;
}

}  // namespace

MainWindowState& Main_State() { return gMain; }
ViewerState& Viewer_State() { return gViewer; }
MouseState& Mouse_State() { return gMouse; }
// Any code may be asked for: one outside the table reads as not pressed, and below as a count of
// 0.
bool Key_IsDown(int code) { return code >= 0 && code < 256 && gKeyDown[code]; }
uint32_t Key_RepeatCount(int code) { return code >= 0 && code < 256 ? gKeyRepeat[code] : 0; }
// Passing null puts the default exit back.
void SetFatalExitForTesting(FatalExit exit) { gFatalExit = exit ? exit : DefaultFatalExit; }

const ui::MenuItem* MainMenu(int* count) {
  if (count) *count = 4;
  return kMenu;
}

int TranslateAccelerator(const window::Message& message) {
  // The result 0 means no shortcut, which is why submenu entries can share that number. Only Ctrl
  // is tested, so Shift or another modifier held as well makes no difference.
  if (message.type != window::MessageType::KeyDown || !(message.modifiers & window::MODIFIER_CTRL)) return 0;
  for (const Accelerator& a : kAccelerators)
    if (a.key == message.virtualKey) return a.command;
  return 0;
}

// ---- Start-up and shutdown ---------------------------------------------------------------------

int WinMain(void* instance, int showCommand) {
  // The start folder is recorded before anything else runs. It is where the label processor is
  // looked for and what the preprocessor gets as its include folder.
  if (!getcwd(gMain.toolFolder, sizeof(gMain.toolFolder))) gMain.toolFolder[0] = '\0';
  // The steps build on one another: the display is set up at the window's client size, and the
  // scene's frames hang under the root frame the display provides.
  if (!CreateMainWindow(instance, showCommand)) QuitProgram(true);
  gMain.instance = instance;
  if (!InitDisplay()) QuitProgram(true);
  if (!InitOther()) QuitProgram(true);
  if (!InitScene()) QuitProgram(true);
  while (RunLoopPass()) {
  }
  // The scene goes first because its frames, lights and grid still hang under the display's root
  // frames.
  ShutdownScene();
  ShutdownDisplay();
  return 1;
}

bool CreateMainWindow(void*, int) {
  window::Window* created = window::Window::Create(kTitle, 0, 0, static_cast<uint32_t>(gMain.clientWidth),
                                                   static_cast<uint32_t>(gMain.clientHeight), MainWndProc);
  if (!created) return false;
  gMain.mainWindow = created;
  int count = 0;
  const ui::MenuItem* menu = MainMenu(&count);
  ui::MenuBar_Attach(created, menu, count);
  created->Place(window::Placement::Windowed, 0, 0, static_cast<uint32_t>(gMain.clientWidth),
                 static_cast<uint32_t>(gMain.clientHeight));
  created->SetTitle(kTitle);
  created->Show();
  created->Focus();
  return true;
}

bool InitDisplay() {
  if (!SetupDisplay(&gMain.clientWidth, &gMain.clientHeight, &gMain.fullScreen, &gMain.with3D, gMain.device))
    DebugPrint(false, "InitDisplay: the display could not be set up\n");
  return true;
}

bool InitOther() { return true; }

bool InitScene() {
  // The device may be absent, and then the quality is not set here.
  if (scene::Device* device = GetRenderDevice())
    device->SetQuality(Render_Options().flat ? scene::RENDER_FLAT : scene::RENDER_GOURAUD);
  scene::Frame* sceneFrame = GetSceneFrame();
  if (sceneFrame) sceneFrame->SetSceneBackgroundRGB(0.3f, 0.3f, 0.3f);
  gViewer.objectFrame = CreateNamedFrame(sceneFrame, "Mesh");
  gViewer.ambientLight = CreateSceneLight(scene::LightType::Ambient, 0.3f, 0.3f, 0.3f);
  AttachToFrame(sceneFrame, gViewer.ambientLight);
  // A white light along the camera's start direction, for the directional colour command.
  const ViewOptions& view = View_Options();
  gViewer.lightFrame = CreateNamedFrame(sceneFrame, "Directional Light");
  // The light frame takes the camera's start direction once; it hangs under the scene and not
  // under the camera, so it does not follow later camera moves.
  PlaceFrame(gViewer.lightFrame, nullptr, &view.cameraDirection, &view.cameraUp, nullptr);
  gViewer.directionalLight = CreateSceneLight(scene::LightType::Directional, 1.0f, 1.0f, 1.0f);
  AttachToFrame(gViewer.lightFrame, gViewer.directionalLight);
  gViewer.cameraDummy = CreateNamedFrame(sceneFrame, "Camera Dummy");
  // With the camera as its child, moving this frame carries the camera along.
  AddChildFrame(gViewer.cameraDummy, GetCameraFrame());
  PlaceCamera(&view.cameraPosition, &view.cameraDirection, &view.cameraUp, nullptr);
  Anim_Initialise(4096);
  ChooseDevice();
  // Goes through the command path, so start-up opens the football editor exactly as the menu
  // would.
  OnCommand(CMD_FOOTBALL_EDITOR);
  return true;
}

void QuitProgram(bool error) {
  // A normal quit only clears this flag; the loop sees it and WinMain shuts down in order. An
  // error also shows a box and calls the fatal exit, which by default ends the process without the
  // shutdown steps in WinMain.
  gMain.running = false;
  if (!error) return;
  ShowBox("Program has shut down due to an error", "QUIT");
  gFatalExit(1);
}

const char* LeakReportText(int live, char* buffer, int size) {
  if (size <= 0) return buffer;
  // Nothing left active gives an empty text. A size of 0 or less returns before the buffer is
  // written to.
  buffer[0] = '\0';
  if (live != 0) std::snprintf(buffer, static_cast<size_t>(size), "%i allocations left active\n", live);
  return buffer;
}

void ShutdownScene() {
  // Must come before the frames are released, since it detaches the mesh from objectFrame and
  // resets that frame's transform.
  ClearModel();
  StopFootballSounds();
  FreeFootballConfig(&Football_Config());
  platform::sound::SoundPlayer_Shutdown();
  // Also detaches the grid from its frame, so this has to happen while the scene still exists. The
  // pointer and the flag are then cleared so that nothing uses the freed record.
  FreeGrid(Grid_State().grid);
  Grid_State().grid = nullptr;
  Grid_State().on = false;
  if (gViewer.directionalLight) gViewer.directionalLight->Release();
  if (gViewer.ambientLight) gViewer.ambientLight->Release();
  if (gViewer.lightFrame) gViewer.lightFrame->Release();
  // The scene frame keeps its children until the display goes; these are our own references.
  for (scene::Frame** frame : {&gViewer.objectFrame, &gViewer.cameraDummy}) {
    if (*frame) (*frame)->Release();
    *frame = nullptr;
  }
  gViewer.directionalLight = gViewer.ambientLight = nullptr;
  gViewer.lightFrame = nullptr;
  delete gMain.device;
  gMain.device = nullptr;
  FreeTextureSearch(&Texture_Search());
  Parse_RemoveSeparator(0);  // the scene reader's separators, added at every scene load
  char text[256];
  // Counted last, after everything above has been freed, so that the report names only what is
  // really left over.
  const int live = static_cast<int>(LibMem_ReportLeaks());
  if (live) DebugPrint(false, "%s", LeakReportText(live, text, sizeof(text)));
}

// ---- The loop ----------------------------------------------------------------------------------

bool RunLoopPass() {
  if (!gMain.running) return false;
  // An inactive program, or one with a menu open, sleeps until a message comes and does not draw
  // frames in a tight loop.
  if (!gMain.active || gMain.inMenu) window::WaitMessage();
  window::Message message;
  // Frames are drawn only when the queue is empty, so waiting input is handled before the next
  // picture.
  if (!window::PeekMessage(&message)) {
    UpdateFrame();
    ui::DrawModelessDialogs();
    return gMain.running;
  }
  if (message.type == window::MessageType::Quit) return false;
  // A shortcut is used up here: the message is not dispatched, so the key is not marked as down in
  // the key table.
  if (const int command = gMain.mainWindow ? TranslateAccelerator(message) : 0) {
    OnCommand(command);
    return gMain.running;
  }
  window::DispatchMessage(message);
  return gMain.running;
}

// Cases that break out of the switch still go on to the window's default handling; a command
// returns its own result and skips it.
intptr_t MainWndProc(window::Window* w, window::Message& message) {
  using window::MessageType;
  switch (message.type) {
    case MessageType::Destroy:
    case MessageType::Close:
    case MessageType::Quit: QuitProgram(false); break;
    case MessageType::Move:
      gMain.clientX = message.x;
      gMain.clientY = message.y;
      break;
    case MessageType::Size:
      if (gMain.fullScreen && w) {
        // Full screen covers the desktop; the picture keeps the mode's size.
        gMain.clientWidth = static_cast<int>(w->RenderWidth());
        gMain.clientHeight = static_cast<int>(w->RenderHeight());
      } else {
        gMain.clientWidth = message.x;
        // The menu bar takes its height from the window: with a 20-pixel bar, a message height of
        // 500 leaves 480 for the picture.
        gMain.clientHeight = message.y - ui::MenuBar_Height();
      }
      // Setting up the display can replace the device and viewport. The user visual must then
      // forget the old device, and the render options have to be pushed again; wherever this file
      // calls SetupDisplay after start-up, these two calls follow.
      SetupDisplay(&gMain.clientWidth, &gMain.clientHeight, &gMain.fullScreen, &gMain.with3D, gMain.device);
      UVis_ForgetDevice(gViewer.userVisual);
      ReapplyRenderOptions();
      break;
    case MessageType::ActivateApp: gMain.active = message.active != 0; break;
    case MessageType::KeyDown:
      // Keys without a virtual-key code never reach the key table.
      if (message.virtualKey != 0 && message.virtualKey != 0x1B) OnKeyDown(message.virtualKey, message.repeat);
      break;
    case MessageType::KeyUp:
      // The toggle happens on release, so holding the key and its repeats don't flip the mode back
      // and forth.
      if (message.virtualKey == 0x1B) {
        gMain.fullScreen = !gMain.fullScreen;
        SetupDisplay(&gMain.clientWidth, &gMain.clientHeight, &gMain.fullScreen, &gMain.with3D, gMain.device);
        UVis_ForgetDevice(gViewer.userVisual);
        ReapplyRenderOptions();
      } else if (message.virtualKey != 0) {
        OnKeyUp(message.virtualKey);
      }
      break;
    case MessageType::Command: return OnCommand(message.x);
    case MessageType::MouseMove: OnMouseMove(message); break;
    case MessageType::LButtonDown:
    case MessageType::LButtonUp:
    case MessageType::RButtonDown:
    case MessageType::RButtonUp:
    case MessageType::LButtonDblClk:
    case MessageType::RButtonDblClk: OnMouseButton(message); break;
    case MessageType::EnterMenuLoop: gMain.inMenu = true; break;
    case MessageType::ExitMenuLoop: gMain.inMenu = false; break;
    default: break;
  }
  return w ? w->DefaultProc(message) : 0;
}

void OnMouseMove(const window::Message& message) {
  const uint32_t x = static_cast<uint32_t>(message.x) & 0xFFFF, y = static_cast<uint32_t>(message.y) & 0xFFFF;
  // The movement is measured from the last stored position, so it must be worked out before x and
  // y are overwritten: from 100 to 130 gives moveX = 30.
  gMouse.moveX = static_cast<int32_t>(x) - static_cast<int32_t>(gMouse.x);
  gMouse.moveY = static_cast<int32_t>(y) - static_cast<int32_t>(gMouse.y);
  gMouse.x = x;
  gMouse.y = y;
}

void OnMouseButton(const window::Message& message) {
  using window::MessageType;
  switch (message.type) {
    // A double click counts as a press, so the button reads as down until its release arrives.
    case MessageType::LButtonDown: case MessageType::LButtonDblClk: gMouse.leftDown = true; break;
    case MessageType::LButtonUp: gMouse.leftDown = false; break;
    case MessageType::RButtonDown: case MessageType::RButtonDblClk: gMouse.rightDown = true; break;
    case MessageType::RButtonUp: gMouse.rightDown = false; break;
    default: break;
  }
  if (gMouse.rightDown && !View_Options().objectInput && !View_Options().cameraInput) PickObject();
}

void OnKeyDown(uint32_t code, uint32_t repeat) {
  // Guards the 256-entry tables. The return after QuitProgram is needed because a replaced exit
  // may come back.
  if (code > 255) {
    DebugPrint(false, "Illegal key pressed.  Posting quit message");
    QuitProgram(true);
    return;
  }
  gKeyDown[code] = 1;
  // Repeats add up over all messages until the key is released: three messages with a repeat of 1
  // give 3.
  gKeyRepeat[code] += repeat & 0xFFFF;
}

void OnKeyUp(uint32_t code) {
  if (code > 255) {
    QuitProgram(true);
    return;
  }
  gKeyDown[code] = 0;
  gKeyRepeat[code] = 0;
}

void PickObject() {}

intptr_t OnCommand(int command) {
  // The open commands differ only in their texts and kind, so the table handles them and the
  // switch is left with the rest.
  for (const OpenCommand& open : kOpenCommands)
    if (open.command == command) {
      RunOpenCommand(open);
      return 0;
    }
  switch (command) {
    case CMD_EXIT: PostQuit(); break;
    case CMD_ABOUT: ShowAboutDialog(); break;
    case CMD_INPUT_OPTIONS: ShowViewOptions(&View_Options()); break;
    case CMD_DIRECTIONAL_COLOUR: PickLightColour(gViewer.directionalLight); break;
    case CMD_AMBIENT_COLOUR: PickLightColour(gViewer.ambientLight); break;
    case CMD_CHOOSE_DEVICE: ChooseDevice(); break;
    case CMD_SAVE_X: SaveX(); break;
    case CMD_RENDER_OPTIONS: ShowRenderOptions(&Render_Options()); break;
    case CMD_TREE_VIEW: ShowSceneTree(GetSceneFrame()); break;
    case CMD_BACKGROUND: PickBackgroundColour(); break;
    case CMD_SAVE_MSH: SaveMsh(); break;
    case CMD_ANIM_ORDER: ShowAnimOrder(); break;
    case CMD_BSP: GenerateBspTree(); break;
    case CMD_SAVE_HMD:
    case CMD_SAVE_LAB_PROCESSED:
    case CMD_SAVE_LAB: ExportHmd(command); break;
    case CMD_FOOTBALL_EDITOR: ShowFootballEditor(&Football_Config()); break;
    case CMD_SPLIT_TEST: SplitTest_Run(GetDirectDraw1()); break;
    default: break;
  }
  return 0;
}

// ---- Models ------------------------------------------------------------------------------------

void LoadModelFile(const char* path, uint32_t kind) {
  // A null path or an unknown kind does nothing, and the current model stays.
  if (!path) return;
  switch (kind) {
    case LOAD_LWO: LoadRetainedObject(path); break;
    case LOAD_LWO_IMMEDIATE: LoadImmediateObject(path); break;
    case LOAD_MSH: LoadMsh(path, false); break;
    case LOAD_MSH_COLOURED: LoadMsh(path, true); break;
    case LOAD_X: LoadX(path); break;
    case LOAD_LWS:
    case LOAD_LWS_ANIMATION: LoadScene(path, kind); break;
    default: break;
  }
}

// Centres the box on the origin and scales its longest side to 10 units. It adds to the frame's
// existing transform, so ClearModel must have reset that to identity first; ShowMesh takes care of
// this.
void FitToView(const scene::Box3& box) {
  const float size[3] = {box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z};
  // The offset moves the middle of the box to 0: a side from 2 to 6 has size 4 and offset -2 - 2 =
  // -4.
  const float offset[3] = {-box.min.x - size[0] / 2, -box.min.y - size[1] / 2, -box.min.z - size[2] / 2};
  float largest = size[0] > size[1] ? size[0] : size[1];
  largest = largest > size[2] ? largest : size[2];
  // A model without extent keeps its size.
  const float scale = largest > 0 ? 10.0f / largest : 1.0f;
  if (!gViewer.objectFrame) return;
  // Both are combined in front of what is there, so the translation, added last, acts first:
  // points are centred and then scaled. With the side from 2 to 6 and a scale of 2.5, the point 6
  // goes to 2 and then to 5.
  gViewer.objectFrame->AddScale(scene::CombineType::Before, scale, scale, scale);
  gViewer.objectFrame->AddTranslation(scene::CombineType::Before, offset[0], offset[1], offset[2]);
}

void ClearModel() {
  // Done even with nothing loaded, so the next fit starts from a clean transform.
  if (gViewer.objectFrame) gViewer.objectFrame->AddTransform(scene::CombineType::Replace, scene::MatrixIdentity());
  if (!gViewer.loaded) return;
  switch (gViewer.kind) {
    case LOAD_LWO:
    case LOAD_MSH:
    case LOAD_X:
      DetachFromFrame(gViewer.objectFrame, gViewer.currentMesh);
      if (gViewer.currentMesh) gViewer.currentMesh->Release();
      break;
    case LOAD_LWO_IMMEDIATE:
      // The visual draws from the objects below, so it is destroyed before they are freed.
      UVis_Destroy(gViewer.userVisual);
      gViewer.userVisual = nullptr;
      // The two loads share this kind, so the flags tell which object there is to free.
      if (gViewer.immediateBuilt) Model_FreeImmediateObject(&gImmediate);
      if (gViewer.prelitBuilt) Model_FreePrelitObject(&gPrelit);
      gViewer.immediateBuilt = gViewer.prelitBuilt = false;
      gViewer.immediateObject = gViewer.prelitObject = nullptr;
      if (gViewer.currentMesh) gViewer.currentMesh->Release();
      break;
    case LOAD_LWS:
    case LOAD_LWS_ANIMATION:
      // The animation shares the scene file's keys, so it goes first.
      Anim_Free(gViewer.sceneAnimation);
      Scene_Free(&gSceneFile);
      gViewer.sceneFile = nullptr;
      break;
    default: break;
  }
  gViewer.currentMesh = nullptr;
  gViewer.sceneAnimation = nullptr;
  gViewer.kind = LOAD_NOTHING;
  // With the kind and the flag reset, a second call does nothing beyond resetting the transform.
  gViewer.loaded = false;
}

// ---- The frame ---------------------------------------------------------------------------------

void ApplyWindowSize() {
  RenderOptions& r = Render_Options();
  // A request that is served once: the flag is cleared at the end and has to be set again for
  // another resize.
  if (!r.applyWindowSize) return;
  if (gMain.mainWindow) {
    gMain.mainWindow->Place(window::Placement::Windowed, 10, 10, 400, 362);
    gMain.mainWindow->Focus();
    // The window system's size message may come later (or, off screen, not at all): the
    // display follows the new size at once.
    gMain.clientX = gMain.clientY = 10;
    gMain.clientWidth = 400;
    gMain.clientHeight = 362;
    SetupDisplay(&gMain.clientWidth, &gMain.clientHeight, &gMain.fullScreen, &gMain.with3D, gMain.device);
    UVis_ForgetDevice(gViewer.userVisual);
    ReapplyRenderOptions();
  }
  ClearBackSurface(0);
  r.applyWindowSize = false;
}

// To be called after the display is set up again. It only leaves a mark; the pushing is done by
// ApplyRenderOptions in the next frame.
void ReapplyRenderOptions() { gApplied.pushAll = true; }

void ApplyRenderOptions() {
  const RenderOptions& r = Render_Options();
  // Read and cleared before the work, so one request causes one full push.
  const bool all = gApplied.pushAll;
  gApplied.pushAll = false;
  if (all || r.backClippingPlane != gApplied.backClippingPlane) {
    // The value is remembered as applied even when there is no viewport to take it. Whoever sets
    // up a new one must therefore call ReapplyRenderOptions, or an unchanged option would never
    // reach it.
    if (GetRenderViewport()) GetRenderViewport()->SetBack(r.backClippingPlane);
    gApplied.backClippingPlane = r.backClippingPlane;
  }
  if (all || r.fieldOfView != gApplied.fieldOfView) {
    if (GetRenderViewport()) GetRenderViewport()->SetField(r.fieldOfView);
    gApplied.fieldOfView = r.fieldOfView;
  }
  if (all || r.flat != gApplied.flat) {
    SetFlatShading(GetRenderDevice(), gViewer.currentMesh, r.flat);
    gApplied.flat = r.flat;
  }
  if (all || r.dithering != gApplied.dithering) {
    if (GetRenderDevice()) GetRenderDevice()->SetDither(r.dithering);
    gApplied.dithering = r.dithering;
  }
  if (all || r.bilinear != gApplied.bilinear) {
    SetBilinearFiltering(GetRenderDevice(), r.bilinear);
    gApplied.bilinear = r.bilinear;
  }
  if (all || r.perspectiveCorrection != gApplied.perspectiveCorrection) {
    SetPerspectiveCorrection(gViewer.currentMesh, r.perspectiveCorrection);
    gApplied.perspectiveCorrection = r.perspectiveCorrection;
  }
}

void UpdateView() {
  ApplyViewInput();
  UpdateGrid();
}

// Moves the loaded scene on by the given milliseconds and returns the scene frames added, or 0
// when no scene is playing.
float AdvanceSceneTime(float elapsedMs) {
  if (!gViewer.sceneAnimation) return 0;
  const int32_t fps = Scene_GetFramesPerSecond(&gSceneFile);
  if (fps <= 0) return 0;  // a scene without a frame rate stands still
  // At 30 frames a second a frame lasts 33.3 ms, so 100 ms add 3 frames. Fractions are kept, and
  // the pace does not depend on how often the screen is drawn.
  const float frames = elapsedMs / (1000.0f / static_cast<float>(fps));
  if (gViewer.kind == LOAD_LWS) {
    gViewer.sceneTime += frames;
    // A full scene also drives the camera frame; an animation, below, leaves the camera alone.
    Anim_SetTime(gViewer.sceneAnimation, gViewer.sceneTime, GetCameraFrame(), 7);
  } else if (gViewer.kind == LOAD_LWS_ANIMATION) {
    gViewer.sceneTime += frames;
    Anim_SetTime(gViewer.sceneAnimation, gViewer.sceneTime, nullptr, 0);
  } else {
    return 0;
  }
  return frames;
}

void UpdateFrame() {
  // Without this the first step would count all the time since the clock started, and the scene
  // would jump ahead.
  if (gFirstFrame) {
    gPreviousTime = TimeGetTime();
    gFirstFrame = false;
  }
  const uint32_t now = TimeGetTime();
  // The size comes first because it may set up the display again and mark all options for pushing;
  // the next call then does so within the same frame, before anything is drawn.
  ApplyWindowSize();
  ApplyRenderOptions();
  UpdateView();
  AdvanceSceneTime(static_cast<float>(now - gPreviousTime));
  UpdateFootballer(&Football_Config());
  RenderScene();
  PresentFrame();
  // Stores the time read at the start of this frame, not a new reading, so the time spent drawing
  // counts towards the next step.
  gPreviousTime = now;
}

}  // namespace reader
