// The loop, the frame and the viewer's controls: when frames run, accelerators, fitting a
// model to the view, scene time, display set-up, overlay text, zoom and drag, the grid and
// the render options.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Grid.h"
#include "ReaderTestSupport.h"
#include "control.h"
#include "platform/system/System.h"

using namespace readertest;
using platform::window::Message;
using platform::window::MessageType;
using reader::Viewer_State;

namespace {

// Each test starts from Reset, but some settings outlive it, such as the display size, so tests
// that change those put them back themselves.
class Frame : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
};

// Zeroes all fields but the type, so a test sets only what its message needs.
Message Make(MessageType type) {
  Message m = {};
  m.type = type;
  return m;
}

// The device counts its updates, and the difference between two readings is the number of frames
// drawn.
uint32_t Updates() { return reader::GetRenderDevice()->GetUpdateCount(); }

// Hands every waiting message to the tool, so that a test starts from an empty queue.
void Drain() {
  Message message;
  while (platform::window::PeekMessage(&message)) platform::window::DispatchMessage(message);
}

TEST_F(Frame, RunsOnlyWhileActiveWithAnEmptyQueue) {
  Drain();
  // With the tool inactive and one message waiting, a pass has two reasons to draw nothing; the
  // message must still be handled.
  reader::Main_State().active = false;
  Message move = Make(MessageType::Move);
  move.x = 7;
  move.y = 9;
  platform::window::PostMessage(move);
  const uint32_t before = Updates();
  EXPECT_TRUE(reader::RunLoopPass());
  EXPECT_EQ(Updates(), before);  // the message was handled, no frame
  EXPECT_EQ(reader::Main_State().clientX, 7);
  reader::Main_State().active = true;
  // The queue is empty now, so each pass draws exactly one frame, and two passes in a row draw two
  // without any waiting.
  EXPECT_TRUE(reader::RunLoopPass());
  EXPECT_EQ(Updates(), before + 1);
  EXPECT_TRUE(reader::RunLoopPass());
  EXPECT_EQ(Updates(), before + 2);  // no frame-rate limit
  Message activate = Make(MessageType::ActivateApp);
  activate.active = 0;
  platform::window::PostMessage(activate);
  reader::RunLoopPass();
  EXPECT_FALSE(reader::Main_State().active);
  // The deactivation above would otherwise stop frames in later tests, as this state is shared.
  reader::Main_State().active = true;
}

TEST_F(Frame, TheQuitMessageEndsTheLoop) {
  reader::OnCommand(reader::CMD_EXIT);
  // The end of the loop is told by the return value alone; the running flag is left true, so a
  // caller cannot rely on it to notice the quit.
  EXPECT_FALSE(reader::RunLoopPass());
  EXPECT_TRUE(reader::Main_State().running);
}

// Builds one key message. Its repeat of 1 is what a single press adds to the key's repeat count.
Message Key(MessageType type, uint32_t virtualKey, bool ctrl) {
  Message m = Make(type);
  m.virtualKey = virtualKey;
  m.modifiers = ctrl ? platform::window::MODIFIER_CTRL : 0;
  m.repeat = 1;
  return m;
}

TEST_F(Frame, CtrlKeysAreTheSevenAccelerators) {
  // Letters with the command each gives together with Ctrl; 0 means that the key is no
  // accelerator, as for the last two rows. Without Ctrl every row must give 0.
  const struct {
    char key;
    int command;
  } table[] = {{'C', 40001}, {'D', 40007}, {'I', 40004}, {'O', 40002}, {'R', 40009}, {'S', 40008}, {'T', 40017},
               {'X', 0},     {'A', 0}};
  for (const auto& row : table) {
    EXPECT_EQ(reader::TranslateAccelerator(Key(MessageType::KeyDown, row.key, true)), row.command) << row.key;
    EXPECT_EQ(reader::TranslateAccelerator(Key(MessageType::KeyDown, row.key, false)), 0) << row.key;
  }
  // Only the press counts; if the release did too, one stroke would run its command twice.
  EXPECT_EQ(reader::TranslateAccelerator(Key(MessageType::KeyUp, 'S', true)), 0);
}

