// Whether the desktop counts as dark: the portal's value in its wrappings, and the palette
// when no portal says.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusVariant>
#include <QPalette>

#include "platform/qt/colour_scheme.h"

namespace zephra::platform::qt {
namespace {

QVariant Wrapped(const QVariant& value, int times) {
    QVariant out = value;
    for (int i = 0; i < times; ++i) {
        out = QVariant::fromValue(QDBusVariant(out));
    }
    return out;
}

TEST(PortalPrefersDark, ReadsTheSchemeThroughItsVariants) {
    struct Case {
        QVariant value;
        std::optional<bool> dark;
    };
    const Case cases[] = {
        {Wrapped(1u, 0), true},         {Wrapped(2u, 1), false},
        {Wrapped(1u, 2), true},          // as Debian 12's portals answer Read
        {Wrapped(0u, 2), std::nullopt},  // no preference: the palette decides
        {Wrapped(7u, 1), std::nullopt}, {Wrapped(QStringLiteral("dark"), 1), std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PortalPrefersDark(c.value), c.dark) << c.value.typeName();
    }
}

TEST(DesktopColourScheme, FollowsTheApplicationsPaletteWithoutAPortal) {
    const QPalette light = QApplication::palette();
    int changes = 0;
    DesktopColourScheme scheme([&] { ++changes; });
    EXPECT_FALSE(scheme.Dark());
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(43, 43, 43));
    QApplication::setPalette(dark);
    EXPECT_TRUE(scheme.Dark());
    EXPECT_EQ(changes, 1);
    QApplication::setPalette(light);
    EXPECT_FALSE(scheme.Dark());
    EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace zephra::platform::qt
