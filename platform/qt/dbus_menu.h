// A QMenu exported over the session bus as a com.canonical.dbusmenu, for StatusNotifierItem
// hosts that draw the item's menu themselves.
#pragma once

#include <QDBusVirtualObject>
#include <QPointer>

class QMenu;

namespace zephra::platform::qt {

class DBusMenuExport : public QDBusVirtualObject {
  public:
    static constexpr const char* kPath = "/MenuBar";

    // Shows menu's actions from now on (null: an empty menu); hosts are told to read it again.
    void SetMenu(QMenu* menu);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

  private:
    QPointer<QMenu> menu_;
    uint revision_ = 1;
};

}  // namespace zephra::platform::qt
