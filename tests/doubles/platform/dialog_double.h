// The dialogs of the double: controls kept as plain state, driven by a test's script while the
// dialog runs, as a user would drive them.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/common/dialog_runner.h"
#include "platform/dialog.h"

namespace zephra::test {

class DialogDriver : public platform::DialogControls {
  public:
    explicit DialogDriver(platform::CDialog& dialog);

    platform::CDialog& Dialog() { return dialog_; }
    int TemplateId() const;

    // What the user sees.
    std::string Text(int id) const override;
    bool Checked(int id) const override;
    bool Enabled(int id) const override;
    int FocusedControl() const { return focus_; }
    std::vector<std::string> List(int id) const;
    int LimitOf(int id) const;
    std::optional<std::pair<int, int>> SpinRange(int id) const;
    std::optional<int> Result() const { return result_; }

    // What the user does. Type replaces the text, cut at the box's limit as typing would be.
    void Type(int id, const std::string& text);
    // An automatic check box toggles, an automatic radio button ticks itself and clears the
    // others of its group, then the click command goes to the dialog.
    void Click(int id);
    void PressEnter() { dialog_.OnDialogCommand(IDOK, BN_CLICKED); }
    void PressEscape() { dialog_.OnDialogCommand(IDCANCEL, BN_CLICKED); }

    // The backend's side.
    void SetText(int id, const std::string& text) override;
    void LimitText(int id, int maxChars) override;
    void SetChecked(int id, bool checked) override;
    void Enable(int id, bool enabled) override;
    void Focus(int id) override;
    void InsertListEntry(int id, int index, const std::string& text) override;
    void SelectListEntry(int id, int index) override;
    void SetSpinRange(int id, int lower, int upper) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;
    void BringToFront() override;
    void End(int result) override;

  private:
    struct Control {
        std::string text;
        bool checked = false;
        bool enabled = true;
        int limit = 30000;  // an edit box's own limit until told otherwise
        std::vector<std::string> list;
        std::optional<std::pair<int, int>> spinRange;
    };
    Control* Find(int id);
    const Control* Find(int id) const;

    platform::CDialog& dialog_;
    std::map<int, Control> controls_;
    int focus_ = 0;
    std::optional<int> result_;
};

// Scripts for the dialogs that will run, in order: each runs once after OnInitDialog, with the
// dialog open. A dialog whose script leaves it open, or that has no script, ends with IDCANCEL
// as if Esc had been pressed.
void ScriptNextDialog(std::function<void(DialogDriver&)> script);

struct FileDialogCall {
    std::string initialFolder;
    std::string defaultExtension;
    std::vector<std::pair<std::string, std::string>> filters;
    bool ownedByDialog;
};

// What the next file dialog answers: the path chosen, or nullopt for Cancel.
void AnswerNextFileDialog(std::optional<std::string> path);
std::vector<FileDialogCall> FileDialogCalls();

// Forgets the scripts, answers and calls (ResetPlatformDouble does too).
void ResetDialogDouble();

namespace detail {

// The double's dialogs as the shared code runs them, registered before main
// (dialog_runner_double.cpp). ShowMessage is in services_double.cpp.
class DoubleDialogs final : public platform::DialogRunner {
  public:
    INT_PTR RunModal(platform::CDialog& dialog, platform::CWnd* owner) override;
    INT_PTR RunFile(platform::CFileDialog& dialog) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;
};

}  // namespace detail

}  // namespace zephra::test
