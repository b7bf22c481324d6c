/*
 * Reads uncompressed video frames from an AVI file or a copy of one in memory, and converts them
 * to a chosen pixel format. Opening parses the headers once and records where each frame chunk
 * lies, without reading any pixels. A frame reader later loads single frames through those
 * positions and returns a bitmap header followed directly by the pixels, bottom row first. Readers
 * keep a plain pointer to their stream, which must outlive them, and all readers of a stream move
 * the same file position.
 */
#include "platform/video/AviFile.h"

#include <algorithm>
#include <cstring>

namespace platform::video {

using riff::RiffChunk;
using riff::RiffCode;
using riff::RiffFind;

namespace {

// With both sides at the limit and 32 bits a pixel, a picture takes 65536 * 16384 = 1073741824
// bytes, which still fits the 32-bit size fields.
constexpr int32_t kMaxSide = 16384;
constexpr uint32_t kStreamHeaderBytes = 48;  // without the frame rectangle
constexpr uint32_t kBitmapHeaderBytes = 40;

// Numbers are put together byte by byte, lowest first, so neither the alignment of the data nor
// the machine's byte order matters.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
void PutU16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v) {
  // PutU16 keeps only the low 16 bits, so v needs no mask here.
  PutU16(p, v);
  PutU16(p + 2, v >> 16);
}

// Bytes per row, rounded up to a multiple of four: 5 pixels of 24 bits are 120 bits, (120 + 31) /
// 32 = 4 words, so 16 bytes. The product is taken in 64 bits to avoid overflow.
uint32_t Stride(int32_t width, uint32_t bits) {
  return static_cast<uint32_t>((static_cast<uint64_t>(width) * bits + 31) / 32 * 4);
}

// Zero marks a value outside the enumeration; OpenFrameReader relies on it to refuse such a
// format.
uint32_t BitsOf(FramePixelFormat format) {
  switch (format) {
    case FramePixelFormat::Rgb555:
    case FramePixelFormat::Rgb565: return 16;
    case FramePixelFormat::Rgb888: return 24;
    case FramePixelFormat::Xrgb8888: return 32;
  }
  return 0;
}

// The chunk id of stream n's frames: two digits, then "db" (uncompressed) or "dc".
bool IsFrameChunk(uint32_t id, int stream) {
  // The first character is the lowest byte, so stream 3 gives '0' in bits 0 to 7 and '3' in bits 8
  // to 15.
  const uint32_t digits = static_cast<uint32_t>('0' + stream / 10) | static_cast<uint32_t>('0' + stream % 10) << 8;
  const uint32_t kind = id >> 16;
  return (id & 0xFFFF) == digits && (kind == ('d' | 'b' << 8) || kind == ('d' | 'c' << 8));
}

}  // namespace

const char* VideoResultName(VideoResult result) {
  switch (result) {
    case VideoResult::Ok: return "Ok";
    case VideoResult::CannotOpen: return "CannotOpen";
    case VideoResult::NotAvi: return "NotAvi";
    case VideoResult::NoVideoStream: return "NoVideoStream";
    case VideoResult::UnsupportedFormat: return "UnsupportedFormat";
    case VideoResult::InvalidParam: return "InvalidParam";
  }
  return "Unknown";
}

const char* VideoResultText(VideoResult result) {
  switch (result) {
    case VideoResult::Ok: return "no error";
    case VideoResult::CannotOpen: return "the file cannot be opened";
    case VideoResult::NotAvi: return "the file is not a well-formed AVI file";
    case VideoResult::NoVideoStream: return "the file holds no video stream";
    case VideoResult::UnsupportedFormat:
      return "the video is compressed or of an unsupported depth; only uncompressed 8, 16, 24 and 32-bit frames are played";
    case VideoResult::InvalidParam: return "invalid argument";
  }
  return "unknown error";
}

VideoResult AviVideoStream::OpenPath(const char* path, std::unique_ptr<AviVideoStream>* stream) {
  if (!stream) return VideoResult::InvalidParam;
  // The result is emptied first and filled only after a successful parse, so a failed open leaves
  // null and never a half-read stream.
  stream->reset();
  std::unique_ptr<AviVideoStream> opened(new AviVideoStream());
  opened->file_ = riff::RiffFile::OpenPath(path);
  if (!opened->file_) return VideoResult::CannotOpen;
  const VideoResult result = opened->Parse();
  if (result == VideoResult::Ok) *stream = std::move(opened);
  return result;
}

