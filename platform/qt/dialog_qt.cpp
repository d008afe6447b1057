// Running a dialog on Qt: the modal run, the commands its controls and keys give, and the
// control interface the shared dialog code works through.
#include "platform/qt/dialog_qt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "platform/qt/qt_backend.h"
#include "platform/qt/spin_box.h"
#include "resources/resource_ids.h"

namespace zephra::platform {

namespace qt {

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

bool IsEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Where the user looks for us: the screen that holds the tray icon.
QScreen* TrayScreen() {
    const QRect tray = TrayIconGeometry();
    QScreen* screen = tray.isEmpty() ? nullptr : QGuiApplication::screenAt(tray.center());
    return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

}  // namespace

DialogWindow::DialogWindow(CDialog& dialog, const res::DialogTemplate& dialogTemplate)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      dialog_(dialog),
      template_(dialogTemplate) {
    setWindowTitle(FromUtf8(std::string(dialogTemplate.caption)));
    // Modal to no window of ours: the tray must still answer while it runs, as it does on
    // Windows, where the dialog disables only the hidden main window. exec() still waits.
    setWindowModality(Qt::WindowModal);
    setSizeGripEnabled(false);
    Build();
    // Enter and Esc are the dialog's whichever of its controls has the focus.
    qApp->installEventFilter(this);
}

DialogWindow::~DialogWindow() {
    qApp->removeEventFilter(this);
}

void DialogWindow::FocusFirstTabStop() {
    for (const Item& item : items_) {
        if (item.control->style.tabStop && item.widget->isEnabled()) {
            Focus(item.control->id);
            return;
        }
    }
}

int DialogWindow::Run() {
    if (ended_) {
        return result_;
    }
    if (QScreen* screen = TrayScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    exec();
    return result_;
}

void DialogWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        FitListHeights();
        // No window manager hands us the keyboard on some desktops; ask for it.
        QTimer::singleShot(0, this, [this] { BringToFront(); });
    }
}

bool DialogWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        // The focus shows from the start, not only once Tab has been pressed. Qt clears the
        // mark when activation hands the focus back, so it is set again after that.
        QTimer::singleShot(0, this, [this] {
            setAttribute(Qt::WA_KeyboardFocusChange);
            if (QWidget* focused = focusWidget()) {
                focused->update();
            }
        });
    }
    return QDialog::event(event);
}

void DialogWindow::FitListHeights() {
    for (const Item& item : items_) {
        auto* combo = qobject_cast<QComboBox*>(item.widget);
        if (combo == nullptr || combo->count() == 0) {
            continue;
        }
        const int row = std::max(1, combo->view()->sizeHintForRow(0));
        const int height = combo->property(kListHeightProperty).toInt();
        combo->setMaxVisibleItems(std::max(1, height / row));
    }
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || ended_ || !watched->isWidgetType() ||
        static_cast<QWidget*>(watched)->window() != this) {
        return QDialog::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier) {
        return QDialog::eventFilter(watched, event);
    }
    if (IsEnter(key->key())) {
        auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
        if (button != nullptr && button->window() == this) {
            if (button->isEnabled()) {
                button->click();
            }
        } else {
            dialog_.OnDialogCommand(IDOK, BN_CLICKED);
        }
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        dialog_.OnDialogCommand(IDCANCEL, BN_CLICKED);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void DialogWindow::reject() {
    if (!ended_) {
        dialog_.OnDialogCommand(IDCANCEL, BN_CLICKED);
    }
}

void DialogWindow::Command(int id) {
    if (!ended_ && id != res::kIdcNone) {
        dialog_.OnDialogCommand(static_cast<UINT>(id), BN_CLICKED);
    }
}

const DialogWindow::Item* DialogWindow::Find(int id) const {
    if (id == res::kIdcNone) {
        return nullptr;
    }
    auto found = std::find_if(items_.begin(), items_.end(),
                              [id](const Item& item) { return item.control->id == id; });
    return found != items_.end() ? &*found : nullptr;
}

QWidget* DialogWindow::Widget(int id) const {
    const Item* item = Find(id);
    return item != nullptr ? item->widget : nullptr;
}

std::string DialogWindow::Text(int id) const {
    QWidget* widget = Widget(id);
    QString text;
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        text = edit->text();
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        text = combo->currentText();
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        text = button->text();
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        text = label->text();
    }
    return text.toStdString();
}

