// String helpers, hashing and symbolic matrices.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "Memory.h"
#include "Utils.h"
#include "platform/system/System.h"

namespace {

// Tests string splitting, searching, hashing and copying, then matrices whose entries are text.
// The tokenisers cut the text in place and hand back pointers into it, so Tokens and WSTokens give
// them a writable copy and turn the parts into strings before that buffer goes away. Functions
// that return new text leave it to the caller to release with Mem_Free. OwnedMatrix does this for
// matrix entries, where a null entry means zero and an empty string means one.
std::vector<std::string> Tokens(const char* input, const char* separator, int maxParts = 16) {
  std::string text = input;
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  std::vector<char*> parts(static_cast<size_t>(maxParts));
  const int count = Util_Tokenise(buffer.data(), parts.data(), maxParts, separator);
  std::vector<std::string> result;
  for (int i = 0; i < count; i++) result.emplace_back(parts[static_cast<size_t>(i)]);
  return result;
}

std::vector<std::string> WSTokens(const char* input, int maxParts = 16) {
  // The extra byte copies the terminator, which the tokeniser needs to find the end. The parts
  // vector holds maxParts pointers, matching the limit passed on.
  std::vector<char> buffer(input, input + std::strlen(input) + 1);
  std::vector<char*> parts(static_cast<size_t>(maxParts));
  const int count = Util_WSTokenise(buffer.data(), parts.data(), maxParts);
  std::vector<std::string> result;
  for (int i = 0; i < count; i++) result.emplace_back(parts[static_cast<size_t>(i)]);
  return result;
}

using Strings = std::vector<std::string>;

TEST(UtilTokenise, CutsAtEverySeparator) {
  EXPECT_EQ(Tokens("A::B::C", "::"), (Strings{"A", "B", "C"}));
  EXPECT_EQ(Tokens("Kit|Prefix|Kit2|Prefix2", "|"), (Strings{"Kit", "Prefix", "Kit2", "Prefix2"}));
  EXPECT_EQ(Tokens("nothing here", ","), (Strings{"nothing here"}));
  // Neighbouring and trailing separators produce empty parts, but a wholly empty input produces no
  // part at all.
  EXPECT_EQ(Tokens("a,,b,", ","), (Strings{"a", "", "b", ""}));
  EXPECT_TRUE(Tokens("", "::").empty());
}

TEST(UtilTokenise, OverlappingSeparatorsCutTwice) {
  // Every character is a candidate: ":::" holds "::" at two places.
  EXPECT_EQ(Tokens("A:::B", "::"), (Strings{"A", ":B", "B"}));
}

TEST(UtilTokenise, NeverAnswersMorePartsThanRoom) {
  // When room runs out the last part keeps the rest uncut, separators included, so no text is
  // lost.
  EXPECT_EQ(Tokens("1,2,3,4,5", ",", 3), (Strings{"1", "2", "3,4,5"}));
  EXPECT_EQ(Tokens("1,2", ",", 1), (Strings{"1,2"}));
  char text[] = "a,b";
  EXPECT_EQ(Util_Tokenise(text, nullptr, 4, ","), 0);
}

TEST(UtilWSTokenise, CutsAtRunsOfWhiteSpace) {
  // A run of white space makes one cut, not one per character. White space at either end still
  // leaves an empty part there, so callers must expect empty first or last parts.
  EXPECT_EQ(WSTokens("a  b "), (Strings{"a", "b", ""}));
  EXPECT_EQ(WSTokens("  lead"), (Strings{"", "lead"}));
  EXPECT_EQ(WSTokens("one\ttwo\r\nthree"), (Strings{"one", "two", "three"}));
  EXPECT_TRUE(WSTokens("").empty());
  EXPECT_EQ(WSTokens("a b c d", 2), (Strings{"a", "b c d"}));
}

TEST(UtilStrIStr, FindsIgnoringCase) {
  const char text[] = "game -Window -nosound";
  EXPECT_EQ(Util_StrIStr(text, "-window"), text + 5);
  EXPECT_EQ(Util_StrIStr(text, "-NOSOUND"), text + 13);
  EXPECT_EQ(Util_StrIStr(text, "-dialog"), nullptr);
  EXPECT_EQ(Util_StrIStr(text, "-nosoundx"), nullptr);
  // An empty search text finds nothing here, whereas strstr would return the start of the text.
  EXPECT_EQ(Util_StrIStr(text, ""), nullptr);
  EXPECT_EQ(Util_StrIStr("", "a"), nullptr);
  EXPECT_EQ(Util_StrIStr(nullptr, "a"), nullptr);
}

TEST(UtilGetLine, SplitsLinesAndSkipsEmptyOnes) {
  char text[] = "first\r\n\r\nsecond\nthird";
  char* position = text;
  char* const end = text + std::strlen(text);
  EXPECT_STREQ(Util_GetLine(&position, end), "first");
  EXPECT_STREQ(Util_GetLine(&position, end), "second");
  // No line break before the end: no line.
  EXPECT_EQ(Util_GetLine(&position, end), nullptr);
  EXPECT_STREQ(position, "third");
}

TEST(UtilGetLine, StopsAtTheGivenEnd) {
  char text[] = "abc\ndef\n";
  char* position = text;
  // With the end at 3 the line break at index 3 is out of bounds, so there is no line and the
  // position does not move. One byte more includes it, and the position then moves past the break.
  EXPECT_EQ(Util_GetLine(&position, text + 3), nullptr);
  EXPECT_STREQ(Util_GetLine(&position, text + 4), "abc");
  EXPECT_EQ(position, text + 4);
}

TEST(UtilHashString, FollowsTheWeightedSum) {
  // A single character is its code times the first weight: 65 * 6293815 = 409097975.
  EXPECT_EQ(Util_HashString("A", 0, 0), 409097975u);
  EXPECT_EQ(Util_HashString("Team_Name", 0, 0), 2229719108u);
  EXPECT_EQ(Util_HashString("", 0, 0), 0u);
  // Upper-casing and skipping white space make these equal.
  EXPECT_EQ(Util_HashString("ab", 0, 1), Util_HashString("AB", 0, 0));
  // Skipped white space must not use up a weight either, or b would be weighted as the third
  // character and the sums would differ.
  EXPECT_EQ(Util_HashString("a b", 1, 0), Util_HashString("ab", 0, 0));
  EXPECT_NE(Util_HashString("a b", 0, 0), Util_HashString("ab", 0, 0));
  // Bytes above 127 count as negative values.
  EXPECT_EQ(Util_HashString("\xe9", 0, 0), 4150209551u);
}

TEST(UtilIsNumber, DigitsAndFullStopsOnly) {
  EXPECT_EQ(Util_IsNumber("123"), 1);
  EXPECT_EQ(Util_IsNumber("1.5"), 1);
  // Empty text passes because no character is refused, so callers that need a value must check for
  // it themselves. Signs are refused, even for valid negative numbers.
  EXPECT_EQ(Util_IsNumber(""), 1);
  EXPECT_EQ(Util_IsNumber("-1"), 0);
  EXPECT_EQ(Util_IsNumber("12a"), 0);
}

TEST(UtilGetBoolFromString, SixWordsInAnyCase) {
  // The answer 2 means neither yes nor no, so the result must not be used directly as a truth
  // value. Whole words are compared: "onx" and "y" do not match.
  const struct {
    const char* text;
    int answer;
  } cases[] = {{"YES", 1}, {"true", 1}, {"on", 1}, {"On", 1}, {"NO", 0},  {"False", 0},
               {"off", 0}, {"y", 2},    {"", 2},   {"onx", 2}, {"1", 2}, {nullptr, 2}};
  for (const auto& c : cases) EXPECT_EQ(Util_GetBoolFromString(c.text), c.answer) << (c.text ? c.text : "null");
}

TEST(UtilStrCpy, CopiesIntoANewBlock) {
  const char text[] = "copy me";
  char* copy = Util_StrCpy(text);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, text);
  EXPECT_STREQ(copy, text);
  Mem_Free(copy);
  EXPECT_EQ(Util_StrCpy(nullptr), nullptr);
}

