// The IFF chunk reader: header checks, chunk listing, dispatch order and the handler registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LwTestSupport.h"
#include "iff.h"

using lwtest::Chunk;
using lwtest::Form;

namespace {

// Record adds one entry to both vectors on each call, so order[i] and data[i] describe the same
// chunk, in dispatch order and not file order.
struct Seen {
  std::vector<std::string> order;
  std::vector<std::vector<uint8_t>> data;
};

int Record(uint32_t size, uint8_t* data, void* user) {
  Seen* seen = static_cast<Seen*>(user);
  // A handler is not told its chunk's id, so it is read from the eight header bytes in front of
  // the data: four of id, then four of size. This works only while the data pointer still points
  // into the file's body.
  seen->order.push_back(std::string(reinterpret_cast<const char*>(data) - 8, 4));
  // The bytes are copied because the tests look at them after Iff_Free.
  seen->data.push_back(std::vector<uint8_t>(data, data + size));
  return 1;
}

class IffTest : public testing::Test {
 protected:
  void SetUp() override { live_ = lwtest::LiveBlocks(); }
  void TearDown() override {
    // Handlers outlive the file they served. Clearing them first keeps them out of the block count
    // and frees their ids for the next test.
    Iff_ClearHandlers();
    EXPECT_EQ(lwtest::LiveBlocks(), live_);
  }

  // Reads the bytes, dispatching every chunk to Record.
  bool ReadAndDispatch(const std::vector<uint8_t>& bytes, Seen* seen, const std::vector<std::string>& ids) {
    const std::string path = lwtest::WriteBytes("iff.lwo", bytes);
    IffFile file;
    if (!Iff_ReadFile(&file, path.c_str())) {
      // This path returns without Iff_Free, so a refused read must leave nothing behind to
      // release.
      EXPECT_EQ(file.body, nullptr);
      EXPECT_EQ(file.chunks, nullptr);
      return false;
    }
    for (const std::string& id : ids) EXPECT_TRUE(Iff_RegisterHandler(id.c_str(), Record, seen));
    Iff_DispatchChunks(&file);
    Iff_Free(&file);
    return true;
  }

  uint32_t live_ = 0;
};

TEST_F(IffTest, DispatchRunsFromTheLastChunkToTheFirst) {
  Seen seen;
  ASSERT_TRUE(ReadAndDispatch(Form({{"AAAA", {1}}, {"BBBB", {2, 2}}, {"CCCC", {3, 3, 3}}}), &seen,
                              {"AAAA", "BBBB", "CCCC"}));
  EXPECT_EQ(seen.order, (std::vector<std::string>{"CCCC", "BBBB", "AAAA"}));
}

TEST_F(IffTest, OddChunksHaveNoPadAndUnhandledChunksArePassedOver) {
  Seen seen;
  ASSERT_TRUE(ReadAndDispatch(Form({{"ODD1", {1, 2, 3}}, {"SKIP", {9}}, {"NEXT", {4, 5}}}), &seen, {"ODD1", "NEXT"}));
  // ODD1 has three data bytes. A reader that skipped a pad byte after them would start one byte
  // late on the next header and find neither SKIP nor NEXT.
  ASSERT_EQ(seen.order, (std::vector<std::string>{"NEXT", "ODD1"}));
  EXPECT_EQ(seen.data[0], (std::vector<uint8_t>{4, 5}));
  EXPECT_EQ(seen.data[1], (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(IffTest, EmptyBodyReadsWithNoChunks) {
  Seen seen;
  // With no chunks the FORM holds just its four-byte type, the smallest size accepted.
  ASSERT_TRUE(ReadAndDispatch(Form({}), &seen, {"PNTS"}));
  EXPECT_TRUE(seen.order.empty());
}

TEST_F(IffTest, BadHeadersAndSizesAreRefused) {
  // Bytes 4 to 7 hold the FORM size, 16 to 19 the chunk size, high byte first. Here the FORM size
  // is 4 + 8 + 4 = 16, so byte 7 goes from 16 to 3, 17 or 18 in the cases below.
  std::vector<uint8_t> shortForm = Form({{"PNTS", {0, 0, 0, 0}}});
  shortForm[7] = 3;  // FORM size below 4
  std::vector<uint8_t> longForm = Form({{"PNTS", {0, 0, 0, 0}}});
  longForm[7] += 1;  // one byte more than the file holds
  std::vector<uint8_t> chunkPastBody = Form({{"PNTS", {0, 0, 0, 0}}});
  chunkPastBody[19] = 5;  // the chunk claims a byte the body does not have
  std::vector<uint8_t> headerPastBody = Form({{"PNTS", {0, 0, 0, 0}}});
  headerPastBody.push_back('P');
  headerPastBody.push_back('O');
  headerPastBody[7] += 2;  // a partial chunk header ends the body
  std::vector<uint8_t> hugeChunk = Form({{"PNTS", {0, 0, 0, 0}}});
  hugeChunk[16] = 0xFF;  // 4 GB of data
  // The first two differ only in form type, and "lwob" shows that case counts. The third ends
  // inside the type.
  const std::vector<std::vector<uint8_t>> bad = {
      Form({}, "lwob"), Form({}, "ILBM"), {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'L', 'W'},
      shortForm,        longForm,         chunkPastBody, headerPastBody, hugeChunk,
  };
  for (size_t i = 0; i < bad.size(); i++) {
    Seen seen;
    EXPECT_FALSE(ReadAndDispatch(bad[i], &seen, {})) << "case " << i;
  }
  IffFile file;
  EXPECT_FALSE(Iff_ReadFile(&file, lwtest::ScratchPath("no-such.lwo").c_str()));
}

TEST_F(IffTest, TrailingBytesAfterTheFormAreIgnored) {
  std::vector<uint8_t> bytes = Form({{"PNTS", {7}}});
  // The FORM size does not cover these bytes, so they are never taken for a chunk header.
  for (char c : {'x', 'y', 'z'}) bytes.push_back(static_cast<uint8_t>(c));
  Seen seen;
  ASSERT_TRUE(ReadAndDispatch(bytes, &seen, {"PNTS"}));
  EXPECT_EQ(seen.data, (std::vector<std::vector<uint8_t>>{{7}}));
}

// Leaves no trace in Seen, so a recorded chunk proves that Record ran.
int Other(uint32_t, uint8_t*, void*) { return 0; }

TEST_F(IffTest, ASecondHandlerForAnIdIsRefused) {
  Seen seen;
  EXPECT_TRUE(Iff_RegisterHandler("PNTS", Record, &seen));
  EXPECT_FALSE(Iff_RegisterHandler("PNTS", Other, nullptr));
  const std::string path = lwtest::WriteBytes("twice.lwo", Form({{"PNTS", {1}}}));
  IffFile file;
  ASSERT_TRUE(Iff_ReadFile(&file, path.c_str()));
  Iff_DispatchChunks(&file);
  Iff_Free(&file);
  EXPECT_EQ(seen.order.size(), 1u);  // the first handler stayed
  Iff_ClearHandlers();
  EXPECT_TRUE(Iff_RegisterHandler("PNTS", Other, nullptr));
}

}  // namespace
