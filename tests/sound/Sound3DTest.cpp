// The 3D sound module on OpenAL Soft's null driver: sample slots and handles, volumes,
// plays that follow frames, frames that are destroyed, and the two stream channels.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "3DSound.h"
#include "Containers.h"
#include "Error.h"
#include "Sound.h"
#include "SoundTestSupport.h"
#include "platform/scene/Frame.h"
#include "platform/sound/SoundDevice.h"
#include "platform/system/System.h"

using namespace soundtest;
using namespace std::chrono_literals;
using platform::scene::Frame;
using platform::sound::SoundBuffer;

namespace {

// Drives the sound module through its public calls and checks handles, sample slots, buffers and
// stream state after them. The fixture brings up a game folder and the module before a test and
// shuts the module down after it, so slot numbers start at 0 again. A test loads samples into
// slots, plays them and gets back handles of the form 3 * slot + copy, through which it reaches
// the device buffers. Finished plays, moved frames and streams are seen to by Sound3D_Update, so
// tests call it, often through UpdateUntil, before they look at the result.
class Sound3DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data = StartGameFolder();
    // A fatal assertion in SetUp skips the test body, but TearDown still runs, so the shutdown
    // there also follows a failed start.
    ASSERT_TRUE(Sound_Initialise(0));
    ASSERT_NE(Sound3D_GetDirectSound(), nullptr) << "no audio device (ALSOFT_DRIVERS=null?)";
  }
  void TearDown() override {
    Sound_Shutdown();
    // The answer is process-wide test state. Left in place, the Ignore set by one test would carry
    // over into the next.
    platform::ClearMessageBoxAnswerForTesting();
  }

  int32_t VolumeOf(int handle) {
    // Starts at 1, which is outside the valid range of -10000 to 0, so a volume that was never
    // read cannot match an expected one.
    int32_t volume = 1;
    SoundBuffer* buffer = Sound3D_GetSoundBuffer(handle);
    EXPECT_NE(buffer, nullptr);
    if (buffer) buffer->GetVolume(&volume);
    return volume;
  }

  // Needs a handle with a live buffer: the pointer is used unchecked, so callers assert the handle
  // first or take it from a play that must succeed.
  platform::sound::Vector3 PositionOf(int handle) {
    platform::sound::Vector3 position;
    Sound3D_GetSoundBuffer(handle)->GetPosition(&position);
    return position;
  }

  // Calls the per-frame update until the condition holds or the time is up.
  template <typename F>
  bool UpdateUntil(F&& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      // The update comes before the condition, so the condition sees the state this update left. A
      // condition that records values gets one reading per update.
      Sound3D_Update();
      if (done()) return true;
      std::this_thread::sleep_for(10ms);
    }
    // One last look without a further update, for a condition that came true during the final
    // sleep.
    return done();
  }

  std::filesystem::path data;
};

// A scene frame with its container data, released with both.
struct TestFrame {
  Frame* frame = Frame::Create(nullptr);
  // Gives the frame container data up front; the list of sounds attached to a frame hangs there as
  // soundList.
  TestFrame() { Container_Frame_SetAppData(frame, nullptr, nullptr, "test", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }
  ~TestFrame() { Release(); }
  // The container data is freed while the frame still exists, as it is reached through the frame.
  // Clearing the pointer makes a second call do nothing, so a test may release early and leave the
  // rest to the destructor.
  void Release() {
    if (!frame) return;
    Container_Frame_FreeAppData(frame);
    frame->Release();
    frame = nullptr;
  }
};

}  // namespace

// A multi sample has three copies and moves on to the next before playing, so the first play uses
// copy 1 and copy 0 comes third.
TEST_F(Sound3DTest, MultiSamplesPlayTheirCopiesInTurn) {
  Sound3D_Load("Audio/kick1", 0, 0, 0);  // slot 0, so that s is not 0
  const int s = Sound3D_Load("Audio/kick2", 0, 1, 0);
  ASSERT_EQ(s, 1);
  EXPECT_EQ(Sound3D_GetSample(s)->flags, uint32_t{SOUND3D_SAMPLE_INUSE | SOUND3D_SAMPLE_LOADED | SOUND3D_SAMPLE_MULTI});
  // With s = 1 this is 4, 5, 3, 4: copies 1, 2, 0 and then 1 again.
  const int expected[] = {3 * s + 1, 3 * s + 2, 3 * s, 3 * s + 1};
  for (const int handle : expected) EXPECT_EQ(Sound3D_Play(SOUND3D_PLAY_NORMAL, nullptr, s, 0, nullptr), handle);
  // Each copy is its own buffer; a single sample has only copy 0.
  EXPECT_NE(Sound3D_GetSoundBuffer(3 * s + 1), Sound3D_GetSoundBuffer(3 * s + 2));
  // A sample loaded without the multi flag gives the same handle both times, so the second play
  // reuses the buffer of the first.
  EXPECT_EQ(Sound3D_Play(SOUND3D_PLAY_NORMAL, nullptr, 0, 0, nullptr), 0);
  EXPECT_EQ(Sound3D_Play(SOUND3D_PLAY_NORMAL, nullptr, 0, 0, nullptr), 0);
  EXPECT_EQ(Sound3D_GetSoundBuffer(1), nullptr);
}

