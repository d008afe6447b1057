// Modal dialogs of the Win32 backend: the system's dialog manager builds them from the compiled
// templates in the exe and runs their modal loop, which keeps dispatching the hidden main
// window's posted messages and timers; the controls are the system's own.
#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "core/text_scan.h"
#include "platform/dialog.h"  // with <commctrl.h>
#include "platform/win32/system_function.h"
#include "platform/win32/win32_backend.h"

namespace zephra::platform {

namespace {

// Runs modal dialogs from compiled templates and gives the shared dialog code access to their
// controls. RunModal puts a ModalRun on its stack and passes its address to the system, whose
// WM_INITDIALOG brings it to DialogProcedure. The procedure keeps that address in the window's
// DWLP_USER slot, builds the control access, attaches it to the CDialog, and from then on forwards
// commands there. End finishes the modal loop, after which RunModal detaches the controls before
// its stack frame goes. A count shared by setters and procedure keeps notifications caused by code
// from reaching the dialog as user input.
class Win32DialogControls final : public DialogControls {
  public:
    explicit Win32DialogControls(HWND dialog) : hwnd_(dialog) {}

    HWND Handle() const { return hwnd_; }
    // While code sets a control, the notifications it sends on are not the user's doing.
    bool Quiet() const { return quiet_ > 0; }

    std::string Text(int id) const override {
        HWND item = ::GetDlgItem(hwnd_, id);
        if (item == nullptr) {
            return {};
        }
        const int length = ::GetWindowTextLengthA(item);
        if (length <= 0) {
            return {};
        }
        // One extra byte for the terminator the call writes. For "abc" the length is 3, the buffer
        // 4 and the copied count 3, so the resize below cuts the terminator off again.
        std::string text(static_cast<std::size_t>(length) + 1, '\0');
        const UINT copied = ::GetDlgItemTextA(hwnd_, id, text.data(), length + 1);
        text.resize(copied);
        return text;
    }

    void SetText(int id, const std::string& text) override {
        // An edit box sends its change notification before the call returns, so it reaches
        // DialogProcedure while the count is still raised and is dropped there.
        QuietScope quiet(*this);
        ::SetDlgItemTextA(hwnd_, id, text.c_str());
    }

    // A limit below 1 becomes 1, since passing 0 on would lift the limit: -5 gives 1, 20 stays 20,
    // and the largest int gives 0.
    void LimitText(int id, int maxChars) override {
        HWND item = ::GetDlgItem(hwnd_, id);
        if (item == nullptr) {
            return;
        }
        // 0 is the system's "as much as a box can hold".
        const auto limit = maxChars == std::numeric_limits<int>::max()
                               ? WPARAM{0}
                               : static_cast<WPARAM>(maxChars < 1 ? 1 : maxChars);
        ::SendMessageA(item, IsComboBox(item) ? CB_LIMITTEXT : EM_LIMITTEXT, limit, 0);
    }

    bool Checked(int id) const override { return ::IsDlgButtonChecked(hwnd_, id) == BST_CHECKED; }

    void SetChecked(int id, bool checked) override {
        QuietScope quiet(*this);
        ::CheckDlgButton(hwnd_, id, checked ? BST_CHECKED : BST_UNCHECKED);
    }

    void Enable(int id, bool enabled) override {
        if (HWND item = ::GetDlgItem(hwnd_, id)) {
            ::EnableWindow(item, enabled ? TRUE : FALSE);
        }
    }

    bool Enabled(int id) const override {
        HWND item = ::GetDlgItem(hwnd_, id);
        return item != nullptr && ::IsWindowEnabled(item) != FALSE;
    }

    void Focus(int id) override {
        HWND item = ::GetDlgItem(hwnd_, id);
        if (item == nullptr) {
            return;
        }
        // Through the dialog manager, so that the default button follows the focus.
        ::SendMessageA(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item), TRUE);
        // Selects the whole text, so that typing replaces it. A combo box takes both ends packed
        // into lParam, where 0xFFFF reads as -1, the end of the text.
        if (IsComboBox(item)) {
            ::SendMessageA(item, CB_SETEDITSEL, 0, MAKELPARAM(0, 0xFFFF));
        } else if (IsClass(item, "Edit")) {
            ::SendMessageA(item, EM_SETSEL, 0, -1);
        }
    }

    // An index of -1 appends. CB_INSERTSTRING leaves the list unsorted even in a sorting combo
    // box, so indexes stay as the caller gave them.
    void InsertListEntry(int id, int index, const std::string& text) override {
        ::SendDlgItemMessageA(hwnd_, id, CB_INSERTSTRING, static_cast<WPARAM>(index),
                              reinterpret_cast<LPARAM>(text.c_str()));
    }

