// The language database: phrase look-up passes, character tables, marked phrases in
// configuration files, the unknown-phrase dump and the character conversion run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Config.h"
#include "Main.h"
#include "Memory.h"
#include "common/FailingWrites.h"
#include "files/DataFolder.h"

namespace {

// Translates phrases and whole files with a small database and character table written into a
// fresh data folder. The LanguageTest fixture names both files and then calls Config_Initialise,
// which reads them; the LanguageStart tests do this themselves to see what faulty files report.
// Phrases that are not found gather in a list until Config_WriteUnknownPhrases writes and empties
// it. Database lines hold phrase, size, context and translation, separated by tabs. Some literals
// are split because a hex escape would take the letters after it as further digits.
const char kDatabase[] =
    "Yes\t1024 Characters\tMenu\tOui\n"
    "Yes\t1024 Characters\tQuit\tD\x92" "accord\n"
    "Play Game \t1024 Characters\tUnspecified\tJouer\n"
    "Semi\t1024 Characters\tUnspecified\tun;deux\n"
    "Empty\t1024 Characters\tUnspecified\t\n"
    "Accent\t1024 Characters\tUnspecified\tt\xE9t\xE8\x96x\n"
    "It\x92s\t1024 Characters\tUnspecified\tC'est\n"
    "Dash\t1024 Characters\tUnspecified\ta-b\x96" "c\n"
    "Grow\t1024 Characters\tUnspecified\tA translation far longer than its mark\n"
    "Last\t1024 Characters\tUnspecified\tDernier";

// Each line maps one byte to a number: 0xE9 to 130, 0xE8 to 138, A to itself and the plain dash to
// 95, the underscore.
const char kTable[] = "\xE9[130]\n\xE8[138]\nA[65]\n-[95]\n";

class LanguageTest : public ::testing::Test {
 protected:
  // The file names must be set before Config_Initialise, which reads both files. They are given
  // with backslashes and still find the files under Data/lang.
  void SetUp() override {
    folder_.Write("Data/lang/fr.new.lang", kDatabase);
    folder_.Write("Data/lang/fr.cct", kTable);
    ASSERT_EQ(File_Initialise("langtest", nullptr), 0);
    Config_SetCharacterTable("lang\\fr.cct");
    Config_SetLanguageDatabase("lang\\fr.new.lang");
    Config_Initialise();
  }
  void TearDown() override {
    // Options parsed by a test are program-wide state, so they are reset here before the next test
    // starts.
    Main_ResetState();
    Config_Shutdown();
  }
  static std::string Translate(const char* phrase, const char* context, int underscores = 0) {
    // Starting at -1 exposes a length that was never written. The reported length must match the
    // text up to its terminator.
    int length = -1;
    const char* text = Config_TranslatePhrase(phrase, context, &length, underscores);
    EXPECT_EQ(length, static_cast<int>(std::strlen(text)));
    return text;
  }
  std::string TranslateFile(const std::string& text) {
    folder_.Write("Data/menu.txt", text);
    int length = -1;
    char* out = Config_TranslateFile("menu.txt", &length);
    // Null means the translation failed. It is kept apart from an empty file, which gives an empty
    // text.
    if (!out) return "<none>";
    // The text is taken by its reported length, not up to a terminator, and copied before the
    // buffer goes back through Mem_Free.
    std::string result(out, static_cast<size_t>(length));
    Mem_Free(out);
    return result;
  }

  DataFolder folder_;
};

}  // namespace

