// The engine's display modules: colours as pixels, BMP saving, the mouse flags of the
// window procedures, the render-state cache, the device quality, and the display
// choice over a display provider of the test's own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DirectDraw.h"
#include "Files.h"
#include "Init.h"
#include "Input.h"
#include "Main.h"
#include "MainModule.h"
#include "TestSurface.h"
#include "common/FailingWrites.h"
#include "platform/display/PixelConvert.h"
#include "platform/scene/Device.h"
#include "platform/system/System.h"
#include "platform/ui/Dialog.h"
#include "platform/window/Window.h"

using namespace platform;
using namespace platform::display;
namespace fs = std::filesystem;

namespace {

// A colour comes in as 0xRRGGBB and each component is cut to the width of its mask. For 0xFF8040
// in 5-6-5 red gives 31, green 0x80 >> 2 = 32 and blue 0x40 >> 3 = 8, so 31 << 11 | 32 << 5 | 8 =
// 0xFC08. In 5-5-5 green keeps one bit less, 16, which gives 0x7E08.
TEST(DirectDrawColour, PacksColoursForEachPixelFormat) {
  struct Case {
    PixelFormat format;
    uint32_t colour, pixel;
  } cases[] = {
      {PixelFormat::Rgb565(), 0xFF8040, 0xFC08},
      {PixelFormat::Rgb555(), 0xFF8040, 0x7E08},
      {PixelFormat::Rgb888(), 0xFF8040, 0xFF8040},
      {PixelFormat::Xrgb8888(), 0x123456, 0x123456},
  };
  for (const Case& c : cases) {
    Surface* s = MakeSurface(1, 1, c.format);
    EXPECT_EQ(DirectDraw_GetColour(s, c.colour), c.pixel) << c.format.bitCount;
    s->Release();
  }
  // On a palettised surface the answer is a palette index, not packed colour bits, so it depends
  // on the palette attached at the time of the call.
  Surface* palettised = MakeSurface(1, 1, PixelFormat::Palette8());
  EXPECT_EQ(DirectDraw_GetColour(palettised, 0xFF8040), 0u);  // no palette
  PaletteEntry entries[256] = {};
  // Entries 7 and 9 hold the same colour, so the answer shows which way the search runs and that
  // it stops at the first hit.
  entries[7] = {0xFF, 0x80, 0x40, 0};
  entries[9] = {0xFF, 0x80, 0x40, 0};
  Palette* palette = Palette::Create(entries);
  palettised->SetPalette(palette);
  EXPECT_EQ(DirectDraw_GetColour(palettised, 0xFF8040), 7u);  // the first match
  // No entry holds this colour. The answer 0 is the same number a match at entry 0 would give, so
  // a caller cannot tell the two apart.
  EXPECT_EQ(DirectDraw_GetColour(palettised, 0x010203), 0u);
  // 0x07E0 has bits 5 to 10 set, the six green bits of a 5-6-5 pixel.
  EXPECT_EQ(DirectDraw_CountMaskBits(0x07E0), 6);
  palette->Release();
  palettised->Release();
}

// The blit looks up each source byte in a table of four bytes per entry and packs the first three
// for the target's masks. Entry 2, {0x08, 0x04, 0xF8}, gives 1, 1 and 31 in 5-6-5, so 0x083F. In
// 5-5-5 its green 4 >> 3 falls to 0, so 0x041F.
TEST(DirectDrawColour, Blt8To16PacksEachPaletteEntryForTheTarget) {
  uint8_t palette[256 * 4] = {};
  // The 0x99 in the fourth byte of entry 0 must leave no trace in the pixel. Entry 3 is not given
  // here and stays zero, so it packs to 0.
  const uint8_t entries[3][4] = {{0xFF, 0x80, 0x40, 0x99}, {0x00, 0xFF, 0x00, 0}, {0x08, 0x04, 0xF8, 0}};
  std::memcpy(palette, entries, sizeof(entries));
  struct Case {
    PixelFormat format;
    uint16_t pixels[4];  // palette entries 0 to 3 in the target's format
  } cases[] = {
      {PixelFormat::Rgb565(), {0xFC08, 0x07E0, 0x083F, 0}},
      {PixelFormat::Rgb555(), {0x7E08, 0x03E0, 0x041F, 0}},
  };
  for (const Case& c : cases) {
    Surface* source = MakeSurface(5, 2, PixelFormat::Palette8());  // a width that is not a multiple of four
    Surface* target = MakeSurface(5, 2, c.format);
    LockedArea area;
    ASSERT_EQ(source->Lock(nullptr, 0, &area), Result::Ok);
    const uint8_t rows[2][5] = {{0, 1, 2, 0, 1}, {2, 2, 1, 0, 3}};
    // Rows are copied one at a time because the pitch may be larger than the 5 bytes of a row.
    for (int y = 0; y < 2; ++y) std::memcpy(static_cast<uint8_t*>(area.bits) + y * area.pitch, rows[y], 5);
    // The source has to be unlocked before the blit, which needs to read its pixels.
    source->Unlock();
    DirectDraw_Blt8To16(target, source, palette);
    ASSERT_EQ(target->Lock(nullptr, LOCK_READONLY, &area), Result::Ok);
    // The expected pixel is found by the same index the source holds: at x 2, y 0 the source byte
    // is 2, so the target must hold c.pixels[2].
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 5; ++x)
        EXPECT_EQ(ReadPixel(static_cast<uint8_t*>(area.bits) + y * area.pitch + x * 2, 16), c.pixels[rows[y][x]])
            << x << "," << y;
    target->Unlock();
    source->Release();
    target->Release();
  }
}

