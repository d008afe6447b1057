// The seven built-in sounds, synthesised from fixed recipes: the same bytes on every run.
#pragma once

#include <string_view>

#include "byte_writer.h"
#include "resources/sound_table.h"

namespace zephra::resgen {

// The complete wave file for the sound, of exactly the sound's file size.
Bytes MakeSoundFile(const zephra::res::BuiltInSound& sound);

}  // namespace zephra::resgen