TEST_F(Frame, CtrlSSavesThroughTheLoopAndPlainKeysFillTheKeyTable) {
  // The first answer is the model to load; the empty one cancels the save dialog, so nothing is
  // written.
  AnswerFiles({Stock("samples/crate.x"), ""});
  reader::OnCommand(reader::CMD_LOAD_X);
  // Posted and not dispatched directly, because the accelerator is looked up by the loop pass.
  platform::window::PostMessage(Key(MessageType::KeyDown, 'S', true));
  reader::RunLoopPass();
  ASSERT_EQ(FileRequests().size(), 2u);
  EXPECT_EQ(FileRequests()[1].title, "Save as X file");
  // A key taken as an accelerator is used up there and never marks the key table.
  EXPECT_FALSE(reader::Key_IsDown('S'));
  // Two presses without a release between them, as when a key is held. Each pass handles one
  // message, so two passes are needed, and the repeats add up to 1 + 1 = 2.
  platform::window::PostMessage(Key(MessageType::KeyDown, 'Q', false));
  platform::window::PostMessage(Key(MessageType::KeyDown, 'Q', false));
  reader::RunLoopPass();
  reader::RunLoopPass();
  EXPECT_TRUE(reader::Key_IsDown('Q'));
  EXPECT_EQ(reader::Key_RepeatCount('Q'), 2u);
  // The release clears both the down mark and the repeat count, so the next press counts from 0
  // again.
  platform::window::PostMessage(Key(MessageType::KeyUp, 'Q', false));
  reader::RunLoopPass();
  EXPECT_FALSE(reader::Key_IsDown('Q'));
  EXPECT_EQ(reader::Key_RepeatCount('Q'), 0u);
  // A key without a virtual-key code never reaches the table, nor the fatal path.
  platform::window::PostMessage(Key(MessageType::KeyDown, 0, false));
  EXPECT_TRUE(reader::RunLoopPass());
}

TEST_F(Frame, EscapeReleasedTogglesFullScreenAtTheFittingMode) {
  reader::MainWindowState& m = reader::Main_State();
  // 0x1B is the virtual-key code of Escape. The press must do nothing; only the release switches,
  // so holding the key cannot flip the screen back and forth.
  Message down = Key(MessageType::KeyDown, 0x1B, false);
  platform::window::DispatchMessage(down);
  EXPECT_FALSE(m.fullScreen);
  Message up = Key(MessageType::KeyUp, 0x1B, false);
  platform::window::DispatchMessage(up);
  EXPECT_TRUE(m.fullScreen);
  EXPECT_EQ(m.clientWidth, 640);  // 400 x 362 fits 640 x 480
  EXPECT_EQ(m.clientHeight, 480);
  EXPECT_EQ(reader::GetBackSurface()->GetWidth(), 640u);
  EXPECT_TRUE(m.mainWindow->IsFullScreen());
  // The window covering the desktop reports the desktop's size; the mode stays.
  Message size = Make(MessageType::Size);
  size.x = 1024;
  size.y = 768;
  platform::window::DispatchMessage(size);
  EXPECT_EQ(reader::GetBackSurface()->GetWidth(), 640u);
  platform::window::DispatchMessage(up);
  EXPECT_FALSE(m.fullScreen);
  EXPECT_FALSE(m.mainWindow->IsFullScreen());
  EXPECT_EQ(reader::GetBackSurface()->GetWidth(), 640u);  // the mode's size stays
  // Leaving full screen keeps 640 x 480, so the window's usual size is set by hand and the display
  // set up again for the tests that follow.
  m.clientWidth = 400;
  m.clientHeight = 362;
  reader::SetupDisplay(&m.clientWidth, &m.clientHeight, &m.fullScreen, &m.with3D, m.device);
}

