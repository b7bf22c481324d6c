// Dialogs built from GUI item lists, and the split test's off-screen device.
#include <string>

#include "Dbug.h"
#include "Dialog.h"
#include "ReaderTestSupport.h"
#include "SplitTest.h"
#include "platform/system/System.h"

using namespace readertest;

namespace {

// The search resumes one character after the last hit, so overlapping matches count too: "aa" is
// found twice in "aaa". A text without a match gives 0.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// An item that counts what it is asked to do.
struct Counter : reader::GUIItem {
  Counter(int32_t id, reader::GUIItem* next) : reader::GUIItem(id, next) {}
  // The comma operator bumps the counter first and then hands back the constant: 0 from Process
  // and Init, 1 from End.
  int Process(platform::ui::Dialog*, int32_t, uintptr_t, intptr_t) override { return ++processed, 0; }
  int Init(platform::ui::Dialog*, int32_t) override { return ++initialised, 0; }
  int End(platform::ui::Dialog*, int32_t) override { return ++ended, 1; }
  int processed = 0, initialised = 0, ended = 0;
};

class GUIItems : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    // The mode is read after Reset and before it is changed, so TearDown puts back what Reset left
    // and debugger mode does not leak into other tests.
    mode_ = Dbug_GetMode();
    Dbug_SetMode(DBUG_MODE_DEBUGGER);
  }
  void TearDown() override { Dbug_SetMode(mode_); }
  int32_t mode_ = 0;
};

TEST_F(GUIItems, DeletingTheHeadDestroysTheWholeList) {
  reader::GUIItem* list = new reader::GUIText(1, "one");
  // The constructors take the former head as their next item, so the list grows at the front and
  // runs 6, 5, 4, 3, 2, 1 when it is deleted.
  list = new reader::GUIButton(2, list);
  list = new reader::GUIText(3, list, nullptr);
  list = new reader::GUIEndButton(4, list, 1);
  list = new reader::GUIItem(5, list);
  list = new reader::GUIButton(6, list);
  // Capturing starts once the list is built, so the counts below come from destruction alone.
  testing::internal::CaptureStderr();
  delete list;
  const std::string log = testing::internal::GetCapturedStderr();
  // The base destructor logs once per item whatever its type, hence 6; items 1 and 3 are texts and
  // log their own destructor as well.
  EXPECT_EQ(Count(log, "GUIItem::~GUIItem"), 6);
  EXPECT_EQ(Count(log, "GUIText::~GUIText"), 2);
}

TEST_F(GUIItems, CommandsReachEndButtonsAndEveryItemOfTheirIdentifier) {
  Counter* second = new Counter(1111, nullptr);
  Counter* first = new Counter(1111, second);  // two items with one identifier
  reader::GUIItem* endButtons = new reader::GUIEndButton(2, new reader::GUIEndButton(1, 1), 0);
  // No sum of the counters can be -1, so this value surviving would show that the handler did not
  // run.
  int processedBeforeEnd = -1;
  OnDialog("Direct3D Setup", [&](platform::ui::Dialog& dialog) {
    dialog.SendCommand(1113, platform::ui::NOTIFY_CLICKED);  // in neither list
    dialog.SendCommand(1111, platform::ui::NOTIFY_CLICKED);
    // Taken before the closing command. One call to each of the two items sharing 1111 makes 2; a
    // reaction to 1113 would make it larger.
    processedBeforeEnd = first->processed + second->processed;
    dialog.SendCommand(2, platform::ui::NOTIFY_CLICKED);
  });
  testing::internal::CaptureStderr();
  // The handler runs inside this call, while the locals it refers to are alive. The result 0 is
  // the value of end button 2 and differs from the 1 passed last, so the two cannot be confused.
  EXPECT_EQ(reader::RunGUIDialog(118, first, endButtons, 1), 0);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(processedBeforeEnd, 2);
  EXPECT_EQ(first->initialised + second->initialised, 2);
  EXPECT_EQ(first->ended + second->ended, 2);
  EXPECT_NE(log.find("Ending dialog : FALSE"), std::string::npos);
  // The dialog leaves both lists to its caller. Deleting the first counter takes the second with
  // it through the link.
  delete first;
  delete endButtons;
}

