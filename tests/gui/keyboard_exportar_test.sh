#!/usr/bin/env bash
# exportar as a person does it without a mouse, in a real X server with a window manager
# (run under xvfb-run): from the main window's job button through the file dialog, the
# level/course dialog (typing, a pass with a missing value, "Aceptar" by its shortcut),
# "Proceso finalizado" and the report, to the tables; then "&Salir".
#
#   keyboard_exportar_test.sh BIN_DIR
set -euo pipefail

bin=$(cd "$1" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
[ -x "$bin/travalen" ] || { echo "keyboard_exportar_test: $bin/travalen is not built" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "keyboard_exportar_test: no X display (run under xvfb-run)" >&2; exit 1; }

name=keyboard_exportar_test
work=$(mktemp -d /tmp/travalen-keyboard-test.XXXXXX)
# shellcheck source=x_session.sh
. "$(dirname "$0")/x_session.sh"
start_window_manager

mkdir -p "$work/VTEMP" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
cp "$src/data/sample/seneca-export.xml" "$work/"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" TRAVALEN_EXCHANGE_DIR="$work/VTEMP"
export QT_QPA_PLATFORM=xcb

"$bin/travalen" >"$work/travalen.out" 2>"$work/travalen.err" &
app_pid=$!

window '^Exportar e importar datos entre Velmora y Séneca$' >/dev/null
# The bottom band comes first in the tab order: "&Salir", "F1 AYUDA", then exportar's
# "Aceptar", which a focused button outside a dialog presses on Space.
keys Tab Tab space

window '^Archivo XML$' >/dev/null
type_text "$work/seneca-export.xml"
keys Return

# First pass: the cursor waits on the first NIVEL, over the proposal. Enter goes
# NIVEL → CURSO → the next row's NIVEL; the second row's NIVEL is emptied.
window '^Asignación de Niveles y Cursos$' >/dev/null
type_text "SEC"
keys Return
type_text "1"
keys Return BackSpace Return
# Ctrl+Tab leaves the grid for "Aceptar"; Enter presses it.
keys ctrl+Tab Return

window '^Travalen$' >/dev/null   # "¡Atención! Falta algún Dato"
keys Return

# Second pass: the cursor waits on the missing level; it, then "Aceptar" by its shortcut
# from inside the grid.
window '^Asignación de Niveles y Cursos$' >/dev/null
type_text "SEC"
keys Return
type_text "2"
keys Return alt+a

window '^Travalen$' >/dev/null   # "Proceso finalizado", where the tables went
keys Return                        # its default button: "Ver el informe"
window '^Informe de la conversión$' >/dev/null
keys Escape

# Both job buttons are off now; "&Salir" by its mnemonic ends the program.
window '^Exportar e importar datos entre Velmora y Séneca$' >/dev/null
keys alt+s
for _ in $(seq 100); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "travalen did not end on alt+s"
wait "$app_pid" || fail "travalen ended with an error"
app_pid=""

# What was typed made the tables.
/usr/bin/python3 - "$work/VTEMP" <<'PY' || fail "the tables do not hold what was typed"
import sys, dbfread
d = sys.argv[1]
courses = [(r["NIVEL"].strip(), r["CURSO"].strip())
           for r in dbfread.DBF(d + "/CURSOST.DBF", encoding="cp1252", char_decode_errors="strict")]
groups = [r["ABREV"].strip()
          for r in dbfread.DBF(d + "/GRUPOST.DBF", encoding="cp1252", char_decode_errors="strict")]
print("courses:", courses, "groups:", groups)
assert courses[0] == ("SEC", "1"), courses
assert courses[1] == ("SEC", "2"), courses
assert all(n and c for n, c in courses), courses
assert "SEC1A" in groups and "SEC2A" in groups, groups
PY
for table in PERIODOS CURSOST ASIGNOMT ASIGNOMT2 PROFT AULAT GRUPOST ASIGT DIASHORAST; do
  [ -f "$work/VTEMP/$table.DBF" ] || fail "$table.DBF was not written"
done
echo "keyboard_exportar_test: passed"
