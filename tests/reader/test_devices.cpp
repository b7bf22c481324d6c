// The device choice over a display provider of the test's own, and the capability text.
#include <cstring>

#include "DeviceCaps.h"
#include "DeviceChoice.h"
#include "ReaderTestSupport.h"
#include "control.h"

using namespace readertest;
using namespace platform::display;
using platform::ui::Dialog;

namespace {

// The stock display with a device list of the test's making.
class FakeDevices : public DisplayProvider {
 public:
  explicit FakeDevices(DisplayProvider* stock) : stock_(stock) {}
  // More than the ten rows the device dialog lists, so the cut is exercised unless a test lowers
  // the count.
  uint32_t count = 12;
  bool noDescription = false, noName = false;

  uint32_t DriverCount() override { return stock_->DriverCount(); }
  bool GetDriver(uint32_t i, DriverInfo* out) override { return stock_->GetDriver(i, out); }
  bool CanCreate(const Guid* d) override { return stock_->CanCreate(d); }
  uint32_t DeviceCount(const Guid*) override { return count; }
  bool GetDevice(const Guid*, uint32_t index, DeviceInfo* out) override {
    *out = StockDeviceInfo();
    // With the other bytes zero, the first one alone identifies the device: index 3 gives 0x43,
    // which the tests compare with the chosen Guid.
    std::memset(out->guid.bytes, 0, sizeof(out->guid.bytes));
    out->guid.bytes[0] = static_cast<uint8_t>(0x40 + index);
    std::snprintf(out->description, sizeof(out->description), "%s", noDescription ? "" : ("Device " + std::to_string(index)).c_str());
    std::snprintf(out->name, sizeof(out->name), "%s", noName ? "" : ("dev" + std::to_string(index)).c_str());
    out->software.lightCount = 100 + index;  // tells the two descriptions apart
    out->hardware.lightCount = 200 + index;
    // The record is filled in even for an index past the end; only the result tells the caller to
    // stop.
    return index < count;
  }
  uint32_t ModeCount(const Guid* d) override { return stock_->ModeCount(d); }
  bool GetMode(const Guid* d, uint32_t i, ModeInfo* out) override { return stock_->GetMode(d, i, out); }
  uint32_t DesktopBitCount() override { return stock_->DesktopBitCount(); }

 private:
  DisplayProvider* stock_;
};

class Devices : public ::testing::Test {
 protected:
  // Reset draws a frame, so it runs while the stock provider is still in place. Only then does the
  // fake take over.
  void SetUp() override {
    Reset();
    SetDisplayProvider(&fake_);
  }
  // The fake is taken out first, because it is a member of the fixture and dies with it. The
  // device Guid belongs to the main window state, so it is deleted and nulled before SetupDisplay
  // builds the display again without a chosen device, ready for the next test.
  void TearDown() override {
    SetDisplayProvider(nullptr);
    reader::MainWindowState& m = reader::Main_State();
    delete m.device;
    m.device = nullptr;
    reader::SetupDisplay(&m.clientWidth, &m.clientHeight, &m.fullScreen, &m.with3D, m.device);
  }
  // Built with the fixture, before SetUp installs it, so the provider it wraps is the stock one.
  // Taken later, it would be the fake itself, and each forwarded call would recurse without end.
  FakeDevices fake_{GetDisplayProvider()};
};

std::vector<std::string> gLines;

// The list can be read only while the dialog is open, so its rows are copied here and checked
// after it has closed.
void ReadLines(Dialog& d) {
  gLines.clear();
  for (int i = 0; i < d.ListCount(1015); ++i) gLines.push_back(d.ListGetText(1015, i));
}

// Twelve devices are offered, but the list stops at ten, with the first row selected at the start.
// Choosing row 3 must answer a Guid that begins with 0x43; the caller owns that Guid and deletes
// it.
TEST_F(Devices, TwelveDevicesListTen) {
  OnDialog("Choose 3D Device...", [](Dialog& d) {
    ReadLines(d);
    EXPECT_EQ(d.ListGetSelection(1015), 0);
    d.Select(1015, 3);
    d.Click(1016);
  });
  Guid* chosen = nullptr;
  ASSERT_TRUE(reader::RunChooseDevice(&chosen));
  ASSERT_EQ(gLines.size(), 10u);
  EXPECT_EQ(gLines[0], "Device 0 (dev0)");
  EXPECT_EQ(gLines[9], "Device 9 (dev9)");
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->bytes[0], 0x43);
  delete chosen;
}

