// Menu scripts loaded into windows: block order, keys and values, state slots, shared pools,
// the finishing of toggles, sliders and text windows, and full pools.
#include <cstring>
#include <string>

#include "MenuTestSupport.h"
#include "TextWindow.h"

using menutest::MenuTest;
namespace fs = std::filesystem;

namespace {

class MenuScripts : public MenuTest {
 protected:
  // Each call writes the same script file again. Windows loaded earlier keep their own data, so a
  // test can load several in a row. The window is loaded but not opened.
  MenuWindow* LoadButtons(const std::string& buttons) {
    Put("menu.txt", Script(buttons));
    return Menu_Load("menu.txt");
  }
  // A font sheet: 10 x 19 cells of 8 x 12, every character 8 pixels wide.
  void PutFont(const std::string& name) { PutBmp(name, 80, 228); }
};

// The tests that register this look only at names and table positions, so it has nothing to do.
void Callback(MenuButton*) {}

}  // namespace

TEST_F(MenuScripts, BlocksArePackedInNumberOrder) {
  // The script lists 9 before 7 and leaves gaps. Blocks are looked up by number, so 7 comes first,
  // and the gaps take no place in the list.
  MenuWindow* window = LoadButtons("Button9\n{\nID 9\n}\nButton7\n{\nID 7\n}\nButton60\n{\nID 60\n}\n");
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->buttonCount, 2);  // Button60 is past the last block read
  EXPECT_EQ(window->buttons[0].id, 7);
  EXPECT_EQ(window->buttons[1].id, 9);
  // The search goes by the ID in the script, which need not match the index: ID 9 stands at index
  // 1.
  EXPECT_EQ(Menu_FindButtonById(window, 9), &window->buttons[1]);
  EXPECT_EQ(Menu_FindButtonById(window, 8), nullptr);
}

TEST_F(MenuScripts, TheWindowTakesItsPlaceAndBackground) {
  PutBmp("bg.bmp", 64, 32);
  Put("a.txt", Script("", "XPOS -1\nYPOS 100\nWIDTH 400\nHEIGHT 200\nBMP bg.bmp\nTEXTURE_AMOUNT 0.5\n"));
  // This window leaves out its position, to set an absent key apart from an explicit -1.
  Put("b.txt", Script("", "WIDTH 10\n"));
  MenuWindow* a = Menu_Load("a.txt");
  MenuWindow* b = Menu_Load("b.txt");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->x, 320);  // -1: the screen's centre
  EXPECT_EQ(a->y, 100);
  EXPECT_EQ(a->width, 400);
  EXPECT_FLOAT_EQ(a->backgroundAmount, 0.5f);
  ASSERT_GE(a->background, 0);
  EXPECT_EQ(Image_GetWidth(Menu_GetImage(a->background)), 64u);
  EXPECT_EQ(b->x, 0);  // absent: 0
  // -1 means no background image; 0 would be a real slot in the image pool.
  EXPECT_EQ(b->background, -1);
  int left = 0, top = 0;
  // The position is the window's centre, so the corner is 320 - 200 = 120 and 100 - 100 = 0.
  Menu_GetWindowOrigin(a, &left, &top);
  EXPECT_EQ(left, 120);
  EXPECT_EQ(top, 0);
  EXPECT_EQ(Menu_GetResources()->windows[0], a);
  EXPECT_EQ(Menu_GetResources()->windows[1], b);
}

TEST_F(MenuScripts, AnUnreadableScriptGivesNoWindowAndWindowCallsIgnoreIt) {
  EXPECT_EQ(Menu_Load("missing.txt"), nullptr);
  // A failed load must not leave a registered window behind, or the slot would be lost to later
  // loads.
  for (MenuWindow* window : Menu_GetResources()->windows) EXPECT_EQ(window, nullptr);
  // Menu_Load returns null on failure, so each call that takes a window has to accept null and do
  // nothing.
  Menu_OpenWindow(nullptr);
  Menu_CloseWindow(nullptr);
  Menu_DrawWindow(nullptr, 1.0f);
  Menu_UpdateWindow(nullptr);
  Menu_SetViewportToWindow(nullptr);
  Menu_FreeWindow(nullptr);
}

