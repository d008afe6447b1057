// The tray's pictures at any size from their 16 by 16 image, by whole-number pixel replication.
#include "platform/qt/tray_images.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

namespace zephra::platform::qt {

namespace {

constexpr int kBaseSize = 16;

// Qt's own engines scale smoothly to any size they lack; ours never does.
class ReplicatedIconEngine : public QIconEngine {
  public:
    explicit ReplicatedIconEngine(QImage base) : base_(std::move(base)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        // Multiplying by the device's ratio here lets replication make the physical pixels itself:
        // a 16 by 16 rect at ratio 2 gets a 32 pixel image, drawn over 16 logical units with no
        // further scaling.
        const qreal ratio =
            painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap image = scaledPixmap(rect.size(), mode, state, ratio);
        // The square is centred in device pixels, so that no pixel lands between two.
        const QSize logical = image.deviceIndependentSize().toSize();
        const QPoint at(rect.x() + (rect.width() - logical.width()) / 2,
                        rect.y() + (rect.height() - logical.height()) / 2);
        painter->drawPixmap(at, image);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/,
                         qreal scale) override {
        // The shorter side rules, and the fraction is cut: 24 by 30 at scale 1.5 gives 36. The
        // floor of 1 turns an empty size into a one-pixel image instead of a null pixmap.
        const int side = static_cast<int>(std::min(size.width(), size.height()) * scale);
        QPixmap image = QPixmap::fromImage(TrayImageAt(base_, std::max(side, 1)));
        image.setDevicePixelRatio(scale);
        return image;
    }

    // Reports the whole square, transparent margin included, so 30 by 22 answers 22 by 22.
    QSize actualSize(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    QList<QSize> availableSizes(QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
        QList<QSize> sizes;
        for (int size : OfferedTraySizes()) {
            sizes.append(QSize(size, size));
        }
        return sizes;
    }

    QIconEngine* clone() const override { return new ReplicatedIconEngine(base_); }

    QString key() const override { return QStringLiteral("zephra-replicated"); }

  private:
    QImage base_;
};

}  // namespace

QList<int> OfferedTraySizes() {
    return {16, 20, 22, 24, 32, 40, 48};
}

// Size 40 gives factor 2, 32 drawn pixels and a margin of 4; size 24 gives factor 1 and a margin
// of 4. Below 16 the factor stays 1 and only the top left corner of base is copied. An odd
// remainder leaves its extra pixel at the right and bottom. Rows and columns up to 15 are read
// unchecked, so base must be at least 16 by 16.
QImage TrayImageAt(const QImage& base, int size) {
    // The QRgb casts below need 32-bit pixels, whatever format base came in.
    const QImage source = base.convertToFormat(QImage::Format_ARGB32);
    QImage out(size, size, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    const int factor = std::max(1, size / kBaseSize);
    const int drawn = std::min(size, kBaseSize * factor);
    const int offset = (size - drawn) / 2;
    for (int y = 0; y < drawn; ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y / factor));
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(y + offset));
        for (int x = 0; x < drawn; ++x) {
            to[x + offset] = from[x / factor];
        }
    }
    return out;
}

QIcon ReplicatedIcon(const QImage& base) {
    // QIcon takes ownership of the engine.
    return QIcon(new ReplicatedIconEngine(base));
}

}  // namespace zephra::platform::qt
