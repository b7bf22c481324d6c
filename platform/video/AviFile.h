// AVI video: the first video stream of a file, its stream header, and its frames decoded
// into packed bitmaps of a chosen pixel format. Only uncompressed frames are read (8-bit
// palettised, 16-bit 5-5-5, 24- and 32-bit RGB); a stream in any other coding is refused
// with UnsupportedFormat. Stands in for the AVI file library and its frame decompressor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/riff/Riff.h"

namespace platform::video {

enum class VideoResult : int32_t {
  Ok = 0,
  CannotOpen,         // the file does not exist or cannot be read
  NotAvi,             // not a RIFF "AVI " file, or its headers are missing or short
  NoVideoStream,      // no "vids" stream
  UnsupportedFormat,  // compressed or of a depth that is not read
  InvalidParam,
};

const char* VideoResultName(VideoResult result);
// A sentence for messages ("the video is compressed; only uncompressed AVI frames are played").
const char* VideoResultText(VideoResult result);

struct VideoStreamInfo {
  uint32_t handler = 0;  // the coder's four-character code
  uint32_t scale = 0, rate = 0;  // rate / scale = frames per second
  uint32_t start = 0, length = 0;
  uint32_t suggestedBufferSize = 0;
  // The frame rectangle; an empty one in the file is taken as the whole picture.
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

enum class FramePixelFormat { Rgb555, Rgb565, Rgb888, Xrgb8888 };

class AviVideoStream;

// Frames as packed bitmaps: a header whose first 32-bit field is its own size (40 bytes,
// or 52 with the red, green and blue masks for 16-bit formats), then bottom-up rows
// padded to 4 bytes. The answered frame stays valid until the next GetFrame.
class AviFrameReader {
 public:
  const uint8_t* GetFrame(uint32_t frame);
  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  uint32_t GetStride() const { return stride_; }

 private:
  friend class AviVideoStream;
  AviFrameReader(const AviVideoStream* stream, FramePixelFormat format);
  const AviVideoStream* stream_;
  FramePixelFormat format_;
  int32_t width_, height_;
  uint32_t stride_, headerBytes_;
  std::vector<uint8_t> packed_;
  std::vector<uint8_t> source_;
};

class AviVideoStream {
 public:
  static VideoResult OpenPath(const char* path, std::unique_ptr<AviVideoStream>* stream);
  // Copies the image.
  static VideoResult OpenMemory(const void* data, size_t size, std::unique_ptr<AviVideoStream>* stream);

  const VideoStreamInfo& GetInfo() const { return info_; }
  // Frames that the stream both declares and holds.
  uint32_t GetLength() const;
  VideoResult OpenFrameReader(FramePixelFormat format, std::unique_ptr<AviFrameReader>* reader) const;

 private:
  friend class AviFrameReader;
  struct FrameChunk {
    uint64_t offset;
    uint32_t size;
  };
  AviVideoStream() = default;
  VideoResult Parse();
  bool ReadBytes(uint64_t offset, void* buffer, size_t size) const;

  std::vector<uint8_t> memory_;  // the image of a stream opened from memory
  std::unique_ptr<riff::RiffFile> file_;
  VideoStreamInfo info_;
  int32_t width_ = 0, height_ = 0;
  bool topDown_ = false;
  uint16_t bitCount_ = 0;
  uint32_t palette_[256] = {};  // 0x00RRGGBB
  uint32_t sourceStride_ = 0;
  std::vector<FrameChunk> frames_;
};

}  // namespace platform::video
