// The movie module: frame timing on an injected clock, frames with padded rows copied by
// their own stride, refused files, and the surface helpers (colours, clamps, drawing,
// colour-keyed and bounded blits).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "DirectDraw.h"
#include "Files.h"
#include "Main.h"
#include "Movie.h"
#include "platform/system/System.h"
#include "common/TestHome.h"

namespace display = platform::display;
using platform::Result;

namespace {

uint32_t fakeNow = 0;
uint32_t FakeTime(void) { return fakeNow; }

std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The padded fixture with one field of its video stream header replaced.
std::vector<uint8_t> PatchedStreamHeader(std::vector<uint8_t> bytes, size_t field, uint32_t value) {
  const uint8_t vids[] = {'v', 'i', 'd', 's'};
  const auto at = std::search(bytes.begin(), bytes.end(), std::begin(vids), std::end(vids));
  EXPECT_NE(at, bytes.end());
  const size_t offset = static_cast<size_t>(at - bytes.begin()) + field;
  for (int i = 0; i < 4; i++) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  return bytes;
}

// Colour of pixel (x, y) from the top in frame f of the padded fixture.
uint32_t FixtureColour565(int x, int y, int f) { return Surface::Pack565(40 * x + 10, 60 * y + 20, 100 + 50 * f); }

uint32_t PixelAt(Surface* surface, int x, int y) {
  SurfaceLock lock(surface);
  const uint8_t* bits = lock.GetBits();
  if (!bits) return 0xDEADBEEF;
  const uint8_t* p = bits + y * surface->GetPitch() + x * (surface->GetBitDepth() == 32 ? 4 : 2);
  return surface->GetBitDepth() == 32 ? (p[0] | p[1] << 8 | p[2] << 16) : (p[0] | p[1] << 8);
}

class MovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path folder = testhome::Root() / "movie" /
                                         (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(folder);
    const std::filesystem::path movies = folder / "Data" / "Movies";
    const std::vector<uint8_t> padded = ReadAll(std::string(VEXO_FIXTURE_DIR) + "/padded24.avi");
    WriteAll(movies / "padded.avi", padded);
    WriteAll(movies / "zerorate.avi", PatchedStreamHeader(padded, 24, 0));
    WriteAll(movies / "zeroscale.avi", PatchedStreamHeader(padded, 20, 0));
    WriteAll(movies / "compressed.avi", ReadAll(std::string(VEXO_FIXTURE_DIR) + "/compressed.avi"));
    std::filesystem::copy_file(std::filesystem::path(VEXO_STAGE_DIR) / "Data" / "Movies" / "test.avi", movies / "test.avi");
    std::filesystem::current_path(folder);
    File_Initialise("movietest", "SOFTWARE\\VexoTests\\Movie");

    Result result = Result::Ok;
    displayObject = display::Display::Create(nullptr, &result);
    ASSERT_NE(displayObject, nullptr);
    Movie_Initialise(displayObject);
    Main_GetServices()->getTime = FakeTime;
    fakeNow = 1000;
  }
  void TearDown() override {
    Movie_Shutdown();
    if (displayObject) displayObject->Release();
    Main_ResetServices();
  }
  display::Display* displayObject = nullptr;
};

}  // namespace

TEST_F(MovieTest, FramesFollowTheClock) {
  Movie* movie = Movie_Load("Movies\\padded.avi");
  ASSERT_TRUE(Movie_IsOpen(movie));
  EXPECT_EQ(Movie_GetLength(movie), 2u);
  EXPECT_EQ(Movie_GetFrame(movie), 0u);
  fakeNow = 3000;  // two seconds at 15 frames per second
  EXPECT_EQ(Movie_Update(movie), 1);
  EXPECT_EQ(Movie_GetFrame(movie), 30u);
  Movie_SetFrame(movie, 60);
  EXPECT_EQ(Movie_GetFrame(movie), 60u);
  fakeNow = 4000;
  Movie_Update(movie);
  EXPECT_EQ(Movie_GetFrame(movie), 75u);
  // Frames past the end show nothing new; the last one shown (frame 0) stays.
  EXPECT_EQ(Movie_Update(movie), 1);
  EXPECT_EQ(PixelAt(movie->GetMovieSurface(), 4, 2), FixtureColour565(4, 2, 0));
  EXPECT_EQ(PixelAt(movie->GetMovieSurface(), 0, 0), FixtureColour565(0, 0, 0));
  Movie_Free(movie);
}

