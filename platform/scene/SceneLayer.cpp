#include "platform/scene/SceneLayer.h"

#include <sys/stat.h>

#include "platform/system/FileNames.h"

namespace platform::scene {

namespace {

std::vector<std::string>& Folders() {
  static std::vector<std::string> folders;
  return folders;
}

void AppendFolders(const char* path) {
  std::string folder;
  for (const char* p = path;; p++) {
    if (*p == ':' || *p == ';' || *p == '\0') {
      if (!folder.empty()) Folders().push_back(folder);
      folder.clear();
      if (*p == '\0') break;
    } else {
      folder += *p == '\\' ? '/' : *p;
    }
  }
}

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

SceneLayer* SceneLayer::Create() { return new SceneLayer(); }

Result SceneLayer::SetSearchPath(const char* path) {
  Folders().clear();
  if (path) AppendFolders(path);
  return Result::Ok;
}

Result SceneLayer::AddSearchPath(const char* path) {
  if (!path) return Result::SceneBadValue;
  AppendFolders(path);
  return Result::Ok;
}

std::string SceneLayer::GetSearchPath() const {
  std::string path;
  for (const std::string& folder : Folders()) {
    if (!path.empty()) path += ';';
    path += folder;
  }
  return path;
}

const std::vector<std::string>& SceneLayer_SearchFolders() { return Folders(); }

static std::string BaseName(const std::string& name) {
  const size_t cut = name.find_last_of("/\\");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

// A picture the layer loads by name shows the way its file shows it: its top row is row 0,
// at v = 0, as in a texture made from a surface. The file's own row order stays with
// Texture::Load, for callers that turn the rows themselves.
static Texture* LoadUpright(const std::string& path) {
  Texture* texture = Texture::Load(path.c_str());
  if (texture) {
    TextureImage_TurnOver(*texture->GetImage());
    texture->Changed();
  }
  return texture;
}

Texture* SceneLayer::LoadTexture(const char* path) {
  if (!path || !*path) return nullptr;
  const std::string given = ResolveFileName(path, true);
  if (IsRegularFile(given)) return LoadUpright(given);
  return SceneLayer_FindTexture("", path);
}

Texture* SceneLayer_FindTexture(const std::string& folder, const std::string& name) {
  const std::string base = BaseName(name);
  if (base.empty() || base == "." || base == "..") return nullptr;
  std::vector<std::string> candidates;
  if (!folder.empty()) candidates.push_back(Join(folder, base));
  for (const std::string& f : Folders()) candidates.push_back(Join(f, base));
  // Names from files come in any case: the folder's entry matching it ignoring case is taken.
  for (const std::string& candidate : candidates)
    if (const std::string found = ResolveFileName(candidate, true); IsRegularFile(found))
      if (Texture* texture = LoadUpright(found)) return texture;
  return nullptr;
}

}  // namespace platform::scene
