// The tool driven through its commands: every stock kind loads and draws, failed loads keep
// what was shown, saved files load back with the same groups and vertices.
#include <cstring>
#include <filesystem>

#include "ReaderTestSupport.h"
#include "Bitmap.h"
#include "Dbug.h"
#include "Dialog.h"
#include "control.h"
#include "mesh.h"
#include "platform/system/System.h"

using namespace readertest;
using reader::Viewer_State;

namespace {

// The kind is listed apart from the command because the two need not match by name: the coloured
// .msh command is expected to record LOAD_LWO_IMMEDIATE.
struct StockLoad {
  int command;
  const char* file;
  uint32_t kind;  // as recorded once loaded
};

class StockLoads : public ::testing::TestWithParam<StockLoad> {
 protected:
  void SetUp() override { Reset(); }
};

TEST_P(StockLoads, LoadThroughTheirCommandAndDraw) {
  const StockLoad& load = GetParam();
  // The ground grid is off: the footballer of the editor alone is drawn before the load.
  const uint64_t footballer = DrawFrame();
  // The answer is queued before the command, since the command opens the file chooser and reads
  // the file before it returns.
  AnswerFiles({Stock(load.file)});
  reader::OnCommand(load.command);
  ASSERT_TRUE(Viewer_State().loaded) << load.file;
  EXPECT_EQ(Viewer_State().kind, load.kind);
  EXPECT_GT(DrawFrame(), footballer) << load.file;
  // Scene kinds leave currentMesh null and fill sceneAnimation; the other kinds, the immediate
  // ones included, do the opposite. Comparing both pointers with the same flag checks each
  // direction.
  const bool scene = load.kind == reader::LOAD_LWS || load.kind == reader::LOAD_LWS_ANIMATION;
  EXPECT_EQ(Viewer_State().currentMesh == nullptr, scene);
  EXPECT_EQ(Viewer_State().sceneAnimation != nullptr, scene);
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, StockLoads,
    ::testing::Values(StockLoad{reader::CMD_LOAD_LWO, "samples/crate.lwo", reader::LOAD_LWO},
                      StockLoad{reader::CMD_LOAD_LWO, "samples/terrain.lwo", reader::LOAD_LWO},
                      StockLoad{reader::CMD_LOAD_LWO_IMMEDIATE, "samples/sphere.lwo", reader::LOAD_LWO_IMMEDIATE},
                      StockLoad{reader::CMD_LOAD_LWS, "samples/scene/figure.lws", reader::LOAD_LWS},
                      StockLoad{reader::CMD_LOAD_LWS_ANIMATION, "samples/scene/demo.lws", reader::LOAD_LWS_ANIMATION},
                      StockLoad{reader::CMD_LOAD_X, "samples/crate.x", reader::LOAD_X},
                      StockLoad{reader::CMD_LOAD_MSH, "samples/crate.msh", reader::LOAD_MSH},
                      StockLoad{reader::CMD_LOAD_MSH_COLOURED, "samples/coloured.msh", reader::LOAD_LWO_IMMEDIATE}));

class Commands : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
};

TEST_F(Commands, OpenDialogsAskForExistingFilesWithTheirTitlesAndFilters) {
  // One empty answer cancels the chooser. The request is recorded all the same, so its title and
  // filter can be checked without loading anything, and the cancelled command reports through a
  // message box.
  AnswerFiles({""});
  reader::OnCommand(reader::CMD_LOAD_X);
  ASSERT_EQ(FileRequests().size(), 1u);
  EXPECT_EQ(FileRequests()[0].title, "Load .X file");
  ASSERT_EQ(FileRequests()[0].filters.size(), 1u);
  EXPECT_EQ(FileRequests()[0].filters[0].pattern, "*.X");
  EXPECT_TRUE(FileRequests()[0].fileMustExist);
  EXPECT_EQ(platform::LastMessageBox().text, "Could not get .X file");
  EXPECT_EQ(platform::LastMessageBox().caption, "Load file error");
}

