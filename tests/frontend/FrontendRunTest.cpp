// The game program from its main menu, as a player goes through it: run offscreen in the
// stock data set, driven by an input script that points, clicks, presses keys and saves
// pictures, with a fixed seed and frame time.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "StockLanguageText.h"

namespace {

namespace fs = std::filesystem;

struct GameExit {
  int exitCode = -1;
  std::string log;
};

class FrontendRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    work_ = fs::temp_directory_path() / ("vexo_frontend_" + std::string(info->name()) + "_" + std::to_string(getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_ / "run");
    fs::create_directories(work_ / "config");
    fs::create_directories(work_ / "data");
  }
  void TearDown() override { fs::remove_all(work_); }

  GameExit Play(const std::string& commands) {
    std::ofstream(work_ / "script.txt") << "seed 7\nframetime 120\nfolder " << work_.string() << "\n" << commands;
    const fs::path log = work_ / "log.txt";
    const std::string command = "cd '" + std::string(VEXO_STAGE_DIR) +
                                "' && env SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null XDG_RUNTIME_DIR='" +
                                (work_ / "run").string() + "' XDG_CONFIG_HOME='" + (work_ / "config").string() +
                                "' XDG_DATA_HOME='" + (work_ / "data").string() + "' VEXO_INPUT_SCRIPT='" +
                                (work_ / "script.txt").string() + "' '" + std::string(VEXO_BINARY_DIR) +
                                "/vexo' -window > '" + log.string() + "' 2>&1";
    GameExit run;
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    run.log = text.str();
    return run;
  }
  // The menus entered, in order, as the debug output names them.
  static std::vector<std::string> MenusEntered(const std::string& log) {
    std::vector<std::string> menus;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
      const std::string prefix = "Frontend: ", suffix = " menu";
      if (line.rfind(prefix, 0) == 0 && line.size() > suffix.size() &&
          line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
        menus.push_back(line.substr(prefix.size(), line.size() - prefix.size() - suffix.size()));
    }
    return menus;
  }
  std::string Picture(const std::string& name) {
    std::stringstream bytes;
    bytes << std::ifstream(work_ / (name + ".bmp"), std::ios::binary).rdbuf();
    return bytes.str();
  }
  fs::path work_;
};

}  // namespace

// The pointer over Exhibition; the cursor key down takes it to Options. Options -> Visual:
// the flags tick and the slider. Back twice; French from the language menu changes the main
// menu's picture; Exit ends the game with 0 before the script's own quit.
TEST_F(FrontendRun, OptionsByKeysVisualFrenchAndExit) {
  const GameExit run = Play(
      "3 mouse 440 110\n"
      "5 press KEY_CURSORDOWN\n6 release KEY_CURSORDOWN\n"
      "8 click left\n"  // Options, where the key put the pointer
      "10 mouse 320 220\n12 click left\n"  // Visual
      "14 mouse 372 180\n16 click left\n"  // the flags tick
      "18 mouse 420 240\n20 click left\n"  // the slider, left of its knob
      "22 mouse 320 410\n24 click left\n"  // back to the options
      "27 click left\n"                    // back to the main menu
      "29 mouse 10 10\n32 save english\n"
      "33 mouse 440 330\n35 click left\n"  // Select Language
      "37 mouse 320 185\n39 click left\n"  // French
      "41 mouse 320 410\n43 click left\n"  // back
      "45 mouse 10 10\n48 save french\n"
      "49 mouse 440 410\n51 click left\n"  // Exit
      "80 save late\n100 quit\n");
  EXPECT_EQ(run.exitCode, 0) << run.log.substr(run.log.size() > 3000 ? run.log.size() - 3000 : 0);
  const std::vector<std::string> expected = {"main", "options", "visual", "options", "main", "language select", "main"};
  EXPECT_EQ(MenusEntered(run.log), expected);
  const std::string english = Picture("english"), french = Picture("french");
  ASSERT_GT(english.size(), 54u);
  ASSERT_EQ(french.size(), english.size());
  EXPECT_TRUE(french != english);
  EXPECT_FALSE(fs::exists(work_ / "late.bmp"));  // Exit ended the game
}

// Exhibition -> 1 Player -> two flags (Denmark, then Norway) -> the tick: the match starts
// between the two countries chosen.
TEST_F(FrontendRun, OnePlayerPicksTwoCountriesAndTheTickStartsTheMatch) {
  const GameExit run = Play(
      "3 mouse 440 110\n5 click left\n"    // Exhibition
      "7 mouse 320 220\n9 click left\n"    // 1 Player
      "11 mouse 314 440\n13 click left\n"  // the tick before any pick: nothing
      "15 mouse 120 110\n17 click left\n"  // Denmark
      "19 mouse 50 230\n21 click left\n"   // Norway
      "23 mouse 314 440\n25 click left\n"  // the tick
      "40 quit\n");
  EXPECT_EQ(run.exitCode, 0);
  const std::vector<std::string> expected = {"main", "exhibition", "team select"};
  EXPECT_EQ(MenusEntered(run.log), expected);
  const std::string chosen =
      "Frontend: " + StockLanguageText("English.txt", "LS_Denmark") + " against " + StockLanguageText("English.txt", "LS_Norway");
  EXPECT_NE(run.log.find(chosen), std::string::npos) << chosen;
}
