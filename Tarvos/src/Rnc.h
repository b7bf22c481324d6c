// Rnc: the RNC packed format. Packs whole buffers with method 1 (adaptive Huffman codes,
// 32 KiB window) or method 2 (fixed codes, 4 KiB window) and unpacks methods 0, 1 and 2.
// Every unpack is bounded by the packed buffer's real size and the output's declared
// length, and both checksums are checked.
#pragma once

#include <cstdint>

enum {
  RNC_HEADER_SIZE = 18,
  RNC_PACK_SLACK = 20000,  // a packed buffer never needs more than length + this
};

// Answers of Rnc_UnpackBuffer.
enum {
  RNC_OK = 0,
  RNC_ERROR_SIGNATURE = 0xFFFF,    // not "RNC"
  RNC_ERROR_METHOD = 0xFFFE,       // a method other than 0, 1 or 2
  RNC_ERROR_CORRUPT = 0xFFFD,      // truncated header, impossible lengths, bad codes or matches
  RNC_ERROR_PACKED_CRC = 0xFFFC,   // checksum of the packed data does not match
  RNC_ERROR_UNPACKED_CRC = 0xFFFB, // checksum of the unpacked data does not match
};

struct RncHeader {
  int method;
  uint32_t unpackedLength;
  uint32_t packedLength;    // bytes behind the header
  uint16_t unpackedCrc;
  uint16_t packedCrc;
  uint8_t leeway;
  uint8_t chunks;
};

// CRC-16/ARC (reflected 0xA001, initial 0, no final inversion).
uint16_t Rnc_Crc(const void* data, int length);

// Reads and checks the header of a packed buffer of packedSize bytes: RNC_OK or an error.
int Rnc_ReadHeader(const void* packed, int packedSize, RncHeader* header);

// Packs length bytes into output, which holds capacity bytes; answers the packed size
// including the header, or 0 when the pack failed (bad arguments, no memory, output full).
int Rnc_PackBuffer(const void* data, void* output, int length, int method, int capacity);

// Packs into a new block of length + RNC_PACK_SLACK bytes handed over through result
// (freed with Mem_Free); answers the packed size, or 0 with *result null.
int Rnc_Pack(int method, const void* data, int length, void** result);

// Unpacks into output, which holds outputSize bytes: RNC_OK or an error code above.
int Rnc_UnpackBuffer(const void* packed, int packedSize, void* output, int outputSize);

// Without a result pointer: the unpacked length the header announces. With one: unpacks
// into a new block (one zero byte stored behind the data, freed with Mem_Free) and answers
// its length. Any error answers -1 and leaves *result null.
int Rnc_Unpack(const void* packed, int packedSize, void** result);

// Method 2 without the header's lengths and checksums: decodes from behind the header
// until the last chunk's end code. Answers the bytes unpacked, or -1 when the buffer is
// not method 2, is corrupt, or would unpack to more than outputSize bytes.
int Rnc_UnpackMethod2Direct(const void* packed, int packedSize, void* output, int outputSize);