// Starts at a value that the fatal path does not pass, so a call that never came can be told from
// one with status 1.
int gExitStatus = -1;

TEST_F(Frame, AKeyCodeOutsideTheTableTakesTheFatalPath) {
  // Without this replacement the fatal path would end the whole test program.
  reader::SetFatalExitForTesting([](int status) { gExitStatus = status; });
  // The table holds the codes 0 to 255, so 256 is the first one outside it.
  reader::OnKeyDown(256, 1);
  reader::SetFatalExitForTesting(nullptr);
  EXPECT_EQ(gExitStatus, 1);
  EXPECT_EQ(platform::LastMessageBox().text, "Program has shut down due to an error");
  EXPECT_EQ(platform::LastMessageBox().caption, "QUIT");
  // This flag belongs to the shared state, so it is set again for the tests after this one.
  reader::Main_State().running = true;
}

TEST_F(Frame, LeakReportNamesTheLiveAllocations) {
  char text[256];
  // The function writes into the buffer it is given and returns text; with nothing live it returns
  // an empty string, so a clean run has no line to print.
  EXPECT_STREQ(reader::LeakReportText(0, text, sizeof(text)), "");
  EXPECT_STREQ(reader::LeakReportText(3, text, sizeof(text)), "3 allocations left active\n");
}

// Where the object frame puts a model point.
platform::scene::Vector3 Placed(float x, float y, float z) {
  return platform::scene::TransformPoint({x, y, z}, Viewer_State().objectFrame->GetLocalTransform());
}

struct Fit {
  platform::scene::Box3 box;
  platform::scene::Vector3 minPlaced, maxPlaced;
};

