// The up-down control of the dialogs: two arrow buttons that step a number held as text in the
// buddy edit box, with wrap at either end and the buddy's arrow keys.
#pragma once

#include <QLineEdit>
#include <QTimer>
#include <QWidget>

namespace zephra::platform::qt {

class SpinArrows : public QWidget {
  public:
    struct Style {
        bool wrap;         // past either end to the other
        bool buddyNumber;  // reads and writes its position as the buddy's text
        bool arrowKeys;    // the buddy's Up and Down keys step it
    };

    SpinArrows(QWidget* parent, QLineEdit* buddy, Style style);

    // lower may be above upper: the up arrow then counts down.
    void SetRange(int lower, int upper);
    // +1 toward the upper end, -1 toward the lower; reads the buddy first, writes it after.
    void Step(int direction);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    QRect Half(int direction) const;
    void Release();

    QLineEdit* buddy_;
    Style style_;
    int lower_ = 100;  // the control's range before anyone sets one
    int upper_ = 0;
    int position_ = 0;
    int pressed_ = 0;  // the direction of the arrow held down, 0 when none
    QTimer repeat_;
};

}  // namespace zephra::platform::qt
