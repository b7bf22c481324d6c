// 3DSound: samples, plays placed in 3D, sounds that follow frames, and streams.
#include "3DSound.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Containers.h"
#include "Error.h"
#include "Files.h"
#include "Memory.h"
#include "Utils.h"
#include "platform/scene/Frame.h"
#include "platform/sound/SoundDevice.h"

using platform::scene::Frame;
using platform::scene::Object;
using platform::sound::Apply;
using platform::sound::Mode3D;
using platform::sound::SoundBuffer;
using platform::sound::SoundBufferDesc;
using platform::sound::SoundDevice;
using platform::sound::SoundResult;
using platform::sound::Vector3;

namespace {

// SOUND3D_PLAINOFFSET is taken off the volume of a play without 3D placement: 800 hundredths of a
// decibel, so 8 dB quieter than the same sample placed in 3D.
enum { SOUND3D_PATHSIZE = 1024, SOUND3D_PLAINOFFSET = 800 };

// All the state of the module. The samples own the sound buffers, while play nodes and frame
// sounds just point at them, so both lists have to be emptied before a sample is freed. A play on
// a frame is recorded three ways: a node in playing, a record in frameSounds that is also chained
// from the frame, and a slot in frames that makes Sound3D_Update move its sounds.
struct Sound3DModule {
  // Set once the device exists. Load, Play, Update and the handle check test it first, so without
  // a device they return early.
  int initialised;
  std::unique_ptr<SoundDevice> device;
  int32_t primaryVolume;  // as found at start-up, restored at shut-down
  int32_t masterVolume;
  float minDistance, maxDistance;
  Frame* frames[SOUND3D_MAXFRAMES];
  Sound3DPlayNode* playing;
  Sound3DFrameSound* frameSounds;  // every attached sound, of every frame
  Sound3DSample samples[SOUND3D_MAXSAMPLES];
  Sound3DStream streams[2];
};

Sound3DModule sound3D;

Vector3 Sound3D_ToVector(const Vec3& v) { return Vector3{v.x, v.y, v.z}; }

// A null reference frame asks for the position in world space, which is what the sound buffers are
// given.
Vec3 Sound3D_FramePosition(Frame* frame) {
  platform::scene::Vector3 world{};
  frame->GetPosition(nullptr, world);
  return Vec3{world.x, world.y, world.z};
}

int32_t Sound3D_ClampVolume(int32_t volume) {
  return volume < platform::sound::kVolumeMin ? platform::sound::kVolumeMin
                                              : (volume > platform::sound::kVolumeMax ? platform::sound::kVolumeMax
                                                                                      : volume);
}

// ---------------------------------------------------------------- frames and play nodes

void Sound3D_OnFrameDestroyed(Object* object, void* arg);

// Sound3D_AttachSound asks this before adding the destroy callback, and Sound3D_FreeFrameSounds
// before deleting it, so a frame carries one callback however many sounds it has.
int Sound3D_FrameHasSounds(const Frame* frame) {
  for (const Sound3DFrameSound* s = sound3D.frameSounds; s; s = s->moduleNext)
    if (s->frame == frame) return 1;
  return 0;
}

void Sound3D_Unregister(const Frame* frame) {
  for (Frame*& slot : sound3D.frames)
    if (slot == frame) slot = nullptr;
}

// Removes the items that match from a singly linked list, deleting them when asked.
template <typename T, typename Match>
void Sound3D_UnlinkIf(T** link, T* T::*next, bool free, Match match) {
  // link points at the pointer that leads to the current item, first the list head and later some
  // item's next field, so removing the head needs no special case.
  while (*link) {
    T* item = *link;
    if (match(item)) {
      *link = item->*next;
      // The link was moved past the item above, so nothing in this list still points at it when it
      // is deleted.
      if (free) delete item;
    } else {
      // Advances just when the item stays. After a removal *link is already the following item,
      // and stepping on would skip it.
      link = &(item->*next);
    }
  }
}

// Frees the module's records of the frame that match the buffer (any buffer when null).
void Sound3D_DropRecords(const Frame* frame, const SoundBuffer* buffer3D) {
  Sound3D_UnlinkIf(&sound3D.frameSounds, &Sound3DFrameSound::moduleNext, true, [&](const Sound3DFrameSound* s) {
    return s->frame == frame && (!buffer3D || s->buffer3D == buffer3D);
  });
}

// Unlinks the frame's sounds that match the buffer (any buffer when null) from its list and frees them.
void Sound3D_FreeFrameSounds(Frame* frame, const SoundBuffer* buffer3D) {
  if (Container_AppData* data = Container_Frame_GetAppData(frame)) {
    // The same records sit in two lists. They are unlinked from the frame's list without being
    // deleted, and Sound3D_DropRecords then deletes them through the module's list. The other
    // order would walk freed memory here.
    Sound3D_UnlinkIf(&data->soundList, &Sound3DFrameSound::next, false, [&](const Sound3DFrameSound* s) {
      return !buffer3D || s->buffer3D == buffer3D;
    });
  }
  Sound3D_DropRecords(frame, buffer3D);
  // The destroy callback goes with the frame's last sound. While another record remains it must
  // stay, or destroying the frame would leave that record pointing at it.
  if (!Sound3D_FrameHasSounds(frame)) frame->DeleteDestroyCallback(Sound3D_OnFrameDestroyed, nullptr);
}

// Unlinks the play nodes of this buffer (any buffer when null) that follow this frame (or no frame).
void Sound3D_FreePlayNodes(const Frame* frame, const SoundBuffer* buffer3D) {
  // The frame is compared even when it is null: a null frame picks the positional and plain plays,
  // not the plays of all frames.
  Sound3D_UnlinkIf(&sound3D.playing, &Sound3DPlayNode::next, true, [&](const Sound3DPlayNode* node) {
    return node->frame == frame && (!buffer3D || node->buffer3D == buffer3D);
  });
}

void Sound3D_AddPlayNode(Frame* frame, SoundBuffer* buffer) {
  sound3D.playing = new Sound3DPlayNode{frame, buffer, buffer, sound3D.playing};
}

// Adds the record at the head of both lists, then makes sure the frame has one slot in the
// module's table so that Sound3D_Update moves it.
void Sound3D_AttachSound(Frame* frame, SoundBuffer* buffer3D) {
  Container_AppData* data = Container_Frame_GetAppData(frame);
  // Must come before the new record is linked, since Sound3D_FrameHasSounds would then find it and
  // the callback would not be added.
  if (!Sound3D_FrameHasSounds(frame)) frame->AddDestroyCallback(Sound3D_OnFrameDestroyed, nullptr);
  // lastPosition starts at the origin, so Sound3D_Update skips a frame that stands exactly there.
  // That does no harm, as Sound3D_Play sets the buffer's first position itself.
  auto* s = new Sound3DFrameSound{buffer3D, Vec3{0, 0, 0}, data ? data->soundList : nullptr, frame,
                                  sound3D.frameSounds};
  sound3D.frameSounds = s;
  Container_Frame_SetAppData(frame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, s,
                             nullptr);
  for (Frame* slot : sound3D.frames)
    if (slot == frame) return;
  // Takes the first empty slot. With all SOUND3D_MAXFRAMES slots taken the frame gets none, and
  // the new sound plays on at the position Sound3D_Play gave it.
  for (Frame*& slot : sound3D.frames) {
    if (!slot) {
      slot = frame;
      return;
    }
  }
}

// Ends the bookkeeping of a play without stopping its buffer. A null frame has no attachment or
// slot, so just its play nodes go.
void Sound3D_RemoveSound(Frame* frame, SoundBuffer* buffer3D) {
  if (frame) {
    Sound3D_FreeFrameSounds(frame, buffer3D);
    Sound3D_Unregister(frame);
  }
  Sound3D_FreePlayNodes(frame, buffer3D);
}

// A copy played again gives up its older play and attachment.
void Sound3D_CheckAlreadyExists(SoundBuffer* buffer3D) {
  for (Sound3DPlayNode* node = sound3D.playing; node; node = node->next) {
    if (node->buffer3D == buffer3D) {
      // The node is deleted by this call, so the loop must return and not read node->next. One
      // match is enough: Sound3D_Play runs this check before adding a node, which keeps a buffer
      // to one node at a time.
      Sound3D_RemoveSound(node->frame, buffer3D);
      return;
    }
  }
}

// A destroyed frame drops its sounds: they stop, and nothing refers to the frame any more.
void Sound3D_OnFrameDestroyed(Object* object, void*) {
  // Runs as the destroy callback that Sound3D_AttachSound adds. The buffers are stopped first,
  // because the nodes that lead to them are deleted right after.
  Frame* frame = object->AsFrame();
  if (!frame) return;
  for (Sound3DPlayNode* node = sound3D.playing; node; node = node->next)
    if (node->frame == frame) node->buffer->Stop();
  Sound3D_FreePlayNodes(frame, nullptr);
  // The frame is going: its destroy callback stays where it is while the callbacks run.
  Sound3D_DropRecords(frame, nullptr);
  // The records were just deleted, so the frame's list head would point at freed memory.
  if (Container_AppData* data = Container_Frame_GetAppData(frame)) data->soundList = nullptr;
  Sound3D_Unregister(frame);
}

// ---------------------------------------------------------------- samples

// The full path of a streamed sample: the data folder's file, else the game disc's.
int Sound3D_LocateStream(const char* fileName, char* path, int size) {
  // Opening the file is the test that it exists. The verified name is tried first, and the disc
  // path when there is none or it does not open.
  const char* verified = File_VerifyFilename(fileName);
  if (verified) {
    if (std::FILE* file = std::fopen(verified, "rb")) {
      std::fclose(file);
      Util_StrNCpy(path, verified, static_cast<size_t>(size));
      // A verified path that does not fit was cut by the copy, so it counts as a failure. The disc
      // is not tried in that case.
      return std::strlen(verified) < static_cast<size_t>(size);
    }
  }
  if (!File_GetCDPath(path, size, fileName)) return 0;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return 0;
  std::fclose(file);
  return 1;
}

// Measures by seeking to the end. A file that cannot be opened, sought or measured answers 0.
long Sound3D_FileLength(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return 0;
  long length = 0;
  if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
  std::fclose(file);
  return length < 0 ? 0 : length;
}

// Deletes the copies and the format, then zeroes the slot. Clearing the flags is what lets
// Sound3D_Load pick the slot again.
void Sound3D_FreeSample(Sound3DSample* sample) {
  for (SoundBuffer*& buffer : sample->buffers) {
    delete buffer;
    buffer = nullptr;
  }
  Mem_Free(sample->waveData);
  Mem_Free(sample->format);
  *sample = Sound3DSample{};
}

// Copies the wave data into the sample's main buffer (shared by its copies).
int Sound3D_FillSample(Sound3DSample* sample) {
  SoundBuffer* buffer = sample->buffers[0];
  void *first = nullptr, *second = nullptr;
  uint32_t firstBytes = 0, secondBytes = 0;
  // A lock can answer two regions when the range runs past the end of the buffer, so the data is
  // split at firstBytes and second may be null.
  if (Sound_LockBuffer(buffer, sample->lockOffset, sample->dataSize, &first, &firstBytes, &second, &secondBytes) !=
      SoundResult::Ok) {
    ERROR_WARNING("Error locking sound buffer.");
    return 0;
  }
  std::memcpy(first, sample->waveData, firstBytes);
  if (second) std::memcpy(second, sample->waveData + firstBytes, secondBytes);
  if (buffer->Unlock(first, firstBytes, second, secondBytes) != SoundResult::Ok) {
    ERROR_WARNING("Error unlocking sound buffer.");
    return 0;
  }
  if (buffer->GetFrequency(&sample->frequency) != SoundResult::Ok) {
    ERROR_WARNING("Error getting sound frequency buffer.");
    return 0;
  }
  // Sound3D_Load replaces this volume with the caller's after the sample has loaded.
  if (buffer->GetVolume(&sample->volume) != SoundResult::Ok) {
    ERROR_WARNING("Error getting sound volume buffer.");
    return 0;
  }
  return 1;
}

// Creates one buffer, or SOUND3D_MAXCOPIES when multi is set, so that a sample can overlap itself.
// After a failure the buffers made so far stay in the sample, and Sound3D_LoadSample frees them.
int Sound3D_CreateSampleBuffers(Sound3DSample* sample, int multi) {
  SoundBufferDesc desc = Sound_BufferDesc(sample->format, sample->dataSize);
  desc.positional = true;
  desc.muteAtMaxDistance = true;
  std::unique_ptr<SoundBuffer> created;
  if (sound3D.device->CreateSoundBuffer(desc, &created) != SoundResult::Ok) {
    ERROR_WARNING("Cannot create sound buffer.");
    return 0;
  }
  sample->buffers[0] = created.release();
  // Without multi the loop does not run and the other copies stay null, which Sound3D_Play checks
  // before using one.
  for (int copy = 1; multi && copy < SOUND3D_MAXCOPIES; copy++) {
    if (sound3D.device->DuplicateSoundBuffer(*sample->buffers[0], &created) != SoundResult::Ok) {
      ERROR_WARNING("Cannot duplicate sound buffer.");
      return 0;
    }
    sample->buffers[copy] = created.release();
  }
  sample->nextCopy = 0;
  return 1;
}

namespace {

// The length a RIFF file gives itself: its size field and the 8 bytes of its header.
uint32_t Sound3D_DeclaredRiffSize(const uint8_t* bytes) {
  // The size field is little-endian: bytes 24 08 00 00 (hex) give 2084, and the file length is
  // 2092. The top byte is cast before its shift, since shifting it as an int could reach the sign
  // bit.
  const uint32_t field = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | static_cast<uint32_t>(bytes[7]) << 24;
  // A field within 8 of the top would wrap to a tiny length, so the result is held at UINT32_MAX.
  return field > UINT32_MAX - 8 ? UINT32_MAX : field + 8;
}

}  // namespace

// Reads the file, creates the buffers and copies the sound in, each step just when the one before
// succeeded. The slot is cleared first, flags included, so the caller sets flags afterwards.
int Sound3D_LoadSample(Sound3DSample* sample, const char* fileName, int multi) {
  *sample = Sound3DSample{};
  int size = 0;
  void* image = File_LoadBinary(fileName, &size);
  int ok = image && Sound_WaveReadMemory(image, size, &sample->format, &sample->waveData, &sample->dataSize) ==
                        SOUND_WAVE_OK;
  // The reader plays what a cut file holds; the cut is still said.
  const uint32_t declared = ok && size >= 8 ? Sound3D_DeclaredRiffSize(static_cast<const uint8_t*>(image)) : 0;
  if (declared > static_cast<uint32_t>(size))
    ERROR_WARNING("Sound %s is cut short: %d of its %u bytes are there", fileName, size, declared);
  ok = ok && Sound3D_CreateSampleBuffers(sample, multi) && Sound3D_FillSample(sample);
  // The buffers now hold the sound, so the memory copy can go. The pointer is cleared because
  // Sound3D_FreeSample frees it too when the load failed.
  Mem_Free(sample->waveData);
  sample->waveData = nullptr;
  Mem_Free(image);
  if (!ok) {
    ERROR_WARNING("Error loading sample. (%s)", fileName ? fileName : "");
    Sound3D_FreeSample(sample);
  }
  return ok;
}

// A handle is sample * SOUND3D_MAXCOPIES + copy, so 600 samples of 3 copies give 0 to 1799, and
// handle 16 is copy 1 of sample 5. Streamed samples are refused because they have no buffers of
// their own.
int Sound3D_CheckHandle(int handle) {
  if (!sound3D.initialised || handle < 0 || handle >= SOUND3D_MAXSAMPLES * SOUND3D_MAXCOPIES) return 0;
  const Sound3DSample& sample = sound3D.samples[handle / SOUND3D_MAXCOPIES];
  return (sample.flags & SOUND3D_SAMPLE_LOADED) && !(sample.flags & SOUND3D_SAMPLE_STREAMED);
}

// ---------------------------------------------------------------- streams

void Sound3D_Stream_Stop(int channel) {
  Sound3DStream* s = &sound3D.streams[channel];
  // Cleared even when nothing is open, so a stop can be called on a closed channel.
  s->active = 0;
  if (!s->open) return;
  s->buffer->Stop();
  Sound_WaveCloseReadFile(&s->file, &s->format);
  delete s->buffer;
  s->buffer = nullptr;
  s->open = 0;
}

// Reads stream data into dst: a looping stream goes round to the start of its data, a
// one-shot one is marked finished at the end. The rest is silence. Answers the bytes read.
uint32_t Sound3D_Stream_Read(Sound3DStream* s, uint8_t* dst, uint32_t bytes) {
  uint32_t delivered = 0;
  int emptyRound = 0;
  while (delivered < bytes) {
    uint32_t got = 0;
    if (Sound_WaveReadData(s->file, bytes - delivered, dst + delivered, &s->data, &got) != SOUND_WAVE_OK) got = 0;
    delivered += got;
    // A request met in full leaves before the end-of-data test, so a one-shot whose data ends
    // exactly here is marked finished by the next read.
    if (delivered == bytes) break;
    if (!s->looping) {
      s->finished = 1;
      break;
    }
    // Round again from the data's start; data that gives nothing twice has none to loop.
    if (got == 0 && emptyRound) break;
    emptyRound = got == 0;
    if (Sound_WaveStartDataRead(&s->file, &s->data, &s->riff) != SOUND_WAVE_OK) break;
  }
  // Silence is 128 for 8-bit samples, which are unsigned, and 0 for wider ones, which are signed.
  std::memset(dst + delivered, s->format->bitsPerSample == 8 ? 128 : 0, bytes - delivered);
  return delivered;
}

// Fills the whole ring before play starts. Locking from 0 for the full size does not wrap, so the
// first region is all of it.
int Sound3D_Stream_FillAll(Sound3DStream* s) {
  void *first = nullptr, *second = nullptr;
  uint32_t firstBytes = 0, secondBytes = 0;
  if (s->buffer->Lock(0, s->bufferSize, &first, &firstBytes, &second, &secondBytes) != SoundResult::Ok) {
    ERROR_WARNING("Cannot lock stream buffer.");
    return 0;
  }
  const uint32_t delivered = Sound3D_Stream_Read(s, static_cast<uint8_t*>(first), firstBytes);
  // Replaces the mark Sound3D_Stream_Read sets for anything short of four chunks. With a chunk or
  // more delivered, finished goes back to 0 and the next refill finds the end of the data; with
  // less, there is nothing left to refill.
  if (!s->looping) s->finished = delivered < s->chunkSize;
  s->buffer->Unlock(first, firstBytes, second, secondBytes);
  s->writePosition = (s->writePosition + s->bufferSize) % s->bufferSize;
  s->bytesPlayed = 0;
  s->lastPlayCursor = 0;
  return 1;
}

// Opens the file, sizes the ring from its format and fills it. Sound3D_Stream_Play stops the
// channel first, so the fields written here belong to no other stream.
int Sound3D_Stream_Open(const char* path, int channel, int volume) {
  Sound3DStream* s = &sound3D.streams[channel];
  if (Sound_WaveOpenFile(path, &s->file, &s->format, &s->riff) != SOUND_WAVE_OK) {
    ERROR_WARNING("Error opening wave file.");
    // Closed here because open is still 0, and Sound3D_Stream_Stop returns before its own close in
    // that state.
    Sound_WaveCloseReadFile(&s->file, &s->format);
    return 0;
  }
  int ok = 1;
  // A zero blockAlign is refused as well, because the chunk size below divides by it.
  if (s->format->formatTag != WAVE_FORMAT_PCM || s->format->blockAlign == 0) {
    ERROR_WARNING("Wave file not PCM.");
    ok = 0;
  } else if (Sound_WaveStartDataRead(&s->file, &s->data, &s->riff) != SOUND_WAVE_OK) {
    ERROR_WARNING("Seek failed.");
    ok = 0;
  }
  std::unique_ptr<SoundBuffer> created;
  if (ok) {
    s->dataSize = s->data.size;
    const uint32_t align = s->format->blockAlign;
    // Three quarters of a second in bytes, rounded up to whole sample frames. For 22050 Hz and
    // 4-byte frames, 66150 becomes 66152, or 16538 frames, and the ring is 264608 bytes. 64-bit
    // arithmetic keeps the product from overflowing.
    const uint64_t chunk = (static_cast<uint64_t>(s->format->samplesPerSec) * 3 * align / 4 + align - 1) / align * align;
    // A ring too large for the limit is given as 0 bytes, which the test below refuses before the
    // device is asked.
    SoundBufferDesc desc = Sound_BufferDesc(s->format, chunk * 4 <= 0x0FFFFFFFu ? static_cast<uint32_t>(chunk * 4) : 0);
    desc.streaming = true;
    if (desc.bytes == 0 || sound3D.device->CreateSoundBuffer(desc, &created) != SoundResult::Ok) {
      ERROR_WARNING("Cannot create sound buffer.");
      ok = 0;
    } else {
      s->chunkSize = static_cast<uint32_t>(chunk);
      s->bufferSize = desc.bytes;
    }
  }
  if (ok) {
    s->buffer = created.release();
    s->buffer->SetVolume(Sound3D_ClampVolume(volume));
    s->finished = 0;
    s->writePosition = 0;
    // The first refill waits until two chunks have been played, so it overwrites chunk 0 while the
    // cursor is in chunk 2 or later.
    s->refillMark = 2 * s->chunkSize;
    s->looping = channel == 1;
    ok = Sound3D_Stream_FillAll(s);
  }
  if (!ok) {
    delete s->buffer;
    s->buffer = nullptr;
    Sound_WaveCloseReadFile(&s->file, &s->format);
    return 0;
  }
  s->stopPending = 0;
  s->open = 1;
  return 1;
}

// Looping sounds use channel 1 and one-shots channel 0, so one of each can play together. A new
// stream replaces the one on its own channel.
int Sound3D_Stream_Play(const char* path, int looping, int volume) {
  const int channel = looping ? 1 : 0;
  Sound3DStream* s = &sound3D.streams[channel];
  if (s->active || s->open) Sound3D_Stream_Stop(channel);
  if (!Sound3D_Stream_Open(path, channel, volume)) {
    s->active = 0;
    return 0;
  }
  s->buffer->SetCurrentPosition(0);
  s->buffer->Play(true);  // the buffer is a ring
  // Even a one-shot goes round its ring until Sound3D_Stream_CheckPosition stops it, so that
  // function has to keep being called.
  s->active = 1;
  return 1;
}

// Writes one chunk at the write position: data, or silence once the file has ended.
int Sound3D_Stream_Refill(Sound3DStream* s) {
  void *first = nullptr, *second = nullptr;
  uint32_t firstBytes = 0, secondBytes = 0;
  // writePosition is a multiple of the chunk size and the ring is four chunks, so this range does
  // not wrap and the first region holds all of it.
  if (s->buffer->Lock(s->writePosition, s->chunkSize, &first, &firstBytes, &second, &secondBytes) !=
      SoundResult::Ok) {
    ERROR_WARNING("Cannot lock stream buffer.");
    return 0;
  }
  auto* at = static_cast<uint8_t*>(first);
  if (s->finished) {
    // After the end of the data writePosition no longer moves, so further refills clear this same
    // chunk, the one after the last read.
    std::memset(at, s->format->bitsPerSample == 8 ? 128 : 0, firstBytes);
  } else {
    Sound3D_Stream_Read(s, at, firstBytes);
    s->writePosition = (s->writePosition + s->chunkSize) % s->bufferSize;
  }
  s->buffer->Unlock(first, firstBytes, second, secondBytes);
  return 1;
}

void Sound3D_Stream_CheckPosition(int channel) {
  Sound3DStream* s = &sound3D.streams[channel];
  if (!s->active || !s->open) return;
  uint32_t cursor = 0;
  if (s->buffer->GetCurrentPosition(&cursor, nullptr) != SoundResult::Ok) return;
  uint32_t played = cursor - s->lastPlayCursor;
  // The cursor has wrapped. In a ring of 264608 bytes, going from 260000 to 5000 gives 9608 bytes
  // played. A full lap between two calls cannot be seen, so calls must come closer together than
  // the ring's 3 seconds.
  if (cursor < s->lastPlayCursor) played += s->bufferSize;
  s->bytesPlayed += played;
  s->lastPlayCursor = cursor;
  // Loops because a late update may have passed several marks. With 66152-byte chunks and 100000
  // bytes of one-shot data, passing 132304 reads nothing and sets finished, passing 198456 sets
  // stopPending, and passing 264608 stops the stream.
  while (s->refillMark < s->bytesPlayed) {
    // The stop became pending at an earlier chunk, after the last data was played.
    if (s->stopPending) {
      Sound3D_Stream_Stop(channel);
      return;
    }
    if (s->finished) {
      if (!Sound3D_Stream_Refill(s)) return;
      // The first comparison guards the subtraction: for data no longer than a chunk the unsigned
      // difference would be zero or wrap to a huge number, so the second test decides instead.
      if ((s->chunkSize < s->dataSize && s->bytesPlayed >= s->dataSize - s->chunkSize) ||
          s->bytesPlayed >= s->dataSize)
        s->stopPending = 1;
    } else {
      Error_Out(0, "Next write pos =\t%i\n", static_cast<int>(s->writePosition));
      Error_Out(0, "Write size =\t%i\n\n", static_cast<int>(s->chunkSize));
      if (!Sound3D_Stream_Refill(s)) return;
    }
    s->refillMark += s->chunkSize;
  }
}

}  // namespace

