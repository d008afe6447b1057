// The dialog class, its controls and the data exchange, shared by the backends: everything here
// reaches the controls only through DialogControls.
#include "platform/dialog.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "core/text_scan.h"
#include "platform/common/dialog_runner.h"

namespace zephra::platform {

namespace {

// The list's order: alphabetical without regard to case, as a sorted combo box keeps it.
bool ListOrderBefore(const std::string& a, const std::string& b) {
    // Texts that differ only in case count as equal: neither comes before the other.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return LowerAscii(x) < LowerAscii(y);
    });
}

// An empty prefix matches every text, which makes DDX_CBString pick a list's first entry for an
// empty value.
bool BeginsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           EqualIgnoringAsciiCase(std::string_view(text).substr(0, prefix.size()), prefix);
}

// A whole number with optional blanks around it and an optional sign, inside int's range.
bool ParseWholeNumber(const std::string& text, int& value) {
    const std::string_view number = TrimBlanks(text, IsSpaceOrTab);
    const bool hasSign = !number.empty() && (number.front() == '+' || number.front() == '-');
    const std::string_view digits = number.substr(hasSign ? 1 : 0);
    // all_of is true for an empty range, so a lone sign or an empty box needs the first test. A
    // blank after the sign is refused too: "- 5" leaves " 5", which is not all digits.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), IsAsciiDigit)) {
        return false;
    }
    const std::int64_t parsed = LeadingDecimal(number);  // saturates, so the range check holds
    if (parsed < std::numeric_limits<int>::min() || parsed > std::numeric_limits<int>::max()) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

// The dialogs whose modal run is under way, outermost first. User-interface thread only.
std::vector<CDialog*>& RunningDialogs() {
    static std::vector<CDialog*> running;
    return running;
}

// Not owned: the runner must live for as long as dialogs may be shown. While this is null, DoModal
// returns without running anything.
DialogRunner* registeredRunner = nullptr;

std::string AppTitle() {
    CWinApp* app = AfxGetApp();
    return app != nullptr ? app->m_pszAppName : std::string("Zephra");
}

}  // namespace

void RegisterDialogRunner(DialogRunner& runner) {
    registeredRunner = &runner;
}

// ---- CDlgItem

BOOL CDlgItem::EnableWindow(BOOL enable) {
    // The dialog has controls only while it is attached to them. Outside that time the calls of
    // this class change nothing and answer FALSE or an empty text.
    DialogControls* controls = dialog_.Controls();
    if (controls == nullptr) {
        return FALSE;
    }
    // Answers whether the control was disabled before, as the platform's call does.
    const BOOL wasDisabled = controls->Enabled(id_) ? FALSE : TRUE;
    controls->Enable(id_, enable != FALSE);
    return wasDisabled;
}

bool CDlgItem::IsWindowEnabled() const {
    DialogControls* controls = dialog_.Controls();
    return controls != nullptr && controls->Enabled(id_);
}

void CDlgItem::SetFocus() {
    if (DialogControls* controls = dialog_.Controls()) {
        controls->Focus(id_);
    }
}

std::string CDlgItem::GetWindowText() const {
    DialogControls* controls = dialog_.Controls();
    return controls != nullptr ? controls->Text(id_) : std::string();
}

void CDlgItem::SetWindowText(const std::string& text) {
    if (DialogControls* controls = dialog_.Controls()) {
        controls->SetText(id_, text);
    }
}

// ---- CDialog

BEGIN_MESSAGE_MAP(CDialog, CCmdTarget)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent)
    : templateId_(templateId),
      template_(res::FindDialogTemplate(static_cast<int>(templateId))),
      parent_(parent) {}

CDialog::~CDialog() = default;

// Looked up at each run, so a main window set after the dialog was constructed still counts. The
// answer may be null.
CWnd* CDialog::Owner() const {
    if (parent_ != nullptr) {
        return parent_;
    }
    CWinApp* app = AfxGetApp();
    return app != nullptr ? app->m_pMainWnd : nullptr;
}

