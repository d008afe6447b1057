/*
 * Binds the dialog to its template resource; the base class does the rest.
 */
#include "app/about_dialog.h"

#include "resources/resource_ids.h"

namespace zephra {

CAboutDialog::CAboutDialog() : CDialog(res::kIddAboutBox) {}

void CAboutDialog::DoDataExchange(platform::CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
}

}  // namespace zephra
