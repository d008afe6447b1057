// The desktop portal's appearance setting as a desktop session serves it: the Settings
// interface of org.freedesktop.portal.Desktop on the session bus, answering Read for
// ("org.freedesktop.appearance", "color-scheme") and sending SettingChanged when it changes.
// Each line on standard input sets the value: 0 no preference, 1 dark, 2 light.
//     appearance_portal INITIAL
#include <unistd.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColourScheme = QStringLiteral("color-scheme");

class Settings : public QDBusVirtualObject {
  public:
    explicit Settings(uint scheme) : scheme_(scheme) {}

    QString introspect(const QString& /*path*/) const override {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.portal.Settings\">"
            "<method name=\"Read\"><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"s\" direction=\"in\"/><arg type=\"v\" direction=\"out\"/></method>"
            "<signal name=\"SettingChanged\"><arg type=\"s\"/><arg type=\"s\"/>"
            "<arg type=\"v\"/></signal>"
            "<property name=\"version\" type=\"u\" access=\"read\"/>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != kInterface || message.member() != QLatin1String("Read")) {
            return false;
        }
        const QList<QVariant> args = message.arguments();
        if (args.size() != 2 || args[0].toString() != kAppearance ||
            args[1].toString() != kColourScheme) {
            connection.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                         QStringLiteral("Requested setting not found")));
            return true;
        }
        // As the portals of Debian 12 answer: the value in a variant in a variant.
        const QDBusVariant inner(QVariant::fromValue(scheme_));
        connection.send(
            message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(inner)))));
        return true;
    }

    void Set(uint scheme) {
        scheme_ = scheme;
        QDBusMessage changed =
            QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
        changed << kAppearance << kColourScheme
                << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme_)));
        QDBusConnection::sessionBus().send(changed);
    }

  private:
    uint scheme_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: appearance_portal 0|1|2\n");
        return 2;
    }
    Settings settings(static_cast<uint>(std::stoul(argv[1])));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerVirtualObject(kPath, &settings) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "appearance_portal: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            QCoreApplication::quit();
            return;
        }
        settings.Set(static_cast<uint>(std::stoul(line)));
    });
    return QCoreApplication::exec();
}
