// Opening a web page with the desktop's own opener: found on PATH, started detached, the
// address passed as one argument and never through a shell.
#include <QProcess>
#include <QString>
#include <QStringList>

#include "platform/shell.h"

namespace zephra::platform {

void OpenUrlInBrowser(const std::string& url) {
    QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{QString::fromStdString(url)});
}

}  // namespace zephra::platform
