; The Windows installer of Network Firmware Update (NSIS 3, 64-bit).
;
; scripts/windows builds it from a staging folder:
;   makensis -DVERSION=1.5 -DSTAGE=<folder> -DOUTDIR=<folder> packaging/windows/NetworkFirmwareUpdate.nsi
; STAGE holds NetworkFirmwareUpdate.exe, nfu.exe when it is built, and
; share\locale\de\LC_MESSAGES\*.mo once the German catalogue exists. The
; catalogues go to <lang>\LC_MESSAGES beside the program, where the toolkit
; looks for them on Windows.
;
; Installs for all users into Program Files (administrator), over an older
; version in the folder that version used; the uninstaller removes what was
; installed and keeps the user's settings (HKCU\Software\Quintor, ...).

!ifndef VERSION
  !error "VERSION is not defined (makensis -DVERSION=...)"
!endif
!ifndef STAGE
  !error "STAGE is not defined (makensis -DSTAGE=<folder with the programs>)"
!endif
!ifndef OUTDIR
  !define OUTDIR "."
!endif

Unicode true
; Debian's wine64 runs 64-bit programs only, and the programs are 64-bit.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define PRODUCT "Network Firmware Update"
!define PUBLISHER "Quintor, Powered by Torvane lighting"
!define PROGRAM "NetworkFirmwareUpdate.exe"
!define UNINSTALLER "Uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\NetworkFirmwareUpdate"
!define FIREWALL_RULE "Network Firmware Update (UDP 6464)"
!define CATALOGUES "de\LC_MESSAGES"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTDIR}\NetworkFirmwareUpdate-${VERSION}-setup.exe"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

Function .onInit
  SetRegView 64
  SetShellVarContext all
  ; Over an older version: into the folder it was installed in.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
    StrCpy $INSTDIR $0
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

; Inbound UDP 6464 for the program: the devices' replies come back unasked.
; Removed first, so that installing over an older version keeps one rule.
!macro RemoveFirewallRule
  nsExec::ExecToLog '"$SYSDIR\netsh.exe" advfirewall firewall delete rule name="${FIREWALL_RULE}"'
  Pop $0
!macroend

Section "Install"
  SetOutPath "$INSTDIR"
  File "${STAGE}\${PROGRAM}"
!if /FileExists "${STAGE}\nfu.exe"
  File "${STAGE}\nfu.exe"
!endif
!if /FileExists "${STAGE}\share\locale\de\LC_MESSAGES\*.mo"
  SetOutPath "$INSTDIR\${CATALOGUES}"
  File "${STAGE}\share\locale\de\LC_MESSAGES\*.mo"
  SetOutPath "$INSTDIR"
!endif
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${PROGRAM}"

  !insertmacro RemoveFirewallRule
  nsExec::ExecToLog '"$SYSDIR\netsh.exe" advfirewall firewall add rule name="${FIREWALL_RULE}" dir=in action=allow program="$INSTDIR\${PROGRAM}" protocol=UDP localport=6464 enable=yes'
  Pop $0
  ${If} $0 != 0
    DetailPrint "The firewall rule for UDP 6464 could not be added ($0)."
  ${EndIf}

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  !insertmacro RemoveFirewallRule
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\${PROGRAM}"
  Delete "$INSTDIR\nfu.exe"
  Delete "$INSTDIR\${CATALOGUES}\*.mo"
  RMDir "$INSTDIR\${CATALOGUES}"
  RMDir "$INSTDIR\de"
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Only when empty: files of the user's own stay, and with them the folder.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; The user's settings under HKCU\Software\${PUBLISHER} stay.
SectionEnd
