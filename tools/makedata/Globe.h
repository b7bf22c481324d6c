// The front end's globe: frontend\models\globe.lwo (a 12 x 24 sphere of radius 5) with
// its side file and globe.bmp (128 x 64, equirectangular: ocean, land and one dot per team
// at its place in Countries()). Each team's GlobalPos in VEXO.cfg is computed from the same
// polygons and coordinates: turned by it, the globe shows that team's dot at the point it
// turns towards the viewer, (0, 0, 1) Rx(latitude)^-1 Ry(longitude)^-1.
#pragma once

#include <string>

namespace makedata::globe {

struct GlobePosition {
  float longitude, latitude;  // degrees
};

// Team k in the order of the country keys (LS_Croatia ... LS_Switzerland).
GlobePosition Globe_TeamPosition(int team);
// The value of the team's GlobalPos item: "longitude|latitude".
std::string Globe_GlobalPos(int team);

}  // namespace makedata::globe
