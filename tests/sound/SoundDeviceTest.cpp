// The OpenAL sound layer on a real device: OpenAL Soft's null driver (silent, real time)
// for playback state, and its wave driver (which writes the mix to a file) to check that
// what is played reaches the output.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/riff/Riff.h"
#include "platform/sound/SoundDevice.h"
#include "common/TestHome.h"

using namespace platform::sound;
using namespace std::chrono_literals;

namespace {

// Exercises the device, its buffers and its listener directly, without the game's sound module.
// Most tests get a fresh device from the fixture, describe a buffer with StaticDesc, fill it with
// FillTone, play it and poll its status or cursor in real time. One device can exist at a time, so
// the fixture's device must be gone before the next test creates its own. The last test works
// apart from the fixture: a child process plays the tone into a file and the parent measures the
// samples in it.
SoundFormat Mono16(uint32_t rate = 22050) {
  SoundFormat f;
  f.channels = 1;
  f.bitsPerSample = 16;
  f.blockAlign = 2;
  f.samplesPerSecond = rate;
  f.averageBytesPerSecond = rate * 2;
  return f;
}

// The size is in bytes, so tests write 2 * samples; at 22050 samples per second 2 * 2205 bytes
// last 0.1 s. Without positional the buffer refuses 3D settings. Tests that want a ring set
// streaming themselves.
SoundBufferDesc StaticDesc(uint32_t bytes, bool positional = false) {
  SoundBufferDesc desc;
  desc.bytes = bytes;
  desc.format = Mono16();
  desc.positional = positional;
  return desc;
}

// Writes a full-scale 1 kHz tone over the whole buffer.
void FillTone(SoundBuffer& buffer) {
  void *first = nullptr, *second = nullptr;
  uint32_t firstBytes = 0, secondBytes = 0;
  // Offset 0 and length 0 lock the whole buffer as one span, so the tone is written through the
  // first pointer alone. A failed assertion leaves just this helper, not the calling test.
  ASSERT_EQ(buffer.Lock(0, 0, &first, &firstBytes, &second, &secondBytes), SoundResult::Ok);
  auto* samples = static_cast<int16_t*>(first);
  // Counts 16-bit samples, not bytes. One period of the tone is about 22 samples, and a peak of
  // 30000 stays inside the 16-bit range of 32767.
  for (uint32_t i = 0; i < firstBytes / 2; i++)
    samples[i] = static_cast<int16_t>(30000.0 * std::sin(2.0 * 3.14159265 * 1000.0 * i / 22050.0));
  ASSERT_EQ(buffer.Unlock(first, firstBytes, second, secondBytes), SoundResult::Ok);
}

bool IsPlaying(SoundBuffer& buffer) {
  uint32_t status = 0;
  EXPECT_EQ(buffer.GetStatus(&status), SoundResult::Ok);
  return (status & SOUNDSTATUS_PLAYING) != 0;
}

// Polls until the buffer stops, for at most the given time.
bool WaitUntilStopped(SoundBuffer& buffer, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (!IsPlaying(buffer)) return true;
    std::this_thread::sleep_for(10ms);
  }
  // One last look, for a buffer that stopped during the final sleep.
  return !IsPlaying(buffer);
}

class SoundDeviceTest : public ::testing::Test {
 protected:
  // The device is a member of the fixture, so it is closed with it after each test, later than the
  // buffers, which are locals of the test body.
  void SetUp() override { ASSERT_EQ(SoundDevice::Create(&device), SoundResult::Ok); }
  std::unique_ptr<SoundDevice> device;
};

}  // namespace

TEST_F(SoundDeviceTest, OnlyOneDeviceAtATime) {
  std::unique_ptr<SoundDevice> second;
  EXPECT_EQ(SoundDevice::Create(&second), SoundResult::Allocated);
  EXPECT_EQ(second, nullptr);
  // Closing the first device frees the place, so the same call that was refused above now
  // succeeds.
  device.reset();
  EXPECT_EQ(SoundDevice::Create(&second), SoundResult::Ok);
  EXPECT_NE(second, nullptr);
}

