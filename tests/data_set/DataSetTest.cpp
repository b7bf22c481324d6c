// The whole stock data set: every file that the game and the tool read is written, and the
// names the programs look up inside the files are there: team keys with their pictures and
// kits, language keys in every language, the kit pictures each team replaces, the parts,
// scenes and pictures the football editor's configuration names.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>
#include <set>
#include <string>
#include <vector>

#include "Bmp.h"
#include "DataSetNames.h"
#include "Files.h"
#include "Memory.h"
#include "Sound.h"
#include "data_frontend/StageFolder.h"

namespace fs = std::filesystem;

namespace {

struct FileGroup {
  std::string name;
  std::vector<std::string> files;  // data names (relative to Data) as the game spells them
};

// The match sounds in the simulation's sample order, with their lengths in seconds.
struct MatchSound {
  const char* name;
  double seconds;
};
constexpr MatchSound kMatchSounds[] = {
    {"whistle1", 0.4}, {"whistle2", 0.4}, {"finalwhistle1", 2.0}, {"kick1", 0.1},  {"kick2", 0.1},
    {"bounce1", 0.08}, {"mu1x", 4.0},     {"mu2x", 4.0},          {"gl1_Lc", 3.0}, {"gl1_Rc", 3.0},
    {"oh1_mono", 1.0}, {"bo1_mono", 2.0}, {"menu_L", 0.05},       {"menu_R", 0.05}, {"post1", 0.4},
};

std::vector<FileGroup> GameFiles() {
  std::vector<FileGroup> groups;
  FileGroup setup{"configuration and languages", {"VEXO.cfg"}};
  for (const char* language : datanames::kLanguageFiles) setup.files.push_back(language);
  groups.push_back(setup);

  FileGroup hud{"heads-up display",
                {"Fonts\\ToolTipFont.bmp", "Fonts\\TimeTeamFont.bmp", "Fonts\\playerFont.bmp", "Fonts\\GamescoreFont.bmp",
                 "Interface\\Player1Sub.bmp", "Interface\\Player2Sub.bmp", "Interface\\TimeScore_Sub.bmp",
                 "Interface\\radar.bmp", "Interface\\RedDot.bmp", "Interface\\BlueDot.bmp", "Interface\\WhiteDot.bmp",
                 "shadow2.bmp", "shadow1.bmp", "Player_Indicator.bmp"}};
  for (const auto& country : datanames::kCountries) {
    hud.files.push_back(std::string("Teams\\") + country.folder + "\\badge.bmp");
    hud.files.push_back(std::string("Teams\\") + country.folder + "\\flag.bmp");
  }
  groups.push_back(hud);

  FileGroup frontend{"front end",
                     {"frontend\\fonts\\fonts.txt", "frontend\\fonts\\menu_font.bmp", "frontend\\fonts\\title_font.bmp",
                      "frontend\\fonts\\small_font.bmp", "frontend\\misc\\pointer.bmp", "frontend\\models\\globe.lwo",
                      "frontend\\models\\globe.uv", "frontend\\models\\globe.bmp", "frontend\\models\\menuball.lws",
                      "Shared\\menuball.lwo"}};
  for (const char* script : datanames::kMenuScripts) frontend.files.push_back(script);
  groups.push_back(frontend);

  const char* const scenes[] = {"run", "stand", "tackle", "pass", "shoot", "fall", "throw", "hold"};
  FileGroup players{"players, referee and ball",
                    {"ref\\ref.ae", "ref\\ref_run.x", "ref\\ref_stand.x", "ref\\ref_kit.bmp", "Shared\\skin.bmp",
                     "Shared\\face.bmp", "Shared\\hair.bmp", "Shared\\boots.bmp", "Ball\\testball.lwo",
                     "Ball\\testball.uv", "Ball\\ball.bmp"}};
  for (const char* folder : {"test_player", "test_player2"}) {
    players.files.push_back(std::string(folder) + "\\" + folder + ".ae");
    for (const char* scene : scenes) players.files.push_back(std::string(folder) + "\\" + scene + ".lws");
    for (const char* part : datanames::kFigureParts) {
      players.files.push_back(std::string(folder) + "\\" + part + ".lwo");
      players.files.push_back(std::string(folder) + "\\" + part + ".uv");
    }
    for (const char* picture : datanames::kKitPictures) players.files.push_back(std::string(folder) + "\\" + picture + ".bmp");
  }
  groups.push_back(players);

  groups.push_back({"stadium and effects",
                    {"Stadiums\\Stadium1\\Stadium1.cfg", "Effects\\Goal\\GOAL_Rev2.lws", "Effects\\Replay_R\\replay_r1.lws"}});

  FileGroup simulation{"simulation data",
                       {"team data/default.tdt", "sys/referee.dat", "sys/sqrt.dat", "sys/power.dat", "tactics/424.tac",
                        "tactics/442.tac", "tactics/532.tac", "tactics/541.tac", "tactics/433.tac"}};
  groups.push_back(simulation);
  FileGroup sounds{"match sounds", {}};
  for (const MatchSound& sound : kMatchSounds) sounds.files.push_back(std::string("Audio/") + sound.name + ".wav");
  groups.push_back(sounds);
  groups.push_back({"test movie", {"Movies\\test.avi"}});
  return groups;
}

// The tool's files, relative to its start folder.
std::vector<std::string> ToolFiles() {
  std::vector<std::string> files = {
      "football/kelu_football.ftb", "football/preview.lws", "football/anim.lws", "football/hair_short.lwo",
      "football/hair_long.lwo", "football/Button.wav", "football/football.wav", "samples/crate.lwo", "samples/torso.lwo",
      "samples/torso.uv", "samples/uvchunks.lwo", "samples/multi.lwo", "samples/multi.uv", "samples/crate.msh",
      "samples/coloured.msh", "samples/notex.msh", "samples/crate.x", "samples/scene/demo.lws", "samples/room.lwo",
      "samples/terrain.lwo", "samples/terrain.uv",
      "crate.tim", "grid.tim", "photo.tim", "hmd/hmd.def", "crate.bmp", "white.bmp", "samples/crate.bmp",
      "samples/white.bmp"};
  return files;
}

std::string ReadFile(const fs::path& path) { return StageFolder::Read(path); }

}  // namespace

