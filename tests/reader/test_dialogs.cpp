// The tool's dialogs as a user works them: the cases their descriptions call out.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Dialog.h"
#include "ReaderTestSupport.h"
#include "anim.h"
#include "control.h"
#include "football.h"

using namespace readertest;
using platform::ui::Dialog;

namespace {

// The fixture only resets the tool; unlike the window tests it never turns on dialog windows, so
// the tests drive the dialogs by direct calls. A modal dialog gets its clicks from a lambda handed
// to OnDialog before the call that opens it; a modeless one is worked through the pointer its
// accessor returns.
class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
};

// The first call has no script of this test and answers the starting choice. The next two show
// that the choices outlive the dialog: each opening starts from the boxes the last one left, not
// from the flags passed in.
TEST_F(Dialogs, FileLoadOptionsKeepTheirChoicesAndAnswerThemAsBits) {
  uint32_t flags = 0;
  reader::AskFileLoadOptions(&flags);
  EXPECT_EQ(flags, reader::LOAD_MANUAL_SEARCH);
  OnDialog("File Load Options...", [](Dialog& d) {
    EXPECT_TRUE(d.IsItemChecked(reader::IDC_MANUAL_SEARCH));
    // Each click toggles its box: flat normals and forced search go on and manual search goes off,
    // which gives exactly the two bits expected after the call.
    d.Click(reader::IDC_FLAT_NORMALS);
    d.Click(reader::IDC_FORCE_SEARCH);
    d.Click(reader::IDC_MANUAL_SEARCH);
    d.Click(reader::IDC_LOAD_OK);
  });
  reader::AskFileLoadOptions(&flags);
  EXPECT_EQ(flags, reader::LOAD_FLAT_NORMALS | reader::LOAD_FORCE_SEARCH);
  OnDialog("File Load Options...", [](Dialog& d) {
    EXPECT_FALSE(d.IsItemChecked(reader::IDC_MANUAL_SEARCH));
    EXPECT_TRUE(d.IsItemChecked(reader::IDC_FORCE_SEARCH));
    // These clicks undo the three of the first script. As the choices are kept between openings,
    // the test has to end with only manual search set, or a later opening would start from its
    // leftovers.
    d.Click(reader::IDC_FLAT_NORMALS);
    d.Click(reader::IDC_FORCE_SEARCH);
    d.Click(reader::IDC_MANUAL_SEARCH);
    d.Click(reader::IDC_LOAD_OK);
  });
  reader::AskFileLoadOptions(&flags);
  EXPECT_EQ(flags, reader::LOAD_MANUAL_SEARCH);
}