// Loads a good .x file, then feeds a four-byte file to three mesh loaders in turn. The mesh
// pointer must stay identical, not merely non-null, which shows that the old model was neither
// replaced nor rebuilt.
TEST_F(Commands, AFailedMeshLoadKeepsThePreviousModel) {
  AnswerFiles({Stock("samples/crate.x")});
  reader::OnCommand(reader::CMD_LOAD_X);
  platform::scene::Mesh* shown = Viewer_State().currentMesh;
  ASSERT_NE(shown, nullptr);
  const std::string broken = TempFolder() + "/broken.msh";
  { std::FILE* f = std::fopen(broken.c_str(), "wb"); std::fputs("MESH", f); std::fclose(f); }
  // LoadModelFile takes the path directly, so no chooser answer is needed and the queue stays
  // untouched.
  reader::LoadModelFile(broken.c_str(), reader::LOAD_MSH);
  reader::LoadModelFile(broken.c_str(), reader::LOAD_X);
  EXPECT_EQ(Viewer_State().currentMesh, shown);
  EXPECT_EQ(Viewer_State().kind, reader::LOAD_X);
  // The count is taken after the first two failures, so the difference of one belongs to the .lwo
  // load alone.
  const int boxes = platform::LastMessageBox().count;
  reader::LoadModelFile(broken.c_str(), reader::LOAD_LWO);
  EXPECT_EQ(platform::LastMessageBox().count, boxes + 1);
  EXPECT_EQ(platform::LastMessageBox().text, "Failed to load.lwo file");
  EXPECT_EQ(Viewer_State().currentMesh, shown);
}

// The counterpart of the mesh case: here the old model goes even though the new file does not
// exist. TempFolder has just been emptied, so none.lws cannot be left over from an earlier run.
TEST_F(Commands, ASceneLoadClearsThePreviousModelFirst) {
  AnswerFiles({Stock("samples/crate.x")});
  reader::OnCommand(reader::CMD_LOAD_X);
  ASSERT_TRUE(Viewer_State().loaded);
  reader::LoadModelFile((TempFolder() + "/none.lws").c_str(), reader::LOAD_LWS);
  EXPECT_FALSE(Viewer_State().loaded);
  EXPECT_EQ(Viewer_State().currentMesh, nullptr);
}

// With manual texture search the immediate-mode loader asks for each picture by name and
// draws the object with the bitmap chosen.
TEST_F(Commands, AnImmediateObjectIsTexturedWithTheBitmapChosen) {
  // A click toggles the check box, so it is clicked only when clear. Clicking without looking
  // would switch manual search off if an earlier load had left it on.
  OnDialog("File Load Options...", [](platform::ui::Dialog& d) {
    if (!d.IsItemChecked(reader::IDC_MANUAL_SEARCH)) d.Click(reader::IDC_MANUAL_SEARCH);
    d.Click(reader::IDC_LOAD_OK);
  });
  // The load asks twice: the first answer is the object, the second the picture requested while
  // the object is being read. With only one answer the texture request would be cancelled.
  AnswerFiles({Stock("samples/crate.lwo"), Stock("crate.bmp")});
  reader::OnCommand(reader::CMD_LOAD_LWO_IMMEDIATE);
  ASSERT_EQ(FileRequests().size(), 2u);
  EXPECT_EQ(FileRequests()[1].title, "Load texture - crate.bmp");
  ASSERT_NE(Viewer_State().immediateObject, nullptr);
  ASSERT_EQ(Viewer_State().immediateObject->groupCount, 1u);
  const ImmediateGroup& group = Viewer_State().immediateObject->groups[0];
  ASSERT_NE(group.textureHandle, 0u);
  // The picture the device draws is the bitmap chosen, its top row first.
  platform::display::Surface* chosen = Bitmap_LoadSurface(reader::GetDirectDraw2(), Stock("crate.bmp").c_str(), 0, 0);
  ASSERT_NE(chosen, nullptr);
  // The expected pixels come from the same bitmap, sent through the scene layer's own texture
  // conversion. GetArgbPixels fills a vector that outlives both Release calls below.
  platform::scene::Texture* expected = platform::scene::Texture::CreateFromSurface(chosen);
  const std::vector<uint32_t> want = expected->GetArgbPixels();
  expected->Release();
  chosen->Release();
  ASSERT_EQ(group.texture.surface->GetWidth() * group.texture.surface->GetHeight(), want.size());
  // The first texel of the top and of the bottom row are compared, so a picture stored upside down
  // shows up where those two differ. Rows are reached through the pitch, which may be larger than
  // width times four, while the expected pixels are packed without gaps.
  for (const uint32_t y : {0u, group.texture.surface->GetHeight() - 1}) {
    uint32_t texel = 0;
    std::memcpy(&texel, group.texture.surface->RawBits() + y * group.texture.surface->GetPitch(), 4);
    EXPECT_EQ(texel, want[y * group.texture.surface->GetWidth()]) << y;
  }
  EXPECT_GT(DrawFrame(), 0u);
}