// A mismatch ends the program with code 1. EXPECT_EXIT runs the call in a child process, so the
// surfaces of this process stay usable for the next check and are released at the end.
TEST(DirectDrawColour, Blt8To16RefusesOtherDepthsAndSizes) {
  uint8_t palette[256 * 4] = {};
  Surface* source = MakeSurface(4, 4, PixelFormat::Palette8());
  Surface* wide = MakeSurface(8, 4, PixelFormat::Rgb565());
  Surface* deep = MakeSurface(4, 4, PixelFormat::Xrgb8888());
  // These two surfaces differ in width as well, yet the message is about the source depth, so the
  // depth is checked before the dimensions.
  EXPECT_EXIT(DirectDraw_Blt8To16(wide, deep, palette), ::testing::ExitedWithCode(1), "Source surface is not 8bits deep");
  EXPECT_EXIT(DirectDraw_Blt8To16(deep, source, palette), ::testing::ExitedWithCode(1), "Target surface is not 16bits deep");
  // Both depths are right here, 8 bits to 16, and only the widths differ, 4 against 8, so the
  // dimension check is the one that answers.
  EXPECT_EXIT(DirectDraw_Blt8To16(wide, source, palette), ::testing::ExitedWithCode(1),
              "Source and destination surfaces differ in dimension");
  source->Release();
  wide->Release();
  deep->Release();
}

// A temporary program folder with a Data folder, the file system started on it.
class DataFolderTest : public ::testing::Test {
 protected:
  // The order matters: the folder must exist before it becomes the current one, and both the
  // current folder and XDG_DATA_HOME must be in place before the file system starts on them.
  void SetUp() override {
    old_ = fs::current_path();
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    root_ = fs::temp_directory_path() / ("vexo_display_" + std::to_string(getpid()));
    fs::create_directories(root_ / "Data");
    fs::current_path(root_);
    // Saved pictures go to the user's folder: one of this test's own.
    setenv("XDG_DATA_HOME", (root_ / "user").c_str(), 1);
    ASSERT_EQ(File_Initialise("vexodisplay", nullptr), 0);
  }
  // The old working folder is restored first, so the process does not stand in a folder that is
  // being deleted.
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(root_);
  }
  // Reads a whole file as bytes. A file that cannot be opened gives an empty vector, so a missing
  // picture shows up as a wrong size in the caller.
  std::vector<uint8_t> Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  fs::path old_, root_;
};

// Joins up to four bytes into a number, lowest byte first: byte i is shifted left by 8 * i, so 4E
// 00 00 00 reads as 78. The caller must make sure that at + bytes lies within the vector.
uint32_t LE(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
  return v;
}

// Three pixels of three bytes make 9 bytes, which BMP rows fill up to a multiple of four, 12. Two
// rows after the 54 header bytes give 78 bytes in all.
TEST_F(DataFolderTest, BmpOfThreePixelWideSurfaceHasPaddedRows) {
  Surface* s = MakeSurface(3, 2, PixelFormat::Rgb565());
  LockedArea area;
  ASSERT_EQ(s->Lock(nullptr, 0, &area), Result::Ok);
  const uint16_t top[3] = {0xF800, 0x07E0, 0x001F}, bottom[3] = {0xFFFF, 0x0000, 0x8410};
  std::memcpy(area.bits, top, 6);
  // The second row starts one pitch after the first, which need not be 6 bytes.
  std::memcpy(static_cast<uint8_t*>(area.bits) + area.pitch, bottom, 6);
  s->Unlock();
  ASSERT_EQ(DirectDraw_SaveBMP(s, "shot.bmp"), 1);
  const std::vector<uint8_t> bmp = Read(root_ / "user" / "vexo" / "shot.bmp");
  // An ASSERT, since the reads below index straight into the vector and a short file would take
  // them past its end.
  ASSERT_EQ(bmp.size(), 54u + 2 * 12);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  // The header numbers in turn: the file size, where the pixels start, the width, the height and
  // the bits per pixel. A positive height means that the bottom row is stored first.
  EXPECT_EQ(LE(bmp, 2, 4), 78u);
  EXPECT_EQ(LE(bmp, 10, 4), 54u);
  EXPECT_EQ(LE(bmp, 18, 4), 3u);
  EXPECT_EQ(LE(bmp, 22, 4), 2u);
  EXPECT_EQ(LE(bmp, 28, 2), 24u);
  // Rows bottom-up, pixels blue, green, red, then 3 filler bytes of 0.
  const std::vector<uint8_t> rows(bmp.begin() + 54, bmp.end());
  // Components are widened by a shift without filling the low bits, so white 0xFFFF becomes F8 FC
  // F8 and not FF FF FF. The middle grey 0x8410 holds 16, 32 and 16, which all widen to 0x80.
  const std::vector<uint8_t> expected = {0xF8, 0xFC, 0xF8, 0, 0, 0, 0x80, 0x80, 0x80, 0, 0, 0,
                                         0, 0, 0xF8, 0, 0xFC, 0, 0xF8, 0, 0, 0, 0, 0};
  EXPECT_EQ(rows, expected);
  s->Release();
}

// Three saves that must answer 0: a name that climbs out of the user's folder, no surface, and a
// surface whose pixels cannot be read at the moment.
TEST_F(DataFolderTest, SaveBmpFailsCleanly) {
  Surface* s = MakeSurface(2, 2, PixelFormat::Rgb565());
  EXPECT_EQ(DirectDraw_SaveBMP(s, "..\\outside.bmp"), 0);
  EXPECT_EQ(DirectDraw_SaveBMP(nullptr, "x.bmp"), 0);
  LockedArea area;
  // The lock is held across the save on purpose. The save needs the pixels itself, so it has to
  // report failure for a surface that is already locked.
  s->Lock(nullptr, 0, &area);
  EXPECT_EQ(DirectDraw_SaveBMP(s, "locked.bmp"), 0);
  s->Unlock();
  s->Release();
}