TEST_F(MovieTest, PaddedRowsReachTheSurfaceByTheirOwnStride) {
  Movie* movie = Movie_Load("Movies\\padded.avi");
  ASSERT_TRUE(Movie_IsOpen(movie));
  Surface* surface = movie->GetMovieSurface();
  ASSERT_EQ(surface->GetWidth(), 5);
  ASSERT_EQ(surface->GetHeight(), 3);
  ASSERT_EQ(surface->GetBitDepth(), 16);
  Movie_Update(movie);  // shows frame 0
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 5; x++) EXPECT_EQ(PixelAt(surface, x, y), FixtureColour565(x, y, 0)) << x << "," << y;
  Movie_SetFrame(movie, 1);
  Movie_Update(movie);
  EXPECT_EQ(PixelAt(surface, 4, 2), FixtureColour565(4, 2, 1));
  EXPECT_EQ(PixelAt(surface, 0, 0), FixtureColour565(0, 0, 1));
  Movie_Free(movie);
}

TEST_F(MovieTest, StockMovieShowsItsMarkerAtTheTop) {
  Movie* movie = Movie_Load("Movies\\test.avi");
  ASSERT_TRUE(Movie_IsOpen(movie));
  EXPECT_EQ(Movie_GetLength(movie), 10u);
  EXPECT_FLOAT_EQ(movie->GetFramesPerSecond(), 10.0f);
  Movie_SetFrame(movie, 3);
  Movie_Update(movie);
  Surface* surface = movie->GetMovieSurface();
  EXPECT_EQ(PixelAt(surface, 0, 0), 0xFFFFu);
  EXPECT_EQ(PixelAt(surface, 63, 47), Surface::Pack565(20 + 25 * 3, 230 - 20 * 3, 60 + 10 * 3));
  Movie_Free(movie);
}

// Streams faster than 1000 frames a second are refused at open; the limit itself plays.
TEST_F(MovieTest, FrameRatesAboveOneThousandAreRefused) {
  const std::vector<uint8_t> padded = ReadAll(std::string(VEXO_FIXTURE_DIR) + "/padded24.avi");
  const struct {
    uint32_t rate, scale;
    bool open;
  } cases[] = {
      {1000, 1, true},         {1001, 1, false},    {2000001, 2000, false}, {2000000, 2000, true},
      {0xFFFFFFFF, 1, false},  {0xFFFFFFFF, 0xFFFFFFFF, true}, {0xFFFFFFFF, 4294967, false},
      {0xFFFFFFFF, 4294968, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << "/" << c.scale);
    WriteAll("Data/Movies/rate.avi", PatchedStreamHeader(PatchedStreamHeader(padded, 24, c.rate), 20, c.scale));
    Movie* movie = Movie_Load("Movies\\rate.avi");
    EXPECT_EQ(Movie_IsOpen(movie) != 0, c.open);
    Movie_Free(movie);
  }
}

// However far a movie is moved on, or however long it runs, the frame due stays the
// largest frame number rather than wrapping round to an early one.
TEST_F(MovieTest, FrameDueStopsAtTheLargestFrameNumber) {
  const std::vector<uint8_t> padded = ReadAll(std::string(VEXO_FIXTURE_DIR) + "/padded24.avi");
  const struct {
    uint32_t rate, scale;
    uint32_t setFrame;     // before the clock moves on
    uint32_t laterMs;      // the clock afterwards
    uint32_t expected;
  } cases[] = {
      // 1000 frames a second, moved on near the end and run ten seconds more.
      {1000, 1, 4294967000u, 11000, UINT32_MAX},
      // One frame a second, from the last frame number on.
      {1, 1, UINT32_MAX, 2000, UINT32_MAX},
      // One frame every 4294967295 seconds, moved on to the end.
      {1, 0xFFFFFFFF, UINT32_MAX, 0xFFFFFFFF, UINT32_MAX},
      // 1000 frames a second for the clock's whole range (about 49.7 days) from the start.
      {1000, 1, 0, 0xFFFFFFFF, 4294966295u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << "/" << c.scale << " from " << c.setFrame);
    WriteAll("Data/Movies/rate.avi", PatchedStreamHeader(PatchedStreamHeader(padded, 24, c.rate), 20, c.scale));
    fakeNow = 1000;
    Movie* movie = Movie_Load("Movies\\rate.avi");
    ASSERT_TRUE(Movie_IsOpen(movie));
    Movie_SetFrame(movie, c.setFrame);
    fakeNow = c.laterMs;
    EXPECT_EQ(Movie_Update(movie), 1);
    // The seconds are floats: frame numbers this large are exact to within a few thousand.
    if (c.expected == UINT32_MAX) {
      EXPECT_EQ(Movie_GetFrame(movie), UINT32_MAX);
    } else {
      EXPECT_NEAR(static_cast<double>(Movie_GetFrame(movie)), c.expected, 4000.0);
    }
    Movie_Free(movie);
  }
}

