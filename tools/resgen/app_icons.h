// The windsurfer as the application's icon in the desktop's icon theme, at every size a
// desktop asks for. Only whole-number enlargements of the drawn 16 and 32 pixel pictures, so
// that every size keeps the hard pixel edges of the tray.
#pragma once

#include <vector>

#include "byte_writer.h"
#include "canvas.h"

namespace zephra::resgen {

// Each pixel becomes a factor x factor block.
Canvas Enlarge(const Canvas& canvas, int factor);
// The picture in the middle of a transparent square of the given edge.
Canvas Centred(const Canvas& canvas, int edge);

struct ApplicationIcon {
    int size;
    Canvas picture;
};

// 16, 22, 24, 32, 48, 64, 128 and 256 pixels.
std::vector<ApplicationIcon> DrawApplicationIcons();

// A paletted PNG of the canvas in the icons' palette, transparent where the canvas is.
Bytes EncodeCanvasPng(const Canvas& canvas);

}  // namespace zephra::resgen
