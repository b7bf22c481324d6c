// Tracked allocation, debug output and checked file access.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Dbug.h"
#include "File.h"
#include "LwTestSupport.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Checks the tracked allocator, the debug messages and the file wrappers by what they write to
// stderr and by the counts they keep. Those counts, the debug mode and the ask function are shared
// by the whole process, so tests compare with a figure taken at their start instead of a fixed
// number. Tests that depend on the mode hold a ModeGuard, which sets one for its scope and puts
// the former one back, even when an ASSERT leaves the test early.
class ModeGuard {
 public:
  // The old mode is read in the initialiser, before the body changes it.
  explicit ModeGuard(int32_t mode) : saved_(Dbug_GetMode()) { Dbug_SetMode(mode); }
  // The ask function is not saved but set to null, so no guard leaves a test's function installed.
  ~ModeGuard() {
    Dbug_SetMode(saved_);
    Dbug_SetAskFunction(nullptr);
  }

 private:
  int32_t saved_;
};

TEST(LibMem, FullTableRefusesAndTheFreedSlotIsReused) {
  std::vector<void*> blocks;
  while (void* block = LibMem_Alloc(8, "fill.cpp", 1)) blocks.push_back(block);
  EXPECT_EQ(LibMem_FindFreeSlot(), -1);
  EXPECT_LE(blocks.size(), static_cast<size_t>(LIBMEM_MAXSLOTS));
  // Allows for up to 99 slots that the loop could not fill, such as those of blocks that were live
  // before.
  EXPECT_GT(blocks.size(), static_cast<size_t>(LIBMEM_MAXSLOTS - 100));
  const uint32_t before = lwtest::LiveBlocks();
  EXPECT_EQ(LibMem_Alloc(8, "fill.cpp", 2), nullptr);
  EXPECT_EQ(lwtest::LiveBlocks(), before);  // nothing recorded for the refusal

  void* middle = blocks[blocks.size() / 2];
  const int32_t slot = LibMem_FindSlot(middle);
  ASSERT_GE(slot, 0);
  LibMem_Free(middle, "fill.cpp", 3);
  // With the table full, the slot just freed is the only one open, so the new block must land
  // there. Storing it in the vector lets the loop below free it with the others.
  blocks[blocks.size() / 2] = LibMem_Alloc(8, "fill.cpp", 4);
  ASSERT_NE(blocks[blocks.size() / 2], nullptr);
  EXPECT_EQ(LibMem_FindSlot(blocks[blocks.size() / 2]), slot);
  for (void* block : blocks) LibMem_Free(block, "fill.cpp", 5);
  // `before` was taken with the table full, and the free and new allocation in the middle cancel
  // out.
  EXPECT_EQ(lwtest::LiveBlocks(), before - blocks.size());
}

// Once freed, the block is no longer in the table, so the second call finds no slot: it reports
// its own file and line and leaves the count as it is.
TEST(LibMem, FreeingTwiceReportsTheSecondCallerAndCountsOnce) {
  void* block = LibMem_Alloc(16, "twice.cpp", 10);
  ASSERT_NE(block, nullptr);
  const uint32_t before = lwtest::LiveBlocks();
  LibMem_Free(block, "twice.cpp", 11);
  EXPECT_EQ(lwtest::LiveBlocks(), before - 1);
  CaptureStderr();
  LibMem_Free(block, "other.cpp", 42);
  EXPECT_EQ(GetCapturedStderr(), "other.cpp(42): Attempt to free corrupt pointer\n");
  EXPECT_EQ(lwtest::LiveBlocks(), before - 1);
}

TEST(LibMem, NullFreeIsSilentAndUncounted) {
  const uint32_t before = lwtest::LiveBlocks();
  CaptureStderr();
  LibMem_Free(nullptr, "null.cpp", 1);
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(lwtest::LiveBlocks(), before);
}

TEST(LibMem, LeakReportListsLiveBlocksWithTheirCaller) {
  void* block = LibMem_Alloc(10, "leaky.cpp", 7);
  CaptureStderr();
  // The result still counts this block, as reporting frees nothing; hence live - 1 after the free
  // below.
  const uint32_t live = LibMem_ReportLeaks();
  const std::string report = GetCapturedStderr();
  // Searched for, not compared whole, because other live blocks may be listed too.
  EXPECT_NE(report.find("leaky.cpp(7) : 10 bytes of unfreed memory\n"), std::string::npos);
  LibMem_Free(block, "leaky.cpp", 8);
  EXPECT_EQ(lwtest::LiveBlocks(), live - 1);
}

// Blocks left in high slots, after the blocks below them were freed, are still listed.
TEST(LibMem, LeakReportFindsBlocksBehindFreedSlots) {
  std::vector<void*> blocks;
  // The index is passed as the line number, so each block can be told apart in the report.
  for (int i = 0; i < 300; i++) blocks.push_back(LibMem_Alloc(4, "scatter.cpp", i));
  for (int i = 0; i < 300; i++)
    if (i != 3 && i != 299) LibMem_Free(blocks[i], "scatter.cpp", 1000);
  CaptureStderr();
  LibMem_ReportLeaks();
  const std::string report = GetCapturedStderr();
  EXPECT_NE(report.find("scatter.cpp(3) : 4 bytes"), std::string::npos) << report;
  EXPECT_NE(report.find("scatter.cpp(299) : 4 bytes"), std::string::npos) << report;
  size_t lines = 0;
  // Steps one character past each hit to find the next. Two hits show that the 298 freed blocks
  // are not listed.
  for (size_t at = 0; (at = report.find("scatter.cpp(", at)) != std::string::npos; at++) lines++;
  EXPECT_EQ(lines, 2u);
  LibMem_Free(blocks[3], "scatter.cpp", 1001);
  LibMem_Free(blocks[299], "scatter.cpp", 1002);
}