// ---------------------------------------------------------------- start-up and shut-down

int Sound3D_Initialise(void) {
  if (sound3D.device) return 1;
  if (SoundDevice::Create(&sound3D.device) != SoundResult::Ok) {
    ERROR_WARNING("DirectSound 3D could not initialize.");
    return 1;
  }
  platform::sound::SoundFormat format;
  // Two channels of 16 bits make 4-byte frames, and 22050 of them a second make 88200 bytes. These
  // fields must agree with each other.
  format.channels = 2;
  format.samplesPerSecond = 22050;
  format.bitsPerSample = 16;
  format.blockAlign = 4;
  format.averageBytesPerSecond = 88200;
  platform::sound::SoundPrimaryBuffer* primary = sound3D.device->GetPrimaryBuffer();
  if (primary->SetFormat(format) != SoundResult::Ok)
    ERROR_WARNING("Could not set format on primary buffer - low quality output will be used.");
  sound3D.initialised = 1;
  primary->Play(true);
  platform::sound::SoundListener* listener = sound3D.device->GetListener();
  // Deferred settings take effect together at the commit below. A Doppler factor of 0 turns pitch
  // shifts from movement off.
  listener->SetRolloffFactor(1.0f, Apply::Deferred);
  listener->SetDopplerFactor(0.0f, Apply::Deferred);
  if (listener->CommitDeferredSettings() != SoundResult::Ok)
    ERROR_WARNING("DirectSound 3D failed commit listener info settings.");
  sound3D.minDistance = 1.0f;
  sound3D.maxDistance = 800.0f;
  primary->GetVolume(&sound3D.primaryVolume);
  Sound3D_SetDefaultVolume();
  return 1;
}

