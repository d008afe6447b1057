// The text form of one registry key in a file, as a person can read and edit it:
//
//   zephra-settings 1
//   # comment lines and blank lines are ignored
//   FlashLimit = 20
//   PreconfiguredSound = "Alarm"
//
// A bare integer is a 32-bit number, a quoted value a text. In a text, \" stands for a quote,
// \\ for a backslash and \xHH for the byte HH (any but zero); every other byte stands for itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zephra::platform::registry_file {

struct StoredValue {
    std::string name;
    std::uint32_t type = 0;    // kRegDword or kRegSz
    std::uint32_t number = 0;  // kRegDword
    std::string text;          // kRegSz, without its zero byte
};

// In the order they were first set, which is the order the file shows them in.
using KeyValues = std::vector<StoredValue>;

// Names of keys and values compare without regard to ASCII case, as the registry does.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

// Visible ASCII other than = " # and backslash, 1 to 255 characters.
bool IsValidValueName(std::string_view name);

const StoredValue* FindValue(const KeyValues& values, std::string_view name);

// Replaces the value of the same name (keeping its place and spelling) or appends it.
void PutValue(KeyValues& values, const StoredValue& value);

// An empty text is an empty key; nullopt when the text is not a key of this format.
std::optional<KeyValues> ParseKeyFile(std::string_view text);

std::string FormatKeyFile(const KeyValues& values);

}  // namespace zephra::platform::registry_file
