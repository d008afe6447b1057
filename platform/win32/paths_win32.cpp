#include "platform/paths.h"

namespace zephra::platform {

std::string ScratchFilePath() {
    return "C:\\windlog.ini";
}

}  // namespace zephra::platform
