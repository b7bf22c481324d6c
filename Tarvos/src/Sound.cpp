// Sound: start-up, the RIFF WAVE reader, 2D samples and the CD calls.
#include "Sound.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "3DSound.h"
#include "Error.h"
#include "Files.h"
#include "Memory.h"
#include "Utils.h"
#include "platform/sound/SoundDevice.h"
#include "platform/system/System.h"

using platform::riff::RiffCode;
using platform::riff::RiffFile;
using platform::riff::RiffFind;
using platform::sound::SoundBuffer;
using platform::sound::SoundBufferDesc;
using platform::sound::SoundResult;

namespace {

// Reads WAV data through a RIFF reader, keeps loaded samples in a fixed table of slots and plays
// them on the device obtained from the 3D sound module. Sound_Initialise has to come first, since
// loading and playing do nothing until sound is on and the device exists. Sound_Load reads a whole
// file image, copies out its format and data, fills a device buffer and hands back the slot
// number, which Sound_Play and Sound_Stop check before use. The reader can also be driven step by
// step: open, start the data chunk, read, close. The CD calls end in a warning.
enum { SOUND_NAMESIZE = 128, SOUND_CDCHECKINTERVAL = 4000 };

// One slot of the table. It owns two Mem_Alloc blocks, waveData and format, which no destructor
// frees, so Sound_FreeSample must run before a slot is overwritten.
struct SoundSample {
  char name[SOUND_NAMESIZE];
  uint32_t dataSize;
  uint32_t frequency;
  int32_t volume;
  uint32_t lockOffset;
  int loaded;
  uint8_t* waveData;
  WaveFormat* format;
  std::unique_ptr<SoundBuffer> buffer;
  std::unique_ptr<SoundBuffer> duplicates[SOUND_MAXDUPLICATES];
  // The duplicate that the next overlapping play takes; it stays within 0 to SOUND_MAXDUPLICATES -
  // 1.
  int nextDuplicate;
};

struct SoundModule {
  int soundOn;
  SoundSample samples[SOUND_MAXSAMPLES];
  int cdTrack;
  int cdLoop;
  SoundCDCallback cdCallback;
  uint32_t cdLastCheck;
};

// Static storage starts zeroed, so each slot counts as free before the first load.
SoundModule soundModule;

// The name of a sound-device failure, as the 2D sample warnings give it.
const char* Sound_ResultName(SoundResult result) {
  switch (result) {
    case SoundResult::Allocated: return "DSERR_ALLOCATED";
    case SoundResult::ControlUnavailable: return "DSERR_CONTROLUNAVAIL";
    case SoundResult::InvalidParam: return "DSERR_INVALIDPARAM";
    case SoundResult::InvalidCall: return "DSERR_INVALIDCALL";
    case SoundResult::Generic: return "DSERR_GENERIC";
    case SoundResult::OutOfMemory: return "DSERR_OUTOFMEMORY";
    case SoundResult::BadFormat: return "DSERR_BADFORMAT";
    case SoundResult::NoDriver: return "DSERR_NODRIVER";
    case SoundResult::AlreadyInitialised: return "DSERR_ALREADYINITIALIZED";
    case SoundResult::BufferLost: return "DSERR_BUFFERLOST";
    default: return "Unknown Error";
  }
}

// No CD drive exists: every command fails as it does without one.
void Sound_SendCDCommand(const char* command) {
  ERROR_WARNING("MCI command \"%s\" failed: there is no CD audio device.", command);
}

// The format chunk and everything that follows it, on a file already descended into "RIFF".
int Sound_ReadFormat(RiffFile* file, WaveFormat** format, const WaveChunk* riff) {
  WaveChunk fmt;
  // A PCM chunk may end after 16 bytes, without the extra size, so 16 is the least accepted and no
  // more is read at first.
  if (!file->Descend(fmt, riff, RiffFind::Chunk, RiffCode("fmt ")) || fmt.size < 16) return SOUND_WAVE_NOTWAVE;
  // Zeroed so that extraSize is 0 for PCM, where it is not read from the file.
  WaveFormat head = {};
  if (file->Read(&head, 16) != 16) return SOUND_WAVE_CANNOTREAD;
  if (head.formatTag != WAVE_FORMAT_PCM) {
    // The extra size and its bytes must lie inside the chunk.
    if (fmt.size < 18 || file->Read(&head.extraSize, 2) != 2) return SOUND_WAVE_CANNOTREAD;
    // With an extraSize of 32 the chunk must hold at least 18 + 32 = 50 bytes; a larger claim is
    // refused before anything is allocated.
    if (18u + head.extraSize > fmt.size) return SOUND_WAVE_NOTWAVE;
  }
  // The caller gets the block only on success; each failure below frees it and leaves *format
  // untouched.
  auto* block = static_cast<WaveFormat*>(Mem_Alloc(sizeof(WaveFormat) + head.extraSize));
  if (!block) return SOUND_WAVE_NOMEMORY;
  *block = head;
  // WaveFormat is packed to 18 bytes, so block + 1 is the first byte behind it, where the extra
  // bytes belong.
  if (head.extraSize && file->Read(block + 1, head.extraSize) != head.extraSize) {
    Mem_Free(block);
    return SOUND_WAVE_NOTWAVE;
  }
  if (!file->Ascend(fmt)) {
    Mem_Free(block);
    return SOUND_WAVE_CANNOTREAD;
  }
  *format = block;
  return SOUND_WAVE_OK;
}

// Takes over the opened file: an early return destroys it, and only success releases it into *file
// for Sound_WaveCloseReadFile to delete. After a failure both outputs are null, so callers can
// make the same close call on either path.
int Sound_WaveOpen(std::unique_ptr<RiffFile> opened, WaveFile* file, WaveFormat** format, WaveChunk* riff) {
  *file = nullptr;
  *format = nullptr;
  if (!opened) return SOUND_WAVE_CANNOTOPEN;
  WaveChunk first;
  if (!opened->Descend(first, nullptr, RiffFind::Any, 0) || first.id != RiffCode("RIFF") ||
      first.formType != RiffCode("WAVE"))
    return SOUND_WAVE_NOTWAVE;
  const int result = Sound_ReadFormat(opened.get(), format, &first);
  if (result != SOUND_WAVE_OK) return result;
  *riff = first;
  *file = opened.release();
  return SOUND_WAVE_OK;
}

// The range test comes first, so -1 or a number past the table never indexes the array.
int Sound_CheckHandle(int handle) {
  return handle >= 0 && handle < SOUND_MAXSAMPLES && soundModule.samples[handle].loaded;
}

// The duplicates go before the buffer they were made from. Clearing the pointers keeps a second
// call on the same slot from freeing the same blocks again, which matters because Sound_Load and
// Sound_Shutdown call this for slots that are already free.
void Sound_FreeSample(SoundSample* sample) {
  for (auto& duplicate : sample->duplicates) duplicate.reset();
  sample->buffer.reset();
  Mem_Free(sample->waveData);
  Mem_Free(sample->format);
  sample->waveData = nullptr;
  sample->format = nullptr;
  sample->loaded = 0;
}

// Creates the sample's buffer and duplicates and copies its data in; answers the first failure.
SoundResult Sound_CreateSampleBuffers(SoundSample* sample) {
  platform::sound::SoundDevice* device = Sound3D_GetDirectSound();
  SoundResult result = device->CreateSoundBuffer(Sound_BufferDesc(sample->format, sample->dataSize), &sample->buffer);
  // The loop condition also tests result, so the first failed duplicate ends it. Buffers made up
  // to then stay in the sample, and Sound_Load frees them.
  for (int i = 0; result == SoundResult::Ok && i < SOUND_MAXDUPLICATES; i++)
    result = device->DuplicateSoundBuffer(*sample->buffer, &sample->duplicates[i]);
  if (result != SoundResult::Ok) return result;
  void *first = nullptr, *second = nullptr;
  uint32_t firstBytes = 0, secondBytes = 0;
  // Only the original is filled, so the duplicates depend on sharing its memory, as DirectSound
  // duplicates do. lockOffset is 0 after the reset in Sound_Load.
  result = Sound_LockBuffer(sample->buffer.get(), sample->lockOffset, sample->dataSize, &first, &firstBytes, &second,
                            &secondBytes);
  if (result != SoundResult::Ok) return result;
  std::memcpy(first, sample->waveData, firstBytes);
  // A lock that runs past the buffer's end comes back in two parts. With 1000 bytes and a
  // firstBytes of 600, the second part takes the data from byte 600 on, 400 bytes.
  if (second) std::memcpy(second, sample->waveData + firstBytes, secondBytes);
  result = sample->buffer->Unlock(first, firstBytes, second, secondBytes);
  if (result == SoundResult::Ok) result = sample->buffer->GetFrequency(&sample->frequency);
  if (result == SoundResult::Ok) result = sample->buffer->GetVolume(&sample->volume);
  return result;
}

}  // namespace

