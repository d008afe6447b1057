// Opening the display. When no platform plugin can be used, Qt prints its attempts, advises
// reinstalling and aborts (exit 134); a desktop user is better served by one line that says what
// is missing, and exit code 1.
#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/qt/qt_backend.h"

namespace zephra::platform::qt {

namespace {

std::vector<std::pair<QtMsgType, QString>> held;
QtMessageHandler previous = nullptr;

QString Variable(const char* name) {
    const QByteArray value = qgetenv(name);
    return value.isEmpty()
               ? QStringLiteral("%1 unset").arg(QLatin1String(name))
               : QStringLiteral("%1=%2").arg(QLatin1String(name), QString::fromLocal8Bit(value));
}

// From what Qt said while it tried each plugin.
QString WhyNoDisplay() {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        return QStringLiteral("no display: neither DISPLAY nor WAYLAND_DISPLAY is set");
    }
    static const QRegularExpression attempt(
        QStringLiteral("Could not (find|load) the Qt platform plugin \"([^\"]*)\""));
    QStringList tried;
    bool missing = false;
    for (const auto& [type, text] : held) {
        const QRegularExpressionMatch match = attempt.match(text);
        if (match.hasMatch()) {
            const bool found = match.captured(1) == QLatin1String("load");
            missing = missing || !found;
            tried << QStringLiteral("\"%1\" %2")
                         .arg(match.captured(2), found ? QStringLiteral("cannot connect")
                                                       : QStringLiteral("is not installed"));
        }
    }
    QString line = QStringLiteral("cannot open the display (%1, %2): Qt platform plugin %3")
                       .arg(Variable("DISPLAY"), Variable("WAYLAND_DISPLAY"),
                            tried.isEmpty() ? QStringLiteral("unusable") : tried.join(", "));
    if (missing) {
        line += QStringLiteral("; X11 needs qt6-qpa-plugins, Wayland qt6-wayland");
    }
    return line;
}

void Hold(QtMsgType type, const QMessageLogContext& /*context*/, const QString& text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "zephra: %s\n", WhyNoDisplay().toLocal8Bit().constData());
        std::_Exit(1);
    }
    held.emplace_back(type, text);
}

}  // namespace

DisplayOpening::DisplayOpening() {
    held.clear();
    previous = qInstallMessageHandler(Hold);
}

DisplayOpening::~DisplayOpening() {
    qInstallMessageHandler(previous);
    // The display opened: what Qt said on the way goes out as it would have.
    for (const auto& [type, text] : held) {
        if (previous != nullptr) {
            previous(type, QMessageLogContext(), text);
        } else {
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        }
    }
    held.clear();
}

}  // namespace zephra::platform::qt
