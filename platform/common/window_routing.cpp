// What every backend's windows share: the window's members over its part in the backend, the
// way a message takes through a window, the frame's creation under a resource number, and the
// frame's command routing on to the application.
#include "platform/afx.h"
#include "resources/app_resources.h"

namespace zephra::platform {

// ---- the window's members, forwarded to its part in the backend

CWnd::~CWnd() {
    impl_->Release();
}

bool CWnd::CreateEx(const std::string& title, DWORD style, UINT resourceId) {
    return impl_->Create(title, style, resourceId);
}

bool CWnd::IsWindow() const {
    return impl_->Exists();
}

bool CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return impl_->Post(message, wParam, lParam);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return impl_->Send(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return impl_->Default(message, wParam, lParam);
}

void CWnd::SetTimer(unsigned id, unsigned elapseMs) {
    impl_->SetTimer(id, elapseMs);
}

void CWnd::KillTimer(unsigned id) {
    impl_->KillTimer(id);
}

BOOL CWnd::ShowWindow(int command) {
    return impl_->Show(command);
}

void CWnd::UpdateWindow() {
    impl_->Update();
}

BOOL CWnd::SetForegroundWindow() {
    return impl_->SetForeground();
}

BOOL CWnd::DestroyWindow() {
    return impl_->Destroy();
}

// ---- the way of a message

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_CLOSE()
END_MESSAGE_MAP()

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        if (OnCmdMsg(LOWORD(wParam), HIWORD(wParam))) {
            return 0;
        }
        return DefWindowProc(message, wParam, lParam);
    }
    LRESULT result = 0;
    if (OnWndMsg(message, wParam, lParam, result)) {
        return result;
    }
    return DefWindowProc(message, wParam, lParam);
}

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
END_MESSAGE_MAP()

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* /*parent*/, void* /*context*/) {
    const std::string title(res::LoadResourceString(static_cast<int>(resourceId)));
    return CreateEx(title, style, resourceId) ? TRUE : FALSE;
}

bool CFrameWnd::OnCmdMsg(UINT id, UINT code) {
    if (CWnd::OnCmdMsg(id, code)) {
        return true;
    }
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(id, code);
}

}  // namespace zephra::platform
