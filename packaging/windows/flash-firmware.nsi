; The Windows installer of Flash Firmware, made by scripts/windows.sh:
;
;   makensis -NOCD -DVERSION=1.01 -DSOURCE=build-windows/FlashFirmware \
;     -DFILES=build-windows/installed-files.nsh \
;     -DOUTFILE=build-windows/flash-firmware-1.01-setup.exe packaging/windows/flash-firmware.nsi
;
; FILES lists what SOURCE holds, as the uninstaller's Delete and RMDir lines.
; It installs the program folder SOURCE for the user alone, under
; %LOCALAPPDATA%\Programs\Flash Firmware, without administrator rights: a
; technician's laptop often has none to give. A Start-menu entry, and an
; uninstaller that Windows lists under Apps (HKCU), come with it. The
; uninstaller removes the window's settings too; the flash history
; (%LOCALAPPDATA%\FlashFirmware) is the user's and stays.

!ifndef VERSION | SOURCE | FILES | OUTFILE
  !error "VERSION, SOURCE, FILES and OUTFILE must be given (-DVERSION=... -DSOURCE=... -DFILES=... -DOUTFILE=...)"
!endif

; A 64-bit installer for the 64-bit program: it runs where the program runs
; (and under a Wine that has no 32-bit half).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define PRODUCT "Flash Firmware"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\FlashFirmware"
; Where Qt keeps the window's settings: QSettings("flash-firmware", "flash-firmware").
!define SETTINGS_ORGANISATION_KEY "Software\flash-firmware"
!define SETTINGS_KEY "${SETTINGS_ORGANISATION_KEY}\flash-firmware"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=0 "LegalCopyright" "MIT License"

!include "MUI2.nsh"

!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\flash-firmware.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The languages the program speaks; the installer follows the user's.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"
!insertmacro MUI_LANGUAGE "French"
!insertmacro MUI_LANGUAGE "Spanish"

Section "Install"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${SOURCE}/*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\flash-firmware.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\flash-firmware.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there goes: a driver library (ftd2xx.dll)
; that the user added beside the program stays, and so does the folder then.
Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  !include "${FILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; The window's settings (its place and size, the port, the folder last
  ; used), which Qt keeps under the organisation and program names; the
  ; flash history is a file of its own and stays.
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKCU "${SETTINGS_ORGANISATION_KEY}"
SectionEnd
