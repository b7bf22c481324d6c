/*
 * Plays sample buffers through OpenAL behind an interface of lockable byte buffers, play cursors
 * and immediate or deferred 3D settings. The device owns the context and keeps raw pointers to its
 * buffers, which enter themselves on construction and leave on destruction. Static buffers upload
 * all their bytes on Unlock and may share them with duplicates; streaming rings are copied piece
 * by piece by PumpStream, which runs only when certain buffer calls are made, so a playing ring
 * needs regular polling. Listener changes reach every buffer, because rolloff and muting by
 * distance are set per source.
 */
#include "platform/sound/SoundDevice.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::sound {

// The bytes of a static buffer, shared by its duplicates, and its OpenAL buffer.
struct SampleData {
  std::vector<uint8_t> bytes;
  ALuint buffer = 0;
  ~SampleData() {
    // buffer is 0 for a ring, and also after the device has shut down and deleted it, so no OpenAL
    // call is made without a context.
    if (buffer) alDeleteBuffers(1, &buffer);
  }
};

namespace {

// Set by Create and cleared by the destructor; a second Create in between answers Allocated.
SoundDevice* g_device = nullptr;  // the one open device

// Small enough that every size and offset fits the signed ALsizei and ALint they are cast to.
constexpr uint32_t kMaxBufferBytes = 0x0FFFFFFF;
// A streaming ring reaches OpenAL as pieces of about 1/16 of the ring, queued at most
// this many ahead of the one playing: enough to ride over a slow frame, short enough
// that a refill written one piece ahead of the cursor is heard.
constexpr size_t kPiecesQueued = 4;
// Two more than can be queued, so a refill finds a free buffer. A ring's buffers are always either
// in queued_ or in freePieces_.
constexpr size_t kPieceBuffers = kPiecesQueued + 2;
// Voices the device is asked for: every loaded sample copy holds one.
constexpr ALCint kVoices = 2048;

// Whatever isn't mono counts as stereo and whatever isn't 8 bits as 16, so the format must have
// passed FormatPlayable first.
ALenum AlFormat(const SoundFormat& f) {
  if (f.channels == 1) return f.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
  return f.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

bool FormatPlayable(const SoundFormat& f) {
  // The blockAlign test (2 channels of 16 bits must give 4) also guarantees that it isn't zero,
  // which the alignment and piece arithmetic rely on.
  return f.formatTag == 1 && (f.channels == 1 || f.channels == 2) &&
         (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.blockAlign == f.channels * f.bitsPerSample / 8 &&
         f.samplesPerSecond >= 100 && f.samplesPerSecond <= 200000;
}

// Volume is in hundredths of a decibel: 0 gives gain 1, -2000 (-20 dB) gives 0.1.
float VolumeToGain(int32_t volume) { return std::pow(10.0f, static_cast<float>(volume) / 2000.0f); }

bool VolumeValid(int32_t volume) { return volume >= kVolumeMin && volume <= kVolumeMax; }

// The engine's space is left-handed with +z forward; OpenAL's is right-handed with -z forward.
void ToAl(const Vector3& v, ALfloat out[3]) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = -v.z;
}

float Distance(const Vector3& a, const Vector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// AlignDown(1003, 4) is 1000. An align of 0 returns the value unchanged instead of dividing by
// zero.
uint32_t AlignDown(uint32_t value, uint32_t align) { return align ? value - value % align : value; }

}  // namespace

const char* SoundResultName(SoundResult result) {
  switch (result) {
    case SoundResult::Ok: return "Ok";
    case SoundResult::NoDriver: return "NoDriver";
    case SoundResult::Allocated: return "Allocated";
    case SoundResult::AlreadyInitialised: return "AlreadyInitialised";
    case SoundResult::BadFormat: return "BadFormat";
    case SoundResult::InvalidParam: return "InvalidParam";
    case SoundResult::InvalidCall: return "InvalidCall";
    case SoundResult::ControlUnavailable: return "ControlUnavailable";
    case SoundResult::OutOfMemory: return "OutOfMemory";
    case SoundResult::BufferLost: return "BufferLost";
    case SoundResult::Generic: return "Generic";
  }
  return "Unknown";
}

// ---------------------------------------------------------------- device

SoundResult SoundDevice::Create(std::unique_ptr<SoundDevice>* device) {
  if (!device) return SoundResult::InvalidParam;
  // Resetting first matters when the caller passes the pointer that holds the open device: its
  // destructor clears g_device, and the test below then lets a new one be made.
  device->reset();
  if (g_device) return SoundResult::Allocated;
  ALCdevice* alDevice = alcOpenDevice(nullptr);
  if (!alDevice) return SoundResult::NoDriver;
  // The attribute list is pairs ended by a 0. The counts are requests, so creating a source can
  // still fail later.
  const ALCint attributes[] = {ALC_MONO_SOURCES, kVoices, ALC_STEREO_SOURCES, kVoices, 0};
  ALCcontext* context = alcCreateContext(alDevice, attributes);
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(alDevice);
    return SoundResult::NoDriver;
  }
  std::unique_ptr<SoundDevice> created(new SoundDevice());
  created->device_ = alDevice;
  created->context_ = context;
  // With this model the gain stops falling at the maximum distance but doesn't reach silence;
  // ApplyGain does the muting for buffers that ask for it.
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  created->listener_.ApplySettings();
  g_device = created.get();
  *device = std::move(created);
  return SoundResult::Ok;
}

SoundDevice::~SoundDevice() {
  // Buffers that outlive the device lose their voices and answer InvalidCall.
  for (SoundBuffer* buffer : buffers_) buffer->ReleaseVoice();
  for (SoundBuffer* buffer : buffers_) {
    buffer->device_ = nullptr;
    if (buffer->data_ && buffer->data_->buffer) {
      alDeleteBuffers(1, &buffer->data_->buffer);
      // Duplicates share this data: zeroing the name keeps the next one in the loop, and later
      // ~SampleData, from deleting it again.
      buffer->data_->buffer = 0;
    }
  }
  buffers_.clear();
  // A context must not be current when it is destroyed, and the device can be closed only once its
  // contexts are gone.
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(static_cast<ALCcontext*>(context_));
  alcCloseDevice(static_cast<ALCdevice*>(device_));
  if (g_device == this) g_device = nullptr;
}

SoundResult SoundDevice::CreateSoundBuffer(const SoundBufferDesc& desc, std::unique_ptr<SoundBuffer>* buffer) {
  if (!buffer) return SoundResult::InvalidParam;
  buffer->reset();
  if (!FormatPlayable(desc.format)) return SoundResult::BadFormat;
  if (desc.bytes < desc.format.blockAlign || desc.bytes > kMaxBufferBytes) return SoundResult::InvalidParam;
  // A ring must hold whole sample frames, or the channels would get out of step at the wrap. A
  // static buffer may have a ragged end, which UploadStatic cuts off.
  if (desc.streaming && desc.bytes % desc.format.blockAlign != 0) return SoundResult::InvalidParam;

  auto data = std::make_shared<SampleData>();
  // Fills with silence: 8-bit samples are unsigned with their middle at 0x80, 16-bit ones are
  // signed around 0.
  data->bytes.assign(desc.bytes, desc.format.bitsPerSample == 8 ? 0x80 : 0x00);
  // Clears any error left by earlier calls, so the checks below see only their own.
  alGetError();
  if (!desc.streaming) {
    alGenBuffers(1, &data->buffer);
    if (alGetError() != AL_NO_ERROR) return SoundResult::OutOfMemory;
  }
  ALuint source = 0;
  alGenSources(1, &source);
  // On this return data is the last holder of the sample buffer, so ~SampleData frees it.
  if (alGetError() != AL_NO_ERROR) return SoundResult::Allocated;
  std::unique_ptr<SoundBuffer> created(new SoundBuffer(this, desc, std::move(data), source));
  if (desc.streaming) {
    for (size_t i = 0; i < kPieceBuffers; i++) {
      ALuint piece = 0;
      alGenBuffers(1, &piece);
      // Dropping created here runs its destructor, which deletes the source and the pieces made so
      // far and takes it off the device's list.
      if (alGetError() != AL_NO_ERROR) return SoundResult::OutOfMemory;
      created->freePieces_.push_back(piece);
    }
  } else {
    created->UploadStatic();
  }
  *buffer = std::move(created);
  return SoundResult::Ok;
}

SoundResult SoundDevice::DuplicateSoundBuffer(const SoundBuffer& original, std::unique_ptr<SoundBuffer>* buffer) {
  if (!buffer) return SoundResult::InvalidParam;
  buffer->reset();
  // Only static buffers can be duplicated: a ring's pieces belong to one source and one play
  // position.
  if (original.device_ != this || original.desc_.streaming) return SoundResult::InvalidCall;
  alGetError();
  ALuint source = 0;
  alGenSources(1, &source);
  if (alGetError() != AL_NO_ERROR) return SoundResult::Allocated;
  // The copy shares the bytes and the OpenAL buffer but has its own source, so it plays at its own
  // position. Writing through either one changes both.
  std::unique_ptr<SoundBuffer> created(new SoundBuffer(this, original.desc_, original.data_, source));
  created->volume_ = original.volume_;
  // Settings still deferred on the original are not inherited; the copy starts from what is in
  // force.
  created->applied_ = created->pending_ = original.applied_;
  created->ApplySettings();
  *buffer = std::move(created);
  return SoundResult::Ok;
}

SoundResult SoundDevice::CommitDeferredSettings() {
  // The listener goes first so that the buffers are worked out against its new position. Its
  // ApplySettings already refreshes all of them with their old settings; the loop repeats it only
  // for those with pending ones.
  listener_.applied_ = listener_.pending_;
  listener_.ApplySettings();
  for (SoundBuffer* buffer : buffers_) {
    if (!buffer->hasPending_) continue;
    buffer->applied_ = buffer->pending_;
    buffer->hasPending_ = false;
    buffer->ApplySettings();
  }
  return SoundResult::Ok;
}

void SoundDevice::Forget(SoundBuffer* buffer) {
  buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), buffer), buffers_.end());
}