TEST_F(LanguageTest, PhrasesAreFoundInFourPasses) {
  const struct {
    const char* phrase;
    const char* context;
    const char* expected;
  } cases[] = {
      {"Yes", "Quit", "D'accord"},    // phrase and context
      {"Yes", "Menu", "Oui"},
      {"Yes", "Other", "Oui"},        // phrase in any context
      {"Yes", nullptr, "Oui"},
      {"yes", "QUIT", "D'accord"},    // phrase ignoring case, context
      {"YES", "Other", "Oui"},        // phrase ignoring case, any context
      {"Play Game ", nullptr, "Jouer"},
      {"Play Game", nullptr, "Jouer"},
      {"It's", nullptr, "C'est"},
      {"Last", nullptr, "Dernier"},   // the database's last line has no line feed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phrase);
    EXPECT_EQ(Translate(c.phrase, c.context), c.expected);
  }
  // A phrase that is not found comes back as its own translation, with blanks turned into
  // underscores when asked for.
  EXPECT_EQ(Translate("Not here", nullptr, 1), "Not_here");
  EXPECT_EQ(Translate("Play Game", nullptr, 1), "Jouer");
}

TEST_F(LanguageTest, TranslationsPassThroughTheCharacterTable) {
  EXPECT_EQ(Config_ConvertCharacter(0xE9), 130);
  EXPECT_EQ(Config_ConvertCharacter(0xE8), 138);
  // Bytes without a table entry, 0 among them, come through unchanged.
  EXPECT_EQ(Config_ConvertCharacter('z'), 'z');
  EXPECT_EQ(Config_ConvertCharacter(0), 0);
  // 0xE9 becomes 130 (0x82), 0xE8 becomes 138 (0x8a) and the typographic dash 0x96 becomes a plain
  // one. That new dash must not pass through the table afterwards, or it would turn into an
  // underscore.
  EXPECT_EQ(Translate("Accent", nullptr), "t\x82t\x8a-x");
  // A plain dash is a character like any other; the typographic one becomes a plain dash.
  EXPECT_EQ(Translate("Dash", nullptr), "a_b-c");
}

TEST_F(LanguageTest, EmptyTranslationIsFatal) {
  IgnoreFatalErrors ignore;
  // Once the fatal error is ignored, the phrase itself serves as the text, so the caller never
  // gets an empty string.
  EXPECT_EQ(Translate("Empty", nullptr), "Empty");
  EXPECT_NE(IgnoreFatalErrors::LastText().find("Missing translation for \"Empty\""), std::string::npos);
}

TEST_F(LanguageTest, UnknownPhrasesAreDumpedOnceEachInOrder) {
  // The same phrase counts once per context: B twice and A once leave two entries for "Zeta".
  for (const char* context : {"B", "B", "A"}) Translate("Zeta", context);
  Translate("Alpha", "B");
  Translate("Nowhere", nullptr);
  Translate("beta", "a");
  Translate("Beta", "a");
  Config_WriteUnknownPhrases("unknown.txt");
  // Contexts, then phrases, in byte order with case: upper case before lower case.
  EXPECT_EQ(DataFolder::Read(folder_.User() / "unknown.txt"),
            "Zeta\t1024 Characters\tA\tUntranslated\n"
            "Alpha\t1024 Characters\tB\tUntranslated\n"
            "Zeta\t1024 Characters\tB\tUntranslated\n"
            "Nowhere\t1024 Characters\tUnspecified\tUntranslated\n"
            "Beta\t1024 Characters\ta\tUntranslated\n"
            "beta\t1024 Characters\ta\tUntranslated\n");
  Config_WriteUnknownPhrases("again.txt");  // the list was emptied
  // An empty list writes no file at all, not an empty one.
  EXPECT_FALSE(std::filesystem::exists(folder_.User() / "again.txt"));
}

TEST_F(LanguageTest, UnknownPhraseListHoldsAThousandDistinctPhrases) {
  IgnoreFatalErrors ignore;
  for (int i = 0; i < 1500; i++) Translate("Said again", "Menu");  // a repeat is kept once
  // Counting from 1 adds 999 phrases to "Said again", which fills the list to exactly 1000 without
  // a message.
  for (int i = 1; i < 1000; i++) Translate(("Phrase " + std::to_string(i)).c_str(), nullptr);
  EXPECT_EQ(ignore.Boxes(), 0);
  // The phrase that no longer fits is reported and left out of the list, but its text is still
  // returned.
  EXPECT_EQ(Translate("One too many", nullptr), "One too many");
  EXPECT_EQ(ignore.Boxes(), 1);
  EXPECT_NE(IgnoreFatalErrors::LastText().find("CONFIG_MAXUNKNOWNPHRASES too small"), std::string::npos);
  Config_WriteUnknownPhrases("unknown.txt");
  const std::string dump = DataFolder::Read(folder_.User() / "unknown.txt");
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 1000);
  EXPECT_EQ(dump.find("One too many"), std::string::npos);
}