// The script is registered first but runs inside AskHmdOptions further down, so its first checks
// see the scales of 2 and the box passed there. The size line is the box times the scales: (1, 2,
// 3) by 2 gives (2, 4, 6).
TEST_F(Dialogs, HmdOptionsRefuseScalesThatAreNoNumbers) {
  const platform::scene::Box3 box = {{-1, -2, -3}, {1, 2, 3}};
  OnDialog("HMD Conversion options", [](Dialog& d) {
    EXPECT_STREQ(d.GetItemText(reader::IDC_HMD_SCALE_X), "2.000000");
    EXPECT_STREQ(d.GetItemText(reader::IDC_HMD_OBJECT), ": (-1.00 -2.00 -3.00) -> (1.00 2.00 3.00)");
    EXPECT_STREQ(d.GetItemText(reader::IDC_HMD_SIZE), ": (-2.00 -4.00 -6.00) -> (2.00 4.00 6.00)");
    // A text that cannot be read leaves the size at the last good scale, still 2 for X. The line
    // is written again all the same, now with three decimals and without the leading colon of the
    // opening text.
    d.Type(reader::IDC_HMD_SCALE_X, "abc");
    EXPECT_STREQ(d.GetItemText(reader::IDC_HMD_SIZE), "(-2.000 -4.000 -6.000) -> (2.000 4.000 6.000)");
    d.Click(reader::IDC_HMD_OK);
    EXPECT_FALSE(d.IsEnded());
    // The C library's number parsing accepts "inf" and "nan", so a check for parsed text alone
    // would let them through. OK has to leave the dialog open for each, which is also what lets
    // the loop go on in the same dialog.
    for (const char* refused : {"inf", "nan", "-INF", ""}) {
      d.Type(reader::IDC_HMD_SCALE_X, refused);
      d.Click(reader::IDC_HMD_OK);
      EXPECT_FALSE(d.IsEnded()) << refused;
    }
    // Only X changes: 1 times 0.5 gives 0.5, while Y and Z keep their scale of 2 and stay at 4 and
    // 6.
    d.Type(reader::IDC_HMD_SCALE_X, "0.5");
    EXPECT_STREQ(d.GetItemText(reader::IDC_HMD_SIZE), "(-0.500 -4.000 -6.000) -> (0.500 4.000 6.000)");
    d.Click(reader::IDC_HMD_FLAT);
    d.Click(reader::IDC_HMD_INVERT_Y);
    d.Click(reader::IDC_HMD_OK);
    EXPECT_TRUE(d.IsEnded());
  });
  uint32_t flags = 0;
  float x = 2, y = 2, z = 2;
  reader::AskHmdOptions(&flags, &x, &y, &z, box);
  EXPECT_FLOAT_EQ(x, 0.5f);
  EXPECT_FLOAT_EQ(y, 2.0f);
  // The seven low bits without HMD_INVERT_Y: the click took that one out, and the other conversion
  // boxes answer as set.
  EXPECT_EQ(flags, 0x7Fu & ~static_cast<uint32_t>(reader::HMD_INVERT_Y));
  // A second opening: the boxes as left, the scales from the caller anew.
  OnDialog("HMD Conversion options", [](Dialog& d) {
    EXPECT_TRUE(d.IsItemChecked(reader::IDC_HMD_FLAT));
    EXPECT_FALSE(d.IsItemChecked(reader::IDC_HMD_INVERT_Y));
    EXPECT_STREQ(d.GetItemText(reader::IDC_HMD_SCALE_X), "3.000000");
    d.Click(reader::IDC_HMD_OK);
  });
  // The new scale has to be set before the call, since the script above reads it as "3.000000"
  // only when the dialog opens. The 0.5 typed last time is not remembered.
  x = 3;
  reader::AskHmdOptions(&flags, &x, &y, &z, box);
  EXPECT_FLOAT_EQ(x, 3.0f);
}

// The last row is a well-formed number too large for a float: 1e999 overflows to infinity, so it
// is refused like "inf". For refused texts the test leaves open what the output value holds.
TEST_F(Dialogs, ScaleTextsReadAsFiniteNumbersOnly) {
  const struct {
    const char* text;
    bool ok;
    float value;
  } table[] = {{"1.5", true, 1.5f}, {"-2", true, -2.0f}, {"3e2", true, 300.0f}, {"abc", false, 0},
               {"inf", false, 0},   {"NaN", false, 0},   {"", false, 0},        {"1e999", false, 0}};
  for (const auto& row : table) {
    float value = 0;
    EXPECT_EQ(reader::ReadScaleText(row.text, &value), row.ok) << row.text;
    if (row.ok) {
      EXPECT_FLOAT_EQ(value, row.value) << row.text;
    }
  }
}

