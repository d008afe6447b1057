/*
 * Runs the options dialog as a round trip between the shared records, the m_ members and the
 * controls. Opening it loads the stored settings, copies them under the lock into the members and
 * then shows them. The click handlers only switch groups of controls on and off, play a sound or
 * pick a file, so the records stay as they are until OK. OK reads the controls back, checks the
 * minutes, writes the records under the lock, applies the flash setting and saves. A failed save
 * is remembered outside the dialog, which makes the next opening skip the load.
 */
#include "settings/options_dialog.h"

#include <cstdio>

#include "core/text_scan.h"
#include "platform/sound.h"
#include "resources/resource_ids.h"
#include "settings/settings_store.h"

namespace zephra {

using platform::CDataExchange;

// Built on the first call and shared by every dialog that takes the constructor's default, which
// is how the folder outlives a single opening.
BrowseMemory& TheBrowseMemory() {
    static BrowseMemory memory;
    return memory;
}

UnsavedSettings& TheUnsavedSettings() {
    static UnsavedSettings unsaved;
    return unsaved;
}

// The limits reach up to the last speed that has an icon of its own.
static_assert(kHighestNumberedSpeed == res::kHighestNumberedSpeed);

// Ties each button's click to its handler; a handler without an entry here is not called. OK has
// none because OnOK is a virtual override.
BEGIN_MESSAGE_MAP(COptionsDialog, platform::CDialog)
ON_BN_CLICKED(res::kIdcBrowse, OnBrowse)
ON_BN_CLICKED(res::kIdcListen, OnListen)
ON_BN_CLICKED(res::kIdcPlaySound, OnPlaySoundClicked)
ON_BN_CLICKED(res::kIdcFlashSpeed, OnFlashSpeedClicked)
ON_BN_CLICKED(res::kIdcBuiltInSound, OnBuiltInSoundClicked)
ON_BN_CLICKED(res::kIdcWaveFile, OnWaveFileClicked)
ON_BN_CLICKED(res::kIdcCheckOldData, OnCheckOldDataClicked)
END_MESSAGE_MAP()

COptionsDialog::COptionsDialog(MonitorRecords& records, AlertOutputs& outputs, BrowseMemory& browse,
                               UnsavedSettings& unsaved, platform::CWnd* parent)
    : CDialog(res::kIddOptions, parent),
      records_(records),
      outputs_(outputs),
      browse_(browse),
      unsaved_(unsaved) {}

// Serves both directions: UpdateData(TRUE) moves the controls into the members, UpdateData(FALSE)
// the members into the controls. The minutes travel as text, so that OnOK can check the number
// itself and show its own message.
void COptionsDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    platform::DDX_Check(pDX, res::kIdcFlashSpeed, m_FlashSpeed);
    platform::DDX_Check(pDX, res::kIdcPlaySound, m_PlaySound);
    platform::DDX_Text(pDX, res::kIdcFlashLimit, m_FlashLimit);
    platform::DDX_Text(pDX, res::kIdcSoundFile, m_SoundFileToPlay);
    platform::DDX_Text(pDX, res::kIdcSoundLimit, m_SoundLimit);
    // Numbers the buttons of the group that starts at the built-in sound: 0 is the built-in sound,
    // 1 the wave file, -1 neither.
    platform::DDX_Radio(pDX, res::kIdcBuiltInSound, m_TypeOfSound);
    platform::DDX_CBString(pDX, res::kIdcSoundList, m_PreconfiguredSound);
    platform::DDX_Text(pDX, res::kIdcOldDataLimit, m_OldDataLimitText);
    platform::DDX_Check(pDX, res::kIdcCheckOldData, m_CheckOldData);
}

