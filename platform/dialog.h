// Modal dialogs built from the program's dialog templates, their controls, the data exchange
// between controls and members, and the open-file dialog.
//
// Everything a dialog does with its controls goes through DialogControls, which each backend
// (and the tests' double) provides for the dialog while it runs; the data exchange, the list
// order of a combo box, the radio groups and the control messages are shared code above it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/afx.h"
#include "platform/win_types.h"
#include "resources/dialog_templates.h"

#ifdef _WIN32
#include <commctrl.h>
#include <commdlg.h>
#else
using INT_PTR = std::intptr_t;

inline constexpr UINT EM_LIMITTEXT = 0x00C5;
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT CB_LIMITTEXT = 0x0141;
inline constexpr UINT UDM_SETRANGE = 0x0465;  // lParam: low word the upper end, high word the lower

inline constexpr WPARAM BST_UNCHECKED = 0;
inline constexpr WPARAM BST_CHECKED = 1;

inline constexpr UINT MB_OK = 0x00000000;

inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;

constexpr LPARAM MAKELPARAM(unsigned low, unsigned high) {
    return static_cast<LPARAM>((low & 0xFFFFu) | ((high & 0xFFFFu) << 16));
}
#endif

namespace zephra::platform {

// What a running dialog's backend offers the shared code: the dialog's controls, by id. Every
// call is made on the user-interface thread while the dialog is open; an id that names no
// control of the dialog is ignored (and reads as empty or clear).
class DialogControls {
  public:
    virtual ~DialogControls() = default;

    // Edit boxes, the combo box's edit field, and captions.
    virtual std::string Text(int id) const = 0;
    virtual void SetText(int id, const std::string& text) = 0;
    // At most this many characters can be typed into the edit box or the combo box's field.
    virtual void LimitText(int id, int maxChars) = 0;

    // Check boxes and radio buttons.
    virtual bool Checked(int id) const = 0;
    virtual void SetChecked(int id, bool checked) = 0;

    virtual void Enable(int id, bool enabled) = 0;
    virtual bool Enabled(int id) const = 0;
    // The keyboard focus; an edit box's whole text is selected with it.
    virtual void Focus(int id) = 0;

    // A combo box's list: the entry goes in at this position of the list's order, and selecting
    // one shows it in the edit field.
    virtual void InsertListEntry(int id, int index, const std::string& text) = 0;
    virtual void SelectListEntry(int id, int index) = 0;

    // A spin's range; lower may be above upper (the spin then counts down).
    virtual void SetSpinRange(int id, int lower, int upper) = 0;

    // A modal OK box owned by the dialog, without an icon.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
    // Brings the dialog's window to the front of the desktop and gives it the focus.
    virtual void BringToFront() = 0;
    // Closes the dialog: the backend's modal run returns this result once the current handler
    // has returned.
    virtual void End(int result) = 0;
};

class CDialog;
class CDataExchange;

// A control of a running dialog, as GetDlgItem gives it.
class CDlgItem {
  public:
    CDlgItem(CDialog& dialog, int id) : dialog_(dialog), id_(id) {}
    BOOL EnableWindow(BOOL enable = TRUE);
    bool IsWindowEnabled() const;
    void SetFocus();
    std::string GetWindowText() const;
    void SetWindowText(const std::string& text);
    int GetDlgCtrlID() const { return id_; }

  private:
    CDialog& dialog_;
    int id_;
};

// A modal dialog from one of the program's templates. Created without a parent, it is owned by
// the application's main window.
class CDialog : public CCmdTarget {
  public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Builds the dialog, runs it until EndDialog and answers its result (IDOK, IDCANCEL), or -1
    // when the template does not exist or the dialog could not be created.
    virtual INT_PTR DoModal();

    // Fills the combo boxes from the template's list data and writes the members into the
    // controls. TRUE: the focus goes to the first tab stop.
    virtual BOOL OnInitDialog();
    // Enter, or the OK button: reads the controls and, when that succeeds, ends with IDOK.
    virtual void OnOK();
    // Esc, the close box or the Cancel button: ends with IDCANCEL without reading anything.
    virtual void OnCancel();
    void EndDialog(int result);

    // Null while the dialog is not running or when the template has no control of that id.
    CDlgItem* GetDlgItem(int id);
    // UDM_SETRANGE, EM_LIMITTEXT, CB_LIMITTEXT, BM_GETCHECK and BM_SETCHECK; 0 for anything else.
    LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // TRUE reads every control into its member, FALSE writes every member into its control.
    // A failed reading has shown its message and put the focus on the control; FALSE.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // An OK box owned by the dialog; no caption means the application's title.
    int MessageBox(const std::string& text, const char* caption = nullptr, UINT type = MB_OK);

