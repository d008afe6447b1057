// The options dialog: the nine settings, a sound to listen to, and a wave file to browse for.
#pragma once

#include <cstdint>
#include <string>

#include "core/alert_rules.h"
#include "core/monitor_state.h"
#include "platform/dialog.h"

namespace zephra {

// The Browse button's memory, kept for the whole run and never saved.
struct BrowseMemory {
    std::string BrowseFolder;  // where the file dialog starts
    bool BrowseFolderChosen = false;
};

BrowseMemory& TheBrowseMemory();

// Whether the settings in memory are newer than the stored ones because a save failed: until a
// save succeeds, the dialog opens on the settings in memory instead of reloading the store, so
// that the values of that OK stay in effect for the run.
struct UnsavedSettings {
    bool held = false;
};

UnsavedSettings& TheUnsavedSettings();

// The lowest and highest number of minutes after which a reading counts as old.
inline constexpr int kMinOldDataMinutes = 1;
inline constexpr int kMaxOldDataMinutes = 10000;

class COptionsDialog : public platform::CDialog {
  public:
    // The settings live in records; the flash and the Listen button's sound go to outputs, the
    // same outputs the alerts use, so Listen plays exactly what an alert will play.
    COptionsDialog(MonitorRecords& records, AlertOutputs& outputs,
                   BrowseMemory& browse = TheBrowseMemory(),
                   UnsavedSettings& unsaved = TheUnsavedSettings(),
                   platform::CWnd* parent = nullptr);

    int m_FlashSpeed = 0;
    int m_PlaySound = 0;
    int m_FlashLimit = 0;
    std::string m_SoundFileToPlay;
    int m_SoundLimit = 0;
    int m_TypeOfSound = -1;  // no radio button
    std::string m_PreconfiguredSound;
    std::string m_OldDataLimitText;
    int m_CheckOldData = 0;

  protected:
    void DoDataExchange(platform::CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    void OnListen();
    void OnBrowse();
    void OnPlaySoundClicked();
    void OnFlashSpeedClicked();
    void OnBuiltInSoundClicked();
    void OnWaveFileClicked();
    void OnCheckOldDataClicked();

    DECLARE_MESSAGE_MAP()

  private:
    void EnableSoundGroup(bool soundOn);
    void EnableSoundChoice(bool waveFileChosen);
    void EnableFlashGroup(bool flashOn);
    void EnableOldDataGroup(bool checkOldData);
    void EnableControls(std::initializer_list<int> ids, bool enable);
    bool IsTicked(int id);

    MonitorRecords& records_;
    AlertOutputs& outputs_;
    BrowseMemory& browse_;
    UnsavedSettings& unsaved_;
    bool toldWhySilent_ = false;
};

}  // namespace zephra
