; The Windows installer: wisps.scr into the 32-bit system folder (System32 on
; 32-bit Windows; a 32-bit installer's $SYSDIR is SysWOW64 on 64-bit Windows),
; an entry in Apps & features, and, checked by default, Wisps as the current
; screen saver; the licence shown before and kept beside the uninstaller.
; Built on Debian: makensis -DVERSION=x.y.z -DSCR=path -DLICENSE=path -DOUT=path
Unicode True
RequestExecutionLevel admin
SetCompressor /SOLID lzma
; The same input gives the same setup program: no file's own time goes in.
SetDateSave off

!include "FileFunc.nsh"
!include "LogicLib.nsh"

!ifndef VERSION | SCR | LICENSE | OUT
  !error "makensis -DVERSION=... -DSCR=... -DLICENSE=... -DOUT=..."
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Wisps"
!define DESKTOP_KEY "Control Panel\Desktop"

Name "Wisps"
OutFile "${OUT}"
InstallDir "$PROGRAMFILES\Wisps"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Wisps"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Wisps screen saver setup"
VIAddVersionKey "CompanyName" "Wisps developers"
VIAddVersionKey "LegalCopyright" "2026 Wisps developers"

LicenseData "${LICENSE}"

Page license
Page components
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Wisps screen saver" SectionSaver
  SectionIn RO
  SetOutPath "$SYSDIR"
  File "/oname=wisps.scr" "${SCR}"
  SetOutPath "$INSTDIR"
  File "/oname=LICENSE.txt" "${LICENSE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Wisps screen saver"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Wisps developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$SYSDIR\wisps.scr"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  ${GetSize} "$SYSDIR" "/M=wisps.scr /S=0K /G=0" $3 $1 $2
  IntOp $0 $0 + $3
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; What Screen Saver Settings writes when Wisps is picked there.
Section "Make Wisps the current screen saver" SectionCurrent
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$SYSDIR\wisps.scr"
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
SectionEnd

Section "Uninstall"
  Delete "$SYSDIR\wisps.scr"
  ; Only a screen saver that is still Wisps is reset; another choice stays.
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} $0 == "$SYSDIR\wisps.scr"
    DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
