// The game's configuration and language files of the stock data set, read through the
// engine's file system and configuration module as the game reads them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Files.h"
#include "StageFolder.h"
#include "data_set/DataSetNames.h"

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

std::string Value(Config* root, const std::string& path) {
  const char* value = Config_GetTempStringValue(root, path.c_str());
  return value ? value : "<none>";
}

}  // namespace

// The team block as the team loader walks it: the texture root, then one block per country
// key with four kit parts, a badge, a flag and a place on the globe.
TEST(GameConfig, TeamsHoldEveryCountryWithKitsPicturesAndPlace) {
  StageFolder stage;
  LoadedConfig config("VEXO.cfg");
  ASSERT_NE(config.Root(), nullptr);
  const auto items = config.Block("KeluFootball::Teams");
  ASSERT_EQ(items.size(), 1u + datanames::kCountries.size());
  EXPECT_EQ(items[0], (std::pair<std::string, std::string>{"TextureRoot", "Kits"}));
  size_t pool = items[0].second.size() + 1;  // the loader's pool of kit folder and prefix texts
  for (size_t k = 0; k < datanames::kCountries.size(); k++) {
    const datanames::CountryNames& country = datanames::kCountries[k];
    SCOPED_TRACE(country.key);
    EXPECT_EQ(items[1 + k], (std::pair<std::string, std::string>{country.key, "{"}));
    const std::string block = std::string("KeluFootball::Teams::") + country.key + "::";
    const std::vector<std::string> kits = Split(Value(config.Root(), block + "Textures"), '|');
    EXPECT_EQ(kits, (std::vector<std::string>{std::string(country.code) + "_1", "k0_", std::string(country.code) + "_2",
                                              "k1_"}));
    for (const std::string& part : kits) pool += part.size() + 1;
    const std::string badge = Value(config.Root(), block + "Badge");
    const std::string flag = Value(config.Root(), block + "Flag");
    EXPECT_EQ(badge, std::string("Teams\\") + country.folder + "\\badge.bmp");
    EXPECT_EQ(flag, std::string("Teams\\") + country.folder + "\\flag.bmp");
    EXPECT_LE(badge.size(), 127u);
    EXPECT_TRUE(File_Exists(badge.c_str()));
    EXPECT_TRUE(File_Exists(flag.c_str()));
    const std::vector<std::string> place = Split(Value(config.Root(), block + "GlobalPos"), '|');
    ASSERT_EQ(place.size(), 2u);
    const double longitude = std::atof(place[0].c_str()), latitude = std::atof(place[1].c_str());
    EXPECT_GE(longitude, -30.0);  // Europe
    EXPECT_LE(longitude, 45.0);
    EXPECT_GE(latitude, 35.0);
    EXPECT_LE(latitude, 72.0);
    for (const auto& [key, value] : config.Block((block.substr(0, block.size() - 2)).c_str()))
      EXPECT_TRUE(key == "Textures" || key == "Badge" || key == "Flag" || key == "GlobalPos") << key;
  }
  EXPECT_LE(pool, 1024u);
}

// Every language file, read line by line through the file system as the game reads it:
// each of the 57 keys once with a text, only characters the fonts hold, within the pool.
TEST(GameConfig, LanguageFilesHoldEveryKeyInEveryLanguage) {
  StageFolder stage;
  for (const char* language : datanames::kLanguageFiles) {
    SCOPED_TRACE(language);
    File* file = File_Open(language, "r");
    ASSERT_NE(file, nullptr);
    std::set<std::string> seen;
    size_t pool = 0;
    char line[4096];
    while (File_GetLine(line, sizeof line, file)) {
      const char* equals = std::strchr(line, '=');
      ASSERT_NE(equals, nullptr) << line;
      const std::string key(static_cast<const char*>(line), equals);
      const std::string text(equals + 1);
      EXPECT_TRUE(datanames::IsLanguageKey(key)) << key;  // a blank beside "=" would fail here
      EXPECT_TRUE(seen.insert(key).second) << key;
      EXPECT_FALSE(text.empty()) << key;
      EXPECT_TRUE(text.empty() || text[0] != ' ') << key << " has a blank behind the equals sign";
      for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte >= 32 && byte <= 221) << key << " has byte " << int(byte);
      }
      if (key.size() > 4 && key.compare(key.size() - 4, 4, "Info") == 0) {
        EXPECT_LE(text.size(), 170u) << key;
      }
      pool += text.size() + 1;
    }
    File_Close(file);
    EXPECT_EQ(seen.size(), 57u);
    // Under 2.7 KB of the game's 4096-byte text pool, so translations have room to grow.
    EXPECT_LT(pool, 2765u);
  }
}

// The translated configuration: without a phrase database its phrases stand as written; with
// the French one (as "-french" names it) they are translated, small accented letters turned
// into plain ones by the character table, blanks into underscores, semicolons kept.
TEST(GameConfig, MarkedPhrasesTranslateWithTheFrenchDatabase) {
  const struct {
    const char* database;
    const char* table;
    const char* welcome;
    const char* result;
    const char* kickOff;
  } cases[] = {
      {nullptr, nullptr, "Welcome_to_the_match", "Home;_Away", "Kick-off"},
      {"@languages\\040c-french\\french.new.lang", "@languages\\040c-french\\french.cct", "Bienvenue_au_match",
       "Domicile;_Exterieur", "Coup_d'envoi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.database ? c.database : "no database");
    StageFolder stage(c.database, c.table);
    LoadedConfig config("languages\\translated.cfg");
    ASSERT_NE(config.Root(), nullptr);
    EXPECT_EQ(Value(config.Root(), "KeluFootball::Phrases::Welcome"), c.welcome);
    EXPECT_EQ(Value(config.Root(), "KeluFootball::Phrases::Result"), c.result);
    EXPECT_EQ(Value(config.Root(), "KeluFootball::Phrases::KickOff"), c.kickOff);
    EXPECT_EQ(Value(config.Root(), "KeluFootball::Phrases::Plain"), "Kelu");
  }
}

// The character table converts exactly the small accented letters, each to its plain letter.
TEST(GameConfig, FrenchCharacterTableMapsAccentsToPlainLetters) {
  StageFolder stage("@languages\\040c-french\\french.new.lang", "@languages\\040c-french\\french.cct");
  const std::string plain = "aaaceeeeiioouuuy";
  const std::string accented = "\xE0\xE2\xE4\xE7\xE9\xE8\xEA\xEB\xEE\xEF\xF4\xF6\xF9\xFB\xFC\xFF";
  for (size_t i = 0; i < accented.size(); i++)
    EXPECT_EQ(Config_ConvertCharacter(static_cast<unsigned char>(accented[i])), static_cast<unsigned char>(plain[i]));
  for (int c = 1; c < 256; c++)
    if (accented.find(static_cast<char>(c)) == std::string::npos) {
      EXPECT_EQ(Config_ConvertCharacter(c), c) << c;
    }
}
