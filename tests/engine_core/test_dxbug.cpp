// DirectX error texts: look-ups per component, the report's form and the error box.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "EngineTestSupport.h"
#include "dxbug.h"
#include "platform/system/System.h"

using platform::Result;

namespace {

// Raises DirectX errors through the reporting module and compares the texts, names, counts and
// message box that result. ReportOf sends a code for a component with stderr captured and hands
// back the stored last-error text; Field then cuts one labelled line out of that text for the
// table-driven tests. The error count belongs to the whole process, so tests compare it with an
// earlier reading, or start a new process where it has to begin at zero.
std::string ReportOf(Result code, int component) {
  enginetest::StderrOf([&] { DXBUG_SETERROR(code, component); });
  return DXBug_GetLastErrorText();
}

// Takes the text between the label and the end of its line. With no newline left, find gives npos
// and substr simply stops at the end of the report. A label that is absent gives a visible marker,
// so a failed comparison shows which one was missing.
std::string Field(const std::string& report, const std::string& label) {
  const size_t start = report.find(label);
  if (start == std::string::npos) return "<missing " + label + ">";
  const size_t from = start + label.size();
  return report.substr(from, report.find('\n', from) - from);
}

TEST(DXBugReport, HasTheFullForm) {
  // The macro records its own line, so this statement must stay directly above it: anything put
  // between the two makes the expected number wrong.
  const int line = __LINE__ + 1;
  const std::string out = enginetest::StderrOf([] { DXBUG_SETERROR(Result::DisplaySurfaceLost, DXBUG_DDRAW); });
  const std::string expected = "A DirectX error was set in module test_dxbug at line no " + std::to_string(line) +
                               ".\nError : DDERR_SURFACELOST (code " +
                               std::to_string(static_cast<int>(Result::DisplaySurfaceLost)) +
                               ")\nDX Module : Direct Draw\nError Description : The surface's memory is gone.\n"
                               "The surface must be restored before it is used again.\n";
  EXPECT_EQ(DXBug_GetLastErrorText(), expected);
  // rfind with position 0 is a starts-with test. The stderr line opens with the reporting module's
  // own name, while the report inside it names the caller.
  EXPECT_EQ(out.rfind("dxbug(", 0), 0u) << out;
  EXPECT_NE(out.find("): Warning: " + expected), std::string::npos) << out;
}

// The same code can mean different things per component, so each row gives both. Components
// outside the known set, here 9, 0 and -1, still give a complete report.
TEST(DXBugReport, LooksUpEachComponentsTable) {
  const struct {
    Result code;
    int component;
    const char* name;
    const char* module;
    const char* description;  // null: not checked
  } cases[] = {
      {Result::Ok, DXBUG_D3DRM, "D3DRM_OK", "Direct3D Retained Mode", "No error."},
      {Result::SceneBadValue, DXBUG_D3DRM, "D3DRMERR_BADVALUE", "Direct3D Retained Mode", "Bad argument value passed."},
      {Result::InputLost, DXBUG_DINPUT, "DIERR_INPUTLOST", "Direct Input",
       "Access to the input device has been lost. It must be reacquired."},
      {Result::InputPending, DXBUG_DINPUT, "E_PENDING", "Direct Input", nullptr},
      {Result::Ok, DXBUG_DDRAW, "DD_OK", "Direct Draw", nullptr},
      {Result::DisplayNoOptimizeHw, DXBUG_DDRAW, "DDERR_NOOPTIMIZEH", "Direct Draw",
       "The device does not support optimized surfaces"},
      {Result::DisplayDeviceDoesntOwnSurface, DXBUG_DDRAW, "DDERR_DEVICEDOESNTOWNSURFAC", "Direct Draw", nullptr},
      // A code of another family is unknown to the component's table.
      {Result::DisplaySurfaceLost, DXBUG_D3DRM, "UNKNOWN ERROR", "Direct3D Retained Mode",
       "Invalid error code specified"},
      {static_cast<Result>(99999), DXBUG_DDRAW, "UNKNOWN ERROR", "Direct Draw", "Invalid error code specified"},
      {Result::Ok, DXBUG_DSOUND, "Unknown", "Direct Sound", "Error handling is unsupported in this module"},
      {Result::Ok, DXBUG_DPLAY, "Unknown", "Direct Play", "Error handling is unsupported in this module"},
      {Result::Ok, DXBUG_D3DIM, "Unknown", "Direct3D Immediate mode", "Error handling is unsupported in this module"},
      {Result::Ok, DXBUG_IUNKNOWN, "QUERY_INTERFACE", "IUknown Interface",
       "The requested interface could not be obtained"},
      {Result::Ok, 9, "Unknown", "Unknown module", "An error in an unknown DirectX module/object was raised"},
      {Result::Ok, 0, "Unknown", "Unknown module", "An error in an unknown DirectX module/object was raised"},
      {Result::Ok, -1, "Unknown", "Unknown module", "An error in an unknown DirectX module/object was raised"},
  };
  for (const auto& c : cases) {
    const std::string report = ReportOf(c.code, c.component);
    const std::string error = Field(report, "Error : ");
    // The error line reads like "DD_OK (code N)"; cutting at " (code" leaves the bare name.
    EXPECT_EQ(error.substr(0, error.find(" (code")), c.name) << report;
    EXPECT_EQ(Field(report, "DX Module : "), c.module) << report;
    if (c.description != nullptr) {
      EXPECT_EQ(Field(report, "Error Description : "), c.description) << report;
    }
  }
}

TEST(DXBugReport, EveryCodeOfAFamilyHasItsOwnName) {
  // The three families and how many named codes each has besides Ok.
  const struct {
    int component;
    int first;
    int count;
  } families[] = {{DXBUG_D3DRM, 1001, 20}, {DXBUG_DINPUT, 2001, 32}, {DXBUG_DDRAW, 3001, 106}};
  // Shared by the three families, so a name must be unique across components and not just within
  // its own table.
  std::set<std::string> names;
  for (const auto& family : families) {
    for (int code = family.first; code < family.first + family.count; code++) {
      const std::string report = ReportOf(static_cast<Result>(code), family.component);
      const std::string error = Field(report, "Error : ");
      const std::string name = error.substr(0, error.find(" (code"));
      EXPECT_NE(name, "UNKNOWN ERROR") << code;
      // insert answers false in second when the name is already in the set.
      EXPECT_TRUE(names.insert(name).second) << "twice: " << name;
      EXPECT_FALSE(Field(report, "Error Description : ").empty()) << name;
    }
    // The first code past the range must be unknown, for example 3001 + 106 = 3107 for Direct
    // Draw. This catches a table that grew without its count here being raised.
    EXPECT_EQ(Field(ReportOf(static_cast<Result>(family.first + family.count), family.component), "Error : ")
                  .rfind("UNKNOWN ERROR", 0),
              0u);
  }
  // 20 + 32 + 106 = 158 names.
  EXPECT_EQ(names.size(), 158u);
}

TEST(DXBugReport, SetErrorAnswersTheCodeAndCounts) {
  // Earlier tests in the same process may have raised errors, so only the difference is checked.
  const int before = DXBug_GetErrorCount();
  int answer = 0;
  // 1234 lies outside the Direct Draw range of 3001 to 3106; it is still answered unchanged and
  // counted. The file and line are passed by hand here, and "Files.cpp" is reported as "Files".
  enginetest::StderrOf([&] { answer = DXBug_SetError(1234, DXBUG_DDRAW, "Files.cpp", 12); });
  EXPECT_EQ(answer, 1234);
  EXPECT_EQ(DXBug_GetErrorCount(), before + 1);
  EXPECT_NE(std::string(DXBug_GetLastErrorText()).find("module Files at line no 12."), std::string::npos);
}

TEST(DXBugReport, ShowErrorsNamesTheCount) {
  platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Ok);
  for (int i = 0; i < 3; i++) ReportOf(Result::InputNotAcquired, DXBUG_DINPUT);
  // The caption holds the process-wide total, not the three errors raised here. It is built before
  // the box is shown.
  const std::string caption = "ERROR! " + std::to_string(DXBug_GetErrorCount()) + " occured";
  EXPECT_EQ(DXBug_ShowErrors(), 1);
  EXPECT_EQ(platform::LastMessageBox().caption, caption);
  // However many errors were counted, the box carries the text of the last one.
  EXPECT_EQ(platform::LastMessageBox().text, DXBug_GetLastErrorText());
  platform::ClearMessageBoxAnswerForTesting();
}

