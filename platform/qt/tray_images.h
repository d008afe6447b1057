// The tray's pictures at any size from their 16 by 16 image, with hard pixel edges: each pixel
// becomes a square of whole pixels, and what no whole factor fills stays transparent around it.
#pragma once

#include <QIcon>
#include <QImage>
#include <QList>

namespace zephra::platform::qt {

// The sizes offered to hosts that pick from a list (a StatusNotifierItem's IconPixmap): the
// whole multiples, and the slot sizes panels commonly use, so that such a host finds its size
// and has nothing to scale.
QList<int> OfferedTraySizes();

// base (16 by 16) in a size by size square: replicated by the largest whole factor that fits,
// centred. ARGB32.
QImage TrayImageAt(const QImage& base, int size);

// An icon that draws base this way at whatever size it is asked for.
QIcon ReplicatedIcon(const QImage& base);

}  // namespace zephra::platform::qt
