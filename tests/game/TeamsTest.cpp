// Team definitions from KeluFootball::Teams: kits, badge, flag, globe place, the pool.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Config.h"
#include "Language.h"
#include "Main.h"
#include "Teams.h"
#include "files/DataFolder.h"
#include "platform/system/System.h"

namespace {

class TeamDefinitions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(File_Initialise("teamstest", nullptr), 0);
    Config_Initialise();
    // Team blocks are named by language keys such as LS_France, so the keys must be registered
    // before a load.
    Language_RegisterKeys();
  }
  void TearDown() override {
    Main_ResetState();
    Config_Shutdown();
  }
  // Each call replaces VEXO.cfg and loads it again, so one test can run several configurations in
  // turn.
  void Load(const std::string& teams) {
    folder_.Write("Data/VEXO.cfg", "KeluFootball\n{\n  Teams\n  {\n" + teams + "  }\n}\n");
    Teams_Load("VEXO.cfg");
  }
  DataFolder folder_;
};

TEST_F(TeamDefinitions, ATeamBlockFillsItsDefinition) {
  // Textures holds folder and prefix for kit 0, then folder and prefix for kit 1. The lower case
  // textureroot and ls_norway show that names match regardless of case, and the Norway block must
  // still load after France's Colour entry.
  Load("    textureroot Kits\n"
       "    LS_France\n    {\n      Textures fr_1|k0_|fr_2|k1_\n      Badge Teams\\France\\badge.bmp\n"
       "      Flag Teams\\France\\flag.bmp\n      GlobalPos 90|0\n      Colour red\n    }\n"
       "    ls_norway\n    {\n      GlobalPos -45|180\n    }\n");
  EXPECT_STREQ(Teams_GetTextureRoot(), "Kits");
  ASSERT_EQ(Teams_GetCount(), 2);
  TeamDef* france = Teams_Find(LS_France);
  ASSERT_NE(france, nullptr);
  EXPECT_STREQ(france->kitFolder[0], "fr_1");
  EXPECT_STREQ(france->kitPrefix[0], "k0_");
  EXPECT_STREQ(france->kitFolder[1], "fr_2");
  EXPECT_STREQ(france->kitPrefix[1], "k1_");
  EXPECT_STREQ(france->badge, "Teams\\France\\badge.bmp");
  EXPECT_STREQ(france->flag, "Teams\\France\\flag.bmp");
  // Latitude starts at 1 so that the expected 0 proves it was written. GlobalPos is
  // longitude|latitude in degrees and is kept in radians: 90 becomes pi / 2.
  float longitude = 0, latitude = 1;
  EXPECT_EQ(Teams_GetLocation(france, &longitude, &latitude), 1);
  EXPECT_FLOAT_EQ(longitude, static_cast<float>(M_PI / 2));
  EXPECT_FLOAT_EQ(latitude, 0.0f);

  TeamDef* norway = Teams_Find(LS_Norway);
  ASSERT_NE(norway, nullptr);
  EXPECT_STREQ(norway->kitFolder[0], "");  // no Textures: empty kits
  EXPECT_STREQ(norway->kitPrefix[1], "");
  EXPECT_FLOAT_EQ(norway->longitude, static_cast<float>(-M_PI / 4));
  // 180 degrees is taken as it stands: the latitude is converted to pi, not limited to a quarter
  // turn.
  EXPECT_FLOAT_EQ(norway->latitude, static_cast<float>(M_PI));
  // Spain's key is registered but the file has no block for it, so the lookup gives null, and a
  // null team has no location.
  EXPECT_EQ(Teams_Find(LS_Spain), nullptr);
  EXPECT_EQ(Teams_GetLocation(nullptr, &longitude, &latitude), 0);
}

TEST_F(TeamDefinitions, ACountryListedTwiceIsFoundFirst) {
  // Both blocks take a place in the table and count, but a lookup stops at the first one, so the
  // second badge is never found.
  Load("    LS_Italy\n    {\n      Badge first.bmp\n    }\n    LS_Italy\n    {\n      Badge second.bmp\n    }\n");
  EXPECT_EQ(Teams_GetCount(), 2);
  EXPECT_EQ(Teams_Find(LS_Italy), Teams_Find(LS_Italy));
  EXPECT_STREQ(Teams_Find(LS_Italy)->badge, "first.bmp");
}

TEST_F(TeamDefinitions, BadEntriesAreFatalAndSkipped) {
  platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Ignore);
  // In the first case the valid France block matters: without it the table would be empty and a
  // second fatal message would follow. Textures needs exactly four arguments, so three and five
  // both fail, and GlobalPos needs both of its numbers.
  struct Case {
    const char* teams;
    const char* error;
  } cases[] = {
      {"    LS_Nowhere\n    {\n    }\n    LS_France\n    {\n    }\n", "Unknown command in Team data (LS_Nowhere) (VEXO.cfg)"},
      {"    LS_Spain\n    {\n      Textures a|b|c\n    }\n", "Incorrect number of arguments for 'Textures' entry (VEXO.cfg, LS_Spain)"},
      {"    LS_Spain\n    {\n      Textures a|b|c|d|e\n    }\n", "Incorrect number of arguments for 'Textures' entry"},
      {"    LS_Spain\n    {\n      GlobalPos 10\n    }\n", "Invalid longitude|latitude (VEXO.cfg, LS_Spain)"},
  };
  for (const Case& c : cases) {
    const int before = platform::LastMessageBox().count;
    Load(c.teams);
    // Exactly one more message: the braces after LS_Nowhere must be skipped with it and not
    // reported as further errors.
    EXPECT_EQ(platform::LastMessageBox().count, before + 1) << c.teams;
    EXPECT_NE(platform::LastMessageBox().text.find(c.error), std::string::npos) << platform::LastMessageBox().text;
  }
  TeamDef* spain = Teams_Find(LS_Spain);
  ASSERT_NE(spain, nullptr);  // the last case: the team stands, its place untouched
  EXPECT_FLOAT_EQ(spain->longitude, 0.0f);
}

