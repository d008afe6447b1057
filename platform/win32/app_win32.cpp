// The message loop of the user-interface thread, around the application's start-up.
#include "platform/afx.h"

namespace zephra::platform {

int AfxWinMain(int /*argc*/, char** /*argv*/) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        return 1;
    }
    int exitCode = 0;
    const bool run = app->InitInstance() != FALSE;
    if (run && app->m_pMainWnd != nullptr && app->m_pMainWnd->IsWindow()) {
        MSG message{};
        while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&message);
            ::DispatchMessageA(&message);
        }
        exitCode = static_cast<int>(message.wParam);
    }
    // A failed start-up ends without WM_CLOSE: the window just goes.
    if (app->m_pMainWnd != nullptr) {
        app->m_pMainWnd->DestroyWindow();
    }
    const int exitInstanceCode = app->ExitInstance();
    exitCode = run ? (exitCode != 0 ? exitCode : exitInstanceCode) : 0;
    delete app->m_pMainWnd;
    app->m_pMainWnd = nullptr;
    return exitCode;
}

}  // namespace zephra::platform
