// The texture cache and search behind the model loads, and the user visuals that draw
// immediate-mode objects.
#include <filesystem>

#include "Dialog.h"
#include "ReaderTestSupport.h"
#include "UVis.h"
#include "control.h"
#include "platform/system/System.h"

using namespace readertest;
using platform::scene::Texture;

namespace {

class Textures : public ::testing::Test {
 protected:
  // The search settings are shared by the whole program, so directories and the force flag left by
  // an earlier test would change which file is found or whether the user is asked.
  void SetUp() override {
    Reset();
    reader::FreeTextureSearch(&reader::Texture_Search());
    reader::Texture_Search().force = false;
  }
  // One test answers Yes to message boxes. Left in place, that answer would make a later "Try
  // again?" repeat the question.
  void TearDown() override { platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::No); }
};

// Walks the linked list from its head; an empty cache gives 0.
int CacheSize() {
  int n = 0;
  for (reader::TextureCacheNode* node = reader::TextureCache_Head(); node; node = node->next) ++n;
  return n;
}

TEST_F(Textures, TheSameNameLoadsOnceAndLookupsAreCaseSensitive) {
  Texture* first = reader::SearchTexture("crate.bmp", &reader::Texture_Search());
  ASSERT_NE(first, nullptr);
  Texture* second = reader::SearchTexture("crate.bmp", &reader::Texture_Search());
  EXPECT_EQ(first, second);
  EXPECT_EQ(CacheSize(), 1);
  // One reference belongs to the cache and one to each of the two calls, so a caller must release
  // what SearchTexture returns even when it came from the cache.
  EXPECT_EQ(first->GetRefCount(), 3u);  // the cache's and ours
  // The file system finds "CRATE.bmp" too, but the cache keeps it apart.
  Texture* upper = reader::SearchTexture("CRATE.bmp", &reader::Texture_Search());
  // Whether the upper-case name opens depends on the file system. Where it does, it becomes a
  // second entry; where it does not, the cache stays at one.
  if (upper) {
    EXPECT_NE(upper, first);
    EXPECT_EQ(CacheSize(), 2);
    upper->Release();
  } else {
    EXPECT_EQ(CacheSize(), 1);
  }
  first->Release();
  second->Release();
  EXPECT_EQ(reader::SearchTexture("no-such.bmp", &reader::Texture_Search()), nullptr);
  EXPECT_EQ(reader::SearchTexture("", &reader::Texture_Search()), nullptr);
}

TEST_F(Textures, RememberedDirectoriesAreTriedNewestFirstByPlainConcatenation) {
  const std::string older = TempFolder();
  const std::string newer = older + "/newer";
  std::filesystem::create_directories(newer);
  // Two different pictures get the same file name, so the texture found tells which directory was
  // tried first.
  std::filesystem::copy_file(Stock("samples/crate.bmp"), older + "/only.bmp");
  std::filesystem::copy_file(Stock("samples/ball.bmp"), newer + "/only.bmp");
  // One directory is given without a closing slash and the other with it; both are stored with
  // exactly one, which lets the file name be appended directly.
  reader::AddSearchDirectory(&reader::Texture_Search(), older.c_str());
  reader::AddSearchDirectory(&reader::Texture_Search(), (newer + "/").c_str());
  EXPECT_EQ(std::string(reader::Texture_Search().directories->path), newer + "/");
  EXPECT_EQ(std::string(reader::Texture_Search().directories->next->path), older + "/");
  Texture* found = reader::SearchTexture("only.bmp", &reader::Texture_Search());
  ASSERT_NE(found, nullptr);
  // The cache key is the full path that was opened, not the bare name asked for. The older path is
  // absent because the search stopped at the first hit.
  EXPECT_EQ(reader::FindCachedTexture((newer + "/only.bmp").c_str()), found);
  EXPECT_EQ(reader::FindCachedTexture((older + "/only.bmp").c_str()), nullptr);
  found->Release();
}