INT_PTR CDialog::DoModal() {
    // Refuses a dialog whose template was not found, and a second run while the first still has
    // its controls.
    if (template_ == nullptr || controls_ != nullptr) {
        return -1;
    }
    // OnInitDialog appends to lists_, so entries left from an earlier run would be there twice.
    lists_.clear();
    items_.clear();
    if (registeredRunner == nullptr) {
        return -1;
    }
    // Entered before the run so that FindRunning finds the dialog from code that runs inside it.
    // The erase afterwards takes out this dialog by its address, wherever it stands.
    RunningDialogs().push_back(this);
    const INT_PTR result = registeredRunner->RunModal(*this, Owner());
    std::erase(RunningDialogs(), this);
    controls_ = nullptr;
    return result;
}

CDialog* CDialog::FindRunning(UINT templateId) {
    const auto& running = RunningDialogs();
    // Searched from the end, so that the innermost of several running dialogs with the same
    // template is found.
    for (auto dialog = running.rbegin(); dialog != running.rend(); ++dialog) {
        if ((*dialog)->templateId_ == templateId) {
            return *dialog;
        }
    }
    return nullptr;
}

void CDialog::Attach(DialogControls* controls) {
    controls_ = controls;
    if (controls == nullptr) {
        // Pointers handed out by GetDlgItem stop being valid here. lists_ stays, so ListEntries
        // still answers after the run.
        items_.clear();
    }
}

BOOL CDialog::OnInitDialog() {
    if (controls_ != nullptr && template_ != nullptr) {
        for (const res::ListInit& init : template_->listInit) {
            auto found = std::find_if(lists_.begin(), lists_.end(), [&](const auto& list) {
                return list.first == init.controlId;
            });
            if (found == lists_.end()) {
                lists_.emplace_back(init.controlId, std::vector<std::string>{});
                found = std::prev(lists_.end());
            }
            std::vector<std::string>& entries = found->second;
            const res::ControlTemplate* control = res::FindControl(*template_, init.controlId);
            const bool sorted = control != nullptr && control->style.sorted;
            for (std::string_view entry : init.entries) {
                std::string text(entry);
                // Equal texts keep the order in which they were added.
                auto at =
                    sorted ? std::upper_bound(entries.begin(), entries.end(), text, ListOrderBefore)
                           : entries.end();
                // Taken before the insert, which invalidates at. The control gets the entry at the
                // same index, and DDX_CBString depends on both lists agreeing: North added to a
                // sorted East and West goes in at 1.
                const int index = static_cast<int>(at - entries.begin());
                entries.insert(at, text);
                controls_->InsertListEntry(init.controlId, index, text);
            }
        }
    }
    // Comes after the lists are filled, because DDX_CBString searches them for the stored value.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // When a field is refused, Fail has already shown the message and set the focus, and the
    // dialog stays open.
    if (!UpdateData(TRUE)) {
        return;
    }
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::EndDialog(int result) {
    if (controls_ != nullptr) {
        controls_->End(result);
    }
}

// Clicks on OK and Cancel go straight to their methods and do not pass through the message map, so
// a map entry for either has no effect here.
void CDialog::OnDialogCommand(UINT id, UINT code) {
    if (code == BN_CLICKED && id == static_cast<UINT>(IDOK)) {
        OnOK();
    } else if (code == BN_CLICKED && id == static_cast<UINT>(IDCANCEL)) {
        OnCancel();
    } else {
        OnCmdMsg(id, code);
    }
}

const std::vector<std::string>& CDialog::ListEntries(int id) const {
    static const std::vector<std::string> none;
    for (const auto& [listId, entries] : lists_) {
        if (listId == id) {
            return entries;
        }
    }
    return none;
}

CDlgItem* CDialog::GetDlgItem(int id) {
    if (controls_ == nullptr || template_ == nullptr ||
        res::FindControl(*template_, id) == nullptr) {
        return nullptr;
    }
    // Each control gets one item, made on the first request, so repeated calls give the same
    // pointer. The item lives on the heap and stays put when items_ grows.
    for (const auto& item : items_) {
        if (item->GetDlgCtrlID() == id) {
            return item.get();
        }
    }
    items_.push_back(std::make_unique<CDlgItem>(*this, id));
    return items_.back().get();
}

LRESULT CDialog::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) {
    if (controls_ == nullptr) {
        return 0;
    }
    switch (message) {
        case UDM_SETRANGE: {
            // The low word is the upper end and the high word the lower: 0x00010064 gives 1 to
            // 100. The casts to signed 16 bits keep negative ends, so a word of 0xFFFB is -5.
            const auto range = static_cast<std::uint32_t>(lParam);
            const auto upper = static_cast<std::int16_t>(range & 0xFFFFu);
            const auto lower = static_cast<std::int16_t>((range >> 16) & 0xFFFFu);
            controls_->SetSpinRange(id, lower, upper);
            return 0;
        }
        case EM_LIMITTEXT:
        case CB_LIMITTEXT:
            // 0 lifts the limit to what a box can hold at all.
            controls_->LimitText(
                id, wParam == 0 ? std::numeric_limits<int>::max() : static_cast<int>(wParam));
            return message == CB_LIMITTEXT ? TRUE : 0;
        case BM_GETCHECK:
            return controls_->Checked(id) ? static_cast<LRESULT>(BST_CHECKED)
                                          : static_cast<LRESULT>(BST_UNCHECKED);
        case BM_SETCHECK:
            controls_->SetChecked(id, wParam == BST_CHECKED);
            return 0;
        default:
            return 0;
    }
}