// A picture that cannot be written whole (a full disk) answers 0 and leaves the old picture of
// that name; so does a writer killed in the middle.
TEST_F(DataFolderTest, ASaveThatFailsLeavesTheOldPicture) {
  // The picture takes 54 + 64 * 64 * 3 = 12342 bytes, so a limit of 100 lets the header through
  // and stops the write among the pixels.
  Surface* s = MakeSurface(64, 64, PixelFormat::Rgb565());
  const fs::path old = root_ / "user" / "vexo" / "shot.bmp";
  writetest::WriteFile(old, writetest::OldContent());
  EXPECT_EQ(writetest::WithWritesFailingPast(100, [&] { return DirectDraw_SaveBMP(s, "shot.bmp"); }), 0);
  EXPECT_EQ(writetest::ReadFile(old), writetest::OldContent());
  EXPECT_EQ(writetest::OtherFiles(old.parent_path(), {"shot.bmp"}), 0);  // nothing half-written stays
  // SIGXFSZ is the signal for a file growing past its size limit. Should the save return instead,
  // std::exit(0) ends the child normally and the check fails. The outer parentheses keep the
  // commas from splitting the macro's argument.
  EXPECT_EXIT((writetest::KillWritesPast(100), DirectDraw_SaveBMP(s, "shot.bmp"), std::exit(0)),
              ::testing::KilledBySignal(SIGXFSZ), "");
  EXPECT_EQ(writetest::ReadFile(old), writetest::OldContent());
  // With the limit gone the same save replaces the old picture. A row of 64 * 3 = 192 bytes is a
  // multiple of four already, so the size has no filler in it.
  ASSERT_EQ(DirectDraw_SaveBMP(s, "shot.bmp"), 1);
  EXPECT_EQ(fs::file_size(old), 54u + 64 * 64 * 3);
  s->Release();
}

// ---- Mouse flags ----------------------------------------------------------------------------

window::Message Msg(window::MessageType type) {
  window::Message m = {};
  m.type = type;
  return m;
}

// Writes the six flags as one string in a fixed order: held left and right, released left and
// right, double-clicked left and right. A flag that is off shows as '-', so "--lr--" means both
// buttons were just released.
std::string Flags() {
  const InputMouseButtons* b = Input_GetMouseButtons();
  std::string s;
  s += b->leftDown ? 'L' : '-';
  s += b->rightDown ? 'R' : '-';
  s += b->leftReleased ? 'l' : '-';
  s += b->rightReleased ? 'r' : '-';
  s += b->leftDoubleClick ? 'D' : '-';
  s += b->rightDoubleClick ? 'd' : '-';
  return s;
}

// Each case plays its messages through the window procedure and compares the flags left at the
// end. Without MAINFLAG_DUALMOUSE either button sets the flags of both. A new press also takes
// back the released flags, which is why down, up, down ends as "LR----" and not "LRlr--".
TEST(MainMouse, WindowProceduresSetTheButtonFlags) {
  using window::MessageType;
  struct Case {
    unsigned int flags;
    std::vector<MessageType> messages;
    const char* expected;
  } cases[] = {
      // Both buttons act as one.
      {0, {MessageType::RButtonDown}, "LR----"},
      {0, {MessageType::RButtonDown, MessageType::RButtonUp}, "--lr--"},
      {0, {MessageType::LButtonDown, MessageType::LButtonUp, MessageType::LButtonDown}, "LR----"},
      // Held apart with -dualmouse.
      {MAINFLAG_DUALMOUSE, {MessageType::RButtonDown}, "-R----"},
      {MAINFLAG_DUALMOUSE, {MessageType::LButtonDown, MessageType::RButtonDown, MessageType::RButtonUp}, "L--r--"},
      {0, {MessageType::LButtonDblClk, MessageType::RButtonDblClk}, "----Dd"},
      // A release followed by a mouse move keeps its flags, in a window and in full screen.
      {0, {MessageType::LButtonDown, MessageType::LButtonUp, MessageType::MouseMove}, "--lr--"},
      {MAINFLAG_FULLSCREEN, {MessageType::LButtonDown, MessageType::LButtonUp, MessageType::MouseMove}, "--lr--"},
      {MAINFLAG_FULLSCREEN | MAINFLAG_DUALMOUSE, {MessageType::RButtonDown, MessageType::RButtonUp, MessageType::KeyDown}, "---r--"},
  };
  // Main_Module is shared by the whole program, so its flags are kept here and put back at the end
  // for the tests that follow.
  const unsigned int saved = Main_Module.flags;
  for (const Case& c : cases) {
    *Input_GetMouseButtons() = {};
    Main_Module.flags = c.flags;
    for (MessageType type : c.messages) {
      // The procedure takes the message by reference and may change it, so it needs a variable and
      // not a temporary.
      window::Message m = Msg(type);
      EXPECT_EQ(Main_WndProc(nullptr, m), 0);
    }
    EXPECT_EQ(Flags(), c.expected) << "case " << (&c - cases);
  }
  // The last case leaves the right button released. Clearing must empty the two released flags,
  // which are characters 2 and 3 of the string.
  Input_ClearMouseRelease();
  EXPECT_EQ(Flags().substr(2, 2), "--");
  Main_Module.flags = saved;
}

