// Config: configuration text read into a flat list of key/value items, looked up by
// key paths joined with "::"; and the language database that translates marked phrases.
#pragma once

struct Config {
  char* data;           // the root's text buffer; null for other items
  const char* key;
  const char* value;
  unsigned int depth;
  Config* next;
  Config* previous;
  Config* freeLink;     // next free item while pooled; the item itself while in use
};

void Config_Initialise(void);
void Config_Shutdown(void);
void Config_SetCharacterTable(const char* name);
void Config_SetCharacterConvertFile(const char* name);
void Config_SetLanguageDatabase(const char* name);

Config* Config_Load(const char* name);
void Config_Free(Config* root);
Config* Config_FindItem(Config* start, const char* path);
Config* Config_FindArray(Config* start, const char* path);
Config* Config_GetNextItem(Config* item);
const char* Config_GetItemName(Config* item);
const char* Config_GetDataString(Config* item);
char* Config_GetStringValue(Config* start, const char* path);
const char* Config_GetTempStringValue(Config* start, const char* path);
int Config_GetBoolValue(Config* start, const char* path);
float Config_GetAngle(Config* start, const char* path);
int Config_GetRGBValue(Config* start, const char* path, float* r, float* g, float* b);
int Config_GetCoord(Config* start, const char* path, float* x, float* y, float* z);
int Config_GetKey(Config* start, const char* path, int* key);
const char* Config_BuildStringID(const char* first, ...);
const char* Config_GetLastEntryRead(void);
Config* Config_CreateItem(Config* previous);
void Config_Remove(Config* item);

void Config_ReadCharacterTable(const char* name);
unsigned char Config_ConvertCharacter(unsigned char c);
void Config_ReadLanguageDatabase(const char* name);
const char* Config_TranslatePhrase(const char* phrase, const char* context, int* length, int underscores);
char* Config_TranslateFile(const char* name, int* length);
void Config_WriteUnknownPhrases(const char* name);
// The order of the unknown-phrase dump, for qsort over indices into the list: by context,
// then by phrase, both byte by byte with case.
int Config_CompareUnknownPhrases(const void* a, const void* b);