// Until a file has been chosen, both the search-first box and OK refuse to act, so Skip is the way
// out used here, and it makes AskTextureFile answer false.
TEST_F(Dialogs, TextureLoaderOkBeforeBrowseDoesNothingAndSkipAnswersFalse) {
  OnDialog("Texture Loader...", [](Dialog& d) {
    EXPECT_STREQ(d.GetItemText(reader::IDC_TEX_NAME), "wood.bmp");
    d.Click(reader::IDC_TEX_SEARCH_FIRST);  // without a file it stays clear
    EXPECT_FALSE(d.IsItemChecked(reader::IDC_TEX_SEARCH_FIRST));
    d.Click(reader::IDC_TEX_OK);
    EXPECT_FALSE(d.IsEnded());
    d.Click(reader::IDC_TEX_SKIP);
  });
  EXPECT_FALSE(reader::AskTextureFile("wood.bmp", &reader::Texture_Search()));
}

// The dialog is modeless and writes into the caller's record as each control is worked, without
// waiting for OK. The record must therefore live as long as the dialog, which the last click
// closes before the local goes out of scope.
TEST_F(Dialogs, ViewOptionsEditTheRecordAndOpenOnce) {
  reader::ViewOptions options;
  reader::ShowViewOptions(&options);
  Dialog* d = reader::ViewOptionsDialog();
  ASSERT_NE(d, nullptr);
  // A second call while the dialog is open keeps the same one, so the pointer taken above stays
  // good.
  reader::ShowViewOptions(&options);
  EXPECT_EQ(reader::ViewOptionsDialog(), d);
  EXPECT_TRUE(d->IsItemChecked(reader::IDC_VIEW_NONE));
  EXPECT_EQ(d->TrackGetPosition(reader::IDC_GRID_SIZE_BAR), 10);  // grid size 1.0
  EXPECT_EQ(d->TrackGetPosition(reader::IDC_GRID_RESOLUTION_BAR), 10);
  // Object and camera input exclude each other and "none": choosing one has to clear the other's
  // flag in the record as well as its box.
  d->Click(reader::IDC_VIEW_OBJECT);
  EXPECT_TRUE(options.objectInput);
  EXPECT_FALSE(d->IsItemChecked(reader::IDC_VIEW_NONE));
  d->Click(reader::IDC_VIEW_CAMERA);
  EXPECT_TRUE(options.cameraInput);
  EXPECT_FALSE(options.objectInput);
  EXPECT_FALSE(d->IsItemChecked(reader::IDC_VIEW_OBJECT));
  // The size bar counts tenths, so position 25 means 2.5; the resolution bar below is taken as it
  // stands, 7 for 7.
  d->MoveTrack(reader::IDC_GRID_SIZE_BAR, 25);
  EXPECT_FLOAT_EQ(options.gridSize, 2.5f);
  d->MoveTrack(reader::IDC_GRID_RESOLUTION_BAR, 7);
  EXPECT_EQ(options.gridResolution, 7);
  // Pairing each button with a pointer to its member lets one loop check that a click raises the
  // right request flag in the record.
  const struct {
    int id;
    bool reader::ViewOptions::*request;
  } buttons[] = {{reader::IDC_ZOOM_OBJECT_IN, &reader::ViewOptions::zoomObjectIn},
                 {reader::IDC_ZOOM_OBJECT_OUT, &reader::ViewOptions::zoomObjectOut},
                 {reader::IDC_ZOOM_CAMERA_IN, &reader::ViewOptions::zoomCameraIn},
                 {reader::IDC_ZOOM_CAMERA_OUT, &reader::ViewOptions::zoomCameraOut},
                 {reader::IDC_VIEW_RESET, &reader::ViewOptions::reset}};
  for (const auto& b : buttons) {
    d->Click(b.id);
    EXPECT_TRUE(options.*b.request) << b.id;
  }
  d->Click(reader::IDC_GRID_ON);
  EXPECT_TRUE(options.gridOn);
  d->Click(platform::ui::DIALOG_CANCEL);  // the close box does nothing
  EXPECT_EQ(reader::ViewOptionsDialog(), d);
  d->Click(reader::IDC_VIEW_OK);
  EXPECT_EQ(reader::ViewOptionsDialog(), nullptr);
}

