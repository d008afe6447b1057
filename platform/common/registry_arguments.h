// What every registry backend checks before it looks at the store.
#pragma once

#include "platform/registry.h"

namespace zephra::platform {

// OpenRegistryKey's arguments: a place for the handle, which is cleared, the current user's root
// and a subkey. kErrorSuccess when the backend may go on, else the status to return.
RegStatus CheckOpenArguments(RegRoot root, const char* subkey, RegKey* key);

}  // namespace zephra::platform