TEST_F(SoundDeviceTest, RefusesFormatsItCannotPlay) {
  // Each row breaks one property and keeps the others consistent, so the refusal has a single
  // cause: 24-bit mono has its proper alignment of 3, and three 16-bit channels have 6. For the
  // wrong alignment, two 16-bit channels would need 4 but get 2.
  struct Case {
    const char* what;
    uint16_t tag, channels, bits, align;
  } cases[] = {
      {"compressed", 2, 1, 16, 2},      {"24-bit", 1, 1, 24, 3},          {"three channels", 1, 3, 16, 6},
      {"wrong block align", 1, 2, 16, 2}, {"no channels", 1, 0, 16, 0},
  };
  for (const Case& c : cases) {
    SoundBufferDesc desc = StaticDesc(1000);
    desc.format.formatTag = c.tag;
    desc.format.channels = c.channels;
    desc.format.bitsPerSample = c.bits;
    desc.format.blockAlign = c.align;
    std::unique_ptr<SoundBuffer> buffer;
    EXPECT_EQ(device->CreateSoundBuffer(desc, &buffer), SoundResult::BadFormat) << c.what;
    // A refused creation leaves the caller's pointer empty.
    EXPECT_EQ(buffer, nullptr) << c.what;
  }
  std::unique_ptr<SoundBuffer> buffer;
  // The format is valid here, so an empty buffer is reported as a bad parameter and not as a bad
  // format.
  EXPECT_EQ(device->CreateSoundBuffer(StaticDesc(0), &buffer), SoundResult::InvalidParam);
}

TEST_F(SoundDeviceTest, OneShotPlaysAndStopsByItself) {
  std::unique_ptr<SoundBuffer> buffer;
  ASSERT_EQ(device->CreateSoundBuffer(StaticDesc(2 * 1100), &buffer), SoundResult::Ok);  // 0.05 s
  FillTone(*buffer);
  // A new buffer is silent until Play, even after it has been filled.
  EXPECT_FALSE(IsPlaying(*buffer));
  ASSERT_EQ(buffer->Play(false), SoundResult::Ok);
  EXPECT_TRUE(IsPlaying(*buffer));
  EXPECT_TRUE(WaitUntilStopped(*buffer, 2000ms));
}

TEST_F(SoundDeviceTest, LoopingPlaysOnUntilStoppedAndKeepsItsCursor) {
  std::unique_ptr<SoundBuffer> buffer;
  ASSERT_EQ(device->CreateSoundBuffer(StaticDesc(2 * 1100), &buffer), SoundResult::Ok);
  FillTone(*buffer);
  ASSERT_EQ(buffer->Play(true), SoundResult::Ok);
  std::this_thread::sleep_for(150ms);  // three times its length
  uint32_t status = 0;
  ASSERT_EQ(buffer->GetStatus(&status), SoundResult::Ok);
  // Compared as a whole, so no status bit other than these two may be set.
  EXPECT_EQ(status, SOUNDSTATUS_PLAYING | SOUNDSTATUS_LOOPING);
  ASSERT_EQ(buffer->Stop(), SoundResult::Ok);
  EXPECT_FALSE(IsPlaying(*buffer));
  uint32_t first = 0, again = 0;
  ASSERT_EQ(buffer->GetCurrentPosition(&first, nullptr), SoundResult::Ok);
  std::this_thread::sleep_for(30ms);
  ASSERT_EQ(buffer->GetCurrentPosition(&again, nullptr), SoundResult::Ok);
  // The cursor stands still after Stop: two readings 30 ms apart agree. Stop does not rewind,
  // which is why the position is set to 0 explicitly below.
  EXPECT_EQ(first, again);
  // The cursor counts bytes but must lie on a sample boundary, two bytes for 16-bit mono.
  EXPECT_EQ(first % 2, 0u);
  ASSERT_EQ(buffer->SetCurrentPosition(0), SoundResult::Ok);
  ASSERT_EQ(buffer->GetCurrentPosition(&again, nullptr), SoundResult::Ok);
  EXPECT_EQ(again, 0u);
}

