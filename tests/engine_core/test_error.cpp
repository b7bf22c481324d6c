// Error reporting: message formats, the warning flag, the fatal path and its answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "EngineTestSupport.h"
#include "Error.h"
#include "Files.h"
#include "platform/system/System.h"

namespace {

// Checks how messages are formatted, where they are sent and when a fatal one ends the program.
// Every test starts from freshly initialised reporting with the warning flag and any preset
// message box answer cleared. Cases that end the process run inside EXPECT_EXIT, so the flags and
// answers they set stay in the child. ErrorLogs builds on the same fixture and adds a game folder
// and a user folder of its own, since open logs take messages away from stderr.
class ErrorReports : public testing::Test {
 protected:
  void SetUp() override {
    Error_Initialise();
    // With 0 this clears the warning flag and goes on; with 1 it ends the program if the flag is
    // set.
    Error_CheckWarnings(0);
    platform::ClearMessageBoxAnswerForTesting();
  }
  void TearDown() override { platform::ClearMessageBoxAnswerForTesting(); }
};

TEST_F(ErrorReports, WarningNamesModuleAndLineAndSetsTheFlag) {
  // Must stay on the line directly above the warning, whose own line number is expected in the
  // output.
  const int line = __LINE__ + 1;
  const std::string out = enginetest::StderrOf([] { ERROR_WARNING("Cannot load %s", "Foo0.wad"); });
  EXPECT_EQ(out, "test_error(" + std::to_string(line) + "): Warning: Cannot load Foo0.wad\n");
  EXPECT_EQ(Error_GetWarningFlag(), 1);
  Error_CheckWarnings(0);
  EXPECT_EQ(Error_GetWarningFlag(), 0);
}

// A first argument of 0 marks the message as not fatal. A missing newline is added, one already
// there is not doubled, and the warning flag stays clear, unlike with ERROR_WARNING.
TEST_F(ErrorReports, OutSendsOneLinePerMessage) {
  EXPECT_EQ(enginetest::StderrOf([] { Error_Out(0, "plain %i", 7); }), "plain 7\n");
  EXPECT_EQ(enginetest::StderrOf([] { Error_Out(0, "ends\n"); }), "ends\n");
  EXPECT_EQ(Error_GetWarningFlag(), 0);
}

TEST_F(ErrorReports, LongMessagesAreCut) {
  const std::string text(3000, 'x');
  const std::string out = enginetest::StderrOf([&] { Error_Out(0, "%s", text.c_str()); });
  // Error_Out keeps 1019 characters and still ends the line, 1020 in all, while Error_Format alone
  // keeps 1023.
  EXPECT_EQ(out, std::string(1019, 'x') + "\n");
  EXPECT_EQ(std::string(Error_Format("%s", text.c_str())).size(), 1023u);
}

TEST_F(ErrorReports, FormatReusesOneBuffer) {
  const char* first = Error_Format("%s-%i", "a", 1);
  EXPECT_STREQ(first, "a-1");
  // The argument is the result of the previous call and lives in the very buffer being written,
  // yet must come out whole: "a-1" becomes "[a-1]". Afterwards first reads "[a-1]" too, so a
  // caller that needs a result for longer has to copy it.
  const char* second = Error_Format("[%s]", first);
  EXPECT_EQ(first, second);
  EXPECT_STREQ(second, "[a-1]");
}

// Both slash kinds separate folders, and a dot counts only in the last part: "a.b/c" gives "c".
TEST_F(ErrorReports, ModuleNameIsTheBareFileName) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {{"/work/Tarvos/src/Containers.cpp", "Containers"},
               {"Tarvos\\src\\Files.cpp", "Files"},
               {"Main.cpp", "Main"},
               {"dxbug", "dxbug"},
               {"a.b/c", "c"},
               {"", ""}};
  char out[64];
  for (const auto& c : cases) EXPECT_STREQ(Error_ModuleName(c.path, out, sizeof out), c.name) << c.path;
  char small[4];
  // Four bytes leave room for three characters and the terminator.
  EXPECT_STREQ(Error_ModuleName("Containers.cpp", small, sizeof small), "Con");
}

