// The football editor and its configuration: the stock footballer read and dressed, the
// configuration text's rules, and the editor's buttons, sounds and closing.
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Dbug.h"
#include "Dialog.h"
#include "File.h"
#include "ReaderTestSupport.h"
#include "football.h"
#include "platform/window/Window.h"

using namespace readertest;
using reader::Football_Config;
using reader::FootballConfig;

namespace {

// ---- The configuration text ----------------------------------------------------------------

const char kParts[] =
    "Body B\n\nLeftThigh LT\n\nRightThigh RT\n\nLeftFoot LF\n\nRightFoot RF\n\nLeftUpperArm LUA\n\n"
    "RightUpperArm RUA\n\nLeftLowerArm LLA\n\nRightLowerArm RLA\n\nHead H\n\nHair HA\n\nLeftHand LH\n\n"
    "RightHand RH\n\n";

// Builds the four list sections from defaults that read without error. The two arguments are
// pasted in unchecked, so a test can break one count or one colour and leave the rest valid; the
// colour goes to the top's front line only, since the back line carries none.
std::string Lists(const std::string& topCount = "1", const std::string& colour = "255 128 0") {
  return "\nTop:\nNumTops - " + topCount + "\nFront -\nf.bmp " + colour + "\nBack -\nb.bmp\n" +
         "\nShorts:\nNumShorts - 1\n010 0 0\n" +
         "\nHair:\nNumHairs - 1\nObject:\nhair 1 2 3\nNumTextures - 2\nFront:\nh1.bmp\nh2.bmp\nBack:\nh3.bmp\nh4.bmp\n" +
         "\nFace:\nNumFaces - 1\nface.bmp 0x10 0 0\n";
}

// Holds copies of the scene names, because the character buffers they were read into are local to
// ReadText.
struct TextResult {
  bool read;
  std::string preview, animation;
};

// Runs the two reading steps in the order they need: the head takes the scene and part names, then
// the lists go on from where the file stands. What was read stays in config, so the caller must
// free it, after a failed read as well.
TextResult ReadText(const std::string& text, FootballConfig* config) {
  const std::string path = TempFolder() + "/test.ftb";
  std::ofstream(path) << text;
  FILE* file = LibFile_Open(path.c_str(), "r");
  // Both start as empty strings, so they can still be copied into the result when the head fails
  // before filling them.
  char preview[1024] = "", animation[1024] = "";
  // The two readers report differently: the head gives true for success, while the lists give a
  // value that is false when nothing went wrong, hence the negation. If the head fails, the lists
  // are not tried.
  const bool read =
      reader::ReadFootballHead(file, config, preview, animation) && !reader::ReadFootballLists(file, config);
  LibFile_Close(file);
  return {read, preview, animation};
}

TEST(FootballText, FirstLinesMayBeLeftOutAndTheAnimationSceneDefaultsToThePreview) {
  // The full text has the title, the "Anim:" heading and both scene lines; the bare one drops all
  // of these but the preview scene, and keeps "Objects:".
  const std::string full = "Kelu Football Config File:\n\nAnim:\nPreview Scene - p.lws\nAnimation Scene - a.lws\n\n"
                           "Objects:\n" + std::string(kParts) + Lists();
  const std::string bare = "Preview Scene - p.lws\n\nObjects:\n" + std::string(kParts) + Lists();
  FootballConfig config = {};
  TextResult r = ReadText(full, &config);
  ASSERT_TRUE(r.read);
  EXPECT_EQ(r.animation, "a.lws");
  EXPECT_STREQ(config.partNames[reader::Body], "B");
  EXPECT_STREQ(config.partNames[reader::RightHand], "RH");
  EXPECT_EQ(config.hairs[0].textureCount, 2);
  EXPECT_STREQ(config.hairs[0].backNames[1], "h4.bmp");
  // The same config is filled again below, so what the first read allocated has to be released
  // before it is overwritten.
  reader::FreeFootballConfig(&config);
  r = ReadText(bare, &config);
  ASSERT_TRUE(r.read);
  EXPECT_EQ(r.preview, "p.lws");
  // No animation line was given, so the preview's name must have been copied across, not left
  // empty.
  EXPECT_EQ(r.animation, "p.lws");
  reader::FreeFootballConfig(&config);
}

// Each value is divided by 255 and stored as a float: the default top "255 128 0" becomes 1.0, 128
// / 255 = 0.50196 and 0.0. The prefixes decide the base, as with scanf's %i, so 010 gives 8 and
// not 10.
TEST(FootballText, ColoursAreScanfIntegersOver255) {
  FootballConfig config = {};
  ASSERT_TRUE(ReadText("Preview Scene - p.lws\n" + std::string(kParts) + Lists(), &config).read);
  EXPECT_FLOAT_EQ(config.tops[0].red, 1.0f);
  EXPECT_NEAR(config.tops[0].green, 0.50196f, 1e-5);
  EXPECT_FLOAT_EQ(config.tops[0].blue, 0.0f);
  EXPECT_FLOAT_EQ(config.shorts[0].red, 8.0f / 255);  // 010 is octal
  EXPECT_FLOAT_EQ(config.faces[0].red, 16.0f / 255);  // 0x10 is hexadecimal
  reader::FreeFootballConfig(&config);
}

TEST(FootballText, BadCountsAndMissingItemsFail) {
  // The count of live allocations before the cases; it must be the same after them, which shows
  // that a read given up halfway leaves nothing behind once its config is freed.
  const uint32_t live = LibMem_ReportLeaks();
  // Each text departs from a valid one in a single respect, except the empty file. The missing
  // part case names only two of the thirteen parts before the lists begin.
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"negative count", "Preview Scene - p.lws\n" + std::string(kParts) + Lists("-1")},
      {"count beyond the file", "Preview Scene - p.lws\n" + std::string(kParts) + Lists("2000000000")},
      {"count not a number", "Preview Scene - p.lws\n" + std::string(kParts) + Lists("many")},
      {"two colour values", "Preview Scene - p.lws\n" + std::string(kParts) + Lists("1", "1 2")},
      {"no preview scene", std::string(kParts) + Lists()},
      {"a part missing", "Preview Scene - p.lws\nBody B\n\nLeftThigh LT\n\n" + Lists()},
      {"empty file", ""},
  };
  for (const Case& c : cases) {
    // Zeroed anew for each case, so that freeing it after a failure finds either null or something
    // this read allocated, never a leftover of the case before.
    FootballConfig config = {};
    EXPECT_FALSE(ReadText(c.text, &config).read) << c.what;
    reader::FreeFootballConfig(&config);
  }
  EXPECT_EQ(LibMem_ReportLeaks(), live);
}