// A scene whose object file is not beside it says so, naming the object.
TEST_F(Commands, ASceneWithoutItsObjectSaysSo) {
  // Box counts run on through the whole test program, so the test compares with the count at its
  // start instead of with a fixed number.
  const int boxes = platform::LastMessageBox().count;
  AnswerFiles({Stock("../Data/frontend/models/menuball.lws")});
  testing::internal::CaptureStderr();
  reader::OnCommand(reader::CMD_LOAD_LWS);
  const std::string log = testing::internal::GetCapturedStderr();
  // A missing object does not fail the scene: it still counts as loaded, with one box and one log
  // line about the object.
  ASSERT_TRUE(Viewer_State().loaded);
  EXPECT_EQ(platform::LastMessageBox().count, boxes + 1);
  EXPECT_NE(platform::LastMessageBox().text.find("menuball"), std::string::npos) << platform::LastMessageBox().text;
  EXPECT_NE(log.find("Could not load the scene's object menuball"), std::string::npos) << log;
  // A scene whose objects are all there says nothing.
  AnswerFiles({Stock("samples/scene/figure.lws")});
  reader::OnCommand(reader::CMD_LOAD_LWS);
  EXPECT_EQ(platform::LastMessageBox().count, boxes + 1);
}

// Names typed with '\' between folders and in any case open the file they name.
TEST_F(Commands, TypedNamesWithBackslashesAndAnyCaseOpen) {
  // The names are relative, so they resolve against the start folder entered by the environment's
  // SetUp. Reset runs before each name so that the model of the previous one is cleared.
  for (const char* typed : {"samples\\crate.x", "SAMPLES\\Crate.X", "./Samples/CRATE.x"}) {
    Reset();
    AnswerFiles({typed});
    reader::OnCommand(reader::CMD_LOAD_X);
    EXPECT_EQ(Viewer_State().kind, reader::LOAD_X) << typed;
  }
}

// One round trip: the command that writes the file, the command that reads it back, the file name
// used and the title expected on the save chooser.
struct SavedFile {
  int save, load;
  const char* name;
  const char* saveTitle;
};

class SaveAndReload : public ::testing::TestWithParam<SavedFile> {
 protected:
  void SetUp() override { Reset(); }
};

// Groups and vertices of the current mesh, read back from the scene layer.
std::vector<std::pair<uint32_t, uint32_t>> GroupSizes(const platform::scene::Mesh* mesh) {
  std::vector<std::pair<uint32_t, uint32_t>> sizes;
  for (uint32_t g = 0; g < mesh->GetGroupCount(); ++g) {
    uint32_t vertices = 0, faces = 0;
    // Only the two counts are wanted; the remaining outputs are passed as null.
    mesh->GetGroup(static_cast<int>(g), &vertices, &faces, nullptr, nullptr, nullptr);
    sizes.emplace_back(vertices, faces);
  }
  return sizes;
}

// Loads the stock crate, saves it, loads the saved file and compares. Group sizes must match in
// order, and one vertex stands for the positions, compared as floats with a small tolerance
// because the file formats may round.
TEST_P(SaveAndReload, KeepsGroupsAndVertices) {
  const SavedFile& file = GetParam();
  AnswerFiles({Stock("samples/crate.lwo")});
  reader::OnCommand(reader::CMD_LOAD_LWO);
  ASSERT_NE(Viewer_State().currentMesh, nullptr);
  const auto before = GroupSizes(Viewer_State().currentMesh);
  platform::scene::SceneVertex first;
  Viewer_State().currentMesh->GetVertices(0, 0, 1, &first);
  const std::string path = TempFolder() + "/" + file.name;
  // The path is queued twice, once for the save and once for the load. Queuing does not clear the
  // recorded requests, so request 0 is the crate's load and request 1 the save, which makes the
  // count two.
  AnswerFiles({path, path});
  reader::OnCommand(file.save);
  ASSERT_EQ(FileRequests().size(), 2u);
  EXPECT_EQ(FileRequests()[1].title, file.saveTitle);
  EXPECT_TRUE(FileRequests()[1].save);
  ASSERT_TRUE(std::filesystem::exists(path));
  reader::OnCommand(file.load);
  ASSERT_TRUE(Viewer_State().loaded);
  ASSERT_NE(Viewer_State().currentMesh, nullptr);
  EXPECT_EQ(GroupSizes(Viewer_State().currentMesh), before);
  platform::scene::SceneVertex again;
  Viewer_State().currentMesh->GetVertices(0, 0, 1, &again);
  EXPECT_FLOAT_EQ(again.position.x, first.position.x);
  EXPECT_FLOAT_EQ(again.position.y, first.position.y);
  EXPECT_FLOAT_EQ(again.position.z, first.position.z);
}

