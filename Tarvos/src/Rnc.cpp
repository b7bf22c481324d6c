// Rnc: packing and unpacking of the RNC format.
//
// Both methods mix a bit stream with a byte stream: literal bytes (and some operand
// bytes) are stored right behind the bit unit (a 16-bit little-endian word for method 1,
// a byte for method 2) that holds the bit read just before them. The reader therefore
// fetches a new unit only when it needs a bit, and reads bytes from the current position
// in between. The packer gets the same layout by reserving a unit's place in the output
// when its first bit is written, writing bytes straight behind it, and filling the unit
// in when it is complete.
#include "Rnc.h"

#include <bit>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "Memory.h"

namespace {

constexpr int kMaxChunkBytes = 12288;
constexpr int kMaxChunkItems = 65534;
// A chunk ends one byte before its limit and every match takes two bytes or more.
constexpr int kItemCapacity = kMaxChunkBytes / 2 + 2;
constexpr int kHashSize = 32768;   // the pair hash: two bytes, the top bit dropped
constexpr int kLongHashBits = 15;  // the hashes of three and four bytes, at most
constexpr int kRingSize = 32768;      // covers the largest window
constexpr int kRunRingSize = 65536;   // covers window + chunk + longest match
// Candidates examined per position: keeps packing time linear on data where one byte
// pair recurs everywhere (tables of small integers), at a small cost in packed size.
constexpr int kMaxChainDepth = 256;

struct MethodLimits {
  int window;
  int longestMatch;
};
constexpr MethodLimits kMethod1 = {32768, 4096};
constexpr MethodLimits kMethod2 = {4096, 255};

// CRC-16/ARC, sliced by 16: table k gives the effect of a byte followed by k zero bytes.
constexpr int kCrcSlices = 16;

struct CrcTables {
  uint16_t entry[kCrcSlices][256];
  constexpr CrcTables() : entry() {
    for (int i = 0; i < 256; i++) {
      uint16_t crc = static_cast<uint16_t>(i);
      for (int bit = 0; bit < 8; bit++) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
      entry[0][i] = crc;
    }
    for (int k = 1; k < kCrcSlices; k++)
      for (int i = 0; i < 256; i++)
        entry[k][i] = static_cast<uint16_t>((entry[k - 1][i] >> 8) ^ entry[0][entry[k - 1][i] & 0xFF]);
  }
};
constexpr CrcTables kCrc;

// The table lookups of one 8-byte word, the first byte `slice` bytes before the block's end.
inline uint32_t CrcWord(uint64_t word, int slice) {
  const auto& t = kCrc.entry;
  // Two independent halves, so that the lookups need not wait on one another.
  const uint32_t a = t[slice][word & 0xFF] ^ t[slice - 1][(word >> 8) & 0xFF] ^ t[slice - 2][(word >> 16) & 0xFF] ^
                     t[slice - 3][(word >> 24) & 0xFF];
  const uint32_t b = t[slice - 4][(word >> 32) & 0xFF] ^ t[slice - 5][(word >> 40) & 0xFF] ^
                     t[slice - 6][(word >> 48) & 0xFF] ^ t[slice - 7][word >> 56];
  return a ^ b;
}

// The table-driven checksum of length bytes, continuing from crc.
uint16_t Crc16Tables(uint32_t crc, const uint8_t* data, size_t length) {
  while (length >= kCrcSlices) {
    // The checksum so far enters with the first two bytes (the words are read in the
    // host's little-endian order); every byte then goes through the table of its
    // distance from the end of the block.
    uint64_t first, second;
    std::memcpy(&first, data, 8);
    std::memcpy(&second, data + 8, 8);
    crc = CrcWord(first ^ crc, kCrcSlices - 1) ^ CrcWord(second, kCrcSlices - 9);
    data += kCrcSlices;
    length -= kCrcSlices;
  }
  while (length--) crc = kCrc.entry[0][(crc ^ *data++) & 0xFF] ^ (crc >> 8);
  return static_cast<uint16_t>(crc);
}

#if defined(__x86_64__)
// Long buffers are folded with carry-less multiplies. With an initial value of 0 the
// checksum depends only on the data read as a polynomial modulo the generator, so the
// buffer may be replaced by any 16 bytes congruent to it and those run through the tables.
// A 16-byte block read little-endian holds the coefficient of the highest power in bit 0.

// x^n modulo the generator x^16 + x^15 + x^2 + 1, bit-reversed into a 64-bit multiplier.
// Multiplying two reversed 64-bit operands yields the product times x, so the folds over
// 128 and 512 bits use x^(distance + 64 - 1) for the high half and x^(distance - 1) for the low.
constexpr uint64_t FoldConstant(int n) {
  uint32_t r = 1;
  for (int i = 0; i < n; i++) {
    r <<= 1;
    if (r & 0x10000) r ^= 0x18005;
  }
  uint64_t reversed = 0;
  for (int i = 0; i < 16; i++)
    if ((r >> i) & 1) reversed |= uint64_t(1) << (63 - i);
  return reversed;
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i block, __m128i constants) {
  return _mm_xor_si128(_mm_clmulepi64_si128(block, constants, 0x00), _mm_clmulepi64_si128(block, constants, 0x11));
}

// At least 64 bytes: four lanes 64 bytes apart, merged, then single blocks, then the tail.
__attribute__((target("pclmul,sse4.1"))) uint16_t Crc16Folded(const uint8_t* data, size_t length) {
  const __m128i by512 = _mm_set_epi64x(static_cast<long long>(FoldConstant(511)), static_cast<long long>(FoldConstant(575)));
  const __m128i by128 = _mm_set_epi64x(static_cast<long long>(FoldConstant(127)), static_cast<long long>(FoldConstant(191)));
  auto load = [&](size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)); };
  __m128i lane0 = load(0), lane1 = load(16), lane2 = load(32), lane3 = load(48);
  size_t done = 64;
  for (; length - done >= 64; done += 64) {
    lane0 = _mm_xor_si128(Fold(lane0, by512), load(done));
    lane1 = _mm_xor_si128(Fold(lane1, by512), load(done + 16));
    lane2 = _mm_xor_si128(Fold(lane2, by512), load(done + 32));
    lane3 = _mm_xor_si128(Fold(lane3, by512), load(done + 48));
  }
  __m128i folded = _mm_xor_si128(Fold(lane0, by128), lane1);
  folded = _mm_xor_si128(Fold(folded, by128), lane2);
  folded = _mm_xor_si128(Fold(folded, by128), lane3);
  for (; length - done >= 16; done += 16) folded = _mm_xor_si128(Fold(folded, by128), load(done));
  uint8_t block[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(block), folded);
  return Crc16Tables(Crc16Tables(0, block, 16), data + done, length - done);
}

const bool kHasCarrylessMultiply = __builtin_cpu_supports("pclmul");
#endif

