// The stock LightWave objects read back: their chunk layout as both programs need it, the
// tool's object and side-file readers on every object of the figure, the balls, the globe
// and the stadium, and the pictures and kits that the objects name.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ModelData.h"
#include "lw.h"
#include "mesh.h"
#include "uv.h"

using datanames::kFigureParts;
using models::Data;

namespace {

// Every object of the set that has a positional side file, by folder.
std::vector<std::filesystem::path> ObjectsWithSideFiles() {
  // The folders are searched without going into their subfolders. "Ball" cannot simply be added:
  // its side file has the keyword form, which Uv_ReadFile refuses, so the agreement test below
  // would fail on it.
  std::vector<std::filesystem::path> objects;
  for (const char* folder : {"test_player", "test_player2", "Stadiums/Stadium1", "frontend/models", "Shared"})
    for (const auto& entry : std::filesystem::directory_iterator(Data() / folder))
      if (entry.path().extension() == ".lwo" && std::filesystem::exists(std::filesystem::path(entry.path()).replace_extension(".uv")))
        objects.push_back(entry.path());
  // A directory is listed in no fixed order; sorting keeps the order of the checks the same from
  // run to run.
  std::sort(objects.begin(), objects.end());
  return objects;
}

// Holds one model at a time for the tool's reader. It starts zeroed, so the free at the head of
// the first Load meets an empty model, and TearDown releases the last one even when an assertion
// ends the test early.
class ToolReader : public testing::Test {
 protected:
  void TearDown() override { Model_Free(&model_); }
  // Frees the model of the previous call before reading the next, so a test can load in a loop.
  // The tests pass names both with and without the ".lwo" ending.
  bool Load(const std::filesystem::path& lwo) {
    Model_Free(&model_);
    // Lw_LoadModel takes a writable character pointer, so the name is handed over in a local copy.
    std::string name = lwo.string();
    return Lw_LoadModel(name.data(), &model_, 0);
  }
  Model model_ = {};
};

}  // namespace

TEST(StockObjects, EveryObjectKeepsToTheChunksBothProgramsRead) {
  std::vector<std::filesystem::path> all;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Data()))
    if (entry.path().extension() == ".lwo") all.push_back(entry.path());
  // Without a lower bound, an empty or half-written data folder would let the loop below pass with
  // nothing checked.
  ASSERT_GT(all.size(), 70u);
  for (const auto& path : all) {
    SCOPED_TRACE(path.string());
    const models::LwoFile lwo = models::ReadLwo(path);
    ASSERT_TRUE(lwo.ok);
    for (const std::string& id : lwo.chunks) EXPECT_TRUE(id == "PNTS" || id == "SRFS" || id == "SURF" || id == "POLS") << id;
    // The search runs over the raw bytes of the surface chunks, so these four letters may not
    // occur there even inside a picture name.
    EXPECT_EQ(lwo.surfaceBytes.find("TTEX"), std::string::npos);
    ASSERT_FALSE(lwo.surfaceNames.empty());
    for (size_t k = 0; k < lwo.polygons.size(); k++) {
      EXPECT_TRUE(lwo.polygons[k].size() == 3 || lwo.polygons[k].size() == 4);  // the game draws no larger polygons
      // Surface numbers count from 1, so with three surfaces the valid values are 1 to 3. Point
      // indices count from 0, which is why their check below is strictly less than the number of
      // points.
      EXPECT_GE(lwo.polygonSurfaces[k], 1);
      EXPECT_LE(lwo.polygonSurfaces[k], lwo.surfaceNames.size());
      for (uint16_t p : lwo.polygons[k]) EXPECT_LT(p, lwo.points.size());
    }
    // A textured surface names its picture after the mapping type, as the tool needs.
    for (size_t at = lwo.surfaceBytes.find("TIMG"); at != std::string::npos; at = lwo.surfaceBytes.find("TIMG", at + 1))
      EXPECT_NE(lwo.surfaceBytes.rfind("CTEX", at), std::string::npos);
    if (std::filesystem::exists(std::filesystem::path(path).replace_extension(".uv"))) {
      EXPECT_GE(lwo.polygons.size(), 2u);  // the game reads no coordinates for a single polygon
    }
  }
}

