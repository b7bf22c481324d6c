// Registry values in the text store under $XDG_CONFIG_HOME.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "EngineTestSupport.h"
#include "Registry.h"
#include "platform/system/System.h"

namespace {

// Drives the registry functions against a text store in a fresh folder that XDG_CONFIG_HOME points
// to. A key's backslash path becomes folders, its last component an .ini file, and each value one
// name=value line. Tests write and read through the Registry functions, and StoreText reads the
// file directly to pin down the format itself. Setters and getters answer 1 on success and 0 on
// refusal. The last test needs no store, as it only splits a path.
const char KEY[] = "SOFTWARE\\Vantor\\Games\\Dunmere";

class RegistryStore : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = enginetest::TestFolder("config");
    // Removes what an earlier run left behind; the missing-value test relies on there being no
    // store file at first.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    env_ = std::make_unique<enginetest::ScopedEnv>("XDG_CONFIG_HOME", folder_.string());
  }
  // Bypasses Registry_GetValue, so a fault shared by the writer and the reader would still show.
  // If the file cannot be opened the answer is an empty string.
  std::string StoreText() const {
    std::ifstream in(folder_ / "SOFTWARE/Vantor/Games/Dunmere.ini");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::filesystem::path folder_;
  std::unique_ptr<enginetest::ScopedEnv> env_;
};