TEST_F(SoundDeviceTest, DuplicatesShareDataButPlayApart) {
  std::unique_ptr<SoundBuffer> original, copy;
  ASSERT_EQ(device->CreateSoundBuffer(StaticDesc(2 * 2205), &original), SoundResult::Ok);
  // Set before duplicating, because the copy starts with the volume its original has at that
  // moment.
  ASSERT_EQ(original->SetVolume(-700), SoundResult::Ok);
  ASSERT_EQ(device->DuplicateSoundBuffer(*original, &copy), SoundResult::Ok);
  FillTone(*original);  // written after duplicating: the copy plays it too
  int32_t volume = 0;
  ASSERT_EQ(copy->GetVolume(&volume), SoundResult::Ok);
  EXPECT_EQ(volume, -700);
  // The copy loops and so keeps playing while the original is started and checked. This shows that
  // play state belongs to the single buffer, unlike the data.
  ASSERT_EQ(copy->Play(true), SoundResult::Ok);
  EXPECT_TRUE(IsPlaying(*copy));
  EXPECT_FALSE(IsPlaying(*original));
  ASSERT_EQ(original->Play(false), SoundResult::Ok);
  EXPECT_TRUE(IsPlaying(*original));
  ASSERT_EQ(copy->Stop(), SoundResult::Ok);
  EXPECT_FALSE(IsPlaying(*copy));
  // The original ends by itself after 0.1 s, untouched by the stop of its copy.
  EXPECT_TRUE(WaitUntilStopped(*original, 2000ms));
  // The data outlives the buffer it was made for.
  original.reset();
  // The shared data must stay alive for as long as one buffer still uses it, whichever of them
  // goes first.
  ASSERT_EQ(copy->Play(false), SoundResult::Ok);
  EXPECT_TRUE(IsPlaying(*copy));
}

TEST_F(SoundDeviceTest, VolumeIsBoundedInHundredthsOfADecibel) {
  std::unique_ptr<SoundBuffer> buffer;
  ASSERT_EQ(device->CreateSoundBuffer(StaticDesc(200), &buffer), SoundResult::Ok);
  // Both bounds are inclusive: one step beyond either is refused here, while -10000 and 0 are
  // accepted below.
  for (const int32_t bad : {-10001, 1, 5000}) EXPECT_EQ(buffer->SetVolume(bad), SoundResult::InvalidParam) << bad;
  for (const int32_t good : {-10000, -1300, 0}) {
    ASSERT_EQ(buffer->SetVolume(good), SoundResult::Ok);
    // 1 is not a valid volume, so a getter that wrote nothing would be noticed.
    int32_t volume = 1;
    ASSERT_EQ(buffer->GetVolume(&volume), SoundResult::Ok);
    EXPECT_EQ(volume, good);
  }
  // The primary buffer holds the master volume, in the same units as the other buffers.
  EXPECT_EQ(device->GetPrimaryBuffer()->SetVolume(-300), SoundResult::Ok);
  int32_t master = 0;
  ASSERT_EQ(device->GetPrimaryBuffer()->GetVolume(&master), SoundResult::Ok);
  EXPECT_EQ(master, -300);
}

TEST_F(SoundDeviceTest, ThreeDSettingsWaitForTheCommitWhenDeferred) {
  std::unique_ptr<SoundBuffer> flat, placed;
  ASSERT_EQ(device->CreateSoundBuffer(StaticDesc(200), &flat), SoundResult::Ok);
  // Even an immediate setting is refused on a buffer made without positional; the choice is made
  // at creation.
  EXPECT_EQ(flat->SetPosition({1, 2, 3}, Apply::Immediate), SoundResult::ControlUnavailable);
  EXPECT_EQ(flat->SetMode(Mode3D::Disabled, Apply::Immediate), SoundResult::ControlUnavailable);

  ASSERT_EQ(device->CreateSoundBuffer(StaticDesc(200, true), &placed), SoundResult::Ok);
  Vector3 position;
  ASSERT_EQ(placed->SetPosition({1, 2, 3}, Apply::Immediate), SoundResult::Ok);
  // A deferred setting is accepted but stays pending: the getter still reports 1, 2, 3 until the
  // commit puts 4, 5, 6 in force.
  ASSERT_EQ(placed->SetPosition({4, 5, 6}, Apply::Deferred), SoundResult::Ok);
  ASSERT_EQ(placed->GetPosition(&position), SoundResult::Ok);
  EXPECT_EQ(position, (Vector3{1, 2, 3}));
  ASSERT_EQ(device->CommitDeferredSettings(), SoundResult::Ok);
  ASSERT_EQ(placed->GetPosition(&position), SoundResult::Ok);
  EXPECT_EQ(position, (Vector3{4, 5, 6}));
  // A minimum distance of zero is out of range. The listener checks its rolloff factor too: 11 is
  // refused and 1 is accepted.
  EXPECT_EQ(placed->SetMinDistance(0.0f, Apply::Immediate), SoundResult::InvalidParam);
  EXPECT_EQ(device->GetListener()->SetRolloffFactor(11.0f, Apply::Immediate), SoundResult::InvalidParam);
  EXPECT_EQ(device->GetListener()->SetRolloffFactor(1.0f, Apply::Deferred), SoundResult::Ok);
}