// TRUE reads the controls into the variables, FALSE shows the variables in the controls. Each
// value is stored as soon as it is read, so after a failure the ones exchanged before the failing
// control have already changed.
BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    if (controls_ == nullptr) {
        return FALSE;
    }
    CDataExchange exchange(*this, saveAndValidate);
    DoDataExchange(&exchange);
    return exchange.Failed() ? FALSE : TRUE;
}

void CDialog::DoDataExchange(CDataExchange* /*pDX*/) {}

// The type is not used, and the answer is IDOK in every case. With neither controls nor a runner
// nothing is shown.
int CDialog::MessageBox(const std::string& text, const char* caption, UINT /*type*/) {
    const std::string title = caption != nullptr ? std::string(caption) : AppTitle();
    if (controls_ != nullptr) {
        controls_->ShowMessage(text, title);
    } else if (registeredRunner != nullptr) {
        registeredRunner->ShowMessage(text, title);
    }
    return IDOK;
}

void CDialog::BringToFront() {
    if (controls_ != nullptr) {
        controls_->BringToFront();
    }
}

// ---- the data exchange

CDataExchange::CDataExchange(CDialog& dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(&dialog) {}

// Null after a failure. The DDX functions return at once on null, and that is how one refused
// field stops the rest of the exchange.
DialogControls* CDataExchange::Controls() const {
    return failed_ ? nullptr : m_pDlgWnd->Controls();
}

void CDataExchange::Fail(int controlId, const std::string& message) {
    if (failed_) {
        return;
    }
    m_pDlgWnd->MessageBox(message);
    if (DialogControls* controls = m_pDlgWnd->Controls()) {
        controls->Focus(controlId);
    }
    failed_ = true;
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
    DialogControls* controls = pDX->Controls();
    if (controls == nullptr) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        // A stored 2 is shown as checked and comes back as 1.
        value = controls->Checked(id) ? 1 : 0;
    } else {
        // A stored value other than 0 or 1 still means "on" to the rules that read it.
        controls->SetChecked(id, value != 0);
    }
}

void DDX_Text(CDataExchange* pDX, int id, int& value) {
    DialogControls* controls = pDX->Controls();
    if (controls == nullptr) {
        return;
    }
    if (!pDX->m_bSaveAndValidate) {
        controls->SetText(id, std::to_string(value));
        return;
    }
    // Parsed into a local, so a refused text leaves the caller's value as it was.
    int read = 0;
    if (!ParseWholeNumber(controls->Text(id), read)) {
        pDX->Fail(id, kNotAWholeNumber);
        return;
    }
    value = read;
}