uint16_t Crc16(const uint8_t* data, size_t length) {
#if defined(__x86_64__)
  if (length >= 64 && kHasCarrylessMultiply) return Crc16Folded(data, length);
#endif
  return Crc16Tables(0, data, length);
}

uint32_t ReadBE32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint16_t ReadBE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
void WriteBE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}
void WriteBE16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

// The class of a method-1 value: the value itself below 2, else its number of bits.
int ValueClass(uint32_t v) { return v < 2 ? static_cast<int>(v) : 32 - __builtin_clz(v); }

uint32_t ReverseBits(uint32_t code, int length) {
  uint32_t reversed = 0;
  for (int i = 0; i < length; i++) reversed |= ((code >> i) & 1u) << (length - 1 - i);
  return reversed;
}

// Canonical codes from lengths: for length 1 to 16 in turn, entries of that length in
// index order take consecutive codes; stored bit-reversed because the stream is read
// least significant bit first.
void AssignCodes(const uint8_t lengths[16], uint32_t reversed[16]) {
  uint32_t accumulator = 0;
  for (int length = 1; length <= 16; length++) {
    for (int i = 0; i < 16; i++) {
      if (lengths[i] != length) continue;
      reversed[i] = ReverseBits(accumulator >> (32 - length), length);
      accumulator += 1u << (32 - length);
    }
  }
}

// Method-2 fixed codes, indexed by length - 3 (lengths 3 to 8) and by distance high part.
constexpr uint8_t kLengthCode[6] = {14, 8, 10, 18, 19, 22};
constexpr uint8_t kLengthBits[6] = {4, 4, 4, 5, 5, 5};
constexpr uint8_t kDistanceCode[16] = {0, 6, 8, 9, 21, 23, 29, 31, 40, 41, 44, 45, 56, 57, 60, 61};
constexpr uint8_t kDistanceBits[16] = {1, 3, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6};

// ---------------------------------------------------------------------------------------
// Packing

struct Item {
  int run;       // literal bytes before the match
  int length;    // 0 for the last item of a chunk
  int distance;
};

struct Match {
  int length;
  int distance;
};

constexpr int kNoPosition = -(1 << 30);  // far enough back to be out of every reach

// Positions with one hash, newest first: the newest per hash (kNoPosition for none), then
// for each position (by its place in the ring) the next older one.
struct Chain {
  int32_t* head;
  uint16_t* link;  // how far back the next older position lies; 0 for none within reach
};

struct Packer {
  const uint8_t* in;
  int inLength;
  int method;
  MethodLimits limits;

  uint8_t* out;
  int capacity;
  int outPos;
  bool overflow;

  // The open bit unit: its reserved place, its bits so far.
  int unitSize;   // bits: 16 or 8
  bool unitOpen;
  int unitPos;
  uint32_t unitValue;
  int unitBits;

  int consumed;       // input bytes coded so far, for the leeway
  int largestLeeway;
  int chunks;

  // The search's candidates are the positions on the pair chain (the positions whose
  // first two bytes hash alike, newest first) within the window and the first
  // kMaxChainDepth entries. Matches of 3 and 4 bytes or more are looked up on chains keyed
  // on those bytes instead, which skip the candidates too short to win; a position's
  // number on its pair chain tells whether it lies within the depth.
  Chain pairs;
  Chain triples;
  Chain quads;
  int longHashBits;      // fewer for short inputs, whose tables are then quicker to clear
  uint16_t* pairNumber;  // a position's count on its pair chain (modulo 65536), by ring place
  uint16_t* runs;     // identical bytes starting at a position, by position in the run ring
  int inserted;       // positions below this are in the hash chains
  Item* items;
};

void NoteLeeway(Packer& p) {
  const int leeway = p.consumed - (p.outPos - RNC_HEADER_SIZE);
  if (leeway > p.largestLeeway) p.largestLeeway = leeway;
}

bool Reserve(Packer& p, int bytes) {
  if (p.outPos > p.capacity - bytes) {
    p.overflow = true;
    return false;
  }
  p.outPos += bytes;
  return true;
}

void StoreUnit(Packer& p, int bytes) {
  if (p.unitSize == 16) {
    p.out[p.unitPos] = static_cast<uint8_t>(p.unitValue);
    if (bytes == 2) p.out[p.unitPos + 1] = static_cast<uint8_t>(p.unitValue >> 8);
  } else {
    p.out[p.unitPos] = static_cast<uint8_t>(p.unitValue);
  }
}

// Writes count bits of value: least significant first for method 1, most significant
// first for method 2.
void PutBits(Packer& p, uint32_t value, int count) {
  while (count > 0) {
    if (!p.unitOpen) {
      p.unitPos = p.outPos;
      if (!Reserve(p, p.unitSize / 8)) return;
      p.unitOpen = true;
      p.unitValue = 0;
      p.unitBits = 0;
    }
    const int room = p.unitSize - p.unitBits;
    const int take = count < room ? count : room;
    const uint32_t mask = (1u << take) - 1;
    if (p.method == 1) {
      p.unitValue |= (value & mask) << p.unitBits;
      value >>= take;
    } else {
      p.unitValue = (p.unitValue << take) | ((value >> (count - take)) & mask);
    }
    p.unitBits += take;
    count -= take;
    if (p.unitBits == p.unitSize) {
      StoreUnit(p, p.unitSize / 8);
      p.unitOpen = false;
      NoteLeeway(p);
    }
  }
}

void PutByte(Packer& p, uint8_t value) {
  if (p.outPos >= p.capacity) {
    p.overflow = true;
    return;
  }
  p.out[p.outPos++] = value;
}

void PutBytes(Packer& p, const uint8_t* data, int count) {
  if (count > p.capacity - p.outPos) {
    p.overflow = true;
    return;
  }
  std::memcpy(p.out + p.outPos, data, count);
  p.outPos += count;
}

// Completes the last unit: its pending bits move to where a full unit keeps its first
// bits. A method-1 word with at most 8 bits and nothing behind it is cut to its low byte.
void FinishBits(Packer& p) {
  if (!p.unitOpen) return;
  if (p.method == 1) {
    const bool nothingBehind = p.outPos == p.unitPos + 2;
    if (nothingBehind && p.unitBits <= 8) {
      p.outPos--;
      StoreUnit(p, 1);
    } else {
      StoreUnit(p, 2);
    }
  } else {
    p.unitValue <<= (8 - p.unitBits);
    StoreUnit(p, 1);
  }
  p.unitOpen = false;
  NoteLeeway(p);
}

int HashAt(const Packer& p, int pos) { return ((p.in[pos] << 8) | p.in[pos + 1]) & (kHashSize - 1); }

// Four bytes, the first in the low bits whatever the host's byte order.
uint32_t Load32(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, 4);
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap32(value);
  return value;
}

// Three bytes without reading a fourth: the third may be the input's last.
uint32_t Load24(const uint8_t* at) { return at[0] | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16); }

