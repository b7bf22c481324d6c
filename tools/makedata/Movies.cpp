// The test movie: Data/Movies/test.avi, an uncompressed 24-bit AVI of 64 x 48 pixels,
// 10 frames at 10 frames per second. Frame k is filled with MovieColour(k) and carries a
// white 8 x 8 marker at its top-left corner, so that a reader's frame choice and row
// order can both be seen.
#include "Makedata.h"

namespace makedata {

namespace {

constexpr uint32_t kWidth = 64, kHeight = 48, kFrames = 10, kRate = 10;

std::vector<uint8_t> List(const char* type, const std::vector<uint8_t>& content) {
  std::vector<uint8_t> data;
  PutTag(data, type);
  data.insert(data.end(), content.begin(), content.end());
  return data;
}

// Red, green, blue of frame k.
void MovieColour(uint32_t k, uint32_t rgb[3]) {
  rgb[0] = 20 + 25 * k;
  rgb[1] = 230 - 20 * k;
  rgb[2] = 60 + 10 * k;
}

// Bottom-up rows of blue, green, red bytes, each row padded to 4 bytes.
std::vector<uint8_t> FramePixels(uint32_t k) {
  const uint32_t stride = (kWidth * 3 + 3) & ~3u;
  std::vector<uint8_t> pixels(stride * kHeight, 0);
  uint32_t rgb[3];
  MovieColour(k, rgb);
  for (uint32_t row = 0; row < kHeight; row++) {
    const uint32_t y = kHeight - 1 - row;  // picture row shown on screen
    for (uint32_t x = 0; x < kWidth; x++) {
      const bool marker = x < 8 && y < 8;
      uint8_t* p = &pixels[row * stride + x * 3];
      p[0] = static_cast<uint8_t>(marker ? 255 : rgb[2]);
      p[1] = static_cast<uint8_t>(marker ? 255 : rgb[1]);
      p[2] = static_cast<uint8_t>(marker ? 255 : rgb[0]);
    }
  }
  return pixels;
}

std::vector<uint8_t> MainHeader(uint32_t frameBytes) {
  std::vector<uint8_t> h;
  PutU32LE(h, 1000000 / kRate);  // microseconds per frame
  PutU32LE(h, frameBytes * kRate);
  PutU32LE(h, 0);     // padding granularity
  PutU32LE(h, 0x10);  // has an index
  PutU32LE(h, kFrames);
  PutU32LE(h, 0);  // initial frames
  PutU32LE(h, 1);  // streams
  PutU32LE(h, frameBytes);
  PutU32LE(h, kWidth);
  PutU32LE(h, kHeight);
  for (int i = 0; i < 4; i++) PutU32LE(h, 0);
  return h;
}

std::vector<uint8_t> StreamHeader(uint32_t frameBytes) {
  std::vector<uint8_t> h;
  PutTag(h, "vids");
  PutTag(h, "DIB ");
  PutU32LE(h, 0);  // flags
  PutU16LE(h, 0);  // priority
  PutU16LE(h, 0);  // language
  PutU32LE(h, 0);  // initial frames
  PutU32LE(h, 1);  // scale
  PutU32LE(h, kRate);
  PutU32LE(h, 0);  // start
  PutU32LE(h, kFrames);
  PutU32LE(h, frameBytes);
  PutU32LE(h, 0xFFFFFFFFu);  // quality: default
  PutU32LE(h, 0);            // sample size: varies
  PutU16LE(h, 0);
  PutU16LE(h, 0);
  PutU16LE(h, kWidth);
  PutU16LE(h, kHeight);
  return h;
}

std::vector<uint8_t> BitmapHeader(uint32_t frameBytes) {
  std::vector<uint8_t> h;
  PutU32LE(h, 40);
  PutU32LE(h, kWidth);
  PutU32LE(h, kHeight);
  PutU16LE(h, 1);
  PutU16LE(h, 24);
  PutU32LE(h, 0);  // uncompressed
  PutU32LE(h, frameBytes);
  for (int i = 0; i < 4; i++) PutU32LE(h, 0);
  return h;
}

bool WriteMovies(const std::filesystem::path& out) {
  const uint32_t frameBytes = static_cast<uint32_t>(FramePixels(0).size());

  std::vector<uint8_t> streamList;
  PutRiffChunk(streamList, "strh", StreamHeader(frameBytes));
  PutRiffChunk(streamList, "strf", BitmapHeader(frameBytes));
  std::vector<uint8_t> headers;
  PutRiffChunk(headers, "avih", MainHeader(frameBytes));
  PutRiffChunk(headers, "LIST", List("strl", streamList));

  std::vector<uint8_t> frames, index;
  for (uint32_t k = 0; k < kFrames; k++) {
    PutTag(index, "00db");
    PutU32LE(index, 0x10);  // key frame
    PutU32LE(index, static_cast<uint32_t>(4 + frames.size()));  // from the "movi" type
    PutU32LE(index, frameBytes);
    PutRiffChunk(frames, "00db", FramePixels(k));
  }

  std::vector<uint8_t> body;
  PutTag(body, "AVI ");
  PutRiffChunk(body, "LIST", List("hdrl", headers));
  PutRiffChunk(body, "LIST", List("movi", frames));
  PutRiffChunk(body, "idx1", index);
  std::vector<uint8_t> file;
  PutRiffChunk(file, "RIFF", body);
  return WriteFile(out, "Data/Movies/test.avi", file);
}

}  // namespace

MAKEDATA_WRITER("movies", WriteMovies);

}  // namespace makedata
