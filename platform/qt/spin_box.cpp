/*
 * Steps a bounded integer from mouse presses, a repeat timer and the buddy's arrow keys, all of
 * which end in Step. Where the style asks for it, Step takes its starting point from the buddy's
 * text and writes the result back, so that text and position_ agree after the step. pressed_ ties
 * mouse, timer and painting together: a press sets it, the timer steps by it, and Release clears
 * it.
 */
#include "platform/qt/spin_box.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

namespace zephra::platform::qt {

namespace {

// Held down, an arrow waits this long before it repeats, then steps at the shorter interval.
constexpr int kRepeatDelayMs = 400;
constexpr int kRepeatIntervalMs = 60;

}  // namespace

SpinArrows::SpinArrows(QWidget* parent, QLineEdit* buddy, Style style)
    : QWidget(parent), buddy_(buddy), style_(style) {
    // A click on an arrow must not take the keyboard focus: mousePressEvent gives it to the buddy.
    setFocusPolicy(Qt::NoFocus);
    repeat_.setSingleShot(false);
    connect(&repeat_, &QTimer::timeout, this, [this] {
        // The first timeout comes after kRepeatDelayMs; from here on the timer runs at the shorter
        // interval.
        repeat_.setInterval(kRepeatIntervalMs);
        if (pressed_ != 0) {
            Step(pressed_);
        }
    });
    if (buddy_ != nullptr && style_.arrowKeys) {
        buddy_->installEventFilter(this);
    }
}

void SpinArrows::SetRange(int lower, int upper) {
    lower_ = lower;
    upper_ = upper;
    // std::clamp needs its bounds in order, and lower may be the larger one. The buddy's text is
    // not touched until the next step.
    position_ = std::clamp(position_, std::min(lower, upper), std::max(lower, upper));
}

void SpinArrows::Step(int direction) {
    const int low = std::min(lower_, upper_);
    const int high = std::max(lower_, upper_);
    const bool number = buddy_ != nullptr && style_.buddyNumber;
    if (number) {
        // A number the user typed counts from where it stands; anything else keeps the last.
        bool ok = false;
        const int typed = buddy_->text().trimmed().toInt(&ok);
        if (ok && typed >= low && typed <= high) {
            position_ = typed;
        }
    }
    // With lower 100 and upper 0, direction 1 gives delta -1: the up arrow goes from 40 to 39.
    const int delta = upper_ >= lower_ ? direction : -direction;
    int next = position_ + delta;
    // In a range of 0 to 59, a step up from 59 makes 60, which becomes 0 with wrap and 59 without.
    if (next > high) {
        next = style_.wrap ? low : high;
    } else if (next < low) {
        next = style_.wrap ? high : low;
    }
    position_ = next;
    if (number) {
        buddy_->setText(QString::number(position_));
    }
}

QRect SpinArrows::Half(int direction) const {
    // An odd height gives its spare row to the lower half: 21 rows split into 10 and 11.
    const int top = height() / 2;
    return direction > 0 ? QRect(0, 0, width(), top) : QRect(0, top, width(), height() - top);
}

void SpinArrows::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    for (const int direction : {1, -1}) {
        QStyleOption option;
        option.initFrom(this);
        option.rect = Half(direction);
        option.state &= ~QStyle::State_HasFocus;
        option.state |= pressed_ == direction ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, this);
        option.rect = option.rect.adjusted(2, 1, -2, -1);
        style()->drawPrimitive(
            direction > 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, &option,
            &painter, this);
    }
}

void SpinArrows::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressed_ = Half(1).contains(event->position().toPoint()) ? 1 : -1;
    if (buddy_ != nullptr) {
        buddy_->setFocus(Qt::MouseFocusReason);
    }
    // The press itself makes the first step; the timer adds more only while the button is held.
    Step(pressed_);
    repeat_.start(kRepeatDelayMs);
    update();
}

void SpinArrows::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        Release();
    }
    QWidget::mouseReleaseEvent(event);
}

void SpinArrows::Release() {
    pressed_ = 0;
    repeat_.stop();
    update();
}

void SpinArrows::changeEvent(QEvent* event) {
    // A disabled widget gets no mouse release, so without this the timer would go on stepping.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        Release();
    }
    QWidget::changeEvent(event);
}

bool SpinArrows::eventFilter(QObject* watched, QEvent* event) {
    if (watched == buddy_ && event->type() == QEvent::KeyPress && isEnabled()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Arrows on the numeric keypad carry KeypadModifier. With Shift, Ctrl or Alt the key goes
        // on to the edit box.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                Step(key->key() == Qt::Key_Up ? 1 : -1);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace zephra::platform::qt