// Multiplicative hash of the next three or four bytes (as Load24 or Load32 give them).
// Every candidate it gives is checked byte for byte, so its size changes only the speed.
int LongHash(uint32_t key, int bits) { return static_cast<int>((key * 2654435761u) >> (32 - bits)); }

// The count on the pair chain that the next position of a pair hash receives, from the
// chain's newest position. Numbers are compared only between positions within one window,
// so a chain whose newest position lies a whole ring back may start again from 0.
uint16_t NextPairNumber(const uint16_t* numbers, int newest, int at) {
  if (static_cast<uint32_t>(at) - static_cast<uint32_t>(newest) > kRingSize) return 0;
  return static_cast<uint16_t>(numbers[newest & (kRingSize - 1)] + 1);
}

void Link(Chain& chain, int hash, int at) {
  const uint32_t back = static_cast<uint32_t>(at) - static_cast<uint32_t>(chain.head[hash]);
  chain.link[at & (kRingSize - 1)] = static_cast<uint16_t>(back <= 0xFFFF ? back : 0);
  chain.head[hash] = at;
}

// The next older position on a chain, or -1. Only a position within a window of the
// newest inserted one may be followed: further back its ring entry may be reused.
int Older(const Chain& chain, int at) {
  const int back = chain.link[at & (kRingSize - 1)];
  return back ? at - back : -1;
}

// The search's tables, held in locals while positions are inserted: stores into the chains
// could otherwise be taken to change the packer's own fields.
struct Chains {
  Chain pairs;
  Chain triples;
  Chain quads;
  uint16_t* numbers;
  int bits;
};

// Puts a position on its pair chain, numbered, and on the longer chains its bytes reach.
inline void Insert(Chains& c, const uint8_t* in, int at, int ahead) {
  const int hash = ((in[at] << 8) | in[at + 1]) & (kHashSize - 1);
  // Read before this position's ring entry is written: it may be the newest's.
  c.numbers[at & (kRingSize - 1)] = NextPairNumber(c.numbers, c.pairs.head[hash], at);
  Link(c.pairs, hash, at);
  if (ahead >= 4) {
    const uint32_t bytes = Load32(in + at);
    Link(c.triples, LongHash(bytes & 0xFFFFFF, c.bits), at);
    Link(c.quads, LongHash(bytes, c.bits), at);
  } else if (ahead == 3) {
    Link(c.triples, LongHash(Load24(in + at), c.bits), at);
  }
}

void InsertUpTo(Packer& p, int pos) {
  Chains c = {p.pairs, p.triples, p.quads, p.pairNumber, p.longHashBits};
  const int fours = pos < p.inLength - 3 ? pos : p.inLength - 3;
  int at = p.inserted;
  for (; at < fours; at++) Insert(c, p.in, at, 4);
  const int last = pos < p.inLength - 1 ? pos : p.inLength - 1;  // the input's last byte starts no pair
  for (; at < last; at++) Insert(c, p.in, at, p.inLength - at);
  p.inserted = at > pos ? at : pos;  // a look-ahead may have inserted pos already
}

// Run lengths (capped at the longest match) for the positions a chunk may search.
void ComputeRuns(Packer& p, int start, int limit) {
  const int cap = p.limits.longestMatch;
  int end = limit;
  int run = 1;
  // The run at the limit itself, counted forwards, seeds the backward pass.
  if (end < p.inLength) {
    while (end + run < p.inLength && run < cap && p.in[end + run] == p.in[end]) run++;
    p.runs[end & (kRunRingSize - 1)] = static_cast<uint16_t>(run);
  }
  for (int pos = end - 1; pos >= start; pos--) {
    if (pos + 1 < p.inLength && p.in[pos] == p.in[pos + 1]) {
      const int next = p.runs[(pos + 1) & (kRunRingSize - 1)] + 1;
      run = next < cap ? next : cap;
    } else {
      run = 1;
    }
    p.runs[pos & (kRunRingSize - 1)] = static_cast<uint16_t>(run);
  }
}

// Length of the match between the bytes at candidate and at pos (both start with the
// same two bytes), at most longest. Runs of one byte value are measured from the
// run records instead of byte by byte.
int MeasureMatch(const Packer& p, int candidate, int pos, int longest) {
  const int candidateRun = p.runs[candidate & (kRunRingSize - 1)];
  const int posRun = p.runs[pos & (kRunRingSize - 1)];
  const int shorter = candidateRun < posRun ? candidateRun : posRun;
  if (candidateRun != posRun) return shorter < longest ? shorter : longest;
  int length = shorter;
  const uint8_t* a = p.in + candidate;
  const uint8_t* b = p.in + pos;
  while (length + 8 <= longest) {
    uint64_t x, y;
    std::memcpy(&x, a + length, 8);
    std::memcpy(&y, b + length, 8);
    if (x != y) return length + (__builtin_ctzll(x ^ y) >> 3);
    length += 8;
  }
  while (length < longest && a[length] == b[length]) length++;
  return length < longest ? length : longest;
}

// The newest position on a chain before pos (a look-ahead may have inserted pos itself).
int FirstBefore(const Chain& chain, int hash, int pos) {
  int candidate = chain.head[hash];
  while (candidate >= pos) candidate = Older(chain, candidate);
  return candidate;
}

// Where a search at pos stands: the candidate set and the best match so far.
struct Search {
  int pos;
  int longest;
  uint16_t pairsBefore;  // pair-chain positions before pos with pos's pair hash
};

// Whether a candidate that shares pos's first two bytes lies within the chain depth.
bool WithinDepth(const Packer& p, const Search& s, int candidate) {
  return static_cast<uint16_t>(s.pairsBefore - p.pairNumber[candidate & (kRingSize - 1)]) <= kMaxChainDepth;
}

// The longest match of 4 bytes or more, nearest among equals; length 0 for none. Positions
// sharing the first four bytes share the pair hash, so their pair numbers fall with their
// positions: the first one beyond the depth ends the walk.
Match LongestOnQuads(const Packer& p, const Search& s) {
  Match best = {0, 0};
  const uint32_t key = Load32(p.in + s.pos);
  for (int candidate = FirstBefore(p.quads, LongHash(Load32(p.in + s.pos), p.longHashBits), s.pos); candidate >= 0;
       candidate = Older(p.quads, candidate)) {
    const int distance = s.pos - candidate;
    if (distance > p.limits.window) break;
    if (Load32(p.in + candidate) == key) {
      if (!WithinDepth(p, s, candidate)) break;
      // A candidate can only be longer when it agrees at the best length so far.
      if (best.length == 0 || p.in[candidate + best.length] == p.in[s.pos + best.length]) {
        const int length = MeasureMatch(p, candidate, s.pos, s.longest);
        if (length > best.length) {
          best = {length, distance};
          if (length >= s.longest) break;
        }
      }
    }
    // The ring entry of a position a whole window back may already hold a newer link.
    if (distance == p.limits.window) break;
  }
  return best;
}