void DDX_Text(CDataExchange* pDX, int id, std::string& value) {
    DialogControls* controls = pDX->Controls();
    if (controls == nullptr) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        value = controls->Text(id);
    } else {
        controls->SetText(id, value);
    }
}

// The value is the zero-based place of the checked button among the radio buttons from id up to
// the next control that starts a group. With buttons A, B and C, saving with B checked gives 1;
// showing 2 checks C and clears the others.
void DDX_Radio(CDataExchange* pDX, int id, int& value) {
    DialogControls* controls = pDX->Controls();
    const res::DialogTemplate* dialog = pDX->m_pDlgWnd->Template();
    if (controls == nullptr || dialog == nullptr) {
        return;
    }
    const auto& all = dialog->controls;
    auto first = std::find_if(all.begin(), all.end(),
                              [id](const res::ControlTemplate& c) { return c.id == id; });
    if (first == all.end()) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        // Stays -1 when no button is checked. Shown again, -1 matches no index and clears the
        // whole group.
        value = -1;
    }
    int index = 0;
    for (auto control = first; control != all.end(); ++control) {
        if (control != first && control->style.startsGroup) {
            break;
        }
        if (control->kind != res::ControlKind::RadioButton) {
            continue;
        }
        if (pDX->m_bSaveAndValidate) {
            if (value == -1 && controls->Checked(control->id)) {
                value = index;
            }
        } else {
            controls->SetChecked(control->id, index == value);
        }
        ++index;
    }
}

void DDX_CBString(CDataExchange* pDX, int id, std::string& value) {
    DialogControls* controls = pDX->Controls();
    if (controls == nullptr) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        value = controls->Text(id);
        return;
    }
    const std::vector<std::string>& entries = pDX->m_pDlgWnd->ListEntries(id);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The first entry that begins with the value wins: with East, North and NW, the value n
        // selects North at index 1. A value that matches none is put in as text.
        if (BeginsWithIgnoringCase(entries[i], value)) {
            controls->SelectListEntry(id, static_cast<int>(i));
            return;
        }
    }
    controls->SetText(id, value);
}

// ---- paths and the open-file dialog

std::string FolderOfPath(const std::string& path) {
#ifdef _WIN32
    // The colon covers a path relative to a drive: C:bell.wav gives C:.
    const std::size_t last = path.find_last_of("\\/:");
#else
    const std::size_t last = path.find_last_of('/');
#endif
    // The separator is kept, so a file name can be appended directly: /snd/bell.wav gives /snd/. A
    // bare file name gives an empty text.
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExtension, const char* fileName,
                         DWORD flags, const char* filter, CDialog* parent)
    : open_(openFileDialog != FALSE),
      defaultExtension_(defaultExtension != nullptr ? defaultExtension : ""),
      fileName_(fileName != nullptr ? fileName : ""),
      parent_(parent) {
    m_ofn.Flags = flags;
    if (!defaultExtension_.empty() && defaultExtension_.front() == '.') {
        defaultExtension_.erase(0, 1);
    }
    if (filter != nullptr) {
        // "Label|pattern|Label|pattern||": pairs until an empty label.
        std::string rest(filter);
        // "Sounds|*.wav|All|*||" gives Sounds with *.wav, then All with *; the | that is left
        // gives an empty label and ends the loop. A last label without a bar is dropped, while a
        // last pattern without one is taken to the end.
        while (!rest.empty()) {
            const std::size_t bar = rest.find('|');
            std::string label = rest.substr(0, bar);
            if (label.empty() || bar == std::string::npos) {
                break;
            }
            rest.erase(0, bar + 1);
            const std::size_t next = rest.find('|');
            filters_.emplace_back(std::move(label), rest.substr(0, next));
            rest.erase(0, next == std::string::npos ? rest.size() : next + 1);
        }
    }
}

INT_PTR CFileDialog::DoModal() {
    path_.clear();
    if (!open_) {
        return IDCANCEL;  // the program only ever opens files
    }
    return registeredRunner != nullptr ? registeredRunner->RunFile(*this) : IDCANCEL;
}

}  // namespace zephra::platform
