// ico-dump: shows one image of an icon file (or of an icon group of the program) so that
// scripts can compare screen pixels with icon pixels.
//
//   ico-dump ICON [--size N] [--ppm FILE [--background RRGGBB] [--scale K]]
//
// ICON is a path to a .ico file or a group number, looked up in the program's resources.
// Without --ppm it prints "WIDTH HEIGHT" and then one line per row, a pixel being
// RRGGBB in hex, or "------" where the pixel is transparent.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "resources/ico_reader.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: ico-dump ICON [--size N] [--ppm FILE [--background RRGGBB] "
                 "[--scale K]]\n  ICON: a .ico file, or an icon group number of the program\n");
    return 2;
}

bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool WritePpm(const zephra::res::IcoImage& image, const std::string& path, unsigned background,
              int scale) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << image.width * scale << " " << image.height * scale << "\n255\n";
    for (int y = 0; y < image.height * scale; ++y) {
        for (int x = 0; x < image.width * scale; ++x) {
            const zephra::res::Rgba& p = image.At(x / scale, y / scale);
            const char rgb[3] = {static_cast<char>(p.a != 0 ? p.r : (background >> 16) & 0xFFu),
                                 static_cast<char>(p.a != 0 ? p.g : (background >> 8) & 0xFFu),
                                 static_cast<char>(p.a != 0 ? p.b : background & 0xFFu)};
            out.write(rgb, 3);
        }
    }
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    std::string icon;
    std::string ppm;
    int size = 0;
    int scale = 1;
    unsigned background = 0xFFFFFF;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--size" && hasValue) {
            size = std::atoi(argv[++i]);
        } else if (arg == "--ppm" && hasValue) {
            ppm = argv[++i];
        } else if (arg == "--scale" && hasValue) {
            scale = std::atoi(argv[++i]);
        } else if (arg == "--background" && hasValue) {
            background = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 16));
        } else if (icon.empty() && !arg.starts_with("--")) {
            icon = arg;
        } else {
            return Usage();
        }
    }
    if (icon.empty() || scale < 1 || scale > 64) {
        return Usage();
    }
    if (AllDigits(icon)) {
        icon = std::string(ZEPHRA_ICON_DIR) + "/" + icon + ".ico";
    }
    std::string error;
    const auto file = zephra::res::ReadIcoFile(icon, &error);
    if (!file) {
        std::fprintf(stderr, "ico-dump: %s: %s\n", icon.c_str(), error.c_str());
        return 1;
    }
    const zephra::res::IcoImage* image = size == 0 ? &file->images.front() : file->Find(size);
    if (image == nullptr) {
        std::fprintf(stderr, "ico-dump: %s has no %dx%d image\n", icon.c_str(), size, size);
        return 1;
    }
    if (!ppm.empty()) {
        if (!WritePpm(*image, ppm, background, scale)) {
            std::fprintf(stderr, "ico-dump: cannot write %s\n", ppm.c_str());
            return 1;
        }
        return 0;
    }
    std::printf("%d %d\n", image->width, image->height);
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const zephra::res::Rgba& p = image->At(x, y);
            if (p.a == 0) {
                std::printf("%s------", x == 0 ? "" : " ");
            } else {
                std::printf("%s%02x%02x%02x", x == 0 ? "" : " ", p.r, p.g, p.b);
            }
        }
        std::printf("\n");
    }
    return 0;
}