// The nearest candidate sharing the first three bytes: a match of exactly 3 when no
// longer one exists (or the longest allowed is 3); distance 0 for none.
int NearestOnTriples(const Packer& p, const Search& s) {
  const uint32_t key = Load24(p.in + s.pos);
  for (int candidate = FirstBefore(p.triples, LongHash(Load24(p.in + s.pos), p.longHashBits), s.pos); candidate >= 0;
       candidate = Older(p.triples, candidate)) {
    const int distance = s.pos - candidate;
    if (distance > p.limits.window) break;
    if (Load24(p.in + candidate) == key) return WithinDepth(p, s, candidate) ? distance : 0;
    if (distance == p.limits.window) break;
  }
  return 0;
}

// The nearest candidate sharing the first two bytes, walking the pair chain itself; only a
// distance up to 256 is of use for a match of 2.
int NearestPair(const Packer& p, const Search& s, int newest) {
  const uint8_t first = p.in[s.pos];
  const uint8_t second = p.in[s.pos + 1];
  int candidate = newest;
  for (int depth = 0; candidate >= 0 && s.pos - candidate <= 256 && depth < kMaxChainDepth; depth++) {
    if (p.in[candidate] == first && p.in[candidate + 1] == second) return s.pos - candidate;
    candidate = Older(p.pairs, candidate);
  }
  return 0;
}

// The longest match at pos among the candidates (see Packer); among equal lengths the
// nearest. A match of 2 farther than 256 bytes back is none.
Match FindMatch(Packer& p, int pos) {
  Match none = {0, 0};
  int longest = p.inLength - pos;
  if (longest > p.limits.longestMatch) longest = p.limits.longestMatch;
  if (longest < 2) return none;
  InsertUpTo(p, pos);
  const int newest = FirstBefore(p.pairs, HashAt(p, pos), pos);
  if (newest < 0 || pos - newest > p.limits.window) return none;
  // When a look-ahead has put pos itself on its chain, its own number is the count before
  // it (and the newest's ring entry a whole window back may be pos's by now).
  const uint16_t before = p.inserted > pos ? p.pairNumber[pos & (kRingSize - 1)] : NextPairNumber(p.pairNumber, newest, pos);
  const Search s = {pos, longest, before};
  if (longest >= 4) {
    const Match best = LongestOnQuads(p, s);
    if (best.length > 0) return best;
  }
  if (longest >= 3) {
    const int distance = NearestOnTriples(p, s);
    if (distance > 0) return {3, distance};
  }
  const int distance = NearestPair(p, s, newest);
  if (distance > 0) return {2, distance};
  return none;
}

// Collects the items of the chunk starting at start; answers where the chunk ends.
int CollectChunk(Packer& p, int start, int* itemCount) {
  const int limit = (p.inLength - start > kMaxChunkBytes) ? start + kMaxChunkBytes : p.inLength;
  ComputeRuns(p, start, limit);
  int count = 0;
  int run = 0;
  int pos = start;
  bool cut = false;
  Match ahead = {-1, 0};  // the match found one byte further by the lazy look-ahead
  while (pos < limit - 1 && count < kMaxChunkItems - 1 && count < kItemCapacity - 1) {
    Match match = ahead.length >= 0 ? ahead : FindMatch(p, pos);
    ahead.length = -1;
    if (match.length >= 2 && limit - pos >= 3) {
      const Match next = FindMatch(p, pos + 1);
      if (next.length > match.length) {
        ahead = next;
        match.length = 0;
      }
    }
    if (match.length < 2) {
      run++;
      pos++;
      continue;
    }
    if (pos + match.length > limit) {
      if (count > 0) {
        cut = true;
        break;
      }
      match.length = limit - pos;
      if (match.length == 2 && match.distance > 256) {
        run++;
        pos++;
        continue;
      }
    }
    p.items[count++] = {run, match.length, match.distance};
    run = 0;
    pos += match.length;
  }
  if (!cut && limit == p.inLength) {
    run += p.inLength - pos;
    pos = p.inLength;
  }
  p.items[count++] = {run, 0, 0};
  *itemCount = count;
  return pos;
}

// Huffman code lengths for 16 classes from their frequencies; a lone used class gets
// length 1 so that it is written at all.
void BuildCodeLengths(const int frequency[16], uint8_t lengths[16]) {
  int weight[32];
  int parent[32];
  bool alive[32];
  int nodes = 0;
  int symbolNode[16];
  for (int i = 0; i < 16; i++) {
    lengths[i] = 0;
    symbolNode[i] = -1;
    if (frequency[i] > 0) {
      symbolNode[i] = nodes;
      weight[nodes] = frequency[i];
      parent[nodes] = -1;
      alive[nodes] = true;
      nodes++;
    }
  }
  const int leaves = nodes;
  if (leaves == 0) return;
  if (leaves == 1) {
    for (int i = 0; i < 16; i++)
      if (symbolNode[i] >= 0) lengths[i] = 1;
    return;
  }
  for (int merges = 0; merges < leaves - 1; merges++) {
    int a = -1;
    int b = -1;
    for (int n = 0; n < nodes; n++) {
      if (!alive[n]) continue;
      if (a < 0 || weight[n] < weight[a]) {
        b = a;
        a = n;
      } else if (b < 0 || weight[n] < weight[b]) {
        b = n;
      }
    }
    alive[a] = alive[b] = false;
    weight[nodes] = weight[a] + weight[b];
    parent[nodes] = -1;
    alive[nodes] = true;
    parent[a] = parent[b] = nodes;
    nodes++;
  }
  for (int i = 0; i < 16; i++) {
    if (symbolNode[i] < 0) continue;
    int depth = 0;
    for (int n = symbolNode[i]; parent[n] >= 0; n = parent[n]) depth++;
    lengths[i] = static_cast<uint8_t>(depth);
  }
}

struct HuffmanTable {
  uint8_t lengths[16];
  uint32_t reversed[16];
};

void WriteTable(Packer& p, const HuffmanTable& table) {
  int count = 16;
  while (count > 0 && table.lengths[count - 1] == 0) count--;
  PutBits(p, count, 5);
  for (int i = 0; i < count; i++) PutBits(p, table.lengths[i], 4);
}

void PutValue(Packer& p, const HuffmanTable& table, uint32_t value) {
  const int cls = ValueClass(value);
  PutBits(p, table.reversed[cls], table.lengths[cls]);
  if (cls > 1) PutBits(p, value & ((1u << (cls - 1)) - 1), cls - 1);
}

void MakeTable(const int frequency[16], HuffmanTable& table) {
  BuildCodeLengths(frequency, table.lengths);
  std::memset(table.reversed, 0, sizeof(table.reversed));
  AssignCodes(table.lengths, table.reversed);
}

void WriteLiterals(Packer& p, int from, int count) {
  PutBytes(p, p.in + from, count);
  p.consumed += count;
}