// The scale is 10 divided by the largest side, applied about the box's centre. For 4 x 2 x 1 that
// is 10 / 4 = 2.5: the corner (4, 2, 1) lies (2, 1, 0.5) from the centre and lands on (5, 2.5,
// 1.25). A box without extent has no such quotient and is only moved.
TEST_F(Frame, FitToViewCentresTheBoxWithItsLargestSideTenLong) {
  const Fit fits[] = {
      // 4 x 2 x 1: scale 2.5
      {{{0, 0, 0}, {4, 2, 1}}, {-5, -2.5f, -1.25f}, {5, 2.5f, 1.25f}},
      // 2 x 2 x 2 at an offset: scale 5
      {{{1, 1, 1}, {3, 3, 3}}, {-5, -5, -5}, {5, 5, 5}},
      // a flat box: no extent along y, scale 10 / 6
      {{{-3, 2, 0}, {3, 2, 1}}, {-5, 0, -10.0f / 12}, {5, 0, 10.0f / 12}},
      // no extent at all: the model keeps its size and is centred
      {{{2, 2, 2}, {2, 2, 2}}, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Fit& fit : fits) {
    // Each box is fitted from a cleared model, so that one fit is not measured on top of the last.
    reader::ClearModel();
    reader::FitToView(fit.box);
    // Two opposite corners are enough: they show the scale and the centre, and a swapped or
    // mirrored axis would exchange their signs.
    const auto a = Placed(fit.box.min.x, fit.box.min.y, fit.box.min.z);
    const auto b = Placed(fit.box.max.x, fit.box.max.y, fit.box.max.z);
    EXPECT_NEAR(a.x, fit.minPlaced.x, 1e-5);
    EXPECT_NEAR(a.y, fit.minPlaced.y, 1e-5);
    EXPECT_NEAR(a.z, fit.minPlaced.z, 1e-5);
    EXPECT_NEAR(b.x, fit.maxPlaced.x, 1e-5);
    EXPECT_NEAR(b.y, fit.maxPlaced.y, 1e-5);
    EXPECT_NEAR(b.z, fit.maxPlaced.z, 1e-5);
  }
  reader::ClearModel();
}

// The stock figure scene with another frame rate, in a folder of its own.
std::string SceneWithRate(const std::string& folder, int rate) {
  std::ifstream in(Stock("samples/scene/figure.lws"));
  std::stringstream text;
  text << in.rdbuf();
  std::string scene = text.str();
  const size_t at = scene.find("FramesPerSecond 25");
  scene.replace(at, std::strlen("FramesPerSecond 25"), "FramesPerSecond " + std::to_string(rate));
  const std::string path = folder + "/rate" + std::to_string(rate) + ".lws";
  std::ofstream(path) << scene;
  return path;
}

TEST_F(Frame, SceneTimeAdvancesByTheFrameRateAndCarriesOver) {
  const std::string folder = TempFolder();
  reader::LoadModelFile(SceneWithRate(folder, 30).c_str(), reader::LOAD_LWS_ANIMATION);
  ASSERT_NE(Viewer_State().sceneAnimation, nullptr);
  // Taken after loading and not assumed to be 0, since the time carries over from scene to scene.
  const float start = Viewer_State().sceneTime;
  // At 30 frames a second, 100 milliseconds are 100 x 30 / 1000 = 3 frames; scene time is counted
  // in frames.
  EXPECT_FLOAT_EQ(reader::AdvanceSceneTime(100), 3.0f);
  EXPECT_FLOAT_EQ(Viewer_State().sceneTime, start + 3.0f);
  reader::LoadModelFile(SceneWithRate(folder, 0).c_str(), reader::LOAD_LWS);
  ASSERT_NE(Viewer_State().sceneAnimation, nullptr);
  EXPECT_FLOAT_EQ(Viewer_State().sceneTime, start + 3.0f);  // a new scene starts where the last one was
  // A rate of 0 gives a scene that stands still: no frames are added, however much time passes.
  EXPECT_FLOAT_EQ(reader::AdvanceSceneTime(100), 0.0f);
  EXPECT_FLOAT_EQ(Viewer_State().sceneTime, start + 3.0f);
}

TEST_F(Frame, FitScreenModeTakesTheFirstModeLargeEnough) {
  // Each row is the size asked for, then the mode expected. Both sides must fit: 321 x 240 is one
  // pixel too wide for 320 x 240 and goes up to 640 x 480. Where no mode is large enough, as for
  // 1024 x 768, the result is 800 x 600.
  const int table[][4] = {{700, 500, 800, 600}, {1024, 768, 800, 600}, {320, 240, 320, 240},
                          {321, 240, 640, 480}, {640, 481, 800, 600}, {1, 1, 320, 240}};
  for (const auto& row : table) {
    int w = 0, h = 0;
    reader::FitScreenMode(row[0], &w, row[1], &h);
    EXPECT_EQ(w, row[2]) << row[0] << "x" << row[1];
    EXPECT_EQ(h, row[3]) << row[0] << "x" << row[1];
  }
}

TEST_F(Frame, SetupDisplayMakesZeroSizesOneAndSkipsAnUnchangedSetup) {
  reader::MainWindowState& m = reader::Main_State();
  // Kept to compare afterwards: the same pointer means that the second call with equal settings
  // left the device alone.
  platform::scene::Device* device = reader::GetRenderDevice();
  ASSERT_TRUE(reader::SetupDisplay(&m.clientWidth, &m.clientHeight, &m.fullScreen, &m.with3D, m.device));
  EXPECT_EQ(reader::GetRenderDevice(), device);  // nothing re-created
  int w = 0, h = 0;
  bool full = false, with3D = true;
  // The sizes are passed by address because the set-up writes back what it really used; here 0
  // becomes 1, since a surface needs at least one pixel each way.
  ASSERT_TRUE(reader::SetupDisplay(&w, &h, &full, &with3D, nullptr));
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(reader::GetBackSurface()->GetWidth(), 1u);
  EXPECT_NE(reader::GetRenderDevice(), nullptr);
  // Returns to the window's own settings, which differ from the last set-up, so this time
  // everything is made anew.
  ASSERT_TRUE(reader::SetupDisplay(&m.clientWidth, &m.clientHeight, &m.fullScreen, &m.with3D, m.device));
  EXPECT_EQ(reader::GetBackSurface()->GetWidth(), static_cast<uint32_t>(m.clientWidth));
}

TEST_F(Frame, FullScreenTakesTheScreenModeAsRenderSize) {
  int w = 700, h = 500;
  bool full = true, with3D = true;
  ASSERT_TRUE(reader::SetupDisplay(&w, &h, &full, &with3D, nullptr));
  EXPECT_EQ(w, 800);
  // The mode chosen is written back over the size asked for: 700 x 500 becomes 800 x 600, and the
  // back surface takes the mode's size too.
  EXPECT_EQ(h, 600);
  EXPECT_EQ(reader::GetBackSurface()->GetWidth(), 800u);
  w = 200, h = 100;
  ASSERT_TRUE(reader::SetupDisplay(&w, &h, &full, &with3D, nullptr));
  EXPECT_EQ(w, 320);  // a mode the display itself does not list
  EXPECT_EQ(reader::GetBackSurface()->GetHeight(), 240u);
  reader::MainWindowState& m = reader::Main_State();
  // Goes back to the window's settings, or the tests after this one would run in full screen.
  ASSERT_TRUE(reader::SetupDisplay(&m.clientWidth, &m.clientHeight, &m.fullScreen, &m.with3D, m.device));
  EXPECT_FALSE(reader::Main_State().mainWindow->IsFullScreen());
}

TEST_F(Frame, AnEleventhOverlayLineIsDropped) {
  for (int i = 0; i < 11; ++i) reader::AddTextLine(("line " + std::to_string(i)).c_str(), 10, 10 + 20 * i);
  EXPECT_EQ(reader::Display_State().overlayCount, 10);
  EXPECT_STREQ(reader::Display_State().overlay[9].text, "line 9");
  std::string longLine(2000, 'x');
  // Presenting draws the lines and empties the list, so overlay text has to be added again for
  // each frame.
  reader::PresentFrame();
  EXPECT_EQ(reader::Display_State().overlayCount, 0);
  reader::AddTextLine(longLine.c_str(), 0, 0);
  // A line too long for its buffer is cut to 1022 characters and still ends with a null.
  EXPECT_EQ(std::strlen(reader::Display_State().overlay[0].text), 1022u);
  reader::PresentFrame();
}

// The length of the transform's first row, which is the scale as long as all axes are scaled
// alike. It is never negative, so a mirrored frame gives the same value as an unmirrored one.
float ScaleOf(const platform::scene::Frame* frame) {
  const auto& m = frame->GetLocalTransform().m;
  return std::sqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1] + m[0][2] * m[0][2]);
}

