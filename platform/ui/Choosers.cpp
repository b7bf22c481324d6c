/*
 * Lets the user pick a file or a colour in a modal ImGui window, or lets an installed script
 * answer in the user's place. ChooseFile and ChooseColour keep the dialog's state on their stack
 * and give RunHostLoop two callbacks: one draws a frame and changes that state, the other reports
 * when an answer is there. In the file chooser, Return, a double click and the button all go
 * through Accept, which applies the same name and existence checks as the scripted path. The
 * scripts and the last folder are shared globals without a lock.
 */
#include "Choosers.h"

#include <SDL2/SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "Host.h"
#include "imgui.h"
#include "platform/system/FileNames.h"
#include "platform/window/Window.h"

namespace platform::ui {

namespace {

FileScript gFileScript = nullptr;
void* gFileContext = nullptr;
ColourScript gColourScript = nullptr;
void* gColourContext = nullptr;
std::string gFolder;  // where the chooser looked last

// stat follows symbolic links, so a link to a folder counts as a folder.
bool IsDirectory(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "a.txt" gives ".", "/a" gives "/" and "/a/b" gives "/a". The root is its own parent, so going up
// from it stays there.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Tries each part between semicolons: "*.bmp;*.png" tests "*.bmp", then "*.png". Blanks are not
// trimmed and count as part of a pattern. An empty part matches only an empty name, so a stray ';'
// adds no files.
bool MatchAny(const std::string& patterns, const char* name) {
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    if (MatchFilePattern(patterns.substr(start, end - start).c_str(), name)) return true;
    start = end + 1;
  }
  return false;
}

struct Listing {
  std::vector<std::string> folders, files;
};

Listing ReadFolder(const std::string& folder, const std::string& patterns) {
  Listing out;
  std::error_code error;
  // With the error argument, a folder that cannot be opened gives an empty listing instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    // Folders skip the patterns, so the user can still walk through them under any filter.
    if (entry.is_directory(error)) out.folders.push_back(name);
    else if (MatchAny(patterns, name.c_str())) out.files.push_back(name);
  }
  std::sort(out.folders.begin(), out.folders.end());
  std::sort(out.files.begin(), out.files.end());
  return out;
}

// State that lasts across the frames of one file dialog. request is borrowed and must outlive it.
// Code that changes folder or filter must also set dirty, or the old listing stays on screen.
struct ChooserState {
  const FileRequest* request;
  std::string folder;
  char name[1024] = "";
  int filter = 0;
  Listing listing;
  bool dirty = true;
  bool focused = false;  // the name field takes the keyboard once, at the opening
  int answer = -1;  // -1 running, 0 cancelled, 1 chosen
  std::string chosen;
  std::string refusal;  // why the last name typed was not taken
};

void Accept(ChooserState& state) {
  if (!state.name[0]) return;
  const std::string path = TypedFileName(state.folder, state.name, !state.request->save);
  state.refusal.clear();
  // A name that leads to a folder opens it and clears the field, so a folder is never returned as
  // the choice, even when saving.
  if (IsDirectory(path)) {
    state.folder = path;
    state.name[0] = '\0';
    state.dirty = true;
    return;
  }
  if (!FileChoiceAcceptable(*state.request, path.c_str())) {
    // Repeats the first test of FileChoiceAcceptable to pick the message; if that one passed, the
    // missing folder must be the reason.
    state.refusal = state.request->fileMustExist && !IsFile(path) ? "No such file: " + path
                                                                  : "No such folder: " + FolderOf(path);
    return;
  }
  state.chosen = path;
  state.answer = 1;
}

void DrawChooser(ChooserState& state, int width, int height) {
  const FileRequest& request = *state.request;
  // The folder is read only at the start of a frame. Clicks below merely set dirty, so the listing
  // does not change while its loops run over it.
  if (state.dirty) {
    const std::string patterns = request.filters.empty() ? "*" : request.filters[state.filter].pattern;
    state.listing = ReadFolder(state.folder, patterns);
    state.dirty = false;
  }
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width), static_cast<float>(height)));
  ImGui::Begin("##chooser", nullptr,
               ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoTitleBar |
                   ImGuiWindowFlags_NoSavedSettings);
  ImGui::TextUnformatted(state.folder.c_str());
  // Leaves five framed rows and 4 pixels for what stands outside the list: at height 400 with rows
  // of 23 pixels, the list gets 400 - 115 - 4 = 281.
  const float listHeight = static_cast<float>(height) - 5 * ImGui::GetFrameHeightWithSpacing() - 4;
  if (ImGui::BeginListBox("##files", ImVec2(-1, listHeight))) {
    if (ImGui::Selectable("[..]")) {
      state.folder = FolderOf(state.folder);
      state.dirty = true;
    }
    for (const std::string& folder : state.listing.folders)
      if (ImGui::Selectable(("[" + folder + "]").c_str())) {
        // The root already ends in '/', so it needs its own case: "/" and "usr" give "/usr", not
        // "//usr".
        state.folder = state.folder == "/" ? "/" + folder : state.folder + "/" + folder;
        state.dirty = true;
      }
    for (const std::string& file : state.listing.files) {
      if (ImGui::Selectable(file.c_str(), file == state.name, ImGuiSelectableFlags_AllowDoubleClick)) {
        // The name is copied before the double click is tested, because Accept reads the field and
        // not the list entry.
        std::snprintf(state.name, sizeof(state.name), "%s", file.c_str());
        if (ImGui::IsMouseDoubleClicked(0)) Accept(state);
      }
    }
    ImGui::EndListBox();
  }
  ImGui::SetNextItemWidth(-1);
  if (!state.focused) {
    // The focus request applies to the next widget, so it must stay directly before the name
    // field. Repeating it each frame would pull the keyboard back from other widgets.
    ImGui::SetKeyboardFocusHere();
    state.focused = true;
  }
  // With EnterReturnsTrue the call answers true on Return, not after each edit.
  if (ImGui::InputText("##name", state.name, sizeof(state.name), ImGuiInputTextFlags_EnterReturnsTrue)) Accept(state);
  if (!request.filters.empty()) {
    const FileFilter& current = request.filters[state.filter];
    ImGui::SetNextItemWidth(-1);
    if (ImGui::BeginCombo("##filter", (current.description + " (" + current.pattern + ")").c_str())) {
      for (int i = 0; i < static_cast<int>(request.filters.size()); ++i) {
        const FileFilter& f = request.filters[i];
        if (ImGui::Selectable((f.description + " (" + f.pattern + ")").c_str(), i == state.filter)) {
          state.filter = i;
          state.dirty = true;
        }
      }
      ImGui::EndCombo();
    }
  }
  if (ImGui::Button(request.save ? "Save" : "Open", ImVec2(90, 0))) Accept(state);
  ImGui::SameLine();
  // Tested after the accepting widgets, so a cancel in the same frame overrides a choice.
  if (ImGui::Button("Cancel", ImVec2(90, 0)) || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)))
    state.answer = 0;
  if (!state.refusal.empty()) {
    ImGui::SameLine();
    ImGui::TextUnformatted(state.refusal.c_str());
  }
  ImGui::End();
}