TEST(Dbug, MessageLineAndModes) {
  ModeGuard guard(DBUG_MODE_DEBUGGER);
  CaptureStderr();
  Dbug_Message("Something odd", "Warning:", "lw.cpp", 12);
  EXPECT_EQ(GetCapturedStderr(), "lw.cpp(12): Warning: Something odd\n");
  Dbug_SetMode(DBUG_MODE_SILENT);
  CaptureStderr();
  Dbug_Message("Hidden", "Message:", "lw.cpp", 13);
  EXPECT_EQ(GetCapturedStderr(), "");
}

// A refused mode changes nothing, and its warning obeys the old mode: written under
// DBUG_MODE_DEBUGGER, swallowed under DBUG_MODE_SILENT.
TEST(Dbug, InvalidModeWarnsUnderTheModeInForce) {
  ModeGuard guard(DBUG_MODE_DEBUGGER);
  CaptureStderr();
  Dbug_SetMode(3);
  EXPECT_NE(GetCapturedStderr().find("Warning: Invalid debugging mode - debug the debugger!"), std::string::npos);
  EXPECT_EQ(Dbug_GetMode(), DBUG_MODE_DEBUGGER);
  Dbug_SetMode(DBUG_MODE_SILENT);
  CaptureStderr();
  Dbug_SetMode(-1);
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(Dbug_GetMode(), DBUG_MODE_SILENT);
}

// AnswerNo copies its arguments here, so they can be compared after the call has returned.
std::string g_asked;
std::string g_caption;

bool AnswerNo(const char* text, const char* caption) {
  g_asked = text;
  g_caption = caption;
  return false;
}

// The text goes to the ask function instead of stderr, without the line end that the debugger mode
// adds. Reaching the checks shows that false lets the program go on.
TEST(Dbug, BoxModeAsksAndGoesOnAfterNo) {
  ModeGuard guard(DBUG_MODE_BOX);
  Dbug_SetAskFunction(AnswerNo);
  CaptureStderr();
  Dbug_Message("Look", "Message:", "box.cpp", 5);
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(g_asked, "box.cpp(5): Message: Look");
  EXPECT_EQ(g_caption, "Debug Application ?: ");
}

TEST(Dbug, FormatCutsLongTexts) {
  const std::string longText(5000, 'x');
  // One place of the buffer is kept for the terminating zero. The text must be no shorter than
  // DBUG_BUFFER_SIZE - 1, so a buffer larger than 5001 would need a longer one here.
  const char* formatted = Dbug_Format("%s", longText.c_str());
  EXPECT_EQ(std::string(formatted), std::string(DBUG_BUFFER_SIZE - 1, 'x'));
}

TEST(LibFile, NullHandlesWarnAndLeaveTheCount) {
  ModeGuard guard(DBUG_MODE_DEBUGGER);
  const int32_t before = LibFile_GetOpenCount();
  char buffer[4];
  CaptureStderr();
  LibFile_Close(nullptr);
  EXPECT_EQ(LibFile_Read(buffer, 1, 4, nullptr), 0u);
  // stdin merely serves as a handle that is not null; the missing buffer has to be noticed before
  // anything is read.
  EXPECT_EQ(LibFile_Read(nullptr, 1, 4, stdin), 0u);
  EXPECT_EQ(LibFile_Tell(nullptr), -1);
  const std::string text = GetCapturedStderr();
  EXPECT_NE(text.find("Attempt to close a NULL file handle"), std::string::npos);
  EXPECT_NE(text.find("Attempt to fread from a NULL file handle"), std::string::npos);
  EXPECT_NE(text.find("Attempt to fread into an empty buffer"), std::string::npos);
  EXPECT_NE(text.find("Attempt to ftell with a NULL file handle"), std::string::npos);
  // Closing null must not lower the count, or later comparisons would be off by one.
  EXPECT_EQ(LibFile_GetOpenCount(), before);
}

TEST(LibFile, OpenCountsAndFailedOpenWarns) {
  ModeGuard guard(DBUG_MODE_DEBUGGER);
  const std::string path = lwtest::WriteText("count.txt", "0123456789");
  const int32_t before = LibFile_GetOpenCount();
  FILE* file = LibFile_Open(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(LibFile_GetOpenCount(), before + 1);
  // Moves away from both ends, so that a length found by seeking has a position to restore.
  ASSERT_EQ(LibFile_Seek(file, 3, LIBFILE_START), 0);
  EXPECT_EQ(LibFile_Length(file), 10);
  EXPECT_EQ(LibFile_Tell(file), 3);  // the length leaves the position where it was
  LibFile_Close(file);
  EXPECT_EQ(LibFile_GetOpenCount(), before);

  const std::string missing = lwtest::ScratchPath("missing.txt");
  CaptureStderr();
  // Asking whether a file exists is silent, while opening the same missing file warns and names
  // the mode. Neither touches the open count.
  EXPECT_FALSE(LibFile_Exists(missing.c_str()));
  EXPECT_EQ(GetCapturedStderr(), "");
  CaptureStderr();
  EXPECT_EQ(LibFile_Open(missing.c_str(), "rb"), nullptr);
  EXPECT_NE(GetCapturedStderr().find("Could not open file " + missing + " - mode rb"), std::string::npos);
  EXPECT_EQ(LibFile_GetOpenCount(), before);
}

}  // namespace
