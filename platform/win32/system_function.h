// A function of a system DLL that only a feature of the program needs (the dialogs' spin
// controls, the open-file dialog, sounds), loaded when that feature is first used: the idle
// applet then maps none of those DLLs and what they bring (comdlg32 brings the print spooler,
// and under Wine the host's printing libraries with it).
#pragma once

#include <windows.h>

namespace zephra::platform::win32 {

// The function, or null when the DLL or the function cannot be had. The DLL is looked for in
// the system's own folder only, never beside the program or in the current folder; what the
// program's manifest redirects (common controls version 6) is redirected all the same. The DLL
// stays loaded for the rest of the process.
template <typename Function>
Function SystemFunction(const char* dll, const char* name) {
    HMODULE module = ::LoadLibraryExA(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) {
        return nullptr;
    }
    // The usual way to a DLL's function: its type is the caller's to know.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

}  // namespace zephra::platform::win32