void WriteChunkMethod1(Packer& p, int start, int count) {
  int runFrequency[16] = {};
  int distanceFrequency[16] = {};
  int lengthFrequency[16] = {};
  for (int i = 0; i < count; i++) {
    runFrequency[ValueClass(p.items[i].run)]++;
    if (i + 1 < count) {
      distanceFrequency[ValueClass(p.items[i].distance - 1)]++;
      lengthFrequency[ValueClass(p.items[i].length - 2)]++;
    }
  }
  HuffmanTable runs, distances, lengths;
  MakeTable(runFrequency, runs);
  MakeTable(distanceFrequency, distances);
  MakeTable(lengthFrequency, lengths);
  WriteTable(p, runs);
  WriteTable(p, distances);
  WriteTable(p, lengths);
  PutBits(p, count, 16);
  int pos = start;
  for (int i = 0; i < count && !p.overflow; i++) {
    const Item& item = p.items[i];
    PutValue(p, runs, item.run);
    WriteLiterals(p, pos, item.run);
    pos += item.run;
    if (i + 1 < count) {
      PutValue(p, distances, item.distance - 1);
      PutValue(p, lengths, item.length - 2);
      p.consumed += item.length;
      pos += item.length;
    }
  }
}

// A literal run: single literals up to 11 bytes, else single literals until the rest is
// a multiple of 4, then runs of 72 bytes and one run of the remainder (12 to 68).
void WriteRunMethod2(Packer& p, int from, int n) {
  while (n > 0 && !p.overflow) {
    if (n <= 11) {
      for (int i = 0; i < n; i++) {
        PutBits(p, 0, 1);
        WriteLiterals(p, from++, 1);
      }
      return;
    }
    while (n % 4 != 0) {
      PutBits(p, 0, 1);
      WriteLiterals(p, from++, 1);
      n--;
    }
    const int block = n >= 72 ? 72 : n;
    PutBits(p, 0x17, 5);
    PutBits(p, (block - 12) / 4, 4);
    WriteLiterals(p, from, block);
    from += block;
    n -= block;
  }
}

void WriteDistanceMethod2(Packer& p, int distance) {
  const int high = (distance - 1) >> 8;
  PutBits(p, kDistanceCode[high], kDistanceBits[high]);
  PutByte(p, static_cast<uint8_t>(distance - 1));
}

void WriteMatchMethod2(Packer& p, int length, int distance) {
  if (length == 2) {
    PutBits(p, 6, 3);
    PutByte(p, static_cast<uint8_t>(distance - 1));
  } else {
    if (length <= 8) {
      PutBits(p, kLengthCode[length - 3], kLengthBits[length - 3]);
    } else {
      PutBits(p, 15, 4);
      PutByte(p, static_cast<uint8_t>(length - 8));
    }
    WriteDistanceMethod2(p, distance);
  }
  p.consumed += length;
}

void WriteChunkMethod2(Packer& p, int start, int count, bool more) {
  int pos = start;
  for (int i = 0; i < count && !p.overflow; i++) {
    const Item& item = p.items[i];
    WriteRunMethod2(p, pos, item.run);
    pos += item.run;
    if (i + 1 < count) {
      WriteMatchMethod2(p, item.length, item.distance);
      pos += item.length;
    }
  }
  PutBits(p, 15, 4);
  PutByte(p, 0);
  PutBits(p, more ? 1 : 0, 1);
}

bool AllocateChain(Chain& chain, int hashes) {
  chain.head = static_cast<int32_t*>(Mem_Alloc(sizeof(int32_t) * hashes));
  chain.link = static_cast<uint16_t*>(Mem_Alloc(sizeof(uint16_t) * kRingSize));
  if (!chain.head || !chain.link) return false;
  for (int i = 0; i < hashes; i++) chain.head[i] = kNoPosition;
  return true;
}

void FreeChain(Chain& chain) {
  Mem_Free(chain.head);
  Mem_Free(chain.link);
}

bool AllocateWorkTables(Packer& p) {
  p.longHashBits = 10;
  while (p.longHashBits < kLongHashBits && (1 << p.longHashBits) < p.inLength / 2) p.longHashBits++;
  bool ok = AllocateChain(p.pairs, kHashSize) && AllocateChain(p.triples, 1 << p.longHashBits) &&
            AllocateChain(p.quads, 1 << p.longHashBits);
  p.pairNumber = static_cast<uint16_t*>(Mem_Alloc(sizeof(uint16_t) * kRingSize));
  p.runs = static_cast<uint16_t*>(Mem_Alloc(sizeof(uint16_t) * kRunRingSize));
  p.items = static_cast<Item*>(Mem_Alloc(sizeof(Item) * kItemCapacity));
  if (!ok || !p.pairNumber || !p.runs || !p.items) return false;
  return true;
}

void FreeWorkTables(Packer& p) {
  FreeChain(p.pairs);
  FreeChain(p.triples);
  FreeChain(p.quads);
  Mem_Free(p.pairNumber);
  Mem_Free(p.runs);
  Mem_Free(p.items);
}

void WriteHeader(Packer& p) {
  uint8_t* h = p.out;
  h[0] = 'R';
  h[1] = 'N';
  h[2] = 'C';
  h[3] = static_cast<uint8_t>(p.method);
  const int packedLength = p.outPos - RNC_HEADER_SIZE;
  WriteBE32(h + 4, static_cast<uint32_t>(p.inLength));
  WriteBE32(h + 8, static_cast<uint32_t>(packedLength));
  WriteBE16(h + 12, Crc16(p.in, p.inLength));
  WriteBE16(h + 14, Crc16(p.out + RNC_HEADER_SIZE, packedLength));
  int leeway = p.largestLeeway - (p.inLength - packedLength);
  if (leeway < 0) leeway = 0;
  if (p.method == 2) leeway += 2;
  h[16] = static_cast<uint8_t>(leeway);
  h[17] = static_cast<uint8_t>(p.chunks);
}

// ---------------------------------------------------------------------------------------
// Unpacking
//
// The reader peeks at the coming bits (the rest of the current unit followed by the
// units at the read position: no byte is read between the bits of one code) and then
// consumes what a code used, fetching units only as their bits are taken.

struct Reader {
  const uint8_t* pos;
  const uint8_t* end;
  uint32_t bits;  // the current unit: its low `count` bits are unread
  int count;
  bool failed;
};

inline uint32_t LoadBE32Padded(const uint8_t* p, const uint8_t* end) {
  if (end - p >= 4) {
    uint32_t value;
    std::memcpy(&value, p, 4);
    return __builtin_bswap32(value);
  }
  uint32_t value = 0;
  for (int i = 0; i < 4; i++) value = (value << 8) | (p + i < end ? p[i] : 0u);
  return value;
}

inline uint32_t LoadLE32Padded(const uint8_t* p, const uint8_t* end) {
  if (end - p >= 4) {
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
  }
  uint32_t value = 0;
  for (int i = 3; i >= 0; i--) value = (value << 8) | (p + i < end ? p[i] : 0u);
  return value;
}

