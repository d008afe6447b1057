// Windows of the Win32 backend: real, never-shown windows of one plain registered class, whose
// procedure hands every message to the CWnd that owns the handle.
#include <atomic>

#include "platform/afx.h"
#include "platform/win32/win32_backend.h"

namespace zephra::platform {

namespace {

// A window timer belongs to its window's thread, so other threads ask that thread to arm or
// stop it; the posted messages keep the order in which they were issued.
constexpr UINT kSetTimerMessage = WM_APP + 1;   // wParam: id, lParam: interval in ms
constexpr UINT kKillTimerMessage = WM_APP + 2;  // wParam: id

constexpr char kWindowClass[] = "ZephraFrame";

LRESULT CALLBACK FrameProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Class style 0, no cursor, no background brush and no icon: nothing of it is ever drawn.
bool RegisterFrameClass() {
    static const bool registered = [] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = FrameProcedure;
        windowClass.hInstance = ::GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kWindowClass;
        return ::RegisterClassA(&windowClass) != 0;
    }();
    return registered;
}

}  // namespace

struct CWnd::Impl {
    explicit Impl(CWnd& window) : owner(window) {}
    CWnd& owner;
    std::atomic<HWND> hwnd{nullptr};
};

namespace {

LRESULT CALLBACK FrameProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        auto* window = static_cast<CWnd*>(create->lpCreateParams);
        ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
        window->GetImpl().hwnd = hwnd;
    }
    auto* window = reinterpret_cast<CWnd*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (window == nullptr) {
        return ::DefWindowProcA(hwnd, message, wParam, lParam);
    }
    switch (message) {
        case kSetTimerMessage:
            ::SetTimer(hwnd, wParam, static_cast<UINT>(lParam), nullptr);
            return 0;
        case kKillTimerMessage:
            ::KillTimer(hwnd, wParam);
            return 0;
        default:
            break;
    }
    if (message == WM_SETTINGCHANGE) {
        // Among others, the taskbar's light or dark colours ("ImmersiveColorSet").
        win32::TaskbarColoursMayHaveChanged();
    }
    if (message == win32::TaskbarCreatedMessage() && message != 0) {
        // The new taskbar may be waiting for our answer while a worker waits in the shell for
        // it: answer first, then add.
        ::ReplyMessage(0);
        win32::AddTrayIconAgain();
    }
    const LRESULT result = window->WindowProc(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        window->GetImpl().hwnd = nullptr;
        if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == window) {
            // The main window's end is the message loop's end.
            ::PostQuitMessage(0);
        }
    }
    return result;
}

}  // namespace

namespace win32 {

HWND HandleOf(const CWnd* window) {
    return window != nullptr ? const_cast<CWnd*>(window)->GetImpl().hwnd.load() : nullptr;
}

UINT TaskbarCreatedMessage() {
    static const UINT message = ::RegisterWindowMessageA("TaskbarCreated");
    return message;
}

}  // namespace win32

CWnd::CWnd() : impl_(std::make_shared<Impl>(*this)) {}

CWnd::~CWnd() {
    if (HWND hwnd = impl_->hwnd.load(); hwnd != nullptr) {
        ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        impl_->hwnd = nullptr;
        ::DestroyWindow(hwnd);
    }
}

bool CWnd::CreateEx(const std::string& title, DWORD style, UINT resourceId) {
    if (impl_->hwnd.load() != nullptr || !RegisterFrameClass()) {
        return false;
    }
    title_ = title;
    win32::TaskbarCreatedMessage();
    HINSTANCE instance = ::GetModuleHandleA(nullptr);
    HMENU menu = resourceId != 0 ? ::LoadMenuA(instance, MAKEINTRESOURCEA(resourceId)) : nullptr;
    // Without WS_VISIBLE: the window is never shown.
    HWND hwnd = ::CreateWindowExA(
        0, kWindowClass, title_.c_str(), style & ~static_cast<DWORD>(WS_VISIBLE), CW_USEDEFAULT,
        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, menu, instance, this);
    if (hwnd == nullptr) {
        if (menu != nullptr) {
            ::DestroyMenu(menu);
        }
        impl_->hwnd = nullptr;
        return false;
    }
    return true;
}

bool CWnd::IsWindow() const {
    HWND hwnd = impl_->hwnd.load();
    return hwnd != nullptr && ::IsWindow(hwnd) != FALSE;
}

bool CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = impl_->hwnd.load();
    return hwnd != nullptr && ::PostMessageA(hwnd, message, wParam, lParam) != FALSE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = impl_->hwnd.load();
    return hwnd != nullptr ? ::SendMessageA(hwnd, message, wParam, lParam) : 0;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = impl_->hwnd.load();
    return hwnd != nullptr ? ::DefWindowProcA(hwnd, message, wParam, lParam) : 0;
}

void CWnd::SetTimer(unsigned id, unsigned elapseMs) {
    PostMessage(kSetTimerMessage, id, static_cast<LPARAM>(elapseMs));
}

void CWnd::KillTimer(unsigned id) {
    PostMessage(kKillTimerMessage, id, 0);
}

BOOL CWnd::ShowWindow(int command) {
    HWND hwnd = impl_->hwnd.load();
    return hwnd != nullptr ? ::ShowWindow(hwnd, command) : FALSE;
}

void CWnd::UpdateWindow() {
    if (HWND hwnd = impl_->hwnd.load(); hwnd != nullptr) {
        ::UpdateWindow(hwnd);
    }
}

BOOL CWnd::SetForegroundWindow() {
    HWND hwnd = impl_->hwnd.load();
    return hwnd != nullptr ? ::SetForegroundWindow(hwnd) : FALSE;
}

BOOL CWnd::DestroyWindow() {
    HWND hwnd = impl_->hwnd.load();
    return hwnd != nullptr ? ::DestroyWindow(hwnd) : FALSE;
}

}  // namespace zephra::platform