TEST_F(LanguageTest, MarkedPhrasesInAConfigurationFile) {
  folder_.Write("Data/menu.cfg",
                "Title \\[Yes\\]\n"
                "Text \\[Semi\\] ; a comment\n"
                "Name Zo\xCB\n"
                "\\[#Quit\\]Answer \\[Yes\\]\n"
                "Missing \\[Not here\\]\n"
                "Plain a]b\n");
  // A mark starting with # sets the context for the marks after it and leaves no text of its own.
  // So Title, read before "\[#Quit\]", gives "Oui", while Answer gives "D'accord".
  Config* root = Config_Load("menu.cfg");
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(Config_GetTempStringValue(root, "Title"), "Oui");
  EXPECT_STREQ(Config_GetTempStringValue(root, "Text"), "un;deux");  // the translation's semicolon stays
  EXPECT_STREQ(Config_GetTempStringValue(root, "Name"), "Zo\xCB");   // every byte of the file's own text stays
  EXPECT_STREQ(Config_GetTempStringValue(root, "Answer"), "D'accord");
  // The underscore keeps an untranslated phrase together: with a blank, the parser would read
  // "here" as the next key.
  EXPECT_STREQ(Config_GetTempStringValue(root, "Missing"), "Not_here");
  EXPECT_STREQ(Config_GetTempStringValue(root, "Plain"), "a]b");
  int items = 0;
  for (Config* item = root; item; item = item->next) items++;
  // Six lines give six items, so no translation or mark was split into further entries.
  EXPECT_EQ(items, 6);
  Config_Free(root);
}

TEST_F(LanguageTest, TranslatedFileText) {
  EXPECT_EQ(TranslateFile("a\\[Yes\\]b\\[#Menu\\]c\\[Yes\\]"), "aOuibcOui");
  // Brackets and backslashes count as marks only in the pairs "\[" and "\]"; on their own they are
  // plain text.
  EXPECT_EQ(TranslateFile("no marks ] [ \\ here"), "no marks ] [ \\ here");
  EXPECT_EQ(TranslateFile(""), "");
}

TEST_F(LanguageTest, BrokenMarksAreFatal) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"\\[one \\[two\\]", "\\[ found after \\["},
      {"text\\] more", "\\] found before \\]"},
      {"\\[never closed", "End of file in text conversion block"},
      {"\\[Grow\\]", "Converted file too large (CONFIG_CONVERTIONINCPC too small)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    IgnoreFatalErrors ignore;
    EXPECT_EQ(TranslateFile(c.text), "<none>");
    EXPECT_NE(IgnoreFatalErrors::LastText().find(c.message), std::string::npos);
  }
}

TEST_F(LanguageTest, LanguageDumpAndSuffixCopies) {
  int noSound = 0;
  // With these options, translating a file also writes two copies into the user folder: the
  // translated text under the given suffix, and the phrases that were not found.
  Main_ParseOptions("-langdump -langsuffix fr", &noSound);
  EXPECT_EQ(TranslateFile("A \\[Yes\\] B \\[Unheard of\\]"), "A Oui B Unheard_of");
  EXPECT_EQ(DataFolder::Read(folder_.User() / "menu.txt.fr"), "A Oui B Unheard_of");
  // The dump keeps the phrase as it was marked, with its blank. The underscore appears only in the
  // translated text.
  EXPECT_EQ(DataFolder::Read(folder_.User() / "menu.txt.untranslated"), "Unheard of\t1024 Characters\tUnspecified\tUntranslated\n");
}

