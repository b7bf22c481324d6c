// RIFF readers on arbitrary bytes: the chunk walker, the engine's WAV reader (format,
// data chunk, counted reads) and the AVI reader with its frame decoder.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Memory.h"
#include "Sound.h"
#include "platform/riff/Riff.h"
#include "platform/video/AviFile.h"

namespace {

using platform::riff::RiffChunk;
using platform::riff::RiffFile;
using platform::riff::RiffFind;

// Every chunk, into RIFF and LIST chunks, a few levels deep.
void Walk(RiffFile& file, const RiffChunk* parent, int depth) {
  RiffChunk chunk;
  uint8_t head[16];
  for (int count = 0; count < 4096 && file.Descend(chunk, parent, RiffFind::Any, 0); count++) {
    file.Read(head, sizeof head);
    if (depth < 8 && chunk.size >= 4 &&
        (chunk.id == platform::riff::RiffCode("RIFF") || chunk.id == platform::riff::RiffCode("LIST"))) {
      file.Seek(chunk.dataOffset + 4);
      Walk(file, &chunk, depth + 1);
    }
    if (!file.Ascend(chunk)) break;
  }
}

void ReadWave(const uint8_t* data, size_t size) {
  WaveFile file = nullptr;
  WaveFormat* format = nullptr;
  WaveChunk riff, chunk;
  if (Sound_WaveOpenMemory(data, static_cast<int>(size), &file, &format, &riff) == SOUND_WAVE_OK &&
      Sound_WaveStartDataRead(&file, &chunk, &riff) == SOUND_WAVE_OK) {
    uint8_t buffer[512];
    uint32_t got = 0;
    for (int i = 0; i < 64 && Sound_WaveReadData(file, sizeof buffer, buffer, &chunk, &got) == SOUND_WAVE_OK && got;
         i++) {
    }
  }
  Sound_WaveCloseReadFile(&file, &format);

  uint8_t* samples = nullptr;
  uint32_t bytes = 0;
  if (Sound_WaveReadMemory(data, static_cast<int>(size), &format, &samples, &bytes) == SOUND_WAVE_OK) {
    if (bytes > size) std::abort();  // a block never outgrows the file
    Mem_Free(samples);
    Mem_Free(format);
  }
}

void ReadVideo(const uint8_t* data, size_t size) {
  std::unique_ptr<platform::video::AviVideoStream> stream;
  if (platform::video::AviVideoStream::OpenMemory(data, size, &stream) != platform::video::VideoResult::Ok) return;
  std::unique_ptr<platform::video::AviFrameReader> reader;
  if (stream->OpenFrameReader(platform::video::FramePixelFormat::Rgb565, &reader) != platform::video::VideoResult::Ok)
    return;
  // Pictures of the largest sides take a while to convert: a few frames are enough.
  const uint32_t frames = stream->GetLength() < 4 ? stream->GetLength() : 4;
  for (uint32_t f = 0; f < frames; f++) reader->GetFrame(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  if (auto file = RiffFile::OpenMemory(data, size)) Walk(*file, nullptr, 0);
  ReadWave(data, size);
  ReadVideo(data, size);
  return 0;
}
