// Language: key names, the text pool and the key=text file reader.
#include "Language.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "Error.h"
#include "Files.h"

namespace {

const char* const kKeyNames[LS_Max] = {
    "LS_AYSQuit", "LS_Paused", "LS_Yes", "LS_No",
    "LS_Croatia", "LS_Denmark", "LS_England", "LS_France", "LS_Germany", "LS_Ireland", "LS_Italy",
    "LS_Netherlands", "LS_Norway", "LS_Poland", "LS_Portugal", "LS_Romania", "LS_Russia", "LS_Spain",
    "LS_Sweden", "LS_Switzerland",
    "LS_Exhibition", "LS_CupCompetition", "LS_KeluSpecialCup", "LS_Options", "LS_LoadSaveGame", "LS_Exit",
    "LS_Back", "LS_Demonstration", "LS_1Player", "LS_2Players", "LS_Audio", "LS_Gameplay", "LS_Visual",
    "LS_ShowFlags", "LS_AlphaSetting", "LS_English", "LS_French", "LS_German", "LS_Spanish", "LS_Italian",
    "LS_SelectLanguage",
    "LS_CroatiaInfo", "LS_DenmarkInfo", "LS_EnglandInfo", "LS_FranceInfo", "LS_GermanyInfo",
    "LS_IrelandInfo", "LS_ItalyInfo", "LS_NetherlandsInfo", "LS_NorwayInfo", "LS_PolandInfo",
    "LS_PortugalInfo", "LS_RomaniaInfo", "LS_RussiaInfo", "LS_SpainInfo", "LS_SwedenInfo",
    "LS_SwitzerlandInfo"};

const char* gTexts[LS_Max];
char gPool[LANGUAGE_TEXTBUFFERSIZE];
int gPoolFill;

constexpr int kLineSize = 4096;

// One line into buffer without its line break; the rest of a line longer than the buffer
// is read and dropped, so it never comes back as a line of its own.
bool ReadLine(File* file, char* buffer) {
  if (!File_GetS(buffer, kLineSize, file)) return false;
  size_t length = std::strlen(buffer);
  if (length > 0 && buffer[length - 1] != '\n' && length == kLineSize - 1) {
    char rest[256];
    while (File_GetS(rest, sizeof rest, file)) {
      const size_t n = std::strlen(rest);
      if (n > 0 && rest[n - 1] == '\n') break;
    }
  }
  if (length > 0 && buffer[length - 1] == '\n') buffer[--length] = '\0';
  if (length > 0 && buffer[length - 1] == '\r') buffer[--length] = '\0';
  return true;
}

// The key a line gives a text to (its text starting behind the "="), or LS_Max.
int EntryKey(char* line, char** text) {
  char* equals = std::strchr(line, '=');
  if (!equals || equals[1] == '\0') return LS_Max;
  *equals = '\0';
  *text = equals + 1;
  return Language_FindKey(line);
}

// Reads every entry of the file, storing the texts when `store` is set; answers which keys
// got a text.
void ReadEntries(File* in, bool store, bool given[LS_Max]) {
  static char line[kLineSize];
  for (int key = 0; key < LS_Max; key++) given[key] = false;
  while (ReadLine(in, line)) {
    char* text = nullptr;
    const int key = EntryKey(line, &text);
    if (key == LS_Max) continue;
    given[key] = true;
    if (store) Language_SetText(key, text);
  }
}

// Names the keys a file left without text: each of them shows "!!!TRANSLATION MISSING!!!".
void ReportMissingKeys(const char* file, const bool given[LS_Max]) {
  int missing = 0, first = LS_Max;
  for (int key = 0; key < LS_Max; key++) {
    if (given[key]) continue;
    if (missing++ == 0) first = key;
  }
  if (missing > 0)
    ERROR_WARNING("Language file %s gives no text for %d key(s), the first %s", file, missing, kKeyNames[first]);
}

}  // namespace

void Language_RegisterKeys(void) {
  // The names are a constant table; a key added to the enumeration without a name shows here.
  for (int key = 0; key < LS_Max; key++) {
    if (!kKeyNames[key]) ERROR_FATAL("Language Enumeration #%d is not registered", key);
  }
}

void Language_Clear(void) {
  for (const char*& text : gTexts) text = nullptr;
  gPoolFill = 0;
}

void Language_SetText(int key, const char* text) {
  if (key < 0 || key >= LS_Max || !text) return;
  const int length = static_cast<int>(std::strlen(text));
  if (gPoolFill + length + 1 > LANGUAGE_TEXTBUFFERSIZE) {
    ERROR_FATAL("LANGUAGE_TEXTBUFFERSIZE too small");
    return;
  }
  char* copy = gPool + gPoolFill;
  std::memcpy(copy, text, static_cast<size_t>(length) + 1);
  gPoolFill += length + 1;
  gTexts[key] = copy;
}

int Language_Load(const char* file) {
  File* in = File_Open(file, "rt");
  if (!in) {
    ERROR_WARNING("Cannot load language file %s: the texts shown stay as they were", file ? file : "");
    return 0;
  }
  // A file that gives no text at all (empty, or not a language file) would leave every text
  // missing: it is looked through first and the texts shown stay.
  bool given[LS_Max];
  ReadEntries(in, false, given);
  int count = 0;
  for (bool g : given) count += g;
  if (count == 0) {
    File_Close(in);
    ERROR_WARNING("Language file %s holds no texts: the texts shown stay as they were", file);
    return 0;
  }
  File_Seek(in, 0, SEEK_SET);
  Language_Clear();
  ReadEntries(in, true, given);
  File_Close(in);
  ReportMissingKeys(file, given);
  return 1;
}

int Language_FindKey(const char* name) {
  if (!name) return LS_Max;
  for (int key = 0; key < LS_Max; key++) {
    if (strcasecmp(kKeyNames[key], name) == 0) return key;
  }
  return LS_Max;
}

const char* Language_GetKeyName(int key) {
  return (key >= 0 && key < LS_Max) ? kKeyNames[key] : "";
}

const char* Language_GetText(int key) {
  if (key < 0 || key >= LS_Max) return "!!!UNKNOWN ENUMERATION!!!";
  return gTexts[key] ? gTexts[key] : "!!!TRANSLATION MISSING!!!";
}