inline bool ReadByte(Reader& r, uint8_t* value) {
  if (r.pos >= r.end) {
    r.failed = true;
    return false;
  }
  *value = *r.pos++;
  return true;
}

// Copies a match: the source may overlap the bytes being written. Copies of 8 bytes at a
// time may run up to 7 bytes past the match, into output that later codes overwrite.
inline bool CopyMatch(uint8_t*& out, const uint8_t* start, const uint8_t* end, uint32_t distance, uint32_t length) {
  if (distance == 0 || distance > static_cast<uint32_t>(out - start) || length > static_cast<uint32_t>(end - out)) return false;
  const uint8_t* from = out - distance;
  if (distance >= 8 && static_cast<uint32_t>(end - out) >= length + 8) {
    for (uint32_t i = 0; i < length; i += 8) std::memcpy(out + i, from + i, 8);
  } else if (distance == 1) {
    std::memset(out, *from, length);
  } else {
    for (uint32_t i = 0; i < length; i++) out[i] = from[i];
  }
  out += length;
  return true;
}

inline bool CopyLiterals(Reader& r, uint8_t*& out, const uint8_t* end, uint32_t count) {
  if (count > static_cast<uint32_t>(r.end - r.pos) || count > static_cast<uint32_t>(end - out)) return false;
  // A few bytes are copied as one block of 16 where both sides have room for it; the
  // bytes past count are overwritten by later codes.
  if (count <= 16 && r.end - r.pos >= 16 && end - out >= 16) {
    std::memcpy(out, r.pos, 16);
  } else {
    std::memcpy(out, r.pos, count);
  }
  r.pos += count;
  out += count;
  return true;
}

// Method 2: byte units, most significant bit first. For this method `bits` keeps its
// unread bits at the top of the word (the rest zero), and the peek holds at least 24 bits
// at the top of the word.
inline uint32_t Peek2(const Reader& r) {
  return r.bits | (LoadBE32Padded(r.pos, r.end) >> r.count);
}

inline void Consume2(Reader& r, int n) {
  if (n <= r.count) {
    r.bits <<= n;
    r.count -= n;
    return;
  }
  n -= r.count;
  const int units = (n + 7) >> 3;
  if (r.end - r.pos < units) {
    r.failed = true;
    r.bits = 0;
    r.count = 0;
    return;
  }
  const int used = n - 8 * (units - 1);
  r.bits = (uint32_t(r.pos[units - 1]) << 24) << used;
  r.pos += units;
  r.count = 8 - used;
}

enum CommandKind : uint8_t { CMD_LITERAL, CMD_SHORT, CMD_MATCH, CMD_RUN, CMD_LONG };

struct Command {
  uint8_t kind;
  uint8_t bits;    // code length, including the 4 bits of a run's count
  uint16_t length; // match length, or bytes of a literal run
};

// The method-2 codes by their first 9 bits.
struct CommandTable {
  Command entry[512];
  constexpr CommandTable() : entry() {
    for (int v = 0; v < 512; v++) {
      auto bit = [v](int i) { return (v >> (8 - i)) & 1; };
      Command c = {CMD_LITERAL, 1, 0};
      if (bit(0)) {
        if (!bit(1)) {
          if (!bit(2) && !bit(3)) c = {CMD_MATCH, 4, 4};
          else if (!bit(2)) c = {CMD_MATCH, 5, static_cast<uint16_t>(bit(4) ? 7 : 6)};
          else if (!bit(3)) c = {CMD_MATCH, 4, 5};
          else if (!bit(4)) c = {CMD_MATCH, 5, 8};
          else c = {CMD_RUN, 9, static_cast<uint16_t>(4 * (v & 15) + 12)};
        } else if (!bit(2)) {
          c = {CMD_SHORT, 3, 2};
        } else if (!bit(3)) {
          c = {CMD_MATCH, 4, 3};
        } else {
          c = {CMD_LONG, 4, 0};
        }
      }
      entry[v] = c;
    }
  }
};
constexpr CommandTable kCommands;

// The high part of a method-2 distance by its first 6 bits: {high part, code length}.
struct DistanceTable {
  uint8_t high[64];
  uint8_t bits[64];
  constexpr DistanceTable() : high(), bits() {
    for (int h = 0; h < 16; h++) {
      const int length = kDistanceBits[h];
      const int first = kDistanceCode[h] << (6 - length);
      for (int e = 0; e < (1 << (6 - length)); e++) {
        high[first + e] = static_cast<uint8_t>(h);
        bits[first + e] = static_cast<uint8_t>(length);
      }
    }
  }
};
constexpr DistanceTable kDistances;

inline uint32_t GetDistance2(Reader& r) {
  const uint32_t index = Peek2(r) >> 26;
  Consume2(r, kDistances.bits[index]);
  uint8_t low = 0;
  ReadByte(r, &low);
  return ((uint32_t(kDistances.high[index]) << 8) | low) + 1;
}

// Decodes into [start, end). Without `last`, until the output is full. With it, until the
// end-of-chunk code that no chunk follows; *last then receives the output's end.
bool UnpackMethod2(Reader& reader, uint8_t* start, uint8_t* end, uint8_t** last = nullptr) {
  // A local copy: the output's bytes may alias anything, the reader's state must stay in
  // registers.
  Reader r = reader;
  uint8_t* out = start;
  Consume2(r, 2);
  while (out < end || last) {
    if (r.failed) return false;
    // A full output leaves room for the final end-of-chunk code alone.
    if (out == end && kCommands.entry[Peek2(r) >> 23].kind != CMD_LONG) return false;
    // The literals whose 0 bits remain in the current unit: their bytes follow in a row.
    if (r.count > 0 && !(r.bits & 0x80000000u)) {
      uint32_t literals = r.bits ? static_cast<uint32_t>(__builtin_clz(r.bits)) : 32u;
      if (literals > static_cast<uint32_t>(r.count)) literals = static_cast<uint32_t>(r.count);
      if (literals > static_cast<uint32_t>(end - out)) literals = static_cast<uint32_t>(end - out);
      if (!CopyLiterals(r, out, end, literals)) return false;
      r.bits <<= literals;
      r.count -= static_cast<int>(literals);
      continue;
    }
    const Command command = kCommands.entry[Peek2(r) >> 23];
    Consume2(r, command.bits);
    uint32_t length = command.length;
    uint32_t distance;
    switch (command.kind) {
      case CMD_LITERAL:
        if (!ReadByte(r, out)) return false;
        out++;
        continue;
      case CMD_RUN:
        if (r.failed || !CopyLiterals(r, out, end, length)) return false;
        continue;
      case CMD_SHORT: {
        uint8_t low = 0;
        ReadByte(r, &low);
        distance = low + 1u;
        break;
      }
      case CMD_LONG: {
        uint8_t extra = 0;
        if (!ReadByte(r, &extra)) return false;
        if (extra == 0) {
          const bool more = (Peek2(r) >> 31) != 0;
          Consume2(r, 1);
          if (last && !more) {
            *last = out;
            return !r.failed;
          }
          continue;  // without `last`, the output length decides where the data ends
        }
        length = extra + 8u;
        distance = GetDistance2(r);
        break;
      }
      default:
        distance = GetDistance2(r);
        break;
    }
    if (r.failed || !CopyMatch(out, start, end, distance, length)) return false;
  }
  return !r.failed;
}

