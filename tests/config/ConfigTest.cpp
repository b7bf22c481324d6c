// Configuration files: parsing, block depths, path lookups with wildcard keys, the typed
// getters and the structural errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Config.h"
#include "Keys.h"
#include "Memory.h"
#include "files/DataFolder.h"

namespace {

// Drives the configuration parser through real files. Load writes a text to Data/test.cfg, has
// Config_Load parse it and remembers the root, so that TearDown can free the trees before
// Config_Shutdown. Value looks up one path, while Items flattens a tree through its next links to
// show depths, keys and values in file order. A test that frees a root itself must also clear
// loaded_, or TearDown would free that tree a second time.
class ConfigTest : public ::testing::Test {
 protected:
  // The key names are set up as well because Config_GetKey resolves values such as "key_escape"
  // through them. If File_Initialise fails, the assertion leaves SetUp early and the test body is
  // not run.
  void SetUp() override {
    ASSERT_EQ(File_Initialise("cfgtest", nullptr), 0);
    Config_Initialise();
    Keys_Initialise();
  }
  void TearDown() override {
    for (Config* root : loaded_) Config_Free(root);
    Config_Shutdown();
  }
  Config* Load(const std::string& text) {
    folder_.Write("Data/test.cfg", text);
    Config* root = Config_Load("test.cfg");
    // A failed load is not recorded, so a test that expects null has nothing to release.
    if (root) loaded_.push_back(root);
    return root;
  }
  static std::string Value(Config* root, const char* path) {
    const char* value = Config_GetTempStringValue(root, path);
    return value ? value : "<none>";
  }
  // Every item of the list as "depth:key=value".
  static std::vector<std::string> Items(Config* root) {
    // Contents of a block follow the item that opens it, so "Menu { Item 1 }" gives "0:Menu={" and
    // then "1:Item=1". A null root gives an empty list, and a null key or value shows as nothing.
    std::vector<std::string> items;
    for (Config* item = root; item; item = item->next)
      items.push_back(std::to_string(item->depth) + ":" + (item->key ? item->key : "") + "=" + (item->value ? item->value : ""));
    return items;
  }

  DataFolder folder_;
  std::vector<Config*> loaded_;
};

}  // namespace

// A semicolon ends the value even with no blank before it, and the comment runs to the end of the
// line. Tabs, carriage returns and repeated blanks all separate words.
TEST_F(ConfigTest, CommentsAndLineEndsSeparateWords) {
  Config* root = Load("Width 640 ; the screen\nHeight 480;no blank before\r\n\tDepth\t16 ;\n;whole line\nLast   word");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Items(root), (std::vector<std::string>{"0:Width=640", "0:Height=480", "0:Depth=16", "0:Last=word"}));
}

TEST_F(ConfigTest, BlocksNestAndPathsWalkThem) {
  Config* root = Load("Menu {\n Item 1\n Sub { Deep 2 }\n After 3\n}\nTop 4\nItem 5");
  ASSERT_NE(root, nullptr);
  // An opening brace is stored as the value of its key, at the depth outside the block. The
  // closing brace adds no item and only lowers the depth of what follows.
  EXPECT_EQ(Items(root), (std::vector<std::string>{"0:Menu={", "1:Item=1", "1:Sub={", "2:Deep=2", "1:After=3", "0:Top=4",
                                                   "0:Item=5"}));
  EXPECT_EQ(Value(root, "Menu::Item"), "1");
  EXPECT_EQ(Value(root, "menu::ITEM"), "1");
  // The first Item in the list is the one inside Menu, at depth 1. A path of one key looks at the
  // top level only, so the answer is 5.
  EXPECT_EQ(Value(root, "Item"), "5");
  EXPECT_EQ(Value(root, "Menu::Sub::Deep"), "2");
  EXPECT_EQ(Value(root, "Menu::After"), "3");
  // Each path must start at the top level and go down one block per part. Sub is not at the top,
  // Deep lies two levels below Menu, and Top is no block, so the Item after it is not its child.
  EXPECT_EQ(Value(root, "Sub::Deep"), "<none>");
  EXPECT_EQ(Value(root, "Menu::Deep"), "<none>");
  EXPECT_EQ(Value(root, "Top::Item"), "<none>");

  Config* first = Config_FindArray(root, "Menu");
  ASSERT_NE(first, nullptr);
  std::vector<std::string> names;
  // Stepping stays at one depth: from Sub it passes over Deep to After, and it ends in null at the
  // end of the block although Top still follows in the list.
  for (Config* item = first; item; item = Config_GetNextItem(item)) names.push_back(Config_GetItemName(item));
  EXPECT_EQ(names, (std::vector<std::string>{"Item", "Sub", "After"}));
  EXPECT_EQ(Config_FindArray(root, "Top"), nullptr);
  EXPECT_STREQ(Config_GetItemName(Config_GetNextItem(Config_FindItem(root, "Menu"))), "Top");
}

