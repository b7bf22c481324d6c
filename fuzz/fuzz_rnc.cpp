// Fuzzes the RNC unpacker: every input is unpacked as it stands and again with its packed
// checksum made to match, so that the decoders themselves see the damage; inputs
// beginning with 'P' are packed with both methods and must unpack to themselves.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Memory.h"
#include "Rnc.h"

namespace {

// 1 << 24 is 16 MiB; Unpack drops a header claiming more before it allocates anything.
constexpr uint32_t kLargestOutput = 1u << 24;

// Results are not compared, because damaged input may rightly fail; the decoders only have to
// survive it.
void Unpack(const uint8_t* data, size_t size) {
  RncHeader header;
  if (Rnc_ReadHeader(data, static_cast<int>(size), &header) != RNC_OK || header.unpackedLength > kLargestOutput) return;
  // The spare byte keeps the buffer non-empty when the header gives a length of 0.
  std::vector<uint8_t> out(header.unpackedLength + 1);
  Rnc_UnpackBuffer(data, static_cast<int>(size), out.data(), static_cast<int>(header.unpackedLength));
  void* block = nullptr;
  if (Rnc_Unpack(data, static_cast<int>(size), &block) >= 0) Mem_Free(block);
  // Sized exactly, and run whichever method the header names.
  std::vector<uint8_t> direct(header.unpackedLength);
  Rnc_UnpackMethod2Direct(data, static_cast<int>(size), direct.data(), static_cast<int>(direct.size()));
}

void RoundTrip(const uint8_t* data, size_t size) {
  for (int method = 1; method <= 2; method++) {
    void* packed = nullptr;
    const int packedSize = Rnc_Pack(method, data, static_cast<int>(size), &packed);
    // An input of just "P" arrives here with size 0 and must still pack to something.
    if (packedSize <= 0) std::abort();
    void* unpacked = nullptr;
    const int length = Rnc_Unpack(packed, packedSize, &unpacked);
    if (length != static_cast<int>(size) || (size && std::memcmp(unpacked, data, size) != 0)) std::abort();
    if (method == 2) {
      std::vector<uint8_t> direct(size + 1);
      // The capacity passed is size + 1, so the unpacker must return the true length and not the
      // room it was given.
      if (Rnc_UnpackMethod2Direct(packed, packedSize, direct.data(), static_cast<int>(direct.size())) != static_cast<int>(size) ||
          (size && std::memcmp(direct.data(), data, size) != 0))
        std::abort();
    }
    Mem_Free(packed);
    Mem_Free(unpacked);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  if (size > 0 && data[0] == 'P') {
    RoundTrip(data + 1, size - 1);
    return 0;
  }
  Unpack(data, size);
  if (size > RNC_HEADER_SIZE) {
    std::vector<uint8_t> fixed(data, data + size);
    // The packed length is stored high byte first and capped at the bytes present: 00 00 01 00
    // means 256, but with 40 bytes after the header the checksum covers 40.
    const uint32_t packedLength = std::min<uint32_t>((uint32_t(fixed[8]) << 24) | (fixed[9] << 16) | (fixed[10] << 8) | fixed[11],
                                                     static_cast<uint32_t>(size - RNC_HEADER_SIZE));
    const uint16_t crc = Rnc_Crc(fixed.data() + RNC_HEADER_SIZE, static_cast<int>(packedLength));
    // The checksum goes in high byte first, so 0x1234 is stored as 0x12, 0x34.
    fixed[14] = static_cast<uint8_t>(crc >> 8);
    fixed[15] = static_cast<uint8_t>(crc);
    Unpack(fixed.data(), fixed.size());
  }
  return 0;
}
