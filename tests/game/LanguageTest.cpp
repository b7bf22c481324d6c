// The game's language texts: key=text lines, case-insensitive keys, the pool and the
// texts kept when a file does not open.
#include <gtest/gtest.h>

#include <string>

#include "Config.h"
#include "Language.h"
#include "Main.h"
#include "files/DataFolder.h"
#include "platform/system/System.h"

namespace {

class LanguageTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(File_Initialise("languagetest", nullptr), 0);
    Language_RegisterKeys();
    Language_Clear();
  }
  void TearDown() override {
    Language_Clear();
    Main_ResetState();
  }
  void Load(const std::string& text) {
    folder_.Write("Data/languages/Test.txt", text);
    Language_Load("languages\\Test.txt");
  }
  DataFolder folder_;
};

TEST_F(LanguageTexts, LinesSetTheirKeys) {
  struct Case {
    const char* file;
    int key;
    const char* text;
  } cases[] = {
      {"LS_Yes=Ja\n", LS_Yes, "Ja"},
      {"ls_yes=Oui\n", LS_Yes, "Oui"},
      {"LS_Yes =Ja\n", LS_Yes, "!!!TRANSLATION MISSING!!!"},  // the blank belongs to the key name
      {"LS_No=\n", LS_No, "!!!TRANSLATION MISSING!!!"},
      {"LS_Paused=a=b=c\n", LS_Paused, "a=b=c"},
      {"LS_Exit=Quit\r\n", LS_Exit, "Quit"},
      {"LS_Exit=Quit", LS_Exit, "Quit"},                        // no line break at the end
      {"LS_Back=one\nLS_Back=two\n", LS_Back, "two"},
      {"no equals sign\nLS_Nothing=x\nLS_Audio=Son\n", LS_Audio, "Son"},
  };
  for (const Case& c : cases) {
    Language_Clear();
    Load(c.file);
    EXPECT_STREQ(Language_GetText(c.key), c.text) << c.file;
  }
}

// A file that gives no text at all (empty, cut before its first line, or no language file)
// would leave every caption missing: the texts shown stay, and the file is named. Keys a
// file leaves without text are named as well.
TEST_F(LanguageTexts, AFileWithoutTextsKeepsTheTextsAndNamesTheFile) {
  Load("LS_Yes=Ja\nLS_No=Nein\n");
  for (const char* file : {"", "LS_Ye", "no equals sign\n", "LS_Yes=\n"}) {
    testing::internal::CaptureStderr();
    Load(file);
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(Language_GetText(LS_Yes), "Ja") << file;
    EXPECT_NE(warnings.find("Language file languages\\Test.txt holds no texts"), std::string::npos) << warnings;
  }
  testing::internal::CaptureStderr();
  Load("LS_No=Non\n");
  const std::string warnings = testing::internal::GetCapturedStderr();
  EXPECT_STREQ(Language_GetText(LS_No), "Non");
  EXPECT_STREQ(Language_GetText(LS_Yes), "!!!TRANSLATION MISSING!!!");  // a file with texts replaces them all
  // 57 keys, of which the file gave one; the first without text is key 0.
  EXPECT_NE(warnings.find("Language file languages\\Test.txt gives no text for 56 key(s), the first LS_AYSQuit"),
            std::string::npos)
      << warnings;
  testing::internal::CaptureStderr();
  Language_Load("languages\\Missing.txt");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Cannot load language file languages\\Missing.txt"),
            std::string::npos);
  EXPECT_STREQ(Language_GetText(LS_No), "Non");
}

TEST_F(LanguageTexts, KeysOutsideTheTableAreUnknown) {
  Load("LS_Yes=Ja\n");
  EXPECT_STREQ(Language_GetText(LS_Max), "!!!UNKNOWN ENUMERATION!!!");
  EXPECT_STREQ(Language_GetText(-1), "!!!UNKNOWN ENUMERATION!!!");
  EXPECT_STREQ(Language_GetText(1000), "!!!UNKNOWN ENUMERATION!!!");
  EXPECT_EQ(Language_FindKey("LS_SWITZERLANDINFO"), 56);
  EXPECT_EQ(Language_FindKey("LS_Switzerland "), LS_Max);
  EXPECT_STREQ(Language_GetKeyName(41), "LS_CroatiaInfo");
}

TEST_F(LanguageTexts, AMissingFileKeepsTheTexts) {
  Load("LS_Yes=Ja\n");
  Language_Load("languages\\Missing.txt");
  EXPECT_STREQ(Language_GetText(LS_Yes), "Ja");
}

TEST_F(LanguageTexts, ALongLineIsOneLineWithItsRestDropped) {
  const std::string longText(5000, 'x');
  Load("LS_Yes=" + longText + "=LS_No=tail\nLS_Exit=Fin\n");
  EXPECT_EQ(std::string(Language_GetText(LS_Yes)), std::string(4095 - 7, 'x'));
  EXPECT_STREQ(Language_GetText(LS_No), "!!!TRANSLATION MISSING!!!");
  EXPECT_STREQ(Language_GetText(LS_Exit), "Fin");
}

TEST_F(LanguageTexts, AFullPoolIsFatalAndStoresNothing) {
  platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Ignore);
  const std::string text(2000, 'a');
  Language_SetText(LS_Yes, text.c_str());  // 2001 of 4096
  Language_SetText(LS_No, text.c_str());   // 4002
  const int before = platform::LastMessageBox().count;
  Language_SetText(LS_Exit, text.c_str());  // would need 6003
  EXPECT_EQ(platform::LastMessageBox().count, before + 1);
  EXPECT_NE(std::string(platform::LastMessageBox().text).find("LANGUAGE_TEXTBUFFERSIZE too small"), std::string::npos);
  EXPECT_STREQ(Language_GetText(LS_Exit), "!!!TRANSLATION MISSING!!!");
  EXPECT_EQ(std::string(Language_GetText(LS_No)), text);
  Language_SetText(LS_Back, std::string(93, 'b').c_str());  // exactly fills the pool: 4002 + 94
  EXPECT_EQ(std::string(Language_GetText(LS_Back)), std::string(93, 'b'));
}

TEST_F(LanguageTexts, TheStockLanguagesNameEveryKey) {
  const std::string stage = VEXO_STAGE_DIR "/Data/languages/";
  for (const char* name : {"English", "French", "German", "Spanish", "Italian"}) {
    const std::string text = DataFolder::Read(stage + name + ".txt");
    ASSERT_FALSE(text.empty()) << name;
    Load(text);
    for (int key = 0; key < LS_Max; key++) {
      EXPECT_STRNE(Language_GetText(key), "!!!TRANSLATION MISSING!!!") << name << " " << Language_GetKeyName(key);
    }
  }
}

}  // namespace