// Runs a modal window until done() answers true; false when no window can be had.
template <class Draw, class Done>
bool RunHostLoop(const char* title, int width, int height, Draw draw, Done done, bool* closed) {
  Host* host = Host_Create(title, -1, -1, width, height);
  if (!host) return false;
  host->modal = true;
  while (!done()) {
    window::WaitMessage(15);
    // Leaving here keeps the caller's answer at -1. The function still returns true, so callers
    // must check their answer and not just this result.
    if (Host_PumpWhileModal() || host->closeAsked) {
      *closed = true;
      break;
    }
    if (!Host_BeginFrame(host)) break;
    int w = 0, h = 0;
    SDL_GetWindowSize(host->window, &w, &h);
    draw(w, h);
    Host_EndFrame(host, true, true);
  }
  Host_Destroy(host);
  // Done after the host is destroyed, to make the main window current again; the test covers
  // running without one.
  if (window::Window::Main()) window::Window::Main()->MakeCurrent();
  return true;
}

}  // namespace

// Matches the whole name, ignoring case; '?' stands for exactly one character and '*' for any run,
// even an empty one. Each '*' tries every remaining tail of the name: "*.txt" on "a.txt" first
// tests ".txt" against "a.txt", fails, then succeeds against ".txt". Several stars nest these
// tries, so the work grows quickly with their number.
bool MatchFilePattern(const char* pattern, const char* name) {
  if (!pattern || !name) return false;
  if (*pattern == '\0') return *name == '\0';
  if (*pattern == '*') {
    for (const char* rest = name;; ++rest) {
      if (MatchFilePattern(pattern + 1, rest)) return true;
      // Checked after the attempt, so that a trailing '*' can also match the empty rest.
      if (*rest == '\0') return false;
    }
  }
  if (*name == '\0') return false;
  // The casts matter for bytes above 127: a negative char is not a valid argument to tolower.
  if (*pattern != '?' && std::tolower(static_cast<unsigned char>(*pattern)) != std::tolower(static_cast<unsigned char>(*name)))
    return false;
  return MatchFilePattern(pattern + 1, name + 1);
}

// With folder "/home", "sub\a.txt" becomes "/home/sub/a.txt" before it is resolved, while a name
// starting with a slash of either kind ignores the folder. An empty folder leaves a relative name
// relative, which the scripted path uses.
std::string TypedFileName(const std::string& folder, const std::string& typed, bool matchLast) {
  std::string path = typed;
  for (char& c : path)
    if (c == '\\') c = '/';
  if (!folder.empty() && (path.empty() || path[0] != '/')) path = folder + "/" + path;
  return ResolveFileName(path, matchLast);
}