// ---- The stock footballer ------------------------------------------------------------------

TEST(Footballer, TheStockSetFindsEveryPartInBothScenesAndDressesThem) {
  Reset();
  // This is the one configuration shared with the editor, already active after Reset, so whatever
  // a test changes in it must be put back.
  FootballConfig& c = Football_Config();
  ASSERT_TRUE(c.active);
  EXPECT_EQ(c.topCount, 3);
  EXPECT_EQ(c.shortsCount, 3);
  EXPECT_EQ(c.hairCount, 2);
  EXPECT_EQ(c.faceCount, 3);
  // A part needs a frame and a mesh in both scenes. The frames must also differ between the
  // scenes, since each scene is a tree of its own and dressing one does not dress the other.
  for (int p = 0; p < reader::FOOTBALL_PART_COUNT; ++p) {
    EXPECT_NE(c.previewFrames[p], nullptr) << p;
    EXPECT_NE(c.previewMeshes[p], nullptr) << p;
    EXPECT_NE(c.animationFrames[p], nullptr) << p;
    EXPECT_NE(c.animationMeshes[p], nullptr) << p;
    EXPECT_NE(c.previewFrames[p], c.animationFrames[p]) << p;
  }
  // The indexes count from 0, so 2 is the third top. Entries other than the first are chosen so
  // that a footballer left in his starting clothes would fail the checks below.
  c.currentTop = 2;
  c.currentShorts = 1;
  c.currentFace = 1;
  c.currentHair = 1;
  // Setting the indexes changes nothing on the meshes yet; the frame update is what dresses them.
  reader::UpdateFrame();
  platform::scene::Mesh* body = c.previewMeshes[reader::Body];
  // Top 3 is 0 60 160, shorts 2 are 24 24 24 (colours 0xAARRGGBB).
  EXPECT_EQ(body->GetGroupColor(0) & 0xFFFFFF, 0x003CA0u);
  // GetGroupTexture hands out a reference of its own, so each texture fetched here is released
  // after the comparison. It may be null when a group has no texture, hence the tests before
  // Release.
  platform::scene::Texture* texture = nullptr;
  // On the body, group 0 carries the top's colour, group 1 its back picture and group 2 its front
  // picture.
  body->GetGroupTexture(2, &texture);
  EXPECT_EQ(texture, c.tops[2].front);
  if (texture) texture->Release();
  body->GetGroupTexture(1, &texture);
  EXPECT_EQ(texture, c.tops[2].back);
  if (texture) texture->Release();
  // The shorts colour the thighs: 24 is 0x18, so 24 24 24 becomes 0x181818. The mask drops the
  // alpha byte.
  EXPECT_EQ(c.previewMeshes[reader::LeftThigh]->GetGroupColor(0) & 0xFFFFFF, 0x181818u);
  c.previewMeshes[reader::Head]->GetGroupTexture(1, &texture);
  EXPECT_EQ(texture, c.faces[1].texture);
  if (texture) texture->Release();
  // Hair is changed by swapping the whole mesh under its frame, not by a texture. Exactly one
  // visual must remain, or the old hair would show together with the new.
  const auto& visuals = c.previewFrames[reader::Hair]->GetVisuals();
  ASSERT_EQ(visuals.size(), 1u);
  EXPECT_EQ(visuals[0], c.hairs[1].mesh);
  // Later tests share this configuration and expect to start from the first entries.
  c.currentTop = c.currentShorts = c.currentFace = c.currentHair = 0;
}

