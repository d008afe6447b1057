// A desktop notification server for the end-to-end tests, on the test's own session bus: it
// takes org.freedesktop.Notifications and writes each notification to a file, one line each:
// app name, summary and body, tab-separated.
//
//     zephra-notification-server LOG
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QStringList>
#include <cstdio>

namespace {

const QString kName = QStringLiteral("org.freedesktop.Notifications");

class Server : public QDBusVirtualObject {
  public:
    explicit Server(QString log) : log_(std::move(log)) {}

    QString introspect(const QString& /*path*/) const override {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.Notifications\">"
            "<method name=\"Notify\"><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"u\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"as\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/>"
            "<arg type=\"i\" direction=\"in\"/><arg type=\"u\" direction=\"out\"/></method>"
            "<method name=\"GetCapabilities\"><arg type=\"as\" direction=\"out\"/></method>"
            "<method name=\"GetServerInformation\"><arg type=\"s\" direction=\"out\"/>"
            "<arg type=\"s\" direction=\"out\"/><arg type=\"s\" direction=\"out\"/>"
            "<arg type=\"s\" direction=\"out\"/></method>"
            "<method name=\"CloseNotification\"><arg type=\"u\" direction=\"in\"/></method>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        if (member == QLatin1String("Notify") &&
            message.signature() == QLatin1String("susssasa{sv}i")) {
            QFile file(log_);
            if (file.open(QIODevice::Append)) {
                const QString line = args[0].toString() + QLatin1Char('\t') + args[3].toString() +
                                     QLatin1Char('\t') + args[4].toString() + QLatin1Char('\n');
                file.write(line.toUtf8());
            }
            connection.send(message.createReply(QVariant::fromValue(++count_)));
        } else if (member == QLatin1String("GetCapabilities")) {
            connection.send(message.createReply(QStringList{QStringLiteral("body")}));
        } else if (member == QLatin1String("GetServerInformation")) {
            connection.send(message.createReply(
                QList<QVariant>{QStringLiteral("test"), QStringLiteral("zephra"),
                                QStringLiteral("1"), QStringLiteral("1.2")}));
        } else if (member == QLatin1String("CloseNotification")) {
            connection.send(message.createReply());
        } else {
            return false;
        }
        return true;
    }

  private:
    QString log_;
    uint count_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: zephra-notification-server LOG\n", stderr);
        return 2;
    }
    Server server(QString::fromLocal8Bit(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &server) ||
        !bus.registerService(kName)) {
        std::fputs("zephra-notification-server: cannot take the name\n", stderr);
        return 1;
    }
    return QCoreApplication::exec();
}
