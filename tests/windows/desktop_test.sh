#!/usr/bin/env bash
# travalen.exe under Wine, as a person and as Velmora use it (run inside an X server, e.g.
# under xvfb-run; scripts/build-windows does). With a window manager for the focus and the
# keyboard alone (xdotool):
#   1. the stand-alone window converts the sample, the six levels typed into the level
#      dialog, to the same nine tables as the Linux build's travalen-cli;
#   2. host-standin.exe (a Win32 window, as Velmora's) launches `travalen.exe exportar
#      <handle>`: travalen's window becomes the host's child, the levels are accepted with
#      Alt+A and the host reads Transformado=1 from Velmora.ini;
#   3. `importar <handle>` on Velmora's solution: Transformado=1 and the import document;
#   4. `IMPORTAR <handle>` with the file dialog cancelled: Transformado=-1;
#   5. `importar 1`, a handle that names no window: a window of its own, Transformado=-1;
#   and in every host run the other sections and keys of Velmora.ini stay as they were.
#
#   desktop_test.sh WINDOWS_BIN LINUX_BIN [SCREENSHOT_DIR]
#
# WINDOWS_BIN holds travalen.exe, host-standin.exe and the shipped files; LINUX_BIN the
# Linux travalen-cli and timetable-standin. WINEPREFIX must be set (a prefix of the build);
# C:\VTEMP and C:\travalen-test in it are the test's. With SCREENSHOT_DIR, pictures of the
# main window, the level dialog and the host's window go there.
set -euo pipefail

win=$(cd "$1" && pwd)
linux=$(cd "$2" && pwd)
shots=${3:+$(cd "$3" && pwd)}
src=$(cd "$(dirname "$0")/../.." && pwd)
: "${WINEPREFIX:?desktop_test: set WINEPREFIX}"
[ -n "${DISPLAY:-}" ] || { echo "desktop_test: no X display (run under xvfb-run)" >&2; exit 1; }
for f in "$win/travalen.exe" "$win/host-standin.exe" "$linux/travalen-cli" "$linux/timetable-standin"; do
  [ -x "$f" ] || [ -f "$f" ] || { echo "desktop_test: $f is not built" >&2; exit 1; }
done
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
here=$(dirname "$0")
# shellcheck source=tests/windows/wine_session.sh
. "$here/wine_session.sh"

drive=$WINEPREFIX/drive_c
work=$drive/travalen-test      # C:\travalen-test
app=$work/app                  # travalen.exe and what it finds beside itself
vtemp=$drive/VTEMP             # the exchange folder on Windows
rm -rf "$work" "$vtemp"
mkdir -p "$app" "$work/linux/VTEMP"
cp "$win/travalen.exe" "$win/SENEMATERIAS.DBF" "$win/qtbase_es.qm" "$app/"
cp -r "$win/help" "$app/"
cp "$src/data/sample/seneca-export.xml" "$work/"
cp "$src/data/sample/seneca-export.xml" "$work/linux/"
start_session "$work"

main_title='^Exportar e importar datos entre Velmora y Séneca$'
levels_title='^Asignación de Niveles y Cursos$'

# The tables the Linux build writes from the same sample and the levels typed below.
"$linux/travalen-cli" exportar "$work/linux/seneca-export.xml" --dir "$work/linux/VTEMP" \
  --niveles "$src/data/sample/niveles.csv" >/dev/null

same_tables() {
  python3 - "$1" "$work/linux/VTEMP" <<'PY' || fail "the tables in $1 differ from the Linux build's"
import sys
from pathlib import Path
windows, linux = Path(sys.argv[1]), Path(sys.argv[2])
def body(path):
    data = path.read_bytes()
    return data[:1] + b"\0\0\0" + data[4:]  # bytes 1-3: the date of the last update
for table in ["PERIODOS", "CURSOST", "ASIGNOMT", "ASIGNOMT2", "PROFT", "AULAT", "GRUPOST",
              "ASIGT", "DIASHORAST"]:
    w, l = windows / f"{table}.DBF", linux / f"{table}.DBF"
    if not w.is_file():
        sys.exit(f"{table}.DBF was not written")
    if body(w) != body(l):
        sys.exit(f"{table}.DBF differs from the Linux build's")
PY
}

# 1. The stand-alone window, from the keyboard.
rm -rf "$vtemp"
"$wine" "$app/travalen.exe" >"$work/standalone.out" 2>&1 &
app_pid=$!
main=$(window "$main_title")
shot windows-main-window.png "$main"
# The bottom band comes first in the tab order: "&Salir", "F1 AYUDA", then exportar's
# "Aceptar", which a focused button outside a dialog presses on Space.
keys Tab Tab space
window '^Archivo XML$' >/dev/null
type_text 'C:\travalen-test\seneca-export.xml'
keys Return
dialog=$(window "$levels_title")
shot windows-levels-dialog.png "$dialog"
# Each row's NIVEL and CURSO typed over the proposal; Enter goes NIVEL → CURSO → the next
# row's NIVEL. Then "Aceptar" by its shortcut.
while IFS=';' read -r key level course; do
  [ "$key" = CLAVE ] && continue
  type_text "$level"
  keys Return
  type_text "$course"
  keys Return