// ---------------------------------------------------------------- listener

void SoundListener::ApplySettings() {
  ALfloat position[3], orientation[6];
  ToAl(applied_.position, position);
  // OpenAL takes the orientation as six floats, front then top; both need the same z flip as
  // positions.
  ToAl(applied_.front, orientation);
  ToAl(applied_.top, orientation + 3);
  alListenerfv(AL_POSITION, position);
  alListenerfv(AL_ORIENTATION, orientation);
  alDopplerFactor(applied_.doppler);
  // OpenAL keeps rolloff per source, and muting at maximum distance depends on where the listener
  // is, so each buffer has to be worked out again.
  for (SoundBuffer* buffer : device_->buffers_) buffer->ApplySettings();
}

template <typename Edit>
SoundResult SoundListener::ChangeSettings(Apply apply, Edit change) {
  // The edit runs on both copies instead of copying pending_ over applied_, which would also bring
  // in earlier deferred changes before their commit.
  change(pending_);
  if (apply == Apply::Immediate) {
    change(applied_);
    ApplySettings();
  }
  return SoundResult::Ok;
}

SoundResult SoundListener::SetPosition(const Vector3& position, Apply apply) {
  return ChangeSettings(apply, [&position](Settings& s) { s.position = position; });
}

SoundResult SoundListener::SetOrientation(const Vector3& front, const Vector3& top, Apply apply) {
  return ChangeSettings(apply, [&front, &top](Settings& s) {
    s.front = front;
    s.top = top;
  });
}

