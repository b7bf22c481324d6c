// Debug output and the file dialogs that own their buffer.
#include <cstring>
#include <string>

#include "Debug.h"
#include "ReaderTestSupport.h"

using namespace readertest;

namespace {

TEST(DebugOutput, LongTextsAreCutAt499Characters) {
  const std::string text(600, 'x');
  reader::DebugPrint(false, "%s", text.c_str());
  EXPECT_EQ(std::strlen(reader::DebugLastPrint()), 499u);
  reader::DebugPrint(false, "%i allocations", 3);
  EXPECT_STREQ(reader::DebugLastPrint(), "3 allocations");
  EXPECT_STREQ(reader::DebugFormatA("%s-%d", "a", 1), "a-1");
  const char* b = reader::DebugFormatB("%d", 2);
  EXPECT_STREQ(reader::DebugFormatA("%d", 3), "3");
  EXPECT_STREQ(b, "2");  // each keeps its own buffer
}

TEST(DebugOutput, AFatalTextEndsTheProgramWithStatusOne) {
  // A fresh process: a forked copy would share this one's window system connection.
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(reader::DebugPrint(true, "fatal"), ::testing::ExitedWithCode(1), "fatal");
}

TEST(FileDialogs, TheBufferBelongsToTheCallerAlsoWhenCancelled) {
  Reset();
  AnswerFiles({""});
  char* name = nullptr;
  EXPECT_FALSE(reader::AskOpenFile("Title", nullptr, "A\0*.a\0B files\0*.b;*.bb\0", &name, nullptr, false, false,
                                   true, true));
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "");
  reader::FreeFileName(name);
  reader::FreeFileName(nullptr);
  ASSERT_EQ(FileRequests().size(), 1u);
  const auto& request = FileRequests()[0];
  ASSERT_EQ(request.filters.size(), 2u);
  EXPECT_EQ(request.filters[1].description, "B files");
  EXPECT_EQ(request.filters[1].pattern, "*.b;*.bb");
  EXPECT_FALSE(request.save);
  // A name typed without an extension comes back as typed.
  const std::string typed = TempFolder() + "/noextension";
  AnswerFiles({typed});
  name = nullptr;
  EXPECT_TRUE(reader::AskSaveFile("Save", nullptr, "X\0*.x\0", &name, nullptr, true, false, false));
  EXPECT_EQ(std::string(name), typed);
  EXPECT_TRUE(FileRequests()[1].save);
  reader::FreeFileName(name);
  EXPECT_FALSE(reader::AskOpenFile("Title", nullptr, "", nullptr, nullptr, false, false, true, true));
}

}  // namespace