// Goes through the same messages in a window and in full screen, since the window procedure and
// the message filter depend on the mode flag. Closing sets quit, and activation messages switch
// the active state both ways.
TEST(MainMessages, QuitActivationAndSystemKeys) {
  using window::MessageType;
  const unsigned int saved = Main_Module.flags;
  for (unsigned int mode : {0u, static_cast<unsigned int>(MAINFLAG_FULLSCREEN)}) {
    Main_Module.flags = mode;
    Main_Module.quit = 0;
    window::Message close = Msg(MessageType::Close);
    Main_WndProc(nullptr, close);
    EXPECT_EQ(Main_Module.quit, 1);
    window::Message activate = Msg(MessageType::ActivateApp);
    activate.active = 1;
    Main_WndProc(nullptr, activate);
    EXPECT_EQ(Main_IsAppActive(), 1);
    activate.active = 0;
    Main_WndProc(nullptr, activate);
    EXPECT_EQ(Main_IsAppActive(), 0);
    // Alt combinations never reach the window in full screen.
    window::Message alt = Msg(MessageType::SysKeyDown);
    EXPECT_EQ(Main_FilterMessage(&alt), mode ? 0 : 1);
    // An activation message gets the same answer as an Alt combination: 0 in full screen, 1 in a
    // window.
    EXPECT_EQ(Main_FilterMessage(&activate), mode ? 0 : 1);
    // A plain key passes in both modes, so the filter tells it apart from a system key.
    window::Message key = Msg(MessageType::KeyDown);
    EXPECT_EQ(Main_FilterMessage(&key), 1);
  }
  window::Message moving = Msg(MessageType::WindowPosChanging);
  // Only bit 0x200 may be taken out: 0x201 has to come back as 0x1. The change is made in the
  // message itself, which is how the window system gets to see it.
  moving.flags = 0x201;
  Main_Module.flags = MAINFLAG_FULLSCREEN;
  Main_WndProc(nullptr, moving);
  EXPECT_EQ(moving.flags, 0x1u);
  Main_Module.flags = saved;
  Main_Module.quit = 0;
}

// ---- Render-state cache -------------------------------------------------------------------------

struct Recorder {
  // What the pretended device holds for each state, and below it a log of the writes in the order
  // they came. The log shows writes that would leave the value unchanged.
  uint32_t states[256];
  std::vector<std::pair<uint32_t, uint32_t>> sets;
};
// At file scope because the two callbacks of the test capture nothing and have no other way to
// reach it.
Recorder gRecorder;

// The cache reads a state through the first callback and writes it through the second. On a
// state's first change it keeps the value found there: 5 goes from 10 to 11 to 12, and restoring
// brings back 10, not 11.
TEST(MainRenderStates, CacheSkipsEqualValuesAndRestoresTheFirstValue) {
  gRecorder = {};
  gRecorder.states[5] = 10;
  gRecorder.states[7] = 1;
  const MainRenderStateTarget target = {
      [](uint32_t state, uint32_t* value) {
        *value = gRecorder.states[state];
        return 1;
      },
      [](uint32_t state, uint32_t value) {
        gRecorder.states[state] = value;
        gRecorder.sets.emplace_back(state, value);
        return 1;
      }};
  Main_SetRenderStateTarget(&target);
  Main_ChangeRenderState(5, 10);  // already so: nothing is set
  EXPECT_TRUE(gRecorder.sets.empty());
  Main_ChangeRenderState(5, 11);
  Main_ChangeRenderState(5, 12);
  Main_ChangeRenderState(7, 0);
  Main_ChangeRenderState(7, 1);  // back to its value: still marked, restored once more
  // The argument 0 restores nothing and leaves the marks in place, as the restore with 1 further
  // down still finds both states.
  Main_RestoreStates(0);          // restores nothing
  EXPECT_EQ(gRecorder.states[5], 12u);
  Main_RestoreStates(1);
  EXPECT_EQ(gRecorder.states[5], 10u);
  EXPECT_EQ(gRecorder.states[7], 1u);
  // The last two entries come from the restore. State 7 is written again although it holds 1
  // already, so restoring does not compare a marked state with its present value first.
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {{5, 11}, {5, 12}, {7, 0}, {7, 1}, {5, 10}, {7, 1}};
  EXPECT_EQ(gRecorder.sets, expected);
  gRecorder.sets.clear();
  Main_RestoreStates(1);  // nothing marked any more
  EXPECT_TRUE(gRecorder.sets.empty());
  // 200 is refused although the recorder has room for 256 states, so the limit is the cache's own
  // and comes before the target is asked.
  EXPECT_EXIT(Main_ChangeRenderState(200, 1), ::testing::ExitedWithCode(1), "RenderState type is out of range");
  // The target is a local of this test and must be taken out before it goes out of scope.
  Main_SetRenderStateTarget(nullptr);
}

// ---- Display set-up and device quality -------------------------------------------------------------

class EngineDisplayTest : public ::testing::Test {
 protected:
  // Message boxes are answered by themselves so that a test does not wait for a person. The window
  // has to exist before DirectDraw_Initialise, which is given it.
  void SetUp() override {
    platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Ok);
    savedFlags_ = Main_Module.flags;
    Main_Module.flags = 0;
    ASSERT_EQ(Main_InitApp(nullptr), 1);
    DirectDraw_Initialise(Main_GetWindow());
  }
  // Takes things down in the opposite order: the display first, then the window it was set up on,
  // then the provider, the answers and the dialog script, so that none of them reaches the next
  // test.
  void TearDown() override {
    DirectDraw_Shutdown();
    Main_DestroyWindow();
    display::SetDisplayProvider(nullptr);
    platform::ClearMessageBoxAnswerForTesting();
    ui::SetDialogScriptForTesting(nullptr, nullptr);
    Main_Module.flags = savedFlags_;
  }
  unsigned int savedFlags_ = 0;
};

