// The system stand-ins: message boxes without a display, lock files, the registry store's
// paths, the timer and the debugger channel.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/system/System.h"
#include "common/TestHome.h"

namespace {

// Steers the platform layer through environment variables and a settable message-box answer, then
// checks return values, paths and captured stderr. A ScopedEnv guard sets or unsets one variable
// and its destructor puts the old state back, so a guard must be declared ahead of the call it
// steers and stay in scope. Tests that touch the disk point a variable at the folder TestFolder
// has just emptied, or at a missing folder below it. The message-box answer outlives a test, so
// the box tests clear it themselves.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied into a string because the pointer from getenv may stop being valid once setenv or
    // unsetenv runs.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // An empty optional means the variable was unset; one that held an empty text gets that text
    // back and is not removed.
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Kept as a pointer, so the name must outlive the guard; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

// Needs a running test, as current_test_info() is null elsewhere. A second call in the same test
// would wipe what was written there since the first.
std::string TestFolder() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  const std::filesystem::path folder = testhome::Root() / "platform_system" /
                                       (std::string(info->test_suite_name()) + "." + info->name());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.string();
}

using platform::MessageBoxAnswer;
using platform::MessageBoxButtons;

TEST(SystemMessageBox, WithoutADisplayTheSafestAnswerIsTaken) {
  ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  // An answer left set by another test would be returned in place of the no-display default.
  platform::ClearMessageBoxAnswerForTesting();
  const struct {
    MessageBoxButtons buttons;
    MessageBoxAnswer answer;
  } cases[] = {{MessageBoxButtons::Ok, MessageBoxAnswer::Ok},
               {MessageBoxButtons::OkCancel, MessageBoxAnswer::Ok},
               {MessageBoxButtons::YesNo, MessageBoxAnswer::No},
               {MessageBoxButtons::AbortRetryIgnore, MessageBoxAnswer::Abort}};
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::ShowMessageBox("Body text", "Caption", c.buttons), c.answer);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Caption] Body text\n");
  }
}

TEST(SystemMessageBox, NoDisplayVariablesMeansNoBox) {
  ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
  ScopedEnv x11("DISPLAY", nullptr);
  ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  platform::ClearMessageBoxAnswerForTesting();
  testing::internal::CaptureStderr();
  EXPECT_EQ(platform::ShowMessageBox("text", "caption", MessageBoxButtons::YesNo), MessageBoxAnswer::No);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[caption] text\n");
}

TEST(SystemMessageBox, TestAnswerIsUsedAndTheBoxRecorded) {
  // The count carries over from earlier boxes, so the test compares with a starting value.
  const int before = platform::LastMessageBox().count;
  platform::SetMessageBoxAnswerForTesting(MessageBoxAnswer::Retry);
  testing::internal::CaptureStderr();
  EXPECT_EQ(platform::ShowMessageBox("t", "c", MessageBoxButtons::AbortRetryIgnore), MessageBoxAnswer::Retry);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Cleared before the record is read: clearing the answer leaves the last box's details in place.
  platform::ClearMessageBoxAnswerForTesting();
  EXPECT_EQ(platform::LastMessageBox().count, before + 1);
  EXPECT_EQ(platform::LastMessageBox().text, "t");
  EXPECT_EQ(platform::LastMessageBox().caption, "c");
  EXPECT_EQ(platform::LastMessageBox().buttons, MessageBoxButtons::AbortRetryIgnore);
}

TEST(SystemInstanceLock, LockFileNamesAreSafe) {
  const std::string folder = TestFolder();
  ScopedEnv run("XDG_RUNTIME_DIR", folder.c_str());
  EXPECT_EQ(platform::InstanceLockPath("Kelu Dunmere Mutex"), folder + "/Kelu_Dunmere_Mutex.lock");
  // Slashes become underscores while dots stay, so the name cannot lead out of the folder.
  EXPECT_EQ(platform::InstanceLockPath("../x/y"), folder + "/.._x_y.lock");
  // Overrides the first guard's value; guards unwind in reverse, so the original value comes back
  // last. A relative folder is passed over for /tmp.
  ScopedEnv relative("XDG_RUNTIME_DIR", "relative/run");
  EXPECT_EQ(platform::InstanceLockPath("a"), "/tmp/a.lock");
}

TEST(SystemInstanceLock, HeldLockRefusesEveryOtherHolder) {
  const std::string folder = TestFolder();
  ScopedEnv run("XDG_RUNTIME_DIR", folder.c_str());
  // Must be taken before the exit test below, whose child process exits with 0 when it is refused
  // the lock.
  ASSERT_TRUE(platform::AcquireInstanceLock("held"));
  // Another process is refused, and so is a second open in this one.
  EXPECT_EXIT(std::exit(platform::AcquireInstanceLock("held") ? 1 : 0), testing::ExitedWithCode(0), "");
  EXPECT_FALSE(platform::AcquireInstanceLock("held"));
  EXPECT_TRUE(platform::AcquireInstanceLock("another"));
}

