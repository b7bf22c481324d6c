// The system sound player: one WAV file at a time, once or looping; null stops it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/sound/SoundPlayer.h"

namespace {

using platform::sound::PLAYSOUND_ASYNC;
using platform::sound::PLAYSOUND_LOOP;
using platform::sound::PlaySoundFile;

TEST(SoundPlayer, PlaysStockWavesLoopingOrOnceAndRefusesWhatIsNoPcmWave) {
  const std::string button = VEXO_STAGE_DIR "/reader/football/Button.wav";
  const std::string crowd = VEXO_STAGE_DIR "/reader/football/football.wav";
  ASSERT_TRUE(std::filesystem::exists(button)) << "the stock set is missing";
  EXPECT_TRUE(PlaySoundFile(button.c_str(), PLAYSOUND_ASYNC));
  EXPECT_TRUE(PlaySoundFile(crowd.c_str(), PLAYSOUND_ASYNC | PLAYSOUND_LOOP));  // replaces the click
  EXPECT_TRUE(PlaySoundFile(nullptr, 0));
  EXPECT_FALSE(PlaySoundFile(VEXO_STAGE_DIR "/reader/missing.wav", PLAYSOUND_ASYNC));
  EXPECT_FALSE(PlaySoundFile(VEXO_STAGE_DIR "/reader/football/kelu_football.ftb", PLAYSOUND_ASYNC));
  platform::sound::SoundPlayer_Shutdown();
}

}  // namespace