// ---- Configurations read whole --------------------------------------------------------------

// The stock configuration's text with some of its lines changed.
std::string StockText(const std::vector<std::pair<std::string, std::string>>& changes) {
  std::ifstream in(Stock("football/kelu_football.ftb"));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The changes are applied in turn, each to the text left by the one before, and only the first
  // place where the old words occur is replaced.
  for (const auto& [from, to] : changes) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // Words that are not found already failed the expectation above; the check keeps replace from
    // throwing on npos, so the test goes on with the text unchanged.
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  return text;
}

// What remains of a read after its configuration has been freed: the test can look at these values
// without touching a released scene.
struct ConfigRead {
  bool read;
  bool shown;  // the preview scene hangs under the frame given
  std::string log;
};

// Reads a whole configuration under a parent frame made for this call. The order matters: the
// parent link is looked at while the scene still exists, then the configuration is freed, and only
// then is the parent checked and released.
ConfigRead ReadConfig(const std::string& text, FootballConfig* config) {
  const std::string path = TempFolder() + "/test.ftb";
  std::ofstream(path) << text;
  platform::scene::Frame* parent = platform::scene::Frame::Create(nullptr);
  // The reasons for a failure are written to stderr, so it is captured around the read alone, to
  // be searched by the tests.
  testing::internal::CaptureStderr();
  const bool read = reader::ReadFootballConfig(path.c_str(), config, parent);
  const std::string log = testing::internal::GetCapturedStderr();
  // A read can fail before the preview scene or its root exists, so both are tested before the
  // parent is asked for.
  const bool shown = config->previewAnimation && config->previewAnimation->rootFrame &&
                     config->previewAnimation->rootFrame->GetParent() == parent;
  reader::FreeFootballConfig(config);
  // Freeing the configuration must also unhook the preview scene, or the parent would go on
  // holding a child the configuration no longer knows.
  EXPECT_TRUE(parent->GetChildren().empty());
  parent->Release();
  return {read, shown, log};
}

// Names in the file with '\' and in another case find the same files.
TEST(FootballConfigFile, NamesWithBackslashesAndAnyCaseFindTheirFiles) {
  Reset();
  FootballConfig config = {};
  // The changes cover both scene folders and pictures: upper case, mixed case and paths with '\'
  // (doubled here only for the C++ string).
  const ConfigRead r = ReadConfig(StockText({{"top1_f.bmp", "TOP1_F.BMP"},
                                             {"face2.bmp", "Face2.Bmp"},
                                             {"hair1_b.bmp", "HAIR1_B.BMP"},
                                             {"football\\hair_long", "FOOTBALL\\Hair_Long"},
                                             {".\\football\\anim.lws", ".\\FOOTBALL\\ANIM.LWS"}}),
                                  &config);
  EXPECT_TRUE(r.read) << r.log;
  EXPECT_TRUE(r.shown);
}

