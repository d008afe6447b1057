// Our own StatusNotifierItem on the session bus. Qt picks its D-Bus tray or its XEmbed tray once
// per process, when the first tray icon is made, and never again; this item lets the icon reach
// a StatusNotifierWatcher that comes (or comes back) after that.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>

#include "platform/qt/dbus_menu.h"

class QMenu;

namespace zephra::platform::qt {

class StatusNotifierItem {
  public:
    enum class Click { Activate, Context };

    // onClick runs on the user-interface thread, with the point the host passed (its global
    // coordinates of the pointer, or zero when it knows none).
    explicit StatusNotifierItem(std::function<void(Click, QPoint)> onClick);
    ~StatusNotifierItem();

    void SetIcon(const QIcon& icon);
    void SetToolTip(const QString& text);
    void SetMenu(QMenu* menu);

    // Puts the item and its menu on the bus under the item's name; Withdraw takes them off, and
    // watchers drop the item with the name.
    void Publish();
    void Withdraw();

    // Offers the published item to the watcher that owns the watcher name now; asynchronous.
    // Its signals go out from the watcher's yes until Withdraw or LeftByWatcher.
    void RegisterWithWatcher();
    // No watcher holds the item any more.
    void LeftByWatcher();

  private:
    class Object;
    void Emit(const char* signal) const;

    QString service_;
    bool published_ = false;
    bool registered_ = false;
    std::unique_ptr<Object> object_;
    std::unique_ptr<DBusMenuExport> menu_;
};

}  // namespace zephra::platform::qt