TEST(SystemInstanceLock, AnUnusableFolderDoesNotStopTheProgram) {
  const std::string folder = TestFolder() + "/missing/folder";
  ScopedEnv run("XDG_RUNTIME_DIR", folder.c_str());
  // No lock file can be made in a missing folder, yet the answer is true, and true again for the
  // same name.
  EXPECT_TRUE(platform::AcquireInstanceLock("anything"));
  EXPECT_TRUE(platform::AcquireInstanceLock("anything"));
}

TEST(SystemRegistryStore, FilePaths) {
  ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
  EXPECT_EQ(platform::RegistryFilePath("SOFTWARE\\Vantor\\Games"), "/cfg/SOFTWARE/Vantor/Games.ini");
  // Leading, doubled and trailing backslashes add no empty path parts.
  EXPECT_EQ(platform::RegistryFilePath("\\SOFTWARE\\\\Games\\"), "/cfg/SOFTWARE/Games.ini");
  // A "." or ".." part, a forward slash or an empty key gives an empty path.
  EXPECT_EQ(platform::RegistryFilePath("SOFTWARE\\..\\etc"), "");
  EXPECT_EQ(platform::RegistryFilePath("SOFTWARE\\.\\etc"), "");
  EXPECT_EQ(platform::RegistryFilePath("a/b"), "");
  EXPECT_EQ(platform::RegistryFilePath(""), "");
  ScopedEnv relative("XDG_CONFIG_HOME", "cfg");
  ScopedEnv home("HOME", "/home/player");
  EXPECT_EQ(platform::RegistryFilePath("Key"), "/home/player/.config/Key.ini");
  ScopedEnv noHome("HOME", nullptr);
  EXPECT_EQ(platform::RegistryFilePath("Key"), "");
}

TEST(SystemRegistryStore, ReadsLinesWrittenByHand) {
  const std::string folder = TestFolder();
  ScopedEnv config("XDG_CONFIG_HOME", folder.c_str());
  std::filesystem::create_directories(folder + "/Key");
  {
    std::FILE* file = std::fopen((folder + "/Key/Sub.ini").c_str(), "wb");
    // Four cases in one file: no '=', a value split at the first '=' with its carriage return
    // dropped, an empty value and an empty name.
    std::fputs("no equals sign\r\nName=with = inside\r\nEmpty=\n=unnamed\n", file);
    std::fclose(file);
  }
  std::string value;
  // The file says "Name": value names are found in any case.
  ASSERT_TRUE(platform::RegistryRead("Key\\Sub", "name", value));
  EXPECT_EQ(value, "with = inside");
  ASSERT_TRUE(platform::RegistryRead("Key\\Sub", "Empty", value));
  EXPECT_EQ(value, "");
  ASSERT_TRUE(platform::RegistryRead("Key\\Sub", "", value));
  EXPECT_EQ(value, "unnamed");
  EXPECT_FALSE(platform::RegistryRead("Key\\Sub", "no equals sign", value));
  EXPECT_FALSE(platform::RegistryRead("Key\\Missing", "Name", value));
  // Writing keeps the lines it does not own.
  ASSERT_TRUE(platform::RegistryWrite("Key\\Sub", "Empty", "filled"));
  ASSERT_TRUE(platform::RegistryRead("Key\\Sub", "Name", value));
  EXPECT_EQ(value, "with = inside");
  ASSERT_TRUE(platform::RegistryRead("Key\\Sub", "Empty", value));
  EXPECT_EQ(value, "filled");
  // One entry means the write left no second file beside Sub.ini.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder + "/Key"), {}), 1);
}

TEST(SystemTimer, NeverGoesBack) {
  uint32_t last = platform::GetMilliseconds();
  for (int i = 0; i < 1000; i++) {
    const uint32_t now = platform::GetMilliseconds();
    // Equal readings are allowed, as many calls fall within one millisecond.
    ASSERT_GE(now, last);
    last = now;
  }
}

TEST(SystemDebugger, ChannelAndBreakWithoutADebugger) {
  testing::internal::CaptureStderr();
  platform::DebugOutput("one");
  platform::DebugOutput("two\n");
  platform::DebugOutput("");
  // A newline is added unless the text already ends in one, so the empty text gives a bare
  // newline.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "one\ntwo\n\n");
  if (!platform::IsDebuggerAttached()) platform::DebugBreak();  // must not raise without one
}

}  // namespace