TEST_F(ConfigTest, OnlyTheFirstBlockOfAPathLevelIsItsParent) {
  Config* root = Load("Menu { Item 1 } Menu { Item 2 }");
  EXPECT_EQ(Value(root, "Menu::Item"), "1");
  // A look-up may start at an item other than the root. Starting at the second Menu is how the
  // repeated block is reached.
  EXPECT_EQ(Value(Config_GetNextItem(Config_FindItem(root, "Menu")), "Menu::Item"), "2");
}

TEST_F(ConfigTest, WildcardTopLevelKeysGiveWayToExactOnes) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"Kelu* { A 1 }\nKeluFootball { A 2 }", "2"},
      {"KeluFootball { A 2 }\nKelu* { A 1 }", "2"},
      {"Kelu* { A 1 }", "1"},
      {"Other* { A 1 }", "<none>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Config* root = Load(c.text);
    EXPECT_EQ(Value(root, "KeluFootball::A"), c.expected);
  }
  Config* root = Load("Kelu* yes");
  EXPECT_EQ(Value(root, "keluanything"), "yes");
}

TEST_F(ConfigTest, LastLineWithoutLineFeedIsRead) {
  EXPECT_EQ(Value(Load("A 1\r\nB 2"), "B"), "2");
  // The value has two digits so that a reader dropping the last byte of the file would give "2"
  // and fail.
  EXPECT_EQ(Value(Load("A 1\nB 22"), "B"), "22");
}