// Follows one frame of a windowed display: a cleared corner in the back buffer, then an update
// after which the buffer is black again. The back surface is 16 bits deep here, which the pixel
// reads rely on.
TEST_F(EngineDisplayTest, WindowedSetupFlipsAndClearsFrames) {
  ASSERT_EQ(DirectDraw_SetupWindowed(nullptr, 40, 40, 320, 240), 1);
  EXPECT_FALSE(Main_IsFullScreen());
  EXPECT_EQ(Main_GetAppWidth(), 320);
  Surface* back = DirectDraw_GetBackSurface();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetWidth(), 320u);
  EXPECT_EQ(Main_GetFogMethod(), MAIN_FOG_VERTEX);  // no hardware device record
  // The rectangle is left, top, width and height. The left edge 1.5 is cut to 1 and the right edge
  // 4.4 to 4, which is not included, so pixels 1 to 3 are filled in both directions.
  const DirectDraw_Rect corner = {1.5f, 1.5f, 2.9f, 2.9f};
  DirectDraw_Clear(&corner, 0xFFFFFF);
  LockedArea area;
  ASSERT_EQ(back->Lock(nullptr, LOCK_READONLY, &area), Result::Ok);
  // Takes area by reference, so it follows the second Lock below as well. It may be called only
  // while the surface is locked.
  auto at = [&](int x, int y) { return ReadPixel(static_cast<uint8_t*>(area.bits) + y * area.pitch + x * 2, 16); };
  EXPECT_EQ(at(1, 1), 0xFFFFu);
  EXPECT_EQ(at(3, 3), 0xFFFFu);  // right edge: 1.5 + 2.9 truncated to 4
  EXPECT_EQ(at(4, 4), 0u);
  EXPECT_EQ(at(0, 0), 0u);
  back->Unlock();
  // After this update the pixel cleared to white must be black again, so the next frame does not
  // start on old pixels.
  Main_LoopUpdate(1);
  ASSERT_EQ(back->Lock(nullptr, LOCK_READONLY, &area), Result::Ok);
  EXPECT_EQ(at(1, 1), 0u);
  back->Unlock();
  uint32_t total = 0, free = 0;
  EXPECT_EQ(DirectDraw_GetAvailTextureMem(&total, &free), 1);
  EXPECT_EQ(total, 64u << 20);
  // The call changes the number in place and doubles it here, from 1000 to 2000.
  uint32_t bytes = 1000;
  DirectDraw_AdjustTextureUsage(&bytes);
  EXPECT_EQ(bytes, 2000u);
}

// The dump has no header and no row filler, so 3 by 2 pixels give exactly 18 bytes. The width 3
// would show filler if rows were rounded up to four bytes as in a BMP.
TEST_F(EngineDisplayTest, BackBufferDumpOfAnOddWidthWritesItsPixelsOnlyWithDebug) {
  ASSERT_EQ(DirectDraw_SetupWindowed(nullptr, 40, 40, 3, 2), 1);
  Surface* back = DirectDraw_GetBackSurface();
  LockedArea area;
  ASSERT_EQ(back->Lock(nullptr, 0, &area), Result::Ok);
  // The pixel values below are 5-6-5 numbers, so the test stops here if the surface has another
  // depth.
  ASSERT_EQ(area.pixelFormat.bitCount, 16u);
  const uint16_t top[3] = {0xF800, 0x07E0, 0x001F}, bottom[3] = {0xFFFF, 0x0000, 0x8410};
  std::memcpy(area.bits, top, 6);
  std::memcpy(static_cast<uint8_t*>(area.bits) + area.pitch, bottom, 6);
  back->Unlock();
  const fs::path path = fs::temp_directory_path() / ("vexo_dump_" + std::to_string(getpid()) + ".raw");
  // A file left by an earlier run would make the check for a missing file fail for the wrong
  // reason.
  fs::remove(path);
  DirectDraw_DumpBackBuffer(path.c_str());
  EXPECT_FALSE(fs::exists(path));  // only with -debug
  // The fixture puts the saved flags back afterwards, so the debug flag does not outlive this
  // test.
  Main_Module.flags |= MAINFLAG_DEBUG;
  DirectDraw_DumpBackBuffer(path.c_str());
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  // Rows top-down, red, green, blue, no filler.
  const std::vector<uint8_t> expected = {0xF8, 0, 0, 0, 0xFC, 0, 0, 0, 0xF8,
                                         0xF8, 0xFC, 0xF8, 0, 0, 0, 0x80, 0x80, 0x80};
  EXPECT_EQ(bytes, expected);
  fs::remove(path);
}

// Texture quality depends on the three switches together. Without filtering the others count for
// nothing, so {0, 1, 1} gives 0 and no mip-map flag. With filtering it is 1 alone, 3 with mip maps
// and 5 with mip maps and linear blending. The quality from 0 to 3 picks wireframe, unlit flat,
// flat or Gouraud.
TEST_F(EngineDisplayTest, Setup3DChoosesTextureQualityAndRenderQuality) {
  ASSERT_EQ(DirectDraw_SetupWindowed(nullptr, 40, 40, 160, 120), 1);
  scene::Device* device = Main_GetDevice();
  ASSERT_NE(device, nullptr);
  struct Case {
    int quality, filtered, mipMap, linear;
    uint32_t renderQuality, textureQuality;
    bool mipFlag;
  } cases[] = {
      {3, 0, 1, 1, scene::RENDER_GOURAUD, 0, false},
      {1, 1, 0, 0, scene::RENDER_UNLITFLAT, 1, false},
      {2, 1, 1, 0, scene::RENDER_FLAT, 3, true},
      {0, 1, 1, 1, scene::RENDER_WIREFRAME, 5, true},
  };
  for (const Case& c : cases) {
    // The flag is cleared before each set-up, so a value left by the case before cannot pass for
    // the result of this one.
    Main_Module.flags &= ~static_cast<unsigned int>(MAINFLAG_MIPMAP);
    Main_Setup3D(c.quality, 1, c.filtered, c.mipMap, c.linear);
    EXPECT_EQ(device->GetQuality(), c.renderQuality);
    EXPECT_EQ(device->GetTextureQuality(), c.textureQuality);
    EXPECT_EQ(Main_MipMapEnabled() != 0, c.mipFlag);
  }
}