TEST_F(MenuScripts, DefaultsAreThoseOfAZeroedButton) {
  MenuWindow* window = LoadButtons("Button0\n{\n}\n");
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->buttonCount, 1);
  const MenuButton& b = window->buttons[0];
  EXPECT_EQ(b.state, BUTTON_NORMAL);
  EXPECT_STREQ(b.name, "");
  // For IDs, links, callbacks and pool slots -1 stands for none, because 0 is a valid value for
  // each of them.
  EXPECT_EQ(b.id, -1);
  EXPECT_EQ(b.type, BUTTON_CLICK);
  EXPECT_EQ(b.width, -1);
  EXPECT_EQ(b.spriteWidth, 0);
  EXPECT_EQ(b.highlight, -1);
  EXPECT_EQ(b.function, -1);
  EXPECT_EQ(b.up, -1);
  EXPECT_EQ(b.right, -1);
  EXPECT_EQ(b.amountInc, 0.0f);
  EXPECT_EQ(b.amountMin, 0.0f);
  EXPECT_EQ(b.amountMax, 0.0f);
  EXPECT_EQ(b.bound, nullptr);
  EXPECT_EQ(b.textWindow, nullptr);
  for (int s = 0; s < MENU_STATES; s++) {
    // Without a BUTTON_STAGE line no state is defined, yet the slots still hold usable defaults:
    // LS_Max for no text, and an amount of 1.
    EXPECT_EQ(b.defined[s], 0);
    EXPECT_EQ(b.resource[s], -1);
    EXPECT_EQ(b.font[s], -1);
    EXPECT_EQ(b.text[s], LS_Max);
    EXPECT_EQ(b.amount[s], 1.0f);
    EXPECT_EQ(b.selectionWidth[s], -1);
  }
}

TEST_F(MenuScripts, KeysAndValuesAreCaseSensitive) {
  MenuWindow* window = LoadButtons(
      "Button0\n{\nTYPE click\nBUTTON_STAGE BUTTON_NORMAL\nxpos 100\nXPOS 12.5\nYPOS 30\nJUSTIFY right\n}\n"
      "Button1\n{\nTYPE SLIDEBAR\nBUTTON_STAGE BUTTON_highlighted\nXPOS 7\n}\n");
  ASSERT_NE(window, nullptr);
  const MenuButton& a = window->buttons[0];
  // An unknown type word gives a static button, unlike a missing TYPE line, which leaves the
  // default of CLICK.
  EXPECT_EQ(a.type, BUTTON_STATIC);
  EXPECT_FLOAT_EQ(a.x[0], 12.5f);  // xpos is no keyword
  EXPECT_FLOAT_EQ(a.y[0], 30.0f);
  // The word is compared exactly, so lower-case "right" is unknown and falls back to centred.
  EXPECT_EQ(a.justify[0], JUSTIFY_CENTRE);  // an unknown word
  const MenuButton& b = window->buttons[1];
  EXPECT_EQ(b.type, BUTTON_SLIDEBAR);
  EXPECT_EQ(b.defined[BUTTON_NORMAL], 1);  // an unknown state word selects the normal slot
  EXPECT_EQ(b.defined[BUTTON_HIGHLIGHTED], 0);
  EXPECT_FLOAT_EQ(b.x[BUTTON_NORMAL], 7.0f);
}

