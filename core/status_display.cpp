/*
 * Turns a WindState into an icon number and a tooltip text. The speed alone picks the icon and
 * selects the form of the text; at -1 the last speed decides between a waiting message and the
 * last reading. All pieces of the text go through one builder that enforces the length limit, so
 * the branches append without checking lengths.
 */
#include "core/status_display.h"

#include <charconv>
#include <string_view>
#include <utility>

#include "core/text_scan.h"

namespace zephra {

namespace {

// Appends pieces up to the tooltip's 63 characters and silently drops the rest, so the cut
// falls wherever it falls, also inside a number or a word.
class StatusTextBuilder {
  public:
    StatusTextBuilder() { m_text.reserve(kMaxStatusText); }

    StatusTextBuilder& operator<<(std::string_view piece) {
        // The text never grows past kMaxStatusText, so this unsigned subtraction cannot wrap; once
        // full, room is 0 and nothing more is added.
        const std::size_t room = kMaxStatusText - m_text.size();
        m_text.append(piece.substr(0, room));
        return *this;
    }

    StatusTextBuilder& operator<<(std::int32_t value) {
        // The longest value, -2147483648, takes 11 characters; to_chars writes no zero, hence the
        // length from result.ptr.
        char digits[16];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        return *this << std::string_view(digits, static_cast<std::size_t>(result.ptr - digits));
    }

    StatusTextBuilder& operator<<(const char (&buffer)[kReadingTextSize]) {
        return *this << ReadingTextView(buffer);
    }

    std::string Take() { return std::move(m_text); }

  private:
    std::string m_text;
};

}  // namespace

int IconForSpeed(std::int32_t speed) {
    // Icons 128, 131 and 132 sit between the speed icons, hence three runs.
    if (speed >= 0 && speed <= 18) {
        // 0 gives 109 and 18 gives 127.
        return 109 + speed;
    }
    if (speed >= 19 && speed <= 20) {
        // 19 gives 129 and 20 gives 130.
        return 110 + speed;
    }
    if (speed >= 21 && speed <= 41) {
        // 21 gives 133 and 41 gives 153.
        return 112 + speed;
    }
    return kNoReadingIcon;
}

std::string BuildStatusText(const WindState& state) {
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
        if (state.lastSpeed == -1) {
            text << "Obtaining data...";
        } else {
            text << "Last reading on " << state.date << " at " << state.time << ": "
                 << state.direction << " at " << state.lastSpeed;
        }
    }
    // A speed below -1 matches no branch and leaves the text empty.
    return text.Take();
}

}  // namespace zephra