SoundResult SoundListener::SetRolloffFactor(float factor, Apply apply) {
  // Written as a negated range so that NaN, which fails every comparison, is rejected too.
  if (!(factor >= 0.0f && factor <= 10.0f)) return SoundResult::InvalidParam;
  return ChangeSettings(apply, [factor](Settings& s) { s.rolloff = factor; });
}

SoundResult SoundListener::SetDopplerFactor(float factor, Apply apply) {
  if (!(factor >= 0.0f && factor <= 10.0f)) return SoundResult::InvalidParam;
  return ChangeSettings(apply, [factor](Settings& s) { s.doppler = factor; });
}

SoundResult SoundListener::CommitDeferredSettings() { return device_->CommitDeferredSettings(); }

// ---------------------------------------------------------------- primary buffer

SoundResult SoundPrimaryBuffer::SetFormat(const SoundFormat& format) {
  // The format is only checked; it is neither stored nor handed to OpenAL.
  return FormatPlayable(format) ? SoundResult::Ok : SoundResult::BadFormat;
}

SoundResult SoundPrimaryBuffer::Play(bool) { return SoundResult::Ok; }

SoundResult SoundPrimaryBuffer::GetVolume(int32_t* volume) const {
  if (!volume) return SoundResult::InvalidParam;
  *volume = volume_;
  return SoundResult::Ok;
}

