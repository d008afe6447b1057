// What the Settings app does when the user picks light or dark for the taskbar: it stores
// SystemUsesLightTheme and tells every top-level window that the colour set changed.
//     set_taskbar_theme.exe 0|1
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "0") != 0 && std::strcmp(argv[1], "1") != 0)) {
        std::fprintf(stderr, "usage: set_taskbar_theme 0|1\n");
        return 2;
    }
    const DWORD light = argv[1][0] == '1' ? 1 : 0;
    HKEY key = nullptr;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER,
                          "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", 0,
                          nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return 1;
    }
    const LSTATUS set = ::RegSetValueExA(key, "SystemUsesLightTheme", 0, REG_DWORD,
                                         reinterpret_cast<const BYTE*>(&light), sizeof light);
    ::RegCloseKey(key);
    if (set != ERROR_SUCCESS) {
        return 1;
    }
    DWORD_PTR answer = 0;
    ::SendMessageTimeoutA(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                          reinterpret_cast<LPARAM>("ImmersiveColorSet"), SMTO_ABORTIFHUNG, 5000,
                          &answer);
    return 0;
}