// Both scenes are loaded and attached before the lists are read: a list that fails leaves
// the footballer shown, undressed, and says why; one that fails before them shows nothing.
TEST(FootballConfigFile, AFailureAfterThePartNamesShowsTheFootballerUndressed) {
  Reset();
  // Counted before the five cases, since a failure at any depth must give back the scenes,
  // pictures and lists loaded until then.
  const uint32_t live = LibMem_ReportLeaks();
  const struct {
    const char* what;
    std::string text;
    bool shown;
    // The reason that must follow "the footballer is shown undressed: " in the log; null where the
    // read fails too early for that, and the word "undressed" must then be missing.
    const char* warning;
  } cases[] = {
      {"shorts count missing", StockText({{"NumShorts - 3", "NumShorts - lots"}}), true, "its shorts could not be read"},
      {"a face's colour cut short", StockText({{"face3.bmp 120 80 50", "face3.bmp 120 80"}}), true,
       "its faces could not be read"},
      {"a top's picture missing", StockText({{"top2_b.bmp", "nowhere.bmp"}}), true,
       "a hair or a picture could not be loaded"},
      {"a part no scene has", StockText({{"Head HEAD", "Head NOBODY"}}), true, "its part NOBODY is not in both scenes"},
      {"a part line missing", StockText({{"Head HEAD\n", ""}}), false, nullptr},
  };
  for (const auto& c : cases) {
    FootballConfig config = {};
    const ConfigRead r = ReadConfig(c.text, &config);
    EXPECT_FALSE(r.read) << c.what;
    EXPECT_EQ(r.shown, c.shown) << c.what;
    if (c.warning) EXPECT_NE(r.log.find(std::string("the footballer is shown undressed: ") + c.warning), std::string::npos) << c.what << r.log;
    else EXPECT_EQ(r.log.find("undressed"), std::string::npos) << c.what;
  }
  EXPECT_EQ(LibMem_ReportLeaks(), live);
}

// The frame named exactly so, the given one first and then its descendants depth first;
// the mesh of a frame with exactly one visual.
TEST(FootballFrames, NamedFramesAndTheMeshOfAFrameWithOneVisual) {
  using platform::scene::Frame;
  // The tree is root with the children a and b, and deep under a. Both a and b are called "part",
  // while deep differs only by its capital, so order and exact case can be told apart.
  Frame* root = Frame::Create(nullptr);
  Frame* a = Frame::Create(root);
  Frame* deep = Frame::Create(a);
  Frame* b = Frame::Create(root);
  root->SetName("root"), a->SetName("part"), deep->SetName("Part"), b->SetName("part");
  EXPECT_EQ(reader::FindNamedFrame("root", root), root);
  EXPECT_EQ(reader::FindNamedFrame("part", root), a);  // before its later sibling
  EXPECT_EQ(reader::FindNamedFrame("Part", root), deep);
  // No frame has this spelling, so a search that ignored case would wrongly return a.
  EXPECT_EQ(reader::FindNamedFrame("PART", root), nullptr);
  EXPECT_EQ(reader::FindNamedFrame("", root), nullptr);
  EXPECT_EQ(reader::FindNamedFrame("part", nullptr), nullptr);

  platform::scene::Mesh* mesh = platform::scene::Mesh::Create();
  // The same mesh serves both frames: a ends with one visual, b with two and deep with none, which
  // are the three cases GetFrameMesh has to tell apart.
  a->AddVisual(mesh);
  b->AddVisual(mesh);
  b->AddVisual(platform::scene::Mesh::Create());
  b->GetVisuals().back()->Release();  // the frame holds it
  testing::internal::CaptureStderr();
  EXPECT_EQ(reader::GetFrameMesh(a), mesh);
  EXPECT_EQ(reader::GetFrameMesh(b), nullptr);
  EXPECT_EQ(reader::GetFrameMesh(deep), nullptr);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("Message: Found 2 visuals - expected 1"), std::string::npos) << log;
  EXPECT_NE(log.find("Message: Found 0 visuals - expected 1"), std::string::npos) << log;
  // These give up the references the test got from Create. The frames go children first, each
  // released once.
  mesh->Release();
  for (Frame* f : {deep, a, b, root}) f->Release();
}

