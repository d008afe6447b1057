/*
 * Checks the icon files that ship with the program against the tables that describe them, and then
 * the reader itself against broken input. Load turns a group number into a parsed file, and small
 * helpers reduce an image to its set of colours, the box around its drawn pixels or its mask,
 * which the tests compare with what the group stands for. Some groups are also compared with each
 * other, for shared pictures, for twins in another colour and for shapes too alike to tell apart.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "resources/ico_reader.h"
#include "resources/resource_ids.h"

namespace zephra::res {
namespace {

const Rgba kBlue{0, 0, 255, 255};
const Rgba kRed{255, 0, 0, 255};
const Rgba kBlack{0, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kCyan{0, 255, 255, 255};
const Rgba kLightBlue{110, 180, 255, 255};  // the dark taskbar's blue

// Turns a colour into text that can go into a set. Alpha is left out, so callers have to sort out
// transparent pixels first.
std::string Key(const Rgba& c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// A file that cannot be read is reported as a failure and comes back with no images, so the
// callers check for images before they touch one.
IcoFile Load(int group) {
    std::string error;
    auto file = ReadIcoFile(
        std::string(ZEPHRA_RESOURCE_DIR) + "/icons/" + std::to_string(group) + ".ico", &error);
    if (!file) {
        ADD_FAILURE() << "icon " << group << ": " << error;
        return {};
    }
    return *file;
}

std::set<std::string> OpaqueColours(const IcoImage& image) {
    std::set<std::string> colours;
    for (const Rgba& p : image.pixels) {
        if (p.a != 0) {
            colours.insert(Key(p));
        }
    }
    return colours;
}

// The place in the list is the speed itself; -1 stands for a group that is not a numbered speed.
int SpeedOf(int group) {
    const auto* at = std::find(kSpeedIconGroups.begin(), kSpeedIconGroups.end(), group);
    return at == kSpeedIconGroups.end() ? -1 : static_cast<int>(at - kSpeedIconGroups.begin());
}

bool ForDarkTaskbar(int group) {
    return std::find(kDarkTaskbarSpeedIconGroups.begin(), kDarkTaskbarSpeedIconGroups.end(),
                     group) != kDarkTaskbarSpeedIconGroups.end();
}

// An image must have exactly these colours, no more and no fewer. Speeds change from blue to red
// at kFirstRedSpeed, which itself is red.
std::set<std::string> ExpectedColours(int group) {
    const int speed = SpeedOf(group);
    if (speed >= 0) {
        return {Key(speed < kFirstRedSpeed ? kBlue : kRed)};
    }
    if (ForDarkTaskbar(group)) {
        return {Key(kLightBlue)};
    }
    switch (group) {
        case kIconTooStrong:
        case kIconNoReading:
            return {Key(kRed)};
        case kIconStartup:
        case kIconMainFrame:
        case kIconAbout:
            return {Key(kBlack), Key(kGreen), Key(kBlue), Key(kCyan)};
        case kIconLettersSW:
            return {Key(kBlue)};
        case kIconWordTime:
            return {Key(kBlack)};
        // An empty set means no opaque pixel at all. A new group with a picture ends up here too
        // and fails until it gets a case of its own.
        default:
            return {};  // the blank ones
    }
}

// The standard 16-colour palette that every image carries.
const Rgba kPalette[16] = {
    {0, 0, 0, 255},       {128, 0, 0, 255},   {0, 128, 0, 255},   {128, 128, 0, 255},
    {0, 0, 128, 255},     {128, 0, 128, 255}, {0, 128, 128, 255}, {192, 192, 192, 255},
    {128, 128, 128, 255}, {255, 0, 0, 255},   {0, 255, 0, 255},   {255, 255, 0, 255},
    {0, 0, 255, 255},     {255, 0, 255, 255}, {0, 255, 255, 255}, {255, 255, 255, 255}};

TEST(IconFiles, EveryGroupHasItsSizesDepthMaskAndColours) {
    for (const IconGroupInfo& info : kIconGroups) {
        SCOPED_TRACE("group " + std::to_string(info.id));
        const IcoFile file = Load(info.id);
        // Unused places in the size list are 0 and are not counted. The loop below takes the sizes
        // from the front, so the zeros have to come last.
        const auto sizes = static_cast<std::size_t>(
            std::count_if(info.sizes.begin(), info.sizes.end(), [](int s) { return s != 0; }));
        ASSERT_EQ(file.images.size(), sizes);
        for (std::size_t i = 0; i < sizes; ++i) {
            const IcoImage& image = file.images[i];
            EXPECT_EQ(image.width, info.sizes[i]);
            EXPECT_EQ(image.height, info.sizes[i]);
            EXPECT_EQ(image.bitCount, 4);
            // The comparison below reads as many entries of kPalette as the image has, so the
            // count has to be settled first.
            ASSERT_EQ(image.palette.size(), 16u);
            std::vector<Rgba> palette(std::begin(kPalette), std::end(kPalette));
            if (ForDarkTaskbar(info.id)) {
                // Entry 12 is the pure blue. Changing it alone recolours the picture without
                // touching a pixel's index.
                palette[12] = kLightBlue;  // in place of the blue
            }
            EXPECT_TRUE(std::equal(image.palette.begin(), image.palette.end(), palette.begin()));
            for (std::size_t p = 0; p < image.mask.size(); ++p) {
                // Icons are drawn by combining colours with the background wherever the mask is
                // set, so a masked pixel that is not black would invert or tint what lies behind
                // it.
                if (image.mask[p] != 0) {
                    ASSERT_EQ(image.indices[p], 0) << "transparent pixel with a colour";
                }
            }
            EXPECT_EQ(OpaqueColours(image), ExpectedColours(info.id));
        }
    }
}

TEST(IconFiles, WindsurferPicturesAreShared) {
    const IcoFile startup = Load(kIconStartup);
    const IcoFile frame = Load(kIconMainFrame);
    const IcoFile about = Load(kIconAbout);
    // Find gives null for a size that is not there, so each one is checked before it is followed.
    ASSERT_NE(frame.Find(16), nullptr);
    ASSERT_NE(frame.Find(32), nullptr);
    ASSERT_NE(startup.Find(16), nullptr);
    ASSERT_NE(about.Find(32), nullptr);
    EXPECT_EQ(frame.Find(16)->pixels, startup.Find(16)->pixels);
    EXPECT_EQ(frame.Find(32)->pixels, about.Find(32)->pixels);
}

// Rows and columns that hold any opaque pixel.
struct InkBox {
    // The starting values are inside out, so the first opaque pixel sets all four sides. An image
    // without any keeps them and has a width of -1 - 99 + 1 = -99, which fails the size checks.
    int left = 99, top = 99, right = -1, bottom = -1;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

InkBox InkOf(const IcoImage& image) {
    InkBox box;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.At(x, y).a != 0) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

TEST(IconFiles, FiguresFillTheTrayImage) {
    for (int speed = 0; speed <= kHighestNumberedSpeed; ++speed) {
        SCOPED_TRACE("speed " + std::to_string(speed));
        const IcoFile file = Load(kSpeedIconGroups[static_cast<std::size_t>(speed)]);
        ASSERT_FALSE(file.images.empty());
        const InkBox ink = InkOf(file.images.front());
        // One figure has the whole image to itself and stands 14 rows high. Two have to share the
        // width, so they are lower but must span at least 14 columns.
        if (speed < 10) {
            EXPECT_EQ(ink.Height(), 14);
            // In 16 columns, 0 to 15, a centred shape has left + right = 15. A shape of odd width
            // cannot reach that: columns 4 to 10 give 14, so a difference of 1 is allowed.
            EXPECT_LE(std::abs(ink.left + ink.right - 15), 1) << "not centred";
        } else {
            EXPECT_GE(ink.Height(), 11);
            EXPECT_LE(ink.Height(), 12);
            EXPECT_GE(ink.Width(), 14);
        }
    }
    const IcoFile bang = Load(kIconTooStrong);
    ASSERT_FALSE(bang.images.empty());
    const IcoImage& image = bang.images.front();
    const InkBox ink = InkOf(image);
    // At three columns wide, ink.left + 1 is the middle column, which the three checks below
    // follow from the dot up to the bar.
    EXPECT_EQ(ink.Width(), 3);
    EXPECT_LE(std::abs(ink.left + ink.right - 15), 1) << "not centred";
    // The bar, a gap, then the dot.
    EXPECT_NE(image.At(ink.left + 1, ink.bottom).a, 0);
    // The dot ends at ink.bottom, so an empty pixel three rows up means that it is at most three
    // rows high.
    EXPECT_EQ(image.At(ink.left + 1, ink.bottom - 3).a, 0);
    EXPECT_NE(image.At(ink.left + 1, ink.top).a, 0);
}

// The dark taskbar's twin of each blue speed is the same shape, pixel for pixel.
TEST(IconFiles, DarkTaskbarTwinsAreTheBlueSpeedsInAnotherBlue) {
    for (int speed = 0; speed < kFirstRedSpeed; ++speed) {
        SCOPED_TRACE("speed " + std::to_string(speed));
        const int blue = kSpeedIconGroups[static_cast<std::size_t>(speed)];
        const int twin = kDarkTaskbarSpeedIconGroups[static_cast<std::size_t>(speed)];
        EXPECT_EQ(DarkTaskbarIcon(blue), twin);
        const IcoFile a = Load(blue);
        const IcoFile b = Load(twin);
        ASSERT_FALSE(a.images.empty());
        ASSERT_FALSE(b.images.empty());
        // Equal masks and equal indices leave the palette as the only place where the twins may
        // differ.
        EXPECT_EQ(a.images.front().mask, b.images.front().mask);
        EXPECT_EQ(a.images.front().indices, b.images.front().indices);
    }
    // Groups that have no twin, a red speed among them, must come back unchanged.
    for (int other : {kSpeedIconGroups[15], kIconNoReading, kIconStartup, kIconBlank}) {
        EXPECT_EQ(DarkTaskbarIcon(other), other);
    }
}

// Contrast as the web's accessibility guidelines define it, from relative luminance.
double Luminance(const Rgba& c) {
    // Turns a stored 0 to 255 value into linear light from 0 to 1, since the weights below apply
    // to light and not to stored values. Pure blue comes to 0.0722 and the light blue to about
    // 0.43.
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

// The lighter colour goes on top whichever way round the two are given, so the result runs from 1
// for equal colours to 1.05 / 0.05 = 21 for black and white.
double Contrast(const Rgba& a, const Rgba& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Against Windows 11's dark taskbar (32, 32, 32) and a dark xfce4-panel (43, 43, 43) the
// lighter blue reaches 4.5 to 1, where the blue of a light taskbar stays near 1.6.
TEST(IconFiles, TheDarkTaskbarBlueIsLegibleOnDarkGreys) {
    // On grey 32 the light blue reaches about 7.5 and on 43 about 6.5, while pure blue gets about
    // 1.9 and 1.6. A darker choice of light blue would come closest to the limit on 43.
    for (int grey : {32, 43}) {
        const Rgba dark{static_cast<std::uint8_t>(grey), static_cast<std::uint8_t>(grey),
                        static_cast<std::uint8_t>(grey), 255};
        SCOPED_TRACE("grey " + std::to_string(grey));
        EXPECT_GE(Contrast(kLightBlue, dark), 4.5);
        EXPECT_LT(Contrast(kBlue, dark), 2.0);
    }
}

TEST(IconFiles, NoTwoReadingsLookAlike) {
    // The dark taskbar's icons are left out, since they share their shapes with the blue speeds on
    // purpose.
    std::vector<int> groups(kSpeedIconGroups.begin(), kSpeedIconGroups.end());
    groups.push_back(kIconTooStrong);
    groups.push_back(kIconNoReading);
    // The masks are keyed as text: ordering byte vectors makes mingw's GCC 12 warn at -O3 about
    // a memcmp bound that cannot occur (-Wstringop-overread).
    std::map<std::string, int> seen;
    for (int group : groups) {
        const IcoFile file = Load(group);
        ASSERT_FALSE(file.images.empty());
        // Only the mask is compared, so two icons that differ in colour alone count as alike.
        const std::vector<std::uint8_t>& mask = file.images.front().mask;
        // Built from iterators, so the zero bytes in the mask are kept and do not end the text
        // early.
        std::string shape(mask.begin(), mask.end());
        // emplace leaves an existing entry alone, so on a clash at->second still names the earlier
        // group.
        const auto [at, inserted] = seen.emplace(shape, group);
        EXPECT_TRUE(inserted) << "groups " << at->second << " and " << group << " have one shape";
    }
}

TEST(IcoReader, RefusesWhatIsNotAnIcon) {
    const std::uint8_t notIcon[] = {'B', 'M', 0, 0, 0, 0};
    std::string error;
    EXPECT_FALSE(ParseIco(notIcon, &error));
    EXPECT_FALSE(error.empty());
    // A directory that points past the end of the file.
    const std::uint8_t truncated[] = {0, 0, 1, 0,  1, 0, 16, 16, 16, 0, 1,
                                      0, 4, 0, 40, 1, 0, 0,  22, 0,  0, 0};
    // The 22 bytes are one header and one directory entry. The entry claims 40 + 256 = 296 bytes
    // of image starting at offset 22, which is exactly where the data ends.
    EXPECT_FALSE(ParseIco(truncated, &error));
    // Every cut-short copy of a real two-image file is refused, never read past its end.
    std::ifstream in(std::string(ZEPHRA_RESOURCE_DIR) + "/icons/128.ico", std::ios::binary);
    const std::vector<std::uint8_t> whole{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    // If the file could not be opened, whole would be empty and the loop below would check
    // nothing, so the test stops here instead.
    ASSERT_TRUE(ParseIco(whole));
    // Runs from no bytes at all to one byte short of the full file, so losing just the last byte
    // must be noticed too.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        EXPECT_FALSE(ParseIco(std::span(whole.data(), length))) << length << " bytes";
    }
}

}  // namespace
}  // namespace zephra::res