TEST_F(MenuScripts, StateKeysFillTheSlotOfTheLastStage) {
  Language_SetText(LS_Yes, "Yes");
  MenuWindow* window = LoadButtons(
      "Button0\n{\nID 4\nNAME AVeryLongNameThatRunsPastTheSixtyThreeCharactersOfItsFieldInTheButtonRecord\n"
      "XPOS 1\nBUTTON_STAGE BUTTON_HIGHLIGHTED\nXPOS 2\nTEXT LS_Yes\nJUSTIFY LEFT\nZPOS 3\n"
      "BUTTON_STAGE BUTTON_INVALID\nYPOS 5\nTEXT LS_Nothing\nUP 1\nDOWN 2\nLEFT 3\nRIGHT 4\nHIGHLIGHT 8\n}\n");
  ASSERT_NE(window, nullptr);
  const MenuButton& b = window->buttons[0];
  // The longer name is cut to 63 characters, which leaves room for the terminator.
  EXPECT_EQ(std::strlen(b.name), 63u);
  EXPECT_EQ(std::strncmp(b.name, "AVeryLongName", 13), 0);
  EXPECT_FLOAT_EQ(b.x[BUTTON_NORMAL], 1.0f);
  EXPECT_EQ(b.defined[BUTTON_NORMAL], 0);  // XPOS before any stage fills the slot but defines nothing
  EXPECT_FLOAT_EQ(b.x[BUTTON_HIGHLIGHTED], 2.0f);
  EXPECT_FLOAT_EQ(b.z[BUTTON_HIGHLIGHTED], 3.0f);
  EXPECT_EQ(b.text[BUTTON_HIGHLIGHTED], LS_Yes);
  EXPECT_EQ(b.justify[BUTTON_HIGHLIGHTED], JUSTIFY_LEFT);
  EXPECT_FLOAT_EQ(b.y[BUTTON_INVALID], 5.0f);
  // A text name that is not in the list leaves the slot at LS_Max, the same value as having no
  // text at all.
  EXPECT_EQ(b.text[BUTTON_INVALID], LS_Max);
  EXPECT_EQ(b.defined[BUTTON_HIGHLIGHTED] + b.defined[BUTTON_INVALID], 2);
  // The links and HIGHLIGHT belong to the whole button. They stand after a stage line here, but
  // are not stored per state.
  EXPECT_EQ(b.up, 1);
  EXPECT_EQ(b.down, 2);
  EXPECT_EQ(b.left, 3);
  EXPECT_EQ(b.right, 4);
  EXPECT_EQ(b.highlight, 8);
}

TEST_F(MenuScripts, ImagesLoadWithTheTypeStandingAtTheirLine) {
  PutBmp("a.bmp", 32, 16);
  PutBmp("b.bmp", 32, 16);
  // The two buttons differ only in the order of BMP and BMPTYPE. The image is loaded as soon as
  // the BMP line is read, with whatever type is set by then.
  MenuWindow* window = LoadButtons(
      "Button0\n{\nBUTTON_STAGE BUTTON_NORMAL\nBMP a.bmp\nBMPTYPE TEXTURE_ADD\n}\n"
      "Button1\n{\nBUTTON_STAGE BUTTON_NORMAL\nBMPTYPE TEXTURE_ADD\nBMP b.bmp\n}\n");
  ASSERT_NE(window, nullptr);
  const MenuButton& keyed = window->buttons[0];
  const MenuButton& texture = window->buttons[1];
  // The later BMPTYPE still changes the recorded type, but the image was already loaded as a keyed
  // one and stays that way. A script that wants a texture must name the type first.
  EXPECT_EQ(keyed.bmpType[0], TEXTURE_ADD);
  ASSERT_NE(Menu_GetImage(keyed.resource[0]), nullptr);
  EXPECT_FALSE(Menu_GetImage(keyed.resource[0])->flags & IMAGE_TEXTURE);
  EXPECT_TRUE(Menu_GetImage(keyed.resource[0])->flags & IMAGE_TRANSPARENT);
  ASSERT_NE(Menu_GetImage(texture.resource[0]), nullptr);
  EXPECT_TRUE(Menu_GetImage(texture.resource[0])->flags & IMAGE_TEXTURE);
}