// A strip of n vertices holds n - 2 triangles, so 5 vertices count as 3 and 4 as 2. With argument
// 0 the answer is the count since the call before; with 1 it is the total, 3 + 2 = 5.
TEST_F(EngineDisplayTest, TrianglesDrawnSinceThePreviousCall) {
  ASSERT_EQ(DirectDraw_SetupWindowed(nullptr, 40, 40, 64, 64), 1);
  render::Device* device = Main_GetImmediateDevice();
  ASSERT_NE(device, nullptr);
  const uint32_t white = 0xFFFFFFFF;
  render::TransformedVertex strip[5] = {{0, 0, 0.5f, 1, white, 0, 0, 0}, {9, 0, 0.5f, 1, white, 0, 0, 0},
                                        {0, 9, 0.5f, 1, white, 0, 0, 0}, {9, 9, 0.5f, 1, white, 0, 0, 0},
                                        {0, 19, 0.5f, 1, white, 0, 0, 0}};
  device->DrawPrimitive(render::PT_TRIANGLESTRIP, render::FVF_TLVERTEX, strip, 5, 0);
  EXPECT_EQ(Main_GetTrianglesDrawn(0), 3u);
  device->DrawPrimitive(render::PT_TRIANGLESTRIP, render::FVF_TLVERTEX, strip, 4, 0);
  EXPECT_EQ(Main_GetTrianglesDrawn(0), 2u);
  EXPECT_EQ(Main_GetTrianglesDrawn(1), 5u);
}

// A provider of two drivers: the primary one with the stock hardware device, and a
// second one with a software device only; both offer every stock mode.
class TwoDrivers : public DisplayProvider {
 public:
  // Tests set these two switches after making the provider. They are read at each query, so a
  // change takes effect at the next enumeration.
  bool secondHasHardware = false;
  bool noCandidates = false;
  uint32_t DriverCount() override { return 2; }
  // A driver without a GUID is the primary one; the second is marked by the first byte of its
  // GUID. The record is filled in before the index is checked, so the return value tells whether
  // it counts.
  bool GetDriver(uint32_t index, DriverInfo* out) override {
    *out = {};
    if (index == 1) {
      out->hasGuid = true;
      out->guid.bytes[0] = 2;
    }
    std::snprintf(out->description, sizeof(out->description), "Driver %u", index);
    std::snprintf(out->name, sizeof(out->name), "d%u", index);
    return index < 2;
  }
  bool CanCreate(const Guid*) override { return true; }
  uint32_t DeviceCount(const Guid*) override { return 1; }
  bool GetDevice(const Guid* driver, uint32_t, DeviceInfo* out) override {
    *out = StockDeviceInfo();
    // Only the second driver is asked about with a GUID. Its hardware description is moved to the
    // software side, copied before it is cleared, and the last GUID byte sets the device apart
    // from the stock one.
    if (driver && !secondHasHardware) {
      out->software = out->hardware;
      out->hardware = {};
      out->guid.bytes[15] = 9;
    }
    return true;
  }
  uint32_t ModeCount(const Guid*) override { return 4; }
  bool GetMode(const Guid*, uint32_t index, ModeInfo* out) override {
    static const ModeInfo modes[] = {{640, 480, 32}, {640, 480, 16}, {800, 600, 16}, {1600, 1200, 16}};
    *out = modes[index];
    // One pixel more makes widths such as 641 and 801, which the display choice does not accept as
    // candidates.
    if (noCandidates) out->width += 1;
    return true;
  }
  // The desktop depth decides which modes a window may use, so the 32-bit mode in the list stands
  // for the odd one out.
  uint32_t DesktopBitCount() override { return 16; }
};

// Records whether each display object was made for a driver's GUID, and offers a mode
// list whose second mode has another depth than the desktop.
class RecordingDrivers : public TwoDrivers {
 public:
  std::vector<bool> withGuid;
  bool CanCreate(const Guid* driver) override {
    // One entry per question, in call order, so the test can tell afterwards which driver was
    // asked for and how many times.
    withGuid.push_back(driver != nullptr);
    return true;
  }
  uint32_t ModeCount(const Guid*) override { return 3; }
  bool GetMode(const Guid*, uint32_t index, ModeInfo* out) override {
    static const ModeInfo modes[] = {{640, 480, 32}, {800, 600, 32}, {800, 600, 16}};
    *out = modes[index];
    return index < 3;
  }
};

