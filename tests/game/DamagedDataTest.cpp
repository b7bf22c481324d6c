// The game started on a stock data set with one file damaged, as a player would start it:
// every damage is named in a message with its file. Where the game can go on it says so in a
// warning and reaches its main menu; where nothing usable would remain it ends with a fatal
// error and a non-zero exit before any menu.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A program folder of the test's own: the stock set with every file linked, so that a test
// damages one file by putting a file of its own in its place.
class Game {
 public:
  explicit Game(const std::string& name) {
    root_ = fs::temp_directory_path() / ("vexo-damaged-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(root_);
    const fs::path stock = fs::path(VEXO_STAGE_DIR) / "Data";
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(stock)) {
      const fs::path copy = Data() / fs::relative(entry.path(), stock);
      if (entry.is_directory()) fs::create_directories(copy);
      else fs::create_symlink(entry.path(), copy);
    }
    for (const char* folder : {"home", "home/run", "home/config", "home/data"}) fs::create_directories(root_ / folder);
  }
  ~Game() { fs::remove_all(root_); }

  fs::path Data() const { return root_ / "Data"; }
  fs::path Root() const { return root_; }

  // The stock file's bytes, and a file of the test's own in place of the link.
  std::string Stock(const std::string& name) const { return ReadAll(Data() / name); }
  void Replace(const std::string& name, const std::string& bytes) const {
    fs::remove(Data() / name);
    std::ofstream(Data() / name, std::ios::binary) << bytes;
  }

  // Starts the game there, with its own home and runtime folders, warnings on stderr, and a
  // script that quits after a few frames of the main menu. Answers the exit status.
  int Run() {
    std::ofstream(root_ / "script.txt") << "seed 3\nframetime 40\n8 quit\n";
    const std::string home = (root_ / "home").string();
    const std::string command = "cd '" + root_.string() + "' && env SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null " +
                                "VEXO_DEBUG=1 HOME='" + home + "' XDG_RUNTIME_DIR='" + home + "/run' XDG_CONFIG_HOME='" +
                                home + "/config' XDG_DATA_HOME='" + home + "/data' VEXO_INPUT_SCRIPT='" +
                                (root_ / "script.txt").string() + "' timeout 120 '" VEXO_BINARY_DIR "/vexo' -window > '" +
                                (root_ / "output.txt").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    output = ReadAll(root_ / "output.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string output;

 private:
  fs::path root_;
};

// What stays of a text: the part before `marker` (the whole text when it is missing).
std::string Before(const std::string& text, const std::string& marker) { return text.substr(0, text.find(marker)); }

// Damage that leaves the first half of a stock file.
std::function<void(Game&)> CutInHalf(const std::string& file) {
  return [file](Game& g) {
    const std::string text = g.Stock(file);
    g.Replace(file, text.substr(0, text.size() / 2));
  };
}

struct Damage {
  const char* name;
  std::function<void(Game&)> apply;
  const char* message;  // a line of the output that names the file
  bool fatal;
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

const Damage kDamages[] = {
    {"StadiumCutBeforeItsParts",
     [](Game& g) {
       const std::string file = "Stadiums/Stadium1/Stadium1.cfg";
       const std::string text = g.Stock(file);
       g.Replace(file, text.substr(0, text.find('{', text.find("Parts")) + 1));
     },
     "Fatal: The stadium Stadiums\\Stadium1\\Stadium1.cfg has no part that loads", true},
    {"StadiumCutInHalf",
     CutInHalf("Stadiums/Stadium1/Stadium1.cfg"),
     "Warning: Stadiums\\Stadium1\\Stadium1.cfg ends inside 2 open block(s): the file may be cut short", false},
    {"MainMenuCutBeforeItsFirstCallback",
     [](Game& g) { g.Replace("frontend/mainmenu.txt", Before(g.Stock("frontend/mainmenu.txt"), "FUNCTION")); },
     "Fatal: The front end cannot run: the menu frontend\\mainmenu.txt has no button to choose", true},
    {"EnglishTextsMissing", [](Game& g) { fs::remove(g.Data() / "languages/English.txt"); },
     "Fatal: The game cannot start without its texts: languages\\English.txt gives none", true},
    {"TeamDefinitionsMissing", [](Game& g) { fs::remove(g.Data() / "VEXO.cfg"); },
     "Fatal: Cannot load the team definitions VEXO.cfg", true},
    {"NoDataFolder", [](Game& g) { fs::remove_all(g.Data()); },
     "there is no folder \"Data\" and no archive vexo0.wad to vexo9.wad", true},
    {"DamagedArchiveAndNoDataFolder",
     [](Game& g) {
       fs::remove_all(g.Data());
       std::ofstream(g.Root() / "vexo0.wad", std::ios::binary) << std::string(300, '\x7f');
     },
     "/vexo0.wad: it is no archive or it is damaged", true},
    {"MenuFontCutInHalf",
     CutInHalf("frontend/fonts/menu_font.bmp"),
     "Warning: Cannot load image frontend\\fonts\\menu_font.bmp", false},
    {"RadarPictureMissing", [](Game& g) { fs::remove(g.Data() / "Interface/radar.bmp"); },
     "Warning: Cannot load image Interface\\radar.bmp: the file is missing", false},
    {"MainMenuBackgroundMissing", [](Game& g) { fs::remove(g.Data() / "frontend/bg/main.bmp"); },
     "Warning: Cannot load image frontend\\bg\\main.bmp: the file is missing", false},
    {"WhistleSoundCutInHalf",
     CutInHalf("Audio/whistle2.wav"),
     "Warning: Sound Audio/whistle2.wav is cut short", false},
    {"StadiumPartCutInHalf",
     CutInHalf("Stadiums/Stadium1/stand_west.lwo"),
     "Warning: Stadium part Stadiums\\Stadium1\\stand_west (Stadiums\\Stadium1\\Stadium1.cfg) did not load", false},
    {"TextureCoordinatesCutInHalf",
     CutInHalf("test_player2/R_FOOT.uv"),
     "Warning: test_player2\\R_FOOT.uv ends early at line", false},
    {"TeamDataEmpty", [](Game& g) { g.Replace("team data/default.tdt", ""); },
     "Warning: data file team data/default.tdt holds 0 team record(s)", false},
    {"TeamDataAllZeros",
     [](Game& g) { g.Replace("team data/default.tdt", std::string(g.Stock("team data/default.tdt").size(), '\0')); },
     // Every person of a zero record: five percentages and the base fitness; the keeper's
     // goalkeeping; the formation.
     "Warning: data file team data/default.tdt: record 1 (\"\"): 98 value(s) outside the playable ranges", false},
};

class DamagedData : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedData, IsNamedAndEndsTheGameOnlyWhenNothingUsableRemains) {
  const Damage& damage = GetParam();
  Game game(damage.name);
  damage.apply(game);
  const int status = game.Run();
  const std::string& out = game.output;
  EXPECT_NE(out.find(damage.message), std::string::npos) << out.substr(0, 6000);
  const bool menu = out.find("Frontend: main menu") != std::string::npos;
  if (damage.fatal) {
    EXPECT_EQ(status, 1) << out.substr(0, 3000);
    EXPECT_FALSE(menu) << "a fatal error ends the game before its menus";
  } else {
    EXPECT_EQ(status, 0) << out.substr(0, 3000);
    EXPECT_TRUE(menu) << "the game goes on to its main menu";
    EXPECT_EQ(out.find("Fatal:"), std::string::npos) << out.substr(0, 3000);
  }
}

INSTANTIATE_TEST_SUITE_P(StockFiles, DamagedData, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

}  // namespace
