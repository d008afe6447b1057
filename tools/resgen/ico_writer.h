// Encodes canvases as a Windows icon file: 4-bit BMP images with the standard 16-colour
// palette and an AND mask that is set exactly where the canvas is transparent.
#pragma once

#include <vector>

#include "byte_writer.h"
#include "canvas.h"

namespace zephra::resgen {

Bytes EncodeIco(const std::vector<Canvas>& images);

}  // namespace zephra::resgen