TEST_F(Dialogs, RenderOptionsShowAndSetTheirValues) {
  reader::RenderOptions options;
  reader::ShowRenderOptions(&options);
  Dialog* d = reader::RenderOptionsDialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->TrackGetPosition(reader::IDC_FIELD_BAR), 15);  // 0.5 * 100 / pi, truncated
  EXPECT_EQ(d->TrackGetPosition(reader::IDC_BACK_PLANE_BAR), 200);
  EXPECT_TRUE(d->IsItemChecked(reader::IDC_GOURAUD));
  d->Click(reader::IDC_GOURAUD);  // clicking Gouraud while Gouraud is shown switches to flat
  EXPECT_TRUE(options.flat);
  EXPECT_TRUE(d->IsItemChecked(reader::IDC_FLAT));
  EXPECT_FALSE(d->IsItemChecked(reader::IDC_GOURAUD));
  // The bar holds hundredths of pi, the inverse of the opening position: 50 gives 50 * pi / 100, a
  // right angle. The back plane bar needs no conversion.
  d->MoveTrack(reader::IDC_FIELD_BAR, 50);
  EXPECT_FLOAT_EQ(options.fieldOfView, 3.1415927f / 2);
  d->MoveTrack(reader::IDC_BACK_PLANE_BAR, 321);
  EXPECT_FLOAT_EQ(options.backClippingPlane, 321.0f);
  d->Click(reader::IDC_DITHER);
  d->Click(reader::IDC_BILINEAR);
  d->Click(reader::IDC_PERSPECTIVE);
  EXPECT_TRUE(options.dithering && options.bilinear && options.perspectiveCorrection);
  d->Click(reader::IDC_RENDER_OK);
  EXPECT_EQ(reader::RenderOptionsDialog(), nullptr);
}

TEST_F(Dialogs, ColourPickerStartsWithGreysAndKeepsValuesOnCancel) {
  const uint32_t* custom = reader::CustomColours();
  // The entries checked fit a ramp of index times 0x101010: 0 is black, 1 is 0x101010 and 15 is
  // 0xF0F0F0.
  EXPECT_EQ(custom[0], 0u);
  EXPECT_EQ(custom[1], 0x101010u);
  EXPECT_EQ(custom[15], 0xF0F0F0u);
  float r = 0.2f, g = 0.4f, b = 0.6f;
  reader::PickColour(&r, &g, &b);  // the test environment cancels
  EXPECT_FLOAT_EQ(r, 0.2f);
  EXPECT_FLOAT_EQ(b, 0.6f);
  // The script stands in for the user: it edits the three bytes in place, and its return value is
  // OK or Cancel.
  platform::ui::SetColourScriptForTesting(
      [](uint8_t* rgb, void*) {
        // The picker starts from each component times 255, truncated.
        EXPECT_EQ(rgb[0], 51);
        EXPECT_EQ(rgb[1], 102);
        // Only blue is changed, so red comes back as 51 / 255 and blue as 255 / 255, which is 1.
        rgb[2] = 255;
        return true;
      },
      nullptr);
  reader::PickColour(&r, &g, &b);
  // Put back a script that cancels, as the environment did before, so that later tests do not run
  // this one's checks.
  platform::ui::SetColourScriptForTesting([](uint8_t*, void*) { return false; }, nullptr);
  EXPECT_FLOAT_EQ(r, 51 / 255.0f);
  EXPECT_FLOAT_EQ(b, 1.0f);
}

std::vector<std::string> TopTexts(Dialog* d) {
  std::vector<std::string> texts;
  // Parent 0 stands for the top level of the tree.
  for (platform::ui::TreeItem item : d->TreeChildren(reader::IDC_TREE, 0)) texts.push_back(d->TreeGetText(reader::IDC_TREE, item));
  return texts;
}