int Sound_Initialise(int noSound) {
  // The flag records the wish for sound, not the success of the device, which is why
  // Sound_IsInitialised also asks for the device.
  soundModule.soundOn = !noSound;
  soundModule.cdLoop = -1;
  if (noSound) return 1;
  return Sound3D_Initialise();
}

void Sound_Shutdown(void) {
  // The samples' buffers must go while the device that made them still exists, so this comes
  // before Sound3D_Shutdown.
  for (SoundSample& sample : soundModule.samples) Sound_FreeSample(&sample);
  Sound3D_Shutdown();
}

SoundBufferDesc Sound_BufferDesc(const WaveFormat* format, uint32_t bytes) {
  SoundBufferDesc desc;
  desc.bytes = bytes;
  desc.format.formatTag = format->formatTag;
  desc.format.channels = format->channels;
  desc.format.samplesPerSecond = format->samplesPerSec;
  desc.format.averageBytesPerSecond = format->avgBytesPerSec;
  desc.format.blockAlign = format->blockAlign;
  desc.format.bitsPerSample = format->bitsPerSample;
  return desc;
}

SoundResult Sound_LockBuffer(SoundBuffer* buffer, uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes,
                             void** second, uint32_t* secondBytes) {
  SoundResult result = buffer->Lock(offset, bytes, first, firstBytes, second, secondBytes);
  // One retry only: a buffer still lost after Restore is reported to the caller as BufferLost.
  if (result == SoundResult::BufferLost) {
    buffer->Restore();
    result = buffer->Lock(offset, bytes, first, firstBytes, second, secondBytes);
  }
  return result;
}

