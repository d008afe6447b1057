// The pictures of every icon group, as palette-index canvases.
#pragma once

#include <vector>

#include "canvas.h"

namespace zephra::resgen {

Canvas SpeedPicture(int speed);      // 0 to 40: the number, blue up to 14, red from 15
Canvas WindsurferPicture(int size);  // 16 or 32

struct IconGroupArt {
    int id;
    std::vector<Canvas> images;  // largest first
    Palette palette = kIconPalette;
};

// Every icon group of the program, in the order of the resource table.
std::vector<IconGroupArt> DrawAllIcons();

}  // namespace zephra::resgen
