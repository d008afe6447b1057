// The yardstick of the Windows footprint: a Win32 program that shows one tray icon with a tooltip
// and a menu and does nothing else. Built with the applet's flags; imports only user32, shell32
// and kernel32.
//     bare_tray_win32 ICON_FILE
#include <windows.h>

#include <shellapi.h>

namespace {

constexpr UINT kTrayMessage = WM_USER;
constexpr UINT kIconId = 131;
constexpr UINT kExitCommand = 1;

// Shared by both functions: WinMain fills it and adds the icon, and WindowProc passes the same
// record back on WM_DESTROY, where hWnd and uID tell the shell which icon to remove.
NOTIFYICONDATAA g_icon{};

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kTrayMessage:
            // For this icon the shell puts the mouse message in lParam and the icon's id in
            // wParam.
            if (static_cast<UINT>(lParam) == WM_RBUTTONUP) {
                HMENU menu = CreatePopupMenu();
                AppendMenuA(menu, MF_STRING, kExitCommand, "Exit");
                POINT cursor{};
                GetCursorPos(&cursor);
                // Without the foreground, the menu would stay open when the user clicks elsewhere.
                SetForegroundWindow(window);
                // Returns only once the menu has closed; the choice arrives separately as
                // WM_COMMAND.
                TrackPopupMenu(menu, TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, window, nullptr);
                PostMessageA(window, WM_NULL, 0, 0);
                DestroyMenu(menu);
            }
            return 0;
        case WM_COMMAND:
            if (LOWORD(wParam) == kExitCommand) {
                // Sends WM_DESTROY before returning, which removes the icon and then ends the
                // message loop.
                DestroyWindow(window);
            }
            return 0;
        case WM_DESTROY:
            Shell_NotifyIconA(NIM_DELETE, &g_icon);
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR commandLine, int /*show*/) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "BareTray";
    if (RegisterClassA(&windowClass) == 0) {
        return 1;
    }
    // Never shown: the window exists to own the icon and receive its messages.
    HWND window =
        CreateWindowA("BareTray", "Bare tray", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return 1;
    }
    g_icon.cbSize = sizeof g_icon;
    g_icon.hWnd = window;
    g_icon.uID = kIconId;
    g_icon.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
    g_icon.uCallbackMessage = kTrayMessage;
    // The path is everything after the program name, taken unsplit, so spaces in it need no
    // quotes.
    g_icon.hIcon =
        static_cast<HICON>(LoadImageA(nullptr, commandLine, IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
    lstrcpynA(g_icon.szTip, "Wind 7 kts from W", sizeof g_icon.szTip);
    if (!Shell_NotifyIconA(NIM_ADD, &g_icon)) {
        return 1;
    }
    MSG message;
    // Ends on WM_QUIT, which gives 0, and on an error, which gives -1.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
