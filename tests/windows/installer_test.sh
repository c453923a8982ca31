#!/usr/bin/env bash
# The installer under Wine, as a school's technician uses it silently (run inside an X
# server, e.g. under xvfb-run; scripts/build-windows does):
#   - `setup.exe /S /D=C:\Velmora-prueba` into a Velmora folder that holds Velmora's own
#     files and a Velmora.ini with other sections;
#   - the installed files, the Start-menu entries and the entry in the list of installed
#     programs (name, version, publisher) are there;
#   - the installed travalen-cli.exe converts the sample both ways as the Linux build does;
#   - the installed travalen.exe runs once in host mode, launched by host-standin.exe, and
#     writes its result into that Velmora.ini, keeping the rest of it;
#   - the uninstaller removes what was installed and nothing else.
#
#   installer_test.sh SETUP_EXE VERSION WINDOWS_BIN LINUX_BIN
set -euo pipefail

setup=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
version=$2
win=$(cd "$3" && pwd)
linux=$(cd "$4" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
: "${WINEPREFIX:?installer_test: set WINEPREFIX}"
[ -n "${DISPLAY:-}" ] || { echo "installer_test: no X display (run under xvfb-run)" >&2; exit 1; }
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
shots=""
# shellcheck source=tests/windows/wine_session.sh
. "$(dirname "$0")/wine_session.sh"

drive=$WINEPREFIX/drive_c
velmora=$drive/Velmora-prueba   # C:\Velmora-prueba
work=$drive/travalen-install-test
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Travalen'
menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Travalen"
rm -rf "$velmora" "$work" "$menu"
mkdir -p "$velmora/Datos" "$work"
start_session "$work"

# Velmora's folder before Travalen: its program, its data, its INI.
printf 'MZ velmora\r\n' >"$velmora/Velmora.exe"
printf 'horario\r\n' >"$velmora/Datos/HORARIO.DAT"
ini_text() {
  printf '[Velmora]\r\nUltimo=C:\\VTEMP\r\n[Transformadores]\r\nTransformado=%s\r\n[Ventana]\r\nAncho=800\r\n' "$1"
}
ini_text 0 >"$velmora/Velmora.ini"
before=$(cd "$velmora" && find . | sort)

# Silent install (/D last, without quotes, as the installer reads it).
"$wine" "$setup" /S '/D=C:\Velmora-prueba' || fail "the installer ended with status $?"
"$wineserver" -w
installed=(travalen.exe travalen-cli.exe SENEMATERIAS.DBF qtbase_es.qm "Desinstalar Travalen.exe")
for f in "${installed[@]}"; do
  [ -f "$velmora/$f" ] || fail "$f was not installed"
done
for f in "$win"/help/*; do
  cmp -s "$f" "$velmora/help/$(basename "$f")" || fail "help/$(basename "$f") was not installed"
done
cmp -s "$win/travalen.exe" "$velmora/travalen.exe" || fail "travalen.exe is not the one built"
[ -f "$menu/Travalen.lnk" ] || fail "no Start-menu entry"
[ -f "$menu/Manual de Travalen.lnk" ] || fail "no Start-menu entry for the manual"
entry=$("$wine" reg query "$key" 2>/dev/null | tr -d '\r') || fail "no entry among the installed programs"
for line in "DisplayName REG_SZ Travalen" "DisplayVersion REG_SZ $version" "Publisher REG_SZ Travalen" \
  'UninstallString REG_SZ "C:\Velmora-prueba\Desinstalar Travalen.exe"'; do
  grep -qF "$line" <<<"$(tr -s ' ' <<<"$entry" | sed 's/^ //')" ||
    fail "the installed-programs entry lacks \"$line\": $entry"
done
[ "$(cat "$velmora/Velmora.ini")" = "$(ini_text 0)" ] || fail "the installer changed Velmora.ini"
echo "installer_test: installed into C:\\Velmora-prueba"

# The installed travalen-cli.exe converts the sample as the Linux build does.
python3 "$src/scripts/compare-builds.py" --linux "$linux" --windows "$velmora" --wine "$wine" \
  --sample "$src/data/sample" --work "$work/compare" || fail "the installed travalen-cli.exe"

# The installed travalen.exe once in host mode: the file dialog cancelled, -1 in
# Velmora's own INI, the rest of it kept.
"$wine" "$win/host-standin.exe" 'C:\Velmora-prueba\travalen.exe' importar >"$work/host.out" 2>&1 &
host_pid=$!
window '^Archivo XML$' >/dev/null
keys Escape
window '^Travalen$' >/dev/null   # "No existe archivo"
keys Return
wait_for_exit "$host_pid" "the host" || fail "the installed travalen.exe did not end"
host_pid=""
# The C library of Windows ends printed lines with CR LF.
sed -i 's/\r$//' "$work/host.out"
grep -qx 'embedded yes' "$work/host.out" || fail "the installed travalen.exe did not embed itself"
grep -qx 'Transformado=-1' "$work/host.out" || fail "the host did not read -1"
[ "$(cat "$velmora/Velmora.ini")" = "$(ini_text -1)" ] ||
  fail "Velmora.ini changed beyond its key: $(cat -A "$velmora/Velmora.ini")"
echo "installer_test: the installed travalen.exe ran in host mode"

# Uninstalled: Velmora's folder as it was before, Velmora.ini with the last result.
"$wine" "$velmora/Desinstalar Travalen.exe" /S || fail "the uninstaller ended with status $?"
"$wineserver" -w
after=$(cd "$velmora" && find . | sort)
[ "$after" = "$before" ] || fail "after uninstalling, Velmora's folder holds:
$after
instead of:
$before"
[ "$(cat "$velmora/Velmora.exe")" = "$(printf 'MZ velmora\r\n')" ] || fail "Velmora.exe changed"
[ "$(cat "$velmora/Velmora.ini")" = "$(ini_text -1)" ] || fail "the uninstaller changed Velmora.ini"
[ ! -e "$menu" ] || fail "the Start-menu entries were left"
if "$wine" reg query "$key" >/dev/null 2>&1; then fail "the installed-programs entry was left"; fi

end_session
rm -rf "$velmora" "$work"
echo "installer_test: passed"
