// Handing things to the desktop.
#pragma once

#include <string>

namespace zephra::platform {

// Opens a web address in the user's default browser. Returns at once; whether a browser
// opened is not known.
void OpenUrlInBrowser(const std::string& url);

}  // namespace zephra::platform