    void SelectListEntry(int id, int index) override {
        QuietScope quiet(*this);
        ::SendDlgItemMessageA(hwnd_, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }

    void SetSpinRange(int id, int lower, int upper) override {
        ::SendDlgItemMessageA(hwnd_, id, UDM_SETRANGE32, static_cast<WPARAM>(lower),
                              static_cast<LPARAM>(upper));
    }

    void ShowMessage(const std::string& text, const std::string& caption) override {
        ::MessageBoxA(hwnd_, text.c_str(), caption.c_str(), MB_OK);
    }

    void BringToFront() override { ::SetForegroundWindow(hwnd_); }

    // EndDialog only marks the dialog as finished: the current handler still runs to its end, then
    // the modal loop stops and result becomes RunModal's return value.
    void End(int result) override { ::EndDialog(hwnd_, result); }

  private:
    // A count rather than a flag, so that scopes may nest: 0, 1, 2, then back to 1 still reads as
    // quiet.
    class QuietScope {
      public:
        explicit QuietScope(Win32DialogControls& controls) : controls_(controls) {
            ++controls_.quiet_;
        }
        ~QuietScope() { --controls_.quiet_; }
        QuietScope(const QuietScope&) = delete;
        QuietScope& operator=(const QuietScope&) = delete;

      private:
        Win32DialogControls& controls_;
    };

    static bool IsClass(HWND item, const char* name) {
        char found[32] = {};
        ::GetClassNameA(item, found, sizeof found);
        return EqualIgnoringAsciiCase(found, name);
    }
    static bool IsComboBox(HWND item) { return IsClass(item, "ComboBox"); }

    HWND hwnd_;
    int quiet_ = 0;
};

// What the dialog procedure needs across the run; lives on RunModal's stack.
struct ModalRun {
    CDialog& dialog;
    // Empty until WM_INITDIALOG supplies the window handle; DialogProcedure also takes it as the
    // sign that the dialog is ready.
    std::optional<Win32DialogControls> controls;
};

// The work area of the monitor that holds the taskbar, else of the primary one.
RECT TaskbarWorkArea() {
    HWND taskbar = ::FindWindowA("Shell_TrayWnd", nullptr);
    HMONITOR monitor = taskbar != nullptr
                           ? ::MonitorFromWindow(taskbar, MONITOR_DEFAULTTOPRIMARY)
                           : ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    // GetMonitorInfoA fails unless the size is filled in first.
    info.cbSize = sizeof info;
    if (monitor == nullptr || ::GetMonitorInfoA(monitor, &info) == FALSE) {
        RECT area{};
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
        return area;
    }
    return info.rcWork;
}

void CentreOnWorkArea(HWND hwnd) {
    RECT window{};
    if (::GetWindowRect(hwnd, &window) == FALSE) {
        return;
    }
    // In an area 1920 by 1040 at the origin, a 400 by 300 dialog lands at (760, 370). One 1200
    // high would get -80 and is held at the area's top instead.
    const RECT area = TaskbarWorkArea();
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    // A dialog taller or wider than the area keeps its caption on the screen.
    const int x = area.left + std::max(0L, (area.right - area.left - width) / 2);
    const int y = area.top + std::max(0L, (area.bottom - area.top - height) / 2);
    ::SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK DialogProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* run = reinterpret_cast<ModalRun*>(lParam);
        ::SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
        // The order matters: OnInitDialog may use the controls, so they must exist and be attached
        // before it runs.
        run->controls.emplace(hwnd);
        run->dialog.Attach(&*run->controls);
        CentreOnWorkArea(hwnd);
        // TRUE lets the dialog manager set the initial focus; FALSE keeps the focus that
        // OnInitDialog chose.
        return run->dialog.OnInitDialog() != FALSE ? TRUE : FALSE;
    }
    auto* run = reinterpret_cast<ModalRun*>(::GetWindowLongPtrA(hwnd, DWLP_USER));
    // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG, when the slot is still null;
    // they get default handling.
    if (run == nullptr || !run->controls) {
        return FALSE;
    }
    switch (message) {
        case WM_COMMAND:
            if (!run->controls->Quiet()) {
                run->dialog.OnDialogCommand(LOWORD(wParam), HIWORD(wParam));
            }
            return TRUE;
        case WM_CLOSE:
            // Closing the window counts as pressing Cancel. Nothing is destroyed here: the dialog
            // stays until its command handler calls End.
            run->dialog.OnDialogCommand(IDCANCEL, BN_CLICKED);
            return TRUE;
        case WM_NCDESTROY:
            ::SetWindowLongPtrA(hwnd, DWLP_USER, 0);
            return FALSE;
        default:
            return FALSE;
    }
}

void InitSpinClass() {
    // The static's initializer runs once per process, so a failure is not retried either.
    static const bool done = [] {
        INITCOMMONCONTROLSEX classes{};
        classes.dwSize = sizeof classes;
        classes.dwICC = ICC_UPDOWN_CLASS;
        using InitFunction = decltype(&::InitCommonControlsEx);
        const InitFunction init =
            win32::SystemFunction<InitFunction>("comctl32.dll", "InitCommonControlsEx");
        return init != nullptr && init(&classes) != FALSE;
    }();
    (void)done;
}

}  // namespace

namespace win32 {

HWND DialogHandleOf(const CDialog* dialog) {
    if (dialog == nullptr) {
        return nullptr;
    }
    // The cast gives null both for a dialog with no controls attached and for controls of another
    // implementation.
    const auto* controls = dynamic_cast<const Win32DialogControls*>(dialog->Controls());
    return controls != nullptr ? controls->Handle() : nullptr;
}

}  // namespace win32

INT_PTR win32::Win32Dialogs::RunModal(CDialog& dialog, CWnd* owner) {
    const res::DialogTemplate* dialogTemplate = dialog.Template();
    if (dialogTemplate == nullptr) {
        return -1;
    }
    // Must precede the dialog's creation: a template naming an unregistered control class makes
    // the creation fail.
    InitSpinClass();
    // The raw address may go to the window because DialogBoxParamA returns only once the dialog is
    // over.
    ModalRun run{dialog, std::nullopt};
    const INT_PTR result =
        ::DialogBoxParamA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(dialogTemplate->id),
                          win32::HandleOf(owner), DialogProcedure, reinterpret_cast<LPARAM>(&run));
    // The dialog object outlives run, so it must not keep a pointer into run.controls.
    dialog.Attach(nullptr);
    return result;
}

}  // namespace zephra::platform