TEST(DataSet, EveryFileThePlanNamesIsWritten) {
  StageFolder stage;
  for (const FileGroup& group : GameFiles()) {
    SCOPED_TRACE(group.name);
    std::vector<std::string> missing;
    for (const std::string& file : group.files)
      if (!File_Exists(file.c_str())) missing.push_back(file);
    EXPECT_TRUE(missing.empty()) << missing.size() << " missing, the first " << missing.front();
  }
  for (const std::string& file : ToolFiles()) EXPECT_TRUE(fs::is_regular_file(StageFolder::Root() / "reader" / file)) << file;
  // The language database of "-french" lies in the program folder, beside Data.
  EXPECT_TRUE(File_Exists("@languages\\040c-french\\french.new.lang"));
  EXPECT_TRUE(File_Exists("@languages\\040c-french\\french.cct"));
  // The game deletes this file at start: the set never ships one.
  EXPECT_FALSE(fs::exists(StageFolder::Data() / "delme.dat"));
}

namespace {

// Samples of a PCM block as numbers around 0 (8-bit samples are unsigned).
std::vector<int> Samples(const uint8_t* data, uint32_t size, int bits) {
  std::vector<int> samples;
  if (bits == 8)
    for (uint32_t i = 0; i < size; i++) samples.push_back((data[i] - 128) * 256);
  else
    for (uint32_t i = 0; i + 1 < size; i += 2) samples.push_back(static_cast<int16_t>(data[i] | data[i + 1] << 8));
  return samples;
}

// Passes from below -level to above +level, so that faint noise around zero counts no cycle.
int Cycles(const std::vector<int>& samples, int level) {
  int cycles = 0;
  bool low = false;
  for (const int s : samples) {
    if (s < -level) low = true;
    if (s > level && low) {
      cycles++;
      low = false;
    }
  }
  return cycles;
}

// Stretches of 10 ms windows whose loudest sample passes the level.
int Blasts(const std::vector<int>& samples, int window, int level) {
  int blasts = 0;
  bool loud = false;
  for (size_t start = 0; start < samples.size(); start += static_cast<size_t>(window)) {
    int peak = 0;
    for (size_t i = start; i < samples.size() && i < start + static_cast<size_t>(window); i++) peak = std::max(peak, std::abs(samples[i]));
    if (peak > level && !loud) blasts++;
    loud = peak > level;
  }
  return blasts;
}

// The four-character tags of the chunks inside the RIFF form, in file order.
std::vector<std::string> ChunkTags(const std::string& file) {
  std::vector<std::string> tags;
  for (size_t at = 12; at + 8 <= file.size();) {
    tags.push_back(file.substr(at, 4));
    uint32_t size = 0;
    std::memcpy(&size, file.data() + at + 4, 4);
    at += 8 + size + (size & 1);
  }
  return tags;
}

}  // namespace

