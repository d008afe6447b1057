// The tray menu behind the Wayland popup: what the pointer and the keys highlight and choose,
// and that the never-shown QMenu draws its highlight into the popup's pixels.
#include "platform/qt/layer_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <string>
#include <vector>

namespace zephra::platform::qt {
namespace {

using Key = wayland::PopupContent::Key;

// The tray's menu: three items, a separator, Exit; disabled names one to disable.
struct TrayMenu {
    // The test program's main makes the QApplication.
    explicit TrayMenu(const QString& disabled = {}) {
        // Every item stays enabled but the one whose text is given; the default empty name matches
        // none.
        for (const char* text : {"About Zephra", "Options...", "View Velmar page"}) {
            menu.addAction(QString::fromLatin1(text))->setEnabled(disabled != QLatin1String(text));
        }
        menu.addSeparator();
        menu.addAction(QStringLiteral("Exit"));
        // A menu is normally polished and sized when it is shown. This one is not shown, so both
        // are done by hand, or the item positions used below would not belong to a laid-out menu.
        menu.ensurePolished();
        menu.resize(menu.sizeHint());
    }

    // The highlight is the menu's own active action, so what MenuOnLayer does to it can be seen
    // from here. Empty text means that nothing is highlighted.
    QString Active() const {
        return menu.activeAction() != nullptr ? menu.activeAction()->text() : QString();
    }
    // The separator has an index too: 0 to 2 are the first three items, 3 is the separator and 4
    // is Exit.
    QPoint Centre(int index) const {
        return menu.actionGeometry(menu.actions().at(index)).center();
    }

