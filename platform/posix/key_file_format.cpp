#include "platform/posix/key_file_format.h"

#include <cstdint>

#include "core/text_scan.h"
#include "platform/registry.h"

namespace zephra::platform::key_file {
namespace {

constexpr std::string_view kVersionLine = "zephra-settings 1";
constexpr std::string_view kHeader =
    "zephra-settings 1\n"
    "# One value a line: NAME = NUMBER (32 bits) or NAME = \"TEXT\".\n"
    "# In a text, \\\" is a quote, \\\\ a backslash and \\xHH the byte HH.\n";
constexpr std::size_t kMaxNameLength = 255;
constexpr std::string_view kHexDigits = "0123456789abcdef";

int HexValue(char c) {
    const std::size_t at = kHexDigits.find(LowerAscii(c));
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Reads a line of the file, from its cursor, one piece at a time.
class LineReader {
  public:
    explicit LineReader(std::string_view line) : line_(line) {}

    bool AtEnd() const { return at_ == line_.size(); }
    char Peek() const { return line_[at_]; }

    void SkipBlanks() {
        while (!AtEnd() && IsSpaceOrTab(Peek())) {
            ++at_;
        }
    }

    bool Take(char c) {
        if (AtEnd() || Peek() != c) {
            return false;
        }
        ++at_;
        return true;
    }

    std::string_view TakeName() {
        const std::size_t start = at_;
        while (!AtEnd() && !IsSpaceOrTab(Peek()) && Peek() != '=') {
            ++at_;
        }
        return line_.substr(start, at_ - start);
    }

    // After the opening quote: the text up to the closing one, escapes resolved.
    std::optional<std::string> TakeQuotedText() {
        std::string text;
        while (!AtEnd()) {
            const char c = line_[at_++];
            if (c == '"') {
                return text;
            }
            if (c == '\0') {
                return std::nullopt;
            }
            if (c != '\\') {
                text.push_back(c);
                continue;
            }
            if (AtEnd()) {
                return std::nullopt;
            }
            const char escaped = line_[at_++];
            if (escaped == '"' || escaped == '\\') {
                text.push_back(escaped);
            } else if (escaped == 'x' && line_.size() - at_ >= 2) {
                const int high = HexValue(line_[at_]);
                const int low = HexValue(line_[at_ + 1]);
                if (high < 0 || low < 0 || (high == 0 && low == 0)) {
                    return std::nullopt;
                }
                text.push_back(static_cast<char>(high * 16 + low));
                at_ += 2;
            } else {
                return std::nullopt;
            }
        }
        return std::nullopt;  // no closing quote
    }

    // A decimal number that fits 32 bits, signed or not; kept as its 32 bits.
    std::optional<std::uint32_t> TakeNumber() {
        const bool negative = Take('-');
        std::uint64_t magnitude = 0;
        std::size_t digits = 0;
        while (!AtEnd() && Peek() >= '0' && Peek() <= '9') {
            magnitude = magnitude * 10 + static_cast<std::uint64_t>(Peek() - '0');
            ++at_;
            if (++digits > 10) {
                return std::nullopt;
            }
        }
        if (digits == 0) {
            return std::nullopt;
        }
        if (negative) {
            if (magnitude > 0x80000000u) {
                return std::nullopt;
            }
            return static_cast<std::uint32_t>(0x100000000u - magnitude);
        }
        if (magnitude > 0xFFFFFFFFu) {
            return std::nullopt;
        }
        return static_cast<std::uint32_t>(magnitude);
    }

  private:
    std::string_view line_;
    std::size_t at_ = 0;
};

// One line that is neither blank nor a comment.
std::optional<StoredValue> ParseValueLine(std::string_view line) {
    LineReader reader(line);
    reader.SkipBlanks();
    StoredValue value;
    value.name = std::string(reader.TakeName());
    if (!IsValidValueName(value.name)) {
        return std::nullopt;
    }
    reader.SkipBlanks();
    if (!reader.Take('=')) {
        return std::nullopt;
    }
    reader.SkipBlanks();
    if (reader.Take('"')) {
        std::optional<std::string> text = reader.TakeQuotedText();
        if (!text) {
            return std::nullopt;
        }
        value.type = kRegSz;
        value.text = std::move(*text);
    } else {
        const std::optional<std::uint32_t> number = reader.TakeNumber();
        if (!number) {
            return std::nullopt;
        }
        value.type = kRegDword;
        value.number = *number;
    }
    reader.SkipBlanks();
    if (!reader.AtEnd()) {
        return std::nullopt;
    }
    return value;
}

// Splits off the next line, without its line end (a CR before the LF goes too).
std::string_view NextLine(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

// The next line read as the version line: blanks may follow it, none may lead it.
std::string_view NextVersionLine(std::string_view& rest) {
    std::string_view line = NextLine(rest);
    while (!line.empty() && IsSpaceOrTab(line.back())) {
        line.remove_suffix(1);
    }
    return line;
}

// "zephra-settings N" for a version N other than ours.
bool IsOtherVersionLine(std::string_view line) {
    constexpr std::string_view kName = "zephra-settings ";
    if (line.substr(0, kName.size()) != kName || line == kVersionLine) {
        return false;
    }
    const std::string_view number = line.substr(kName.size());
    return !number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos;
}

void AppendQuoted(std::string& out, std::string_view text) {
    out.push_back('"');
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out.push_back(kHexDigits[byte >> 4]);
            out.push_back(kHexDigits[byte & 0x0F]);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

void AppendValueLine(std::string& out, const StoredValue& value) {
    out += value.name;
    out += " = ";
    if (value.type == kRegDword) {
        out += std::to_string(static_cast<std::int32_t>(value.number));
    } else {
        AppendQuoted(out, value.text);
    }
    out.push_back('\n');
}

}  // namespace

bool IsValidValueName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameLength) {
        return false;
    }
    for (const char c : name) {
        if (c <= ' ' || c > '~' || c == '=' || c == '"' || c == '#' || c == '\\') {
            return false;
        }
    }
    return true;
}

const StoredValue* FindValue(const KeyValues& values, std::string_view name) {
    for (const StoredValue& value : values) {
        if (EqualIgnoringAsciiCase(value.name, name)) {
            return &value;
        }
    }
    return nullptr;
}

void PutValue(KeyValues& values, const StoredValue& value) {
    for (StoredValue& existing : values) {
        if (EqualIgnoringAsciiCase(existing.name, value.name)) {
            existing.type = value.type;
            existing.number = value.number;
            existing.text = value.text;
            return;
        }
    }
    values.push_back(value);
}

ParsedKey ParseKeyText(std::string_view text) {
    ParsedKey parsed;
    std::string_view rest = text;
    bool versioned = false;
    if (!rest.empty()) {
        const std::string_view version = NextVersionLine(rest);
        versioned = version == kVersionLine;
        if (IsOtherVersionLine(version)) {
            // Its lines may mean something else: take none of them.
            parsed.isKey = false;
            parsed.unreadableLines = 1;
            return parsed;
        }
        if (!versioned) {
            rest = text;  // a lost or mistyped version line costs no value
        }
    }
    while (!rest.empty()) {
        const std::string_view line = NextLine(rest);
        const std::string_view content = TrimBlanks(line, IsSpaceOrTab);
        if (content.empty() || content.front() == '#') {
            continue;
        }
        std::optional<StoredValue> value = ParseValueLine(line);
        if (!value || FindValue(parsed.values, value->name) != nullptr) {
            ++parsed.unreadableLines;
            continue;
        }
        parsed.values.push_back(std::move(*value));
    }
    parsed.isKey = versioned || !parsed.values.empty() || parsed.unreadableLines == 0;
    return parsed;
}

std::optional<KeyValues> ParseKeyFile(std::string_view text) {
    ParsedKey parsed = ParseKeyText(text);
    if (!parsed.isKey) {
        return std::nullopt;
    }
    return std::move(parsed.values);
}

std::string FormatKeyFile(const KeyValues& values) {
    std::string out(kHeader);
    for (const StoredValue& value : values) {
        AppendValueLine(out, value);
    }
    return out;
}

std::string UpdateKeyText(std::string_view previous, const KeyValues& values) {
    if (previous.empty() || !ParseKeyText(previous).isKey) {
        return FormatKeyFile(values);
    }
    std::string out;
    std::string_view rest = previous;
    // The version line as ParseKeyText finds it; a key that lost it gets it back.
    std::string_view firstRest = rest;
    const std::string_view version = NextVersionLine(firstRest);
    if (version == kVersionLine) {
        rest = firstRest;
    }
    out += kVersionLine;
    out.push_back('\n');
    std::vector<bool> written(values.size(), false);
    while (!rest.empty()) {
        // The line with its own line end, so that what is kept is kept byte for byte.
        const std::size_t end = rest.find('\n');
        const std::string_view whole =
            end == std::string_view::npos ? rest : rest.substr(0, end + 1);
        const std::string_view line = NextLine(rest);
        const std::string_view content = TrimBlanks(line, IsSpaceOrTab);
        if (content.empty() || content.front() == '#') {
            out += whole;
            if (!whole.ends_with('\n')) {
                out.push_back('\n');
            }
            continue;
        }
        const std::optional<StoredValue> stored = ParseValueLine(line);
        const StoredValue* value = stored ? FindValue(values, stored->name) : nullptr;
        if (value == nullptr) {
            continue;  // unreadable, or a name given twice: a copy keeps it
        }
        const auto index = static_cast<std::size_t>(value - values.data());
        if (written[index]) {
            continue;
        }
        written[index] = true;
        const bool same = stored->type == value->type &&
                          (value->type == kRegDword ? stored->number == value->number
                                                    : stored->text == value->text);
        if (same) {
            out += whole;  // as the user wrote it
            if (!whole.ends_with('\n')) {
                out.push_back('\n');
            }
        } else {
            AppendValueLine(out, *value);
        }
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!written[i]) {
            AppendValueLine(out, values[i]);
        }
    }
    return out;
}

}  // namespace zephra::platform::key_file
