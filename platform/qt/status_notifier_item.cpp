// The tray icon as an org.kde.StatusNotifierItem: icon, tooltip, menu and clicks.
#include "platform/qt/status_notifier_item.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVirtualObject>
#include <QImage>
#include <QPixmap>
#include <QtEndian>

#include "platform/qt/dbus_tray_types.h"
#include "platform/qt/tray_images.h"

namespace zephra::platform::qt {

namespace {

const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

// Renders the icon once for each offered size, in the form the IconPixmap property sends. A null
// icon gives an empty list.
DBusIconPixmaps IconPixmaps(const QIcon& icon) {
    DBusIconPixmaps pixmaps;
    if (icon.isNull()) {
        return pixmaps;
    }
    // In device pixels whatever the applet's own scale: the host scales for its screen.
    for (int size : OfferedTraySizes()) {
        const QImage image =
            icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        // QIcon may return a smaller image than it was asked for. Such a size is left out: the
        // loops below index by size and would read past the image.
        if (image.width() != size || image.height() != size) {
            continue;
        }
        // Four bytes a pixel with no padding between rows: a size of 22 takes 22 * 22 * 4 = 1936
        // bytes.
        DBusIconPixmap pixmap{size, size, QByteArray(size * size * 4, '\0')};
        auto* out = reinterpret_cast<quint32*>(pixmap.argb.data());
        for (int y = 0; y < size; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < size; ++x) {
                // The host expects the bytes in the order A, R, G, B, while a QRgb is a number in
                // the machine's own order: on a little-endian machine 0xFF102030 would go out as
                // 30 20 10 FF without the swap.
                out[y * size + x] = qToBigEndian<quint32>(row[x]);
            }
        }
        pixmaps.append(pixmap);
    }
    return pixmaps;
}

}  // namespace

// What the bus sees of the item. StatusNotifierItem stores the current icon and tooltip here, and
// hosts read them through handleMessage, which also passes their clicks to onClick_. As a virtual
// object it gets the messages for its path undecoded, so introspection, properties and methods are
// all answered by hand.
class StatusNotifierItem::Object : public QDBusVirtualObject {
  public:
    explicit Object(std::function<void(Click, QPoint)> onClick) : onClick_(std::move(onClick)) {}

    // Kept so that SetIcon can compare cache keys; hosts are sent pixmaps, which are rendered once
    // per change and not on each read.
    QIcon icon;
    DBusIconPixmaps pixmaps;
    QString toolTip;