TEST_F(MovieTest, UnplayableFilesLeaveTheMovieClosed) {
  for (const char* name : {"Movies\\zerorate.avi", "Movies\\zeroscale.avi", "Movies\\compressed.avi",
                           "Movies\\missing.avi", "..\\escape.avi"}) {
    Movie* movie = Movie_Load(name);
    ASSERT_NE(movie, nullptr) << name;
    EXPECT_FALSE(Movie_IsOpen(movie)) << name;
    EXPECT_EQ(Movie_Update(movie), 0) << name;
    EXPECT_EQ(Movie_GetLength(movie), 0u) << name;
    Movie_SetFrame(movie, 10);
    EXPECT_EQ(Movie_GetFrame(movie), 0u) << name;
    EXPECT_EQ(movie->GetSurface(), nullptr) << name;
    EXPECT_EQ(Movie_Render(movie, nullptr), 0) << name;
    Movie_Free(movie);
  }
  EXPECT_EQ(Movie_Update(nullptr), 0);
  EXPECT_EQ(Movie_IsOpen(nullptr), 0);
  Movie_Free(nullptr);
}

TEST_F(MovieTest, SurfaceColoursAndClamps) {
  struct Case {
    int depth;
    int bitDepth;
    uint32_t white, orange;
  } cases[] = {
      {16, 16, 0xFFFF, Surface::Pack565(255, 128, 64)},
      {15, 15, 0x7FFF, Surface::Pack555(255, 128, 64)},
      {32, 32, 0xFFFFFF, 0xFF8040},
      {24, 24, 0xFFFFFF, 0xFF8040},
      {8, 8, 255, 255},  // a palette index is expected: red is answered
  };
  for (const Case& c : cases) {
    Surface surface(10, 6, c.depth, false);
    ASSERT_TRUE(surface.IsValid()) << c.depth;
    EXPECT_EQ(surface.GetBitDepth(), c.bitDepth);
    EXPECT_EQ(surface.MatchColour(255, 255, 255), c.white) << c.depth;
    EXPECT_EQ(surface.MatchColour(255, 128, 64), c.orange) << c.depth;
    EXPECT_EQ(surface.ClampY(surface.GetHeight() + 5), 5);
    EXPECT_EQ(surface.ClampX(-3), 0);
    EXPECT_EQ(surface.ClampX(10), 9);
  }
  EXPECT_EQ(Surface::Pack565(0xFF, 0x80, 0x40), 0xFC08u);
  EXPECT_EQ(Surface::CountBits(0xF800), 5);
  EXPECT_EQ(Surface::LowestBit(0x7E0), 5);
  EXPECT_EQ(Surface::LowestBit(0), -1);
  EXPECT_EQ(Surface::GetDesktopDepth(), 16);
}

TEST_F(MovieTest, DrawingStaysInsideTheSurface) {
  Surface surface(8, 5, 16, false);
  surface.Fill(0, 0, 0);
  surface.DrawRect(1, 1, 4, 3, 255, 255, 255, true);  // rows 1 and 2, columns 1 to 4
  surface.DrawRect(-10, -10, 100, 100, 255, 0, 0, false);  // clamped to the border
  {
    SurfaceLock lock(&surface);
    ASSERT_NE(lock.GetBits(), nullptr);
    surface.PutPixel(-1, 0, 0x1234);
    surface.PutPixel(8, 0, 0x1234);
    surface.PutPixel(0, 5, 0x1234);
    surface.PutPixel(6, 3, 0x07E0);
    SurfaceLock nested(&surface);  // locked already: leaves the lock to the outer one
  }
  EXPECT_FALSE(surface.IsLocked());
  const uint32_t white = 0xFFFF, red = 0xF800;
  EXPECT_EQ(PixelAt(&surface, 2, 1), white);
  EXPECT_EQ(PixelAt(&surface, 4, 2), white);
  EXPECT_EQ(PixelAt(&surface, 2, 3), 0u);
  EXPECT_EQ(PixelAt(&surface, 0, 0), red);
  EXPECT_EQ(PixelAt(&surface, 7, 4), red);
  EXPECT_EQ(PixelAt(&surface, 6, 3), 0x07E0u);
}

