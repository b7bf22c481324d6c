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
    "5200 quit   # the first match ends after 4970 drawn frames\n";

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

// A saved 24-bit BMP's pixels (rows as stored, padding dropped), empty when unreadable.
std::vector<uint8_t> Pixels(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[28] != 24) return {};
  const auto word = [&](size_t at) { return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24; };
  const int width = word(18), height = std::abs(word(22)), offset = word(10);
  const int stride = (width * 3 + 3) & ~3;
  std::vector<uint8_t> pixels;
  for (int y = 0; y < height; y++) {
    const size_t row = static_cast<size_t>(offset) + static_cast<size_t>(y) * stride;
    if (row + width * 3 > bytes.size()) return {};
    pixels.insert(pixels.end(), bytes.begin() + row, bytes.begin() + row + width * 3);
  }
  return pixels;
}

double Mean(const std::vector<uint8_t>& pixels) {
  double sum = 0;
  for (uint8_t p : pixels) sum += p;
  return pixels.empty() ? 0 : sum / static_cast<double>(pixels.size());
}

// The share of bytes that differ by more than a little between two pictures of one size.
double Changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return -1;
  size_t changed = 0;
  for (size_t i = 0; i < a.size(); i++) changed += std::abs(a[i] - b[i]) > 8;
  return static_cast<double>(changed) / static_cast<double>(a.size());
}

// Where the match clock's white figures are, at the foot of a 640 x 480 picture: a mask of
// its bright pixels (rows are stored from the bottom).
std::vector<bool> ClockFigures(const std::vector<uint8_t>& pixels) {
  std::vector<bool> mask;
  if (pixels.size() != 640u * 480u * 3u) return mask;
  for (int row = 8; row < 28; row++)
    for (int x = 280; x < 360; x++) {
      const uint8_t* p = &pixels[(static_cast<size_t>(row) * 640 + x) * 3];
      mask.push_back(p[0] > 200 && p[1] > 200 && p[2] > 200);
    }
  return mask;
}

// A demonstration driven as a player would: R replays with the panel's buttons, P dims, ESC
// and No resume, ESC and Yes return to the main menu.
TEST_F(GameRun, TheMatchPausesReplaysAndQuitsThroughItsMenus) {
  const std::string script = "seed 1234\nframetime 40\nfolder " + work_.string() +
                             "\n"
                             "3 mouse 440 110\n5 click left\n"  // Exhibition
                             "7 mouse 320 170\n9 click left\n"  // Demonstration
                             "11 mouse 630 10\n"
                             "300 save running\n"
                             "310 press KEY_P\n311 release KEY_P\n315 save paused\n320 save paused_later\n"
                             "330 press KEY_P\n331 release KEY_P\n"
                             "400 press KEY_R\n401 release KEY_R\n"
                             "500 save rewound\n"  // rewound to the oldest frame
                             "510 mouse 136 440\n512 click left\n520 save played\n"  // play
                             "522 mouse 216 440\n524 click left\n530 save fast\n"    // fast
                             "532 mouse 256 440\n534 click left\n540 save end\n"     // to the newest
                             "542 mouse 584 440\n544 click left\n"                   // close
                             "560 press KEY_ESCAPE\n561 release KEY_ESCAPE\n570 save prompt\n590 save prompt_later\n"
                             "600 mouse 400 305\n602 click left\n"  // No
                             "610 save resumed\n640 save resumed_later\n"
                             "650 press KEY_ESCAPE\n651 release KEY_ESCAPE\n"
                             "660 mouse 240 305\n662 click left\n"  // Yes
                             "690 quit\n";
  const GameExit run = Play(script);
  EXPECT_EQ(run.exitCode, 0) << run.log.substr(0, 2000);
  const auto picture = [&](const char* name) { return Pixels(work_ / (std::string(name) + ".bmp")); };
  const std::vector<uint8_t> running = picture("running"), paused = picture("paused");
  ASSERT_FALSE(running.empty());
  ASSERT_FALSE(paused.empty());
  // P dims the view and holds the match: its clock stands.
  EXPECT_LT(Mean(paused), 0.6 * Mean(running));
  EXPECT_EQ(ClockFigures(paused), ClockFigures(picture("paused_later")));
  // The replay clock moves by play, fast and end.
  EXPECT_GT(Changed(picture("rewound"), picture("played")), 0.01);
  EXPECT_GT(Changed(picture("played"), picture("fast")), 0.01);
  EXPECT_GT(Changed(picture("fast"), picture("end")), 0.01);
  // The prompt holds the match; No lets it run again.
  EXPECT_EQ(ClockFigures(picture("prompt")), ClockFigures(picture("prompt_later")));
  EXPECT_NE(ClockFigures(picture("resumed")), ClockFigures(picture("resumed_later")));
  // Yes ends the run of matches: its result, then the main menu again.
  const size_t result = run.log.find("Result: ");
  ASSERT_NE(result, std::string::npos) << run.log.substr(0, 2000);
  EXPECT_NE(run.log.find("Frontend: main menu", result), std::string::npos);
}

}  // namespace
