// The notification-area icon through the shell itself. Each call fills a record of its own and
// loads the image afresh at the small-icon size, freeing it once the shell has its own copy.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/tray.h"
#include "platform/win32/win32_backend.h"
#include "resources/resource_ids.h"

namespace zephra::platform {

namespace {

// The first version of the record: every shell reads it, and its tip of 64 bytes is the
// tooltip's own size. Its size is the platform's own constant: 104 bytes on x86-64 (88 in a
// 32-bit build), the handles being wider.
constexpr DWORD kRecordSize = NOTIFYICONDATAA_V1_SIZE;

// What the icon last showed, so that it can be added again on a new taskbar.
struct ShownIcon {
    bool present = false;
    NotifyIconData added;  // the Add, with the image and the tip shown since
};

// Held across the shell call too, so that changes from the poll's worker and from the flash
// timer reach the taskbar in the order they were issued.
std::mutex shownLock;
ShownIcon shown;

// Whether the taskbar is dark: Windows 10 and 11 say so with SystemUsesLightTheme = 0. Where
// the value is missing (Windows 7 and 8, early Windows 10) the taskbar counts as light, and the
// images keep the colours drawn for a light one.
bool ReadTaskbarIsDark() {
    DWORD light = 1;
    DWORD size = sizeof light;
    const LSTATUS status = ::RegGetValueA(
        HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
        "SystemUsesLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
    return status == ERROR_SUCCESS && light == 0;
}

// Read once, and again on each setting change; under shownLock.
bool taskbarIsDark = ReadTaskbarIsDark();

HICON LoadSmallIcon(int iconResource) {
    // On a dark taskbar the blue numbers show in their lighter twins.
    const int group = taskbarIsDark ? res::DarkTaskbarIcon(iconResource) : iconResource;
    return win32::LoadTrayImage(group, ::GetSystemMetrics(SM_CXSMICON),
                                ::GetSystemMetrics(SM_CYSMICON));
}

BOOL SendToShell(DWORD action, const NotifyIconData& data) {
    NOTIFYICONDATAA record;
    std::memset(&record, 0, sizeof record);
    record.cbSize = kRecordSize;
    record.hWnd = win32::HandleOf(data.window);
    record.uID = data.id;
    record.uFlags = data.flags;
    record.uCallbackMessage = data.callbackMessage;
    HICON icon = LoadSmallIcon(data.iconResource);
    record.hIcon = icon;
    static_assert(sizeof record.szTip >= kTrayTipSize);
    std::memcpy(record.szTip, data.tip, kTrayTipSize);
    const BOOL result = ::Shell_NotifyIconA(action, &record);
    if (icon != nullptr) {
        ::DestroyIcon(icon);
    }
    return result;
}

bool Matches(const NotifyIconData& a, const NotifyIconData& b) {
    return a.window == b.window && a.id == b.id;
}

}  // namespace

BOOL NotifyTrayIcon(DWORD action, const NotifyIconData& data) {
    std::lock_guard lock(shownLock);
    switch (action) {
        case NIM_ADD:
            // Kept even when the shell refuses it (no taskbar yet): a new taskbar adds it again.
            shown.present = true;
            shown.added = data;
            break;
        case NIM_MODIFY:
            // After a Delete the icon is gone for good: nothing may bring it back.
            if (!shown.present || !Matches(shown.added, data)) {
                return FALSE;
            }
            if ((data.flags & NIF_ICON) != 0) {
                shown.added.iconResource = data.iconResource;
            }
            if ((data.flags & NIF_TIP) != 0) {
                std::memcpy(shown.added.tip, data.tip, kTrayTipSize);
            }
            break;
        case NIM_DELETE:
            if (!shown.present || !Matches(shown.added, data)) {
                return FALSE;
            }
            shown.present = false;
            break;
        default:
            return FALSE;
    }
    return SendToShell(action, data);
}

namespace win32 {

namespace {

// The images are drawn 16 pixels square.
constexpr int kImageSize = 16;

// 32 bits a pixel, top row first.
BITMAPINFO TopDownFormat(int width, int height) {
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    return format;
}

// The pixels of a bitmap as 32-bit values, top row first.
std::vector<std::uint32_t> PixelsOf(HDC dc, HBITMAP bitmap, int width, int height) {
    BITMAPINFO format = TopDownFormat(width, height);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height));
    if (::GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &format,
                    DIB_RGB_COLORS) != height) {
        pixels.clear();
    }
    return pixels;
}

// The icon with every pixel repeated factor times each way, colour and mask alike.
HICON EnlargeIcon(HICON icon, int factor) {
    ICONINFO parts{};
    if (!::GetIconInfo(icon, &parts)) {
        return nullptr;
    }
    HICON enlarged = nullptr;
    BITMAP shape{};
    HDC screen = ::GetDC(nullptr);
    if (parts.hbmColor != nullptr && ::GetObjectA(parts.hbmColor, sizeof shape, &shape) != 0) {
        const int w = shape.bmWidth;
        const int h = shape.bmHeight;
        const std::vector<std::uint32_t> colour = PixelsOf(screen, parts.hbmColor, w, h);
        const std::vector<std::uint32_t> mask = PixelsOf(screen, parts.hbmMask, w, h);
        const int bigW = w * factor;
        const int bigH = h * factor;
        // A monochrome bitmap's rows are padded to whole 16-bit words.
        const int maskStride = (bigW + 15) / 16 * 2;
        std::vector<std::uint8_t> bigMask(static_cast<std::size_t>(maskStride * bigH), 0);
        const BITMAPINFO format = TopDownFormat(bigW, bigH);
        void* bits = nullptr;
        HBITMAP bigColour = ::CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!colour.empty() && !mask.empty() && bigColour != nullptr) {
            auto* out = static_cast<std::uint32_t*>(bits);
            for (int y = 0; y < bigH; ++y) {
                for (int x = 0; x < bigW; ++x) {
                    const auto from = static_cast<std::size_t>(y / factor * w + x / factor);
                    out[static_cast<std::size_t>(y * bigW + x)] = colour[from] & 0xFFFFFFu;
                    if ((mask[from] & 0xFFFFFFu) != 0) {
                        bigMask[static_cast<std::size_t>(y * maskStride + x / 8)] |=
                            static_cast<std::uint8_t>(0x80u >> (x % 8));
                    }
                }
            }
            HBITMAP maskBitmap = ::CreateBitmap(bigW, bigH, 1, 1, bigMask.data());
            ICONINFO made{TRUE, 0, 0, maskBitmap, bigColour};
            enlarged = maskBitmap != nullptr ? ::CreateIconIndirect(&made) : nullptr;
            if (maskBitmap != nullptr) {
                ::DeleteObject(maskBitmap);
            }
        }
        if (bigColour != nullptr) {
            ::DeleteObject(bigColour);
        }
    }
    ::ReleaseDC(nullptr, screen);
    if (parts.hbmColor != nullptr) {
        ::DeleteObject(parts.hbmColor);
    }
    if (parts.hbmMask != nullptr) {
        ::DeleteObject(parts.hbmMask);
    }
    return enlarged;
}

}  // namespace