done <"$src/data/sample/niveles.csv"
keys alt+a
window '^Travalen$' >/dev/null   # "Proceso finalizado"
keys Return
window '^Informe de la conversión$' >/dev/null
keys Escape
window "$main_title" >/dev/null
keys alt+s
wait_for_exit "$app_pid" "the stand-alone window" || fail "travalen did not end on alt+s"
app_pid=""
same_tables "$vtemp"
echo "desktop_test: the stand-alone window wrote the Linux build's nine tables"

# The host's Velmora.ini, with sections of its own around ours.
ini=$app/Velmora.ini
write_ini() {
  printf '[Velmora]\r\nUltimo=C:\\VTEMP\r\nIdioma=es\r\n[Transformadores]\r\nTransformado=%s\r\n[Ventana]\r\nAncho=800\r\n' "$1" >"$ini"
}
ini_holds() {
  local expected
  expected=$(printf '[Velmora]\r\nUltimo=C:\\VTEMP\r\nIdioma=es\r\n[Transformadores]\r\nTransformado=%s\r\n[Ventana]\r\nAncho=800\r\n' "$1")
  [ "$(cat "$ini")" = "$expected" ] || fail "Velmora.ini changed beyond its key: $(cat -A "$ini")"
}

# Starts host-standin.exe with `job` and waits for its window; sets host_pid.
start_host() {
  local run=$1 job=$2
  "$wine" "$win/host-standin.exe" 'C:\travalen-test\app\travalen.exe' "$job" 900x560 \
    >"$work/host-$run.out" 2>&1 &
  host_pid=$!
  for _ in $(seq 300); do
    grep -q '^window ' "$work/host-$run.out" && return 0
    sleep 0.1
  done
  fail "$run: the host printed no window handle"
}
end_host() {
  local run=$1 expected=$2
  wait_for_exit "$host_pid" "$run" || fail "$run: travalen did not end"
  host_pid=""
  # The C library of Windows ends printed lines with CR LF.
  sed -i 's/\r$//' "$work/host-$run.out"
  grep -qx 'embedded yes' "$work/host-$run.out" || fail "$run: travalen's window never became the host's child"
  # Centred in the host's client area (900x560), as the client size measured through the
  # handle puts it.
  local w h x y
  IFS='x+' read -r w h x y <<<"$(sed -n 's/^child //p' "$work/host-$run.out")"
  [ -n "$y" ] && ((w <= 900 && h <= 560 && x == (900 - w) / 2 && y == (560 - h) / 2)) ||
    fail "$run: travalen's window is not centred in the host's: $(grep '^child' "$work/host-$run.out")"
  grep -qx "Transformado=$expected" "$work/host-$run.out" || fail "$run: the host did not read $expected"
  ini_holds "$expected"
  echo "desktop_test: $run: embedded in the host's window, Transformado=$expected"
}

# 2. exportar launched by the host; the proposed levels accepted with Alt+A.
rm -rf "$vtemp"
write_ini 0
start_host exportar exportar
window '^Archivo XML$' >/dev/null
sleep 1
shot windows-host.png "$(xdotool search --onlyvisible --name '^Velmora \(stand-in host\)$' | head -n 1)" \
  "$(xdotool search --onlyvisible --name '^Archivo XML$' | head -n 1)"
type_text 'C:\travalen-test\seneca-export.xml'
keys Return
window "$levels_title" >/dev/null
keys alt+a
window '^Travalen$' >/dev/null   # "Proceso finalizado"
keys Return
window '^Informe de la conversión$' >/dev/null
keys Return
end_host exportar 1
same_tables "$vtemp"

# 3. importar on Velmora's solution.
"$linux/timetable-standin" --dir "$vtemp" >/dev/null
rm -f "$work/ResultadoVelmoraseneca-export.xml"
write_ini 0
start_host importar importar
window '^Archivo XML$' >/dev/null
type_text 'C:\travalen-test\seneca-export.xml'
keys Return
window '^Travalen$' >/dev/null   # "Proceso finalizado"
keys Return
window '^Informe de la conversión$' >/dev/null
keys Return
end_host importar 1
[ -s "$work/ResultadoVelmoraseneca-export.xml" ] || fail "importar: no import document"

# 4. The file dialog cancelled.
write_ini 1
start_host cancelled IMPORTAR
window '^Archivo XML$' >/dev/null
keys Escape
window '^Travalen$' >/dev/null   # "No existe archivo"
keys Return
end_host cancelled -1

# 5. A handle that names no window: travalen runs in a window of its own and still reports
# to Velmora.ini.
write_ini 1
"$wine" "$app/travalen.exe" importar 1 >"$work/nowindow.out" 2>&1 &
app_pid=$!
window '^Archivo XML$' >/dev/null
keys Escape
window '^Travalen$' >/dev/null   # "No existe archivo"
keys Return
wait_for_exit "$app_pid" "no window" || fail "no window: travalen did not end"
app_pid=""
ini_holds -1
echo "desktop_test: a handle that names no window: unembedded, Transformado=-1"

end_session
rm -rf "$work" "$vtemp"
echo "desktop_test: passed"