TEST_F(ErrorReports, FatalIgnoredReturnsToTheCaller) {
  platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Ignore);
  // The count of boxes runs on through the process, so the test looks for a rise of one.
  const int before = platform::LastMessageBox().count;
  const std::string out = enginetest::StderrOf([] { ERROR_FATAL("TEAM_MAX overflowed"); });
  EXPECT_NE(out.find("): Fatal: TEAM_MAX overflowed\n"), std::string::npos) << out;
  EXPECT_EQ(platform::LastMessageBox().count, before + 1);
  EXPECT_EQ(platform::LastMessageBox().caption, "Debugger");
  EXPECT_EQ(platform::LastMessageBox().buttons, platform::MessageBoxButtons::AbortRetryIgnore);
  const std::string& text = platform::LastMessageBox().text;
  EXPECT_EQ(text.rfind("Error:\ntest_error(", 0), 0u) << text;
  // The config entry between the quotes depends on what was read before, so the text is checked up
  // to the opening quote here and from the closing quote next.
  EXPECT_NE(text.find("Fatal: TEAM_MAX overflowed\n\nLast entry read from config: \""), std::string::npos) << text;
  EXPECT_NE(text.find("\"\n\nSelect Retry to crash to debugger"), std::string::npos) << text;
}

using ErrorReportsDeathTest = ErrorReports;

// No answer is preset, so the fatal path ends the program with code 1. The pattern accepts any
// line number.
TEST_F(ErrorReportsDeathTest, FatalEndsWithExitCodeOne) {
  EXPECT_EXIT(ERROR_FATAL("CONTAINER_MAXTEXTURES overflowed"), testing::ExitedWithCode(1),
              "test_error\\([0-9]+\\): Fatal: CONTAINER_MAXTEXTURES overflowed");
}

// A first argument of 1 makes Error_Out fatal. The answer is preset inside the block so that it
// applies to the child process alone.
TEST_F(ErrorReportsDeathTest, AbortAndRetryBothEnd) {
  EXPECT_EXIT(
      {
        platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Abort);
        Error_Out(1, "aborted\n");
      },
      testing::ExitedWithCode(1), "aborted");
  // Retry offers the debugger (none is attached here) and then ends as Abort does.
  EXPECT_EXIT(
      {
        platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Retry);
        Error_Out(1, "retried\n");
      },
      testing::ExitedWithCode(1), "retried");
}

TEST_F(ErrorReportsDeathTest, FullScreenEndsWithoutABox) {
  EXPECT_EXIT(
      {
        // An Ignore answer would keep the program going: in full screen no box is asked.
        platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Ignore);
        Error_SetFullScreen(1);
        ERROR_FATAL("Surface lost");
      },
      testing::ExitedWithCode(1), "Fatal: Surface lost");
}

// The first check passes because no warning has come yet. The warning sets the flag, the call with
// 0 clears it, and so the last check passes as well; exit code 0 is reached only if none of them
// ended the program.
TEST_F(ErrorReportsDeathTest, CheckWarningsWithoutAWarningGoesOn) {
  EXPECT_EXIT(
      {
        Error_CheckWarnings(1);
        ERROR_WARNING("cleared before the check");
        Error_CheckWarnings(0);
        Error_CheckWarnings(1);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "cleared before the check");
}

// The flag is still set when the check runs, which makes the check itself fatal.
TEST_F(ErrorReportsDeathTest, CheckWarningsAfterAWarningEnds) {
  EXPECT_EXIT(
      {
        ERROR_WARNING("something went wrong");
        Error_CheckWarnings(1);
      },
      testing::ExitedWithCode(1), "Check warning message log");
}

TEST_F(ErrorReports, DebugBreakAsksFirst) {
  // Cancel declines the crash, so the call returns and the box can be examined.
  platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Cancel);
  Error_DebugBreak();
  EXPECT_EQ(platform::LastMessageBox().text, "Error_DebugBreak() called\nCrash to debugger?");
  EXPECT_EQ(platform::LastMessageBox().buttons, platform::MessageBoxButtons::OkCancel);
}

// No log files were named, so there is no report to write at shutdown.
TEST_F(ErrorReports, ShutdownWithoutReportNameWritesNothing) {
  Error_Shutdown();
  EXPECT_EQ(Error_GetUnusedReport(), nullptr);
  EXPECT_EQ(Error_GetErrorLog(), nullptr);
}

// Log files ------------------------------------------------------------------------------------