TEST_F(Textures, ACandidateTooLongIsSkipped) {
  const std::string folder = TempFolder();
  std::filesystem::copy_file(Stock("samples/crate.bmp"), folder + "/short.bmp");
  reader::AddSearchDirectory(&reader::Texture_Search(), folder.c_str());
  // Added last, the overlong directory stands at the head of the list and is tried before the
  // folder that holds the file.
  reader::AddSearchDirectory(&reader::Texture_Search(), (std::string(1100, 'd')).c_str());
  Texture* found = reader::SearchTexture("short.bmp", &reader::Texture_Search());
  ASSERT_NE(found, nullptr);  // the long one was passed over, the next one found it
  found->Release();
}

TEST_F(Textures, WhenNothingIsFoundTheTextureLoaderAsksAndItsChoiceIsCached) {
  const std::string choice = Stock("samples/photo.bmp");
  // Queues the path that the file dialog will return when the handler clicks Browse.
  AnswerFiles({choice});
  OnDialog("Texture Loader...", [](platform::ui::Dialog& d) {
    d.Click(reader::IDC_TEX_OK);  // nothing chosen yet: OK does nothing
    EXPECT_FALSE(d.IsEnded());
    d.Click(reader::IDC_TEX_BROWSE);
    EXPECT_STREQ(d.GetItemText(reader::IDC_TEX_SIZE), "64 x 64");
    d.Click(reader::IDC_TEX_SEARCH_FIRST);
    d.Click(reader::IDC_TEX_OK);
  });
  Texture* texture = nullptr;
  EXPECT_EQ(reader::RetainedModeTextureCallback("missing.bmp", &reader::Texture_Search(), &texture), platform::Result::Ok);
  ASSERT_NE(texture, nullptr);
  // The entry is filed under the path the user chose, not under "missing.bmp".
  EXPECT_EQ(reader::FindCachedTexture(choice.c_str()), texture);
  ASSERT_NE(reader::Texture_Search().directories, nullptr);
  // The folder of the chosen file has become a remembered directory, with its closing slash, after
  // search-first was clicked.
  EXPECT_EQ(std::string(reader::Texture_Search().directories->path), Stock("samples/"));
  texture->Release();
}

TEST_F(Textures, ForceAsksForEveryTextureAndCachesNothing) {
  // Put in the cache beforehand, so that the callback could answer "crate.bmp" without a question
  // if force were off.
  Texture* cached = reader::SearchTexture("crate.bmp", &reader::Texture_Search());
  ASSERT_NE(cached, nullptr);
  reader::Texture_Search().force = true;
  AnswerFiles({Stock("samples/ball.bmp")});
  OnDialog("Texture Loader...", [](platform::ui::Dialog& d) {
    d.Click(reader::IDC_TEX_BROWSE);
    d.Click(reader::IDC_TEX_OK);
  });
  Texture* texture = nullptr;
  EXPECT_EQ(reader::RetainedModeTextureCallback("crate.bmp", &reader::Texture_Search(), &texture), platform::Result::Ok);
  ASSERT_NE(texture, nullptr);
  EXPECT_NE(texture, cached);
  // The one entry is the crate loaded above; the ball chosen in the dialog was not added.
  EXPECT_EQ(CacheSize(), 1);
  ASSERT_EQ(DialogsSeen().size(), 1u);
  texture->Release();
  cached->Release();
}