SoundResult SoundPrimaryBuffer::SetVolume(int32_t volume) {
  if (!VolumeValid(volume)) return SoundResult::InvalidParam;
  volume_ = volume;
  // Listener gain scales every source, so this acts as a master volume on top of each buffer's
  // own.
  alListenerf(AL_GAIN, VolumeToGain(volume));
  return SoundResult::Ok;
}

// ---------------------------------------------------------------- buffers

SoundBuffer::SoundBuffer(SoundDevice* device, const SoundBufferDesc& desc, std::shared_ptr<SampleData> data,
                         uint32_t source)
    : device_(device), desc_(desc), data_(std::move(data)), source_(source) {
  // The device must outlive this call only: its destructor sets device_ to null on the buffers
  // still listed. ApplySettings reads the listener through device_, so device_ has to be set by
  // then.
  device_->buffers_.push_back(this);
  ApplySettings();
}

SoundBuffer::~SoundBuffer() {
  // After the device is gone the source and pieces are already deleted and there is no list to
  // leave.
  if (!device_) return;
  ReleaseVoice();
  device_->Forget(this);
}

void SoundBuffer::ReleaseVoice() {
  // ClearStream moves queued pieces to freePieces_, so the one loop below deletes them all; the
  // source goes first so that nothing holds them.
  ClearStream();
  alDeleteSources(1, &source_);
  for (const ALuint piece : freePieces_) alDeleteBuffers(1, &piece);
  freePieces_.clear();
}

void SoundBuffer::ApplyGain() {
  float gain = VolumeToGain(volume_);
  if (desc_.positional && desc_.muteAtMaxDistance && applied_.mode != Mode3D::Disabled) {
    // In the modes other than Normal the position is already relative to the listener, so the
    // distance is taken from Vector3{} and not from the listener's position.
    const Vector3 from = applied_.mode == Mode3D::Normal ? device_->listener_.GetPosition() : Vector3{};
    if (Distance(applied_.position, from) > applied_.maxDistance) gain = 0.0f;
  }
  alSourcef(source_, AL_GAIN, gain);
}

void SoundBuffer::ApplySettings() {
  ALfloat position[3] = {0.0f, 0.0f, 0.0f};
  const bool placed = desc_.positional && applied_.mode != Mode3D::Disabled;
  if (placed) ToAl(applied_.position, position);
  // A buffer that isn't placed sits at the listener itself, relative, at 0,0,0 and with rolloff 0,
  // so neither distance nor direction affects it. Normal mode uses world coordinates; the
  // remaining placed mode keeps its position relative to the listener.
  alSourcei(source_, AL_SOURCE_RELATIVE, placed && applied_.mode == Mode3D::Normal ? AL_FALSE : AL_TRUE);
  alSourcefv(source_, AL_POSITION, position);
  // Full gain up to the minimum distance, then an inverse fall: with minimum 2 and rolloff 1,
  // distance 8 gives 2 / (2 + 6) = 0.25.
  alSourcef(source_, AL_REFERENCE_DISTANCE, applied_.minDistance);
  alSourcef(source_, AL_MAX_DISTANCE, applied_.maxDistance);
  alSourcef(source_, AL_ROLLOFF_FACTOR, placed ? device_->listener_.GetRolloffFactor() : 0.0f);
  ApplyGain();
}

void SoundBuffer::UploadStatic() {
  // OpenAL cannot refill a buffer that a voice holds: the copies let go of it first.
  for (SoundBuffer* other : device_->buffers_) {
    // Sharing the same data_ is what marks a copy; the buffer itself is among them. Playing copies
    // stop here and need a new Play.
    if (other->data_ != data_) continue;
    alSourceStop(other->source_);
    alSourcei(other->source_, AL_BUFFER, 0);
  }
  const uint32_t bytes = AlignDown(static_cast<uint32_t>(data_->bytes.size()), desc_.format.blockAlign);
  alBufferData(data_->buffer, AlFormat(desc_.format), data_->bytes.data(), static_cast<ALsizei>(bytes),
               static_cast<ALsizei>(desc_.format.samplesPerSecond));
}