TEST_F(GUIItems, SetTextChangesTheControlButInitShowsTheStoredTextAgain) {
  reader::GUIText* text = new reader::GUIText(1111, "stored");
  reader::GUIItem* endButtons = new reader::GUIEndButton(1, 1);
  std::string shown, afterSet, afterInit;
  OnDialog("Direct3D Setup", [&](platform::ui::Dialog& dialog) {
    shown = dialog.GetItemText(1111);
    text->SetText("changed");
    afterSet = dialog.GetItemText(1111);
    // SetText altered the control but not the item's own copy, so a second Init writes "stored"
    // over "changed".
    text->Init(&dialog, 1111);
    afterInit = dialog.GetItemText(1111);
    dialog.SendCommand(1, platform::ui::NOTIFY_CLICKED);
  });
  EXPECT_EQ(reader::RunGUIDialog(118, text, endButtons, 0), 1);
  EXPECT_EQ(shown, "stored");
  EXPECT_EQ(afterSet, "changed");
  EXPECT_EQ(afterInit, "stored");
  delete text;
  delete endButtons;
}

TEST_F(GUIItems, Direct3DSetupShowsItsThreeTextsAndKeepsTheDebugMode) {
  std::string texts;
  OnDialog("Direct3D Setup", [&](platform::ui::Dialog& dialog) {
    for (int id : {reader::IDC_D3D_DRIVER_TEXT, reader::IDC_D3D_DEVICE_TEXT, reader::IDC_D3D_MODE_TEXT})
      texts += std::string(dialog.GetItemText(id)) + ";";
    dialog.SendCommand(reader::IDC_D3D_DRIVER, platform::ui::NOTIFY_CLICKED);  // does nothing
    dialog.SendCommand(1, platform::ui::NOTIFY_CLICKED);
  });
  reader::ShowDirect3DSetup();
  EXPECT_EQ(texts, "Driver (NULL);Device (NULL);Screen Mode (NULL);");
  EXPECT_EQ(Dbug_GetMode(), DBUG_MODE_DEBUGGER);
}

TEST(SplitTest, TransformsThreeVerticesOffScreenWithoutABox) {
  Reset();
  const int boxes = platform::LastMessageBox().count;
  std::vector<platform::render::TransformedVertex> out;
  ASSERT_TRUE(reader::SplitTest_Run(reader::GetDirectDraw1(), &out));
  EXPECT_EQ(platform::LastMessageBox().count, boxes);
  // Identity transforms; the viewport maps x from clip x 0.5 over 1.0 onto 100 pixels and
  // y down from clip y 0.5: sx = (x - 0.5) * 100, sy = (0.5 - y) * 100, sz = z.
  const float expected[3][3] = {{-50, 50, 0}, {950, 50, 0}, {950, 50, 10}};
  // Read backwards, the rows are the points (0, 0, 0), (10, 0, 0) and (10, 0, 10): for x = 10, (10
  // - 0.5) * 100 = 950. The size must hold before the loop indexes the output.
  ASSERT_EQ(out.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(out[i].sx, expected[i][0]) << i;
    EXPECT_FLOAT_EQ(out[i].sy, expected[i][1]) << i;
    EXPECT_FLOAT_EQ(out[i].sz, expected[i][2]) << i;
    EXPECT_FLOAT_EQ(out[i].rhw, 1.0f) << i;
  }
}

TEST(SplitTest, WithoutADisplayTheFirstStepFailsInABox) {
  EXPECT_FALSE(reader::SplitTest_Run(nullptr));
  EXPECT_EQ(platform::LastMessageBox().text, "Querying for DDraw4 failed");
  EXPECT_EQ(platform::LastMessageBox().caption, "Split Error");
}

}  // namespace