TEST_F(SoundDeviceTest, LockSpansWrapAroundTheEnd) {
  std::unique_ptr<SoundBuffer> buffer;
  ASSERT_EQ(device->CreateSoundBuffer(StaticDesc(1000), &buffer), SoundResult::Ok);
  void *first = nullptr, *second = nullptr;
  uint32_t firstBytes = 0, secondBytes = 0;
  // 800 + 500 = 1300 runs past the end of 1000 bytes, so the first span has the 200 bytes up to
  // the end and the second the remaining 300.
  ASSERT_EQ(buffer->Lock(800, 500, &first, &firstBytes, &second, &secondBytes), SoundResult::Ok);
  EXPECT_EQ(firstBytes, 200u);
  EXPECT_EQ(secondBytes, 300u);
  // The first span starts 800 bytes after the second, which places the second at the very start of
  // the buffer.
  EXPECT_EQ(static_cast<uint8_t*>(first) - static_cast<uint8_t*>(second), 800);
  EXPECT_EQ(buffer->Unlock(first, firstBytes, second, secondBytes), SoundResult::Ok);
  // An offset equal to the size is already outside the buffer, and a length may not exceed the
  // whole buffer, even from offset 0.
  EXPECT_EQ(buffer->Lock(1000, 1, &first, &firstBytes, &second, &secondBytes), SoundResult::InvalidParam);
  EXPECT_EQ(buffer->Lock(0, 1001, &first, &firstBytes, &second, &secondBytes), SoundResult::InvalidParam);
}