TEST_F(Dialogs, SceneViewShowsTheFramesAndDropsOnlyTreeItems) {
  AnswerFiles({Stock("samples/scene/figure.lws")});
  reader::OnCommand(reader::CMD_LOAD_LWS);
  reader::OnCommand(reader::CMD_TREE_VIEW);
  Dialog* d = reader::SceneTreeDialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(TopTexts(d), std::vector<std::string>{"Frame : Scene"});
  // Somewhere below: the object frame, a scene object record with its keys, a visual.
  bool object = false, key = false, mesh = false, light = false;
  // The first control is the tree, and its nodes are scanned at any depth. A find anywhere suits
  // the object line, whose name comes first; rfind with position 0 tests for a prefix.
  for (const auto& node : d->Controls()[0].tree) {
    object |= node.text.find(" : Object (1), Parent(-1), Frames(5)") != std::string::npos;
    key |= node.text.rfind("Key Frame (10) : Pos(0.000, 3.700, 0.000)", 0) == 0;
    mesh |= node.text == "Frame : Mesh";
    light |= node.text.rfind("Light : ", 0) == 0;
  }
  EXPECT_TRUE(object);
  EXPECT_TRUE(key);
  EXPECT_TRUE(mesh);
  EXPECT_TRUE(light);
  const int count = d->TreeCount(reader::IDC_TREE);
  const platform::ui::TreeItem top = d->TreeChildren(reader::IDC_TREE, 0)[0];
  const platform::ui::TreeItem child = d->TreeChildren(reader::IDC_TREE, top)[0];
  // Counted before the drag, to tell an item dropped from the view from a frame removed from the
  // scene.
  const size_t sceneChildren = reader::GetSceneFrame()->GetChildren().size();
  // Dropping the child on the top item takes it out of the tree: the count falls and its handle no
  // longer has a text.
  d->DragTreeItem(reader::IDC_TREE, child, top);
  EXPECT_LT(d->TreeCount(reader::IDC_TREE), count);
  EXPECT_EQ(d->TreeGetText(reader::IDC_TREE, child), nullptr);
  EXPECT_EQ(reader::GetSceneFrame()->GetChildren().size(), sceneChildren);  // the scene stays
  // Refresh makes a new dialog at the same place, filled again.
  d->MoveTo(123, 45);
  reader::RefreshSceneTree();
  Dialog* fresh = reader::SceneTreeDialog();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->X(), 123);
  EXPECT_EQ(fresh->Y(), 45);
  // The count is back to that before the drag, because the refill reads the scene, where the
  // dropped frame still is.
  EXPECT_EQ(fresh->TreeCount(reader::IDC_TREE), count);
  fresh->Click(reader::IDC_TREE_OK);
  EXPECT_EQ(reader::SceneTreeDialog(), nullptr);
}

// The texts of an item's children.
std::vector<std::string> ChildTexts(Dialog* d, platform::ui::TreeItem item) {
  std::vector<std::string> texts;
  for (platform::ui::TreeItem child : d->TreeChildren(reader::IDC_TREE, item))
    texts.push_back(d->TreeGetText(reader::IDC_TREE, child));
  return texts;
}

// The first item whose text starts with the prefix, or 0.
platform::ui::TreeItem FindItem(Dialog* d, const std::string& prefix) {
  // The first match in stored order wins. As 0 also names the top level for TreeChildren, callers
  // must check the result before passing it on.
  for (const auto& node : d->Controls()[0].tree)
    if (node.text.rfind(prefix, 0) == 0) return node.handle;
  return 0;
}

