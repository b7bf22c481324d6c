// Sound: start-up of the sound system, the RIFF WAVE reader (from a file for streams,
// from memory for loaded samples), a table of 2D samples and the CD-audio calls. No CD
// drive exists here: the CD calls answer as they do without a drive.
#pragma once

#include <cstdint>

#include "platform/riff/Riff.h"
#include "platform/sound/SoundDevice.h"

// WAV reader results: 0 or one of these.
enum {
  SOUND_WAVE_OK = 0,
  SOUND_WAVE_NOMEMORY = 0xE000,
  SOUND_WAVE_CANNOTOPEN = 0xE100,
  SOUND_WAVE_NOTWAVE = 0xE101,    // not RIFF/WAVE, or a bad format chunk
  SOUND_WAVE_CANNOTREAD = 0xE102,
  SOUND_WAVE_DATAENDED = 0xE103,  // the data ended early
};

enum { WAVE_FORMAT_PCM = 1 };

// The "fmt " chunk as the file lays it out: 16 bytes, the extra size, then extraSize
// extra bytes in the same block (18 + extraSize bytes in all).
#pragma pack(push, 1)
struct WaveFormat {
  uint16_t formatTag;
  uint16_t channels;
  uint32_t samplesPerSec;
  uint32_t avgBytesPerSec;
  uint16_t blockAlign;
  uint16_t bitsPerSample;
  uint16_t extraSize;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 18);

typedef platform::riff::RiffFile* WaveFile;
typedef platform::riff::RiffChunk WaveChunk;

// Sound flag := !noSound; with sound on, starts the 3D sound device (only once).
int Sound_Initialise(int noSound);
void Sound_Shutdown(void);

int Sound_WaveOpenFile(const char* fileName, WaveFile* file, WaveFormat** format, WaveChunk* riff);
// The image must stay alive until the file is closed.
int Sound_WaveOpenMemory(const void* data, int size, WaveFile* file, WaveFormat** format, WaveChunk* riff);
int Sound_WaveStartDataRead(WaveFile* file, WaveChunk* data, WaveChunk* riff);
// Reads min(size, the data chunk's remaining size) bytes and counts the chunk down.
int Sound_WaveReadData(WaveFile file, uint32_t size, void* buffer, WaveChunk* data, uint32_t* bytesRead);
int Sound_WaveCloseReadFile(WaveFile* file, WaveFormat** format);
uint32_t Sound_GetWaveAvgBytesPerSec(const char* fileName);
// A whole WAV image: its format block and a copy of its data (both from Mem_Alloc, for
// the caller to free). The data block is never larger than the image.
int Sound_WaveReadMemory(const void* image, int size, WaveFormat** format, uint8_t** data, uint32_t* dataSize);

// A buffer description for data of this format, and a lock of a buffer that restores
// a lost buffer and locks it once more (both shared with the 3D sound module).
platform::sound::SoundBufferDesc Sound_BufferDesc(const WaveFormat* format, uint32_t bytes);
platform::sound::SoundResult Sound_LockBuffer(platform::sound::SoundBuffer* buffer, uint32_t offset, uint32_t bytes,
                                              void** first, uint32_t* firstBytes, void** second,
                                              uint32_t* secondBytes);

// 2D samples: handles are slot numbers 0..SOUND_MAXSAMPLES-1, -1 for none.
enum { SOUND_MAXSAMPLES = 100, SOUND_MAXDUPLICATES = 5 };
enum { SOUND_PLAY_LOOP = 0x1, SOUND_PLAY_DUPLICATE = 0x2 };

int Sound_IsInitialised(void);
int Sound_Load(const char* name);
void Sound_Play(int handle, int flags);
void Sound_Stop(int handle);

// CD audio. The end callback would run when a checked track stopped; with no drive it never does.
typedef void (*SoundCDCallback)(void);
void Sound_PlayCDTrack(int track, int mode, SoundCDCallback callback);
void Sound_StopCDTrack(void);
void Sound_Update(int check);
