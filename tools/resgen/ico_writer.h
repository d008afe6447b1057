// Encodes canvases as a Windows icon file: 4-bit BMP images with a 16-colour palette (the
// standard one unless told) and an AND mask that is set exactly where the canvas is transparent.
#pragma once

#include <vector>

#include "byte_writer.h"
#include "canvas.h"

namespace zephra::resgen {

Bytes EncodeIco(const std::vector<Canvas>& images, const Palette& palette = kIconPalette);

}  // namespace zephra::resgen
