// The tray menu as a com.canonical.dbusmenu: the root (id 0) and one entry per action, numbered
// from 1 in menu order. The menu is flat; a host that asks for more depth gets the same.
#include "platform/qt/dbus_menu.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMenu>

#include "platform/qt/dbus_tray_types.h"

namespace zephra::platform::qt {

namespace {

const QString kInterface = QStringLiteral("com.canonical.dbusmenu");

// Qt marks a mnemonic with '&', dbusmenu with '_'; each side doubles its mark for the letter.
QString MenuLabel(const QString& text) {
    // Looks one character ahead to tell a doubled mark from a single one: "&Save_as && go" becomes
    // "_Save__as & go". The second '&' of a pair is skipped, or it would be read as a mnemonic of
    // its own.
    QString label;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
                label += QLatin1Char('&');
                ++i;
            } else {
                label += QLatin1Char('_');
            }
        } else if (c == QLatin1Char('_')) {
            label += QStringLiteral("__");
        } else {
            label += c;
        }
    }
    return label;
}

// States only what departs from dbusmenu's defaults: an entry without "enabled" or "visible"
// counts as enabled and visible, and one without "type" as an ordinary entry.
QVariantMap EntryProperties(const QAction& action) {
    QVariantMap properties;
    if (action.isSeparator()) {
        properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
    } else {
        properties.insert(QStringLiteral("label"), MenuLabel(action.text()));
    }
    if (!action.isEnabled()) {
        properties.insert(QStringLiteral("enabled"), false);
    }
    if (!action.isVisible()) {
        properties.insert(QStringLiteral("visible"), false);
    }
    return properties;
}

QVariantMap Filtered(const QVariantMap& properties, const QStringList& names) {
    // By the protocol an empty list of names asks for all properties. Names the entry does not
    // carry are dropped without an error.
    if (names.isEmpty()) {
        return properties;
    }
    QVariantMap kept;
    for (const QString& name : names) {
        if (properties.contains(name)) {
            kept.insert(name, properties.value(name));
        }
    }
    return kept;
}

}  // namespace

void DBusMenuExport::SetMenu(QMenu* menu) {
    menu_ = menu;
    // Raised before the signal goes out, so a host that answers it with GetLayout gets the same
    // number back. The 0 sent after it names the root as the parent whose layout changed, which
    // means the whole menu.
    ++revision_;
    QDBusMessage changed = QDBusMessage::createSignal(QLatin1String(kPath), kInterface,
                                                      QStringLiteral("LayoutUpdated"));
    changed << revision_ << 0;
    QDBusConnection::sessionBus().send(changed);
}

// Written by hand, so it has to agree with handleMessage: a method added there needs its entry
// here and in the argument table. GetLayout's in arguments i, i and as, for example, are the
// "iias" of that table.
QString DBusMenuExport::introspect(const QString& /*path*/) const {
    return QStringLiteral(
        "<interface name=\"com.canonical.dbusmenu\">"
        "<property name=\"Version\" type=\"u\" access=\"read\"/>"
        "<property name=\"TextDirection\" type=\"s\" access=\"read\"/>"
        "<property name=\"Status\" type=\"s\" access=\"read\"/>"
        "<property name=\"IconThemePath\" type=\"as\" access=\"read\"/>"
        "<method name=\"GetLayout\"><arg type=\"i\" direction=\"in\"/>"
        "<arg type=\"i\" direction=\"in\"/><arg type=\"as\" direction=\"in\"/>"
        "<arg type=\"u\" direction=\"out\"/><arg type=\"(ia{sv}av)\" direction=\"out\"/></method>"
        "<method name=\"GetGroupProperties\"><arg type=\"ai\" direction=\"in\"/>"
        "<arg type=\"as\" direction=\"in\"/><arg type=\"a(ia{sv})\" direction=\"out\"/></method>"
        "<method name=\"GetProperty\"><arg type=\"i\" direction=\"in\"/>"
        "<arg type=\"s\" direction=\"in\"/><arg type=\"v\" direction=\"out\"/></method>"
        "<method name=\"Event\"><arg type=\"i\" direction=\"in\"/><arg type=\"s\" "
        "direction=\"in\"/>"
        "<arg type=\"v\" direction=\"in\"/><arg type=\"u\" direction=\"in\"/></method>"
        "<method name=\"EventGroup\"><arg type=\"a(isvu)\" direction=\"in\"/>"
        "<arg type=\"ai\" direction=\"out\"/></method>"
        "<method name=\"AboutToShow\"><arg type=\"i\" direction=\"in\"/>"
        "<arg type=\"b\" direction=\"out\"/></method>"
        "<method name=\"AboutToShowGroup\"><arg type=\"ai\" direction=\"in\"/>"
        "<arg type=\"ai\" direction=\"out\"/><arg type=\"ai\" direction=\"out\"/></method>"
        "<signal name=\"LayoutUpdated\"><arg type=\"u\"/><arg type=\"i\"/></signal>"
        "<signal name=\"ItemsPropertiesUpdated\"><arg type=\"a(ia{sv})\"/>"
        "<arg type=\"a(ias)\"/></signal>"
        "</interface>");
}

