/*
 * Loads a footballer described by a text config, with its two scenes, textures and hair meshes,
 * then dresses and animates it while it is active. ReadFootballConfig works in a fixed order:
 * head, scenes, lists, part search, pictures. The filled record holds what was loaded until
 * FreeFootballConfig releases it. UpdateFootballer picks the preview or the animation scene by the
 * playing flag, dresses that scene's parts from the current list entries and moves its time on.
 * Scene time, last clock reading and last playing state are module-wide, not per config, so they
 * serve one footballer at a time.
 */
#include "football.h"

#include <strings.h>

#include <chrono>
#include <cstring>
#include <string>

#include "Dbug.h"
#include "Dialog.h"
#include "Display.h"
#include "File.h"
#include "lw.h"

namespace reader {

namespace {

FootballConfig gConfig;
// Counted in animation frames, not seconds; UpdateFootballer converts elapsed milliseconds with
// the scene's frame rate.
float gSceneTime = 0;
bool gClockStarted = false;
uint32_t gLastTime = 0;
bool gLastPlaying = false;

// Milliseconds since the first call, cut to 32 bits, so the value wraps after about 49.7 days.
// Callers should use only unsigned differences between readings.
uint32_t SystemClock() {
  static const auto start = std::chrono::steady_clock::now();
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}
uint32_t (*gClock)() = SystemClock;

const float kSkin[3] = {1.0f, 0.8f, 0.0f};

// The order of the part lines in the file.
const struct {
  // The keyword must match the text at the current read position, so a reordered row makes
  // ReadFootballHead fail. The part value decides where the name is stored, which leaves the enum
  // order free to differ from the file order.
  const char* keyword;
  FootballPart part;
} kPartLines[] = {
    {"Body", Body}, {"LeftThigh", LeftThigh}, {"RightThigh", RightThigh}, {"LeftFoot", LeftFoot},
    {"RightFoot", RightFoot}, {"LeftUpperArm", LeftUpperArm}, {"RightUpperArm", RightUpperArm},
    {"LeftLowerArm", LeftLowerArm}, {"RightLowerArm", RightLowerArm}, {"Head", Head}, {"Hair", Hair},
    {"LeftHand", LeftHand}, {"RightHand", RightHand},
};

// ---- Reading -----------------------------------------------------------------------------

// A pattern whose match may fail unnoticed.
void Skip(FILE* file, const char* pattern) {
  // On a mismatch fscanf stops at the first differing character and leaves it unread, so a missing
  // heading is noticed only when the following required read fails. Whitespace in a pattern
  // matches any run of whitespace, including none.
  const int ignored = std::fscanf(file, pattern);
  (void)ignored;
}

bool ReadWord(FILE* file, const char* pattern, char* word) { return std::fscanf(file, pattern, word) == 1; }

// A count: negative or more entries than the file has bytes is refused.
bool ReadCount(FILE* file, const char* pattern, int64_t fileLength, int32_t* count) {
  // The upper bound keeps a damaged count from driving a huge allocation: a 500-byte file may
  // claim 500 entries but not 501. %i also takes hexadecimal and octal, so "010" reads as 8.
  int32_t read = 0;
  if (std::fscanf(file, pattern, &read) != 1 || read < 0 || read > fileLength) return false;
  *count = read;  // a refused count never reaches the record
  return true;
}

// At least one entry is allocated, so null means that memory ran out and not that the list is
// empty. The cleared memory matters too: pointers not yet read stay null, and the release code
// skips them after a failed load.
template <typename T>
T* AllocRecords(int32_t count) {
  return static_cast<T*>(LIBMEM_ALLOC_CLEARED(sizeof(T) * static_cast<size_t>(count > 0 ? count : 1)));
}

bool LoadScene(SceneFile* scene, SceneAnimation** animation, const char* path) {
  *animation = Scene_LoadAnimation(scene, path, 0, GetD3DRM());
  return *animation != nullptr;
}

// Visuals are added and the root is attached before the objects are loaded. The final call puts
// the scene at time 0, so it has a pose before the first update.
void PrepareScene(SceneFile* scene, SceneAnimation* animation, scene::Frame* parent) {
  Anim_AddVisuals(animation, GetD3DRM(), Anim_LoadObjectFile, ".\\football", nullptr, nullptr, 2);
  Anim_AttachTo(parent, animation);
  Anim_LoadObjects(scene, animation, GetD3DRM(), nullptr);
  Anim_GetSceneInfo(scene, animation);
  Anim_SetTime(animation, 0, GetCameraFrame(), 7);
}

bool ReadTops(FILE* file, FootballConfig* c, int64_t length, char* word) {
  Skip(file, "\nTop:\n");
  // The count is stored before the array exists. If the allocation fails, the record holds a count
  // with a null array, which is why FreeFootballConfig tests both.
  if (!ReadCount(file, "NumTops - %i\n", length, &c->topCount)) return false;
  if (!(c->tops = AllocRecords<TopRecord>(c->topCount))) return false;
  Skip(file, "Front -\n");
  // Fronts and backs are two separate runs in the file, matched by position: the third back name
  // belongs to the third front name. Only the front lines carry a colour.
  for (int32_t i = 0; i < c->topCount; ++i) {
    if (!ReadWord(file, "%1023s ", word)) return false;
    c->tops[i].frontName = CopyFootballString(word);
    if (!ReadFootballColour(file, &c->tops[i].red)) return false;
  }
  Skip(file, "Back -\n");
  for (int32_t i = 0; i < c->topCount; ++i) {
    if (!ReadWord(file, "%1023s\n", word)) return false;
    c->tops[i].backName = CopyFootballString(word);
  }
  return true;
}

bool ReadShorts(FILE* file, FootballConfig* c, int64_t length) {
  Skip(file, "\nShorts:\n");
  if (!ReadCount(file, "NumShorts - %i\n", length, &c->shortsCount)) return false;
  if (!(c->shorts = AllocRecords<ShortsRecord>(c->shortsCount))) return false;
  for (int32_t i = 0; i < c->shortsCount; ++i)
    if (!ReadFootballColour(file, &c->shorts[i].red)) return false;
  return true;
}

bool ReadHair(FILE* file, HairRecord* hair, int64_t length, char* word) {
  Skip(file, "Object:\n");
  if (!ReadWord(file, "%1023s ", word)) return false;
  hair->objectName = CopyFootballString(word);
  if (!ReadFootballColour(file, &hair->red)) return false;
  if (!ReadCount(file, "NumTextures - %i\n", length, &hair->textureCount)) return false;
  // All four arrays are requested before any is tested; those that succeeded stay in the record
  // and FreeHair releases them.
  hair->frontNames = AllocRecords<char*>(hair->textureCount);
  hair->backNames = AllocRecords<char*>(hair->textureCount);
  hair->front = AllocRecords<scene::Texture*>(hair->textureCount);
  hair->back = AllocRecords<scene::Texture*>(hair->textureCount);
  if (!hair->frontNames || !hair->backNames || !hair->front || !hair->back) return false;
  Skip(file, "Front:\n");
  // A missing name is tolerated here and stays null, but BuildFootballer later fails on it because
  // LoadNamedTexture returns null for a null name.
  for (int32_t t = 0; t < hair->textureCount; ++t)
    if (ReadWord(file, "%1023s\n", word)) hair->frontNames[t] = CopyFootballString(word);
  Skip(file, "Back:\n");
  for (int32_t t = 0; t < hair->textureCount; ++t)
    if (ReadWord(file, "%1023s\n", word)) hair->backNames[t] = CopyFootballString(word);
  return true;
}

bool ReadHairs(FILE* file, FootballConfig* c, int64_t length, char* word) {
  Skip(file, "\nHair:\n");
  if (!ReadCount(file, "NumHairs - %i\n", length, &c->hairCount)) return false;
  if (!(c->hairs = AllocRecords<HairRecord>(c->hairCount))) return false;
  for (int32_t i = 0; i < c->hairCount; ++i)
    if (!ReadHair(file, &c->hairs[i], length, word)) return false;
  return true;
}

bool ReadFaces(FILE* file, FootballConfig* c, int64_t length, char* word) {
  Skip(file, "\nFace:\n");
  if (!ReadCount(file, "NumFaces - %i\n", length, &c->faceCount)) return false;
  if (!(c->faces = AllocRecords<FaceRecord>(c->faceCount))) return false;
  for (int32_t i = 0; i < c->faceCount; ++i) {
    if (!ReadWord(file, "%1023s ", word)) return false;
    c->faces[i].name = CopyFootballString(word);
    if (!ReadFootballColour(file, &c->faces[i].red)) return false;
  }
  return true;
}

bool LoadScenes(FootballConfig* c, const char* previewPath, const char* animationPath, scene::Frame* parent) {
  // Both scenes must load before either is attached, so a failure here puts nothing under the
  // parent. A scene that did load stays in the record for FreeFootballConfig.
  if (!LoadScene(&c->previewScene, &c->previewAnimation, previewPath) ||
      !LoadScene(&c->animationScene, &c->animationAnimation, animationPath))
    return false;
  char folder[LIBFILE_NAME_SIZE];
  if (GetD3DRM() && LibFile_ResolveName(".\\football", folder, sizeof(folder), true)) GetD3DRM()->AddSearchPath(folder);
  // Only the preview tree hangs from the caller's parent; the animation tree goes under the frame
  // from GetOffSceneFrame.
  PrepareScene(&c->animationScene, c->animationAnimation, GetOffSceneFrame());
  PrepareScene(&c->previewScene, c->previewAnimation, parent);
  return true;
}

// The name of the first part missing from either scene, or null when every part was found.
const char* FindParts(FootballConfig* c) {
  // The same part names are looked up in both trees, so both scenes must name their meshes alike.
  // Meshes found before a failure keep their references in the record, to be released with it.
  for (int p = 0; p < FOOTBALL_PART_COUNT; ++p)
    if (!FindPartFrame(c->partNames[p], c->previewAnimation->rootFrame, &c->previewFrames[p], &c->previewMeshes[p]))
      return c->partNames[p];
  for (int p = 0; p < FOOTBALL_PART_COUNT; ++p)
    if (!FindPartFrame(c->partNames[p], c->animationAnimation->rootFrame, &c->animationFrames[p],
                       &c->animationMeshes[p]))
      return c->partNames[p];
  return nullptr;
}

// Carries the wanted name into the tree walk and the match out of it. The name is borrowed; the
// mesh comes back with a reference added, the frame without one.
struct MatchContext {
  const char* name;
  scene::Frame* frame;
  scene::Mesh* mesh;
};

}  // namespace

FootballConfig& Football_Config() { return gConfig; }
float& Football_SceneTime() { return gSceneTime; }
// Null restores the system clock. The last reading is kept, so the next update measures from a
// value of the previous clock if updates have already run.
void SetFootballClockForTesting(uint32_t (*clock)()) { gClock = clock ? clock : SystemClock; }

// Writes three floats in a row, so callers passing a record's red field rely on green and blue
// following it directly. Components are scaled from 0-255: "255 128 0" gives 1.0, about 0.502 and
// 0. The output is untouched unless all three numbers are read.
bool ReadFootballColour(FILE* file, float* colour) {
  int red = 0, green = 0, blue = 0;
  if (std::fscanf(file, "%i %i %i\n", &red, &green, &blue) != 3) return false;
  colour[0] = static_cast<float>(red / 255.0);
  colour[1] = static_cast<float>(green / 255.0);
  colour[2] = static_cast<float>(blue / 255.0);
  return true;
}

char* CopyFootballString(const char* text) { return text ? LIBMEM_COPY_TEXT(text, std::strlen(text)) : nullptr; }

// Both path buffers must hold 1024 bytes: the reads store up to 1023 characters plus the
// terminator, and the fallback copies the full 1024. Words end at whitespace, so a path or name
// containing a space is cut there.
bool ReadFootballHead(FILE* file, FootballConfig* c, char* previewPath, char* animationPath) {
  char word[1024];
  Skip(file, "Kelu Football Config File:\n\n");
  Skip(file, "Anim:\n");
  if (!ReadWord(file, "Preview Scene - %1023s\n", previewPath)) return false;
  // Without its line the animation scene is the preview scene again.
  if (!ReadWord(file, "Animation Scene - %1023s\n", animationPath)) std::memcpy(animationPath, previewPath, 1024);
  Skip(file, "\nObjects:\n");
  for (const auto& line : kPartLines) {
    char pattern[64];
    // The doubled percent sign survives the formatting as a single one: for "Body" the pattern
    // starts as "Body %1023s". Building it per row lets fscanf check the keyword and read the name
    // in one step.
    std::snprintf(pattern, sizeof(pattern), "%s %%1023s\n\n", line.keyword);
    if (!ReadWord(file, pattern, word)) return false;
    c->partNames[line.part] = CopyFootballString(word);
  }
  return true;
}

// Returns the name of the list that failed, or null on success; the caller puts it into its
// warning. The lists follow one another in the file, so this order cannot change without changing
// the format.
const char* ReadFootballLists(FILE* file, FootballConfig* c) {
  const int64_t length = LibFile_Length(file);
  char word[1024];
  if (!ReadTops(file, c, length, word)) return "tops";
  if (!ReadShorts(file, c, length)) return "shorts";
  if (!ReadHairs(file, c, length, word)) return "hairs";
  if (!ReadFaces(file, c, length, word)) return "faces";
  return nullptr;
}

bool ReadFootballConfig(const char* path, FootballConfig* config, scene::Frame* parent) {
  if (!config) return false;
  // The old footballer is released before the new file is opened, so a failed open leaves an
  // empty, inactive record, not the previous one.
  FreeFootballConfig(config);
  FILE* file = LibFile_Open(path, "r");
  if (!file) return false;
  char previewPath[1024] = "", animationPath[1024] = "";
  // Both scenes are loaded and attached before the lists are read: whatever fails after
  // them leaves the footballer shown, undressed.
  const bool shown = ReadFootballHead(file, config, previewPath, animationPath) &&
                     LoadScenes(config, previewPath, animationPath, parent);
  const char* list = shown ? ReadFootballLists(file, config) : nullptr;
  LibFile_Close(file);
  // This exit gives no warning here; the undressed warning below applies only once both scenes are
  // loaded and attached.
  if (!shown) return false;
  const char* part = list ? nullptr : FindParts(config);
  // The chain stops at the first fault, so BuildFootballer runs only when the lists were read and
  // the parts were found. An empty string means success.
  const std::string fault = list   ? std::string("its ") + list + " could not be read"
                            : part ? std::string("its part ") + part + " is not in both scenes"
                            : !BuildFootballer(config) ? "a hair or a picture could not be loaded"
                                                       : "";
  if (!fault.empty()) {
    DBUG_WARNING(Dbug_Format("%s: the footballer is shown undressed: %s", path, fault.c_str()));
    return false;
  }
  // Set last: until then the record stays inactive and UpdateFootballer neither dresses nor
  // animates it.
  config->active = 1;
  config->playing = 0;
  return true;
}

// Visits a frame before its children and stops at the first callback that returns true, passing
// that true up. False means that no frame matched or the root was null.
bool WalkFrameTree(FrameCallback callback, scene::Frame* frame, void* context) {
  if (!frame) return false;
  if (callback(context, frame)) return true;
  for (scene::Frame* child : frame->GetChildren())
    if (WalkFrameTree(callback, child, context)) return true;
  return false;
}

bool MatchFrameName(void* context, scene::Frame* frame) {
  MatchContext* match = static_cast<MatchContext*>(context);
  // A frame without app data is passed over as a match, but returning false lets the walk go on
  // into its children.
  if (frame->GetAppData() == 0) return false;
  for (scene::Visual* visual : frame->GetVisuals()) {
    const char* name = visual->GetName();
    // The name compared is that of the visual, not of the frame, and case is ignored. An unnamed
    // visual or one that is not a mesh cannot match.
    if (!name[0] || strcasecmp(name, match->name) != 0 || visual->GetKind() != scene::ObjectKind::Mesh) continue;
    match->frame = frame;
    match->mesh = static_cast<scene::Mesh*>(visual);
    // The caller owns this reference. For the footballer's parts it is kept in the config and
    // given back by FreeFootballConfig.
    match->mesh->AddRef();
    return true;
  }
  return false;
}

// Unlike MatchFrameName, this compares the frame's own name and respects case. The frame is
// returned without an added reference.
scene::Frame* FindNamedFrame(const char* name, scene::Frame* frame) {
  if (!name || !name[0] || !frame) return nullptr;
  if (std::strcmp(frame->GetName(), name) == 0) return frame;
  for (scene::Frame* child : frame->GetChildren())
    if (scene::Frame* found = FindNamedFrame(name, child)) return found;
  return nullptr;
}

scene::Mesh* GetFrameMesh(scene::Frame* frame) {
  if (!frame) return nullptr;
  const auto& visuals = frame->GetVisuals();
  // With no visual or several there is no single mesh to pick, so the count is reported and null
  // returned.
  if (visuals.size() != 1) {
    Dbug_Message(Dbug_Format("Found %i visuals - expected 1", static_cast<int>(visuals.size())), "Message:",
                 __FILE_NAME__, __LINE__);
    return nullptr;
  }
  return visuals[0]->AsMesh();
}

// The outputs are written only on a match, so a failed search leaves the caller's values as they
// were.
bool FindPartFrame(const char* partName, scene::Frame* root, scene::Frame** frame, scene::Mesh** mesh) {
  if (!partName || !root) return false;
  MatchContext match = {partName, nullptr, nullptr};
  if (!WalkFrameTree(MatchFrameName, root, &match)) return false;
  *frame = match.frame;
  *mesh = match.mesh;
  return true;
}

namespace {

scene::Texture* LoadNamedTexture(const char* name) {
  return name && GetD3DRM() ? GetD3DRM()->LoadTexture(name) : nullptr;
}

}  // namespace

// Stops at the first hair or picture that fails. What was loaded by then stays in the records,
// where FreeFootballConfig finds it.
bool BuildFootballer(FootballConfig* c) {
  for (int32_t i = 0; i < c->hairCount; ++i) {
    HairRecord& hair = c->hairs[i];
    char name[1024];
    std::snprintf(name, sizeof(name), "%s", hair.objectName ? hair.objectName : "");
    if (!(hair.mesh = Lw_LoadObject(name, GetD3DRM(), nullptr, nullptr, 2))) return false;
    for (int32_t t = 0; t < hair.textureCount; ++t) {
      if (!(hair.front[t] = LoadNamedTexture(hair.frontNames[t]))) return false;
      if (!(hair.back[t] = LoadNamedTexture(hair.backNames[t]))) return false;
    }
  }
  for (int32_t i = 0; i < c->faceCount; ++i)
    if (!(c->faces[i].texture = LoadNamedTexture(c->faces[i].name))) return false;
  for (int32_t i = 0; i < c->topCount; ++i) {
    if (!(c->tops[i].front = LoadNamedTexture(c->tops[i].frontName))) return false;
    if (!(c->tops[i].back = LoadNamedTexture(c->tops[i].backName))) return false;
  }
  return true;
}

// ---- Custom entries ------------------------------------------------------------------------

namespace {

// Grows an array by one entry (tracked blocks); false with the array unchanged.
template <typename T>
bool Grow(T** array, int32_t count) {
  // The array moves to a new block with one cleared entry at the end, so pointers to old entries
  // become stale. Entries are copied bytewise and keep their textures and names; only the old
  // block is freed. The caller raises the count.
  T* grown = static_cast<T*>(LIBMEM_ALLOC_CLEARED(sizeof(T) * static_cast<size_t>(count + 1)));
  if (!grown) return false;
  if (*array && count > 0) std::memcpy(grown, *array, sizeof(T) * static_cast<size_t>(count));
  if (*array) LIBMEM_FREE(*array);
  *array = grown;
  return true;
}

}  // namespace

bool AddCustomTop(FootballConfig* c, scene::Texture* front, const char* frontName, scene::Texture* back,
                  const char* backName, const float* colour) {
  if (!Grow(&c->tops, c->topCount)) return false;
  // The textures are stored without adding a reference, yet FreeFootballConfig releases them, so
  // the caller hands its own over on success. On failure they remain the caller's. The names are
  // copied.
  c->tops[c->topCount] = {front, back, CopyFootballString(frontName), CopyFootballString(backName), colour[0],
                          colour[1], colour[2]};
  // The new entry is selected at once: with three tops it goes to index 3, currentTop becomes 3
  // and topCount 4.
  c->currentTop = c->topCount++;
  return true;
}

bool AddCustomFace(FootballConfig* c, scene::Texture* texture, const char* name) {
  if (!Grow(&c->faces, c->faceCount)) return false;
  // The texture reference passes to the config as in AddCustomTop.
  c->faces[c->faceCount] = {texture, CopyFootballString(name), 1.0f, 1.0f, 1.0f};
  c->currentFace = c->faceCount++;
  return true;
}

bool AddCustomShorts(FootballConfig* c, const float* colour) {
  if (!Grow(&c->shorts, c->shortsCount)) return false;
  c->shorts[c->shortsCount] = {colour[0], colour[1], colour[2]};
  c->currentShorts = c->shortsCount++;
  return true;
}

// ---- Dressing ------------------------------------------------------------------------------

namespace {

// Only the scene now in use is dressed. This works across a switch because UpdateFootballer
// dresses again on each active update.
scene::Mesh* ActiveMesh(FootballConfig* c, FootballPart part) {
  return c->playing ? c->animationMeshes[part] : c->previewMeshes[part];
}
scene::Frame* ActiveFrame(FootballConfig* c, FootballPart part) {
  return c->playing ? c->animationFrames[part] : c->previewFrames[part];
}

void ColourGroups(scene::Mesh* mesh, const float* rgb) {
  if (!mesh) return;
  for (uint32_t g = 0; g < mesh->GetGroupCount(); ++g)
    mesh->SetGroupColorRGB(static_cast<int>(g), rgb[0], rgb[1], rgb[2]);
}

void WhiteWithTexture(scene::Mesh* mesh, int group, scene::Texture* texture) {
  // Meshes with fewer groups are accepted: on a body with two groups, the back picture goes to
  // group 1 and the front picture for group 2 is skipped.
  if (!mesh || group >= static_cast<int>(mesh->GetGroupCount())) return;
  mesh->SetGroupColorRGB(group, 1, 1, 1);
  mesh->SetGroupTexture(group, texture);
}

// The current entry of a list, or none when the list is empty.
template <typename T>
T* Current(T* array, int32_t count, int32_t current) {
  // The range test lets a stale or negative selection count as no entry, and the dressing
  // functions then leave the mesh as it is.
  return array && current >= 0 && current < count ? &array[current] : nullptr;
}

}  // namespace

void ApplyHandsAndFeet(FootballConfig* c) {
  for (FootballPart part : {LeftHand, RightHand}) {
    scene::Mesh* mesh = ActiveMesh(c, part);
    if (!mesh) continue;
    // Hands lose their textures before being painted in the skin colour; feet are only recoloured
    // and keep theirs.
    for (uint32_t g = 0; g < mesh->GetGroupCount(); ++g) mesh->SetGroupTexture(static_cast<int>(g), nullptr);
    ColourGroups(mesh, kSkin);
  }
  for (FootballPart part : {LeftFoot, RightFoot}) ColourGroups(ActiveMesh(c, part), kSkin);
}

void ApplyShorts(FootballConfig* c) {
  const ShortsRecord* shorts = Current(c->shorts, c->shortsCount, c->currentShorts);
  if (!shorts) return;
  for (FootballPart part : {LeftThigh, RightThigh}) ColourGroups(ActiveMesh(c, part), &shorts->red);
}

void ApplyTop(FootballConfig* c) {
  const TopRecord* top = Current(c->tops, c->topCount, c->currentTop);
  if (!top) return;
  for (FootballPart part : {LeftUpperArm, LeftLowerArm, RightUpperArm, RightLowerArm})
    ColourGroups(ActiveMesh(c, part), &top->red);
  scene::Mesh* body = ActiveMesh(c, Body);
  if (!body || body->GetGroupCount() == 0) return;
  // Group 0 takes the plain shirt colour, group 1 the back picture and group 2 the front picture,
  // so the body mesh must have its groups in this order.
  body->SetGroupColorRGB(0, top->red, top->green, top->blue);
  WhiteWithTexture(body, 1, top->back);
  WhiteWithTexture(body, 2, top->front);
}

void ApplyFace(FootballConfig* c) {
  const FaceRecord* face = Current(c->faces, c->faceCount, c->currentFace);
  scene::Mesh* head = ActiveMesh(c, Head);
  if (!face || !head) return;
  // Group 1 carries the face picture, so it is left out of the skin colouring and set to white
  // below.
  for (uint32_t g = 0; g < head->GetGroupCount(); ++g)
    if (g != 1) head->SetGroupColorRGB(static_cast<int>(g), kSkin[0], kSkin[1], kSkin[2]);
  WhiteWithTexture(head, 1, face->texture);
}

void ApplyHair(FootballConfig* c) {
  const HairRecord* hair = Current(c->hairs, c->hairCount, c->currentHair);
  scene::Frame* frame = ActiveFrame(c, Hair);
  if (!hair || !frame || !hair->mesh) return;
  // The scene's own hair and the loaded hairs are all taken off before the chosen one is added;
  // otherwise repeated updates would pile up visuals and an earlier choice would stay on the head.
  // The reference taken in MatchFrameName keeps the scene's hair mesh held after its removal.
  frame->DeleteVisual(ActiveMesh(c, Hair));
  for (int32_t i = 0; i < c->hairCount; ++i) frame->DeleteVisual(c->hairs[i].mesh);
  frame->AddVisual(hair->mesh);
  // The variant wraps at the hair's own texture count.
  if (hair->textureCount <= 0) return;
  // The second modulo step handles negative variants: with three textures, -1 gives -1, then 2
  // after adding 3, so the last one is used. Variant 4 gives 1.
  const int32_t variant = ((c->hairVariant % hair->textureCount) + hair->textureCount) % hair->textureCount;
  WhiteWithTexture(hair->mesh, 0, hair->front[variant]);
  WhiteWithTexture(hair->mesh, 1, hair->back[variant]);
  WhiteWithTexture(hair->mesh, 2, hair->front[variant]);
}

void UpdateFootballer(FootballConfig* c) {
  // The first call only sets the baseline, so time spent before it does not count as elapsed. If
  // playing is already set then, no change is seen and no sound starts.
  if (!gClockStarted) {
    gClockStarted = true;
    gLastTime = gClock();
    gLastPlaying = c->playing != 0;
  }
  const uint32_t now = gClock();
  if (c->active) {
    ApplyHandsAndFeet(c);
    ApplyShorts(c);
    ApplyTop(c);
    ApplyFace(c);
    ApplyHair(c);
    // The sound and the time reset react to a change of the flag, not to its value, so the sound
    // is started once per switch and either scene begins again near frame 0.
    if ((c->playing != 0) != gLastPlaying) {
      gLastPlaying = c->playing != 0;
      gSceneTime = 0;
      if (gLastPlaying) PlayFootballSound();
      else StopFootballSounds();
    }
    SceneFile* sceneFile = c->playing ? &c->animationScene : &c->previewScene;
    SceneAnimation* animation = c->playing ? c->animationAnimation : c->previewAnimation;
    const int32_t fps = Scene_GetFramesPerSecond(sceneFile);
    // At 25 frames per second a frame lasts 40 ms, so 100 ms adds 2.5. The unsigned subtraction
    // survives a clock wrap: from 4294967290 to 10 is 16 ms. A rate of zero or less leaves the
    // time standing.
    if (fps > 0) gSceneTime += static_cast<float>(now - gLastTime) / (1000.0f / static_cast<float>(fps));
    Anim_SetTime(animation, gSceneTime, GetCameraFrame(), 7);
  }
  // Updated even while inactive, so the animation does not jump ahead by the idle time when it
  // becomes active again.
  gLastTime = now;
}

// Nothing is freed or detached: the scenes stay in place in their last pose, and later updates
// only keep the clock reading current.
void DeactivateFootballer(FootballConfig* c) { c->active = 0; }

// ---- Release -------------------------------------------------------------------------------

namespace {

void ReleaseObject(scene::Object* object) {
  if (object) object->Release();
}

void FreeText(char* text) {
  if (text) LIBMEM_FREE(text);
}

void FreeHair(HairRecord& hair) {
  // The arrays are tested one by one because a failed load may have left a count with only some of
  // them allocated.
  for (int32_t t = 0; t < hair.textureCount; ++t) {
    if (hair.front) ReleaseObject(hair.front[t]);
    if (hair.back) ReleaseObject(hair.back[t]);
    if (hair.frontNames) FreeText(hair.frontNames[t]);
    if (hair.backNames) FreeText(hair.backNames[t]);
  }
  for (void* array : {static_cast<void*>(hair.front), static_cast<void*>(hair.back),
                      static_cast<void*>(hair.frontNames), static_cast<void*>(hair.backNames)})
    if (array) LIBMEM_FREE(array);
  ReleaseObject(hair.mesh);
  FreeText(hair.objectName);
}

void FreeSceneHalf(SceneAnimation*& animation, SceneFile& scene) {
  if (animation) {
    // The root is taken out of its parent before the animation is freed, so the parent does not
    // keep it as a child. Scene_Free runs even without an animation, since LoadScene may have
    // failed after touching the scene.
    if (animation->rootFrame && animation->rootFrame->GetParent())
      animation->rootFrame->GetParent()->DeleteChild(animation->rootFrame);
    Anim_Free(animation);
  }
  Scene_Free(&scene);
  animation = nullptr;
}

}  // namespace

// Accepts a partly loaded record. Entries are released before the arrays that hold them, and the
// part meshes before their scenes. The part frames are only borrowed from the scene trees, so they
// are not released here.
void FreeFootballConfig(FootballConfig* c) {
  if (!c) return;
  for (int32_t i = 0; i < c->hairCount && c->hairs; ++i) FreeHair(c->hairs[i]);
  for (int32_t i = 0; i < c->topCount && c->tops; ++i) {
    ReleaseObject(c->tops[i].front), ReleaseObject(c->tops[i].back);
    FreeText(c->tops[i].frontName), FreeText(c->tops[i].backName);
  }
  for (int32_t i = 0; i < c->faceCount && c->faces; ++i) ReleaseObject(c->faces[i].texture), FreeText(c->faces[i].name);
  for (void* array : {static_cast<void*>(c->tops), static_cast<void*>(c->faces), static_cast<void*>(c->shorts),
                      static_cast<void*>(c->hairs)})
    if (array) LIBMEM_FREE(array);
  for (int p = 0; p < FOOTBALL_PART_COUNT; ++p) {
    FreeText(c->partNames[p]);
    ReleaseObject(c->previewMeshes[p]);
    ReleaseObject(c->animationMeshes[p]);
  }
  FreeSceneHalf(c->previewAnimation, c->previewScene);
  FreeSceneHalf(c->animationAnimation, c->animationScene);
  // Zeroing clears the pointers, counts, selections and the active flag, so the record can be
  // filled again and a second call finds no entries to release.
  std::memset(static_cast<void*>(c), 0, sizeof(*c));
}

}  // namespace reader