// ---- The editor ----------------------------------------------------------------------------

std::vector<std::pair<std::string, uint32_t>> gSounds;
// Stands in for the sound player and notes each request in order. A null path is stored as "",
// because a std::string cannot be built from a null pointer; the play and stop test reads such an
// entry as the request for silence.
bool RecordSound(const char* path, uint32_t flags) {
  gSounds.push_back({path ? path : "", flags});
  return true;
}

std::vector<std::string> gPrompts;
// The pictures the next two prompts will return; null is a cancelled prompt. The reference goes to
// the editor along with the picture.
platform::scene::Texture* gPromptAnswers[2] = {};
int gPromptNext = 0;
// Gives the answers in order and null after the second. A test that presses another button must
// set gPromptNext back to 0 first, or it gets only what is left.
platform::scene::Texture* ScriptedPrompt(const char* what) {
  gPrompts.push_back(what);
  return gPromptNext < 2 ? gPromptAnswers[gPromptNext++] : nullptr;
}
int gPicks = 0;
float gPickedFrom[3];
// Acts as a user who opens the colour chooser and cancels: it notes the colour it was opened with,
// leaves rgb as it was and returns false.
bool CancelledPicker(float* rgb) {
  ++gPicks;
  std::copy(rgb, rgb + 3, gPickedFrom);
  return false;
}

// Works on the one editor dialog that is already open, with the sound player, the picture prompt
// and the colour chooser replaced, so that no test waits for a user.
class Editor : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    dialog_ = reader::FootballEditorDialog();
    ASSERT_NE(dialog_, nullptr);
    gSounds.clear();
    gPrompts.clear();
    gPromptNext = gPicks = 0;
    gPromptAnswers[0] = gPromptAnswers[1] = nullptr;
    reader::SetFootballSoundPlayerForTesting(RecordSound);
    reader::SetFootballTexturePromptForTesting(ScriptedPrompt);
    reader::SetFootballColourPickerForTesting(CancelledPicker);
    // A click toggles the box, so it is pressed only when an earlier test left it unchecked; the
    // sound counts below need it on.
    if (!dialog_->IsItemChecked(reader::IDC_PLAY_SOUNDS)) dialog_->Click(reader::IDC_PLAY_SOUNDS);
  }
  // Stopping comes first, then a frame: the looped sound is silenced by the frame update and not
  // by the button, so that request must come while the recorder is still in place.
  void TearDown() override {
    if (Football_Config().playing) dialog_->Click(reader::IDC_PLAY_STOP);
    reader::UpdateFrame();
    reader::SetFootballSoundPlayerForTesting(nullptr);
    reader::SetFootballTexturePromptForTesting(nullptr);
    reader::SetFootballColourPickerForTesting(nullptr);
  }
  platform::ui::Dialog* dialog_ = nullptr;
};

TEST_F(Editor, StepsWrapAroundEveryList) {
  FootballConfig& c = Football_Config();
  // current points into the shared configuration, so it shows what each press did; count is a copy
  // taken before the presses.
  struct Case {
    int prev, next;
    int32_t* current;
    int32_t count;
  } cases[] = {{reader::IDC_HAIR_PREV, reader::IDC_HAIR_NEXT, &c.currentHair, c.hairCount},
               {reader::IDC_FACE_PREV, reader::IDC_FACE_NEXT, &c.currentFace, c.faceCount},
               {reader::IDC_TOP_PREV, reader::IDC_TOP_NEXT, &c.currentTop, c.topCount},
               {reader::IDC_SHORTS_PREV, reader::IDC_SHORTS_NEXT, &c.currentShorts, c.shortsCount}};
  for (const Case& k : cases) {
    *k.current = 0;
    // From 0 a step back lands on the last entry, a step forward returns to 0 and another gives 1.
    // With three tops that is 2, 0, 1; the remainder covers a list of one, where the last step
    // stays at 0.
    dialog_->Click(k.prev);
    EXPECT_EQ(*k.current, k.count - 1);
    dialog_->Click(k.next);
    EXPECT_EQ(*k.current, 0);
    dialog_->Click(k.next);
    EXPECT_EQ(*k.current, 1 % k.count);
    *k.current = 0;
  }
  // "Colour" wraps at the current hair's texture count (2 in the stock set).
  c.hairVariant = 1;
  dialog_->Click(reader::IDC_HAIR_COLOUR);
  EXPECT_EQ(c.hairVariant, 0);
  // Three presses for each of the four lists and one for the hair colour make 13.
  EXPECT_EQ(gSounds.size(), 13u);  // every press clicked
  EXPECT_EQ(gSounds[0].first, ".\\football\\Button.wav");
}

