// Kits of the sixteen teams and of the two player templates, and the writer of the kit
// folders Kits\<CODE>_1\k0_* (home) and Kits\<CODE>_2\k1_* (away).
#include "Kits.h"

#include <algorithm>

#include "Makedata.h"

namespace makedata::kits {

namespace {

// Paints the kit pictures of the teams from a table of colours, patterns and sponsors, and writes
// them as one folder per kit. WriteTeamKits takes a table row and calls Kits_WriteSet for home and
// away; that walks the list from Kits_PictureNames and hands each name to Kits_Paint, which picks
// the painter. The names are thus both file names and dispatch keys, and the two functions must
// agree on them. Painters work in layers, pattern first, then trim, panels and lettering, since
// later fills cover earlier ones.
constexpr Rgb kWhite = {240, 240, 240}, kBlack = {28, 28, 30}, kRed = {200, 28, 38}, kNavy = {22, 34, 86},
              kBlue = {28, 56, 150}, kAzure = {34, 96, 196}, kGreen = {0, 132, 68}, kOrange = {244, 124, 24},
              kYellow = {248, 208, 24}, kDarkRed = {146, 18, 34}, kDarkGreen = {0, 92, 52};

// Six colours of the same type follow each other, so the compiler cannot catch two that are
// swapped. The order is shirt, second, shorts, socks, trim, number.
Kit Make(Pattern pattern, Rgb shirt, Rgb second, Rgb shorts, Rgb socks, Rgb trim, Rgb number, const char* sponsor) {
  return {pattern, shirt, second, shorts, socks, trim, number, sponsor};
}

// The codes name the output folders, and GameConfig builds the same folder names from the codes in
// Countries(), so both tables must spell them alike. A row's index is the part number given to
// WriteTeamKits.
const TeamKits kTeams[] = {
    {"CRO", Make(Pattern::Checks, kRed, kWhite, kWhite, kBlue, kBlue, kNavy, "KORVEL"),
     Make(Pattern::Plain, kNavy, kRed, kNavy, kNavy, kRed, kWhite, "KORVEL")},
    {"DEN", Make(Pattern::Plain, kRed, kWhite, kWhite, kRed, kWhite, kWhite, "TALMO"),
     Make(Pattern::Plain, kWhite, kRed, kRed, kWhite, kRed, kRed, "TALMO")},
    {"ENG", Make(Pattern::Plain, kWhite, kNavy, kNavy, kWhite, kNavy, kNavy, "BRISA"),
     Make(Pattern::Plain, kRed, kWhite, kWhite, kRed, kWhite, kWhite, "BRISA")},
    {"FRA", Make(Pattern::Plain, kBlue, kRed, kWhite, kRed, kWhite, kWhite, "ORVIK"),
     Make(Pattern::Plain, kWhite, kBlue, kBlue, kWhite, kRed, kBlue, "ORVIK")},
    {"GER", Make(Pattern::Plain, kWhite, kBlack, kBlack, kWhite, kBlack, kBlack, "DUNEA"),
     Make(Pattern::Stripes, kGreen, kDarkGreen, kWhite, kGreen, kWhite, kWhite, "DUNEA")},
    {"IRL", Make(Pattern::Plain, kGreen, kWhite, kWhite, kGreen, kOrange, kWhite, "SELVO"),
     Make(Pattern::Plain, kWhite, kGreen, kGreen, kWhite, kOrange, kGreen, "SELVO")},
    {"ITA", Make(Pattern::Plain, kAzure, kWhite, kWhite, kAzure, kWhite, kWhite, "MIRTA"),
     Make(Pattern::Plain, kWhite, kAzure, kAzure, kWhite, kAzure, kAzure, "MIRTA")},
    {"NED", Make(Pattern::Plain, kOrange, kBlack, kWhite, kOrange, kBlack, kBlack, "QUELLO"),
     Make(Pattern::Sash, kWhite, kOrange, kWhite, kWhite, kOrange, kNavy, "QUELLO")},
    {"NOR", Make(Pattern::Plain, kRed, kNavy, kWhite, kNavy, kNavy, kWhite, "FENDO"),
     Make(Pattern::Plain, kWhite, kNavy, kNavy, kWhite, kRed, kNavy, "FENDO")},
    {"POL", Make(Pattern::Plain, kWhite, kRed, kRed, kWhite, kRed, kRed, "RAVIK"),
     Make(Pattern::Halves, kRed, kWhite, kRed, kRed, kWhite, kBlack, "RAVIK")},
    {"POR", Make(Pattern::Plain, kDarkRed, kGreen, kGreen, kDarkRed, kGreen, kYellow, "ZOLTA"),
     Make(Pattern::Plain, kWhite, kDarkRed, kWhite, kWhite, kGreen, kDarkRed, "ZOLTA")},
    {"ROU", Make(Pattern::Plain, kYellow, kBlue, kBlue, kRed, kBlue, kBlue, "PENTRO"),
     Make(Pattern::Hoops, kRed, kYellow, kRed, kRed, kYellow, kBlack, "PENTRO")},
    {"RUS", Make(Pattern::Plain, kWhite, kBlue, kBlue, kRed, kBlue, kBlue, "HALVO"),
     Make(Pattern::Sash, kRed, kWhite, kRed, kRed, kWhite, kWhite, "HALVO")},
    {"ESP", Make(Pattern::Plain, kRed, kYellow, kNavy, kNavy, kYellow, kYellow, "TROSKA"),
     Make(Pattern::Plain, kWhite, kRed, kWhite, kWhite, kRed, kRed, "TROSKA")},
    {"SWE", Make(Pattern::Plain, kYellow, kBlue, kBlue, kYellow, kBlue, kBlue, "VIMBA"),
     Make(Pattern::Plain, kBlue, kYellow, kBlue, kBlue, kYellow, kYellow, "VIMBA")},
    {"SUI", Make(Pattern::Plain, {214, 20, 30}, kWhite, kWhite, {214, 20, 30}, kWhite, kWhite, "GORLA"),
     Make(Pattern::Plain, kWhite, {214, 20, 30}, {214, 20, 30}, kWhite, {214, 20, 30}, {214, 20, 30}, "GORLA")},
};

const Kit kBase[2] = {
    Make(Pattern::Plain, {192, 194, 200}, {112, 116, 128}, {222, 224, 228}, {192, 194, 200}, {112, 116, 128},
         {56, 60, 70}, "PLAYER"),
    Make(Pattern::Plain, {88, 98, 116}, {204, 206, 212}, {58, 64, 76}, {88, 98, 116}, {204, 206, 212},
         {236, 236, 240}, "PLAYER"),
};

// The painters also use fixed pixel positions, such as the cuff at row 56, so changing this size
// alone would not scale the drawings.
constexpr int kSize = 64;

// The shirt's pattern over a whole picture.
void PaintPattern(Picture& p, const Kit& kit) {
  const uint8_t main = Picture_Ink(p, kit.shirt), second = Picture_Ink(p, kit.second);
  Picture_Fill(p, 0, 0, kSize, kSize, main);
  switch (kit.pattern) {
    case Pattern::Plain: break;
    case Pattern::Checks:
      // Every other row of squares starts 8 pixels further right: row y = 0 has squares at x = 0,
      // 16, 32, 48, and row y = 8 at 8, 24, 40, 56.
      for (int y = 0; y < kSize; y += 8)
        for (int x = (y / 8) % 2 * 8; x < kSize; x += 16) Picture_Fill(p, x, y, x + 8, y + 8, second);
      break;
    case Pattern::Stripes:
      // Starting at 4 centres the stripes: they cover 4 to 11, 20 to 27, 36 to 43 and 52 to 59,
      // leaving 4 pixels of the main colour at either edge.
      for (int x = 4; x < kSize; x += 16) Picture_Fill(p, x, 0, x + 8, kSize, second);
      break;
    case Pattern::Hoops:
      for (int y = 4; y < kSize; y += 16) Picture_Fill(p, 0, y, kSize, y + 8, second);
      break;
    case Pattern::Sash:
      // Both long edges fall one pixel per pixel across, so the sash stays 18 pixels wide in each
      // row. Its corners lie outside the picture so that it runs off the edges without a visible
      // end.
      Picture_Polygon(p, {{-4, 0}, {14, 0}, {68, 54}, {68, 72}}, second);
      break;
    case Pattern::Halves:
      Picture_Fill(p, kSize / 2, 0, kSize, kSize, second);
      break;
  }
}

// Decides whether Front puts a band behind the sponsor. Halves does not count, so there the
// lettering lies directly on both colours and the number colour has to stand out on each, as black
// does on the red and white of POL's away shirt.
bool Busy(const Kit& kit) { return kit.pattern != Pattern::Plain && kit.pattern != Pattern::Halves; }

Picture Shirt(const Kit& kit) {
  Picture p = Picture_Make(kSize, kSize, kit.shirt);
  PaintPattern(p, kit);
  Picture_Fill(p, 0, 0, kSize, 2, Picture_Ink(p, kit.trim));  // the shoulder seam
  return p;
}

Picture Sleeve(const Kit& kit) {
  Picture p = Picture_Make(kSize, kSize, kit.shirt);
  // Stripes, sash and halves are left off the sleeves, which then keep the plain shirt colour.
  if (kit.pattern == Pattern::Checks || kit.pattern == Pattern::Hoops) PaintPattern(p, kit);
  Picture_Fill(p, 0, 56, kSize, kSize, Picture_Ink(p, kit.trim));  // the cuff
  Picture_Fill(p, 0, 52, kSize, 54, Picture_Ink(p, kit.second));
  return p;
}

void Collar(Picture& p, const Kit& kit, bool front) {
  const uint8_t trim = Picture_Ink(p, kit.trim);
  if (front) {
    // The smaller triangle in the shirt colour is laid over the larger one in trim, leaving only a
    // V-shaped edge, 3 pixels deep at the point. Reversing the two would hide the neck opening.
    Picture_Polygon(p, {{22, -1}, {42, -1}, {32, 9}}, trim);
    Picture_Polygon(p, {{25, -1}, {39, -1}, {32, 6}}, Picture_Ink(p, kit.shirt));
  } else {
    Picture_Fill(p, 20, 0, 44, 3, trim);
  }
}

// A small invented crest: a shield in the trim colour with a dot of the second colour.
void Crest(Picture& p, const Kit& kit, float cx, float cy) {
  Picture_Polygon(p, {{cx - 4, cy - 5}, {cx + 4, cy - 5}, {cx + 4, cy + 1}, {cx, cy + 5}, {cx - 4, cy + 1}},
                  Picture_Ink(p, kit.trim));
  // The dot takes the number colour unless that equals the trim, where it would vanish into the
  // shield. DEN's home kit has white for both, so its dot is the red of the shirt.
  Picture_Disc(p, cx, cy - 1, 1.8f, Picture_Ink(p, kit.number == kit.trim ? kit.shirt : kit.number));
}

Picture Front(const Kit& kit) {
  Picture p = Picture_Make(kSize, kSize, kit.shirt);
  PaintPattern(p, kit);
  Collar(p, kit, true);
  const std::string sponsor = kit.sponsor;
  const int width = Picture_TextWidth(sponsor, 1);
  // A band behind the sponsor keeps it readable on a patterned shirt.
  if (Busy(kit)) Picture_Fill(p, 30 - width / 2, 23, 34 + width / 2, 34, Picture_Ink(p, kit.shirt));
  Picture_TextCentred(p, 32, 29, sponsor, 1, Picture_Ink(p, kit.number));
  // The player's left breast is on the picture's right, seen from the front.
  Crest(p, kit, 45, 13);
  return p;
}

// The number passed in is the one shown. Unlike Front, this also puts a panel on Halves, because
// the colour boundary at x = 32 would run through the middle of the digits.
Picture Back(const Kit& kit, int number) {
  Picture p = Picture_Make(kSize, kSize, kit.shirt);
  PaintPattern(p, kit);
  Collar(p, kit, false);
  const std::string text = std::to_string(number);
  const int width = Picture_TextWidth(text, 3);
  // A plain panel behind the number on any shirt that is not one colour.
  if (kit.pattern != Pattern::Plain) Picture_Fill(p, 29 - width / 2, 11, 35 + width / 2, 38, Picture_Ink(p, kit.shirt));
  Picture_TextCentred(p, 32, 25, text, 3, Picture_Ink(p, kit.number));
  return p;
}

Picture Shorts(const Kit& kit) {
  Picture p = Picture_Make(kSize, kSize, kit.shorts);
  // Trim that matches the shorts gives way to the second colour: FRA's home shorts and trim are
  // both white, so the waistband and hem become red.
  const uint8_t trim = Picture_Ink(p, kit.shorts == kit.trim ? kit.second : kit.trim);
  Picture_Fill(p, 0, 0, kSize, 4, trim);      // waistband
  Picture_Fill(p, 0, 59, kSize, kSize, trim);  // hem
  return p;
}

Picture Socks(const Kit& kit) {
  Picture p = Picture_Make(kSize, kSize, kit.socks);
  // Same rule as for the shorts: CRO's home socks and trim are both blue, so the bands are white.
  // Rows 8 to 10 between the bands keep the sock colour.
  const uint8_t trim = Picture_Ink(p, kit.socks == kit.trim ? kit.second : kit.trim);
  Picture_Fill(p, 0, 0, kSize, 8, trim);  // the turned-down top
  Picture_Fill(p, 0, 11, kSize, 14, trim);
  return p;
}

}  // namespace

// Any index other than 0, even a negative one, selects the second template, so the array is never
// read out of range.
const Kit& Kits_Base(int templateIndex) { return kBase[templateIndex == 0 ? 0 : 1]; }

const std::vector<std::string>& Kits_PictureNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list = {"shirt", "sleeve", "front"};
    // Eleven backs, back00 to back10. The padding keeps two digits after "back", and the index is
    // one less than the shirt number.
    for (int n = 0; n <= 10; n++) list.push_back(std::string(n < 10 ? "back0" : "back") + std::to_string(n));
    list.push_back("shorts");
    list.push_back("socks");
    return list;
  }();
  return names;
}

