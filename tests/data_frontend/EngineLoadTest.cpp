// The stock pictures and fonts loaded by the engine as the game loads them, on a headless
// 16-bit window: team pictures as colour-keyed images that let the background through only
// where they are meant to, and the font sheets printing every text of every language within
// the room the menus, the team selection and the HUD give it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DirectDraw.h"
#include "Files.h"
#include "Fonts.h"
#include "Images.h"
#include "Main.h"
#include "MainModule.h"
#include "MenuScript.h"
#include "Memory.h"
#include "StageFolder.h"
#include "platform/display/PixelConvert.h"
#include "platform/display/Surface.h"
#include "platform/system/System.h"

namespace display = platform::display;

namespace {

class EngineScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Ok);
    savedFlags_ = Main_Module.flags;
    Main_Module.flags = 0;
    stage_ = std::make_unique<StageFolder>();
    ASSERT_EQ(Main_InitApp(nullptr), 1);
    DirectDraw_Initialise(Main_GetWindow());
    ASSERT_EQ(DirectDraw_SetupWindowed(nullptr, 0, 0, 640, 480), 1);
    Image_Initialise();
    Font_Initialise();
  }
  void TearDown() override {
    Font_Shutdown();
    Image_Shutdown();
    DirectDraw_Shutdown();
    Main_DestroyWindow();
    stage_.reset();
    platform::ClearMessageBoxAnswerForTesting();
    Main_Module.flags = savedFlags_;
  }

  static void Fill(uint32_t pixel) {
    display::BltEffects effects = {};
    effects.fillColour = pixel;
    DirectDraw_GetBackSurface()->Blt(nullptr, nullptr, nullptr, display::BLT_COLOURFILL | display::BLT_WAIT, &effects);
  }
  static uint32_t At(int x, int y) {
    display::Surface* surface = DirectDraw_GetBackSurface();
    display::LockedArea area;
    if (surface->Lock(nullptr, display::LOCK_READONLY | display::LOCK_WAIT, &area) != platform::Result::Ok) return 0xDEADBEEF;
    const uint32_t value = display::ReadPixel(
        static_cast<const uint8_t*>(area.bits) + y * area.pitch + x * area.pixelFormat.BytesPerPixel(), area.pixelFormat.bitCount);
    surface->Unlock();
    return value;
  }

  // Every language's texts by key.
  static std::map<std::string, std::map<std::string, std::string>> Languages() {
    std::map<std::string, std::map<std::string, std::string>> languages;
    for (const char* file : datanames::kLanguageFiles) {
      int size = 0;
      char* text = static_cast<char*>(File_LoadText(file, &size));
      if (!text) continue;
      std::istringstream lines(std::string(text, static_cast<size_t>(size)));
      Mem_Free(text);
      for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos) languages[file][line.substr(0, equals)] = line.substr(equals + 1);
      }
    }
    return languages;
  }

  std::unique_ptr<StageFolder> stage_;
  unsigned int savedFlags_ = 0;
};

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace

// A badge drawn over a filled screen covers it inside its shield and leaves it outside; a
// flag covers its whole rectangle.
TEST_F(EngineScreen, TeamPicturesDrawAsKeyedImages) {
  const uint32_t ground = 0x07E0;  // pure green in 5-6-5
  for (const auto& country : datanames::kCountries) {
    SCOPED_TRACE(country.folder);
    const std::string folder = std::string("Teams\\") + country.folder + "\\";
    Image* badge = Image_LoadBMP((folder + "badge.bmp").c_str(), 0, 0);
    Image* flag = Image_LoadBMP((folder + "flag.bmp").c_str(), 0, 0);
    ASSERT_NE(badge, nullptr);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(Image_GetWidth(badge), 32u);
    EXPECT_EQ(Image_GetWidth(flag), 24u);
    Image_SetupTransColours(badge, 0, 0, 0, 0, 0, 0);
    Image_SetupTransColours(flag, 0, 0, 0, 0, 0, 0);
    Fill(ground);
    const ImagePoint at = {100, 100}, flagAt = {200, 100};
    Image_Display(badge, nullptr, &at, nullptr);
    Image_Display(flag, nullptr, &flagAt, nullptr);
    EXPECT_EQ(At(100, 100), ground);  // the badge's corner
    EXPECT_EQ(At(131, 131), ground);
    EXPECT_NE(At(116, 112), ground);  // the shield
    int covered = 0;
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < 24; x++) covered += At(200 + x, 100 + y) != ground;
    EXPECT_EQ(covered, 24 * 16);
    Image_Remove(badge);
    Image_Remove(flag);
  }
}

// The fonts hold every character of every language, and each text fits where it is drawn:
// button texts on their buttons, titles across their windows, labels left of their boxes,
// country names in the team selection's name box, upper-case team names on the HUD banner,
// the quit question across the screen, every word of a description in its text window.
TEST_F(EngineScreen, EveryTextOfEveryLanguageFitsItsPlace) {
  std::map<std::string, Font*> fonts;
  for (const auto& [name, file] : std::map<std::string, const char*>{{"Title", "frontend\\fonts\\title_font.bmp"},
                                                                      {"Menu", "frontend\\fonts\\menu_font.bmp"},
                                                                      {"Small", "frontend\\fonts\\small_font.bmp"},
                                                                      {"ToolTip", "Fonts\\ToolTipFont.bmp"},
                                                                      {"TimeTeam", "Fonts\\TimeTeamFont.bmp"},
                                                                      {"Player", "Fonts\\playerFont.bmp"}}) {
    fonts[name] = Font_Load(file);
    ASSERT_NE(fonts[name], nullptr) << file;
  }
  const auto width = [&](const char* font, const std::string& text) { return Font_GetStringWidth(fonts[font], "%s", text.c_str()); };
  const auto languages = Languages();
  ASSERT_EQ(languages.size(), 5u);
  for (const auto& [file, texts] : languages) {
    SCOPED_TRACE(file);
    for (const auto& [key, text] : texts)
      for (const unsigned char c : text)
        for (const char* font : {"Title", "Menu", "Small", "ToolTip"}) EXPECT_GT(Font_GetCharWidth(fonts[font], c), 0) << key << " " << int(c);
    EXPECT_LE(width("ToolTip", texts.at("LS_AYSQuit")), 620);
    for (const auto& country : datanames::kCountries) {
      EXPECT_LE(width("Menu", texts.at(country.key)), 220) << country.key;
      EXPECT_LE(width("TimeTeam", Upper(texts.at(country.key))), 150) << country.key;
      std::istringstream words(texts.at(std::string(country.key) + "Info"));
      for (std::string word; words >> word;) EXPECT_LE(width("Small", word), 240) << word;
    }
    for (const char* script : datanames::kMenuScripts) {
      const menuscript::Window window = menuscript::Load(script);
      for (const menuscript::Button& b : window.buttons) {
        const std::string key = b.GetState(0, "TEXT"), font = b.GetState(0, "FONT");
        if (key.empty() || font.empty()) continue;
        const int w = width(font.c_str(), texts.at(key));
        const std::string bmp = b.GetState(0, "BMP"), type = b.Get("TYPE"), justify = b.GetState(0, "JUSTIFY");
        if (justify == "RIGHT") {
          EXPECT_LE(w + 8, menuscript::Button::Number(b.GetState(0, "XPOS")) - 22) << script << " " << key;
        } else if (!bmp.empty() && type != "TOGGLE") {
          EXPECT_LE(w + 8, menuscript::ReadBmpInfo(bmp).width) << script << " " << key;
        } else {
          EXPECT_LE(w, window.width - 16) << script << " " << key;
        }
      }
    }
  }
}
