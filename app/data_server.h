// The data server the program is built for, as written: host, or host:port. A build-time
// value, so every file that includes this is compiled once per applet variant.
#pragma once

#include <string_view>

#ifndef ZEPHRA_DATA_SERVER_TEXT
#error "ZEPHRA_DATA_SERVER_TEXT must name the data server (host or host:port)"
#endif

namespace zephra {

inline constexpr std::string_view kDataServerText = ZEPHRA_DATA_SERVER_TEXT;

}  // namespace zephra