TEST(UtilStrNCpy, AlwaysTerminatesInsideTheBuffer) {
  char buffer[6] = "xxxxx";
  // The size counts the terminator, so 6 bytes keep 5 characters. A null source leaves an empty
  // string.
  EXPECT_STREQ(Util_StrNCpy(buffer, "abcdefgh", sizeof buffer), "abcde");
  EXPECT_STREQ(Util_StrNCpy(buffer, "ab", sizeof buffer), "ab");
  EXPECT_STREQ(Util_StrNCpy(buffer, nullptr, sizeof buffer), "");
}

TEST(UtilRemoveUnderscores, TurnsUnderscoresAndEscapedLineBreaks) {
  // The doubled backslash puts a backslash and an n in the text, two characters that become one
  // line break. The %s is filled from the next argument.
  char* text = Util_RemoveUnderscores("Press_%s\\nto_start", "FIRE");
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Press FIRE\nto start");
  Mem_Free(text);
  // 255 characters is the longest result accepted; the next test shows that 256 is fatal. The
  // temporary string lives until the call has returned, so its c_str() stays valid.
  char* longest = Util_RemoveUnderscores("%s", std::string(255, 'a').c_str());
  ASSERT_NE(longest, nullptr);
  EXPECT_EQ(std::strlen(longest), 255u);
  Mem_Free(longest);
}

