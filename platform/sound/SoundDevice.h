// Sound over OpenAL Soft: one device, its listener and primary buffer, and sound
// buffers. A buffer is a block of PCM data that plays from a cursor, once or looping,
// at a volume in hundredths of a decibel (-10000 silent .. 0 full), optionally placed
// in 3D with distance attenuation. Buffers are either static (filled, then played;
// duplicates share the data and play it independently) or streaming (a ring that the
// caller refills ahead of the play cursor while it plays; it reaches OpenAL as a queue
// of short buffers copied from the ring just before they are due).
//
// Coordinates are left-handed as the engine's (+z forward); the conversion to OpenAL's
// right-handed space stays inside this layer. Single-threaded.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::sound {

enum class SoundResult : int32_t {
  Ok = 0,
  NoDriver,            // no audio device could be opened
  Allocated,           // the resource is in use (a second device, no free voice)
  AlreadyInitialised,  // the object was set up before
  BadFormat,           // the wave format is not 8- or 16-bit PCM, mono or stereo
  InvalidParam,        // an argument out of range
  InvalidCall,         // not valid in the object's state (released, streaming, ...)
  ControlUnavailable,  // the buffer was created without the control asked for
  OutOfMemory,
  BufferLost,          // never answered here: buffer memory is never taken away
  Generic,
};

// A short name for logs ("Ok", "BadFormat", ...).
const char* SoundResultName(SoundResult result);

constexpr int32_t kVolumeMin = -10000;  // hundredths of a decibel
constexpr int32_t kVolumeMax = 0;

struct SoundFormat {
  uint16_t formatTag = 1;  // 1: PCM, the only one played
  uint16_t channels = 1;
  uint32_t samplesPerSecond = 22050;
  uint32_t averageBytesPerSecond = 44100;
  uint16_t blockAlign = 2;
  uint16_t bitsPerSample = 16;
};

struct SoundBufferDesc {
  uint32_t bytes = 0;
  SoundFormat format;
  bool streaming = false;          // a ring refilled while it plays
  bool positional = false;         // placed in 3D (mono data only is spatialised)
  bool muteAtMaxDistance = false;  // silent beyond the maximum distance
};

// When a 3D setting takes effect: at once, or at the device's next commit.
enum class Apply { Immediate, Deferred };

enum class Mode3D {
  Normal,        // at its position in the world
  HeadRelative,  // its position is relative to the listener
  Disabled,      // no 3D processing: centred on the listener
};

struct Vector3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  bool operator==(const Vector3&) const = default;
};

enum : uint32_t {
  SOUNDSTATUS_PLAYING = 0x1,
  SOUNDSTATUS_LOOPING = 0x4,
};

class SoundDevice;
struct SampleData;

class SoundBuffer {
 public:
  ~SoundBuffer();
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

  // Gives one or two writable spans covering bytes from offset (two when a ring wraps);
  // bytes 0 means the whole buffer. Unlock with the same spans hands the data to playback.
  SoundResult Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                   uint32_t* secondBytes);
  SoundResult Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes);
  // Lost memory cannot happen here; kept for callers written to recover from it.
  SoundResult Restore();

  SoundResult Play(bool looping);
  SoundResult Stop();
  SoundResult SetCurrentPosition(uint32_t offset);
  // The play cursor and the position from which writing is safe, in bytes.
  SoundResult GetCurrentPosition(uint32_t* play, uint32_t* write);
  SoundResult GetStatus(uint32_t* status);
  SoundResult GetFrequency(uint32_t* frequency) const;
  SoundResult GetVolume(int32_t* volume) const;
  SoundResult SetVolume(int32_t volume);

  // 3D settings: ControlUnavailable unless the buffer was created positional.
  SoundResult SetMode(Mode3D mode, Apply apply);
  SoundResult SetMinDistance(float distance, Apply apply);
  SoundResult SetMaxDistance(float distance, Apply apply);
  SoundResult SetPosition(const Vector3& position, Apply apply);
  SoundResult GetPosition(Vector3* position) const;

  const SoundBufferDesc& GetDesc() const { return desc_; }

 private:
  friend class SoundDevice;
  friend class SoundListener;
  struct Settings3D {
    Mode3D mode = Mode3D::Normal;
    float minDistance = 1.0f;
    float maxDistance = 1.0e9f;
    Vector3 position;
  };

  SoundBuffer(SoundDevice* device, const SoundBufferDesc& desc, std::shared_ptr<SampleData> data, uint32_t source);
  template <typename Edit>
  SoundResult Change3D(Apply apply, Edit change);
  void ApplySettings();
  void ApplyGain();
  void PumpStream();
  void ClearStream();
  uint32_t StreamCursor();
  void UploadStatic();
  void ReleaseVoice();

  SoundDevice* device_;
  SoundBufferDesc desc_;
  std::shared_ptr<SampleData> data_;
  uint32_t source_;
  int32_t volume_ = 0;
  Settings3D applied_, pending_;
  bool hasPending_ = false;
  bool looping_ = false;
  uint32_t staticStart_ = 0;  // where a stopped static buffer starts playing
  // Streaming: whether the ring should play, the offset of the next piece to queue,
  // the pieces in the queue (oldest first) and the OpenAL buffers free for pieces.
  struct Piece {
    uint32_t offset, bytes, name;
  };
  bool streamPlaying_ = false;
  uint32_t streamNext_ = 0;
  std::vector<Piece> queued_;
  std::vector<uint32_t> freePieces_;
};