VideoResult AviVideoStream::OpenMemory(const void* data, size_t size, std::unique_ptr<AviVideoStream>* stream) {
  if (!stream || (!data && size)) return VideoResult::InvalidParam;
  stream->reset();
  std::unique_ptr<AviVideoStream> opened(new AviVideoStream());
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // The bytes are copied, so the caller may release its buffer. The file object reads from this
  // copy, which therefore must be filled before it and stay unchanged.
  opened->memory_.assign(bytes, bytes + size);
  opened->file_ = riff::RiffFile::OpenMemory(opened->memory_.data(), opened->memory_.size());
  if (!opened->file_) return VideoResult::CannotOpen;
  const VideoResult result = opened->Parse();
  if (result == VideoResult::Ok) *stream = std::move(opened);
  return result;
}

// All or nothing: a short read counts as failure. It seeks first, so callers need not care where
// the last read ended.
bool AviVideoStream::ReadBytes(uint64_t offset, void* buffer, size_t size) const {
  return file_->Seek(offset) && file_->Read(buffer, size) == size;
}

// Reads the stream headers, then the palette and rectangle, then indexes the frames. The order
// matters, as each part uses what the one before found. On failure members may be partly filled,
// and the open functions then discard the object.
VideoResult AviVideoStream::Parse() {
  riff::RiffFile& file = *file_;
  RiffChunk avi, headers, list, chunk;
  if (!file.Descend(avi, nullptr, RiffFind::Riff, RiffCode("AVI "))) return VideoResult::NotAvi;
  if (!file.Descend(headers, &avi, RiffFind::List, RiffCode("hdrl"))) return VideoResult::NotAvi;

  // The first "vids" stream, counted among all streams for its chunk ids.
  int stream = -1;
  uint8_t strh[56] = {}, strf[kBitmapHeaderBytes] = {};
  RiffChunk format;
  uint32_t strhBytes = 0;
  // Stops at 100 streams because chunk ids have room for only two digits. Streams of other kinds
  // still advance n, as the ids count them too.
  for (int n = 0; stream < 0 && n < 100 && file.Descend(list, &headers, RiffFind::List, RiffCode("strl")); n++) {
    if (file.Descend(chunk, &list, RiffFind::Chunk, RiffCode("strh")) && chunk.size >= kStreamHeaderBytes &&
        file.Read(strh, std::min<uint32_t>(chunk.size, sizeof strh)) >= kStreamHeaderBytes &&
        U32(strh) == RiffCode("vids")) {
      // Goes back to just behind the list's four-byte type, so the format chunk is found even if
      // it comes before the stream header.
      if (!file.Seek(list.dataOffset + 4) || !file.Descend(format, &list, RiffFind::Chunk, RiffCode("strf")) ||
          format.size < kBitmapHeaderBytes || file.Read(strf, sizeof strf) != sizeof strf)
        return VideoResult::NotAvi;
      stream = n;
      strhBytes = chunk.size;
    }
    if (!file.Ascend(list)) break;
  }
  if (stream < 0) return VideoResult::NoVideoStream;

  info_.handler = U32(strh + 4);
  info_.scale = U32(strh + 20);
  info_.rate = U32(strh + 24);
  info_.start = U32(strh + 28);
  info_.length = U32(strh + 32);
  info_.suggestedBufferSize = U32(strh + 36);
  // Read as signed, so a size of 0x80000000 or more turns negative and is refused below.
  const int32_t biSize = static_cast<int32_t>(U32(strf));
  width_ = static_cast<int32_t>(U32(strf + 4));
  const int32_t height = static_cast<int32_t>(U32(strf + 8));
  bitCount_ = U16(strf + 14);
  const uint32_t compression = U32(strf + 16);
  // The bounds are checked before the height is negated and before any stride is computed from the
  // width.
  if (biSize < static_cast<int32_t>(kBitmapHeaderBytes) || width_ <= 0 || width_ > kMaxSide || height == 0 ||
      height < -kMaxSide || height > kMaxSide)
    return VideoResult::NotAvi;
  if (compression != 0 || (bitCount_ != 8 && bitCount_ != 16 && bitCount_ != 24 && bitCount_ != 32))
    return VideoResult::UnsupportedFormat;
  // A negative height means that the top row is stored first; GetFrame uses the flag to turn such
  // pictures over.
  topDown_ = height < 0;
  height_ = topDown_ ? -height : height;
  sourceStride_ = Stride(width_, bitCount_);

  if (bitCount_ == 8) {
    // The palette follows the header inside "strf"; a short one leaves the rest black.
    uint32_t count = U32(strf + 32);
    if (count == 0 || count > 256) count = 256;
    // Counts the entries really present: a chunk of 1064 bytes with a 40-byte header holds 1024 /
    // 4 = 256. A header size that reaches the chunk's end leaves none.
    const uint64_t held = format.size > static_cast<uint32_t>(biSize) ? (format.size - biSize) / 4 : 0;
    count = static_cast<uint32_t>(std::min<uint64_t>(count, held));
    uint8_t quad[4];
    for (uint32_t i = 0; i < count; i++) {
      if (!ReadBytes(format.dataOffset + biSize + 4ull * i, quad, 4)) break;
      // Entries are stored blue, green, red; they are kept as 0xRRGGBB.
      palette_[i] = static_cast<uint32_t>(quad[2]) << 16 | static_cast<uint32_t>(quad[1]) << 8 | quad[0];
    }
  }

  // The frame rectangle, when the stream header has one that fits the picture.
  int32_t left = 0, top = 0, right = width_, bottom = height_;
  if (strhBytes >= sizeof strh) {
    const int32_t l = static_cast<int16_t>(U16(strh + 48)), t = static_cast<int16_t>(U16(strh + 50));
    const int32_t r = static_cast<int16_t>(U16(strh + 52)), b = static_cast<int16_t>(U16(strh + 54));
    // A rectangle that is empty or reaches outside the picture is ignored, and the whole picture
    // stands. Header bytes that could not be read are zero, which makes the rectangle empty as
    // well.
    if (l >= 0 && t >= 0 && r > l && b > t && r <= width_ && b <= height_) left = l, top = t, right = r, bottom = b;
  }
  info_.left = left;
  info_.top = top;
  info_.right = right;
  info_.bottom = bottom;

  // Frame chunks, directly in "movi" or inside "rec " lists.
  RiffChunk movi;
  // Starts again behind the outer chunk's type code, since the search so far has moved the file
  // position into the headers.
  if (!file.Seek(avi.dataOffset + 4) || !file.Descend(movi, &avi, RiffFind::List, RiffCode("movi")))
    return VideoResult::NotAvi;
  RiffChunk record;
  bool inRecord = false;
  // Walks two levels with one loop: the end of a record leads back to the main list, and the end
  // of the main list finishes the walk.
  for (;;) {
    RiffChunk* parent = inRecord ? &record : &movi;
    if (!file.Descend(chunk, parent, RiffFind::Any, 0)) {
      if (!inRecord) break;
      inRecord = false;
      if (!file.Ascend(record)) break;
      continue;
    }
    if (!inRecord && chunk.id == RiffCode("LIST") && chunk.formType == RiffCode("rec ")) {
      record = chunk;
      inRecord = true;
      continue;
    }
    // Empty chunks are listed too, so that an index in frames_ stays the frame's number.
    if (IsFrameChunk(chunk.id, stream)) frames_.push_back(FrameChunk{chunk.dataOffset, chunk.size});
    // A chunk that cannot be left ends the walk, and the frames found so far are kept.
    if (!file.Ascend(chunk)) break;
  }
  return VideoResult::Ok;
}