    // Written by hand, so it has to be kept in step with Properties() and with the signatures that
    // handleMessage checks.
    QString introspect(const QString& /*path*/) const override {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierItem\">"
            "<property name=\"Category\" type=\"s\" access=\"read\"/>"
            "<property name=\"Id\" type=\"s\" access=\"read\"/>"
            "<property name=\"Title\" type=\"s\" access=\"read\"/>"
            "<property name=\"Status\" type=\"s\" access=\"read\"/>"
            "<property name=\"WindowId\" type=\"i\" access=\"read\"/>"
            "<property name=\"IconName\" type=\"s\" access=\"read\"/>"
            "<property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
            "<property name=\"OverlayIconName\" type=\"s\" access=\"read\"/>"
            "<property name=\"OverlayIconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
            "<property name=\"AttentionIconName\" type=\"s\" access=\"read\"/>"
            "<property name=\"AttentionIconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
            "<property name=\"AttentionMovieName\" type=\"s\" access=\"read\"/>"
            "<property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>"
            "<property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>"
            "<property name=\"Menu\" type=\"o\" access=\"read\"/>"
            "<property name=\"IconThemePath\" type=\"s\" access=\"read\"/>"
            "<method name=\"ContextMenu\"><arg type=\"i\" direction=\"in\"/>"
            "<arg type=\"i\" direction=\"in\"/></method>"
            "<method name=\"Activate\"><arg type=\"i\" direction=\"in\"/>"
            "<arg type=\"i\" direction=\"in\"/></method>"
            "<method name=\"SecondaryActivate\"><arg type=\"i\" direction=\"in\"/>"
            "<arg type=\"i\" direction=\"in\"/></method>"
            "<method name=\"Scroll\"><arg type=\"i\" direction=\"in\"/>"
            "<arg type=\"s\" direction=\"in\"/></method>"
            "<signal name=\"NewTitle\"/><signal name=\"NewIcon\"/>"
            "<signal name=\"NewAttentionIcon\"/><signal name=\"NewOverlayIcon\"/>"
            "<signal name=\"NewToolTip\"/>"
            "<signal name=\"NewStatus\"><arg type=\"s\"/></signal>"
            "</interface>");
    }

    // True means the message has been dealt with here; false leaves the answer to Qt.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Property calls carry the standard D-Bus properties interface, not the item's, so they
        // must be tried before the interface check below. The map is built anew for each message
        // and thus holds the current icon and tooltip.
        if (AnswerPropertiesCall(message, connection, kItemInterface, Properties())) {
            return true;
        }
        // D-Bus lets a method call leave out its interface; the member name alone then decides.
        if (message.interface() != kItemInterface && !message.interface().isEmpty()) {
            return false;
        }
        // The same signatures as in introspect(): "ii" is two 32-bit integers, "is" an integer and
        // a string.
        if (RefuseMisfitArguments(message, connection,
                                  {{"ContextMenu", "ii"},
                                   {"Activate", "ii"},
                                   {"SecondaryActivate", "ii"},
                                   {"Scroll", "is"}})) {
            return true;
        }
        const QString member = message.member();
        // Beyond the end of the list value() gives an invalid QVariant, which toInt() turns into
        // 0.
        const auto point = [&message] {
            const QList<QVariant> args = message.arguments();
            return QPoint(args.value(0).toInt(), args.value(1).toInt());
        };
        if (member == QLatin1String("Activate")) {
            onClick_(Click::Activate, point());
        } else if (member == QLatin1String("ContextMenu")) {
            // SecondaryActivate and Scroll fall through to the reply: they are acknowledged but do
            // nothing.
            onClick_(Click::Context, point());
        } else if (member != QLatin1String("SecondaryActivate") &&
                   member != QLatin1String("Scroll")) {
            return false;
        }
        // Sent after onClick_ has returned, so a host that waits for the reply also waits for the
        // callback.
        connection.send(message.createReply());
        return true;
    }

  private:
    // The values hosts may read, under the names introspect() lists. Menu points to the path where
    // Publish puts menu_, and the tooltip text goes into the title field of the ToolTip structure.
    QVariantMap Properties() const {
        const QString name = QCoreApplication::applicationName();
        // Title names the application; the reading is the tooltip's.
        return {
            {QStringLiteral("Category"), QStringLiteral("ApplicationStatus")},
            {QStringLiteral("Id"), name},
            {QStringLiteral("Title"), name},
            {QStringLiteral("Status"), QStringLiteral("Active")},
            {QStringLiteral("WindowId"), 0},
            {QStringLiteral("IconName"), QString()},
            {QStringLiteral("IconPixmap"), QVariant::fromValue(pixmaps)},
            {QStringLiteral("OverlayIconName"), QString()},
            {QStringLiteral("OverlayIconPixmap"), QVariant::fromValue(DBusIconPixmaps())},
            {QStringLiteral("AttentionIconName"), QString()},
            {QStringLiteral("AttentionIconPixmap"), QVariant::fromValue(DBusIconPixmaps())},
            {QStringLiteral("AttentionMovieName"), QString()},
            {QStringLiteral("ToolTip"), QVariant::fromValue(DBusToolTip{{}, {}, toolTip, {}})},
            {QStringLiteral("ItemIsMenu"), false},
            {QStringLiteral("Menu"),
             QVariant::fromValue(QDBusObjectPath(QLatin1String(DBusMenuExport::kPath)))},
            {QStringLiteral("IconThemePath"), QString()},
        };
    }

    std::function<void(Click, QPoint)> onClick_;
};

