/*
 * Reads a WAV file whole into memory, copies it into a static sound buffer and starts it, keeping
 * that buffer so the next call can stop it. The device is opened for the first file that reads
 * correctly and kept until shutdown. All this state is global and unlocked, so calls belong on one
 * thread.
 */
#include "platform/sound/SoundPlayer.h"

#include <cstring>
#include <memory>
#include <vector>

#include "platform/riff/Riff.h"
#include "platform/sound/SoundDevice.h"

namespace platform::sound {

namespace {

std::unique_ptr<SoundDevice> gDevice;
std::unique_ptr<SoundBuffer> gPlaying;
bool gNoDevice = false;  // tried once and failed: stay silent

using riff::RiffChunk;
using riff::RiffCode;
using riff::RiffFind;

bool ReadWav(const char* path, SoundFormat* format, std::vector<uint8_t>* data) {
  std::unique_ptr<riff::RiffFile> file = riff::RiffFile::OpenPath(path);
  if (!file) return false;
  RiffChunk wave, fmt, body;
  if (!file->Descend(wave, nullptr, RiffFind::Riff, RiffCode("WAVE"))) return false;
  // Sixteen bytes are the least a PCM format needs; a longer chunk is accepted and its extra bytes
  // ignored.
  if (!file->Descend(fmt, &wave, RiffFind::Chunk, RiffCode("fmt ")) || fmt.size < 16) return false;
  uint8_t raw[16];
  if (file->Read(raw, 16) != 16) return false;
  format->formatTag = static_cast<uint16_t>(raw[0] | raw[1] << 8);
  format->channels = static_cast<uint16_t>(raw[2] | raw[3] << 8);
  std::memcpy(&format->samplesPerSecond, raw + 4, 4);
  std::memcpy(&format->averageBytesPerSecond, raw + 8, 4);
  format->blockAlign = static_cast<uint16_t>(raw[12] | raw[13] << 8);
  format->bitsPerSample = static_cast<uint16_t>(raw[14] | raw[15] << 8);
  if (format->formatTag != 1) return false;
  if (!file->Ascend(fmt) || !file->Descend(body, &wave, RiffFind::Chunk, RiffCode("data")) || body.size == 0)
    return false;
  data->resize(body.size);
  return file->Read(data->data(), body.size) == body.size;
}

bool OpenDevice() {
  if (gDevice) return true;
  if (gNoDevice) return false;
  // A failure is remembered, so later calls return false without trying the device again until
  // SoundPlayer_Shutdown clears it.
  gNoDevice = SoundDevice::Create(&gDevice) != SoundResult::Ok || !gDevice;
  return !gNoDevice;
}

}  // namespace

bool PlaySoundFile(const char* path, uint32_t flags) {
  // Runs before the new file is looked at, so a file that then fails to load still silences the
  // old sound.
  if (gPlaying) gPlaying->Stop();
  gPlaying.reset();
  if (!path) return true;
  SoundBufferDesc desc;
  std::vector<uint8_t> data;
  if (!ReadWav(path, &desc.format, &data) || !OpenDevice()) return false;
  desc.bytes = static_cast<uint32_t>(data.size());
  std::unique_ptr<SoundBuffer> buffer;
  if (gDevice->CreateSoundBuffer(desc, &buffer) != SoundResult::Ok) return false;
  void *first = nullptr, *second = nullptr;
  uint32_t firstBytes = 0, secondBytes = 0;
  if (buffer->Lock(0, 0, &first, &firstBytes, &second, &secondBytes) != SoundResult::Ok) return false;
  std::memcpy(first, data.data(), firstBytes < desc.bytes ? firstBytes : desc.bytes);
  buffer->Unlock(first, firstBytes, second, secondBytes);
  if (buffer->Play((flags & PLAYSOUND_LOOP) != 0) != SoundResult::Ok) return false;
  // Kept only once playing; on the earlier returns the local pointer frees the buffer.
  gPlaying = std::move(buffer);
  return true;
}

void SoundPlayer_Shutdown() {
  // The buffer goes first because it holds a plain pointer to the device.
  gPlaying.reset();
  gDevice.reset();
  gNoDevice = false;
}

}  // namespace platform::sound