// Reads each object three ways, with the test's own walk, the tool's side-file reader and the
// tool's object reader, and expects the same surfaces and polygons from all of them.
TEST_F(ToolReader, ObjectsAndTheirSideFilesAgreeAndNameExistingPictures) {
  const auto objects = ObjectsWithSideFiles();
  ASSERT_GT(objects.size(), 50u);
  for (const auto& path : objects) {
    SCOPED_TRACE(path.string());
    const models::LwoFile lwo = models::ReadLwo(path);
    UvData uv = {};
    ASSERT_TRUE(Uv_ReadFile(&uv, std::filesystem::path(path).replace_extension(".uv").c_str()));
    EXPECT_EQ(uv.nameCount, lwo.surfaceNames.size());
    EXPECT_EQ(uv.polygonCount, lwo.polygons.size());
    // The count comparison above does not stop the test when it fails, so the loop is bounded by
    // both counts to keep the indexing inside each list.
    for (uint32_t k = 0; k < uv.polygonCount && k < lwo.polygons.size(); k++) {
      EXPECT_EQ(uv.polygons[k]->pointCount, static_cast<int32_t>(lwo.polygons[k].size()));
      // A coordinate that is infinite or not a number fails here; no range is imposed, so values
      // outside 0 to 1, as in repeated textures, are accepted.
      for (int32_t c = 0; c < uv.polygons[k]->pointCount; c++) {
        EXPECT_TRUE(std::isfinite(uv.polygons[k]->u[c]) && std::isfinite(uv.polygons[k]->v[c]));
      }
    }
    for (uint32_t s = 0; s < uv.nameCount; s++) {
      EXPECT_STREQ(uv.surfaceNames[s], lwo.surfaceNames[s].c_str());
      const std::string image = uv.imageNames[s];
      // Beside the object, or in the shared folder that both programs search second.
      EXPECT_TRUE(std::filesystem::exists(path.parent_path() / image) || std::filesystem::exists(Data() / "Shared" / image))
          << image;
    }
    Uv_Free(&uv);
    ASSERT_TRUE(Load(path));
    EXPECT_EQ(model_.groupCount, lwo.surfaceNames.size());
    uint32_t faces = 0;
    // The sum over the groups must equal the polygon count, so each polygon lands in one group and
    // a quad stays one face. Splitting quads into triangles would raise the sum.
    for (uint32_t g = 0; g < model_.groupCount; g++) faces += model_.groups[g].faceCount;
    EXPECT_EQ(faces, lwo.polygons.size());
  }
}

TEST_F(ToolReader, TheFigureShowsShirtBackFrontAndFaceInTheGroupsTheProgramsUse) {
  for (const char* folder : {"test_player", "test_player2"}) {
    SCOPED_TRACE(folder);
    ASSERT_TRUE(Load(Data() / folder / "MED_TORSO"));
    // This has to be an assertion that stops the test, because the next lines index materials 0 to
    // 2.
    ASSERT_EQ(model_.groupCount, 3u);
    EXPECT_STREQ(model_.materials[0].textureName, "shirt.bmp");
    EXPECT_STREQ(model_.materials[1].textureName, "back00.bmp");
    EXPECT_STREQ(model_.materials[2].textureName, "front.bmp");
    const models::LwoFile torso = models::ReadLwo(Data() / folder / "MED_TORSO.lwo");
    EXPECT_EQ(torso.surfaceNames, (std::vector<std::string>{"Shirt", "ShirtBack", "ShirtFront"}));
    // The terminating zero is part of the text searched for, so the image name must end right
    // after "(sequence)" and a longer name does not match.
    EXPECT_NE(torso.surfaceBytes.find(std::string("back00.bmp (sequence)") + '\0'), std::string::npos);
    ASSERT_TRUE(Load(Data() / folder / "HEAD"));
    ASSERT_EQ(model_.groupCount, 2u);
    EXPECT_STREQ(model_.materials[1].textureName, "face.bmp");
    // About two hundred polygons, each part from six to twenty.
    size_t total = 0;
    for (const char* part : kFigureParts) {
      const models::LwoFile lwo = models::ReadLwo(Data() / folder / (std::string(part) + ".lwo"));
      EXPECT_GE(lwo.polygons.size(), 6u) << part;
      EXPECT_LE(lwo.polygons.size(), 20u) << part;
      total += lwo.polygons.size();
    }
    // Both bounds are exclusive, so a figure may have 171 to 239 polygons in total, whatever the
    // single parts add within their own limits.
    EXPECT_GT(total, 170u);
    EXPECT_LT(total, 240u);
  }
  // The numbered backs run back00 .. back10: eleven frames of the shirt-number sequence.
  for (int n = 0; n <= 10; n++) EXPECT_TRUE(std::filesystem::exists(Data() / "test_player" / (n < 10 ? "back0" + std::to_string(n) + ".bmp" : "back10.bmp")));
  // The sequence must also end there: a further numbered back would be one more picture that each
  // kit has to replace.
  EXPECT_FALSE(std::filesystem::exists(Data() / "test_player" / "back11.bmp"));
}

