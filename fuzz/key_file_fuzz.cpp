// The settings file on Linux: whatever a person or a crash left in it is parsed without harm,
// and every key the program can hold comes back from its file unchanged.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/posix/key_file_format.h"
#include "platform/registry.h"

namespace zephra::platform::key_file {
namespace {

using fuzz::Check;
using fuzz::UppercaseAscii;

// Compares position by position, so the same values in another order count as different.
bool SameValues(const KeyValues& a, const KeyValues& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].type != b[i].type) {
            return false;
        }
        // Only the member that belongs to the type is compared; a text left in a number entry, or
        // the reverse, is ignored.
        if (a[i].type == kRegDword ? a[i].number != b[i].number : a[i].text != b[i].text) {
            return false;
        }
    }
    return true;
}

// What a key holds: valid names, none twice in any case, numbers or texts without a zero byte.
void CheckHoldable(const KeyValues& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        const StoredValue& value = values[i];
        Check(IsValidValueName(value.name), "every name read is a valid value name");
        Check(value.type == kRegDword || value.type == kRegSz, "every value is a number or a text");
        Check(value.text.find('\0') == std::string::npos, "a text holds no zero byte");
        Check(FindValue(values, UppercaseAscii(value.name)) == &value,
              "each name is found, in any case, as its own value");
    }
}

// The comment and blank lines of a text, in order, as the parser splits its lines; the version
// line, where the text begins with it, is none of them.
std::vector<std::string_view> CommentLines(std::string_view text) {
    std::vector<std::string_view> comments;
    bool first = true;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        std::string_view trimmed = line;
        while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) {
            trimmed.remove_suffix(1);
        }
        const bool version = first && trimmed == "zephra-settings 1";
        first = false;
        const std::size_t start = line.find_first_not_of(" \t");
        if (!version && (start == std::string_view::npos || line[start] == '#')) {
            comments.push_back(line);
        }
    }
    return comments;
}

// A save over the text: it holds the values it is given, in full, and the text's comments.
void UpdateOverArbitraryText(std::string_view text, KeyValues values) {
    // One value changed and one added, as a save of the dialog's nine does.
    if (!values.empty()) {
        StoredValue changed = values.back();
        changed.type = kRegSz;
        changed.text = changed.text + "\"changed\"";
        PutValue(values, changed);
    }
    PutValue(values, StoredValue{"ZephraFuzzAdded", kRegDword, 7, ""});
    const std::string updated = UpdateKeyText(text, values);
    const ParsedKey parsed = ParseKeyText(updated);
    Check(parsed.isKey && parsed.unreadableLines == 0 && SameValues(parsed.values, values),
          "a save over a text holds exactly the values saved");
    Check(updated.starts_with("zephra-settings 1\n"), "a saved key begins with its version line");
    if (!text.empty()) {
        const std::vector<std::string_view> before = CommentLines(text);
        const std::vector<std::string_view> after = CommentLines(updated);
        // A text with no comments of its own gets the format's header.
        Check(before.empty() || before == after, "a save keeps the comments, in their order");
    }
}

void ParseArbitraryBytes(std::string_view bytes) {
    const ParsedKey parsed = ParseKeyText(bytes);
    const std::optional<KeyValues> values = ParseKeyFile(bytes);
    Check(values.has_value() == parsed.isKey && (!values || SameValues(*values, parsed.values)),
          "ParseKeyFile gives the values of ParseKeyText");
    if (!parsed.isKey) {
        Check(parsed.values.empty(), "nothing is taken of a text that is no key");
        return;
    }
    CheckHoldable(parsed.values);
    const ParsedKey again = ParseKeyText(FormatKeyFile(parsed.values));
    Check(again.isKey && again.unreadableLines == 0 && SameValues(again.values, parsed.values),
          "what was read is written back the same");
    UpdateOverArbitraryText(bytes, parsed.values);
}

// Turns arbitrary fuzz bytes into a valid name of 1 to 255 characters, so that no input is wasted
// on names the key would refuse.
std::string ValueName(FuzzedDataProvider& input) {
    // Visible ASCII other than = " # and backslash.
    static constexpr std::string_view kNameBytes =
        "!$%&'()*+,-./"
        "0123456789:;<>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^_`abcdefghijklmnopqrstuvwxyz{|}~";
    std::string name = input.ConsumeRandomLengthString(255);
    for (char& c : name) {
        // The remainder picks one of the 90 allowed characters: byte 97 gives index 7, an
        // asterisk. Without the cast a negative char would convert to a huge index before the
        // remainder is taken.
        c = kNameBytes[static_cast<unsigned char>(c) % kNameBytes.size()];
    }
    return name.empty() ? std::string("PlaySound") : name;
}

void FormatThenParse(FuzzedDataProvider& input) {
    KeyValues values;
    const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, 12);
    for (std::size_t i = 0; i < count && input.remaining_bytes() > 0; ++i) {
        StoredValue value;
        value.name = ValueName(input);
        if (input.ConsumeBool()) {
            value.type = kRegDword;
            value.number = input.ConsumeIntegral<std::uint32_t>();
        } else {
            value.type = kRegSz;
            value.text = input.ConsumeRandomLengthString(600);
            std::erase(value.text, '\0');  // a text ends at its zero byte
        }
        PutValue(values, value);
    }
    CheckHoldable(values);
    const std::string file = FormatKeyFile(values);
    const ParsedKey parsed = ParseKeyText(file);
    Check(parsed.isKey && parsed.unreadableLines == 0, "a formatted key parses whole");
    Check(SameValues(parsed.values, values), "a formatted key parses to the same values, in order");

    // A lost version line costs no value.
    const std::size_t firstLineEnd = file.find('\n');
    const ParsedKey unversioned = ParseKeyText(std::string_view(file).substr(firstLineEnd + 1));
    Check(unversioned.isKey && unversioned.unreadableLines == 0 &&
              SameValues(unversioned.values, values),
          "without its version line a key keeps its values");

    // A damaged line anywhere after the version line costs its own value only.
    static constexpr std::string_view kDamagedLines[] = {
        "FlashLimit 20",
        "= 5",
        "SoundLimit = \"cut short",
        "SoundLimit = 17 knots",
        "SoundLimit = \"\\q\"",
        "Sound\"Limit = 1",
        "SoundLimit = 4294967296",
        "SoundLimit = \"\\x00\"",
        "SoundLimit = 0x11",
    };
    std::string damagedLine(
        kDamagedLines[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kDamagedLines) - 1)]);
    std::vector<std::size_t> lineStarts;
    for (std::size_t at = firstLineEnd; at != std::string::npos; at = file.find('\n', at + 1)) {
        lineStarts.push_back(at + 1);
    }
    std::size_t insertAt =
        lineStarts[input.ConsumeIntegralInRange<std::size_t>(0, lineStarts.size() - 1)];
    if (!values.empty() && input.ConsumeBool()) {
        // The second of a name given twice, spelt in another case: the first one counts.
        damagedLine = UppercaseAscii(values.front().name) + " = 0";
        insertAt = file.size();
    }
    const std::string damaged =
        file.substr(0, insertAt) + damagedLine + "\n" + file.substr(insertAt);
    const ParsedKey survived = ParseKeyText(damaged);
    Check(survived.isKey && survived.unreadableLines == 1 && SameValues(survived.values, values),
          "a damaged line costs its own value only");
}

}  // namespace
}  // namespace zephra::platform::key_file

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zephra::platform::key_file;
    ParseArbitraryBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    FuzzedDataProvider input(data, size);
    FormatThenParse(input);
    return 0;
}