// The fifteen match sounds read back by the engine's WAV reader: PCM mono at 22050 Hz,
// 16-bit but for the 8-bit bounce, the post's clang with an information chunk before its
// data, each of its length and none of them silent; the whistles sound near 3 kHz and the
// final whistle is three blasts.
TEST(DataSet, MatchSoundsReadBackInTheirFormats) {
  for (const MatchSound& sound : kMatchSounds) {
    SCOPED_TRACE(sound.name);
    const std::string file = ReadFile(StageFolder::Data() / "Audio" / (std::string(sound.name) + ".wav"));
    ASSERT_FALSE(file.empty());
    WaveFormat* format = nullptr;
    uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(Sound_WaveReadMemory(file.data(), static_cast<int>(file.size()), &format, &data, &size), SOUND_WAVE_OK);
    const int bits = std::string(sound.name) == "bounce1" ? 8 : 16;
    EXPECT_EQ(format->formatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(format->channels, 1);
    EXPECT_EQ(format->samplesPerSec, 22050u);
    EXPECT_EQ(format->bitsPerSample, bits);
    EXPECT_EQ(format->blockAlign, bits / 8);
    EXPECT_EQ(format->avgBytesPerSec, 22050u * (bits / 8));
    EXPECT_NEAR(size / static_cast<double>(format->avgBytesPerSec), sound.seconds, 0.001);
    const std::vector<int> samples = Samples(data, size, bits);
    int loud = 0;
    for (const int s : samples) loud += std::abs(s) > 3000;
    EXPECT_GT(loud, 10);
    const std::vector<std::string> tags = ChunkTags(file);
    if (std::string(sound.name) == "post1")
      EXPECT_EQ(tags, (std::vector<std::string>{"fmt ", "LIST", "data"}));
    else
      EXPECT_EQ(tags, (std::vector<std::string>{"fmt ", "data"}));
    const std::string name = sound.name;
    if (name.find("whistle") != std::string::npos) {
      const double seconds = size / static_cast<double>(format->avgBytesPerSec);
      if (name == "finalwhistle1") {
        EXPECT_EQ(Blasts(samples, 220, 8000), 3);
      } else {
        EXPECT_NEAR(Cycles(samples, 4000) / seconds, 3000.0, 400.0);
      }
    }
    Mem_Free(format);
    Mem_Free(data);
  }
}

// The parts of the stadium and the objects of the effects are found where the game looks
// for them: stadium parts beside the configuration, scene objects beside their scene.
TEST(DataSet, StadiumPartsAndEffectObjectsExist) {
  StageFolder stage;
  LoadedConfig stadium("Stadiums\\Stadium1\\Stadium1.cfg");
  ASSERT_NE(stadium.Root(), nullptr);
  const auto parts = stadium.Block("KeluFootball::Parts");
  EXPECT_GE(parts.size(), 1u);
  EXPECT_LE(parts.size(), 40u);
  for (const auto& [key, value] : parts) EXPECT_TRUE(File_Exists(("Stadiums\\Stadium1\\" + key + ".lwo").c_str())) << key;
  for (const char* scene : {"Effects/Goal/GOAL_Rev2.lws", "Effects/Replay_R/replay_r1.lws", "frontend/models/menuball.lws"}) {
    const std::string text = ReadFile(StageFolder::Data() / scene);
    ASSERT_FALSE(text.empty()) << scene;
    for (size_t at = text.find("LoadObject "); at != std::string::npos; at = text.find("LoadObject ", at + 1)) {
      const std::string path = text.substr(at + 11, text.find('\n', at) - at - 11);
      const std::string name = path.substr(path.rfind('\\') + 1);
      const std::string folder = fs::path(scene).parent_path().string();
      // The game takes the name after the last backslash from the scene's folder, else from
      // the shared folder.
      EXPECT_TRUE(fs::exists(StageFolder::Data() / folder / name) || fs::exists(StageFolder::Data() / "Shared" / name))
          << scene << ": " << name;
    }
  }
}

// Every team key of the configuration is a country of every language, and every language
// holds all 57 keys.
TEST(DataSet, TeamAndLanguageKeysAreInEveryLanguage) {
  StageFolder stage;
  LoadedConfig config("VEXO.cfg");
  ASSERT_NE(config.Root(), nullptr);
  std::set<std::string> teams;
  for (const auto& [key, value] : config.Block("KeluFootball::Teams"))
    if (value == "{") teams.insert(key);
  EXPECT_EQ(teams.size(), 16u);
  for (const char* language : datanames::kLanguageFiles) {
    SCOPED_TRACE(language);
    int size = 0;
    char* text = static_cast<char*>(File_LoadText(language, &size));
    ASSERT_NE(text, nullptr);
    std::set<std::string> keys;
    const std::string whole(text, static_cast<size_t>(size));
    Mem_Free(text);
    for (size_t start = 0; start < whole.size();) {
      const size_t end = whole.find('\n', start);
      const std::string line = whole.substr(start, end - start);
      keys.insert(line.substr(0, line.find('=')));
      start = end == std::string::npos ? whole.size() : end + 1;
    }
    for (const char* key : datanames::kLanguageKeys) EXPECT_TRUE(keys.count(key)) << key;
    for (const std::string& team : teams) EXPECT_TRUE(keys.count(team)) << team;
  }
}

// The kits: Teams_ApplyKit replaces every texture whose name begins "test_player" (and so
// also "test_player2") by "<TextureRoot>\<folder>\<prefix><the rest behind one character>".
// For each team and kit that file exists with the size and depth of the picture it replaces,
// and the names a test_player2 texture would map to under the first template's call do not.
TEST(DataSet, EveryKitPictureReplacesAPlayerPictureOfItsSize) {
  StageFolder stage;
  const auto info = [](const std::string& name) {
    int size = 0;
    void* data = File_LoadBinary(name.c_str(), &size);
    BMP_Info bmp = {};
    std::array<int, 3> result = {0, 0, 0};
    if (data && BMP_Parse(data, size, &bmp)) result = {bmp.width, bmp.height, bmp.bitCount};
    BMP_Cleanup(&bmp);
    if (data) Mem_Free(data);
    return result;
  };
  for (const auto& country : datanames::kCountries) {
    for (int kit = 0; kit < 2; kit++) {
      const std::string model = kit == 0 ? "test_player" : "test_player2";
      const std::string folder = std::string("Kits\\") + country.code + "_" + std::to_string(kit + 1);
      const std::string prefix = "k" + std::to_string(kit) + "_";
      for (const char* picture : datanames::kKitPictures) {
        SCOPED_TRACE(folder + " " + picture);
        const auto base = info(model + "\\" + picture + ".bmp");
        EXPECT_EQ(base[2], 8);
        EXPECT_EQ(info(folder + "\\" + prefix + picture + ".bmp"), base);
      }
      EXPECT_FALSE(fs::exists(StageFolder::Data() / "Kits" / (std::string(country.code) + "_" + std::to_string(kit + 1)) / prefix));
    }
  }
}

// The football editor's configuration, read with the patterns of its reader: the two scenes,
// the thirteen part names (each an object of both scenes), the tops, shorts, hair styles and
// faces with pictures that exist.
TEST(DataSet, TheFootballConfigurationNamesWhatTheEditorLoads) {
  const fs::path start = StageFolder::Root() / "reader";
  FILE* file = std::fopen((start / "football" / "kelu_football.ftb").c_str(), "r");
  ASSERT_NE(file, nullptr);
  char word[1024];
  const auto matchWord = [&](const char* pattern) { return std::fscanf(file, pattern, word) == 1; };
  std::fscanf(file, "Kelu Football Config File:\n\n");
  std::fscanf(file, "Anim:\n");
  ASSERT_TRUE(matchWord("Preview Scene - %1023s\n"));
  const std::string preview = word;
  ASSERT_TRUE(matchWord("Animation Scene - %1023s\n"));
  const std::string animation = word;
  std::fscanf(file, "\nObjects:\n");
  std::vector<std::string> parts;
  for (const char* keyword : {"Body", "LeftThigh", "RightThigh", "LeftFoot", "RightFoot", "LeftUpperArm", "RightUpperArm",
                              "LeftLowerArm", "RightLowerArm", "Head", "Hair", "LeftHand", "RightHand"}) {
    ASSERT_TRUE(matchWord((std::string(keyword) + " %1023s\n\n").c_str())) << keyword;
    parts.push_back(word);
  }
  std::vector<std::string> pictures;
  int count = 0, r = 0, g = 0, b = 0;
  std::fscanf(file, "\nTop:\n");
  ASSERT_EQ(std::fscanf(file, "NumTops - %i\n", &count), 1);
  EXPECT_EQ(count, 3);
  std::fscanf(file, "Front -\n");
  for (int i = 0; i < count; i++) {
    ASSERT_TRUE(matchWord("%1023s "));
    pictures.push_back(word);
    ASSERT_EQ(std::fscanf(file, "%i %i %i\n", &r, &g, &b), 3);
  }
  std::fscanf(file, "Back -\n");
  for (int i = 0; i < count; i++) {
    ASSERT_TRUE(matchWord("%1023s\n"));
    pictures.push_back(word);
  }
  std::fscanf(file, "\nShorts:\n");
  ASSERT_EQ(std::fscanf(file, "NumShorts - %i\n", &count), 1);
  for (int i = 0; i < count; i++) ASSERT_EQ(std::fscanf(file, "%i %i %i\n", &r, &g, &b), 3);
  std::fscanf(file, "\nHair:\n");
  ASSERT_EQ(std::fscanf(file, "NumHairs - %i\n", &count), 1);
  EXPECT_EQ(count, 2);
  std::vector<std::string> hairs;
  for (int i = 0; i < count; i++) {
    std::fscanf(file, "Object:\n");
    ASSERT_TRUE(matchWord("%1023s "));
    hairs.push_back(word);
    ASSERT_EQ(std::fscanf(file, "%i %i %i\n", &r, &g, &b), 3);
    int textures = 0;
    ASSERT_EQ(std::fscanf(file, "NumTextures - %i\n", &textures), 1);
    for (int side = 0; side < 2; side++) {
      if (side == 0)
        std::fscanf(file, "Front:\n");
      else
        std::fscanf(file, "Back:\n");
      for (int t = 0; t < textures; t++) {
        ASSERT_TRUE(matchWord("%1023s\n"));
        pictures.push_back(word);
      }
    }
  }
  std::fscanf(file, "\nFace:\n");
  ASSERT_EQ(std::fscanf(file, "NumFaces - %i\n", &count), 1);
  for (int i = 0; i < count; i++) {
    ASSERT_TRUE(matchWord("%1023s "));
    pictures.push_back(word);
    ASSERT_EQ(std::fscanf(file, "%i %i %i\n", &r, &g, &b), 3);
  }
  std::fclose(file);
  EXPECT_EQ(pictures.size(), 3u + 3u + 8u + 3u);

  const auto toolPath = [&](std::string name) {  // ".\football\x" relative to the start folder
    for (char& c : name)
      if (c == '\\') c = '/';
    return start / name;
  };
  for (const std::string& scene : {preview, animation}) {
    SCOPED_TRACE(scene);
    const std::string text = ReadFile(toolPath(scene));
    ASSERT_FALSE(text.empty());
    // The scene's objects load from the folder ".\football" by their base names.
    for (const std::string& part : parts) {
      EXPECT_NE(text.find("LoadObject Objects\\" + part + ".lwo\n"), std::string::npos) << part;
      EXPECT_TRUE(fs::exists(start / "football" / (part + ".lwo"))) << part;
    }
  }
  for (const std::string& picture : pictures) EXPECT_TRUE(fs::exists(start / "football" / picture)) << picture;
  for (const std::string& hair : hairs) EXPECT_TRUE(fs::exists(toolPath(hair + ".lwo"))) << hair;
}

// The writer is deterministic: a second run writes the same files with the same bytes.
TEST(DataSet, WritingTwiceGivesTheSameBytes) {
  const fs::path first = fs::temp_directory_path() / ("vexo_twice_" + std::to_string(getpid()));
  fs::remove_all(first);
  ASSERT_EQ(std::system((std::string(VEXO_BINARY_DIR) + "/makedata '" + first.string() + "'").c_str()), 0);
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(first)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = entry.path().lexically_relative(first);
    files++;
    EXPECT_TRUE(ReadFile(entry.path()) == ReadFile(StageFolder::Root() / relative)) << relative << " differs";
  }
  EXPECT_GT(files, 500u);
  fs::remove_all(first);
}
