// The sound module: the RIFF WAVE reader from memory and from files, start-up with and
// without sound, 2D samples and the CD calls of a machine without a drive.
#include <gtest/gtest.h>

#include <cstring>

#include "3DSound.h"
#include "Error.h"
#include "Memory.h"
#include "Sound.h"
#include "SoundTestSupport.h"
#include "common/TestHome.h"

using namespace soundtest;

namespace {

// Holds what one open handed out and closes it at scope end, so a failed ASSERT that leaves the
// test early still releases the file and the format. The destructor also runs after a failed open
// or an explicit close, when both pointers are null. The code has no initial value, so set it
// before reading it.
struct Opened {
  int code;
  WaveFile file = nullptr;
  WaveFormat* format = nullptr;
  WaveChunk riff;
  ~Opened() { Sound_WaveCloseReadFile(&file, &format); }
};

void OpenMemory(const std::vector<uint8_t>& image, Opened& opened) {
  opened.code = Sound_WaveOpenMemory(image.data(), static_cast<int>(image.size()), &opened.file, &opened.format,
                                     &opened.riff);
}

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> list) { return std::vector<uint8_t>(list); }

}  // namespace

TEST(SoundWave, OpenChecksTheFileAndItsFormatChunk) {
  // Format writes 16 bytes and no extra-size field. The Put16 calls append that field for the
  // non-PCM cases, making 18 bytes before any extra data.
  std::vector<uint8_t> nonPcm0 = Format(2, 1, 22050, 4);
  Put16(nonPcm0, 0);
  std::vector<uint8_t> nonPcm4 = Format(2, 1, 22050, 4);
  Put16(nonPcm4, 4);
  nonPcm4.insert(nonPcm4.end(), {9, 8, 7, 6});
  // Claims 40 extra bytes, though the chunk ends right behind the field.
  std::vector<uint8_t> nonPcmTooLong = Format(2, 1, 22050, 4);
  Put16(nonPcmTooLong, 40);
  // Dropping the last two bytes leaves out the bits per sample.
  std::vector<uint8_t> shortFormat = Format(1, 1, 22050, 16);
  shortFormat.resize(14);
  std::vector<uint8_t> avi;
  PutTag(avi, "AVI ");
  const std::vector<uint8_t> data = Chunk("data", Bytes({1, 2, 3, 4}));
  // The format chunk declares 16 bytes, but the file ends after 10 of them.
  std::vector<uint8_t> cutFormat = Wave({Chunk("fmt ", Format(1, 1, 22050, 16))});
  // The whole image is 12 + 8 + 16 = 36 bytes, so 30 remain, while the RIFF and format sizes still
  // claim the full length.
  cutFormat.resize(cutFormat.size() - 6);

  // The extra size is compared only for images that open. Rows that fail carry a 0 that is not
  // looked at.
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    int code;
    uint16_t extraSize;
  } cases[] = {
      {"PCM", Wave({Chunk("fmt ", Format(1, 2, 44100, 16)), data}), SOUND_WAVE_OK, 0},
      {"non-PCM, no extra bytes", Wave({Chunk("fmt ", nonPcm0), data}), SOUND_WAVE_OK, 0},
      {"non-PCM, 4 extra bytes", Wave({Chunk("fmt ", nonPcm4), data}), SOUND_WAVE_OK, 4},
      {"extra bytes past the chunk", Wave({Chunk("fmt ", nonPcmTooLong), data}), SOUND_WAVE_NOTWAVE, 0},
      {"non-PCM without extra size", Wave({Chunk("fmt ", Format(2, 1, 22050, 4)), data}), SOUND_WAVE_CANNOTREAD, 0},
      {"14-byte format chunk", Wave({Chunk("fmt ", shortFormat), data}), SOUND_WAVE_NOTWAVE, 0},
      {"no format chunk", Wave({data}), SOUND_WAVE_NOTWAVE, 0},
      {"format cut by the file's end", cutFormat, SOUND_WAVE_NOTWAVE, 0},
      {"RIFF of another form", Chunk("RIFF", avi), SOUND_WAVE_NOTWAVE, 0},
      {"not RIFF", Chunk("LIST", avi), SOUND_WAVE_NOTWAVE, 0},
      {"empty", {}, SOUND_WAVE_NOTWAVE, 0},
  };
  for (const Case& c : cases) {
    Opened opened;
    OpenMemory(c.image, opened);
    EXPECT_EQ(opened.code, c.code) << c.what;
    // A refused image must leave neither a file nor a format behind, whichever check refused it.
    if (c.code != SOUND_WAVE_OK) {
      EXPECT_EQ(opened.file, nullptr) << c.what;
      EXPECT_EQ(opened.format, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(opened.format, nullptr) << c.what;
    EXPECT_EQ(opened.format->extraSize, c.extraSize) << c.what;
    if (c.extraSize == 4) {
      // The extra bytes are expected directly behind the structure, so its size must match the 18
      // bytes of the fixed part.
      EXPECT_EQ(std::memcmp(opened.format + 1, "\x09\x08\x07\x06", 4), 0);
    }
  }
  // Relies on the PCM row staying first in the table. Its block is 2 channels * 16 bits / 8 = 4
  // bytes, and 44100 * 4 gives 176400 bytes per second.
  Opened pcm;
  OpenMemory(cases[0].image, pcm);
  EXPECT_EQ(pcm.format->formatTag, 1);
  EXPECT_EQ(pcm.format->channels, 2);
  EXPECT_EQ(pcm.format->samplesPerSec, 44100u);
  EXPECT_EQ(pcm.format->avgBytesPerSec, 176400u);
  EXPECT_EQ(pcm.format->blockAlign, 4);
  EXPECT_EQ(pcm.format->bitsPerSample, 16);
}

TEST(SoundWave, ReadsAreCountedAgainstTheDataChunk) {
  // Other chunks may stand between the format and the data.
  std::vector<uint8_t> info;
  PutTag(info, "INFO");
  const std::vector<uint8_t> samples(1000, 0x5A);
  const std::vector<uint8_t> image =
      Wave({Chunk("fmt ", Format(1, 1, 22050, 8)), Chunk("LIST", info), Chunk("data", samples)});
  Opened opened;
  OpenMemory(image, opened);
  ASSERT_EQ(opened.code, SOUND_WAVE_OK);
  WaveChunk data;
  // Starting has to pass over the LIST chunk to reach the data. From here data.size is the count
  // of bytes still unread: 1000, then 400 after the first read, then 0.
  ASSERT_EQ(Sound_WaveStartDataRead(&opened.file, &data, &opened.riff), SOUND_WAVE_OK);
  EXPECT_EQ(data.size, 1000u);
  std::vector<uint8_t> buffer(4096);
  // Starts at a value no read here returns, so the first check shows that the count was written.
  uint32_t got = 7;
  ASSERT_EQ(Sound_WaveReadData(opened.file, 600, buffer.data(), &data, &got), SOUND_WAVE_OK);
  EXPECT_EQ(got, 600u);
  ASSERT_EQ(Sound_WaveReadData(opened.file, 4096, buffer.data(), &data, &got), SOUND_WAVE_OK);
  EXPECT_EQ(got, 400u);  // only what remained of the chunk
  EXPECT_EQ(data.size, 0u);
  EXPECT_EQ(buffer[399], 0x5A);
  // Reading at the end of the chunk is a success with zero bytes, not an error.
  ASSERT_EQ(Sound_WaveReadData(opened.file, 4096, buffer.data(), &data, &got), SOUND_WAVE_OK);
  EXPECT_EQ(got, 0u);
  // A second start reads the data from its beginning again.
  ASSERT_EQ(Sound_WaveStartDataRead(&opened.file, &data, &opened.riff), SOUND_WAVE_OK);
  EXPECT_EQ(data.size, 1000u);
}

TEST(SoundWave, TruncatedDataNeverSizesABlockBeyondTheFile) {
  const std::vector<uint8_t> samples(600, 0x11);
  // Each size exceeds the 600 bytes present. The type is 64-bit so that 0xFFFFFFFF stays positive;
  // as a negative number Chunk would take it for "use the data's own size".
  for (const int64_t declared : {1000ll, 0x7FFFFFF0ll, 0xFFFFFFFFll}) {
    const std::vector<uint8_t> image = Wave({Chunk("fmt ", Format(1, 1, 22050, 16)), Chunk("data", samples, declared)});
    WaveFormat* format = nullptr;
    uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(Sound_WaveReadMemory(image.data(), static_cast<int>(image.size()), &format, &data, &size), SOUND_WAVE_OK)
        << declared;
    EXPECT_EQ(size, 600u) << declared;
    EXPECT_EQ(data[599], 0x11);
    // Both blocks belong to the caller after a successful load and go back through Mem_Free.
    Mem_Free(data);
    Mem_Free(format);
  }
  // Without a data chunk there is nothing to load.
  const std::vector<uint8_t> noData = Wave({Chunk("fmt ", Format(1, 1, 22050, 16))});
  WaveFormat* format = nullptr;
  uint8_t* data = nullptr;
  // Starts nonzero to show that a failed load resets it. The format must come back null too,
  // although its chunk is valid.
  uint32_t size = 5;
  EXPECT_NE(Sound_WaveReadMemory(noData.data(), static_cast<int>(noData.size()), &format, &data, &size), SOUND_WAVE_OK);
  EXPECT_EQ(format, nullptr);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0u);
}

