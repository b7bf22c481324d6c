// VEXO.cfg: the presentation of the sixteen national teams (kit folders under the texture
// root, badge and flag images, place on the front end's globe).
#include <string>

#include "Countries.h"
#include "Globe.h"
#include "Makedata.h"

namespace makedata {
namespace {

std::string GameConfig() {
  std::string text =
      "; The national teams: Textures names the folder and the texture prefix of each kit\n"
      "; (kit 0 first), under TextureRoot; GlobalPos is longitude|latitude in degrees.\n"
      "KeluFootball\n{\n  Teams\n  {\n    TextureRoot Kits\n";
  for (int k = 0; k < kCountryCount; k++) {
    const Country& country = Countries()[k];
    // The turn that brings the team's dot on the globe's picture to the front.
    const std::string place = globe::Globe_GlobalPos(k);
    text += std::string("    ") + country.key + "\n    {\n";
    text += std::string("      Textures ") + country.code + "_1|k0_|" + country.code + "_2|k1_\n";
    text += std::string("      Badge Teams\\") + country.folder + "\\badge.bmp\n";
    text += std::string("      Flag Teams\\") + country.folder + "\\flag.bmp\n";
    text += std::string("      GlobalPos ") + place + "\n    }\n";
  }
  return text + "  }\n}\n";
}

bool WriteGameConfig(const std::filesystem::path& out) { return WriteText(out, "Data/VEXO.cfg", GameConfig()); }

MAKEDATA_WRITER("game_config", WriteGameConfig);

}  // namespace
}  // namespace makedata