BOOL COptionsDialog::OnInitDialog() {
    CDialog::OnInitDialog();

    // Low word the upper end, high word the lower.
    SendDlgItemMessage(res::kIdcOldDataLimitSpin, UDM_SETRANGE, 0,
                       MAKELPARAM(kMaxOldDataMinutes, kMinOldDataMinutes));
    SendDlgItemMessage(res::kIdcSoundLimitSpin, UDM_SETRANGE, 0,
                       MAKELPARAM(kHighestNumberedSpeed, 0));
    // Two characters are enough for the highest speed, 40.
    SendDlgItemMessage(res::kIdcSoundLimit, EM_LIMITTEXT, 2, 0);
    SendDlgItemMessage(res::kIdcFlashLimitSpin, UDM_SETRANGE, 0,
                       MAKELPARAM(kHighestNumberedSpeed, 0));
    SendDlgItemMessage(res::kIdcFlashLimit, EM_LIMITTEXT, 2, 0);
    // The store keeps texts of at most this many characters; longer ones cannot be typed.
    SendDlgItemMessage(res::kIdcSoundFile, EM_LIMITTEXT, kMaxSettingText, 0);
    SendDlgItemMessage(res::kIdcSoundList, CB_LIMITTEXT, kMaxSettingText, 0);

    // After a failed save the records are newer than the store, and a load would overwrite them.
    // LoadSettings takes the records' lock itself, so it runs before the block that takes it here.
    if (!unsaved_.held) {
        LoadSettings(records_);
    }
    {
        RecordsLock lock(records_.lock);
        const MonitorSettings& settings = records_.settings;
        m_CheckOldData = settings.CheckOldData;
        m_FlashSpeed = settings.FlashSpeed;
        m_PlaySound = settings.PlaySound;
        m_FlashLimit = settings.FlashLimit;
        m_OldDataLimitText = std::to_string(settings.OldDataLimit);
        m_SoundFileToPlay = settings.SoundFileToPlay;
        m_SoundLimit = settings.SoundLimit;
        m_TypeOfSound = settings.TypeOfSound;
        m_PreconfiguredSound = settings.PreconfiguredSound;
    }

    // The group comes first because it switches on the list and the file controls alike; the
    // choice then switches one side off again. With a type of 0 the list stays on and the file box
    // and Browse go grey. With the sound off the choice is skipped, as it would switch one side
    // back on.
    EnableSoundGroup(m_PlaySound != 0);
    if (m_PlaySound != 0) {
        EnableSoundChoice(m_TypeOfSound != 0);
    }
    EnableFlashGroup(m_FlashSpeed != 0);
    EnableOldDataGroup(m_CheckOldData != 0);

    UpdateData(FALSE);
    return TRUE;
}

void COptionsDialog::OnOK() {
    // A speed box without a whole number has shown its message; storing the half that was read
    // would report a failure as success.
    if (!UpdateData(TRUE)) {
        return;
    }
    // Kept in 64 bits so that the range is checked before the value is narrowed for the record. 0
    // or 10001 ends here, with the dialog still open and the records unchanged.
    const std::int64_t minutes = AtoiValue(m_OldDataLimitText);
    if (minutes < kMinOldDataMinutes || minutes > kMaxOldDataMinutes) {
        char message[64];
        std::snprintf(message, sizeof message, "Please enter a number between %d and %d.",
                      kMinOldDataMinutes, kMaxOldDataMinutes);
        MessageBox(message);
        return;
    }
    {
        RecordsLock lock(records_.lock);
        MonitorSettings& settings = records_.settings;
        settings.CheckOldData = m_CheckOldData;
        settings.FlashSpeed = m_FlashSpeed;
        settings.PlaySound = m_PlaySound;
        settings.FlashLimit = m_FlashLimit;
        settings.OldDataLimit = static_cast<std::int32_t>(minutes);
        settings.SoundFileToPlay = m_SoundFileToPlay;
        settings.SoundLimit = m_SoundLimit;
        settings.TypeOfSound = m_TypeOfSound;
        settings.PreconfiguredSound = m_PreconfiguredSound;
    }
    // Called after the block above has given up the lock, as is SaveSettings, which takes the lock
    // itself.
    ApplyFlashSetting(records_, outputs_);
    // The new values hold for this run either way; that they will be gone at the next start
    // must not go unsaid.
    const SaveOutcome saved = SaveSettings(records_);
    // A later save that succeeds clears this again, and the next opening then reads the store as
    // usual.
    unsaved_.held = !saved.saved;
    if (!saved.saved) {
        MessageBox("Could not save the settings: " + saved.reason);
    }
    CDialog::OnOK();
}

