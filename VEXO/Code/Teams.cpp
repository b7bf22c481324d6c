// Teams: reads KeluFootball::Teams into a small table; texts live in one string pool.
#include "Teams.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Config.h"
#include "Error.h"
#include "Language.h"
#include "Mesh.h"
#include "Utils.h"

namespace {

// The table, filled in file order up to gTeamCount. Teams_Load resets it, walks the configuration
// and hands each country to ReadTeam, which reads that country's own block. The kit texts point
// into gPool while badge and flag are held in the entry, so the configuration can be freed after
// loading. A new load reuses both table and pool: a TeamDef or pooled text obtained earlier then
// changes under its holder.
TeamDef gTeams[TEAM_MAX];
int gTeamCount;
// Texts lie one behind the other, each with its terminator; gPoolFill is the first free byte.
char gPool[TEAM_CONSTSTRINGBUFFERSIZE];
int gPoolFill;
const char* gTextureRoot = "";
char gFile[128];             // the file the table came from, for messages
const char* gTeam = "";      // the team block being read, for messages

constexpr float kRadiansPerTurn = 6.2831855f;

// Old entries are not wiped here; ReadTeam clears an entry when it takes it.
void Reset() {
  gTeamCount = 0;
  gPoolFill = 0;
  gTextureRoot = "";
}

// Badge and flag names: a name that does not fit is refused whole, never cut.
void CopyImageName(char (&out)[128], const char* value, const char* item) {
  // The terminator needs a place too: 127 characters fit and 128 are refused. A refused name
  // leaves the field as it was, empty for a team just begun.
  if (std::strlen(value) >= sizeof out) {
    ERROR_WARNING("%s name over %d characters refused (%s)", item, static_cast<int>(sizeof out) - 1, value);
    return;
  }
  std::strcpy(out, value);
}

void ReadTextures(TeamDef* team, const char* value) {
  char text[512];
  Util_StrNCpy(text, value, sizeof text);
  char* parts[8];
  // Expects folder|prefix|folder|prefix, the first pair for kit 0 and the second for kit 1.
  if (Util_Tokenise(text, parts, 8, "|") != 4) {
    ERROR_FATAL("Incorrect number of arguments for 'Textures' entry (%s, %s)", gFile, gTeam);
    return;
  }
  for (int kit = 0; kit < 2; kit++) {
    // The parts point into the local text, so they must be pooled to outlive this call.
    team->kitFolder[kit] = Teams_AddString(parts[kit * 2]);
    team->kitPrefix[kit] = Teams_AddString(parts[kit * 2 + 1]);
  }
}

void ReadGlobalPos(TeamDef* team, const char* value) {
  char text[256];
  Util_StrNCpy(text, value, sizeof text);
  char* parts[4];
  if (Util_Tokenise(text, parts, 4, "|") != 2) {
    ERROR_FATAL("Invalid longitude|latitude (%s, %s)", gFile, gTeam);
    return;
  }
  // Longitude comes first in the file. Degrees become radians: 90 / 360 * 6.2831855 is about
  // 1.5708.
  team->longitude = static_cast<float>(std::atof(parts[0])) / 360.0f * kRadiansPerTurn;
  team->latitude = static_cast<float>(std::atof(parts[1])) / 360.0f * kRadiansPerTurn;
}

// Names match in any case. An item without name or value, or with a name not listed here, is
// passed over without a message.
void ReadTeamItem(TeamDef* team, Config* item) {
  const char* name = Config_GetItemName(item);
  const char* value = Config_GetDataString(item);
  if (!name || !value) return;
  if (strcasecmp(name, "Textures") == 0) ReadTextures(team, value);
  else if (strcasecmp(name, "Badge") == 0) CopyImageName(team->badge, value, "Badge");
  else if (strcasecmp(name, "Flag") == 0) CopyImageName(team->flag, value, "Flag");
  else if (strcasecmp(name, "GlobalPos") == 0) ReadGlobalPos(team, value);
}

void ReadTeam(Config* root, int id) {
  if (gTeamCount >= TEAM_MAX) {
    ERROR_FATAL("TEAM_MAX overflowed (%s)", gFile);
    return;
  }
  TeamDef* team = &gTeams[gTeamCount++];
  *team = TeamDef{};
  team->id = id;
  // The clearing above leaves null pointers; empty texts let Teams_ApplyKit test the first
  // character of a kit folder without a null check.
  for (int kit = 0; kit < 2; kit++) team->kitFolder[kit] = team->kitPrefix[kit] = "";
  gTeam = Language_GetKeyName(id);
  // The block is looked up from the root by the language key's own name, not by the spelling in
  // the team list.
  const char* block = Config_BuildStringID("KeluFootball", "Teams", gTeam, nullptr);
  for (Config* item = Config_FindArray(root, block); item; item = Config_GetNextItem(item)) ReadTeamItem(team, item);
}

void ReadItem(Config* root, Config* item) {
  const char* name = Config_GetItemName(item);
  if (!name) return;
  if (strcasecmp(name, "TextureRoot") == 0) {
    gTextureRoot = Teams_AddString(Config_GetDataString(item) ? Config_GetDataString(item) : "");
    return;
  }
  const int id = Language_FindKey(name);
  // LS_Max is how an unknown name comes back, so anything that is neither TextureRoot nor a
  // country ends here.
  if (id == LS_Max) {
    ERROR_FATAL("Unknown command in Team data (%s) (%s)", name, gFile);
    return;
  }
  ReadTeam(root, id);
}

}  // namespace

