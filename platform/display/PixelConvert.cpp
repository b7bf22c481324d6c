#include "PixelConvert.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform::display {

namespace {

// Widens an n-bit component to 8 bits by repeating its top bits, so that cutting it back
// to n bits gives the same value.
inline uint8_t Widen(uint32_t value, int bits) {
  if (bits <= 0) return 0;
  if (bits >= 8) return static_cast<uint8_t>(value >> (bits - 8));
  uint32_t result = value << (8 - bits);
  for (int filled = bits; filled < 8; filled += bits) result |= result >> bits;
  return static_cast<uint8_t>(result);
}

inline uint32_t Component(uint32_t value, uint32_t mask) {
  return mask ? (value & mask) >> LowestMaskBit(mask) : 0;
}

inline uint32_t Place(uint8_t byte, uint32_t mask) {
  const int bits = CountMaskBits(mask);
  if (bits == 0) return 0;
  const uint32_t cut = bits >= 8 ? static_cast<uint32_t>(byte) << (bits - 8) : byte >> (8 - bits);
  return (cut << LowestMaskBit(mask)) & mask;
}

bool Is565(const PixelFormat& f) {
  return f.bitCount == 16 && f.redMask == 0xF800 && f.greenMask == 0x07E0 && f.blueMask == 0x001F &&
         !(f.flags & PIXELFORMAT_ALPHAPIXELS);
}

bool IsXrgb32(const PixelFormat& f) {
  return f.bitCount == 32 && f.redMask == 0xFF0000 && f.greenMask == 0xFF00 && f.blueMask == 0xFF;
}

struct Widen565 {
  uint8_t five[32], six[64];
  Widen565() {
    for (uint32_t i = 0; i < 32; ++i) five[i] = Widen(i, 5);
    for (uint32_t i = 0; i < 64; ++i) six[i] = Widen(i, 6);
  }
};
const Widen565 kWiden565;

// Bytes red, green, blue, alpha (read as one little-endian word) to 5-6-5, each cut.
inline uint16_t RGBAWordTo565(uint32_t c) {
  return static_cast<uint16_t>((c >> 3 & 0x1F) << 11 | (c >> 10 & 0x3F) << 5 | (c >> 19 & 0x1F));
}

#if defined(__x86_64__)
// Four pixels at once in 32-bit lanes, each lane's 5-6-5 value sign-extended from 16 bits
// so that the signed narrowing pack keeps its bits exactly.
inline __m128i FourRGBATo565(__m128i c) {
  const __m128i r = _mm_slli_epi32(_mm_and_si128(c, _mm_set1_epi32(0xF8)), 8);
  const __m128i g = _mm_and_si128(_mm_srli_epi32(c, 5), _mm_set1_epi32(0x07E0));
  const __m128i b = _mm_and_si128(_mm_srli_epi32(c, 19), _mm_set1_epi32(0x1F));
  const __m128i v = _mm_or_si128(_mm_or_si128(r, g), b);
  return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
}

// Eight pixels at once; the 5-6-5 values fit the unsigned narrowing pack as they are,
// which packs within each 128-bit half, so the halves are put back in order after it.
__attribute__((target("avx2"))) inline __m256i EightRGBATo565(__m256i c) {
  const __m256i r = _mm256_slli_epi32(_mm256_and_si256(c, _mm256_set1_epi32(0xF8)), 8);
  const __m256i g = _mm256_and_si256(_mm256_srli_epi32(c, 5), _mm256_set1_epi32(0x07E0));
  const __m256i b = _mm256_and_si256(_mm256_srli_epi32(c, 19), _mm256_set1_epi32(0x1F));
  return _mm256_or_si256(_mm256_or_si256(r, g), b);
}

// Whole vectors of pixels from x on; answers where it stopped.
__attribute__((target("avx2"))) uint32_t RowFromRGBA565Avx2(const uint8_t* rgba, uint32_t width,
                                                             uint8_t* destination, uint32_t x) {
  for (; x + 16 <= width; x += 16) {
    const __m256i low = EightRGBATo565(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rgba + size_t{x} * 4)));
    const __m256i high =
        EightRGBATo565(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rgba + size_t{x} * 4 + 32)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + size_t{x} * 2),
                        _mm256_permute4x64_epi64(_mm256_packus_epi32(low, high), 0xD8));
  }
  return x;
}

uint32_t RowFromRGBA565Sse2(const uint8_t* rgba, uint32_t width, uint8_t* destination, uint32_t x) {
  for (; x + 8 <= width; x += 8) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba + size_t{x} * 4));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba + size_t{x} * 4 + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + size_t{x} * 2),
                     _mm_packs_epi32(FourRGBATo565(low), FourRGBATo565(high)));
  }
  return x;
}

// Asked while static objects are made, so the processor's feature list is filled first.
bool HaveAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
const bool kHaveAvx2 = HaveAvx2();
#endif

// The read-back of every 3D frame goes through here, so whole vectors of pixels are
// converted at a time (the widest the processor has); the pixels left over go one by one.
void RowFromRGBA565(const uint8_t* rgba, uint32_t width, uint8_t* destination) {
  uint32_t x = 0;
#if defined(__x86_64__)
  if (kHaveAvx2) x = RowFromRGBA565Avx2(rgba, width, destination, x);
  x = RowFromRGBA565Sse2(rgba, width, destination, x);
#endif
  for (; x < width; ++x) {
    uint32_t c;
    std::memcpy(&c, rgba + size_t{x} * 4, 4);
    const uint16_t v = RGBAWordTo565(c);
    std::memcpy(destination + size_t{x} * 2, &v, 2);
  }
}

}  // namespace