// A missing description and a missing name are tried one at a time, so each placeholder appears
// beside a real value. The handler stays registered for the second run, and ReadLines replaces the
// rows of the first.
TEST_F(Devices, MissingNamesAreWrittenOut) {
  fake_.count = 1;
  fake_.noDescription = true;
  OnDialog("Choose 3D Device...", [](Dialog& d) {
    ReadLines(d);
    d.Click(1016);
  });
  Guid* chosen = nullptr;
  reader::RunChooseDevice(&chosen);
  EXPECT_EQ(gLines, std::vector<std::string>{"<no device decription> (dev0)"});
  delete chosen;
  fake_.noDescription = false;
  fake_.noName = true;
  reader::RunChooseDevice(&chosen);
  EXPECT_EQ(gLines, std::vector<std::string>{"Device 0 (<no device name>)"});
  delete chosen;
}

TEST_F(Devices, AnEmptyListAnswersTheDefaultDevice) {
  fake_.count = 0;
  // A pointer that is not null to begin with shows that the call itself writes null for the
  // default device. It must never be followed or deleted.
  Guid* chosen = reinterpret_cast<Guid*>(1);
  EXPECT_TRUE(reader::RunChooseDevice(&chosen));
  EXPECT_EQ(chosen, nullptr);
}

// Two runs over the same state. The first selects a row and cancels, so the selection must not
// reach the main window state. The second shows that the dialog ignores DIALOG_CANCEL and stays
// open until a device is confirmed: row 2 gives 0x42.
TEST_F(Devices, CancelKeepsTheCallersDeviceAndStillSetsTheDisplayUp) {
  OnDialog("Choose 3D Device...", [](Dialog& d) {
    d.Select(1015, 5);
    d.Click(1017);
  });
  Guid* before = reader::Main_State().device;
  reader::ChooseDevice();
  EXPECT_EQ(reader::Main_State().device, before);
  OnDialog("Choose 3D Device...", [](Dialog& d) {
    d.Click(platform::ui::DIALOG_CANCEL);  // the close box and Escape do nothing
    EXPECT_FALSE(d.IsEnded());
    d.Select(1015, 2);
    d.Click(1016);
  });
  reader::ChooseDevice();
  ASSERT_NE(reader::Main_State().device, nullptr);
  EXPECT_EQ(reader::Main_State().device->bytes[0], 0x42);
  EXPECT_NE(reader::GetRenderDevice(), nullptr);
}

TEST_F(Devices, TheDescriptionDialogRemembersItsSectionAndSource) {
  // Static, so the handler can reach it without a capture; it is cleared because its contents
  // would otherwise survive a repeated run.
  static std::vector<std::string> seen;
  seen.clear();
  OnDialog("Device Description...", [](Dialog& d) {
    seen.push_back(d.GetItemText(1030));
    seen.push_back(d.IsItemChecked(1064) ? "HEL" : "Hardware");
    // Only the first visit gets here with two entries. It switches section and source and adds the
    // last line, 201 for device 1, since the hardware count is 200 plus the index. The second
    // visit adds its two entries to those three, making five, and changes nothing.
    if (seen.size() == 2) {
      d.Click(1033);  // Lighting
      d.Click(1063);  // Hardware
      seen.push_back(d.ListGetText(1029, d.ListCount(1029) - 1));
    }
    d.Click(1031);
  });
  OnDialog("Choose 3D Device...", [](Dialog& d) {
    d.Select(1015, 1);
    // The description is opened twice from the same device dialog, so the second visit shows what
    // the first one left selected.
    d.Click(1019);
    d.Click(1019);
    d.Click(1016);
  });
  Guid* chosen = nullptr;
  reader::RunChooseDevice(&chosen);
  delete chosen;
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0], "General capabilities");
  EXPECT_EQ(seen[1], "HEL");
  EXPECT_EQ(seen[2], "Number of lights handled : 201");
  EXPECT_EQ(seen[3], "Lighting capabilities");
  EXPECT_EQ(seen[4], "Hardware");
  // The remembered section and source live outside the dialog, so they are put back to their
  // defaults for later tests.
  reader::DeviceDescription_State() = reader::DeviceDescriptionState{};
}