// Runs the three enumerations over one provider. In each the count goes in as the room in the
// array and comes back as the number of records filled, so it has to be set again before the next
// call.
TEST_F(EngineDisplayTest, EnumerationsFillTheRecords) {
  RecordingDrivers provider;
  SetDisplayProvider(&provider);
  DirectDraw_Driver drivers[3] = {};
  int count = 3;
  ASSERT_EQ(DirectDraw_EnumDrivers(drivers, &count), 1);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(drivers[0].flags, 0x31u);  // valid, primary, can run in a window
  EXPECT_EQ(drivers[1].flags, 0x1u);
  EXPECT_EQ(drivers[1].guid.bytes[0], 2);
  // The text is put together from the provider's description and, in brackets, its name.
  EXPECT_STREQ(drivers[1].desc, "Driver 1 (d1)");
  count = 1;  // room for one only
  ASSERT_EQ(DirectDraw_EnumDrivers(drivers, &count), 1);
  EXPECT_EQ(count, 1);

  DirectDraw_Device devices[4] = {};
  count = 4;
  ASSERT_EQ(DirectDraw_EnumDevices(&drivers[0], devices, &count), 1);
  ASSERT_EQ(count, 1);
  // Hardware, RGB, renders at 16 and 32 bits, textures in video memory.
  EXPECT_EQ(devices[0].flags, 0x1u | 0x2000u | 0x1000u | 0x20u | 0x80u | 0x4000u);
  EXPECT_STREQ(devices[0].desc, "Hardware Device (OpenGL 3.3 rendering)");
  // The record is set by hand: the valid flag and the GUID are enough to name the driver, and the
  // next call does not depend on what the enumeration with room for one left here.
  drivers[1].flags = 0x1;
  drivers[1].guid.bytes[0] = 2;
  count = 4;
  ASSERT_EQ(DirectDraw_EnumDevices(&drivers[1], devices, &count), 1);
  // Compared with the first driver's device only 0x2000 is gone, the bit that marks hardware. The
  // others are read from the software description instead.
  EXPECT_EQ(devices[0].flags, 0x1u | 0x1000u | 0x20u | 0x80u | 0x4000u);  // the software description

  DirectDraw_Mode modes[4] = {};
  count = 4;
  // With 1 the list is for full screen: modes of both depths are kept and the depth is part of the
  // text.
  ASSERT_EQ(DirectDraw_EnumModes(&drivers[0], 1, modes, &count), 1);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(modes[1].desc, "800x600 (32 bit)");
  EXPECT_EQ(modes[2].flags, 0x1u);
  // A window list on the 16-bit desktop: the first mode whatever its depth, then 16-bit ones.
  count = 4;
  ASSERT_EQ(DirectDraw_EnumModes(&drivers[0], 0, modes, &count), 1);
  // The 800x600 mode at 32 bits is dropped because its depth is neither the first in the list nor
  // the desktop's. The texts carry no depth, as a window cannot choose one.
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(modes[0].desc, "640x480");
  EXPECT_EQ(modes[0].depth, 32u);
  EXPECT_STREQ(modes[1].desc, "800x600");
  EXPECT_EQ(modes[1].depth, 16u);
  EXPECT_EQ(modes[1].flags, 0x1u);

  // The primary driver is made without a GUID every time, the other with its own.
  const std::vector<bool> expected = {false, true, false, false};
  EXPECT_EQ(provider.withGuid, expected);
}

// Outside the window fixture: the death tests fork before any window or device exists.
TEST(DirectDrawModes, MissingOrInvalidDriverIsFatal) {
  DirectDraw_Mode modes[2] = {};
  int count = 2;
  // The expected text is a regular expression, so the brackets of the function name have to be
  // escaped.
  EXPECT_EXIT(DirectDraw_EnumModes(nullptr, 1, modes, &count), ::testing::ExitedWithCode(1),
              "NULL passed as driver to DirectDraw_EnumModes\\(\\)");
  // A record of zeros lacks the valid bit 0x1 and is refused, with a message of its own.
  const DirectDraw_Driver invalid = {};
  EXPECT_EXIT(DirectDraw_EnumModes(&invalid, 1, modes, &count), ::testing::ExitedWithCode(1),
              "Invalid driver passed to DirectDraw_EnumModes\\(\\)");
}

TEST_F(EngineDisplayTest, AutomaticChoiceTakesTheLastDriverWithAHardwareDevice) {
  TwoDrivers provider;
  SetDisplayProvider(&provider);
  // The second argument 1 chooses without a dialog, and the third, 0, asks for full screen.
  ASSERT_EQ(Init_Initialise(1, 1, 0, "no accelerator"), 1);
  InitChoice choice = Init_GetChoice();
  ASSERT_NE(choice.driver, nullptr);
  EXPECT_STREQ(choice.driver->desc, "Driver 0 (d0)");
  EXPECT_TRUE(choice.device->flags & DIRECTDRAW_DEVICE_HARDWARE);
  // The first mode in the list, 640x480 at 32 bits, is passed over for the same size at 16 bits.
  EXPECT_EQ(choice.mode->width, 640u);
  EXPECT_EQ(choice.mode->depth, 16u);
  EXPECT_TRUE(DirectDraw_IsFullScreen());
  EXPECT_TRUE(Main_IsFullScreen());
  EXPECT_EQ(DirectDraw_GetBackSurface()->GetWidth(), 640u);
  // A hardware device with textures in video memory: table fog, two buffers in full screen.
  EXPECT_EQ(Main_GetFogMethod(), MAIN_FOG_TABLE);
  EXPECT_TRUE(Main_TexturesInVideoMemory());
  scene::Device* device = Main_GetDevice();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->GetBufferCount(), 2u);
  // The device is updated once per frame, however often the game asks.
  const uint32_t updates = device->GetUpdateCount();
  // Two requests and the loop's own update count as one. The loop update then opens the next
  // frame, so a second one adds one more.
  Main_UpdateDevice();
  Main_UpdateDevice();
  Main_LoopUpdate(0);
  EXPECT_EQ(device->GetUpdateCount(), updates + 1);
  Main_LoopUpdate(0);
  EXPECT_EQ(device->GetUpdateCount(), updates + 2);
  // The display is shut down before each further set-up, so the next choice starts from nothing.
  DirectDraw_Shutdown();
  // -fvf asks for vertex fog whatever the device.
  Main_Module.flags |= MAINFLAG_VERTEXFOG;
  ASSERT_EQ(Init_Initialise(1, 1, 0, "no accelerator"), 1);
  EXPECT_EQ(Main_GetFogMethod(), MAIN_FOG_VERTEX);
  DirectDraw_Shutdown();
  Main_Module.flags &= ~static_cast<unsigned int>(MAINFLAG_VERTEXFOG);

  // Now both drivers have a hardware device and the later one wins, where before the second was
  // passed over.
  provider.secondHasHardware = true;
  ASSERT_EQ(Init_Initialise(1, 1, 0, "no accelerator"), 1);
  EXPECT_STREQ(Init_GetChoice().driver->desc, "Driver 1 (d1)");
}