// The step is applied twice, so the ratio is its square: 1.05 x 1.05 = 1.1025 and 0.95 x 0.95 =
// 0.9025 for the object, 0.98 x 0.98 = 0.9604 and 1.02 x 1.02 = 1.0404 for the camera.
TEST_F(Frame, ZoomStepsScaleByTheSquareOfTheirFactor) {
  AnswerFiles({Stock("samples/crate.x")});
  reader::OnCommand(reader::CMD_LOAD_X);
  reader::ViewOptions& v = reader::View_Options();
  const struct {
    // A pointer to the flag to set, so that one loop can serve all four requests.
    bool reader::ViewOptions::*request;
    bool object;
    float factor;
  } table[] = {{&reader::ViewOptions::zoomObjectIn, true, 1.1025f},
               {&reader::ViewOptions::zoomObjectOut, true, 0.9025f},
               {&reader::ViewOptions::zoomCameraIn, false, 0.9604f},
               {&reader::ViewOptions::zoomCameraOut, false, 1.0404f}};
  for (const auto& row : table) {
    platform::scene::Frame* frame = row.object ? Viewer_State().objectFrame : Viewer_State().cameraDummy;
    // The model was fitted when it was loaded, so its scale is not 1; only the ratio to the scale
    // before tells what a step did.
    const float before = ScaleOf(frame);
    v.*row.request = true;
    reader::ApplyViewInput();
    EXPECT_NEAR(ScaleOf(frame) / before, row.factor, 1e-5);
    // A request is used up when it is applied; left set, it would zoom again on every frame.
    EXPECT_FALSE(v.*row.request);
  }
  v.zoomObjectIn = v.zoomObjectOut = true;  // out wins
  float before = ScaleOf(Viewer_State().objectFrame);
  reader::ApplyViewInput();
  EXPECT_NEAR(ScaleOf(Viewer_State().objectFrame) / before, 0.9025f, 1e-5);
  // A right drag 100 pixels upwards: factor 0 becomes 0.1, applied twice.
  v.objectInput = true;
  reader::Mouse_State().rightDown = true;
  reader::Mouse_State().moveY = -100;
  before = ScaleOf(Viewer_State().objectFrame);
  reader::ApplyViewInput();
  EXPECT_NEAR(ScaleOf(Viewer_State().objectFrame) / before, 0.01f, 1e-6);
  // The movement is used up as well, or a mouse at rest would keep zooming.
  EXPECT_EQ(reader::Mouse_State().moveY, 0);
  // Further up the factor is negative: its square still shrinks or grows the model.
  reader::Mouse_State().moveY = -300;
  before = ScaleOf(Viewer_State().objectFrame);
  reader::ApplyViewInput();
  EXPECT_NEAR(ScaleOf(Viewer_State().objectFrame) / before, 4.0f, 1e-4);
}