TEST_F(MenuScripts, ButtonsNamingOneImageShareItsSlot) {
  PutBmp("pics/one.bmp", 40, 20);
  PutBmp("pics/two.bmp", 40, 20);
  MenuWindow* window = LoadButtons(
      "Button0\n{\nBUTTON_STAGE BUTTON_NORMAL\nBMP pics\\one.bmp\nBUTTON_STAGE BUTTON_HIGHLIGHTED\nBMP pics\\two.bmp\n}\n"
      "Button1\n{\nBUTTON_STAGE BUTTON_NORMAL\nBMP pics\\one.bmp\n}\n");
  ASSERT_NE(window, nullptr);
  const MenuButton& a = window->buttons[0];
  const MenuButton& b = window->buttons[1];
  ASSERT_GE(a.resource[0], 0);
  // The second button finds the image already in the pool and takes its index, so one file uses
  // one slot however many buttons name it.
  EXPECT_EQ(b.resource[0], a.resource[0]);
  EXPECT_NE(a.resource[BUTTON_HIGHLIGHTED], a.resource[0]);
  // The lookup takes the name as the script writes it, backslash included, together with the image
  // type. It only searches: a name that was never loaded gives -1.
  EXPECT_EQ(Menu_FindResource("pics\\one.bmp", BMP_KEYED), a.resource[0]);
  EXPECT_EQ(Menu_FindResource("pics\\three.bmp", BMP_KEYED), -1);
}

TEST_F(MenuScripts, SizesComeFromTheStateImages) {
  PutBmp("n.bmp", 40, 20);
  PutBmp("h.bmp", 50, 30);
  MenuWindow* window = LoadButtons(
      "Button0\n{\nWIDTH 0\nBUTTON_STAGE BUTTON_NORMAL\nBMP n.bmp\nSELECTION_WIDTH 12\n"
      "BUTTON_STAGE BUTTON_HIGHLIGHTED\nBMP h.bmp\n}\n"
      "Button1\n{\nWIDTH 7\nHEIGHT 9\nBUTTON_STAGE BUTTON_NORMAL\nBMP n.bmp\n}\n");
  ASSERT_NE(window, nullptr);
  const MenuButton& a = window->buttons[0];
  // WIDTH 0 counts as not given, just like a missing HEIGHT. Both then come from the normal
  // state's image, 40 x 20, and not from the larger highlighted one.
  EXPECT_EQ(a.width, 40);
  EXPECT_EQ(a.height, 20);
  // Width and height are filled in separately: the given 12 stays, while the missing height is
  // taken from the image.
  EXPECT_EQ(a.selectionWidth[BUTTON_NORMAL], 12);
  EXPECT_EQ(a.selectionHeight[BUTTON_NORMAL], 20);
  EXPECT_EQ(a.selectionWidth[BUTTON_HIGHLIGHTED], 50);
  EXPECT_EQ(a.selectionHeight[BUTTON_HIGHLIGHTED], 30);
  EXPECT_EQ(a.selectionWidth[BUTTON_PRESSED], -1);  // no image
  // Sizes given in the script win over the image's 40 x 20.
  EXPECT_EQ(window->buttons[1].width, 7);
  EXPECT_EQ(window->buttons[1].height, 9);
}