TEST_F(Editor, EmptyListsAreLeftAlone) {
  FootballConfig& c = Football_Config();
  // Only the counts are set to 0 and later restored; the entries stay allocated, so the real set
  // is back for the tests that follow.
  const int32_t tops = c.topCount, hairs = c.hairCount;
  c.topCount = 0;
  c.hairCount = 0;
  c.currentTop = 0;
  dialog_->Click(reader::IDC_TOP_PREV);
  EXPECT_EQ(c.currentTop, 0);
  dialog_->Click(reader::IDC_TOP_NEXT);
  EXPECT_EQ(c.currentTop, 0);
  // There is no current hair to take a texture count from, so the press has to leave without
  // wrapping. Getting past this line is the check.
  dialog_->Click(reader::IDC_HAIR_COLOUR);
  reader::UpdateFrame();  // dressing with no top and no hair
  c.topCount = tops;
  c.hairCount = hairs;
}

TEST_F(Editor, PlayStopSwapsScenesAndTheLoopedSound) {
  FootballConfig& c = Football_Config();
  reader::UpdateFrame();
  dialog_->Click(reader::IDC_PLAY_STOP);
  EXPECT_TRUE(c.playing);
  EXPECT_STREQ(dialog_->GetItemText(reader::IDC_PLAY_STOP), "Stop");
  // The press itself exchanges the scenes: one moves under the object frame and the other is
  // parked under the off-scene frame, so only one footballer is seen.
  EXPECT_EQ(c.animationAnimation->rootFrame->GetParent(), reader::Viewer_State().objectFrame);
  EXPECT_EQ(c.previewAnimation->rootFrame->GetParent(), reader::GetOffSceneFrame());
  EXPECT_TRUE(gSounds.empty());  // no click when playing starts
  // A time well away from 0, so that the restart can be seen. The sound and the restart belong to
  // the first frame after the press, not to the press.
  reader::Football_SceneTime() = 50;
  reader::UpdateFrame();
  ASSERT_EQ(gSounds.size(), 1u);
  EXPECT_EQ(gSounds[0].first, ".\\football\\football.wav");
  EXPECT_TRUE(gSounds[0].second & 0x8);  // looping
  EXPECT_LT(reader::Football_SceneTime(), 50);  // restarted at 0
  // While playing, presses make no click, and unchecking the sounds keeps the loop.
  dialog_->Click(reader::IDC_TOP_NEXT);
  dialog_->Click(reader::IDC_PLAY_SOUNDS);
  EXPECT_EQ(gSounds.size(), 1u);
  // Checked again so that the "Stop" press is allowed to click; that click is the second sound.
  dialog_->Click(reader::IDC_PLAY_SOUNDS);
  dialog_->Click(reader::IDC_PLAY_STOP);
  EXPECT_FALSE(c.playing);
  EXPECT_STREQ(dialog_->GetItemText(reader::IDC_PLAY_STOP), "Play");
  ASSERT_EQ(gSounds.size(), 2u);
  EXPECT_EQ(gSounds[1].first, ".\\football\\Button.wav");  // "Stop" clicks
  reader::UpdateFrame();
  ASSERT_EQ(gSounds.size(), 3u);
  EXPECT_EQ(gSounds[2].first, "");  // every sound stopped
  EXPECT_EQ(c.previewAnimation->rootFrame->GetParent(), reader::Viewer_State().objectFrame);
  c.currentTop = 0;
}

