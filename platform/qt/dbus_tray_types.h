// The structures that StatusNotifierItem and dbusmenu hosts read, marshalled by QtDBus.
#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>
#include <initializer_list>

namespace zephra::platform::qt {

// (iiay): ARGB32 in network byte order.
struct DBusIconPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;
};
using DBusIconPixmaps = QList<DBusIconPixmap>;

// (sa(iiay)ss)
struct DBusToolTip {
    QString iconName;
    DBusIconPixmaps pixmaps;
    QString title;
    QString text;
};

// (ia{sv}av): one menu entry and the entries below it, each child in a variant.
struct DBusMenuLayout {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayout> children;
};

// (ia{sv})
struct DBusMenuItemProperties {
    int id = 0;
    QVariantMap properties;
};
using DBusMenuItemPropertiesList = QList<DBusMenuItemProperties>;

QDBusArgument& operator<<(QDBusArgument& out, const DBusIconPixmap& value);
const QDBusArgument& operator>>(const QDBusArgument& in, DBusIconPixmap& value);
QDBusArgument& operator<<(QDBusArgument& out, const DBusToolTip& value);
const QDBusArgument& operator>>(const QDBusArgument& in, DBusToolTip& value);
QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuLayout& value);
const QDBusArgument& operator>>(const QDBusArgument& in, DBusMenuLayout& value);
QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuItemProperties& value);
const QDBusArgument& operator>>(const QDBusArgument& in, DBusMenuItemProperties& value);

// Once, before any of them is sent.
void RegisterDBusTrayTypes();

}  // namespace zephra::platform::qt

Q_DECLARE_METATYPE(zephra::platform::qt::DBusIconPixmap)
Q_DECLARE_METATYPE(zephra::platform::qt::DBusToolTip)
Q_DECLARE_METATYPE(zephra::platform::qt::DBusMenuLayout)
Q_DECLARE_METATYPE(zephra::platform::qt::DBusMenuItemProperties)

class QDBusConnection;
class QDBusMessage;

namespace zephra::platform::qt {

// A method of an interface and the arguments it declares, as a D-Bus signature.
struct DBusMethod {
    const char* member;
    const char* signature;
};

// Answers a call of one of methods whose arguments are not the declared ones with InvalidArgs,
// and then returns true. Our readers take the arguments apart as if they fitted, and libdbus
// aborts or reads out of bounds when they do not.
bool RefuseMisfitArguments(const QDBusMessage& message, const QDBusConnection& connection,
                           std::initializer_list<DBusMethod> methods);

// Answers an org.freedesktop.DBus.Properties call for one interface's read-only properties.
// False when message is no such call.
bool AnswerPropertiesCall(const QDBusMessage& message, const QDBusConnection& connection,
                          const QString& interface, const QVariantMap& properties);

}  // namespace zephra::platform::qt
