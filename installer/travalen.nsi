; Travalen's installer for Windows. scripts/build-windows builds it with Debian's makensis:
;
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0 -DBIN=build-windows/bin
;            -DFILES=build-windows/installer -DSIZE_KB=42000
;            -DOUTFILE=travalen-1.0-setup.exe travalen.nsi
;
; BIN holds what it installs (travalen.exe, travalen-cli.exe, SENEMATERIAS.DBF, help\,
; qtbase_es.qm); FILES holds help-install.nsh and help-uninstall.nsh, the manual's files
; by name, so that uninstalling removes those files and no other; SIZE_KB is their size
; for the list of installed programs.
;
; Travalen lives in Velmora's own folder: Velmora starts it from there and reads the result
; Travalen writes to Velmora.ini beside itself. So the folder asked for is Velmora's, and
; the uninstaller removes only the files listed here, never the folder, Velmora.ini or
; anything of Velmora's. Silent: setup.exe /S /D=C:\Velmora (/D last, without quotes).
; A 64-bit installer for a 64-bit program: it runs where travalen.exe runs, and its
; registry entries land in the 64-bit view, where the list of installed programs looks.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"

!define PRODUCT "Travalen"
!define PUBLISHER "Travalen"
!define UNINSTALLER "Desinstalar Travalen.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Travalen"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; Velmora's usual place; the page says why it must be Velmora's folder. A second
; installation finds the folder of the first.
InstallDir "C:\Velmora"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "Instalación de ${PRODUCT}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${PUBLISHER}"

!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TITLE "Instalación de ${PRODUCT} ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "${PRODUCT} convierte los datos de horario del centro entre \
Séneca y Velmora: «Exportar» lee el XML exportado de Séneca y escribe las tablas que carga \
Velmora; «Importar» convierte el horario de Velmora en un documento de importación para \
Séneca.$\r$\n$\r$\nVelmora abre ${PRODUCT} desde su propia carpeta, así que ${PRODUCT} se \
instala junto a Velmora.$\r$\n$\r$\nPulse Siguiente para continuar."
!insertmacro MUI_PAGE_WELCOME

!define MUI_PAGE_HEADER_TEXT "Carpeta de Velmora"
!define MUI_PAGE_HEADER_SUBTEXT "Elija la carpeta donde está instalado Velmora."
!define MUI_DIRECTORYPAGE_TEXT_TOP "${PRODUCT} se instala en la misma carpeta que Velmora: \
Velmora lo abre desde allí, y ${PRODUCT} deja el resultado de cada conversión en el archivo \
Velmora.ini de esa carpeta, donde Velmora lo lee. Elija la carpeta de Velmora (la que \
contiene su programa). No se modifica ningún archivo de Velmora."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Carpeta de Velmora"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "${PRODUCT} ${VERSION} se ha instalado en la carpeta de Velmora. \
Lo encontrará también en el menú Inicio."
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "Se quitarán los archivos que instaló ${PRODUCT}. La \
carpeta, Velmora.ini y los archivos de Velmora se conservan."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Spanish"

Section "${PRODUCT}" SecMain
  SectionIn RO
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${BIN}\travalen.exe"
  File "${BIN}\travalen-cli.exe"
  File "${BIN}\SENEMATERIAS.DBF"
  File "${BIN}\qtbase_es.qm"
  SetOutPath "$INSTDIR\help"
  !include "${FILES}\help-install.nsh"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\travalen.exe" "" \
    "$INSTDIR\travalen.exe" 0 SW_SHOWNORMAL "" "Datos de horario entre Séneca y Velmora"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Manual de ${PRODUCT}.lnk" "$INSTDIR\help\indice.html"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\travalen.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

; Only what the section above installed, by name. The folder is Velmora's: it stays, with
; Velmora.ini and everything else in it. help\ goes only when nothing else is left in it.
Section "Uninstall"
  SetShellVarContext all
  Delete "$INSTDIR\travalen.exe"
  Delete "$INSTDIR\travalen-cli.exe"
  Delete "$INSTDIR\SENEMATERIAS.DBF"
  Delete "$INSTDIR\qtbase_es.qm"
  !include "${FILES}\help-uninstall.nsh"
  RMDir "$INSTDIR\help"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Manual de ${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$INSTDIR\${UNINSTALLER}"
SectionEnd
