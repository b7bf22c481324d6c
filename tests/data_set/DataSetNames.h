// The names that the programs look up in the stock data set, written out here apart from
// the writer so that each checks the other: country keys and folders, kit codes, the
// figure's parts, language keys and files, menu keywords, callbacks and fonts.
#pragma once

#include <strings.h>

#include <array>
#include <cstring>
#include <string>

namespace datanames {

struct CountryNames {
  const char* key;
  const char* folder;
  const char* code;
};

inline constexpr std::array<CountryNames, 16> kCountries = {{
    {"LS_Croatia", "Croatia", "CRO"},         {"LS_Denmark", "Denmark", "DEN"},   {"LS_England", "England", "ENG"},
    {"LS_France", "France", "FRA"},           {"LS_Germany", "Germany", "GER"},   {"LS_Ireland", "Ireland", "IRL"},
    {"LS_Italy", "Italy", "ITA"},             {"LS_Netherlands", "Netherlands", "NED"},
    {"LS_Norway", "Norway", "NOR"},           {"LS_Poland", "Poland", "POL"},     {"LS_Portugal", "Portugal", "POR"},
    {"LS_Romania", "Romania", "ROU"},         {"LS_Russia", "Russia", "RUS"},     {"LS_Spain", "Spain", "ESP"},
    {"LS_Sweden", "Sweden", "SWE"},           {"LS_Switzerland", "Switzerland", "SUI"},
}};

inline constexpr std::array<const char*, 57> kLanguageKeys = {
    "LS_AYSQuit", "LS_Paused", "LS_Yes", "LS_No", "LS_Croatia", "LS_Denmark", "LS_England", "LS_France",
    "LS_Germany", "LS_Ireland", "LS_Italy", "LS_Netherlands", "LS_Norway", "LS_Poland", "LS_Portugal",
    "LS_Romania", "LS_Russia", "LS_Spain", "LS_Sweden", "LS_Switzerland", "LS_Exhibition", "LS_CupCompetition",
    "LS_KeluSpecialCup", "LS_Options", "LS_LoadSaveGame", "LS_Exit", "LS_Back", "LS_Demonstration", "LS_1Player",
    "LS_2Players", "LS_Audio", "LS_Gameplay", "LS_Visual", "LS_ShowFlags", "LS_AlphaSetting", "LS_English",
    "LS_French", "LS_German", "LS_Spanish", "LS_Italian", "LS_SelectLanguage", "LS_CroatiaInfo",
    "LS_DenmarkInfo", "LS_EnglandInfo", "LS_FranceInfo", "LS_GermanyInfo", "LS_IrelandInfo", "LS_ItalyInfo",
    "LS_NetherlandsInfo", "LS_NorwayInfo", "LS_PolandInfo", "LS_PortugalInfo", "LS_RomaniaInfo",
    "LS_RussiaInfo", "LS_SpainInfo", "LS_SwedenInfo", "LS_SwitzerlandInfo",
};

// Key names match ignoring case, as the game's language module matches them.
inline bool IsLanguageKey(const std::string& name) {
  for (const char* key : kLanguageKeys)
    if (std::strlen(key) == name.size() && strncasecmp(key, name.data(), name.size()) == 0) return true;
  return false;
}

// The files the game loads as the language menu names them.
inline constexpr std::array<const char*, 5> kLanguageFiles = {
    "languages\\English.txt", "languages\\French.txt", "languages\\German.txt", "languages\\Spanish.txt",
    "languages\\Italian.txt",
};

// The menu callbacks the game registers by name.
inline constexpr std::array<const char*, 13> kCallbacks = {
    "FRONTEND_Exit", "FRONTEND_Back", "FRONTEND_NewMenuFromMainMenu", "FRONTEND_NewMenuFromOptions",
    "FRONTEND_BackToOptions", "FRONTEND_StartGame", "FRONTEND_NewMenuFromExhibition",
    "FRONTEND_PressedOKInTeamSelect", "FRONTEND_TeamSelected", "FRONTEND_NewLanguage", "VEXO_TickSelected",
    "VEXO_AdjustAlphaIntensity", "VEXO_ReplayButtonPressed",
};

// The 30 keywords of a button block, in keyword-table order.
inline constexpr std::array<const char*, 30> kMenuKeywords = {
    "ID", "NAME", "TYPE", "WIDTH", "HEIGHT", "HIGHLIGHT", "FUNCTION", "ANIMATE_SPEED", "BUTTON_STAGE",
    "TEXTURE_AMOUNT_INC", "TEXTURE_AMOUNT_MIN", "TEXTURE_AMOUNT_MAX", "TEXTURE_AMOUNT", "XPOS", "YPOS", "ZPOS",
    "BMP", "BMPTYPE", "TEXT", "FONT", "JUSTIFY", "SELECTION_WIDTH", "SELECTION_HEIGHT", "SPRITE_WIDTH",
    "SPRITE_HEIGHT", "TEXTWINDOW_SIZE", "UP", "DOWN", "LEFT", "RIGHT",
};

// The front end's eight scripts in slot order, then the two in-match windows.
inline constexpr std::array<const char*, 10> kMenuScripts = {
    "frontend\\mainmenu.txt",   "frontend\\options.txt",    "frontend\\audio.txt",
    "frontend\\visual.txt",     "frontend\\gameplay.txt",   "frontend\\exhibition.txt",
    "frontend\\teamselect.txt", "frontend\\languageselect.txt", "frontend\\yesno\\yesno.txt",
    "frontend\\replay\\replay.txt",
};

// The sixteen objects of a player figure, as the animation scenes and the editor name them.
inline constexpr std::array<const char*, 16> kFigureParts = {
    "PELVIS", "MED_TORSO", "HEAD",    "HAIR",    "L_UPPERARM", "L_FOREARM", "L_HAND", "R_UPPERARM",
    "R_FOREARM", "R_HAND", "L_THIGH", "L_SHIN", "L_FOOT",     "R_THIGH",   "R_SHIN", "R_FOOT",
};

// The kit pictures beside the player objects, replaced by a team's kit.
inline constexpr std::array<const char*, 16> kKitPictures = {
    "shirt",  "sleeve", "front",  "back00", "back01", "back02", "back03", "back04",
    "back05", "back06", "back07", "back08", "back09", "back10", "shorts", "socks",
};

}  // namespace datanames
