// The menu runtime driven as a frame drives it: the mouse and keys set, then one window
// update. Clicks, toggles, sliders, fades, highlight links, keyboard links and drawing.
#include <string>

#include "Frontend.h"
#include "MenuTestSupport.h"

using menutest::MenuTest;

namespace {

// Count is a plain function without user data, so its record has to live at file scope. SetUp
// resets both variables, or one test's clicks would count in the next.
int gCalls = 0;
// No button here uses -100, and a button without an ID carries -1, so this value can only mean
// that nothing has called back yet.
int gLastId = -100;
void Count(MenuButton* button) {
  gCalls++;
  gLastId = button->id;
}

// A button block: 40 x 20 hit rectangle centred at (x, y), both states defined.
std::string ClickBlock(int number, int id, int x, int y, const std::string& extra = "") {
  // The extra lines stand before the first BUTTON_STAGE, which suits keys of the whole button such
  // as NAME, HIGHLIGHT or DOWN. Both states get the same place and size, so the hit area does not
  // shift when the state changes.
  return "Button" + std::to_string(number) + "\n{\nID " + std::to_string(id) + "\nTYPE CLICK\nFUNCTION Count\n" + extra +
         "BUTTON_STAGE BUTTON_NORMAL\nXPOS " + std::to_string(x) + "\nYPOS " + std::to_string(y) +
         "\nSELECTION_WIDTH 40\nSELECTION_HEIGHT 20\nBUTTON_STAGE BUTTON_HIGHLIGHTED\nXPOS " + std::to_string(x) +
         "\nYPOS " + std::to_string(y) + "\nSELECTION_WIDTH 40\nSELECTION_HEIGHT 20\n}\n";
}

class MenuRuntime : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    gCalls = 0;
    gLastId = -100;
    // A script's FUNCTION name is turned into a table index during loading, so the callback has to
    // be registered before Load runs.
    Menu_RegisterCallback(Count, "Count");
  }
  // The default window is centred and as large as the 640 x 480 screen. Its top-left corner is
  // therefore (0, 0), and script coordinates equal mouse coordinates.
  MenuWindow* Load(const std::string& buttons, const std::string& window = "XPOS -1\nYPOS -1\nWIDTH 640\nHEIGHT 480\n") {
    Put("menu.txt", Script(buttons, window));
    MenuWindow* loaded = Menu_Load("menu.txt");
    if (loaded) Menu_OpenWindow(loaded);
    return loaded;
  }
  // One frame: the mouse as given, then the update; the release is cleared as the frame ends.
  static void Frame(MenuWindow* window, int x, int y, bool down = false, bool released = false) {
    Mouse(x, y, down, released);
    Menu_UpdateWindow(window);
    Input_ClearMouseRelease();
  }
  // A fresh press is a key that is down now and was up before. Frame does not age these arrays, so
  // the press is seen again in each later frame until the test changes them.
  static void PressKey(int key) {
    Input_PreviousKeyState[key] = 0;
    Input_KeyState[key] = 0x80;
  }
};

}  // namespace

TEST_F(MenuRuntime, AClickCallsBackOncePerReleaseAndConsumesIt) {
  MenuWindow* window = Load(ClickBlock(0, 5, 100, 100) + ClickBlock(1, 6, 100, 100));
  ASSERT_NE(window, nullptr);
  Frame(window, 105, 95);
  EXPECT_EQ(gCalls, 0);
  EXPECT_EQ(window->buttons[0].state, BUTTON_HIGHLIGHTED);
  EXPECT_EQ(Menu_GetHoveredButton(), &window->buttons[1]);  // the last one hit

  // Mouse and update are called directly because Frame clears the release itself, which would hide
  // whether the button consumed it.
  Mouse(105, 95, false, true);
  Menu_UpdateWindow(window);
  // Both buttons lie under the pointer; the first takes the release, the second sees none.
  EXPECT_EQ(gCalls, 1);
  EXPECT_EQ(gLastId, 5);
  EXPECT_EQ(window->lastChosen, 5);
  EXPECT_EQ(Input_GetMouseButtons()->leftReleased, 0);
  // The second update runs without a new Mouse call. Had the release survived the first one, the
  // count would go to 2.
  Menu_UpdateWindow(window);
  EXPECT_EQ(gCalls, 1);

  Frame(window, 300, 300);
  EXPECT_EQ(window->buttons[0].state, BUTTON_NORMAL);
  EXPECT_EQ(Menu_GetHoveredButton(), nullptr);
}