TEST_F(MenuScripts, TogglesSlidersAndTextWindowsAreFinished) {
  PutFont("font.bmp");
  Put("fonts.txt", "KeluFootball\n{\nFont\n{\nNAME Plain\nFILENAME font.bmp\n}\n}\n");
  // Fonts and texts have to be in place before the window loads, because loading resolves the font
  // name and fills the text window's buffer.
  Menu_LoadFonts("fonts.txt");
  Language_SetText(LS_CroatiaInfo, "Red and white");
  MenuWindow* window = LoadButtons(
      "Button0\n{\nTYPE TOGGLE\n}\n"
      "Button1\n{\nTYPE SLIDEBAR\nWIDTH 10\nSPRITE_WIDTH 16\nSPRITE_HEIGHT 16\n}\n"
      "Button2\n{\nTYPE SLIDEBAR\nWIDTH 3\nSPRITE_WIDTH 0\n}\n"
      "Button3\n{\nTYPE TEXTWINDOW\nWIDTH 200\nHEIGHT 60\nTEXTWINDOW_SIZE 512\nBUTTON_STAGE BUTTON_NORMAL\n"
      "XPOS 40\nYPOS 300\nFONT Plain\nTEXT LS_CroatiaInfo\n}\n"
      "Button4\n{\nTYPE TEXTWINDOW\nWIDTH 200\nHEIGHT 60\nBUTTON_STAGE BUTTON_NORMAL\nFONT Plain\n}\n"
      "Button5\n{\nTYPE TEXTWINDOW\nWIDTH 200\nHEIGHT 60\nTEXTWINDOW_SIZE 64\n}\n");
  ASSERT_NE(window, nullptr);
  // These starting values stand without any bound float: a toggle begins at 1, a slider in the
  // middle at 0.5.
  EXPECT_FLOAT_EQ(window->buttons[0].value, 1.0f);
  const MenuButton& slider = window->buttons[1];
  EXPECT_FLOAT_EQ(slider.value, 0.5f);
  // The track is 10 cells of 16 pixels, 160 in all. The selection below is two cells wider, one
  // for each end piece.
  EXPECT_FLOAT_EQ(slider.sliderLength, 160.0f);
  EXPECT_EQ(slider.selectionWidth[0], 12 * 16);
  // With a sprite width of 0 the track length is 0, even though three cells are asked for.
  EXPECT_FLOAT_EQ(window->buttons[2].sliderLength, 0.0f);
  const MenuButton& info = window->buttons[3];
  ASSERT_NE(info.textWindow, nullptr);
  EXPECT_EQ(info.textWindow->bufferSize, 512u);
  EXPECT_FLOAT_EQ(info.textWindow->x, 40.0f);  // the window's top-left corner is the screen's
  EXPECT_FLOAT_EQ(info.textWindow->y, 300.0f);
  EXPECT_EQ(std::strncmp(info.textWindow->buffer, "Red and white", 13), 0);
  // A text window needs a font but no text. Without TEXTWINDOW_SIZE its buffer gets 256 bytes.
  ASSERT_NE(window->buttons[4].textWindow, nullptr);
  EXPECT_EQ(window->buttons[4].textWindow->bufferSize, 256u);
  EXPECT_EQ(window->buttons[5].textWindow, nullptr);  // no font
}

TEST_F(MenuScripts, TheFontListFillsFreeSlotsInOrder) {
  PutFont("a.bmp");
  // Each NAME opens a new slot, and a FILENAME belongs to the name before it. Two and Five are
  // never given a file, and the file for Three does not exist.
  Put("fonts.txt",
      "KeluFootball\n{\nFont\n{\nNAME One\nFILENAME a.bmp\nNAME Two\nNAME Three\nFILENAME missing.bmp\n"
      "NAME Four\nFILENAME a.bmp\nNAME Five\nNAME Six\nFILENAME a.bmp\n}\n}\n");
  Stderr([] { Menu_LoadFonts("fonts.txt"); });
  const MenuResources* menu = Menu_GetResources();
  const char* names[] = {"One", "Two", "Three", "Four", "Five"};
  // A name keeps its slot even when it has no font, so the later names do not move up.
  for (int i = 0; i < MENU_MAXFONTS; i++) EXPECT_STREQ(menu->fonts[i].name, names[i]);
  EXPECT_NE(menu->fonts[0].font, nullptr);
  EXPECT_EQ(menu->fonts[1].font, nullptr);  // a name without a file
  EXPECT_EQ(menu->fonts[2].font, nullptr);  // a file that does not load
  EXPECT_NE(menu->fonts[3].font, nullptr);
  EXPECT_EQ(Menu_FindFont("Four"), 3);
  EXPECT_EQ(Menu_FindFont("Six"), -1);  // a sixth font is ignored
  // Font names are matched with their case.
  EXPECT_EQ(Menu_FindFont("four"), -1);
}

