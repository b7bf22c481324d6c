// RNC packing and unpacking: round trips of both methods, the header, the method-2 codes
// read back by an independent bit reader, and damaged streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Memory.h"
#include "Rnc.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Pack(int method, const Bytes& in) {
  void* packed = nullptr;
  const int size = Rnc_Pack(method, in.data(), static_cast<int>(in.size()), &packed);
  EXPECT_GT(size, 0);
  Bytes out(static_cast<const uint8_t*>(packed), static_cast<const uint8_t*>(packed) + size);
  Mem_Free(packed);
  return out;
}

uint32_t BE32(const Bytes& b, size_t at) { return (uint32_t(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]; }
uint16_t BE16(const Bytes& b, size_t at) { return static_cast<uint16_t>((b[at] << 8) | b[at + 1]); }

void SetPackedCrc(Bytes& packed) {
  const uint16_t crc = Rnc_Crc(packed.data() + RNC_HEADER_SIZE, static_cast<int>(packed.size()) - RNC_HEADER_SIZE);
  packed[14] = static_cast<uint8_t>(crc >> 8);
  packed[15] = static_cast<uint8_t>(crc);
}

Bytes MakeData(const std::string& kind, size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes data(size);
  const char* text = "Player 7 passes the ball; the keeper KEY_ESCAPE { Width 640 } ";
  for (size_t i = 0; i < size; i++) {
    if (kind == "zeros") data[i] = 0;
    else if (kind == "random") data[i] = static_cast<uint8_t>(rng());
    else if (kind == "text") data[i] = static_cast<uint8_t>(text[(i * 3 + i / 17) % std::strlen(text)]);
    else data[i] = static_cast<uint8_t>((i / 300) % 2 ? rng() % 4 : 0x55);  // runs and near-runs
  }
  return data;
}

// The method-2 codes as the format lists them, read one bit at a time.
struct Method2Trace {
  int literals = 0;
  std::vector<std::pair<int, int>> matches;  // length, distance
  int chunkEnds = 0;
};

Method2Trace TraceMethod2(const Bytes& packed) {
  Method2Trace trace;
  size_t pos = RNC_HEADER_SIZE;
  int left = 0;
  uint8_t unit = 0;
  auto bit = [&]() {
    if (left == 0) {
      unit = packed.at(pos++);
      left = 8;
    }
    return (unit >> --left) & 1;
  };
  auto byte = [&]() { return packed.at(pos++); };
  auto code = [&](const std::vector<std::string>& codes) {
    std::string read;
    while (read.size() < 6) {
      read += static_cast<char>('0' + bit());
      for (size_t i = 0; i < codes.size(); i++)
        if (codes[i] == read) return static_cast<int>(i);
    }
    ADD_FAILURE() << "no code " << read;
    return 0;
  };
  const std::vector<std::string> distanceCodes = {"0",      "110",    "1000",   "1001",   "10101",  "10111",
                                                  "11101",  "11111",  "101000", "101001", "101100", "101101",
                                                  "111000", "111001", "111100", "111101"};
  const std::vector<std::string> commands = {"0", "110", "1110", "1000", "1010", "10010", "10011", "10110", "10111", "1111"};
  auto distance = [&]() {
    const int high = code(distanceCodes);
    return ((high << 8) | byte()) + 1;
  };
  bit();
  bit();
  // Up to the end-of-chunk code whose next bit says no chunk follows.
  for (bool more = true; more && pos <= packed.size();) {
    const int command = code(commands);
    if (command == 0) {
      byte();
      trace.literals++;
    } else if (command == 1) {
      trace.matches.push_back({2, byte() + 1});
    } else if (command >= 2 && command <= 7) {
      trace.matches.push_back({command + 1, distance()});
    } else if (command == 8) {
      int k = 0;
      for (int i = 0; i < 4; i++) k = (k << 1) | bit();
      for (int i = 0; i < 4 * k + 12; i++) byte();
      trace.literals += 4 * k + 12;
    } else {
      const int c = byte();
      if (c == 0) {
        more = bit();
        trace.chunkEnds++;
      } else {
        trace.matches.push_back({c + 8, distance()});
      }
    }
  }
  return trace;
}

}  // namespace

TEST(Rnc, ChecksumIsCrc16Arc) {
  EXPECT_EQ(Rnc_Crc("123456789", 9), 0xBB3D);
  EXPECT_EQ(Rnc_Crc("", 0), 0);
}