void DialogWindow::SetText(int id, const std::string& text) {
    QWidget* widget = Widget(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(FromUtf8(text));
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        combo->setEditText(FromUtf8(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(FromUtf8(text));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(FromUtf8(text));
    }
}

void DialogWindow::LimitText(int id, int maxChars) {
    // A line edit holds at most 32767 characters whatever it is told.
    const int limit = std::clamp(maxChars, 0, 32767);
    QWidget* widget = Widget(id);
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        widget = combo->lineEdit();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setMaxLength(limit);
    }
}

bool DialogWindow::Checked(int id) const {
    auto* button = qobject_cast<QAbstractButton*>(Widget(id));
    return button != nullptr && button->isCheckable() && button->isChecked();
}

void DialogWindow::SetChecked(int id, bool checked) {
    auto* button = qobject_cast<QAbstractButton*>(Widget(id));
    if (button == nullptr || !button->isCheckable()) {
        return;
    }
    QButtonGroup* group = button->group();
    // An exclusive group refuses to clear its ticked button; the data exchange must be able to.
    const bool exclusive = group != nullptr && group->exclusive();
    if (exclusive && !checked) {
        group->setExclusive(false);
    }
    button->setChecked(checked);
    if (exclusive && !checked) {
        group->setExclusive(true);
    }
}

void DialogWindow::Enable(int id, bool enabled) {
    if (QWidget* widget = Widget(id)) {
        widget->setEnabled(enabled);
    }
}

bool DialogWindow::Enabled(int id) const {
    QWidget* widget = Widget(id);
    return widget != nullptr && widget->isEnabled();
}

void DialogWindow::Focus(int id) {
    QWidget* widget = Widget(id);
    if (widget == nullptr) {
        return;
    }
    widget->setFocus(Qt::OtherFocusReason);
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        widget = combo->lineEdit();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->selectAll();
    }
}

void DialogWindow::InsertListEntry(int id, int index, const std::string& text) {
    auto* combo = qobject_cast<QComboBox*>(Widget(id));
    if (combo == nullptr) {
        return;
    }
    // The first entry would become the selection by itself; the field keeps what it shows.
    const bool unselected = combo->currentIndex() < 0;
    const QString shown = combo->currentText();
    combo->insertItem(std::clamp(index, 0, combo->count()), FromUtf8(text));
    if (unselected) {
        combo->setCurrentIndex(-1);
        combo->setEditText(shown);
    }
}

void DialogWindow::SelectListEntry(int id, int index) {
    if (auto* combo = qobject_cast<QComboBox*>(Widget(id))) {
        combo->setCurrentIndex(index);
    }
}

void DialogWindow::SetSpinRange(int id, int lower, int upper) {
    if (auto* spin = dynamic_cast<SpinArrows*>(Widget(id))) {
        spin->SetRange(lower, upper);
    }
}

void DialogWindow::ShowMessage(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::NoIcon, FromUtf8(caption), FromUtf8(text), QMessageBox::Ok,
                    isVisible() ? this : nullptr);
    box.setWindowModality(Qt::WindowModal);  // the dialog waits, the tray does not
    box.exec();
    // Without a window manager nobody gives the keyboard back to us.
    BringToFront();
}

void DialogWindow::BringToFront() {
    if (isVisible()) {
        raise();
        activateWindow();
    }
}

void DialogWindow::End(int result) {
    if (ended_) {
        return;
    }
    ended_ = true;
    result_ = result;
    // The nested loop returns once the handler that ended us has returned to it.
    done(result);
}

}  // namespace qt

INT_PTR qt::QtDialogs::RunModal(CDialog& dialog, CWnd* /*owner*/) {
    const res::DialogTemplate* dialogTemplate = dialog.Template();
    if (dialogTemplate == nullptr ||
        qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr || !qt::OnUiThread()) {
        return -1;
    }
    qt::DialogWindow window(dialog, *dialogTemplate);
    dialog.Attach(&window);
    if (dialog.OnInitDialog() != FALSE) {
        window.FocusFirstTabStop();
    }
    const int result = window.Run();
    dialog.Attach(nullptr);
    return result;
}

}  // namespace zephra::platform
