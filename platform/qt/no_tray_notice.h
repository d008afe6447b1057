// Where no tray host comes (GNOME without a tray extension, a bare window manager), the applet
// would be invisible: once, some seconds after the icon was added, it says so.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace zephra::platform::qt {

class NoTrayNotice : public QObject {
  public:
    // hostShown answers whether a tray host shows the icon now.
    explicit NoTrayNotice(std::function<bool()> hostShown);

    // From the first icon on; a second call changes nothing.
    void Start();

  private:
    void Tell();

    std::function<bool()> hostShown_;
    QTimer timer_;
    bool started_ = false;
};

}  // namespace zephra::platform::qt
