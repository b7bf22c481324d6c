// Teams: the presentation of the national teams read from VEXO.cfg (kits, badge, flag and
// place on the globe), found by country key.
#pragma once

constexpr int TEAM_MAX = 20;
constexpr int TEAM_CONSTSTRINGBUFFERSIZE = 1024;

struct TeamDef {
  int id;                      // LanguageKey of the country
  const char* kitFolder[2];    // pooled; "" when the block has no Textures
  const char* kitPrefix[2];
  float longitude, latitude;   // radians
  char flag[128];
  char badge[128];
};

void Teams_Load(const char* file);
const char* Teams_AddString(const char* text);
TeamDef* Teams_Find(int id);
int Teams_GetLocation(TeamDef* team, float* longitude, float* latitude);
// Puts kit 0 or 1 on every loaded texture whose name starts with modelPrefix.
void Teams_ApplyKit(TeamDef* team, const char* modelPrefix, int kit);
int Teams_GetCount(void);
// The file the table was last loaded from.
const char* Teams_GetFileName(void);
const char* Teams_GetTextureRoot(void);