// The order matters: streams first, then the attachments and play nodes that point at buffers,
// then the samples that own them, and the device last. Dropping attachments also removes the
// destroy callbacks from frames that outlive the module.
void Sound3D_Shutdown(void) {
  if (!sound3D.device) return;
  Sound3D_Stream_Stop(0);
  Sound3D_Stream_Stop(1);
  while (sound3D.frameSounds) Sound3D_FreeFrameSounds(sound3D.frameSounds->frame, nullptr);
  while (sound3D.playing) Sound3D_FreePlayNodes(sound3D.playing->frame, nullptr);
  for (Sound3DSample& sample : sound3D.samples) Sound3D_FreeSample(&sample);
  sound3D.device->GetPrimaryBuffer()->SetVolume(sound3D.primaryVolume);
  sound3D.device.reset();
  sound3D = Sound3DModule{};
}

// ---------------------------------------------------------------- samples and plays

int Sound3D_Load(const char* name, int streamed, int multi, int volume) {
  if (!sound3D.initialised || !name) return -1;
  int index = 0;
  while (index < SOUND3D_MAXSAMPLES && (sound3D.samples[index].flags & SOUND3D_SAMPLE_INUSE)) index++;
  if (index == SOUND3D_MAXSAMPLES) {
    ERROR_FATAL("Run out of samples - SOUND3D_MAXSAMPLES too small.");
    return -1;
  }
  Sound3DSample* sample = &sound3D.samples[index];
  sample->flags = 0;
  char fileName[sizeof sample->name];
  // snprintf answers the length it needed, so a name that does not fit is caught by the test
  // below. Names of up to 255 characters fit with ".wav" and the terminator.
  const int length = std::snprintf(fileName, sizeof fileName, "%s.wav", name);
  int ok = 0;
  if (length > 0 && length < static_cast<int>(sizeof fileName)) {
    if (streamed) {
      char path[SOUND3D_PATHSIZE];
      if (Sound3D_LocateStream(fileName, path, sizeof path)) {
        if (multi) {
          ERROR_FATAL("Cannot have a multi streaming sound!");
          return -1;
        }
        *sample = Sound3DSample{};
        const long fileLength = Sound3D_FileLength(path);
        // A length beyond 32 bits is held at 0xFFFFFFFF.
        sample->dataSize = fileLength > 0xFFFFFFFFL ? 0xFFFFFFFFu : static_cast<uint32_t>(fileLength);
        sample->avgBytesPerSec = Sound_GetWaveAvgBytesPerSec(path);
        sample->flags |= SOUND3D_SAMPLE_STREAMED;
        ok = 1;
      }
    } else if (Sound3D_LoadSample(sample, fileName, multi)) {
      sample->flags &= ~SOUND3D_SAMPLE_STREAMED;
      if (multi) sample->flags |= SOUND3D_SAMPLE_MULTI;
      ok = 1;
    }
  }
  if (!ok) {
    ERROR_WARNING("Cannot load sound \"%s\".", fileName);
    return -1;
  }
  // Stored this late because both kinds of load clear the whole slot, name included.
  Util_StrNCpy(sample->name, fileName, sizeof sample->name);
  // A volume out of range gives a warning and becomes 0, which is full volume.
  sample->volume = Sound3D_CheckVolumeLimits(volume) ? volume : 0;
  sample->flags |= SOUND3D_SAMPLE_LOADED | SOUND3D_SAMPLE_INUSE;
  return index;
}