// The open view shows what the scene holds after every load: the user visual an immediate
// or coloured model draws with, and the footballer's object records with their keys.
TEST_F(Dialogs, TheSceneViewShowsEveryRecordAfterEveryLoad) {
  // The view is opened once, before the loads, and not asked for again, so what it shows later
  // comes from the loads themselves.
  reader::OnCommand(reader::CMD_TREE_VIEW);
  ASSERT_NE(reader::SceneTreeDialog(), nullptr);
  const struct {
    int command;
    std::vector<std::string> files;
  } loads[] = {{reader::CMD_LOAD_LWO_IMMEDIATE, {Stock("samples/sphere.lwo")}},
               {reader::CMD_LOAD_MSH_COLOURED, {Stock("samples/coloured.msh")}}};
  for (const auto& load : loads) {
    SCOPED_TRACE(load.files[0]);
    AnswerFiles(load.files);
    reader::OnCommand(load.command);
    ASSERT_NE(reader::Viewer_State().userVisual, nullptr);
    // Asked for again after each load instead of keeping a pointer, since refreshing the view
    // makes a new dialog.
    Dialog* d = reader::SceneTreeDialog();
    ASSERT_NE(d, nullptr);
    const platform::ui::TreeItem mesh = FindItem(d, "Frame : Mesh");
    ASSERT_NE(mesh, 0);
    const std::vector<std::string> below = ChildTexts(d, mesh);
    EXPECT_EQ(std::count_if(below.begin(), below.end(), [](const std::string& t) { return t.rfind("Visual : ", 0) == 0; }),
              1);
  }
  // The footballer's torso: its object line with its parent and key count, then one line
  // per key, under the frame that carries it.
  Dialog* d = reader::SceneTreeDialog();
  const platform::ui::TreeItem torso = FindItem(d, "MED_TORSO : Object (");
  ASSERT_NE(torso, 0);
  const reader::FootballConfig& football = reader::Football_Config();
  const SceneAnimation* preview = football.previewAnimation;
  const SceneObject* object = nullptr;
  // The expected line is built from the record itself, so the test does not depend on the stock
  // animation's numbers. The name is tested for null first, as a std::string must not be made from
  // a null pointer.
  for (int32_t i = 0; i < preview->objectCount; ++i)
    if (preview->objects[i].fileName && std::string(preview->objects[i].fileName) == "MED_TORSO") object = &preview->objects[i];
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(std::string(d->TreeGetText(reader::IDC_TREE, torso)),
            "MED_TORSO : Object (" + std::to_string(object->loadNumber) + "), Parent(" +
                std::to_string(object->parentIndex) + "), Frames(" + std::to_string(object->keyCount) + ")");
  const std::vector<std::string> keys = ChildTexts(d, torso);
  // Has to hold before going on, because the first entry is read below.
  ASSERT_EQ(keys.size(), static_cast<size_t>(object->keyCount));
  char first[256];
  const MotionKey& k = object->keys[0];
  std::snprintf(first, sizeof first, "Key Frame (%i) : Pos(%.3f, %.3f, %.3f), H(%.3f), P(%.3f), B(%.3f), Scale(%.3f, %.3f, %.3f)",
                k.frame, k.position[0], k.position[1], k.position[2], k.heading, k.pitch, k.bank, k.scale[0], k.scale[1],
                k.scale[2]);
  EXPECT_EQ(keys[0], first);
  d->Click(reader::IDC_TREE_OK);
}

TEST_F(Dialogs, TextureWrapFlagsGoInAndOut) {
  // Every flag starts clear but Y up, so the three toggles show both directions: one flag cleared,
  // two set. The axis index runs X, Y, Z as 0, 1, 2.
  PlanarWrapFlips flips = {};
  flips.axis[1].up = 1;
  OnDialog("Planar Texture Wrap options", [](Dialog& d) {
    EXPECT_TRUE(d.IsItemChecked(1089));  // Y up
    d.Click(1089);
    d.Click(1093);  // Z scale V
    d.Click(1084);  // X direction
    d.Click(reader::IDC_WRAP_OK);
  });
  reader::AskTextureWrap(&flips);
  EXPECT_EQ(flips.axis[1].up, 0);
  EXPECT_EQ(flips.axis[2].vScale, 1);
  EXPECT_EQ(flips.axis[0].direction, 1);
}