// ---- Capability text ---------------------------------------------------------------------------

std::vector<std::string> Lines(int count) {
  std::vector<std::string> lines;
  // CapsLine reads the lines written by the latest CapsLines call, so they are copied into strings
  // before another call replaces them.
  for (int i = 0; i < count; ++i) lines.push_back(reader::CapsLine(i));
  return lines;
}

// The last argument says whether line (true) or triangle (false) capabilities are described, and
// the matching bit must be set in the flags. Triangle data with only the line flag gives no lines,
// and the line section gives none once only the triangle flag is set.
TEST(CapsText, PrimitiveSectionsNeedTheirValidityFlag) {
  DeviceDesc desc = {};
  desc.triangleCaps.miscCaps = PMISCCAPS_CULLNONE;
  desc.triangleCaps.textureCaps = PTEXTURECAPS_PERSPECTIVE;
  desc.triangleCaps.zCompareCaps = PCMPCAPS_LESS;
  desc.triangleCaps.stippleWidth = 4;
  desc.flags = DEVICEDESC_LINECAPS;
  EXPECT_EQ(reader::CapsLinesMisc(&desc.triangleCaps, desc.flags, false), 0);
  EXPECT_EQ(reader::CapsLinesTexture(&desc.triangleCaps, desc.flags, false), 0);
  EXPECT_EQ(reader::CapsLinesCompare(desc.triangleCaps.zCompareCaps, desc.flags, false), 0);
  EXPECT_EQ(reader::CapsLinesStipple(&desc.triangleCaps, desc.flags, false), 0);
  desc.flags = DEVICEDESC_TRICAPS;
  EXPECT_EQ(Lines(reader::CapsLinesMisc(&desc.triangleCaps, desc.flags, false)),
            std::vector<std::string>{"D3DPMISCCAPS_CULLNONE : Can draw without culling."});
  EXPECT_EQ(Lines(reader::CapsLinesCompare(PCMPCAPS_LESS, desc.flags, false)),
            std::vector<std::string>{"D3DPCMPCAPS_LESS : Pass the z test when the new z is less than the current z."});
  EXPECT_EQ(reader::CapsLinesCompare(0, desc.flags, false), 0);
  EXPECT_EQ(reader::CapsLinesMisc(nullptr, desc.flags, false), 0);
  EXPECT_EQ(reader::CapsLinesMisc(&desc.lineCaps, desc.flags, true), 0);
  // Stipple sizes are written even when zero, unlike flag lines, which appear only for set bits.
  EXPECT_EQ(Lines(reader::CapsLinesStipple(&desc.triangleCaps, desc.flags, false)),
            (std::vector<std::string>{"Min stipple width : 4", "min stipple height : 0"}));
}

// Several depths may be set at once and the smallest wins: 8 with 16 gives 8, 24 with 32 gives 24,
// and no depth gives 0.
TEST(CapsText, BitDepthTakesTheSmallestPresent) {
  const struct {
    uint32_t depths;
    int bits;
  } table[] = {{BITDEPTH_16, 16}, {BITDEPTH_8 | BITDEPTH_16, 8}, {BITDEPTH_32, 32}, {BITDEPTH_24 | BITDEPTH_32, 24}, {0, 0}};
  for (const auto& row : table) EXPECT_EQ(reader::CapsBitDepth(row.depths), row.bits) << row.depths;
  DeviceDesc desc = {};
  desc.flags = DEVICEDESC_DEVICERENDERBITDEPTH;
  desc.renderBitDepths = BITDEPTH_16;
  desc.maxTextureWidth = 1024;
  const auto lines = Lines(reader::CapsLinesGeneral(&desc));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Render bit depth : 16");
  EXPECT_EQ(lines[1], "Min/Max texture width : 0 -> 1024");
  EXPECT_EQ(lines[4], "Min/Max stipple height : 0 -> 0");
  desc.flags |= DEVICEDESC_BCLIPPING;
  desc.clipping = true;
  // The clipping flag adds a sixth line ahead of the other five, so the returned count minus six
  // is index 0, the new first line.
  EXPECT_EQ(std::string(reader::CapsLine(reader::CapsLinesGeneral(&desc) - 6)), "Clip in 3D : Yes");
}

