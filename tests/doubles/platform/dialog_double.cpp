/*
 * Runs dialogs without a screen. RunModal builds a DialogDriver from the dialog's template,
 * attaches it as the dialog's controls, lets OnInitDialog fill them, then hands the driver to the
 * next queued script and returns the result that End stored. RunFile notes the call and takes the
 * next queued answer. Scripts, answers and calls sit in one static object without a lock, and a
 * script or answer must be queued before the dialog that is to use it runs.
 */
#include "dialog_double.h"

#include <algorithm>
#include <deque>

#include "double_state.h"
#include "resources/resource_ids.h"

namespace zephra::test {

namespace {

struct DialogScripts {
    std::deque<std::function<void(DialogDriver&)>> scripts;
    std::deque<std::optional<std::string>> fileAnswers;
    std::vector<FileDialogCall> fileCalls;
};

// The dialogs run on the user-interface thread only.
DialogScripts& Scripts() {
    // Allocated once and not deleted, so the reference stays good until the process ends.
    static DialogScripts* scripts = new DialogScripts;
    return *scripts;
}

}  // namespace

void ScriptNextDialog(std::function<void(DialogDriver&)> script) {
    Scripts().scripts.push_back(std::move(script));
}

void AnswerNextFileDialog(std::optional<std::string> path) {
    Scripts().fileAnswers.push_back(std::move(path));
}

std::vector<FileDialogCall> FileDialogCalls() {
    return Scripts().fileCalls;
}

void ResetDialogDouble() {
    // Assigns into the same object, so a reference that RunModal or RunFile already holds stays
    // valid.
    Scripts() = DialogScripts{};
}

DialogDriver::DialogDriver(platform::CDialog& dialog) : dialog_(dialog) {
    if (const res::DialogTemplate* dialogTemplate = dialog.Template()) {
        for (const res::ControlTemplate& control : dialogTemplate->controls) {
            // Controls with kIdcNone get no entry here; under one shared id they would overwrite
            // each other in the map.
            if (control.id != res::kIdcNone) {
                controls_[control.id].text = std::string(control.text);
            }
        }
    }
}

int DialogDriver::TemplateId() const {
    return dialog_.Template() != nullptr ? dialog_.Template()->id : 0;
}

// Null for an id the map does not hold; unlike operator[], the lookup adds no entry. The setters
// then do nothing and the getters answer empty, false or 0.
DialogDriver::Control* DialogDriver::Find(int id) {
    auto found = controls_.find(id);
    return found != controls_.end() ? &found->second : nullptr;
}

const DialogDriver::Control* DialogDriver::Find(int id) const {
    auto found = controls_.find(id);
    return found != controls_.end() ? &found->second : nullptr;
}

std::string DialogDriver::Text(int id) const {
    const Control* control = Find(id);
    return control != nullptr ? control->text : std::string();
}

bool DialogDriver::Checked(int id) const {
    const Control* control = Find(id);
    return control != nullptr && control->checked;
}

bool DialogDriver::Enabled(int id) const {
    const Control* control = Find(id);
    return control != nullptr && control->enabled;
}

std::vector<std::string> DialogDriver::List(int id) const {
    const Control* control = Find(id);
    return control != nullptr ? control->list : std::vector<std::string>{};
}

int DialogDriver::LimitOf(int id) const {
    const Control* control = Find(id);
    return control != nullptr ? control->limit : 0;
}

std::optional<std::pair<int, int>> DialogDriver::SpinRange(int id) const {
    const Control* control = Find(id);
    return control != nullptr ? control->spinRange : std::nullopt;
}

void DialogDriver::Type(int id, const std::string& text) {
    if (Control* control = Find(id)) {
        // With a limit of 3, "12345" becomes "123"; a negative limit counts as 0 and empties the
        // text. No command goes to the dialog.
        control->text = text.substr(0, static_cast<std::size_t>(std::max(control->limit, 0)));
        focus_ = id;
    }
}

void DialogDriver::Click(int id) {
    const res::DialogTemplate* dialogTemplate = dialog_.Template();
    const res::ControlTemplate* clicked =
        dialogTemplate != nullptr ? res::FindControl(*dialogTemplate, id) : nullptr;
    Control* control = Find(id);
    // An unknown or disabled control takes neither the focus nor the click, and the dialog hears
    // nothing.
    if (clicked == nullptr || control == nullptr || !control->enabled) {
        return;
    }
    if (clicked->kind == res::ControlKind::CheckBox && clicked->style.automatic) {
        // The state changes before the command is sent, so the dialog's handler already reads the
        // new tick through Checked.
        control->checked = !control->checked;
    } else if (clicked->kind == res::ControlKind::RadioButton && clicked->style.automatic) {
        // The group: back to the button that starts it, on to the next that starts another.
        const auto& all = dialogTemplate->controls;
        auto at = std::find_if(all.begin(), all.end(),
                               [id](const res::ControlTemplate& c) { return c.id == id; });
        auto first = at;
        // Without a group start above it, the walk ends at the template's first control.
        while (first != all.begin() && !first->style.startsGroup) {
            --first;
        }
        for (auto c = first; c != all.end(); ++c) {
            if (c != first && c->style.startsGroup) {
                break;
            }
            // Other kinds of control inside the group are passed over. With radio buttons 10, 11
            // and 12 in one group, a click on 11 leaves them false, true, false.
            if (c->kind == res::ControlKind::RadioButton) {
                controls_[c->id].checked = c->id == id;
            }
        }
    }
    // Set before the command, so a handler that moves the focus elsewhere has the last word.
    focus_ = id;
    dialog_.OnDialogCommand(static_cast<UINT>(id), BN_CLICKED);
}

void DialogDriver::SetText(int id, const std::string& text) {
    if (Control* control = Find(id)) {
        // Not cut to the control's limit, which binds Type only.
        control->text = text;
    }
}

void DialogDriver::LimitText(int id, int maxChars) {
    if (Control* control = Find(id)) {
        control->limit = maxChars;
    }
}

void DialogDriver::SetChecked(int id, bool checked) {
    if (Control* control = Find(id)) {
        control->checked = checked;
    }
}

void DialogDriver::Enable(int id, bool enabled) {
    if (Control* control = Find(id)) {
        control->enabled = enabled;
    }
}

void DialogDriver::Focus(int id) {
    if (Find(id) != nullptr) {
        focus_ = id;
    }
}

void DialogDriver::InsertListEntry(int id, int index, const std::string& text) {
    if (Control* control = Find(id)) {
        // The index is clamped to the list: in a list of three entries, -1 inserts at the front
        // and 9 at the end.
        const auto at =
            std::min(static_cast<std::size_t>(std::max(index, 0)), control->list.size());
        control->list.insert(control->list.begin() + static_cast<std::ptrdiff_t>(at), text);
    }
}

void DialogDriver::SelectListEntry(int id, int index) {
    Control* control = Find(id);
    if (control != nullptr && index >= 0 &&
        static_cast<std::size_t>(index) < control->list.size()) {
        // The selection is kept only as the control's text, which Text then returns; an index
        // outside the list leaves it as it was.
        control->text = control->list[static_cast<std::size_t>(index)];
    }
}

void DialogDriver::SetSpinRange(int id, int lower, int upper) {
    if (Control* control = Find(id)) {
        control->spinRange = std::make_pair(lower, upper);
    }
}

void DialogDriver::ShowMessage(const std::string& text, const std::string& caption) {
    // One lock covers both the box and its event. Record would lock the same mutex a second time,
    // which std::mutex does not allow, hence RecordLocked.
    std::lock_guard lock(detail::State().mutex);
    detail::State().boxes.push_back(caption + ": " + text);
    detail::RecordLocked(detail::State(), "dialog message " + caption + ": " + text);
}

void DialogDriver::BringToFront() {
    detail::Record("dialog " + std::to_string(TemplateId()) + " to the front");
}

void DialogDriver::End(int result) {
    // The first result stands: after End(IDOK), a later End(IDCANCEL) changes nothing.
    if (!result_) {
        result_ = result;
    }
}

INT_PTR detail::DoubleDialogs::RunModal(platform::CDialog& dialog, platform::CWnd* owner) {
    test::DialogDriver driver(dialog);
    const std::string name = "dialog " + std::to_string(driver.TemplateId());
    test::detail::Record(name + " open" + (owner != nullptr ? " owned" : ""));
    // Attached before OnInitDialog, which needs the controls in place to fill them.
    dialog.Attach(&driver);
    // FALSE from OnInitDialog means that the dialog has placed the focus itself, so it is left
    // alone.
    if (dialog.OnInitDialog() != FALSE && !driver.Result()) {
        // The first tab stop in template order.
        for (const res::ControlTemplate& control : dialog.Template()->controls) {
            if (control.style.tabStop) {
                driver.Focus(control.id);
                break;
            }
        }
    }
    auto& scripts = test::Scripts();
    // A dialog that ended itself in OnInitDialog uses up no script; the script waits for the next
    // dialog.
    if (!driver.Result() && !scripts.scripts.empty()) {
        // Taken off the queue before it runs, so a second dialog opened from within this script
        // gets the following script, not this one again.
        auto script = std::move(scripts.scripts.front());
        scripts.scripts.pop_front();
        script(driver);
    }
    if (!driver.Result()) {
        // Goes through the dialog's own IDCANCEL handling, so what it does on cancel happens here
        // too.
        driver.PressEscape();
    }
    // The driver is a local object; the dialog must let go of it before this function returns.
    dialog.Attach(nullptr);
    // IDCANCEL also stands in when the dialog handled Esc without calling End.
    const int result = driver.Result().value_or(IDCANCEL);
    test::detail::Record(name + " ended " + std::to_string(result));
    return result;
}

INT_PTR detail::DoubleDialogs::RunFile(platform::CFileDialog& dialog) {
    auto& scripts = test::Scripts();
    // Noted before the answer is known, so cancelled calls are listed too. A null initial folder
    // is stored as an empty string.
    scripts.fileCalls.push_back(
        {dialog.m_ofn.lpstrInitialDir != nullptr ? dialog.m_ofn.lpstrInitialDir : "",
         dialog.DefaultExtension(), dialog.Filters(),
         dialog.Parent() != nullptr && dialog.Parent()->IsRunning()});
    std::optional<std::string> answer;
    // An empty queue and a queued nullopt both end as Cancel, and the dialog's path is then not
    // set.
    if (!scripts.fileAnswers.empty()) {
        answer = std::move(scripts.fileAnswers.front());
        scripts.fileAnswers.pop_front();
    }
    if (!answer) {
        return IDCANCEL;
    }
    dialog.SetPathName(*answer);
    return IDOK;
}

}  // namespace zephra::test

namespace zephra::platform {

std::string SystemSoundFolder() {
    return "<sound folder>";
}

}  // namespace zephra::platform