// The checksum worked out one bit at a time, from the polynomial alone.
static uint16_t BitwiseCrc16Arc(const Bytes& data, size_t length) {
  uint16_t crc = 0;
  for (size_t i = 0; i < length; i++) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; bit++) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}

TEST(Rnc, ChecksumOfLongBuffersAtEveryAlignment) {
  const Bytes data = MakeData("random", 5000, 7);
  // The check string repeated: longer than one block of the table-driven loop.
  const std::string digits = "123456789123456789123456789123456789";
  EXPECT_EQ(Rnc_Crc(digits.data(), 36), BitwiseCrc16Arc(Bytes(digits.begin(), digits.end()), 36));
  // A megabyte of bytes that all differ in their neighbourhood.
  const Bytes large = MakeData("random", 1 << 20, 11);
  EXPECT_EQ(Rnc_Crc(large.data(), 1 << 20), BitwiseCrc16Arc(large, 1 << 20));
  for (size_t offset = 0; offset < 16; offset++) {
    // Short buffers, and long ones around the 16- and 64-byte steps of the folded loop.
    for (size_t length : {15, 16, 17, 31, 32, 33, 63, 64, 65, 79, 80, 100, 127, 128, 129, 191, 192, 255, 256, 280, 1000, 4099}) {
      const Bytes part(data.begin() + static_cast<long>(offset), data.begin() + static_cast<long>(offset + length));
      EXPECT_EQ(Rnc_Crc(data.data() + offset, static_cast<int>(length)), BitwiseCrc16Arc(part, length)) << offset << " " << length;
    }
  }
}

TEST(Rnc, RoundTripsBothMethodsAcrossSizesAndData) {
  const size_t sizes[] = {0, 1, 2, 3, 11, 12, 13, 72, 255, 256, 257, 4095, 4096, 4097,
                          12286, 12287, 12288, 12289, 24575, 24576, 24577, 70000};
  for (const char* kind : {"zeros", "random", "text", "runs"}) {
    for (const size_t size : sizes) {
      const Bytes data = MakeData(kind, size, static_cast<uint32_t>(size));
      Bytes unpacked[3];
      for (int method = 1; method <= 2; method++) {
        SCOPED_TRACE(std::string(kind) + " size " + std::to_string(size) + " method " + std::to_string(method));
        const Bytes packed = Pack(method, data);
        ASSERT_GE(packed.size(), size_t(RNC_HEADER_SIZE + 1));
        EXPECT_EQ(std::string(packed.begin(), packed.begin() + 3), "RNC");
        EXPECT_EQ(packed[3], method);
        EXPECT_EQ(BE32(packed, 4), size);
        EXPECT_EQ(BE32(packed, 8), packed.size() - RNC_HEADER_SIZE);
        EXPECT_EQ(BE16(packed, 12), Rnc_Crc(data.data(), static_cast<int>(size)));
        EXPECT_EQ(BE16(packed, 14), Rnc_Crc(packed.data() + RNC_HEADER_SIZE, static_cast<int>(packed.size()) - RNC_HEADER_SIZE));
        EXPECT_LE(packed.size(), size + RNC_PACK_SLACK);
        void* out = nullptr;
        ASSERT_EQ(Rnc_Unpack(packed.data(), static_cast<int>(packed.size()), &out), static_cast<int>(size));
        ASSERT_NE(out, nullptr);
        unpacked[method].assign(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + size);
        EXPECT_EQ(static_cast<uint8_t*>(out)[size], 0);  // terminated behind the data
        Mem_Free(out);
        EXPECT_EQ(unpacked[method], data);
        if (method == 2) {
          // The direct unpacker finds the end by the last chunk's end code alone.
          Bytes direct(size + 8, 0xEE);
          EXPECT_EQ(Rnc_UnpackMethod2Direct(packed.data(), static_cast<int>(packed.size()), direct.data(),
                                            static_cast<int>(direct.size())),
                    static_cast<int>(size));
          EXPECT_TRUE(std::equal(data.begin(), data.end(), direct.begin()));
          if (size > 0) {
            EXPECT_EQ(Rnc_UnpackMethod2Direct(packed.data(), static_cast<int>(packed.size()), direct.data(),
                                              static_cast<int>(size) - 1),
                      -1);
          }
        }
      }
    }
  }
}