// Only prepares the item: nothing is on the bus before Publish. Process 1234 would get the name
// org.kde.StatusNotifierItem-1234-1.
StatusNotifierItem::StatusNotifierItem(std::function<void(Click, QPoint)> onClick)
    // The name Qt's own D-Bus tray would take first: should Qt still pick that tray (a watcher
    // coming up just as our first Qt tray icon is made), its item cannot be a second one.
    : service_(QStringLiteral("org.kde.StatusNotifierItem-%1-1")
                   .arg(QCoreApplication::applicationPid())),
      object_(std::make_unique<Object>(std::move(onClick))),
      menu_(std::make_unique<DBusMenuExport>()) {
    // Qt can send a custom type inside a QVariant only once it is registered, so this has to come
    // before the first property is read.
    RegisterDBusTrayTypes();
}

// Takes both objects off the bus before the members that own them are destroyed.
StatusNotifierItem::~StatusNotifierItem() {
    Withdraw();
}

void StatusNotifierItem::Publish() {
    // RegisterWithWatcher calls this each time. Registering a path that is already taken fails, so
    // a second run would turn published_ false for an item that is on the bus.
    if (published_) {
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The objects come before the name, so that whoever sees the name appear finds the item and
    // its menu there. The first failure skips the remaining steps.
    published_ = bus.registerVirtualObject(kItemPath, object_.get()) &&
                 bus.registerVirtualObject(QLatin1String(DBusMenuExport::kPath), menu_.get()) &&
                 bus.registerService(service_);
}

// The name goes first, so that the objects still answer as long as it is there. It does not ask
// for published_, so whatever a partly failed Publish left on the bus goes as well.
void StatusNotifierItem::Withdraw() {
    registered_ = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(service_);
    bus.unregisterObject(kItemPath);
    bus.unregisterObject(QLatin1String(DBusMenuExport::kPath));
    published_ = false;
}

void StatusNotifierItem::SetIcon(const QIcon& icon) {
    // Copies of one QIcon share a cache key, so setting the same icon again costs neither
    // rendering nor a signal. Two icons made separately from the same image count as different.
    if (icon.cacheKey() == object_->icon.cacheKey()) {
        return;
    }
    object_->icon = icon;
    object_->pixmaps = IconPixmaps(icon);
    // The signal carries no picture: the host reads IconPixmap again when it arrives, so the new
    // pixmaps must be in place by now.
    Emit("NewIcon");
}

void StatusNotifierItem::SetToolTip(const QString& text) {
    if (text == object_->toolTip) {
        return;
    }
    // Stored even when Emit then stays silent, so that a watcher registered later reads the
    // current text.
    object_->toolTip = text;
    Emit("NewToolTip");
}

void StatusNotifierItem::SetMenu(QMenu* menu) {
    menu_->SetMenu(menu);
}

void StatusNotifierItem::RegisterWithWatcher() {
    Publish();
    QDBusMessage call = QDBusMessage::createMethodCall(
        kWatcherService, QStringLiteral("/StatusNotifierWatcher"), kWatcherService,
        QStringLiteral("RegisterStatusNotifierItem"));
    // Given a bus name, the watcher looks for the item at the customary path, which is why
    // kItemPath cannot be chosen freely.
    call << service_;
    // object_ is the parent of the pending call and the context of the connection: once it is
    // destroyed, a late answer cannot reach the lambda and its this pointer.
    auto* reply =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), object_.get());
    QObject::connect(reply, &QDBusPendingCallWatcher::finished, object_.get(),
                     [this](QDBusPendingCallWatcher* done) {
                         // published_ is read when the answer comes, not when the call goes out:
                         // after a Withdraw in between, a yes must not turn the signals on again.
                         registered_ = published_ && !done->isError();
                         done->deleteLater();
                     });
}

// Only silences the signals. Name and objects stay on the bus, so the next watcher needs just
// another RegisterWithWatcher.
void StatusNotifierItem::LeftByWatcher() {
    registered_ = false;
}

// Takes the name of a signal without arguments, such as NewIcon; NewStatus would need its string
// added to the message.
void StatusNotifierItem::Emit(const char* signal) const {
    // Nobody listens to an item no watcher holds (on an XEmbed tray): each signal would cost
    // the bus a message and every client that matches on it a wake-up.
    if (!registered_) {
        return;
    }
    QDBusConnection::sessionBus().send(
        QDBusMessage::createSignal(kItemPath, kItemInterface, QLatin1String(signal)));
}

}  // namespace zephra::platform::qt