uint32_t AviVideoStream::GetLength() const {
  // The smaller count wins: a header claiming 100 frames with 90 chunks gives 90. GetFrame depends
  // on this to stay inside frames_.
  return static_cast<uint32_t>(std::min<uint64_t>(info_.length, frames_.size()));
}

VideoResult AviVideoStream::OpenFrameReader(FramePixelFormat format, std::unique_ptr<AviFrameReader>* reader) const {
  if (!reader || BitsOf(format) == 0) return VideoResult::InvalidParam;
  reader->reset(new AviFrameReader(this, format));
  return VideoResult::Ok;
}

// Writes the bitmap header once; later frames change only the pixels behind it.
AviFrameReader::AviFrameReader(const AviVideoStream* stream, FramePixelFormat format)
    : stream_(stream), format_(format), width_(stream->width_), height_(stream->height_) {
  const uint32_t bits = BitsOf(format);
  stride_ = Stride(width_, bits);
  // The 16-bit formats need 12 more bytes for three 32-bit colour masks: 40 + 12 = 52.
  headerBytes_ = bits == 16 ? 52 : 40;
  // The pixels are sized when a frame that holds them is read, never from the header alone.
  packed_.assign(headerBytes_, 0);
  uint8_t* h = packed_.data();
  PutU32(h, headerBytes_);
  PutU32(h + 4, static_cast<uint32_t>(width_));
  // Written as positive, which declares the rows to be bottom-up; GetFrame delivers them so
  // whatever the source order.
  PutU32(h + 8, static_cast<uint32_t>(height_));
  PutU16(h + 12, 1);
  PutU16(h + 14, bits);
  PutU32(h + 16, bits == 16 ? 3 : 0);  // 16-bit frames carry their masks
  PutU32(h + 20, stride_ * static_cast<uint32_t>(height_));
  if (format == FramePixelFormat::Rgb555) {
    // These masks must agree with the shifts in GetFrame: red in bits 10 to 14, green in 5 to 9,
    // blue in 0 to 4.
    PutU32(h + 40, 0x7C00);
    PutU32(h + 44, 0x03E0);
    PutU32(h + 48, 0x001F);
  } else if (format == FramePixelFormat::Rgb565) {
    PutU32(h + 40, 0xF800);
    PutU32(h + 44, 0x07E0);
    PutU32(h + 48, 0x001F);
  }
}