TEST(StockKits, EveryTeamHasTwoKitsReplacingEachPictureBesideThePlayers) {
  // The pictures the kit replaces are the ones beside the template's objects.
  std::vector<std::string> pictures;
  for (const auto& entry : std::filesystem::directory_iterator(Data() / "test_player"))
    if (entry.path().extension() == ".bmp") pictures.push_back(entry.path().filename().string());
  std::sort(pictures.begin(), pictures.end());
  // Eleven of these are the numbered backs, which leaves five others. Adding a picture beside the
  // players means adding it to both kits of each country as well as changing this number.
  ASSERT_EQ(pictures.size(), 16u);
  for (const char* shared : {"skin.bmp", "face.bmp", "hair.bmp", "boots.bmp"}) {
    EXPECT_TRUE(std::filesystem::exists(Data() / "Shared" / shared));
    EXPECT_FALSE(std::filesystem::exists(Data() / "test_player" / shared)) << "no kit may replace " << shared;
  }
  for (const auto& country : datanames::kCountries)
    for (int kit = 0; kit < 2; kit++) {
      // The folder counts kits from 1 and the prefix from 0: for the code CRO, kit 0 is "CRO_1"
      // with "k0_" and kit 1 is "CRO_2" with "k1_".
      const std::string folder = std::string(country.code) + "_" + std::to_string(kit + 1), prefix = "k" + std::to_string(kit) + "_";
      SCOPED_TRACE(folder);
      // A folder named like the prefix would receive test_player2's textures.
      EXPECT_FALSE(std::filesystem::exists(Data() / "Kits" / folder / prefix));
      for (const std::string& picture : pictures) {
        const models::BmpInfo base = models::ReadBmp(Data() / "test_player" / picture);
        const models::BmpInfo replacement = models::ReadBmp(Data() / "Kits" / folder / (prefix + picture));
        // Stops at the first replacement that is missing or not an 8-bit picture, before its sizes
        // are compared with those of the picture it stands in for.
        ASSERT_TRUE(replacement.ok) << picture;
        EXPECT_EQ(replacement.width, base.width);
        EXPECT_EQ(replacement.height, base.height);
        EXPECT_EQ(replacement.width, 64);
      }
    }
  // Home and away kits differ, a team's from the next team's, and the shirt numbers differ.
  EXPECT_NE(models::ReadBytes(Data() / "Kits/CRO_1/k0_shirt.bmp"), models::ReadBytes(Data() / "Kits/CRO_2/k1_shirt.bmp"));
  EXPECT_NE(models::ReadBytes(Data() / "Kits/CRO_1/k0_shirt.bmp"), models::ReadBytes(Data() / "Kits/DEN_1/k0_shirt.bmp"));
  EXPECT_NE(models::ReadBytes(Data() / "Kits/ENG_1/k0_back09.bmp"), models::ReadBytes(Data() / "Kits/ENG_1/k0_back08.bmp"));
}

TEST(StockKits, TheGameConfigurationNamesTheKitFolders) {
  // Must come before Config_Load, which needs the engine's layers running in the stage folder. It
  // is destroyed at the end of the test, after the tree has been freed.
  models::StageFiles files;
  ASSERT_TRUE(files.Ok());
  Config* root = Config_Load("VEXO.cfg");
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(Config_GetTempStringValue(root, "KeluFootball::Teams::TextureRoot"), "Kits");
  int teams = 0;
  for (Config* item = Config_FindArray(root, "KeluFootball::Teams"); item; item = Config_GetNextItem(item)) {
    const std::string key = Config_GetItemName(item);
    // TextureRoot lies in the same block as the teams, so it is passed over without advancing the
    // counter; otherwise each later team would be compared with the wrong country.
    if (key == "TextureRoot") continue;
    const char* textures = Config_GetTempStringValue(root, ("KeluFootball::Teams::" + key + "::Textures").c_str());
    ASSERT_NE(textures, nullptr) << key;
    // Keeps the index valid before kCountries is read, so a surplus team ends the test here
    // instead of reading past the list.
    ASSERT_LT(teams, static_cast<int>(datanames::kCountries.size())) << key;
    const std::string code = datanames::kCountries[teams].code;
    // The teams must stand in the order of kCountries, since the n-th team is matched with the
    // n-th code. The value pairs each folder with its prefix: code CRO gives
    // "CRO_1|k0_|CRO_2|k1_".
    EXPECT_EQ(std::string(textures), code + "_1|k0_|" + code + "_2|k1_");
    teams++;
  }
  // The loop alone would accept a list that is too short, so the total is checked at the end.
  EXPECT_EQ(teams, 16);
  Config_Free(root);
}