INSTANTIATE_TEST_SUITE_P(
    XAndMsh, SaveAndReload,
    ::testing::Values(SavedFile{reader::CMD_SAVE_X, reader::CMD_LOAD_X, "saved.x", "Save as X file"},
                      SavedFile{reader::CMD_SAVE_MSH, reader::CMD_LOAD_MSH, "saved.msh", "Save .msh file"}));

// Reset has cleared the model, so both commands must stop before they open a chooser.
TEST_F(Commands, SavingWithoutAMeshAsksNothing) {
  reader::OnCommand(reader::CMD_SAVE_X);
  reader::OnCommand(reader::CMD_SAVE_MSH);
  EXPECT_TRUE(FileRequests().empty());
}

TEST_F(Commands, AFailedSaveShowsABox) {
  AnswerFiles({Stock("samples/crate.x")});
  reader::OnCommand(reader::CMD_LOAD_X);
  const int boxes = platform::LastMessageBox().count;
  // TempFolder creates only its own folder, so the folders below it are absent and the file cannot
  // be opened for writing.
  AnswerFiles({TempFolder() + "/no/such/folder/saved.x"});
  reader::OnCommand(reader::CMD_SAVE_X);
  EXPECT_EQ(platform::LastMessageBox().count, boxes + 1);
}

TEST_F(Commands, BspGenerationFreesWhatItMadeAndSkipsAnUnreadableObject) {
  // The running tool holds blocks of its own, so the live count is compared with this starting
  // value and not with zero.
  const uint32_t liveBefore = LibMem_ReportLeaks();
  AnswerFiles({Stock("samples/crate.lwo")});
  reader::OnCommand(reader::CMD_BSP);
  EXPECT_EQ(LibMem_ReportLeaks(), liveBefore);
  const std::string broken = TempFolder() + "/broken.lwo";
  { std::FILE* f = std::fopen(broken.c_str(), "wb"); std::fputs("FORM", f); std::fclose(f); }
  AnswerFiles({broken});
  reader::OnCommand(reader::CMD_BSP);
  EXPECT_EQ(LibMem_ReportLeaks(), liveBefore);
  // BSP generation works on a file of its own and leaves no model loaded in the viewer.
  EXPECT_FALSE(Viewer_State().loaded);
}

TEST_F(Commands, LightAndBackgroundColoursGoThroughThePicker) {
  platform::ui::SetColourScriptForTesting(
      [](uint8_t* rgb, void*) {
        rgb[0] = 255;
        rgb[1] = 0;
        rgb[2] = 51;
        return true;
      },
      nullptr);
  reader::OnCommand(reader::CMD_DIRECTIONAL_COLOUR);
  reader::OnCommand(reader::CMD_BACKGROUND);
  // From here the picker cancels, for the last part of this test and for the tests after it, since
  // Reset does not install the colour script again.
  platform::ui::SetColourScriptForTesting([](uint8_t*, void*) { return false; }, nullptr);
  ASSERT_NE(Viewer_State().directionalLight, nullptr);
  // The mask drops the top byte and leaves red, green and blue: 255, 0, 51 is FF, 00, 33 in
  // hexadecimal.
  EXPECT_EQ(Viewer_State().directionalLight->GetColor() & 0xFFFFFF, 0xFF0033u);
  EXPECT_EQ(reader::GetSceneFrame()->GetSceneBackground() & 0xFFFFFF, 0xFF0033u);
  // Cancel leaves the colour as it is.
  reader::OnCommand(reader::CMD_DIRECTIONAL_COLOUR);
  EXPECT_EQ(Viewer_State().directionalLight->GetColor() & 0xFFFFFF, 0xFF0033u);
  // The light and the scene outlive this test, so both get plain colours again before another test
  // draws.
  reader::GetSceneFrame()->SetSceneBackgroundRGB(0.3f, 0.3f, 0.3f);
  Viewer_State().directionalLight->SetColorRGB(1, 1, 1);
}

}  // namespace
