// The open-file dialog on Qt: Qt's own widget dialog, since there is no desktop portal to ask.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

#include "platform/afx.h"
#include "platform/dialog.h"
#include "platform/qt/dialog_qt.h"

namespace zephra::platform {

namespace {

// The settings keep a path in a buffer of 260 bytes with its terminator.
constexpr qsizetype kLongestPath = 259;

// "Wave Files (*.wav)" already names its patterns; a bare label gets them appended.
QString NameFilter(const std::string& label, const std::string& patterns) {
    // Qt separates the patterns of one filter by spaces, not semicolons. The label "Sounds" with
    // "*.wav;*.ogg" becomes "Sounds (*.wav *.ogg)", while a label that already ends in the spaced
    // list stays as it is.
    QString spaced = QString::fromStdString(patterns);
    spaced.replace(QLatin1Char(';'), QLatin1Char(' '));
    const QString text = QString::fromStdString(label);
    if (text.endsWith(QLatin1Char('(') + spaced + QLatin1Char(')'))) {
        return text;
    }
    return text + QStringLiteral(" (") + spaced + QLatin1Char(')');
}

// A null, empty or nonexistent folder falls back to the home folder.
QString StartFolder(const char* initial) {
    if (initial != nullptr && *initial != '\0') {
        const QString folder = QFile::decodeName(initial);
        if (QDir(folder).exists()) {
            return folder;
        }
    }
    return QDir::homePath();
}

// Null when there is no parent or its Controls() is not a DialogWindow; the file dialog then opens
// without an owner.
QWidget* OwnerWidget(const CFileDialog& dialog) {
    CDialog* parent = dialog.Parent();
    return parent != nullptr ? dynamic_cast<qt::DialogWindow*>(parent->Controls()) : nullptr;
}

}  // namespace

INT_PTR qt::QtDialogs::RunFile(CFileDialog& dialog) {
    // Widgets need a QApplication, so without one the call ends as if the user had cancelled.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return IDCANCEL;
    }
    QStringList filters;
    for (const auto& [label, patterns] : dialog.Filters()) {
        filters << NameFilter(label, patterns);
    }
    QWidget* owner = OwnerWidget(dialog);
    QFileDialog files(owner, QString(), StartFolder(dialog.m_ofn.lpstrInitialDir));
    // Set before the other properties, so that they apply to Qt's own dialog from the start.
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setWindowModality(Qt::WindowModal);  // blocks the dialog it was opened from alone
    files.setAcceptMode(QFileDialog::AcceptOpen);
    files.setFileMode(QFileDialog::ExistingFile);
    files.setNameFilters(filters);
    if (!dialog.DefaultExtension().empty()) {
        files.setDefaultSuffix(QString::fromStdString(dialog.DefaultExtension()));
    }
    if (!dialog.InitialFileName().empty()) {
        files.selectFile(QFile::decodeName(dialog.InitialFileName().c_str()));
    }
    // The check for an empty selection also guards the first() below.
    if (files.exec() != QDialog::Accepted || files.selectedFiles().isEmpty()) {
        return IDCANCEL;
    }
    // The limit counts encoded bytes, not characters: 259 bytes just fit the buffer with its
    // terminator, while in UTF-8 130 letters of two bytes each make 260 and are refused. A refusal
    // leaves the dialog's path name unset here.
    const QByteArray path = QFile::encodeName(files.selectedFiles().first());
    if (path.size() > kLongestPath) {
        CWinApp* app = AfxGetApp();
        QMessageBox box(QMessageBox::NoIcon,
                        QString::fromStdString(app != nullptr ? app->m_pszAppName : "Zephra"),
                        QStringLiteral("The path of this file is too long; please choose a file "
                                       "whose path has at most 259 characters."),
                        QMessageBox::Ok, owner);
        box.setWindowModality(Qt::WindowModal);
        box.exec();
        return IDCANCEL;
    }
    dialog.SetPathName(path.toStdString());
    return IDOK;
}

std::string SystemSoundFolder() {
    return "/usr/share/sounds";
}

}  // namespace zephra::platform
