// The tool's sample pictures, shared by their BMP files and the TIM files made from the
// same pictures: the crate's planks, a 16-colour grid and a small landscape "photograph".
#pragma once

#include "Bmp.h"
#include "Picture.h"

namespace makedata::toolpictures {

Picture Crate();  // 64 x 64, up to 256 colours
Picture Grid();   // 32 x 32, at most 16 colours
bmp::Rgb Photo(); // 64 x 64, full colour

}  // namespace makedata::toolpictures