TEST(Rnc, EmptyInputPacksToTheLeadingBitsAlone) {
  for (int method = 1; method <= 2; method++) {
    const Bytes packed = Pack(method, {});
    EXPECT_EQ(packed.size(), size_t(RNC_HEADER_SIZE + 1));
    EXPECT_EQ(packed[17], 0);  // no chunks
    void* out = nullptr;
    EXPECT_EQ(Rnc_Unpack(packed.data(), static_cast<int>(packed.size()), &out), 0);
    EXPECT_NE(out, nullptr);
    Mem_Free(out);
  }
}

TEST(Rnc, LongRunPacksAsOneLiteralAndNearMatches) {
  const Bytes run(1000, 'x');
  const Method2Trace trace = TraceMethod2(Pack(2, run));
  EXPECT_EQ(trace.literals, 1);
  int covered = 1;
  for (const auto& [length, distance] : trace.matches) {
    EXPECT_EQ(distance, 1);
    EXPECT_LE(length, 255);
    covered += length;
  }
  EXPECT_EQ(covered, 1000);
  EXPECT_EQ(trace.chunkEnds, 1);
}

TEST(Rnc, TwoByteMatchFarBackIsWrittenAsLiterals) {
  // "AB", 300 bytes in which no byte pair repeats, "AB" again, and more such bytes.
  Bytes data;
  for (uint32_t seed = 1;; seed++) {
    std::mt19937 rng(seed);
    data = {'A', 'B'};
    for (int i = 0; i < 300; i++) data.push_back(static_cast<uint8_t>(rng()));
    data.push_back('A');
    data.push_back('B');
    for (int i = 0; i < 20; i++) data.push_back(static_cast<uint8_t>(rng()));
    std::vector<int> seen(65536, 0);
    bool unique = true;
    for (size_t i = 0; i + 1 < data.size(); i++)
      if (++seen[(data[i] << 8) | data[i + 1]] > 1 && !(data[i] == 'A' && data[i + 1] == 'B')) unique = false;
    if (unique && seen[('A' << 8) | 'B'] == 2) break;
  }
  const Method2Trace trace = TraceMethod2(Pack(2, data));
  EXPECT_TRUE(trace.matches.empty());
  EXPECT_EQ(trace.literals, static_cast<int>(data.size()));
  // Within 256 bytes the same pair is a match.
  Bytes near = {'A', 'B', 1, 2, 3, 'A', 'B', 4};
  const Method2Trace nearTrace = TraceMethod2(Pack(2, near));
  ASSERT_EQ(nearTrace.matches.size(), 1u);
  EXPECT_EQ(nearTrace.matches[0], std::make_pair(2, 5));
}

TEST(Rnc, PackRefusesAnOutputTooSmall) {
  const Bytes data = MakeData("random", 5000, 7);
  Bytes output(100);
  EXPECT_EQ(Rnc_PackBuffer(data.data(), output.data(), 5000, 2, 100), 0);
  EXPECT_EQ(Rnc_PackBuffer(data.data(), output.data(), 5000, 3, 100), 0);
}

TEST(Rnc, UnpackAnswersTheHeaderErrors) {
  const Bytes data = MakeData("text", 3000, 1);
  const Bytes packed = Pack(2, data);
  Bytes out(data.size());
  const int size = static_cast<int>(packed.size());

  Bytes wrong = packed;
  wrong[0] = 'X';
  EXPECT_EQ(Rnc_UnpackBuffer(wrong.data(), size, out.data(), 3000), RNC_ERROR_SIGNATURE);
  wrong = packed;
  wrong[3] = 3;
  EXPECT_EQ(Rnc_UnpackBuffer(wrong.data(), size, out.data(), 3000), RNC_ERROR_METHOD);
  // The output is shorter than the header announces.
  EXPECT_EQ(Rnc_UnpackBuffer(packed.data(), size, out.data(), 2999), RNC_ERROR_CORRUPT);
  // The packed data is shorter than the header announces.
  EXPECT_EQ(Rnc_UnpackBuffer(packed.data(), size - 1, out.data(), 3000), RNC_ERROR_CORRUPT);
  EXPECT_EQ(Rnc_UnpackBuffer(packed.data(), 10, out.data(), 3000), RNC_ERROR_CORRUPT);
  // A damaged body, and a body intact but an unpacked checksum that does not match.
  wrong = packed;
  wrong[RNC_HEADER_SIZE + 5] ^= 0x40;
  EXPECT_EQ(Rnc_UnpackBuffer(wrong.data(), size, out.data(), 3000), RNC_ERROR_PACKED_CRC);
  wrong = packed;
  wrong[13] ^= 1;
  EXPECT_EQ(Rnc_UnpackBuffer(wrong.data(), size, out.data(), 3000), RNC_ERROR_UNPACKED_CRC);
  // A length no packed stream of this size can reach.
  wrong = packed;
  wrong[4] = 0x7F;
  void* result = &wrong;
  EXPECT_EQ(Rnc_Unpack(wrong.data(), size, &result), -1);
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(Rnc_Unpack(packed.data(), size, nullptr), 3000);
}