// Answers a handle that names the sample and the copy used, or -1. A streamed sample goes to a
// stream channel and needs plain mode; the others set up a buffer and record the play.
int Sound3D_Play(int mode, Frame* frame, int sampleIndex, int loop, const Vec3* position) {
  if (!sound3D.initialised || sampleIndex < 0 || sampleIndex >= SOUND3D_MAXSAMPLES) return -1;
  Sound3DSample* sample = &sound3D.samples[sampleIndex];
  if (!(sample->flags & SOUND3D_SAMPLE_LOADED)) return -1;
  if (mode != SOUND3D_PLAY_ONFRAME && mode != SOUND3D_PLAY_ATPOS && mode != SOUND3D_PLAY_NORMAL) return -1;

  if (sample->flags & SOUND3D_SAMPLE_STREAMED) {
    if (mode != SOUND3D_PLAY_NORMAL) {
      ERROR_FATAL("Can only play a streaming sound noramlly, not 3D.");
      return -1;
    }
    char path[SOUND3D_PATHSIZE];
    if (!Sound3D_LocateStream(sample->name, path, sizeof path)) return -1;
    Sound3D_Stream_Play(path, loop, sample->volume);
    return sampleIndex * SOUND3D_MAXCOPIES;
  }
  if (mode == SOUND3D_PLAY_ONFRAME && !frame) return -1;

  int copy = 0;
  if (sample->flags & SOUND3D_SAMPLE_MULTI) {
    // Copies are taken in turn, and the index moves before use: from 0 the plays use copies 1, 2,
    // 0 and so on. A fourth play therefore takes over the copy of the first.
    sample->nextCopy = sample->nextCopy + 1 > SOUND3D_MAXCOPIES - 1 ? 0 : sample->nextCopy + 1;
    copy = sample->nextCopy;
  }
  SoundBuffer* buffer = sample->buffers[copy];
  if (!buffer) return -1;
  const int32_t offset = mode == SOUND3D_PLAY_NORMAL ? SOUND3D_PLAINOFFSET : 0;
  // A sample at -300 plays at -1100 without 3D placement. The clamp holds results that fall below
  // the lowest volume.
  buffer->SetVolume(Sound3D_ClampVolume(sample->volume - offset));
  buffer->SetMinDistance(sound3D.minDistance, Apply::Deferred);
  buffer->SetMaxDistance(sound3D.maxDistance, Apply::Deferred);
  switch (mode) {
    case SOUND3D_PLAY_ONFRAME:
      buffer->SetMode(Mode3D::Normal, Apply::Deferred);
      // Must come before the attachment and the node are added. The check looks for this buffer's
      // play, and would otherwise find the new one and remove it.
      Sound3D_CheckAlreadyExists(buffer);
      Sound3D_AttachSound(frame, buffer);
      Sound3D_AddPlayNode(frame, buffer);
      buffer->SetPosition(Sound3D_ToVector(Sound3D_FramePosition(frame)), Apply::Deferred);
      break;
    case SOUND3D_PLAY_ATPOS:
      buffer->SetMode(Mode3D::Normal, Apply::Deferred);
      buffer->SetPosition(position ? Sound3D_ToVector(*position) : Vector3{}, Apply::Immediate);
      Sound3D_CheckAlreadyExists(buffer);
      Sound3D_AddPlayNode(nullptr, buffer);
      break;
    default:
      buffer->SetMode(Mode3D::Disabled, Apply::Deferred);
      Sound3D_CheckAlreadyExists(buffer);
      Sound3D_AddPlayNode(nullptr, buffer);
      break;
  }
  // Applies the deferred distances, mode and position in one go before the sound starts, so it
  // does not begin with its previous placement.
  if (sound3D.device->CommitDeferredSettings() != SoundResult::Ok)
    ERROR_WARNING("DirectSound 3D failed commit listener info settings.");
  buffer->SetCurrentPosition(0);
  buffer->Play(loop != 0);
  return sampleIndex * SOUND3D_MAXCOPIES + copy;
}

