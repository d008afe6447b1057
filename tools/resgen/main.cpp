// Writes every icon, sound and resource list of the program, and the icon sheet, below the
// given folder: resources/icons, resources/sounds, resources/zephra.rc, .manifest and .qrc,
// docs/.
// The output depends on nothing but this program, so a run into a scratch folder can be
// compared byte for byte with the committed files.
// With --app-icons, writes only the application icon as an icon theme's folders
// (<size>x<size>/apps/zephra.png), which the Linux build makes and installs.
#include <cstdio>
#include <exception>
#include <string>

#include "app_icons.h"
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
    const bool appIcons = argc == 3 && std::string(argv[1]) == "--app-icons";
    if (argc != 2 && !appIcons) {
        std::fprintf(stderr, "usage: %s OUTPUT-ROOT\n       %s --app-icons THEME-FOLDER\n", argv[0],
                     argv[0]);
        return 2;
    }
    const std::string root = argv[argc - 1];
    try {
        if (appIcons) {
            for (const ApplicationIcon& icon : DrawApplicationIcons()) {
                const std::string edge = std::to_string(icon.size);
                WriteFile(root + "/" + edge + "x" + edge + "/apps/zephra.png",
                          EncodeCanvasPng(icon.picture));
            }
            return 0;
        }
        const std::string icons = root + "/resources/icons";
        for (const IconGroupArt& group : DrawAllIcons()) {
            WriteFile(icons + "/" + std::to_string(group.id) + ".ico",
                      EncodeIco(group.images, group.palette));
        }
        for (const zephra::res::BuiltInSound& sound : zephra::res::kBuiltInSounds) {
            WriteFile(root + "/resources/sounds/" + std::string(sound.resourceName) + ".wav",
                      MakeSoundFile(sound));
        }
        WriteFile(root + "/resources/zephra.rc", TextBytes(MakeWindowsResourceScript()));
        WriteFile(root + "/resources/zephra.manifest", TextBytes(MakeApplicationManifest()));
        WriteFile(root + "/resources/zephra.qrc", TextBytes(MakeQtResourceList()));
        WriteFile(root + "/docs/icon-sheet.png", MakeIconSheet(icons));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zephra-resgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
