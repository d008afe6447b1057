/*
 * Writes a byte buffer to a file, replacing any earlier content.
 */
#include "byte_writer.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace zephra::resgen {

void WriteFile(const std::string& path, const Bytes& bytes) {
    const std::filesystem::path target(path);
    // A bare file name has no parent, so there is no folder to create.
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path());
    }
    std::ofstream stream(target, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    // A failed open is noticed here too, as the stream stays in its failed state.
    if (!stream) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace zephra::resgen