// The returned pointer leads into packed_, so the next call overwrites the picture and may move
// it. Null means an index past the end, a chunk too short for a whole picture, or a failed read.
const uint8_t* AviFrameReader::GetFrame(uint32_t frame) {
  const AviVideoStream& s = *stream_;
  if (frame >= s.GetLength()) return nullptr;
  // An empty chunk repeats the frame before it.
  uint32_t k = frame;
  while (k > 0 && s.frames_[k].size == 0) k--;
  const uint64_t bytes = static_cast<uint64_t>(s.sourceStride_) * s.height_;
  // This also catches a first frame that is empty, since there is no earlier one to repeat.
  if (s.frames_[k].size < bytes) return nullptr;
  source_.resize(bytes);
  if (!s.ReadBytes(s.frames_[k].offset, source_.data(), bytes)) return nullptr;
  packed_.resize(headerBytes_ + static_cast<size_t>(stride_) * height_);

  uint8_t* out = packed_.data() + headerBytes_;
  for (int32_t row = 0; row < height_; row++) {
    // In a top-down picture of height 4, output row 0 comes from source row 3.
    const int32_t from = s.topDown_ ? height_ - 1 - row : row;
    const uint8_t* src = source_.data() + static_cast<size_t>(from) * s.sourceStride_;
    uint8_t* dst = out + static_cast<size_t>(row) * stride_;
    for (int32_t x = 0; x < width_; x++) {
      uint32_t r, g, b;
      switch (s.bitCount_) {
        case 8: {
          const uint32_t c = s.palette_[src[x]];
          r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
          break;
        }
        case 16: {
          const uint32_t v = U16(src + 2 * x);
          r = (v >> 10 & 0x1F) << 3, g = (v >> 5 & 0x1F) << 3, b = (v & 0x1F) << 3;
          // Copies the top bits into the low three, so the full range is reached: 31 becomes 248
          // and then 255, while 0 stays 0.
          r |= r >> 5, g |= g >> 5, b |= b >> 5;
          break;
        }
        default: {
          // Steps 3 or 4 bytes; the fourth byte of a 32-bit pixel is ignored.
          const uint8_t* p = src + x * (s.bitCount_ / 8);
          b = p[0], g = p[1], r = p[2];
          break;
        }
      }
      switch (format_) {
        case FramePixelFormat::Rgb555: PutU16(dst + 2 * x, (r >> 3) << 10 | (g >> 3) << 5 | b >> 3); break;
        // Green keeps six bits here and five in the case above; the lower bits are cut off without
        // rounding.
        case FramePixelFormat::Rgb565: PutU16(dst + 2 * x, (r >> 3) << 11 | (g >> 2) << 5 | b >> 3); break;
        case FramePixelFormat::Rgb888:
          dst[3 * x] = static_cast<uint8_t>(b), dst[3 * x + 1] = static_cast<uint8_t>(g),
          dst[3 * x + 2] = static_cast<uint8_t>(r);
          break;
        case FramePixelFormat::Xrgb8888: PutU32(dst + 4 * x, r << 16 | g << 8 | b); break;
      }
    }
  }
  return packed_.data();
}

}  // namespace platform::video
