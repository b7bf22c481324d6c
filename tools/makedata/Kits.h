// Football kits: the sixteen teams' home and away kits, and the neutral base kits of the
// two player templates, painted as the figure's kit pictures (shirt, sleeve, front, the
// eleven numbered backs, shorts, socks), all 64 x 64 and 8-bit.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Picture.h"

namespace makedata::kits {

enum class Pattern { Plain, Checks, Stripes, Hoops, Sash, Halves };

struct Kit {
  Pattern pattern = Pattern::Plain;
  Rgb shirt, second;  // main colour and the pattern's or trim's colour
  Rgb shorts, socks, trim;
  Rgb number;
  const char* sponsor;
};

struct TeamKits {
  const char* code;  // CRO ... SUI, in the order of the country keys
  Kit home, away;
};

// The two neutral kits of the templates test_player and test_player2.
const Kit& Kits_Base(int templateIndex);

// The sixteen kit picture names without ".bmp": shirt, sleeve, front, back00 ... back10,
// shorts, socks. back<nn> shows the number nn + 1.
const std::vector<std::string>& Kits_PictureNames();
Picture Kits_Paint(const Kit& kit, const std::string& name);
// Writes the sixteen pictures as <folder>/<prefix><name>.bmp.
bool Kits_WriteSet(const std::filesystem::path& out, const std::string& folder, const std::string& prefix,
                   const Kit& kit);

}  // namespace makedata::kits