// ---------------------------------------------------------------- WAV reading

int Sound_WaveOpenFile(const char* fileName, WaveFile* file, WaveFormat** format, WaveChunk* riff) {
  return Sound_WaveOpen(RiffFile::OpenPath(fileName), file, format, riff);
}

int Sound_WaveOpenMemory(const void* data, int size, WaveFile* file, WaveFormat** format, WaveChunk* riff) {
  // A negative size would turn into a huge size_t in the cast below, so it is refused as a file
  // that cannot be opened.
  if (size < 0) {
    *file = nullptr;
    *format = nullptr;
    return SOUND_WAVE_CANNOTOPEN;
  }
  return Sound_WaveOpen(RiffFile::OpenMemory(data, static_cast<size_t>(size)), file, format, riff);
}

int Sound_WaveStartDataRead(WaveFile* file, WaveChunk* data, WaveChunk* riff) {
  if (!file || !*file) return SOUND_WAVE_CANNOTREAD;
  // Goes back to the first chunk inside "RIFF", past the four bytes of the form type "WAVE". The
  // search therefore does not depend on how far the file was read, and a stream can call this
  // again to start over.
  if (!(*file)->Seek(riff->dataOffset + 4)) return SOUND_WAVE_CANNOTREAD;
  if (!(*file)->Descend(*data, riff, RiffFind::Chunk, RiffCode("data"))) return SOUND_WAVE_NOTWAVE;
  return SOUND_WAVE_OK;
}

