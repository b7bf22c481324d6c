// BMP writers: the headers, the palette and the padded bottom-up rows. The file stands on its
// own (the engine's tests compile it to read back what it writes).
#include "Bmp.h"

#include <algorithm>

namespace makedata::bmp {

namespace {

// The 14-byte file header plus the 40-byte info header. Pixels start here when there is no
// palette; a full 256-entry palette moves them to 54 + 1024 = 1078.
constexpr uint32_t kHeaders = 14 + 40;

// The cast keeps only the low 8 bits. The wider writers depend on that: they pass the value
// shifted but unmasked, low byte first.
void PutU8(std::vector<uint8_t>& out, uint32_t value) { out.push_back(static_cast<uint8_t>(value)); }
void PutU16LE(std::vector<uint8_t>& out, uint32_t value) {
  PutU8(out, value);
  PutU8(out, value >> 8);
}
void PutU32LE(std::vector<uint8_t>& out, uint32_t value) {
  PutU16LE(out, value);
  PutU16LE(out, value >> 16);
}

// Rounds a row up to a multiple of 4 bytes: 5 pixels at 3 bytes are 15, plus 3 is 18, and clearing
// the low two bits gives 16.
uint32_t RowBytes(int width, int bytesPerPixel) { return (static_cast<uint32_t>(width) * bytesPerPixel + 3) & ~3u; }

// imageBytes must count the row padding, since it feeds both the file size and the image size
// fields. The palette is counted at 4 bytes an entry.
void PutHeaders(std::vector<uint8_t>& out, int width, int height, int bitCount, uint32_t paletteEntries,
                uint32_t imageBytes) {
  const uint32_t offset = kHeaders + paletteEntries * 4;
  out.push_back('B');
  out.push_back('M');
  PutU32LE(out, offset + imageBytes);  // file size
  PutU32LE(out, 0);                    // reserved
  PutU32LE(out, offset);               // pixel data
  PutU32LE(out, 40);                   // info header size
  PutU32LE(out, static_cast<uint32_t>(width));
  PutU32LE(out, static_cast<uint32_t>(height));  // positive: bottom-up
  PutU16LE(out, 1);                    // planes
  PutU16LE(out, static_cast<uint32_t>(bitCount));
  PutU32LE(out, 0);                    // uncompressed
  PutU32LE(out, imageBytes);
  PutU32LE(out, 2835);                 // 72 dots per inch, in dots per metre
  PutU32LE(out, 2835);
  PutU32LE(out, paletteEntries);       // colours used
  PutU32LE(out, 0);                    // colours important: all
}

}  // namespace

std::vector<uint8_t> Encode8(const Indexed& picture) {
  // The sign tests come first so that the size_t product is never taken from a negative size.
  // Together with the size match they also ensure that pixels is not empty, which the max_element
  // dereference below needs.
  if (picture.width <= 0 || picture.height <= 0 || picture.palette.empty() || picture.palette.size() > 256 ||
      picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height)
    return {};
  // With 16 colours the highest index allowed is 15; a single larger one rejects the whole
  // picture.
  if (*std::max_element(picture.pixels.begin(), picture.pixels.end()) >= picture.palette.size()) return {};
  const uint32_t row = RowBytes(picture.width, 1);
  std::vector<uint8_t> out;
  const uint32_t entries = static_cast<uint32_t>(picture.palette.size());
  out.reserve(kHeaders + entries * 4 + static_cast<size_t>(row) * picture.height);
  PutHeaders(out, picture.width, picture.height, 8, entries, row * picture.height);
  // BMP palette entries are blue, green, red and a zero byte, the reverse of the order in Colour.
  for (const Colour& c : picture.palette) {
    PutU8(out, c.blue);
    PutU8(out, c.green);
    PutU8(out, c.red);
    PutU8(out, 0);
  }
  for (int y = picture.height - 1; y >= 0; y--) {
    const auto first = picture.pixels.begin() + static_cast<ptrdiff_t>(y) * picture.width;
    out.insert(out.end(), first, first + picture.width);
    // Pads with zeros to the row length: a width of 5 gets 3 bytes, a width of 8 none.
    out.resize(out.size() + (row - picture.width), 0);
  }
  return out;
}

std::vector<uint8_t> Encode24(const Rgb& picture) {
  if (picture.width <= 0 || picture.height <= 0 || picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height)
    return {};
  const uint32_t row = RowBytes(picture.width, 3);
  std::vector<uint8_t> out;
  out.reserve(kHeaders + static_cast<size_t>(row) * picture.height);
  PutHeaders(out, picture.width, picture.height, 24, 0, row * picture.height);
  // The rows are laid out in place, the padding left zero.
  size_t at = out.size();
  out.resize(at + static_cast<size_t>(row) * picture.height, 0);
  for (int y = picture.height - 1; y >= 0; y--, at += row) {
    uint8_t* bytes = &out[at];
    for (int x = 0; x < picture.width; x++, bytes += 3) {
      const Colour& c = picture.At(x, y);
      bytes[0] = c.blue;
      bytes[1] = c.green;
      bytes[2] = c.red;
    }
  }
  return out;
}

// Unlike the encoders this rejects nothing: an index past the palette turns black, and a pixel
// list shorter than the picture leaves the rest black.
Rgb ToRgb(const Indexed& picture) {
  Rgb out(picture.width, picture.height);
  for (size_t i = 0; i < picture.pixels.size() && i < out.pixels.size(); i++) {
    const uint8_t index = picture.pixels[i];
    out.pixels[i] = index < picture.palette.size() ? picture.palette[index] : Colour{};
  }
  return out;
}

}  // namespace makedata::bmp
