; Zephra's installer for Windows, built on Linux with makensis (packaging/windows/installer.cmake):
;   makensis -DEXE=Zephra.exe -DICON=128.ico -DVERSION=2.3.0 -DOUTFILE=Zephra-2.3.0-setup.exe zephra.nsi
; A per-user install: no administrator rights, nothing outside the user's own folders and HKCU.
; /S installs and uninstalls without asking; the uninstaller's /REMOVESETTINGS removes the
; settings too, which it otherwise leaves.

Unicode true
; The stub of a 64-bit installer: a 32-bit one does not run where there is no 32-bit Windows.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh
!include WinMessages.nsh

!define PRODUCT "Zephra"
!define PUBLISHER "Tollaby Software"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zephra"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define SETTINGS_KEY "Software\Tollaby Software\Zephra"
; The program's hidden main window, which ends the program as Exit does when it is closed.
!define MAIN_WINDOW_CLASS "ZephraFrame"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$LOCALAPPDATA\Programs\Zephra"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow
BrandingText "${PUBLISHER}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (C) ${PUBLISHER}"

Var StartAtSignIn
Var StartAtSignInBox
Var RemoveSettings
Var RemoveSettingsBox

Page custom OptionsPage OptionsPageLeave
Page directory
Page instfiles
UninstPage custom un.OptionsPage un.OptionsPageLeave
UninstPage instfiles

; Ends every running copy the way its Exit does: WM_CLOSE to its main window, which removes the
; tray icon and closes the connection; then waits for the process to be gone, so that its file
; can be replaced or deleted.
!macro CLOSE_RUNNING_COPIES un
Function ${un}CloseRunningCopies
    StrCpy $R0 0
    ${Do}
        FindWindow $0 "${MAIN_WINDOW_CLASS}"
        ${If} $0 = 0
        ${OrIf} $R0 >= 10
            ${Break}
        ${EndIf}
        IntOp $R0 $R0 + 1
        System::Call "user32::GetWindowThreadProcessId(p r0, *i .r1)"
        ; SYNCHRONIZE
        System::Call "kernel32::OpenProcess(i 0x00100000, i 0, i r1) p .r2"
        SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=10000
        ${If} $2 P<> 0
            System::Call "kernel32::WaitForSingleObject(p r2, i 15000) i .r3"
            System::Call "kernel32::CloseHandle(p r2)"
        ${Else}
            Sleep 1000
        ${EndIf}
    ${Loop}
FunctionEnd
!macroend
!insertmacro CLOSE_RUNNING_COPIES ""
!insertmacro CLOSE_RUNNING_COPIES "un."

Function .onInit
    SetShellVarContext current
    StrCpy $StartAtSignIn ${BST_CHECKED}
FunctionEnd

Function OptionsPage
    nsDialogs::Create 1018
    Pop $0
    ${NSD_CreateLabel} 0 0 100% 24u "${PRODUCT} shows the wind speed at the lake in the notification area of the taskbar. It is installed for you alone, in your own programs folder."
    Pop $0
    ${NSD_CreateCheckbox} 0 34u 100% 12u "&Start ${PRODUCT} when I sign in"
    Pop $StartAtSignInBox
    ${NSD_SetState} $StartAtSignInBox $StartAtSignIn
    nsDialogs::Show
FunctionEnd

Function OptionsPageLeave
    ${NSD_GetState} $StartAtSignInBox $StartAtSignIn
FunctionEnd

Section "Zephra"
    Call CloseRunningCopies
    SetOutPath "$INSTDIR"
    SetOverwrite on
    File "/oname=Zephra.exe" "${EXE}"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\Zephra.exe" "" "$INSTDIR\Zephra.exe" 0

    ${If} $StartAtSignIn == ${BST_CHECKED}
        WriteRegStr HKCU "${RUN_KEY}" "${PRODUCT}" '"$INSTDIR\Zephra.exe"'
    ${Else}
        DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
    ${EndIf}

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Zephra.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; The program starts at the end, from where it now is, silent installs included.
Function .onInstSuccess
    Exec '"$INSTDIR\Zephra.exe"'
FunctionEnd

Function un.onInit
    SetShellVarContext current
    StrCpy $RemoveSettings ${BST_UNCHECKED}
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/REMOVESETTINGS" $1
    ${IfNot} ${Errors}
        StrCpy $RemoveSettings ${BST_CHECKED}
    ${EndIf}
FunctionEnd

Function un.OptionsPage
    nsDialogs::Create 1018
    Pop $0
    ${NSD_CreateLabel} 0 0 100% 24u "${PRODUCT} will be removed from $INSTDIR, with its Start menu entry and its start at sign-in."
    Pop $0
    ${NSD_CreateCheckbox} 0 34u 100% 12u "Also &remove my settings (alert limits, sound and old-data limit)"
    Pop $RemoveSettingsBox
    ${NSD_SetState} $RemoveSettingsBox $RemoveSettings
    nsDialogs::Show
FunctionEnd

Function un.OptionsPageLeave
    ${NSD_GetState} $RemoveSettingsBox $RemoveSettings
FunctionEnd

Section "Uninstall"
    Call un.CloseRunningCopies
    Delete "$INSTDIR\Zephra.exe"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ${If} $RemoveSettings == ${BST_CHECKED}
        DeleteRegKey HKCU "${SETTINGS_KEY}"
        DeleteRegKey /ifempty HKCU "Software\${PUBLISHER}"
    ${EndIf}
SectionEnd