// Reads the controls first, so that a sound can be tried before OK; the records are not touched.
void COptionsDialog::OnListen() {
    UpdateData(TRUE);
    if (m_TypeOfSound == 0) {
        outputs_.PlayAlertSound(m_PreconfiguredSound, kBuiltInSoundFlags);
    } else {
        outputs_.PlayAlertSound(m_SoundFileToPlay, kWaveFileFlags);
    }
    // A button that does nothing audible would look broken: say why, once for each opening.
    if (!toldWhySilent_) {
        if (const std::string why = platform::WhySoundCannotPlay(); !why.empty()) {
            toldWhySilent_ = true;
            MessageBox("The sound cannot be played: " + why + ".");
        }
    }
}

// Starts in the system's sound folder until a file has been picked, and from then on in the folder
// of the last pick. Cancel changes neither the sound file nor BrowseFolderChosen.
void COptionsDialog::OnBrowse() {
    platform::CFileDialog dialog(TRUE, ".wav", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                                 "Wave Files (*.wav)|*.wav||", this);
    if (!browse_.BrowseFolderChosen) {
        browse_.BrowseFolder = platform::SystemSoundFolder();
    }
    // Only a pointer into the string is handed over, so BrowseFolder must not change until DoModal
    // has returned.
    dialog.m_ofn.lpstrInitialDir = browse_.BrowseFolder.c_str();
    if (dialog.DoModal() != IDOK) {
        return;
    }
    m_SoundFileToPlay = dialog.GetPathName();
    UpdateData(FALSE);
    browse_.BrowseFolderChosen = true;
    browse_.BrowseFolder = platform::FolderOfPath(m_SoundFileToPlay);
}

// The members are refreshed because m_TypeOfSound decides which side of the sound choice stays on.
void COptionsDialog::OnPlaySoundClicked() {
    UpdateData(TRUE);
    const bool soundOn = IsTicked(res::kIdcPlaySound);
    EnableSoundGroup(soundOn);
    if (soundOn) {
        EnableSoundChoice(m_TypeOfSound != 0);
    }
}

void COptionsDialog::OnFlashSpeedClicked() {
    UpdateData(TRUE);
    EnableFlashGroup(IsTicked(res::kIdcFlashSpeed));
}

void COptionsDialog::OnBuiltInSoundClicked() {
    UpdateData(TRUE);
    EnableSoundChoice(!IsTicked(res::kIdcBuiltInSound));
}

void COptionsDialog::OnWaveFileClicked() {
    UpdateData(TRUE);
    EnableSoundChoice(IsTicked(res::kIdcWaveFile));
}

void COptionsDialog::OnCheckOldDataClicked() {
    EnableOldDataGroup(IsTicked(res::kIdcCheckOldData));
}

// Asks the button itself and not the member, so the answer does not depend on an earlier
// UpdateData.
bool COptionsDialog::IsTicked(int id) {
    return SendDlgItemMessage(id, BM_GETCHECK, 0, 0) == static_cast<LRESULT>(BST_CHECKED);
}

// An id without a control in the dialog is passed over.
void COptionsDialog::EnableControls(std::initializer_list<int> ids, bool enable) {
    for (int id : ids) {
        if (platform::CDlgItem* item = GetDlgItem(id)) {
            item->EnableWindow(enable ? TRUE : FALSE);
        }
    }
}

// Leaves out the Play Sound box itself, which must stay usable to switch the group on again.
void COptionsDialog::EnableSoundGroup(bool soundOn) {
    EnableControls(
        {res::kIdcSoundLimit, res::kIdcSoundLimitSpin, res::kIdcBuiltInSound, res::kIdcSoundList,
         res::kIdcWaveFile, res::kIdcSoundFile, res::kIdcBrowse, res::kIdcListen},
        soundOn);
}

// Keeps exactly one side usable, the file box with Browse or the list. Listen belongs to both and
// is left alone.
void COptionsDialog::EnableSoundChoice(bool waveFileChosen) {
    EnableControls({res::kIdcSoundFile, res::kIdcBrowse}, waveFileChosen);
    EnableControls({res::kIdcSoundList}, !waveFileChosen);
}

void COptionsDialog::EnableFlashGroup(bool flashOn) {
    EnableControls({res::kIdcFlashLimit, res::kIdcFlashLimitSpin}, flashOn);
}

// The spin goes with its edit box, or its arrows would still work beside a greyed number.
void COptionsDialog::EnableOldDataGroup(bool checkOldData) {
    EnableControls({res::kIdcOldDataLimit, res::kIdcOldDataLimitSpin}, checkOldData);
}

}  // namespace zephra