bool DBusMenuExport::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    // The value types have to match the introspection text: 3u travels as "u", where a plain 3
    // would travel as "i".
    const QVariantMap ownProperties{
        {QStringLiteral("Version"), 3u},
        {QStringLiteral("TextDirection"), QStringLiteral("ltr")},
        {QStringLiteral("Status"), QStringLiteral("normal")},
        {QStringLiteral("IconThemePath"), QStringList()},
    };
    // Comes before the interface check, since property calls are addressed to the standard D-Bus
    // properties interface and would be turned away there.
    if (AnswerPropertiesCall(message, connection, kInterface, ownProperties)) {
        return true;
    }
    // D-Bus lets a caller leave the interface out, so an empty one is accepted and the member name
    // alone decides.
    if (message.interface() != kInterface && !message.interface().isEmpty()) {
        return false;
    }
    // Settled before any argument is cast, because the branches below rely on position and type;
    // EventGroup walks its argument as an array of four-field structures.
    if (RefuseMisfitArguments(message, connection,
                              {{"GetLayout", "iias"},
                               {"GetGroupProperties", "aias"},
                               {"GetProperty", "is"},
                               {"Event", "isvu"},
                               {"EventGroup", "a(isvu)"},
                               {"AboutToShow", "i"},
                               {"AboutToShowGroup", "ai"}})) {
        return true;
    }
    // Taken afresh for each call, so ids follow the menu's present order: with three actions, 1 to
    // 3 give actions[0] to actions[2], while 0, 4 and negative ids give null. Without a menu the
    // list is empty and no id matches.
    const QList<QAction*> actions = menu_ ? menu_->actions() : QList<QAction*>();
    const auto entry = [&actions](int id) -> QAction* {
        return id >= 1 && id <= actions.size() ? actions[id - 1] : nullptr;
    };
    const QString member = message.member();
    const QList<QVariant> args = message.arguments();

    if (member == QLatin1String("GetLayout")) {
        const int parent = args.value(0).toInt();
        const QStringList names = args.value(2).toStringList();
        DBusMenuLayout layout;
        // The reply repeats the id asked for. The root gets its children, an entry only its own
        // properties, and an id without an entry a layout with neither.
        layout.id = parent;
        if (parent == 0) {
            layout.properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
            for (int id = 1; id <= actions.size(); ++id) {
                layout.children.append(
                    {id, Filtered(EntryProperties(*actions[id - 1]), names), {}});
            }
        } else if (QAction* action = entry(parent)) {
            layout.properties = Filtered(EntryProperties(*action), names);
        }
        connection.send(message.createReply({revision_, QVariant::fromValue(layout)}));
        return true;
    }
    // Ids without an entry are left out, the root's 0 among them, so the reply may be shorter than
    // the request.
    if (member == QLatin1String("GetGroupProperties")) {
        const QList<int> ids = qdbus_cast<QList<int>>(args.value(0));
        const QStringList names = args.value(1).toStringList();
        DBusMenuItemPropertiesList found;
        for (int id : ids) {
            if (QAction* action = entry(id)) {
                found.append({id, Filtered(EntryProperties(*action), names)});
            }
        }
        connection.send(message.createReply(QVariant::fromValue(found)));
        return true;
    }
    if (member == QLatin1String("GetProperty")) {
        QAction* action = entry(args.value(0).toInt());
        const QVariant value =
            action ? EntryProperties(*action).value(args.value(1).toString()) : QVariant();
        // An unknown id and a name missing from the entry's map both end as an invalid QVariant,
        // and both get the error reply.
        if (!value.isValid()) {
            connection.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                         QStringLiteral("no such property")));
        } else {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
        }
        return true;
    }
    if (member == QLatin1String("Event")) {
        QAction* action = entry(args.value(0).toInt());
        // The host may act on a layout it fetched earlier, so the entry's present state is checked
        // again. Other kinds of event, and clicks that no longer apply, are still answered with an
        // empty reply.
        if (action && args.value(1).toString() == QLatin1String("clicked") &&
            !action->isSeparator() && action->isEnabled()) {
            action->trigger();
        }
        connection.send(message.createReply());
        return true;
    }
    if (member == QLatin1String("EventGroup")) {
        // a(isvu): each event as if it had come alone.
        const QDBusArgument events = args.value(0).value<QDBusArgument>();
        // The reply lists the ids that matched no entry: with three actions, events for 2 and 9
        // give back a list holding only 9. A click on a disabled entry is ignored but not listed.
        QList<int> unknown;
        events.beginArray();
        while (!events.atEnd()) {
            int id = 0;
            QString kind;
            QDBusVariant data;
            uint timestamp = 0;
            events.beginStructure();
            // All four fields are read in signature order, though data and timestamp go unused,
            // because extraction moves through the structure one field at a time.
            events >> id >> kind >> data >> timestamp;
            events.endStructure();
            QAction* action = entry(id);
            if (action == nullptr) {
                unknown.append(id);
            } else if (kind == QLatin1String("clicked") && !action->isSeparator() &&
                       action->isEnabled()) {
                action->trigger();
            }
        }
        events.endArray();
        connection.send(message.createReply(QVariant::fromValue(unknown)));
        return true;
    }
    if (member == QLatin1String("AboutToShow")) {
        // False tells the host that its layout needs no refresh before showing; a new menu is
        // announced by SetMenu's signal instead.
        connection.send(message.createReply(false));
        return true;
    }
    if (member == QLatin1String("AboutToShowGroup")) {
        connection.send(message.createReply(
            {QVariant::fromValue(QList<int>()), QVariant::fromValue(QList<int>())}));
        return true;
    }
    // No reply has been sent at this point; false tells Qt that the call was not handled.
    return false;
}

}  // namespace zephra::platform::qt