TEST(StockPictures, TexturesAreEightBitWithSidesThatArePowersOfTwo) {
  const std::set<std::string> plainImages = {"badge.bmp", "flag.bmp"};
  for (const char* folder : {"test_player", "test_player2", "Shared", "Kits", "ref", "Ball", "Stadiums", "Effects", "frontend/models"})
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Data() / folder)) {
      if (entry.path().extension() != ".bmp") continue;
      const models::BmpInfo bmp = models::ReadBmp(entry.path());
      SCOPED_TRACE(entry.path().string());
      ASSERT_TRUE(bmp.ok);
      for (int side : {bmp.width, bmp.height}) {
        EXPECT_GE(side, 16);
        EXPECT_LE(side, 512);
        // A power of two has a single bit set, so clearing its lowest bit leaves zero: 64 & 63 is
        // 0, while 48 & 47 is 32 and fails.
        EXPECT_EQ(side & (side - 1), 0);
      }
    }
  for (const char* marker : {"shadow2.bmp", "shadow1.bmp", "Player_Indicator.bmp"}) {
    const models::BmpInfo bmp = models::ReadBmp(Data() / marker);
    ASSERT_TRUE(bmp.ok) << marker;
    EXPECT_EQ(bmp.width, 64);
    // Black at the corner, light where the disc or ring lies.
    EXPECT_EQ(models::Texel(bmp, 0, 0), (std::array<uint8_t, 3>{0, 0, 0}));
    // The discs are sampled at their centre, 32. The ring of Player_Indicator.bmp is sampled 25
    // pixels further right, at 57, where its band lies rather than at its centre.
    const auto middle = models::Texel(bmp, std::string(marker) == "Player_Indicator.bmp" ? 57 : 32, 32);
    EXPECT_GT(middle[0], 150) << marker;
  }
}

TEST_F(ToolReader, TheMatchBallIsASphereOfRadiusTwoWithAKeywordSideFile) {
  const models::LwoFile ball = models::ReadLwo(Data() / "Ball" / "testball.lwo");
  ASSERT_TRUE(ball.ok);
  EXPECT_GE(ball.polygons.size(), 60u);
  EXPECT_LE(ball.polygons.size(), 100u);
  // The distance is measured from the origin, so this checks the centre of the ball as well as its
  // radius.
  for (const auto& p : ball.points) EXPECT_NEAR(std::hypot(p[0], p[1], p[2]), 2.0f, 1e-4f);
  const std::string side = models::ReadText(Data() / "Ball" / "testball.uv");
  // Skips the first line, whatever it says, and compares the ten characters after it, the newline
  // included, so "VERSION 40" would not pass.
  EXPECT_EQ(side.substr(side.find('\n') + 1, 10), "VERSION 4\n");
  EXPECT_NE(side.find("SURFACE_IMAGE_FILE\nball.bmp\n"), std::string::npos);
  // The closing newline pins the whole number: a count of 80 is not satisfied by a line that says
  // 800.
  EXPECT_NE(side.find("POLY_COUNT " + std::to_string(ball.polygons.size()) + "\n"), std::string::npos);
  const models::BmpInfo picture = models::ReadBmp(Data() / "Ball" / "ball.bmp");
  EXPECT_EQ(picture.width, 64);
  EXPECT_EQ(picture.height, 32);
  // The tool takes the keyword form for a missing side file and still loads the ball.
  UvData uv = {};
  // The refusal is expected: it shows that the load below succeeds without coordinates from this
  // side file.
  EXPECT_FALSE(Uv_ReadFile(&uv, (Data() / "Ball" / "testball.uv").c_str()));
  ASSERT_TRUE(Load(Data() / "Ball" / "testball"));
  EXPECT_EQ(model_.groupCount, 1u);
}