TEST_F(Frame, RequestsWaitUntilSomethingIsLoaded) {
  // Set while nothing is loaded. The requests must be neither carried out nor cleared, so that
  // they still apply to the model loaded next.
  reader::View_Options().zoomObjectIn = true;
  reader::View_Options().reset = true;
  reader::View_Options().objectInput = true;
  reader::ApplyViewInput();
  EXPECT_TRUE(reader::View_Options().zoomObjectIn);
  EXPECT_TRUE(reader::View_Options().reset);
  AnswerFiles({Stock("samples/crate.x")});
  reader::OnCommand(reader::CMD_LOAD_X);
  reader::UpdateFrame();
  EXPECT_FALSE(reader::View_Options().zoomObjectIn);
  EXPECT_FALSE(reader::View_Options().reset);
  // The reset put the object frame back at its start, without the fit; the zoom came after.
  EXPECT_NEAR(ScaleOf(Viewer_State().objectFrame), 1.1025f, 1e-5);
}

TEST_F(Frame, ResetWithoutAnInputStaysPending) {
  AnswerFiles({Stock("samples/crate.x")});
  reader::OnCommand(reader::CMD_LOAD_X);
  // Only the reset is asked for, with no object or camera input beside it, so it is kept for a
  // later pass and not carried out.
  reader::View_Options().reset = true;
  reader::ApplyViewInput();
  EXPECT_TRUE(reader::View_Options().reset);
}

