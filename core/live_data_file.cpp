// Reading the live data from a file: in a source of its own, so that a program that reads only
// the text it received links no file streams.
#include <fstream>
#include <string>

#include "core/live_data.h"

namespace zephra {

void ReadLiveData(const std::filesystem::path& path, WindState& state) {
    std::string text;
    std::ifstream file(path, std::ios::binary);
    char chunk[4096];
    // Reading stops at the first zero byte: nothing after it counts.
    while (file) {
        file.read(chunk, sizeof chunk);
        const std::string_view piece(chunk, static_cast<std::size_t>(file.gcount()));
        const std::size_t zero = piece.find('\0');
        text.append(piece.substr(0, zero));
        if (zero != std::string_view::npos) {
            break;
        }
    }
    ReadLiveDataText(text, state);
}

}  // namespace zephra