bool FileChoiceAcceptable(const FileRequest& request, const char* path) {
  if (!path || !*path) return false;
  if (request.fileMustExist && !IsFile(path)) return false;
  // A bare name has the folder ".", so it is checked against the working directory.
  if (request.pathMustExist && !IsDirectory(FolderOf(path))) return false;
  return true;
}

// On false, out is left untouched. A path longer than size - 1 bytes is cut to fit, and out is
// always terminated on success.
bool ChooseFile(const FileRequest& request, char* out, size_t size) {
  if (!out || size == 0) return false;
  if (gFileScript) {
    std::string typed;
    if (!gFileScript(request, &typed, gFileContext) || typed.empty()) return false;
    const std::string path = TypedFileName("", typed, !request.save);
    if (!FileChoiceAcceptable(request, path.c_str())) return false;
    std::snprintf(out, size, "%s", path.c_str());
    return true;
  }
  ChooserState state;
  state.request = &request;
  // The remembered folder may have been removed since the last call; then the working directory
  // takes its place.
  if (gFolder.empty() || !IsDirectory(gFolder)) {
    std::error_code error;
    gFolder = std::filesystem::current_path(error).string();
  }
  state.folder = gFolder;
  bool closed = false;
  if (!RunHostLoop(request.title.c_str(), 520, 400, [&](int w, int h) { DrawChooser(state, w, h); },
                   [&] { return state.answer >= 0; }, &closed))
    return false;
  // Kept even after a cancel or a closed window, so the next dialog opens where the user stopped
  // browsing.
  gFolder = state.folder;
  if (state.answer != 1) return false;
  std::snprintf(out, size, "%s", state.chosen.c_str());
  return true;
}

// Without a script, rgb changes only on OK, but a custom slot changes at the right click and keeps
// its new colour even when the dialog is cancelled.
bool ChooseColour(uint8_t rgb[3], uint32_t customColours[16]) {
  if (gColourScript) return gColourScript(rgb, gColourContext);
  float colour[3] = {rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f};
  int answer = -1;
  bool closed = false;
  auto draw = [&](int w, int h) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(w), static_cast<float>(h)));
    ImGui::Begin("##colour", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    ImGui::ColorPicker3("##picker", colour, ImGuiColorEditFlags_NoSidePreview);
    ImGui::TextUnformatted("Custom colours:");
    for (int i = 0; i < 16; ++i) {
      const uint32_t c = customColours[i];
      // Custom colours hold red in the lowest byte: 0xFF8000 means red 0, green 128, blue 255.
      const ImVec4 swatch((c & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, ((c >> 16) & 0xFF) / 255.0f, 1.0f);
      // All sixteen buttons share one label, so the pushed index is what tells them apart.
      ImGui::PushID(i);
      // Slots 0 and 8 start a new line, which gives two rows of eight.
      if (i % 8) ImGui::SameLine();
      if (ImGui::ColorButton("##custom", swatch, ImGuiColorEditFlags_NoTooltip, ImVec2(22, 22))) {
        colour[0] = swatch.x;
        colour[1] = swatch.y;
        colour[2] = swatch.z;
      }
      // A right click keeps the present colour in that custom slot.
      if (ImGui::IsItemClicked(1))
        customColours[i] = static_cast<uint32_t>(colour[0] * 255) | (static_cast<uint32_t>(colour[1] * 255) << 8) |
                           (static_cast<uint32_t>(colour[2] * 255) << 16);
      ImGui::PopID();
    }
    // Return and Escape answer as in any dialog.
    if (ImGui::Button("OK", ImVec2(90, 0)) || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter))) answer = 1;
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(90, 0)) || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) answer = 0;
    ImGui::End();
  };
  if (!RunHostLoop("Colour", 330, 400, draw, [&] { return answer >= 0; }, &closed)) return false;
  if (answer != 1) return false;
  // Clamping comes first because converting an out-of-range float to uint8_t is undefined. The
  // fraction is cut off: 0.5 gives 127 and 1.0 gives 255.
  for (int i = 0; i < 3; ++i) rgb[i] = static_cast<uint8_t>(std::clamp(colour[i], 0.0f, 1.0f) * 255.0f);
  return true;
}

// A null script brings the real dialog back. The context is kept as a bare pointer, so it must
// stay valid while the script is installed.
void SetFileScriptForTesting(FileScript script, void* context) {
  gFileScript = script;
  gFileContext = context;
}

void SetColourScriptForTesting(ColourScript script, void* context) {
  gColourScript = script;
  gColourContext = context;
}

}  // namespace platform::ui