TEST_F(MenuRuntime, TheHitRectangleIncludesItsEdges) {
  MenuWindow* window = Load(ClickBlock(0, 1, 100, 100));
  ASSERT_NE(window, nullptr);
  // A rectangle of 40 x 20 around (100, 100) reaches from 80 to 120 and from 90 to 110. Two
  // opposite corners must hit, and one pixel further out on each side must miss.
  const struct {
    int x, y;
    bool hit;
  } cases[] = {{80, 90, true}, {120, 110, true}, {79, 100, false}, {121, 100, false}, {100, 89, false}, {100, 111, false}};
  for (const auto& c : cases) {
    Frame(window, c.x, c.y);
    EXPECT_EQ(Menu_GetHoveredButton() != nullptr, c.hit) << c.x << "," << c.y;
  }
}

TEST_F(MenuRuntime, AHighlightLinkLightsTheButtonWithThatId) {
  // The linked button stands first in the list but carries ID 21.
  const std::string glow =
      "Button0\n{\nID 21\nTYPE STATIC\nBUTTON_STAGE BUTTON_NORMAL\nBUTTON_STAGE BUTTON_HIGHLIGHTED\n}\n";
  // HIGHLIGHT names an ID, not a list position: the glow stands at index 0 while the link says 21.
  // The glow has no rectangle of its own and changes state through the link alone.
  MenuWindow* window = Load(glow + ClickBlock(1, 0, 100, 100, "HIGHLIGHT 21\n"));
  ASSERT_NE(window, nullptr);
  Frame(window, 100, 100);
  EXPECT_EQ(window->buttons[0].state, BUTTON_HIGHLIGHTED);
  Frame(window, 300, 300);
  EXPECT_EQ(window->buttons[0].state, BUTTON_NORMAL);
}

TEST_F(MenuRuntime, AnInvalidButtonStaysInvalidUntilSetFromOutside) {
  MenuWindow* window = Load(ClickBlock(0, 41, 100, 100, "NAME TICK\n"));
  ASSERT_NE(window, nullptr);
  // The state is set by the button's name, without passing the window. From here neither hovering,
  // a release nor leaving the rectangle may change it.
  Menu_SetStateByName("TICK", BUTTON_INVALID);
  Frame(window, 100, 100, false, true);
  EXPECT_EQ(gCalls, 0);
  EXPECT_EQ(window->buttons[0].state, BUTTON_INVALID);
  Frame(window, 300, 300);
  EXPECT_EQ(window->buttons[0].state, BUTTON_INVALID);
  Menu_SetStateByName("TICK", BUTTON_NORMAL);
  Frame(window, 100, 100, false, true);
  EXPECT_EQ(gCalls, 1);
  // An unknown name changes nothing and is reported on the error stream.
  const std::string log = Stderr([] { Menu_SetStateByName("NOTHING", BUTTON_NORMAL); });
  EXPECT_NE(log.find("Warning"), std::string::npos);
}

