/*
 * Maps a wind speed to an icon number and a WindState to one line of text. BuildStatusText sends
 * each piece, numbers and reading buffers included, through the builder's string_view operator
 * into StatusText::Append, so the length limit is kept in one place. Nothing here takes a lock or
 * changes the state.
 */
#include "core/status_display.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "core/text_scan.h"

namespace zephra {

namespace {

// Appends pieces up to the tooltip's 63 characters and silently drops the rest, so the cut
// falls wherever it falls, also inside a number or a word.
class StatusTextBuilder {
  public:
    StatusTextBuilder& operator<<(std::string_view piece) {
        text_.Append(piece);
        return *this;
    }

    StatusTextBuilder& operator<<(std::int32_t value) {
        char digits[16];
        // The longest value, -2147483648, takes 11 characters, so to_chars always fits and its
        // error code needs no test.
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        return *this << std::string_view(digits, static_cast<std::size_t>(result.ptr - digits));
    }

    StatusTextBuilder& operator<<(const char (&buffer)[kReadingTextSize]) {
        return *this << ReadingTextView(buffer);
    }

    StatusText Take() const { return text_; }

  private:
    StatusText text_;
};

}  // namespace

void StatusText::Append(std::string_view piece) {
    // size_ never passes kMaxStatusText, so this cannot wrap below zero. With 60 characters
    // stored, room is 3 and "Gust" adds "Gus"; once full, room is 0 and later pieces add nothing.
    const std::size_t room = kMaxStatusText - size_;
    const std::string_view kept = piece.substr(0, room);
    std::copy_n(kept.data(), kept.size(), chars_ + size_);
    size_ += kept.size();
    chars_[size_] = '\0';
}

int IconForSpeed(std::int32_t speed) {
    // Icons 128, 131 and 132 sit between the speed icons, hence three runs.
    if (speed >= 0 && speed <= 18) {
        return 109 + speed;
    }
    // Each run skips the numbers before it: 18 gives 127, 19 gives 129, 20 gives 130, 21 gives
    // 133.
    if (speed >= 19 && speed <= 20) {
        return 110 + speed;
    }
    if (speed >= 21 && speed <= 41) {
        return 112 + speed;
    }
    return kNoReadingIcon;
}

StatusText BuildStatusText(const WindState& state) {
    StatusTextBuilder text;
    if (state.speed > 0) {
        text << state.direction << " at " << state.speed << ", Gust " << state.gust;
        if (state.peakGust > 0) {
            text << ", Peak Gust: " << state.peakGust << " at " << state.peakGustTime;
        }
    } else if (state.speed == 0) {
        text << "Calm";
        if (state.peakGust > 0) {
            text << ", Peak Gust: " << state.peakGust << " at " << state.peakGustTime;
        }
    } else if (state.speed == -1) {
        // Both speeds at -1 leave no earlier reading to show; otherwise the texts still describe
        // the reading that lastSpeed came from.
        if (state.lastSpeed == -1) {
            text << "Obtaining data...";
        } else {
            text << "Last reading on " << state.date << " at " << state.time << ": "
                 << state.direction << " at " << state.lastSpeed;
        }
    }
    return text.Take();
}

}  // namespace zephra
