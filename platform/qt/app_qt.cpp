// The application object and the message loop of the user-interface thread, on Qt Widgets.
#include <QApplication>
#include <QThread>
#include <memory>
#include <string>
#include <thread>

#include "platform/afx.h"
#include "platform/common/ui_queue.h"
#include "platform/qt/qt_backend.h"
#include "resources/app_resources.h"

namespace zephra::platform {

namespace {

// Runs the user-interface queue when another thread has put work into it.
class UiPump : public QObject {
  public:
    bool event(QEvent* event) override {
        if (event->type() == qt::kDrainEvent) {
            TheUiQueue().Drain();
            return true;
        }
        return QObject::event(event);
    }
};

UiPump* uiPump = nullptr;

}  // namespace

namespace qt {

bool OnUiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

QObject* UiObject() {
    return uiPump;
}

}  // namespace qt

int AfxWinMain(int /*argc*/, char** argv) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        return 1;
    }
    // Qt would take options such as -display from the command line; the program takes none.
    int qtArgc = 1;
    char* qtArgv[] = {argv != nullptr && argv[0] != nullptr ? argv[0] : const_cast<char*>("zephra"),
                      nullptr};
    int exitCode = 0;
    {
        auto opening = std::make_unique<qt::DisplayOpening>();
        QApplication qtApp(qtArgc, qtArgv);
        opening.reset();
        QApplication::setApplicationName(QString::fromStdString(app->m_pszAppName));
        // A tray applet has no window whose closing should end it.
        QApplication::setQuitOnLastWindowClosed(false);

        auto pump = std::make_unique<UiPump>();
        uiPump = pump.get();
        TheUiQueue().Open(std::this_thread::get_id(), [target = pump.get()] {
            QCoreApplication::postEvent(target, new QEvent(qt::kDrainEvent));
        });
        qt::StartTray();

        const bool run = app->InitInstance() != FALSE;
        if (run && app->m_pMainWnd != nullptr && app->m_pMainWnd->IsWindow()) {
            exitCode = QApplication::exec();
        }
        // A failed start-up ends without WM_CLOSE: the window just goes.
        if (app->m_pMainWnd != nullptr) {
            app->m_pMainWnd->DestroyWindow();
        }
        const int exitInstanceCode = app->ExitInstance();
        if (run) {
            exitCode = exitCode != 0 ? exitCode : exitInstanceCode;
        } else {
            exitCode = 0;
        }

        TheUiQueue().Close();
        qt::StopSound();
        qt::StopTray();
        delete app->m_pMainWnd;
        app->m_pMainWnd = nullptr;
        uiPump = nullptr;
    }
    return exitCode;
}

}  // namespace zephra::platform