void Sound3D_StopSound(int handle) {
  if (SoundBuffer* buffer = Sound3D_GetSoundBuffer(handle)) buffer->Stop();
}

SoundBuffer* Sound3D_GetSoundBuffer(int handle) {
  if (!Sound3D_CheckHandle(handle)) return nullptr;
  return sound3D.samples[handle / SOUND3D_MAXCOPIES].buffers[handle % SOUND3D_MAXCOPIES];
}

void Sound3D_Update(void) {
  if (!sound3D.initialised) return;
  for (Frame* frame : sound3D.frames) {
    Container_AppData* data = Container_Frame_GetAppData(frame);
    if (!data) continue;
    const Vec3 position = Sound3D_FramePosition(frame);
    // Each sound keeps its own lastPosition, because sounds join a frame at different times. A
    // sound whose frame has not moved costs no call to the device.
    for (Sound3DFrameSound* s = data->soundList; s; s = s->next) {
      if (position.x == s->lastPosition.x && position.y == s->lastPosition.y && position.z == s->lastPosition.z)
        continue;
      s->buffer3D->SetPosition(Sound3D_ToVector(position), Apply::Immediate);
      s->lastPosition = position;
    }
  }
  // Ended plays are copied out first, because Sound3D_RemoveSound deletes nodes of the list being
  // walked here.
  std::vector<Sound3DPlayNode> finished;
  for (Sound3DPlayNode* node = sound3D.playing; node; node = node->next) {
    uint32_t status = 0;
    node->buffer->GetStatus(&status);
    if (!(status & platform::sound::SOUNDSTATUS_PLAYING)) finished.push_back(*node);
  }
  for (const Sound3DPlayNode& node : finished) Sound3D_RemoveSound(node.frame, node.buffer3D);
  Sound3D_Stream_CheckPosition(0);
  Sound3D_Stream_CheckPosition(1);
}