TEST_F(MenuRuntime, AToggleShowsItsBoundValue) {
  MenuWindow* window = Load(
      "Button0\n{\nID 2\nNAME FLAGS\nTYPE TOGGLE\nFUNCTION Count\nBUTTON_STAGE BUTTON_NORMAL\nXPOS 100\nYPOS 100\n"
      "SELECTION_WIDTH 20\nSELECTION_HEIGHT 20\nBUTTON_STAGE BUTTON_PRESSED\nXPOS 100\nYPOS 100\n"
      "SELECTION_WIDTH 20\nSELECTION_HEIGHT 20\n}\n");
  ASSERT_NE(window, nullptr);
  // Without a bound value the toggle has nothing to flip, so a release right on top of it does not
  // even reach the callback.
  Frame(window, 100, 100, false, true);  // not bound: deaf
  EXPECT_EQ(gCalls, 0);
  float value = 0.0f;
  Menu_BindValue(Menu_FindButton("FLAGS"), &value);
  // Binding to no button must be harmless, since Menu_FindButton can return null for an unknown
  // name.
  Menu_BindValue(nullptr, &value);
  // The pointer is off the button here, so the state comes from the value alone: 0 shows as
  // pressed, 1 as normal.
  Frame(window, 300, 300);
  EXPECT_EQ(window->buttons[0].state, BUTTON_PRESSED);
  // The click flips the bound float from 0 to 1, and the same update already shows the new state.
  // The next click takes it back to 0.
  Frame(window, 100, 100, false, true);
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(window->buttons[0].state, BUTTON_NORMAL);
  EXPECT_EQ(gCalls, 1);
  EXPECT_EQ(window->lastChosen, 2);
  Frame(window, 100, 100, false, true);
  EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(window->buttons[0].state, BUTTON_PRESSED);
}

namespace {

// A slider of 10 inner cells of 16 pixels centred at x 320: it spans 224..416 (192 wide),
// its track starts at 320 - (80 - 0) = 240 and is 160 long.
const char kSlider[] =
    "Button0\n{\nID 3\nNAME SLIDE\nTYPE SLIDEBAR\nFUNCTION Count\nWIDTH 10\nSPRITE_WIDTH 16\nSPRITE_HEIGHT 16\n"
    "BUTTON_STAGE BUTTON_NORMAL\nXPOS 320\nYPOS 200\nSELECTION_HEIGHT 16\n}\n";

}  // namespace

TEST_F(MenuRuntime, AShortSliderPressStepsOneCellTowardThePointer) {
  MenuWindow* window = Load(kSlider);
  ASSERT_NE(window, nullptr);
  float value = 0.5f;
  Menu_BindValue(Menu_FindButton("SLIDE"), &value);
  // The knob's centre: left 224 + 8 + 160 x 0.5 = 312.
  for (int i = 0; i < 3; i++) Frame(window, 400, 200, true);
  // A release after a short press moves the value by one cell, 1 / 10. The pointer at 400 is right
  // of the knob at 312, so 0.5 becomes 0.6.
  Frame(window, 400, 200, false, true);
  EXPECT_NEAR(value, 0.6f, 1e-6);
  Frame(window, 230, 200);  // the button up: the hold starts again
  // At 0.6 the knob's centre is 224 + 8 + 96 = 328. The pointer at 230 lies to its left, so this
  // press steps down to 0.5.
  for (int i = 0; i < 3; i++) Frame(window, 230, 200, true);
  Frame(window, 230, 200, false, true);
  EXPECT_NEAR(value, 0.5f, 1e-6);
  // Short presses never capture the pointer; -1 means that no slider holds it.
  EXPECT_EQ(Menu_GetResources()->capturedSlider, -1.0f);
  // A step to the right from 1.0 would give 1.1, so the result has to be limited to the end of the
  // range.
  value = 1.0f;
  Frame(window, 400, 200);
  Frame(window, 400, 200, true);
  Frame(window, 400, 200, false, true);
  EXPECT_EQ(value, 1.0f);  // held at the end
  EXPECT_GT(gCalls, 0);
}