TEST_F(Sound3DTest, HandlesAreCheckedBeforeUse) {
  const int s = Sound3D_Load("Audio/kick1", 0, 0, 0);
  const int streamed = Sound3D_Load("Audio/mu1x", 1, 0, 0);
  ASSERT_GE(s, 0);
  ASSERT_GE(streamed, 0);
  EXPECT_NE(Sound3D_GetSample(streamed)->flags & SOUND3D_SAMPLE_STREAMED, 0u);
  // The slots here are 0 and 1, so the list covers negative handles, copies 1 and 2 of a single
  // sample, a streamed sample (handle 3, which has no static buffer), an unloaded slot and numbers
  // past the table. Stopping any of them must do nothing.
  for (const int bad : {-1, -3, 3 * s + 1, 3 * s + 2, 3 * streamed, 3 * 599, 3 * 600, 1 << 30}) {
    EXPECT_EQ(Sound3D_GetSoundBuffer(bad), nullptr) << bad;
    Sound3D_StopSound(bad);
  }
  // Play takes a slot number, not a handle: 599 is a slot with nothing loaded, while -1, 600 and
  // 12345 are outside the table.
  for (const int bad : {-1, 600, 599, 12345}) EXPECT_EQ(Sound3D_Play(SOUND3D_PLAY_NORMAL, nullptr, bad, 0, nullptr), -1);
  EXPECT_EQ(Sound3D_Play(SOUND3D_PLAY_ONFRAME, nullptr, s, 0, nullptr), -1);  // no frame to follow
  EXPECT_EQ(Sound3D_Play(7, nullptr, s, 0, nullptr), -1);
  // None of the refused plays may have left an entry in the playing list.
  EXPECT_EQ(Sound3D_CountPlaying(), 0);
}

TEST_F(Sound3DTest, VolumesAndTheirOffsets) {
  const int quiet = Sound3D_Load("Audio/kick1", 0, 0, -500);
  const int faint = Sound3D_Load("Audio/kick2", 0, 0, -9500);
  Error_CheckWarnings(0);
  // A positive volume is out of range. The load still succeeds, but the sample gets volume 0 and a
  // warning is raised.
  const int wrong = Sound3D_Load("Audio/menu_L", 0, 0, 100);
  EXPECT_TRUE(Error_GetWarningFlag());  // "Invalid volume specified."
  EXPECT_EQ(Sound3D_GetSample(wrong)->volume, 0);
  EXPECT_EQ(Sound3D_GetSample(quiet)->volume, -500);

  const int plain = Sound3D_Play(SOUND3D_PLAY_NORMAL, nullptr, quiet, 0, nullptr);
  // A play without a position is lowered by 800: -500 - 800 = -1300. The play at a position below
  // keeps the sample's own -500.
  EXPECT_EQ(VolumeOf(plain), -1300);
  const Vec3 at = {1, 2, 3};
  const int placed = Sound3D_Play(SOUND3D_PLAY_ATPOS, nullptr, quiet, 0, &at);
  EXPECT_EQ(VolumeOf(placed), -500);
  EXPECT_EQ(PositionOf(placed), (platform::sound::Vector3{1, 2, 3}));
  // 800 below -9500 is past the quietest volume: it stays at the bound.
  EXPECT_EQ(VolumeOf(Sound3D_Play(SOUND3D_PLAY_NORMAL, nullptr, faint, 0, nullptr)), -10000);

  EXPECT_TRUE(Sound3D_CheckVolumeLimits(-10000));
  EXPECT_TRUE(Sound3D_CheckVolumeLimits(0));
  EXPECT_FALSE(Sound3D_CheckVolumeLimits(-10001));
  EXPECT_FALSE(Sound3D_CheckVolumeLimits(1));
  EXPECT_EQ(Sound3D_GetMasterVolume(), -300);
  // The default equals the volume set at start, so the master volume does not change here.
  Sound3D_SetDefaultVolume();
  EXPECT_EQ(Sound3D_GetMasterVolume(), -300);
}