TEST_F(RegistryStore, StringRoundTrip) {
  const char value[] = "-window -nosound";
  // The size includes the terminator, yet the stored line must not contain it, as the StoreText
  // check shows.
  ASSERT_EQ(Registry_SetValue(KEY, "StandardParameters", REGISTRY_STRING, value, sizeof value), 1);
  char buffer[1024] = {};
  ASSERT_EQ(Registry_GetValue(KEY, "StandardParameters", REGISTRY_STRING, buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, value);
  EXPECT_EQ(StoreText(), "StandardParameters=-window -nosound\n");
  EXPECT_EQ(platform::RegistryFilePath(KEY), (folder_ / "SOFTWARE/Vantor/Games/Dunmere.ini").string());
}

TEST_F(RegistryStore, NumberRoundTrip) {
  // The two large values have the top bit set and would be lost if the number were limited to the
  // signed range on the way through text.
  for (const uint32_t number : {0u, 42u, 0x80000000u, 0xffffffffu}) {
    ASSERT_EQ(Registry_SetValue(KEY, "Volume", REGISTRY_NUMBER, &number, sizeof number), 1);
    // Starts at 1, which is none of the tested numbers, so a getter that reports success without
    // writing is caught.
    uint32_t read = 1;
    ASSERT_EQ(Registry_GetValue(KEY, "Volume", REGISTRY_NUMBER, &read, sizeof read), 1);
    EXPECT_EQ(read, number);
  }
}

TEST_F(RegistryStore, MissingValuesReadAsNothing) {
  char buffer[16] = "unchanged";
  // No store file exists yet here. The second look-up below covers a file that exists but lacks
  // the name. The buffer must keep its contents, so callers can preload a default.
  EXPECT_EQ(Registry_GetValue(KEY, "NoHALMessage", REGISTRY_STRING, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "unchanged");
  const char value[] = "x";
  ASSERT_EQ(Registry_SetValue(KEY, "Other", REGISTRY_STRING, value, sizeof value), 1);
  EXPECT_EQ(Registry_GetValue(KEY, "NoHALMessage", REGISTRY_STRING, buffer, sizeof buffer), 0);
}

TEST_F(RegistryStore, ReplacingKeepsTheOtherValuesAndNamesIgnoreCase) {
  const char a[] = "first", b[] = "second", c[] = "third";
  ASSERT_EQ(Registry_SetValue(KEY, "A", REGISTRY_STRING, a, sizeof a), 1);
  ASSERT_EQ(Registry_SetValue(KEY, "B", REGISTRY_STRING, b, sizeof b), 1);
  // The name matches "A" without regard to case, so its line is replaced in place and takes the
  // new spelling, while B keeps its value and position.
  ASSERT_EQ(Registry_SetValue(KEY, "a", REGISTRY_STRING, c, sizeof c), 1);
  EXPECT_EQ(StoreText(), "a=third\nB=second\n");
  char buffer[32];
  ASSERT_EQ(Registry_GetValue(KEY, "A", REGISTRY_STRING, buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "third");
}

TEST_F(RegistryStore, RefusesWhatTheStoreCannotHold) {
  const char value[] = "ok";
  const uint32_t number = 5;
  char buffer[8];
  // Types other than string and number.
  EXPECT_EQ(Registry_SetValue(KEY, "V", 2, value, sizeof value), 0);
  ASSERT_EQ(Registry_SetValue(KEY, "V", REGISTRY_STRING, value, sizeof value), 1);
  EXPECT_EQ(Registry_GetValue(KEY, "V", 2, buffer, sizeof buffer), 0);
  // A string that does not fit with its terminator, a number without room.
  EXPECT_EQ(Registry_GetValue(KEY, "V", REGISTRY_STRING, buffer, 2), 0);
  EXPECT_EQ(Registry_GetValue(KEY, "V", REGISTRY_STRING, buffer, 3), 1);
  EXPECT_EQ(Registry_SetValue(KEY, "N", REGISTRY_NUMBER, &number, 2), 0);
  // A string value is not a number.
  uint32_t read = 0;
  EXPECT_EQ(Registry_GetValue(KEY, "V", REGISTRY_NUMBER, &read, sizeof read), 0);
  // Names and values that would break the line format, key paths that leave the store.
  const char twoLines[] = "a\nb";
  // An equals sign in a name would make the line ambiguous, as N=1=ok could be read back as a
  // value of N. A line break in a value would start a second entry.
  EXPECT_EQ(Registry_SetValue(KEY, "N=1", REGISTRY_STRING, value, sizeof value), 0);
  EXPECT_EQ(Registry_SetValue(KEY, "T", REGISTRY_STRING, twoLines, sizeof twoLines), 0);
  // From SOFTWARE, two steps up lead to the parent of the store folder, which is where the check
  // below looks for elsewhere.ini.
  EXPECT_EQ(Registry_SetValue("SOFTWARE\\..\\..\\elsewhere", "V", REGISTRY_STRING, value, sizeof value), 0);
  EXPECT_EQ(Registry_SetValue("", "V", REGISTRY_STRING, value, sizeof value), 0);
  EXPECT_FALSE(std::filesystem::exists(folder_.parent_path() / "elsewhere.ini"));
}

TEST_F(RegistryStore, StringIsCutAtTheGivenSize) {
  const char value[] = "abcdef";
  // Only 3 of the characters are passed and no terminator is among them. The writer must stop at
  // the size, and the reader adds the terminator.
  ASSERT_EQ(Registry_SetValue(KEY, "Cut", REGISTRY_STRING, value, 3), 1);
  char buffer[16];
  ASSERT_EQ(Registry_GetValue(KEY, "Cut", REGISTRY_STRING, buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "abc");
}

TEST(RegistryNextKeyName, WalksThePathOneComponentAtATime) {
  char component[8];
  const char path[] = "SOFTWARE\\Vantor\\Games";
  // The buffer holds 7 characters and a terminator, so the 8-letter name loses its last letter.
  // The returned pointer still skips the whole component, which keeps the walk in step.
  const char* rest = Registry_NextKeyName(path, component, sizeof component);
  EXPECT_STREQ(component, "SOFTWAR");  // cut to the buffer
  EXPECT_STREQ(rest, "Vantor\\Games");
  rest = Registry_NextKeyName(rest, component, sizeof component);
  EXPECT_STREQ(component, "Vantor");
  rest = Registry_NextKeyName(rest, component, sizeof component);
  EXPECT_STREQ(component, "Games");
  // After the last component the result points at an empty string, not null, so a loop can end on
  // the terminator.
  EXPECT_STREQ(rest, "");
}

}  // namespace
