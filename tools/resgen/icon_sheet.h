// An enlarged sheet of every icon, decoded back from the written .ico files, for looking at.
#pragma once

#include <string>

#include "byte_writer.h"

namespace zephra::resgen {

// iconDir holds <group>.ico for every group.
Bytes MakeIconSheet(const std::string& iconDir);

}  // namespace zephra::resgen
