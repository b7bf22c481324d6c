// Memory handles: allocation, look-up, release and every kind of misuse.
#include <gtest/gtest.h>

#include <cstring>

#include "EngineTestSupport.h"
#include "Error.h"
#include "Memory.h"
#include "platform/system/System.h"

namespace {

// Exercises the global handle table, where a handle is an index from 0 to MEM_MAXHANDLES - 1.
// SetUp empties the table and clears the warning flag before each test, which is why tests can
// expect exact handle numbers. Misuse is checked twice, through the text on stderr and through the
// flag. Emptying the table does not release the blocks, so tests free what they allocate.
class MemHandles : public testing::Test {
 protected:
  void SetUp() override {
    Mem_Initialise();
    Error_CheckWarnings(0);
  }
};

TEST_F(MemHandles, AllocAddressAndFree) {
  const int first = Mem_AllocHandle(16);
  const int second = Mem_AllocHandle(32);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  void* block = Mem_AddressHandle(second);
  ASSERT_NE(block, nullptr);
  std::memset(block, 0xab, 32);
  Mem_FreeHandle(first);
  // The first free entry is used again.
  EXPECT_EQ(Mem_AllocHandle(8), first);
  // Reusing the freed slot must not move or replace the block of a handle that is still live.
  EXPECT_EQ(Mem_AddressHandle(second), block);
  EXPECT_EQ(Error_GetWarningFlag(), 0);
  Mem_FreeHandle(first);
  Mem_FreeHandle(second);
}

TEST_F(MemHandles, SecondFreeIsAWarning) {
  const int handle = Mem_AllocHandle(4);
  Mem_FreeHandle(handle);
  EXPECT_EQ(Error_GetWarningFlag(), 0);
  const std::string out = enginetest::StderrOf([&] { Mem_FreeHandle(handle); });
  EXPECT_NE(out.find("Memory("), std::string::npos) << out;
  EXPECT_NE(out.find("): Warning: Handle has already been freed\n"), std::string::npos) << out;
  EXPECT_EQ(Error_GetWarningFlag(), 1);
  // Clears the flag raised by the second free, so the check below proves that the look-up raises
  // it by itself.
  Error_CheckWarnings(0);
  EXPECT_EQ(Mem_AddressHandle(handle), nullptr);
  EXPECT_EQ(Error_GetWarningFlag(), 1);
}

TEST_F(MemHandles, HandlesOutsideTheTableAreRefusedOnBothSides) {
  // -1 and MEM_MAXHANDLES are the first values outside the table on either side. A braced list in
  // a range-for needs one common element type, hence int{...}.
  for (const int handle : {-1, -2000, int{MEM_MAXHANDLES}, MEM_MAXHANDLES + 1}) {
    Error_CheckWarnings(0);
    std::string out = enginetest::StderrOf([&] { Mem_FreeHandle(handle); });
    EXPECT_NE(out.find("Warning: Handle is out of range"), std::string::npos) << handle << out;
    out = enginetest::StderrOf([&] { EXPECT_EQ(Mem_AddressHandle(handle), nullptr); });
    EXPECT_NE(out.find("Warning: Handle is out of range"), std::string::npos) << handle << out;
    EXPECT_EQ(Error_GetWarningFlag(), 1);
  }
}

TEST_F(MemHandles, InitialiseForgetsEveryHandle) {
  const int handle = Mem_AllocHandle(4);
  // The address is taken before the table is emptied, because afterwards the handle no longer
  // leads to the block and it could not be freed.
  void* block = Mem_AddressHandle(handle);
  Mem_Initialise();
  Mem_Free(block);
  const std::string out = enginetest::StderrOf([&] { EXPECT_EQ(Mem_AddressHandle(handle), nullptr); });
  EXPECT_NE(out.find("Handle has already been freed"), std::string::npos);
}

// Needs an empty table, as it expects handles 0, 1, 2 and so on in order. A failed ASSERT leaves
// only this helper, not the calling test.
void FillEveryHandle() {
  for (int i = 0; i < MEM_MAXHANDLES; i++) ASSERT_EQ(Mem_AllocHandle(1), i);
}

void FreeEveryHandle() {
  for (int i = 0; i < MEM_MAXHANDLES; i++) Mem_FreeHandle(i);
}

TEST_F(MemHandles, RunningOutIsFatal) {
  // The block runs in a child process, so the filled table and the exit do not touch the other
  // tests.
  EXPECT_EXIT(
      {
        FillEveryHandle();
        Mem_AllocHandle(1);
      },
      testing::ExitedWithCode(1), "Memory\\([0-9]+\\): Fatal: Run out of memory handles");
}

TEST_F(MemHandles, IgnoredRunOutAnswersMinusOne) {
  FillEveryHandle();
  // With Ignore as the answer the fatal error returns to its caller, and the allocation has to
  // report -1. The answer is cleared below so that later fatal errors end the process again.
  platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Ignore);
  EXPECT_EQ(Mem_AllocHandle(1), -1);
  platform::ClearMessageBoxAnswerForTesting();
  FreeEveryHandle();
  EXPECT_EQ(Mem_AllocHandle(1), 0);
  Mem_FreeHandle(0);
}

}  // namespace
