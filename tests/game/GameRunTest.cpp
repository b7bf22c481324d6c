// The game program as a player starts it: run offscreen in the stock data set, driven by an
// input script that fixes the seed and the frame time, with a silent or recording sound device.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct GameExit {
  int exitCode = -1;
  std::string log;
};

class GameRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    work_ = fs::temp_directory_path() / ("vexo_game_" + std::string(info->name()) + "_" + std::to_string(getpid()));
    fs::remove_all(work_);
    // Each run has its own runtime folder: the single-instance lock lives there.
    fs::create_directories(work_ / "run");
    fs::create_directories(work_ / "config");
    fs::create_directories(work_ / "data");
  }
  void TearDown() override { fs::remove_all(work_); }

  // Runs the game in the stock data set with the script; extra environment and options.
  GameExit Play(const std::string& script, const std::string& environment = "ALSOFT_DRIVERS=null",
           const std::string& options = "-window") {
    std::ofstream(work_ / "script.txt") << script;
    const fs::path log = work_ / "log.txt";
    const std::string command = "cd '" + std::string(VEXO_STAGE_DIR) + "' && env SDL_VIDEODRIVER=offscreen " +
                                environment + " XDG_RUNTIME_DIR='" + (work_ / "run").string() +
                                "' XDG_CONFIG_HOME='" + (work_ / "config").string() + "' XDG_DATA_HOME='" +
                                (work_ / "data").string() + "' VEXO_INPUT_SCRIPT='" + (work_ / "script.txt").string() +
                                "' '" + std::string(VEXO_BINARY_DIR) + "/vexo' " + options + " > '" + log.string() +
                                "' 2>&1";
    GameExit run;
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    run.log = text.str();
    return run;
  }
  static std::string FirstResultLine(const std::string& log) {
    const size_t at = log.find("Result: ");
    if (at == std::string::npos) return "";
    return log.substr(at, log.find('\n', at) - at);
  }
  fs::path work_;
};

// A computer match, seed 1234, 3.0 frame times (120 ms a present): the first match's result
// line as recorded, which must come back on every run.
std::string RecordedResult() {
  std::ifstream in(std::string(VEXO_FIXTURE_DIR) + "/computer_match_result.txt");
  std::string line;
  std::getline(in, line);
  return line;
}

// From the main menu: Exhibition, then Demonstration (a computer match between two random
// countries).
#define VEXO_TO_DEMONSTRATION "3 mouse 440 110\n5 click left\n8 mouse 320 170\n10 click left\n"

const char* const kComputerMatch =
    "seed 1234\n"
    "frametime 120\n" VEXO_TO_DEMONSTRATION
    "4900 quit   # the first match ends after 4742 drawn frames\n";

TEST_F(GameRun, AComputerMatchWithAFixedSeedPlaysTheRecordedResult) {
  const std::string recorded = RecordedResult();
  ASSERT_FALSE(recorded.empty());
  const GameExit first = Play(kComputerMatch);
  EXPECT_EQ(first.exitCode, 0) << first.log.substr(0, 2000);
  EXPECT_EQ(FirstResultLine(first.log), recorded);
}

TEST_F(GameRun, TheSameComputerMatchPlaysTheSameOnAnotherRun) {
  const GameExit second = Play(kComputerMatch);
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(FirstResultLine(second.log), RecordedResult());
}

TEST_F(GameRun, QuittingEndsTheProgramWithZeroAndSavesTheFramesAskedFor) {
  const std::string script = "seed 5\nframetime 40\nfolder " + work_.string() + "\n3 save first\n12 quit\n";
  const GameExit run = Play(script);
  EXPECT_EQ(run.exitCode, 0) << run.log.substr(0, 2000);
  // A 24-bit BMP of the whole window.
  std::ifstream bmp(work_ / "first.bmp", std::ios::binary);
  ASSERT_TRUE(bmp.good());
  uint8_t header[54] = {};
  bmp.read(reinterpret_cast<char*>(header), 54);
  EXPECT_EQ(header[0], 'B');
  EXPECT_EQ(header[1], 'M');
  EXPECT_EQ(header[28], 24);
  EXPECT_EQ(FirstResultLine(run.log), "");  // no match ended in 12 frames
}

// The sound device writes what it plays to a wave file: the kick-off whistle is in it.
TEST_F(GameRun, TheKickOffWhistleIsHeardAndNoSoundStaysSilent) {
  const struct {
    const char* options;
    bool heard;
  } cases[] = {{"-window", true}, {"-window -nosound", false}};
  for (const auto& c : cases) {
    const fs::path wave = work_ / "played.wav";
    fs::remove(wave);
    std::ofstream(work_ / "alsoft.conf") << "[wave]\nfile = " << wave.string() << "\n";
    const GameExit run = Play("seed 9\nframetime 40\n" VEXO_TO_DEMONSTRATION "160 quit\n",
                         "ALSOFT_DRIVERS=wave ALSOFT_CONF='" + (work_ / "alsoft.conf").string() + "'", c.options);
    EXPECT_EQ(run.exitCode, 0) << c.options;
    std::ifstream in(wave, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The loudest 16-bit sample after the 44-byte header (OpenAL's wave writer: 16-bit PCM).
    int loudest = 0;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
      const int16_t sample = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
      loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
    }
    if (c.heard) EXPECT_GT(loudest, 1000) << c.options << " " << bytes.size() << " bytes";
    else EXPECT_LT(loudest, 10) << c.options;
  }
}

}  // namespace
