// Marshalling of the StatusNotifierItem and dbusmenu structures.
#include "platform/qt/dbus_tray_types.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>

namespace zephra::platform::qt {

QDBusArgument& operator<<(QDBusArgument& out, const DBusIconPixmap& value) {
    out.beginStructure();
    out << value.width << value.height << value.argb;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, DBusIconPixmap& value) {
    in.beginStructure();
    in >> value.width >> value.height >> value.argb;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const DBusToolTip& value) {
    out.beginStructure();
    out << value.iconName << value.pixmaps << value.title << value.text;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, DBusToolTip& value) {
    in.beginStructure();
    in >> value.iconName >> value.pixmaps >> value.title >> value.text;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuLayout& value) {
    out.beginStructure();
    out << value.id << value.properties;
    // The element type is named up front, so a leaf with no children still goes out as an empty
    // array of variants.
    out.beginArray(QMetaType::fromType<QDBusVariant>());
    // A D-Bus signature cannot refer to itself, so an entry cannot simply hold an array of
    // entries. The variant around each child carries its own signature, and marshalling it runs
    // this operator again one level deeper.
    for (const DBusMenuLayout& child : value.children) {
        out << QDBusVariant(QVariant::fromValue(child));
    }
    out.endArray();
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, DBusMenuLayout& value) {
    in.beginStructure();
    in >> value.id >> value.properties;
    in.beginArray();
    value.children.clear();
    while (!in.atEnd()) {
        QDBusVariant child;
        in >> child;
        // The variant holds the child still unread, as a QDBusArgument; qdbus_cast runs this
        // operator on it, so the recursion ends at entries whose array is empty.
        value.children.append(qdbus_cast<DBusMenuLayout>(child.variant()));
    }
    in.endArray();
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuItemProperties& value) {
    out.beginStructure();
    out << value.id << value.properties;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, DBusMenuItemProperties& value) {
    in.beginStructure();
    in >> value.id >> value.properties;
    in.endStructure();
    return in;
}

// Lists go out as arrays of their element type, whose signature QtDBus looks up by metatype, so
// the element types are registered as well as the lists.
void RegisterDBusTrayTypes() {
    qDBusRegisterMetaType<DBusIconPixmap>();
    qDBusRegisterMetaType<DBusIconPixmaps>();
    qDBusRegisterMetaType<DBusToolTip>();
    qDBusRegisterMetaType<DBusMenuLayout>();
    qDBusRegisterMetaType<DBusMenuItemProperties>();
    qDBusRegisterMetaType<DBusMenuItemPropertiesList>();
}

bool RefuseMisfitArguments(const QDBusMessage& message, const QDBusConnection& connection,
                           std::initializer_list<DBusMethod> methods) {
    for (const DBusMethod& method : methods) {
        // The first entry with this name decides, so the table can hold just one signature for a
        // member. A name not listed yields false and is left to the caller.
        if (message.member() == QLatin1String(method.member)) {
            if (message.signature() == QLatin1String(method.signature)) {
                return false;
            }
            // A Get sent with one string is told "Get takes (ss), not (s)". The true below tells
            // the caller that a reply is already out.
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                QStringLiteral("%1 takes (%2), not (%3)")
                    .arg(message.member(), QLatin1String(method.signature), message.signature())));
            return true;
        }
    }
    return false;
}

bool AnswerPropertiesCall(const QDBusMessage& message, const QDBusConnection& connection,
                          const QString& interface, const QVariantMap& properties) {
    if (message.interface() != QLatin1String("org.freedesktop.DBus.Properties")) {
        return false;
    }
    // Checked before the arguments are read. Set is listed too, so a malformed one gets
    // InvalidArgs and a well-formed one the read-only error at the end.
    if (RefuseMisfitArguments(message, connection,
                              {{"Get", "ss"}, {"GetAll", "s"}, {"Set", "ssv"}})) {
        return true;
    }
    const QList<QVariant> args = message.arguments();
    const QString asked = args.value(0).toString();
    if (message.member() == QLatin1String("GetAll")) {
        // A foreign interface name gets an empty map here, while Get answers it with an error.
        connection.send(message.createReply(
            QVariant::fromValue(asked == interface ? properties : QVariantMap())));
        return true;
    }
    if (message.member() == QLatin1String("Get")) {
        const auto found = properties.find(args.value(1).toString());
        if (asked != interface || found == properties.end()) {
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), asked));
        } else {
            // Get is declared to return a variant. Without the QDBusVariant a string property
            // would go out as a plain s instead of a v.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(*found))));
        }
        return true;
    }
    connection.send(message.createErrorReply(
        QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"), message.member()));
    return true;
}

}  // namespace zephra::platform::qt
