/*
 * Returns a fixed absolute path; nothing here touches the disk.
 */
#include "platform/paths.h"

namespace zephra::platform {

std::filesystem::path ScratchFilePath() {
    return "C:\\windlog.ini";
}

}  // namespace zephra::platform