TEST(DXBugReportDeathTest, FreshProcessCountsFromZero) {
  // In this style the child process runs the program anew instead of continuing from a fork, so it
  // does not inherit errors counted by other tests. Exit codes 2 and 3 tell the two possible
  // failures apart.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A new process: nothing recorded, no box; then three errors give the caption with 3.
  EXPECT_EXIT(
      {
        platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Ok);
        if (DXBug_ShowErrors() != 0 || platform::LastMessageBox().count != 0) std::exit(2);
        for (int i = 0; i < 3; i++) DXBUG_SETERROR(Result::DisplayGeneric, DXBUG_DDRAW);
        DXBug_ShowErrors();
        std::exit(platform::LastMessageBox().caption == "ERROR! 3 occured" ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
}

// Ok is not the sole success: an input buffer overflow and a truncated restart also count as such,
// while a pending input result counts as a failure.
TEST(PlatformResult, SucceededKnowsTheNonFailures) {
  EXPECT_TRUE(platform::Succeeded(Result::Ok));
  EXPECT_TRUE(platform::Succeeded(Result::InputBufferOverflow));
  EXPECT_TRUE(platform::Succeeded(Result::InputTruncatedAndRestarted));
  EXPECT_FALSE(platform::Succeeded(Result::InputPending));
  EXPECT_FALSE(platform::Succeeded(Result::DisplaySurfaceLost));
  EXPECT_FALSE(platform::Succeeded(Result::SceneBadObject));
}

}  // namespace