TEST_F(MovieTest, PalettesAndColourKeyedBlits) {
  Surface indexed(4, 4, 8, false);
  ASSERT_TRUE(indexed.IsValid());
  EXPECT_EQ(indexed.GetPaletteRed(7), 0u);
  indexed.SetPaletteEntry(7, 10, 20, 30, 1);
  indexed.SetPaletteEntry(8, 10, 20, 30, 0);  // a count of 0 changes nothing
  EXPECT_EQ(indexed.GetPaletteRed(7), 10u);
  EXPECT_EQ(indexed.GetPaletteGreen(7), 20u);
  EXPECT_EQ(indexed.GetPaletteBlue(7), 30u);
  EXPECT_EQ(indexed.GetPaletteRed(8), 0u);
  EXPECT_EQ(indexed.GetPaletteRed(300), 0u);
  ASSERT_TRUE(indexed.Resize(6, 6));
  EXPECT_EQ(indexed.GetWidth(), 6);
  EXPECT_EQ(indexed.GetPaletteRed(7), 10u);  // the palette goes with the new surface

  Surface source(4, 4, 16, false), dest(8, 8, 16, false);
  source.Fill(0, 0, 0);
  source.DrawRect(1, 1, 2, 2, 0, 255, 0, true);  // one green pixel at (1, 1)
  source.SetColourKey(0, 0, 0);
  dest.Fill(255, 255, 255);
  EXPECT_EQ(dest.BlitAt(2, 3, &source), Result::Ok);
  EXPECT_EQ(PixelAt(&dest, 3, 4), 0x07E0u);
  EXPECT_EQ(PixelAt(&dest, 2, 3), 0xFFFFu);  // black is the key: left out

  Area sourceArea(1, 1, 1, 1), destArea(0, 0, 2, 2);
  EXPECT_EQ(dest.Blit(&sourceArea, &source, &destArea), Result::Ok);  // stretched
  EXPECT_EQ(PixelAt(&dest, 1, 1), 0x07E0u);

  // A destination that stays busy gives up after a bounded number of tries.
  ASSERT_TRUE(dest.Lock());
  EXPECT_NE(dest.Blit(nullptr, &source, nullptr), Result::Ok);
  dest.Unlock();
}

TEST(MovieAreas, RectanglesFromAreas) {
  display::Rect rect;
  Area(1, 2, 3, 4).GetRect(&rect);
  EXPECT_EQ(rect.left, 1);
  EXPECT_EQ(rect.top, 2);
  EXPECT_EQ(rect.right, 4);
  EXPECT_EQ(rect.bottom, 6);
  FloatArea(1.7f, 2.2f, 3.9f, 4.5f).GetRect(&rect);
  EXPECT_EQ(rect.left, 1);
  EXPECT_EQ(rect.top, 2);
  EXPECT_EQ(rect.right, 5);
  EXPECT_EQ(rect.bottom, 6);
}

// Rendering goes to the engine's back surface, here in a small window.
TEST(MovieRender, FramesReachTheBackSurface) {
  const std::filesystem::path folder = testhome::Root() / "movie" / "render";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "Data" / "Movies");
  std::filesystem::copy_file(std::filesystem::path(VEXO_STAGE_DIR) / "Data" / "Movies" / "test.avi",
                             folder / "Data" / "Movies" / "test.avi");
  std::filesystem::current_path(folder);
  File_Initialise("movietest", "SOFTWARE\\VexoTests\\Movie");
  platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Ok);
  ASSERT_EQ(Main_InitApp(nullptr), 1);
  DirectDraw_Initialise(Main_GetWindow());
  ASSERT_EQ(DirectDraw_SetupWindowed(nullptr, 40, 40, 160, 120), 1);
  Movie_Initialise(DirectDraw_GetInterface());
  DirectDraw_Clear(nullptr, 0x000000);

  Movie* movie = Movie_Load("Movies\\test.avi");
  ASSERT_TRUE(Movie_IsOpen(movie));
  Movie_Update(movie);
  Area at(16, 8, 64, 48);
  EXPECT_EQ(Movie_Render(movie, &at), 1);
  display::Surface* back = DirectDraw_GetBackSurface();
  display::LockedArea area;
  ASSERT_EQ(back->Lock(nullptr, display::LOCK_READONLY, &area), Result::Ok);
  auto pixel = [&](int x, int y) {
    const uint8_t* p = static_cast<uint8_t*>(area.bits) + y * area.pitch + x * 2;
    return static_cast<uint32_t>(p[0] | p[1] << 8);
  };
  EXPECT_EQ(pixel(16, 8), 0xFFFFu);  // the marker at the movie's top left
  EXPECT_EQ(pixel(16 + 63, 8 + 47), Surface::Pack565(20, 230, 60));
  EXPECT_EQ(pixel(15, 8), 0u);
  EXPECT_EQ(pixel(16 + 64, 8 + 47), 0u);
  back->Unlock();
  Movie_Free(movie);

  Movie_Shutdown();
  DirectDraw_Shutdown();
  Main_DestroyWindow();
  platform::ClearMessageBoxAnswerForTesting();
}