// Without a team table no match could find its teams: a file that gives none is fatal.
void Teams_Load(const char* file) {
  Reset();
  // Set before the load, because the messages below and in the readers name this file.
  Util_StrNCpy(gFile, file ? file : "", sizeof gFile);
  Config* root = Config_Load(file);
  if (!root) {
    ERROR_FATAL("Cannot load the team definitions %s", gFile);
    return;
  }
  for (Config* item = Config_FindArray(root, "KeluFootball::Teams"); item; item = Config_GetNextItem(item)) {
    ReadItem(root, item);
  }
  Config_Free(root);
  if (gTeamCount == 0) ERROR_FATAL("%s defines no team (no block KeluFootball::Teams with a country)", gFile);
}

const char* Teams_AddString(const char* text) {
  const int length = static_cast<int>(std::strlen(text));
  // The terminator counts: at fill 1000 a text of 23 characters just fits the 1024 bytes, one of
  // 24 is refused. The caller then gets an empty text, not null.
  if (gPoolFill + length + 1 > TEAM_CONSTSTRINGBUFFERSIZE) {
    ERROR_FATAL("TEAM_CONSTSTRINGBUFFERSIZE too small");
    return "";
  }
  char* copy = gPool + gPoolFill;
  std::memcpy(copy, text, static_cast<size_t>(length) + 1);
  gPoolFill += length + 1;
  return copy;
}

// The first match wins should a country be listed twice; null means the country has no entry.
TeamDef* Teams_Find(int id) {
  for (int i = 0; i < gTeamCount; i++) {
    if (gTeams[i].id == id) return &gTeams[i];
  }
  return nullptr;
}

// Either output may be null when the caller wants just the other; 0 says there is no team and
// nothing was written.
int Teams_GetLocation(TeamDef* team, float* longitude, float* latitude) {
  if (!team) return 0;
  if (longitude) *longitude = team->longitude;
  if (latitude) *latitude = team->latitude;
  return 1;
}

void Teams_ApplyKit(TeamDef* team, const char* modelPrefix, int kit) {
  if (!team || !modelPrefix || kit < 0 || kit > 1) return;
  if (team->kitFolder[kit][0] == '\0') {
    ERROR_WARNING("%s has no kit %d: the template's textures stay", Language_GetKeyName(team->id), kit);
    return;
  }
  char path[260];
  const int length = std::snprintf(path, sizeof path, "%s\\%s", gTextureRoot, team->kitFolder[kit]);
  // snprintf returns the length the whole path needs, so a value at or over the buffer size means
  // it was cut, and a cut path could name another folder.
  if (length < 0 || length >= static_cast<int>(sizeof path)) {
    ERROR_WARNING("Kit path over %d characters refused", static_cast<int>(sizeof path) - 1);
    return;
  }
  Mesh_ReplaceTextures(modelPrefix, path, team->kitPrefix[kit]);
}

int Teams_GetCount(void) { return gTeamCount; }
const char* Teams_GetFileName(void) { return gFile; }
const char* Teams_GetTextureRoot(void) { return gTextureRoot; }