int Sound_WaveReadData(WaveFile file, uint32_t size, void* buffer, WaveChunk* data, uint32_t* bytesRead) {
  *bytesRead = 0;
  if (!file) return SOUND_WAVE_CANNOTREAD;
  // With a chunk of 1000 bytes, three requests for 600 read 600, 400 and 0 bytes. The end of the
  // data thus shows as SOUND_WAVE_OK with *bytesRead at 0, while SOUND_WAVE_DATAENDED means that
  // the file is shorter than its chunk claims.
  const uint32_t count = size < data->size ? size : data->size;
  data->size -= count;
  if (file->Read(buffer, count) != count) return SOUND_WAVE_DATAENDED;
  *bytesRead = count;
  return SOUND_WAVE_OK;
}

// Either pointer may be null to leave that part alone; Sound_WaveReadMemory uses this to close the
// file but keep the format block.
int Sound_WaveCloseReadFile(WaveFile* file, WaveFormat** format) {
  if (format) {
    Mem_Free(*format);
    *format = nullptr;
  }
  if (file) {
    delete *file;
    *file = nullptr;
  }
  return 0;
}

uint32_t Sound_GetWaveAvgBytesPerSec(const char* fileName) {
  WaveFile file = nullptr;
  WaveFormat* format = nullptr;
  WaveChunk riff;
  uint32_t rate = 0;
  // The rate is copied out before the close below frees the format block; a file that does not
  // open answers 0.
  if (Sound_WaveOpenFile(fileName, &file, &format, &riff) == SOUND_WAVE_OK) rate = format->avgBytesPerSec;
  Sound_WaveCloseReadFile(&file, &format);
  return rate;
}

int Sound_WaveReadMemory(const void* image, int size, WaveFormat** format, uint8_t** data, uint32_t* dataSize) {
  *data = nullptr;
  *dataSize = 0;
  WaveFile file = nullptr;
  WaveChunk riff, chunk;
  // Each later step runs only while result is still SOUND_WAVE_OK, so the first error falls
  // through to the single clean-up below.
  int result = Sound_WaveOpenMemory(image, size, &file, format, &riff);
  if (result == SOUND_WAVE_OK) result = Sound_WaveStartDataRead(&file, &chunk, &riff);
  if (result == SOUND_WAVE_OK) {
    // The chunk is bounded by the image, so the block never outgrows the file.
    *data = static_cast<uint8_t*>(Mem_Alloc(chunk.size ? chunk.size : 1));
    if (!*data) result = SOUND_WAVE_NOMEMORY;
  }
  // chunk.size is passed by value as the request, so the countdown through &chunk does not change
  // how much is asked for.
  if (result == SOUND_WAVE_OK) result = Sound_WaveReadData(file, chunk.size, *data, &chunk, dataSize);
  if (result != SOUND_WAVE_OK) {
    Mem_Free(*data);
    *data = nullptr;
    *dataSize = 0;
    Sound_WaveCloseReadFile(&file, format);
    return result;
  }
  Sound_WaveCloseReadFile(&file, nullptr);
  return SOUND_WAVE_OK;
}

// ---------------------------------------------------------------- 2D samples

int Sound_IsInitialised(void) { return soundModule.soundOn && Sound3D_GetDirectSound() != nullptr; }

