// The widgets of a dialog, from its template: one per control, placed by the shared layout at
// the desktop's font, in template order (which is also the tab order).
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include "platform/common/dialog_layout.h"
#include "platform/qt/dialog_qt.h"
#include "platform/qt/spin_box.h"
#include "resources/resource_ids.h"

namespace zephra::platform::qt {

namespace {

using res::ControlKind;
using res::ControlTemplate;

// "&&" stands for '&' itself; any other '&' only marks the mnemonic.
QString WithoutMnemonic(std::string_view text) {
    QString shown;
    const QString all = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i] == QLatin1Char('&') && i + 1 < all.size()) {
            // Steps over the marker and takes the next character as it is: "Save && &Close"
            // becomes "Save & Close". An '&' at the very end marks nothing and is kept.
            ++i;
        }
        shown += all[i];
    }
    return shown;
}

QString Caption(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// These kinds have no caption of their own, so Build gives them a name, and AccessibleNameFor
// passes over them when it looks for one.
bool TakesAName(ControlKind kind) {
    return kind == ControlKind::Edit || kind == ControlKind::ComboBox || kind == ControlKind::Spin;
}

// Screen readers name a box after the nearest captioned control before it.
QString AccessibleNameFor(const res::DialogTemplate& dialog, std::size_t index) {
    for (std::size_t i = index; i-- > 0;) {
        const ControlTemplate& before = dialog.controls[i];
        if (!before.text.empty() && !TakesAName(before.kind)) {
            return WithoutMnemonic(before.text).trimmed();
        }
    }
    return {};
}

// A label across a frame's top edge is that frame's title.
bool IsFrameTitle(const res::DialogTemplate& dialog, const ControlTemplate& label) {
    for (const ControlTemplate& frame : dialog.controls) {
        // In template units: a frame at y 4 takes a label at y 0 with height 8 as its title (0 <=
        // 4 < 8), but not one at y 10 inside it. The label must also lie within the frame's width.
        if (frame.kind == ControlKind::GroupBox && label.y <= frame.y &&
            frame.y < label.y + label.h && label.x >= frame.x &&
            label.x + label.w <= frame.x + frame.w) {
            return true;
        }
    }
    return false;
}

// What the control needs to show its whole caption in a box as wide as place, at the dialog's
// font.
CaptionSize CaptionNeed(const ControlTemplate& control, const PixelRect& place,
                        const QFontMetrics& metrics, const QStyle& style) {
    if (control.text.empty()) {
        return {};
    }
    const QString text = WithoutMnemonic(control.text);
    switch (control.kind) {
        case ControlKind::CheckBox:
        case ControlKind::RadioButton: {
            // With an indicator of 16, a spacing of 6 and 80 pixels of text, the need is 16 + 12 +
            // 80 = 108. The height stays 0 for the one-line kinds.
            const int indicator = style.pixelMetric(control.kind == ControlKind::CheckBox
                                                        ? QStyle::PM_IndicatorWidth
                                                        : QStyle::PM_ExclusiveIndicatorWidth);
            const int spacing = style.pixelMetric(control.kind == ControlKind::CheckBox
                                                      ? QStyle::PM_CheckBoxLabelSpacing
                                                      : QStyle::PM_RadioButtonLabelSpacing);
            // The spacing after the text as well: a caption that runs into the next control
            // reads as one with it.
            return {indicator + 2 * spacing + metrics.horizontalAdvance(text), 0};
        }
        case ControlKind::PushButton:
            return {
                metrics.horizontalAdvance(text) + 2 * style.pixelMetric(QStyle::PM_ButtonMargin),
                0};
        case ControlKind::Static: {
            const QString shown = control.style.noPrefix ? Caption(control.text) : text;
            // Wrapped at the width of place, so a long text asks for more height: 250 pixels of
            // text in a width of 100 need at least three lines. A word wider than place is not
            // broken and asks for more width.
            const QRect needed = metrics.boundingRect(QRect(0, 0, place.Width(), 100000),
                                                      Qt::AlignLeft | Qt::TextWordWrap, shown);
            return {needed.width(), needed.height()};
        }
        default:
            return {};
    }
}

QRect ToQRect(const PixelRect& r) {
    return {r.left, r.top, r.Width(), r.Height()};
}

}  // namespace