HICON LoadTrayImage(int iconResource, int width, int height) {
    if (iconResource <= 0 || iconResource > 0xFFFF) {
        return nullptr;
    }
    HINSTANCE self = ::GetModuleHandleA(nullptr);
    LPCSTR name = MAKEINTRESOURCEA(iconResource);
    // At a whole multiple of the drawn size (32 at 200 %), pixels are repeated, so that the
    // numbers stay as sharp as drawn; the system's scaling would smooth them.
    if (width == height && width > kImageSize && width % kImageSize == 0) {
        if (HICON drawn = static_cast<HICON>(
                ::LoadImageA(self, name, IMAGE_ICON, kImageSize, kImageSize, LR_DEFAULTCOLOR))) {
            HICON enlarged = EnlargeIcon(drawn, width / kImageSize);
            ::DestroyIcon(drawn);
            if (enlarged != nullptr) {
                return enlarged;
            }
        }
    }
    return static_cast<HICON>(::LoadImageA(self, name, IMAGE_ICON, width, height, LR_DEFAULTCOLOR));
}

void TaskbarColoursMayHaveChanged() {
    std::lock_guard lock(shownLock);
    const bool dark = ReadTaskbarIsDark();
    if (dark == taskbarIsDark) {
        return;
    }
    taskbarIsDark = dark;
    if (shown.present) {
        NotifyIconData again = shown.added;
        again.flags = NIF_ICON | NIF_TIP;
        SendToShell(NIM_MODIFY, again);
    }
}

void AddTrayIconAgain() {
    std::lock_guard lock(shownLock);
    if (shown.present) {
        SendToShell(NIM_ADD, shown.added);
    }
}

}  // namespace win32

}  // namespace zephra::platform
