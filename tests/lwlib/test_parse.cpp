// The scene text tokenizer: tokens, lines, number tests and conversions, keyword lookup.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "parse.h"

namespace {

// Every test works with blank, tab, line feed and carriage return as separators.
class ParseTest : public testing::Test {
 protected:
  void SetUp() override {
    // Separators belong to the parser and last from test to test. One that is added twice has to
    // be removed twice, so each is added when it is not there yet and the set does not pile up.
    for (char c : {' ', '\t', '\n', '\r'})
      if (!Parse_IsSeparator(c)) Parse_AddSeparator(c);
  }
  // The byte 0xFF marks the end of the text for the tokenizer. It ends a last token as a separator
  // would, but is not passed over.
  static std::string Text(const std::string& body) { return body + '\xff'; }
};

TEST_F(ParseTest, TokensSkipSeparatorsAndStopAtTheNext) {
  const std::string text = Text("  abc def\n");
  uint32_t position = 0;
  char token[PARSE_BUFFER_SIZE];
  ASSERT_TRUE(Parse_GetToken(token, text.c_str(), &position));
  EXPECT_STREQ(token, "abc");
  // Two blanks and three letters put the position at 5, on the blank. The next call skips that
  // blank as a leading separator, and a call that finds no token empties the buffer.
  EXPECT_EQ(position, 5u);  // the separator after it is not consumed
  ASSERT_TRUE(Parse_GetToken(token, text.c_str(), &position));
  EXPECT_STREQ(token, "def");
  EXPECT_FALSE(Parse_GetToken(token, text.c_str(), &position));
  EXPECT_STREQ(token, "");
}

TEST_F(ParseTest, OnlySeparatorsGiveNoTokenButZeroNumbers) {
  const std::string text = Text(" \t\r\n ");
  uint32_t position = 0;
  char token[PARSE_BUFFER_SIZE];
  EXPECT_FALSE(Parse_GetToken(token, text.c_str(), &position));
  EXPECT_STREQ(token, "");
  // A search that finds no token leaves the position where it was. The number readers then work on
  // an empty token, which passes as a number and converts to 0, so they answer true and replace
  // the 99.
  EXPECT_EQ(position, 0u);
  int32_t i = 99;
  float f = 99;
  EXPECT_TRUE(Parse_GetInt(&i, text.c_str(), &position));
  EXPECT_TRUE(Parse_GetFloat(&f, text.c_str(), &position));
  EXPECT_EQ(i, 0);
  EXPECT_EQ(f, 0.0f);
  EXPECT_FALSE(Parse_ExpectToken(text.c_str(), "LWSC", &position));
}

TEST_F(ParseTest, ALastTokenWithoutSeparatorIsTerminatedAndConsumed) {
  const std::string text = Text("LensFStop 2.8");
  uint32_t position = 0;
  EXPECT_TRUE(Parse_ExpectToken(text.c_str(), "LensFStop", &position));
  float value = 0;
  EXPECT_TRUE(Parse_GetFloat(&value, text.c_str(), &position));
  EXPECT_FLOAT_EQ(value, 2.8f);
  // Nine letters, a blank and three characters make 13, so the position rests on the end mark and
  // the next call finds nothing.
  EXPECT_EQ(position, 13u);
  char token[PARSE_BUFFER_SIZE];
  EXPECT_FALSE(Parse_GetToken(token, text.c_str(), &position));
}

TEST_F(ParseTest, LinesDropLeadingSeparatorsKeepTrailingOnesAndStopBeforeTheLineEnd) {
  const std::string text = Text("   Light one  \r\nNext");
  uint32_t position = 0;
  char line[PARSE_BUFFER_SIZE];
  ASSERT_TRUE(Parse_GetLine(line, text.c_str(), &position));
  EXPECT_STREQ(line, "Light one  ");
  // The line stops in front of "\r\n". Both are separators, so the next GetLine drops them as
  // leading ones and begins at "Next".
  EXPECT_EQ(text[position], '\r');
  ASSERT_TRUE(Parse_GetLine(line, text.c_str(), &position));  // skips the empty line ends
  EXPECT_STREQ(line, "Next");
  EXPECT_FALSE(Parse_GetLine(line, text.c_str(), &position));
}

TEST_F(ParseTest, OverlongWordsAreCutAndConsumedWhole) {
  const std::string text = Text(std::string(3000, 'w') + " after");
  uint32_t position = 0;
  char token[PARSE_BUFFER_SIZE];
  ASSERT_TRUE(Parse_GetToken(token, text.c_str(), &position));
  // The buffer keeps one place for the terminator, so PARSE_BUFFER_SIZE - 1 letters remain. The
  // rest of the word is passed over; if it were not, the next token would be more of the letter w.
  EXPECT_EQ(std::string(token), std::string(PARSE_BUFFER_SIZE - 1, 'w'));
  ASSERT_TRUE(Parse_GetToken(token, text.c_str(), &position));
  EXPECT_STREQ(token, "after");
}

TEST_F(ParseTest, NumberTests) {
  struct Case {
    const char* text;
    bool integer;
    bool number;
  };
  // The tests go by form and are lenient: an empty text, a lone minus, a trailing minus and a lone
  // point are accepted, while a plus sign, a comma or a second point is not.
  const Case cases[] = {
      {"", true, true},        {"0", true, true},         {"-12", true, true},     {"-", true, true},
      {"5-", true, true},      {"--1", false, false},     {"12abc", false, false}, {"1.5", false, true},
      {"-1.5e-3", false, true}, {"1e-5", false, true},    {"-1e-5", false, true},  {".", false, true},
      {"1.2.3", false, false}, {"1-2-", false, false},    {"1e5e", false, false},  {"1E5e", false, false},
      {"---1", false, false},  {"+1", false, false},      {"1,5", false, false},   {"0x10", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Parse_IsInteger(c.text), c.integer) << c.text;
    EXPECT_EQ(Parse_IsFloat(c.text), c.number) << c.text;
  }
}

TEST_F(ParseTest, ConversionsConsumeTheTokenWhateverTheResult) {
  struct Case {
    const char* text;
    bool isInt;
    int32_t intValue;
    bool isFloat;
    float floatValue;
  };
  const Case cases[] = {
      {"42", true, 42, true, 42.0f},          {"-7", true, -7, true, -7.0f},
      {"5-", true, 5, true, 5.0f},            {"-", true, 0, true, 0.0f},
      {"12abc", false, 0, false, 0.0f},       {"2.5", false, 0, true, 2.5f},
      {"-1.5e-3", false, 0, true, -1.5e-3f},  {"99999999999", true, 2147483647, true, 1e11f},
      {"-99999999999", true, -2147483647 - 1, true, -1e11f},
  };
  for (const Case& c : cases) {
    const std::string text = std::string(c.text) + " next\xff";
    uint32_t position = 0;
    int32_t i = 1234;
    EXPECT_EQ(Parse_GetInt(&i, text.c_str(), &position), c.isInt) << c.text;
    // A refused token leaves the output at 1234, yet it is consumed, as finding "next" shows.
    // Values too large for 32 bits are held at the limits: 99999999999 gives 2147483647.
    EXPECT_EQ(i, c.isInt ? c.intValue : 1234) << c.text;
    EXPECT_TRUE(Parse_ExpectToken(text.c_str(), "next", &position)) << c.text;
    // Going back to 0 lets the float reader work on the same token the integer reader has just
    // consumed.
    position = 0;
    float f = 1234.0f;
    EXPECT_EQ(Parse_GetFloat(&f, text.c_str(), &position), c.isFloat) << c.text;
    EXPECT_FLOAT_EQ(f, c.isFloat ? c.floatValue : 1234.0f) << c.text;
    EXPECT_TRUE(Parse_ExpectToken(text.c_str(), "next", &position)) << c.text;
  }
}

TEST_F(ParseTest, NumbersIgnoreTheLocale) {
  const char* locales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "C.UTF-8"};
  const char* chosen = nullptr;
  // The first locale the system has is taken. German and French write a decimal comma, so a
  // conversion that followed the locale would stop at the point and give 2 instead of 2.5.
  for (const char* locale : locales)
    if ((chosen = std::setlocale(LC_NUMERIC, locale)) != nullptr) break;
  const std::string text = Text("2.5 ");
  uint32_t position = 0;
  float value = 0;
  EXPECT_TRUE(Parse_GetFloat(&value, text.c_str(), &position));
  // The locale belongs to the whole process, so it is put back before the result is checked.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_FLOAT_EQ(value, 2.5f) << (chosen ? chosen : "C");
}

