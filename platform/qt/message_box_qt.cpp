// Message boxes on Qt. On the user-interface thread the box runs its own loop; from another
// thread the call waits there until the user-interface thread has shown and closed it.
#include <QMessageBox>
#include <QMetaObject>

#include "platform/afx.h"
#include "platform/message_box.h"
#include "platform/qt/dialog_qt.h"
#include "platform/qt/qt_backend.h"

namespace zephra::platform {

namespace {

void ShowBox(const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
    box.exec();
}

}  // namespace

void MessageBoxOk(const std::string& text, const std::string& caption) {
    const QString qText = QString::fromStdString(text);
    const QString qCaption = QString::fromStdString(caption);
    if (qt::OnUiThread()) {
        ShowBox(qText, qCaption);
        return;
    }
    if (QObject* ui = qt::UiObject(); ui != nullptr) {
        QMetaObject::invokeMethod(
            ui, [qText, qCaption] { ShowBox(qText, qCaption); }, Qt::BlockingQueuedConnection);
    }
}

void qt::QtDialogs::ShowMessage(const std::string& text, const std::string& caption) {
    MessageBoxOk(text, caption);
}

void AfxMessageBox(const std::string& text) {
    CWinApp* app = AfxGetApp();
    MessageBoxOk(text, app != nullptr ? app->m_pszAppName : std::string("Zephra"));
}

}  // namespace zephra::platform