TEST(Rnc, MatchBeforeTheStartOfTheOutputIsRefused) {
  // Method 2: the two leading bits, then 110 and the byte 5: a 2-byte match 6 bytes back
  // at the very start.
  Bytes packed = {'R', 'N', 'C', 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0x30, 5};
  SetPackedCrc(packed);
  Bytes out(2);
  EXPECT_EQ(Rnc_UnpackBuffer(packed.data(), static_cast<int>(packed.size()), out.data(), 2), RNC_ERROR_CORRUPT);
  // The same match behind two literals reaches a byte that exists only at distance 2.
  const Bytes fine = Pack(2, {'a', 'b', 'a', 'b', 'a', 'b'});
  Bytes six(6);
  EXPECT_EQ(Rnc_UnpackBuffer(fine.data(), static_cast<int>(fine.size()), six.data(), 6), RNC_OK);
}

TEST(Rnc, DamagedStreamsFailCleanly) {
  // Every decoder path sees damage: the packed checksum is made to match each mutation,
  // so only the stream's own checks and the final checksum stand in the way.
  std::mt19937 rng(99);
  for (int method = 1; method <= 2; method++) {
    const Bytes data = MakeData("text", 6000, 3);
    const Bytes packed = Pack(method, data);
    for (int round = 0; round < 1500; round++) {
      Bytes damaged = packed;
      const int flips = 1 + static_cast<int>(rng() % 4);
      for (int f = 0; f < flips; f++) damaged[RNC_HEADER_SIZE + rng() % (damaged.size() - RNC_HEADER_SIZE)] ^= static_cast<uint8_t>(1 + rng() % 255);
      if (round % 5 == 0) {
        const size_t cut = RNC_HEADER_SIZE + rng() % (damaged.size() - RNC_HEADER_SIZE);
        damaged.resize(cut);
        damaged[8] = damaged[9] = 0;
        damaged[10] = static_cast<uint8_t>((cut - RNC_HEADER_SIZE) >> 8);
        damaged[11] = static_cast<uint8_t>(cut - RNC_HEADER_SIZE);
      }
      SetPackedCrc(damaged);
      Bytes out(data.size());
      const int status = Rnc_UnpackBuffer(damaged.data(), static_cast<int>(damaged.size()), out.data(), static_cast<int>(out.size()));
      if (status == RNC_OK) EXPECT_EQ(out, data);
      else EXPECT_TRUE(status == RNC_ERROR_CORRUPT || status == RNC_ERROR_UNPACKED_CRC) << status;
    }
  }
}