Picture Kits_Paint(const Kit& kit, const std::string& name) {
  if (name == "shirt") return Shirt(kit);
  if (name == "sleeve") return Sleeve(kit);
  if (name == "front") return Front(kit);
  if (name == "shorts") return Shorts(kit);
  if (name == "socks") return Socks(kit);
  // Every name not matched above is taken for a back: "back07" leaves "07", read as decimal 7, and
  // paints number 8. A name without digits from its fifth character on makes std::stoi throw, so
  // new pictures need their own test above this line.
  return Back(kit, std::stoi(name.substr(4)) + 1);
}

bool Kits_WriteSet(const std::filesystem::path& out, const std::string& folder, const std::string& prefix,
                   const Kit& kit) {
  // A failed picture clears ok but the loop goes on, so the rest of the set is still written.
  bool ok = true;
  for (const std::string& name : Kits_PictureNames())
    ok = Picture_Write(out, folder + "/" + prefix + name + ".bmp", Kits_Paint(kit, name)) && ok;
  return ok;
}

namespace {

// One part per team: its home and away folders.
bool WriteTeamKits(const std::filesystem::path& out, int part) {
  const TeamKits& team = kTeams[part];
  // The home result is kept aside so that the away folder is attempted even when home fails.
  const bool home = Kits_WriteSet(out, std::string("Data/Kits/") + team.code + "_1", "k0_", team.home);
  return Kits_WriteSet(out, std::string("Data/Kits/") + team.code + "_2", "k1_", team.away) && home;
}

// The part count comes from the table itself, so an added row is written without any change here.
MAKEDATA_WRITER_PARTS("kits", WriteTeamKits, static_cast<int>(std::size(kTeams)));

}  // namespace

}  // namespace makedata::kits
