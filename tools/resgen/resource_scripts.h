// The Windows resource script and the Qt resource list, written from the same tables that the
// program uses, so that neither can drift from them.
#pragma once

#include <string>

namespace zephra::resgen {

std::string MakeWindowsResourceScript();
// The application manifest that the script names as resource 1 of type 24.
std::string MakeApplicationManifest();
std::string MakeQtResourceList();

}  // namespace zephra::resgen