TEST_F(SoundDeviceTest, StreamingRingCursorRunsAndWraps) {
  SoundBufferDesc desc = StaticDesc(2 * 4410);  // a ring of 0.2 s
  desc.streaming = true;
  std::unique_ptr<SoundBuffer> ring;
  ASSERT_EQ(device->CreateSoundBuffer(desc, &ring), SoundResult::Ok);
  FillTone(*ring);
  std::unique_ptr<SoundBuffer> copy;
  // A streaming buffer cannot be duplicated, unlike the static ones above.
  EXPECT_EQ(device->DuplicateSoundBuffer(*ring, &copy), SoundResult::InvalidCall);
  ASSERT_EQ(ring->Play(true), SoundResult::Ok);
  // The cursor must pass the end of the ring: at real speed within 0.2 s; the mixer runs on
  // a thread of its own, so a loaded machine is given up to five seconds.
  uint32_t last = 0, wraps = 0, moves = 0;
  const auto end = std::chrono::steady_clock::now() + 5000ms;
  // Waits for one wrap and five moves, so a cursor that jumps just once does not pass. At 10 ms a
  // reading, a turn of 0.2 s gives about twenty readings.
  while (std::chrono::steady_clock::now() < end && (wraps < 1 || moves < 5)) {
    uint32_t cursor = 0;
    ASSERT_EQ(ring->GetCurrentPosition(&cursor, nullptr), SoundResult::Ok);
    // The cursor is a place in the ring, not a running total, so it must stay below the ring's
    // size.
    ASSERT_LT(cursor, desc.bytes);
    // A smaller value than last time means the end was passed. If a whole turn went by between two
    // readings a wrap could be missed, so the count is a lower bound.
    if (cursor < last) wraps++;
    if (cursor != last) moves++;
    last = cursor;
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_GE(wraps, 1u);
  EXPECT_GE(moves, 5u);
  EXPECT_TRUE(IsPlaying(*ring));
  ASSERT_EQ(ring->Stop(), SoundResult::Ok);
  EXPECT_FALSE(IsPlaying(*ring));
}

// Played without looping, a ring must end after its 0.1 s like a static buffer and not go round
// again.
TEST_F(SoundDeviceTest, OneShotRingStopsAtItsEnd) {
  SoundBufferDesc desc = StaticDesc(2 * 2205);  // 0.1 s
  desc.streaming = true;
  std::unique_ptr<SoundBuffer> ring;
  ASSERT_EQ(device->CreateSoundBuffer(desc, &ring), SoundResult::Ok);
  FillTone(*ring);
  ASSERT_EQ(ring->Play(false), SoundResult::Ok);
  EXPECT_TRUE(IsPlaying(*ring));
  EXPECT_TRUE(WaitUntilStopped(*ring, 2000ms));
}

TEST_F(SoundDeviceTest, BuffersOutlivingTheDeviceAreHarmless) {
  std::unique_ptr<SoundBuffer> buffer, copy;
  ASSERT_EQ(device->CreateSoundBuffer(StaticDesc(200), &buffer), SoundResult::Ok);
  ASSERT_EQ(device->DuplicateSoundBuffer(*buffer, &copy), SoundResult::Ok);
  ASSERT_EQ(buffer->Play(true), SoundResult::Ok);
  // Closed while one of the buffers is still playing. The objects stay valid to call and to
  // destroy, but their operations now answer InvalidCall.
  device.reset();
  uint32_t status = 0;
  EXPECT_EQ(buffer->GetStatus(&status), SoundResult::InvalidCall);
  EXPECT_EQ(copy->Play(false), SoundResult::InvalidCall);
  EXPECT_EQ(buffer->SetVolume(0), SoundResult::InvalidCall);
}

// The wave driver is chosen when OpenAL starts, once per process: the check runs in a
// fresh child process and leaves the written file for the parent to read back.
namespace {

// Runs in the child and does not return: the exit code tells the parent how it went, with 2 for no
// device, 3 for no buffer, 4 for a tone that did not end and 0 for success.
void PlayIntoWaveFile(const std::filesystem::path& conf) {
  // Both variables must be set before the device is created, since OpenAL Soft reads them when it
  // starts.
  setenv("ALSOFT_DRIVERS", "wave", 1);
  setenv("ALSOFT_CONF", conf.c_str(), 1);
  std::unique_ptr<SoundDevice> device;
  if (SoundDevice::Create(&device) != SoundResult::Ok) std::_Exit(2);
  std::unique_ptr<SoundBuffer> buffer;
  if (device->CreateSoundBuffer(StaticDesc(2 * 4410), &buffer) != SoundResult::Ok) std::_Exit(3);
  FillTone(*buffer);
  buffer->Play(false);
  if (!WaitUntilStopped(*buffer, 3000ms)) std::_Exit(4);
  std::this_thread::sleep_for(100ms);
  // Released by hand, buffer before device, because std::_Exit runs no destructors and the file
  // would otherwise be left incomplete.
  buffer.reset();
  device.reset();  // closing the device completes the file
  std::_Exit(0);
}

}  // namespace

TEST(SoundWaveOutput, PlayedSampleReachesTheOutput) {
  const std::filesystem::path dir = testhome::Root() / "sound-wave";
  std::filesystem::create_directories(dir);
  const std::filesystem::path out = dir / "output.wav", conf = dir / "alsoft.conf";
  // A file left by an earlier run would let the checks pass even if the child wrote nothing.
  std::filesystem::remove(out);
  {
    // The inner block closes the stream, so the settings are on disk before the child reads them.
    // The output rate equals the tone's 22050, so the sample counts below can be worked out
    // directly.
    std::ofstream text(conf);
    text << "[general]\ndrivers=wave\nfrequency=22050\nchannels=stereo\nsample-type=int16\n"
         << "[wave]\nfile=" << out.string() << "\n";
  }
  // This style starts the test program anew for the child and runs this test again up to the exit
  // check. The steps above are therefore done twice and must be repeatable.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(PlayIntoWaveFile(conf), ::testing::ExitedWithCode(0), "");

  auto riff = platform::riff::RiffFile::OpenPath(out.c_str());
  ASSERT_NE(riff, nullptr);
  platform::riff::RiffChunk wave, data;
  // Goes into the outer WAVE form first, then searches for the data chunk inside it.
  ASSERT_TRUE(riff->Descend(wave, nullptr, platform::riff::RiffFind::Riff, platform::riff::RiffCode("WAVE")));
  ASSERT_TRUE(riff->Descend(data, &wave, platform::riff::RiffFind::Chunk, platform::riff::RiffCode("data")));
  std::vector<int16_t> samples(data.size / 2);
  ASSERT_EQ(riff->Read(samples.data(), samples.size() * 2), samples.size() * 2);
  // The 0.2 s tone at full scale: many loud samples, and as many as the tone lasts.
  size_t loud = 0;
  int peak = 0;
  for (const int16_t s : samples) {
    peak = std::max(peak, std::abs(static_cast<int>(s)));
    if (std::abs(static_cast<int>(s)) > 8000) loud++;
  }
  EXPECT_GT(peak, 15000);
  // The tone has 4410 samples in each of two channels, 8820 in all. At least 2205 must be loud,
  // which leaves room for the quiet parts of each period.
  EXPECT_GT(loud, 2u * 4410u / 4u);    // both channels, a good share of the tone's samples
  // The upper limit is 17640, twice the tone's samples; a tone that looped or went on playing
  // would exceed it.
  EXPECT_LT(loud, 2u * 4410u * 2u);    // and not more than it lasted
}
