; The Windows installer: makensis -DVERSION=... -DBIN_DIR=... -DQM_DIR=...
; -DOUT_FILE=... packaging/windows/vexilo.nsi (scripts/windows.sh installer
; does it). Installs for every user under Program Files, offers Vexilo in
; "打开方式" for its picture types without taking over any default, and adds
; the hide, show-again and view verbs to those pictures' context menu.
; The uninstaller takes away every file and key it put in place.

; A 64-bit installer: Vexilo is a 64-bit program, and Wine's 64-bit
; prefixes run no 32-bit installer without a second Wine.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
Name "Vexilo"
Caption "Vexilo ${VERSION} 安装"
OutFile "${OUT_FILE}"
InstallDir "$PROGRAMFILES64\Vexilo"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vexilo"
!define CLASSES "Software\Classes"
!define PROGID "Vexilo.Picture"
!define APP_KEY "${CLASSES}\Applications\vexilo.exe"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; One verb of a picture type's context menu: its key name, its caption and
; its command line.
!macro AddVerb EXT NAME CAPTION COMMAND
  WriteRegStr HKLM "${CLASSES}\SystemFileAssociations\${EXT}\shell\${NAME}" "MUIVerb" "${CAPTION}"
  WriteRegStr HKLM "${CLASSES}\SystemFileAssociations\${EXT}\shell\${NAME}" "Icon" "$INSTDIR\vexilo.exe,0"
  WriteRegStr HKLM "${CLASSES}\SystemFileAssociations\${EXT}\shell\${NAME}\command" "" '${COMMAND}'
!macroend

!macro AddPictureType EXT
  ; Offered in "打开方式", never made the default.
  WriteRegStr HKLM "${CLASSES}\${EXT}\OpenWithProgids" "${PROGID}" ""
  WriteRegStr HKLM "${APP_KEY}\SupportedTypes" "${EXT}" ""
  !insertmacro AddVerb "${EXT}" "Vexilo.Hide" "隐藏图片" '"$INSTDIR\vexilo-swap.exe" --notify-errors --hide -- "%1"'
  !insertmacro AddVerb "${EXT}" "Vexilo.Unhide" "恢复显示" '"$INSTDIR\vexilo-swap.exe" --notify-errors --unhide -- "%1"'
  !insertmacro AddVerb "${EXT}" "Vexilo.Peek" "查看隐藏的图片" '"$INSTDIR\vexilo.exe" --peek -- "%1"'
!macroend

; Our own keys go; the keys above them go only when nothing else is left in
; them, so another program's entries and the type's defaults stay.
!macro RemovePictureType EXT
  DeleteRegValue HKLM "${CLASSES}\${EXT}\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifnosubkeys /ifnovalues HKLM "${CLASSES}\${EXT}\OpenWithProgids"
  DeleteRegKey /ifnosubkeys /ifnovalues HKLM "${CLASSES}\${EXT}"
  DeleteRegKey HKLM "${CLASSES}\SystemFileAssociations\${EXT}\shell\Vexilo.Hide"
  DeleteRegKey HKLM "${CLASSES}\SystemFileAssociations\${EXT}\shell\Vexilo.Unhide"
  DeleteRegKey HKLM "${CLASSES}\SystemFileAssociations\${EXT}\shell\Vexilo.Peek"
  DeleteRegKey /ifnosubkeys /ifnovalues HKLM "${CLASSES}\SystemFileAssociations\${EXT}\shell"
  DeleteRegKey /ifnosubkeys /ifnovalues HKLM "${CLASSES}\SystemFileAssociations\${EXT}"
!macroend

!macro ForEachPictureType MACRO
  !insertmacro ${MACRO} ".bmp"
  !insertmacro ${MACRO} ".gif"
  !insertmacro ${MACRO} ".jpg"
  !insertmacro ${MACRO} ".jpeg"
  !insertmacro ${MACRO} ".jpe"
  !insertmacro ${MACRO} ".png"
!macroend

!define SHCNE_ASSOCCHANGED 0x08000000

Function .onInit
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Vexilo"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${BIN_DIR}\vexilo.exe"
  File "${BIN_DIR}\vexilo-swap.exe"
  SetOutPath "$INSTDIR\translations"
  File "${QM_DIR}\qtbase_zh_CN.qm"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\Vexilo.lnk" "$INSTDIR\vexilo.exe"

  WriteRegStr HKLM "${CLASSES}\${PROGID}" "" "图片 (Vexilo)"
  WriteRegStr HKLM "${CLASSES}\${PROGID}\DefaultIcon" "" "$INSTDIR\vexilo.exe,0"
  WriteRegStr HKLM "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\vexilo.exe" -- "%1"'
  WriteRegStr HKLM "${APP_KEY}" "FriendlyAppName" "Vexilo"
  WriteRegStr HKLM "${APP_KEY}\shell\open\command" "" '"$INSTDIR\vexilo.exe" -- "%1"'
  !insertmacro ForEachPictureType AddPictureType

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Vexilo"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vexilo.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  !insertmacro ForEachPictureType RemovePictureType
  DeleteRegKey HKLM "${APP_KEY}"
  DeleteRegKey HKLM "${CLASSES}\${PROGID}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  Delete "$SMPROGRAMS\Vexilo.lnk"
  Delete "$INSTDIR\translations\qtbase_zh_CN.qm"
  RMDir "$INSTDIR\translations"
  Delete "$INSTDIR\vexilo.exe"
  Delete "$INSTDIR\vexilo-swap.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
SectionEnd