TEST(SoundWave, FilesOnDisk) {
  const std::filesystem::path folder = testhome::Root() / "sound" / "wave-files";
  WriteBytes(folder / "tone.wav", PcmWave(100, 11025));
  // Only the 12-byte RIFF header, with no format chunk, so there is no byte rate to find.
  WriteBytes(folder / "bad.wav", Bytes({'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}));
  Opened opened;
  opened.code = Sound_WaveOpenFile((folder / "tone.wav").c_str(), &opened.file, &opened.format, &opened.riff);
  ASSERT_EQ(opened.code, SOUND_WAVE_OK);
  EXPECT_EQ(opened.format->samplesPerSec, 11025u);
  // Closing clears both pointers, which leaves the destructor of opened nothing to close a second
  // time.
  EXPECT_EQ(Sound_WaveCloseReadFile(&opened.file, &opened.format), 0);
  EXPECT_EQ(opened.file, nullptr);
  EXPECT_EQ(opened.format, nullptr);

  Opened missing;
  missing.code = Sound_WaveOpenFile((folder / "missing.wav").c_str(), &missing.file, &missing.format, &missing.riff);
  EXPECT_EQ(missing.code, SOUND_WAVE_CANNOTOPEN);

  // Mono 16-bit samples take 2 bytes each: 11025 * 2 = 22050. A file that is missing or has no
  // format answers 0.
  EXPECT_EQ(Sound_GetWaveAvgBytesPerSec((folder / "tone.wav").c_str()), 22050u);
  EXPECT_EQ(Sound_GetWaveAvgBytesPerSec((folder / "bad.wav").c_str()), 0u);
  EXPECT_EQ(Sound_GetWaveAvgBytesPerSec((folder / "missing.wav").c_str()), 0u);
}

TEST(SoundStartUp, WithoutSoundEveryCallIsHarmless) {
  StartGameFolder();
  // Start-up with 1 succeeds but leaves the module uninitialised, so callers can't take the
  // returned true as a sign that sound exists. Afterwards loads and plays answer -1 and lookups
  // answer null.
  EXPECT_TRUE(Sound_Initialise(1));
  EXPECT_FALSE(Sound_IsInitialised());
  EXPECT_EQ(Sound3D_GetDirectSound(), nullptr);
  EXPECT_EQ(Sound3D_Load("Audio/kick1", 0, 0, 0), -1);
  EXPECT_EQ(Sound3D_Play(SOUND3D_PLAY_NORMAL, nullptr, 0, 0, nullptr), -1);
  EXPECT_EQ(Sound3D_GetSoundBuffer(0), nullptr);
  Sound3D_StopSound(0);
  Sound3D_Update();
  EXPECT_EQ(Sound_Load("Audio/kick1"), -1);
  Sound_Play(0, SOUND_PLAY_LOOP);
  Sound_Stop(0);
  Sound_Shutdown();
}

TEST(SoundStartUp, ASecondStartKeepsTheDevice) {
  StartGameFolder();
  ASSERT_TRUE(Sound_Initialise(0));
  platform::sound::SoundDevice* device = Sound3D_GetDirectSound();
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(Sound_IsInitialised());
  const int sample = Sound3D_Load("Audio/kick1", 0, 0, 0);
  ASSERT_GE(sample, 0);
  EXPECT_TRUE(Sound_Initialise(0));
  EXPECT_EQ(Sound3D_GetDirectSound(), device);
  // The buffer index is the sample number times 3, so sample 1 would be looked up at 3.
  EXPECT_NE(Sound3D_GetSoundBuffer(sample * 3), nullptr);  // what was loaded stays
  Sound_Shutdown();
  EXPECT_EQ(Sound3D_GetDirectSound(), nullptr);
}

TEST(SoundSamples2D, LoadPlayAndStop) {
  StartGameFolder();
  ASSERT_TRUE(Sound_Initialise(0));
  const int kick = Sound_Load("Audio/kick1");
  const int bounce = Sound_Load("Audio/bounce1");  // 8-bit
  // Samples are numbered from 0 in the order they are loaded.
  EXPECT_EQ(kick, 0);
  EXPECT_EQ(bounce, 1);
  // Plays the same sample seven times without a stop between. These calls return nothing to
  // compare, so the test only shows that they come back.
  for (int i = 0; i < 7; i++) Sound_Play(kick, SOUND_PLAY_DUPLICATE);
  Sound_Play(bounce, SOUND_PLAY_LOOP);
  Sound_Stop(bounce);
  // With two samples loaded, 2 is the first number not in use; the others lie below zero, at the
  // limit and far above it. The braces turn the constant into an int, so the list has one element
  // type.
  for (const int bad : {-1, 2, int{SOUND_MAXSAMPLES}, 1000}) {
    Sound_Play(bad, SOUND_PLAY_DUPLICATE | SOUND_PLAY_LOOP);
    Sound_Stop(bad);
  }
  // Comes before the failing load so that the flag read afterwards tells about that load.
  Error_CheckWarnings(0);
  EXPECT_EQ(Sound_Load("Audio/nothing"), -1);
  EXPECT_TRUE(Error_GetWarningFlag());
  Sound_Shutdown();
}

TEST(SoundCD, NoDriveAnswersEveryCallWithAWarning) {
  StartGameFolder();
  ASSERT_TRUE(Sound_Initialise(0));
  bool called = false;
  // The callback captures nothing, so it reaches the local variable through a static pointer,
  // which is set anew on each run.
  static bool* flag;
  flag = &called;
  Error_CheckWarnings(0);
  Sound_PlayCDTrack(2, 1, [] { *flag = true; });
  EXPECT_TRUE(Error_GetWarningFlag());
  Sound_Update(1);
  Sound_StopCDTrack();
  // The callback must stay uncalled through the update and the stop as well, since no track ever
  // played.
  EXPECT_FALSE(called);
  Sound_Shutdown();
}
