// What the shared dialog code asks of the one backend linked with it: running a dialog and
// showing a box. The backend registers its runner before main, from an object put into each
// program directly; the shared code reaches the backend only through it, so that the order in
// which the two are linked does not matter.
#pragma once

#include <string>

#include "platform/dialog.h"

namespace zephra::platform {

class DialogRunner {
  public:
    DialogRunner() = default;
    DialogRunner(const DialogRunner&) = delete;
    DialogRunner& operator=(const DialogRunner&) = delete;
    virtual ~DialogRunner() = default;

    // Builds the dialog from its template, owned by the owner window (null: none), attaches the
    // controls, runs OnInitDialog, and runs the dialog until it ends. -1 when it cannot be built.
    virtual INT_PTR RunModal(CDialog& dialog, CWnd* owner) = 0;
    // Runs the file dialog; on IDOK its path has been set.
    virtual INT_PTR RunFile(CFileDialog& dialog) = 0;
    // An OK box with the given caption, no owner window.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
};

// The backend's runner, for the life of the process; the last one registered counts.
void RegisterDialogRunner(DialogRunner& runner);

// A backend's runner that registers itself: one static object of it in the backend.
template <class Runner>
struct RegisteredDialogRunner {
    RegisteredDialogRunner() { RegisterDialogRunner(runner); }
    Runner runner;
};

}  // namespace zephra::platform