// Without team definitions no match could find its teams: a missing file, or one that defines
// no team, is fatal and named.
TEST_F(TeamDefinitions, NoTeamTableIsFatalAndNamesTheFile) {
  platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Ignore);
  const int before = platform::LastMessageBox().count;
  Teams_Load("Missing.cfg");
  EXPECT_EQ(platform::LastMessageBox().count, before + 1);
  EXPECT_NE(platform::LastMessageBox().text.find("Fatal: Cannot load the team definitions Missing.cfg"), std::string::npos)
      << platform::LastMessageBox().text;
  EXPECT_EQ(Teams_GetCount(), 0);
  // A texture root alone is a readable file with no team in it. It raises its own message, which
  // makes two in all.
  Load("    TextureRoot Kits\n");
  EXPECT_EQ(platform::LastMessageBox().count, before + 2);
  EXPECT_NE(platform::LastMessageBox().text.find("Fatal: VEXO.cfg defines no team"), std::string::npos)
      << platform::LastMessageBox().text;
}

TEST_F(TeamDefinitions, LimitsAreFatalAndNothingIsWrittenPastThem) {
  platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Ignore);
  std::string teams;
  // Duplicates are allowed, so repeating one country is enough to fill the table and run past
  // TEAM_MAX.
  for (int i = 0; i < 21; i++) teams += "    LS_Croatia\n    {\n    }\n";
  Load(teams);
  EXPECT_EQ(Teams_GetCount(), TEAM_MAX);
  EXPECT_NE(platform::LastMessageBox().text.find("TEAM_MAX overflowed"), std::string::npos);

  const std::string root(1015, 'r');  // 1016 of 1024 used; the first kit folder needs 11 more
  // The ten letters and their terminator would bring the pool to 1016 + 11 = 1027 bytes, over the
  // 1024 it holds. The root read back whole shows that the refused string did not overwrite it.
  Load("    TextureRoot " + root + "\n    LS_Denmark\n    {\n      Textures abcdefghij|k|l|m\n    }\n");
  EXPECT_NE(platform::LastMessageBox().text.find("TEAM_CONSTSTRINGBUFFERSIZE too small"), std::string::npos);
  EXPECT_EQ(std::string(Teams_GetTextureRoot()), root);
}

TEST_F(TeamDefinitions, OverlongImageNamesAreRefused) {
  // The badge has 128 characters and is refused whole, leaving an empty name, not a shortened one.
  // The flag is one character shorter, 127, and is kept in full.
  const std::string name(128, 'n');
  Load("    LS_Poland\n    {\n      Badge " + name + "\n      Flag " + name.substr(1) + "\n    }\n");
  TeamDef* poland = Teams_Find(LS_Poland);
  ASSERT_NE(poland, nullptr);
  EXPECT_STREQ(poland->badge, "");
  EXPECT_EQ(std::string(poland->flag), name.substr(1));
}

TEST_F(TeamDefinitions, TheStockConfigurationHasSixteenTeams) {
  // The stock file is copied into the test's own data folder, so it is loaded by the same path as
  // the made-up ones.
  folder_.Write("Data/VEXO.cfg", DataFolder::Read(VEXO_STAGE_DIR "/Data/VEXO.cfg"));
  Teams_Load("VEXO.cfg");
  EXPECT_EQ(Teams_GetCount(), 16);
  // The loop relies on the keys from LS_Croatia to LS_Switzerland being consecutive and all naming
  // teams. A key of another kind added between them would make the lookup fail here.
  for (int id = LS_Croatia; id <= LS_Switzerland; id++) {
    TeamDef* team = Teams_Find(id);
    ASSERT_NE(team, nullptr) << Language_GetKeyName(id);
    EXPECT_STRNE(team->kitFolder[0], "") << Language_GetKeyName(id);
    EXPECT_STRNE(team->badge, "") << Language_GetKeyName(id);
  }
}

}  // namespace

namespace {

TEST_F(TeamDefinitions, KitsWithoutFoldersOrWithOverlongPathsAreRefused) {
  const std::string longFolder(255, 'f');  // "Kits\\" + 255 = 260 characters
  Load("    TextureRoot Kits\n    LS_Romania\n    {\n    }\n"
       "    LS_Russia\n    {\n      Textures " + longFolder + "|k0_|ru_2|k1_\n    }\n");
  // Romania has no Textures entry, so its kit folder is empty. Russia's path is already 260
  // characters with the root and separator, one over the limit, before any file name is added. The
  // definition itself loads; the length is refused only when the kit is applied.
  struct Case {
    int id;
    int kit;
    const char* warning;
  } cases[] = {{LS_Romania, 0, "has no kit 0"}, {LS_Russia, 0, "Kit path over 259 characters refused"}};
  for (const Case& c : cases) {
    // Capturing afresh for each case keeps one team's warning from satisfying the check for the
    // other.
    testing::internal::CaptureStderr();
    Teams_ApplyKit(Teams_Find(c.id), "test_", c.kit);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(c.warning), std::string::npos) << log;
  }
}

}  // namespace