// The list is brought up to date by Sound3D_Update, not by the end of the sound itself, so a play
// counts until an update has seen it stopped.
TEST_F(Sound3DTest, FinishedPlaysLeaveThePlayingList) {
  const int s = Sound3D_Load("Audio/menu_L", 0, 1, 0);  // 0.05 s
  const int a = Sound3D_Play(SOUND3D_PLAY_NORMAL, nullptr, s, 0, nullptr);
  const int b = Sound3D_Play(SOUND3D_PLAY_NORMAL, nullptr, s, 0, nullptr);
  ASSERT_NE(a, b);
  EXPECT_EQ(Sound3D_CountPlaying(), 2);
  uint32_t status = 0;
  Sound3D_GetSoundBuffer(a)->GetStatus(&status);
  EXPECT_TRUE(status & platform::sound::SOUNDSTATUS_PLAYING);
  EXPECT_TRUE(UpdateUntil([] { return Sound3D_CountPlaying() == 0; }, 3000ms));
  // A looping play stays until stopped.
  const int loop = Sound3D_Play(SOUND3D_PLAY_NORMAL, nullptr, s, 1, nullptr);
  // Three times the sample's length: a play that did not loop would have ended by now and the
  // update would drop it.
  std::this_thread::sleep_for(150ms);
  Sound3D_Update();
  EXPECT_EQ(Sound3D_CountPlaying(), 1);
  Sound3D_StopSound(loop);
  // The count is read after an update, so the stopped play has been taken off the list by then.
  Sound3D_Update();
  EXPECT_EQ(Sound3D_CountPlaying(), 0);
}

TEST_F(Sound3DTest, SoundsFollowTheirRegisteredFrame) {
  // Locals are destroyed before TearDown runs, so the frames are released while the sound module
  // is still up.
  TestFrame player;
  player.frame->SetPosition(nullptr, 10, 0, 5);
  const int whistle = Sound3D_Load("Audio/whistle1", 0, 0, 0);
  const int kick = Sound3D_Load("Audio/kick1", 0, 0, 0);
  // Both plays loop, so neither can end by itself and leave the frame's list during the test.
  const int first = Sound3D_Play(SOUND3D_PLAY_ONFRAME, player.frame, whistle, 1, nullptr);
  const int second = Sound3D_Play(SOUND3D_PLAY_ONFRAME, player.frame, kick, 1, nullptr);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  EXPECT_TRUE(Sound3D_IsFrameRegistered(player.frame));
  // The position is already set by the play itself, before any update.
  EXPECT_EQ(PositionOf(first), (platform::sound::Vector3{10, 0, 5}));

  player.frame->SetPosition(nullptr, -4, 1, 2);
  Sound3D_Update();
  EXPECT_EQ(PositionOf(first), (platform::sound::Vector3{-4, 1, 2}));
  EXPECT_EQ(PositionOf(second), (platform::sound::Vector3{-4, 1, 2}));

  // Playing the same copy again moves it to the new frame; the old one keeps the other sound.
  TestFrame other;
  other.frame->SetPosition(nullptr, 0, 0, 9);
  // The kick is a single sample, so this play has to take over the one copy that is still attached
  // to the first frame. The handle stays the same and the sound changes owner.
  EXPECT_EQ(Sound3D_Play(SOUND3D_PLAY_ONFRAME, other.frame, kick, 1, nullptr), second);
  EXPECT_EQ(PositionOf(second), (platform::sound::Vector3{0, 0, 9}));
  // That removal took the first frame out of the registered slots, so its remaining sound
  // no longer follows it.
  EXPECT_FALSE(Sound3D_IsFrameRegistered(player.frame));
  player.frame->SetPosition(nullptr, 50, 50, 50);
  Sound3D_Update();
  // The whistle keeps the position of the last update that still knew its frame, not 50, 50, 50.
  EXPECT_EQ(PositionOf(first), (platform::sound::Vector3{-4, 1, 2}));
  ASSERT_NE(Container_Frame_GetAppData(player.frame)->soundList, nullptr);
  // Exactly one entry is left, the whistle; the kick was unlinked when it moved.
  EXPECT_EQ(Container_Frame_GetAppData(player.frame)->soundList->next, nullptr);
}

