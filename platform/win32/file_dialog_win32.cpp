// The open-file dialog and the folder of the system's sounds, on comdlg32 and the Windows
// directory.
#include <array>
#include <string>

#include "platform/dialog.h"
#include "platform/win32/system_function.h"
#include "platform/win32/win32_backend.h"

// After <windows.h>, which it needs.
#include <commdlg.h>

namespace zephra::platform {

namespace {

// "Label\0pattern\0...\0\0", as the common dialog reads its filter.
std::string FilterPairs(const CFileDialog& dialog) {
    std::string pairs;
    for (const auto& [label, patterns] : dialog.Filters()) {
        pairs.append(label).push_back('\0');
        pairs.append(patterns).push_back('\0');
    }
    pairs.push_back('\0');
    return pairs;
}

}  // namespace

INT_PTR win32::Win32Dialogs::RunFile(CFileDialog& dialog) {
    // The common dialog's classic limit for a path; what the program stores fits in it.
    std::array<char, MAX_PATH> path{};
    dialog.InitialFileName().copy(path.data(), path.size() - 1);
    const std::string filter = FilterPairs(dialog);

    OPENFILENAMEA record{};
    record.lStructSize = sizeof record;
    record.hwndOwner = win32::DialogHandleOf(dialog.Parent());
    record.lpstrFilter = dialog.Filters().empty() ? nullptr : filter.c_str();
    record.nFilterIndex = 1;
    record.lpstrFile = path.data();
    record.nMaxFile = static_cast<DWORD>(path.size());
    record.lpstrInitialDir = dialog.m_ofn.lpstrInitialDir;
    record.lpstrDefExt =
        dialog.DefaultExtension().empty() ? nullptr : dialog.DefaultExtension().c_str();
    record.Flags = dialog.m_ofn.Flags | OFN_EXPLORER;
    using OpenFunction = decltype(&::GetOpenFileNameA);
    static const OpenFunction open =
        win32::SystemFunction<OpenFunction>("comdlg32.dll", "GetOpenFileNameA");
    if (open == nullptr || open(&record) == FALSE) {
        return IDCANCEL;
    }
    dialog.SetPathName(path.data());
    return IDOK;
}

std::string SystemSoundFolder() {
    std::array<char, MAX_PATH> windows{};
    const UINT length = ::GetWindowsDirectoryA(windows.data(), static_cast<UINT>(windows.size()));
    std::string folder(windows.data(), length < windows.size() ? length : 0);
    folder.append("\\Media");
    return folder;
}

}  // namespace zephra::platform
