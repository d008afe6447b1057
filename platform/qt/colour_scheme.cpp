/*
 * Keeps one dark-or-light answer from two sources and runs the callback when that answer flips.
 * The constructor starts from the palette, then listens for palette events and portal signals and
 * sends one asynchronous read. Portal values, from a signal or the reply, go through
 * TakePortalValue, which decodes and stores them; a palette change goes straight to Recheck.
 * Recheck compares the merged result with dark_, so repeated news of the same state stays quiet.
 */
#include "platform/qt/colour_scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace zephra::platform::qt {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColourScheme = QStringLiteral("color-scheme");

bool PaletteIsDark() {
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

}  // namespace

std::optional<bool> PortalPrefersDark(const QVariant& value) {
    QVariant inner = value;
    // Peels off each variant layer before reading the number: a 1 wrapped twice ends as 1 and
    // gives true, a 2 gives false, and 0, 3 or a value that is no number gives empty.
    while (inner.canConvert<QDBusVariant>()) {
        inner = inner.value<QDBusVariant>().variant();
    }
    bool isNumber = false;
    const uint scheme = inner.toUInt(&isNumber);
    if (!isNumber || (scheme != 1 && scheme != 2)) {
        return std::nullopt;
    }
    return scheme == 1;
}

DesktopColourScheme::DesktopColourScheme(std::function<void()> changed)
    : changed_(std::move(changed)), dark_(PaletteIsDark()) {
    qApp->installEventFilter(this);
    // Subscribed before the first read is sent, so a change made while that read is under way
    // still arrives.
    QDBusConnection::sessionBus().connect(kPortalService, kPortalPath, kSettingsInterface,
                                          QStringLiteral("SettingChanged"), this,
                                          SLOT(OnSettingChanged(QDBusMessage)));
    AskPortal();
}

DesktopColourScheme::~DesktopColourScheme() {
    qApp->removeEventFilter(this);
}

bool DesktopColourScheme::Dark() const {
    return dark_;
}

bool DesktopColourScheme::eventFilter(QObject* watched, QEvent* event) {
    // A filter on qApp sees the events of the application's other objects too, hence the check of
    // watched.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        Recheck();
    }
    return QObject::eventFilter(watched, event);
}

void DesktopColourScheme::OnSettingChanged(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    if (args.size() == 3 && args[0].toString() == kAppearance &&
        args[1].toString() == kColourScheme) {
        TakePortalValue(args[2]);
    }
}

// Asked without waiting: a portal started on demand may take a while, and the tray shows the
// usual images until it answers. No portal, no answer, and the palette decides.
void DesktopColourScheme::AskPortal() {
    QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                       kSettingsInterface, QStringLiteral("Read"));
    read << kAppearance << kColourScheme;
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(read, 5000), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                     [this](QDBusPendingCallWatcher* call) {
                         const QDBusPendingReply<QDBusVariant> reply = *call;
                         // An error leaves portalDark_ as it was, so a value already taken from a
                         // signal survives.
                         if (!reply.isError()) {
                             TakePortalValue(QVariant::fromValue(reply.value()));
                         }
                         call->deleteLater();
                     });
}

void DesktopColourScheme::TakePortalValue(const QVariant& value) {
    portalDark_ = PortalPrefersDark(value);
    Recheck();
}

void DesktopColourScheme::Recheck() {
    const bool dark = portalDark_.value_or(PaletteIsDark());
    if (dark != dark_) {
        // Stored before the call, so a callback that asks Dark() gets the new answer.
        dark_ = dark;
        changed_();
    }
}

}  // namespace zephra::platform::qt
