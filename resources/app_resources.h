// The frame menu, the string table and the version block.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "resources/resource_ids.h"

namespace zephra::res {

struct MenuCommand {
    std::string_view text;
    int command;
};

struct MenuPopup {
    std::string_view title;
    std::span<const MenuCommand> items;
};

// Menu 128, the menu bar of the (never shown) main window.
inline constexpr std::array<MenuCommand, 3> kFileMenuItems = {{
    {"E&xit", kIdAppExit},
    {"View Pennat page", kIdViewWindPage},
    {"Options...", kIdOptions},
}};
inline constexpr std::array<MenuCommand, 1> kHelpMenuItems = {{{"&About Zephra...", kIdAppAbout}}};
inline constexpr std::array<MenuPopup, 2> kMainFrameMenu = {{
    {"&File", kFileMenuItems},
    {"&Help", kHelpMenuItems},
}};

struct StringEntry {
    int id;
    std::string_view text;
};

inline constexpr std::array<StringEntry, 2> kStringTable = {{
    {kIdsMainFrameTitle, "Zephra"},
    {kIdsAppTitle, "Zephra"},
}};

// The string of that number, or empty when there is none.
constexpr std::string_view LoadResourceString(int id) {
    for (const StringEntry& entry : kStringTable) {
        if (entry.id == id) {
            return entry.text;
        }
    }
    return {};
}

// All resources are in US English.
inline constexpr std::uint16_t kLanguageUsEnglish = 1033;
inline constexpr std::uint16_t kCodePageUnicode = 1200;

struct VersionString {
    std::string_view key;
    std::string_view value;
};

struct VersionBlock {
    std::array<std::uint16_t, 4> fileVersion;
    std::array<std::uint16_t, 4> productVersion;
    std::uint32_t fileOs;    // 32-bit Windows
    std::uint32_t fileType;  // an application
    std::uint16_t language;
    std::uint16_t codePage;
    std::span<const VersionString> strings;
};

inline constexpr std::array<VersionString, 8> kVersionStrings = {{
    {"CompanyName", "Tollaby Software"},
    {"FileDescription", "Zephra Application"},
    {"FileVersion", "2, 3, 0, 0"},
    {"InternalName", "Zephra"},
    {"LegalCopyright", "Copyright (C) Tollaby Software"},
    {"OriginalFilename", "Zephra.EXE"},
    {"ProductName", "Zephra Application"},
    {"ProductVersion", "2, 3, 0, 0"},
}};

inline constexpr VersionBlock kVersionBlock{
    {2, 3, 0, 0},       {2, 3, 0, 0},     0x4 /* VOS__WINDOWS32 */, 0x1 /* VFT_APP */,
    kLanguageUsEnglish, kCodePageUnicode, kVersionStrings};

}  // namespace zephra::res
