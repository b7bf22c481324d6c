// Key names: the table that configuration files name keys through.
#include <gtest/gtest.h>

#include "Keys.h"

// Looks up the name of every code from 0 to 255 again, so two codes sharing a name would fail, and
// then checks fixed pairs, unknown names and codes out of range. Adding or removing a named key
// changes the expected count of 101.
TEST(Keys, NamesAndCodesMatchBothWays) {
  Keys_Initialise();
  int named = 0;
  for (int code = 0; code < 256; code++) {
    const char* name = Keys_GetKeyName(code);
    if (!name) continue;
    named++;
    int found = -1;
    EXPECT_EQ(Keys_GetKeyFromName(name, &found), 1) << name;
    EXPECT_EQ(found, code) << name;
  }
  EXPECT_EQ(named, 101);
  const struct {
    const char* name;
    int code;
  } cases[] = {{"key_escape", KEY_ESCAPE}, {"KEYPAD_ENTER", 156}, {"Key_Delete", 211}, {"KEY_F12", 88}, {"KEY_BACKSLASH", 86}};
  for (const auto& c : cases) {
    int code = -1;
    EXPECT_EQ(Keys_GetKeyFromName(c.name, &code), 1) << c.name;
    EXPECT_EQ(code, c.code) << c.name;
  }
  // The 42 shows that a failed look-up leaves its target alone.
  int untouched = 42;
  EXPECT_EQ(Keys_GetKeyFromName("KEY_NOTHING", &untouched), 0);
  EXPECT_EQ(Keys_GetKeyFromName(nullptr, &untouched), 0);
  EXPECT_EQ(untouched, 42);
  // Code 84 lies inside the table but has no name, so callers must expect null there too.
  EXPECT_EQ(Keys_GetKeyName(84), nullptr);
  EXPECT_EQ(Keys_GetKeyName(0), nullptr);
  EXPECT_EQ(Keys_GetKeyName(-1), nullptr);
  EXPECT_EQ(Keys_GetKeyName(256), nullptr);
  EXPECT_STREQ(Keys_GetKeyName(KEY_ESCAPE), "KEY_ESCAPE");
}