void DialogWindow::Build() {
    const QFont font = QApplication::font();
    // Set before any child exists: the children inherit the font that the layout is measured with,
    // and MakeControl reads it back through font().
    setFont(font);
    const QFontMetrics metrics(font);
    const DialogBaseUnits units = BaseUnitsFromFont(
        metrics.horizontalAdvance(QString::fromLatin1(
            kBaseUnitLetters.data(), static_cast<qsizetype>(kBaseUnitLetters.size()))),
        metrics.height());
    const DialogLayout layout =
        LayOutForCaptions(template_, units, [&](std::size_t i, const PixelRect& r) {
            return CaptionNeed(template_.controls[i], r, metrics, *style());
        });
    // The children sit at absolute positions, with no Qt layout to move them, so the window must
    // not be resized.
    setFixedSize(layout.clientWidth, layout.clientHeight);

    QButtonGroup* radios = nullptr;
    std::vector<QWidget*> tabStops;
    std::vector<QWidget*> frames;
    for (std::size_t i = 0; i < template_.controls.size(); ++i) {
        const ControlTemplate& control = template_.controls[i];
        if (control.style.startsGroup) {
            radios = nullptr;
        }
        QWidget* widget = MakeControl(i, ToQRect(layout.controls[i]));
        if (control.id != res::kIdcNone) {
            widget->setObjectName(QString::number(control.id));
        }
        // Entry i belongs to template control i, which the buddy lookup in MakeControl relies on.
        // The pointer goes into template_, so the template has to outlive the window.
        items_.push_back({&control, widget});
        if (control.kind == ControlKind::RadioButton) {
            if (radios == nullptr) {
                // Without groups of their own, Qt would treat all radio buttons under one parent
                // as exclusive. For A (starts a group), B, a check box that starts a group, then
                // C: A and B share one group and C gets another.
                radios = new QButtonGroup(this);
                radioGroups_.push_back(radios);
            }
            radios->addButton(static_cast<QAbstractButton*>(widget));
        }
        if (control.kind == ControlKind::GroupBox) {
            frames.push_back(widget);
        } else if (TakesAName(control.kind)) {
            widget->setAccessibleName(AccessibleNameFor(template_, i));
        }
        if (widget->focusPolicy() != Qt::NoFocus) {
            widget->setFocusPolicy(control.style.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
            if (control.style.tabStop) {
                tabStops.push_back(widget);
            }
        }
    }
    // Chained pair by pair from the front: stops A, B, C give (A, B), then (B, C). In another
    // order a later call could pull an earlier pair apart.
    for (std::size_t i = 1; i < tabStops.size(); ++i) {
        QWidget::setTabOrder(tabStops[i - 1], tabStops[i]);
    }
    // Frames go to the bottom once all widgets exist, so that they do not cover the controls
    // inside them or the title label that hides part of their line.
    for (QWidget* frame : frames) {
        frame->lower();
    }
}

// Each widget is a child of this window, which deletes it. Icon, group box and combo box set their
// own geometry and return early; the others go on to the setGeometry at the end.
QWidget* DialogWindow::MakeControl(std::size_t index, const QRect& place) {
    const ControlTemplate& control = template_.controls[index];
    const int id = control.id;
    QWidget* widget = nullptr;
    auto clicks = [this, id](QAbstractButton* button) {
        // The clicked signal comes from the user or from click(), not from setChecked, so
        // SetChecked raises no command.
        connect(button, &QAbstractButton::clicked, this, [this, id] { Command(id); });
        return button;
    };
    switch (control.kind) {
        case ControlKind::Static: {
            auto* label = new QLabel(
                control.style.noPrefix ? Caption(control.text) : WithoutMnemonic(control.text),
                this);
            // QLabel would otherwise guess the format and could render a caption that looks like
            // markup.
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // The filled background blanks the frame's line behind the title.
            label->setAutoFillBackground(IsFrameTitle(template_, control));
            widget = label;
            break;
        }
        case ControlKind::Icon: {
            auto* label = new QLabel(this);
            const QIcon icon(QStringLiteral(":/icons/%1.ico").arg(control.iconResource));
            const QList<QSize> sizes = icon.availableSizes();
            const QSize size = sizes.isEmpty() ? QSize(32, 32) : sizes.first();
            label->setPixmap(icon.pixmap(size));
            label->setGeometry(QRect(place.topLeft(), size));
            return label;
        }
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(this);
            edit->setFrame(true);
            widget = edit;
            break;
        }
        case ControlKind::PushButton: {
            auto* button = new QPushButton(Caption(control.text), this);
            button->setDefault(control.style.defaultButton);
            widget = clicks(button);
            break;
        }
        case ControlKind::CheckBox:
            widget = clicks(new QCheckBox(Caption(control.text), this));
            break;
        case ControlKind::RadioButton:
            widget = clicks(new QRadioButton(Caption(control.text), this));
            break;
        case ControlKind::GroupBox: {
            // The frame's line runs through the middle of the first text row, where a title
            // label would sit, as the Windows frame draws it.
            auto* frame = new QFrame(this);
            frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
            frame->setAttribute(Qt::WA_TransparentForMouseEvents);
            frame->setFocusPolicy(Qt::NoFocus);
            // With a font height of 16 the top edge moves down 8 pixels while the bottom stays.
            const int half = QFontMetrics(font()).height() / 2;
            frame->setGeometry(place.adjusted(0, half, 0, 0));
            return frame;
        }
        case ControlKind::ComboBox: {
            auto* combo = new QComboBox(this);
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->setCompleter(nullptr);
            // The template's height includes the dropped list; the widget is the field alone.
            const int field = combo->sizeHint().height();
            combo->setGeometry(place.x(), place.y(), place.width(), field);
            // The rest is kept for FitListHeights: a template height of 120 with a field of 24
            // leaves 96, which at 16 a row shows 6 entries.
            combo->setProperty(kListHeightProperty, place.height() - field);
            return combo;
        }
        case ControlKind::Spin: {
            const int buddy = SpinBuddyIndex(template_, index);
            // The buddy must precede the spin in the template, since items_ holds just the
            // controls made so far. No buddy, or one that is not a line edit, gives null.
            QLineEdit* buddyEdit =
                buddy >= 0
                    ? qobject_cast<QLineEdit*>(items_[static_cast<std::size_t>(buddy)].widget)
                    : nullptr;
            widget = new SpinArrows(this, buddyEdit,
                                    {control.style.spinWrap, control.style.spinSetBuddyInt,
                                     control.style.spinArrowKeys});
            break;
        }
    }
    widget->setGeometry(place);
    return widget;
}

}  // namespace zephra::platform::qt