TEST_F(ParseTest, KeywordsMatchExactly) {
  const char* const table[] = {"LoadObject", "AddNullObject", "ShowObject"};
  EXPECT_EQ(Parse_FindKeyword(table, "AddNullObject", 3), 1u);
  // A word that is not found gives the table's length, 3 here, which is one past the last valid
  // index. Callers have to compare with the count before using the result.
  EXPECT_EQ(Parse_FindKeyword(table, "loadobject", 3), 3u);
  EXPECT_EQ(Parse_FindKeyword(table, "", 3), 3u);
}

TEST_F(ParseTest, SeparatorsAddedTwiceNeedTwoRemovals) {
  ASSERT_TRUE(Parse_AddSeparator(','));
  ASSERT_TRUE(Parse_AddSeparator(','));
  EXPECT_TRUE(Parse_IsSeparator(','));
  EXPECT_TRUE(Parse_RemoveSeparator(','));
  EXPECT_TRUE(Parse_IsSeparator(','));
  EXPECT_TRUE(Parse_RemoveSeparator(','));
  EXPECT_FALSE(Parse_IsSeparator(','));
  // The last removal finds nothing and says so. The test also ends with the comma out of the set
  // again, which later tests rely on.
  EXPECT_FALSE(Parse_RemoveSeparator(','));
}

}  // namespace
