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

// The window's part: its handle.
class Win32Window final : public CWnd::Impl {
  public:
    explicit Win32Window(CWnd& window) : Impl(window) {}

    void Release() override;
    bool Create(const std::string& title, DWORD style, UINT resourceId) override;
    bool Exists() const override;
    bool Post(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam) override;
    void SetTimer(unsigned id, unsigned elapseMs) override;
    void KillTimer(unsigned id) override;
    BOOL Show(int command) override;
    void Update() override;
    BOOL SetForeground() override;
    BOOL Destroy() override;

    std::atomic<HWND> hwnd{nullptr};
};

Win32Window& WindowOf(CWnd& window) {
    return static_cast<Win32Window&>(window.GetImpl());
}

LRESULT CALLBACK FrameProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        auto* window = static_cast<CWnd*>(create->lpCreateParams);
        ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
        WindowOf(*window).hwnd = hwnd;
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
        WindowOf(*window).hwnd = nullptr;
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
    return window != nullptr ? WindowOf(*const_cast<CWnd*>(window)).hwnd.load() : nullptr;
}

UINT TaskbarCreatedMessage() {
    static const UINT message = ::RegisterWindowMessageA("TaskbarCreated");
    return message;
}

}  // namespace win32

CWnd::CWnd() : impl_(std::make_shared<Win32Window>(*this)) {}

void Win32Window::Release() {
    if (HWND handle = hwnd.load(); handle != nullptr) {
        ::SetWindowLongPtrA(handle, GWLP_USERDATA, 0);
        hwnd = nullptr;
        ::DestroyWindow(handle);
    }
}

bool Win32Window::Create(const std::string& title, DWORD style, UINT resourceId) {
    if (hwnd.load() != nullptr || !RegisterFrameClass()) {
        return false;
    }
    SetTitle(title);
    win32::TaskbarCreatedMessage();
    HINSTANCE instance = ::GetModuleHandleA(nullptr);
    HMENU menu = resourceId != 0 ? ::LoadMenuA(instance, MAKEINTRESOURCEA(resourceId)) : nullptr;
    // Without WS_VISIBLE: the window is never shown.
    HWND created =
        ::CreateWindowExA(0, kWindowClass, owner.GetWindowText().c_str(),
                          style & ~static_cast<DWORD>(WS_VISIBLE), CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, nullptr, menu, instance, &owner);
    if (created == nullptr) {
        if (menu != nullptr) {
            ::DestroyMenu(menu);
        }
        hwnd = nullptr;
        return false;
    }
    return true;
}

bool Win32Window::Exists() const {
    HWND handle = hwnd.load();
    return handle != nullptr && ::IsWindow(handle) != FALSE;
}

bool Win32Window::Post(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND handle = hwnd.load();
    return handle != nullptr && ::PostMessageA(handle, message, wParam, lParam) != FALSE;
}

LRESULT Win32Window::Send(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND handle = hwnd.load();
    return handle != nullptr ? ::SendMessageA(handle, message, wParam, lParam) : 0;
}

LRESULT Win32Window::Default(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND handle = hwnd.load();
    return handle != nullptr ? ::DefWindowProcA(handle, message, wParam, lParam) : 0;
}

void Win32Window::SetTimer(unsigned id, unsigned elapseMs) {
    Post(kSetTimerMessage, id, static_cast<LPARAM>(elapseMs));
}

void Win32Window::KillTimer(unsigned id) {
    Post(kKillTimerMessage, id, 0);
}

BOOL Win32Window::Show(int command) {
    HWND handle = hwnd.load();
    return handle != nullptr ? ::ShowWindow(handle, command) : FALSE;
}

void Win32Window::Update() {
    if (HWND handle = hwnd.load(); handle != nullptr) {
        ::UpdateWindow(handle);
    }
}

BOOL Win32Window::SetForeground() {
    HWND handle = hwnd.load();
    return handle != nullptr ? ::SetForegroundWindow(handle) : FALSE;
}

BOOL Win32Window::Destroy() {
    HWND handle = hwnd.load();
    return handle != nullptr ? ::DestroyWindow(handle) : FALSE;
}

}  // namespace zephra::platform
