// The Windows resource script and the Qt resource list, written from the same tables that the
// program uses, so that neither can drift from them.
#pragma once

#include <string>

namespace zephra::resgen {

std::string MakeWindowsResourceScript();
std::string MakeQtResourceList();

}  // namespace zephra::resgen
