// Message boxes without an owner window; MessageBoxA runs its own loop on any thread.
#include "platform/afx.h"
#include "platform/message_box.h"

namespace zephra::platform {

void MessageBoxOk(const std::string& text, const std::string& caption) {
    ::MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK);
}

void AfxMessageBox(const std::string& text) {
    CWinApp* app = AfxGetApp();
    MessageBoxOk(text, app != nullptr ? app->m_pszAppName : std::string("Zephra"));
}

}  // namespace zephra::platform