// The counts are cells on each side of the origin: 10 gives 20 cells and 21 lines of vertices each
// way, so 21 x 21 = 441 vertices and 20 x 20 = 400 faces.
TEST(Grid, DefaultGridHas441VerticesAnd400FacesFromMinus10To10) {
  reader::GridRecord* grid = reader::BuildGrid(1.0f, 1.0f, 10, 10);
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->mesh->GetGroupCount(), 1u);
  uint32_t vertices = 0, faces = 0, perFace = 0;
  grid->mesh->GetGroup(0, &vertices, &faces, &perFace, nullptr, nullptr);
  EXPECT_EQ(vertices, 441u);
  EXPECT_EQ(faces, 400u);
  EXPECT_EQ(perFace, 4u);
  platform::scene::Box3 box;
  grid->mesh->GetBox(box);
  EXPECT_FLOAT_EQ(box.min.x, -10);
  EXPECT_FLOAT_EQ(box.max.x, 10);
  EXPECT_FLOAT_EQ(box.min.z, -10);
  EXPECT_FLOAT_EQ(box.max.z, 10);
  EXPECT_FLOAT_EQ(box.max.y, 0);
  EXPECT_STREQ(grid->mesh->GetName(), "20 x 20 Grid @ 1.000000 x 1.000000 resolution");
  EXPECT_EQ(grid->mesh->GetGroupColor(0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(grid->mesh->GetGroupQuality(0), platform::scene::RENDER_WIREFRAME);
  // The first face: row 0 then row 1, the vertex indices r*w+c, (r+1)*w+c, (r+1)*w+c+1, r*w+c+1.
  uint32_t data[1600];
  // Room for all the indices, 400 faces of 4 each. The size is passed by address and has to state
  // the room before the call.
  size_t size = 1600;
  grid->mesh->GetGroup(0, nullptr, nullptr, nullptr, &size, data);
  EXPECT_EQ(data[0], 0u);
  // With rows of 21 vertices, the corner one row further is (0 + 1) x 21 + 0 = 21.
  EXPECT_EQ(data[1], 21u);
  EXPECT_EQ(data[2], 22u);
  EXPECT_EQ(data[3], 1u);
  reader::FreeGrid(grid);
}

TEST(Grid, ZeroCellsGiveAGroupWithoutFacesAndSpacingsStandApart) {
  // No cells along x leave a single line of vertices: 1 x 7 = 7 of them, and 0 x 6 = 0 faces. The
  // group must exist all the same, and the name shows the doubled counts, 0 and 6.
  reader::GridRecord* grid = reader::BuildGrid(2.0f, 0.5f, 0, 3);
  ASSERT_NE(grid, nullptr);
  uint32_t vertices = 0, faces = 0;
  ASSERT_EQ(grid->mesh->GetGroupCount(), 1u);
  grid->mesh->GetGroup(0, &vertices, &faces, nullptr, nullptr, nullptr);
  EXPECT_EQ(vertices, 7u);
  EXPECT_EQ(faces, 0u);
  EXPECT_STREQ(grid->mesh->GetName(), "0 x 6 Grid @ 2.000000 x 0.500000 resolution");
  reader::FreeGrid(grid);
}

TEST(Grid, AttachingAgainMovesItToTheNewFrame) {
  reader::GridRecord* grid = reader::BuildGrid(1, 1, 1, 1);
  platform::scene::Frame* a = platform::scene::Frame::Create(nullptr);
  platform::scene::Frame* b = platform::scene::Frame::Create(nullptr);
  reader::AttachGrid(grid, a);
  // Attaching a second time has to take the grid off the first frame, or it would be drawn twice.
  reader::AttachGrid(grid, b);
  EXPECT_TRUE(a->GetVisuals().empty());
  ASSERT_EQ(b->GetVisuals().size(), 1u);
  // One reference is the test's own and the other the grid's, which keeps its frame alive while
  // attached. Freeing the grid takes it off the frame and returns the count to 1.
  EXPECT_EQ(b->GetRefCount(), 2u);
  reader::FreeGrid(grid);
  EXPECT_TRUE(b->GetVisuals().empty());
  EXPECT_EQ(b->GetRefCount(), 1u);
  a->Release();
  b->Release();
}

size_t SceneVisualCount() { return reader::GetSceneFrame()->GetVisuals().size(); }

TEST_F(Frame, TheGridFollowsItsOptions) {
  reader::ViewOptions& v = reader::View_Options();
  // The scene may already hold other visuals, so the grid is counted from this number and not from
  // 0.
  const size_t base = SceneVisualCount();
  v.gridOn = true;
  reader::UpdateGrid();
  reader::GridRecord* first = reader::Grid_State().grid;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(SceneVisualCount(), base + 1);
  EXPECT_EQ(first->cellsX, 10u);
  v.gridOn = false;
  reader::UpdateGrid();
  EXPECT_EQ(reader::Grid_State().grid, nullptr);
  EXPECT_EQ(SceneVisualCount(), base);
  // The new value has to be remembered all the same: the grid built when the option comes back has
  // 4 cells.
  v.gridResolution = 4;  // while off: nothing is built
  reader::UpdateGrid();
  EXPECT_EQ(reader::Grid_State().grid, nullptr);
  v.gridOn = true;
  reader::UpdateGrid();
  ASSERT_NE(reader::Grid_State().grid, nullptr);
  EXPECT_EQ(reader::Grid_State().grid->cellsX, 4u);
  // A change while the grid is shown replaces it. The visual count must stay at one above the
  // start, which shows that the old grid was taken out.
  v.gridSize = 2.5f;
  reader::UpdateGrid();
  EXPECT_FLOAT_EQ(reader::Grid_State().grid->spacingX, 2.5f);
  EXPECT_EQ(SceneVisualCount(), base + 1);
  v.gridOn = false;
  reader::UpdateGrid();
}

TEST_F(Frame, RenderOptionsArePushedOnChangeAndAgainAfterEverySetup) {
  reader::RenderOptions& r = reader::Render_Options();
  r.bilinear = true;
  r.fieldOfView = 0.7f;
  // Setting an option only stores it; the frame update compares it with what was last applied and
  // hands over what changed.
  reader::UpdateFrame();
  EXPECT_EQ(reader::GetRenderDevice()->GetTextureQuality(), platform::scene::TEXTUREFILTER_LINEAR);
  EXPECT_FLOAT_EQ(reader::GetRenderViewport()->GetField(), 0.7f);
  // A new display: a new device and viewport start from their defaults.
  Message size = Make(MessageType::Size);
  size.x = 300;
  // The message gives the window's inner height with the menu bar, which is taken off for the
  // picture, so 200 pixels remain for the back surface.
  size.y = 200 + platform::ui::MenuBar_Height();
  platform::window::DispatchMessage(size);
  EXPECT_EQ(reader::GetBackSurface()->GetWidth(), 300u);
  // The options have not changed since the last frame, yet the new device has none of them, so a
  // set-up must make all of them count as changed.
  reader::UpdateFrame();
  EXPECT_EQ(reader::GetRenderDevice()->GetTextureQuality(), platform::scene::TEXTUREFILTER_LINEAR);
  EXPECT_FLOAT_EQ(reader::GetRenderViewport()->GetField(), 0.7f);
  EXPECT_FLOAT_EQ(reader::GetRenderViewport()->GetBack(), 200.0f);
  r = reader::RenderOptions{};
  r.applyWindowSize = false;
  // Goes back to the usual 400 x 362 picture, with the menu bar added again.
  size.x = 400;
  size.y = 362 + platform::ui::MenuBar_Height();
  platform::window::DispatchMessage(size);
  reader::UpdateFrame();
}

TEST_F(Frame, ANewMeshGetsFlatShadingOnlyWhenTheOptionChanges) {
  reader::Render_Options().flat = true;
  reader::UpdateFrame();  // no mesh: the value counts as applied
  AnswerFiles({Stock("samples/crate.x")});
  reader::OnCommand(reader::CMD_LOAD_X);
  reader::UpdateFrame();
  // The flat option is on, but it has not changed since the frame before the load, so the new mesh
  // keeps its own shading.
  EXPECT_EQ(Viewer_State().currentMesh->GetGroupQuality(0), platform::scene::RENDER_GOURAUD);
  // Turning the option off and on, with a frame after each, makes a real change that reaches the
  // mesh now loaded. Without the frame between them the two settings would cancel out.
  reader::Render_Options().flat = false;
  reader::UpdateFrame();
  reader::Render_Options().flat = true;
  reader::UpdateFrame();
  EXPECT_EQ(Viewer_State().currentMesh->GetGroupQuality(0), platform::scene::RENDER_FLAT);
  reader::Render_Options().flat = false;
  reader::UpdateFrame();
}

}  // namespace
