// Message boxes. Both block the calling thread until the box is dismissed.
#pragma once

#include <string>

namespace zephra::platform {

// An OK box with the given caption, no owner window.
void MessageBoxOk(const std::string& text, const std::string& caption);

// An OK box with the application's title ("Zephra") as its caption.
void AfxMessageBox(const std::string& text);

}  // namespace zephra::platform