TEST_F(ConfigTest, TypedGetters) {
  Config* root = Load(
      "Angle 180\nZero 0\nColour 255:0:128\nBadColour 1:2\nYes on\nNo FALSE\nMaybe perhaps\n"
      "Point 1.5,-2\nSpace 1,2,3\nShort 7\nQuit key_escape\nFire KEY_NOTHING\nName Vexo");
  ASSERT_NE(root, nullptr);
  // Angles are written in degrees and returned in radians. A missing entry gives 0, the same as a
  // written zero.
  EXPECT_FLOAT_EQ(Config_GetAngle(root, "Angle"), 3.1415927f);
  EXPECT_EQ(Config_GetAngle(root, "Zero"), 0.0f);
  EXPECT_EQ(Config_GetAngle(root, "Missing"), 0.0f);

  float r = -1, g = -1, b = -1;
  EXPECT_EQ(Config_GetRGBValue(root, "Colour", &r, &g, &b), 1);
  EXPECT_FLOAT_EQ(r, 1.0f);
  EXPECT_FLOAT_EQ(g, 0.0f);
  // Parts from 0 to 255 are divided by 255, so 128 gives 0.5019608. A value with too few parts is
  // refused with 0.
  EXPECT_FLOAT_EQ(b, 0.5019608f);
  EXPECT_EQ(Config_GetRGBValue(root, "BadColour", &r, &g, &b), 0);
  EXPECT_EQ(Config_GetRGBValue(root, "Missing", &r, &g, &b), 0);

  EXPECT_EQ(Config_GetBoolValue(root, "Yes"), 1);
  EXPECT_EQ(Config_GetBoolValue(root, "No"), 0);
  // The answer has three states: 2 stands for a missing entry as well as for a word that is
  // neither true nor false. Code that tests for non-zero would take it as true.
  EXPECT_EQ(Config_GetBoolValue(root, "Maybe"), 2);
  EXPECT_EQ(Config_GetBoolValue(root, "Missing"), 2);

  float x = 0, y = 0, z = 99;
  EXPECT_EQ(Config_GetCoord(root, "Point", &x, &y, nullptr), 1);
  EXPECT_FLOAT_EQ(x, 1.5f);
  EXPECT_FLOAT_EQ(y, -2.0f);
  EXPECT_EQ(Config_GetCoord(root, "Space", &x, &y, &z), 1);
  EXPECT_FLOAT_EQ(z, 3.0f);
  z = 99;
  EXPECT_EQ(Config_GetCoord(root, "Space", &x, &y, nullptr), 0);  // three parts where two were asked for
  EXPECT_EQ(Config_GetCoord(root, "Short", &x, &y, &z), 0);
  // A refused coordinate may still have changed its targets: x takes the 7 and y becomes 0, while
  // z keeps its 99. The result must be checked before the values are used.
  EXPECT_FLOAT_EQ(x, 7.0f);
  EXPECT_FLOAT_EQ(y, 0.0f);
  EXPECT_EQ(z, 99.0f);
  EXPECT_EQ(Config_GetCoord(root, "Missing", &x, &y, &z), 0);

  int key = 0;
  EXPECT_EQ(Config_GetKey(root, "Quit", &key), 1);
  EXPECT_EQ(key, KEY_ESCAPE);
  EXPECT_EQ(Config_GetKey(root, "Fire", &key), 0);
  EXPECT_EQ(Config_GetKey(root, "Missing", &key), 0);

  char* name = Config_GetStringValue(root, "name");
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "Vexo");
  // Config_GetStringValue hands out a copy that the caller releases with Mem_Free. The temporary
  // string is a different pointer and is not freed here.
  EXPECT_NE(name, Config_GetTempStringValue(root, "Name"));
  Mem_Free(name);
  EXPECT_EQ(Config_GetStringValue(root, "Missing"), nullptr);
  EXPECT_STREQ(Config_GetDataString(Config_FindItem(root, "Point")), "1.5,-2");
}

TEST_F(ConfigTest, NullCoordinateTargetIsFatal) {
  IgnoreFatalErrors ignore;
  Config* root = Load("Point 1,2");
  float x = 5;
  EXPECT_EQ(Config_GetCoord(root, "Point", &x, nullptr, nullptr), 0);
  // The targets are checked before anything is stored, so the valid x keeps its value as well.
  EXPECT_EQ(x, 5.0f);
  EXPECT_NE(IgnoreFatalErrors::LastText().find("Null passed as x or y"), std::string::npos);
}

TEST_F(ConfigTest, StringIdsAndTheLastEntryRead) {
  // The argument list has no count, so the closing nullptr marks its end.
  EXPECT_STREQ(Config_BuildStringID("Menu", "Sub", "Item", nullptr), "Menu::Sub::Item");
  EXPECT_STREQ(Config_BuildStringID("Alone", nullptr), "Alone");
  EXPECT_EQ(Config_GetLastEntryRead(), nullptr);
  Config* root = Load("Width 640 Height 480");
  // The look-up is made for its side effect: a found item becomes the last entry read. The failed
  // one below leaves that record as it was.
  Config_FindItem(root, "Height");
  EXPECT_STREQ(Config_GetLastEntryRead(), "Height 480");
  Config_FindItem(root, "Missing");
  EXPECT_STREQ(Config_GetLastEntryRead(), "Height 480");
  // The record is a copy: it outlives the tree.
  Config_Free(root);
  loaded_.clear();
  EXPECT_STREQ(Config_GetLastEntryRead(), "Height 480");
}