// Method 1: 16-bit little-endian units, least significant bit first; the last unit of
// a stream may be cut to its low byte. The peek holds at least 32 bits.
inline uint32_t Peek1(const Reader& r) {
  const uint64_t ahead = LoadLE32Padded(r.pos, r.end);
  return static_cast<uint32_t>((r.bits & ((1u << r.count) - 1)) | (ahead << r.count));
}

inline void Consume1(Reader& r, int n) {
  if (n <= r.count) {
    r.bits >>= n;
    r.count -= n;
    return;
  }
  n -= r.count;
  const int units = (n + 15) >> 4;
  const ptrdiff_t available = r.end - r.pos;
  const ptrdiff_t lastUnit = 2 * (units - 1);
  if (available <= lastUnit) {
    r.failed = true;
    r.count = 0;
    return;
  }
  uint32_t word = r.pos[lastUnit];
  if (available - lastUnit >= 2) {
    word |= uint32_t(r.pos[lastUnit + 1]) << 8;
    r.pos += lastUnit + 2;
  } else {
    r.pos += lastUnit + 1;
  }
  const int used = n - 16 * (units - 1);
  r.bits = word >> used;
  r.count = 16 - used;
}

inline uint32_t GetBits1(Reader& r, int n) {
  const uint32_t value = Peek1(r) & ((1u << n) - 1);
  Consume1(r, n);
  return value;
}

constexpr int kFastBits = 9;

struct FastCode {
  uint8_t cls;
  uint8_t length;  // 0 when no code this short fits
};

struct DecodeTable {
  uint8_t lengths[16];
  uint32_t reversed[16];
  FastCode fast[1 << kFastBits];  // by the next kFastBits bits
};

void ReadTable1(Reader& r, DecodeTable& table) {
  int count = static_cast<int>(GetBits1(r, 5));
  if (count > 16) count = 16;
  std::memset(table.lengths, 0, sizeof(table.lengths));
  std::memset(table.reversed, 0, sizeof(table.reversed));
  std::memset(table.fast, 0, sizeof(table.fast));
  for (int i = 0; i < count; i++) table.lengths[i] = static_cast<uint8_t>(GetBits1(r, 4));
  AssignCodes(table.lengths, table.reversed);
  // Filled from the last entry down, so that where codes collide entry 0 comes first.
  for (int i = 15; i >= 0; i--) {
    const int length = table.lengths[i];
    if (length == 0 || length > kFastBits) continue;
    const FastCode code = {static_cast<uint8_t>(i), static_cast<uint8_t>(length)};
    for (uint32_t e = 0; e < (1u << (kFastBits - length)); e++) table.fast[table.reversed[i] | (e << length)] = code;
  }
}

// The class whose code the low bits of peek hold, entry 0 first, for codes longer than
// the fast table covers; false for none.
bool FindLongCode1(const DecodeTable& table, uint32_t peek, FastCode* code) {
  for (int i = 0; i < 16; i++) {
    const int length = table.lengths[i];
    if (length == 0 || (peek & ((1u << length) - 1)) != table.reversed[i]) continue;
    *code = {static_cast<uint8_t>(i), static_cast<uint8_t>(length)};
    return true;
  }
  return false;
}

// A wide peek for the values of an item, which follow one another with no byte between:
// the rest of the current unit and the bytes behind it, at least 48 bits.
constexpr int kWidePeekBits = 48;
constexpr int kLongestValueBits = 29;  // a code of up to 15 bits and up to 14 low bits

inline uint64_t PeekWide1(const Reader& r) {
  uint64_t ahead = 0;
  if (r.end - r.pos >= 8) {
    std::memcpy(&ahead, r.pos, 8);
  } else {
    for (const uint8_t* p = r.end; p > r.pos;) ahead = (ahead << 8) | *--p;
  }
  return (uint64_t(r.bits) & ((1u << r.count) - 1)) | (ahead << r.count);
}

// A value from the low bits of peek: its class's code and, above class 1, the low bits
// behind it. Answers the bits it takes, or 0 when no code fits.
inline int DecodeValue1(const DecodeTable& table, uint64_t peek, uint32_t* value) {
  FastCode code = table.fast[peek & ((1u << kFastBits) - 1)];
  if (code.length == 0 && !FindLongCode1(table, static_cast<uint32_t>(peek), &code)) return 0;
  if (code.cls < 2) {
    *value = code.cls;
    return code.length;
  }
  const int low = code.cls - 1;
  *value = static_cast<uint32_t>((peek >> code.length) & ((1u << low) - 1)) | (1u << low);
  return code.length + low;
}

// The values of one chunk's items, decoded from wide peeks; bits are consumed (and units
// fetched) only before literal bytes are read, when a peek runs short, and at the end.
struct ValueStream {
  uint64_t peek;
  int used;  // bits of peek decoded but not yet consumed
};

inline bool NextValue1(Reader& r, ValueStream& v, const DecodeTable& table, uint32_t* value) {
  if (v.used > kWidePeekBits - kLongestValueBits) {
    Consume1(r, v.used);
    if (r.failed) return false;
    v.peek = PeekWide1(r);
    v.used = 0;
  }
  const int bits = DecodeValue1(table, v.peek >> v.used, value);
  v.used += bits;
  return bits != 0;
}

// Copies a literal run from the byte stream, behind the unit the last code ended in.
inline bool ReadRun1(Reader& r, ValueStream& v, uint8_t*& out, const uint8_t* end, uint32_t run) {
  if (run == 0) return true;
  Consume1(r, v.used);
  v.used = 0;
  if (r.failed || !CopyLiterals(r, out, end, run)) return false;
  v.peek = PeekWide1(r);
  return true;
}

bool UnpackMethod1(Reader& reader, uint8_t* start, uint8_t* end) {
  Reader r = reader;  // kept in registers, as for method 2
  uint8_t* out = start;
  Consume1(r, 2);
  DecodeTable runs, distances, lengths;
  while (out < end && !r.failed) {
    ReadTable1(r, runs);
    ReadTable1(r, distances);
    ReadTable1(r, lengths);
    const uint32_t items = GetBits1(r, 16);
    if (r.failed) return false;
    ValueStream v = {PeekWide1(r), 0};
    for (uint32_t i = 0; i < items; i++) {
      uint32_t run;
      if (!NextValue1(r, v, runs, &run) || !ReadRun1(r, v, out, end, run)) return false;
      if (i + 1 == items) break;
      uint32_t distance;
      uint32_t length;
      if (!NextValue1(r, v, distances, &distance) || !NextValue1(r, v, lengths, &length)) return false;
      if (!CopyMatch(out, start, end, distance + 1, length + 2)) return false;
    }
    Consume1(r, v.used);
  }
  return !r.failed;
}