TEST(CapsText, TransformLineOnlyForTheClipFlagAlone) {
  DeviceDesc desc = {};
  desc.flags = DEVICEDESC_TRANSFORMCAPS;
  desc.transformCaps = TRANSFORMCAPS_CLIP;
  EXPECT_EQ(Lines(reader::CapsLinesTransform(&desc)),
            std::vector<std::string>{"D3DTRANSFORMCAPS_CLIP : Clips while transforming"});
  // One extra bit beside the clip flag removes the line, so the value is compared as a whole and
  // not tested bit by bit.
  desc.transformCaps = TRANSFORMCAPS_CLIP | 0x2;
  EXPECT_EQ(reader::CapsLinesTransform(&desc), 0);
}

// The light count is written even with no capability bits set. With two light types and one model
// there are four lines: the types in alphabetical order, then the model, then the count.
TEST(CapsText, LightingEndsWithTheNumberOfLights) {
  DeviceDesc desc = {};
  desc.flags = DEVICEDESC_LIGHTINGCAPS;
  desc.lightCount = 8;
  EXPECT_EQ(Lines(reader::CapsLinesLighting(&desc)), std::vector<std::string>{"Number of lights handled : 8"});
  desc.lightingCaps = LIGHTCAPS_SPOT | LIGHTCAPS_DIRECTIONAL;
  desc.lightingModel = LIGHTINGMODEL_RGB;
  const auto lines = Lines(reader::CapsLinesLighting(&desc));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(0, 24), "D3DLIGHTCAPS_DIRECTIONAL");
  EXPECT_EQ(lines[1].substr(0, 17), "D3DLIGHTCAPS_SPOT");
  EXPECT_EQ(lines[2].substr(0, 20), "D3DLIGHTINGMODEL_RGB");
  EXPECT_EQ(reader::CapsLinesLighting(nullptr), 0);
}

TEST(CapsText, EachSetFlagNamesItselfInAlphabeticalOrder) {
  PrimitiveCaps caps = {};
  // The flags are combined in reverse alphabetical order, so the order of the lines cannot come
  // from the way they are written here.
  caps.textureBlendCaps = PTBLENDCAPS_MODULATE | PTBLENDCAPS_DECAL | PTBLENDCAPS_COPY;
  const auto lines = Lines(reader::CapsLinesTextureBlend(&caps, DEVICEDESC_LINECAPS, true));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(0, lines[0].find(" : ")), "D3DPTBLENDCAPS_COPY");
  EXPECT_EQ(lines[1].substr(0, lines[1].find(" : ")), "D3DPTBLENDCAPS_DECAL");
  EXPECT_EQ(lines[2].substr(0, lines[2].find(" : ")), "D3DPTBLENDCAPS_MODULATE");
  // Every flag of every table: one line each, the published name before " : ".
  caps.rasterCaps = 0x3FFFF;
  // Each mask is a run of set bits, one line per bit: 0x3FFFF has 18, 0x1FFFFF has 21 and 0x1FFF
  // has 13.
  caps.shadeCaps = 0x1FFFFF;
  EXPECT_EQ(reader::CapsLinesRaster(&caps, DEVICEDESC_TRICAPS, false), 18);
  EXPECT_EQ(reader::CapsLinesShade(&caps, DEVICEDESC_TRICAPS, false), 21);
  EXPECT_EQ(reader::CapsLinesBlend(0x1FFF, DEVICEDESC_TRICAPS, false), 13);
  // Reads the 13 blend lines, so no other CapsLines call may come between that one and this loop.
  for (int i = 1; i < 13; ++i) EXPECT_LT(std::string(reader::CapsLine(i - 1)), std::string(reader::CapsLine(i)));
  DeviceDesc desc = {};
  desc.flags = DEVICEDESC_DEVCAPS | DEVICEDESC_COLORMODEL;
  desc.deviceCaps = 0x1FFF;
  desc.colourModel = COLOURMODEL_MONO | COLOURMODEL_RGB;
  EXPECT_EQ(reader::CapsLinesDevice(&desc), 13);
  // Colour models keep a fixed order, RGB before Mono, and do not follow the alphabetical rule of
  // the flag tables.
  EXPECT_EQ(Lines(reader::CapsLinesColourModel(&desc)), (std::vector<std::string>{"RGB", "Mono"}));
}

}  // namespace