TEST_F(ConfigTest, MalformedTextFailsOrIsSkippedSafely) {
  {
    // The scope ends before the next texts, which are expected to give warnings and a usable tree
    // instead of a fatal error.
    IgnoreFatalErrors ignore;
    EXPECT_EQ(Load("A 1\n{B 2"), nullptr);
    EXPECT_EQ(IgnoreFatalErrors::LastText().find("Fatal: Config: test.cfg\n") != std::string::npos, true);
  }
  // What is read of a damaged file is kept; each message names the file.
  testing::internal::CaptureStderr();
  Config* stray = Load("} A 1 } B 2");
  // Unmatched closing braces are skipped without taking the depth below 0, so both pairs stay at
  // the top level.
  EXPECT_EQ(Items(stray), (std::vector<std::string>{"0:A=1", "0:B=2"}));
  Config* dangling = Load("A 1 B");
  EXPECT_EQ(Items(dangling), (std::vector<std::string>{"0:A=1"}));
  Config* unclosed = Load("Menu { Item 1");
  EXPECT_EQ(Value(unclosed, "Menu::Item"), "1");
  Config* closed = Load("Menu { Sub { Item 1 } }");
  EXPECT_EQ(Value(closed, "Menu::Sub::Item"), "1");
  const std::string warnings = testing::internal::GetCapturedStderr();
  EXPECT_NE(warnings.find("Warning: Unmatched '}' in configuration text test.cfg"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("Warning: Configuration key \"B\" has no value in test.cfg"), std::string::npos) << warnings;
  // Only the file that ends inside its block was cut short.
  const std::string cut = "Warning: test.cfg ends inside 1 open block(s): the file may be cut short";
  EXPECT_NE(warnings.find(cut), std::string::npos) << warnings;
  // The first and last occurrence being the same proves that the warning was given once. The text
  // with both blocks closed added none.
  EXPECT_EQ(warnings.find(cut), warnings.rfind(cut)) << warnings;
  Config* empty = Load("  ; nothing\n");
  // A text without items still gives a root, which tells an empty file from one that failed to
  // load.
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(Config_FindItem(empty, "A"), nullptr);
  EXPECT_EQ(Config_GetNextItem(empty), nullptr);
  Config* lone = Load("OnlyAKey");
  ASSERT_NE(lone, nullptr);
  EXPECT_EQ(Config_GetItemName(lone), nullptr);
  EXPECT_EQ(Config_Load("missing.cfg"), nullptr);
}

TEST_F(ConfigTest, FreeTakesOnlyTheRoot) {
  IgnoreFatalErrors ignore;
  Config* root = Load("A 1 B 2");
  Config_Free(Config_FindItem(root, "B"));
  Config_Remove(nullptr);
  // One box comes from freeing an item that is not the root, the other from removing null. Both
  // calls are refused, and the tree still answers afterwards.
  EXPECT_EQ(ignore.Boxes(), 2);
  EXPECT_EQ(Value(root, "B"), "2");
}

TEST_F(ConfigTest, ManyItemsGrowThePoolAndReuseIt) {
  std::string text;
  for (int i = 0; i < 5000; i++) text += "Key" + std::to_string(i) + " " + std::to_string(i * 3) + "\n";
  Config* first = Load(text);
  // The last key proves that links stay whole across the growth of the pool: 4999 * 3 = 14997.
  EXPECT_EQ(Value(first, "Key4999"), "14997");
  Config_Free(first);
  loaded_.clear();
  Config* second = Load(text);
  EXPECT_EQ(Value(second, "key0"), "0");
  Config* item = Config_CreateItem(nullptr);
  ASSERT_NE(item, nullptr);
  // An item in use has its freeLink pointing at itself. An item created with null stands alone;
  // given another item, it is linked in behind that one.
  EXPECT_EQ(item->freeLink, item);
  Config* behind = Config_CreateItem(item);
  EXPECT_EQ(item->next, behind);
  EXPECT_EQ(behind->previous, item);
  Config_Remove(behind);
  Config_Remove(item);
}