TEST_F(MenuRuntime, AHeldSliderFollowsThePointerAndCapturesIt) {
  MenuWindow* window = Load(std::string(kSlider) + ClickBlock(1, 9, 500, 400));
  ASSERT_NE(window, nullptr);
  float value = 0.5f;
  Menu_BindValue(Menu_FindButton("SLIDE"), &value);
  // The update counts how long the button is held. Up to four updates nothing moves, because the
  // press may still turn out to be a single step.
  for (int i = 0; i < 4; i++) Frame(window, 280, 200, true);
  EXPECT_EQ(value, 0.5f);  // four updates are still a press
  EXPECT_EQ(Menu_GetResources()->capturedSlider, -1.0f);
  // The fifth held update turns the press into a drag. The value is now read straight from the
  // track: (280 - 240) / 160 = 0.25.
  Frame(window, 280, 200, true);
  EXPECT_NEAR(value, (280.0f - 240.0f) / 160.0f, 1e-6);
  // The capture is recorded as the slider's ID, kept in a float.
  EXPECT_EQ(Menu_GetResources()->capturedSlider, 3.0f);
  // Dragged onto the click button and beyond the track: the slider keeps the pointer.
  Frame(window, 500, 400, true);
  // The pointer at 500 would give (500 - 240) / 160 = 1.625, which is cut to 1.
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(window->buttons[1].state, BUTTON_NORMAL);
  EXPECT_EQ(Menu_GetHoveredButton(), &window->buttons[0]);
  // Both buttons share Count, so the last ID tells them apart. It is already 3 before any release,
  // which shows that dragging itself calls back.
  EXPECT_EQ(gLastId, 3);  // the click button heard nothing
  // The release ends the capture even though 450 lies beyond the slider's right edge at 416. Only
  // then can the click button be highlighted again.
  Frame(window, 450, 200, false, true);
  EXPECT_EQ(gLastId, 3);
  EXPECT_EQ(Menu_GetResources()->capturedSlider, -1.0f);
  Frame(window, 500, 400);
  EXPECT_EQ(window->buttons[1].state, BUTTON_HIGHLIGHTED);
}

TEST_F(MenuRuntime, ASliderWithoutCellsIsInert) {
  MenuWindow* window = Load(
      "Button0\n{\nID 3\nNAME SLIDE\nTYPE SLIDEBAR\nWIDTH 0\nSPRITE_WIDTH 16\nBUTTON_STAGE BUTTON_NORMAL\nXPOS 100\n"
      "YPOS 100\nSELECTION_HEIGHT 16\n}\n");
  ASSERT_NE(window, nullptr);
  float value = 0.5f;
  Menu_BindValue(Menu_FindButton("SLIDE"), &value);
  // Eight held updates go past the four of a short press, and the release follows. Both ways of
  // changing the value are thus tried with no cell to step by and a track of length 0.
  for (int i = 0; i < 8; i++) Frame(window, 100, 100, true);
  Frame(window, 100, 100, false, true);
  EXPECT_EQ(value, 0.5f);
  EXPECT_EQ(Menu_GetHoveredButton(), nullptr);
  Menu_DrawWindow(window, 1.0f);
}

TEST_F(MenuRuntime, AHighlightFadesInAndBackToNormal) {
  MenuWindow* window = Load(
      "Button0\n{\nID 21\nTYPE HIGHLIGHT\nTEXTURE_AMOUNT_INC 0.25\nTEXTURE_AMOUNT_MIN 0\nTEXTURE_AMOUNT_MAX 1\n"
      "BUTTON_STAGE BUTTON_NORMAL\nXPOS 100\nYPOS 100\nSELECTION_WIDTH 20\nSELECTION_HEIGHT 20\nTEXTURE_AMOUNT 0\n"
      "BUTTON_STAGE BUTTON_HIGHLIGHTED\nXPOS 100\nYPOS 100\nSELECTION_WIDTH 20\nSELECTION_HEIGHT 20\nTEXTURE_AMOUNT 0\n}\n");
  ASSERT_NE(window, nullptr);
  // The reference looks into the window's own button list, so it shows each update's result
  // without another lookup.
  const MenuButton& glow = window->buttons[0];
  Frame(window, 100, 100);
  EXPECT_EQ(glow.state, BUTTON_HIGHLIGHTED);
  EXPECT_EQ(Menu_GetHoveredButton(), nullptr);  // a highlight is never hovered
  EXPECT_FLOAT_EQ(glow.amount[BUTTON_HIGHLIGHTED], 0.25f);
  // The amount climbs by 0.25 an update from 0.25 to 1. The two updates left over must not pass
  // the maximum, and the fade speed drops to 0.
  for (int i = 0; i < 5; i++) Frame(window, 100, 100);
  EXPECT_FLOAT_EQ(glow.amount[BUTTON_HIGHLIGHTED], 1.0f);
  EXPECT_EQ(glow.fadeSpeed, 0.0f);
  Frame(window, 300, 300);
  EXPECT_FLOAT_EQ(glow.amount[BUTTON_HIGHLIGHTED], 0.75f);
  // From 0.75 these three updates lead to 0.5, 0.25 and 0. Standing exactly at the minimum still
  // counts as highlighted; the state ends one update later, when the amount would go below it.
  for (int i = 0; i < 3; i++) Frame(window, 300, 300);
  EXPECT_EQ(glow.state, BUTTON_HIGHLIGHTED);
  Frame(window, 300, 300);  // below the minimum
  EXPECT_EQ(glow.state, BUTTON_NORMAL);
  EXPECT_FLOAT_EQ(glow.amount[BUTTON_HIGHLIGHTED], 0.0f);
}