SoundResult SoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                              uint32_t* secondBytes) {
  if (!device_) return SoundResult::InvalidCall;
  if (!first || !firstBytes) return SoundResult::InvalidParam;
  const uint32_t size = static_cast<uint32_t>(data_->bytes.size());
  // A length of 0 means the whole buffer, whatever offset was passed.
  if (bytes == 0) {
    offset = 0;
    bytes = size;
  }
  if (offset >= size || bytes > size) return SoundResult::InvalidParam;
  // A range that passes the end wraps to the start: in 1000 bytes, offset 900 and length 200 give
  // 100 bytes at 900 and 100 at 0. Without a wrap, second is null and its length 0.
  const uint32_t head = std::min(bytes, size - offset);
  *first = data_->bytes.data() + offset;
  *firstBytes = head;
  if (second) *second = head < bytes ? data_->bytes.data() : nullptr;
  if (secondBytes) *secondBytes = bytes - head;
  if (head < bytes && !second) return SoundResult::InvalidParam;
  return SoundResult::Ok;
}

SoundResult SoundBuffer::Unlock(void* first, uint32_t, void*, uint32_t) {
  if (!device_) return SoundResult::InvalidCall;
  const uint8_t* begin = data_->bytes.data();
  const uint8_t* at = static_cast<const uint8_t*>(first);
  // The first pointer has to lie within this buffer's bytes. The whole buffer is uploaded, not
  // just the locked range.
  if (!at || at < begin || at >= begin + data_->bytes.size()) return SoundResult::InvalidParam;
  // A ring is read when its pieces are queued; static data goes to OpenAL now.
  if (!desc_.streaming) UploadStatic();
  return SoundResult::Ok;
}

SoundResult SoundBuffer::Restore() { return device_ ? SoundResult::Ok : SoundResult::InvalidCall; }

SoundResult SoundBuffer::Play(bool looping) {
  if (!device_) return SoundResult::InvalidCall;
  // Set before pumping, because PumpStream reads looping_ to decide whether to wrap at the end of
  // the ring.
  looping_ = looping;
  if (desc_.streaming) {
    streamPlaying_ = true;
    PumpStream();
    return SoundResult::Ok;
  }
  ALint state = AL_STOPPED;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  // Set before the early return, so calling Play on a sounding buffer can still switch looping on
  // or off.
  alSourcei(source_, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
  if (state == AL_PLAYING) return SoundResult::Ok;
  // A paused voice resumes where it was. Any other one may have lost its buffer in UploadStatic,
  // so it is attached again and starts at staticStart_, which is used once and then reset.
  if (state != AL_PAUSED) {
    alSourcei(source_, AL_BUFFER, static_cast<ALint>(data_->buffer));
    alSourcei(source_, AL_BYTE_OFFSET, static_cast<ALint>(staticStart_));
    staticStart_ = 0;
  }
  alSourcePlay(source_);
  return SoundResult::Ok;
}

SoundResult SoundBuffer::Stop() {
  if (!device_) return SoundResult::InvalidCall;
  if (desc_.streaming) {
    // The cursor has to be read before ClearStream, which empties the queue it is computed from.
    // The next Play then queues again from the sample that was being heard, not from the end of
    // what was queued.
    const uint32_t cursor = StreamCursor();
    ClearStream();
    streamPlaying_ = false;
    streamNext_ = cursor;
    return SoundResult::Ok;
  }
  // A stopped voice forgets its offset; a paused one keeps it, as a stopped buffer must.
  ALint state = AL_STOPPED;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  if (state == AL_PLAYING) alSourcePause(source_);
  return SoundResult::Ok;
}

SoundResult SoundBuffer::SetCurrentPosition(uint32_t offset) {
  if (!device_) return SoundResult::InvalidCall;
  if (offset >= data_->bytes.size()) return SoundResult::InvalidParam;
  // Rounded down to a whole sample frame, so playback can't start in the middle of a sample or on
  // the wrong channel.
  offset = AlignDown(offset, desc_.format.blockAlign);
  if (desc_.streaming) {
    // Pieces already queued hold sound from the old position and are dropped. PumpStream does
    // nothing unless the ring is playing; otherwise streamNext_ waits for Play.
    ClearStream();
    streamNext_ = offset;
    PumpStream();
    return SoundResult::Ok;
  }
  ALint state = AL_INITIAL;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  if (state == AL_PLAYING || state == AL_PAUSED)
    alSourcei(source_, AL_BYTE_OFFSET, static_cast<ALint>(offset));
  else
    staticStart_ = offset;
  return SoundResult::Ok;
}

SoundResult SoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) {
  if (!device_) return SoundResult::InvalidCall;
  uint32_t cursor = 0, safe = 0;
  if (desc_.streaming) {
    // Retires finished pieces and refills the queue first, so a caller polling the cursor keeps
    // the ring playing.
    PumpStream();
    cursor = StreamCursor();
    // The write position is the first byte not yet copied to OpenAL. Bytes between play and write
    // are already queued, so changing them isn't heard until the next round.
    safe = streamNext_ % static_cast<uint32_t>(data_->bytes.size());
  } else {
    ALint state = AL_INITIAL, offset = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    alGetSourcei(source_, AL_BYTE_OFFSET, &offset);
    cursor = state == AL_PLAYING || state == AL_PAUSED ? static_cast<uint32_t>(std::max(offset, 0)) : staticStart_;
    cursor %= static_cast<uint32_t>(data_->bytes.size());
    safe = cursor;
  }
  if (play) *play = cursor;
  if (write) *write = safe;
  return SoundResult::Ok;
}

