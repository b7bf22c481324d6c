/*
 * Starts an Xvfb server before the first test and points DISPLAY and SDL's video driver at it, so
 * this process and the commands it runs with Run use the same screen. The display name stays empty
 * until that set-up succeeds. Independently of the server, ReadBmp turns saved pictures into
 * top-down RGB for the tests to probe.
 */
#include "VirtualScreen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace xdisplay {

namespace {

std::string gDisplay;

// The server lives as long as this process: SDL's connection closes only at the process's
// exit, after the suite's tear-down, and the server is told to end when this process ends,
// however it ends.
class ScreenEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Googletest can repeat the set-up within one process; the running server is then kept.
    if (!gDisplay.empty()) return;
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const std::string fd = std::to_string(pipe[1]);
    const std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
    const pid_t parent = getpid();
    const pid_t server = fork();
    ASSERT_GE(server, 0);
    if (server == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      // If the parent ended before prctl took effect, no signal would ever come, so the child
      // checks for a changed parent and leaves.
      if (getppid() != parent) _exit(1);
      close(pipe[0]);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-fp",
             "built-ins", static_cast<char*>(nullptr));
      _exit(127);
    }
    // With the parent's write end closed, a server that dies early ends the read at once instead
    // of using up the 20-second wait.
    close(pipe[1]);
    // The server writes its display number once it takes clients.
    std::string number;
    pollfd ready = {pipe[0], POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, 20000) == 1 && read(pipe[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipe[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb gave no display";
    gDisplay = ":" + number;
    setenv("DISPLAY", gDisplay.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
  }
};

// Registered during static initialisation, before the tests run; googletest owns and deletes the
// object.
const ::testing::Environment* const kScreen = ::testing::AddGlobalTestEnvironment(new ScreenEnvironment);

// Lowest byte first: the bytes 34 12 (hex) give 0x1234.
uint32_t Little(const std::string& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

}  // namespace

const std::string& DisplayName() { return gDisplay; }

bool Picture::Black(int x, int y) const {
  const size_t at = (static_cast<size_t>(y) * width + x) * 3;
  return rgb[at] < 8 && rgb[at + 1] < 8 && rgb[at + 2] < 8;
}

Picture ReadBmp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  Picture picture;
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || Little(bytes, 28, 2) != 24) return picture;
  const int width = static_cast<int>(Little(bytes, 18, 4)), height = static_cast<int>(Little(bytes, 22, 4));
  // Rows are padded to a multiple of four bytes: a width of 3 takes 9 bytes, stored as 12.
  const size_t offset = Little(bytes, 10, 4), stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  // Checked before the resize and the copy, so a cut file or a negative height yields an empty
  // picture, not a read past the end.
  if (width <= 0 || height <= 0 || offset + stride * height > bytes.size()) return picture;
  picture.width = width;
  picture.height = height;
  picture.rgb.resize(static_cast<size_t>(width) * height * 3);
  // Rows run bottom-up, pixels as blue, green, red.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int k = 0; k < 3; ++k)
        picture.rgb[(static_cast<size_t>(y) * width + x) * 3 + k] =
            static_cast<uint8_t>(bytes[offset + (height - 1 - y) * stride + x * 3 + 2 - k]);
  return picture;
}

int Run(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace xdisplay