class ErrorLogs : public ErrorReports {
 protected:
  void SetUp() override {
    ErrorReports::SetUp();
    // Emptied on each call, so logs from an earlier run cannot be mistaken for this one's.
    game_ = enginetest::GameFolder();
    // The engine writes its logs into the user's folder: one of this test's own.
    if (const char* user = std::getenv("XDG_DATA_HOME")) previousUser_ = user;
    setenv("XDG_DATA_HOME", (game_ / "user").c_str(), 1);
    written_ = game_ / "user" / "vexo";
    // Set after the user folder and before File_Initialise, which therefore starts with the game
    // folder as its working folder.
    cwd_ = std::make_unique<enginetest::ScopedWorkingFolder>(game_);
    enginetest::StderrOf([] { File_Initialise("nowads", nullptr); });
  }
  // Logs are closed first, while the folders they belong to are still in force. Then the working
  // folder and the environment go back, in that order.
  void TearDown() override {
    Error_CloseLogs();
    cwd_.reset();
    if (previousUser_) setenv("XDG_DATA_HOME", previousUser_->c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    ErrorReports::TearDown();
  }
  std::filesystem::path game_;
  std::filesystem::path written_;
  // Empty when the variable was not set, in which case TearDown removes it instead of setting it
  // to an empty text.
  std::optional<std::string> previousUser_;
  // Held by pointer so the change can begin in SetUp and end at a chosen point in TearDown.
  std::unique_ptr<enginetest::ScopedWorkingFolder> cwd_;
};

// Expected as the first line of the error log, ahead of any entry; the comparison is exact.
const char ERROR_LOG_HEADER[] =
    "<ErrorNum>[0=InvalidFName,1=UnableToOpen,2=UnableToOpenForWrite,3=UnableToVerifyName4=TextureError] <File>\n";

TEST_F(ErrorLogs, MessagesGoToTheOpenLogs) {
  ASSERT_EQ(Error_SetLogFiles("dump.txt", "load.txt", "errors.txt", nullptr), 1);
  ASSERT_NE(Error_GetErrorLog(), nullptr);
  ASSERT_NE(Error_GetLoadLog(), nullptr);
  // Keep directly above the warning. With the dump log open the warning goes there, and stderr
  // stays empty.
  const int line = __LINE__ + 1;
  EXPECT_EQ(enginetest::StderrOf([] { ERROR_WARNING("into the dump"); }), "");
  Error_LogLine(Error_GetErrorLog(), 1, "%d\t%s\n", 3, "bad\\name");
  // The second argument switches the line on or off: this one is 0 and must not reach the file.
  Error_LogLine(Error_GetErrorLog(), 0, "%d\t%s\n", 4, "not enabled");
  Error_LogLine(Error_GetLoadLog(), 1, "%s\n", "/some/texture.bmp");
  // Closed before the files are read back, so that their contents are complete.
  Error_CloseLogs();
  EXPECT_EQ(Error_GetErrorLog(), nullptr);
  EXPECT_EQ(enginetest::ReadText(written_ / "errors.txt"), std::string(ERROR_LOG_HEADER) + "3\tbad\\name\n");
  EXPECT_EQ(enginetest::ReadText(written_ / "dump.txt"),
            "test_error(" + std::to_string(line) + "): Warning: into the dump\n");
  EXPECT_EQ(enginetest::ReadText(written_ / "load.txt"), "/some/texture.bmp\n");
  // Closed: messages are back on the debugger channel, log lines are dropped.
  EXPECT_EQ(enginetest::StderrOf([] { Error_Out(0, "back\n"); }), "back\n");
  // The error log is null by now; the call must accept that and do nothing.
  Error_LogLine(Error_GetErrorLog(), 1, "dropped\n");
}

TEST_F(ErrorLogs, ALogThatCannotOpenIsAbsent) {
  const std::string out =
      enginetest::StderrOf([] { EXPECT_EQ(Error_SetLogFiles(nullptr, nullptr, "..\\outside.txt", nullptr), 0); });
  EXPECT_NE(out.find("Cannot verify file name"), std::string::npos) << out;
  EXPECT_EQ(Error_GetErrorLog(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(game_ / "outside.txt"));
  // Asking for no logs at all counts as success; 0 is for a log that was named but could not be
  // opened.
  EXPECT_EQ(Error_SetLogFiles(nullptr, nullptr, nullptr, nullptr), 1);
}

TEST_F(ErrorLogs, ShutdownReportsTheFilesNeverLoaded) {
  enginetest::WriteText(game_ / "Data/used.bmp", "u");
  enginetest::WriteText(game_ / "Data/World/unused.bmp", "n");
  ASSERT_EQ(Error_SetLogFiles(nullptr, "load.txt", nullptr, "unused.txt"), 1);
  // Both files are looked up, but only the first is written to the load log. Shutdown reports the
  // looked-up file that the load log does not mention, using the path File_VerifyFilename
  // answered.
  const std::string used = File_VerifyFilename("used.bmp");
  const std::string unused = File_VerifyFilename("World\\unused.bmp");
  Error_LogLine(Error_GetLoadLog(), 1, "%s\n", used.c_str());
  Error_Shutdown();
  EXPECT_EQ(Error_GetUnusedReport(), nullptr);
  const std::string report = enginetest::ReadText(written_ / "unused.txt");
  EXPECT_NE(report.find(unused + "\n"), std::string::npos) << report;
  EXPECT_EQ(report.find(used + "\n"), std::string::npos) << report;
}

}  // namespace
