// Writes every icon, sound and resource list of the program, and the icon sheet, below the
// given folder: resources/icons, resources/sounds, resources/zephra.rc and .qrc, docs/.
// The output depends on nothing but this program, so a run into a scratch folder can be
// compared byte for byte with the committed files.
#include <cstdio>
#include <exception>
#include <string>

#include "byte_writer.h"
#include "ico_writer.h"
#include "icon_art.h"
#include "icon_sheet.h"
#include "resource_scripts.h"
#include "sounds.h"

namespace {

zephra::resgen::Bytes TextBytes(const std::string& text) {
    return {text.begin(), text.end()};
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zephra::resgen;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-ROOT\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    try {
        const std::string icons = root + "/resources/icons";
        for (const IconGroupArt& group : DrawAllIcons()) {
            WriteFile(icons + "/" + std::to_string(group.id) + ".ico", EncodeIco(group.images));
        }
        for (const zephra::res::BuiltInSound& sound : zephra::res::kBuiltInSounds) {
            WriteFile(root + "/resources/sounds/" + std::string(sound.resourceName) + ".wav",
                      MakeSoundFile(sound));
        }
        WriteFile(root + "/resources/zephra.rc", TextBytes(MakeWindowsResourceScript()));
        WriteFile(root + "/resources/zephra.qrc", TextBytes(MakeQtResourceList()));
        WriteFile(root + "/docs/icon-sheet.png", MakeIconSheet(icons));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zephra-resgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