TEST(UtilRemoveUnderscoresDeathTest, TooLongIsFatal) {
  const std::string text(256, 'a');
  EXPECT_EXIT(Util_RemoveUnderscores("%s", text.c_str()), testing::ExitedWithCode(1),
              "Utils\\([0-9]+\\): Fatal: String too big for 'Util_RemoveUnderscores'\\.");
}

TEST(UtilRemoveUnderscores, IgnoredFatalAnswersNull) {
  // With the fatal error ignored the function must return null, so callers cannot assume that they
  // get text back.
  platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Ignore);
  const std::string text(300, 'a');
  EXPECT_EQ(Util_RemoveUnderscores("%s", text.c_str()), nullptr);
  platform::ClearMessageBoxAnswerForTesting();
}

// Symbolic matrices ----------------------------------------------------------------------------

struct OwnedMatrix {
  SymbolicMatrix m = {};
  ~OwnedMatrix() { Util_FreeSymbolicMatrix(m); }
  void Set(int row, int column, const char* text) { m[row * 4 + column] = Util_StrCpy(text); }
};

TEST(UtilSymbolicMatrix, MultiplyJoinsTermsOfPresentEntries) {
  OwnedMatrix a, b, product;
  a.Set(0, 0, "x");
  a.Set(0, 1, "y");
  a.Set(1, 2, "z");
  b.Set(0, 0, "p");
  b.Set(1, 0, "q");
  b.Set(1, 3, "r");
  // The result is a times b in the order given, unlike Math_MatrixMultiply. Entry [0][0] joins
  // a[0][0] * b[0][0] and a[0][1] * b[1][0]. The "z" at [1][2] would need row 2 of b, which is
  // absent, so row 1 of the product stays null.
  Util_MultiplySymbolicMatrix(product.m, a.m, b.m);
  EXPECT_STREQ(product.m[0], "(x * p) + (y * q)");
  EXPECT_STREQ(product.m[3], "(y * r)");
  for (int i : {1, 2, 4, 5, 6, 7, 8, 15}) EXPECT_EQ(product.m[i], nullptr) << i;
}

TEST(UtilSymbolicMatrix, TransposeSwapsAcrossTheDiagonal) {
  OwnedMatrix a;
  a.Set(0, 3, "t");
  a.Set(2, 1, "u");
  a.Set(1, 1, "d");
  Util_TransposeSymbolicMatrix(a.m);
  // Entry (0, 3) is index 3 and moves to (3, 0), index 12. Likewise (2, 1) moves from 9 to 6, and
  // the diagonal entry 5 stays.
  EXPECT_STREQ(a.m[12], "t");
  EXPECT_STREQ(a.m[6], "u");
  EXPECT_STREQ(a.m[5], "d");
  // The old places must become null. The same pointer left in both would be released twice by the
  // destructor.
  EXPECT_EQ(a.m[3], nullptr);
  EXPECT_EQ(a.m[9], nullptr);
}

TEST(UtilSymbolicMatrix, PrintNamesAbsentAndEmptyEntries) {
  OwnedMatrix a;
  a.Set(0, 0, "");
  a.Set(1, 2, "(a * b)");
  const std::string out = enginetest::StderrOf([&] { Util_PrintSymbolicMatrix(a.m); });
  // An empty string prints as 1.0f and a null entry as 0.0f, so the two must not be confused when
  // a matrix is filled.
  EXPECT_NE(out.find("m[0][0] = 1.0f;\n"), std::string::npos) << out;
  EXPECT_NE(out.find("m[1][2] = (a * b);\n"), std::string::npos) << out;
  EXPECT_NE(out.find("m[3][3] = 0.0f;\n"), std::string::npos) << out;
}

TEST(UtilSymbolicMatrix, GeneratorPrintsTheWholeProduct) {
  const std::string out = enginetest::StderrOf([] { Util_GenerateSymbolicTransform(); });
  int lines = 0;
  for (char c : out) lines += (c == '\n');
  // One line for each of the 4 x 4 entries, and nothing else may be printed.
  EXPECT_EQ(lines, 16) << out;
  // Only the last diagonal entries of every factor meet in m[3][3].
  EXPECT_NE(out.find("m[3][3] = (((((1.0f * 1.0f) * 1.0f) * 1.0f) * 1.0f) * 1.0f);"), std::string::npos) << out;
  EXPECT_NE(out.find("m[3][0] = 0.0f;"), std::string::npos) << out;
  EXPECT_NE(out.find("pos->x"), std::string::npos);
  EXPECT_NE(out.find("scale->z"), std::string::npos);
}

}  // namespace