// Takes the lowest free slot and does not compare names, so loading one name twice fills two
// slots.
int Sound_Load(const char* name) {
  if (!Sound_IsInitialised() || !name) return -1;
  int handle = 0;
  while (handle < SOUND_MAXSAMPLES && soundModule.samples[handle].loaded) handle++;
  if (handle == SOUND_MAXSAMPLES) {
    ERROR_FATAL("Run out of samples");
    return -1;
  }
  SoundSample* sample = &soundModule.samples[handle];
  // Frees whatever the slot still holds before the assignment below overwrites its raw pointers.
  Sound_FreeSample(sample);
  *sample = SoundSample{};
  Util_StrNCpy(sample->name, name, sizeof sample->name);

  char fileName[260];
  int size = 0;
  void* image = nullptr;
  // snprintf answers the length it wanted to write, so a cut-off name is not opened: 255
  // characters plus ".wav" make 259 and fit, 256 make 260 and do not.
  if (std::snprintf(fileName, sizeof fileName, "%s.wav", name) < static_cast<int>(sizeof fileName))
    image = File_LoadBinary(fileName, &size);
  int loaded = 0;
  if (image && Sound_WaveReadMemory(image, size, &sample->format, &sample->waveData, &sample->dataSize) ==
                   SOUND_WAVE_OK) {
    const SoundResult result = Sound_CreateSampleBuffers(sample);
    if (result == SoundResult::Ok)
      loaded = 1;
    else
      ERROR_WARNING("%s", Sound_ResultName(result));
  }
  // The format and data were copied out and the RIFF file is closed, so nothing refers to the
  // image any more.
  Mem_Free(image);
  if (!loaded) {
    Sound_FreeSample(sample);
    ERROR_WARNING("Cannot load sound...");
    return -1;
  }
  // Set last, so the handle passes Sound_CheckHandle only once the buffers exist.
  sample->loaded = 1;
  return handle;
}

void Sound_Play(int handle, int flags) {
  if (!Sound_IsInitialised() || !Sound_CheckHandle(handle)) return;
  SoundSample* sample = &soundModule.samples[handle];
  SoundBuffer* buffer = sample->buffer.get();
  if (flags & SOUND_PLAY_DUPLICATE) {
    // Duplicates are taken in turn, which lets a sample overlap itself. With five of them, the
    // sixth such play comes back to the first.
    buffer = sample->duplicates[sample->nextDuplicate].get();
    sample->nextDuplicate = (sample->nextDuplicate + 1) % SOUND_MAXDUPLICATES;
  }
  buffer->Play((flags & SOUND_PLAY_LOOP) != 0);
}

void Sound_Stop(int handle) {
  if (!Sound_IsInitialised() || !Sound_CheckHandle(handle)) return;
  // Acts on the original buffer only, not on duplicates started by Sound_Play.
  soundModule.samples[handle].buffer->Stop();
}

// ---------------------------------------------------------------- CD audio

void Sound_PlayCDTrack(int track, int mode, SoundCDCallback callback) {
  if (!soundModule.soundOn) return;
  if (mode == 1) soundModule.cdLoop = 1;
  soundModule.cdTrack = track;
  soundModule.cdCallback = callback;
  // Opening the device is the first command and fails, so nothing plays.
  Sound_SendCDCommand("open cdaudio");
}

void Sound_StopCDTrack(void) { Sound_SendCDCommand("stop cdaudio"); }

void Sound_Update(int check) {
  const uint32_t now = platform::GetMilliseconds();
  // The unsigned difference stays right when the millisecond counter wraps: from 0xFFFFFF00 to
  // 0x00000F00 it gives 4096, which is past the interval of 4000.
  if (now - soundModule.cdLastCheck < SOUND_CDCHECKINTERVAL) return;
  soundModule.cdLastCheck = now;
  // Whether the track still plays cannot be asked without a drive, so it never ends.
  if (check) Sound_SendCDCommand("status cdaudio mode");
}
