// The yardstick of the footprint: a Qt program that shows one tray icon with a tooltip and a
// menu and does nothing else. Built with the applet's flags.
//     bare_tray ICON_FILE
#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc < 2) {
        return 2;
    }
    QMenu menu;
    QObject::connect(menu.addAction(QStringLiteral("Exit")), &QAction::triggered, &app,
                     &QApplication::quit);
    QSystemTrayIcon icon(QIcon(QString::fromLocal8Bit(argv[1])));
    icon.setToolTip(QStringLiteral("Wind 7 kts from W"));
    icon.setContextMenu(&menu);
    icon.show();
    return QApplication::exec();
}
