/*
 * Screens the arguments of a registry open, clearing the handle before judging root and subkey so
 * that a refusal leaves it null.
 */
#include "platform/common/registry_arguments.h"

namespace zephra::platform {

RegStatus CheckOpenArguments(RegRoot root, const char* subkey, RegKey* key) {
    if (key == nullptr) {
        return kErrorInvalidParameter;
    }
    *key = nullptr;
    if (root != RegRoot::CurrentUser || subkey == nullptr) {
        return kErrorInvalidParameter;
    }
    return kErrorSuccess;
}

}  // namespace zephra::platform
