// Our hand-drawn pixel glyphs for the tray pictures.
#pragma once

#include "canvas.h"

namespace zephra::resgen {

Glyph LargeDigit(int digit);  // 14 rows, for a number of one digit
Glyph SmallDigit(int digit);  // 12 rows by 7, two of them fill the width
Glyph LargeQuestionMark();    // 14 rows
Glyph ExclamationMark();      // 14 rows, a bar 3 wide and a dot
Glyph LettersSW();            // 16 wide
Glyph WordTime();             // 16 wide, lower case

}  // namespace zephra::resgen
