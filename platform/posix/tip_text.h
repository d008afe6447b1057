// The tooltip's bytes as the desktop wants them. The station's texts are 8-bit bytes in no
// declared encoding: valid UTF-8 is taken as UTF-8, anything else as Windows-1252, which is what
// the station's own platform writes.
#pragma once

#include <string>
#include <string_view>

namespace zephra::platform {

// The text in UTF-8. A UTF-8 character that a field's or the tip's length cut in two is left
// out, never shown in half.
std::string TipTextAsUtf8(std::string_view bytes);

// What of a UTF-8 text may be shown: the C0 and C1 controls, DEL, and the bidi embeddings,
// overrides and isolates (U+202A to U+202E, U+2066 to U+2069) left out. The station is reached
// over plain HTTP: whoever is on the path could otherwise reverse or hide what follows.
std::string ShownText(std::string_view utf8);

}  // namespace zephra::platform
