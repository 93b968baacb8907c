; The installer of the Windows program: puts Delvorin.exe into the K+ folder the user picks,
; adds a Start menu entry that starts it there, and an uninstaller that takes away exactly that.
; Built by the Windows build: makensis -INPUTCHARSET UTF8 -DVERSION=.. -DPROGRAM=.. -DICON=.. -DOUTFILE=.. Delvorin.nsi
; Silent deployment: Delvorin-<version>-setup.exe /S /D=C:\Consultant

; A 64-bit installer for the 64-bit program; it also writes the native registry view. Unicode,
; so that folders with Cyrillic names are found and shown whatever the system's code page.
Unicode true
Target amd64-unicode
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Delvorin"
!define UNINSTALLER "Delvorin-uninstall.exe"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

Name "Delvorin ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "C:\Consultant"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1049 "ProductName" "Delvorin"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка Delvorin"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "CompanyName" "Delvorin"
VIAddVersionKey /LANG=1049 "LegalCopyright" "Delvorin"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

Var FoundFolders
Var CreatedFolder

!define MUI_DIRECTORYPAGE_TEXT_TOP "Укажите папку, где установлен Консультант + (в ней лежит cons.exe). Delvorin работает в этой папке: рядом с ним хранятся его настройки и журнал maillog.txt.$\r$\n$FoundFolders"
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Папка Консультант +"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE CheckFolder
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "Delvorin установлен в папку $INSTDIR.$\r$\n$\r$\nЕго настройки Delvorin.INI (с защищённым паролем) и журнал отправок maillog.txt хранятся в этой же папке, рядом с файлами Консультант +. При удалении Delvorin они останутся там."
!define MUI_FINISHPAGE_RUN "$INSTDIR\Delvorin.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Запустить Delvorin"
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "Delvorin будет удалён из папки $INSTDIR. Настройки Delvorin.INI (с защищённым паролем) и журнал отправок maillog.txt останутся в этой папке вместе с файлами Консультант +; удалите их сами, если они больше не нужны."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Russian"

; A K+ folder is one that holds cons.exe. The first found is suggested, all are named on the page.
Function AddIfKPlus
  Exch $R9
  ${If} ${FileExists} "$R9\cons.exe"
    ${If} $FoundFolders == ""
      StrCpy $INSTDIR "$R9"
      StrCpy $FoundFolders "Найден Консультант +: $R9"
    ${Else}
      StrCpy $FoundFolders "$FoundFolders, $R9"
    ${EndIf}
  ${EndIf}
  Pop $R9
FunctionEnd

; The folders right under the one given (a drive's root, Program Files) that are K+ folders.
Function LookUnder
  Exch $R0
  Push $R1
  Push $R2
  FindFirst $R1 $R2 "$R0\*"
  ${DoUntil} $R2 == ""
    ${If} $R2 != "."
    ${AndIf} $R2 != ".."
      Push "$R0\$R2"
      Call AddIfKPlus
    ${EndIf}
    FindNext $R1 $R2
  ${Loop}
  FindClose $R1
  Pop $R2
  Pop $R1
  Pop $R0
FunctionEnd

; A fixed drive from GetDrives ($9 its root, "D:\"); C: has been looked through already.
Function LookUnderDrive
  ${If} $9 != "C:\"
    StrCpy $R3 $9 2
    Push $R3
    Call LookUnder
  ${EndIf}
  Push $0
FunctionEnd

Function .onInit
  SetShellVarContext all
  StrCpy $FoundFolders ""
  ; A folder given with /D is the administrator's choice and stays.
  ${If} $INSTDIR == "C:\Consultant"
    ; C: first: under Wine it is the prefix's drive_c, where K+ is installed.
    Push "C:"
    Call LookUnder
    Push "$PROGRAMFILES64"
    Call LookUnder
    ${If} "$PROGRAMFILES32" != "$PROGRAMFILES64"
      Push "$PROGRAMFILES32"
      Call LookUnder
    ${EndIf}
    ${GetDrives} "HDD" "LookUnderDrive"
  ${EndIf}
FunctionEnd

Function CheckFolder
  ${IfNot} ${FileExists} "$INSTDIR\cons.exe"
    ; "Нет" is the default: Enter must not install into the wrong folder.
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "В папке $INSTDIR нет cons.exe: похоже, Консультант + установлен не здесь. Всё равно установить Delvorin в эту папку?" IDYES +2
    Abort
  ${EndIf}
FunctionEnd

Section "Delvorin"
  StrCpy $CreatedFolder "0"
  ${IfNot} ${FileExists} "$INSTDIR\*.*"
    StrCpy $CreatedFolder "1"
  ${EndIf}
  SetOutPath "$INSTDIR"
  File "/oname=Delvorin.exe" "${PROGRAM}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  ; The shortcut's working folder is $OUTDIR, the K+ folder.
  CreateShortcut "$SMPROGRAMS\Delvorin.lnk" "$INSTDIR\Delvorin.exe" "" "$INSTDIR\Delvorin.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Delvorin"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Delvorin"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Delvorin.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegStr HKLM "${UNINSTALL_KEY}" "CreatedFolder" "$CreatedFolder"
SectionEnd

Function un.onInit
  SetShellVarContext all
FunctionEnd

; A deferred job's autostart value that starts this copy would start nothing once it is gone; one
; that starts a copy in another folder stays. The program writes the path in quotes.
!macro RemoveOwnRunValue ROOT
  ReadRegStr $1 ${ROOT} "${RUN_KEY}" "Delvorin"
  ${If} $1 == '"$INSTDIR\Delvorin.exe"'
    DeleteRegValue ${ROOT} "${RUN_KEY}" "Delvorin"
  ${EndIf}
!macroend

; Only what the installer put there goes: the K+ files, the settings (Delvorin.INI) and the log
; (maillog.txt) stay, and so does the folder unless the installer made it and it is empty now.
Section "Uninstall"
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "CreatedFolder"
  !insertmacro RemoveOwnRunValue HKLM
  !insertmacro RemoveOwnRunValue HKCU
  Delete "$INSTDIR\Delvorin.exe"
  Delete "$INSTDIR\${UNINSTALLER}"
  Delete "$SMPROGRAMS\Delvorin.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${If} $0 == "1"
    RMDir "$INSTDIR"
  ${EndIf}
SectionEnd
