// Movie playback: the input is an AVI file in the data folder, opened as a movie and played
// through frame updates on a clock of the target's own: a second at a time, then moved on
// to its last frame, past its end and to the largest frame number. The frame due never
// runs back while the clock runs on.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "FuzzData.h"
#include "Main.h"
#include "Movie.h"
#include "platform/display/Display.h"
#include "platform/video/AviFile.h"

namespace {

uint32_t clockNow = 0;
uint32_t Clock(void) { return clockNow; }

// Frames of a sensible size only: the largest sides make surfaces of half a gigabyte.
bool SmallFrames(const uint8_t* data, size_t size) {
  std::unique_ptr<platform::video::AviVideoStream> stream;
  if (platform::video::AviVideoStream::OpenMemory(data, size, &stream) != platform::video::VideoResult::Ok) return true;
  const platform::video::VideoStreamInfo& info = stream->GetInfo();
  const int64_t width = int64_t{info.right} - info.left, height = int64_t{info.bottom} - info.top;
  return width * height <= (1 << 20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::display::Display* display = [] {
    fuzzdata::StartDataFolder("fuzzmovie");
    platform::Result result = platform::Result::Ok;
    platform::display::Display* created = platform::display::Display::Create(nullptr, &result);
    if (!created) std::abort();
    Movie_Initialise(created);
    Main_GetServices()->getTime = Clock;
    return created;
  }();
  (void)display;
  if (size > (1u << 20) || !SmallFrames(data, size)) return 0;
  fuzzdata::WriteData("movie.avi", data, size);
  clockNow = 1000;
  Movie* movie = Movie_Load("movie.avi");
  if (!movie) std::abort();
  uint32_t last = 0;
  for (int second = 0; second < 4 && Movie_IsOpen(movie); second++) {
    clockNow += 1000;
    Movie_Update(movie);
    if (Movie_GetFrame(movie) < last) std::abort();
    last = Movie_GetFrame(movie);
  }
  const uint32_t length = Movie_GetLength(movie);
  for (uint32_t frame : {length ? length - 1 : 0u, length, UINT32_MAX - 1, UINT32_MAX}) {
    Movie_SetFrame(movie, frame);
    Movie_Update(movie);
    clockNow += 40;
    Movie_Update(movie);
  }
  // A clock at its end: up to 49.7 days after the start.
  clockNow = UINT32_MAX;
  Movie_Update(movie);
  Movie_Free(movie);
  return 0;
}