TEST_F(Textures, SkipAndNoToTryAgainGoOnWithoutTheTexture) {
  Texture* texture = nullptr;
  // Skip (the default answer) chooses nothing.
  EXPECT_EQ(reader::RetainedModeTextureCallback("missing.bmp", &reader::Texture_Search(), &texture),
            platform::Result::SceneBadValue);
  EXPECT_EQ(texture, nullptr);
  // A chosen file that cannot be loaded any more: "Try again?"; Yes runs the whole
  // callback again, No goes on without the texture.
  static std::string copy;
  copy = TempFolder() + "/gone.bmp";
  static int tries;
  tries = 0;
  OnDialog("Texture Loader...", [](platform::ui::Dialog& d) {
    // The second dialog skips; choosing the vanishing file again would bring back the same box,
    // and with Yes as the answer the callback would not end.
    if (++tries > 1) {
      d.Click(reader::IDC_TEX_SKIP);
      return;
    }
    // The file has to exist while Browse loads it and be gone when OK needs it. Removing it also
    // matters for the next run, since copy_file fails if the target already exists.
    std::filesystem::copy_file(Stock("samples/crate.bmp"), copy);
    AnswerFiles({copy});
    d.Click(reader::IDC_TEX_BROWSE);
    std::filesystem::remove(copy);
    d.Click(reader::IDC_TEX_OK);
  });
  const int boxes = platform::LastMessageBox().count;
  EXPECT_EQ(reader::RetainedModeTextureCallback("missing.bmp", &reader::Texture_Search(), &texture),
            platform::Result::SceneBadValue);
  // With No as the answer the callback stops after one dialog and one message box.
  EXPECT_EQ(tries, 1);
  EXPECT_EQ(platform::LastMessageBox().count, boxes + 1);
  EXPECT_EQ(platform::LastMessageBox().text, "Try again?");
  EXPECT_EQ(platform::LastMessageBox().caption, "Could not load the specified texture");
  // With Yes, the first dialog fails as before, the callback starts over, and the second dialog
  // skips: two tries and the same final result.
  platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Yes);
  tries = 0;
  EXPECT_EQ(reader::RetainedModeTextureCallback("missing.bmp", &reader::Texture_Search(), &texture),
            platform::Result::SceneBadValue);
  EXPECT_EQ(tries, 2);  // asked again, then skipped
}

TEST_F(Textures, ImmediatePromptsAskForABitmapAndCacheNothing) {
  // The answers are used in order, one per prompt: the first call gets the crate, the second gets
  // the empty path and reports a failure.
  AnswerFiles({Stock("samples/crate.bmp"), ""});
  Texture* texture = nullptr;
  EXPECT_EQ(reader::ImmediateModeTextureCallback("lid", nullptr, &texture), platform::Result::Ok);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(FileRequests()[0].title, "Load texture - lid");
  EXPECT_EQ(FileRequests()[0].filters[0].pattern, "*.bmp");
  texture->Release();
  EXPECT_EQ(reader::PromptLoadTexture("face", nullptr, &texture), platform::Result::SceneUnableToExecute);
  // The first prompt did load a texture, so 0 shows that it bypassed the cache.
  EXPECT_EQ(CacheSize(), 0);
}

// ---- User visuals ------------------------------------------------------------------------------

struct Calls {
  int canSee = 0, render = 0;
  // A copy taken at drawing time, so it can still be checked after the record has forgotten its
  // device.
  reader::DeviceObjects seen = {};
};

int CountCanSee(void* packet, platform::scene::Frame*, platform::scene::SceneLayer*, platform::scene::Device*,
                platform::scene::Viewport*) {
  // The packet arrives untyped. Its argument is the pointer given to UVis_Create, here the test's
  // Calls, which both callbacks share.
  auto* p = static_cast<reader::UserVisualPacket*>(packet);
  static_cast<Calls*>(p->argument)->canSee++;
  return 1;
}

int CountRender(void* packet, platform::scene::Frame*, platform::scene::SceneLayer*, platform::scene::Device*,
                platform::scene::Viewport*) {
  auto* p = static_cast<reader::UserVisualPacket*>(packet);
  Calls* calls = static_cast<Calls*>(p->argument);
  calls->render++;
  calls->seen = *p->objects;
  return 1;
}

TEST_F(Textures, UserVisualsBindTheDeviceAtCanSeeAndAgainAfterForgetting) {
  Calls calls;
  reader::UserVisualRecord* record = reader::UVis_Create(reader::GetSceneFrame(), reader::GetD3DRM(), CountCanSee,
                                                         &calls, CountRender, &calls, 7);
  ASSERT_NE(record, nullptr);
  // One frame asks once whether the visual can be seen and, as the answer is 1, draws it once.
  reader::UpdateFrame();
  EXPECT_EQ(calls.canSee, 1);
  EXPECT_EQ(calls.render, 1);
  EXPECT_EQ(calls.seen.device, reader::GetRenderDevice()->GetImmediateDevice());
  EXPECT_NE(calls.seen.viewport, nullptr);
  reader::UVis_ForgetDevice(record);
  // Null in these fields marks the set as unbound, and the next can-see call has to fill it again
  // before drawing.
  EXPECT_EQ(record->set2.device, nullptr);
  EXPECT_EQ(record->set2.viewport, nullptr);
  // A window resize: a new device, bound at the next can-see call before drawing.
  reader::MainWindowState& m = reader::Main_State();
  // Local copies carry the narrower width, so the stored client size is still there for the last
  // call to restore the display.
  int w = m.clientWidth - 20, h = m.clientHeight;
  reader::SetupDisplay(&w, &h, &m.fullScreen, &m.with3D, m.device);
  // Forgetting has to come after the new device exists and before the next frame; otherwise the
  // record would go on drawing with the device it was bound to before.
  reader::UVis_ForgetDevice(record);
  reader::UpdateFrame();
  EXPECT_EQ(calls.render, 2);
  EXPECT_EQ(calls.seen.device, reader::GetRenderDevice()->GetImmediateDevice());
  // The record goes before the display is set up once more, so no visual remains bound to the
  // device being replaced.
  reader::UVis_Destroy(record);
  reader::SetupDisplay(&m.clientWidth, &m.clientHeight, &m.fullScreen, &m.with3D, m.device);
}

