; The Windows installer: a per-user install (no administrator rights) into
; %LOCALAPPDATA%\Programs\Quorvane, a Start-menu entry for the window, and an
; uninstaller registered under HKCU. Silent with /S; /D=FOLDER picks the
; folder. Made by scripts/package-windows.sh with Debian's makensis:
;   makensis -DVERSION=1.0.0 -DSTAGE=<folder of the files> -DOUTFILE=<setup.exe>
;            [-DWINDOW] [-DICON=<quorvane.ico>] quorvane.nsi
; WINDOW is defined when the stage holds quorvane.exe; ICON, when the
; window's icon exists, gives it to the installer and uninstaller too.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane"
!ifdef WINDOW
  !define MAIN_PROGRAM "quorvane.exe"
!else
  !define MAIN_PROGRAM "quorvane-cli.exe"
!endif

Name "Quorvane"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Quorvane"
; A later install goes where the last one went, unless /D says otherwise.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Quorvane ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Quorvane"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Quorvane ${VERSION} Setup"
VIAddVersionKey "CompanyName" "Quorvane developers"
VIAddVersionKey "LegalCopyright" "MIT License"

!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!ifdef WINDOW
  !define MUI_FINISHPAGE_RUN "$INSTDIR\quorvane.exe"
!endif
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!insertmacro MUI_PAGE_FINISH
!define MUI_UNCONFIRMPAGE_TEXT_TOP "Quorvane will be removed from the folder below. The paths the window saved stay in the registry, under HKEY_CURRENT_USER\Software\Quorvane\Quorvane: delete that key with the Registry Editor to remove them too."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Shortcuts and $LOCALAPPDATA are the user's own, never all users'.
Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Quorvane"
  ; The outermost folder above $INSTDIR that this install makes, if any,
  ; so that the uninstaller removes it again once it is empty.
  StrCpy $0 "$INSTDIR"
  StrCpy $1 ""
  made_loop:
    ${GetParent} "$0" $0
    StrCmp $0 "" made_done
    IfFileExists "$0\*.*" made_done
    StrCpy $1 "$0"
    Goto made_loop
  made_done:
  SetOutPath "$INSTDIR"
  File "${STAGE}\quorvane-cli.exe"
!ifdef WINDOW
  File "${STAGE}\quorvane.exe"
!endif
  File "${STAGE}\README.txt"
  File "${STAGE}\LICENSE.txt"
  SetOutPath "$INSTDIR\examples"
  File "${STAGE}\examples\export.xml"
  File "${STAGE}\examples\kirn.dat"
  File "${STAGE}\examples\kirn.dis"
  SetOutPath "$INSTDIR"

  WriteUninstaller "$INSTDIR\Uninstall.exe"
!ifdef WINDOW
  CreateShortcut "$SMPROGRAMS\Quorvane.lnk" "$INSTDIR\quorvane.exe"
!endif

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Quorvane"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Quorvane developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${MAIN_PROGRAM}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  ; A reinstall into the same place keeps what the first one made.
  StrCmp $1 "" +2
  WriteRegStr HKCU "${UNINSTALL_KEY}" "MadeFolder" "$1"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Removes only what the installer put there: files the user added (new
; files written next to the examples, say) stay, and so do their folders.
; The saved paths (HKCU\Software\Quorvane\Quorvane) stay too: the user's
; own, as the confirmation page says.
Section "Uninstall"
  ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "MadeFolder"
  Delete "$SMPROGRAMS\Quorvane.lnk"
  Delete "$INSTDIR\quorvane-cli.exe"
  Delete "$INSTDIR\quorvane.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\examples\export.xml"
  Delete "$INSTDIR\examples\kirn.dat"
  Delete "$INSTDIR\examples\kirn.dis"
  RMDir "$INSTDIR\examples"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  ; The folders the install made above $INSTDIR, each once empty.
  StrCmp $1 "" made_done
  StrCpy $0 "$INSTDIR"
  made_loop:
    ${GetParent} "$0" $0
    StrCmp $0 "" made_done
    RMDir "$0"
    StrCmp $0 $1 made_done made_loop
  made_done:
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DetailPrint "The window's saved paths stay in HKEY_CURRENT_USER\Software\Quorvane\Quorvane."
SectionEnd