TEST_F(MenuRuntime, CursorKeysMoveThePointerOnlyFromAHoveredButton) {
  MenuWindow* window = Load(ClickBlock(0, 1, 100, 100, "DOWN 2\nRIGHT 7\n") + ClickBlock(1, 2, 100, 200, "UP 1\n"));
  ASSERT_NE(window, nullptr);
  PressKey(KEY_CURSORDOWN);
  Frame(window, 300, 300);  // nothing hovered
  EXPECT_EQ(Input_GetMouseX(), 300);
  EXPECT_EQ(Input_GetMouseY(), 300);
  // The key still counts as freshly pressed. Hovering is settled before the keys are looked at, so
  // one update both finds ID 1 under the pointer and follows its DOWN link to the centre of ID 2.
  Frame(window, 100, 100);
  EXPECT_EQ(Input_GetMouseX(), 100);
  EXPECT_EQ(Input_GetMouseY(), 200);
  Input_PreviousKeyState[KEY_CURSORDOWN] = 0x80;  // held, not pressed
  Frame(window, 100, 100);
  EXPECT_EQ(Input_GetMouseY(), 100);
  // The down key is let go first, so only the right key can move the pointer in the next frame.
  Input_KeyState[KEY_CURSORDOWN] = 0;
  PressKey(KEY_CURSORRIGHT);  // a link to an ID that no button carries
  const std::string log = Stderr([&] { Frame(window, 100, 100); });
  EXPECT_NE(log.find("Warning"), std::string::npos);
  EXPECT_EQ(Input_GetMouseX(), 100);
}

TEST_F(MenuRuntime, ThePointerGoesToTheButtonInASmallWindow) {
  MenuWindow* window =
      Load(ClickBlock(0, 1, 120, 165) + ClickBlock(1, 2, 280, 165), "XPOS -1\nYPOS -1\nWIDTH 400\nHEIGHT 200\n");
  ASSERT_NE(window, nullptr);
  // The corner is (320 - 200, 240 - 100) = (120, 140). The button's place (280, 165) is relative
  // to it, which gives (400, 305) on the screen.
  Menu_MovePointerToButton(window, 2);
  // The window's top-left corner is (120, 140).
  EXPECT_EQ(Input_GetMouseX(), 400);
  EXPECT_EQ(Input_GetMouseY(), 305);
  // Clicking at that very point shows that the hit test adds the same window offset as the pointer
  // move.
  Frame(window, 400, 305, false, true);
  EXPECT_EQ(gLastId, 2);
}

