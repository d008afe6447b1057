/*
 * Tells the user that the applet is running although no tray shows its icon. Start arms a
 * single-shot timer once; when it fires, Tell asks the hostShown callback and stays silent if a
 * tray has come meanwhile. Otherwise it sends a notification over the session bus, and a message
 * box stands in when the bus or the call fails.
 */
#include "platform/qt/no_tray_notice.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMessageBox>
#include <QStringList>
#include <QVariantMap>
#include <chrono>

namespace zephra::platform::qt {

namespace {

// Long enough for a panel that starts with the session after the applet.
constexpr std::chrono::seconds kGrace{10};

// Serves as both the service name and the interface name in the call.
const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");

QString Summary() {
    return QStringLiteral("%1 is running").arg(QCoreApplication::applicationName());
}

QString Body() {
    return QStringLiteral(
        "No system tray is available, so its wind icon cannot be shown. It goes on checking "
        "the wind, and the icon appears as soon as a tray starts. On GNOME, install and enable "
        "a tray extension (AppIndicator support); elsewhere, add a notification area or tray "
        "to your panel.");
}

// On the heap because show returns at once; closing the box deletes it.
void ShowBox() {
    auto* box = new QMessageBox(QMessageBox::Information, QCoreApplication::applicationName(),
                                Summary() + QLatin1Char('.'), QMessageBox::Ok);
    box->setInformativeText(Body());
    // Not modal: polls and the tray go on while it is open.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

}  // namespace

NoTrayNotice::NoTrayNotice(std::function<bool()> hostShown) : hostShown_(std::move(hostShown)) {
    timer_.setSingleShot(true);
    timer_.setInterval(kGrace);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tell(); });
}

// The flag is never reset, so a second call at 8 seconds neither delays the check due at 10 nor
// repeats it later.
void NoTrayNotice::Start() {
    if (!started_) {
        started_ = true;
        timer_.start();
    }
}

void NoTrayNotice::Tell() {
    if (hostShown_()) {
        return;
    }
    // A desktop notification where a server runs or can be started; a message box otherwise.
    QDBusMessage call = QDBusMessage::createMethodCall(
        kNotifications, QStringLiteral("/org/freedesktop/Notifications"), kNotifications,
        QStringLiteral("Notify"));
    // The argument types form the D-Bus signature: 0u must stay unsigned, where it means a new
    // notification, and -1 leaves the display time to the server.
    call << QCoreApplication::applicationName() << 0u << QStringLiteral("zephra") << Summary()
         << Body() << QStringList() << QVariantMap() << -1;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        ShowBox();
        return;
    }
    // Asynchronous, so the event loop is not held up while a server starts. As a child of this
    // object, the watcher dies with it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                     [](QDBusPendingCallWatcher* done) {
                         // Also an error when the reply does not carry the expected unsigned id.
                         if (QDBusPendingReply<uint>(*done).isError()) {
                             ShowBox();
                         }
                         // Deleted later, because the watcher is still emitting its signal here.
                         done->deleteLater();
                     });
}

}  // namespace zephra::platform::qt
