// What the tray shows for a state: the icon and the tooltip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/monitor_state.h"

namespace zephra {

inline constexpr int kStartupIcon = 131;    // the windsurfer
inline constexpr int kNoReadingIcon = 132;  // the question mark
inline constexpr int kBlankIcon = 157;      // the off half of a flash

// The tooltip holds 64 bytes with the zero.
inline constexpr std::size_t kMaxStatusText = 63;

// The tooltip's text: at most 63 characters, always with its zero, in the tooltip's 64 bytes.
// Append is the one place that cuts a longer text, so whoever receives one copies it whole.
class StatusText {
  public:
    // Appends what still fits and silently drops the rest.
    void Append(std::string_view piece);

    std::string_view View() const { return {chars_, size_}; }
    const char* CStr() const { return chars_; }
    std::size_t Size() const { return size_; }
    operator std::string() const { return std::string(View()); }
    friend bool operator==(const StatusText& text, std::string_view other) {
        return text.View() == other;
    }

  private:
    char chars_[kMaxStatusText + 1] = {};
    std::size_t size_ = 0;
};

int IconForSpeed(std::int32_t speed);

// The one-line summary that the tray tooltip carries.
StatusText BuildStatusText(const WindState& state);

}  // namespace zephra