SoundResult SoundBuffer::GetStatus(uint32_t* status) {
  if (!device_) return SoundResult::InvalidCall;
  if (!status) return SoundResult::InvalidParam;
  bool playing = false;
  if (desc_.streaming) {
    // Pumping first lets a one-shot ring that has played out clear streamPlaying_ before it is
    // reported.
    PumpStream();
    playing = streamPlaying_;
  } else {
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    playing = state == AL_PLAYING;
  }
  *status = playing ? (SOUNDSTATUS_PLAYING | (looping_ ? uint32_t{SOUNDSTATUS_LOOPING} : 0u)) : 0;
  return SoundResult::Ok;
}

SoundResult SoundBuffer::GetFrequency(uint32_t* frequency) const {
  if (!device_) return SoundResult::InvalidCall;
  if (!frequency) return SoundResult::InvalidParam;
  *frequency = desc_.format.samplesPerSecond;
  return SoundResult::Ok;
}

SoundResult SoundBuffer::GetVolume(int32_t* volume) const {
  if (!device_) return SoundResult::InvalidCall;
  if (!volume) return SoundResult::InvalidParam;
  *volume = volume_;
  return SoundResult::Ok;
}

SoundResult SoundBuffer::SetVolume(int32_t volume) {
  if (!device_) return SoundResult::InvalidCall;
  if (!VolumeValid(volume)) return SoundResult::InvalidParam;
  volume_ = volume;
  ApplyGain();
  return SoundResult::Ok;
}

// A 3D setting goes to the pending settings, and to the applied ones at once when asked.
template <typename Edit>
SoundResult SoundBuffer::Change3D(Apply apply, Edit change) {
  if (!device_) return SoundResult::InvalidCall;
  if (!desc_.positional) return SoundResult::ControlUnavailable;
  // Every change reaches pending_, even an immediate one, so a later commit doesn't bring back an
  // older value.
  change(pending_);
  if (apply == Apply::Immediate) {
    change(applied_);
    ApplySettings();
  } else {
    hasPending_ = true;
  }
  return SoundResult::Ok;
}

SoundResult SoundBuffer::SetMode(Mode3D mode, Apply apply) {
  return Change3D(apply, [mode](Settings3D& s) { s.mode = mode; });
}

SoundResult SoundBuffer::SetMinDistance(float distance, Apply apply) {
  // The negated test turns away NaN as well as zero and negative distances.
  if (!(distance > 0.0f)) return SoundResult::InvalidParam;
  return Change3D(apply, [distance](Settings3D& s) { s.minDistance = distance; });
}

