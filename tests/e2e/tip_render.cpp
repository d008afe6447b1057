// Draws a tooltip the way Qt draws the applet's on an XEmbed tray, for the end-to-end tests to
// compare, pixel for pixel, with the tooltip window on the same X server: the tooltip label
// itself, with the font, palette and style that the applet's would get there.
//
//     tip_render TEXT OUT.ppm    prints "WIDTH HEIGHT" of the picture written to OUT.ppm
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QToolTip>
#include <QWidget>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tip_render TEXT OUT.ppm\n");
        return 2;
    }
    QApplication app(argc, argv);
    QToolTip::showText(QPoint(0, 0), QString::fromUtf8(argv[1]));
    QWidget* label = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible()) {
            label = widget;
        }
    }
    if (label == nullptr) {
        std::fprintf(stderr, "tip_render: Qt showed no tooltip label\n");
        return 1;
    }
    const QImage image = label->grab().toImage().convertToFormat(QImage::Format_RGB888);
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PPM")) {
        std::fprintf(stderr, "tip_render: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%d %d\n", image.width(), image.height());
    return 0;
}
