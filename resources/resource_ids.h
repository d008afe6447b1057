// The numbers and names under which the program's resources are stored. Plain constants, so
// that both backends and the tests can use them without any platform header.
#pragma once

#include <array>

namespace zephra::res {

// Dialog templates.
inline constexpr int kIddAboutBox = 100;
inline constexpr int kIddOptions = 160;

// The main window: its menu, title string and frame icon share this number.
inline constexpr int kIdrMainFrame = 128;

// Strings.
inline constexpr int kIdsMainFrameTitle = 128;
inline constexpr int kIdsAppTitle = 57344;  // caption of message boxes without one of their own

// Commands.
inline constexpr int kIdViewWindPage = 32771;
inline constexpr int kIdOptions = 32773;
inline constexpr int kIdAppAbout = 57664;
inline constexpr int kIdAppExit = 57665;

// Buttons that end a dialog.
inline constexpr int kIdButtonOk = 1;
inline constexpr int kIdButtonCancel = 2;

// Controls of the options dialog.
inline constexpr int kIdcPlaySound = 1000;
inline constexpr int kIdcSoundLimit = 1001;
inline constexpr int kIdcSoundLimitSpin = 1002;
inline constexpr int kIdcFlashSpeed = 1003;
inline constexpr int kIdcFlashLimit = 1004;
inline constexpr int kIdcFlashLimitSpin = 1005;
inline constexpr int kIdcSoundFile = 1006;
inline constexpr int kIdcBrowse = 1007;
inline constexpr int kIdcBuiltInSound = 1008;
inline constexpr int kIdcWaveFile = 1009;
inline constexpr int kIdcSoundList = 1010;
inline constexpr int kIdcListen = 1011;
inline constexpr int kIdcCheckOldData = 1012;
inline constexpr int kIdcOldDataLimit = 1013;
inline constexpr int kIdcOldDataLimitSpin = 1014;
// Controls that nobody addresses (frames, labels, the about box's texts).
inline constexpr int kIdcNone = -1;

// Icon groups.
inline constexpr int kIconAbout = 101;  // lowest group: also the program file's icon
inline constexpr int kIconMainFrame = 128;
inline constexpr int kIconStartup = 131;    // the windsurfer
inline constexpr int kIconNoReading = 132;  // the question mark
inline constexpr int kIconTooStrong = 153;  // the exclamation mark, speed 41
inline constexpr int kIconLettersSW = 154;
inline constexpr int kIconSpare = 155;  // every pixel transparent
inline constexpr int kIconWordTime = 156;
inline constexpr int kIconBlank = 157;  // the off half of a flash

inline constexpr int kHighestNumberedSpeed = 40;
inline constexpr int kFirstRedSpeed = 15;

// The group that shows each speed from 0 to 40; 128, 131 and 132 lie inside the range and
// are other icons, hence the gaps.
inline constexpr std::array<int, kHighestNumberedSpeed + 1> kSpeedIconGroups = {
    109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122,
    123, 124, 125, 126, 127, 129, 130, 133, 134, 135, 136, 137, 138, 139,
    140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152};

// The blue speeds, 0 to 14, once more in a lighter blue for a dark taskbar or panel, on which
// the blue of the groups above is hard to read. Groups 209 to 223, 100 above their twins.
inline constexpr int kDarkTaskbarGroupOffset = 100;
inline constexpr std::array<int, kFirstRedSpeed> kDarkTaskbarSpeedIconGroups = [] {
    std::array<int, kFirstRedSpeed> groups{};
    for (std::size_t speed = 0; speed < groups.size(); ++speed) {
        groups[speed] = kSpeedIconGroups[speed] + kDarkTaskbarGroupOffset;
    }
    return groups;
}();

// The group to show on a dark taskbar in place of group: the light-blue twin of a blue speed,
// and every other group as it is.
constexpr int DarkTaskbarIcon(int group) {
    for (std::size_t speed = 0; speed < kDarkTaskbarSpeedIconGroups.size(); ++speed) {
        if (kSpeedIconGroups[speed] == group) {
            return kDarkTaskbarSpeedIconGroups[speed];
        }
    }
    return group;
}

// Every icon group with the edge lengths of its images, largest first (0: no further image).
struct IconGroupInfo {
    int id;
    std::array<int, 2> sizes;
};

inline constexpr std::size_t kIconGroupCount =
    kSpeedIconGroups.size() + 9 + kDarkTaskbarSpeedIconGroups.size();
inline constexpr std::array<IconGroupInfo, kIconGroupCount> kIconGroups = [] {
    std::array<IconGroupInfo, kIconGroupCount> groups{};
    std::size_t n = 0;
    for (int id : kSpeedIconGroups) {
        groups[n++] = {id, {16, 0}};
    }
    groups[n++] = {kIconTooStrong, {16, 0}};
    groups[n++] = {kIconNoReading, {16, 0}};
    groups[n++] = {kIconStartup, {16, 0}};
    groups[n++] = {kIconBlank, {32, 0}};
    groups[n++] = {kIconMainFrame, {32, 16}};
    groups[n++] = {kIconAbout, {32, 0}};
    groups[n++] = {kIconLettersSW, {16, 0}};
    groups[n++] = {kIconSpare, {16, 0}};
    groups[n++] = {kIconWordTime, {16, 0}};
    for (int id : kDarkTaskbarSpeedIconGroups) {
        groups[n++] = {id, {16, 0}};
    }
    return groups;
}();

}  // namespace zephra::res