int Sound3D_CheckVolumeLimits(int volume) {
  if (volume >= platform::sound::kVolumeMin && volume <= platform::sound::kVolumeMax) return 1;
  ERROR_WARNING("Invalid volume specified.");
  return 0;
}

void Sound3D_SetDefaultVolume(void) { sound3D.masterVolume = -300; }

int Sound3D_GetMasterVolume(void) { return sound3D.masterVolume; }

SoundDevice* Sound3D_GetDirectSound(void) { return sound3D.device.get(); }

platform::sound::SoundPrimaryBuffer* Sound3D_GetPrimaryBuffer(void) {
  return sound3D.device ? sound3D.device->GetPrimaryBuffer() : nullptr;
}

platform::sound::SoundListener* Sound3D_GetListener(void) {
  return sound3D.device ? sound3D.device->GetListener() : nullptr;
}

// Any channel but 0 means the looping one. The answer is null while the channel is closed, and
// Sound3D_Stream_Stop deletes the buffer, so it should not be kept.
SoundBuffer* Sound3D_GetStreamBuffer(int channel) { return sound3D.streams[channel ? 1 : 0].buffer; }

const Sound3DSample* Sound3D_GetSample(int sample) {
  return sample >= 0 && sample < SOUND3D_MAXSAMPLES ? &sound3D.samples[sample] : nullptr;
}

const Sound3DStream* Sound3D_GetStream(int channel) { return &sound3D.streams[channel ? 1 : 0]; }

int Sound3D_IsFrameRegistered(const Frame* frame) {
  // Empty slots are null, so without the test of frame a null argument would count as registered.
  for (const Frame* slot : sound3D.frames)
    if (frame && slot == frame) return 1;
  return 0;
}

// Counts play nodes, so a sound that has ended still counts until the next Sound3D_Update. Streams
// have no nodes and are not counted.
int Sound3D_CountPlaying(void) {
  int count = 0;
  for (const Sound3DPlayNode* node = sound3D.playing; node; node = node->next) count++;
  return count;
}