// The most a packed byte can unpack to: a method-2 match of 263 bytes takes 21 bits;
// a method-1 match of 32769 bytes takes at least 17 bits.
uint64_t LargestUnpackedLength(int method, uint32_t packedLength) {
  if (method == 0) return packedLength;
  const uint64_t perByte = method == 1 ? 15422 : 101;
  return uint64_t(packedLength) * perByte + 64;
}

}  // namespace

uint16_t Rnc_Crc(const void* data, int length) {
  if (!data || length <= 0) return 0;
  return Crc16(static_cast<const uint8_t*>(data), static_cast<size_t>(length));
}

int Rnc_ReadHeader(const void* packed, int packedSize, RncHeader* header) {
  if (!packed || packedSize < 3) return RNC_ERROR_SIGNATURE;
  const uint8_t* h = static_cast<const uint8_t*>(packed);
  if (h[0] != 'R' || h[1] != 'N' || h[2] != 'C') return RNC_ERROR_SIGNATURE;
  if (packedSize < RNC_HEADER_SIZE) return RNC_ERROR_CORRUPT;
  RncHeader read;
  read.method = h[3];
  read.unpackedLength = ReadBE32(h + 4);
  read.packedLength = ReadBE32(h + 8);
  read.unpackedCrc = ReadBE16(h + 12);
  read.packedCrc = ReadBE16(h + 14);
  read.leeway = h[16];
  read.chunks = h[17];
  if (read.method > 2) return RNC_ERROR_METHOD;
  if (read.packedLength > static_cast<uint32_t>(packedSize - RNC_HEADER_SIZE)) return RNC_ERROR_CORRUPT;
  if (read.unpackedLength > 0x7FFFFFF0u) return RNC_ERROR_CORRUPT;
  if (read.unpackedLength > LargestUnpackedLength(read.method, read.packedLength)) return RNC_ERROR_CORRUPT;
  if (header) *header = read;
  return RNC_OK;
}

int Rnc_PackBuffer(const void* data, void* output, int length, int method, int capacity) {
  if ((!data && length > 0) || !output || length < 0 || (method != 1 && method != 2)) return 0;
  if (capacity < RNC_HEADER_SIZE + 1) return 0;
  Packer p = {};
  p.in = static_cast<const uint8_t*>(data);
  p.inLength = length;
  p.method = method;
  p.limits = method == 1 ? kMethod1 : kMethod2;
  p.out = static_cast<uint8_t*>(output);
  p.capacity = capacity;
  p.outPos = RNC_HEADER_SIZE;
  p.unitSize = method == 1 ? 16 : 8;
  if (!AllocateWorkTables(p)) {
    FreeWorkTables(p);
    return 0;
  }
  PutBits(p, 0, 2);
  int pos = 0;
  while (pos < length && !p.overflow) {
    int count = 0;
    const int chunkStart = pos;
    pos = CollectChunk(p, chunkStart, &count);
    if (method == 1) {
      WriteChunkMethod1(p, chunkStart, count);
    } else {
      WriteChunkMethod2(p, chunkStart, count, pos < length);
    }
    p.chunks++;
  }
  FinishBits(p);
  FreeWorkTables(p);
  if (p.overflow) return 0;
  WriteHeader(p);
  return p.outPos;
}

int Rnc_Pack(int method, const void* data, int length, void** result) {
  if (!result) return 0;
  *result = nullptr;
  if (length < 0 || length > 0x7FFFFFFF - RNC_PACK_SLACK) return 0;
  const int capacity = length + RNC_PACK_SLACK;
  void* output = Mem_Alloc(static_cast<size_t>(capacity));
  if (!output) return 0;
  const int size = Rnc_PackBuffer(data, output, length, method, capacity);
  if (size == 0) {
    Mem_Free(output);
    return 0;
  }
  *result = output;
  return size;
}

int Rnc_UnpackBuffer(const void* packed, int packedSize, void* output, int outputSize) {
  RncHeader header;
  const int status = Rnc_ReadHeader(packed, packedSize, &header);
  if (status != RNC_OK) return status;
  if (!output && header.unpackedLength > 0) return RNC_ERROR_CORRUPT;
  if (outputSize < 0 || header.unpackedLength > static_cast<uint32_t>(outputSize)) return RNC_ERROR_CORRUPT;
  const uint8_t* body = static_cast<const uint8_t*>(packed) + RNC_HEADER_SIZE;
  if (Crc16(body, header.packedLength) != header.packedCrc) return RNC_ERROR_PACKED_CRC;
  uint8_t* start = static_cast<uint8_t*>(output);
  uint8_t* end = start + header.unpackedLength;
  Reader reader = {body, body + header.packedLength, 0, 0, false};
  bool ok;
  if (header.method == 0) {
    uint8_t* out = start;
    ok = CopyLiterals(reader, out, end, header.unpackedLength);
  } else if (header.method == 1) {
    ok = UnpackMethod1(reader, start, end);
  } else {
    ok = UnpackMethod2(reader, start, end);
  }
  if (!ok) return RNC_ERROR_CORRUPT;
  if (Crc16(static_cast<const uint8_t*>(output), header.unpackedLength) != header.unpackedCrc) return RNC_ERROR_UNPACKED_CRC;
  return RNC_OK;
}

int Rnc_Unpack(const void* packed, int packedSize, void** result) {
  if (result) *result = nullptr;
  RncHeader header;
  if (Rnc_ReadHeader(packed, packedSize, &header) != RNC_OK) return -1;
  const int length = static_cast<int>(header.unpackedLength);
  if (!result) return length;
  uint8_t* output = static_cast<uint8_t*>(Mem_Alloc(static_cast<size_t>(length) + 1));
  if (!output) return -1;
  if (Rnc_UnpackBuffer(packed, packedSize, output, length) != RNC_OK) {
    Mem_Free(output);
    return -1;
  }
  output[length] = 0;
  *result = output;
  return length;
}

int Rnc_UnpackMethod2Direct(const void* packed, int packedSize, void* output, int outputSize) {
  if (!packed || !output || packedSize < RNC_HEADER_SIZE || outputSize < 0) return -1;
  const uint8_t* bytes = static_cast<const uint8_t*>(packed);
  if (bytes[0] != 'R' || bytes[1] != 'N' || bytes[2] != 'C' || bytes[3] != 2) return -1;
  // Packed from nothing: no chunk follows the leading bits, so no end code either.
  if (ReadBE32(bytes + 4) == 0) return 0;
  Reader reader = {bytes + RNC_HEADER_SIZE, bytes + packedSize, 0, 0, false};
  uint8_t* start = static_cast<uint8_t*>(output);
  uint8_t* stop = nullptr;
  if (!UnpackMethod2(reader, start, start + outputSize, &stop)) return -1;
  return static_cast<int>(stop - start);
}