TEST_F(Sound3DTest, ADestroyedFrameDropsItsSounds) {
  const int crowd = Sound3D_Load("Audio/gl1_Lc", 0, 1, 0);
  TestFrame stand;
  const int handle = Sound3D_Play(SOUND3D_PLAY_ONFRAME, stand.frame, crowd, 1, nullptr);
  ASSERT_GE(handle, 0);
  // Takes the next copy of the same multi sample, so it has its own buffer and does not disturb
  // the one on the frame.
  Sound3D_Play(SOUND3D_PLAY_NORMAL, nullptr, crowd, 1, nullptr);
  EXPECT_EQ(Sound3D_CountPlaying(), 2);
  stand.Release();
  // Counted without an update in between: releasing the frame stops and removes its sounds at
  // once.
  EXPECT_EQ(Sound3D_CountPlaying(), 1);  // the plain play stays
  uint32_t status = 0;
  Sound3D_GetSoundBuffer(handle)->GetStatus(&status);
  EXPECT_FALSE(status & platform::sound::SOUNDSTATUS_PLAYING);
  Sound3D_Update();  // nothing refers to the frame any more
  EXPECT_EQ(Sound3D_CountPlaying(), 1);

  // A frame whose container data went first is dropped all the same.
  Frame* bare = Frame::Create(nullptr);
  // The third play of this sample uses copy 0, so it displaces neither the stopped frame sound nor
  // the plain play that must survive.
  EXPECT_GE(Sound3D_Play(SOUND3D_PLAY_ONFRAME, bare, crowd, 1, nullptr), 0);
  EXPECT_TRUE(Sound3D_IsFrameRegistered(bare));
  Container_Frame_FreeAppData(bare);
  bare->Release();
  Sound3D_Update();
  EXPECT_EQ(Sound3D_CountPlaying(), 1);
}

TEST_F(Sound3DTest, OneShotStreamShorterThanAChunkPlaysOutAndStops) {
  const int kick = Sound3D_Load("Audio/kick1", 1, 0, -200);  // 0.1 s
  ASSERT_GE(kick, 0);
  // A stream's handle is that of copy 0. One-shot streams run on channel 0 and looping ones on
  // channel 1.
  EXPECT_EQ(Sound3D_Play(SOUND3D_PLAY_NORMAL, nullptr, kick, 0, nullptr), 3 * kick);
  const Sound3DStream* stream = Sound3D_GetStream(0);
  ASSERT_TRUE(stream->active);
  EXPECT_TRUE(stream->finished);  // by the first fill
  // At 44100 bytes per second 0.75 s is 33075 bytes, an odd number that would split a 16-bit
  // sample, hence 33076.
  EXPECT_EQ(stream->chunkSize, 33076u);  // 0.75 s rounded up to whole samples
  EXPECT_EQ(stream->bufferSize, 4 * stream->chunkSize);
  int32_t volume = 0;
  Sound3D_GetStreamBuffer(0)->GetVolume(&volume);
  // The stream plays at the sample's own volume, without the 800 taken off plain static plays.
  EXPECT_EQ(volume, -200);
  uint32_t playedWhenStopped = 0;
  EXPECT_TRUE(UpdateUntil(
      [&] {
        // Recorded just while the stream is active, so the value kept is from the last update
        // before the stop. It must have reached dataSize, or the end of the sound was cut off.
        if (stream->active) playedWhenStopped = stream->bytesPlayed;
        return !stream->active;
      },
      5000ms));
  EXPECT_GE(playedWhenStopped, stream->dataSize);
  // Stopping also gives up the channel's buffer.
  EXPECT_EQ(Sound3D_GetStreamBuffer(0), nullptr);
}

