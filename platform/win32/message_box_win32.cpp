// Message boxes without an owner window; MessageBoxA runs its own loop on any thread.
#include "platform/afx.h"
#include "platform/message_box.h"
#include "platform/win32/win32_backend.h"

namespace zephra::platform {

void MessageBoxOk(const std::string& text, const std::string& caption) {
    ::MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK);
}

void win32::Win32Dialogs::ShowMessage(const std::string& text, const std::string& caption) {
    MessageBoxOk(text, caption);
}

void AfxMessageBox(const std::string& text) {
    CWinApp* app = AfxGetApp();
    MessageBoxOk(text, app != nullptr ? app->m_pszAppName : std::string("Zephra"));
}

}  // namespace zephra::platform