TEST_F(EngineDisplayTest, AutomaticChoiceInAWindowUsesTheFirstCandidateAtDesktopDepth) {
  TwoDrivers provider;
  SetDisplayProvider(&provider);
  // The third argument 1 asks for a window, so the modes come from the window list.
  ASSERT_EQ(Init_Initialise(1, 1, 1, "no accelerator"), 1);
  const InitChoice choice = Init_GetChoice();
  EXPECT_EQ(choice.fullScreen, 0);
  // The window list keeps its first mode (32 bits) and then only 16-bit ones.
  EXPECT_EQ(choice.mode->width, 640u);
  EXPECT_EQ(choice.mode->depth, 16u);
  EXPECT_FALSE(DirectDraw_IsFullScreen());
  EXPECT_EQ(Main_GetAppWidth(), 640);
  int32_t x = 0, y = 0;
  // The chosen window is placed with its client area, not its frame, at (100, 100).
  Main_GetWindow()->GetClientOrigin(&x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 100);
  EXPECT_EQ(DirectDraw_GetBackSurface()->GetHeight(), 480u);
}

// Devices are there, but no mode is a candidate. Initialising must answer 0 and leave no back
// surface behind.
TEST_F(EngineDisplayTest, AutomaticChoiceWithoutCandidateFails) {
  TwoDrivers provider;
  provider.noCandidates = true;
  SetDisplayProvider(&provider);
  EXPECT_EQ(Init_Initialise(1, 1, 0, "no accelerator"), 0);
  EXPECT_EQ(DirectDraw_GetBackSurface(), nullptr);
}

// The "Mode Selection" dialog, played by a script: choose the window, a second mode, OK.
TEST_F(EngineDisplayTest, DialogChoiceSetsUpTheWindowChosen) {
  // The script is only stored here and runs when Init_Initialise below opens the dialog. Its
  // checks follow the order of the clicks, as the window button changes the label and refills the
  // mode list.
  ui::SetDialogScriptForTesting(
      [](ui::Dialog& d, void*) {
        EXPECT_TRUE(d.IsItemChecked(INIT_ID_FULLSCREEN));
        EXPECT_STREQ(d.ListGetText(INIT_ID_DRIVERS, 0), "Primary Display Driver (display)");
        EXPECT_EQ(d.ListCount(INIT_ID_MODES), 3);  // the 16-bit candidates
        d.Click(INIT_ID_WINDOW);
        EXPECT_STREQ(d.GetItemText(INIT_ID_MODELABEL), "Window Size");
        EXPECT_STREQ(d.ListGetText(INIT_ID_MODES, 1), "800x600");
        d.Select(INIT_ID_MODES, 1);
        d.Click(INIT_ID_OK);
      },
      nullptr);
  // The second argument 0 opens the dialog instead of choosing by itself, and the set-up that
  // follows uses the list entry selected in the script.
  ASSERT_EQ(Init_Initialise(1, 0, 0, "no accelerator"), 1);
  EXPECT_FALSE(DirectDraw_IsFullScreen());
  EXPECT_EQ(DirectDraw_GetBackSurface()->GetWidth(), 800u);
}

// Selecting the second driver forces full screen and disables the window button. The earlier
// choice is remembered, not overwritten, and comes back with the first driver. Cancel makes
// Init_Initialise answer 0.
TEST_F(EngineDisplayTest, DialogWindowButtonFollowsTheDriver) {
  // The second driver cannot run in a window; the first can.
  TwoDrivers provider;
  provider.secondHasHardware = true;
  SetDisplayProvider(&provider);
  ui::SetDialogScriptForTesting(
      [](ui::Dialog& d, void*) {
        d.Click(INIT_ID_WINDOW);
        d.Select(INIT_ID_DRIVERS, 1);
        EXPECT_FALSE(d.IsItemEnabled(INIT_ID_WINDOW));
        EXPECT_TRUE(d.IsItemChecked(INIT_ID_FULLSCREEN));
        d.Select(INIT_ID_DRIVERS, 0);
        EXPECT_TRUE(d.IsItemEnabled(INIT_ID_WINDOW));
        EXPECT_TRUE(d.IsItemChecked(INIT_ID_WINDOW));  // the window choice made before
        d.Click(INIT_ID_CANCEL);
      },
      nullptr);
  EXPECT_EQ(Init_Initialise(1, 0, 0, "no accelerator"), 0);
}

TEST_F(EngineDisplayTest, DialogWithoutCandidatesDisablesOk) {
  TwoDrivers provider;
  provider.noCandidates = true;
  SetDisplayProvider(&provider);
  ui::SetDialogScriptForTesting(
      [](ui::Dialog& d, void*) {
        // The empty list shows this text as its row 0, so a row in the list does not mean that
        // there is a mode to select.
        EXPECT_STREQ(d.ListGetText(INIT_ID_MODES, 0), "No supported screen modes found");
        EXPECT_FALSE(d.IsItemEnabled(INIT_ID_OK));
        d.Click(INIT_ID_OK);  // disabled: nothing happens
        EXPECT_FALSE(d.IsEnded());
        // The dialog is still open after the disabled OK, so the script has to end it or the call
        // would not return.
        d.Click(INIT_ID_CANCEL);
      },
      nullptr);
  EXPECT_EQ(Init_Initialise(1, 0, 0, "no accelerator"), 0);
}

}  // namespace