TEST_F(LanguageTest, DatabaseIsReadOnce) {
  IgnoreFatalErrors ignore;
  // SetUp has already read the database, so this is the second call. It is refused, and the
  // entries of the first reading stay usable.
  Config_ReadLanguageDatabase("lang\\fr.new.lang");
  EXPECT_NE(IgnoreFatalErrors::LastText().find("Config_ReadLanguageDatabase() called twice"), std::string::npos);
  EXPECT_EQ(Translate("Yes", "Menu"), "Oui");
}

namespace {

// Config_Initialise with the given language files in a fresh data folder; the box count
// and the last box text afterwards.
struct LanguageStart {
  int boxes;
  std::string lastBox;
};

// A null text writes no file, and a null name is passed on as "none set". Both names are set on
// each call, so nothing carries over from the case before.
LanguageStart StartWith(const DataFolder& folder, const char* table, const char* tableText, const char* database, const char* databaseText) {
  if (tableText) folder.Write(std::string("Data/") + table, tableText);
  if (databaseText) folder.Write(std::string("Data/") + database, databaseText);
  File_Initialise("langtest", nullptr);
  IgnoreFatalErrors ignore;
  Config_SetCharacterTable(table);
  Config_SetLanguageDatabase(database);
  Config_Initialise();
  // The boxes are counted before Config_Shutdown, so the result covers the start-up alone.
  LanguageStart start = {ignore.Boxes(), IgnoreFatalErrors::LastText()};
  Config_Shutdown();
  return start;
}

}  // namespace

TEST(LanguageStart, DatabaseWithoutCharacterTableWarns) {
  DataFolder folder;
  const LanguageStart start = StartWith(folder, nullptr, nullptr, "db.lang", "A\tn\tc\tB\n");
  // The single box is the one about the missing table; the database by itself raises no further
  // message.
  EXPECT_EQ(start.boxes, 1);
  EXPECT_NE(start.lastBox.find("No character conversion file has been specified"), std::string::npos);
  EXPECT_EQ(platform::LastMessageBox().caption, "Language Conversion");
}

