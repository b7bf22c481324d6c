// Language: the game's own texts, one per LanguageKey, loaded from a language file of
// key=text lines ("languages\English.txt" and its siblings).
#pragma once

enum LanguageKey {
  LS_AYSQuit, LS_Paused, LS_Yes, LS_No,
  LS_Croatia, LS_Denmark, LS_England, LS_France, LS_Germany, LS_Ireland, LS_Italy, LS_Netherlands,
  LS_Norway, LS_Poland, LS_Portugal, LS_Romania, LS_Russia, LS_Spain, LS_Sweden, LS_Switzerland,
  LS_Exhibition, LS_CupCompetition, LS_KeluSpecialCup, LS_Options, LS_LoadSaveGame, LS_Exit, LS_Back,
  LS_Demonstration, LS_1Player, LS_2Players, LS_Audio, LS_Gameplay, LS_Visual, LS_ShowFlags,
  LS_AlphaSetting, LS_English, LS_French, LS_German, LS_Spanish, LS_Italian, LS_SelectLanguage,
  LS_CroatiaInfo, LS_DenmarkInfo, LS_EnglandInfo, LS_FranceInfo, LS_GermanyInfo, LS_IrelandInfo,
  LS_ItalyInfo, LS_NetherlandsInfo, LS_NorwayInfo, LS_PolandInfo, LS_PortugalInfo, LS_RomaniaInfo,
  LS_RussiaInfo, LS_SpainInfo, LS_SwedenInfo, LS_SwitzerlandInfo,
  LS_Max  // no key
};

constexpr int LANGUAGE_TEXTBUFFERSIZE = 4096;

void Language_RegisterKeys(void);
// Loads a language file in place of the texts shown; 1 when it gave texts. A file that does
// not open or gives no text at all leaves the texts as they were (0, with a warning naming
// it); keys it leaves without text are named in a warning.
int Language_Load(const char* file);
void Language_Clear(void);
void Language_SetText(int key, const char* text);
int Language_FindKey(const char* name);
const char* Language_GetKeyName(int key);
const char* Language_GetText(int key);