TEST_F(MenuRuntime, ButtonsDrawTheirStateImageAtTheirPlace) {
  PutBmp("n.bmp", 20, 10);
  MenuWindow* window = Load(
      "Button0\n{\nTYPE STATIC\nBUTTON_STAGE BUTTON_NORMAL\nXPOS 100\nYPOS 50\nBMP n.bmp\n}\n"
      "Button1\n{\nTYPE STATIC\nBUTTON_STAGE BUTTON_HIGHLIGHTED\nXPOS 300\nYPOS 50\nBMP n.bmp\n}\n",
      "XPOS 320\nYPOS 250\nWIDTH 640\nHEIGHT 480\n");
  ASSERT_NE(window, nullptr);
  // Clearing to 0 first means that a pixel other than 0 can only come from the drawing that
  // follows.
  DirectDraw_Clear(nullptr, 0);
  Menu_DrawAll(1.0f);
  // The window's top is at 10: the image covers 90..109 x 55..64.
  platform::display::Surface* back = DirectDraw_GetBackSurface();
  platform::display::LockedArea area;
  ASSERT_EQ(back->Lock(nullptr, platform::display::LOCK_READONLY | platform::display::LOCK_WAIT, &area), platform::Result::Ok);
  // The pitch counts bytes and a pixel takes two of them. The lambda refers to area itself, so it
  // also reads correctly after the second lock has filled it again.
  const auto pixel = [&](int x, int y) {
    return *reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(area.bits) + y * area.pitch + x * 2);
  };
  EXPECT_NE(pixel(90, 55), 0);
  EXPECT_NE(pixel(109, 64), 0);
  EXPECT_EQ(pixel(89, 55), 0);
  EXPECT_EQ(pixel(90, 54), 0);
  EXPECT_EQ(pixel(300, 60), 0);  // a state that is not current is not drawn
  back->Unlock();
  Menu_CloseWindow(window);
  // The picture from the first pass is still in the back buffer. Without this clear the closed
  // window would seem to be drawn.
  DirectDraw_Clear(nullptr, 0);
  Menu_DrawAll(1.0f);
  ASSERT_EQ(back->Lock(nullptr, platform::display::LOCK_READONLY | platform::display::LOCK_WAIT, &area), platform::Result::Ok);
  EXPECT_EQ(pixel(100, 60), 0);  // closed windows draw nothing
  back->Unlock();
}

TEST_F(MenuRuntime, TextIsLaidOutByJustification) {
  // A width of 200 around x 300; a text 50 wide.
  PutBmp("font.bmp", 100, 190);
  const char text[] = "ABCDE";
  Font* font = Font_Load("font.bmp");
  ASSERT_NE(font, nullptr);
  const int t = Font_GetStringWidth(font, "%s", text);
  const int half = Font_GetHeight(font) / 2;
  // With t = 50 the expected x values are 300, 250, 275 and 295. A width of -1 ignores the given x
  // and centres the text on the screen.
  const struct {
    int justify, width, x;
  } cases[] = {{JUSTIFY_LEFT, 200, 300},
               {JUSTIFY_RIGHT, 200, 300 - t},
               {JUSTIFY_CENTRE, 200, 300 + (200 - t) / 2 - 100},
               {JUSTIFY_CENTRE, -1, (kWidth - t) / 2}};
  for (const auto& c : cases) {
    int x = 0, y = 0;
    Menu_LayoutText(text, font, c.justify, 300, 40, &x, &y, c.width);
    EXPECT_EQ(x, c.x) << c.justify << " " << c.width;
    EXPECT_EQ(y, 40 - half);
  }
  // The font was loaded directly and not through the menu's font list, so the test has to remove
  // it itself.
  Font_Remove(font);
}

// A script wiring the front end's start callback by name (no stock script does): clicking
// its button with ID 4 starts a match for one player.
TEST_F(MenuRuntime, AScriptWiresTheFrontEndsStartByName) {
  // This must come before Load, because the script's FUNCTION name is looked up among the
  // callbacks registered by then.
  Stderr([] { Frontend_Initialise(); });
  MenuWindow* window = Load(
      "Button0\n{\nID 4\nFUNCTION FRONTEND_StartGame\nBUTTON_STAGE BUTTON_NORMAL\nXPOS 100\nYPOS 100\n"
      "SELECTION_WIDTH 40\nSELECTION_HEIGHT 20\n}\n");
  ASSERT_NE(window, nullptr);
  // A known menu is set first, so that the -1 after the click is a visible change.
  Frontend_SetCurrentMenu(FRONTEND_EXHIBITION);
  Frame(window, 100, 100, false, true);
  EXPECT_EQ(Frontend_GetCurrentMenu(), -1);
  EXPECT_EQ(Frontend_GetMatchMode(), 1);
  Frontend_SetCurrentMenu(FRONTEND_MAIN);
}
