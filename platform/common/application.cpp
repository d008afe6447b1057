// The application object's registration as the current application, and its default exit.
#include "platform/afx.h"
#include "resources/app_resources.h"

namespace zephra::platform {

namespace {

CWinApp* currentApp = nullptr;

}  // namespace

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(res::kIdAppExit, OnAppExit)
END_MESSAGE_MAP()

CWinApp::CWinApp(const char* appName)
    : m_pszAppName(appName != nullptr ? std::string(appName)
                                      : std::string(res::LoadResourceString(res::kIdsAppTitle))) {
    currentApp = this;
}

CWinApp::~CWinApp() {
    if (currentApp == this) {
        currentApp = nullptr;
    }
}

void CWinApp::OnAppExit() {
    if (m_pMainWnd != nullptr) {
        m_pMainWnd->SendMessage(WM_CLOSE);
    }
}

CWinApp* AfxGetApp() {
    return currentApp;
}

}  // namespace zephra::platform
