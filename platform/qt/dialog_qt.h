// A dialog of the Qt backend: a QDialog built from a template, which is also the dialog's
// control interface while it runs.
#pragma once

#include <QButtonGroup>
#include <QDialog>
#include <string>
#include <vector>

#include "platform/common/dialog_runner.h"
#include "platform/dialog.h"
#include "resources/dialog_templates.h"

namespace zephra::platform::qt {

class SpinArrows;

// On a combo box: the pixels of the template's height that its dropped list may take.
inline constexpr char kListHeightProperty[] = "zephraListHeight";

class DialogWindow : public QDialog, public DialogControls {
  public:
    DialogWindow(CDialog& dialog, const res::DialogTemplate& dialogTemplate);
    ~DialogWindow() override;

    void FocusFirstTabStop();
    // Shows the dialog modally until End; its result.
    int Run();

    std::string Text(int id) const override;
    void SetText(int id, const std::string& text) override;
    void LimitText(int id, int maxChars) override;
    bool Checked(int id) const override;
    void SetChecked(int id, bool checked) override;
    void Enable(int id, bool enabled) override;
    bool Enabled(int id) const override;
    void Focus(int id) override;
    void InsertListEntry(int id, int index, const std::string& text) override;
    void SelectListEntry(int id, int index) override;
    void SetSpinRange(int id, int lower, int upper) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;
    void BringToFront() override;
    void End(int result) override;

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Esc and the close box come here; the dialog's own handler decides whether it ends.
    void reject() override;

  private:
    struct Item {
        const res::ControlTemplate* control;
        QWidget* widget;
    };

    // dialog_build.cpp
    void Build();
    QWidget* MakeControl(std::size_t index, const QRect& place);

    QWidget* Widget(int id) const;
    const Item* Find(int id) const;
    void Command(int id);
    void FitListHeights();

    CDialog& dialog_;
    const res::DialogTemplate& template_;
    std::vector<Item> items_;
    std::vector<QButtonGroup*> radioGroups_;
    bool ended_ = false;
    int result_ = IDCANCEL;
    bool shownOnce_ = false;
};

// The backend's dialogs as the shared code runs them, registered before main
// (dialog_runner_qt.cpp). RunModal is in dialog_qt.cpp, RunFile in file_dialog_qt.cpp and
// ShowMessage in message_box_qt.cpp.
class QtDialogs final : public DialogRunner {
  public:
    INT_PTR RunModal(CDialog& dialog, CWnd* owner) override;
    INT_PTR RunFile(CFileDialog& dialog) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;
};

}  // namespace zephra::platform::qt