TEST_F(Sound3DTest, LoopingStreamRestartsOnItsChannel) {
  const int crowd = Sound3D_Load("Audio/kick2", 1, 0, 0);  // 0.1 s: the first fill goes round many times
  ASSERT_GE(crowd, 0);
  ASSERT_EQ(Sound3D_Play(SOUND3D_PLAY_NORMAL, nullptr, crowd, 1, nullptr), 3 * crowd);
  const Sound3DStream* stream = Sound3D_GetStream(1);
  EXPECT_TRUE(stream->active);
  // A looping stream does not run out of data: the fill starts over in the file, so even 0.1 s of
  // sound fills the ring.
  EXPECT_FALSE(stream->finished);
  EXPECT_FALSE(Sound3D_GetStream(0)->active);
  // The first mark is two chunks, about 1.5 s of sound, so 3 s is enough to pass it. The result is
  // not checked, because an update may move the mark on before the condition is looked at; the two
  // checks below decide.
  UpdateUntil([&] { return stream->bytesPlayed > stream->refillMark; }, 3000ms);
  Sound3D_Update();
  EXPECT_GT(stream->bytesPlayed, 0u);
  EXPECT_GT(stream->refillMark, 2 * stream->chunkSize);  // a chunk was refilled
  SoundBuffer* before = Sound3D_GetStreamBuffer(1);
  ASSERT_EQ(Sound3D_Play(SOUND3D_PLAY_NORMAL, nullptr, crowd, 1, nullptr), 3 * crowd);
  EXPECT_TRUE(stream->active);
  // Playing the sample again restarts the channel: the byte count and the refill mark are back at
  // their first values.
  EXPECT_EQ(stream->bytesPlayed, 0u);
  EXPECT_EQ(stream->refillMark, 2 * stream->chunkSize);
  EXPECT_NE(Sound3D_GetStreamBuffer(1), nullptr);
  (void)before;
}

TEST_F(Sound3DTest, FatalMisuseReturnsSafelyWhenIgnored) {
  // With Ignore a fatal error returns to the caller, so the return values can be checked instead
  // of the process ending.
  platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Ignore);
  EXPECT_EQ(Sound3D_Load("Audio/mu1x", 1, 1, 0), -1);  // a multi streamed sample
  const int streamed = Sound3D_Load("Audio/mu1x", 1, 0, 0);
  ASSERT_GE(streamed, 0);
  const Vec3 at = {0, 0, 0};
  // A streamed sample cannot be placed in the world; the refusal must leave the stream channel
  // untouched.
  EXPECT_EQ(Sound3D_Play(SOUND3D_PLAY_ATPOS, nullptr, streamed, 0, &at), -1);
  EXPECT_FALSE(Sound3D_GetStream(0)->active);
  // Every slot in use.
  int loaded = 1;
  while (loaded < SOUND3D_MAXSAMPLES && Sound3D_Load("Audio/menu_R", 0, 0, 0) >= 0) loaded++;
  // The count begins at 1 for the streamed sample above. Had the refused load kept a slot, the
  // loop would stop one short of the limit.
  EXPECT_EQ(loaded, SOUND3D_MAXSAMPLES);
  EXPECT_EQ(Sound3D_Load("Audio/menu_R", 0, 0, 0), -1);
}

TEST_F(Sound3DTest, BadFilesLoadNothing) {
  WriteBytes(data / "Audio" / "empty.wav", {});
  // A well-formed file in a compressed format: tag 2, 4 bits, with the extra size field that
  // follows a non-PCM format. Its data chunk is filled, so the format is the reason for the
  // refusal.
  WriteBytes(data / "Audio" / "adpcm.wav",
             Wave({Chunk("fmt ", [] {
                     auto f = Format(2, 1, 22050, 4);
                     Put16(f, 0);
                     return f;
                   }()),
                   Chunk("data", std::vector<uint8_t>(64, 0))}));
  WriteBytes(data / "Audio" / "nodata.wav", Wave({Chunk("fmt ", Format(1, 1, 22050, 16))}));
  for (const char* name : {"Audio/empty", "Audio/adpcm", "Audio/nodata", "Audio/missing"}) {
    EXPECT_EQ(Sound3D_Load(name, 0, 0, 0), -1) << name;
    // Slot 0 is looked at for each name because a failed load must give its slot back for the next
    // one.
    EXPECT_EQ(Sound3D_GetSample(0)->flags, 0u) << name;  // the slot is free again
  }
  // A streamed file that is not PCM is refused when it starts.
  const int streamed = Sound3D_Load("Audio/adpcm", 1, 0, 0);
  ASSERT_GE(streamed, 0);
  Sound3D_Play(SOUND3D_PLAY_NORMAL, nullptr, streamed, 0, nullptr);
  EXPECT_FALSE(Sound3D_GetStream(0)->active);
  // The file must not stay open after the refused start.
  EXPECT_FALSE(Sound3D_GetStream(0)->open);
}
