// The text form of one registry key in a file, as a person can read and edit it:
//
//   zephra-settings 1
//   # comment lines and blank lines hold no value, and a save keeps them where they stand
//   FlashLimit = 20
//   PreconfiguredSound = "Alarm"
//
// A bare integer is a 32-bit number, a quoted value a text. In a text, \" stands for a quote,
// \\ for a backslash and \xHH for the byte HH (any but zero); every other byte stands for itself.
// A line that cannot be read costs its own value only, as a damaged value does in the registry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zephra::platform::key_file {

struct StoredValue {
    std::string name;
    std::uint32_t type = 0;    // kRegDword or kRegSz
    std::uint32_t number = 0;  // kRegDword
    std::string text;          // kRegSz, without its zero byte
};

// In the order they were first set, which is the order the file shows them in.
using KeyValues = std::vector<StoredValue>;

// Visible ASCII other than = " # and backslash, 1 to 255 characters.
bool IsValidValueName(std::string_view name);

// Names of values compare without regard to ASCII case, as the registry's do.
const StoredValue* FindValue(const KeyValues& values, std::string_view name);

// Replaces the value of the same name (keeping its place and spelling) or appends it.
void PutValue(KeyValues& values, const StoredValue& value);

// What a text holds as a key. isKey is false for another version of the format and for a text
// that has neither the version line nor one readable value: nothing of it is taken then.
struct ParsedKey {
    bool isKey = true;
    KeyValues values;
    std::size_t unreadableLines = 0;  // lines other than blanks and comments that were not taken
};

// An empty text is an empty key. Of a name given twice the first value counts.
ParsedKey ParseKeyText(std::string_view text);

// The values of ParseKeyText; nullopt when the text is no key.
std::optional<KeyValues> ParseKeyFile(std::string_view text);

std::string FormatKeyFile(const KeyValues& values);

// The text of a key holding values, written over the text its file had: the comment and blank
// lines the user wrote stay where they stand, and so does each value's line, rewritten only
// where its value changed; values the text did not hold follow at the end. Lines that could not
// be read, and the later lines of a name given twice, are left out (the registry keeps a copy
// of them). A text that is empty or no key gives FormatKeyFile's.
std::string UpdateKeyText(std::string_view previous, const KeyValues& values);

}  // namespace zephra::platform::key_file