TEST_F(MenuScripts, CallbacksAreFoundByTheirRegisteredNames) {
  Menu_RegisterCallback(Callback, "First");
  Menu_RegisterCallback(Callback, "Second");
  MenuWindow* window = LoadButtons(
      "Button0\n{\nFUNCTION Second\n}\nButton1\n{\nFUNCTION *INVALID*\n}\nButton2\n{\nFUNCTION Third\n}\n");
  ASSERT_NE(window, nullptr);
  // The result is the place in order of registration. First and Second share one function, so only
  // the name can tell them apart.
  EXPECT_EQ(window->buttons[0].function, 1);
  // A button marked *INVALID* ends up just like one that names an unregistered callback: -1, no
  // function.
  EXPECT_EQ(window->buttons[1].function, -1);
  EXPECT_EQ(window->buttons[2].function, -1);
}

TEST_F(MenuScripts, TheCallbackTableRefusesA101stEntryAndLongNames) {
  // The names c0 to c99 fill all 100 places, so the next registration has to be refused with a
  // warning and the count must not move.
  for (int i = 0; i < MENU_MAXCALLBACKS; i++) Menu_RegisterCallback(Callback, ("c" + std::to_string(i)).c_str());
  const std::string full = Stderr([] { Menu_RegisterCallback(Callback, "extra"); });
  EXPECT_NE(full.find("Warning"), std::string::npos);
  EXPECT_EQ(Menu_GetResources()->callbackCount, MENU_MAXCALLBACKS);
  EXPECT_EQ(Menu_FindCallback("extra"), -1);
  EXPECT_EQ(Menu_FindCallback("c99"), 99);

  // Putting the count back to 0 empties the table, so the name lengths can be tried from the first
  // place on.
  Menu_GetResources()->callbackCount = 0;
  // These are the longest name that is accepted and the shortest that is not. The longer one is
  // refused outright, not cut, so a lookup can never match half a name.
  const std::string name127(127, 'n'), name128(128, 'n');
  const std::string log = Stderr([&] {
    Menu_RegisterCallback(Callback, name128.c_str());
    Menu_RegisterCallback(Callback, name127.c_str());
  });
  EXPECT_NE(log.find("Warning"), std::string::npos);
  EXPECT_EQ(Menu_GetResources()->callbackCount, 1);
  // The refused name came first but used up no place, so the shorter one stands at 0.
  EXPECT_EQ(Menu_FindCallback(name127.c_str()), 0);
}

TEST_F(MenuScripts, FullPoolsLeaveStatesWithoutPictures) {
  std::string buttons;
  // The loop makes one image more than the pool holds. Each has its own file name, since equal
  // names would share a slot and never fill the pool.
  for (int i = 0; i <= MENU_MAXIMAGES; i++) {
    const std::string file = "p" + std::to_string(i) + ".bmp";
    PutBmp(file, 16, 16);
    buttons += "Button" + std::to_string(i) + "\n{\nBUTTON_STAGE BUTTON_NORMAL\nBMP " + file + "\n}\n";
  }
  MenuWindow* window = LoadButtons(buttons);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->buttonCount, MENU_MAXIMAGES + 1);
  for (int i = 0; i < MENU_MAXIMAGES; i++) EXPECT_EQ(window->buttons[i].resource[0], i);
  EXPECT_EQ(window->buttons[MENU_MAXIMAGES].resource[0], -1);
  // The last button has no image to take its size from, so its width keeps the default of -1.
  EXPECT_EQ(window->buttons[MENU_MAXIMAGES].width, -1);
  Menu_OpenWindow(window);
  Menu_DrawWindow(window, 1.0f);  // the last button draws nothing
}

