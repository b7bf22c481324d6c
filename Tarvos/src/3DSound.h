// 3DSound: the audio device, a table of loaded samples, the sounds that are playing and
// two streaming channels for long WAV files. A sample is loaded once by name and played
// many times: attached to a scene frame (it follows the frame), at a fixed position, or
// without 3D placement. Sound3D_Update, once per rendered frame, moves attached sounds,
// drops finished ones and keeps the streams filled. Without a device every call does
// nothing and answers -1, 0 or null.
#pragma once

#include <cstdint>
#include <memory>

#include "Maths.h"
#include "Sound.h"

namespace platform::scene {
class Frame;
}
namespace platform::sound {
class SoundDevice;
class SoundBuffer;
class SoundListener;
class SoundPrimaryBuffer;
}  // namespace platform::sound

enum {
  SOUND3D_MAXSAMPLES = 600,
  SOUND3D_MAXFRAMES = 20,  // registered frames: frames whose attached sounds follow them
  SOUND3D_MAXCOPIES = 3,
};

enum Sound3DPlayMode {
  SOUND3D_PLAY_ONFRAME = 0,  // follows a frame
  SOUND3D_PLAY_ATPOS = 1,    // at a fixed position
  SOUND3D_PLAY_NORMAL = 2,   // no 3D placement
};

enum {
  SOUND3D_SAMPLE_INUSE = 0x1,
  SOUND3D_SAMPLE_LOADED = 0x2,
  SOUND3D_SAMPLE_MULTI = 0x4,     // three copies, played in turn
  SOUND3D_SAMPLE_STREAMED = 0x8,  // no buffer: played through a stream channel
};

struct Sound3DSample {
  char name[260];           // the file name as loaded: the sample name and ".wav"
  uint32_t dataSize;        // streamed samples: the length of the whole file
  uint32_t avgBytesPerSec;  // streamed samples only
  uint32_t frequency;
  int32_t volume;           // -10000..0, hundredths of a decibel
  uint32_t lockOffset;
  uint8_t* waveData;        // only while loading
  WaveFormat* format;
  platform::sound::SoundBuffer* buffers[SOUND3D_MAXCOPIES];
  int nextCopy;
  uint32_t flags;
};

struct Sound3DPlayNode {
  platform::scene::Frame* frame;  // null for positional and plain sounds
  platform::sound::SoundBuffer* buffer;
  platform::sound::SoundBuffer* buffer3D;
  Sound3DPlayNode* next;
};

// A sound attached to a frame, chained from the frame's Container_AppData soundList.
// The module also keeps every record in its own list, so that a destroyed frame's
// records can be dropped even after its AppData is gone.
struct Sound3DFrameSound {
  platform::sound::SoundBuffer* buffer3D;
  Vec3 lastPosition;
  Sound3DFrameSound* next;
  platform::scene::Frame* frame;
  Sound3DFrameSound* moduleNext;
};

struct Sound3DStream {
  int open;
  WaveFormat* format;
  WaveFile file;
  WaveChunk data, riff;
  uint32_t dataSize;
  uint32_t bufferSize;  // 4 chunks
  uint32_t chunkSize;   // 0.75 s
  uint32_t writePosition;
  uint32_t bytesPlayed;
  uint32_t refillMark;
  uint32_t lastPlayCursor;
  int stopPending;
  int finished;  // the file has no more data
  int looping;
  int active;
  platform::sound::SoundBuffer* buffer;
};

// Starts the device once; a second call answers success and keeps the first device.
// Without a device it warns and answers success with the module uninitialised.
int Sound3D_Initialise(void);
void Sound3D_Shutdown(void);
int Sound3D_Load(const char* name, int streamed, int multi, int volume);
int Sound3D_Play(int mode, platform::scene::Frame* frame, int sample, int loop, const Vec3* position);
void Sound3D_StopSound(int handle);
platform::sound::SoundBuffer* Sound3D_GetSoundBuffer(int handle);
void Sound3D_Update(void);
int Sound3D_CheckVolumeLimits(int volume);
void Sound3D_SetDefaultVolume(void);
int Sound3D_GetMasterVolume(void);
platform::sound::SoundDevice* Sound3D_GetDirectSound(void);
platform::sound::SoundPrimaryBuffer* Sound3D_GetPrimaryBuffer(void);
platform::sound::SoundListener* Sound3D_GetListener(void);
platform::sound::SoundBuffer* Sound3D_GetStreamBuffer(int channel);

// What the module holds, for its tests: the sample slots, the stream channels (0 one-shot,
// 1 looping) and the registered frames.
const Sound3DSample* Sound3D_GetSample(int sample);
const Sound3DStream* Sound3D_GetStream(int channel);
int Sound3D_IsFrameRegistered(const platform::scene::Frame* frame);
int Sound3D_CountPlaying(void);