uint32_t ReadPixel(const uint8_t* at, uint32_t bitCount) {
  switch (bitCount) {
    case 8: return at[0];
    case 16: return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8;
    case 24: return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16;
    case 32: {
      uint32_t value;
      std::memcpy(&value, at, 4);
      return value;
    }
    default: return 0;
  }
}

void WritePixel(uint8_t* at, uint32_t bitCount, uint32_t value) {
  switch (bitCount) {
    case 8: at[0] = static_cast<uint8_t>(value); break;
    case 16: at[0] = static_cast<uint8_t>(value); at[1] = static_cast<uint8_t>(value >> 8); break;
    case 24:
      at[0] = static_cast<uint8_t>(value);
      at[1] = static_cast<uint8_t>(value >> 8);
      at[2] = static_cast<uint8_t>(value >> 16);
      break;
    case 32: std::memcpy(at, &value, 4); break;
    default: break;
  }
}

void PixelToRGBA(const PixelFormat& format, const PaletteEntry* palette, uint32_t value, uint8_t rgba[4]) {
  if (format.IsPalettised()) {
    const uint32_t index = value & 0xFF;
    if (palette) {
      rgba[0] = palette[index].red;
      rgba[1] = palette[index].green;
      rgba[2] = palette[index].blue;
    } else {
      rgba[0] = rgba[1] = rgba[2] = 0;
    }
    rgba[3] = 255;
    return;
  }
  rgba[0] = Widen(Component(value, format.redMask), CountMaskBits(format.redMask));
  rgba[1] = Widen(Component(value, format.greenMask), CountMaskBits(format.greenMask));
  rgba[2] = Widen(Component(value, format.blueMask), CountMaskBits(format.blueMask));
  rgba[3] = (format.flags & PIXELFORMAT_ALPHAPIXELS) && format.alphaMask
                ? Widen(Component(value, format.alphaMask), CountMaskBits(format.alphaMask))
                : 255;
}

uint32_t RGBAToPixel(const PixelFormat& format, const PaletteEntry* palette, const uint8_t rgba[4]) {
  if (format.IsPalettised()) {
    if (!palette) return 0;
    for (uint32_t i = 0; i < 256; ++i)
      if (palette[i].red == rgba[0] && palette[i].green == rgba[1] && palette[i].blue == rgba[2]) return i;
    return 0;
  }
  uint32_t value = Place(rgba[0], format.redMask) | Place(rgba[1], format.greenMask) | Place(rgba[2], format.blueMask);
  if ((format.flags & PIXELFORMAT_ALPHAPIXELS) && format.alphaMask) value |= Place(rgba[3], format.alphaMask);
  return value;
}

void RowToRGBA(const PixelFormat& format, const PaletteEntry* palette, const uint8_t* source, uint32_t width,
               uint8_t* rgba, const ColourKey* key) {
  const uint32_t bytes = format.BytesPerPixel();
  if (!key && Is565(format)) {
    for (uint32_t x = 0; x < width; ++x, source += 2, rgba += 4) {
      const uint32_t v = static_cast<uint32_t>(source[0]) | static_cast<uint32_t>(source[1]) << 8;
      rgba[0] = kWiden565.five[v >> 11];
      rgba[1] = kWiden565.six[(v >> 5) & 63];
      rgba[2] = kWiden565.five[v & 31];
      rgba[3] = 255;
    }
    return;
  }
  if (!key && IsXrgb32(format) && !(format.flags & PIXELFORMAT_ALPHAPIXELS)) {
    for (uint32_t x = 0; x < width; ++x, source += 4, rgba += 4) {
      rgba[0] = source[2];
      rgba[1] = source[1];
      rgba[2] = source[0];
      rgba[3] = 255;
    }
    return;
  }
  for (uint32_t x = 0; x < width; ++x, source += bytes, rgba += 4) {
    const uint32_t value = ReadPixel(source, format.bitCount);
    PixelToRGBA(format, palette, value, rgba);
    if (key && value >= key->low && value <= key->high) rgba[3] = 0;
  }
}

void RowFromRGBA(const PixelFormat& format, const PaletteEntry* palette, const uint8_t* rgba, uint32_t width,
                 uint8_t* destination) {
  const uint32_t bytes = format.BytesPerPixel();
  if (Is565(format)) {
    RowFromRGBA565(rgba, width, destination);
    return;
  }
  if (IsXrgb32(format) && !(format.flags & PIXELFORMAT_ALPHAPIXELS)) {
    for (uint32_t x = 0; x < width; ++x, rgba += 4, destination += 4) {
      destination[0] = rgba[2];
      destination[1] = rgba[1];
      destination[2] = rgba[0];
      destination[3] = 0;
    }
    return;
  }
  for (uint32_t x = 0; x < width; ++x, rgba += 4, destination += bytes)
    WritePixel(destination, format.bitCount, RGBAToPixel(format, palette, rgba));
}

}  // namespace platform::display
