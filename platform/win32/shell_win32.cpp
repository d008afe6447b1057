// Opening a web page in the default browser through the shell.
#include "platform/shell.h"
#include "platform/win_types.h"

namespace zephra::platform {

void OpenUrlInBrowser(const std::string& url) {
    ::ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace zephra::platform
