// WAV streaming: the input is a WAV file in the data folder, loaded as a streamed sample and
// played on both stream channels (one-shot and looping). The play cursor is moved on a chunk
// at a time, so that every update refills the ring from the file, through the end of the
// data, the silence after it and the stop of a one-shot stream.
#include <cstdint>
#include <cstdlib>

#include "3DSound.h"
#include "FuzzData.h"
#include "Sound.h"
#include "platform/sound/SoundDevice.h"

namespace {

// Which channels an input plays on. Streams whose chunks (three quarters of a second) pass
// 256 KiB, larger than those of 48 kHz 16-bit stereo, only make larger rings of the same
// code and are left out. A looping stream goes round its data once per round of a refill,
// seeking to the data's start each time: data under a 64th of a chunk plays one-shot only.
struct Channels {
  bool oneShot = true, looping = true;
};

Channels ChannelsFor(const uint8_t* data, size_t size) {
  Channels channels;
  WaveFile file = nullptr;
  WaveFormat* format = nullptr;
  WaveChunk riff, chunk;
  if (Sound_WaveOpenMemory(data, static_cast<int>(size), &file, &format, &riff) == SOUND_WAVE_OK && format) {
    const uint64_t chunkBytes = uint64_t{format->samplesPerSec} * 3 * format->blockAlign / 4;
    if (chunkBytes > (256u << 10)) channels.oneShot = channels.looping = false;
    if (Sound_WaveStartDataRead(&file, &chunk, &riff) == SOUND_WAVE_OK && uint64_t{chunk.size} * 64 < chunkBytes)
      channels.looping = false;
  }
  Sound_WaveCloseReadFile(&file, &format);
  return channels;
}

void PlayThrough(int sample, int looping) {
  if (Sound3D_Play(SOUND3D_PLAY_NORMAL, nullptr, sample, looping, nullptr) < 0) return;
  const Sound3DStream* stream = Sound3D_GetStream(looping);
  for (int step = 0; step < 12; step++) {
    platform::sound::SoundBuffer* buffer = Sound3D_GetStreamBuffer(looping);
    if (!buffer || !stream->active) break;
    uint32_t cursor = 0;
    buffer->GetCurrentPosition(&cursor, nullptr);
    buffer->SetCurrentPosition((cursor + stream->chunkSize) % stream->bufferSize);
    Sound3D_Update();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int sample = [] {
    fuzzdata::StartDataFolder("fuzzwavstream");
    if (!Sound_Initialise(0) || !Sound3D_GetDirectSound()) std::abort();  // ALSOFT_DRIVERS=null
    // A streamed sample keeps only its name: every play opens the file as it is then.
    fuzzdata::WriteData("stream.wav", "");
    return Sound3D_Load("stream", 1, 0, 0);
  }();
  if (sample < 0) std::abort();
  if (size > (1u << 20)) return 0;
  const Channels channels = ChannelsFor(data, size);
  fuzzdata::WriteData("stream.wav", data, size);
  if (channels.oneShot) PlayThrough(sample, 0);
  if (channels.looping) PlayThrough(sample, 1);
  return 0;
}