    QMenu menu;
};

TEST(LayerMenuTest, ArrowKeysSkipSeparatorsAndDisabledItemsAndGoRound) {
    struct Case {
        const char* disabled;
        std::vector<Key> keys;
        const char* active;
    };
    // With nothing highlighted, Down starts at the first item and Up at the last. Four times Down
    // passes the three items, skips the separator and lands on Exit; a fifth goes round to the
    // top. With Options... disabled, the second Down goes from About Zephra straight to View
    // Velmar page.
    const Case cases[] = {
        {"", {Key::Down}, "About Zephra"},
        {"", {Key::Up}, "Exit"},
        {"", {Key::Down, Key::Down, Key::Down, Key::Down}, "Exit"},
        {"", {Key::Down, Key::Down, Key::Down, Key::Down, Key::Down}, "About Zephra"},
        {"", {Key::Up, Key::Up}, "View Velmar page"},
        {"Options...", {Key::Down, Key::Down}, "View Velmar page"},
        {"Options...", {Key::Down, Key::Down, Key::Up}, "About Zephra"},
    };
    for (const Case& c : cases) {
        TrayMenu tray(QString::fromLatin1(c.disabled));
        MenuOnLayer content(tray.menu);
        std::string trail;
        for (Key key : c.keys) {
            // Press answers whether the popup is finished, and moving the highlight does not
            // finish it.
            EXPECT_FALSE(content.Press(key));
            trail += key == Key::Down ? "v" : "^";
        }
        EXPECT_EQ(tray.Active().toStdString(), c.active) << trail << " with " << c.disabled;
    }
}

TEST(LayerMenuTest, ReturnChoosesTheHighlightedItemAndEscapeNothing) {
    TrayMenu tray;
    MenuOnLayer nothingYet(tray.menu);
    EXPECT_FALSE(nothingYet.Press(Key::Choose));  // no item highlighted: the menu stays

    // Works on the same menu as nothingYet, which highlighted nothing, so two steps down still
    // lead to the second item.
    MenuOnLayer content(tray.menu);
    content.Press(Key::Down);
    content.Press(Key::Down);
    EXPECT_TRUE(content.Press(Key::Choose));
    ASSERT_NE(content.Chosen(), nullptr);
    EXPECT_EQ(content.Chosen()->text(), QStringLiteral("Options..."));

    // A fresh menu, because the highlight belongs to the menu and the first one still has
    // Options... active.
    TrayMenu other;
    MenuOnLayer dismissed(other.menu);
    dismissed.Press(Key::Down);
    EXPECT_TRUE(dismissed.Press(Key::Dismiss));
    // An item was highlighted when Escape came, but closing the popup that way must not choose it.
    EXPECT_EQ(dismissed.Chosen(), nullptr);
}

TEST(LayerMenuTest, PointerHighlightsAndChoosesOnlyItems) {
    TrayMenu tray(QStringLiteral("View Velmar page"));
    MenuOnLayer content(tray.menu);
    const QPoint options = tray.Centre(1);
    // Hover answers whether the picture changed and has to be drawn again.
    EXPECT_TRUE(content.Hover(options.x(), options.y()));
    EXPECT_EQ(tray.Active(), QStringLiteral("Options..."));
    EXPECT_FALSE(content.Hover(options.x() + 1, options.y()));  // the same item: nothing to draw

    for (int index : {2, 3}) {  // the disabled item, the separator
        const QPoint p = tray.Centre(index);
        // Moving onto something that cannot be chosen has to clear the highlight as well, and
        // letting the button go there leaves the popup open.
        content.Hover(p.x(), p.y());
        EXPECT_EQ(tray.Active(), QString()) << index;
        EXPECT_FALSE(content.Release(p.x(), p.y())) << index;
        EXPECT_EQ(content.Chosen(), nullptr) << index;
    }
    content.Hover(options.x(), options.y());
    content.Hover(-1, -1);  // the pointer left the popup
    EXPECT_EQ(tray.Active(), QString());

    // The pointer has just left and nothing is highlighted, so Release has to find Exit from the
    // position alone.
    const QPoint exit = tray.Centre(4);
    EXPECT_TRUE(content.Release(exit.x(), exit.y()));
    ASSERT_NE(content.Chosen(), nullptr);
    EXPECT_EQ(content.Chosen()->text(), QStringLiteral("Exit"));
}

TEST(LayerMenuTest, DrawsTheHighlightOfTheNeverShownMenu) {
    TrayMenu tray;
    MenuOnLayer content(tray.menu);
    const QSize size = tray.menu.size();
    const QRect about = tray.menu.actionGeometry(tray.menu.actions().at(0));
    const auto draw = [&](int scale) {
        // The buffer starts fully transparent, so an opaque pixel later can come only from Paint.
        // Its width and height are in scaled pixels, and the row length passed to Paint is counted
        // in pixels too.
        std::vector<std::uint32_t> pixels(
            static_cast<std::size_t>(size.width() * scale * size.height() * scale), 0);
        content.Paint(pixels.data(), size.width() * scale, size.height() * scale,
                      size.width() * scale, scale);
        // A QImage made this way only points at the vector's memory, so the copy is needed before
        // the vector goes away with the lambda.
        return QImage(reinterpret_cast<const uchar*>(pixels.data()), size.width() * scale,
                      size.height() * scale, QImage::Format_ARGB32_Premultiplied)
            .copy();
    };
    const QImage plain = draw(1);
    EXPECT_EQ(qAlpha(plain.pixel(size.width() / 2, size.height() / 2)), 255);  // opaque
    content.Press(Key::Down);
    const QImage highlighted = draw(1);
    // Close to the item's left edge, where the highlight's background is expected to show rather
    // than the letters.
    const QPoint inside(about.left() + 2, about.center().y());
    EXPECT_NE(plain.pixel(inside), highlighted.pixel(inside));
    const QRect exit = tray.menu.actionGeometry(tray.menu.actions().at(4));
    EXPECT_EQ(plain.copy(exit), highlighted.copy(exit));  // only the highlighted item changes

    // At twice the density the same picture, twice the size.
    const QImage twice = draw(2);
    // A point at (x, y) lies at (2x, 2y) in the doubled picture, so doubling it hits the same spot
    // of the item.
    EXPECT_NE(twice.pixel(inside * 2), plain.pixel(inside));
    EXPECT_EQ(twice.pixel(inside * 2), highlighted.pixel(inside));
}

}  // namespace
}  // namespace zephra::platform::qt