class SoundListener {
 public:
  SoundResult SetPosition(const Vector3& position, Apply apply);
  // front and top: the listener's forward and up directions.
  SoundResult SetOrientation(const Vector3& front, const Vector3& top, Apply apply);
  SoundResult SetRolloffFactor(float factor, Apply apply);  // 0..10
  SoundResult SetDopplerFactor(float factor, Apply apply);  // 0..10
  SoundResult CommitDeferredSettings();
  Vector3 GetPosition() const { return applied_.position; }
  float GetRolloffFactor() const { return applied_.rolloff; }

 private:
  friend class SoundDevice;
  struct Settings {
    Vector3 position;
    Vector3 front{0.0f, 0.0f, 1.0f};
    Vector3 top{0.0f, 1.0f, 0.0f};
    float rolloff = 1.0f;
    float doppler = 1.0f;
  };
  explicit SoundListener(SoundDevice* device) : device_(device) {}
  template <typename Edit>
  SoundResult ChangeSettings(Apply apply, Edit change);
  void ApplySettings();

  SoundDevice* device_;
  Settings applied_, pending_;
};

// The device's output: its format is the device's own (any asked for is accepted);
// its volume scales everything the device plays.
class SoundPrimaryBuffer {
 public:
  SoundResult SetFormat(const SoundFormat& format);
  SoundResult Play(bool looping);
  SoundResult GetVolume(int32_t* volume) const;
  SoundResult SetVolume(int32_t volume);

 private:
  friend class SoundDevice;
  SoundPrimaryBuffer() = default;
  int32_t volume_ = 0;
};

class SoundDevice {
 public:
  // Opens the system's default audio device. Only one device exists at a time: a
  // second Create answers Allocated while the first lives.
  static SoundResult Create(std::unique_ptr<SoundDevice>* device);
  ~SoundDevice();
  SoundDevice(const SoundDevice&) = delete;
  SoundDevice& operator=(const SoundDevice&) = delete;

  SoundResult CreateSoundBuffer(const SoundBufferDesc& desc, std::unique_ptr<SoundBuffer>* buffer);
  // A second buffer playing the same static data on its own.
  SoundResult DuplicateSoundBuffer(const SoundBuffer& original, std::unique_ptr<SoundBuffer>* buffer);

  SoundPrimaryBuffer* GetPrimaryBuffer() { return &primary_; }
  SoundListener* GetListener() { return &listener_; }
  // Applies every deferred setting of the listener and of the device's buffers.
  SoundResult CommitDeferredSettings();

 private:
  friend class SoundBuffer;
  friend class SoundListener;
  friend class SoundPrimaryBuffer;
  SoundDevice() : listener_(this) {}
  void Forget(SoundBuffer* buffer);

  void* device_ = nullptr;   // ALCdevice
  void* context_ = nullptr;  // ALCcontext
  SoundListener listener_;
  SoundPrimaryBuffer primary_;
  std::vector<SoundBuffer*> buffers_;
};

}  // namespace platform::sound