TEST(Rnc, StoredMethodCopiesTheBytes) {
  Bytes packed = {'R', 'N', 'C', 0, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c'};
  const uint16_t crc = Rnc_Crc("abc", 3);
  packed[12] = static_cast<uint8_t>(crc >> 8);
  packed[13] = static_cast<uint8_t>(crc);
  SetPackedCrc(packed);
  Bytes out(3);
  EXPECT_EQ(Rnc_UnpackBuffer(packed.data(), static_cast<int>(packed.size()), out.data(), 3), RNC_OK);
  EXPECT_EQ(std::string(out.begin(), out.end()), "abc");
}

TEST(Rnc, DirectUnpackerRefusesWhatItCannotDecode) {
  const Bytes data = MakeData("text", 30000, 5);
  const Bytes packed = Pack(2, data);
  Bytes out(data.size());
  const int room = static_cast<int>(out.size());
  EXPECT_EQ(Rnc_UnpackMethod2Direct(packed.data(), static_cast<int>(packed.size()), out.data(), room), room);
  EXPECT_EQ(out, data);
  const Bytes method1 = Pack(1, data);
  EXPECT_EQ(Rnc_UnpackMethod2Direct(method1.data(), static_cast<int>(method1.size()), out.data(), room), -1);
  Bytes unsigned_ = packed;
  unsigned_[0] = 'X';
  EXPECT_EQ(Rnc_UnpackMethod2Direct(unsigned_.data(), static_cast<int>(unsigned_.size()), out.data(), room), -1);
  // Cut anywhere before the final end code: the input runs out first.
  for (size_t cut : {size_t(0), size_t(RNC_HEADER_SIZE), packed.size() / 2, packed.size() - 1})
    EXPECT_EQ(Rnc_UnpackMethod2Direct(packed.data(), static_cast<int>(cut), out.data(), room), -1) << cut;
  EXPECT_EQ(Rnc_UnpackMethod2Direct(nullptr, 100, out.data(), room), -1);
}

namespace {

// Inputs that stress the match search: long chains of one byte pair, pairs whose first
// bytes differ only in bit 7 (they share a hash), runs, repeats at the window's edge and
// across chunk limits.
Bytes MakeSearchData(int kind, size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes d(size);
  for (size_t i = 0; i < size; i++) {
    switch (kind) {
      case 0: d[i] = static_cast<uint8_t>(rng() % (2 + seed % 7)); break;
      case 1: d[i] = static_cast<uint8_t>((rng() % 2 ? 0x80 : 0) | (rng() % 2)); break;
      case 2: d[i] = (rng() % 50 == 0 || i == 0) ? static_cast<uint8_t>(rng()) : d[i - 1]; break;
      case 3: d[i] = i > 40000 ? d[i - 32768 + rng() % 3] : static_cast<uint8_t>(rng()); break;
      default: d[i] = rng() % 20 == 0 ? static_cast<uint8_t>(rng()) : (i >= 5000 ? d[i - 5000 + rng() % 2] : static_cast<uint8_t>(rng() % 7)); break;
    }
  }
  return d;
}

// FNV-1a over the packed bytes.
uint64_t Fingerprint(const Bytes& b) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t c : b) h = (h ^ c) * 1099511628211ull;
  return h;
}

}  // namespace

// The packed output of both methods stays exactly what earlier versions of the packer wrote
// (sizes and fingerprints recorded from them), so that archives built before and after
// agree byte for byte.
TEST(Rnc, PackedOutputMatchesTheRecordedBytes) {
  struct Case {
    int kind;
    size_t size;
    uint32_t seed;
    size_t packedSize[2];
    uint64_t fingerprint[2];
  };
  const Case cases[] = {
      {0, 3000, 0, {659, 867}, {0xb621d93dcb468652ull, 0x8e71610455f022a4ull}},
      {0, 70000, 3, {28760, 30302}, {0x7badf0fdccec33f5ull, 0x02f60c5614df5593ull}},
      {0, 50000, 6, {24967, 27303}, {0x2e512b6163ad9d4bull, 0xf650e99c6b5f0c80ull}},
      {1, 40000, 1, {14691, 15604}, {0xf0bd34a55d773329ull, 0xd81b293f28249f75ull}},
      {2, 60000, 2, {3042, 4035}, {0x23c9f9c59bd253ceull, 0x637f2a3417d4373cull}},
      {3, 90000, 4, {83050, 90159}, {0xbacf686caf8c3cf6ull, 0x1fa786a0a2ae61e2ull}},
      {4, 80000, 5, {40166, 51610}, {0x17dd4f95eff080bdull, 0xbb8d71ae41bc79baull}},
      {10, 100000, 8, {394, 1388}, {0xfb2bac734009ab33ull, 0xfda75724e07f5704ull}},   // text
      {11, 30000, 9, {6029, 6550}, {0x0ad115772e5b17d5ull, 0xade973ec71134612ull}},    // runs and near-runs
      {12, 20000, 10, {20082, 20336}, {0x652bc5d0a9c3009aull, 0x347b78573afba692ull}},   // random
  };
  for (const Case& c : cases) {
    const Bytes data = c.kind == 10 ? MakeData("text", c.size, c.seed)
                       : c.kind == 11 ? MakeData("runs", c.size, c.seed)
                       : c.kind == 12 ? MakeData("random", c.size, c.seed)
                                      : MakeSearchData(c.kind, c.size, c.seed);
    for (int method = 1; method <= 2; method++) {
      const Bytes packed = Pack(method, data);
      EXPECT_EQ(packed.size(), c.packedSize[method - 1]) << "kind " << c.kind << " method " << method;
      EXPECT_EQ(Fingerprint(packed), c.fingerprint[method - 1]) << "kind " << c.kind << " method " << method;
    }
  }
}