// Makes the smallest picture that will do, a single black pixel: 32 bits are 4 bytes, which is
// both the row length and the whole data. The caller owns the reference returned.
platform::scene::Texture* Picture() {
  platform::scene::TextureImage image;
  image.width = image.height = 1;
  image.depth = 32;
  image.rgb = true;
  image.bytesPerLine = 4;
  image.pixels.assign(4, 0);
  image.redMask = 0xFF0000, image.greenMask = 0xFF00, image.blueMask = 0xFF;
  return platform::scene::Texture::CreateFromImage(image);
}

TEST_F(Editor, CustomEntriesAndTheirCancels) {
  FootballConfig& c = Football_Config();
  const int32_t faces = c.faceCount, tops = c.topCount, shorts = c.shortsCount;
  dialog_->Click(reader::IDC_FACE_CUSTOM);  // cancelled
  EXPECT_EQ(c.faceCount, faces);
  ASSERT_EQ(gPrompts.size(), 1u);
  EXPECT_EQ(gPrompts[0], "Kelu mans face");

  gPrompts.clear();
  gPromptNext = 0;
  dialog_->Click(reader::IDC_TOP_CUSTOM);  // front cancelled: nothing more is asked
  EXPECT_EQ(gPrompts.size(), 1u);
  EXPECT_EQ(gPicks, 0);

  platform::scene::Texture* front = Picture();
  // The second reference lets the test keep hold of the picture while the editor uses up the
  // first.
  front->AddRef();
  gPrompts.clear();
  gPromptNext = 0;
  gPromptAnswers[0] = front;
  dialog_->Click(reader::IDC_TOP_CUSTOM);  // back cancelled: the colour is asked, nothing added
  EXPECT_EQ(gPrompts.size(), 2u);
  EXPECT_EQ(gPicks, 1);
  EXPECT_EQ(c.topCount, tops);
  // Release returns the references left. Zero proves that the editor dropped the front picture
  // when the back was refused; had it kept it, 1 would remain.
  EXPECT_EQ(front->Release(), 0u);  // the editor released its reference

  // A custom top starts its colour from the current top's and is added even when the
  // colour chooser is cancelled.
  gPromptNext = 0;
  gPromptAnswers[0] = Picture();
  gPromptAnswers[1] = Picture();
  c.currentTop = 1;
  dialog_->Click(reader::IDC_TOP_CUSTOM);
  ASSERT_EQ(c.topCount, tops + 1);
  // A new entry goes to the end and becomes the current one, so its index is the old count: with
  // three tops before, it is 3.
  EXPECT_EQ(c.currentTop, tops);
  EXPECT_FLOAT_EQ(gPickedFrom[0], c.tops[1].red);
  EXPECT_FLOAT_EQ(c.tops[tops].blue, c.tops[1].blue);

  c.currentShorts = 2;
  // Shorts have no picture to ask for, only a colour; here too a cancelled chooser keeps the
  // colour of the current pair and the entry is still added.
  dialog_->Click(reader::IDC_SHORTS_CUSTOM);
  ASSERT_EQ(c.shortsCount, shorts + 1);
  EXPECT_FLOAT_EQ(c.shorts[shorts].blue, c.shorts[2].blue);
  reader::UpdateFrame();  // the new entries dress the footballer
  // The added entries stay in the shared lists; only the choice goes back to the first.
  c.currentTop = c.currentShorts = 0;
}

TEST_F(Editor, ClosingTheEditorQuitsTheTool) {
  dialog_->Click(platform::ui::DIALOG_CANCEL);
  EXPECT_EQ(reader::FootballEditorDialog(), nullptr);
  // Emptying the queue finds the quit message and also removes it, so that it cannot end a later
  // test's loop.
  bool quit = false;
  platform::window::Message message;
  while (platform::window::PeekMessage(&message)) quit = quit || message.type == platform::window::MessageType::Quit;
  EXPECT_TRUE(quit);
  platform::ui::DrawModelessDialogs();
  // Open again for the other tests: a second opening reads the configuration again.
  reader::ResetFootballEditorForTesting();
  reader::ShowFootballEditor(&Football_Config());
  // The closed dialog is gone, so the fixture's pointer has to be taken again before anything
  // clicks through it.
  dialog_ = reader::FootballEditorDialog();
  ASSERT_NE(dialog_, nullptr);
  EXPECT_TRUE(Football_Config().active);
}

}  // namespace