    // Raises the running dialog above the desktop's other windows.
    void BringToFront();
    bool IsRunning() const { return controls_ != nullptr; }
    // The running dialog of that template (the innermost, when several run), or null.
    static CDialog* FindRunning(UINT templateId);

    const res::DialogTemplate* Template() const { return template_; }
    CWnd* Owner() const;

    // For the backends. Attach gives the running dialog its controls (null when it ends).
    void Attach(DialogControls* controls);
    DialogControls* Controls() const { return controls_; }
    // A command from the dialog: IDOK and IDCANCEL to OnOK and OnCancel, others to the map.
    void OnDialogCommand(UINT id, UINT code);
    // The text of the combo box's list entry at that position, in the list's order.
    const std::vector<std::string>& ListEntries(int id) const;

  protected:
    virtual void DoDataExchange(CDataExchange* pDX);

    DECLARE_MESSAGE_MAP()

  private:
    UINT templateId_;
    const res::DialogTemplate* template_;
    CWnd* parent_;
    DialogControls* controls_ = nullptr;
    std::vector<std::pair<int, std::vector<std::string>>> lists_;
    std::vector<std::unique_ptr<CDlgItem>> items_;
};

// One run of the data exchange over a dialog's controls. Once a reading has failed, every
// further exchange of the run does nothing.
class CDataExchange {
  public:
    CDataExchange(CDialog& dialog, BOOL saveAndValidate);

    const BOOL m_bSaveAndValidate;  // TRUE: controls to members
    CDialog* const m_pDlgWnd;

    bool Failed() const { return failed_; }
    // Shows the text, puts the focus on the control, and stops the run.
    void Fail(int controlId, const std::string& message);
    // The running dialog's controls, or null when the run has failed or the dialog is closed.
    DialogControls* Controls() const;

  private:
    bool failed_ = false;
};

// The number message of a box that holds no whole number.
inline constexpr char kNotAWholeNumber[] = "Please enter an integer.";

// 1 for a ticked box, 0 for a clear one.
void DDX_Check(CDataExchange* pDX, int id, int& value);
// A whole number: blanks around it and a sign are allowed, nothing else.
void DDX_Text(CDataExchange* pDX, int id, int& value);
void DDX_Text(CDataExchange* pDX, int id, std::string& value);
// The group from this radio button to the next control that starts a group: the index of the
// ticked button among its radio buttons, -1 when none is.
void DDX_Radio(CDataExchange* pDX, int id, int& value);
// Reading: the edit field's text. Writing: the first list entry that begins with the text,
// ignoring case; the text itself when none does.
void DDX_CBString(CDataExchange* pDX, int id, std::string& value);

// Where the options of an open-file dialog are kept, as the class library's record names them.
struct FileDialogOptions {
    DWORD Flags = 0;
    const char* lpstrInitialDir = nullptr;  // the folder the dialog starts in; null: the platform's
};

// A modal open-file dialog.
class CFileDialog {
  public:
    // filter: "Label|pattern|...|" pairs ending with "||"; defaultExtension with or without
    // its dot.
    CFileDialog(BOOL openFileDialog, const char* defaultExtension = nullptr,
                const char* fileName = nullptr, DWORD flags = 0, const char* filter = nullptr,
                CDialog* parent = nullptr);

    // IDOK when a file was chosen, IDCANCEL otherwise.
    INT_PTR DoModal();
    // The chosen file's full path.
    std::string GetPathName() const { return path_; }

    FileDialogOptions m_ofn;

    // For the backends: the filter as (label, patterns) pairs, patterns separated by ';'.
    const std::vector<std::pair<std::string, std::string>>& Filters() const { return filters_; }
    const std::string& DefaultExtension() const { return defaultExtension_; }
    const std::string& InitialFileName() const { return fileName_; }
    CDialog* Parent() const { return parent_; }
    void SetPathName(std::string path) { path_ = std::move(path); }

  private:
    bool open_;
    std::string defaultExtension_;
    std::string fileName_;
    std::vector<std::pair<std::string, std::string>> filters_;
    CDialog* parent_;
    std::string path_;
};

// The folder in which the desktop keeps its sounds: the Windows directory's "Media" folder on
// Windows, /usr/share/sounds on Linux. No separator at the end.
std::string SystemSoundFolder();

// The drive and folder of a path, the separator at the end included ("" when it has none).
std::string FolderOfPath(const std::string& path);

}  // namespace zephra::platform