SoundResult SoundBuffer::SetMaxDistance(float distance, Apply apply) {
  if (!(distance > 0.0f)) return SoundResult::InvalidParam;
  return Change3D(apply, [distance](Settings3D& s) { s.maxDistance = distance; });
}

SoundResult SoundBuffer::SetPosition(const Vector3& position, Apply apply) {
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
    return SoundResult::InvalidParam;
  return Change3D(apply, [&position](Settings3D& s) { s.position = position; });
}

SoundResult SoundBuffer::GetPosition(Vector3* position) const {
  if (!device_) return SoundResult::InvalidCall;
  if (!desc_.positional) return SoundResult::ControlUnavailable;
  if (!position) return SoundResult::InvalidParam;
  *position = applied_.position;
  return SoundResult::Ok;
}

// ---------------------------------------------------------------- streaming rings

uint32_t SoundBuffer::StreamCursor() {
  const uint32_t size = static_cast<uint32_t>(data_->bytes.size());
  // With nothing queued the cursor is where the next piece would start. streamNext_ may equal size
  // at the end of the ring, which the modulo turns into 0.
  if (queued_.empty()) return streamNext_ % size;
  ALint offset = 0;
  alGetSourcei(source_, AL_BYTE_OFFSET, &offset);
  // OpenAL counts the offset from the start of the first queued piece, across piece borders. In a
  // ring of 1000 bytes, a front piece at 900 and an offset of 150 give 1050 % 1000 = 50.
  return static_cast<uint32_t>((queued_.front().offset + static_cast<uint64_t>(std::max(offset, 0))) % size);
}

void SoundBuffer::ClearStream() {
  // Pieces not yet played can't be unqueued one at a time; stopping the source and setting buffer
  // 0 releases the whole queue, after which they may be refilled.
  alSourceStop(source_);
  alSourcei(source_, AL_BUFFER, 0);
  for (const Piece& piece : queued_) freePieces_.push_back(piece.name);
  queued_.clear();
}

void SoundBuffer::PumpStream() {
  if (!streamPlaying_) return;
  const uint32_t size = static_cast<uint32_t>(data_->bytes.size());
  const uint32_t align = desc_.format.blockAlign;
  // A ring of 176400 bytes with align 4 gives 11025, rounded down to 11024; the 16 bytes left at
  // the end make a short piece. The max keeps tiny rings from getting a piece of 0 bytes, which
  // would never advance.
  const uint32_t piece = std::max(align, AlignDown(size / 16, align));

  ALint processed = 0;
  alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
  // OpenAL gives pieces back in the order they were queued, so the name returned belongs to the
  // front of queued_. Taking them off before the restart below keeps a starved source from playing
  // them again.
  for (; processed > 0 && !queued_.empty(); processed--) {
    ALuint name = 0;
    alSourceUnqueueBuffers(source_, 1, &name);
    freePieces_.push_back(name);
    queued_.erase(queued_.begin());
  }
  while (queued_.size() < kPiecesQueued && !freePieces_.empty()) {
    if (streamNext_ >= size) {
      // A one-shot ring queues nothing past its end, but what is already queued still plays out.
      if (!looping_) break;
      streamNext_ = 0;
    }
    // A piece never crosses the end of the ring, so it is one continuous copy. Its bytes are taken
    // now; later writes to that region count only when it is queued again.
    const uint32_t bytes = std::min(piece, size - streamNext_);
    const ALuint name = freePieces_.back();
    freePieces_.pop_back();
    alBufferData(name, AlFormat(desc_.format), data_->bytes.data() + streamNext_, static_cast<ALsizei>(bytes),
                 static_cast<ALsizei>(desc_.format.samplesPerSecond));
    alSourceQueueBuffers(source_, 1, &name);
    queued_.push_back(Piece{streamNext_, bytes, name});
    streamNext_ += bytes;
  }
  ALint state = AL_STOPPED;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  if (state == AL_PLAYING) return;
  if (!queued_.empty()) {
    // Started, or starved by a long pause between calls: play on from the queue.
    alSourcePlay(source_);
  } else {
    streamPlaying_ = false;  // a one-shot ring played out
    // Rewinds, so the next Play starts from the beginning of the ring.
    streamNext_ = 0;
  }
}

}  // namespace platform::sound