TEST_F(MenuScripts, AModelThatDoesNotLoadShowsNothing) {
  MenuWindow* window = LoadButtons(
      "Button0\n{\nNAME Ball\nBUTTON_STAGE BUTTON_NORMAL\nBMPTYPE MODEL_OBJECT\nBMP models\\none\nANIMATE_SPEED 1\n}\n");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->buttons[0].resource[0], -1);
  EXPECT_EQ(Menu_GetButtonClone("Ball"), nullptr);
  // Opening, drawing and closing all deal with model clones, so each of them has to cope with a
  // button that has none.
  Menu_OpenWindow(window);
  Menu_DrawWindow(window, 1.0f);
  Menu_CloseWindow(window);
}

TEST_F(MenuScripts, FreeingAWindowUnregistersIt) {
  MenuWindow* a = LoadButtons("Button0\n{\nNAME A\n}\n");
  MenuWindow* b = LoadButtons("Button0\n{\nNAME B\n}\n");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The search by name covers all loaded windows, open or not, and needs no window argument.
  EXPECT_EQ(Menu_FindButton("B"), &b->buttons[0]);
  // Freeing empties slot 0 but does not move the others: b stays in slot 1 and its pointer remains
  // good, while a must not be used again.
  Menu_FreeWindow(a);
  EXPECT_EQ(Menu_GetResources()->windows[0], nullptr);
  EXPECT_EQ(Menu_FindButton("A"), nullptr);
  MenuWindow* c = LoadButtons("Button0\n{\nNAME C\n}\n");
  EXPECT_EQ(Menu_GetResources()->windows[0], c);  // the first free slot
}

// Two buttons naming one model share the model and show a clone each; opening the window
// shows the clones, closing it hides them; a state's clone follows the button's position.
TEST_F(MenuScripts, ButtonsNamingOneModelShareItWithACloneEach) {
  // One model name stands for three files: the mesh, its texture coordinates and its picture. They
  // are copied under the same base name into the test's own data folder.
  for (const char* ext : {".lwo", ".uv", ".bmp"})
    fs::copy(fs::path(VEXO_STAGE_DIR) / "Data" / "frontend" / "models" / (std::string("globe") + ext),
             root_ / "Data" / (std::string("globe") + ext));
  MenuWindow* window = LoadButtons(
      "Button0\n{\nNAME One\nBUTTON_STAGE BUTTON_NORMAL\nBMPTYPE MODEL_OBJECT\nBMP globe\nXPOS 3\nYPOS 4\nZPOS 45\n}\n"
      "Button1\n{\nNAME Two\nTYPE STATIC\nBUTTON_STAGE BUTTON_NORMAL\nBMPTYPE MODEL_OBJECT\nBMP GLOBE\n}\n");
  ASSERT_NE(window, nullptr);
  Container* one = Menu_GetButtonClone("One");
  Container* two = Menu_GetButtonClone("Two");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_NE(one, two);
  int models = 0;
  // The second button writes the name in capitals and still gets the same model, so exactly one
  // slot in the pool is taken.
  for (const MenuModelSlot& slot : Menu_GetResources()->models) models += slot.model != nullptr;
  EXPECT_EQ(models, 1);
  // Loading alone must not show a clone, or models of menus that are not open would appear in the
  // scene.
  EXPECT_TRUE(Container_IsHidden(one));
  Menu_OpenWindow(window);
  EXPECT_FALSE(Container_IsHidden(one));
  EXPECT_FALSE(Container_IsHidden(two));
  // Drawing is what moves the clone to its button's place, so it has to run before the position is
  // read.
  Menu_DrawWindow(window, 1.0f);
  platform::scene::Vector3 at = {};
  Container_GetPosition(one, sceneRoot_, &at);
  EXPECT_FLOAT_EQ(at.x, 3.0f);  // a CLICK model stands at its raw coordinates
  EXPECT_FLOAT_EQ(at.y, 4.0f);
  EXPECT_FLOAT_EQ(at.z, 45.0f);
  Menu_CloseWindow(window);
  EXPECT_TRUE(Container_IsHidden(one));
  EXPECT_TRUE(Container_IsHidden(two));
}