TEST(LanguageStart, BadLinesAreFatal) {
  const struct {
    const char* table;
    const char* database;
    const char* message;
  } cases[] = {
      {"ab[12]\n", "A\tn\tc\tB\n", "Invalid character conversion table: line 1"},
      {"a[1]\nb12]\n", "A\tn\tc\tB\n", "Invalid character conversion table: line 2"},
      {"a[1]\nb[2\n", "A\tn\tc\tB\n", "Invalid character conversion table: line 2"},
      {"a[1]\na[2]\n", "A\tn\tc\tB\n", "Character number 97 (a) specified twice: line 2"},
      {"a[1]\n", "A\tn\tc\tB\nonly\ttwo\n", "Language file (line 2)"},
      {"a[1]\n", "A\tn\tc\tB\tfive\n", "Language file (line 1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    DataFolder folder;
    const LanguageStart start = StartWith(folder, "t.cct", c.table, "db.lang", c.database);
    EXPECT_EQ(start.boxes, 1);
    EXPECT_NE(start.lastBox.find(c.message), std::string::npos) << start.lastBox;
  }
}

// A table entry must name a byte from 1 to 255: byte 0 would cut every translated text at
// that character, and a number that is no number must not pass for one.
TEST(LanguageStart, BadCharacterNumbersAreFatal) {
  const struct {
    const char* table;
    int line;
  } cases[] = {
      {"a[]\n", 1},          {"a[1]\nb[x]\n", 2},   {"a[12a]\n", 1},       {"a[-5]\n", 1},
      {"a[+5]\n", 1},        {"a[ 5]\n", 1},        {"a[5 ]\n", 1},        {"a[0]\n", 1},
      {"a[000]\n", 1},       {"a[256]\n", 1},       {"a[4294967297]\n", 1}, {"a[1]\nb[2]\nc[1e2]\n", 3},
      {"a[5]]\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    DataFolder folder;
    const LanguageStart start = StartWith(folder, "t.cct", c.table, "db.lang", "A\tn\tc\tB\n");
    EXPECT_EQ(start.boxes, 1);
    EXPECT_NE(start.lastBox.find("Invalid character conversion table: line " + std::to_string(c.line)), std::string::npos)
        << start.lastBox;
  }
}

// The ends of the range, with leading zeros, are good entries and convert as written.
TEST(LanguageStart, CharacterNumbersOneTo255AreKept) {
  DataFolder folder;
  folder.Write("Data/t.cct", "a[1]\nb[255]\nc[007]\n");
  File_Initialise("langtest", nullptr);
  IgnoreFatalErrors ignore;
  Config_SetCharacterTable("t.cct");
  Config_Initialise();
  EXPECT_EQ(ignore.Boxes(), 0);
  EXPECT_EQ(Config_ConvertCharacter('a'), 1);
  EXPECT_EQ(Config_ConvertCharacter('b'), 255);
  // Leading zeros do not change the number, so "007" gives 7, while "000" is refused as zero.
  EXPECT_EQ(Config_ConvertCharacter('c'), 7);
  EXPECT_EQ(Config_ConvertCharacter('d'), 'd');
  Config_Shutdown();
  // The table name is cleared because the next test calls run(nullptr) and expects to be told that
  // no character file was specified.
  Config_SetCharacterTable(nullptr);
}

TEST(LanguageStart, CharacterConversionRunEndsTheProgram) {
  DataFolder folder;
  folder.Write("Data/t.cct", "\xE9[130]\n");
  folder.Write("Data/text.txt", "caf\xE9\n");
  File_Initialise("langtest", nullptr);
  // The conversion run ends the process inside Config_Initialise, so it is called only within
  // EXPECT_EXIT, in a child process. The files it writes stay on disk for the parent to read. A
  // null table leaves the setting as it is.
  auto run = [](const char* table, const char* file = "text.txt") {
    if (table) Config_SetCharacterTable(table);
    Config_SetCharacterConvertFile(file);
    Config_Initialise();
  };
  EXPECT_EXIT(run("t.cct"), ::testing::ExitedWithCode(0), "Characters converted");
  EXPECT_EQ(DataFolder::Read(folder.User() / "text.txt.cconv"), "caf\x82\n");
  // The table set by the run before was set in the child only, so this process still has none.
  EXPECT_EXIT(run(nullptr), ::testing::ExitedWithCode(1), "No character file was specified");
  EXPECT_EXIT(run("missing.cct"), ::testing::ExitedWithCode(1), "Cannot open file \"missing.cct\" for reading");
  // A full disk is an error, with a non-zero exit, and the output of an earlier run stays; so
  // it does when the run is killed in the middle of its writing.
  // (The limit leaves room for the message, which the test reads from a file.)
  folder.Write("Data/long.txt", std::string(20000, 'x'));
  const std::filesystem::path output = folder.User() / "long.txt.cconv";
  // The earlier output is planted so that its survival shows that a failed run does not write over
  // it in place.
  writetest::WriteFile(output, writetest::OldContent());
  // The 20000 bytes of input exceed the limit of 8000, so writing fails partway with EFBIG, whose
  // text is "File too large".
  EXPECT_EXIT(writetest::WithWritesFailingPast(8000, [&] { return run("t.cct", "long.txt"), 0; }),
              ::testing::ExitedWithCode(1), "Cannot write file \"long.txt.cconv\": File too large");
  EXPECT_EQ(DataFolder::Read(output), writetest::OldContent());
  // The extra parentheses keep the comma operator from being taken as a separator of macro
  // arguments. Here the signal kills the writer, so no error handling of its own can run, and the
  // old output must still be whole.
  EXPECT_EXIT((writetest::KillWritesPast(8000), run("t.cct", "long.txt")), ::testing::KilledBySignal(SIGXFSZ), "");
  EXPECT_EQ(DataFolder::Read(output), writetest::OldContent());
  Config_SetCharacterConvertFile(nullptr);
}