TEST_F(Dialogs, AnimationOrderingSetsTheOrderAndItsCloseBoxChangesNothing) {
  // The order and the shortcut are globals that the dialog changes at once, so they are saved here
  // and put back at the end.
  const int32_t order = AnimRotationOrder;
  const uint8_t shortcut = AnimZXYShortcut;
  // Other modeless dialogs may be open already, so the test compares with this count and not with
  // zero.
  const size_t before = platform::ui::ModelessDialogs().size();
  reader::ShowAnimOrder();
  reader::ShowAnimOrder();  // a new one at every call
  ASSERT_EQ(platform::ui::ModelessDialogs().size(), before + 2);
  Dialog* d = platform::ui::ModelessDialogs().back();
  // The close box leaves the dialog open as well as the order unchanged; the same pointer is used
  // for the rest of the test.
  d->Click(platform::ui::DIALOG_CANCEL);
  EXPECT_EQ(AnimRotationOrder, order);
  const struct {
    int id;
    int32_t order;
  } table[] = {{reader::IDC_ORDER_XYZ, ANIM_ORDER_XYZ}, {reader::IDC_ORDER_XZY, ANIM_ORDER_XZY},
               {reader::IDC_ORDER_YXZ, ANIM_ORDER_YXZ}, {reader::IDC_ORDER_YZX, ANIM_ORDER_YZX},
               {reader::IDC_ORDER_ZXY, ANIM_ORDER_ZXY}, {reader::IDC_ORDER_ZYX, ANIM_ORDER_ZYX}};
  // Each click takes effect without OK. The last check looks at one other button, ZYX in the XYZ
  // row and XYZ in the rest, to see that the choice is exclusive.
  for (const auto& row : table) {
    d->Click(row.id);
    EXPECT_EQ(AnimRotationOrder, row.order);
    EXPECT_TRUE(d->IsItemChecked(row.id));
    EXPECT_FALSE(d->IsItemChecked(row.id == reader::IDC_ORDER_XYZ ? reader::IDC_ORDER_ZYX : reader::IDC_ORDER_XYZ));
  }
  d->Click(reader::IDC_ZXY_SHORTCUT);
  EXPECT_NE(AnimZXYShortcut, shortcut);
  // Closing the newer dialog makes the older one the last in the list, so the next line closes
  // that and the count returns to where it began.
  d->Click(reader::IDC_ORDER_OK);
  platform::ui::ModelessDialogs().back()->Click(reader::IDC_ORDER_OK);
  EXPECT_EQ(platform::ui::ModelessDialogs().size(), before);
  AnimRotationOrder = order;
  AnimZXYShortcut = shortcut;
}

// The selection goes in and out: the 1 passed in is the entry marked at the opening, and OK
// replaces it with 2. In the second round entry 0 is selected but cancelled, so the variable must
// still hold 2.
TEST_F(Dialogs, StringBoxAnswersTheSelectionOnOkOnly) {
  const char* strings[] = {"one", "two", "three"};
  // The dialog takes the given title at its opening.
  OnDialog("Pick", [](Dialog& d) {
    EXPECT_EQ(d.ListCount(reader::IDC_STRING_LIST), 3);
    EXPECT_EQ(d.ListGetSelection(reader::IDC_STRING_LIST), 1);
    d.Select(reader::IDC_STRING_LIST, 2);
    d.Click(platform::ui::DIALOG_OK);
  });
  int selection = 1;
  EXPECT_TRUE(reader::AskStringFromList("Pick", strings, 3, &selection));
  EXPECT_EQ(selection, 2);
  OnDialog("Pick", [](Dialog& d) {
    d.Select(reader::IDC_STRING_LIST, 0);
    d.Click(platform::ui::DIALOG_CANCEL);
  });
  EXPECT_FALSE(reader::AskStringFromList("Pick", strings, 3, &selection));
  EXPECT_EQ(selection, 2);
}

}  // namespace