TEST_F(Textures, AVisualWithoutFunctionsIsVisibleAndDrawsNothing) {
  // The footballer of the editor stands in the preview: the visual adds nothing to it.
  const uint64_t without = DrawFrame();
  reader::UserVisualRecord* record =
      reader::UVis_Create(reader::GetSceneFrame(), reader::GetD3DRM(), nullptr, nullptr, nullptr, nullptr, 7);
  ASSERT_NE(record, nullptr);
  // Called directly with each reason, since a frame alone would not show the return values. With
  // no function to ask, the callback itself answers 1.
  EXPECT_EQ(reader::UVis_Callback(record->userVisual, record, platform::scene::UserVisualReason::CanSee,
                                  reader::GetRenderDevice(), reader::GetRenderViewport()),
            1);
  EXPECT_EQ(reader::UVis_Callback(record->userVisual, record, platform::scene::UserVisualReason::Render,
                                  reader::GetRenderDevice(), reader::GetRenderViewport()),
            1);
  EXPECT_EQ(DrawFrame(), without);
  reader::UVis_Destroy(record);
  // Without a frame to attach to, creation fails and returns null instead of a record.
  EXPECT_EQ(reader::UVis_Create(nullptr, reader::GetD3DRM(), nullptr, nullptr, nullptr, nullptr, 7), nullptr);
}

TEST_F(Textures, AnObjectWithoutGroupsDrawsNothingAndAnswersOne) {
  ImmediateObject empty = {0, nullptr};
  reader::DeviceObjects set = {reader::GetRenderDevice()->GetImmediateDevice(),
                               reader::GetRenderDevice()->GetImmediateDevice(), nullptr};
  reader::UserVisualPacket packet = {&set, &empty};
  // Frame, layer, device and viewport are null: with no groups to draw, both functions must return
  // 1 without needing them.
  EXPECT_EQ(reader::UVis_RenderLitObject(&packet, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(reader::UVis_RenderPrelitObject(&packet, nullptr, nullptr, nullptr, nullptr), 1);
}

TEST_F(Textures, ImmediateObjectsDrawThroughTheirVisualAfterAResize) {
  AnswerFiles({Stock("samples/sphere.lwo")});
  reader::OnCommand(reader::CMD_LOAD_LWO_IMMEDIATE);
  ASSERT_NE(reader::Viewer_State().userVisual, nullptr);
  // The value before the resize is the reference. It must be above 0, or the comparison below
  // would also pass with nothing drawn.
  const uint64_t drawn = DrawFrame();
  EXPECT_GT(drawn, 0u);
  platform::window::Message size = {};
  size.type = platform::window::MessageType::Size;
  size.x = 320;
  // The menu bar's height is added so that 240 rows remain below it.
  size.y = 240 + platform::ui::MenuBar_Height();
  platform::window::DispatchMessage(size);
  // An equal value means the object was drawn again after the resize rather than lost with the
  // earlier binding.
  EXPECT_EQ(DrawFrame(), drawn);
  // A second size message replaces the small window, so that later tests do not run at 320 by 240.
  size.x = 400;
  size.y = 362 + platform::ui::MenuBar_Height();
  platform::window::DispatchMessage(size);
}

}  // namespace
